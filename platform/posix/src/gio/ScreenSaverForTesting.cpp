// A stand-in screen saver on a test's own bus (posix/ScreenSaverForTesting.h).
#include "posix/ScreenSaverForTesting.h"

#include <gio/gio.h>

#include <mutex>
#include <set>
#include <string>

#include "posix/BusServiceForTesting.h"

namespace posix {

// Plays the screen saver's Inhibit and UnInhibit methods on the bus at a given address, handing
// out cookies and taking them back. ScreenSaverCall runs from the service's callback and keeps the
// set of outstanding cookies, two counters and the last application's name. The accessors read
// these under the lock that the handler holds for the whole call, so a test sees a request either
// completely recorded or not at all.
struct ScreenSaverForTesting::State {
  mutable std::mutex lock;
  std::set<guint32> given;
  guint32 next = 1;
  int inhibits = 0;
  int unInhibits = 0;
  std::string lastApplication;
  std::unique_ptr<BusServiceForTesting> service;  // last: it goes first, with its thread
};

namespace {

constexpr const char* kScreenSaverXml =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

void ScreenSaverCall(ScreenSaverForTesting::State& state, const char* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
  std::lock_guard<std::mutex> guard(state.lock);
  if (g_strcmp0(method, "Inhibit") == 0) {
    const gchar *application = nullptr, *reason = nullptr;
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    state.lastApplication = application;
    ++state.inhibits;
    // Cookies count up from 1, so the first two callers get 1 and 2, and a number is not used
    // again after it is given back.
    const guint32 cookie = state.next++;
    state.given.insert(cookie);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    return;
  }
  // The interface declares just two methods, so whatever is not Inhibit is read as UnInhibit with
  // its single cookie.
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  // Erasing doubles as the check: giving back cookie 1 twice succeeds once, then gets the error,
  // and the counter stays at 1.
  if (state.given.erase(cookie) == 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "unknown cookie");
    return;
  }
  ++state.unInhibits;
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

ScreenSaverForTesting::ScreenSaverForTesting(const std::string& address) : m_state(new State) {
  State* state = m_state.get();
  m_state->service = std::make_unique<BusServiceForTesting>(
      address, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", kScreenSaverXml,
      [state](const char* method, void* parameters, void* invocation) {
        ScreenSaverCall(*state, method, static_cast<GVariant*>(parameters),
                        static_cast<GDBusMethodInvocation*>(invocation));
      });
}

// Stops the service while the lock, the set and the counters its handler uses are still alive.
ScreenSaverForTesting::~ScreenSaverForTesting() { m_state->service.reset(); }

bool ScreenSaverForTesting::Ready() const { return m_state->service->Ready(); }

// A running total, not the number still held: after two Inhibit calls and one successful UnInhibit
// it is 2, with UnInhibits at 1.
int ScreenSaverForTesting::Inhibits() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->inhibits;
}

int ScreenSaverForTesting::UnInhibits() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->unInhibits;
}

// Empty until the first Inhibit; each later one replaces the name, and UnInhibit leaves it alone.
std::string ScreenSaverForTesting::LastApplication() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->lastApplication;
}

}  // namespace posix
