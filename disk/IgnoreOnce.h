#pragma once
// IgnoreOnce: the own-change register of the disk store, the paths the program changed
// itself. Its map, lock and operations arrive with the change intake; until then it holds
// nothing and the store only reserves its place.
class IgnoreOnce {
 public:
  virtual ~IgnoreOnce() = default;
};
