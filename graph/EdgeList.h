#pragma once
// qk::EdgeList: a member vertex's incident edges, a vector of edge pointers in 8 bytes.
//
// Every member of a graph has one, inside its slot of the member map, so its size counts
// once per folder and, at a million members, twice over (the map keeps about twice as many
// slots). The one word is empty (null), a single edge held in place (a leaf folder's
// in-edge), or, with its low bit set, the address of a pool array that starts with its count
// and capacity. Edges are at least 8-byte aligned, so an edge's address never has that bit
// set, and a list never holds a null edge. Iterators are plain pointers; like a vector's,
// they stay valid until the list grows or is destroyed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

#include "graph/SmallObjectPool.h"

namespace qk {

class Edge;

class EdgeList {
 public:
  using value_type = Edge*;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Edge*&;
  using const_reference = Edge* const&;
  using iterator = Edge**;
  using const_iterator = Edge* const*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  EdgeList() = default;
  EdgeList(std::initializer_list<Edge*> edges) { assign(edges.begin(), edges.end()); }
  EdgeList(const EdgeList& source) { assign(source.begin(), source.end()); }
  EdgeList(EdgeList&& source) noexcept { swap(source); }
  EdgeList& operator=(const EdgeList& source) {
    if (&source != this) {
      EdgeList copy(source);
      swap(copy);
    }
    return *this;
  }
  EdgeList& operator=(EdgeList&& source) noexcept {
    EdgeList taken(static_cast<EdgeList&&>(source));
    swap(taken);
    return *this;
  }
  ~EdgeList() { release(); }

  iterator begin() { return inPlace() ? &one_ : array()->edges(); }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return inPlace() ? &one_ : array()->edges(); }
  const_iterator end() const { return begin() + size(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  Edge** data() { return begin(); }
  Edge* const* data() const { return begin(); }

  std::size_t size() const { return inPlace() ? (one_ != nullptr ? 1 : 0) : array()->size; }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return inPlace() ? 1 : array()->capacity; }
  Edge*& operator[](std::size_t index) { return begin()[index]; }
  Edge* operator[](std::size_t index) const { return begin()[index]; }
  Edge*& front() { return *begin(); }
  Edge* front() const { return *begin(); }
  Edge*& back() { return begin()[size() - 1]; }
  Edge* back() const { return begin()[size() - 1]; }

  void push_back(Edge* edge) {
    if (inPlace()) {
      if (one_ == nullptr) {
        one_ = edge;
        return;
      }
      growTo(2);
    } else if (array()->size == array()->capacity) {
      growTo(2 * static_cast<std::size_t>(array()->capacity));
    }
    Array* target = array();
    target->edges()[target->size++] = edge;
  }
  // Inserts before `at`; answers where the edge now is.
  iterator insert(const_iterator at, Edge* edge) {
    const std::size_t index = static_cast<std::size_t>(at - begin());
    push_back(edge);
    std::rotate(begin() + index, end() - 1, end());
    return begin() + index;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const std::size_t from = static_cast<std::size_t>(first - begin());
    const std::size_t to = static_cast<std::size_t>(last - begin());
    std::copy(begin() + to, end(), begin() + from);
    resize(size() - (to - from));
    return begin() + from;
  }
  // An array keeps its capacity, as a vector does.
  void clear() { resize(0); }
  void reserve(std::size_t count) {
    if (count > capacity()) growTo(count);
  }
  void swap(EdgeList& other) noexcept { std::swap(one_, other.one_); }

  // Building a list of known length without growing it: while the list is empty, countOne()
  // adds one to a count kept in place of the edges (an empty array is given up for it);
  // takeCounted() then turns the count (none: 0) into an empty list with room for exactly
  // that many edges, which push_back fills. A counting list must get takeCounted() or
  // clear() before any other use.
  void countOne() {
    if (!inPlace()) {
      release();
      one_ = nullptr;
    }
    const std::uintptr_t counted = counting() ? word() + countStep : countTag + countStep;
    one_ = reinterpret_cast<Edge*>(counted);
  }
  void takeCounted() {
    const std::size_t count = counting() ? word() / countStep : 0;
    release();
    one_ = nullptr;
    if (count > 1) growTo(count);
  }

  bool operator==(const EdgeList& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }
  bool operator!=(const EdgeList& other) const { return !(*this == other); }

 private:
  // A pool array: its count and capacity, then the edges.
  struct Array {
    std::uint32_t size;
    std::uint32_t capacity;
    Edge** edges() { return reinterpret_cast<Edge**>(this + 1); }
    static std::size_t bytes(std::size_t capacity) { return sizeof(Array) + capacity * sizeof(Edge*); }
  };
  static_assert(sizeof(Array) == sizeof(Edge*), "the edges follow the header without padding");

  // A count kept in the word: count * countStep + countTag (edges are 8-byte aligned, so an
  // edge's address never has the tag's bit).
  static constexpr std::uintptr_t countTag = 2;
  static constexpr std::uintptr_t countStep = 4;
  std::uintptr_t word() const { return reinterpret_cast<std::uintptr_t>(one_); }
  bool counting() const { return (word() & 3) == countTag; }
  bool inPlace() const { return (word() & 1) == 0; }
  Array* array() const { return reinterpret_cast<Array*>(word() & ~std::uintptr_t{1}); }

  template <class Iterator>
  void assign(Iterator first, Iterator last) {
    reserve(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) push_back(*first);
  }
  // Sets the count (never above the capacity).
  void resize(std::size_t count) {
    if (inPlace()) {
      if (count == 0) one_ = nullptr;
    } else {
      array()->size = static_cast<std::uint32_t>(count);
    }
  }
  // Moves the edges into a pool array of `capacity` (2 or more).
  void growTo(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("Too many incident edges");
    if (capacity < 2) capacity = 2;
    auto* grown = static_cast<Array*>(SmallObjectPool::allocate(Array::bytes(capacity)));
    grown->size = static_cast<std::uint32_t>(size());
    grown->capacity = static_cast<std::uint32_t>(capacity);
    std::copy(begin(), end(), grown->edges());
    release();
    one_ = reinterpret_cast<Edge*>(reinterpret_cast<std::uintptr_t>(grown) | 1);
  }
  // Frees the array, if any.
  void release() noexcept {
    if (!inPlace()) SmallObjectPool::deallocate(array(), Array::bytes(array()->capacity));
  }

  // Null, the one edge, the tagged address of the array, or a tagged count (see countOne).
  Edge* one_ = nullptr;
};

static_assert(sizeof(EdgeList) == sizeof(Edge*), "a list is one word");

}  // namespace qk
