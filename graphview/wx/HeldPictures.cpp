/*
 * Queues pictures for the back buffer and composites them later in one pass, in the order they
 * were queued. Each hold stores the picture's place in held_ and its rows and visible width at the
 * same index in rows_; draw goes through the queue for each band of rows and then empties it.
 * Pictures passed by plain reference must outlive that draw, while shared ones are kept alive
 * here.
 */
#include "graphview/wx/HeldPictures.h"

#include <algorithm>

#include "graphview/wx/CairoDraw.h"
#include "graphview/wx/PaintBands.h"
#include "graphview/wx/PixelRuns.h"

namespace qk {

void HeldPictures::hold(const PixelRuns& picture, std::int64_t left, std::int64_t top, std::int64_t clipLeft,
                        std::int64_t clipTop, std::int64_t clipRight, std::int64_t clipBottom) {
  holdSized(picture, picture.width(), picture.height(), left, top, clipLeft, clipTop, clipRight, clipBottom);
}

void HeldPictures::holdSized(const PixelRuns& picture, std::int64_t width, std::int64_t height, std::int64_t left,
                             std::int64_t top, std::int64_t clipLeft, std::int64_t clipTop, std::int64_t clipRight,
                             std::int64_t clipBottom) {
  // Only the rows the picture and its box share are ever drawn.
  clipTop = std::max(clipTop, top);
  clipBottom = std::min(clipBottom, top + height);
  if (clipTop >= clipBottom || width <= 0) return;
  held_.push_back({&picture, left, top, clipLeft, clipTop, clipRight, clipBottom});
  auto row = [](std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  };
  // A picture 32 pixels wide at 100, clipped to 110 through 120, shows min(120, 132) - max(110,
  // 100) = 10 pixels; one that lies wholly beside the clip goes negative and counts as 0.
  const std::int64_t shown = std::min(clipRight, left + width) - std::max(clipLeft, left);
  rows_.push_back({row(clipTop), row(clipBottom),
                   static_cast<std::uint32_t>(std::clamp<std::int64_t>(shown, 0, 65535))});
}

void HeldPictures::hold(const std::shared_ptr<const PixelRuns>& picture, std::int64_t left, std::int64_t top,
                        std::int64_t clipLeft, std::int64_t clipTop, std::int64_t clipRight, std::int64_t clipBottom) {
  if (picture == nullptr) return;
  const std::size_t before = held_.size();
  hold(*picture, left, top, clipLeft, clipTop, clipRight, clipBottom);
  // Only a picture that was really queued needs keeping alive, and comparing with the last one is
  // enough to store a run of the same picture once.
  if (held_.size() != before && (shared_.empty() || shared_.back() != picture)) shared_.push_back(picture);
}

void HeldPictures::draw(ImagePixels& target, PaintBands* bands) {
  if (held_.empty()) return;
  std::int32_t top = 0, bottom = 0;
  auto band = [this, &target](std::int32_t from, std::int32_t to) {
    const Rows* rows = rows_.data();
    for (std::size_t i = 0, count = held_.size(); i < count; ++i) {
      if (rows[i].bottom <= from || rows[i].top >= to) continue;
      const Held& held = held_[i];
      // A picture that spans several bands is cut to the rows of the band being drawn.
      held.picture->over(target, held.left, held.top, held.clipLeft, std::max<std::int64_t>(held.clipTop, from),
                         held.clipRight, std::min<std::int64_t>(held.clipBottom, to));
    }
  };
  if (target.clipRows(top, bottom)) {
    if (bands != nullptr) {
      // A picture's work on a row: its pixels there, and finding its runs.
      work_.start(top, bottom);
      for (const Rows& rows : rows_) work_.add(rows.top, rows.bottom, rows.width + 8);
      bands->run(top, bottom, held_.size(), band, &work_);
    } else {
      band(top, bottom);
    }
  }
  // Emptied only after the bands have run, since they read held_ and rows_ in place, and also when
  // the target has no rows to draw.
  held_.clear();
  rows_.clear();
  shared_.clear();
}

}  // namespace qk
