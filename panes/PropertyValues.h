#pragma once
// Checked access to a disk graph's values by the disk store's position table, for the panes
// that show them.
#include <cstddef>
#include <stdexcept>

#include "disk/GlobalData.h"
#include "graph/ActualProperties.h"

// The value of class P at the store's position `entry` in the set; std::logic_error
// "Property does not exist" when there is no set or the set has no value there.
template <class P>
qk::Placed<P>& checkedValue(const GlobalData& store, qk::ActualProperties* values,
                            PropertySchema::PropertyIndexEntry entry) {
  const std::uint64_t index = store.schema().propertyIndex[entry];
  if (values == nullptr || index >= values->count()) throw std::logic_error("Property does not exist");
  return values->at<P>(index);
}
