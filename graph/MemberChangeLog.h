#pragma once
// qk::MemberChangeLog: the changes of a graph's member sets in the order they were made, so
// that whoever keeps its own picture of the members (the graph's incidence lists, a graph
// view's entries) can bring it in line with the few changes since it last did, instead of
// walking every member. Each change has a serial number; a reader remembers end() after it
// caught up and later asks for the changes after it. The log keeps a bounded number of
// changes: when it is full, or when forget() is called, it drops them all and readers
// behind that point learn that they must walk the members again.
#include <cstdint>
#include <vector>

namespace qk {

class Element;
class Vertex;

struct MemberChange {
  enum Kind : std::uint8_t { VertexAdded, VertexRemoved, EdgeAdded, EdgeRemoved };
  Kind kind;
  // Compared by address only: the element may have been deleted since.
  Element* element;
  // An edge's ends when the change was made; null for a vertex.
  Vertex* first;
  Vertex* second;
};

class MemberChangeLog {
 public:
  // The serial number the next change gets.
  std::uint64_t end() const { return begin_ + changes_.size(); }
  // Appends the change; a log already holding `capacity` changes forgets them first.
  void record(const MemberChange& change, std::uint64_t capacity) {
    if (changes_.size() >= capacity) forget();
    changes_.push_back(change);
  }
  // Drops every change; readers behind end() can no longer catch up.
  void forget() {
    begin_ = end() + 1;
    changes_.clear();
  }
  // The changes from serial `from` to end(), as [first, last) valid until the next change;
  // false when some of them are no longer kept.
  bool since(std::uint64_t from, const MemberChange*& first, const MemberChange*& last) const {
    if (from < begin_ || from > end()) return false;
    first = changes_.data() + (from - begin_);
    last = changes_.data() + changes_.size();
    return true;
  }

 private:
  std::uint64_t begin_ = 0;
  std::vector<MemberChange> changes_;
};

}  // namespace qk
