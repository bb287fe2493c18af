/*
 * Turns a path into a register key and records it with the current time.
 */
#include "disk/OwnChanges.h"

#include <cwctype>

#include "disk/PathElements.h"

void OwnChanges::addIgnoreOnce(const std::wstring& path, bool parent) {
  PathElements elements = splitPathElements(path);
  if (elements.drive.empty()) return;
  if (parent && !elements.names.empty()) elements.names.pop_back();
  // Upper case makes "c:\Data" and "C:\Data" share one key.
  const wchar_t letter = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(elements.drive[0])));
  ignoreOnce.add(ownChangeKey(letter, elements.names), IgnoreOnce::now());
}
