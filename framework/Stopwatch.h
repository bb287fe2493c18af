#pragma once
// A stopwatch for the timing lines of the log ("... took " + seconds + " seconds").
// It reads the steady clock, so changing the system clock never makes it go back.
#include <cstdint>

class stopwatch {
 public:
  // Starts the stopwatch.
  stopwatch();
  virtual ~stopwatch() = default;

  // Seconds since construction or the last restart (never negative).
  float seconds() const;

  // Starts measuring again from now.
  void restart();

 private:
  std::int64_t startNanoseconds_;
};
