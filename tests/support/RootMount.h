#pragma once
// The root file system's mount point. The drive assignment always gives it the letter C, so
// tests of the mount-table assignment, and mapping tests that want C: to be what that
// assignment makes it, spell the drive line with this; no test program's own C: is it
// (TestHost.cpp gives each one a folder of its own).
#include <string>

inline const std::string rootMountPoint = "/";
