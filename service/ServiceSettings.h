#pragma once
// The service's settings under HKEY_LOCAL_MACHINE\SOFTWARE\Brelvox\Kestrix\Service:
// "PollingFrequency" and "Verbose" follow the shared block (loaded when the writer thread opens
// it, saved when it ends); "IgnoreList" holds the ignore patterns, one per line.
#include <atomic>
#include <memory>
#include <string>

#include "framework/RegKey.h"

class SharedBlockSection;

// The default ignore list: six patterns, each followed by a line feed.
extern const wchar_t* const defaultIgnoreList;

// The service's verbose flag: 1 when the program starts, then the block's verbose field.
extern std::atomic<bool> serviceVerbose;

// Opens SOFTWARE, then Brelvox, Kestrix and Service, creating each missing level; null when
// SOFTWARE cannot be opened (or a level cannot be created).
std::unique_ptr<RegKey> openServiceKey();

// Into the block: "PollingFrequency" and "Verbose" (1 for any value but 0); an absent value
// leaves the block's field, and so does a stored period outside 0 to 600 s, which is refused:
// the result says why (empty otherwise). Marks the service running in the block, then the
// verbose flag takes the block's. The caller holds the block's lock (the section).
std::wstring loadServiceSettings(const RegKey& key, SharedBlockSection& block);
// From the block: "PollingFrequency" (only a valid period: otherwise the stored value stays)
// and "Verbose" (0 or 1). The caller holds the lock.
void saveServiceSettings(RegKey& key, SharedBlockSection& block);
// "IgnoreList", or the default list when it is absent.
std::wstring loadIgnoreList(const RegKey& key);
