#pragma once
// Builds the security attributes of an object every local account may use. Here an access
// entry is a host file mode: world adds read and write for everybody (0666), administrators
// and the local system add the owner's (0600), as those are the owner or root.
#include <vector>

#include "platform/files/Security.h"

namespace pfz {
namespace low {

class securityattributes {
 public:
  securityattributes();
  securityattributes(const securityattributes&) = delete;
  securityattributes& operator=(const securityattributes&) = delete;
  virtual ~securityattributes();

  // Each appends one access entry; true when added.
  bool addWorld();
  bool addAdministrators();
  bool addLocalSystem();
  // Fills the record from all entries: length, no descriptor, not inheritable, the joined mode.
  // False with the record left zeroed when there is no entry.
  bool create();

  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_ATTRIBUTES attributes_;
  std::vector<DWORD> entries_;
};

}  // namespace low
}  // namespace pfz
