#pragma once
// TakenChanges: what the change intake took from the service, kept durably in the account's
// own data folder until a saved cache holds it, and the service's publication numbers the
// account took per drive.
//
// Each taken batch is written, before the service's change file is removed, to a file of its
// own, "kept_<n>.txt" beside the cache (written aside, synced, renamed into place): the drive
// letter, the service's number of the batch ("-" when none), then the batch in the change-file
// form. A save of the cache removes the files whose marks it holds, once the cache has been
// renamed into place durably; the next start applies the files still there, so a GUI killed
// after taking a batch loses nothing. "numbers.txt" beside the cache holds, per drive, the
// number of the last batch the account took ("C 17"); it is written with each save.
//
// Every GUI takes from one channel: a drive whose published number is more than one past the
// account's own (or below it: the count started again), or whose numbering file is missing or
// refused while the service runs, is read whole, since another GUI took batches meanwhile.
//
// The listener's thread, the start-up load and the save (main thread) use it; a mutex guards
// its state. Without a folder (a store that never loaded a cache) nothing is kept.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "disk/ChangeFile.h"

class TakenChanges {
 public:
  // Where the account stands with a drive's numbers.
  enum class Standing {
    fresh,  // read from nothing in this run: the first number seen is taken as it stands
    known,  // the number of the last batch taken (or of the last whole read)
    stale   // a cached drive without a number: the first number seen reads the drive whole
  };

  // A batch kept by an earlier run, as read back.
  struct Kept {
    std::string name;    // the file's name in the data folder
    wchar_t letter = 0;  // 0: the file could not be read (every drive is read whole)
    std::optional<std::uint64_t> number;
    std::vector<ChangeFileRecord> records;
    bool malformed = false;  // the records past a fault are lost: the drive is read whole
  };

  // What a save holds: the batches whose marks the space has and the numbers as they stood.
  struct Held {
    std::vector<std::string> names;
    std::string numbers;  // the text of "numbers.txt"
  };

  // The data folder (host path) the files live in; empty: nothing is kept.
  void setFolder(const std::string& hostFolder);

  // At start, before the cache's drives are bound: every drive becomes stale, then each drive
  // "numbers.txt" names becomes known. A damaged file is logged and leaves them stale.
  void loadNumbers();
  // A drive read from nothing (a new disk, the initial scan).
  void setFresh(wchar_t letter);
  void setAllFresh();
  // A kept batch applied at start: its number becomes the drive's.
  void setKnown(wchar_t letter, std::uint64_t number);
  Standing standing(wchar_t letter) const;

  // The batches kept by earlier runs, oldest first; new batches are named after them.
  std::vector<Kept> readKept();

  // An observation of the drive's published number (nullopt: the numbering file is missing,
  // refused or unreadable); taking: this GUI is taking the batch of that number. True when the
  // drive must be read whole. A missing file counts only while the service runs, and once
  // until the file is seen again.
  bool observe(wchar_t letter, std::optional<std::uint64_t> published, bool taking, bool serviceRunning);

  // Writes a batch durably under a new name before its change file goes; the name, or empty
  // when nothing could be kept (no folder, a failed write: logged once).
  std::string keep(wchar_t letter, std::optional<std::uint64_t> number, const std::string& batch);
  // The batch's marks are in the graph: the next save may remove its file.
  void applied(const std::string& name);

  Held hold() const;
  // After the cache holding `held` has been renamed into place durably: writes the numbers into
  // the cache's folder (host path), then removes the held batches. False, with the batches
  // kept, when the numbers could not be written.
  bool saved(const Held& held, const std::string& cacheFolder);

 private:
  struct Drive {
    Standing standing = Standing::fresh;
    std::uint64_t number = 0;
    bool missingSeen = false;
  };
  static std::size_t slot(wchar_t letter);

  mutable std::mutex mutex_;
  std::string folder_;
  std::array<Drive, 27> drives_{};  // A to Z, then one for anything else
  std::vector<std::string> applied_;
  std::uint64_t next_ = 1;
  bool keepFailureLogged_ = false;
};

// The text of a kept batch file: the letter, the number ("-" for none), the batch.
std::string keptBatchText(wchar_t letter, std::optional<std::uint64_t> number, const std::string& batch);
// Reads a kept batch file's text into kept (all but its name); false when the head is damaged.
bool parseKeptBatch(const std::string& text, TakenChanges::Kept& kept);
