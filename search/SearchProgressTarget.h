#pragma once
// SearchProgressTarget: where a running search reports its progress (the progress dialog,
// reached through queued events that carry their own copy of the text). Called from the
// search's worker threads; an implementation only queues.
#include <string>

class SearchProgressTarget {
 public:
  virtual ~SearchProgressTarget() = default;
  // The gauge: -1 moves it without a position, otherwise the position.
  virtual void postProgress(int value) = 0;
  // Text line 1, 2 or 3 of the dialog.
  virtual void postText(int line, const std::wstring& text) = 0;
};
