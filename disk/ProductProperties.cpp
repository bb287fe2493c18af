/*
 * Gives each product property class its name as text.
 */
#include "disk/ProductProperties.h"

// Formal sets are rebuilt from names stored in the cache, so a changed string would not match
// existing caches.
QK_PROPERTY_CLASS_NAME(LayoutIndex, "LayoutIndex")
QK_PROPERTY_CLASS_NAME(RotationAngle, "RotationAngle")
QK_PROPERTY_CLASS_NAME(FlipIndex, "FlipIndex")
QK_PROPERTY_CLASS_NAME(SubgraphDepth, "SubgraphDepth")
QK_PROPERTY_CLASS_NAME(NumberOfSiblings, "NumberOfSiblings")
QK_PROPERTY_CLASS_NAME(ThresholdMB, "ThresholdMB")
QK_PROPERTY_CLASS_NAME(Priority, "Priority")
QK_PROPERTY_CLASS_NAME(Hidden, "Hidden")
QK_PROPERTY_CLASS_NAME(LastScanSize, "LastScanSize")
QK_PROPERTY_CLASS_NAME(LastScanTime, "LastScanTime")
