#pragma once
// KestrixPropertyRegistry: the process-wide catalogue of the 45 prototypes (library,
// file-system and product classes) from which the disk model builds its formal sets. The
// prototypes hold the start values of every element created later (a new vertex starts
// with X and Y at 50, weight 1, not up to date, priority 0).
//
// One instance at most: created by the disk model's property set-up on the main thread,
// read afterwards by every thread, deleted when the disk store goes.
#include "graph/PropertyRegistry.h"

class KestrixPropertyRegistry : public PropertyRegistry {
 public:
  // Registers the prototypes in their fixed order (see the .cpp's table).
  KestrixPropertyRegistry();

  // The one instance; null before create() and after destroy().
  static KestrixPropertyRegistry* instance();
  // Creates the instance when there is none; returns it.
  static KestrixPropertyRegistry& create();
  // Deletes the instance (if any) and resets the pointer to null.
  static void destroy();
  // Makes the given registry the instance, deleting any earlier one (a seam for tests).
  static void adopt(KestrixPropertyRegistry* registry);

  // The registered prototypes in registration order (the registry owns them).
  const std::vector<qk::Property*>& prototypes() const { return properties; }
};
