// The service program's command line and its life as a service, run as its own process against
// a temporary system root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ServiceProgram.h"
#include "support/FileText.h"

namespace {

// Drives the service program through its options as a user would and compares output, exit code,
// logged events and service state with the expected ones; the longer texts are read from golden
// files. Each test builds its own ServiceProgram with a temporary system root and starts with no
// service installed, while the steps inside a test build on one another. The service runs in a
// process of its own, so a test waits for RUNNING before it relies on a started service. Cases
// that need another account are skipped unless run as root.
std::string golden(const std::string& name) { return readFileText(std::string(SERVICE_GOLDEN_DIR) + "/" + name); }

// The golden text must contain the mark: without it find returns npos and replace throws
// std::out_of_range. Only the first mark is replaced.
std::string configuration() {
  std::string text = golden("configuration.txt");
  const std::string mark = "@PROGRAM@";
  text.replace(text.find(mark), mark.size(), serviceProgramPath());
  return text;
}

// Compares whole messages, so a longer event that merely begins with the text does not count.
bool hasEvent(const ServiceProgram& program, const std::string& message) {
  const std::vector<std::string> events = program.events();
  return std::find(events.begin(), events.end(), message) != events.end();
}

// Whether the account can connect to the service's control socket.
bool connectsAs(const std::filesystem::path& socketPath, uid_t uid) {
  // The account is changed in a child process, because setting the real, effective and saved ids
  // together can't be undone by an ordinary account.
  const pid_t child = ::fork();
  if (child == 0) {
    // For uid 0 nothing is switched and the child connects as the account running the test.
    if (uid != 0 && ::setresuid(uid, uid, uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most its size less one byte is copied, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status has a meaning only after a normal exit; a child ended by a signal counts as
  // not connected.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ConsoleCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string output;
  int exitCode;
};

class ServiceConsole : public ::testing::TestWithParam<ConsoleCase> {};

// Runs without the service installed.
TEST_P(ServiceConsole, PrintsAndExits) {
  const ServiceProgram program;
  const ProgramRun run = program.run(GetParam().arguments);
  EXPECT_EQ(run.output, GetParam().output);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  // The Shared folder is expected after each case, even one that only prints the usage or fails.
  EXPECT_TRUE(std::filesystem::is_directory(program.systemRoot() / "ProgramData/Brelvox/Shared"));
}

// Without an option, or with an unknown one, the program tries to run as a service and gets 1063,
// as no service manager started it. A word without a dash prints nothing and ends with 0. Error
// 1060 means that the service does not exist.
INSTANTIATE_TEST_SUITE_P(
    NotInstalled, ServiceConsole,
    ::testing::Values(ConsoleCase{"usage", {"-?"}, golden("usage.txt"), 0},
                      ConsoleCase{"no option", {}, "Service failed to run (1063)\n", 1},
                      ConsoleCase{"unknown option", {"-foo"}, "Service failed to run (1063)\n", 1},
                      ConsoleCase{"free text", {"foo"}, "", 0},
                      ConsoleCase{"description without a value", {"-descr"}, "", 0},
                      ConsoleCase{"stop", {"-s"}, "OpenService failed (1060)\n", 1},
                      ConsoleCase{"query", {"-q"}, "OpenService failed (1060)\n", 1}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "no option"
      // becomes no_option.
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ServiceProgram, InstallOptionsAndOrder) {
  const ServiceProgram program;
  EXPECT_EQ(program.run({"-install"}).output, "QkQelService is installed.\n");  // -install is i
  ASSERT_TRUE(program.waitForState("RUNNING"));
  // After a successful -u the program goes on to -q, which no longer finds the service. That last
  // failure gives the exit code 1.
  ProgramRun removed = program.run({"-u", "-q"});
  EXPECT_EQ(removed.output,
            "Stopping QkQelService.\nQkQelService is stopped.\nQkQelService is removed.\nOpenService failed (1060)\n");
  EXPECT_EQ(removed.exitCode, 1);
  // Here -i ends the run: -u is not carried out, and the service is still there for the next
  // steps.
  ProgramRun first = program.run({"-i", "-u"});  // the first command in the order wins
  EXPECT_EQ(first.output, "QkQelService is installed.\n");
  EXPECT_EQ(first.exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  // -? prints the usage and lets -i follow, which fails with 1073 because the service from the
  // step before is still installed.
  ProgramRun again = program.run({"-?", "-i"});
  EXPECT_EQ(again.output,
            golden("usage.txt") + "CreateService failed (1073) The specified service already exists in this database.\n");
  EXPECT_EQ(again.exitCode, 1);
}

TEST(ServiceProgram, LifeOfTheService) {
  const ServiceProgram program;
  const ProgramRun installed = program.run({"-i"});
  EXPECT_EQ(installed.output, "QkQelService is installed.\n");
  EXPECT_EQ(installed.exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  EXPECT_TRUE(hasEvent(program, "QkQelService has started"));
  EXPECT_EQ(program.run({"-q"}).output, configuration());
  // Byte 4 of the block file is 1 while the service runs. The size test keeps the index valid
  // while the file is still too short.
  const auto serviceRunning = [&] {
    const std::string block = readFileText(program.blockFile().string());
    return block.size() > 4 && block[4] == 1;
  };
  // The RUNNING state can come before the flag is in the block, so this tries for up to 100 times
  // 20 ms, about two seconds.
  for (int i = 0; i < 100 && !serviceRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(serviceRunning());

  const ProgramRun stopped = program.run({"-s"});
  EXPECT_EQ(stopped.output, "Service stopped successfully\n");
  EXPECT_EQ(stopped.exitCode, 0);
  EXPECT_TRUE(hasEvent(program, "QkQelService is stopping"));
  EXPECT_EQ(program.run({"-r"}).output, "Service start pending...\nService started successfully.\n");
  ASSERT_TRUE(program.waitForState("RUNNING"));
  // Kept to show that the reinstall below ends with a new process and not with the old one still
  // running.
  const pid_t before = program.servicePid();

  const ProgramRun reinstalled = program.run({"-Install"});
  EXPECT_EQ(reinstalled.output,
            "Stopping QkQelService.\nQkQelService is stopped.\nQkQelService is removed.\nQkQelService is installed.\n");
  EXPECT_EQ(reinstalled.exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  EXPECT_NE(program.servicePid(), before);

  // Waits for the new service's block file, so that its absence after -u shows a removal and not a
  // file that was never made.
  for (int i = 0; i < 100 && !std::filesystem::exists(program.blockFile()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(program.blockFile()));
  const ProgramRun uninstalled = program.run({"-u"});
  EXPECT_EQ(uninstalled.output, "Stopping QkQelService.\nQkQelService is stopped.\nQkQelService is removed.\n");
  EXPECT_FALSE(std::filesystem::exists(program.blockFile()));
  EXPECT_EQ(program.run({"-q"}).output, "OpenService failed (1060)\n");
}

// A start that could deliver nothing fails: a Shared folder other accounts can write, or a data
// folder of another account. The service manager sees the failure, and -r says why and ends 1;
// once the folder is mended the service starts again.
struct UnusableFolder {
  // One way to make a folder unusable and to undo it. Both functions return 0 on success, like
  // chmod and chown, and are plain pointers, so the lambdas given for them can't capture anything.
  // The reason must match the printed text word for word.
  const char* what;
  const char* folder;
  const char* name;
  int (*spoil)(const char* path);
  int (*mend)(const char* path);
  const char* reason;
  bool rootOnly;
};

class StartWithoutDelivery : public ::testing::TestWithParam<UnusableFolder> {};

TEST_P(StartWithoutDelivery, FailsAndSaysWhy) {
  const UnusableFolder& c = GetParam();
  if (c.rootOnly && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another account";
  const ServiceProgram program;
  // The first start and stop leave a registered service and its folders in place, so there is
  // something to spoil and -r has a service to start.
  ASSERT_EQ(program.run({"-i"}).exitCode, 0);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  ASSERT_EQ(program.run({"-s"}).exitCode, 0);
  const std::string path = (program.systemRoot() / c.folder).string();
  ASSERT_EQ(c.spoil(path.c_str()), 0);
  const ProgramRun run = program.run({"-r"});
  // With a spoiled Shared folder the -r program itself complains first, ahead of the service's own
  // failure. A spoiled data folder gives no such line.
  std::string expected = std::string(c.name) == "shared folder" ? "Failed to create " + path + ": " + c.reason + "\n" : "";
  // State 1 is stopped, and 1066 says that the service failed with an error code of its own. The
  // last line names the folder and the reason.
  expected += "Service start pending...\nService not started. \n  Current State: 1\n  Exit Code: 1066\n"
              "  Check Point: 0\n  Wait Hint: 0\nThe service did not start: it cannot use its " +
              std::string(c.name) + " " + path + ": " + c.reason + "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(program.state(), "STOPPED");
  const std::vector<std::string> events = program.events();
  // The failed start must be logged exactly once. Only the beginning of the event is compared.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [&](const std::string& event) {
                            return event.rfind("QkQelService cannot start: its " + std::string(c.name), 0) == 0;
                          }),
            1);
  // Mending the folder is enough: the service starts again without being reinstalled.
  ASSERT_EQ(c.mend(path.c_str()), 0);
  EXPECT_EQ(program.run({"-r"}).output, "Service start pending...\nService started successfully.\n");
}

// The two folders are spoiled in different ways. Mode 0777 makes the Shared folder unusable, while
// for the data folder the owner is changed, which only root can do.
INSTANTIATE_TEST_SUITE_P(
    ServiceProgram, StartWithoutDelivery,
    ::testing::Values(UnusableFolder{"shared_folder_others_can_write", "ProgramData/Brelvox/Shared", "shared folder",
                                     [](const char* path) { return ::chmod(path, 0777); },
                                     [](const char* path) { return ::chmod(path, 0755); },
                                     "other accounts can write it", false},
                      UnusableFolder{"data_folder_of_another_account", "ProgramData/Brelvox/Kestrix/Service",
                                     "data folder", [](const char* path) { return ::chown(path, 65534, 65534); },
                                     [](const char* path) { return ::chown(path, 0, 0); },
                                     "it belongs to another account (uid 65534)", true}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) { return std::string(info.param.what); });

// The service keeps nothing its starter had open but the standard descriptors (to /dev/null).
TEST(ServiceProgram, TheServiceKeepsNoDescriptorOfItsStarter) {
  const ServiceProgram program;
  const std::string inherited = (program.root() / "inherited").string();
  const int fd = ::open(inherited.c_str(), O_RDWR | O_CREAT, 0600);  // inheritable, as a shell's may be
  ASSERT_GE(fd, 0);
  // The descriptor is open while -i runs, and -i also starts the service, so it could be inherited
  // at that moment.
  ASSERT_EQ(program.run({"-i"}).exitCode, 0);
  ::close(fd);
  ASSERT_TRUE(program.waitForState("RUNNING"));
  const std::string folder = "/proc/" + std::to_string(program.servicePid()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code error;
    // The error_code overload returns an empty path for an entry that has gone meanwhile, where
    // the other overload would throw.
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    EXPECT_NE(target.string(), inherited) << entry.path();
  }
}

// The hive cannot be written (its lock file is a folder): the service cannot be removed, and
// Install gives up after its tries with 1602, which the shell sees as 66.
TEST(ServiceProgram, InstallOverAServiceThatStaysEndsWith1602) {
  const ServiceProgram program;
  program.run({"-i"});
  ASSERT_TRUE(program.waitForState("RUNNING"));
  const std::filesystem::path lock = program.systemRoot() / "registry.reg.lock";
  // A folder under the lock file's name can't be opened for writing even by root, whom file modes
  // would not stop.
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  const ProgramRun run = program.run({"-Install"});
  // An exit status keeps only the low eight bits: 1602 less 6 times 256 (1536) leaves 66.
  EXPECT_EQ(run.exitCode, 1602 % 256);
  EXPECT_EQ(run.output.find("is installed"), std::string::npos);
  // Frees the name again, so that the hive can be locked once the test is over.
  std::filesystem::remove(lock);
}

TEST(ServiceProgram, OtherAccountsChangeNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another account";
  const ServiceProgram program;
  program.run({"-i"});
  ASSERT_TRUE(program.waitForState("RUNNING"));
  const uid_t nobody = 65534;
  // All three are refused with error 5, access denied, but not at the same step: -i and -s fail on
  // opening the service manager, -u only on opening the service.
  const struct {
    const char* option;
    const char* output;
  } cases[] = {
      {"-i", "OpenSCManager failed (5). The requested access was denied. Administrator privileges are required.\n"},
      {"-s", "OpenSCManager failed (5)\n"},
      {"-u", "OpenService failed (5).\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = program.run({c.option}, nobody);
    EXPECT_EQ(run.output, c.output) << c.option;
    EXPECT_EQ(run.exitCode, 1) << c.option;
  }
  EXPECT_EQ(program.state(), "RUNNING");
  // Querying stays open to other accounts and gives the same text as for root.
  EXPECT_EQ(program.run({"-q"}, nobody).output, configuration());
  EXPECT_FALSE(connectsAs(program.systemRoot() / "services/control/QkQelService.sock", nobody));
  // Connecting as root must work; this shows that the socket is there and listening, so the
  // failure above comes from the account.
  EXPECT_TRUE(connectsAs(program.systemRoot() / "services/control/QkQelService.sock", 0));
}

}  // namespace
