#pragma once
// Helpers shared by the fuzz targets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// Stops the run with a message: libFuzzer records the input as a crash.
[[noreturn]] inline void fuzzFailure(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz oracle failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Wide text from fuzz bytes: a byte below 0x80 is that character; a higher byte and the
// two after it give a 23-bit code, so surrogates, private-use escapes and codes beyond
// U+10FFFF all occur.
inline std::wstring wideFromBytes(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 2 >= size) {
      text.push_back(static_cast<wchar_t>(data[i] & 0x7F));
      continue;
    }
    text.push_back(static_cast<wchar_t>((data[i] & 0x7F) << 16 | data[i + 1] << 8 | data[i + 2]));
    i += 2;
  }
  return text;
}

// An input file and a saved file of this process in the temporary folder, named
// kestrix-fuzz-<kind>-<pid>-in<extension> and ...-saved<extension>, removed at exit.
struct ScratchFiles {
  ScratchFiles(const std::string& kind, const std::string& extension) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp != nullptr ? tmp : "/tmp") + "/kestrix-fuzz-" + kind + "-" +
                             std::to_string(getpid());
    input = base + "-in" + extension;
    saved = base + "-saved" + extension;
  }
  ~ScratchFiles() {
    unlink(input.c_str());
    unlink(saved.c_str());
  }
  std::string input, saved;
};
