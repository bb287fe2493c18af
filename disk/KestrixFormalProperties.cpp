/*
 * Resolves a property name to a prototype through a table of the product's classes, with the base
 * class as fallback.
 */
#include "disk/KestrixFormalProperties.h"

#include <iterator>

#include "disk/ProductProperties.h"

namespace {

const qk::PrototypeEntry productNames[] = {
    qk::prototypeEntry<LayoutIndex>(),   qk::prototypeEntry<RotationAngle>(),
    qk::prototypeEntry<FlipIndex>(),     qk::prototypeEntry<SubgraphDepth>(),
    qk::prototypeEntry<NumberOfSiblings>(), qk::prototypeEntry<ThresholdMB>(),
    qk::prototypeEntry<Priority>(),      qk::prototypeEntry<Hidden>(),
    qk::prototypeEntry<LastScanSize>(),  qk::prototypeEntry<LastScanTime>(),
};

}  // namespace

void KestrixFormalProperties::addPropertyByName(const std::string& name) {
  // The base class is asked only when the table has no match, so a product name wins over an equal
  // inherited one.
  if (!addPrototypeByName(name, productNames, std::size(productNames)))
    filesy::FormalProperties::addPropertyByName(name);
}
