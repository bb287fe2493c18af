/*
 * Implements the file times' text form and copying, and defines the class names of the file-system
 * properties. A time is kept as two 32-bit words; writing puts the low word first, and reading
 * strips optional quotes, finds the colon and parses each side.
 */
#include "graph/FileSystemProperties.h"

#include <ostream>
#include <stdexcept>
#include <string_view>

#include "graph/PropertyText.h"

namespace filesy {
namespace {

[[noreturn]] void failWord() { throw std::runtime_error("Failed to read a value of type 'unsigned int'"); }

// The colon between the words. A low word has at most ten digits, so in a long text the
// colon is sought from the eleventh character forward, then from the tenth backward.
std::size_t findColon(std::string_view text) {
  if (text.size() < 12) return text.find(':');
  // With "4294967295:30000000" the colon is at index 10 and this search finds it at once; with
  // "123456789:30000000" it is at index 9, so the backward search finds it.
  std::size_t colon = text.find(':', 10);
  if (colon != std::string::npos) return colon;
  return text.rfind(':', 9);
}

}  // namespace

void FileTime::assign(const qk::Property& source) {
  const auto* typed = dynamic_cast<const FileTime*>(&source);
  // The cast accepts any FileTime, whichever time property it is; a source of another kind leaves
  // the value unchanged without an error.
  if (typed != nullptr && typed != this) copyValue(*typed);
}

void FileTime::writeText(std::ostream& out) const {
  // The low word comes first, so 4294967295 units are written "4294967295:0" and one unit more
  // "0:1".
  qk::writeDecimal(out, static_cast<std::uint64_t>(value.dwLowDateTime));
  out.put(':');
  qk::writeDecimal(out, static_cast<std::uint64_t>(value.dwHighDateTime));
}

void FileTime::readText(std::istream& in, char delimiter) {
  char buffer[qk::stringFieldSize];
  std::string_view text = qk::readFieldInto(in, qk::valueFieldSize, delimiter, buffer);
  // The size test keeps a lone quote from counting as both opening and closing one.
  if (text.size() > 1 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::size_t colon = findColon(text);
  if (colon == std::string::npos) failWord();
  std::uint32_t word = 0;
  if (!qk::parseUInt32(text.substr(0, colon), word)) failWord();
  value.dwLowDateTime = word;
  if (!qk::parseUInt32(text.substr(colon + 1), word)) failWord();
  value.dwHighDateTime = word;
}

QK_PROPERTY_CLASS_NAME(Size, "Size")
QK_PROPERTY_CLASS_NAME(SubtreeSize, "SubtreeSize")
QK_PROPERTY_CLASS_NAME(FileCount, "FileCount")
QK_PROPERTY_CLASS_NAME(AttributeFlags, "AttributeFlags")
QK_PROPERTY_CLASS_NAME(DiskCapacity, "DiskCapacity")
QK_PROPERTY_CLASS_NAME(DiskFreeSpace, "DiskFreeSpace")
QK_PROPERTY_CLASS_NAME(DiskLabel, "DiskLabel")
QK_PROPERTY_CLASS_NAME(FileSystemType, "FileSystemType")
QK_PROPERTY_CLASS_NAME(FullPath, "FullPath")
QK_PROPERTY_CLASS_NAME(CreationTime, "CreationTime")
QK_PROPERTY_CLASS_NAME(ModificationTime, "ModificationTime")
QK_PROPERTY_CLASS_NAME(AccessTime, "AccessTime")
QK_PROPERTY_CLASS_NAME(UpToDate, "UpToDate")

}  // namespace filesy
