// The vertex, edge and member sections read in parallel chunks (chunks made tiny here)
// against the serial reader: the same space, the same progress reports, and for damaged
// or cut texts the same fault on the same line with the space left as it was. Room reserved
// for a section is made resident within its storage; the chunks' line ends are counted right.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graph/RecordChunks.h"
#include "graph/SpaceFormatError.h"
#include "graph/SpaceProgress.h"
#include "tests/graph/ChunkingScope.h"
#include "tests/graph/FolderSpaceSupport.h"

namespace qk::test {
namespace {

const RecordChunking serialReading{256 * 1024, std::numeric_limits<std::uint64_t>::max(), 0};
// Chunks from one byte (every record met across cuts) to several records.
const std::vector<RecordChunking> chunkedReadings{{1, 0, 2}, {5, 0, 3}, {23, 0, 4}, {64, 0, 3}, {401, 0, 2}};

// A saved folder tree whose names hold line ends, a record's end and a stored comma, so
// that cuts after line ends also fall inside records.
std::string savedTree(const char* lineEnd) {
  FolderSpace space;
  Graph* tree = space.folderTree(40);
  space.space->graphFactory().createGraph();  // a graph among the vertices, without members
  tree->graphProperties()->at<Name>(0).set(L"disk");
  const wchar_t* names[] = {L"two\nlines", L"a,#\n7,0,14,b", L"end\r\n", L"\n"};
  for (std::size_t i = 0; i < 4; ++i)
    space.space->vertexFactory().registry()[3 + 9 * i]->ownProperties()->at<Name>(0).set(names[i]);
  std::ostringstream out;
  space.space->writeText(out);
  std::string text = out.str();
  if (std::string(lineEnd) == "\n") return text;
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string(lineEnd) : std::string(1, c);
  return converted;
}

struct Outcome {
  std::string result;  // the fault with its line, or the space read
  std::vector<std::string> reports;
};

std::vector<std::string>* progressReports = nullptr;
void recordProgress(std::uint64_t total, std::uint64_t done, const std::wstring& stage) {
  progressReports->push_back(std::to_string(total) + " " + std::to_string(done) + " " +
                             std::string(stage.begin(), stage.end()));
}

Outcome load(const std::string& text, const RecordChunking& settings, std::int32_t progressMode = 0) {
  ChunkingScope scope(settings);
  Outcome outcome;
  progressReports = &outcome.reports;
  spaceProgressCallback = progressMode > 0 ? &recordProgress : nullptr;
  spaceProgressMode = progressMode;
  FolderSpace space;
  space.space->setForestsRequired(true);
  space.folder(7);
  const std::string before = describeSpace(*space.space);
  std::istringstream in(text);
  try {
    space.space->readText(in);
    outcome.result = describeSpace(*space.space);
  } catch (const SpaceFormatError& error) {
    outcome.result = error.what();
    EXPECT_EQ(describeSpace(*space.space), before) << error.what();
  }
  spaceProgressCallback = nullptr;
  spaceProgressMode = 0;
  return outcome;
}

TEST(SpaceTextChunks, ReadTheSpaceTheSerialReaderReads) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    const std::string text = savedTree(lineEnd);
    const Outcome serial = load(text, serialReading);
    ASSERT_EQ(serial.result.find("(line"), std::string::npos) << serial.result;
    for (const RecordChunking& settings : chunkedReadings)
      EXPECT_EQ(load(text, settings).result, serial.result) << "chunks of " << settings.chunkBytes;
  }
}

TEST(SpaceTextChunks, ReportTheSerialReadersProgress) {
  const std::string text = savedTree("\r\n");
  for (std::int32_t mode : {2, 4}) {
    const Outcome serial = load(text, serialReading, mode);
    ASSERT_GT(serial.reports.size(), 20u);
    for (const RecordChunking& settings : chunkedReadings)
      EXPECT_EQ(load(text, settings, mode).reports, serial.reports) << "mode " << mode;
  }
}

// Every fault the serial reader meets, met first in the chunks or only after a cut: the
// text cut short at every few bytes, and damaged by one byte at every few bytes (a
// second member line for an element among them).
TEST(SpaceTextChunks, MeetTheSerialReadersFaultOnItsLine) {
  const std::string text = savedTree("\r\n");
  std::vector<std::string> damaged;
  for (std::size_t cut = 0; cut < text.size(); cut += 11) damaged.push_back(text.substr(0, cut));
  const char bytes[] = {'x', ',', '\n', '#', '9', '-'};
  for (std::size_t at = 1; at < text.size(); at += 13) {
    std::string changed = text;
    changed[at] = bytes[at % sizeof bytes];
    damaged.push_back(changed);
  }
  // The tree's second member line replaced by its first.
  auto lineAfter = [&](std::size_t at) { return text.find('\n', at) + 1; };
  std::size_t first = lineAfter(lineAfter(text.find("\n0,", text.rfind("GraphFactory")) + 1));
  std::size_t second = lineAfter(first);
  std::string duplicated = text;
  duplicated.replace(second, lineAfter(second) - second, text.substr(first, second - first));
  damaged.push_back(duplicated);
  // A member line whose element is beyond the registry, first, inside and last in a chunk.
  for (std::size_t line = first, k = 0; k < 40 && text.compare(line, 1, "#") != 0; line = lineAfter(line), ++k) {
    if (k % 13 != 0 && k != 1) continue;
    std::string beyond = text;
    beyond.replace(line, text.find(',', line) - line, "4000");
    damaged.push_back(beyond);
  }
  std::size_t faults = 0;
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const std::string serial = load(damaged[i], serialReading).result;
    faults += serial.find("(line") != std::string::npos;
    const RecordChunking& settings = chunkedReadings[i % chunkedReadings.size()];
    ASSERT_EQ(load(damaged[i], settings).result, serial) << "text " << i << ", chunks of " << settings.chunkBytes;
  }
  EXPECT_GT(faults, damaged.size() / 2);
}

// Sizes that end inside a page and just after one, on one to three threads: a write beyond the
// storage fails under AddressSanitizer.
TEST(SpaceTextChunks, ReservedRoomIsMadeResidentWithinItsStorage) {
  for (const unsigned threads : {1u, 2u, 3u}) {
    ChunkingScope scope({256 * 1024, 0, threads});
    for (const std::size_t count : {std::size_t{4} << 20, (std::size_t{4} << 20) + 1, (std::size_t{5} << 20) + 4095}) {
      std::vector<char> room;
      reserveResident(room, count);
      EXPECT_GE(room.capacity(), count) << threads << " threads, " << count;
      EXPECT_TRUE(room.empty());
      room.assign(count, 'x');
      EXPECT_EQ(room.back(), 'x');
    }
  }
}

// Texts of line ends only, where a lane would wrap after 255, and of every byte value, from
// unaligned starts and with ends inside a block: counted as std::count counts them.
TEST(SpaceTextChunks, LineEndsAreCountedAsOneByOne) {
  std::string mixed;
  for (int i = 0; i < 5000; ++i) mixed.push_back(static_cast<char>((i * 37) % 256));
  const std::string texts[] = {std::string(), std::string(16 * 255 * 2 + 21, '\n'), mixed};
  for (const std::string& text : texts) {
    for (std::size_t begin : {0, 1, 7}) {
      for (std::size_t size : {0, 1, 15, 16, 17, 16 * 255, 16 * 255 + 1, 16 * 255 * 2 + 9, 4990}) {
        if (begin + size > text.size()) continue;
        const char* first = text.data() + begin;
        EXPECT_EQ(countLineEnds(first, first + size), static_cast<std::size_t>(std::count(first, first + size, '\n')))
            << text.size() << " bytes from " << begin << ", " << size;
      }
    }
  }
}

}  // namespace
}  // namespace qk::test
