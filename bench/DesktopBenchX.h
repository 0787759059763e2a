#pragma once
// The desktop latency bench's own connection to the X server: input sent
// through the server's test extension as a user's arrives (a pointer move
// and a button, a key), and the screen watched through the damage
// extension on the root window, which reports every drawing of every
// window as the server carries it out; after each report that touches the
// rectangle watched, its pixels are read back and the caller's condition
// asked. The time is taken when the input has left for the server and when
// the condition first holds on a frame the server shows: nothing waits for
// a fixed time, and between reports the bench sleeps in poll() (a read
// every 5 ms bounds a report the extension might not give), once it has
// taken the reports Xlib read already while it waited for a reply.
//
// Between blocks of rounds the bench brings one program's window to the
// front as a user's click on it would, through the window manager
// (_NET_ACTIVE_WINDOW, as a pager asks), and waits until the manager names
// it active and on top and its pixels have settled.
//
// The X libraries are bound at run time (Debian's libx11-6, libxtst6,
// libxdamage1), as in testsupport/XvfbPixels.h; the calls and the one event
// used are declared here as the X documentation gives them.
#include <dlfcn.h>
#include <poll.h>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktopbench {

using BenchClock = std::chrono::steady_clock;

// A rectangle of the screen.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Meets(int ox, int oy, int ow, int oh) const {
    return ox < x + width && x < ox + ow && oy < y + height && y < oy + oh;
  }
};

// Pixels of a rectangle, row by row (0x00RRGGBB on a 24-bit screen).
using ScreenPixels = std::vector<unsigned long>;

class DesktopBenchX {
 public:
  explicit DesktopBenchX(const std::string& display) {
    m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    m_xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    m_xdamage = ::dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!m_x11 || !m_xtst) return;
    Bind(m_x11, "XOpenDisplay", m_open);
    Bind(m_x11, "XCloseDisplay", m_close);
    Bind(m_x11, "XDefaultRootWindow", m_root);
    Bind(m_x11, "XFlush", m_flush);
    Bind(m_x11, "XSync", m_sync);
    Bind(m_x11, "XPending", m_pending);
    Bind(m_x11, "XEventsQueued", m_queued);
    Bind(m_x11, "XNextEvent", m_next);
    Bind(m_x11, "XConnectionNumber", m_connection);
    Bind(m_x11, "XGetImage", m_getImage);
    Bind(m_x11, "XGetPixel", m_getPixel);
    Bind(m_x11, "XDestroyImage", m_destroyImage);
    Bind(m_x11, "XKeysymToKeycode", m_keycode);
    Bind(m_x11, "XStringToKeysym", m_keysym);
    Bind(m_x11, "XInternAtom", m_internAtom);
    Bind(m_x11, "XGetWindowProperty", m_getProperty);
    Bind(m_x11, "XFree", m_free);
    Bind(m_x11, "XSendEvent", m_sendEvent);
    Bind(m_x11, "XGetGeometry", m_getGeometry);
    Bind(m_x11, "XTranslateCoordinates", m_translate);
    Bind(m_xtst, "XTestFakeMotionEvent", m_fakeMotion);
    Bind(m_xtst, "XTestFakeButtonEvent", m_fakeButton);
    Bind(m_xtst, "XTestFakeKeyEvent", m_fakeKey);
    if (!m_open || !m_close || !m_root || !m_flush || !m_sync || !m_pending || !m_queued || !m_next || !m_connection ||
        !m_getImage || !m_getPixel || !m_destroyImage || !m_keycode || !m_keysym || !m_fakeMotion || !m_fakeButton ||
        !m_fakeKey || !m_internAtom || !m_getProperty || !m_free || !m_sendEvent || !m_getGeometry || !m_translate)
      return;
    m_display = m_open(display.c_str());
    if (m_display) WatchDamage();
  }
  ~DesktopBenchX() {
    if (m_display) m_close(m_display);
    for (void* library : {m_xdamage, m_xtst, m_x11})
      if (library) ::dlclose(library);
  }
  DesktopBenchX(const DesktopBenchX&) = delete;
  DesktopBenchX& operator=(const DesktopBenchX&) = delete;

  bool Ready() const { return m_display != nullptr; }
  bool WatchesDamage() const { return m_damage != 0; }

  // ---- input: each returns the moment it left for the server
  BenchClock::time_point MoveTo(int x, int y) {
    m_fakeMotion(m_display, -1, x, y, 0);
    return Sent();
  }
  // The pointer moved there and the first button pressed and released.
  BenchClock::time_point Click(int x, int y) {
    m_fakeMotion(m_display, -1, x, y, 0);
    m_fakeButton(m_display, 1, 1, 0);
    m_fakeButton(m_display, 1, 0, 0);
    return Sent();
  }
  // A key by its X name ("Right", "Next", "3"), pressed and released.
  BenchClock::time_point Key(const char* name) {
    const unsigned code = m_keycode(m_display, m_keysym(name));
    m_fakeKey(m_display, code, 1, 0);
    m_fakeKey(m_display, code, 0, 0);
    return Sent();
  }

  // ---- the screen
  ScreenPixels Read(const ScreenRect& r) {
    ScreenPixels pixels;
    constexpr unsigned long kAllPlanes = ~0UL;
    constexpr int kZPixmap = 2;
    void* image = m_getImage(m_display, m_root(m_display), r.x, r.y, static_cast<unsigned>(r.width),
                             static_cast<unsigned>(r.height), kAllPlanes, kZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(r.width) * r.height);
    for (int row = 0; row < r.height; ++row)
      for (int column = 0; column < r.width; ++column) pixels.push_back(m_getPixel(image, column, row));
    m_destroyImage(image);
    return pixels;
  }

  // ---- the programs' windows
  // The largest top-level window the window manager keeps for the process
  // (_NET_CLIENT_LIST, _NET_WM_PID), 0 while it has none.
  unsigned long WindowOf(pid_t pid) {
    unsigned long best = 0;
    long bestArea = 0;
    for (unsigned long w : WindowsProperty(m_root(m_display), "_NET_CLIENT_LIST")) {
      const std::vector<unsigned long> owner = CardinalsProperty(w, "_NET_WM_PID");
      if (owner.empty() || static_cast<pid_t>(owner.front()) != pid) continue;
      const ScreenRect r = RectOf(w);
      if (const long area = static_cast<long>(r.width) * r.height; area > bestArea) {
        best = w;
        bestArea = area;
      }
    }
    return best;
  }

  // The window's rectangle on the screen, its frame's title bar and border
  // around it.
  ScreenRect FrameOf(unsigned long window) {
    ScreenRect r = RectOf(window);
    constexpr int kFrameMargin = 8, kTitleBar = 32;
    const int left = std::max(0, r.x - kFrameMargin), top = std::max(0, r.y - kTitleBar);
    r.width += r.x - left + kFrameMargin;
    r.height += r.y - top + kFrameMargin;
    r.x = left;
    r.y = top;
    return r;
  }

  // Whether the window manager names the window active and stacks it on top.
  bool InFront(unsigned long window) {
    const unsigned long root = m_root(m_display);
    const std::vector<unsigned long> active = WindowsProperty(root, "_NET_ACTIVE_WINDOW");
    const std::vector<unsigned long> stacking = WindowsProperty(root, "_NET_CLIENT_LIST_STACKING");
    return !active.empty() && active.front() == window && !stacking.empty() && stacking.back() == window;
  }

  // Asks the window manager to activate the window (raised and focused),
  // waits until it is in front and its frame has had no drawing for quiet;
  // at once when it is in front already. False when it did not come.
  bool BringToFront(unsigned long window, BenchClock::duration quiet, BenchClock::duration limit) {
    if (!window) return false;
    if (InFront(window)) return true;
    ClientMessage message{};
    message.type = kClientMessage;
    message.window = window;
    message.messageType = m_internAtom(m_display, "_NET_ACTIVE_WINDOW", 0);
    message.format = 32;
    message.data[0] = 2;  // the source: a pager, which the manager obeys at once
    message.data[1] = 0;  // CurrentTime
    Event e{};
    e.client = message;
    constexpr long kSubstructureNotifyMask = 1L << 19, kSubstructureRedirectMask = 1L << 20;
    m_sendEvent(m_display, m_root(m_display), 0, kSubstructureNotifyMask | kSubstructureRedirectMask, &e);
    m_sync(m_display, 0);
    const BenchClock::time_point end = BenchClock::now() + limit;
    while (!InFront(window)) {
      if (BenchClock::now() >= end) return false;
      AwaitReports({}, kDesktopBenchXFallbackMs);
    }
    return AwaitStill(FrameOf(window), quiet, end - BenchClock::now());
  }

  // Waits until no drawing has touched the rectangle for quiet, as the
  // damage reports say; at most limit.
  bool AwaitStill(const ScreenRect& watched, BenchClock::duration quiet, BenchClock::duration limit) {
    const BenchClock::time_point end = BenchClock::now() + limit;
    BenchClock::time_point since = BenchClock::now();
    while (BenchClock::now() < end) {
      if (AwaitReports({watched}, kDesktopBenchXFallbackMs).touched) since = BenchClock::now();
      else if (BenchClock::now() - since >= quiet) return true;
    }
    return false;
  }

  // What a wait for a frame did, step by step, when traced: each look at
  // the pixels (and whether the condition held), each wake of poll() (a
  // read on the connection or the fallback's time), each take of the
  // events Xlib held already, each damage report (whether it touched the
  // rectangles watched).
  struct FrameStep {
    char kind = 0;  // 'L' look, 'P' poll woken, 'Q' events Xlib held, 'D' damage report
    BenchClock::time_point at;
    int value = 0;    // L: condition held; P: a read was ready; Q: how many; D: touched
    ScreenRect rect;  // D: the drawing's rectangle
  };
  void Trace(bool on) { m_trace = on; }
  const std::vector<FrameStep>& Steps() const { return m_steps; }

  // Drops the reports so far, so that a wait starts from the screen as it is.
  void Drain() { TakeReports({}); }

  // The first moment when the condition holds, asked at once and after
  // every report that touches one of the rectangles watched; nothing once
  // limit has passed.
  std::optional<BenchClock::time_point> AwaitFrame(const std::vector<ScreenRect>& watched,
                                                   const std::function<bool()>& condition, BenchClock::duration limit) {
    const BenchClock::time_point end = BenchClock::now() + limit;
    m_steps.clear();
    bool look = true;
    for (;;) {
      if (look) {
        const bool held = condition();
        Step('L', held);
        if (held) return BenchClock::now();
      }
      const BenchClock::time_point now = BenchClock::now();
      if (now >= end) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      const Wake wake = AwaitReports(watched, std::min<long long>(left, kDesktopBenchXFallbackMs));
      look = wake.touched || !m_damage || !wake.read;
    }
  }

  // Waits until the rectangle shows no change for quiet (polled through
  // the reports), at most limit; false when it never settled.
  bool AwaitQuiet(const ScreenRect& watched, BenchClock::duration quiet, BenchClock::duration limit) {
    const BenchClock::time_point end = BenchClock::now() + limit;
    ScreenPixels last = Read(watched);
    BenchClock::time_point since = BenchClock::now();
    while (BenchClock::now() < end) {
      AwaitReports({watched}, kDesktopBenchXFallbackMs);
      ScreenPixels now = Read(watched);
      if (now != last) {
        last = std::move(now);
        since = BenchClock::now();
      } else if (BenchClock::now() - since >= quiet) {
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr long long kDesktopBenchXFallbackMs = 5;

  // The damage extension's notify event as Xlib hands it over.
  struct DamageNotify {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long drawable;
    unsigned long damage;
    int level;
    int more;
    unsigned long timestamp;
    short x, y;
    unsigned short width, height;
    short gx, gy;
    unsigned short gwidth, gheight;
  };
  // A client message as Xlib sends it, its data as 32-bit items.
  static constexpr int kClientMessage = 33;
  struct ClientMessage {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
  };
  union Event {
    int type;
    long pad[24];
    DamageNotify damage;
    ClientMessage client;
  };

  // A property of 32-bit items (windows, cardinals), empty when unset.
  std::vector<unsigned long> Property(unsigned long window, const char* name, unsigned long type) {
    std::vector<unsigned long> items;
    unsigned long actualType = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    constexpr long kMostItems = 4096;
    if (m_getProperty(m_display, window, m_internAtom(m_display, name, 0), 0, kMostItems, 0, type, &actualType,
                      &format, &count, &after, &data) == 0 &&
        data && format == 32) {
      const unsigned long* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
      items.assign(values, values + count);
    }
    if (data) m_free(data);
    return items;
  }
  std::vector<unsigned long> WindowsProperty(unsigned long window, const char* name) {
    constexpr unsigned long kWindowType = 33;
    return Property(window, name, kWindowType);
  }
  std::vector<unsigned long> CardinalsProperty(unsigned long window, const char* name) {
    constexpr unsigned long kCardinalType = 6;
    return Property(window, name, kCardinalType);
  }

  // A window's own rectangle in the root window's coordinates.
  ScreenRect RectOf(unsigned long window) {
    unsigned long root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!m_getGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth)) return {};
    int rootX = 0, rootY = 0;
    if (!m_translate(m_display, window, m_root(m_display), 0, 0, &rootX, &rootY, &child)) return {};
    return {rootX, rootY, static_cast<int>(width), static_cast<int>(height)};
  }

  template <typename Fn>
  void Bind(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(library, name));
  }

  BenchClock::time_point Sent() {
    m_flush(m_display);
    const BenchClock::time_point at = BenchClock::now();
    m_sync(m_display, 0);
    return at;
  }

  // Raw rectangles: a report for every drawing, nothing to acknowledge.
  void WatchDamage() {
    if (!m_xdamage) return;
    int (*query)(void*, int*, int*) = nullptr;
    unsigned long (*create)(void*, unsigned long, int) = nullptr;
    Bind(m_xdamage, "XDamageQueryExtension", query);
    Bind(m_xdamage, "XDamageCreate", create);
    int errorBase = 0;
    if (!query || !create || !query(m_display, &m_damageEvent, &errorBase)) return;
    constexpr int kDamageReportRawRectangles = 0;
    m_damage = create(m_display, m_root(m_display), kDamageReportRawRectangles);
    m_sync(m_display, 0);
  }

  // What a wait for reports found: whether any came before the time ran
  // out, and whether one touched a rectangle watched.
  struct Wake {
    bool read = false;
    bool touched = false;
  };
  // The reports Xlib holds already, or else those that come within ms.
  // Xlib reads every event that precedes a reply it waits for (a pixel
  // read's, a property's) into its own queue, where poll() on the socket
  // cannot see them: a frame reported during the look at the pixels would
  // wait out the whole fallback, with nothing more to come on the socket.
  Wake AwaitReports(const std::vector<ScreenRect>& watched, long long ms) {
    constexpr int kQueuedAlready = 0;
    if (const int queued = m_queued(m_display, kQueuedAlready); queued > 0) {
      Step('Q', queued);
      return {true, TakeReports(watched)};
    }
    pollfd p{m_connection(m_display), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(ms));
    const bool read = (p.revents & POLLIN) != 0;
    Step('P', read);
    return {read, TakeReports(watched)};
  }

  // Takes every report the connection holds; whether one touched a rectangle.
  bool TakeReports(const std::vector<ScreenRect>& watched) {
    bool touched = false;
    while (m_pending(m_display) > 0) {
      Event e{};
      m_next(m_display, &e);
      if (e.type == m_damageEvent) {
        const DamageNotify& d = e.damage;
        bool meets = false;
        for (const ScreenRect& r : watched) meets = meets || r.Meets(d.x, d.y, d.width, d.height);
        touched = touched || meets;
        Step('D', meets, {d.x, d.y, d.width, d.height});
      }
    }
    return touched;
  }

  void Step(char kind, int value, ScreenRect rect = {}) {
    if (m_trace) m_steps.push_back({kind, BenchClock::now(), value, rect});
  }

  bool m_trace = false;
  std::vector<FrameStep> m_steps;
  void* m_x11 = nullptr;
  void* m_xtst = nullptr;
  void* m_xdamage = nullptr;
  void* m_display = nullptr;
  unsigned long m_damage = 0;
  int m_damageEvent = -1;
  void* (*m_open)(const char*) = nullptr;
  int (*m_close)(void*) = nullptr;
  unsigned long (*m_root)(void*) = nullptr;
  int (*m_flush)(void*) = nullptr;
  int (*m_sync)(void*, int) = nullptr;
  int (*m_pending)(void*) = nullptr;
  int (*m_queued)(void*, int) = nullptr;
  int (*m_next)(void*, Event*) = nullptr;
  int (*m_connection)(void*) = nullptr;
  void* (*m_getImage)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  unsigned long (*m_getPixel)(void*, int, int) = nullptr;
  int (*m_destroyImage)(void*) = nullptr;
  unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
  unsigned long (*m_keysym)(const char*) = nullptr;
  unsigned long (*m_internAtom)(void*, const char*, int) = nullptr;
  int (*m_getProperty)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                       unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*m_free)(void*) = nullptr;
  int (*m_sendEvent)(void*, unsigned long, int, long, Event*) = nullptr;
  int (*m_getGeometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                       unsigned*) = nullptr;
  int (*m_translate)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
  int (*m_fakeMotion)(void*, int, int, int, unsigned long) = nullptr;
  int (*m_fakeButton)(void*, unsigned, int, unsigned long) = nullptr;
  int (*m_fakeKey)(void*, unsigned, int, unsigned long) = nullptr;
};

}  // namespace desktopbench
