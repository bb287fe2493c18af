#pragma once
// A space with the disk store's property sets, as the cache load gets it.
#include "disk/GlobalData.h"
#include "graph/Space.h"

struct StoreSpace {
  StoreSpace() {
    data.createFormalSets();
    data.registerProperties();
    data.spaceStore().space->setForestsRequired(true);
  }
  qk::Space& space() { return *data.spaceStore().space; }

  GlobalData data;
};
