// A listener of the launcher-entry signal (posix/LauncherEntryListenerForTesting.h).
#include "posix/LauncherEntryListenerForTesting.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "gio/LoopQuit.h"

namespace posix {

// Joins a bus as a client on a thread of its own and records the launcher-entry Update signals it
// hears. The thread subscribes, waits for the bus to answer one call, sets the ready flag and then
// runs a main loop, from which LauncherEntryHeard appends to the list that Updates copies under
// the lock. A test waits for Ready before it sends, since a signal sent earlier may be missed. The
// destructor ends the loop and joins the thread before it frees what both use.
struct LauncherEntryListenerForTesting::State {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::atomic<bool> ready{false};
  mutable std::mutex lock;
  std::vector<Update> updates;
};

namespace {

void LauncherEntryHeard(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer user) {
  auto* state = static_cast<LauncherEntryListenerForTesting::State*>(user);
  // g_variant_get needs a value that fits its format, so a signal of another shape is dropped
  // here.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
  const gchar* uri = nullptr;
  GVariant* properties = nullptr;
  // The URI is borrowed from the parameters, while the dictionary comes as a new reference that is
  // released below.
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  LauncherEntryListenerForTesting::Update update;
  update.appUri = uri;
  gboolean visible = FALSE;
  // A key that is absent or of another type leaves its target untouched, so the update keeps its
  // initial value; a progress sent as an integer is ignored in this way.
  g_variant_lookup(properties, "progress", "d", &update.progress);
  if (g_variant_lookup(properties, "progress-visible", "b", &visible)) update.visible = visible != FALSE;
  g_variant_unref(properties);
  std::lock_guard<std::mutex> guard(state->lock);
  state->updates.push_back(update);
}

}  // namespace

LauncherEntryListenerForTesting::LauncherEntryListenerForTesting(const std::string& address) : m_state(new State) {
  m_state->context = g_main_context_new();
  m_state->loop = g_main_loop_new(m_state->context, FALSE);
  // The address is captured by copy because the thread may still need it after the constructor has
  // returned.
  m_state->thread = std::thread([this, address] {
    State& s = *m_state;
    // GIO delivers signals to the context that was the thread's default at the time of
    // subscribing. Without this push before the subscription, they would go to the global context,
    // which this loop does not run.
    g_main_context_push_thread_default(s.context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_dbus_connection_signal_subscribe(bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr,
                                         nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LauncherEntryHeard, &s, nullptr);
      // The bus handles its messages in order: once it answered this call,
      // it has the match rule sent before it.
      GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (id) {
        g_variant_unref(id);
        s.ready = true;
      }
    }
    // The loop runs even without a connection; the thread then waits for the destructor, and Ready
    // stays false.
    g_main_loop_run(s.loop);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_context_pop_thread_default(s.context);
  });
}

LauncherEntryListenerForTesting::~LauncherEntryListenerForTesting() {
  QuitLoopInItsContext(m_state->loop, m_state->context);
  m_state->thread.join();
  g_main_loop_unref(m_state->loop);
  g_main_context_unref(m_state->context);
  delete m_state;
}

bool LauncherEntryListenerForTesting::Ready() const { return m_state->ready.load(); }

std::vector<LauncherEntryListenerForTesting::Update> LauncherEntryListenerForTesting::Updates() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->updates;
}

}  // namespace posix
