#pragma once
// The storage-device query of a drive: removable media, bus type (7 is USB) and the
// device's identity texts. Shared by the GUI's disk model and the service, so it uses no
// toolkit.
#include <string>

// Queries the device under a drive root ("C:\"; only its first two characters count).
// On success fills every output, the four texts with blanks (0x20 only) trimmed at both
// ends and decoded from UTF-8, and returns true. Returns false with removable false and
// the other outputs untouched when the device cannot be queried (an unmapped drive, a
// network drive, a drive on no block device).
bool queryStorageDevice(const std::wstring& root, bool& removable, int& busType, std::wstring& vendor,
                        std::wstring& product, std::wstring& revision, std::wstring& serial);

// The trimmed, decoded form of one identity text. Bytes that are not UTF-8 are kept through
// the platform's reversible name mapping rather than failing the whole query.
std::wstring deviceText(const std::string& bytes);
