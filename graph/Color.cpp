/*
 * Converts a colour code to its word and back through one shared table.
 */
#include "graph/Color.h"

#include <ostream>

#include "graph/PropertyText.h"

namespace qk {
namespace {

// Indexed by the colour code, so the words must keep the order 0, 1, 2.
const char* const colorWords[] = {"Black", "Gray", "White"};

}  // namespace

QK_PROPERTY_CLASS_NAME(Color, "Color")

void Color::writeText(std::ostream& out) const {
  if (value >= black && value <= white) out << colorWords[value];
}

void Color::readText(std::istream& in, char delimiter) {
  std::string field = readField(in, valueFieldSize, delimiter);
  for (std::int32_t code = black; code <= white; ++code)
    if (field == colorWords[code]) value = code;
}

}  // namespace qk
