// The shared block as both programs read it: the input is the block file, of any length and
// with any lock word, counts, letters, flags and ignore list, as another account may leave it.
// The GUI's listener steps and settings page and the service's tick read it; what they take
// must be what the readers promise (0..26 letters 'A'..'Z', an ignore list of at most 1023
// units without a zero), and no step may wait on a planted lock word.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <string>

#include "FuzzSupport.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "platform/base/FileDescriptor.h"
#include "service/IgnorePatterns.h"
#include "service/SharedMemoryWriter.h"

namespace {

const char* const blockName = "Brelvox.QEL";
int folder = -1;

void checkLetters(const std::wstring& letters, int count, const char* who) {
  if (count < 0 || count > 26 || letters.size() > static_cast<std::size_t>(count))
    fuzzFailure(who, "count " + std::to_string(count) + ", letters " + std::to_string(letters.size()));
  for (const wchar_t letter : letters)
    if (letter < L'A' || letter > L'Z') fuzzFailure(who, "a letter outside A..Z");
}

void checkList(const std::optional<std::wstring>& list) {
  if (!list) return;
  if (list->size() > 1023) fuzzFailure("the ignore list is longer than the block allows");
  if (list->find(L'\0') != std::wstring::npos) fuzzFailure("the ignore list holds a zero");
  if (!ignoreListFault(*list).empty()) fuzzFailure("an ignore list the rules refuse was taken");
}

// The block file holds exactly the input.
bool plant(const std::uint8_t* data, std::size_t size) {
  const FileDescriptor fd(::openat(folder, blockName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd.get(), data + done, size - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done == size;
}

// Every step must end at once: no one else holds the lock, so a planted lock word is taken over.
BlockLockWait soon() { return BlockLockWait::until(std::chrono::steady_clock::now() + std::chrono::seconds(5)); }

void guiSide(SharedMemory& memory) {
  const std::atomic<bool> stop{false};
  const ServiceStatus status = readServiceStatus(memory, soon());
  if (!status.held) fuzzFailure("the settings page did not get the lock");
  if (status.changedDriveCount < 0 || status.changedDriveCount > 26) fuzzFailure("settings page count");
  const AnnouncedDrives drives = takeAnnouncedDrives(memory, stop);
  if (!drives.held) fuzzFailure("the listener did not get the lock");
  checkLetters(drives.letters, drives.listening ? drives.count : 26, "announced letters");
  finishBatch(memory, stop, drives.count);
  const AnnouncedDrives after = takeAnnouncedDrives(memory, stop);
  checkLetters(after.letters, after.listening ? after.count : 26, "letters after the batch");
  stillListening(memory, stop);
}

void serviceSide(SharedMemory& memory) {
  SharedBlockSection block(memory, soon());
  if (!block.held()) fuzzFailure("the service did not get the lock");
  const ServiceTick tick = readServiceTick(block);
  if (tick.changedDriveCount < 0 || tick.changedDriveCount > 26) fuzzFailure("the tick's count");
  const std::optional<std::wstring> list = takeIgnoreList(block);
  checkList(list);
  if (list) {
    setIgnorePatterns(*list);
    isIgnored(L"C:\\Users\\" + std::wstring(40, L'A') + L"B\\x.txt", L"C:\\ProgramData");
  }
  announceDrive(block, L'C');
}

char scratch[] = "/tmp/fuzz_shared_block.XXXXXX";

void removeScratch() {
  ::unlinkat(folder, blockName, 0);
  ::rmdir(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::mkdtemp(scratch) == nullptr) fuzzFailure("no scratch folder");
  folder = ::open(scratch, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) fuzzFailure("the scratch folder cannot be opened");
  std::atexit(&removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int side = 0; side < 2; ++side) {
    if (!plant(data, size)) fuzzFailure("the block file cannot be written");
    SharedMemory memory(blockName);
    std::wstring error;
    if (!memory.open(error, folder)) return 0;  // an empty file cannot be mapped
    if (side == 0)
      guiSide(memory);
    else
      serviceSide(memory);
  }
  return 0;
}
