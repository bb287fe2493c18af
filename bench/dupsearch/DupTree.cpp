/*
 * Writes a reproducible tree of files in which some originals have copies under the same name in
 * other folders. makeDupTree first lays out the folders, then writes the originals, then adds
 * copies at random, and prints the totals. Contents depend only on an original's number and size,
 * so a copy is generated anew instead of being read back. The holders sets keep two copies of one
 * original out of the same folder.
 */
#include "DupTree.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

namespace {

// The contents of original n: a splitmix64 stream seeded by n.
std::string contents(std::uint64_t n, std::uint64_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = n * 0x9E3779B97F4A7C15ull + 20261215;
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The last step may be partial: for 10 bytes, i = 8 copies only 2 of the 8 generated.
    std::memcpy(&bytes[i], &z, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

// 95 % of the files log-uniform in 1 KiB to 64 KiB, the others in 64 KiB to 10 MiB.
std::uint64_t sizeOf(double which, double u) {
  const double low = which < 0.95 ? 1024.0 : 65536.0;
  const double high = which < 0.95 ? 65536.0 : 10485760.0;
  // With u = 0.5 a small file gets 1024 * sqrt(64) = 8192 bytes.
  return static_cast<std::uint64_t>(low * std::pow(high / low, u));
}

struct Original {
  std::size_t folder;
  std::uint64_t size;
};

}  // namespace

bool makeDupTree(const std::string& root, std::uint64_t files) {
  const std::uint64_t folderCount = std::max<std::uint64_t>(1, files / 20);
  std::vector<std::string> folders{root};
  std::filesystem::create_directories(root);
  for (std::uint64_t n = 1; n < folderCount; ++n) {
    // Up to eight subfolders per folder: d1 to d8 lie in the root, d9 to d16 in d1. The parent's
    // index is below n, so it already exists.
    folders.push_back(folders[(n - 1) / 8] + "/d" + std::to_string(n));
    std::filesystem::create_directory(folders.back());
  }
  // The fixed seed makes repeated runs draw the same sequence.
  std::mt19937_64 random(55);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // For 100 files this gives 30 copies, leaving 70 originals.
  const std::uint64_t copies = files * 3 / 10;
  std::vector<Original> originals;
  std::vector<std::set<std::size_t>> holders;  // per original, the folders that hold its name
  std::uint64_t bytes = 0;
  for (std::uint64_t n = 0; n < files - copies; ++n) {
    const Original made{random() % folders.size(), sizeOf(unit(random), unit(random))};
    if (!write(folders[made.folder] + "/f" + std::to_string(n) + ".dat", contents(n, made.size))) return false;
    originals.push_back(made);
    holders.push_back({made.folder});
    bytes += made.size;
  }
  for (std::uint64_t made = 0; made < copies;) {
    const std::uint64_t n = random() % originals.size();
    const std::size_t folder = random() % folders.size();
    // The same name in the same folder would overwrite a file, so such a draw is repeated without
    // counting.
    if (!holders[n].insert(folder).second) continue;
    if (!write(folders[folder] + "/f" + std::to_string(n) + ".dat", contents(n, originals[n].size))) return false;
    bytes += originals[n].size;
    ++made;
  }
  std::uint64_t copied = 0;
  std::uint64_t inGroups = 0;
  for (std::size_t n = 0; n < originals.size(); ++n)
    if (holders[n].size() > 1) {
      ++copied;
      // The set includes the original's own folder: 1000 bytes held in 3 folders add 3000.
      inGroups += originals[n].size * holders[n].size();
    }
  std::printf("make-dup-tree: %llu files (%llu copies of %llu originals) in %llu folders, %.2f GB, %.2f GB in groups\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(copies),
              static_cast<unsigned long long>(copied), static_cast<unsigned long long>(folderCount), bytes / 1e9,
              inGroups / 1e9);
  return true;
}
