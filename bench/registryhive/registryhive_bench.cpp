// Reads a hive whose one key holds many values and prints the time; the read once grew
// with the square of the values of a key.
//   ./build/default/bench/registryhive/registryhive_bench [values]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/RegistryHive.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 20000;
  std::string text = "[HKEY_CURRENT_USER\\Software\\Many]\n";
  for (long i = 0; i < count; ++i) text += "\"Value number " + std::to_string(i) + "\"=dword:0000002a\n";
  RegistryHive hive(L"HKEY_CURRENT_USER");
  std::istringstream in(text);
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const bool ok = hive.read(in, error);
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "read failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("read %ld values of one key (%zu bytes): %.3f s, %.3f s of processor time\n", count, text.size(),
              seconds, cpu);
  return 0;
}
