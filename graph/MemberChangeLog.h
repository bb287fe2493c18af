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
  // As `count` calls of record(changeAt(i), capacity) in order of i, asking changeAt only
  // for the changes the log still holds afterwards: a section of a loaded cache adds a
  // million members, of which only the last fill of the log is kept.
  template <class ChangeAt>
  void recordMany(std::uint64_t count, std::uint64_t capacity, ChangeAt changeAt) {
    std::uint64_t size = changes_.size();
    bool forgotten = false;
    for (std::uint64_t recorded = 0; recorded < count;) {
      if (size >= capacity) {
        begin_ += size + 1;
        size = 0;
        forgotten = true;
      }
      const std::uint64_t room = capacity > size ? capacity - size : 1;
      const std::uint64_t now = count - recorded < room ? count - recorded : room;
      size += now;
      recorded += now;
    }
    if (forgotten) changes_.clear();
    changes_.reserve(static_cast<std::size_t>(size));
    for (std::uint64_t i = count - (size - changes_.size()); i < count; ++i) changes_.push_back(changeAt(i));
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
