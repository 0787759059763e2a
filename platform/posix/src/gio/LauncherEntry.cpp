// The launcher-entry signal of the task bar's progress (posix/Gio.h).
#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "posix/Gio.h"

namespace posix {
namespace {

using LauncherEntryClock = std::chrono::steady_clock;

// A bus that could not be reached is not tried again before this has
// passed: each try is a connection attempt, and progress comes often.
constexpr std::chrono::seconds kLauncherEntryRetry{30};

// The session bus's address, or empty when there is none. The user's bus
// socket stands in for an unset address; nothing is started to make one.
std::string LauncherEntryBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + socket;
}

// One connection for the process, made again when the address changes or
// the bus closed it.
struct LauncherEntryBus {
  std::mutex lock;
  std::string address;
  GDBusConnection* connection = nullptr;
  std::optional<LauncherEntryClock::time_point> failedAt;
};

LauncherEntryBus& LauncherEntryState() {
  static LauncherEntryBus* bus = new LauncherEntryBus;
  return *bus;
}

// The connection for the address (held by the state), or null with the reason.
GDBusConnection* LauncherEntryConnect(LauncherEntryBus& bus, const std::string& address, std::string& error) {
  if (bus.connection && (bus.address != address || g_dbus_connection_is_closed(bus.connection))) {
    g_object_unref(bus.connection);
    bus.connection = nullptr;
    bus.failedAt.reset();
  }
  if (bus.connection) return bus.connection;
  if (bus.address == address && bus.failedAt && LauncherEntryClock::now() - *bus.failedAt < kLauncherEntryRetry) {
    error = "the session bus could not be reached a moment ago";
    return nullptr;
  }
  bus.address = address;
  GError* err = nullptr;
  bus.connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &err);
  if (!bus.connection) {
    error = err ? err->message : "the session bus could not be reached";
    if (err) g_error_free(err);
    bus.failedAt = LauncherEntryClock::now();
    return nullptr;
  }
  // A bus that goes away must not end the program with it.
  g_dbus_connection_set_exit_on_close(bus.connection, FALSE);
  bus.failedAt.reset();
  return bus.connection;
}

}  // namespace

bool SendLauncherEntryProgress(const std::string& appUri, double progress, bool visible, std::string& error) {
  const std::string address = LauncherEntryBusAddress();
  if (address.empty()) {
    error = "there is no session bus";
    return false;
  }
  LauncherEntryBus& bus = LauncherEntryState();
  std::lock_guard<std::mutex> guard(bus.lock);
  GDBusConnection* connection = LauncherEntryConnect(bus, address, error);
  if (!connection) return false;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(progress));
  g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(visible ? TRUE : FALSE));
  GError* err = nullptr;
  const gboolean sent = g_dbus_connection_emit_signal(
      connection, nullptr, "/com/canonical/unity/launcherentry/orvida", "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", appUri.c_str(), &properties), &err);
  if (!sent) {
    error = err ? err->message : "the signal could not be sent";
    if (err) g_error_free(err);
    return false;
  }
  return true;
}

}  // namespace posix
