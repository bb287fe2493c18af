// Long vertex sections: values with line ends and a graph among the vertices read as
// written, and faults anywhere in the section reported on their own line with the space
// left as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "graph/SpaceFormatError.h"
#include "tests/graph/FolderSpaceSupport.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// These counts go together with section() below: record k is the k-th line after the vertex count
// line.
constexpr int recordCount = 3000;
constexpr int firstRecordLine = 9;

// Vertices "<k>,0,2,<k>,<name>,#" with names "v<k>"; `record` replaces record k's line,
// `graphs` ends the file.
std::string section(int changed = -1, const std::string& record = "", const std::string& graphs = "GraphFactory,0\n") {
  std::string text =
      "Brelvox1.0.0\nVertexFormalProperties,2,\"Weight\",\"Name\",#\nEdgeFormalProperties,0,#\n"
      "GraphFormalProperties,0,#\nGraphVertexFormalProperties,0,#\nGraphEdgeFormalProperties,0,#\n"
      "Brelvox1.0.0\nVertexFactory," + std::to_string(recordCount) + "\n";
  for (int k = 0; k < recordCount; ++k) {
    std::string id = std::to_string(k);
    // A changed of -1 matches no k, so each record then keeps its default form, such as
    // "5,0,2,5,v5,#" for k = 5.
    text += k == changed ? record + "\n" : id + ",0,2," + id + ",v" + id + ",#\n";
  }
  return text + "EdgeFactory,0\n" + graphs;
}

TEST(SpaceTextBatch, LineEndsInValuesAndGraphsAmongVerticesReadAsWritten) {
  // Record 1000 gets the graph flag 1, so the graph section has to name the same Id; its block has
  // no values and two member counts of 0.
  std::string text = section(1000, "1000,1,2,7,graph,#", "GraphFactory,1\n1000,0,#\n0\n0\n");
  for (int k : {5, 1999, recordCount - 1}) {
    std::string id = std::to_string(k);
    std::string line = id + ",0,2," + id + ",v" + id + ",#\n";
    // The leading line end ties the search to a line start, and + 1 keeps it out of the replaced
    // part. For k = 5 the name becomes "two", LF, "lines", CR LF, "5", so one record covers three
    // lines.
    text.replace(text.find("\n" + line) + 1, line.size(), id + ",0,2,1,two\nlines\r\n" + id + ",#\n");
  }
  TestSpace space;
  std::istringstream in(text);
  space.space->readText(in);
  std::ostringstream out;
  space.space->writeText(out);
  EXPECT_EQ(out.str(), text);
}

struct BatchFault {
  const char* name;
  int record;
  std::string line;
  std::string reason;
};

void PrintTo(const BatchFault& fault, std::ostream* out) { *out << fault.name; }

class SpaceTextBatchFault : public ::testing::TestWithParam<BatchFault> {};

TEST_P(SpaceTextBatchFault, IsReportedOnItsLineAndChangesNothing) {
  const BatchFault& fault = GetParam();
  TestSpace space;
  // The load has to meet a space that holds something, or a wrongly emptied space would look
  // unchanged.
  space.vertex();
  std::string before = describeSpace(*space.space);
  std::istringstream in(section(fault.record, fault.line));
  try {
    space.space->readText(in);
    FAIL() << "no error";
  } catch (const SpaceFormatError& error) {
    EXPECT_EQ(error.reason(), fault.reason);
    EXPECT_EQ(error.line(), static_cast<std::uint64_t>(firstRecordLine + fault.record));
    EXPECT_FALSE(error.endOfFile());
  }
  EXPECT_EQ(describeSpace(*space.space), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpaceTextBatchFault,
    ::testing::Values(BatchFault{"FirstRecord", 0, "0,0,2,x,v,#", "Failed to read a value of type 'int'"},
                      BatchFault{"Middle", 1717, "1717,0,2,1,v,", "Failed to read \"#\" from input stream"},
                      BatchFault{"TooFewValues", 2222, "2222,0,1,1,#", "Incorrect number of vertex properties"},
                      BatchFault{"BadId", 2500, "-1,0,2,1,v,#", "Failed to read vertex Id"},
                      BatchFault{"BadFlagLast", recordCount - 1, "2999,2,2,1,v,#", "Failed to read isGraph flag"}),
    [](const ::testing::TestParamInfo<BatchFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qk::test
