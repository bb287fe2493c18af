// The event log file: whole lines from concurrent processes, escapes, mode and rotation.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/drives/Environment.h"
#include "platform/services/EventLog.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

class EventLogFile : public ::testing::Test {
 protected:
  // The limit outlives a test, so the small one set for rotation is put back to 10 MiB.
  void TearDown() override { setEventLogLimitForTests(10u * 1024u * 1024u); }
  bool report(WORD type, const wchar_t* message) {
    HANDLE source = RegisterEventSourceW(nullptr, L"QkSource");
    // The source name is also the first string, so it appears twice in each line, before the
    // message. The count passed to ReportEventW must match this array.
    const wchar_t* strings[] = {L"QkSource", message};
    const BOOL ok = ReportEventW(source, type, 0, 0, nullptr, 2, 0, strings, nullptr);
    DeregisterEventSource(source);
    return ok != FALSE;
  }
  std::string log() const { return readFileText(root_.path() + "/eventlog.txt"); }

  // Must stay above sysroot_, whose initialiser reads its path.
  TempDir root_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", root_.path().c_str()};
};

TEST_F(EventLogFile, LineHoldsTimeTypeSourceAndEscapedStrings) {
  // Line breaks, tabs and backslashes in a message become two-character escapes, so an event stays
  // on one line and raw tabs only separate fields.
  ASSERT_TRUE(report(EVENTLOG_ERROR_TYPE, L"two\nlines\tand \\ a\rreturn"));
  ASSERT_TRUE(report(EVENTLOG_WARNING_TYPE, L"w"));
  ASSERT_TRUE(report(EVENTLOG_INFORMATION_TYPE, L"caf\u00e9"));
  // Backslashes are doubled for C++ and again for the regex: four in the source match one in the
  // log. regex_match must consume the whole log, so extra or reordered lines fail too.
  const std::regex form(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tERROR\tQkSource\tQkSource\ttwo\\\\nlines\\\\tand \\\\\\\\ "
      "a\\\\rreturn\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tWARNING\tQkSource\tQkSource\tw\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\tINFORMATION\tQkSource\tQkSource\tcaf\xc3\xa9\n");
  EXPECT_TRUE(std::regex_match(log(), form)) << log();
  struct stat info {};
  ASSERT_EQ(::stat((root_.path() + "/eventlog.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(EventLogFile, TwoProcessesAppendWholeLines) {
  const std::wstring message(300, L'x');
  const pid_t child = ::fork();
  if (child == 0) {
    // _exit skips destructors in the child, which would otherwise remove the folder the parent
    // still uses.
    for (int i = 0; i < 200; ++i) report(EVENTLOG_INFORMATION_TYPE, message.c_str());
    ::_exit(0);
  }
  // Runs alongside the child's loop. The parent writes warnings and the child information, so the
  // type shows which process wrote a line.
  for (int i = 0; i < 200; ++i) report(EVENTLOG_WARNING_TYPE, message.c_str());
  int status = 0;
  ::waitpid(child, &status, 0);
  std::istringstream lines(log());
  std::string line;
  int count = 0;
  const std::string tail = "\tQkSource\tQkSource\t" + std::string(300, 'x');
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    // 21 is the 20-character time plus a tab, then 7 for WARNING or 11 for INFORMATION. The tail
    // has 319 characters, so whole lines are 347 or 351 long.
    ASSERT_EQ(line.size(), tail.size() + 21 + (line.find("WARNING") != std::string::npos ? 7 : 11));
  }
  // About 140000 bytes in all, well below the 10 MiB limit, so rotation cannot take lines out of
  // the count.
  EXPECT_EQ(count, 400);
}

TEST_F(EventLogFile, FullLogMovesAside) {
  setEventLogLimitForTests(200);
  // Each line takes 152 bytes with its newline. The first fits in 200; the second would make 304,
  // so the first is moved to eventlog.txt.1.
  ASSERT_TRUE(report(EVENTLOG_INFORMATION_TYPE, std::wstring(100, L'a').c_str()));
  ASSERT_TRUE(report(EVENTLOG_INFORMATION_TYPE, std::wstring(100, L'b').c_str()));
  EXPECT_NE(readFileText(root_.path() + "/eventlog.txt.1").find("aaaa"), std::string::npos);
  EXPECT_EQ(log().find("aaaa"), std::string::npos);
  EXPECT_NE(log().find("bbbb"), std::string::npos);
}

TEST_F(EventLogFile, LinkInPlaceOfTheLogDropsTheEvent) {
  const std::string target = root_.path() + "/elsewhere";
  ASSERT_EQ(::symlink(target.c_str(), (root_.path() + "/eventlog.txt").c_str()), 0);
  EXPECT_FALSE(report(EVENTLOG_ERROR_TYPE, L"m"));
  // The target was never made, so text here would mean the link had been followed.
  EXPECT_EQ(readFileText(target), "");
}

// A FIFO planted as the log, with or without a reader on it: the event is dropped at once and
// nothing is written into the FIFO. A report that hangs is released by opening the FIFO.
TEST_F(EventLogFile, FifoInPlaceOfTheLogDropsTheEventWithoutWaiting) {
  const std::string fifo = root_.path() + "/eventlog.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader holds the FIFO" : "no reader");
    // O_NONBLOCK lets the open succeed with no writer and keeps the later read from waiting.
    const int reader = withReader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Reports from another thread so that the wait can be bounded.
    auto reported = std::async(std::launch::async, [&] { return report(EVENTLOG_ERROR_TYPE, L"m"); });
    const bool finished = reported.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Opening the read end frees a writer stuck in open; without it, get() below would wait
    // forever.
    const int release = finished ? -1 : ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_TRUE(finished) << "the report waited on the FIFO";
    EXPECT_FALSE(reported.get());
    char byte = 0;
    if (reader >= 0) {
      // Zero (no writer) and -1 (no data yet) both mean that nothing was written.
      EXPECT_LT(::read(reader, &byte, 1), 1) << "a line went into the FIFO";
    }
    for (const int fd : {reader, release})
      if (fd >= 0) ::close(fd);
  }
}

}  // namespace
