/*
 * Stores a set's values either as separate objects behind a growing pointer array or packed into
 * one block, and switches between the two. Cloning asks the source for its layout, copies each
 * value to its offset and then tags layout_ as placed; appending or removing turns a packed list
 * back into separate objects. The tag bits in layout_ decide how data_ is read and freed, so the
 * two fields must change together. PropertyRef at the end sends each operation to the object or,
 * for a bare value part, to its class table.
 */
#include "graph/PropertyList.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>

#include "graph/SmallObjectPool.h"

namespace qk {
namespace {

// The answer of cloneLayout for a list with a class that cannot be placed.
const PropertyLayout unplaceable{};

// The shared layout of the given classes and sizes, made on first use. Layouts are few (one
// per kind of set), so a list searched under a lock serves.
const PropertyLayout* internLayout(PropertyLayout&& wanted) {
  // Comparing table pointers is enough, since each class has one table. The vector may move its
  // unique_ptrs as it grows, but the layouts stay put, so lists can keep their addresses without
  // the lock.
  static std::mutex mutex;
  static auto* const layouts = new std::vector<std::unique_ptr<PropertyLayout>>();
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& layout : *layouts)
    if (layout->classes == wanted.classes) return layout.get();
  layouts->push_back(std::make_unique<PropertyLayout>(std::move(wanted)));
  return layouts->back().get();
}

// Copies the source's values into `block` at the layout's offsets; on an exception the
// copies made are destroyed.
void placeClones(const PropertyLayout& layout, const PropertyList& source, char* block) {
  // Counts the finished copies only: if the third copy throws, made is 2 and entries 1 and 0 are
  // destroyed.
  std::size_t made = 0;
  try {
    for (; made < source.size(); ++made) layout.classes[made]->copy(block + layout.offsets[made], source[made].slot());
  } catch (...) {
    while (made > 0) {
      --made;
      layout.classes[made]->destroy(block + layout.offsets[made]);
    }
    throw;
  }
}

}  // namespace

PropertyList::PropertyList(PropertyList&& source) noexcept { swap(source); }

PropertyList& PropertyList::operator=(PropertyList&& source) noexcept {
  // The temporary takes the source's values first, so moving a list onto itself keeps them; the
  // old values end with the temporary.
  PropertyList(std::move(source)).swap(*this);
  return *this;
}

PropertyList::~PropertyList() { clear(); }

void PropertyList::swap(PropertyList& other) noexcept {
  // Values stay out of the other list's room; a list's room stays its own.
  leaveRoom();
  other.leaveRoom();
  std::swap(data_, other.data_);
  const std::uintptr_t mine = layout_.load(std::memory_order_relaxed);
  const std::uintptr_t theirs = other.layout_.load(std::memory_order_relaxed);
  // The layout and placedTag travel with data_, while each list keeps its own roomTag, which
  // describes the storage behind that object.
  layout_.store((theirs & ~roomTag) | (mine & roomTag), std::memory_order_relaxed);
  other.layout_.store((mine & ~roomTag) | (theirs & roomTag), std::memory_order_relaxed);
}

void PropertyList::clear() {
  const std::size_t count = size();
  if (isPlaced()) {
    const PropertyLayout* layout = placedLayout(layout_.load(std::memory_order_relaxed));
    // Values must be destroyed before noteRoomSize() runs, because the room's first word is part
    // of their storage.
    for (std::size_t i = 0; i < count; ++i) layout->classes[i]->destroy(static_cast<char*>(data_) + layout->offsets[i]);
    if (hasRoom() && data_ == room())
      noteRoomSize(layout->bytes);
    else
      SmallObjectPool::deallocate(data_, layout->bytes);
  } else if (data_ != nullptr) {
    for (std::size_t i = 0; i < count; ++i) delete slots()[i];
    SmallObjectPool::deallocate(data_, sizeof(ArrayHeader) + capacity() * sizeof(Property*));
  }
  data_ = nullptr;
  setLayout(0);
}

void PropertyList::growTo(std::size_t capacity) {
  // ArrayHeader keeps both counts in 32 bits.
  if (capacity > UINT32_MAX) throw std::length_error("Too many properties");
  const std::size_t count = size();
  void* grown = SmallObjectPool::allocate(sizeof(ArrayHeader) + capacity * sizeof(Property*));
  auto* grownSlots = reinterpret_cast<Property**>(static_cast<char*>(grown) + sizeof(ArrayHeader));
  for (std::size_t i = 0; i < count; ++i) grownSlots[i] = slots()[i];
  // The old block's size comes from its own header, so it is freed before data_ points to the new
  // one. Only pointers were copied; the objects stay where they are.
  if (data_ != nullptr) SmallObjectPool::deallocate(data_, sizeof(ArrayHeader) + this->capacity() * sizeof(Property*));
  data_ = grown;
  *header() = {static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(capacity)};
}

void PropertyList::reserve(std::size_t count) {
  if (!isPlaced() && count > capacity()) growTo(count);
}

void PropertyList::push_back(Property* value) {
  if (isPlaced()) unplace();
  const std::size_t count = size();
  // Growing comes before the value is stored, so a failed allocation leaves the value with the
  // caller. A new list gets 4 slots, then 8, 16 and so on.
  if (count == capacity()) growTo(count == 0 ? 4 : 2 * count);
  slots()[count] = value;
  ++header()->size;
  // Drops the cached clone layout, which no longer matches the sequence of classes.
  setLayout(0);
}

// The list must not be empty: the count is lowered unchecked.
void PropertyList::pop_back() {
  if (isPlaced()) unplace();
  --header()->size;
  setLayout(0);
}

void PropertyList::unplace() {
  // All clones are made before clear(), so an exception leaves the placed values untouched.
  PropertyList separate;
  separate.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) {
    std::unique_ptr<Property> copy((*this)[i]->clone());
    separate.push_back(copy.get());
    copy.release();
  }
  clear();
  data_ = separate.data_;
  // Keeps the destructor of separate from freeing the array just taken over.
  separate.data_ = nullptr;
}

void PropertyList::leaveRoom() {
  if (!isPlaced() || !hasRoom() || data_ != room()) return;
  const PropertyLayout* layout = placedLayout(layout_.load(std::memory_order_relaxed));
  char* block = static_cast<char*>(SmallObjectPool::allocate(layout->bytes));
  try {
    placeClones(*layout, *this, block);
  } catch (...) {
    SmallObjectPool::deallocate(block, layout->bytes);
    throw;
  }
  // Destroys the originals and notes the room's size; the layout is shared and outlives this.
  clear();
  data_ = block;
  setLayout(reinterpret_cast<std::uintptr_t>(layout) | placedTag);
}

std::size_t PropertyList::roomBytes() const {
  if (!hasRoom()) return 0;
  // While values occupy the room its first word is theirs, so the size comes from the layout
  // instead of the noted word.
  if (isPlaced() && data_ == room()) return placedLayout(layout_.load(std::memory_order_relaxed))->bytes;
  std::size_t bytes = 0;
  std::memcpy(&bytes, room(), sizeof bytes);
  return bytes;
}

std::size_t PropertyList::roomBytesFor(const PropertyList& source) {
  const PropertyLayout* layout = source.cloneLayout();
  return layout == nullptr || source.empty() ? 0 : layout->bytes;
}

void PropertyList::cloneIntoRoom(const PropertyList& source) {
  // Not checked for null: the caller must have had a nonzero roomBytesFor() for this source.
  const PropertyLayout* layout = source.cloneLayout();
  placeClones(*layout, source, room());
  data_ = room();
  layout_.store(reinterpret_cast<std::uintptr_t>(layout) | placedTag | roomTag, std::memory_order_relaxed);
}

const PropertyLayout* PropertyList::cloneLayout() const {
  // Pairs with the release stores below, so a thread that sees the pointer also sees the finished
  // layout. Threads computing it at once get the same shared layout and store equal values.
  const std::uintptr_t known = layout_.load(std::memory_order_acquire);
  if ((known & placedTag) != 0) return placedLayout(known);
  if ((known & ~roomTag) != 0) {
    const auto* layout = reinterpret_cast<const PropertyLayout*>(known & ~roomTag);
    return layout != &unplaceable ? layout : nullptr;
  }
  PropertyLayout wanted;
  for (std::size_t i = 0; i < size(); ++i) {
    const PlacedClass* placed = slots()[i]->placedClass();
    if (placed == nullptr) {
      // Caches the refusal too, so later clones need not ask every class again.
      setLayout(reinterpret_cast<std::uintptr_t>(&unplaceable), std::memory_order_release);
      return nullptr;
    }
    wanted.classes.push_back(placed);
  }
  // The widest alignments first, so that the values pack without gaps; the order of the
  // entries stays that of the list.
  wanted.offsets.resize(wanted.classes.size());
  // Sizes 4, 8 and 1, each aligned to its size, get offsets 8, 0 and 12; the 13 bytes used are
  // then rounded up to 16.
  for (std::size_t alignment = 8; alignment > 0; alignment /= 2) {
    for (std::size_t i = 0; i < wanted.classes.size(); ++i) {
      const PlacedClass* placed = wanted.classes[i];
      if (placed->alignment != alignment) continue;
      wanted.offsets[i] = static_cast<std::uint32_t>(wanted.bytes);
      wanted.bytes += placed->size;
    }
  }
  wanted.bytes = (wanted.bytes + 7) / 8 * 8;
  const PropertyLayout* layout = internLayout(std::move(wanted));
  setLayout(reinterpret_cast<std::uintptr_t>(layout), std::memory_order_release);
  return layout;
}

void PropertyList::cloneFrom(const PropertyList& source) {
  // The source must be another list, since the values here are destroyed before it is read.
  clear();
  const PropertyLayout* layout = source.cloneLayout();
  if (layout == nullptr || source.empty()) {
    reserve(source.size());
    for (const PropertyRef value : source) {
      // The unique_ptr owns the clone until push_back() has succeeded.
      std::unique_ptr<Property> copy(value->clone());
      push_back(copy.get());
      copy.release();
    }
    return;
  }
  // The room serves values of its own size only: that size is what ends it.
  const std::size_t roomSize = roomBytes();
  // Without a room the size is 0, which no layout with values has, so a block is allocated.
  const bool inRoom = roomSize == layout->bytes;
  char* block = inRoom ? room() : static_cast<char*>(SmallObjectPool::allocate(layout->bytes));
  try {
    placeClones(*layout, source, block);
  } catch (...) {
    // The failed copies may have overwritten the size noted in the room's first word, so it is
    // written again.
    if (inRoom)
      noteRoomSize(roomSize);
    else
      SmallObjectPool::deallocate(block, layout->bytes);
    throw;
  }
  data_ = block;
  setLayout(reinterpret_cast<std::uintptr_t>(layout) | placedTag);
}

Property* PropertyRef::clone() const { return object_ != nullptr ? object_->clone() : placed_->clone(value_); }

void PropertyRef::assign(const Property& source) const {
  if (object_ != nullptr) object_->assign(source);
  else placed_->assign(value_, source);
}

void PropertyRef::assign(const PropertyRef& source) const {
  if (source.object_ != nullptr) {
    assign(*source.object_);
    return;
  }
  // A bare value part is no Property, which assign() needs for its class test, so a temporary
  // object is built from it.
  std::unique_ptr<Property> copy(source.clone());
  assign(*copy);
}

void PropertyRef::writeText(std::ostream& out) const {
  if (object_ != nullptr) object_->writeText(out);
  else placed_->writeText(value_, out);
}

void PropertyRef::readText(std::istream& in, char delimiter) const {
  if (object_ != nullptr) object_->readText(in, delimiter);
  else placed_->readText(value_, in, delimiter);
}

void PropertyRef::readXml(const TiXmlElement& element) const {
  const TiXmlNode* child = element.FirstChild();
  if (child == nullptr || child->ToText() == nullptr) return;
  std::istringstream in(child->ValueStr());
  readText(in, ',');
}

void PropertyRef::writeXml(TiXmlElement& element) const {
  std::ostringstream out;
  writeText(out);
  // The element takes ownership of the linked text node.
  element.LinkEndChild(new TiXmlText(out.str()));
}

}  // namespace qk
