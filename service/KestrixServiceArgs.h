#pragma once
// KestrixServiceArgs: the service program's command line. Options are written "-" + name,
// matched case-sensitively as prefixes of the argument, longest name first ("-Install" is
// Install, "-install" is i); "descr" takes its text after "=" ("-descr=Watches the disks").
// An option that fits no name is skipped with the rest of its argument.
#include <string>

#include "framework/ArgsParser.h"

class KestrixServiceArgs : public ArgsParser {
 public:
  // Defines the options and parses the arguments (argv[0] is the program's path).
  KestrixServiceArgs(int argc, const wchar_t* const* argv);

  // The usage text: the title, the synopsis and one help line per listed option, by name.
  std::wstring usageText() const;
};
