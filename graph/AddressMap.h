#pragma once
// qk::AddressMap: a graph's member map, from an element's address to what the graph keeps
// for it. Open addressing with linear probing in Robin Hood order (an entry never lies
// farther from its home slot than the entries it passed) over one array of (address, value)
// slots, a null address marking a free slot, so a look-up reads the slots themselves.
//
// The array is sized to the count, not to a power of two: at most 7/8 of it is used, it
// grows by half, and reserve(n) takes about n * 8/7 slots. A loaded graph of a million
// folders keeps 1.14 million slots, where a power-of-two table just past its step keeps
// 2.1 million. The array comes from qk::LargeBlockAllocator (huge pages for a large graph).
//
// Inserting or erasing may move entries: no iterator or reference into the map is kept
// across either. The map is not thread-safe; concurrent readers are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "graph/LargeBlockAllocator.h"
#include "graph/RecordChunks.h"

namespace qk {

// An entry of an AddressMap: the key and its value. An empty value class takes no room, so
// a map of keys alone has slots of one address.
template <class Key, class Value>
struct AddressEntry {
  AddressEntry(Key* key, Value&& value) : first(key), second(std::move(value)) {}
  Key* const first;
  [[no_unique_address]] Value second;
};

template <class Key, class Value>
class AddressMap {
 public:
  using key_type = Key*;
  using mapped_type = Value;
  using value_type = AddressEntry<Key, Value>;
  using size_type = std::size_t;

  template <class Entry>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = AddressMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;

    Iterator() = default;
    // An iterator over mutable entries converts to one over constant entries.
    template <class Other, class = std::enable_if_t<!std::is_same_v<Other, Entry>>>
    Iterator(const Iterator<Other>& other) : at_(other.at_), end_(other.end_) {}

    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    Iterator& operator++() {
      ++at_;
      skipFree();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    template <class Other>
    bool operator==(const Iterator<Other>& other) const { return at_ == other.at_; }
    template <class Other>
    bool operator!=(const Iterator<Other>& other) const { return at_ != other.at_; }

   private:
    friend class AddressMap;
    template <class>
    friend class Iterator;
    Iterator(Entry* at, Entry* end) : at_(at), end_(end) {}
    void skipFree() {
      while (at_ != end_ && at_->first == nullptr) ++at_;
    }
    Entry* at_ = nullptr;
    Entry* end_ = nullptr;
  };
  using iterator = Iterator<value_type>;
  using const_iterator = Iterator<const value_type>;

  AddressMap() = default;
  AddressMap(const AddressMap&) = delete;
  AddressMap& operator=(const AddressMap&) = delete;
  AddressMap(AddressMap&& other) noexcept { swap(other); }
  AddressMap& operator=(AddressMap&& other) noexcept {
    if (this != &other) {
      release();
      swap(other);
    }
    return *this;
  }
  ~AddressMap() { release(); }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The slots of the array (the name of the standard maps' figure).
  size_type bucket_count() const { return capacity_; }
  size_type capacity() const { return capacity_; }

  iterator begin() { return first<value_type>(slots_); }
  iterator end() { return iterator(slots_ + capacity_, slots_ + capacity_); }
  const_iterator begin() const { return first<const value_type>(slots_); }
  const_iterator end() const { return const_iterator(slots_ + capacity_, slots_ + capacity_); }

  iterator find(Key* key) { return iteratorAt(lookup(key)); }
  const_iterator find(Key* key) const { return iteratorAt(lookup(key)); }
  size_type count(Key* key) const { return lookup(key) == capacity_ ? 0 : 1; }
  bool contains(Key* key) const { return count(key) != 0; }
  Value& at(Key* key) {
    const size_type slot = lookup(key);
    if (slot == capacity_) throw std::out_of_range("AddressMap::at: no such key");
    return slots_[slot].second;
  }
  const Value& at(Key* key) const { return const_cast<AddressMap*>(this)->at(key); }

  // Inserts (key, Value(args...)) when the key is not there; the key must not be null.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(Key* key, Args&&... args) {
    size_type slot = lookup(key);
    if (slot != capacity_) return {iteratorAt(slot), false};
    Value value(std::forward<Args>(args)...);
    if (size_ + 1 > limit_) grow(size_ + 1);
    slot = place(key, std::move(value));
    return {iteratorAt(slot), true};
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(Key* key, Args&&... args) {
    return try_emplace(key, std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert(const std::pair<Key*, Value>& entry) { return try_emplace(entry.first, entry.second); }

  void erase(const_iterator position) { eraseSlot(static_cast<size_type>(position.at_ - slots_)); }
  void erase(iterator position) { eraseSlot(static_cast<size_type>(position.at_ - slots_)); }
  size_type erase(Key* key) {
    const size_type slot = lookup(key);
    if (slot == capacity_) return 0;
    eraseSlot(slot);
    return 1;
  }

  // Inserts an entry for each of the `count` items, keyed by keyOf(item) with the value
  // makeValue(item), leaving the map as inserting them one by one in that order would: the
  // keys must be distinct, not null and not in the map. makeValue must not throw; for many
  // items into an empty map it is called on the reader's threads (once for each item).
  template <class Item, class KeyOf, class MakeValue>
  void insertDistinct(Item* items, size_type count, KeyOf keyOf, MakeValue makeValue) {
    reserve(size_ + count);
    if (size_ == 0 && count >= recordChunking.minimumRecords && recordChunkThreads() > 1) {
      placeInShares(items, count, keyOf, makeValue);
      return;
    }
    // The homes are random in the array: each is fetched a few keys ahead of its placing.
    constexpr size_type ahead = 16;
    for (size_type i = 0; i < count && i < ahead; ++i) prefetch(keyOf(items[i]));
    for (size_type i = 0; i < count; ++i) {
      if (i + ahead < count) prefetch(keyOf(items[i + ahead]));
      place(keyOf(items[i]), makeValue(items[i]));
    }
  }

  // The index of the slot holding `value`, a value of this map.
  size_type slotOf(const Value& value) const {
    return static_cast<size_type>(reinterpret_cast<const char*>(&value) - reinterpret_cast<const char*>(&slots_->second)) /
           sizeof(Slot);
  }

  // Calls f(key, value) for each entry in the slots [begin, end) of the array, in slot order.
  template <class F>
  void forEachInSlots(size_type begin, size_type end, F f) {
    for (size_type slot = begin; slot < end && slot < capacity_; ++slot)
      if (slots_[slot].first != nullptr) f(slots_[slot].first, slots_[slot].second);
  }
  template <class F>
  void forEachInSlots(size_type begin, size_type end, F f) const {
    for (size_type slot = begin; slot < end && slot < capacity_; ++slot)
      if (slots_[slot].first != nullptr) f(slots_[slot].first, static_cast<const Value&>(slots_[slot].second));
  }

  // Room for `count` entries without growing.
  void reserve(size_type count) {
    if (count > limit_) grow(count);
  }
  // Frees every entry and the array.
  void clear() { release(); }
  void swap(AddressMap& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
    std::swap(limit_, other.limit_);
  }
  // Starts reading the key's home slot into the cache, for a look-up that follows soon.
  void prefetch(Key* key) const {
    if (capacity_ != 0) __builtin_prefetch(slots_ + home(key));
  }

 private:
  using Slot = value_type;
  using Allocator = LargeBlockAllocator<Slot>;

  // The home slot: the address's bits spread by a Fibonacci multiplication, then scaled to
  // the array's size by a wide multiplication instead of a division.
  size_type home(const Key* key) const {
    const std::uint64_t spread = (reinterpret_cast<std::uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_type>((static_cast<unsigned __int128>(spread) * capacity_) >> 64);
  }
  size_type next(size_type slot) const { return slot + 1 == capacity_ ? 0 : slot + 1; }
  // How far the entry in `slot` lies past its home.
  size_type distance(size_type slot) const {
    const size_type from = home(slots_[slot].first);
    return slot >= from ? slot - from : slot + capacity_ - from;
  }

  template <class Entry>
  Iterator<Entry> first(Slot* slots) const {
    Iterator<Entry> it(slots, slots + capacity_);
    it.skipFree();
    return it;
  }
  iterator iteratorAt(size_type slot) { return iterator(slots_ + slot, slots_ + capacity_); }
  const_iterator iteratorAt(size_type slot) const { return const_iterator(slots_ + slot, slots_ + capacity_); }

  // The key's slot, or capacity_ when it is not there. A search ends at a free slot or at
  // an entry nearer its home than the key would be.
  size_type lookup(const Key* key) const {
    if (size_ == 0) return capacity_;
    size_type slot = home(key);
    for (size_type travelled = 0;; ++travelled) {
      const Key* there = slots_[slot].first;
      if (there == key) return slot;
      if (there == nullptr || distance(slot) < travelled) return capacity_;
      slot = next(slot);
    }
  }

  // Puts a new key in Robin Hood order: at the first slot whose entry is nearer its home
  // than the key would be (or free), after shifting the run from there to the next free
  // slot by one. Answers the key's slot.
  size_type place(Key* key, Value&& value) {
    size_type slot = home(key);
    for (size_type travelled = 0; slots_[slot].first != nullptr && distance(slot) >= travelled; ++travelled)
      slot = next(slot);
    size_type free = slot;
    while (slots_[free].first != nullptr) free = next(free);
    while (free != slot) {
      const size_type before = free == 0 ? capacity_ - 1 : free - 1;
      move(before, free);
      free = before;
    }
    slots_[slot].~Slot();
    new (slots_ + slot) Slot(key, std::move(value));
    ++size_;
    return slot;
  }

  // insertDistinct into an empty map on the reader's threads. One by one, the entries end
  // up in home order and, among equal homes, in item order, each at its home or just after
  // the entry before it. So each thread inserts the items whose homes lie in its share of
  // the slots, one by one, as if the map were its share alone followed by slots of its own
  // (its overflow): the share then holds what it would hold with no entries of earlier
  // shares running into it. The overflows are then inserted one by one in share order, each
  // in its order, moving the next share's entries on as one-by-one insertion would (the
  // last share's overflow wraps round to the array's start).
  template <class Item, class KeyOf, class MakeValue>
  void placeInShares(Item* items, size_type count, KeyOf keyOf, MakeValue makeValue) {
    const size_type parts = recordChunkThreads();
    const size_type share = (capacity_ + parts - 1) / parts;
    std::vector<std::vector<Slot>> overflows(parts);
    runParts(parts, [&](size_type part) {
      const size_type begin = std::min(capacity_, part * share), end = std::min(capacity_, begin + share);
      std::vector<Slot>& overflow = overflows[part];
      auto slotAt = [&](size_type slot) -> Slot& {
        if (slot < end) return slots_[slot];
        while (slot - end >= overflow.size()) overflow.emplace_back(nullptr, Value());
        return overflow[slot - end];
      };
      constexpr size_type ahead = 16;
      for (size_type i = 0; i < count; ++i) {
        if (i + ahead < count) {
          const size_type later = home(keyOf(items[i + ahead]));
          if (later >= begin && later < end) __builtin_prefetch(slots_ + later);
        }
        Key* key = keyOf(items[i]);
        const size_type at = home(key);
        if (at < begin || at >= end) continue;
        // As place(), without wrapping round: every entry here has its home in the share.
        size_type slot = at;
        for (size_type travelled = 0; slotAt(slot).first != nullptr && slot - home(slotAt(slot).first) >= travelled;
             ++travelled)
          ++slot;
        size_type free = slot;
        while (slotAt(free).first != nullptr) ++free;
        for (; free != slot; --free) {
          Slot& to = slotAt(free);
          moveEntry(slotAt(free - 1), to);
        }
        reset(slotAt(slot), key, makeValue(items[i]));
      }
    });
    // The map was empty: every item is in it once the overflows are placed.
    for (std::vector<Slot>& overflow : overflows)
      for (Slot& entry : overflow)
        if (entry.first != nullptr) place(entry.first, std::move(entry.second));
    size_ = count;
  }

  // Moves the entry in `from` into the free slot `to`, leaving `from` free.
  void move(size_type from, size_type to) { moveEntry(slots_[from], slots_[to]); }
  void makeFree(size_type slot) { reset(slots_[slot], nullptr, Value()); }
  static void moveEntry(Slot& from, Slot& to) {
    reset(to, from.first, std::move(from.second));
    reset(from, nullptr, Value());
  }
  static void reset(Slot& slot, Key* key, Value&& value) {
    slot.~Slot();
    new (&slot) Slot(key, std::move(value));
  }

  // Removes the entry and pulls the entries after it one slot back, as long as they lie
  // past their homes, so no search meets a gap before its key.
  void eraseSlot(size_type slot) {
    makeFree(slot);
    --size_;
    for (size_type after = next(slot); slots_[after].first != nullptr && distance(after) != 0; after = next(after)) {
      move(after, slot);
      slot = after;
    }
  }

  // A new array for at least `count` entries, at least half again the old size; every
  // entry is placed anew.
  void grow(size_type count) {
    size_type wanted = count + count / 7 + 1;
    if (wanted < capacity_ + capacity_ / 2) wanted = capacity_ + capacity_ / 2;
    if (wanted < 8) wanted = 8;
    Slot* slots = Allocator().allocate(wanted);
    // A large array's pages are made resident on the reader's threads, a range each: each
    // page's first touch costs more than the slots written in it.
    runInRanges(wanted, [slots](size_type begin, size_type end) {
      for (size_type i = begin; i < end; ++i) new (slots + i) Slot(nullptr, Value());
    });
    Slot* oldSlots = slots_;
    const size_type oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = wanted;
    limit_ = wanted - wanted / 8;
    size_ = 0;
    for (size_type i = 0; i < oldCapacity; ++i) {
      if (oldSlots[i].first != nullptr) place(oldSlots[i].first, std::move(oldSlots[i].second));
      oldSlots[i].~Slot();
    }
    if (oldSlots != nullptr) Allocator().deallocate(oldSlots, oldCapacity);
  }

  void release() noexcept {
    if (slots_ == nullptr) return;
    for (size_type i = 0; i < capacity_; ++i) slots_[i].~Slot();
    Allocator().deallocate(slots_, capacity_);
    slots_ = nullptr;
    capacity_ = size_ = limit_ = 0;
  }

  Slot* slots_ = nullptr;
  size_type capacity_ = 0;
  size_type size_ = 0;
  size_type limit_ = 0;  // the most entries before the array grows
};

}  // namespace qk
