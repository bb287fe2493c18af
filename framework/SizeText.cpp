#include "framework/SizeText.h"

#include <iomanip>
#include <sstream>

namespace {

std::wstring fixed(float value, int precision, const wchar_t* unit) {
  std::wostringstream out;
  out << std::fixed << std::setprecision(precision < 0 ? 0 : precision) << value << unit;
  return out.str();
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
