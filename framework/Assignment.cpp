/*
 * Runs a work item and turns whatever it throws into flags and a text that another thread can
 * read. The completion event is separate from this: execute sets done and calls ended but does not
 * signal, which is left to signalCompletion. Without an event, resetCompletion and
 * signalCompletion do nothing.
 */
#include "framework/Assignment.h"

#include <exception>

#include "framework/TextConversion.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Sync.h"

Assignment::~Assignment() {
  try {
    closeEvent();
  } catch (...) {
  }
}

void Assignment::prepare() {
  if (completion.handle() == nullptr) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) throw pfz::low::runtime_error(61);
    completion.attach(event);
  } else if (!ResetEvent(completion.handle())) {
    throw pfz::low::runtime_error(64);
  }
}

void Assignment::closeEvent() { completion.close(); }

int Assignment::wait(DWORD ms) { return completion.wait(ms); }

void Assignment::resetCompletion() {
  if (completion.handle() != nullptr && !ResetEvent(completion.handle())) throw pfz::low::runtime_error(64);
}

void Assignment::signalCompletion() {
  if (completion.handle() != nullptr && !SetEvent(completion.handle())) throw pfz::low::runtime_error(65);
}

void Assignment::execute() {
  done.exchange(false);
  failed.exchange(false);
  try {
    errorText.clear();
    try {
      run();
    } catch (const std::exception& e) {
      // Set before the text is converted, so the item still reads as failed when the conversion
      // throws.
      failed.exchange(true);
      assignUtf8(errorText, e.what());
    } catch (...) {
      failed.exchange(true);
    }
  } catch (...) {
    // Recording failed (a text that is not UTF-8): the item still ends, without text.
    errorText.clear();
  }
  // Comes after the flag and the text are written, so a thread that sees done can read both.
  done.exchange(true);
  try {
    ended();
  } catch (...) {
  }
}

void Assignment::recordWorkerFailure(const char* text) noexcept {
  failed.exchange(true);
  try {
    assignUtf8(errorText, text);
  } catch (...) {
    errorText.clear();
  }
  done.exchange(true);
  try {
    ended();
  } catch (...) {
  }
}

std::wstring Assignment::getError() {
  if (!failed) {
    errorText.clear();
  } else if (errorText.empty()) {
    errorText = L"Error";
  }
  return errorText;
}
