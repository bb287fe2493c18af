#pragma once
// QelServApp: the service program's application object, a console application of the toolkit's
// base library. With nothing on its command line the program runs as the service QkQelService;
// with options it installs, removes, starts, stops, enables, disables, describes and queries it.
#include <iosfwd>
#include <string>
#include <vector>

#include <wx/app.h>

class QelServApp : public wxAppConsole {
 public:
  // True without the toolkit's option parsing (it would refuse "-i").
  bool OnInit() override;
  // The whole run (serviceProgramRun on standard output); its result is the exit code.
  int OnRun() override;
};

// Exit codes of the program.
constexpr int serviceExitSuccess = 0;
// A command did not reach what it asked, or the program could not run as the service.
constexpr int serviceExitFailed = 1;
// Install could not remove the installed service (the shell sees 66).
constexpr int serviceExitInstallStuck = 1602;

// The run for the arguments (the first is the program's path), printing to out: every run first
// creates the service key and the shared folder; "?" prints the usage; the first present of
// Install, Uninstall, i, u, r, s, g, e, d, x is carried out; then "descr" and "q" (not after
// Install or Uninstall); with an empty command line the program runs as the service.
int serviceProgramRun(const std::vector<std::wstring>& arguments, std::ostream& out);

