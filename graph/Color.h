#pragma once
// qk::Color: a three-valued colour code (0 black, 1 gray, 2 white), written as its word.
#include <cstdint>
#include <string>

#include "graph/PropertyClass.h"

namespace qk {

// The value part of Color: what a block of values holds for it (black when new).
struct ColorValue {
  std::int32_t get() const { return value; }
  void set(std::int32_t newValue) { value = newValue; }
  void copyValue(const ColorValue& source) { value = source.value; }

  std::int32_t value = 0;
};

class Color : public NamedProperty<Color, Property>, public ColorValue {
 public:
  using ValuePart = ColorValue;

  static constexpr std::int32_t black = 0;
  static constexpr std::int32_t gray = 1;
  static constexpr std::int32_t white = 2;

  Color() = default;
  explicit Color(std::int32_t initial) { value = initial; }

  // "Black", "Gray" or "White"; nothing for any other code.
  void writeText(std::ostream& out) const override;
  // Sets the code of "Black", "Gray" or "White"; any other field keeps the value, without
  // error.
  void readText(std::istream& in, char delimiter) override;

  static const std::string& className();
};

}  // namespace qk
