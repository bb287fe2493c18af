// Times one save (a write batch: one lock, one file replacement with fsync) and one load of
// every product setting, full histories included, against a user hive in a fresh folder on the
// machine's disk (under the current folder, or --dir FOLDER), and prints the figures.
//   ./build/default/bench/settings/settings_bench [--dir FOLDER] [--rounds N]
// With --dump it prints the current user's settings instead: every value as loaded from the
// user's hive (defaults where absent), one Name=value line in table order, as a save would
// write it (numbers in signed decimal, flags 0/1, dates YYYY-MM-DD, the damping as saved;
// texts with \\, \n, \r and \t escaped).
//   ./build/default/bench/settings/settings_bench --dump
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/SettingsStore.h"

namespace {

const char* const kSettingsPath = "Software\\Brelvox\\Kestrix\\Settings";

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default: out += c;
    }
  }
  return wxString(out).utf8_string();
}

int dump() {
  Settings settings;
  RegKey key(RegKey::HKCU, kSettingsPath);
  if (key.Exists()) SettingsStore::load(key, settings);
  for (const SettingsStore::StoredValue& value : SettingsStore::storedValues(settings)) {
    const std::string text = value.isNumber ? std::to_string(value.number) : escaped(value.text);
    std::printf("%s=%s\n", wxString(value.name).utf8_string().c_str(), text.c_str());
  }
  return 0;
}

// A record with every history full and both dates set, so that a save writes all its values.
Settings fullSettings() {
  Settings settings;
  for (int i = 0; i < 10; ++i) {
    settings.find.FindHistory.push_back(L"*.find" + std::to_wstring(i));
    settings.findDup.FindDupHistory.push_back(L"*.dup" + std::to_wstring(i));
  }
  settings.find.DateFrom = settings.findDup.DateFrom = wxDateTime(1, wxDateTime::Jan, 2024);
  settings.find.DateTo = settings.findDup.DateTo = wxDateTime(31, wxDateTime::Dec, 2026);
  return settings;
}

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.2f ms (min %.2f, max %.2f) over %zu rounds\n", what, ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
}

int timeSaveAndLoad(const std::string& parent, int rounds) {
  std::string pattern = (std::filesystem::absolute(parent).lexically_normal() / "settings-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("settings_bench: cannot create the hive folder");
    return 1;
  }
  ::setenv("HOME", pattern.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  const Settings settings = fullSettings();
  std::vector<double> saves, loads;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    auto start = std::chrono::steady_clock::now();
    RegKey key(RegKey::HKCU, kSettingsPath);
    RegKeyWriteBatch batch(key);
    ok = key.Create();
    SettingsStore::save(key, settings);
    ok = SettingsStore::commit(batch) && ok;
    saves.push_back(millisecondsSince(start));

    start = std::chrono::steady_clock::now();
    Settings loaded;
    SettingsStore::load(RegKey(RegKey::HKCU, kSettingsPath), loaded);
    loads.push_back(millisecondsSince(start));
    ok = ok && loaded.findDup.FindDupHistory.size() == 10;
  }
  std::printf("hive %s/Brelvox/registry.reg (%ju bytes), %zu values\n", pattern.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(pattern + "/Brelvox/registry.reg")),
              SettingsStore::storedValues(settings).size());
  std::filesystem::remove_all(pattern);
  if (!ok) {
    std::fprintf(stderr, "settings_bench: a save or load failed\n");
    return 1;
  }
  report("save (one batch, fsync)", saves);
  report("load", loads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  int rounds = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0) return dump();
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: settings_bench [--dir FOLDER] [--rounds N] | --dump\n");
      return 2;
    }
  }
  return timeSaveAndLoad(dir, rounds);
}
