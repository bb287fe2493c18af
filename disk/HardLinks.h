#pragma once
// HardLinkTable: the files of one drive that have more than one hard link, as the scans read
// them: each file's (device, inode), its size and the folders of the drive holding a link to
// it. A file grown through one link changes only that link's folder on disk (and only that
// folder is reported), so a read that finds such a file's size changed names the folders of
// its other links to be marked for the next update scan. A link outside the drive is never
// known. Folders are paths relative to the drive's root ("a\b"; "" for the root).
//
// Bounded: at most linkLimit links unless set otherwise (a file counts once for each folder
// holding a link to it).
// Past the bound the table lets go of every entry and is overflowed: a read that then finds a
// file with several links asks for the drive to be read whole, once per request, except while
// a run reads the drive whole (HardLinkRun). A whole run of an overflowed table fills it
// again.
//
// Thread-safe: every member takes the table's mutex.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "disk/FolderScan.h"

class HardLinkTable {
 public:
  // Measured: about 40 bytes a link where folders hold many such files, about 260 where each
  // folder (a path of 50 characters) holds one: a full table takes 4 to 26 MB.
  static constexpr std::size_t linkLimit = 100000;
  // The table's bound (linkLimit until set); a lower one takes effect at the next read.
  void setLinkLimit(std::size_t limit);
  std::size_t currentLinkLimit() const;

  struct Outcome {
    bool passedBound = false;  // this read made the table overflow
    bool readWhole = false;    // the drive is to be read whole (asked now for the first time)
  };

  // Takes what a complete read of `folder` found: its files with several links. Appends to
  // `changed` the other folders of each known file whose size differs from the one recorded.
  Outcome noteFolder(std::wstring_view folder, const std::vector<FolderScan::LinkedFile>& files,
                     std::vector<std::wstring>& changed);
  // Forgets the links of a folder that is no longer there.
  void forgetFolder(std::wstring_view folder);

  // Run bracket of a scan (HardLinkRun): a run is a whole read when asked so or when the
  // table asked for one; a whole read of an overflowed table starts it again empty.
  void startRun(bool wholeRead);
  void endRun();

  bool overflowed() const;
  std::size_t links() const;

  // The table as text lines: "folder\t<path>" lines, then "file\t<device>\t<inode>\t<size>\t
  // <folder numbers, comma-separated, in the order of the folder lines>". The overflowed state
  // and a pending request are the caller's to keep (state, restoreState).
  void write(std::ostream& out) const;
  // Adds one line written by write; false when it is malformed (the table is then left as
  // it was before that line). endReading ends a run of lines.
  bool readLine(std::string_view line);
  void endReading();
  // "<overflowed> <whole read asked>" as two digits 0 or 1, and back; false when malformed.
  std::string state() const;
  bool restoreState(std::string_view text);
  void clear();

 private:
  struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileKey& other) const { return device == other.device && inode == other.inode; }
    bool operator<(const FileKey& other) const {
      return device != other.device ? device < other.device : inode < other.inode;
    }
  };
  struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept;
  };
  struct FileEntry {
    std::uint64_t size = 0;
    std::vector<std::uint32_t> folders;  // slots
  };
  struct FolderEntry {
    const std::string* path = nullptr;  // UTF-8, the key of slots_; null for a free slot
    std::vector<FileKey> files;         // sorted, unique
  };

  void clearLocked();
  std::uint32_t slotFor(const std::string& path);
  void releaseSlot(std::uint32_t slot);
  void unlink(const FileKey& key, std::uint32_t slot);
  bool askWholeRead();

  mutable std::mutex mutex_;
  std::unordered_map<FileKey, FileEntry, FileKeyHash> files_;
  std::vector<FolderEntry> folders_;
  std::vector<std::uint32_t> freeSlots_;
  std::unordered_map<std::string, std::uint32_t> slots_;
  std::size_t links_ = 0;
  std::size_t limit_ = linkLimit;
  bool overflowed_ = false;
  bool wholeAsked_ = false;  // a whole read was asked and has not started
  bool wholeRun_ = false;    // the running scan reads the drive whole
  std::vector<std::uint32_t> readSlots_;  // while reading lines: folder numbers to slots
};

// The table's run bracket for one scan of its drive.
class HardLinkRun {
 public:
  HardLinkRun(HardLinkTable& table, bool wholeRead) : table_(table) { table_.startRun(wholeRead); }
  ~HardLinkRun() { table_.endRun(); }
  HardLinkRun(const HardLinkRun&) = delete;
  HardLinkRun& operator=(const HardLinkRun&) = delete;

 private:
  HardLinkTable& table_;
};
