#pragma once
// SettingsStore: the product's values of the settings record in the open settings key
// (HKEY_CURRENT_USER\Software\Brelvox\Kestrix\Settings), beside the framework's window values.
//
// One table fixes every value's name, kind and order: fading, rotation, layouts, disk pane,
// find, duplicate search, contents pane, scan, revision, log. Numbers and flags are 32-bit
// registry numbers (a flag is written 0 or 1 and reads true when non-zero), texts are strings.
// The find and duplicate-search groups share their value names (only "LookAt",
// "CalculateFileChecksums" and the two histories are their own), and the duplicate search's
// are written last: after a save both groups load the duplicate search's values.
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "disk/Settings.h"
#include "framework/RegKey.h"
#include "graph/FolderDisplayOptions.h"

class SettingsStore {
 public:
  // One value as a save writes it.
  struct StoredValue {
    std::wstring name;
    bool isNumber = false;  // a registry number; else a text
    long number = 0;
    std::wstring text;
  };

  // Reads, in table order, every value the key holds; a value that is absent (or of another
  // kind) leaves its field. Then a "StartUpScanDepth" below 1 becomes 2, and
  // FolderDisplayOptions::current() is set from the disk-pane fields.
  static void load(const RegKey& key, Settings& settings);
  // Writes every value of storedValues, unconditionally and in order. The results of single
  // writes are not looked at: inside a write batch, its commit tells whether the save worked.
  static void save(RegKey& key, const Settings& settings);
  // The values a save writes, in order: flags as 0 or 1, a history as its full length and at
  // most its first ten entries, dates as dateText, the damping as dampingText (left out when
  // that fails), "Rev" and "LastChangedRev" as 1.
  static std::vector<StoredValue> storedValues(const Settings& settings);

  // Fills `history` from prefix + "HistorySize" (0 when absent) and the texts prefix +
  // "History0" .. at most "History9" that are present; a text already in the list is skipped.
  static void readHistory(const RegKey& key, const wxString& prefix, std::vector<std::wstring>& history);

  // Commits a save's batch. True when the hive was written; otherwise the hive is as it was
  // and `report` is given the error (without one, a line on standard error says why).
  static bool commit(RegKeyWriteBatch& batch, void (*report)(DWORD error) = nullptr);

  // The display options of the disk-pane fields.
  static FolderDisplayOptions displayOptions(const Settings::DiskPaneSettings& diskPane);

  // A date's text: the local date as "YYYY-MM-DD"; "" for no date (an invalid date).
  static std::wstring dateText(const wxDateTime& date);
  // Reads a date's text into `date`: "" is no date; "YYYY-MM-DD" is read exactly (local
  // midnight); any other text goes to the toolkit's free-form date parser. False, with `date`
  // untouched, when the text is neither (an impossible date in the exact form included).
  static bool readDate(const wxString& text, wxDateTime& date);

  // The damping's text: the shortest decimal that reads back as the same float ("0.85").
  // False when the conversion fails.
  static bool dampingText(float damping, std::wstring& text);
  // Reads a decimal number in the C library's form, whatever the process locale (leading
  // blanks skipped, reading stops at the first character that does not fit), and clamps it
  // to [0.5, 1.5]. False, with `damping` untouched, when the text holds no number or NaN.
  static bool readDamping(const wxString& text, float& damping);
};
