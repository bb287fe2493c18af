#pragma once
// KestrixSettingsDialog: the GUI's settings dialog. Four pages in this order: "General" and
// "Diagram Layouts" (property grids over the settings record), "Ignore List" (the scan's
// ignore patterns) and "Service" (what the service manager and the shared block tell about
// the change-watching service, and its polling frequency). OK writes the pages back into the
// record, tells the disk pages and diagrams what changed and writes the service's settings
// and a changed ignore list into the shared block; Cancel writes nothing. Saving the record
// to the registry is the caller's.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <wx/string.h>

#include "framework/SettingsDialog.h"

class KestrixMainFrame;
class Settings;
class wxInitDialogEvent;
class wxPanel;
class wxPropertyGridManager;
class wxTextCtrl;

class KestrixSettingsDialog : public SettingsDialog {
 public:
  // Builds the pages from `settings`, which OK writes back into.
  KestrixSettingsDialog(wxWindow* parent, Settings& settings);

  // The write-back, then ends the modal loop with 5100; a value the Ignore List or Service page
  // may not hold (serviceValuesProblem) is said in a message box over its page instead, and
  // nothing is written back.
  void onOK(wxCommandEvent& event) override;
  // Lets the event go on: the toolkit ends the modal loop with 5101.
  void onCancel(wxCommandEvent& event) override;
  void onInitDialog(wxInitDialogEvent& event);

  void readGeneralPage();
  void readLayoutsPage();
  // A text that differs from the record's list is stored and marks the list changed.
  void readIgnoreList();
  // Writes the polling frequency and, once the list was changed in this run, the ignore list
  // into the shared block. Nothing when the block does not exist; when its lock is not taken
  // within lockWait, a brown log line and nothing written.
  void writeServiceSettings();

  // The common look of the property-grid pages.
  static void applyGridColours(wxPropertyGridManager* manager);

  // What the service page's "Status" shows.
  struct ServiceFacts {
    bool blockOpened = false;
    std::wstring blockError;       // when not opened
    bool configQueried = false;
    std::uint32_t queryError = 0;  // when not queried
    bool serviceRunning = false;   // the block's flag, when opened
  };
  static wxString serviceStatusText(const ServiceFacts& facts);

  // What OK refuses on the Ignore List and Service pages: the same rules the service and the
  // change intake hold the shared block to (a polling period of 0 to 600 s; an ignore list of
  // valid text, each line at most 255 units, at most 1,023 in all). `polling` is the "Polling
  // Frequency" value when the page has one. The message, and which page it is about.
  enum class ServicePage { none, ignoreList, service };
  struct ServiceValuesProblem {
    ServicePage page = ServicePage::none;
    wxString message;
  };
  static ServiceValuesProblem serviceValuesProblem(std::optional<long long> polling, const std::wstring& ignoreList);

  // How long the dialog waits for the shared block's lock.
  static std::chrono::milliseconds lockWait;
  // The shared block's name.
  static std::string blockName;

  wxPropertyGridManager* generalPage = nullptr;
  wxPropertyGridManager* layoutsPage = nullptr;
  wxPanel* ignoreListPage = nullptr;
  wxTextCtrl* ignoreListText = nullptr;
  wxPropertyGridManager* servicePage = nullptr;

 private:
  void buildGeneralPage();
  void buildLayoutsPage();
  void buildIgnoreListPage();
  void buildServicePage();
  // The "Polling Frequency" value, when the Service page has that property.
  std::optional<long long> pollingValue() const;
  // Steps of readGeneralPage; each returns true when the diagrams need refreshing.
  bool readFading();
  bool readDiskPane(KestrixMainFrame* frame);
  bool readContentsPane();
  void readLogSettings(KestrixMainFrame* frame);
  void refreshDiagrams(KestrixMainFrame* frame);

  Settings& settings_;

  wxDECLARE_EVENT_TABLE();
};
