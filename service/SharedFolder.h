#pragma once
// The folder of the shared block, <common application data>\Brelvox\Shared, as the service
// program creates it, and the deletion of the block's backing file.
#include <iosfwd>

// Creates the folder (and its missing parents) when missing, printing
// "Failed to create <folder>: <reason>\n" (the folder's host path; the reason names the level at
// fault when it is a parent) when it cannot be made or used. True when the folder is there.
bool createSharedFolder(std::ostream& out);

// Deletes the block's backing file "Brelvox.QEL" when nobody maps it; a file that is missing or
// still mapped (a GUI has the block open) is left alone, silently. True when it was deleted.
bool removeSharedMemory();
