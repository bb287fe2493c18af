#include "search/SearchLauncher.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/KestrixMainFrame.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/LogPosting.h"
#include "framework/MessageBox.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "search/CanvasSearchDiagram.h"
#include "search/DriveGraphSearch.h"
#include "search/DupFileResultsPanel.h"
#include "search/DupFileSearch.h"
#include "search/FindAndSelectDialog.h"
#include "search/FindDupFilesDialog.h"
#include "search/MainThreadSearchHost.h"
#include "search/ResultsPanel.h"
#include "search/SearchProgressDialog.h"

namespace {

constexpr auto launcherWaitSlice = std::chrono::milliseconds(150);
// How often a slice looks at the completion event while it waits for requests.
constexpr auto eventPoll = std::chrono::milliseconds(10);
constexpr int hintAfterTimeouts = 20;
const wchar_t* const stopHint = L"Close this window to stop the search [Alt+F4]";
const wchar_t* const errorCaption = L"Find & Select Error";

SearchWaitObserver& waitObserver() {
  static SearchWaitObserver observer;
  return observer;
}

// Lets the toolkit handle every pending event: input, repaints, queued events. (A loop is made
// active for the call when none is, as when no main loop runs yet.)
void processEvents() {
  if (wxTheApp == nullptr) return;
  wxEventLoopGuarantor loop;
  if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) active->YieldFor(wxEVT_CATEGORY_ALL);
}

// A size field's text as KB: -1 when empty, else its decimal value as a 32-bit int (a value
// beyond the range is clamped to it; the field lets only numbers through).
int sizeValue(const wxString& text) {
  if (text.empty()) return -1;
  const long long value = std::wcstoll(text.wc_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A new text goes first; one already in the history (compared exactly) keeps its place.
void remember(std::vector<std::wstring>& history, const std::wstring& text) {
  if (std::find(history.begin(), history.end(), text) == history.end()) history.insert(history.begin(), text);
}

// The controls both find dialogs have, and the settings both find records have under the same
// names.
struct CommonControls {
  wxChoice* lookIn;
  wxDatePickerCtrl* startDate;
  wxDatePickerCtrl* endDate;
  wxTextCtrl* minSize;
  wxTextCtrl* maxSize;
  wxCheckBox* listResults;
  wxCheckBox* addToDiagram;
  wxCheckBox* showMoreDetails;
  wxCheckBox* useRegEx;

  // "Look in:" gets 2 for a given folder (the dialog's third entry), else the stored entry when
  // the choice has it; otherwise the dialog's first entry stays. A size field is empty for a
  // negative size (setting the text runs the field's check as typing does).
  template <class S>
  void preload(const S& find, bool folderGiven) const {
    if (folderGiven) {
      lookIn->SetSelection(2);
    } else if (find.LookIn >= 0 && find.LookIn <= 1 && static_cast<unsigned>(find.LookIn) < lookIn->GetCount()) {
      lookIn->SetSelection(find.LookIn);
    }
    startDate->SetValue(find.DateFrom.IsValid() ? find.DateFrom : wxDateTime());
    endDate->SetValue(find.DateTo.IsValid() ? find.DateTo : wxDateTime());
    minSize->SetValue(find.SizeMin < 0 ? wxString() : wxString::Format("%i", find.SizeMin));
    maxSize->SetValue(find.SizeMax < 0 ? wxString() : wxString::Format("%i", find.SizeMax));
    listResults->SetValue(find.ListInOutputWindow);
    addToDiagram->SetValue(find.AddToDiagram);
    showMoreDetails->SetValue(find.ShowMoreDetails);
    useRegEx->SetValue(find.UseRegEx);
  }
  template <class S>
  void store(S& find) const {
    find.LookIn = lookIn->GetSelection();
    find.DateFrom = startDate->GetValue();
    find.DateTo = endDate->GetValue();
    find.ListInOutputWindow = listResults->GetValue();
    find.AddToDiagram = addToDiagram->GetValue();
    find.ShowMoreDetails = showMoreDetails->GetValue();
    find.UseRegEx = useRegEx->GetValue();
    find.SizeMin = sizeValue(minSize->GetValue());
    find.SizeMax = sizeValue(maxSize->GetValue());
  }
};

// Where a search keeps the parameters both dialogs set: the folder search's members and the
// duplicate search's carry the same meaning under their own names.
template <class Search>
struct SearchParameters {
  int Search::*lookIn;
  bool Search::*listInOutputWindow;
  bool Search::*addToDiagram;
  bool Search::*showMoreDetails;
  wxDateTime Search::*dateFrom;
  wxDateTime Search::*dateTo;
  int Search::*sizeMin;
  int Search::*sizeMax;
  bool Search::*useRegEx;
};

const SearchParameters<DriveGraphSearch> folderSearchParameters{
    &DriveGraphSearch::LookIn,          &DriveGraphSearch::ListInOutputWindow, &DriveGraphSearch::AddToDiagram,
    &DriveGraphSearch::ShowMoreDetails, &DriveGraphSearch::DateFrom,           &DriveGraphSearch::DateTo,
    &DriveGraphSearch::SizeMin,         &DriveGraphSearch::SizeMax,            &DriveGraphSearch::UseRegEx};
const SearchParameters<DupFileSearch> dupSearchParameters{
    &DupFileSearch::lookIn,          &DupFileSearch::listInOutputWindow, &DupFileSearch::addToDiagram,
    &DupFileSearch::showMoreDetails, &DupFileSearch::dateFrom,           &DupFileSearch::dateTo,
    &DupFileSearch::sizeMin,         &DupFileSearch::sizeMax,            &DupFileSearch::useRegEx};

// Readies a search of the page's drive for `text` with the settings its dialog stored: the
// look-in folder is the one asked about for "Look in" 2, else the drive's root.
template <class Search, class Find>
void prepareSearch(Search& search, const SearchParameters<Search>& at, const Find& find, DiskPanel& page,
                   qk::Vertex* folder, const std::wstring& text) {
  search.closeEvent();
  search.driveRecord = page.driveRecord;
  search.lookInFolder = folder != nullptr && find.LookIn == 2 ? folder : page.driveRecord->rootVertex;
  search.findWhat = text;
  search.*at.lookIn = find.LookIn;
  search.*at.listInOutputWindow = find.ListInOutputWindow;
  search.*at.addToDiagram = find.AddToDiagram;
  search.*at.showMoreDetails = find.ShowMoreDetails;
  search.*at.dateFrom = find.DateFrom;
  search.*at.dateTo = find.DateTo;
  search.*at.sizeMin = find.SizeMin;
  search.*at.sizeMax = find.SizeMax;
  search.*at.useRegEx = find.UseRegEx;
}

bool launchable(DiskPanel& page) {
  DriveRecord* record = page.driveRecord;
  return record != nullptr && page.application != nullptr && page.diagram != nullptr && record->store != nullptr &&
         record->store->scans().threadPool != nullptr && page.scanIdle() && record->search->isIdle() &&
         record->dupSearch->isIdle();
}

// Both ways out of a launch bring the main window to the top.
class RaiseAtEnd {
 public:
  explicit RaiseAtEnd(wxWindow* window) : window_(window) {}
  ~RaiseAtEnd() {
    if (window_) window_->Raise();
  }

 private:
  wxWeakRef<wxWindow> window_;
};

// The busy cursor from the start of the search until the outcome has been shown.
class BusyCursor {
 public:
  BusyCursor() { wxBeginBusyCursor(); }
  ~BusyCursor() { end(); }
  void end() {
    if (!busy_) return;
    busy_ = false;
    wxEndBusyCursor();
  }

 private:
  bool busy_ = true;
};

// The search's run as far as the launcher is concerned: whatever way the launcher leaves, the
// search has ended before the windows it reports to go, and it is left pointing at none of them.
// (Normally the wait has seen it end; only an escaping exception finds it running: it is then
// cancelled and waited for, its requests to the main thread served meanwhile.)
template <class S>
class RunningSearch {
 public:
  explicit RunningSearch(S& search) : search_(search) {}
  ~RunningSearch() {
    if (started_ && !ended_) {
      search_.cancel.exchange(1);
      for (;;) {
        int result = -1;
        try {
          result = search_.wait(static_cast<DWORD>(eventPoll.count()));
        } catch (const std::exception&) {
          std::this_thread::sleep_for(eventPoll);
          if (search_.isIdle()) break;
        }
        if (result == 0 || result == 2) break;
        processEvents();
      }
    }
    search_.progressTarget = nullptr;
    search_.host = nullptr;
  }
  void started() { started_ = true; }
  void ended() { ended_ = true; }

 private:
  S& search_;
  bool started_ = false;
  bool ended_ = false;
};

// One slice of the wait: up to 150 ms for the completion event. The search's requests to the
// main thread that come meanwhile are served at once. The wait's result (1 a time-out).
int waitSlice150(DriveSearchSlot& search) {
  const auto end = std::chrono::steady_clock::now() + launcherWaitSlice;
  std::uint64_t seen = mainThreadRequestsQueued();
  for (;;) {
    const int result = search.wait(0);
    if (result != 1) return result;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return 1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    if (waitForMainThreadRequest(seen, std::min(left, std::chrono::milliseconds(eventPoll)))) {
      seen = mainThreadRequestsQueued();
      if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
    }
  }
}

// The wait loop: slices until the completion event ends one; after each time-out the events are
// handled and the gauge pulses, and from the 20th time-out on line 3 tells how to stop.
void waitForEnd(DriveSearchSlot& search, SearchProgressDialog& progress) {
  int timeouts = 0;
  while (waitSlice150(search) == 1) {
    processEvents();
    progress.gauge->Pulse();
    if (++timeouts == hintAfterTimeouts) {
      progress.line3->SetLabelText(stopHint);
      processEvents();
    }
    if (waitObserver()) waitObserver()(timeouts, progress);
  }
}

const std::wstring& resultsText(DriveGraphSearch& search) { return search.resultsText; }
const std::wstring& resultsText(DupFileSearch& search) { return search.htmlText; }

// The result tab, selected; a page the notebook refuses is destroyed.
void addResultTab(wxAuiNotebook& notebook, DriveGraphSearch& search) {
  auto* panel = new ResultsPanel(search.driveRecord, &notebook);
  if (!notebook.AddPage(panel, search.description(false), true)) {
    panel->Destroy();
    return;
  }
  panel->fill(search.description(true), search.visitor.get(), search.driveRecord);
}

void addResultTab(wxAuiNotebook& notebook, DupFileSearch& search) {
  auto* panel = new DupFileResultsPanel(search.driveRecord, &notebook);
  if (!notebook.AddPage(panel, search.description(false), true)) {
    panel->Destroy();
    return;
  }
  panel->fill(search.description(true), search.groups);
}

// Steps 11 (from prepare) to 15 of the launch, for either search: its parameters are set and
// its completion event closed; the busy cursor is on.
template <class S>
void runSearch(DiskPanel& page, S& search, BusyCursor& busy) {
  DiagramHost& host = *page.application;
  wxWindow* mainWindow = host.mainFrame();
  auto* frame = dynamic_cast<KestrixMainFrame*>(mainWindow);
  search.selectionChanged = false;
  search.progressTarget = nullptr;
  search.prepare();

  SearchProgressDialog progress(mainWindow, &search);
  progress.Centre(wxBOTH);
  progress.Show();
  progress.Update();
  MainThreadSearchHost searchHost(search, &progress);
  CanvasSearchDiagram diagram(*page.diagram, search.shut);
  searchHost.setDiagram(&diagram);
  search.progressTarget = &progress;
  search.host = &searchHost;

  std::optional<KestrixMainFrame::NestedLoopGuard> guard;
  if (frame != nullptr) guard.emplace(*frame);
  std::optional<wxWindowDisabler> disabler;
  disabler.emplace(&progress);
  RunningSearch<S> running(search);
  ThreadPool& pool = *search.driveRecord->store->scans().threadPool;
  search.neverRun = false;
  search.done = false;
  try {
    pool.acquire(false, pool.growthStep())->run(&search, true);
  } catch (...) {
    search.done = true;  // it never started
    throw;
  }
  running.started();
  processEvents();
  waitForEnd(search, progress);
  running.ended();

  progress.line3->SetLabelText(wxString());
  const std::wstring error = search.failed.load() ? search.getError() : std::wstring();
  if (!error.empty()) {
    progress.line1->SetLabelText("ERROR");
    logBrownLine(htmlEscape(error));
    showMessageBox(error, errorCaption, wxOK | wxICON_ERROR | wxCENTRE, &progress);
  } else {
    DiskGraphView_* renderer = page.diagram->renderer();
    if (search.selectionChanged && renderer != nullptr) {
      progress.line1->SetLabelText("Updating content pane");
      renderer->selectionChanged();
      progress.line1->SetLabelText("Updating diagram");
      std::lock_guard<std::recursive_mutex> lock(page.diagram->mutex());
      renderer->update(nullptr);
      page.diagram->placement().scrollIntoView(diagram.firstSelected());
    }
    if (!resultsText(search).empty()) {
      progress.line1->SetLabelText("Writing results to the Output window");
      logLine(resultsText(search));
    }
    if (search.visitor && search.visitor->count() != 0 && frame != nullptr && frame->resultsPane != nullptr)
      addResultTab(*frame->resultsPane, search);
  }
  busy.end();
  progress.Hide();
}

}  // namespace

void setSearchWaitObserverForTests(SearchWaitObserver observer) { waitObserver() = std::move(observer); }

void launchFindAndSelect(DiskPanel& page, wxCommandEvent& event) {
  if (!launchable(page)) return;
  auto* folder = static_cast<qk::Vertex*>(event.GetClientData());
  DiagramHost& host = *page.application;
  Settings::FindSettings& find = host.settings().find;
  wxWindow* mainWindow = host.mainFrame();
  RaiseAtEnd raise(mainWindow);

  const std::vector<wxString> history(find.FindHistory.begin(), find.FindHistory.end());
  FindAndSelectDialog dialog(mainWindow, page.diagram, folder, history);
  const CommonControls controls{dialog.lookIn,      dialog.startDate,       dialog.endDate,
                                dialog.minSize,     dialog.maxSize,         dialog.listResults,
                                dialog.addToDiagram, dialog.showMoreDetails, dialog.useRegEx};
  controls.preload(find, folder != nullptr);
  if (find.LookAt >= 0 && static_cast<unsigned>(find.LookAt) < dialog.lookAt->GetCount())
    dialog.lookAt->SetSelection(find.LookAt);
  dialog.Centre(wxBOTH);
  if (dialog.ShowModal() != wxID_OK) return;
  controls.store(find);
  find.LookAt = dialog.lookAt->GetSelection();
  const std::wstring text = dialog.getFindWhat().ToStdWstring();
  if (text.empty()) return;
  remember(find.FindHistory, text);

  // The dialog's own loop may have run another launch meanwhile.
  auto* search = dynamic_cast<DriveGraphSearch*>(page.driveRecord->search.get());
  if (search == nullptr || !launchable(page)) return;
  BusyCursor busy;
  prepareSearch(*search, folderSearchParameters, find, page, folder, text);
  search->LookAt = find.LookAt;
  runSearch(page, *search, busy);
}

void launchFindDuplicateFiles(DiskPanel& page, wxCommandEvent& event) {
  if (!launchable(page)) return;
  auto* folder = static_cast<qk::Vertex*>(event.GetClientData());
  DiagramHost& host = *page.application;
  Settings::FindDupSettings& find = host.settings().findDup;
  wxWindow* mainWindow = host.mainFrame();
  RaiseAtEnd raise(mainWindow);

  FindDupFilesDialog dialog(mainWindow, page.diagram, folder, find.FindDupHistory);
  const CommonControls controls{dialog.lookInChoice,      dialog.startDate,        dialog.endDate,
                                dialog.minSizeText,       dialog.maxSizeText,      dialog.listInOutputCheck,
                                dialog.addToDiagramCheck, dialog.moreDetailsCheck, dialog.regExCheck};
  controls.preload(find, folder != nullptr);
  dialog.checksumsCheck->SetValue(find.CalculateFileChecksums);
  dialog.Centre(wxBOTH);
  if (dialog.ShowModal() != wxID_OK) return;
  controls.store(find);
  find.CalculateFileChecksums = dialog.checksumsCheck->GetValue();
  const std::wstring text = dialog.getFindWhat().ToStdWstring();
  if (text.empty()) return;
  remember(find.FindDupHistory, text);

  auto* search = dynamic_cast<DupFileSearch*>(page.driveRecord->dupSearch.get());
  if (search == nullptr || !launchable(page)) return;
  BusyCursor busy;
  prepareSearch(*search, dupSearchParameters, find, page, folder, text);
  search->calculateFileChecksums = find.CalculateFileChecksums;
  runSearch(page, *search, busy);
}

void installSearchLaunchers(DiagramHost& host) {
  host.findAndSelect = &launchFindAndSelect;
  host.findDuplicateFiles = &launchFindDuplicateFiles;
}
