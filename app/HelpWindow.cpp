/*
 * Opens its own connection to the X server, searches the window tree for a title, and raises the
 * window it finds. The title is read from each window's properties, so windows of other programs
 * are found too. The connection lasts for one call and closes on every way out.
 */
#include "app/HelpWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::string windowTitle(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of title are read; a longer one comes
  // back cut and will not match.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && type == utf8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  // The reply's memory belongs to the caller even when its type was not the wanted one.
  if (data != nullptr) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// The first window below `parent` (its children, then theirs) with the title; 0 when none.
Window findTitled(Display* display, Window parent, const std::string& title, int levels) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    if (windowTitle(display, children[i]) == title) found = children[i];
  }
  // Goes deeper only after all windows of this level failed, so a nearer match wins. With levels
  // 2, children and grandchildren are tested; the latter matter because window managers often wrap
  // a program's window in a frame.
  for (unsigned int i = 0; i < count && found == 0 && levels > 1; ++i) {
    found = findTitled(display, children[i], title, levels - 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

void activate(Display* display, Window window) {
  XRaiseWindow(display, window);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like source: the window manager obeys
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the root window with these masks, the request reaches the window manager instead of
  // the window itself.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

bool raiseTopLevelWindow(const wxString& title) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
  if (!display) return false;
  const Window window = findTitled(display.get(), DefaultRootWindow(display.get()), title.utf8_string(), 2);
  if (window == 0) return false;
  activate(display.get(), window);
  return true;
}
