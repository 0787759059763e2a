#pragma once
// The owner of a selection of a test's X server (XvfbServer): a program
// that starts a drag owns "XdndSelection" for as long as it carries the
// drag's data, so a test knows the drag has begun before it moves the
// pointer on. The X library is bound at run time, as in XvfbPixels.h.
#include <dlfcn.h>

#include <string>

namespace testsupport {

// The window owning the named selection; 0 when none does or the server
// could not be asked.
inline unsigned long XvfbSelectionOwner(const std::string& display, const char* selection) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return 0;
  auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(x11, "XInternAtom"));
  auto owner = reinterpret_cast<unsigned long (*)(void*, unsigned long)>(::dlsym(x11, "XGetSelectionOwner"));
  auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
  unsigned long window = 0;
  void* server = open && atom && owner && close ? open(display.c_str()) : nullptr;
  if (server) {
    constexpr int kOnlyIfExists = 1;
    if (const unsigned long name = atom(server, selection, kOnlyIfExists)) window = owner(server, name);
    close(server);
  }
  ::dlclose(x11);
  return window;
}

}  // namespace testsupport
