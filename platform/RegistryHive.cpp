/*
 * Keeps a tree of registry keys with text and number values, and saves and loads it as .reg text.
 * keys_ maps full paths to keys, the root under the empty path, and compares them without regard
 * to case; the tree exists only through the backslashes in the paths. Each key holds its values in
 * the order they were added plus an index from upper-cased name to place, which setValue and
 * deleteValue keep in step. read passes lines to readLine, which fills the hive through createKey
 * and setValue.
 */
#include "platform/RegistryHive.h"

#include <cstdio>
#include <cwctype>
#include <iterator>
#include <istream>
#include <ostream>

#include <utf8.h>

namespace {

const wchar_t* const kDwordPrefix = L"dword:";

// Folds one character at a time, so the length never changes. towupper follows the C locale, which
// must stay the same while a hive holds keys, because their order and the value index rest on this
// result.
std::wstring upper(const std::wstring& s) {
  std::wstring out(s);
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Treats each wchar_t as a whole code point, so it needs a 32-bit wchar_t; utf32to8 throws on a
// value that is no valid code point.
std::string toUtf8(const std::wstring& w) {
  std::string out;
  utf8::utf32to8(w.begin(), w.end(), std::back_inserter(out));
  return out;
}

// Escapes line breaks and other control characters so that a value stays on one line, as read
// splits its input at line ends. Character 0x1F, for example, becomes \x1f.
void writeQuoted(std::ostream& out, const std::wstring& text) {
  static const char hex[] = "0123456789abcdef";
  std::string escaped = "\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': escaped += "\\\\"; break;
      case L'"': escaped += "\\\""; break;
      case L'\n': escaped += "\\n"; break;
      case L'\r': escaped += "\\r"; break;
      case L'\t': escaped += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          escaped += "\\x";
          escaped += hex[(c >> 4) & 0xF];
          escaped += hex[c & 0xF];
        } else {
          escaped += toUtf8(std::wstring(1, c));
        }
    }
  }
  out << escaped << '"';
}

// Reads a quoted, escaped text starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const std::wstring& line, size_t& pos, std::wstring& out, std::string& error) {
  out.clear();
  if (pos >= line.size() || line[pos] != L'"') {
    error = "a quoted text is expected";
    return false;
  }
  for (++pos; pos < line.size(); ++pos) {
    wchar_t c = line[pos];
    if (c == L'"') {
      ++pos;
      return true;
    }
    if (c != L'\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash; a line that ends there counts as unterminated.
    if (++pos >= line.size()) break;
    switch (line[pos]) {
      case L'\\': out += L'\\'; break;
      case L'"': out += L'"'; break;
      case L'n': out += L'\n'; break;
      case L'r': out += L'\r'; break;
      case L't': out += L'\t'; break;
      case L'x': {
        int hi = pos + 1 < line.size() ? hexDigit(line[pos + 1]) : -1;
        int lo = pos + 2 < line.size() ? hexDigit(line[pos + 2]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x must be followed by two hexadecimal digits";
          return false;
        }
        // For \x1f, hi is 1 and lo is 15, giving 31. pos then moves to the second digit, and the
        // loop's own increment passes it.
        out += static_cast<wchar_t>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        error = "unknown escape sequence";
        return false;
    }
  }
  error = "unterminated quoted text";
  return false;
}

// Takes one to eight hexadecimal digits, which keeps the result within 32 bits: 1f gives 1 * 16 +
// 15 = 31. Trailing blanks are dropped, but a leading blank fails as a non-digit.
bool readDword(const std::wstring& text, DWORD& value) {
  size_t end = text.find_last_not_of(L" \t");
  std::wstring digits = end == std::wstring::npos ? L"" : text.substr(0, end + 1);
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (wchar_t c : digits) {
    int d = hexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<DWORD>(d);
  }
  return true;
}

std::wstring trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return L"";
  size_t e = s.find_last_not_of(L" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool RegistryHive::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return upper(a) < upper(b);
}

RegistryHive::RegistryHive(std::wstring rootName) : rootName_(std::move(rootName)) {
  // The root key must exist from the start: createKey climbs through the parents until it meets a
  // key that exists, and this one ends the climb.
  keys_[L""] = Key{};
}

// The empty path is the root and valid. Otherwise no level may be empty, which rules out leading,
// trailing and doubled backslashes, and no level may hold control characters.
bool RegistryHive::isValidPath(const std::wstring& path) {
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = path.find(L'\\', start);
    std::wstring level = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (level.empty()) return false;
    for (wchar_t c : level) {
      if (c < 0x20 || c == 0x7F) return false;
    }
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

std::wstring RegistryHive::parentOf(const std::wstring& path) {
  size_t cut = path.rfind(L'\\');
  return cut == std::wstring::npos ? L"" : path.substr(0, cut);
}

bool RegistryHive::hasKey(const std::wstring& path) const {
  return keys_.count(path) != 0;
}

// Creates missing parents first, so a key never stands without its ancestors: A\B in an empty hive
// adds A, then A\B. An existing key gives false and keeps the spelling it was created with.
bool RegistryHive::createKey(const std::wstring& path) {
  if (hasKey(path)) return false;
  createKey(parentOf(path));
  keys_[path].path = path;
  return true;
}

bool RegistryHive::hasSubKeys(const std::wstring& path) const {
  // The root is itself an entry, so one entry means no subkeys.
  if (path.empty()) return keys_.size() > 1;
  // Keys that start with "path\" sort together, the first of them at the lower bound.
  std::wstring prefix = upper(path) + L"\\";
  auto it = keys_.lower_bound(prefix);
  return it != keys_.end() && upper(it->first).compare(0, prefix.size(), prefix) == 0;
}

// The pointer leads into the key's own list of values, so it must not be kept across a setValue,
// deleteValue or deleteKey that touches that key.
const RegistryValue* RegistryHive::findValue(const std::wstring& path, const std::wstring& name) const {
  auto key = keys_.find(path);
  if (key == keys_.end()) return nullptr;
  auto place = key->second.placeByFoldedName.find(upper(name));
  return place == key->second.placeByFoldedName.end() ? nullptr : &key->second.values[place->second];
}

bool RegistryHive::setValue(const std::wstring& path, const RegistryValue& value) {
  auto key = keys_.find(path);
  if (key == keys_.end()) return false;
  Key& k = key->second;
  // The place offered is the current size, which is the index push_back gives the new value below.
  // When the name is already there, emplace changes nothing and place leads to the old value.
  auto [place, added] = k.placeByFoldedName.emplace(upper(value.name), k.values.size());
  if (added) {
    k.values.push_back(value);
    return true;
  }
  RegistryValue& v = k.values[place->second];
  // Replacing a value keeps the spelling of its name from when it was first added; only type and
  // data change.
  std::wstring keptName = std::move(v.name);
  v = value;
  v.name = std::move(keptName);
  return true;
}

// Lists direct children only, in key order: for path A, the key A\B gives B, while A\B\C leaves
// B\C, which still has a backslash and is skipped.
std::vector<std::wstring> RegistryHive::subKeyNames(const std::wstring& path) const {
  std::vector<std::wstring> names;
  const std::wstring below = path.empty() ? L"" : path + L"\\";
  for (const auto& entry : keys_) {
    const std::wstring& key = entry.second.path;
    if (key.size() <= below.size() || !equalNoCase(key.substr(0, below.size()), below)) continue;
    const std::wstring rest = key.substr(below.size());
    if (rest.find(L'\\') == std::wstring::npos) names.push_back(rest);
  }
  return names;
}

// Removes the key and everything below it; the root is refused. Comparing with the backslash
// appended keeps a sibling such as AB when A is deleted.
bool RegistryHive::deleteKey(const std::wstring& path) {
  if (path.empty() || keys_.find(path) == keys_.end()) return false;
  const std::wstring below = path + L"\\";
  for (auto it = keys_.begin(); it != keys_.end();) {
    const bool inside = equalNoCase(it->first, path) ||
                        (it->first.size() > below.size() && equalNoCase(it->first.substr(0, below.size()), below));
    it = inside ? keys_.erase(it) : std::next(it);
  }
  return true;
}

bool RegistryHive::deleteValue(const std::wstring& path, const std::wstring& name) {
  auto key = keys_.find(path);
  if (key == keys_.end()) return false;
  Key& k = key->second;
  auto place = k.placeByFoldedName.find(upper(name));
  if (place == k.placeByFoldedName.end()) return false;
  const std::size_t removed = place->second;
  k.placeByFoldedName.erase(place);
  k.values.erase(k.values.begin() + static_cast<std::ptrdiff_t>(removed));
  // Values after the removed one moved down by one, so their places must follow: with places 0, 1
  // and 2, removing 1 turns 2 into 1.
  for (auto& entry : k.placeByFoldedName) {
    if (entry.second > removed) --entry.second;
  }
  return true;
}

void RegistryHive::write(std::ostream& out) const {
  bool first = true;
  for (const auto& [id, key] : keys_) {
    // The root gets a section only when it has values; other keys are written even when empty, so
    // that they survive a reload.
    if (id.empty() && key.values.empty()) continue;
    if (!first) out << '\n';
    first = false;
    out << '[' << toUtf8(rootName_) << (key.path.empty() ? "" : "\\") << toUtf8(key.path) << "]\n";
    for (const auto& v : key.values) {
      if (v.name.empty()) {
        out << '@';
      } else {
        writeQuoted(out, v.name);
      }
      out << '=';
      if (v.type == REG_DWORD) {
        // Eight digits and the terminating null.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", v.number);
        out << "dword:" << digits << '\n';
      } else {
        writeQuoted(out, v.text);
        out << '\n';
      }
    }
  }
}

// Replaces the whole content. On the first bad line the hive is left with just an empty root, so a
// caller never sees a half-loaded tree, and error carries the line number, counted from 1.
bool RegistryHive::read(std::istream& in, std::string& error) {
  keys_.clear();
  keys_[L""] = Key{};
  Key* current = nullptr;
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::wstring line;
    // Checked first because utf8to32 throws on malformed input.
    if (!utf8::is_valid(raw.begin(), raw.end())) {
      error = "line " + std::to_string(number) + ": invalid UTF-8";
    } else {
      utf8::utf8to32(raw.begin(), raw.end(), std::back_inserter(line));
      std::string fault;
      if (readLine(line, current, fault)) continue;
      error = "line " + std::to_string(number) + ": " + fault;
    }
    keys_.clear();
    keys_[L""] = Key{};
    return false;
  }
  return true;
}

bool RegistryHive::readLine(const std::wstring& rawLine, Key*& current, std::string& error) {
  std::wstring line = trim(rawLine);
  // Blank lines, comments and the header lines of both .reg formats are skipped wherever they
  // stand.
  if (line.empty() || line[0] == L';' || line == L"REGEDIT4" ||
      line.rfind(L"Windows Registry Editor", 0) == 0) {
    return true;
  }
  if (line[0] == L'[') {
    if (line.back() != L']') {
      error = "a key line must end with ]";
      return false;
    }
    std::wstring path = line.substr(1, line.size() - 2);
    // With rootName_ equal to ROOT, the line [ROOT\A\B] gives the head ROOT and the path A\B, and
    // [ROOT] gives the empty path, the root key.
    std::wstring head = path.substr(0, path.find(L'\\'));
    if (!equalNoCase(head, rootName_)) {
      error = "the key does not belong to " + toUtf8(rootName_);
      return false;
    }
    path = head.size() < path.size() ? path.substr(head.size() + 1) : L"";
    if (!isValidPath(path)) {
      error = "invalid key path";
      return false;
    }
    // The result is ignored because a key may appear in several sections; later ones add to the
    // same key.
    createKey(path);
    current = &keys_.find(path)->second;
    return true;
  }
  if (current == nullptr) {
    error = "a value before the first key line";
    return false;
  }
  RegistryValue value;
  size_t pos = 0;
  if (line[0] == L'@') {
    pos = 1;
  } else if (!readQuoted(line, pos, value.name, error)) {
    return false;
  }
  while (pos < line.size() && (line[pos] == L' ' || line[pos] == L'\t')) ++pos;
  if (pos >= line.size() || line[pos] != L'=') {
    error = "= expected after the value name";
    return false;
  }
  std::wstring rest = trim(line.substr(pos + 1));
  if (rest.compare(0, 6, kDwordPrefix) == 0) {
    value.type = REG_DWORD;
    if (!readDword(rest.substr(6), value.number)) {
      error = "dword: must be followed by one to eight hexadecimal digits";
      return false;
    }
  } else {
    value.type = REG_SZ;
    size_t at = 0;
    if (!readQuoted(rest, at, value.text, error)) return false;
    // at stands just past the closing quote, so anything short of the end is stray text.
    if (at != rest.size()) {
      error = "text after the closing quote";
      return false;
    }
  }
  // A name repeated within a key is no error: the last line's data wins.
  setValue(current->path, value);
  return true;
}
