#pragma once
// qk::MemberEdgeMap: a graph's member edges, each with its graph-level values. The edges lie
// in a map of addresses alone (one address a slot). Most edges have no graph-level
// properties (none of a disk graph's has) and share the one empty set: only other values
// are kept, in a second map, which stays empty for such a graph.
//
// As qk::AddressMap: inserting or erasing may move entries, and the map is not
// thread-safe; concurrent readers are.
#include <cstddef>

#include "graph/ActualProperties.h"
#include "graph/AddressMap.h"

namespace qk {

class Edge;

class MemberEdgeMap {
 public:
  // The value of an edge's entry in the map of addresses: nothing.
  struct NoValue {};
  using Keys = AddressMap<Edge, NoValue>;
  // Iterates the member edges (entry.first) in slot order.
  using const_iterator = Keys::const_iterator;

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  std::size_t capacity() const { return keys_.capacity(); }
  std::size_t bucket_count() const { return keys_.bucket_count(); }
  std::size_t count(Edge* edge) const { return keys_.count(edge); }
  const_iterator begin() const { return keys_.begin(); }
  const_iterator end() const { return keys_.end(); }

  // The member's graph-level values; null when the edge is not a member.
  ActualProperties* find(Edge* edge) const {
    if (!keys_.contains(edge)) return nullptr;
    return valuesOf(edge);
  }
  // The graph-level values of a member.
  ActualProperties* valuesOf(Edge* edge) const {
    if (values_.empty()) return ActualProperties::sharedEmpty();
    auto kept = values_.find(edge);
    return kept == values_.end() ? ActualProperties::sharedEmpty() : kept->second;
  }

  // Adds a member that is not one yet, with its values; the caller keeps ownership as it
  // decides (see qk::Graph). On an exception nothing is added.
  void insert(Edge* edge, ActualProperties* values) {
    if (values != ActualProperties::sharedEmpty()) {
      values_.try_emplace(edge, values);
      try {
        keys_.try_emplace(edge);
      } catch (...) {
        values_.erase(edge);
        throw;
      }
      return;
    }
    keys_.try_emplace(edge);
  }
  // Removes a member; answers its values (null when it was none).
  ActualProperties* erase(Edge* edge) {
    if (keys_.erase(edge) == 0) return nullptr;
    if (values_.empty()) return ActualProperties::sharedEmpty();
    auto kept = values_.find(edge);
    if (kept == values_.end()) return ActualProperties::sharedEmpty();
    ActualProperties* values = kept->second;
    values_.erase(kept);
    return values;
  }
  void reserve(std::size_t count) { keys_.reserve(count); }
  // Room for `count` kept values (for edges that have properties) without growing.
  void reserveValues(std::size_t count) { values_.reserve(count); }
  void clear() {
    keys_.clear();
    values_.clear();
  }

  // Adds the `count` items' edges, keyed by keyOf(item) with the values makeValues(item), as
  // qk::AddressMap::insertDistinct does: distinct edges, none a member yet. Edges with values
  // other than the shared empty set need room reserved for them (reserveValues) beforehand;
  // makeValues must not throw.
  template <class Item, class KeyOf, class MakeValues>
  void insertDistinct(Item* items, std::size_t count, KeyOf keyOf, MakeValues makeValues) {
    keys_.insertDistinct(items, count, keyOf, [](Item&) { return NoValue{}; });
    for (std::size_t i = 0; i < count; ++i) {
      ActualProperties* values = makeValues(items[i]);
      if (values != ActualProperties::sharedEmpty()) values_.try_emplace(keyOf(items[i]), values);
    }
  }

  // Calls f(values) for each kept set of values other than the shared empty set.
  template <class F>
  void forEachKeptValues(F f) const {
    for (const auto& kept : values_) f(kept.second);
  }

 private:
  Keys keys_;
  AddressMap<Edge, ActualProperties*> values_;
};

}  // namespace qk
