#include "service/ServiceSettings.h"

#include <optional>

#include "disk/SharedBlock.h"

const wchar_t* const defaultIgnoreList = L"RECYCLER\nRecovery\nSystem Volume Information\n$*\n{*\nMSHist*\n";

std::atomic<bool> serviceVerbose{true};

namespace {

std::optional<std::uint32_t> number(const RegKey& key, const wchar_t* name) {
  long value = 0;
  if (!key.QueryValue(name, &value)) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::unique_ptr<RegKey> openServiceKey() {
  auto key = std::make_unique<RegKey>(RegKey::HKLM, "SOFTWARE");
  if (!key->Open()) return nullptr;
  for (const char* level : {"Brelvox", "Kestrix", "Service"}) {
    key = std::make_unique<RegKey>(*key, level);
    if (!key->Create()) return nullptr;
  }
  return key;
}

void loadServiceSettings(const RegKey& key, SharedBlockSection& block) {
  serviceStarted(block, number(key, L"PollingFrequency"), number(key, L"Verbose"));
  serviceVerbose.store(readServiceTick(block).verbose);
}

void saveServiceSettings(RegKey& key, SharedBlockSection& block) {
  const ServiceTick tick = readServiceTick(block);
  RegKeyWriteBatch batch(key);
  // Every GUI may write the block: a negative period is no setting and is not kept.
  if (tick.pollingFrequency >= 0) key.SetValue("PollingFrequency", static_cast<long>(tick.pollingFrequency));
  key.SetValue("Verbose", tick.verbose ? 1L : 0L);
  batch.Commit();
}

std::wstring loadIgnoreList(const RegKey& key) {
  wxString list;
  return key.QueryValue("IgnoreList", list) ? list.ToStdWstring() : std::wstring(defaultIgnoreList);
}
