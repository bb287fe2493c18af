/*
 * Fills three entries of the shared pane builders: one creates the properties pane, the other two
 * run the unhide dialog and tell it that a canvas is closing.
 */
#include "panes/PropertiesPaneBuilders.h"

#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "diagram/DiskGraphView.h"
#include "panes/PropertiesPane.h"
#include "panes/UnhideDialog.h"

void installPropertiesPaneBuilders() {
  PaneBuilders& builders = paneBuilders();
  builders.properties = [](wxWindow* parent) -> SelectionPaneLink* {
    Kestrix* application = Kestrix::get();
    if (application == nullptr) return nullptr;
    auto* pane = new PropertiesPane(parent, application->globalData, application->globalDataLoad.done);
    // Gives the pane its rows before anything has been selected.
    pane->buildDrivePage();
    return pane;
  };
  builders.runUnhideDialog = [](wxWindow* frame, DiagramLink* diagram) {
    // Without a diagram, or with a canvas of another class, no dialog opens.
    auto* canvas = diagram != nullptr ? dynamic_cast<DiskGraphView*>(diagram->canvas()) : nullptr;
    if (canvas == nullptr) return;
    UnhideDialog dialog(frame, canvas);
    dialog.run();
  };
  builders.diagramClosing = [](DiagramLink* diagram) {
    if (auto* canvas = diagram != nullptr ? dynamic_cast<DiskGraphView*>(diagram->canvas()) : nullptr)
      UnhideDialog::canvasClosing(canvas);
  };
}
