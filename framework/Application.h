#pragma once
// The reusable base of the GUI program's application object: the environment snapshot taken
// at construction, the main window's geometry, the docking layout and the print settings
// (loaded from and saved to HKEY_CURRENT_USER\Software\Brelvox\<getAppName>\Settings), and
// the work-item pool, created at start and destroyed at exit.
#include <atomic>
#include <memory>

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/string.h>

#include "framework/RegKey.h"

class MainFrame;
class ThreadPool;

// The toolkit's application class is already an event filter (wxEventFilter).
class Application : public wxApp {
 public:
  Application();
  ~Application() override;

  // The running application object when it is an Application, else null.
  static Application* get();

  // Passes every event on unchanged (the object does not register itself as a filter).
  int FilterEvent(wxEvent& event) override;

  // Loads the settings, creates the pool, the print data and the page-setup data (with the
  // margins) and registers the image handlers. True.
  bool OnInit() override;
  // Destroys the pool (waiting for its busy workers), saves the settings, frees the print
  // data and clears the main frame. 0.
  int OnExit() override;

  // Reads each value of the table that the key holds; missing values keep the fields.
  // Subclasses override it and call it first.
  virtual void loadSettings(RegKey& key);
  // Writes every value, the margins taken back from the page-setup data first.
  // Subclasses override it and call it first.
  virtual void saveSettings(RegKey& key);
  // The registry sub-key below "Brelvox", and the name in captions.
  virtual wxString getAppName() const = 0;

  // The settings key, with its missing levels below HKEY_CURRENT_USER\Software created; null
  // when HKEY_CURRENT_USER\Software does not exist or a level cannot be created.
  std::unique_ptr<RegKey> openSettingsKey();
  // The settings file's notice (damaged, or unreadable and why), once: written to standard
  // error and returned.
  static wxString takeSettingsNotice();
  // Opens the settings key and saves every value (saveSettings). When the key cannot be opened
  // or created, says so (reportSettingsNotSaved with the last error) and returns false.
  bool storeSettings();
  // Says on standard error, and in the main window's log while there is one, that the settings
  // were not saved in the user's settings file, with the system's text of `error`.
  static void reportSettingsNotSaved(DWORD error);

  // Sets mainFrame to null under the log-target lock when it is `frame`. Any thread.
  void forgetMainFrame(MainFrame* frame);

  std::atomic<MainFrame*> mainFrame{nullptr};  // cleared by the frame's destructor and at exit
  // Set when the main frame is destroyed (or forgotten at exit): from then on normal log lines
  // go to standard error at once instead of waiting for a frame.
  std::atomic<bool> mainFrameGone{false};
  std::unique_ptr<wxObject> ownedObject;        // deleted at exit
  wxPrintData* printData = nullptr;             // owned; created by OnInit
  wxPageSetupDialogData* pageSetupData = nullptr;  // owned; holds the margins while running
  ThreadPool* threadPool = nullptr;             // owned; created by OnInit
  wxString programFolder;
  wxString programName;

  // Window values, written by the main frame's destructor.
  int x = 0, y = 0, w = 0, h = 0;
  int maximized = 0;
  int hasMenu = 1;
  wxString perspective;
  // Said when the settings file was found damaged (already on standard error); the main
  // window's log shows it once it is up. Empty otherwise.
  wxString settingsNotice;
  int pageMarginTop = 15, pageMarginBottom = 15, pageMarginLeft = 15, pageMarginRight = 15;  // mm
  int printPreviewW = 700, printPreviewH = 750;
  int printPreviewMaximized = 0;
  int showStartPage = 1;

  // The environment when the object was built (empty when unset); never refreshed.
  wxString systemDrive, systemRoot, programData, programFiles, programFilesX86, userName, userProfile,
      allUsersProfile, temp, tmp, appData, localAppData;
  int numberOfProcessors = 0;  // NUMBER_OF_PROCESSORS read as a decimal number, 0 when none
  wxString processorArchitecture;

 private:
  void takeEnvironmentSnapshot();
};
