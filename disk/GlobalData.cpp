/*
 * Forwards each start-up step to the member object that does it, and takes the store down in a
 * fixed order.
 */
#include "disk/GlobalData.h"

#include "disk/KestrixPropertyRegistry.h"

GlobalData::GlobalData() = default;

GlobalData::~GlobalData() {
  spaceStore_.saveAtExit();
  listener_.stopChangeListener();
  if (listener_.listenerResult.valid()) listener_.listenerResult.wait();
  // The drive records go before the space that owns their graphs, and the space before its sets.
  drives_.driveMap.clear();
  spaceStore_.releaseSpace();
  schema_.deleteSets();
  KestrixPropertyRegistry::destroy();
}

void GlobalData::loadIgnoreList() { ignoreList_.loadIgnoreList(settings); }

void GlobalData::createFormalSets() { schema_.createFormalSets(); }

void GlobalData::registerProperties() {
  schema_.registerProperties();
  spaceStore_.createSpace();
}

void GlobalData::discoverDrives(LoadingDialog* dialog) { drives_.discoverDrives(dialog); }

void GlobalData::load() { spaceStore_.load(); }
