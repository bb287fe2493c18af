/*
 * Splits a paint's rows into bands that the calling thread and a pool of waiting workers draw side
 * by side. A run picks the number of bands, cuts the rows, publishes a numbered round under the
 * mutex, then takes bands through the same atomic counter as the workers. It returns once the
 * count of unfinished bands is zero, so the job and the band starts outlast their use. The state
 * holds one round at a time, so runs must not overlap.
 */
#include "graphview/wx/PaintBands.h"

#include <algorithm>

#include "platform/base/Processors.h"

namespace qk {

PaintBands::PaintBands(unsigned workers) {
  threads_.reserve(workers);
  // Started in the body, when the mutex and the round that work() uses at once are already
  // initialised.
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PaintBands::~PaintBands() {
  {
    // Under the lock, so a worker between testing its condition and falling asleep cannot miss the
    // wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

PaintBands& PaintBands::shared() {
  static PaintBands bands(std::min(usableProcessors(), 8u) - 1);
  return bands;
}

std::uint32_t PaintBands::bandsFor(std::int32_t top, std::int32_t bottom, std::size_t draws) const {
  // Two bands for each thread, so a band full of labels does not hold the others up long;
  // no band thinner than 8 rows.
  const std::int64_t rows = static_cast<std::int64_t>(bottom) - top;
  // With 3 workers, 100 rows give 12, clamped to 8 bands; 15 rows give 1, which leaves them to the
  // caller.
  const auto bands = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows / 8, 0, 2 * (threads_.size() + 1)));
  return threads_.empty() || draws < minDraws || bands < 2 ? 0 : bands;
}

void PaintBands::RowWork::start(std::int32_t top, std::int32_t bottom) {
  top_ = top;
  bottom_ = std::max(top, bottom);
  // The extra entry takes the subtraction of a draw that ends at the last row.
  change_.assign(static_cast<std::size_t>(static_cast<std::int64_t>(bottom_) - top_) + 1, 0);
}

void PaintBands::RowWork::add(std::int32_t top, std::int32_t bottom, std::uint32_t perRow) {
  top = std::max(top, top_);
  bottom = std::min(bottom, bottom_);
  if (top >= bottom) return;
  change_[static_cast<std::size_t>(top - top_)] += perRow;
  change_[static_cast<std::size_t>(bottom - top_)] -= perRow;
}

void PaintBands::cut(std::int32_t top, std::int32_t bottom, std::uint32_t bands, const RowWork* work) {
  const std::int64_t rows = static_cast<std::int64_t>(bottom) - top;
  starts_.resize(bands + 1);
  starts_[0] = top;
  starts_[bands] = bottom;
  // The work of all rows, then the work before each row; in doubles, which add up any draws
  // closely enough to cut at.
  const bool weighed = work != nullptr && work->top_ == top && work->bottom_ == bottom;
  auto change = [work](std::int64_t row) { return static_cast<double>(work->change_[static_cast<std::size_t>(row)]); };
  double total = 0, level = 0;
  if (weighed)
    for (std::int64_t row = 0; row < rows; ++row) total += level += change(row);
  // Also reached without matching work, where total stays 0.
  if (total <= 0) {
    for (std::uint32_t band = 1; band < bands; ++band)
      starts_[band] = static_cast<std::int32_t>(top + rows * band / bands);
    return;
  }
  // Band i starts at the first row whose work before it reaches i / bands of the whole.
  double before = 0;
  level = 0;
  std::uint32_t band = 1;
  // One heavy row can pass several shares: work 9, 1, 1, 1 in 4 bands puts starts 1 to 3 all at
  // the second row, leaving bands 1 and 2 empty for takeBands to skip.
  for (std::int64_t row = 0; row < rows && band < bands; ++row) {
    while (band < bands && before * bands >= total * band) starts_[band++] = static_cast<std::int32_t>(top + row);
    before += level += change(row);
  }
  while (band < bands) starts_[band++] = bottom;
}

void PaintBands::run(std::int32_t top, std::int32_t bottom, std::size_t draws, const Job& job, const RowWork* work) {
  if (top >= bottom) return;
  const std::uint32_t bands = bandsFor(top, bottom, draws);
  if (bands == 0) {
    job(top, bottom);
    return;
  }
  Round round;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cut(top, bottom, bands, work);
    round = {round_.number + 1, &job, top, bottom, bands};
    round_ = round;
    unfinished_ = bands;
    next_.store(static_cast<std::uint64_t>(round.number) << 32, std::memory_order_release);
  }
  wake_.notify_all();
  takeBands(round);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return unfinished_ == 0; });
  // A worker that slept through the round must not wake for a job that may be gone.
  round_.job = nullptr;
}

void PaintBands::takeBands(const Round& round) {
  const std::uint64_t mine = static_cast<std::uint64_t>(round.number) << 32;
  std::uint32_t finished = 0;
  std::uint64_t next = next_.load(std::memory_order_acquire);
  for (;;) {
    if ((next & ~std::uint64_t{0xFFFFFFFF}) != mine || (next & 0xFFFFFFFF) >= round.bands) break;
    // A failed exchange reloads next, so the round and the limit are tested again before another
    // try.
    if (!next_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
    const auto band = static_cast<std::uint32_t>(next & 0xFFFFFFFF);
    // The starts stay as they are until every band of the round is finished.
    const std::int32_t from = starts_[band], to = starts_[band + 1];
    if (from < to) (*round.job)(from, to);
    ++finished;
    next = next_.load(std::memory_order_acquire);
  }
  if (finished == 0) return;
  bool last;
  {
    // The lock also makes this thread's drawing visible to the caller when it sees zero.
    std::lock_guard<std::mutex> lock(mutex_);
    unfinished_ -= finished;
    last = unfinished_ == 0;
  }
  if (last) done_.notify_one();
}

void PaintBands::work() {
  std::uint32_t seen = 0;
  for (;;) {
    Round round;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || (round_.number != seen && round_.job != nullptr); });
      if (ending_) return;
      round = round_;
      seen = round.number;
    }
    takeBands(round);
  }
}

}  // namespace qk
