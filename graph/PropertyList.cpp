#include "graph/PropertyList.h"

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "graph/SmallObjectPool.h"

namespace qk {
namespace {

// The answer of cloneLayout for a list with a class that cannot be placed.
const PropertyLayout unplaceable{};

// The shared layout of the given classes and sizes, made on first use. Layouts are few (one
// per kind of set), so a list searched under a lock serves.
const PropertyLayout* internLayout(PropertyLayout&& wanted) {
  static std::mutex mutex;
  static auto* const layouts = new std::vector<std::unique_ptr<PropertyLayout>>();
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& layout : *layouts)
    if (layout->types == wanted.types) return layout.get();
  layouts->push_back(std::make_unique<PropertyLayout>(std::move(wanted)));
  return layouts->back().get();
}

}  // namespace

PropertyList::PropertyList(PropertyList&& source) noexcept { swap(source); }

PropertyList& PropertyList::operator=(PropertyList&& source) noexcept {
  PropertyList(std::move(source)).swap(*this);
  return *this;
}

PropertyList::~PropertyList() { clear(); }

void PropertyList::swap(PropertyList& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  const PropertyLayout* layout = layout_.load(std::memory_order_relaxed);
  layout_.store(other.layout_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  other.layout_.store(layout, std::memory_order_relaxed);
}

void PropertyList::clear() {
  if (capacity_ == placed) {
    for (std::size_t i = 0; i < size_; ++i) placedAt(i)->~Property();
    SmallObjectPool::deallocate(data_, layout_.load(std::memory_order_relaxed)->bytes);
  } else {
    for (std::size_t i = 0; i < size_; ++i) delete static_cast<Property**>(data_)[i];
    SmallObjectPool::deallocate(data_, capacity_ * sizeof(Property*));
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  layout_.store(nullptr, std::memory_order_relaxed);
}

void PropertyList::growTo(std::size_t capacity) {
  if (capacity >= placed) throw std::length_error("Too many properties");
  auto* grown = static_cast<Property**>(SmallObjectPool::allocate(capacity * sizeof(Property*)));
  for (std::size_t i = 0; i < size_; ++i) grown[i] = static_cast<Property**>(data_)[i];
  SmallObjectPool::deallocate(data_, capacity_ * sizeof(Property*));
  data_ = grown;
  capacity_ = static_cast<std::uint32_t>(capacity);
}

void PropertyList::reserve(std::size_t count) {
  if (capacity_ != placed && count > capacity_) growTo(count);
}

void PropertyList::push_back(Property* value) {
  if (capacity_ == placed) unplace();
  if (size_ == capacity_) growTo(capacity_ == 0 ? 4 : 2 * static_cast<std::size_t>(capacity_));
  static_cast<Property**>(data_)[size_++] = value;
  layout_.store(nullptr, std::memory_order_relaxed);
}

void PropertyList::pop_back() {
  if (capacity_ == placed) unplace();
  --size_;
  layout_.store(nullptr, std::memory_order_relaxed);
}

void PropertyList::unplace() {
  PropertyList separate;
  separate.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) {
    std::unique_ptr<Property> copy(placedAt(i)->clone());
    separate.push_back(copy.get());
    copy.release();
  }
  swap(separate);
}

const PropertyLayout* PropertyList::cloneLayout() const {
  if (capacity_ == placed) return layout_.load(std::memory_order_relaxed);
  if (const PropertyLayout* known = layout_.load(std::memory_order_acquire))
    return known != &unplaceable ? known : nullptr;
  PropertyLayout wanted;
  for (const Property* value : *this) {
    std::size_t bytes = value->placedSize();
    if (bytes == 0) {
      layout_.store(&unplaceable, std::memory_order_release);
      return nullptr;
    }
    wanted.types.push_back(&typeid(*value));
    wanted.offsets.push_back(static_cast<std::uint32_t>(wanted.bytes));
    wanted.bytes += bytes;
  }
  const PropertyLayout* layout = internLayout(std::move(wanted));
  layout_.store(layout, std::memory_order_release);
  return layout;
}

void PropertyList::cloneFrom(const PropertyList& source) {
  clear();
  const PropertyLayout* layout = source.cloneLayout();
  if (layout == nullptr || source.empty()) {
    reserve(source.size());
    for (const Property* value : source) {
      std::unique_ptr<Property> copy(value->clone());
      push_back(copy.get());
      copy.release();
    }
    return;
  }
  char* block = static_cast<char*>(SmallObjectPool::allocate(layout->bytes));
  std::size_t made = 0;
  try {
    for (; made < source.size(); ++made) source[made]->cloneInto(block + layout->offsets[made]);
  } catch (...) {
    while (made > 0) reinterpret_cast<Property*>(block + layout->offsets[--made])->~Property();
    SmallObjectPool::deallocate(block, layout->bytes);
    throw;
  }
  data_ = block;
  size_ = static_cast<std::uint32_t>(made);
  capacity_ = placed;
  layout_.store(layout, std::memory_order_relaxed);
}

}  // namespace qk
