#pragma once
// The change intake's polling period as it follows the shared block. Every account may write
// the block, so only a valid period (0 to 600 s) is taken, and each one taken is logged once
// with the one it replaces; an invalid one is refused and logged once for as long as the block
// holds it, and the period in force stays.
#include <optional>

class IntakePeriod {
 public:
  explicit IntakePeriod(int start) : seconds_(start) {}

  // Follows the block's value; returns the period in force.
  int follow(int blockValue);
  int seconds() const { return seconds_; }

 private:
  int seconds_;
  bool taken_ = false;          // a value has come from the block
  std::optional<int> refused_;  // the last value refused, while the block holds it
};
