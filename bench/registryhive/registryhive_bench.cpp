// Reads and writes a hive of one hostile shape and prints the times; the read once grew with
// the square of the values of a key, of the keys, and of the depth of a key.
//   ./build/default/bench/registryhive/registryhive_bench [values|keys|depth] [count]
// values: one key with `count` values (the default, 20,000); keys: `count` sibling keys;
// depth: one key line `count` levels deep (the hive then writes every level's full path).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/registry/RegistryHive.h"

namespace {

std::string hiveText(const std::string& shape, long count) {
  std::string text;
  if (shape == "keys") {
    for (long i = 0; i < count; ++i) text += "[HKEY_CURRENT_USER\\Software\\Key number " + std::to_string(i) + "]\n";
  } else if (shape == "depth") {
    text = "[HKEY_CURRENT_USER";
    for (long i = 0; i < count; ++i) text += "\\a";
    text += "]\n";
  } else {
    text = "[HKEY_CURRENT_USER\\Software\\Many]\n";
    for (long i = 0; i < count; ++i) text += "\"Value number " + std::to_string(i) + "\"=dword:0000002a\n";
  }
  return text;
}

struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  void print(const char* what) const {
    std::printf("%s: %.3f s, %.3f s of processor time\n", what,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool named = argc > 1 && std::strspn(argv[1], "0123456789") == 0;
  const std::string shape = named ? argv[1] : "values";
  const int countArg = named ? 2 : 1;
  const long count = argc > countArg ? std::atol(argv[countArg]) : 20000;
  const std::string text = hiveText(shape, count);
  RegistryHive hive(L"HKEY_CURRENT_USER");
  std::istringstream in(text);
  std::string error;
  std::printf("%s %ld (%zu bytes)\n", shape.c_str(), count, text.size());
  Clock reading;
  if (!hive.read(in, error)) {
    std::fprintf(stderr, "read failed: %s\n", error.c_str());
    return 1;
  }
  reading.print("read");
  Clock writing;
  std::ostringstream out;
  hive.write(out);
  writing.print("write");
  std::printf("wrote %zu bytes\n", out.str().size());
  return 0;
}
