#pragma once
// What the program was built from, fixed when it is built: the short commit hash (7 digits),
// the full commit hash (40 digits) and the commit's date and time with its offset from UTC
// ("2026-12-14 13:42:22 +0000"). Outside a git checkout the hashes are "0000000..." and the
// date is the time of configuration.
#include <array>
#include <string>

const std::array<std::string, 3>& buildInfo();
