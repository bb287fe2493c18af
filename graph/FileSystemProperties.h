#pragma once
// The file-system properties (namespace filesy): what describes a drive or a folder.
// Each takes its text form from its value class; assign() takes values only from the class
// itself and its subclasses (a Size never takes the value of a SubtreeSize).
//
// A folder carries UpToDate twice, at neighbouring positions of its formal set: the first
// says its own listing matches the disk, the second that the sizes below it are current.
// indexOf finds the first; the second is that index plus one.
#include <string>

#include "graph/PropertyTemplate.h"
#include "graph/StringProperties.h"
#include "platform/base/Types.h"

namespace filesy {

// The value part of FileTime: what a block of values holds for it.
struct FileTimeValue {
  FILETIME get() const { return value; }
  void set(FILETIME newValue) { value = newValue; }
  void copyValue(const FileTimeValue& source) { value = source.value; }

  FILETIME value{0, 0};
};

// Abstract base of the time properties: a Windows file time (100 ns units since 1601),
// written as "<low word>:<high word>" in decimal (0:0 when new).
class FileTime : public qk::Property, public FileTimeValue {
 public:
  using ValuePart = FileTimeValue;

  qk::Property* clone() const override = 0;
  void assign(const qk::Property& source) override;
  void writeText(std::ostream& out) const override;
  // Reads "<low>:<high>", optionally in double quotes; each word a whole unsigned 32-bit
  // decimal. A malformed word throws std::runtime_error "Failed to read a value of type
  // 'unsigned int'" (a low word already read stays).
  void readText(std::istream& in, char delimiter) override;

 protected:
  FileTime() = default;
  FileTime(const FileTime&) = default;
};

#define FILESY_PROPERTY(Class, Base)                          \
  class Class : public qk::NamedProperty<Class, Base> {       \
   public:                                                    \
    static const std::string& className();                    \
  }

// Bytes of a folder's own files.
FILESY_PROPERTY(Size, qk::SizeInBytes);
// Bytes of everything below a folder.
FILESY_PROPERTY(SubtreeSize, qk::SizeInBytes);
// Number of a folder's own files.
FILESY_PROPERTY(FileCount, qk::PropertyTemplate::Int);
// The Windows attribute bits of a folder.
FILESY_PROPERTY(AttributeFlags, qk::PropertyTemplate::UInt);
FILESY_PROPERTY(DiskCapacity, qk::SizeInBytes);
FILESY_PROPERTY(DiskFreeSpace, qk::SizeInBytes);
FILESY_PROPERTY(DiskLabel, qk::String);
FILESY_PROPERTY(FileSystemType, qk::String);
// A folder's full path, kept in memory only (written as an empty field).
FILESY_PROPERTY(FullPath, qk::TempString);
FILESY_PROPERTY(CreationTime, FileTime);
FILESY_PROPERTY(ModificationTime, FileTime);
FILESY_PROPERTY(AccessTime, FileTime);
// The up-to-date flags of a folder; worker threads write them while others read.
FILESY_PROPERTY(UpToDate, qk::PropertyTemplate::AtomicBool);

#undef FILESY_PROPERTY

}  // namespace filesy
