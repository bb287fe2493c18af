#include "graph/XmlFile.h"

#include <utf8.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// What TinyXML's own file loader does before parsing.
std::string withLfLineEnds(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      text += raw[i];
      continue;
    }
    text += '\n';
    if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
  }
  return text;
}

// TinyXML folds runs of white space in text by default, so a name with two spaces in a row
// would not read back as written. The setting is process-wide; it is set once, before the
// first parse, and never changed.
void keepWhiteSpace() {
  static const bool kept = [] {
    TiXmlBase::SetCondenseWhiteSpace(false);
    return true;
  }();
  (void)kept;
}

}  // namespace

void parseXml(std::istream& in, TiXmlDocument& document) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string raw = buffer.str();
  if (!utf8::is_valid(raw.begin(), raw.end())) throw std::runtime_error("Invalid UTF-8 text");
  keepWhiteSpace();
  document.Parse(withLfLineEnds(raw).c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) throw std::runtime_error(document.ErrorDesc());
}

void readXmlFile(const std::string& path, TiXmlDocument& document) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("Failed to open file");
  parseXml(in, document);
}
