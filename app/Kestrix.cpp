#include "app/Kestrix.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include "app/InitDialog.h"
#include "app/KestrixArgs.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneLinks.h"
#include "app/SettingsStore.h"
#include "disk/DiskLog.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "framework/LogPosting.h"
#include "framework/MessageBox.h"
#include "framework/OutputWindow.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "lowlevel/RuntimeError.h"
#include "lowlevel/SnapshotHandle.h"
#include "lowlevel/SnapshotProcess.h"
#include "platform/base/Sync.h"

namespace {

const wxString kCaption = "Brelvox Kestrix";

bool isCopyName(const std::wstring& name) {
  return name == L"Kestrix32.exe" || name == L"Kestrix64.exe";
}

// Warnings of the start-up scans, logged before the main window exists: they go to standard
// error at once and into the log once the window is up.
std::mutex heldWarningsMutex;
std::vector<std::wstring> heldWarnings;

// Holds a warning while there is no main window yet; true when it was held.
bool holdWarning(const Application* app, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(heldWarningsMutex);
  if (app != nullptr && app->mainFrame.load() != nullptr) return false;
  std::fprintf(stderr, "%s\n", wxString(text).utf8_str().data());
  if (app != nullptr && !app->mainFrameGone) heldWarnings.push_back(text);
  return true;
}

// A disk log line ready for the pane (outside text in it escaped); `given` is the line as it
// was logged. Without a main window only warnings are kept.
void postDiskLogLine(DiskLogKind kind, const wxString& line, const std::wstring& given) {
  Application* app = Application::get();
  if (kind == DiskLogKind::brown && holdWarning(app, given)) return;
  MainFrame* frame = app != nullptr ? app->mainFrame.load() : nullptr;
  if (frame == nullptr) return;
  switch (kind) {
    case DiskLogKind::normal:
      logLine(line);
      break;
    case DiskLogKind::gray:
      logGrayLine(line);
      break;
    case DiskLogKind::brown:
      logBrownLine(line);
      break;
    case DiskLogKind::verbose: {
      auto* kestrix = dynamic_cast<Kestrix*>(app);
      if (kestrix != nullptr && kestrix->verboseLog) postLogLine(frame, EVT_LOG_GRAY_LINE, line);
      break;
    }
  }
}

void diskLogSink(DiskLogKind kind, const std::wstring& text) { postDiskLogLine(kind, htmlEscape(text), text); }

// Lines that carry their own markup (the change listener's count line).
void diskLogMarkupSink(DiskLogKind kind, const std::wstring& markup) { postDiskLogLine(kind, markup, markup); }

// Set by SIGTERM, SIGINT and SIGHUP; the application's signal timer reads it on the main thread.
// The handler runs on whichever thread the signal reaches (a worker as often as the main one),
// so the flag is an atomic, which a handler may set as it may set a volatile one.
std::atomic<int> stopSignalled{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set in a signal handler");

void onStopSignal(int) {
  stopSignalled.store(1);
}

// A run starts with no stop pending, also when an earlier application object in this process
// was stopped. Installed first thing, so that a stop at any point of start-up is seen; the
// signals are unblocked in case the starter blocked them.
void installStopSignals() {
  stopSignalled.store(0);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigset_t stops;
  sigemptyset(&stops);
  for (int stopSignal : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(stopSignal, &action, nullptr);
    sigaddset(&stops, stopSignal);
  }
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

}  // namespace

Kestrix::Kestrix() {
  {
    std::lock_guard<std::mutex> lock(heldWarningsMutex);
    heldWarnings.clear();  // those of an earlier run in this process that never showed a window
  }
  globalDataLoad.store = &globalData;
  closeTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { attemptClose(); });
  signalTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (stopSignalled.load() != 0 && !closeRequested_) requestClose();
  });
}

Kestrix::~Kestrix() {
  closeTimer_.Stop();
  signalTimer_.Stop();
  globalData.listener().stopChangeListener();
}

Kestrix* Kestrix::get() {
  return dynamic_cast<Kestrix*>(wxApp::GetInstance());
}

bool Kestrix::checkProgramName(const wxString& name) {
  for (const char* allowed : {"Kestrix32.exe", "Kestrix64.exe", "Kestrix32", "Kestrix64"}) {
    if (name == allowed) return true;
  }
  return false;
}

void Kestrix::reportRenamed(const wxString& name) {
  showMessageBox("Kestrix64 has been renamed into " + name + ".\nPlease rename it back to its original name.",
                 kCaption, wxOK | wxICON_ERROR, nullptr);
}

void Kestrix::showUsage(const KestrixArgs& args) {
  showMessageBox(KestrixArgs::usageText(programName.ToStdWstring(), args), "Command Line Options", wxOK, nullptr);
}

bool Kestrix::findEarlierCopy(const std::vector<PROCESSENTRY32W>& snapshot, DWORD ownId, std::wstring& found) {
  const auto own = std::find_if(snapshot.begin(), snapshot.end(),
                                [ownId](const PROCESSENTRY32W& entry) { return entry.th32ProcessID == ownId; });
  for (const PROCESSENTRY32W& entry : snapshot) {
    if (entry.th32ProcessID == ownId || !isCopyName(entry.szExeFile)) continue;
    // Without its own entry this process cannot tell which started first: every copy counts.
    const bool earlier = own == snapshot.end() || entry.startTime < own->startTime ||
                         (entry.startTime == own->startTime && entry.th32ProcessID < ownId);
    if (!earlier) continue;
    found = entry.szExeFile;
    return true;
  }
  return false;
}

bool Kestrix::scanForOtherCopy(DWORD ownId, std::wstring& found) {
  pfz::low::snapshotprocess<pfz::low::snapshothandle> snapshot;
  PROCESSENTRY32W entry{};
  snapshot.first(entry);
  std::vector<PROCESSENTRY32W> entries;
  do entries.push_back(entry);
  while (snapshot.next(entry));
  return findEarlierCopy(entries, ownId, found);
}

bool Kestrix::findOtherInstance() {
  const DWORD ownId = GetCurrentProcessId();
  std::wstring found;
  for (int scan = 0; scan < instanceScans; ++scan) {
    if (scan > 0) std::this_thread::sleep_for(instancePause);
    // Nothing is loaded yet: a stop ends start-up here.
    if (stopSignalled.load() != 0) return true;
    try {
      if (!scanForOtherCopy(ownId, found)) return false;
    } catch (const pfz::low::runtime_error& error) {
      if (error.code() == 94) return false;
      showMessageBox(wxString::FromUTF8(error.what()), "Error getting process", wxOK, nullptr);
      return true;
    }
  }
  showMessageBox("Another copy of " + wxString(found) + " is already running", kCaption, wxOK | wxICON_ERROR,
                 nullptr);
  return true;
}

bool Kestrix::OnInit() {
  installStopSignals();
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i].ToStdWstring());
  if (arguments.empty()) arguments.emplace_back(L"Kestrix64");
  std::vector<const wchar_t*> pointers;
  for (const std::wstring& argument : arguments) pointers.push_back(argument.c_str());
  const KestrixArgs args(static_cast<int>(pointers.size()), pointers.data());
  programFolder = args.getProgramFolder();
  if (!checkProgramName(args.getProgramName())) {
    reportRenamed(args.getProgramName());
    return false;
  }
  programName = args.getProgramName();
  rescanAll = args.find(L"rescan") != nullptr;
  if (args.find(L"?") != nullptr) {
    showUsage(args);
    return false;
  }
  if (findOtherInstance()) return false;
  signalTimer_.Start(100);
  setDiskLogSink(diskLogSink);
  setDiskLogMarkupSink(diskLogMarkupSink);
  showLoadingDialog();
  Application::OnInit();
  buildDiskStore();
  runStartupLoad();
  createMainFrame(args.find(L"verbose") != nullptr, args.find(L"defaultLayout") != nullptr);
  startChangeListener();
  return true;
}

void Kestrix::showLoadingDialog() {
  initDialog = new InitDialog;
  initDialog->SetBackgroundColour(wxColour(236, 236, 236));
  initDialog->Centre(wxBOTH);
  initDialog->Show();
  initDialog->Update();
  initDialog->setText1(L"Initializing");
  initDialog->Update();
  Yield(true);
}

void Kestrix::buildDiskStore() {
  globalData.settings = &settings;
  globalData.loadIgnoreList();
  globalData.createFormalSets();
  globalData.registerProperties();
  globalData.scans().threadPool = threadPool;
  globalData.spaceStore().rescanAll = rescanAll;
  globalData.progress().loadingDialog = initDialog;
  globalData.discoverDrives(initDialog);
}

void Kestrix::runStartupLoad() {
  initDialog->setText1(L"Loading data");
  initDialog->setGaugeRange(200);
  initDialog->setGaugeValue(0);
  initDialog->Update();
  Yield(true);
  globalDataLoad.closeEvent();
  globalDataLoad.prepare();
  threadPool->acquire(false, static_cast<std::uint32_t>(numberOfProcessors))->run(&globalDataLoad, true);
  while (globalDataLoad.wait(100) == 1) Yield(true);
  Yield(true);
  initDialog->setText1(L"Opening main window");
  initDialog->setText2(L"");
  Yield(true);
  initDialog->gauge->Hide();
  initDialog->Update();
  initDialog->Refresh(true);
  Yield(true);
  // The last text stays up 150 ms before the main window shows; the window is built meanwhile.
  openingShownAt_ = std::chrono::steady_clock::now();
}

wxRect Kestrix::mainWindowRect(const wxSize& screen, int x, int y, int w, int h) {
  if (w != 0 && h != 0) return wxRect(x, y, w, h);
  int width = 0;
  int height = 0;
  if (screen.x * 0.75 > static_cast<double>(screen.y)) {
    height = screen.y - 100;
    width = static_cast<int>(height / 0.75);
  } else {
    width = screen.x - 150;
    height = static_cast<int>(width * 0.75);
  }
  return wxRect((screen.x - width) / 2, (screen.y - height) / 4, width, height);
}

void Kestrix::createMainFrame(bool verbose, bool defaultLayout) {
  verboseLog = verbose;
  const wxRect rect = mainWindowRect(wxDisplay(0u).GetGeometry().GetSize(), x, y, w, h);
  auto* frame = new KestrixMainFrame(kCaption, rect.GetPosition(), rect.GetSize(), verbose, hasMenu != 0);
  {
    std::lock_guard<std::mutex> lock(heldWarningsMutex);
    mainFrame = frame;
    for (const std::wstring& warning : heldWarnings) logBrownLine(htmlEscape(warning));
    heldWarnings.clear();
  }
  if (frame->outputWindow != nullptr) {
    frame->outputWindow->lineLimit = settings.log.MaxLines;
    frame->outputWindow->dumpFolder = settings.log.LogFileLocation.empty() ? temp : wxString(settings.log.LogFileLocation);
  }
  // The frame is not shown yet: raising it here would show it beside the loading dialog.
  Yield(true);
  std::this_thread::sleep_until(openingShownAt_ + std::chrono::milliseconds(150));
  closeLoadingDialog();
  logGrayLine(globalData.spaceStore().cachedDataText);
  // Damaged files were said on standard error when found; the log says them once it shows.
  if (!settingsNotice.empty()) logBrownLine(htmlEscape(settingsNotice));
  const std::wstring& damagedCache = globalData.spaceStore().damagedCacheText;
  if (!damagedCache.empty()) logBrownLine(htmlEscape(damagedCache));
  if (defaultLayout) perspective = frame->perspectives[2];
  frame->showWithLayout(maximized != 0, false, perspective);
  frame->Raise();
  // The toolkit focuses the first pane when the frame shows; the disk pane is the active one.
  frame->diskWindow->SetFocus();
  showSelectedDiagram(*frame);
  if (globalDataLoad.failed) logBrownLine(htmlEscape("Loading the disk data failed: " + globalDataLoad.getError()));
  frameShown_ = true;
  if (closeRequested_) closeTimer_.StartOnce(1);
}

void Kestrix::showSelectedDiagram(KestrixMainFrame& frame) {
  if (frame.diskPane == nullptr) return;
  wxAuiPaneInfo& pane = frame.auiManager.GetPane(frame.diskWindow);
  if (pane.IsOk()) {
    pane.Caption(frame.diskPaneCaption());
    frame.auiManager.Update();
  }
  DiskPageLink* page = frame.diskPane->page(frame.diskPane->selection());
  DiagramLink* diagram = page != nullptr ? page->diagram() : nullptr;
  if (diagram != nullptr) diagram->refresh(true);
}

void Kestrix::closeLoadingDialog() {
  globalData.progress().loadingDialog = nullptr;
  globalData.progress().progressTarget = nullptr;
  initDialog->Hide();
  initDialog->Destroy();
  initDialog = nullptr;
}

void Kestrix::startChangeListener() { globalData.listener().startChangeListener(); }

void Kestrix::requestClose() {
  closeRequested_ = true;
  if (frameShown_) attemptClose();
}

void Kestrix::attemptClose() {
  MainFrame* frame = mainFrame.load();
  if (frame == nullptr) return;
  bool modal = false;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      modal = true;
    }
  }
  // Closing the frame from inside a modal loop would abort: wait until the main loop runs.
  if (modal || wxEventLoopBase::GetActive() != GetMainLoop()) {
    closeTimer_.StartOnce(50);
    return;
  }
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  frame->onExit(exit);
}

void Kestrix::clearListeningFlag() {
  SharedMemory memory;
  std::wstring error;
  if (!memory.open(error)) return;
  stopListening(memory, std::chrono::steady_clock::now() + listeningDeadline);
}

int Kestrix::OnExit() {
  closeTimer_.Stop();
  signalTimer_.Stop();
  globalData.listener().stopChangeListener();
  clearListeningFlag();
  Application::OnExit();
  return 0;
}

void Kestrix::loadSettings(RegKey& key) {
  Application::loadSettings(key);
  SettingsStore::load(key, settings);
}

void Kestrix::saveSettings(RegKey& key) {
  RegKeyWriteBatch batch(key);
  Application::saveSettings(key);
  SettingsStore::save(key, settings);
  SettingsStore::commit(batch, &Application::reportSettingsNotSaved);
}
