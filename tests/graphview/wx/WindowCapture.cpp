// Reads the screen's pixels from the X server (kept apart: the X headers define Bool).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/image.h>

namespace qk::test {

wxImage captureScreen(wxPoint at, wxSize size) {
  static Display* display = XOpenDisplay(nullptr);
  XSync(display, False);
  XImage* x = XGetImage(display, DefaultRootWindow(display), at.x, at.y, size.x, size.y, AllPlanes, ZPixmap);
  wxImage image(size.x, size.y);
  for (int row = 0; row < size.y; ++row) {
    for (int column = 0; column < size.x; ++column) {
      const unsigned long pixel = XGetPixel(x, column, row);
      image.SetRGB(column, row, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
  }
  XDestroyImage(x);
  return image;
}

}  // namespace qk::test
