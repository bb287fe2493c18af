/*
 * Scans each argument from left to right and appends to one list of matches, which find then
 * searches. The first argument is the program path and is only split into folder and name. Within
 * an argument, a prefix leads to matchOption and anything else to takeValue, and the position
 * moves on until the text is used up. The last match stays open between arguments, so a value in
 * an argument of its own can still join the option before it.
 */
#include "framework/ArgsParser.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string_view>

ArgsParser::ArgsParser(int argc, const wchar_t* const* argv, std::wstring prefix, std::wstring separator)
    : prefix_(std::move(prefix)), separator_(std::move(separator)) {
  // A null entry becomes an empty text, so the later arguments keep their index; a null argv
  // leaves no arguments at all.
  for (int i = 0; argv != nullptr && i < argc; ++i) args_.emplace_back(argv[i] != nullptr ? argv[i] : L"");
}

void ArgsParser::registerParam(const ParamDef& def) {
  const std::size_t length = std::wcslen(def.name);
  // Longer names must be tried first: with "re" ahead of "rescan", "-rescan" would match "re" and
  // leave "scan" as a value.
  auto it = std::find_if(defs_.begin(), defs_.end(),
                         [length](const ParamDef* d) { return std::wcslen(d->name) <= length; });
  defs_.insert(it, &def);
}

void ArgsParser::parse() {
  splitProgramPath();
  for (std::size_t i = 1; i < args_.size(); ++i) parseArgument(args_[i]);
}

void ArgsParser::splitProgramPath() {
  if (args_.empty()) return;
  const std::wstring& path = args_[0];
  // "/opt/app/tool" gives the folder "/opt/app" and the name "tool"; without a slash or backslash
  // both get the whole text.
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    programFolder_ = programName_ = path;
  } else {
    programFolder_ = path.substr(0, cut);
    programName_ = path.substr(cut + 1);
  }
}

// An empty prefix or separator never "begins" a text: it would match without moving on.
bool ArgsParser::startsWith(const std::wstring& text, std::size_t pos, const std::wstring& part) const {
  return !part.empty() && text.compare(pos, part.size(), part) == 0;
}

void ArgsParser::parseArgument(const std::wstring& arg) {
  std::size_t pos = 0;
  while (pos < arg.size()) {
    if (startsWith(arg, pos, prefix_)) {
      pos = matchOption(arg, pos);  // npos: no option fits, the rest is ignored
    } else {
      // "-a=" stores an empty value, while "-a" stores none. In "-a=-b" the separator is skipped,
      // takeValue stores an empty value without moving, and the next round matches b.
      if (startsWith(arg, pos, separator_)) pos += separator_.size();
      pos = takeValue(arg, pos);
    }
  }
}

// Returns the position after prefix and name of the first (longest) fitting option.
std::size_t ArgsParser::matchOption(const std::wstring& arg, std::size_t pos) {
  const std::size_t namePos = pos + prefix_.size();
  for (const ParamDef* def : defs_) {
    const std::size_t length = std::wcslen(def->name);
    if (arg.compare(namePos, length, def->name) == 0) {
      matches_.push_back(Match{def, {}});
      return namePos + length;
    }
  }
  return std::wstring::npos;
}

// A value is the rest of the argument, or empty when an option or a separator
// begins right here (then the position does not move).
std::size_t ArgsParser::takeValue(const std::wstring& arg, std::size_t pos) {
  if (startsWith(arg, pos, prefix_) || startsWith(arg, pos, separator_)) {
    storeValue(std::wstring());
    return pos;
  }
  storeValue(arg.substr(std::min(pos, arg.size())));
  return arg.size();
}

void ArgsParser::storeValue(std::wstring value) {
  bool fresh = matches_.empty();
  if (!fresh && matches_.back().def != nullptr) {
    const int kind = matches_.back().def->kind;
    // An option without values, or a single-value option that already has one, cannot take this
    // value, so it opens a run of free values; a second free value joins that run.
    fresh = kind == ParamDef::NoValue || ((kind == 1 || kind == 3) && !matches_.back().values.empty());
  }
  if (fresh) matches_.push_back(Match{});
  matches_.back().values.push_back(std::move(value));
}

const ArgsParser::Match* ArgsParser::find(const std::wstring& name) const {
  if (name.empty()) {
    for (const Match& m : matches_)
      if (m.def == nullptr) return &m;
    return nullptr;
  }
  const std::wstring bare = startsWith(name, 0, prefix_) ? name.substr(prefix_.size()) : name;
  for (const Match& m : matches_)
    if (m.def != nullptr && bare == m.def->name) return &m;
  return nullptr;
}

std::wstring ArgsParser::getHelpText() const {
  std::vector<const ParamDef*> shown;
  for (const ParamDef* def : defs_)
    if (!def->hidden) shown.push_back(def);
  // wchar_t holds code points here; comparing them as unsigned orders by code point.
  const auto byName = [](const ParamDef* a, const ParamDef* b) {
    const std::wstring_view x(a->name), y(b->name);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](wchar_t p, wchar_t q) {
      return static_cast<std::uint32_t>(p) < static_cast<std::uint32_t>(q);
    });
  };
  // The sort must be stable: equal names keep the order of the list, so of the visible ones the
  // last added is shown.
  std::stable_sort(shown.begin(), shown.end(), byName);

  std::wstring text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0 && std::wcscmp(shown[i - 1]->name, shown[i]->name) == 0) continue;
    text += L"\t" + prefix_ + shown[i]->name + L"\t" + shown[i]->help + L"\n";
  }
  return text;
}
