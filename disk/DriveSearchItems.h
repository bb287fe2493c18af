#pragma once
// The two search work items every drive record embeds: the folder search and the
// duplicate-file search. Each has a cancel flag that its owner sets (atomic exchange) to
// end a running search early. The searching itself belongs to the search windows and
// arrives with them; until then running an item fails with "Search is not available".
#include <atomic>

#include "framework/Assignment.h"

class DriveGraphSearch : public Assignment {
 public:
  void run() override;
  std::atomic<char> cancel{0};
};

class DupFileSearch : public Assignment {
 public:
  void run() override;
  std::atomic<char> cancel{0};
};
