#pragma once
// The service's folders in the system root and the files it keeps there. The folders are
// reached level by level from the system root without following links, missing levels made
// (0755; the data folder 0777 without the sticky bit, because every user's GUI deletes the
// change files in it); a level is used only when it is a folder owned by root or by the system
// root's owner that no one else may write (the data folder excepted). A level of the service's
// own user with another mode (made by a GUI run as root, under another umask) is brought to its
// mode each time it is opened, the service's start included.
//
// A change file is read only when it is a regular file of the service's user with one link,
// opened relative to the folder without following a link and without blocking. It is written
// aside, as "<name>.new" created afresh (0644, exclusively, never through a link), synced and
// renamed over the name, the folder synced after, so the name never holds a partial file.
// Anything else under the name is never read or written: a folder stays, anything else (file of
// another user or with more links, link, FIFO, socket, device) is removed.
#include <string>

#include "platform/base/FileDescriptor.h"

// An open folder of the service: its descriptor and its path in Windows form.
class ServiceFolder {
 public:
  ServiceFolder() = default;

  int descriptor() const { return fd_.get(); }
  const std::wstring& path() const { return path_; }
  bool isOpen() const { return fd_.valid(); }
  // The host path of the folder last asked for, whether or not it opened.
  const std::string& hostPath() const { return hostPath_; }
  // Why the last open failed, for the console: the reason, preceded by the level at fault (host
  // form) when that is not the folder itself; empty after a success.
  std::string failure() const;

  // <common app data>\Brelvox\Kestrix\Service, made when missing. False with a reason.
  bool openDataFolder(std::wstring& why);
  // <common app data>\Brelvox\Shared (the shared block's folder), made when missing.
  bool openSharedFolder(std::wstring& why);
  // <common app data>\Brelvox\Kestrix (the data folder's parent, which only the service's
  // user may write), made when missing.
  bool openProgramFolder(std::wstring& why);

 private:
  bool openLevels(const char* const* levels, std::size_t count, std::wstring& why);
  // Records the level at fault and the reason; why becomes "<level, Windows form>: <reason>".
  bool refuse(std::wstring& why, const std::wstring& path, const std::string& level, const std::string& reason);

  FileDescriptor fd_;
  std::wstring path_;
  std::string hostPath_;
  std::string levelAtFault_;
  std::string reason_;
};

// The data folder's path in Windows form, whether or not it exists.
std::wstring serviceDataFolderPath();

enum class ServiceFileRead {
  read,     // content holds the bytes
  missing,  // nothing of that name
  folder,   // a folder has the name; left alone
  removed,  // something that is not the service's file had the name; it was removed
  failed    // the file could not be opened, read or removed (why says so)
};
ServiceFileRead readServiceFile(const ServiceFolder& folder, const std::string& name, std::string& content,
                                std::wstring& why);

enum class ServiceFileWrite {
  written,  // the file holds exactly the bytes
  folder,     // a folder has the name; nothing written
  notOpened,  // the file could not be made or opened (why says so)
  failed      // the write or the close failed (why says so)
};
// Replaces the file durably; removedForeign is set when something else had the name first.
ServiceFileWrite writeServiceFile(const ServiceFolder& folder, const std::string& name, const std::string& bytes,
                                  bool& removedForeign, std::wstring& why);

// Deletes the name without following a link; a missing item counts as deleted.
bool removeServiceFile(const ServiceFolder& folder, const std::string& name, std::wstring& why);

// Test seam: while set, writes of change files fail with this errno after opening.
void setServiceFileWriteFailureForTests(int error);
