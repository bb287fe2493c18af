#pragma once
// Load progress of the space's text reader: a process-wide callback and mode, set by the
// caller before a load and read by the reader, and the reporter that applies the mode's
// rules.
//
// Modes (0 or less, or a null callback: no reports at all):
//   every mode from 1 on   reports the start (total, 0, "");
//   1 and 2                report stages with done = total + 1 (no position);
//   3 and 4                report stages with done = the bytes read so far;
//   2 (total + 1) and 4 (bytes read) also report record steps with an empty stage;
//   "View properties" only in modes 2 to 4;
//   "Finished" with total + 1 in modes 1 and 2, with total in 3 and 4.
// A done value above total means "no position"; receivers show an indeterminate gauge.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace qk {

// total: bytes of the input; done: bytes read so far (see above); stage: the stage's name.
using SpaceProgressCallback = void (*)(std::uint64_t total, std::uint64_t done, const std::wstring& stage);

extern SpaceProgressCallback spaceProgressCallback;
extern std::int32_t spaceProgressMode;

// Reports one read of a stream. Positions are taken from the stream; a stream that can no
// longer tell its position counts as read to the end, so reports never go backwards.
class SpaceProgress {
 public:
  // Takes the callback and mode as they are now.
  SpaceProgress(std::istream& in, std::uint64_t start, std::uint64_t total);

  // (total, 0, "").
  void start();
  // A named stage; `viewStage` marks the view sections' stage (not reported in mode 1).
  void stage(const char* name, bool viewStage = false);
  // A record step: reported when `index` is a multiple of `width` (width 0 counts as 1).
  void step(std::uint64_t index, std::uint64_t width);
  // The same for a record that ends at stream offset `end`, for a reader that has read the
  // stream ahead of its records.
  void step(std::uint64_t index, std::uint64_t width, std::uint64_t end);
  // "Finished".
  void finish();

 private:
  bool enabled() const { return callback_ != nullptr && mode_ > 0; }
  bool stepDue(std::uint64_t index, std::uint64_t width) const;
  std::uint64_t position();
  // A stream offset as bytes read, never less than reported before.
  std::uint64_t position(std::uint64_t offset);
  void report(std::uint64_t done, const char* stageName);

  SpaceProgressCallback callback_;
  std::int32_t mode_;
  std::istream& in_;
  std::uint64_t start_;
  std::uint64_t total_;
  std::uint64_t lastDone_ = 0;
};

}  // namespace qk
