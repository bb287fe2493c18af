/*
 * Walks the observer list in place, so an update must not add or remove observers of this subject.
 */
#include "graph/Subject.h"

namespace qk {

void Subject::notifyObservers() {
  for (Observer* observer : observers) observer->update(this);
}

}  // namespace qk
