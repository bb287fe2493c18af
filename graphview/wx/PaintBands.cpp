#include "graphview/wx/PaintBands.h"

#include <algorithm>

#include "platform/base/Processors.h"

namespace qk {

PaintBands::PaintBands(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PaintBands::~PaintBands() {
  {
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
  const auto bands = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows / 8, 0, 2 * (threads_.size() + 1)));
  return threads_.empty() || draws < minDraws || bands < 2 ? 0 : bands;
}

void PaintBands::run(std::int32_t top, std::int32_t bottom, std::size_t draws, const Job& job) {
  if (top >= bottom) return;
  const std::uint32_t bands = bandsFor(top, bottom, draws);
  if (bands == 0) {
    job(top, bottom);
    return;
  }
  Round round;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    round = {round_.number + 1, &job, top, bottom, bands};
    round_ = round;
    unfinished_ = bands;
    next_.store(static_cast<std::uint64_t>(round.number) << 32, std::memory_order_release);
  }
  wake_.notify_all();
  takeBands(round);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return unfinished_ == 0; });
  round_.job = nullptr;
}

void PaintBands::takeBands(const Round& round) {
  const std::int64_t rows = static_cast<std::int64_t>(round.bottom) - round.top;
  const std::uint64_t mine = static_cast<std::uint64_t>(round.number) << 32;
  std::uint32_t finished = 0;
  std::uint64_t next = next_.load(std::memory_order_acquire);
  for (;;) {
    if ((next & ~std::uint64_t{0xFFFFFFFF}) != mine || (next & 0xFFFFFFFF) >= round.bands) break;
    if (!next_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
    const auto band = static_cast<std::uint32_t>(next & 0xFFFFFFFF);
    const auto from = static_cast<std::int32_t>(round.top + rows * band / round.bands);
    const auto to = static_cast<std::int32_t>(round.top + rows * (band + 1) / round.bands);
    (*round.job)(from, to);
    ++finished;
    next = next_.load(std::memory_order_acquire);
  }
  if (finished == 0) return;
  bool last;
  {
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
