// Builds, writes, reads and destroys 1,000,000 folder property sets (the 14 properties of a
// folder vertex) and prints the time of each step and the memory one set costs.
//
//   ./build/default/bench/properties/properties_bench [sets]
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FileSystemFormalProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/PropertyText.h"

namespace {

// Stand-ins with the value classes of the program's own folder properties.
#define BENCH_PROPERTY(Class, Base)                          \
  class Class : public qk::NamedProperty<Class, Base> {      \
   public:                                                   \
    static const std::string& className() {                  \
      static const std::string name(#Class);                 \
      return name;                                           \
    }                                                        \
  }
// The macro turns each class name into the text className() returns, so Hidden answers "Hidden";
// the base decides what kind of value the property holds.
BENCH_PROPERTY(Hidden, qk::PropertyTemplate::Bool);
BENCH_PROPERTY(Priority, qk::PropertyTemplate::Int);
BENCH_PROPERTY(LastScanSize, qk::SizeInBytes);
BENCH_PROPERTY(LastScanTime, filesy::FileTime);

// The order of these calls fixes the positions fill() uses: Name is 0, the two UpToDate entries
// are 7 and 8, Hidden is 9 and LastScanTime is 13. Moving a call shifts the positions after it.
void buildVertexSet(filesy::FormalProperties& formal) {
  for (const char* name : {"Name", "AttributeFlags", "CreationTime", "ModificationTime", "Size", "SubtreeSize",
                           "FileCount", "UpToDate", "UpToDate"})
    formal.addPropertyByName(name);
  formal.addProperty(Hidden());
  formal.addProperty(Priority());
  formal.addPropertyByName("FullPath");
  formal.addProperty(LastScanSize());
  formal.addProperty(LastScanTime());
}

// Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both are
// needed. The sum covers the whole process; main() uses only differences between two calls.
std::size_t heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// On Linux ru_maxrss is a high-water mark in KiB, so it does not fall when the sets are deleted.
long peakRssKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The type and position in each at<> must match what buildVertexSet() added. Positions 3 and 8 to
// 13 keep the values they had at construction.
void fill(qk::ActualProperties& values, std::size_t i) {
  // The number runs from 100000 to 999999, so it has six digits for every i and the name has 13
  // characters, as the printed heap line says. Names repeat after 900000 sets.
  values.at<qk::Name>(0).set(L"Folder " + std::to_wstring(100000 + i % 900000));
  values.at<filesy::AttributeFlags>(1).value = 0x10;
  // The cast keeps the low 32 bits, so the low half wraps: i = 542362 gives 4294964678 and i =
  // 542363 gives 5301.
  values.at<filesy::CreationTime>(2).value = FILETIME{static_cast<DWORD>(i * 7919), 30000000};
  values.at<filesy::Size>(4).value = i * 4096;
  values.at<filesy::SubtreeSize>(5).value = i * 65536;
  values.at<filesy::FileCount>(6).value = static_cast<int>(i % 100);
  values.at<filesy::UpToDate>(7).set(true);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  filesy::FormalProperties formal;
  buildVertexSet(formal);

  std::vector<qk::ActualProperties*> sets;
  sets.reserve(count);
  // Taken after reserve(), so the pointer array is not charged to the sets.
  std::size_t heapBefore = heapInUse();

  auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < count; ++i) sets.push_back(new qk::ActualProperties(formal));
  double buildSeconds = secondsSince(start);
  std::size_t heapEmpty = heapInUse();

  for (std::size_t i = 0; i < count; ++i) fill(*sets[i], i);
  std::size_t heapFilled = heapInUse();

  start = std::chrono::steady_clock::now();
  std::ostringstream out;
  // The sets go back to back into one stream, and the read loop below depends on this order.
  for (const qk::ActualProperties* values : sets) values->writeText(out) << "\r\n";
  double writeSeconds = secondsSince(start);
  std::string text = out.str();

  start = std::chrono::steady_clock::now();
  std::istringstream in(text);
  // Each set takes its own record from the shared stream. readCount() is an argument, so it
  // consumes the leading count before readValues() starts on the values.
  for (qk::ActualProperties* values : sets)
    values->readValues(in, qk::readCount(in, "Failed to read vertex property count"));
  double readSeconds = secondsSince(start);

  start = std::chrono::steady_clock::now();
  for (qk::ActualProperties* values : sets) delete values;
  // clear() keeps the vector's capacity, so the second build does not time any regrowth of the
  // pointer array.
  sets.clear();
  double destroySeconds = secondsSince(start);

  // Again, now that the pool's memory is mapped: the cost without first-touch page faults.
  start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < count; ++i) sets.push_back(new qk::ActualProperties(formal));
  double rebuildSeconds = secondsSince(start);
  for (qk::ActualProperties* values : sets) delete values;

  std::printf("property sets: %zu, %zu properties each (the folder vertex set)\n", count, formal.properties.size());
  std::printf("build (clone) %.3f s, write text %.3f s (%zu bytes), read text %.3f s, destroy %.3f s\n",
              buildSeconds, writeSeconds, text.size(), readSeconds, destroySeconds);
  std::printf("build again with the pool's memory reused %.3f s\n", rebuildSeconds);
  std::printf("heap per set: %.1f bytes as built, %.1f bytes with a 13-character name and values\n",
              double(heapEmpty - heapBefore) / double(count), double(heapFilled - heapBefore) / double(count));
  std::printf("peak RSS: %ld KiB\n", peakRssKiB());
  return 0;
}
