// Take/give pairs per second of the find-record block heap against plain new/delete, on one
// thread and on eight threads sharing one heap (as the folder scans share theirs).
//   build/default/bench/freelistheap/freelistheap_bench
#include <benchmark/benchmark.h>

#include "lowlevel/FreelistHeap.h"
#include "platform/files/FindData.h"

namespace {

pfz::low::findDataHeap& sharedHeap() {
  static pfz::low::findDataHeap heap;
  return heap;
}

void freelistHeapTakeGive(benchmark::State& state) {
  pfz::low::findDataHeap& heap = sharedHeap();
  for (auto _ : state) {
    void* block = heap.take();
    benchmark::DoNotOptimize(block);
    heap.free(block);
  }
  state.SetItemsProcessed(state.iterations());
}

void newDeleteFindRecord(benchmark::State& state) {
  for (auto _ : state) {
    auto* record = new WIN32_FIND_DATAW;
    benchmark::DoNotOptimize(record);
    delete record;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(freelistHeapTakeGive)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(newDeleteFindRecord)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
