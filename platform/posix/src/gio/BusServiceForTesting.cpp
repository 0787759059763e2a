// A service of a test's own on a D-Bus bus (posix/BusServiceForTesting.h).
#include "posix/BusServiceForTesting.h"

#include <gio/gio.h>

#include <atomic>
#include <thread>

#include "gio/LoopQuit.h"

namespace posix {

// The constructor fills the strings, answer, context and loop before the thread starts, so the
// thread reads them without a lock. The connection is made, used and released on that thread;
// ready is atomic because other threads read it meanwhile.
struct BusServiceForTesting::State {
  std::string address, busName, objectPath, xml;
  Answer answer;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  std::thread thread;
  std::atomic<bool> ready{false};
};

namespace {

void BusServiceForTestingCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
  // Runs on the service's thread, so whatever the answer shares with the test needs its own
  // synchronisation.
  static_cast<BusServiceForTesting::State*>(user)->answer(method, parameters, invocation);
}

bool BusServiceForTestingOwnName(BusServiceForTesting::State& s) {
  GVariant* owned =
      g_dbus_connection_call_sync(s.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", s.busName.c_str(), 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // A failed call, such as one on a closed connection, counts as not owning the name.
  if (owned == nullptr) return false;
  guint32 answer = 0;
  g_variant_get(owned, "(u)", &answer);
  g_variant_unref(owned);
  return answer == 1;  // the primary owner
}

void BusServiceForTestingServe(BusServiceForTesting::State& s) {
  // Must come before the object is registered: GDBus delivers method calls to the context that is
  // the thread's default at registration, here the one the loop below runs.
  g_main_context_push_thread_default(s.context);
  s.bus = g_dbus_connection_new_for_address_sync(
      s.address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (s.bus != nullptr) {
    // Losing the bus must not end the test process.
    g_dbus_connection_set_exit_on_close(s.bus, FALSE);
    if (GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(s.xml.c_str(), nullptr)) {
      static const GDBusInterfaceVTable vtable = {&BusServiceForTestingCall, nullptr, nullptr, {}};
      g_dbus_connection_register_object(s.bus, s.objectPath.c_str(), node->interfaces[0], &vtable, &s, nullptr,
                                        nullptr);
      g_dbus_node_info_unref(node);
      // The name is requested after the object is registered, so a client that sees the name finds
      // the object there. A failure in connecting or parsing the XML leaves ready false.
      s.ready = BusServiceForTestingOwnName(s);
    }
  }
  // Runs even when the setup failed, so the thread stays until the destructor quits the loop.
  g_main_loop_run(s.loop);
  if (s.bus != nullptr) {
    g_dbus_connection_close_sync(s.bus, nullptr, nullptr);
    g_object_unref(s.bus);
  }
  g_main_context_pop_thread_default(s.context);
}

}  // namespace

BusServiceForTesting::BusServiceForTesting(const std::string& address, const std::string& busName,
                                           const std::string& objectPath, const std::string& introspectionXml,
                                           Answer answer)
    : m_state(new State) {
  m_state->address = address;
  m_state->busName = busName;
  m_state->objectPath = objectPath;
  m_state->xml = introspectionXml;
  m_state->answer = std::move(answer);
  m_state->context = g_main_context_new();
  m_state->loop = g_main_loop_new(m_state->context, FALSE);
  m_state->thread = std::thread([s = m_state.get()] { BusServiceForTestingServe(*s); });
}

BusServiceForTesting::~BusServiceForTesting() {
  QuitLoopInItsContext(m_state->loop, m_state->context);
  // The thread uses the loop and context until it returns, so both are released only after the
  // join.
  m_state->thread.join();
  g_main_loop_unref(m_state->loop);
  g_main_context_unref(m_state->context);
}

bool BusServiceForTesting::Ready() const { return m_state->ready.load(); }

}  // namespace posix
