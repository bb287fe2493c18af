/*
 * Parses the `.reg` text into a tree of keys, edits it and writes it back in sorted order. Keys
 * sit in one vector and point at each other by index, so an index stays good while the vector
 * grows, but a reference does not. Look-ups walk the tree from the root by upper-cased level
 * names. Reading feeds each line to a line parser, which carries the current key forward so that
 * value lines land in the key line above them. A failed read leaves just the empty root.
 */
#include "platform/registry/RegistryHive.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iterator>
#include <istream>
#include <ostream>

#include <utf8.h>

namespace {

const wchar_t* const kDwordPrefix = L"dword:";

// Upper-cased names seen by this thread, for the test seam.
thread_local std::size_t foldedCharacters = 0;

// Maps one character to exactly one, so a folded name is as long as the original. ensure and
// subKeyNames rely on this when they use positions in folded text to cut the original. The result
// follows the C locale in force at the call, and stored folded names are not folded again.
wchar_t fold(wchar_t c) {
  return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Upper-cases `s` into `out`, reusing out's storage.
void foldInto(std::wstring& out, std::wstring_view s) {
  out.assign(s.begin(), s.end());
  for (auto& c : out) c = fold(c);
  foldedCharacters += s.size();
}

std::wstring upper(std::wstring_view s) {
  std::wstring out;
  foldInto(out, s);
  return out;
}

bool equalNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  foldedCharacters += 2 * a.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// A key lies at most this many levels below its root, as in the registry the programs were
// written for. It also bounds the written text: every level of a key gets a line with its path.
constexpr std::size_t kMaxKeyDepth = 512;

// No level is empty, none holds a control character, and there are at most kMaxKeyDepth.
bool validPath(std::wstring_view path) {
  // The empty path names the root and has no levels, so the checks below do not apply to it.
  if (path.empty()) return true;
  std::size_t level = 0;
  std::size_t depth = 1;
  for (wchar_t c : path) {
    if (c == L'\\') {
      // A separator with no characters before it means an empty level, as in "\A" or "A\\B". depth
      // starts at 1 for the first level, so 511 separators pass and the 512th fails.
      if (level == 0 || ++depth > kMaxKeyDepth) return false;
      level = 0;
    } else if (c < 0x20 || c == 0x7F) {
      return false;
    } else {
      ++level;
    }
  }
  // Catches a trailing separator: after "A\" the last level has no characters.
  return level > 0;
}

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::string toUtf8(const std::wstring& w) {
  std::string out;
  utf8::utf32to8(w.begin(), w.end(), std::back_inserter(out));
  return out;
}

void appendQuoted(std::string& out, const std::wstring& text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += "\\\\"; break;
      case L'"': out += "\\\""; break;
      case L'\n': out += "\\n"; break;
      case L'\r': out += "\\r"; break;
      case L'\t': out += "\\t"; break;
      default:
        // Control characters without a short escape become two hex digits: character 27 is written
        // as \x1b. A raw one could split or blur the line when it is read again.
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          utf8::append(static_cast<std::uint32_t>(c), std::back_inserter(out));
        }
    }
  }
  out += '"';
}

// Reads a quoted, escaped text starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(std::wstring_view line, size_t& pos, std::wstring& out, std::string& error) {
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
    // A backslash as the last character leaves the loop and is reported as unterminated text.
    if (++pos >= line.size()) break;
    switch (line[pos]) {
      case L'\\': out += L'\\'; break;
      case L'"': out += L'"'; break;
      case L'n': out += L'\n'; break;
      case L'r': out += L'\r'; break;
      case L't': out += L'\t'; break;
      case L'x': {
        // Exactly two digits are taken, so "\x1bc" is character 1 * 16 + 11 = 27 followed by the
        // letter c. The bounds tests turn a cut-off escape into an error, not a read past the
        // line.
        int hi = pos + 1 < line.size() ? hexDigit(line[pos + 1]) : -1;
        int lo = pos + 2 < line.size() ? hexDigit(line[pos + 2]) : -1;
        if (hi < 0 || lo < 0) {
          error = "\\x must be followed by two hexadecimal digits";
          return false;
        }
        out += static_cast<wchar_t>(hi * 16 + lo);
        // Stops on the second digit; the loop's own increment then steps past it.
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

bool readDword(std::wstring_view text, DWORD& value) {
  size_t end = text.find_last_not_of(L" \t");
  std::wstring_view digits = end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1);
  // Eight hexadecimal digits fill 32 bits, so the sum below cannot overflow. Shorter forms are
  // accepted: "a" and "0000000a" both give 10.
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (wchar_t c : digits) {
    int d = hexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<DWORD>(d);
  }
  return true;
}

std::wstring_view trim(std::wstring_view s) {
  size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring_view::npos) return {};
  size_t e = s.find_last_not_of(L" \t");
  return s.substr(b, e - b + 1);
}

// A subkey's own entry ("name") or the block of paths below it ("name\..."), placed by
// the upper-cased text it starts with.
struct Place {
  const std::wstring* name;
  std::size_t key;
  bool block;
};

// Character `at` of the sort text without building that text. A block goes on with a backslash
// after its name, and -1 marks the end, which sorts before every character.
long placeCharAt(const Place& p, std::size_t at) {
  if (at < p.name->size()) return (*p.name)[at];
  return at == p.name->size() && p.block ? L'\\' : -1;
}

// Orders by upper-cased full path. For subkeys A and "A B", where A has a child C, the order is A,
// "A B", A\C: the end (-1) comes before the space, and the space before the backslash. Equal
// places end together at -1 and give false, as std::sort requires.
bool placeLess(const Place& a, const Place& b) {
  std::size_t at = 0;
  while (at < a.name->size() && at < b.name->size() && (*a.name)[at] == (*b.name)[at]) ++at;
  for (;; ++at) {
    const long x = placeCharAt(a, at);
    const long y = placeCharAt(b, at);
    if (x != y || x < 0) return x < y;
  }
}

}  // namespace

std::size_t registryNameCharactersFoldedForTests() { return foldedCharacters; }

RegistryHive::RegistryHive(std::wstring rootName) : rootName_(std::move(rootName)) { clear(); }

void RegistryHive::clear() {
  keys_.clear();
  freeKeys_.clear();
  keys_.emplace_back();
  // The root gets an empty path, not a null one, because appendKey dereferences `created` for the
  // root too.
  keys_[0].created = std::make_shared<const std::wstring>();
}

bool RegistryHive::isValidPath(const std::wstring& path) { return validPath(path); }

std::size_t RegistryHive::find(std::wstring_view path) const {
  std::size_t at = 0;
  if (path.empty()) return at;
  std::wstring name;
  for (std::size_t start = 0;;) {
    // Without a further separator find gives npos, which min turns into the end of the path, so
    // the last level is handled like the others.
    std::size_t end = std::min(path.find(L'\\', start), path.size());
    foldInto(name, path.substr(start, end - start));
    const auto& subKeys = keys_[at].subKeys;
    auto sub = subKeys.find(name);
    if (sub == subKeys.end()) return kNoKey;
    at = sub->second;
    if (end == path.size()) return at;
    start = end + 1;
  }
}

// Creates the missing levels of a valid path; they share one copy of it. The walk starts
// below the levels the path shares with `last`, the key line before it when reading: a
// written hive lists keys in order, so a deep key's path is not looked up level by level
// again for every key below it.
std::size_t RegistryHive::ensure(std::wstring_view path, KeyPlace& last) {
  std::wstring& folded = last.spare;
  foldInto(folded, path);
  const std::wstring& before = last.folded;
  // Length of the common start of both folded paths. It may stop inside a level name, which the
  // next step corrects.
  std::size_t same = static_cast<std::size_t>(
      std::mismatch(folded.begin(), folded.end(), before.begin(), before.end()).first - folded.begin());
  auto levelEnds = [](const std::wstring& s, std::size_t at) { return at == s.size() || s[at] == L'\\'; };
  if (!levelEnds(folded, same) || !levelEnds(before, same)) {
    // Cuts back to the last whole shared level: for "A\BC" after "A\BD", same goes from 3 to 1,
    // leaving "A". The search starts at same - 1 because a separator at `same` itself would end a
    // level the two paths do not share, as in "A\B" after "AB".
    same = same == 0 ? std::wstring::npos : folded.rfind(L'\\', same - 1);
    if (same == std::wstring::npos) same = 0;
  }
  std::size_t at = 0;
  std::size_t start = 0;
  if (same > 0) {
    at = last.key;
    // Climbs from the last key to the shared level, one parent for each separator left in its
    // path. From "A\B\C" to "A" there are two separators, so two steps up.
    for (std::size_t i = same; i < before.size(); ++i) {
      if (before[i] == L'\\') at = keys_[at].parent;
    }
    start = same + 1;
  }
  std::shared_ptr<const std::wstring> created;
  std::wstring name;
  while (start < folded.size()) {
    const std::size_t end = std::min(folded.find(L'\\', start), folded.size());
    name.assign(folded, start, end - start);
    auto sub = keys_[at].subKeys.find(name);
    if (sub != keys_[at].subKeys.end()) {
      at = sub->second;
    } else {
      // Made once, when the first missing level turns up, then shared by the levels below it.
      // `end` then serves as each key's pathLength.
      if (!created) created = std::make_shared<const std::wstring>(path);
      // newKey can move the whole keys_ vector, so the parent is looked up again by index
      // afterwards.
      const std::size_t added = newKey(at, created, end);
      keys_[at].subKeys.emplace(name, added);
      at = added;
    }
    start = end + 1;
  }
  // Swapped only now, since `folded` and `before` refer to these two strings throughout the walk.
  last.folded.swap(folded);
  last.key = at;
  return at;
}

// Fills in the parent index but does not enter the key in the parent's subKeys; the caller must do
// that or the key cannot be found.
std::size_t RegistryHive::newKey(std::size_t parent, std::shared_ptr<const std::wstring> created,
                                 std::size_t pathLength) {
  std::size_t at = keys_.size();
  if (freeKeys_.empty()) {
    keys_.emplace_back();
  } else {
    at = freeKeys_.back();
    freeKeys_.pop_back();
  }
  Key& key = keys_[at];
  key.created = std::move(created);
  key.pathLength = pathLength;
  key.parent = parent;
  return at;
}

bool RegistryHive::hasKey(const std::wstring& path) const {
  return find(path) != kNoKey;
}

bool RegistryHive::createKey(const std::wstring& path) {
  // The root exists from the start, so creating "" returns false. As the key is known to be
  // missing here, ensure adds at least one level.
  if (!isValidPath(path) || hasKey(path)) return false;
  KeyPlace none;
  ensure(path, none);
  return true;
}

bool RegistryHive::hasSubKeys(const std::wstring& path) const {
  const std::size_t at = find(path);
  return at != kNoKey && !keys_[at].subKeys.empty();
}

// The pointer leads into the key's values vector, so adding or deleting a value there, or deleting
// the key, can leave it dangling.
const RegistryValue* RegistryHive::findValue(const std::wstring& path, const std::wstring& name) const {
  const std::size_t at = find(path);
  if (at == kNoKey) return nullptr;
  const Key& key = keys_[at];
  auto place = key.placeByFoldedName.find(upper(name));
  return place == key.placeByFoldedName.end() ? nullptr : &key.values[place->second];
}

bool RegistryHive::setValue(const std::wstring& path, const RegistryValue& value) {
  const std::size_t at = find(path);
  if (at == kNoKey) return false;
  setValueOf(keys_[at], value);
  return true;
}

void RegistryHive::setValueOf(Key& k, RegistryValue value) {
  // Tries to claim the next free place; if the folded name is already present, emplace changes
  // nothing and returns the existing entry.
  auto [place, added] = k.placeByFoldedName.emplace(upper(value.name), k.values.size());
  if (added) {
    k.values.push_back(std::move(value));
    return;
  }
  RegistryValue& v = k.values[place->second];
  // Keeps the first spelling: setting "COUNT" after "Count" changes the data but leaves the name
  // "Count". A name repeated in a hive file behaves the same way, with the last line's data
  // winning.
  value.name = std::move(v.name);
  v = std::move(value);
}

std::vector<std::wstring> RegistryHive::subKeyNames(const std::wstring& path) const {
  std::vector<std::wstring> names;
  const std::size_t at = find(path);
  if (at == kNoKey) return names;
  for (const auto& [folded, index] : keys_[at].subKeys) {
    const Key& sub = keys_[index];
    // Takes the last level of the key's own path in its original case. With created
    // "Software\Brelvox", pathLength 16 and a folded name of 7 characters, it copies 7 characters
    // from position 9: "Brelvox".
    names.push_back(sub.created->substr(sub.pathLength - folded.size(), folded.size()));
  }
  return names;
}

bool RegistryHive::deleteKey(const std::wstring& path) {
  // The root cannot be deleted; an empty path is treated as not found.
  const std::size_t at = path.empty() ? kNoKey : find(path);
  if (at == kNoKey) return false;
  // Unlinks the key from its parent before its slot is freed, since a reused slot would otherwise
  // appear under the old parent. For a top-level key rfind gives npos, and npos + 1 wraps to 0,
  // the whole path.
  keys_[keys_[at].parent].subKeys.erase(upper(std::wstring_view(path).substr(path.rfind(L'\\') + 1)));
  std::vector<std::size_t> doomed{at};
  while (!doomed.empty()) {
    const std::size_t index = doomed.back();
    doomed.pop_back();
    // The children are collected before the slot is reset, as the reset empties the map that lists
    // them.
    for (const auto& entry : keys_[index].subKeys) doomed.push_back(entry.second);
    keys_[index] = Key{};
    freeKeys_.push_back(index);
  }
  return true;
}

bool RegistryHive::deleteValue(const std::wstring& path, const std::wstring& name) {
  const std::size_t at = find(path);
  if (at == kNoKey) return false;
  Key& k = keys_[at];
  auto place = k.placeByFoldedName.find(upper(name));
  if (place == k.placeByFoldedName.end()) return false;
  const std::size_t removed = place->second;
  k.placeByFoldedName.erase(place);
  k.values.erase(k.values.begin() + static_cast<std::ptrdiff_t>(removed));
  // Values after the removed one moved down a place, so their indexes follow: after removing place
  // 1 of 0, 1, 2, the entry for 2 becomes 1.
  for (auto& entry : k.placeByFoldedName) {
    if (entry.second > removed) --entry.second;
  }
  return true;
}

void RegistryHive::appendKey(std::string& out, const std::string& root, const Key& key) const {
  out += '[';
  out += root;
  if (key.pathLength > 0) out += '\\';
  // pathLength counts wide characters, so the path is cut before it is converted to UTF-8. The
  // rest of `created` may belong to deeper keys.
  utf8::utf32to8(key.created->begin(), key.created->begin() + static_cast<std::ptrdiff_t>(key.pathLength),
                 std::back_inserter(out));
  out += "]\n";
  for (const auto& v : key.values) {
    if (v.name.empty()) {
      out += '@';
    } else {
      appendQuoted(out, v.name);
    }
    out += '=';
    if (v.type == REG_DWORD) {
      char digits[9];
      // Eight digits and the terminating zero fill the buffer: 10 becomes "0000000a".
      std::snprintf(digits, sizeof digits, "%08x", v.number);
      out += "dword:";
      out += digits;
    } else {
      appendQuoted(out, v.text);
    }
    out += '\n';
  }
}

void RegistryHive::write(std::ostream& out) const {
  const std::string root = toUtf8(rootName_);
  std::string text;  // one key's lines, the buffer kept from key to key
  // The root gets a key line only when it has values of its own.
  if (!keys_[0].values.empty()) appendKey(text, root, keys_[0]);
  // Keys go out in the order of their upper-cased paths. The paths below one key sort
  // together, so each key's subkeys are ordered as entries "name" and blocks "name\...",
  // and a block is written when its turn comes, by the same rule one level down.
  auto placesBelow = [this](std::size_t at) {
    std::vector<Place> places;
    for (const auto& [folded, index] : keys_[at].subKeys) {
      places.push_back({&folded, index, false});
      if (!keys_[index].subKeys.empty()) places.push_back({&folded, index, true});
    }
    std::sort(places.begin(), places.end(), placeLess);
    return places;
  };
  // An explicit stack of sorted places and the next position in each, so a deep hive does not use
  // up the call stack.
  std::vector<std::pair<std::vector<Place>, std::size_t>> levels;
  levels.emplace_back(placesBelow(0), 0);
  while (!levels.empty()) {
    auto& [places, next] = levels.back();
    if (next == places.size()) {
      levels.pop_back();
      continue;
    }
    // Copied, and the position advanced, before emplace_back below, which may move the vector and
    // invalidate `places` and `next`.
    const Place place = places[next++];
    if (place.block) {
      levels.emplace_back(placesBelow(place.key), 0);
      continue;
    }
    // A key's lines go out when the next key starts, so a blank line stands between keys and none
    // follows the last.
    if (!text.empty()) {
      out << text << '\n';
      text.clear();
    }
    appendKey(text, root, keys_[place.key]);
  }
  out << text;
}

bool RegistryHive::read(std::istream& in, std::string& error) {
  clear();
  KeyPlace current;
  std::string raw;
  std::wstring line;
  for (int number = 1; std::getline(in, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (!utf8::is_valid(raw.begin(), raw.end())) {
      error = "line " + std::to_string(number) + ": invalid UTF-8";
    } else {
      line.clear();
      // The unchecked conversion relies on the validity test above.
      utf8::unchecked::utf8to32(raw.begin(), raw.end(), std::back_inserter(line));
      std::string fault;
      if (readLine(line, current, fault)) continue;
      error = "line " + std::to_string(number) + ": " + fault;
    }
    clear();
    return false;
  }
  return true;
}

bool RegistryHive::readLine(std::wstring_view rawLine, KeyPlace& current, std::string& error) {
  const std::wstring_view line = trim(rawLine);
  // The editor header matches on its first 23 characters, so any text may follow; "REGEDIT4" must
  // be the whole line.
  if (line.empty() || line[0] == L';' || line == L"REGEDIT4" || line.compare(0, 23, L"Windows Registry Editor") == 0) {
    return true;
  }
  if (line[0] == L'[') {
    if (line.back() != L']') {
      error = "a key line must end with ]";
      return false;
    }
    // A lone "[" has already failed the closing bracket test, so the line has at least two
    // characters and the length cannot wrap.
    std::wstring_view path = line.substr(1, line.size() - 2);
    const std::wstring_view head = path.substr(0, path.find(L'\\'));
    if (!equalNoCase(head, rootName_)) {
      error = "the key does not belong to " + toUtf8(rootName_);
      return false;
    }
    // Drops the root name and its separator. A line with just the root name gives the empty path,
    // so the values after it go to the root.
    path = head.size() < path.size() ? path.substr(head.size() + 1) : std::wstring_view();
    if (!validPath(path)) {
      error = "invalid key path";
      return false;
    }
    ensure(path, current);
    return true;
  }
  if (current.key == kNoKey) {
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
  const std::wstring_view rest = trim(line.substr(pos + 1));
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
    // `at` stands just after the closing quote, and `rest` is already trimmed, so anything left
    // over is a fault.
    if (at != rest.size()) {
      error = "text after the closing quote";
      return false;
    }
  }
  setValueOf(keys_[current.key], std::move(value));
  return true;
}
