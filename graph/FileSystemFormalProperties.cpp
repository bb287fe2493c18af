/*
 * Resolves a property name among the file-system classes first and passes any other name on to the
 * graph library's lookup.
 */
#include "graph/FileSystemFormalProperties.h"

#include <iterator>

#include "graph/FileSystemProperties.h"

namespace filesy {
namespace {

const qk::PrototypeEntry fileSystemNames[] = {
    qk::prototypeEntry<AttributeFlags>(), qk::prototypeEntry<DiskCapacity>(),
    qk::prototypeEntry<DiskFreeSpace>(),  qk::prototypeEntry<DiskLabel>(),
    qk::prototypeEntry<CreationTime>(),   qk::prototypeEntry<ModificationTime>(),
    qk::prototypeEntry<AccessTime>(),     qk::prototypeEntry<FileSystemType>(),
    qk::prototypeEntry<Size>(),           qk::prototypeEntry<SubtreeSize>(),
    qk::prototypeEntry<UpToDate>(),       qk::prototypeEntry<FileCount>(),
    qk::prototypeEntry<FullPath>(),
};

}  // namespace

void FormalProperties::addPropertyByName(const std::string& name) {
  // A match has already added its property, so the base runs only on a miss; calling it regardless
  // would throw for a name such as "FullPath".
  if (!addPrototypeByName(name, fileSystemNames, std::size(fileSystemNames)))
    qk::FormalProperties::addPropertyByName(name);
}

}  // namespace filesy
