#pragma once
// The test program's own home trash ($XDG_DATA_HOME/Trash, set before main).
#include <string>

std::string testHomeTrash();
