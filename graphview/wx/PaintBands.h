#pragma once
// qk::PaintBands: a paint's rows split into bands composited side by side. Compositing a
// picture or a line changes only the pixels it covers, each from that pixel's old value, so
// running one list of draws over disjoint bands of rows, each band through the whole list in
// its order, leaves the pixels the list leaves drawn on one thread. The workers wait between
// paints; the caller takes bands too and returns when every band is done.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qk {

class PaintBands {
 public:
  // Draws the rows from top to bottom (bottom excluded).
  using Job = std::function<void(std::int32_t top, std::int32_t bottom)>;
  // Lists shorter than this (draws) go on the caller alone: waking the workers costs more.
  static constexpr std::size_t minDraws = 64;

  // `workers` threads beside the caller; 0 draws every band on the caller.
  explicit PaintBands(unsigned workers);
  PaintBands(const PaintBands&) = delete;
  PaintBands& operator=(const PaintBands&) = delete;
  // Ends and joins the workers.
  ~PaintBands();

  // The process's bands: a worker for each usable processor but the caller's, at most 7.
  static PaintBands& shared();

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }
  // Whether a long list over these rows is split between threads; where it is not, drawing
  // each draw at once spares holding it.
  bool splits(std::int32_t top, std::int32_t bottom) const { return bandsFor(top, bottom, minDraws) != 0; }
  // Runs that were split between the workers and the caller, since the start.
  std::uint64_t sharedRuns() const { return round_.number; }
  // Runs the job over the rows from top to bottom split into bands, a list of `draws` draws
  // long; returns when every band is done. A band's job runs on one thread; an exception
  // from a job ends the program.
  void run(std::int32_t top, std::int32_t bottom, std::size_t draws, const Job& job);

 private:
  // One run's job and rows.
  struct Round {
    std::uint32_t number = 0;
    const Job* job = nullptr;
    std::int32_t top = 0, bottom = 0;
    std::uint32_t bands = 0;
  };
  // The bands for the rows and draws; 0 where the caller draws them alone.
  std::uint32_t bandsFor(std::int32_t top, std::int32_t bottom, std::size_t draws) const;
  void work();
  // Takes bands of the round until none is left. A worker late for its round takes none of
  // the next: the taken count carries the round's number.
  void takeBands(const Round& round);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool ending_ = false;
  // The current round, under mutex_; its job is null between runs.
  Round round_;
  // The round's number (high half) and the next band to take (low half).
  std::atomic<std::uint64_t> next_{0};
  // Bands of the round not yet finished, under mutex_.
  std::uint32_t unfinished_ = 0;
};

}  // namespace qk
