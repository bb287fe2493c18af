#pragma once
// The MD5 checksum of a file's contents, for confirming duplicates.
#include <cstdint>
#include <string>

// The digest of folder path + "\" + name (a root's path already ends in "\"; the doubled
// separator is accepted) as 32 lower-case hexadecimal digits. Empty when the file cannot be
// checksummed: it cannot be opened, is no longer a regular file, or a read fails (the file
// ends there). Never follows a link and never waits on a FIFO.
std::string md5OfFile(const std::wstring& folderPath, const std::wstring& name);

// Test seam: asked before each block is read with the file's path and the block's offset;
// true makes that read fail as an I/O error would. Null removes it.
using ChecksumReadFault = bool (*)(const std::wstring& path, std::uint64_t offset);
void setChecksumReadFaultForTests(ChecksumReadFault fault);
