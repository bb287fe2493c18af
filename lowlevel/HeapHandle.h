#pragma once
// Heap wrappers: _heaphandle allocates from a heap it holds; privateheap<> creates a heap of
// its own with the given flags, initial and maximum size (0: growable) and destroys it at the end.
#include "lowlevel/RuntimeError.h"
#include "platform/base/Heap.h"
#include "platform/base/Types.h"

namespace pfz {
namespace low {

class _heaphandle {
 public:
  _heaphandle() = default;
  _heaphandle(const _heaphandle&) = delete;
  _heaphandle& operator=(const _heaphandle&) = delete;
  virtual ~_heaphandle();
  // The flags the heap was created with.
  virtual DWORD heapFlags() const = 0;
  // Throws 28 on failure (a destroyed heap included).
  virtual void* alloc(SIZE_T bytes);
  // Throws 30 for a null block, 29 on failure.
  virtual void free(void* block);
  // Throws 31 on failure.
  virtual SIZE_T size(const void* block);
  virtual DWORD lastError() const;

  HANDLE heap() const { return heap_; }

 protected:
  HANDLE heap_ = nullptr;
};

template <DWORD Flags, SIZE_T InitialSize, SIZE_T MaximumSize>
class privateheap : public _heaphandle {
 public:
  // Throws 24 when the heap cannot be created.
  privateheap() {
    heap_ = HeapCreate(Flags, InitialSize, MaximumSize);
    if (heap_ == nullptr) throw runtime_error(24);
  }
  // Destroys the heap with all its blocks; a failure is not reported.
  ~privateheap() override { destroyHeap(); }
  DWORD heapFlags() const override { return Flags; }

 protected:
  void destroyHeap() noexcept {
    if (heap_ != nullptr) HeapDestroy(heap_);
    heap_ = nullptr;
  }
};

}  // namespace low
}  // namespace pfz
