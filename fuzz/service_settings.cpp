// The service's settings from a hostile machine hive: the input is the hive file, its values
// of any type and range. The service's key gives the ignore list (or the default one), which
// becomes the watch thread's patterns, and the two numbers the block takes.
//   - Every pattern is a non-empty line of the list, upper-cased, without a line feed.
//   - A pattern without '*' and '?' matches itself as an element, and a path with it as an
//     element below the root is ignored.
#include <string>

#include "FuzzSupport.h"
#include "HiveFiles.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const HiveFiles files;
  files.write(RegistryRoot::LocalMachine, std::string(reinterpret_cast<const char*>(data), size));
  const RegKey key(RegKey::HKLM, "SOFTWARE\\Brelvox\\Kestrix\\Service");
  long number = 0;
  key.QueryValue("PollingFrequency", &number);
  key.QueryValue("Verbose", &number);
  const std::wstring list = loadIgnoreList(key);
  setIgnorePatterns(list);
  for (const std::wstring& pattern : ignorePatterns()) {
    if (pattern.empty() || pattern.find(L'\n') != std::wstring::npos) fuzzFailure("an empty or multi-line pattern");
    for (wchar_t c : pattern)
      if (c >= L'a' && c <= L'z') fuzzFailure("a pattern not upper-cased");
    if (pattern.find_first_of(L"*?") != std::wstring::npos) continue;
    if (!ignorePatternMatch(pattern, pattern)) fuzzFailure("a plain pattern does not match itself");
    if (pattern.find_first_of(L"\\/") == std::wstring::npos && !isIgnored(L"C:\\" + pattern + L"\\x", L"D:\\data"))
      fuzzFailure("a path with a plain pattern's element is not ignored");
  }
  return 0;
}
