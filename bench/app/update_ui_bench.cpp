// One idle round of the main window's update-UI: an event for every id its rules are bound
// to, handled by the real frame over fake pane links whose diagram has N folders selected
// (100,000 by default). Prints the mean and the best round. Needs an X display (xvfb-run).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "FakePaneLinks.h"
#include "app/KestrixMainFrame.h"
#include "app/UpdateUiRules.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// A star of `folders` folders under one root, all of them selected in page 0's view.
void selectFolders(fakes::FakePanes& made, int folders) {
  qk::test::ViewFixture& world = made.world;
  qk::Vertex* root = world.vertex();
  for (int i = 0; i < folders; ++i) world.edge(root, world.vertex());
  world.view->setGraph(world.graph);
  qk::GraphView::EntryList entries;
  for (qk::ViewEntry* entry : world.view->drawSequence()) {
    if (entry->vertex() != root) entries.push_back(entry);
  }
  world.view->selection().selectVertices(entries, false);
}

void run(int folders, int rounds) {
  fakes::FakePanes made;
  fakes::installFakeBuilders(made, 1);
  auto* frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(1000, 700), false, true);
  selectFolders(made, folders);
  double total = 0, best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    for (int id : kUpdateUiIds) {
      wxUpdateUIEvent event(id);
      frame->ProcessWindowEvent(event);
    }
    const double took = microseconds(Clock::now() - start);
    total += took;
    best = std::min(best, took);
  }
  std::printf("update-UI round over %zu ids, %zu folders selected, %d rounds: mean %.2f us, best %.2f us\n",
              kUpdateUiIds.size(), made.world.view->selection().selectedVertices().size(), rounds, total / rounds, best);
  frame->Destroy();
  wxTheApp->Yield(true);
  paneBuilders() = PaneBuilders();
}

}  // namespace

int main(int argc, char** argv) {
  const int folders = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1000;
  setenv("GDK_BACKEND", "x11", 1);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  run(folders, rounds);
  wxEntryCleanup();
  return 0;
}
