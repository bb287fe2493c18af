// Both programs' command lines through their own option tables (Kestrix64's and the
// service's), up to what the programs read from them: the program's name and folder, each
// option they look up, the service's description text and both usage texts. No command is
// carried out. Arguments are separated by NUL; the first is the program's path.
//   - A looked-up option is a match of that very option.
//   - A value is a piece of one argument: never longer than the longest argument.
//   - The program folder starts the path and the program name ends it.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/KestrixArgs.h"
#include "service/KestrixServiceArgs.h"

namespace {

// The names each program looks up.
const wchar_t* const guiOptions[] = {L"rescan", L"credits", L"verbose", L"?", L"defaultLayout"};
const wchar_t* const serviceOptions[] = {L"Install", L"Uninstall", L"i", L"u", L"x", L"r", L"s",
                                         L"g",       L"e",         L"d", L"q", L"descr", L"?"};

template <std::size_t N>
void checkLookUps(const ArgsParser& parser, const wchar_t* const (&names)[N], std::size_t longestArgument) {
  for (const wchar_t* name : names) {
    const ArgsParser::Match* match = parser.find(name);
    if (match == nullptr) continue;
    if (match->def == nullptr || std::wstring(match->def->name) != name) fuzzFailure("another option found");
    for (const std::wstring& value : match->values)
      if (value.size() > longestArgument) fuzzFailure("a value longer than any argument");
  }
  for (const ArgsParser::Match& match : parser.getMatches())
    for (const std::wstring& value : match.values)
      if (value.size() > longestArgument) fuzzFailure("a value longer than any argument");
}

void checkProgramPath(const ArgsParser& parser, const std::wstring& path) {
  const std::wstring& name = parser.getProgramName();
  const std::wstring& folder = parser.getProgramFolder();
  if (path.compare(0, folder.size(), folder) != 0) fuzzFailure("the program folder does not start the path");
  if (name.size() > path.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
    fuzzFailure("the program name does not end the path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::wstring> args(1);
  for (wchar_t c : wideFromBytes(data, size)) {
    if (c == L'\0') {
      args.emplace_back();
    } else {
      args.back().push_back(c);
    }
  }
  std::size_t longest = 0;
  for (std::size_t i = 1; i < args.size(); ++i) longest = std::max(longest, args[i].size());
  std::vector<const wchar_t*> argv;
  for (const std::wstring& arg : args) argv.push_back(arg.c_str());
  const int argc = static_cast<int>(argv.size());

  const KestrixArgs gui(argc, argv.data());
  checkLookUps(gui, guiOptions, longest);
  checkProgramPath(gui, args.front());
  KestrixArgs::usageText(gui.getProgramName(), gui);

  const KestrixServiceArgs service(argc, argv.data());
  checkLookUps(service, serviceOptions, longest);
  checkProgramPath(service, args.front());
  service.usageText();
  return 0;
}
