#pragma once
// qk::PropertyList: the owned, ordered values of a property set.
//
// A list holds its values in one of two ways. Built entry by entry (formal sets), it keeps
// one pool object per value behind an array of pointers. Built by cloneFrom (actual sets),
// it places every value in one block, at the offsets of a PropertyLayout shared by all the
// lists cloned from the same sequence of classes: one allocation per set instead of one per
// value, and no pointer per value. A class with a value part (qk::PlacedClass) is placed as
// that part alone, without the object's table pointer; the others as complete objects.
// Entries are reached through qk::PropertyRef, which carries out the generic operations
// either way, and typed through at<P>(), which answers the value part (or the object).
//
// Thread safety: as a standard container; in addition several threads may clone from one
// list at the same time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "graph/Property.h"

namespace qk {

// Where the values of one sequence of property classes lie in a block: one offset per
// entry, each aligned for its class; the block's size is a multiple of 8. Layouts are
// shared and live until the process ends.
struct PropertyLayout {
  std::vector<const PlacedClass*> classes;
  std::vector<std::uint32_t> offsets;
  std::size_t bytes = 0;
};

// One entry of a PropertyList: a complete object, or a value part placed in a block with
// the table of its class. Used like a pointer to the property (ref->writeText(out)); it
// stays valid while the list is unchanged.
class PropertyRef {
 public:
  // No entry (a null pointer's counterpart).
  PropertyRef() = default;
  explicit PropertyRef(Property* object) : object_(object) {}
  PropertyRef(const PlacedClass* placed, void* value) : placed_(placed), value_(value) {}

  const PropertyRef* operator->() const { return this; }
  explicit operator bool() const { return object_ != nullptr || value_ != nullptr; }
  // The same entry.
  bool operator==(const PropertyRef& other) const { return object_ == other.object_ && value_ == other.value_; }
  bool operator!=(const PropertyRef& other) const { return !(*this == other); }
  const PropertyRef& operator*() const { return *this; }

  // The complete object; null for a placed value part.
  Property* object() const { return object_; }
  // The exact class.
  const std::type_info& type() const { return object_ != nullptr ? typeid(*object_) : *placed_->type; }
  // An object of the exact class: the entry itself, or its class's prototype (for its
  // names and class tests, never its value).
  const Property& classObject() const { return object_ != nullptr ? *object_ : *placed_->prototype; }
  const PlacedClass* placedClass() const { return object_ != nullptr ? object_->placedClass() : placed_; }
  // The slot a block copies: the object, or the value part.
  const void* slot() const { return object_ != nullptr ? object_->placedClass()->slotOf(*object_) : value_; }

  // The operations of qk::Property, with the same meaning.
  Property* clone() const;
  void assign(const Property& source) const;
  void assign(const PropertyRef& source) const;
  void writeText(std::ostream& out) const;
  void readText(std::istream& in, char delimiter) const;
  void readXml(const TiXmlElement& element) const;
  void writeXml(TiXmlElement& element) const;
  const std::string& name() const { return classObject().name(); }
  const std::string& valueTypeName() const { return classObject().valueTypeName(); }
  const std::string& typeName() const { return classObject().typeName(); }
  bool isSystem() const { return classObject().isSystem(); }

  // The entry as class P (or a subclass of it), as dynamic_cast answers; null otherwise
  // (and for no entry). A value of exactly class P is settled by one type comparison.
  template <class P>
  Placed<P>* as() const {
    if (object_ != nullptr) {
      if (typeid(*object_) == typeid(P)) return static_cast<P*>(object_);
      return dynamic_cast<P*>(object_);
    }
    if (value_ == nullptr) return nullptr;
    if constexpr (!std::is_void_v<typename P::ValuePart>)
      if (*placed_->type == typeid(P)) return static_cast<Placed<P>*>(value_);
    if (dynamic_cast<const P*>(placed_->prototype) == nullptr) return nullptr;
    if constexpr (std::is_void_v<typename P::ValuePart>) return static_cast<P*>(placed_->object(value_));
    else return static_cast<Placed<P>*>(value_);
  }

 private:
  Property* object_ = nullptr;
  const PlacedClass* placed_ = nullptr;
  void* value_ = nullptr;
};

class PropertyList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PropertyRef;
    using difference_type = std::ptrdiff_t;
    using pointer = const PropertyRef*;
    using reference = PropertyRef;

    const_iterator(const PropertyList* list, std::size_t index) : list_(list), index_(index) {}
    PropertyRef operator*() const { return (*list_)[index_]; }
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
  PropertyRef operator[](std::size_t index) const {
    const std::uintptr_t layout = layout_.load(std::memory_order_relaxed);
    if ((layout & placedTag) != 0) {
      const PropertyLayout* placed = placedLayout(layout);
      const PlacedClass* entry = placed->classes[index];
      void* slot = static_cast<char*>(data_) + placed->offsets[index];
      if (entry->whole) return PropertyRef(entry->object(slot));
      return PropertyRef(entry, slot);
    }
    return PropertyRef(slots()[index]);
  }
  PropertyRef front() const { return (*this)[0]; }
  PropertyRef back() const { return (*this)[size() - 1]; }

  // The value at `index` as its known class P (no check): the value part, or the object
  // where P has none.
  template <class P>
  Placed<P>& at(std::size_t index) const {
    const std::uintptr_t layout = layout_.load(std::memory_order_relaxed);
    if ((layout & placedTag) != 0) {
      const PropertyLayout* placed = placedLayout(layout);
      void* slot = static_cast<char*>(data_) + placed->offsets[index];
      // A whole object starts with its qk::Property (see placed::Whole).
      if constexpr (std::is_void_v<typename P::ValuePart>) return *static_cast<P*>(static_cast<Property*>(slot));
      else return *static_cast<Placed<P>*>(slot);
    }
    return *static_cast<P*>(slots()[index]);
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Asks the processor for the values' first bytes ahead of a read: a walk over many sets
  // reads each where it lies on the heap.
  void prefetch() const { __builtin_prefetch(data_); }

  // Appends a value, which the list owns once the call returns (on an exception the caller
  // still does). Placed values first move to objects of their own.
  void push_back(Property* value);
  // Hands the last value over to the caller (the list no longer destroys it), as a vector
  // of pointers does. Placed values first move to objects of their own.
  void pop_back();
  void reserve(std::size_t count);
  // Destroys the values.
  void clear();
  // Exchanges the values; values that lie in a list's room first move to a block of their
  // own (an allocation that, failing, ends the process, as moves of a list may not throw).
  void swap(PropertyList& other) noexcept;

  // Replaces the values by clones of the source's, placed in one block when every class of
  // the source can be placed; otherwise one object per value. A list with a room places
  // them there when they fit.
  void cloneFrom(const PropertyList& source);

  // A room: storage right after the list object, made with it and ended with it, that
  // holds the list's placed values instead of a block of their own (qk::ActualProperties
  // makes a set and its values as one allocation). The list keeps the room's size while
  // its values live elsewhere: after they moved to objects of their own, or to a block of
  // their own when the list was swapped or moved (values never leave their list's room).
  //
  // The bytes a room needs for clones of the source's values; 0 when they cannot be placed
  // or there are none.
  static std::size_t roomBytesFor(const PropertyList& source);
  // On an empty list without a room: clones the source's values into the room of
  // roomBytesFor(source) bytes (> 0) that follows this list object, which becomes the
  // list's room. On an exception the list is still empty and has no room.
  void cloneIntoRoom(const PropertyList& source);
  // The size of the list's room; 0 for a list without one.
  std::size_t roomBytes() const;

 private:
  // The low bit of layout_ marks a list whose values lie in one block; the next bit a list
  // with a room, for the list's whole life (it never moves with the values).
  static constexpr std::uintptr_t placedTag = 1;
  static constexpr std::uintptr_t roomTag = 2;
  static constexpr std::uintptr_t tags = placedTag | roomTag;
  // The counts in front of a pointer array.
  struct ArrayHeader {
    std::uint32_t size;
    std::uint32_t capacity;
  };

  static const PropertyLayout* placedLayout(std::uintptr_t layout) {
    return reinterpret_cast<const PropertyLayout*>(layout & ~tags);
  }
  bool isPlaced() const { return (layout_.load(std::memory_order_relaxed) & placedTag) != 0; }
  bool hasRoom() const { return (layout_.load(std::memory_order_relaxed) & roomTag) != 0; }
  char* room() const { return reinterpret_cast<char*>(const_cast<PropertyList*>(this)) + sizeof(PropertyList); }
  // Sets layout_ to `layout`, keeping the room mark.
  void setLayout(std::uintptr_t layout, std::memory_order order = std::memory_order_relaxed) const {
    layout_.store(layout | (layout_.load(std::memory_order_relaxed) & roomTag), order);
  }
  // Placed values in the room move to a block of their own.
  void leaveRoom();
  // Keeps the room's size in its first word while the values live elsewhere.
  void noteRoomSize(std::size_t bytes) { std::memcpy(room(), &bytes, sizeof bytes); }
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
  // (or 0); either with roomTag for a list with a room, whose size the room's first word
  // holds while the values live elsewhere. A set takes two words, which matters with two
  // sets per folder.
  mutable std::atomic<std::uintptr_t> layout_{0};
};

}  // namespace qk
