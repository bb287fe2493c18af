/*
 * Collects access entries as file modes and joins them into one record when create is called. The
 * entries are kept, so more can be added and create called again.
 */
#include "lowlevel/SecurityAttributes.h"

namespace pfz {
namespace low {

namespace {
SECURITY_ATTRIBUTES zeroed() { return SECURITY_ATTRIBUTES{0, nullptr, FALSE, noHostMode}; }
}  // namespace

securityattributes::securityattributes() : attributes_(zeroed()) {}

securityattributes::~securityattributes() = default;

bool securityattributes::addWorld() {
  entries_.push_back(worldHostMode);
  return true;
}

bool securityattributes::addAdministrators() {
  entries_.push_back(ownerHostMode);
  return true;
}

bool securityattributes::addLocalSystem() {
  entries_.push_back(ownerHostMode);
  return true;
}

bool securityattributes::create() {
  attributes_ = zeroed();
  if (entries_.empty()) return false;
  DWORD mode = 0;
  // The modes are joined bit by bit, so order and duplicates do not matter: 0600 with 0666 gives
  // 0666.
  for (DWORD entry : entries_) mode |= entry;
  attributes_.nLength = sizeof(SECURITY_ATTRIBUTES);
  attributes_.hostMode = mode;
  return true;
}

}  // namespace low
}  // namespace pfz
