/*
 * Turns the command line into service management commands or into a run as the service itself.
 * serviceProgramRun parses the arguments, prepares the service key and the shared folder, then
 * hands over to consoleRun, which picks the work, and its outcome becomes the exit code.
 */
#include "service/QelServApp.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "framework/TextConversion.h"
#include "platform/base/LastError.h"
#include "service/KestrixServiceArgs.h"
#include "service/QkQelService.h"
#include "service/ServiceCommands.h"
#include "service/ServiceSettings.h"
#include "service/SharedFolder.h"

namespace {

int exitCode(bool reached) { return reached ? serviceExitSuccess : serviceExitFailed; }

// Install: an installed service is removed first, with up to three more tries 200 ms apart.
int reinstall(ServiceCommands& commands) {
  if (commands.queryService(false)) {
    commands.uninstallService();
    // The query decides, not the result of uninstallService, since Windows keeps a deleted service
    // registered until it has stopped and its last handle is closed. Tries 0, 1 and 2 each wait
    // and remove again; at 3 the loop gives up, after four removals and about 600 ms of waiting.
    for (int tries = 0; commands.queryService(false); ++tries) {
      if (tries == 3) return serviceExitInstallStuck;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      commands.uninstallService();
    }
  }
  return exitCode(commands.installService());
}

bool uninstall(ServiceCommands& commands) {
  const bool removed = commands.uninstallService();
  // Runs even when the removal failed; the result still speaks of the service alone.
  removeSharedMemory();
  return removed;
}

// The first present of i, u, r, s, g, e, d and x; true when none was given or it reached its goal.
bool runCommand(const KestrixServiceArgs& args, ServiceCommands& commands) {
  // The order of these tests decides, not the position on the command line: -r -i installs and
  // does not start.
  if (args.find(L"i")) return commands.installService();
  if (args.find(L"u")) return uninstall(commands);
  if (args.find(L"r")) return commands.startService();
  if (args.find(L"s")) return commands.stopService();
  if (args.find(L"g")) return commands.grantGuestAccess();
  if (args.find(L"e")) return commands.enableService();
  if (args.find(L"d")) return commands.disableService();
  if (args.find(L"x")) return commands.queryService(false) ? uninstall(commands) : commands.installService();
  return true;
}

// Runs the dispatcher until the service has stopped; false when it could not start.
bool runService(std::ostream& out) {
  QkQelService service;
  if (ServiceBase::run(service)) return true;
  out << "Service failed to run (" << static_cast<int>(GetLastError()) << ")\n";
  return false;
}

int consoleRun(const KestrixServiceArgs& args, std::ostream& out) {
  ServiceCommands commands(out, kestrixServiceIdentity());
  commands.setStartFailureText([](unsigned long code) { return startFailureReason(static_cast<DWORD>(code)); });
  if (args.find(L"Install")) return reinstall(commands);
  if (args.find(L"Uninstall")) return exitCode(uninstall(commands));
  bool reached = runCommand(args, commands);
  const ArgsParser::Match* descr = args.find(L"descr");
  // The call stands left of && so that it runs even after a failed command, while the failure is
  // kept: a failed -i with -descr=x and -q still tries all three and exits with 1.
  if (descr != nullptr && !descr->values.empty()) reached = commands.describeService(descr->values.front()) && reached;
  if (args.find(L"q")) reached = commands.queryService(true) && reached;
  // A recognised option, even -? alone, counts as a match and keeps the program from running as
  // the service.
  if (args.getMatches().empty()) reached = runService(out);
  return exitCode(reached);
}

}  // namespace

bool QelServApp::OnInit() { return true; }

int QelServApp::OnRun() {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i].ToStdWstring());
  return serviceProgramRun(arguments, std::cout);
}

int serviceProgramRun(const std::vector<std::wstring>& arguments, std::ostream& out) {
  std::vector<const wchar_t*> argv;
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  const KestrixServiceArgs args(static_cast<int>(argv.size()), argv.data());
  const std::unique_ptr<RegKey> key = openServiceKey();  // created when missing, for the service's settings
  createSharedFolder(out);
  if (args.find(L"?")) out << wideToUtf8(args.usageText());
  const int code = consoleRun(args, out);
  out.flush();
  return code;
}
