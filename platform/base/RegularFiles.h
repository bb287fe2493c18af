#pragma once
// The programs' own files (cache, hives, drive assignment, service status): read without
// ever waiting on what stands under the name, and replaced durably.
//
// Reading: the file is opened without blocking (a FIFO planted under the name is never waited
// on) and, when links are not to be followed, with O_NOFOLLOW; anything but a regular file is
// refused.
//
// Writing aside and renaming: the temporary file is created exclusively without following a
// link (a stale one is removed first), synced before the rename, and the folder is synced
// after it, so that after a power cut the name holds either the old or the new content.
#include <sys/types.h>

#include <string>

enum class RegularFileOpen {
  opened,      // a regular file; the descriptor is valid
  missing,     // no item of that name
  notRegular,  // a FIFO, folder, device or socket, or a link where links are not followed
  failed       // another failure; errno says why
};

// Opens hostPath for reading (O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, plus O_NOFOLLOW
// unless followLink). The descriptor (the caller closes it), or -1 with the outcome set.
int openRegularFile(const std::string& hostPath, bool followLink, RegularFileOpen& outcome);

// Reads the whole regular file; the outcome as openRegularFile's, `failed` with errno set
// when a read fails.
RegularFileOpen readRegularFile(const std::string& hostPath, bool followLink, std::string& content);

// Removes a stale temporary of that name (without following a link) and creates it afresh,
// exclusively and without following a link, for writing with the given mode (set exactly,
// whatever the umask). -1 with errno set.
int createTemporaryFile(const std::string& hostPath, mode_t mode);
// The same for a name relative to an open folder (AT_FDCWD for the working folder).
int createTemporaryFileAt(int folder, const std::string& name, mode_t mode);

// Flushes the written file to the disk (fsync). False with errno set.
bool syncFile(int fd, const std::string& hostPath);

// Renames the synced temporary file over the target and syncs the target's folder. False
// with errno set when the rename fails; a folder that cannot be synced leaves the rename
// done (true).
bool renameDurably(const std::string& temporary, const std::string& target);
// The same for names relative to an open folder; the hook sees "." as the folder of a bare name.
bool renameDurablyAt(int folder, const std::string& temporary, const std::string& target);

// The whole write aside: the bytes into a fresh temporary (createTemporaryFile), synced,
// renamed durably over the target. On failure the temporary is removed and the target left
// as it was; false with errno set.
bool replaceFileDurably(const std::string& target, const std::string& temporary, const std::string& bytes,
                        mode_t mode);

// The file a path stands for: the end of its chain of symbolic links (it need not exist), so
// that a linked file is replaced where it lives and the link stays. False with errno ELOOP
// for a loop or ENAMETOOLONG.
bool resolveLinkChain(const std::string& path, std::string& target);

// The file a save replaces: the end of path's chain of links, as resolveLinkChain. A link is
// written through only when it ends at a regular file (or at nothing yet): a link whose end is
// a FIFO, a device, a folder or a socket gives false with errno EINVAL, and that end is never
// replaced. A path that is no link is its own target, whatever stands there.
bool resolveSaveTarget(const std::string& path, std::string& target);

// Test seam: while set, the hook sees every sync and rename these functions make, in order:
// ("file", path), ("rename", target), ("folder", folder path).
void setDurableWriteHookForTests(void (*hook)(const char* what, const std::string& path));

// Test seam: while not 0, syncFile fails with this errno (as fsync does on a full or failing
// disk) without syncing.
void setSyncFailureForTests(int error);
