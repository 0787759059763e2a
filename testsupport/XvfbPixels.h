#pragma once
// The pixels of a rectangle of a test's X server (XvfbServer), read back
// from its root window as the server shows them. The X library is bound at
// run time, as in XvfbKeyHeld.h, so the tests need only Debian's runtime
// package (libx11-6); the calls used are declared here as the X
// documentation gives them.
#include <dlfcn.h>

#include <string>
#include <vector>

namespace testsupport {

// The pixel values row by row; empty when the server could not be read or
// the rectangle does not lie wholly on its screen (X answers that with an
// error whose default handler ends the test program).
inline std::vector<unsigned long> XvfbPixels(const std::string& display, int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return pixels;
  auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto root = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(x11, "XDefaultRootWindow"));
  auto get = reinterpret_cast<void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int)>(
      ::dlsym(x11, "XGetImage"));
  auto pixel = reinterpret_cast<unsigned long (*)(void*, int, int)>(::dlsym(x11, "XGetPixel"));
  auto destroy = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XDestroyImage"));
  auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
  auto screen = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XDefaultScreen"));
  auto screenWidth = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11, "XDisplayWidth"));
  auto screenHeight = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11, "XDisplayHeight"));
  void* server = open && root && get && pixel && destroy && close && screen && screenWidth && screenHeight
                     ? open(display.c_str())
                     : nullptr;
  if (server && (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth(server, screen(server)) ||
                 y + height > screenHeight(server, screen(server)))) {
    close(server);
    server = nullptr;
  }
  if (server) {
    constexpr unsigned long kAllPlanes = ~0UL;
    constexpr int kZPixmap = 2;
    if (void* image = get(server, root(server), x, y, width, height, kAllPlanes, kZPixmap)) {
      pixels.reserve(static_cast<size_t>(width) * height);
      for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) pixels.push_back(pixel(image, column, row));
      destroy(image);
    }
    close(server);
  }
  ::dlclose(x11);
  return pixels;
}

}  // namespace testsupport
