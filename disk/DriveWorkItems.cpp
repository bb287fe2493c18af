#include <stdexcept>

#include "disk/DriveSearchItems.h"

void DriveGraphSearch::run() { throw std::logic_error("Search is not available"); }

void DupFileSearch::run() { throw std::logic_error("Search is not available"); }
