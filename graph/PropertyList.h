#pragma once
// qk::PropertyList: the owned, ordered values of a property set.
//
// A list holds its values in one of two ways. Built entry by entry (formal sets), it keeps
// one pool object per value behind an array of pointers. Built by cloneFrom (actual sets),
// it places every value in one block, at the offsets of a PropertyLayout shared by all the
// lists cloned from the same sequence of classes: one allocation per set instead of one per
// value, and no pointer per value. Either way an entry is a complete qk::Property object
// that stays at its address until the list changes, so callers see no difference.
//
// Thread safety: as a standard container; in addition several threads may clone from one
// list at the same time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <typeinfo>
#include <vector>

#include "graph/Property.h"

namespace qk {

// Where the values of one sequence of property classes lie in a block: one offset per
// entry, every offset a multiple of 8. Layouts are shared and live until the process ends.
struct PropertyLayout {
  std::vector<const std::type_info*> types;
  std::vector<std::uint32_t> offsets;
  std::size_t bytes = 0;
};

class PropertyList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Property*;
    using difference_type = std::ptrdiff_t;
    using pointer = Property* const*;
    using reference = Property*;

    const_iterator(const PropertyList* list, std::size_t index) : list_(list), index_(index) {}
    Property* operator*() const { return (*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const PropertyList* list_;
    std::size_t index_;
  };
  using iterator = const_iterator;

  PropertyList() = default;
  PropertyList(PropertyList&& source) noexcept;
  PropertyList& operator=(PropertyList&& source) noexcept;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;
  // Destroys the values.
  ~PropertyList();

  std::size_t size() const {
    const std::uintptr_t layout = layout_.load(std::memory_order_relaxed);
    if ((layout & placedTag) != 0) return placedLayout(layout)->offsets.size();
    return data_ != nullptr ? header()->size : 0;
  }
  bool empty() const { return size() == 0; }
  Property* operator[](std::size_t index) const {
    const std::uintptr_t layout = layout_.load(std::memory_order_relaxed);
    if ((layout & placedTag) != 0)
      return reinterpret_cast<Property*>(static_cast<char*>(data_) + placedLayout(layout)->offsets[index]);
    return slots()[index];
  }
  Property* front() const { return (*this)[0]; }
  Property* back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Appends a value, which the list owns once the call returns (on an exception the caller
  // still does). Placed values first move to objects of their own.
  void push_back(Property* value);
  // Hands the last value over to the caller (the list no longer destroys it), as a vector
  // of pointers does. Placed values first move to objects of their own.
  void pop_back();
  void reserve(std::size_t count);
  // Destroys the values.
  void clear();
  void swap(PropertyList& other) noexcept;

  // Replaces the values by clones of the source's, placed in one block when every class of
  // the source can be placed; otherwise one object per value.
  void cloneFrom(const PropertyList& source);

 private:
  // The low bit of layout_ marks a list whose values lie in one block.
  static constexpr std::uintptr_t placedTag = 1;
  // The counts in front of a pointer array.
  struct ArrayHeader {
    std::uint32_t size;
    std::uint32_t capacity;
  };

  static const PropertyLayout* placedLayout(std::uintptr_t layout) {
    return reinterpret_cast<const PropertyLayout*>(layout & ~placedTag);
  }
  bool isPlaced() const { return (layout_.load(std::memory_order_relaxed) & placedTag) != 0; }
  ArrayHeader* header() const { return static_cast<ArrayHeader*>(data_); }
  Property** slots() const { return reinterpret_cast<Property**>(static_cast<char*>(data_) + sizeof(ArrayHeader)); }
  std::size_t capacity() const { return data_ != nullptr ? header()->capacity : 0; }
  // The layout of clones of this list (computed once, kept until the list changes); null
  // when some class cannot be placed.
  const PropertyLayout* cloneLayout() const;
  // Moves placed values to objects of their own.
  void unplace();
  void growTo(std::size_t capacity);

  // Null for an empty list; else the block of placed values, or an ArrayHeader followed by
  // the pointer array.
  void* data_ = nullptr;
  // For placed values their layout with placedTag; otherwise the cached layout of clones
  // (or 0). A set takes two words, which matters with two sets per folder.
  mutable std::atomic<std::uintptr_t> layout_{0};
};

}  // namespace qk
