/*
 * Checks the queue that holds change records until a reader's buffer is filled: which additions
 * are merged, and what happens when more waits than the bound allows. Each test adds records,
 * fills a buffer and decodes it with a shared helper.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/changes/DirectoryChanges.h"
#include "platform/changes/NotifyQueue.h"

namespace {

// The (action, name) pairs a filled buffer holds.
std::vector<std::pair<DWORD, std::wstring>> records(const BYTE* buffer, DWORD bytes) {
  std::vector<std::pair<DWORD, std::wstring>> result;
  for (DWORD at = 0; at < bytes;) {
    const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
    // FileNameLength counts bytes and the name has no terminator, so the length is converted to
    // characters and passed on.
    result.emplace_back(info->Action, std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR)));
    // Offset 0 marks the last record; without this exit the loop would read it forever.
    if (!info->NextEntryOffset) break;
    at += info->NextEntryOffset;
  }
  return result;
}

TEST(NotifyQueue, AWaitingModificationIsNotQueuedTwice) {
  NotifyQueue queue;
  queue.add(FILE_ACTION_MODIFIED, L"d");
  queue.add(FILE_ACTION_ADDED, L"d\\f");
  queue.add(FILE_ACTION_MODIFIED, L"d");
  alignas(DWORD) BYTE buffer[256];
  const DWORD bytes = queue.fill(buffer, sizeof buffer);
  // The second modification of "d" is dropped although another record was added in between, and
  // the first keeps its place.
  EXPECT_EQ(records(buffer, bytes),
            (std::vector<std::pair<DWORD, std::wstring>>{{FILE_ACTION_MODIFIED, L"d"}, {FILE_ACTION_ADDED, L"d\\f"}}));
  EXPECT_FALSE(queue.ready());
  queue.add(FILE_ACTION_MODIFIED, L"d");  // delivered: a new modification is queued again
  EXPECT_EQ(records(buffer, queue.fill(buffer, sizeof buffer)),
            (std::vector<std::pair<DWORD, std::wstring>>{{FILE_ACTION_MODIFIED, L"d"}}));
}

TEST(NotifyQueue, ALossDropsWhatWaitsAndWhatFollowsUntilItIsRead) {
  NotifyQueue queue;
  // Room for two records with one-character names, so the third addition overflows. The queue is
  // then ready but fills 0 bytes, which is how the reader learns of the loss; after that read, "e"
  // is queued normally.
  queue.setBound(NotifyQueue::recordSize(1) * 2);
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) queue.add(FILE_ACTION_ADDED, name);
  alignas(DWORD) BYTE buffer[256];
  ASSERT_TRUE(queue.ready());
  EXPECT_EQ(queue.fill(buffer, sizeof buffer), 0u);
  EXPECT_FALSE(queue.ready());
  queue.add(FILE_ACTION_ADDED, L"e");
  EXPECT_EQ(records(buffer, queue.fill(buffer, sizeof buffer)),
            (std::vector<std::pair<DWORD, std::wstring>>{{FILE_ACTION_ADDED, L"e"}}));
}

}  // namespace
