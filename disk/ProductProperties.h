#pragma once
// The product's own property classes: six graph-level values that keep each disk
// diagram's view state in the cache, and four folder values for rescans and hiding.
// Each keeps the text form of its value class; assign() takes values only from the class
// itself and its subclasses (a Priority never takes the value of a plain Int).
#include <string>

#include "graph/FileSystemProperties.h"
#include "graph/PropertyTemplate.h"

#define KESTRIX_PRODUCT_PROPERTY(Class, Base, Initial)        \
  class Class : public qk::NamedProperty<Class, Base> {       \
   public:                                                    \
    Class() { value = Initial; }                              \
    static const std::string& className();                    \
  }

// Graph level: the diagram's layout (1 hierarchical, 2 radial, 3 force-directed).
KESTRIX_PRODUCT_PROPERTY(LayoutIndex, qk::PropertyTemplate::Int, 0);
// Graph level: the diagram's rotation in degrees.
KESTRIX_PRODUCT_PROPERTY(RotationAngle, qk::PropertyTemplate::Int, 0);
// Graph level: the diagram's flip state.
KESTRIX_PRODUCT_PROPERTY(FlipIndex, qk::PropertyTemplate::Int, 0);
// Graph level: depth of the folders shown.
KESTRIX_PRODUCT_PROPERTY(SubgraphDepth, qk::PropertyTemplate::Int, 2);
// Graph level: subfolders shown per folder.
KESTRIX_PRODUCT_PROPERTY(NumberOfSiblings, qk::PropertyTemplate::Int, 5);
// Graph level: size threshold of the shown folders in MB.
KESTRIX_PRODUCT_PROPERTY(ThresholdMB, qk::PropertyTemplate::Int, 10);
// Folder: rescan priority.
KESTRIX_PRODUCT_PROPERTY(Priority, qk::PropertyTemplate::Int, 0);
// Folder: hidden from the diagram.
KESTRIX_PRODUCT_PROPERTY(Hidden, qk::PropertyTemplate::Bool, false);

#undef KESTRIX_PRODUCT_PROPERTY

// Folder: own size at the scan of reference.
class LastScanSize : public qk::NamedProperty<LastScanSize, qk::SizeInBytes> {
 public:
  static const std::string& className();
};

// Folder: time of the scan of reference (0:0 when new).
class LastScanTime : public qk::NamedProperty<LastScanTime, filesy::FileTime> {
 public:
  static const std::string& className();
};
