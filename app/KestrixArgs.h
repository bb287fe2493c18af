#pragma once
// KestrixArgs: the GUI program's command line. Options are written "-" + name, matched
// case-sensitively as prefixes of the argument ("-rescan=1" and "-rescanfoo" are rescan); a
// value after the name or "=" is ignored, an unknown option is skipped without a message.
// The five options, all flags: "?" (usage box), "rescan" (ignore the cache and scan all
// disks), "credits" (accepted, no effect), "verbose" (more log lines), "defaultLayout" (the
// built-in window layout replaces the stored one).
#include <string>

#include "framework/ArgsParser.h"

class KestrixArgs : public ArgsParser {
 public:
  // Defines the options and parses the arguments (argv[0] is the program's path).
  KestrixArgs(int argc, const wchar_t* const* argv);

  // The text of the usage box for the program file `programName`: the synopsis, then the
  // parser's help lines (one per option, by name).
  static std::wstring usageText(const std::wstring& programName, const ArgsParser& parser);
};
