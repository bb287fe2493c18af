#pragma once
// qk::ActualProperties: the values of one element, a clone of every prototype of a formal
// set in the same order; a value is reached by the index of its property in that set. The
// values lie in one block (see qk::PropertyList).
//
// A set is not itself a formal set: it has no virtual functions, so each set costs its list
// alone (16 bytes) beside its values, which matters with two sets per folder. A set from
// create() holds its values right after its list, in one allocation of the pool.
//
// Text form (PropertyValueListText): the count, then ,<value> per value, then ,#
// (no line end): 3,Data,50,50,#
// XML form: attribute "PropertyCount" and one child element per value, named by the
// property, holding the value's text.
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "graph/FormalProperties.h"

namespace qk {

class ActualProperties {
 public:
  // Clones every property of the formal set, in order (values start as the prototypes').
  explicit ActualProperties(const FormalProperties& formal);
  ActualProperties(const ActualProperties&) = delete;
  ActualProperties& operator=(const ActualProperties&) = delete;

  // Ends a set from create() or new: deletes it unless it is the shared empty set. A set
  // from create() is ended only so (its values may share its allocation).
  static void release(ActualProperties* values) noexcept;
  struct Release {
    void operator()(ActualProperties* values) const noexcept { release(values); }
  };
  using Owned = std::unique_ptr<ActualProperties, Release>;
  // The values of a new element of the formal set. Every element of a kind without
  // properties (each edge of a disk graph, at two levels) gets the one shared empty set
  // instead of a set of its own; it has nothing to change, and only release() ends it.
  static Owned create(const FormalProperties& formal);
  // That shared empty set.
  static ActualProperties* sharedEmpty();

  std::uint64_t count() const { return properties.size(); }
  // As qk::FormalProperties::indexOf.
  std::uint64_t indexOf(const Property& sample) const { return indexOfExactClass(properties, sample); }

  std::ostream& writeText(std::ostream& out) const;
  void writeXml(TiXmlElement& element) const;

  // Reads `count` values (a count the caller has read, with its own error text), each with
  // a "," delimiter, then the token "#" up to the line end. A count beyond the set's size
  // throws std::logic_error "Property does not exist" when the first missing value is due.
  void readValues(std::istream& in, std::uint64_t count);

  // The first value whose class is exactly the sample's; throws std::logic_error
  // "Property does not exist" when there is none. The set keeps ownership.
  PropertyRef find(const Property& sample) const;

  // The value at `index`, as its known class (no check): its value part, or the object
  // where the class has none (see qk::PropertyList::at).
  template <class P>
  Placed<P>& at(std::uint64_t index) const {
    return properties.at<P>(static_cast<std::size_t>(index));
  }

  // Sets come from the small-object pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  // The values, in the formal set's order; owned by the set.
  PropertyList properties;

 private:
  // An empty set, for create() to fill in its room.
  ActualProperties() = default;
};

}  // namespace qk
