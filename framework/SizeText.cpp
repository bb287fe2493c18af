#include "framework/SizeText.h"

#include <charconv>

namespace {

// The value in fixed notation (as printf's "%.*f" would write it, whatever the locale), then
// the unit; no stream, so a long list's sizes cost little.
std::wstring fixed(float value, int precision, const wchar_t* unit) {
  char digits[64];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed,
                    precision < 0 ? 0 : precision);
  std::wstring text(digits, written.ptr);
  text += unit;
  return text;
}

}  // namespace

std::wstring formatSizeText(ULONGLONG bytes, int precision) {
  const float k = static_cast<float>(bytes) / 1024.0f;
  if (k <= 1.0f) return std::to_wstring(bytes) + L" bytes";
  const float m = k / 1024.0f;
  if (m <= 1.0f) return fixed(k, precision, L" KB");
  const float g = m / 1024.0f;
  if (g <= 0.1f) return fixed(m, precision, L" MB");
  if (precision == 0 && g < 2.0f) precision = 1;
  return fixed(g, precision, L" GB");
}
