#pragma once
// A work item run by a worker of the ThreadPool. It carries its own completion event,
// done and failed flags and an error text, so the thread that started it can wait for
// it, poll it and show its error. There is no cancellation: subclasses carry their own
// stop flags, set by their owners.
//
// Protocol of a user: closeEvent (so prepare makes a fresh event), set the inputs,
// prepare, acquire a worker, run(item, true) on it, wait for the completion event
// (wait), then read failed and getError. The owner keeps the item alive until its
// completion event was seen, and never starts it again before that.
#include <atomic>
#include <string>

#include "lowlevel/Event.h"
#include "lowlevel/Waitable.h"
#include "platform/base/Types.h"

class WorkingThread;

class Assignment {
 public:
  Assignment() = default;
  Assignment(const Assignment&) = delete;
  Assignment& operator=(const Assignment&) = delete;
  // Closes the completion event.
  virtual ~Assignment();

  // Creates the completion event (auto-reset, not signalled; pfz::low::runtime_error 61)
  // or, when it exists, resets it (64).
  virtual void prepare();
  // Closes the completion event (63); closing a closed event does nothing.
  virtual void closeEvent();
  // The work; failure is reported by throwing.
  virtual void run() = 0;
  // Called by execute once done is set, before the completion event is signalled: news of
  // the end that must not arrive while the item still reads as running. Nothing by
  // default; what it throws is dropped.
  virtual void ended() {}

  // Runs the item on the calling thread (the worker's): clears the flags and the text,
  // calls run, records a thrown std::exception as failed plus its what() text (UTF-8;
  // a text that is not valid UTF-8 leaves the text empty) and anything else as failed
  // without text, then sets done and calls ended. Nothing escapes.
  void execute();

  // The text to show for the last run: the error text when it failed ("Error" when it
  // failed without one), empty when it did not fail.
  std::wstring getError();

  // Waits up to ms milliseconds for the completion event: 0 signalled (or no event),
  // 1 time-out, 2 abandoned; a failed wait throws pfz::low::runtime_error 40.
  int wait(DWORD ms);

  // Set when the item has ended (cleared by the starter when it starts the item).
  std::atomic<bool> done{false};
  // Set when run ended by an exception.
  std::atomic<bool> failed{false};

 protected:
  // Written by the worker while the item runs, read by the owner after completion.
  std::wstring errorText;
  pfz::low::waitable<pfz::low::_event> completion;

 private:
  friend class WorkingThread;
  // The worker's part: reset (64) and signal (65) the completion event when there is one.
  void resetCompletion();
  void signalCompletion();
  // The worker could not run the item (its completion event failed): it reads as a
  // failed, ended item with the failure's text.
  void recordWorkerFailure(const char* text) noexcept;
};
