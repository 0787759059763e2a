// A stand-in login manager on a test's own bus (posix/LoginManagerForTesting.h).
#include "posix/LoginManagerForTesting.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gio/LoopQuit.h"

namespace posix {

struct LoginManagerForTesting::State {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  std::thread thread;
  std::atomic<bool> ready{false};
  mutable std::mutex lock;
  std::vector<int> held;  // our ends of the pipes handed out
  std::string lastRequest;
};

namespace {

constexpr const char* kLoginManagerXml =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
    "</interface></node>";

void LoginManagerCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
  auto* state = static_cast<LoginManagerForTesting::State*>(user);
  const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  int ends[2];
  if (g_strcmp0(method, "Inhibit") != 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
    return;
  }
  g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
  GUnixFDList* fds = g_unix_fd_list_new();
  const gint index = g_unix_fd_list_append(fds, ends[1], nullptr);
  ::close(ends[1]);
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->held.push_back(ends[0]);
    state->lastRequest = std::string(what) + " " + mode;
  }
  g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), fds);
  g_object_unref(fds);
}

}  // namespace

LoginManagerForTesting::LoginManagerForTesting(const std::string& address) : m_state(new State) {
  m_state->context = g_main_context_new();
  m_state->loop = g_main_loop_new(m_state->context, FALSE);
  m_state->thread = std::thread([this, address] {
    State& s = *m_state;
    g_main_context_push_thread_default(s.context);
    s.bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (s.bus != nullptr) {
      g_dbus_connection_set_exit_on_close(s.bus, FALSE);
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kLoginManagerXml, nullptr);
      static const GDBusInterfaceVTable vtable = {&LoginManagerCall, nullptr, nullptr, {}};
      g_dbus_connection_register_object(s.bus, "/org/freedesktop/login1", node->interfaces[0], &vtable, &s, nullptr,
                                        nullptr);
      g_dbus_node_info_unref(node);
      GVariant* owned =
          g_dbus_connection_call_sync(s.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 4u),
                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (owned != nullptr) {
        guint32 answer = 0;
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
        s.ready = answer == 1;
      }
    }
    g_main_loop_run(s.loop);
    if (s.bus != nullptr) {
      g_dbus_connection_close_sync(s.bus, nullptr, nullptr);
      g_object_unref(s.bus);
    }
    g_main_context_pop_thread_default(s.context);
  });
}

LoginManagerForTesting::~LoginManagerForTesting() {
  QuitLoopInItsContext(m_state->loop, m_state->context);
  m_state->thread.join();
  for (const int fd : m_state->held) ::close(fd);
  g_main_loop_unref(m_state->loop);
  g_main_context_unref(m_state->context);
  delete m_state;
}

bool LoginManagerForTesting::Ready() const { return m_state->ready.load(); }

int LoginManagerForTesting::Taken() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return static_cast<int>(m_state->held.size());
}

int LoginManagerForTesting::Released() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  int released = 0;
  for (const int fd : m_state->held) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0) ++released;
  }
  return released;
}

std::string LoginManagerForTesting::LastRequest() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->lastRequest;
}

}  // namespace posix
