#include "graph/PropertyText.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A text handed out a few characters at a time, as a file's buffer ends inside a field.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(const std::string& text, std::size_t piece) : text_(text), piece_(piece) { setg(nullptr, nullptr, nullptr); }

 protected:
  int_type underflow() override {
    const std::size_t at = position();
    if (at >= text_.size()) return traits_type::eof();
    char* begin = &text_[at];
    setg(begin, begin, begin + std::min(piece_, text_.size() - at));
    return traits_type::to_int_type(*begin);
  }
  pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode) override {
    if (offset != 0 || way != std::ios::cur) return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(position()));
  }

 private:
  std::size_t position() const { return eback() == nullptr ? 0 : static_cast<std::size_t>(gptr() - text_.data()); }
  std::string text_;
  std::size_t piece_;
};

// Every field of a text, read to its end, each with the stream's state and the characters
// left after it; read from a buffer of the whole text, or of `piece` characters at a time.
std::vector<std::string> fieldsOf(const std::string& text, std::size_t size, char delimiter, bool byGetline,
                                  std::size_t piece = 0) {
  std::istringstream whole(text);
  PieceBuffer pieces(text, piece);
  std::istream in(piece == 0 ? static_cast<std::streambuf*>(whole.rdbuf()) : &pieces);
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
// CR before a line end dropped, a null character ending the field's text; the text in one
// buffer or handed out a few characters at a time.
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
    const std::vector<std::string> expected = fieldsOf(c.text, std::min(c.size, qk::stringFieldSize), c.delimiter, true);
    EXPECT_EQ(fieldsOf(c.text, c.size, c.delimiter, false), expected);
    for (std::size_t piece : {1, 2, 3, 7}) EXPECT_EQ(fieldsOf(c.text, c.size, c.delimiter, false, piece), expected) << "pieces of " << piece;
  }
}

}  // namespace
