// A stand-in login manager on a test's own bus (posix/LoginManagerForTesting.h).
#include "posix/LoginManagerForTesting.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "posix/BusServiceForTesting.h"

namespace posix {

// Plays the login manager's Inhibit method on the bus at a given address, with a pipe for each
// inhibition. The caller gets the write end and the state keeps the read end, so a lock given back
// shows as a hang-up on our side. LoginManagerCall fills the state from the service's callback,
// and Taken, Released and LastRequest read it under the same lock.
struct LoginManagerForTesting::State {
  mutable std::mutex lock;
  std::vector<int> held;  // our ends of the pipes handed out
  std::string lastRequest;
  std::unique_ptr<BusServiceForTesting> service;  // last: it goes first, with its thread
};

namespace {

constexpr const char* kLoginManagerXml =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
    "</interface></node>";

void LoginManagerCall(LoginManagerForTesting::State& state, const char* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation) {
  const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  int ends[2];
  // The pipe is made only for Inhibit, because the test stops at the first true part; a refusal
  // therefore leaves no descriptors open.
  if (g_strcmp0(method, "Inhibit") != 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
    return;
  }
  g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
  GUnixFDList* fds = g_unix_fd_list_new();
  // The list stores a duplicate of the write end, so ours is closed right after. If it stayed
  // open, the pipe would never hang up and Released would not count it.
  const gint index = g_unix_fd_list_append(fds, ends[1], nullptr);
  ::close(ends[1]);
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.held.push_back(ends[0]);
    // Only the first and last arguments are kept: a request for "sleep" in mode "block" reads
    // "sleep block".
    state.lastRequest = std::string(what) + " " + mode;
  }
  g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), fds);
  g_object_unref(fds);
}

}  // namespace

LoginManagerForTesting::LoginManagerForTesting(const std::string& address) : m_state(new State) {
  State* state = m_state.get();
  m_state->service = std::make_unique<BusServiceForTesting>(
      address, "org.freedesktop.login1", "/org/freedesktop/login1", kLoginManagerXml,
      [state](const char* method, void* parameters, void* invocation) {
        LoginManagerCall(*state, method, static_cast<GVariant*>(parameters),
                         static_cast<GDBusMethodInvocation*>(invocation));
      });
}

LoginManagerForTesting::~LoginManagerForTesting() {
  // The service goes first so that no call can add to the list while it is walked here without the
  // lock.
  m_state->service.reset();
  for (const int fd : m_state->held) ::close(fd);
}

bool LoginManagerForTesting::Ready() const { return m_state->service->Ready(); }

// Counts the inhibitions ever handed out; one given back stays in the list, so the number does not
// fall.
int LoginManagerForTesting::Taken() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return static_cast<int>(m_state->held.size());
}

int LoginManagerForTesting::Released() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  int released = 0;
  for (const int fd : m_state->held) {
    pollfd p{fd, POLLIN, 0};
    // The zero timeout makes this a glance, not a wait. POLLHUP is reported without being asked
    // for, once the last copy of the write end is closed: with three taken and one closed, the
    // result is 1 while Taken still says 3.
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0) ++released;
  }
  return released;
}

std::string LoginManagerForTesting::LastRequest() const {
  std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->lastRequest;
}

}  // namespace posix
