#pragma once
// The writer thread: the service's side of the shared block. It opens the block, marks the
// service running and then ticks every half second under the block's lock: it follows the
// block's polling period and verbose flag, takes a new ignore list from the GUI, and, when the
// GUI listens, has taken the previous batch and a polling period has passed, publishes
// (ChangeWatch::publish). It ends when the block says the service no longer runs or the engine
// stops, saving the period and the verbose flag into the service's registry values. The tick's
// length and the lock wait it reports are the engine's (WriterTiming, ChangeWatch.h).
#include <memory>

class ChangeWatch;
class RegKey;
class SharedBlockSection;
class SharedMemory;

// The thread body: 0 after a normal end, 1 when the block cannot be opened, 2 after a failure
// with a text, 3 after any other failure.
int sharedMemoryWriter(ChangeWatch& engine);

// Opens the service key (null when it cannot be opened) and the block, marks the service
// running and loads its settings into the block. 0 on success, 1 on failure (reported).
int openSharedBlock(SharedMemory& memory, ChangeWatch& engine, std::unique_ptr<RegKey>& key);

// When the GUI wrote a new list: a valid one is stored as "IgnoreList" (when the key is open),
// put in force and, when it differs from the list in force, reported with the one it replaces;
// an invalid one is refused and reported, and nothing is stored. The block's flags are cleared
// either way. Under the block's lock.
void takeIgnoreList(ChangeWatch& engine, RegKey* key, SharedBlockSection& block);
