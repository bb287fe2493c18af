#pragma once
// Looks for a program's top-level window on an X display (tests and benchmarks of the GUI).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace xwindows_detail {
// A window may go between listing the tree and reading it; its errors are ignored instead of
// ending the program.
inline int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The _NET_WM_PID of the window, or 0 when it has none.
inline pid_t windowProcess(Display* display, Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_PID", True);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 32 && items == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}
}  // namespace xwindows_detail

// True when a top-level window titled `title` is mapped on the display; with a process id, only
// a window of that process counts (a display may be shared with other programs).
inline bool xWindowShown(Display* display, const std::string& title, pid_t process = 0) {
  XSetErrorHandler(xwindows_detail::ignoreErrors);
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
              attributes.map_state == IsViewable &&
              (process == 0 || xwindows_detail::windowProcess(display, children[i]) == process);
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// True once a window of the process titled `title` is mapped (shown) or no longer is (not
// shown), within the limit.
inline bool waitForWindowState(Display* display, const std::string& title, pid_t pid, bool shown,
                               std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (xWindowShown(display, title, pid) == shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Gives the process's window titled `title` the keyboard focus, then runs xdotool's command
// (`key F1`, `type …`); xdotool's exit status. On a busy machine xdotool's window search can
// meet a window destroyed while it looks (BadWindow) and give up before sending anything: it
// tries again while the window is up.
inline int xdotoolOnWindow(Display* display, const std::string& title, pid_t pid, const std::string& command) {
  const std::string line =
      "timeout 30 xdotool search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync " + command;
  int status = std::system(line.c_str());
  for (int retry = 0; retry < 3 && status != 0 && xWindowShown(display, title, pid); ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    status = std::system(line.c_str());
  }
  return status;
}
