/*
 * Holds the process's single set of pane builders, created on first use.
 */
#include "app/PaneBuilders.h"

PaneBuilders& paneBuilders() {
  static PaneBuilders builders;
  return builders;
}
