/*
 * Upper-cases ASCII by arithmetic, other characters through a locale created on first need and
 * kept.
 */
#include "platform/files/UpperCase.h"

#include <locale.h>
#include <wctype.h>

wchar_t upperCase(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // When newlocale failed, the process locale's mapping applies instead.
  return unicode ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), unicode))
                 : static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
}
