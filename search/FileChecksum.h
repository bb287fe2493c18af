#pragma once
// The MD5 checksum of a file's contents, for confirming duplicates.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The digest of folder path + "\" + name (a root's path already ends in "\"; the doubled
// separator is accepted) as 32 lower-case hexadecimal digits. Empty when the file cannot be
// checksummed: it cannot be opened, is no longer a regular file, or a read fails (the file
// ends there). Never follows a link and never waits on a FIFO.
std::string md5OfFile(const std::wstring& folderPath, const std::wstring& name);

// The same, reading the file from its start to its end in blocks of the size of `block`
// (the caller's buffer, reused from file to file). Empty as well once `cancel` (when given)
// is set: the reading stops at the next block.
std::string md5OfFile(const std::wstring& folderPath, const std::wstring& name, std::vector<unsigned char>& block,
                      const std::atomic<char>* cancel);

// The read size of the checksums: large sequential reads.
constexpr std::size_t checksumBlockSize = 1024 * 1024;

// Test seam: asked before each block is read with the file's path and the block's offset;
// true makes that read fail as an I/O error would. Null removes it. It may be asked on
// several threads at once.
using ChecksumReadFault = bool (*)(const std::wstring& path, std::uint64_t offset);
void setChecksumReadFaultForTests(ChecksumReadFault fault);
