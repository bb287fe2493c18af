#pragma once
// Where the toolkit back end's icons come from. Each answers an invalid bitmap when it finds
// nothing; none logs or raises. Size 0 means 32.
#include <cstdint>
#include <string>

#include <wx/bitmap.h>

namespace qk {

// The program's icon resource of that name (case ignored) at the size.
wxBitmap resourceIcon(const std::wstring& name, std::int32_t size);
// The image of an icon file (a path in the program's form) whose size is nearest the size,
// scaled to it.
wxBitmap iconFileImage(const std::wstring& fileName, std::int32_t size);
// The icon of the file's MIME type, else the generic folder icon for a folder and the
// generic file icon for anything else; the whole path is used.
wxBitmap associatedIcon(const std::wstring& fileName, std::int32_t size);

}  // namespace qk
