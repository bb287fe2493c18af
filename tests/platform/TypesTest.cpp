/*
 * Pins Windows type widths, since a 64-bit Linux long has eight bytes.
 */
#include <gtest/gtest.h>

#include "platform/base/Types.h"

TEST(Types, WindowsSizes) {
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(FILETIME), 8u);
  EXPECT_EQ(sizeof(ULARGE_INTEGER), 8u);
}
