/*
 * Runs the disk store's load as a work item; a null store throws.
 */
#include "disk/GlobalDataLoad.h"

#include <stdexcept>

#include "disk/GlobalData.h"

void GlobalDataLoad::run() {
  if (store == nullptr) throw std::logic_error("The load has no disk store");
  store->load();
}
