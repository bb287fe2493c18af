#pragma once
// The files of the space's text and XML forms: opened at a host path, named in errors by
// the path the caller gave.
#include <fstream>
#include <functional>
#include <iosfwd>
#include <string>

namespace qk {

// Creates or truncates the file and lets `write` fill it through a stream that stores
// every "\n" as CR LF. Throws std::runtime_error "qk::Space error: Failed to open output
// file <shownPath> for writing" when it cannot be opened (an empty host path included)
// and "qk::Space error: Failed to write output file <shownPath>" when a write or the
// close fails. Exceptions of `write` pass on; the file is then incomplete.
void writeTextFile(const std::string& hostPath, const std::string& shownPath,
                   const std::function<void(std::ostream&)>& write);

// Opens the file for reading (binary: readers drop the CR of CR LF themselves). Throws
// std::runtime_error "qk::Space error: Failed to open input file <shownPath> for reading".
void openInputFile(std::ifstream& in, const std::string& hostPath, const std::string& shownPath);

}  // namespace qk
