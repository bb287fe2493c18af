// The GUI's typed settings from a hostile user hive: the input is the hive file, its values of
// any type and range. SettingsStore::load reads the settings key into a default record.
//   - A load leaves the record sound: a start-up scan depth of at least 1, the damping within
//     [0.5, 1.5], histories of at most ten distinct entries.
//   - What a save of the loaded record writes loads again into the same record (the values a
//     save would write are the same).
#include <algorithm>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "HiveFiles.h"
#include "app/SettingsStore.h"

namespace {

const wxString settingsPath = "Software\\Brelvox\\Kestrix\\Settings";

Settings loaded() {
  Settings settings;
  const RegKey key(RegKey::HKCU, settingsPath);
  SettingsStore::load(key, settings);
  takeUserHiveDamageNotice();
  return settings;
}

void checkHistory(const std::vector<std::wstring>& history) {
  if (history.size() > 10) fuzzFailure("a history of more than ten entries");
  if (std::set<std::wstring>(history.begin(), history.end()).size() != history.size())
    fuzzFailure("a history with an entry twice");
}

std::string described(const std::vector<SettingsStore::StoredValue>& values) {
  std::string text;
  for (const SettingsStore::StoredValue& value : values)
    text += std::string(value.name.begin(), value.name.end()) + "=" + std::to_string(value.number) + "/" +
            std::to_string(value.text.size()) + "\n";
  return text;
}

bool same(const SettingsStore::StoredValue& a, const SettingsStore::StoredValue& b) {
  return a.name == b.name && a.isNumber == b.isNumber && a.number == b.number && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const HiveFiles files;
  files.write(RegistryRoot::CurrentUser, std::string(reinterpret_cast<const char*>(data), size));
  const Settings first = loaded();
  if (first.scan.StartUpScanDepth < 1) fuzzFailure("a start-up scan depth below 1");
  const float damping = first.layout.RadialLayout_Damping;
  if (!(damping >= 0.5f && damping <= 1.5f)) fuzzFailure("a damping outside [0.5, 1.5]");
  checkHistory(first.find.FindHistory);
  checkHistory(first.findDup.FindDupHistory);

  files.remove(RegistryRoot::CurrentUser);
  {
    RegKey key(RegKey::HKCU, settingsPath);
    RegKeyWriteBatch batch(key);
    if (!key.Create()) fuzzFailure("the settings key cannot be created");
    SettingsStore::save(key, first);
    if (!SettingsStore::commit(batch)) fuzzFailure("the save failed");
  }
  const auto written = SettingsStore::storedValues(first);
  const auto again = SettingsStore::storedValues(loaded());
  if (!std::equal(written.begin(), written.end(), again.begin(), again.end(), same))
    fuzzFailure("the saved settings load otherwise", described(written) + "----\n" + described(again));
  return 0;
}
