/*
 * Exercises the path of a log line: a log function on some thread posts an event to the main
 * frame's output window, and the GUI thread appends it to the page while pumping events. A page
 * that reaches the line limit is written to a dump file and started afresh, and the dump files go
 * when the frame is destroyed. The posting side depends on two shared Application fields,
 * mainFrame and mainFrameGone, which decide whether a line is posted, waits for a frame or goes to
 * standard error. Tests must therefore pump events before they look at the page.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "framework/LogDump.h"
#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/OutputWindow.h"

namespace fs = std::filesystem;

namespace {

// A shown main frame with its log pane, registered as the application's main frame.
class OutputWindowTest : public ::testing::Test {
 protected:
  // The dump folder is emptied first, so that files of an earlier test are not counted. The frame
  // is registered only after its window is set up, because from then on log lines can reach it.
  void SetUp() override {
    dumps_ = guiTestRoot() + "/dumps";
    fs::remove_all(dumps_);
    fs::create_directories(dumps_);
    frame_ = new MainFrame("Log", wxDefaultPosition, wxSize(600, 400));
    frame_->auiManager.AddPane(frame_->outputWindow, wxAuiPaneInfo().CenterPane());
    frame_->auiManager.Update();
    frame_->Show();
    window_ = frame_->outputWindow;
    window_->dumpFolder = wxString(dumps_);
    Application::get()->mainFrame = frame_;
    pumpEvents();
  }
  void TearDown() override { destroyFrame(); }
  // May be called twice: some tests destroy the frame early and TearDown calls this again, which
  // the null check turns into a no-op.
  void destroyFrame() {
    if (frame_ == nullptr) return;
    delete frame_;
    frame_ = nullptr;
    window_ = nullptr;
  }
  std::vector<std::string> dumpFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dumps_)) names.push_back(entry.path().string());
    return names;
  }
  // Posts lines until the window has dumped its page `count` times.
  void fillUntilDumped(size_t count) {
    // Each line is handled before the next is posted, so the dump count is current at every check.
    // The cap of 2000 lines ends the loop if no dump happens.
    for (int i = 0; window_->dumpFiles.size() < count && i < 2000; ++i) {
      logLine(wxString::Format("line %d", i));
      pumpEvents();
    }
  }

  std::string dumps_;
  MainFrame* frame_ = nullptr;
  OutputWindow* window_ = nullptr;
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(OutputWindowTest, LinesFromEightThreadsArriveInOrderPerThread) {
  window_->lineLimit = 40;
  constexpr int kThreads = 8;
  // 2,400 in all, about sixty full pages of 40 lines dumped to files on the way; ten times as
  // many took six minutes under ThreadSanitizer.
  constexpr int kLines = 300;
  std::map<int, std::vector<int>> received;
  size_t count = 0;
  wxString last;
  // This handler runs before the window's own one, and Skip passes the event on; without it
  // nothing would reach the page. It runs on the thread that pumps events, so the counters and the
  // map need no lock.
  window_->Bind(EVT_LOG_LINE, [&](wxCommandEvent& event) {
    last = event.GetString();
    int thread = 0, line = 0;
    ASSERT_EQ(std::sscanf(event.GetString().utf8_str().data(), "t%d l%d", &thread, &line), 2);
    received[thread].push_back(line);
    ++count;
    event.Skip();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) logLine(wxString::Format("t%d l%d", t, i));
    });
  }
  // Pumps while the workers are still posting. The cap on the spins turns a lost line into a
  // failed count below instead of an endless loop.
  for (int spins = 0; count < kThreads * kLines && spins < 200000; ++spins) pumpEvents();
  for (auto& thread : threads) thread.join();
  pumpEvents();
  ASSERT_EQ(count, static_cast<size_t>(kThreads * kLines));
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(received[t].size(), static_cast<size_t>(kLines));
    // Order is promised within one thread only; lines of different threads may mix freely.
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(received[t][static_cast<size_t>(i)], i) << "thread " << t;
  }
  // Earlier lines have moved to dump files, but the latest one must still be on the page.
  EXPECT_NE(window_->ToText().Find(last), wxNOT_FOUND);
}

TEST_F(OutputWindowTest, AFullPageIsDumpedToFilesOfTheirOwnThatGoAtExit) {
  window_->lineLimit = 10;
  fillUntilDumped(2);
  ASSERT_EQ(window_->dumpFiles.size(), 2u);
  EXPECT_NE(window_->dumpFiles[0], window_->dumpFiles[1]);
  const std::vector<std::string> files = dumpFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) {
    EXPECT_NE(readFile(file).find("line "), std::string::npos) << file;
    // Exactly read and write for the owner: the log may name folders and files that other users
    // should not see.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  const wxString page = window_->ToText();
  EXPECT_NE(page.Find("Exceeded maximum number of lines allowed."), wxNOT_FOUND);
  EXPECT_NE(page.Find("temporary file, which will be deleted on exit."), wxNOT_FOUND);
  // Destroying the frame is what removes the dumps, so this has to come before the folder is
  // checked.
  destroyFrame();
  EXPECT_TRUE(dumpFiles().empty());
}

TEST_F(OutputWindowTest, TwoDumpsInOneSecondGetTwoFiles) {
  wxString first, second, error;
  ASSERT_TRUE(writeLogDump(wxString(dumps_), "one", 1700000000, first, error)) << error;
  // The time stamp is passed in, so both calls want the same name; the second one gets the suffix
  // _1 and the first file keeps its text.
  ASSERT_TRUE(writeLogDump(wxString(dumps_), "two", 1700000000, second, error)) << error;
  EXPECT_TRUE(first.EndsWith("qel_1700000000.log"));
  EXPECT_TRUE(second.EndsWith("qel_1700000000_1.log"));
  EXPECT_EQ(readFile(dumps_ + "/qel_1700000000.log"), "one");
  EXPECT_EQ(readFile(dumps_ + "/qel_1700000000_1.log"), "two");
  // A link planted under the next name is not followed.
  fs::create_symlink(dumps_ + "/target", dumps_ + "/qel_1700000000_2.log");
  wxString third;
  // The dangling link occupies the name ending in _2, so the dump moves on to _3. Had it been
  // written through the link, the target would now exist.
  ASSERT_TRUE(writeLogDump(wxString(dumps_), "three", 1700000000, third, error));
  EXPECT_TRUE(third.EndsWith("qel_1700000000_3.log"));
  EXPECT_FALSE(fs::exists(dumps_ + "/target"));
}

TEST_F(OutputWindowTest, ADumpThatCannotBeWrittenKeepsThePageAndSaysWhy) {
  // Thirty lines pass this limit many times over, and every failed dump has to leave the page
  // intact from "kept 0" to "kept 29".
  window_->lineLimit = 3;
  window_->dumpFolder = wxString(dumps_ + "/missing");
  for (int i = 0; i < 30; ++i) {
    logLine(wxString::Format("kept %d", i));
    pumpEvents();
  }
  const wxString page = window_->ToText();
  EXPECT_TRUE(window_->dumpFiles.empty());
  EXPECT_NE(page.Find("kept 0"), wxNOT_FOUND);
  EXPECT_NE(page.Find("kept 29"), wxNOT_FOUND);
  EXPECT_NE(page.Find("The log could not be dumped in "), wxNOT_FOUND);
  EXPECT_EQ(page.Find("Exceeded maximum"), wxNOT_FOUND);
}

TEST_F(OutputWindowTest, OutsideTextShowsLiterallyAndOwnMarkupTakesEffect) {
  logLine("<b>bold</b> " + htmlEscape("<b>folder & \"name\"</b>"));
  logGrayLine("gray");
  logBrownLine("brown");
  pumpEvents();
  const wxString page = window_->ToText();
  // ToText returns the text as rendered: the real tags are gone, while the escaped ones show as
  // characters.
  EXPECT_NE(page.Find("bold <b>folder & \"name\"</b>"), wxNOT_FOUND);
  EXPECT_NE(page.Find("gray"), wxNOT_FOUND);
  EXPECT_NE(page.Find("brown"), wxNOT_FOUND);
  // Colours are lost in the rendered text, so they are checked in the HTML source.
  const wxString source = *window_->GetParser()->GetSource();
  EXPECT_NE(source.Find("COLOR=\"Gray\">gray<BR>"), wxNOT_FOUND);
  EXPECT_NE(source.Find("COLOR=\"Brown\">brown<BR>"), wxNOT_FOUND);
}

TEST_F(OutputWindowTest, ClosingClearingAndVerboseLines) {
  // The verbose flag is tested when the line is logged, so switching it on afterwards does not
  // bring this line back.
  frame_->logVerbose("hidden");
  frame_->verbose = true;
  frame_->logVerbose("shown");
  pumpEvents();
  EXPECT_EQ(window_->ToText().Find("hidden"), wxNOT_FOUND);
  EXPECT_NE(window_->ToText().Find("shown"), wxNOT_FOUND);
  // wxQueueEvent takes ownership of the event, which is why it is allocated and not deleted here.
  wxQueueEvent(window_, new wxCommandEvent(EVT_LOG_CLEAR, 0));
  pumpEvents();
  EXPECT_TRUE(window_->ToText().Trim().empty());
  // Closing sets a flag and leaves the window alive, so it can still be read below while new lines
  // are discarded.
  window_->Close();
  EXPECT_TRUE(window_->closing);
  logLine("dropped");
  pumpEvents();
  EXPECT_EQ(window_->ToText().Find("dropped"), wxNOT_FOUND);
}

TEST_F(OutputWindowTest, WorkersPostingWhileTheFrameIsDestroyedReachNothing) {
  window_->lineLimit = 20;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&stop, t] {
      for (int i = 0; !stop; ++i) {
        logBrownLine(wxString::Format("worker %d line %d", t, i));
        logGrayLine("gray");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // Lines pile up in the window's queue (handling them while they keep coming would never end).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  destroyFrame();  // while the workers post, with lines still queued
  EXPECT_EQ(Application::get()->mainFrame.load(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // pacing: the workers post on after the frame is gone
  // Must come before the joins, because the workers loop until they see it.
  stop = true;
  for (auto& thread : threads) thread.join();
  pumpEvents();
}

TEST(LogPosting, LogLineWithoutAMainFrameGivesUpAfterAboutASecond) {
  ASSERT_EQ(Application::get()->mainFrame.load(), nullptr);
  // Destroying a frame in an earlier test may have set this, and then the line would not wait at
  // all.
  Application::get()->mainFrameGone = false;  // as at start, before any frame
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([] { logLine("nobody listens"); });
  worker.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  logGrayLine("dropped at once");
}

// Before the main frame exists a line waits for it; once it is gone, the line goes to standard
// error at once (a scan logging at exit must not stall a second per line).
TEST(LogPosting, AfterTheMainFrameIsGoneLinesGoToStandardErrorWithoutWaiting) {
  // Static, so that the lambda can count without a capture.
  static int waits;
  setLogLineWaitForTests([] { ++waits; });
  Application* app = Application::get();
  ASSERT_EQ(app->mainFrame.load(), nullptr);
  app->mainFrameGone = false;
  waits = 0;
  logLine("before any frame");
  EXPECT_EQ(waits, 10);

  auto* frame = new MainFrame("Log", wxDefaultPosition, wxSize(300, 250));
  app->mainFrame = frame;
  // Deleting the registered frame marks it as gone, which switches later lines to standard error.
  delete frame;
  waits = 0;
  ::testing::internal::CaptureStderr();
  logLine("Saved <b>" + htmlEscape("C:\\a&b") + "</b>");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(waits, 0);
  // On standard error the markup is dropped and the entities are turned back: "<b>C:\a&amp;b</b>"
  // prints as C:\a&b.
  EXPECT_EQ(printed, "Saved C:\\a&b\n");
  // Removes the hook so that later tests wait as usual.
  setLogLineWaitForTests(nullptr);
}

TEST(LogPosting, HtmlEscapeCoversTheSpecialCharacters) {
  EXPECT_EQ(htmlEscape("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  // Letters outside ASCII pass through unchanged.
  EXPECT_EQ(htmlEscape(L"\u00e9t\u00e9"), wxString(L"\u00e9t\u00e9"));
}
