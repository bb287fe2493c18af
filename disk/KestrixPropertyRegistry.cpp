/*
 * Builds the catalogue of property prototypes and hands out one process-wide instance through a
 * file-local pointer. The constructor fills the catalogue; create, adopt and destroy change the
 * pointer, and instance only reads it. None of them takes a lock, so the pointer must be set
 * before other threads read it and cleared only after they have finished.
 */
#include "disk/KestrixPropertyRegistry.h"

#include "disk/ProductProperties.h"
#include "graph/Color.h"
#include "graph/FileSystemProperties.h"
#include "graph/NamedProperties.h"
#include "graph/StringProperties.h"

namespace {

KestrixPropertyRegistry* theRegistry = nullptr;

}  // namespace

KestrixPropertyRegistry::KestrixPropertyRegistry() {
  namespace T = qk::PropertyTemplate;
  // Each prototype goes in as a raw pointer that the registry then owns, so it must not be deleted
  // elsewhere.
  registerProperty(new qk::Name);
  registerProperty(new qk::Color);
  registerProperty(new qk::X);
  registerProperty(new qk::Y);
  registerProperty(new qk::Z);
  registerProperty(new qk::Selected);
  registerProperty(new qk::Weight);
  registerProperty(new qk::Visited);
  registerProperty(new qk::String);
  registerProperty(new T::Int);
  registerProperty(new T::UInt);
  registerProperty(new T::Real);
  registerProperty(new T::Bool);
  registerProperty(new T::Pointer);
  registerProperty(new qk::_I1);
  registerProperty(new qk::_I2);
  registerProperty(new qk::_I3);
  registerProperty(new qk::_R1);
  registerProperty(new qk::_R2);
  registerProperty(new qk::_V1);
  registerProperty(new qk::Fading);
  registerProperty(new qk::Unfaded);
  registerProperty(new filesy::AttributeFlags);
  registerProperty(new filesy::DiskCapacity);
  registerProperty(new filesy::DiskFreeSpace);
  registerProperty(new filesy::DiskLabel);
  registerProperty(new filesy::CreationTime);
  registerProperty(new filesy::ModificationTime);
  registerProperty(new filesy::AccessTime);
  registerProperty(new filesy::FileSystemType);
  registerProperty(new filesy::Size);
  registerProperty(new filesy::SubtreeSize);
  registerProperty(new filesy::FileCount);
  registerProperty(new filesy::UpToDate);
  registerProperty(new filesy::FullPath);
  registerProperty(new LayoutIndex);
  registerProperty(new RotationAngle);
  registerProperty(new FlipIndex);
  registerProperty(new SubgraphDepth);
  registerProperty(new NumberOfSiblings);
  registerProperty(new ThresholdMB);
  registerProperty(new Hidden);
  registerProperty(new Priority);
  registerProperty(new LastScanSize);
  registerProperty(new LastScanTime);
}

KestrixPropertyRegistry* KestrixPropertyRegistry::instance() { return theRegistry; }

KestrixPropertyRegistry& KestrixPropertyRegistry::create() {
  if (theRegistry == nullptr) theRegistry = new KestrixPropertyRegistry;
  return *theRegistry;
}

void KestrixPropertyRegistry::adopt(KestrixPropertyRegistry* registry) {
  // Without this check, adopting the current instance would delete it and leave the pointer on
  // freed memory.
  if (registry == theRegistry) return;
  delete theRegistry;
  theRegistry = registry;
}

void KestrixPropertyRegistry::destroy() {
  delete theRegistry;
  // The reset keeps instance() from returning a deleted object and lets a later create() build a
  // new one.
  theRegistry = nullptr;
}
