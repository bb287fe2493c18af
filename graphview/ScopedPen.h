#pragma once
// qk::ScopedPen: restores the tools' pen when it goes out of scope, so an exception never
// leaves a pen made by selectPen selected. Create it, then select the pen.
#include "graphview/DrawingTools.h"

namespace qk {

class ScopedPen {
 public:
  // Null tools make the guard do nothing.
  explicit ScopedPen(DrawingTools* tools) : tools_(tools) {}
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;
  virtual ~ScopedPen() {
    if (tools_ != nullptr) tools_->restorePen();
  }

 private:
  DrawingTools* tools_;
};

}  // namespace qk
