#pragma once
// MainThreadSearchHost: the GUI's SearchHost. A running search's questions and notices are
// requests queued to the main thread (CallAfter) that the search waits for in short slices;
// the launcher's event processing serves them. Once the search's slot is shut (the drive
// record's teardown, the program's exit) a request not served yet is withdrawn: a question
// counts as No, a notice is skipped, and the search goes on to its end. Log lines go through
// the log's own thread-safe posters.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include <wx/weakref.h>
#include <wx/window.h>

#include "search/SearchHost.h"

class DriveSearchSlot;

// Runs `request` on the main thread, waits for it and returns its answer; `withdrawn` when
// `shut` was set before it was served. On the main thread itself the request runs at once.
// A request withdrawn while it runs (its box shown) finishes later without waking anyone, so
// it must reach nothing but what it captured by value.
int callOnMainThread(const std::function<int()>& request, const std::atomic<char>& shut, int withdrawn);

// How many requests callOnMainThread has queued so far (it only grows). A main thread that
// waits for a search reads it, then waits for a later request and serves it at once, so a
// search's steps on the main thread are not held up by the wait's slices.
std::uint64_t mainThreadRequestsQueued();
// Waits up to `timeout` until more than `seen` requests have been queued; true when so.
bool waitForMainThreadRequest(std::uint64_t seen, std::chrono::milliseconds timeout);

class MainThreadSearchHost : public SearchHost {
 public:
  // Boxes "over the progress dialog" have `progress` as parent while it exists, others the
  // application's main window. `search` is the slot whose shut flag withdraws requests.
  MainThreadSearchHost(DriveSearchSlot& search, wxWindow* progress);

  void log(const std::wstring& html, bool brown) override;
  bool ask(const std::wstring& caption, const std::wstring& text, bool overProgress) override;
  void tell(const std::wstring& caption, const std::wstring& text, bool error, bool overProgress) override;
  // The launcher installs the drive's diagram; null selects and adds nothing.
  SearchDiagram* diagram() override { return diagram_; }
  void setDiagram(SearchDiagram* diagram) { diagram_ = diagram; }

 private:
  wxWindow* parentFor(bool overProgress);

  DriveSearchSlot& search_;
  wxWeakRef<wxWindow> progress_;
  SearchDiagram* diagram_ = nullptr;
};
