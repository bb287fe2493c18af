#pragma once
// Looks for a program's top-level window on an X display (tests and benchmarks of the GUI).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// True when a top-level window titled `title` is mapped on the display.
inline bool xWindowShown(Display* display, const std::string& title) {
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      found = title == name && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
              attributes.map_state == IsViewable;
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}
