// Items per second through the thread pool: empty items and 1 ms items with 1, 2 and 8
// items in flight (each driver thread starts its item, waits for it, and starts it
// again), then one burst of empty items started back to back with acquire(true, 0).
//   ./build/default/bench/threadpool/threadpool_bench
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "framework/Assignment.h"
#include "framework/ThreadPool.h"
#include "platform/base/Processors.h"
#include "framework/WorkingThread.h"

namespace {

class SleepItem : public Assignment {
 public:
  explicit SleepItem(int microseconds = 0) : microseconds_(microseconds) {}
  void run() override {
    if (microseconds_ > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds_));
  }

 private:
  int microseconds_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each of `drivers` threads runs its own item over and over for `seconds`.
double itemsPerSecond(ThreadPool& pool, int drivers, int microseconds, double seconds) {
  std::atomic<long> total{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int d = 0; d < drivers; ++d) {
    threads.emplace_back([&] {
      SleepItem item(microseconds);
      long done = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        item.prepare();
        pool.acquire(true, 0)->run(&item, true);
        item.wait(INFINITE);
        ++done;
      }
      total += done;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& t : threads) t.join();
  return static_cast<double>(total.load()) / secondsSince(start);
}

double burstItemsPerSecond(ThreadPool& pool, int count) {
  std::vector<SleepItem> items(static_cast<std::size_t>(count));
  const auto start = std::chrono::steady_clock::now();
  for (SleepItem& item : items) {
    item.prepare();
    pool.acquire(true, 0)->run(&item, true);
  }
  for (SleepItem& item : items) item.wait(INFINITE);
  return count / secondsSince(start);
}

}  // namespace

int main() {
  const unsigned processors = usableProcessors();
  ThreadPool pool(static_cast<int>(processors));
  std::printf("pool: %u processors, %u workers\n", processors, pool.freeCount());
  for (int micro : {0, 1000}) {
    for (int drivers : {1, 2, 8}) {
      const double rate = itemsPerSecond(pool, drivers, micro, 1.0);
      std::printf("%-9s items, %d in flight: %10.0f items/s\n", micro == 0 ? "empty" : "1 ms", drivers, rate);
    }
  }
  std::printf("burst of 20000 empty items, acquire(true, 0): %10.0f items/s\n", burstItemsPerSecond(pool, 20000));
  return 0;
}
