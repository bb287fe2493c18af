#include "graph/PropertyText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What std::istream::getline into a buffer of `size` gives as a field.
std::string getlineField(std::istream& in, std::size_t size, char delimiter) {
  char buffer[qk::stringFieldSize];
  buffer[0] = '\0';
  in.getline(buffer, static_cast<std::streamsize>(size), delimiter);
  std::string field(buffer);
  if (delimiter == '\n' && !field.empty() && field.back() == '\r') field.pop_back();
  return field;
}

// Every field of a text, read to its end, each with the stream's state and the characters
// left after it.
std::vector<std::string> fieldsOf(const std::string& text, std::size_t size, char delimiter, bool byGetline) {
  std::istringstream in(text);
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    const std::string field = byGetline ? getlineField(in, size, delimiter) : qk::readField(in, size, delimiter);
    const std::ios::iostate state = in.rdstate();
    in.clear();
    std::streampos at = in.tellg();
    in.setstate(state);
    seen.push_back(field + "|" + std::to_string(state) + "|" + std::to_string(static_cast<long long>(at)));
  }
  return seen;
}

// Fields read as getline reads them: the delimiter consumed, a field that fills the buffer
// failing the stream (every later field empty), the end of the text, an empty field, a
// CR before a line end dropped, a null character ending the field's text.
TEST(PropertyText, FieldsReadAsGetlineReadsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
    char delimiter;
  };
  const Case cases[] = {
      {"Fields", "12,ab,,x#\n", 50, ','},
      {"Lines", "one\r\ntwo\n\r\nlast", 50, '\n'},
      {"FillsTheBuffer", "abcdefgh,ij", 5, ','},
      {"ExactlyTheBuffer", "abcd,efghi,", 5, ','},
      {"EndsWithoutDelimiter", "abc", 50, ','},
      {"Empty", "", 50, ','},
      {"NullInside", std::string("ab\0cd,ef", 8), 50, ','},
      {"LongestField", std::string(1100, 'z') + ",", 2000, ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fieldsOf(c.text, c.size, c.delimiter, false), fieldsOf(c.text, std::min(c.size, qk::stringFieldSize), c.delimiter, true));
  }
}

}  // namespace
