/*
 * Checks the events that carry scan progress and changed limits to the disk panel. queuePanelEvent
 * puts an event with its text and number into a handler's queue from whichever thread calls it,
 * and the handler runs later, when the main thread pumps its events. A recorder bound to the seven
 * types keeps what arrives and on which thread.
 */
#include "diagram/DiskPanelEvents.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "PanelTestSupport.h"

namespace {

struct Received {
  wxEventType type;
  int id;
  wxString text;
  int value;
  bool onMainThread;
};

// Records every event of the seven types it is sent.
class Recorder : public wxEvtHandler {
 public:
  Recorder() {
    for (const auto& type : {EVT_SCAN_PULSE, EVT_SCAN_TEXT, EVT_SCAN_STARTED, EVT_SCAN_FINISHED, EVT_MAX_DEPTH_CHANGED,
                             EVT_MAX_SIBLINGS_CHANGED, EVT_MAX_SIZE_THRESHOLD_CHANGED}) {
      Bind(type, [this](wxCommandEvent& event) {
        // The thread is noted inside the handler, as this is the only place that shows where the
        // event was handled.
        received.push_back({event.GetEventType(), event.GetId(), event.GetString(), event.GetInt(), wxIsMainThread()});
      });
    }
  }
  std::vector<Received> received;
};

TEST(DiskPanelEvents, TypesAreDistinctAndMadeInTheirOrder) {
  const wxEventType types[] = {EVT_SCAN_PULSE,        EVT_SCAN_TEXT,           EVT_SCAN_STARTED,
                               EVT_SCAN_FINISHED,     EVT_MAX_DEPTH_CHANGED,   EVT_MAX_SIBLINGS_CHANGED,
                               EVT_MAX_SIZE_THRESHOLD_CHANGED};
  // Strictly rising neighbours prove both the order and that no two types are equal.
  for (size_t i = 1; i < std::size(types); ++i) EXPECT_LT(types[i - 1], types[i]) << i;
}

TEST(DiskPanelEvents, QueuedFromAnotherThreadArriveOnTheMainThreadWithTheirPayload) {
  Recorder recorder;
  std::thread sender([&recorder] {
    wxString path = L"/fixture/d\u00e9j\u00e0 vu";
    queuePanelEvent(&recorder, EVT_SCAN_STARTED);
    queuePanelEvent(&recorder, EVT_SCAN_TEXT, path);
    path.clear();  // the event holds its own copy
    queuePanelEvent(&recorder, EVT_MAX_DEPTH_CHANGED, wxString(), 5);
  });
  // Joining first ensures that all three events are queued before the checks.
  sender.join();
  EXPECT_TRUE(recorder.received.empty());  // nothing is handled on the sender's thread
  pumpEvents();
  ASSERT_EQ(recorder.received.size(), 3u);
  EXPECT_EQ(recorder.received[0].type, EVT_SCAN_STARTED);
  EXPECT_EQ(recorder.received[1].text, wxString(L"/fixture/d\u00e9j\u00e0 vu"));
  EXPECT_EQ(recorder.received[2].type, EVT_MAX_DEPTH_CHANGED);
  EXPECT_EQ(recorder.received[2].value, 5);
  for (const Received& event : recorder.received) {
    EXPECT_EQ(event.id, 0);
    EXPECT_TRUE(event.onMainThread);
  }
}

}  // namespace
