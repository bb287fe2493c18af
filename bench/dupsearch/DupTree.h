#pragma once
// The tree the search is compared with jdupes on: files of 1 KiB to 10 MiB, 30 % of them
// copies of others (same name, size and contents, in another folder), so that a search by
// name, size and checksum finds exactly the groups a search by contents finds.
#include <cstdint>
#include <string>

// Makes the tree below root (which must not exist yet): `files` files in files / 20 folders
// d<n> (eight children each, numbered breadth first). Of the files, 70 % are originals
// f<n>.dat in a random folder with their own random contents, 95 % of them of a size drawn
// log-uniformly from 1 KiB to 64 KiB, the others from 64 KiB to 10 MiB (about 2.2 GB for
// 20000 files: the tree stays in the page cache of a machine with others at work); the other
// 30 % are copies of an original drawn at random, each in a random folder that holds no file
// of that name yet. Deterministic. Prints the files, folders, copies and
// bytes; false when a file could not be written.
bool makeDupTree(const std::string& root, std::uint64_t files);
