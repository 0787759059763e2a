#pragma once
// A key held down on a test's X server (XvfbServer) for the object's life,
// through the X server's test extension, as a user holds it: programs that
// start meanwhile find it held. The X libraries are bound at run time, so
// the tests need only Debian's runtime packages (libx11-6, libxtst6); the
// five calls used are declared here as the X documentation gives them.
#include <dlfcn.h>

#include <string>

namespace testsupport {

class XvfbKeyHeld {
 public:
  // keysym: the X key symbol (0xFFE3 Control_L).
  XvfbKeyHeld(const std::string& display, unsigned long keysym) {
    m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    m_xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!m_x11 || !m_xtst) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(m_x11, "XOpenDisplay"));
    auto keycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(::dlsym(m_x11, "XKeysymToKeycode"));
    m_sync = reinterpret_cast<int (*)(void*, int)>(::dlsym(m_x11, "XSync"));
    m_close = reinterpret_cast<int (*)(void*)>(::dlsym(m_x11, "XCloseDisplay"));
    m_fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(::dlsym(m_xtst, "XTestFakeKeyEvent"));
    if (!open || !keycode || !m_sync || !m_close || !m_fake) return;
    m_display = open(display.c_str());
    if (!m_display) return;
    m_keycode = keycode(m_display, keysym);
    if (m_keycode == 0 || !m_fake(m_display, m_keycode, 1, 0)) return;
    m_held = true;
    // The press has reached the server when XSync returns.
    m_sync(m_display, 0);
  }
  ~XvfbKeyHeld() {
    if (m_held) {
      m_fake(m_display, m_keycode, 0, 0);
      m_sync(m_display, 0);
    }
    if (m_display) m_close(m_display);
    if (m_xtst) ::dlclose(m_xtst);
    if (m_x11) ::dlclose(m_x11);
  }
  XvfbKeyHeld(const XvfbKeyHeld&) = delete;
  XvfbKeyHeld& operator=(const XvfbKeyHeld&) = delete;
  bool Held() const { return m_held; }

 private:
  void* m_x11 = nullptr;
  void* m_xtst = nullptr;
  void* m_display = nullptr;
  int (*m_sync)(void*, int) = nullptr;
  int (*m_close)(void*) = nullptr;
  int (*m_fake)(void*, unsigned, int, unsigned long) = nullptr;
  unsigned m_keycode = 0;
  bool m_held = false;
};

}  // namespace testsupport
