#pragma once
// Files that another account writes into a shared folder: read only when they are what that
// account would have written, and deleted without following links.
//
// The folder's owner is the writing account (the service creates its data folder). A file is
// read only when it is a regular file with one link owned by that account, opened without
// following a link and without blocking (a FIFO planted under the name is never waited on).
#include <string>

enum class OwnedFileRead {
  read,     // content holds the file's bytes
  missing,  // no item of that name
  refused,  // something else under the name: a link, a folder, a FIFO, a device, a file with
            // other links or another owner; left as it is
  failed    // the folder or the file could not be opened or read (the last error says why)
};

// Reads folder\name (Windows-form folder; name is one plain element).
OwnedFileRead readOwnedFile(const std::wstring& folder, const std::wstring& name, std::string& content);

// Takes folder\name away from its writer before reading it: when it is a file readOwnedFile
// would read, it is renamed to takenName (replacing an item left there) and read under that
// name, so a writer that puts a new file under name meanwhile keeps it; the caller deletes
// takenName. Anything else under name is left as it is (refused).
OwnedFileRead takeOwnedFile(const std::wstring& folder, const std::wstring& name, const std::wstring& takenName,
                            std::string& content);

// Deletes folder\name without following a link; a missing item counts as deleted. False with
// the last error set otherwise.
bool removeOwnedFile(const std::wstring& folder, const std::wstring& name);

// Test seam: while set, removeOwnedFile asks the hook first; a non-zero errno it returns is
// the deletion's failure.
void setOwnedFileRemoveHookForTests(int (*hook)(const std::wstring& name));
