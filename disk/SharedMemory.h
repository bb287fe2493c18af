#pragma once
// SharedMemory: one opener's mapping of the shared block "Brelvox.QEL", the file of that name
// in <Common AppData>\Brelvox\Shared (the folder is the service's; neither opener creates it).
// Both programs build it; each user (thread) builds its own. The block's fields are read and
// written through SharedBlock.h, by offset under the block's lock, never through base(), so a
// file another account shrank cannot fault a reader.
#include <cstdint>
#include <string>

#include "platform/base/FileDescriptor.h"

// The system's English message for a Windows error number, without its line end
// ("Error N" when there is none).
std::wstring systemErrorText(std::uint32_t code);

class SharedMemory {
 public:
  static constexpr std::size_t blockSize = 10312;

  explicit SharedMemory(std::string name = "Brelvox.QEL");
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  // Unmaps the region and closes the file; the file stays.
  ~SharedMemory();

  // The file is opened without following a link and without blocking, and used only when it
  // is a regular file with one link owned by root, by this process's user or by the folder's
  // owner (anything else fails as access denied). trustedFolder: a descriptor of the block's folder that the caller
  // opened and checked (the service); the file is then opened in it and, by open_or_create,
  // anything else under its name is replaced. Without one the folder is opened by its name.

  // Maps the existing file as it is. False with the system's message when it does not exist
  // or cannot be opened or mapped (a folder that cannot be opened is named: "Cannot open
  // <folder>: <message>"); error is left alone on success.
  bool open(std::wstring& error, int trustedFolder = -1);
  // Creates the file when missing (every account may read and write it: 0666, whatever the
  // umask), sets its size to exactly blockSize (a longer file is cut, a shorter one extended
  // with zeros) and maps it. False with a message otherwise.
  bool open_or_create(std::wstring& error, int trustedFolder = -1);

  // Start of the mapping; null when not mapped.
  void* base() const { return base_; }
  // The open file's descriptor for the block's lock and field access; -1 when not mapped.
  int descriptor() const;
  const std::string& name() const { return name_; }

  // The backing file of a name, in Windows form.
  static std::wstring backingFile(const std::string& name);

 private:
  bool openFile(bool create, int trustedFolder, std::wstring& error);
  bool map(std::wstring& error);
  void release() noexcept;

  std::string name_;
  void* base_ = nullptr;
  FileDescriptor fd_;
};
