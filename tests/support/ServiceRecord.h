#pragma once
// Writes the change-watching service's record ("QkQelService") into the machine hive of the
// current system root, as installing it would, for tests of what reads it.
#include <string>

#include <gtest/gtest.h>

#include "platform/registry/Registry.h"

// Type, start type, error control, image path and account; the display name when not empty.
inline void installServiceRecord(const std::wstring& displayName = L"") {
  RegistryKey key(RegistryRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\QkQelService");
  EXPECT_TRUE(key.Create());
  key.SetValue(L"Type", 16);
  key.SetValue(L"Start", 2);
  key.SetValue(L"ErrorControl", 1);
  key.SetValue(L"ImagePath", L"/usr/bin/KestrixService");
  key.SetValue(L"ObjectName", L"LocalSystem");
  if (!displayName.empty()) key.SetValue(L"DisplayName", displayName);
}
