/*
 * Builds the array on the first call; later calls return it.
 */
#include "framework/BuildInfo.h"

#include "framework/BuildInfoData.h"

const std::array<std::string, 3>& buildInfo() {
  static const std::array<std::string, 3> info = {kBuildShortHash, kBuildFullHash, kBuildDate};
  return info;
}
