#pragma once
// Kestrix: the GUI program's application object. Start-up refuses a foreign program name or
// a second running copy, shows the loading dialog, loads the settings, builds the disk store,
// loads the cache (or scans) on a pool worker while the dialog stays live, opens the main
// window and starts the change listener. At exit it tells the service nobody listens any
// more and saves the settings in one write; its members' teardown saves the cache.
// SIGTERM, SIGINT and SIGHUP close the main window as the Exit command does (a stop during
// start-up once the window is up; one during the search for another copy ends start-up).
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>

#include "disk/GlobalData.h"
#include "disk/GlobalDataLoad.h"
#include "disk/Settings.h"
#include "framework/Application.h"
#include "platform/base/Types.h"
#include "platform/processes/Processes.h"

class InitDialog;
class KestrixArgs;
class KestrixMainFrame;

class Kestrix : public Application {
 public:
  Kestrix();
  // Uses no application pointer: the toolkit has cleared it by then.
  ~Kestrix() override;

  // The running application object when it is a Kestrix, else null.
  static Kestrix* get();

  bool OnInit() override;
  int OnExit() override;
  // The window values, then the product's settings.
  void loadSettings(RegKey& key) override;
  // The window values and the product's settings, written to the hive at once.
  void saveSettings(RegKey& key) override;
  wxString getAppName() const override { return "Kestrix"; }

  // True for the four names the program may carry (compared exactly, case included).
  static bool checkProgramName(const wxString& name);
  // True with the executable name of a copy in the snapshot that started before this process
  // (ownId): earlier start time, or the same clock tick and a lower id. A copy started after
  // this one is ignored, so of copies started together exactly one goes on.
  static bool findEarlierCopy(const std::vector<PROCESSENTRY32W>& snapshot, DWORD ownId, std::wstring& found);
  void reportRenamed(const wxString& name);
  void showUsage(const KestrixArgs& args);
  // True when start-up must stop: another copy was found in every scan (or the process
  // list could not be read); the box is shown. A stop signal between scans also ends it.
  bool findOtherInstance();
  void createMainFrame(bool verbose, bool defaultLayout);
  void startChangeListener();

  // The main window's rectangle on a screen of the given size: the stored one when both w and
  // h are non-zero, else the default size (a 4:3 window a little smaller than the screen)
  // placed in the middle, a quarter of the free height above it.
  static wxRect mainWindowRect(const wxSize& screen, int x, int y, int w, int h);

  // Asks the main window to close as the Exit command does: once it is shown and no modal
  // dialog runs (an open one is cancelled first). Before that, the request waits.
  void requestClose();

  bool rescanAll = false;
  Settings settings;
  GlobalData globalData;
  GlobalDataLoad globalDataLoad;
  InitDialog* initDialog = nullptr;  // the loading dialog while OnInit runs

  // Single-instance check: scans and the pause between them.
  int instanceScans = 10;
  std::chrono::milliseconds instancePause{1000};
  // The exit's wait for the shared block's lock.
  std::chrono::milliseconds listeningDeadline{60000};
  std::atomic<bool> verboseLog{false};  // the option "verbose"

 protected:
  // One scan of the process list: true with the executable name of a copy that started before
  // this one (findEarlierCopy). Throws pfz::low::runtime_error 92 when the list cannot be read,
  // 94 when empty.
  virtual bool scanForOtherCopy(DWORD ownId, std::wstring& found);

 private:
  void showLoadingDialog();
  void buildDiskStore();
  void runStartupLoad();
  void closeLoadingDialog();
  void attemptClose();
  void clearListeningFlag();
  void showSelectedDiagram(KestrixMainFrame& frame);

  bool frameShown_ = false;
  bool closeRequested_ = false;
  // When the loading dialog began to say "Opening main window".
  std::chrono::steady_clock::time_point openingShownAt_;
  wxTimer closeTimer_;
  wxTimer signalTimer_;  // looks for a stop signal every 100 ms
};
