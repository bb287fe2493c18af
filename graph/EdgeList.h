#pragma once
// qk::EdgeList: a member vertex's incident edges, a vector of edge pointers in 16 bytes.
//
// Every member of a graph has one, inside its slot of the member map, so its size counts
// once per folder and, at a million members, twice over (the map keeps about twice as many
// slots). It holds its count and capacity in 32 bits each, keeps a single edge (a leaf
// folder's in-edge) in place of the array pointer, and takes larger arrays from the
// small-object pool. Iterators are plain pointers; like a vector's, they stay valid until
// the list grows or is destroyed.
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

  iterator begin() { return inPlace() ? &one_ : many_; }
  iterator end() { return begin() + size_; }
  const_iterator begin() const { return inPlace() ? &one_ : many_; }
  const_iterator end() const { return begin() + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  Edge** data() { return begin(); }
  Edge* const* data() const { return begin(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  Edge*& operator[](std::size_t index) { return begin()[index]; }
  Edge* operator[](std::size_t index) const { return begin()[index]; }
  Edge*& front() { return *begin(); }
  Edge* front() const { return *begin(); }
  Edge*& back() { return begin()[size_ - 1]; }
  Edge* back() const { return begin()[size_ - 1]; }

  void push_back(Edge* edge) {
    if (size_ == capacity_) growTo(capacity_ == 0 ? 1 : 2 * static_cast<std::size_t>(capacity_));
    begin()[size_++] = edge;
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
    size_ -= static_cast<std::uint32_t>(to - from);
    return begin() + from;
  }
  // Keeps the capacity, as a vector does.
  void clear() { size_ = 0; }
  void reserve(std::size_t count) {
    if (count > capacity_) growTo(count);
  }
  void swap(EdgeList& other) noexcept {
    std::swap(one_, other.one_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  bool operator==(const EdgeList& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }
  bool operator!=(const EdgeList& other) const { return !(*this == other); }

 private:
  // A capacity of one is the edge held in place; from two on, a pool array.
  bool inPlace() const { return capacity_ <= 1; }

  template <class Iterator>
  void assign(Iterator first, Iterator last) {
    reserve(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) begin()[size_++] = *first;
  }
  void growTo(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("Too many incident edges");
    Edge** grown = &one_;
    if (capacity > 1) grown = static_cast<Edge**>(SmallObjectPool::allocate(capacity * sizeof(Edge*)));
    if (grown != &one_) std::copy(begin(), end(), grown);
    release();
    if (capacity > 1) many_ = grown;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  // Frees the array (the count stays).
  void release() noexcept {
    if (!inPlace()) SmallObjectPool::deallocate(many_, capacity_ * sizeof(Edge*));
  }

  union {
    Edge* one_ = nullptr;  // capacity 0 or 1
    Edge** many_;          // capacity 2 or more
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace qk
