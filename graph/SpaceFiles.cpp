#include "graph/SpaceFiles.h"

#include <ostream>
#include <stdexcept>

#include "graph/CrLfOutputBuffer.h"

namespace qk {

void writeTextFile(const std::string& hostPath, const std::string& shownPath,
                   const std::function<void(std::ostream&)>& write) {
  std::ofstream file;
  if (!hostPath.empty()) file.open(hostPath, std::ios::binary | std::ios::trunc);
  if (!file.is_open())
    throw std::runtime_error("qk::Space error: Failed to open output file " + shownPath + " for writing");
  bool written = false;
  {
    CrLfOutputBuffer lines(*file.rdbuf());
    std::ostream out(&lines);
    write(out);
    out.flush();
    written = !out.fail();
  }
  file.close();
  if (!written || file.fail())
    throw std::runtime_error("qk::Space error: Failed to write output file " + shownPath);
}

void openInputFile(std::ifstream& in, const std::string& hostPath, const std::string& shownPath) {
  if (!hostPath.empty()) in.open(hostPath, std::ios::binary);
  if (!in.is_open())
    throw std::runtime_error("qk::Space error: Failed to open input file " + shownPath + " for reading");
}

}  // namespace qk
