// The command-line parser with every kind of parameter it has: options with no value,
// one value and any number of values, hidden ones, names that are prefixes of others and
// an empty name; prefix and separator as the programs use them ("-" and "=") or others.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/ArgsParser.h"

namespace {

class FuzzArgs : public ArgsParser {
 public:
  FuzzArgs(int argc, const wchar_t* const* argv, std::wstring prefix, std::wstring separator)
      : ArgsParser(argc, argv, std::move(prefix), std::move(separator)) {
    for (const ParamDef& def : definitions()) registerParam(def);
    parse();
  }

  static const std::vector<ParamDef>& definitions() {
    static const std::vector<ParamDef> defs{
        {L"rescan", L"scan again", ParamDef::NoValue},
        {L"rescanall", L"scan every drive", ParamDef::NoValue},
        {L"r", L"short", ParamDef::OneValue},
        {L"enable", L"enable a feature", ParamDef::AnyValues},
        {L"e", L"exactly one", 3},
        {L"hidden", L"not listed", ParamDef::NoValue, true},
        {L"x", L"other kind", 7},
        {L"", L"empty name", ParamDef::OneValue},
    };
    return defs;
  }
};

const wchar_t* const prefixes[] = {L"-", L"/", L"--", L""};
const wchar_t* const separators[] = {L"=", L":", L" ", L""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::wstring prefix = prefixes[data[0] & 3];
  const std::wstring separator = separators[(data[0] >> 2) & 3];
  // Arguments are separated by NUL; the first is the program's path.
  std::wstring text = wideFromBytes(data + 1, size - 1);
  std::vector<std::wstring> args(1);
  for (wchar_t c : text) {
    if (c == L'\0') {
      args.emplace_back();
    } else {
      args.back().push_back(c);
    }
  }
  std::vector<const wchar_t*> argv;
  for (const std::wstring& arg : args) argv.push_back(arg.c_str());
  FuzzArgs parser(static_cast<int>(argv.size()), argv.data(), prefix, separator);

  std::size_t characters = 0, values = 0;
  for (const std::wstring& arg : args) characters += arg.size();
  for (const ArgsParser::Match& match : parser.getMatches()) {
    for (const std::wstring& value : match.values) values += value.size();
  }
  if (values > characters) fuzzFailure("values longer than the arguments");
  for (const ArgsParser::ParamDef& def : FuzzArgs::definitions()) parser.find(def.name);
  parser.find(prefix + L"rescan");
  parser.getHelpText();
  return 0;
}
