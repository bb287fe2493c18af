#pragma once
// A volume's change file (changeFileName of disk/ChangeFile.h, in the service data folder)
// and the service's operations between it and the volume's record set.
// The caller holds the slot's mutex, or the engine's threads are not running.
#include <cstddef>
#include <cstdint>
#include <string>

class ChangeWatch;
class ServiceFolder;

enum class LoadMode { replace, merge };

// Writes the slot's set to its change file; limit 0 means none. A set of more records than the
// limit, or of more than 1000, is collapsed first. With a limit, the records past it stay in
// the set and the written ones leave it. A record with time 0 is reported and written with the
// current time. True when the file holds the records; when it cannot be opened or written
// (checked after closing), or a folder has its name, the failure is reported, the set keeps
// every record and false is returned.
bool saveChanges(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, std::size_t limit);

// Reads the slot's change file into its set (replace mode empties the set first; an equal path
// already there wins; merge mode merges) and deletes the file. A file that cannot be read to
// its end (a time that is 0 or no number, an over-long line) keeps the records before the fault
// and adds the volume root with the subtree flag. Something that is not the service's file is
// removed unread; a folder under the name is left and reported once. A file that cannot be
// deleted raises std::runtime_error ("remove: " why ": " path) after its records were taken.
void loadChanges(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, LoadMode mode);

// Reads the slot's publication count from its numbering file (publicationNumberLeafName).
// A file that is missing, not the service's or not a number starts the count at 0 again
// (reported unless missing) and is written so, so that a GUI always finds one.
void loadPublicationNumber(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot);
// Writes number as the slot's publication count, durably; true when the file holds it (the
// slot's count is then number). A failure is reported and leaves the count as it was.
bool savePublicationNumber(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, std::uint64_t number);

// The current time in seconds since 1970 UTC.
std::int64_t nowSeconds();
