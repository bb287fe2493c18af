#pragma once
// qk::Bitmap: a bitmap the drawing tools select into a context of their own and copy from
// (selectBitmap, drawBitmap, drawBitmapPart); the toolkit back end implements it.
#include <cstdint>

namespace qk {

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  virtual ~Bitmap() = default;

  // Loads a bitmap resource of the program; true when one was loaded.
  virtual bool load(std::int32_t id) = 0;
  // Makes a monochrome bitmap of the size, replacing the one held; true when it was made.
  virtual bool create(std::int32_t width, std::int32_t height) = 0;
  // Lets go of the bitmap held, if any.
  virtual void release() = 0;
  // 0 without a bitmap.
  virtual std::int32_t getWidth() const = 0;
  virtual std::int32_t getHeight() const = 0;
};

}  // namespace qk
