#pragma once
// qk::BreadthFirstQueue: the queue of the breadth-first walks. Its entries are vertices,
// edges, or the level separator, an element that is neither.
#include <deque>

#include "graph/Element.h"

namespace qk {

class BreadthFirstQueue {
 public:
  // The level separator: a unique element that is no vertex and no edge.
  static Element* separator();

 protected:
  std::deque<Element*> queue_;
};

}  // namespace qk
