#pragma once
// qk::Subject and qk::Observer: a list of observers that a subject notifies in list order.
// The library itself never adds an observer to a graph; a graph starts with none.
#include <vector>

namespace qk {

class Subject;

class Observer {
 public:
  virtual ~Observer() = default;
  // Called by the subject that notifies.
  virtual void update(Subject* subject) = 0;
};

class Subject {
 public:
  // Calls update(this) of every listed observer, in list order.
  void notifyObservers();

  // The observers, in notification order; not owned.
  std::vector<Observer*> observers;
};

}  // namespace qk
