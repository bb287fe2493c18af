/*
 * Maps a command id and a snapshot of the window's state to a rule, without touching any window.
 * updateUiRule settles the ids that do not depend on a drive and passes the rest to diskPageRule,
 * but only while the disk page is usable. A rule made here sets either the enabling or the check
 * mark and leaves the other unchanged.
 */
#include "app/UpdateUiRules.h"

namespace {

using Change = UpdateUiRule::Change;

Change onWhen(bool condition) {
  return condition ? Change::on : Change::off;
}

UpdateUiRule enableWhen(bool condition) {
  return {onWhen(condition), Change::unchanged};
}

UpdateUiRule checkWhen(bool condition) {
  return {Change::unchanged, onWhen(condition)};
}

// Rules of the commands that act on the current drive, asked only while its page is usable;
// other ids (5037, 6029, 6057 among them) stay unchanged.
UpdateUiRule diskPageRule(int id, const UpdateUiState& state) {
  // A drive never scanned counts as idle.
  const bool idle = state.scan != UpdateUiState::Scan::running;
  const bool idleWithSelection = idle && !state.selectionEmpty;
  switch (id) {
    case 101:
    case 104:
    case 6026:
    case 6061:
    case 6053:
    case 6054:
      return enableWhen(idle);
    case 6055:
      return enableWhen(!idle);
    case 6028:
      return enableWhen(!state.selectionEmpty);
    case 6049:
    case 6052:
      return enableWhen(idleWithSelection);
    case 6044:
      return enableWhen(state.driveType != 5 && idleWithSelection);
    case 6042:
      return enableWhen((state.driveType == 3 || state.driveType == 6) && idleWithSelection);
    case 6050:
      return enableWhen(idle && !state.hiddenEmpty);
    default:
      return {};
  }
}

}  // namespace

// An id given a rule below must also be listed here, or the handler is not bound to it.
const std::array<int, 32> kUpdateUiIds = {101,  104,  6026, 6061, 6053, 6054, 6055, 6028, 6049, 6052, 6044,
                                          6042, 6050, 6019, 6020, 6021, 6022, 6023, 6024, 6025, 7037, 6009,
                                          6038, 6039, 6014, 6015, 6016, 6017, 6010, 5037, 6029, 6057};

UpdateUiRule updateUiRule(int id, const UpdateUiState& state) {
  if ((id >= 6019 && id <= 6025) || id == 7037) return enableWhen(true);
  // The range test keeps the index within 0 to 3: id 6016 reads element 2.
  if (id >= 6014 && id <= 6017) return checkWhen(state.toolBarShown[static_cast<size_t>(id - 6014)]);
  switch (id) {
    case 6009:
      return checkWhen(state.outputShown);
    case 6038:
      return checkWhen(state.contentsShown);
    case 6039:
      return checkWhen(state.propertiesShown);
    case 6010:
      return checkWhen(state.menuBarAttached);
    default:
      // Without a usable page the items keep their last look; they are not disabled.
      return state.diskPageUsable ? diskPageRule(id, state) : UpdateUiRule{};
  }
}
