/*
 * Checks thin wrappers around files, events, threads, heaps and security attributes, largely by
 * the error code they throw. Small types derived from the wrappers put in a handle that cannot be
 * closed or one with a chosen wait result, so a failure can be brought about at will. A wrapper
 * holding null counts as closed. Some planted handles are left for the destructor on purpose,
 * others are replaced before it runs.
 */
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lowlevel/Event.h"
#include "lowlevel/FileHandle.h"
#include "lowlevel/HeapHandle.h"
#include "lowlevel/SecurityAttributes.h"
#include "lowlevel/SnapshotHandle.h"
#include "lowlevel/ThreadHandle.h"
#include "lowlevel/Waitable.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "support/TempDir.h"

using namespace pfz::low;

namespace {

// A handle value no object ever has: closing it fails with ERROR_INVALID_HANDLE.
HANDLE const bogus = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x1230));

// Lets a test put any handle into a wrapper.
template <class T>
struct Planted : T {
  // this-> is needed because handle_ comes from a base class that depends on T.
  void plant(HANDLE h) { this->handle_ = h; }
};

// Runs op and answers the code it threw, or 12345 when it threw nothing.
int thrownCode(const std::function<void()>& op) {
  try {
    op();
  } catch (const runtime_error& e) {
    return e.code();
  }
  // No test expects this value, so a missing exception shows up as a mismatch.
  return 12345;
}

// The heap wrapper keeps its handle in heap_ and not in handle_, so Planted does not fit it.
struct PlantedHeap : privateheap<1, 0x8000, 0> {
  void plant(HANDLE h) { heap_ = h; }
};

// Answers a wait with WAIT_ABANDONED at once, which saves having a thread end while it owns a
// mutex.
class AbandonedObject : public KernelObject {
 public:
  DWORD wait(DWORD) override { return WAIT_ABANDONED; }
};

unsigned quickThread(void*) { return 7; }

}  // namespace

TEST(Wrappers, FailedCloseThrowsItsCodeKeepsTheHandleAndTheDestructorIsSilent) {
  struct Case {
    const char* name;
    int code;
    std::function<int()> run;
  };
  // A failed close keeps the handle, so the destructor meets it again when the wrapper goes out of
  // scope in run. An exception leaving the destructor would end the whole test program.
  auto check = [](auto& wrapper) {
    EXPECT_NO_THROW(wrapper.close());  // closed: nothing to do
    wrapper.plant(bogus);
    int code = thrownCode([&] { wrapper.close(); });
    EXPECT_EQ(wrapper.handle(), bogus);
    return code;
  };
  Case cases[] = {
      {"filehandle", 2, [&] { Planted<filehandle> w; return check(w); }},
      {"filewrite", 2, [&] { Planted<filewrite<filehandle>> w; return check(w); }},
      {"_event", 63, [&] { Planted<waitable<_event>> w; return check(w); }},
      {"crtlibthreadhandle", 49, [&] { Planted<waitable<crtlibthreadhandle>> w; return check(w); }},
      {"snapshothandle", 93, [&] { Planted<snapshothandle> w; return check(w); }},
  };
  for (Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.run(), c.code) << c.name;  // each destructor met the bogus handle and stayed silent
  }
}

TEST(Wrappers, ClosedAndUnsupportedOperations) {
  filewrite<filehandle> file;
  EXPECT_EQ(file.access(), GENERIC_WRITE);
  EXPECT_EQ(filehandle().access(), 0u);
  char byte = 0;
  EXPECT_EQ(thrownCode([&] { file.write("x", 1); }), errClosedObject);
  EXPECT_EQ(thrownCode([&] { file.flush(); }), errClosedObject);
  // The file is closed here too, yet these calls answer unsupported, so for them that answer comes
  // before the closed one.
  EXPECT_EQ(thrownCode([&] { file.read(&byte, 1); }), errUnsupported);
  EXPECT_EQ(thrownCode([&] { file.setValidDataLength(0); }), errUnsupported);
  EXPECT_EQ(thrownCode([&] { file.setEndOfFile(); }), errUnsupported);
  EXPECT_EQ(thrownCode([&] { file.size(); }), 3);
  EXPECT_EQ(thrownCode([&] { file.open(L"/nonexistent-folder/x", CREATE_ALWAYS, 0, 0); }), 1);
  EXPECT_FALSE(file.isOpen());
}

TEST(Wrappers, HeapCodes) {
  privateheap<1, 0x8000, 0> heap;
  EXPECT_EQ(heap.heapFlags(), 1u);
  void* block = heap.alloc(40);
  EXPECT_EQ(heap.size(block), 40u);
  EXPECT_EQ(thrownCode([&] { heap.free(nullptr); }), 30);
  EXPECT_EQ(thrownCode([&] { heap.size(nullptr); }), 31);
  heap.free(block);
  PlantedHeap dead;
  // Kept so that the real heap can be put back before the destructor runs.
  HANDLE own = dead.heap();
  dead.plant(nullptr);
  EXPECT_EQ(thrownCode([&] { dead.alloc(8); }), 28);
  int dummy = 0;
  // The pointer must not be null: null is refused with 30, while 29 stands for a free that failed.
  EXPECT_EQ(thrownCode([&] { dead.free(&dummy); }), 29);
  dead.plant(own);
}

TEST(Wrappers, FileWriteAndSizes) {
  TempDir dir;
  std::wstring name = toWindowsPath(dir.path() + "/f");
  filewrite<filehandle> file;
  file.open(name.c_str(), CREATE_ALWAYS, 0, FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(file.write("abc", 3), 0);
  file.flush();
  EXPECT_EQ(file.size(), 3u);

  // Sparse: 5 GiB, and a size whose low part is all ones while an old error lingers.
  for (ULONGLONG size : {5ULL << 30, 0x1FFFFFFFFULL}) {
    // 5ULL << 30 is 0x140000000, so a size read from the low 32 bits alone would come out as 1
    // GiB.
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(SetFilePointerEx(file.handle(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.handle()));
    // A low part of 0xFFFFFFFF is also the failure value of GetFileSize, where the last error has
    // to decide. This old error must not turn the correct size 0x1FFFFFFFF into a failure.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(file.size(), size);
  }
  file.close();
  file.close();
  EXPECT_FALSE(file.isOpen());
}

TEST(Wrappers, WaitResults) {
  waitable<_event> event;
  EXPECT_EQ(event.wait(), waitSignalled);  // the null handle
  // Manual reset and initially not signalled: the first wait times out, and after SetEvent the
  // event stays signalled.
  event.attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(event.wait(0), waitTimedOut);
  SetEvent(event.handle());
  EXPECT_EQ(event.wait(0), waitSignalled);
  EXPECT_EQ(event.flags(), 0u);

  Planted<waitable<_event>> abandoned;
  abandoned.plant(makeHandle(new AbandonedObject));
  EXPECT_EQ(abandoned.wait(5), waitAbandoned);
  abandoned.close();

  Planted<waitable<_event>> broken;
  broken.plant(bogus);
  EXPECT_EQ(thrownCode([&] { broken.wait(0); }), 40);
  // Null counts as closed, so the destructor has nothing left to close.
  broken.plant(nullptr);
}

TEST(Wrappers, ThreadHandleWaitsAfterTheThreadEnded) {
  waitable<crtlibthreadhandle> thread;
  thread.start(quickThread, nullptr, 0, false);
  EXPECT_NE(thread.threadId(), 0u);
  EXPECT_EQ(thread.wait(), waitSignalled);
  Sleep(10);  // time that must pass: the end lies back
  // The handle of a finished thread stays signalled, so a second wait succeeds without blocking.
  EXPECT_EQ(thread.wait(0), waitSignalled);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.handle(), &code));
  EXPECT_EQ(code, 7u);

  waitable<crtlibthreadhandle> held;
  // The last argument keeps the thread suspended, so the 10 ms wait must time out until
  // ResumeThread lets it run.
  held.start(quickThread, nullptr, 128 * 1024, true);
  EXPECT_EQ(held.wait(10), waitTimedOut);
  ResumeThread(held.handle());
  EXPECT_EQ(held.wait(), waitSignalled);
}

TEST(Wrappers, SecurityAttributesOfEveryLocalAccount) {
  securityattributes none;
  // With no account added there is nothing to build: create answers false and the length stays 0.
  EXPECT_FALSE(none.create());
  EXPECT_EQ(none.get()->nLength, 0u);
  EXPECT_EQ(none.get()->hostMode, noHostMode);

  securityattributes shared;
  ASSERT_TRUE(shared.addWorld() && shared.addAdministrators() && shared.addLocalSystem());
  ASSERT_TRUE(shared.create());
  EXPECT_EQ(shared.get()->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_EQ(shared.get()->bInheritHandle, FALSE);
  // With the world account among those added, everybody may read and write (0666). Administrators
  // alone, as below, give 0600, which leaves access to the owner.
  EXPECT_EQ(shared.get()->hostMode, 0666u);

  securityattributes owner;
  owner.addAdministrators();
  owner.create();
  EXPECT_EQ(owner.get()->hostMode, 0600u);
}
