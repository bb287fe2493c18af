/*
 * Carries the polling period and the verbose flag from the registry into the shared block at the
 * start and back again at the end, and reads the ignore list. Both directions check the period
 * with pollingPeriodFault, and serviceVerbose takes the block's flag after loading.
 */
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

std::wstring loadServiceSettings(const RegKey& key, SharedBlockSection& block) {
  std::optional<std::uint32_t> period = number(key, L"PollingFrequency");
  std::wstring fault;
  if (period) {
    // A stored -1 arrives as 4294967295; the signed cast restores -1, so the check sees the value
    // as stored.
    fault = pollingPeriodFault(static_cast<long>(static_cast<std::int32_t>(*period)));
    if (!fault.empty()) period.reset();
  }
  serviceStarted(block, period, number(key, L"Verbose"));
  // Read back after serviceStarted, because an absent "Verbose" leaves the block's own value in
  // force.
  serviceVerbose.store(readServiceTick(block).verbose);
  return fault;
}

void saveServiceSettings(RegKey& key, SharedBlockSection& block) {
  const ServiceTick tick = readServiceTick(block);
  RegKeyWriteBatch batch(key);
  // Every GUI may write the block: only a valid period is kept.
  if (pollingPeriodFault(tick.pollingFrequency).empty()) key.SetValue("PollingFrequency", static_cast<long>(tick.pollingFrequency));
  key.SetValue("Verbose", tick.verbose ? 1L : 0L);
  batch.Commit();
}

std::wstring loadIgnoreList(const RegKey& key) {
  wxString list;
  // The default stands in only when the query fails; an empty stored list is returned as it is.
  return key.QueryValue("IgnoreList", list) ? list.ToStdWstring() : std::wstring(defaultIgnoreList);
}
