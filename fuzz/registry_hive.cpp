// The registry hive reader: any text either fails or reads into a hive whose written
// text reads back and writes the same.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/registry/RegistryHive.h"

namespace {

std::string written(const RegistryHive& hive) {
  std::ostringstream out;
  hive.write(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  if (!hive.read(in, error)) {
    if (error.empty()) fuzzFailure("a failed read gives no error");
    if (!written(hive).empty()) fuzzFailure("a failed read leaves values");
    return 0;
  }
  const std::string first = written(hive);
  RegistryHive again(L"HKEY_CURRENT_USER");
  std::istringstream back(first);
  if (!again.read(back, error)) fuzzFailure("written hive does not read back", error + "\n" + first);
  const std::string second = written(again);
  if (second != first) fuzzFailure("write, read, write differs", first + "\n----\n" + second);
  return 0;
}
