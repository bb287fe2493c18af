/*
 * Checks module lookup by name and entry-point lookup, including the last error that each failure
 * leaves.
 */
#include "platform/base/Modules.h"

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

TEST(Modules, KernelIsFoundButHasNoEntryPointsToLookUp) {
  HMODULE kernel = GetModuleHandleW(L"KERNEL32.dll");
  ASSERT_NE(kernel, nullptr);
  // Letter case and the ".dll" ending must not matter: both spellings yield the same handle.
  EXPECT_EQ(kernel, GetModuleHandleW(L"kernel32"));
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  // The module is known, yet the lookup must fail, so a caller that probes for this function gets
  // null.
  EXPECT_EQ(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST(Modules, UnknownModuleIsNotFound) {
  EXPECT_EQ(GetModuleHandleW(L"user32"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
