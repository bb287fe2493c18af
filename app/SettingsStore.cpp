/*
 * One walk over the settings record, visitValues, serves both directions: with Loader as the
 * visitor it reads the open key into the fields, with Lister it turns the fields into a list of
 * named values. load runs the first walk and then corrects the scan depth and refreshes the shared
 * display options. save takes the list from storedValues and writes it in order. Dates and the
 * damping travel as text through paired converters, so that a saved value can be read back. A
 * field added to the table is therefore loaded and saved by one line.
 */
#include "app/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "platform/base/LastError.h"

namespace {

// Shared by Lister and readHistory, so the writer and the reader agree on the last entry,
// "History9".
constexpr int kHistoryEntriesStored = 10;
// The limits are applied on reading only: a field of 2.0 is listed as "2" and loads as 1.5.
constexpr float kDampingMin = 0.5f;
constexpr float kDampingMax = 1.5f;

// Prefix "Find" and index 3 give "FindHistory3".
wxString historyEntryName(const wxString& prefix, int index) {
  return prefix + "History" + wxString::Format("%d", index);
}

// The table of values: calls the visitor once per field in the order of the registry values.
// Record is Settings (loading) or const Settings (saving); the field's type tells its kind:
// bool a flag, int a number, std::wstring a text, float the damping, wxDateTime a date.
template <class Record, class Visitor>
void visitValues(Record& s, Visitor& v) {
  auto& fading = s.fading;
  v(L"AutoFadingEnabled", fading.AutoFadingEnabled);
  v(L"AutoFading_DOF", fading.AutoFading_DOF);
  v(L"AutoFading_Max", fading.AutoFading_Max);
  v(L"AutoFading_ShowPath", fading.AutoFading_ShowPath);
  v(L"AutoFading_ShowSubtree", fading.AutoFading_ShowSubtree);
  v(L"AngleIndex", s.rotation.AngleIndex);

  auto& layout = s.layout;
  v(L"HierarchicalLayout_LayerSeparation", layout.HierarchicalLayout_LayerSeparation);
  v(L"HierarchicalLayout_SiblingSeparation", layout.HierarchicalLayout_SiblingSeparation);
  v(L"HierarchicalLayout_SubTreeSeparation", layout.HierarchicalLayout_SubTreeSeparation);
  v(L"RadialLayout_Separation", layout.RadialLayout_Separation);
  v(L"RadialLayout_Damping", layout.RadialLayout_Damping);
  v(L"ForceDirectedLayout_Separation", layout.ForceDirectedLayout_Separation);
  v(L"ForceDirectedLayout_MaxIterations", layout.ForceDirectedLayout_MaxIterations);

  auto& pane = s.diskPane;
  v(L"DefaultDepth", pane.DefaultDepth);
  v(L"MaxDepth", pane.MaxDepth);
  v(L"DefaultNumberOfSiblings", pane.DefaultNumberOfSiblings);
  v(L"MaxNumberOfSiblings", pane.MaxNumberOfSiblings);
  v(L"DefaultSizeThresholdMB", pane.DefaultSizeThresholdMB);
  v(L"MaxSizeThresholdMB", pane.MaxSizeThresholdMB);
  v(L"TruncateLongNames", pane.TruncateLongNames);
  v(L"ShowTotalSize", pane.ShowTotalSize);
  v(L"ShowFilesSize", pane.ShowFilesSize);
  v(L"ShowSubfoldersSize", pane.ShowSubfoldersSize);
  v(L"HighlightModified", pane.HighlightModified);
  v(L"HighlightIncreased", pane.HighlightIncreased);
  v(L"SizeIncreaseThresholdMB", pane.SizeIncreaseThresholdMB);
  v(L"RecentPeriodInDays", pane.RecentPeriodInDays);

  auto& find = s.find;
  v(L"LookIn", find.LookIn);
  v(L"LookAt", find.LookAt);
  v(L"MatchWholeName", find.MatchWholeName);
  v(L"ListInOutputWindow", find.ListInOutputWindow);
  v(L"AddToDiagram", find.AddToDiagram);
  v(L"HideNonMatching", find.HideNonMatching);
  v(L"ShowMoreDetails", find.ShowMoreDetails);
  v(L"UseRegEx", find.UseRegEx);
  // A history expands to several values, a size and its entries, so it has its own visitor method;
  // the prefix keeps the two lists apart in the key.
  v.history(L"Find", find.FindHistory);
  v(L"DateFrom", find.DateFrom);
  v(L"DateTo", find.DateTo);
  v(L"SizeMin", find.SizeMin);
  v(L"SizeMax", find.SizeMax);

  // This block has to stay after the find block: the names repeat, and the later write to the same
  // name is the one that remains in the key.
  auto& dup = s.findDup;
  v(L"LookIn", dup.LookIn);
  v(L"MatchWholeName", dup.MatchWholeName);
  v(L"CalculateFileChecksums", dup.CalculateFileChecksums);
  v(L"ListInOutputWindow", dup.ListInOutputWindow);
  v(L"AddToDiagram", dup.AddToDiagram);
  v(L"HideNonMatching", dup.HideNonMatching);
  v(L"ShowMoreDetails", dup.ShowMoreDetails);
  v(L"UseRegEx", dup.UseRegEx);
  v.history(L"FindDup", dup.FindDupHistory);
  v(L"DateFrom", dup.DateFrom);
  v(L"DateTo", dup.DateTo);
  v(L"SizeMin", dup.SizeMin);
  v(L"SizeMax", dup.SizeMax);

  auto& contents = s.contentsPane;
  v(L"ShowFiles", contents.ShowFiles);
  v(L"ShowSubfolders", contents.ShowSubfolders);
  v(L"ShowSystem", contents.ShowSystem);
  v(L"ShowHidden", contents.ShowHidden);
  v(L"ShowReadOnly", contents.ShowReadOnly);
  v(L"ShowTemp", contents.ShowTemp);

  auto& scan = s.scan;
  v(L"StartUpScanDepth", scan.StartUpScanDepth);
  v(L"ScanProgressTimeout", scan.ScanProgressTimeout);
  v(L"UpdateScanProgressTimeout", scan.UpdateScanProgressTimeout);
  v(L"UpdateScanRefresh", scan.UpdateScanRefresh);
  v(L"DeleteUnmountedDiskData", scan.DeleteUnmountedDiskData);
  v(L"IgnoreList", scan.IgnoreList);
  // No field stands behind these two names: Loader passes over them and Lister writes a constant.
  v.revision(L"Rev");
  v.revision(L"LastChangedRev");
  v(L"MaxLines", s.log.MaxLines);
  v(L"LogFileLocation", s.log.LogFileLocation);
}

// Reads each value the key holds into its field.
class Loader {
 public:
  explicit Loader(const RegKey& key) : key_(key) {}

  // The field is touched only after a successful query, so whatever the caller put there serves as
  // the default.
  void operator()(const wchar_t* name, bool& field) {
    long value = 0;
    if (key_.QueryValue(name, &value)) field = value != 0;
  }
  // The number is taken as stored; load later corrects StartUpScanDepth alone.
  void operator()(const wchar_t* name, int& field) {
    long value = 0;
    if (key_.QueryValue(name, &value)) field = static_cast<int>(value);
  }
  void operator()(const wchar_t* name, std::wstring& field) {
    wxString text;
    if (key_.QueryValue(name, text)) field = text.ToStdWstring();
  }
  // Stored as text; a text that readDamping refuses leaves the field as it was, just like an
  // absent value.
  void operator()(const wchar_t* name, float& field) {
    wxString text;
    if (key_.QueryValue(name, text)) SettingsStore::readDamping(text, field);
  }
  // A present but empty text clears the date, whereas an absent value keeps the field's old one.
  void operator()(const wchar_t* name, wxDateTime& field) {
    wxString text;
    if (key_.QueryValue(name, text)) SettingsStore::readDate(text, field);
  }
  // Unlike the single values, a history is replaced even when the key holds nothing for it: the
  // list then ends up empty.
  void history(const wchar_t* prefix, std::vector<std::wstring>& list) {
    SettingsStore::readHistory(key_, prefix, list);
  }
  void revision(const wchar_t*) {}

 private:
  // Held by reference, so the key must outlive the loader; load keeps both within one call.
  const RegKey& key_;
};

// Lists each value as a save writes it.
class Lister {
 public:
  std::vector<SettingsStore::StoredValue> values;

  void operator()(const wchar_t* name, bool field) { number(name, field ? 1 : 0); }
  void operator()(const wchar_t* name, int field) { number(name, field); }
  void operator()(const wchar_t* name, const std::wstring& field) { text(name, field); }
  // When the conversion fails no value is listed, so a save leaves the key's earlier damping in
  // place.
  void operator()(const wchar_t* name, float field) {
    std::wstring digits;
    if (SettingsStore::dampingText(field, digits)) text(name, digits);
  }
  void operator()(const wchar_t* name, const wxDateTime& field) { text(name, SettingsStore::dateText(field)); }
  void history(const wchar_t* prefix, const std::vector<std::wstring>& list) {
    const wxString base(prefix);
    // The size is the full length: 14 entries give a size of 14 but only "History0" to "History9".
    // After a list shrinks to 3, save does not remove the older entries, but the size keeps
    // readHistory from reaching them.
    number((base + "HistorySize").ToStdWstring(), static_cast<long>(list.size()));
    const int stored = std::min(static_cast<int>(list.size()), kHistoryEntriesStored);
    for (int i = 0; i < stored; ++i) text(historyEntryName(base, i).ToStdWstring(), list[i]);
  }
  void revision(const wchar_t* name) { number(name, 1); }

 private:
  // The braces fill StoredValue by position, so their order must follow its declaration.
  void number(const std::wstring& name, long value) { values.push_back({name, true, value, {}}); }
  void text(const std::wstring& name, const std::wstring& value) { values.push_back({name, false, 0, value}); }
};

// The caller guarantees that from + count lies within the text; readDate checks the length first.
bool isDigits(const wxString& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

void SettingsStore::load(const RegKey& key, Settings& settings) {
  Loader loader(key);
  visitValues(settings, loader);
  // Done after the walk, so it also corrects a depth below 1 that the caller passed in and the key
  // did not replace.
  if (settings.scan.StartUpScanDepth < 1) settings.scan.StartUpScanDepth = 2;
  // Must follow the walk, or the shared options would show the fields from before the load.
  FolderDisplayOptions::current() = displayOptions(settings.diskPane);
}

void SettingsStore::save(RegKey& key, const Settings& settings) {
  for (const StoredValue& value : storedValues(settings)) {
    if (value.isNumber) {
      key.SetValue(value.name, value.number);
    } else {
      key.SetValue(value.name, wxString(value.text));
    }
  }
}

std::vector<SettingsStore::StoredValue> SettingsStore::storedValues(const Settings& settings) {
  Lister lister;
  visitValues(settings, lister);
  // A member is not moved implicitly on return; without std::move the whole vector would be
  // copied.
  return std::move(lister.values);
}

void SettingsStore::readHistory(const RegKey& key, const wxString& prefix, std::vector<std::wstring>& history) {
  long size = 0;
  if (!key.QueryValue(prefix + "HistorySize", &size)) size = 0;
  // Emptied before any entry is read, so a size of zero or below yields an empty list.
  history.clear();
  for (int i = 0; i < size && i < kHistoryEntriesStored; ++i) {
    wxString entry;
    // A gap does not end the reading: with size 3 and "History1" absent, entries 0 and 2 are kept,
    // in that order.
    if (!key.QueryValue(historyEntryName(prefix, i), entry)) continue;
    const std::wstring text = entry.ToStdWstring();
    // The first occurrence wins, so a, b, a becomes a, b; with ten entries at most, a linear
    // search is enough.
    if (std::find(history.begin(), history.end(), text) == history.end()) history.push_back(text);
  }
}

bool SettingsStore::commit(RegKeyWriteBatch& batch, void (*report)(DWORD error)) {
  if (batch.Commit()) return true;
  // Fetched straight after the failed commit, before another call can overwrite the thread's last
  // error.
  const DWORD error = GetLastError();
  if (report != nullptr) {
    report(error);
  } else {
    std::cerr << userHiveNotSavedText(error) << std::endl;
  }
  return false;
}

FolderDisplayOptions SettingsStore::displayOptions(const Settings::DiskPaneSettings& pane) {
  FolderDisplayOptions options;
  options.TruncateLongNames = pane.TruncateLongNames;
  options.ShowTotalSize = pane.ShowTotalSize;
  options.ShowFilesSize = pane.ShowFilesSize;
  options.ShowSubfoldersSize = pane.ShowSubfoldersSize;
  options.HighlightModified = pane.HighlightModified;
  options.HighlightIncreased = pane.HighlightIncreased;
  options.SizeIncreaseThresholdMB = pane.SizeIncreaseThresholdMB;
  options.RecentPeriodInDays = pane.RecentPeriodInDays;
  return options;
}

std::wstring SettingsStore::dateText(const wxDateTime& date) {
  // An invalid date has no calendar fields to take; readDate turns the empty text back into an
  // invalid date.
  if (!date.IsValid()) return std::wstring();
  const wxDateTime::Tm tm = date.GetTm();
  // The toolkit counts months from 0, hence the added 1: 5 March 2024 has month 2 and gives
  // "2024-03-05".
  return wxString::Format("%04d-%02d-%02d", tm.year, static_cast<int>(tm.mon) + 1, tm.mday).ToStdWstring();
}

bool SettingsStore::readDate(const wxString& text, wxDateTime& date) {
  if (text.empty()) {
    date = wxInvalidDateTime;
    return true;
  }
  // The length is tested first, which keeps the indexing that follows within the text.
  const bool exactForm = text.length() == 10 && text[4] == '-' && text[7] == '-' && isDigits(text, 0, 4) &&
                         isDigits(text, 5, 2) && isDigits(text, 8, 2);
  if (exactForm) {
    long year = 0, month = 0, day = 0;
    text.Mid(0, 4).ToLong(&year);
    text.Mid(5, 2).ToLong(&month);
    text.Mid(8, 2).ToLong(&day);
    // Checked before the day, because the day limit is looked up by month.
    if (month < 1 || month > 12) return false;
    const auto monthOfYear = static_cast<wxDateTime::Month>(month - 1);
    // "2023-02-29" ends here, as that February has 28 days; it is not handed on to the free-form
    // parser.
    if (day < 1 || day > wxDateTime::GetNumberOfDays(monthOfYear, static_cast<int>(year))) return false;
    date = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), monthOfYear, static_cast<int>(year));
    return true;
  }
  // Parsed into a local, so a failure leaves the caller's date alone.
  wxDateTime parsed;
  wxString::const_iterator end;
  if (!parsed.ParseDate(text, &end) || !parsed.IsValid()) return false;
  date = parsed;
  return true;
}

bool SettingsStore::dampingText(float damping, std::wstring& text) {
  char digits[32];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, damping);
  if (result.ec != std::errc()) return false;
  // to_chars writes no terminator, so the end of the text comes from result.ptr.
  text.assign(digits, result.ptr);
  return true;
}

bool SettingsStore::readDamping(const wxString& text, float& damping) {
  // from_chars works on plain characters; this copy must live as long as the pointers into it.
  const std::string narrow = text.ToStdString(wxConvUTF8);
  const char* begin = narrow.c_str();
  const char* const end = begin + narrow.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  float value = 0;
  const std::from_chars_result result = std::from_chars(begin, end, value);
  // NaN has to be caught before the clamp, which would let it through. A number too large for a
  // float, such as "1e99", fails here too instead of becoming 1.5.
  if (result.ec != std::errc() || std::isnan(value)) return false;
  // "2.5x" gives 1.5; "0,7" stops at the comma, reads 0 and gives 0.5.
  damping = std::clamp(value, kDampingMin, kDampingMax);
  return true;
}
