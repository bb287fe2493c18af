#pragma once
// A fresh temporary folder for one test, removed with everything in it by the destructor.
#include <string>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return root_; }
  std::string operator/(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates folders (with parents) and files (with their parents) below the root.
  void folder(const std::string& relative) const;
  void file(const std::string& relative, const std::string& content = std::string()) const;
  void link(const std::string& relative, const std::string& target) const;

 private:
  std::string root_;
};
