#pragma once
// The main window's update-UI rules: for a menu or tool id and a summary of the window's state,
// whether the item is to be enabled and whether it is to be checked. Either may be left
// unchanged, which keeps whatever the item showed before (not the same as enabled).
#include <array>

struct UpdateUiState {
  enum class Scan { idle, running, neverRun };
  // The disk pane is set, docked and not hidden, and its selected page has a drive and a diagram.
  bool diskPageUsable = false;
  // The current drive's update scan (a running search of the drive counts as a running scan).
  Scan scan = Scan::neverRun;
  bool selectionEmpty = true;  // no folder selected in the current diagram
  bool hiddenEmpty = true;     // the current diagram hides no folder
  int driveType = 3;           // 2 removable, 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk
  // Shown panes: their window exists and is docked, not hidden.
  bool outputShown = false;
  bool contentsShown = false;
  bool propertiesShown = false;
  // The View, Print, Settings and Help tool bars.
  std::array<bool, 4> toolBarShown{};
  bool menuBarAttached = false;
};

struct UpdateUiRule {
  enum class Change { unchanged, off, on };
  Change enable = Change::unchanged;
  Change check = Change::unchanged;
};

// The rule for one id; an id without a rule changes nothing.
UpdateUiRule updateUiRule(int id, const UpdateUiState& state);

// The ids the main window's update-UI handler is bound to.
extern const std::array<int, 32> kUpdateUiIds;
