/*
 * Turns the reader's start, stage, step and finish calls into callback reports according to the
 * mode. Each call first decides whether its mode reports at all, then picks either total + 1 or a
 * position limited to the range from the last reported one to the total.
 */
#include "graph/SpaceProgress.h"

#include <istream>

#include "framework/TextConversion.h"

namespace qk {

SpaceProgressCallback spaceProgressCallback = nullptr;
std::int32_t spaceProgressMode = 0;

// The callback and mode are copied, so changing the globals during a load does not affect it.
SpaceProgress::SpaceProgress(std::istream& in, std::uint64_t start, std::uint64_t total)
    : callback_(spaceProgressCallback), mode_(spaceProgressMode), in_(in), start_(start), total_(total) {}

void SpaceProgress::start() {
  if (enabled()) report(0, "");
}

void SpaceProgress::stage(const char* name, bool viewStage) {
  if (!enabled() || mode_ > 4 || (viewStage && mode_ == 1)) return;
  report(mode_ <= 2 ? total_ + 1 : position(), name);
}

bool SpaceProgress::stepDue(std::uint64_t index, std::uint64_t width) const {
  if (!enabled() || (mode_ != 2 && mode_ != 4)) return false;
  // The first record, index 0, is due for every width; width 2 then reports 2, 4 and so on.
  return index % (width == 0 ? 1 : width) == 0;
}

void SpaceProgress::step(std::uint64_t index, std::uint64_t width) {
  // The position is worked out only for a due step, so other records cost no tellg.
  if (stepDue(index, width)) report(mode_ == 2 ? total_ + 1 : position(), "");
}

void SpaceProgress::step(std::uint64_t index, std::uint64_t width, std::uint64_t end) {
  if (stepDue(index, width)) report(mode_ == 2 ? total_ + 1 : position(end), "");
}

void SpaceProgress::finish() {
  if (!enabled() || mode_ > 4) return;
  report(mode_ <= 2 ? total_ + 1 : total_, "Finished");
}

std::uint64_t SpaceProgress::position() {
  // tellg on a failed stream answers -1; reading has then stopped where it could.
  std::streampos here = in_.good() ? in_.tellg() : std::streampos(-1);
  if (here == std::streampos(-1)) return total_;
  return position(static_cast<std::uint64_t>(static_cast<std::streamoff>(here)));
}

std::uint64_t SpaceProgress::position(std::uint64_t offset) {
  // With start 10 and total 100, offset 60 gives 50, but stays at 70 if 70 was reported before.
  std::uint64_t done = offset >= start_ ? offset - start_ : 0;
  if (done > total_) done = total_;
  if (done < lastDone_) done = lastDone_;
  return done;
}

void SpaceProgress::report(std::uint64_t done, const char* stageName) {
  if (done <= total_) lastDone_ = done;
  // The callback is not tested here; callers must have checked enabled().
  callback_(total_, done, utf8ToWide(stageName));
}

}  // namespace qk
