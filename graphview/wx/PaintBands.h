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

  // How a list's work lies over its rows, so that bands are cut to take about as long as each
  // other: a diagram's labels pile up in a few rows, and bands of equal height left one
  // thread drawing a pile while the others waited.
  class RowWork {
   public:
    // Starts a list over the rows from top to bottom (bottom excluded).
    void start(std::int32_t top, std::int32_t bottom);
    // A draw over the rows from top to bottom (excluded), each taking `perRow`; rows outside
    // the list's count nothing.
    void add(std::int32_t top, std::int32_t bottom, std::uint32_t perRow);

   private:
    friend class PaintBands;
    std::int32_t top_ = 0, bottom_ = 0;
    // For each row, the work beginning there less the work ending there.
    std::vector<std::int64_t> change_;
  };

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
  // from a job ends the program. With the list's work, which must have been started over the
  // same rows, the bands are cut by it.
  void run(std::int32_t top, std::int32_t bottom, std::size_t draws, const Job& job, const RowWork* work = nullptr);

 private:
  // One run's job and rows.
  struct Round {
    std::uint32_t number = 0;
    const Job* job = nullptr;
    std::int32_t top = 0, bottom = 0;
    std::uint32_t bands = 0;
  };
  // Cuts the rows from top to bottom into the round's bands: their shares of the work as
  // equal as whole rows allow, the rows shared evenly without it.
  void cut(std::int32_t top, std::int32_t bottom, std::uint32_t bands, const RowWork* work);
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
  // Where each band of the round starts, and the rows' end after them.
  std::vector<std::int32_t> starts_;
};

}  // namespace qk
