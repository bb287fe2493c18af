#include "search/MainThreadSearchHost.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <wx/app.h>
#include <wx/thread.h>

#include "disk/DriveSearchItems.h"
#include "framework/Application.h"
#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/MessageBox.h"

namespace {

constexpr auto waitSlice = std::chrono::milliseconds(20);

// A request's state, shared by the waiting search and the queued call, which may run after the
// search stopped waiting for it.
struct Request {
  std::mutex mutex;
  std::condition_variable served;
  bool done = false;
  int answer = 0;
  bool withdrawn = false;
};

// The count of queued requests and its wake-up for a waiting main thread.
std::mutex queuedMutex;
std::condition_variable queuedChanged;
std::uint64_t queuedCount = 0;

void countQueued() {
  {
    std::lock_guard<std::mutex> lock(queuedMutex);
    ++queuedCount;
  }
  queuedChanged.notify_all();
}

}  // namespace

std::uint64_t mainThreadRequestsQueued() {
  std::lock_guard<std::mutex> lock(queuedMutex);
  return queuedCount;
}

bool waitForMainThreadRequest(std::uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queuedMutex);
  return queuedChanged.wait_for(lock, timeout, [seen] { return queuedCount != seen; });
}

int callOnMainThread(const std::function<int()>& request, const std::atomic<char>& shut, int withdrawn) {
  if (wxThread::IsMain()) return request();
  if (wxTheApp == nullptr || shut.load() != 0) return withdrawn;
  auto state = std::make_shared<Request>();
  wxTheApp->CallAfter([state, request] {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->withdrawn) return;
    }
    const int answer = request();
    std::lock_guard<std::mutex> lock(state->mutex);
    state->answer = answer;
    state->done = true;
    state->served.notify_all();
  });
  // Counted after it is queued, so the waiter that sees the count finds the request.
  countQueued();
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->done) {
    // Once shut, even a request being served (a box shown) is given up: the teardown that
    // shut the slot may run inside that very box's event loop, waiting for this search.
    if (shut.load() != 0) {
      state->withdrawn = true;
      return withdrawn;
    }
    state->served.wait_for(lock, waitSlice);
  }
  return state->answer;
}

MainThreadSearchHost::MainThreadSearchHost(DriveSearchSlot& search, wxWindow* progress)
    : search_(search), progress_(progress) {}

void MainThreadSearchHost::log(const std::wstring& html, bool brown) {
  if (brown) {
    logBrownLine(html);
  } else {
    logLine(html);
  }
}

wxWindow* MainThreadSearchHost::parentFor(bool overProgress) {
  if (overProgress && progress_) return progress_.get();
  Application* app = Application::get();
  return app != nullptr ? static_cast<wxWindow*>(app->mainFrame.load()) : nullptr;
}

bool MainThreadSearchHost::ask(const std::wstring& caption, const std::wstring& text, bool overProgress) {
  wxWindow* parent = parentFor(overProgress);
  auto request = [caption, text, parent] { return showMessageBox(text, caption, wxYES_NO | wxCENTRE, parent); };
  return callOnMainThread(request, search_.shut, wxNO) == wxYES;
}

void MainThreadSearchHost::tell(const std::wstring& caption, const std::wstring& text, bool error,
                                bool overProgress) {
  wxWindow* parent = parentFor(overProgress);
  const long style = wxOK | wxCENTRE | (error ? wxICON_ERROR : 0);
  callOnMainThread([caption, text, parent, style] { return showMessageBox(text, caption, style, parent); },
                   search_.shut, wxOK);
}
