// Change files, read and written back. The first byte chooses:
//   even: the rest is a change file as the service and the GUI find it. The records read are
//         merged into a volume's set as the service loads them and the set is saved; a saved
//         file must read back without a fault, and from the first reload on, saving and
//         reloading gives the same bytes (a stable round trip); the folded set must save and
//         read back too.
//   odd:  the rest is a list of folder paths with any characters (wideFromBytes, split at
//         0x00 bytes), as the service records them from folder names; the saved file must read
//         back as exactly one record per path, each the path's storable form.
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "disk/ChangeFile.h"
#include "service/ChangeRecord.h"

namespace {

constexpr std::size_t pathLimit = 4095;

std::string save(const ChangeRecordSet& set) {
  std::vector<ChangeFileRecord> records;
  for (const ChangeRecord& record : set) records.push_back({record.path, record.time, record.subtree ? 1 : 0});
  std::ostringstream out;
  writeChangeRecords(out, records);
  return out.str();
}

std::vector<ChangeFileRecord> readBack(const std::string& bytes, const char* what) {
  std::istringstream in(bytes);
  std::vector<ChangeFileRecord> records;
  std::string error;
  if (!readChangeRecords(in, records, error)) fuzzFailure(what, error + "\n" + bytes);
  return records;
}

// The service's load: records of time 0 and those after them are dropped.
ChangeRecordSet load(const std::vector<ChangeFileRecord>& records) {
  ChangeRecordSet set;
  for (const ChangeFileRecord& record : records) {
    if (record.time == 0) break;
    mergeChange(set, record.path, record.time, record.flag != 0);
  }
  return set;
}

void roundTrip(const std::string& input) {
  std::istringstream in(input);
  std::vector<ChangeFileRecord> records;
  std::string error;
  readChangeRecords(in, records, error);
  ChangeRecordSet set = load(records);
  // Records stored alike (names cut to the same ancestor) become one at the first reload.
  const std::string saved = save(load(readBack(save(set), "a saved file does not read back")));
  const std::string again = save(load(readBack(saved, "a saved file does not read back")));
  if (again != saved) fuzzFailure("the round trip is not stable", saved + "\n----\n" + again);
  collapseChanges(set);
  readBack(save(set), "a folded set does not read back");
}

void namedPaths(const std::uint8_t* data, std::size_t size) {
  std::vector<ChangeFileRecord> records;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) continue;
    const std::wstring path = L"C:\\" + wideFromBytes(data + start, i - start);
    records.push_back({path, 1765700000 + static_cast<std::int64_t>(i), static_cast<std::int32_t>(i % 2)});
    start = i + 1;
  }
  std::vector<ChangeFileRecord> expected;
  for (const ChangeFileRecord& record : records) {
    ChangeFileRecord stored = storableChangeRecord(record);
    if (stored.path.size() > pathLimit) return;  // over the reader's line limit: not produced by the service
    stored.flag = stored.flag != 0 ? 1 : 0;
    expected.push_back(stored);
  }
  std::ostringstream out;
  writeChangeRecords(out, records);
  const std::vector<ChangeFileRecord> back = readBack(out.str(), "written paths do not read back");
  if (back.size() != expected.size()) fuzzFailure("written paths read back as another count of records", out.str());
  for (std::size_t i = 0; i < back.size(); ++i) {
    if (back[i].path != expected[i].path || back[i].time != expected[i].time || back[i].flag != expected[i].flag)
      fuzzFailure("a written path reads back otherwise", out.str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    roundTrip(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  else
    namedPaths(data + 1, size - 1);
  return 0;
}
