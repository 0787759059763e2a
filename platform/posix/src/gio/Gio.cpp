// The trash and content types through GIO.
#include "posix/Gio.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "posix/ChildProcess.h"

namespace posix {

TrashOutcome MoveToTrash(const std::string& path, int& error) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* err = nullptr;
  gboolean ok = g_file_trash(file, nullptr, &err);
  g_object_unref(file);
  if (ok) return TrashOutcome::kDone;
  TrashOutcome result = TrashOutcome::kFailed;
  error = EACCES;
  if (err && err->domain == G_IO_ERROR) {
    switch (err->code) {
      case G_IO_ERROR_NOT_SUPPORTED: result = TrashOutcome::kNoTrash; break;
      case G_IO_ERROR_NOT_FOUND: error = ENOENT; break;
      case G_IO_ERROR_NO_SPACE: error = ENOSPC; break;
      case G_IO_ERROR_BUSY: error = EBUSY; break;
      default: break;
    }
  }
  if (err) g_error_free(err);
  return result;
}

std::string ContentTypeDescription(const std::string& name, bool folder) {
  gchar* type = folder ? g_strdup("inode/directory") : g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  std::string out;
  if (type && !g_content_type_is_unknown(type)) {
    if (gchar* description = g_content_type_get_description(type)) {
      out = description;
      g_free(description);
    }
  }
  g_free(type);
  return out;
}

namespace {

// The default application for the content type a name suggests (the
// caller unrefs it), or null.
GAppInfo* GioDefaultApplicationFor(const std::string& name) {
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (!type) return nullptr;
  GAppInfo* app = g_content_type_is_unknown(type) ? nullptr : g_app_info_get_default_for_type(type, FALSE);
  g_free(type);
  return app;
}

}  // namespace

std::string DefaultProgramFor(const std::string& name) {
  std::string out;
  if (GAppInfo* app = GioDefaultApplicationFor(name)) {
    if (const char* exe = g_app_info_get_executable(app)) {
      if (gchar* found = g_find_program_in_path(exe)) {  // an absolute path stays as it is when it runs
        out = found;
        g_free(found);
      }
    }
    g_object_unref(app);
  }
  return out;
}

namespace {

// The context of every launch: the applications GIO starts get the
// environment every program of ours gets, without its secrets (the caller
// unrefs it).
GAppLaunchContext* GioLaunchContext() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : WithheldVariables()) g_app_launch_context_unsetenv(context, name.c_str());
  return context;
}

// Starts the application with the file or folder as its argument; the
// caller's reference to the application is released.
bool GioLaunchWith(GAppInfo* app, const std::string& path, int& error) {
  if (!app) {
    error = ENOEXEC;
    return false;
  }
  // GIO splits the entry's command line into arguments itself and starts the
  // program detached (no child of ours is left to reap).
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* err = nullptr;
  GAppLaunchContext* context = GioLaunchContext();
  const gboolean ok = g_app_info_launch(app, files, context, &err);
  g_object_unref(context);
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
  if (err) g_error_free(err);
  if (!ok) error = ENOENT;
  return ok != FALSE;
}

}  // namespace

namespace {

// The default application for a file that exists: its type guessed from
// its name and its first bytes, as a desktop's opener does, so that a file
// whose name tells nothing (a report without an extension) still goes to
// the program for what it holds.
GAppInfo* GioDefaultApplicationForFile(const std::string& path) {
  guchar head[4096];
  gsize size = 0;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    size = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
  }
  gchar* type = g_content_type_guess(path.c_str(), size ? head : nullptr, size, nullptr);
  if (!type) return nullptr;
  // The desktop's type database takes UTF-16 text, which our programs
  // write (the Windows form of a text file), for unknown binary data: a
  // byte-order mark says it is text.
  const bool utf16 = size >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
  if (utf16 && g_content_type_is_unknown(type)) {
    g_free(type);
    type = g_content_type_from_mime_type("text/plain");
    if (!type) return nullptr;
  }
  GAppInfo* app = g_content_type_is_unknown(type) ? nullptr : g_app_info_get_default_for_type(type, FALSE);
  g_free(type);
  return app;
}

}  // namespace

bool OpenWithDefaultApplication(const std::string& path, int& error) {
  return GioLaunchWith(GioDefaultApplicationForFile(path), path, error);
}

namespace {

// The applications of the type a name suggests, the default first (the
// caller frees the list and unrefs its entries).
GList* GioApplicationsOf(const std::string& name, GAppInfo** defaultApp) {
  *defaultApp = nullptr;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (!type) return nullptr;
  GList* all = nullptr;
  if (!g_content_type_is_unknown(type)) {
    *defaultApp = g_app_info_get_default_for_type(type, FALSE);
    all = g_app_info_get_all_for_type(type);
  }
  g_free(type);
  return all;
}

void GioFreeApplications(GList* all, GAppInfo* defaultApp) {
  g_list_free_full(all, g_object_unref);
  if (defaultApp) g_object_unref(defaultApp);
}

DesktopApplication GioDescribe(GAppInfo* app, bool isDefault) {
  DesktopApplication out;
  if (const char* id = g_app_info_get_id(app)) out.id = id;
  if (const char* name = g_app_info_get_display_name(app)) out.name = name;
  out.isDefault = isDefault;
  return out;
}

}  // namespace

std::vector<DesktopApplication> ApplicationsFor(const std::string& name) {
  GAppInfo* defaultApp = nullptr;
  GList* all = GioApplicationsOf(name, &defaultApp);
  std::vector<DesktopApplication> out;
  if (defaultApp) out.push_back(GioDescribe(defaultApp, true));
  for (GList* entry = all; entry; entry = entry->next) {
    auto* app = static_cast<GAppInfo*>(entry->data);
    if (defaultApp && g_app_info_equal(app, defaultApp)) continue;
    if (g_app_info_should_show(app)) out.push_back(GioDescribe(app, false));
  }
  GioFreeApplications(all, defaultApp);
  return out;
}

// Only an application the type offers is started: an id from elsewhere
// never names a program to run.
bool OpenWithApplication(const std::string& id, const std::string& path, int& error) {
  GAppInfo* defaultApp = nullptr;
  GList* all = GioApplicationsOf(path, &defaultApp);
  GAppInfo* chosen = nullptr;
  if (defaultApp && id == (g_app_info_get_id(defaultApp) ? g_app_info_get_id(defaultApp) : "")) chosen = defaultApp;
  for (GList* entry = all; entry && !chosen; entry = entry->next) {
    auto* app = static_cast<GAppInfo*>(entry->data);
    if (const char* appId = g_app_info_get_id(app); appId && id == appId) chosen = app;
  }
  if (chosen) g_object_ref(chosen);
  GioFreeApplications(all, defaultApp);
  return GioLaunchWith(chosen, path, error);
}

namespace {

// Starts the application with the address as its argument; the caller's
// reference to the application is released. ENOEXEC without one.
bool GioLaunchUriWith(GAppInfo* app, const std::string& uri, int& error) {
  if (!app) {
    error = ENOEXEC;
    return false;
  }
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  GError* err = nullptr;
  GAppLaunchContext* context = GioLaunchContext();
  const gboolean ok = g_app_info_launch_uris(app, uris, context, &err);
  g_object_unref(context);
  g_list_free(uris);
  g_object_unref(app);
  if (err) g_error_free(err);
  if (!ok) error = ENOENT;
  return ok != FALSE;
}

// The address's scheme when it is one of the two given (the second may be
// null), in lower case; empty otherwise.
std::string GioSchemeOf(const std::string& url, const char* first, const char* second) {
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  std::string out;
  if (scheme && (g_ascii_strcasecmp(scheme, first) == 0 || (second && g_ascii_strcasecmp(scheme, second) == 0))) {
    gchar* lower = g_ascii_strdown(scheme, -1);
    out = lower;
    g_free(lower);
  }
  g_free(scheme);
  return out;
}

bool GioOpenUriOfScheme(const std::string& url, const char* first, const char* second, int& error) {
  const std::string scheme = GioSchemeOf(url, first, second);
  if (scheme.empty()) {
    error = EINVAL;
    return false;
  }
  return GioLaunchUriWith(g_app_info_get_default_for_uri_scheme(scheme.c_str()), url, error);
}

}  // namespace

bool OpenWebPageWithDefaultApplication(const std::string& url, int& error) {
  return GioOpenUriOfScheme(url, "http", "https", error);
}

bool OpenMailAddressWithDefaultApplication(const std::string& url, int& error) {
  return GioOpenUriOfScheme(url, "mailto", nullptr, error);
}

bool OpenUriWithDefaultApplicationForType(const std::string& type, const std::string& uri, int& error) {
  return GioLaunchUriWith(g_app_info_get_default_for_type(type.c_str(), FALSE), uri, error);
}

bool OpenFolderWithDefaultApplication(const std::string& path, int& error) {
  return GioLaunchWith(g_app_info_get_default_for_type("inode/directory", FALSE), path, error);
}

bool ShowItemInFileManager(const std::string& path, int timeoutMs, std::string& error) {
  GError* err = nullptr;
  // A connection of its own rather than GIO's shared one, which keeps the
  // first bus it met for the life of the process.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  GDBusConnection* bus =
      address == nullptr ? nullptr
                         : g_dbus_connection_new_for_address_sync(
                               address,
                               static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                               nullptr, nullptr, &err);
  g_free(address);
  GVariant* reply = nullptr;
  if (bus != nullptr) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
    if (uri != nullptr) {
      const gchar* uris[] = {uri, nullptr};
      reply = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                          "org.freedesktop.FileManager1", "ShowItems",
                                          g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                          timeoutMs, nullptr, &err);
      g_free(uri);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  if (reply != nullptr) {
    g_variant_unref(reply);
    return true;
  }
  error = err ? err->message : "no file manager answered";
  if (err) g_error_free(err);
  return false;
}

std::vector<std::string> ContentTypeIconNames(const std::string& name, bool folder) {
  std::vector<std::string> names;
  gchar* type = folder ? g_strdup("inode/directory") : g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (!type) return names;
  if (GIcon* icon = g_content_type_get_icon(type)) {
    if (G_IS_THEMED_ICON(icon)) {
      for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n) names.emplace_back(*n);
    }
    g_object_unref(icon);
  }
  g_free(type);
  return names;
}

// ---- content types of files

std::string ContentTypeOfFile(const std::string& name, const unsigned char* data, size_t size) {
  gchar* type = g_content_type_guess(name.c_str(), data, size, nullptr);
  if (!type) return "application/octet-stream";
  gchar* mime = g_content_type_get_mime_type(type);
  std::string result(mime ? mime : type);
  g_free(mime);
  g_free(type);
  return result;
}

bool ContentTypeIsA(const std::string& type, const std::string& super) {
  return g_content_type_is_a(type.c_str(), super.c_str()) != FALSE;
}

bool NetworkReachesBeyondLocal() {
  // The default monitor belongs to GIO and lives as long as the process.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  return monitor && g_network_monitor_get_connectivity(monitor) != G_NETWORK_CONNECTIVITY_LOCAL;
}

int TakeSleepInhibitor(const std::string& who, const std::string& why, std::string& error) {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &err);
  if (bus == nullptr) {
    error = err ? err->message : "no system bus";
    if (err) g_error_free(err);
    return -1;
  }
  // A bus that goes away must not end the program with it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "sleep", who.c_str(), why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &fds, nullptr, &err);
  g_object_unref(bus);
  if (reply == nullptr) {
    error = err ? err->message : "the login manager refused";
    if (err) g_error_free(err);
    if (fds) g_object_unref(fds);
    return -1;
  }
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  const int fd = fds ? g_unix_fd_list_get(fds, index, &err) : -1;
  if (fds) g_object_unref(fds);
  if (fd < 0) {
    error = err ? err->message : "the login manager sent no descriptor";
    if (err) g_error_free(err);
  }
  return fd;
}

namespace {

// The connection an inhibition was made on: services drop the inhibitions
// of a connection that closes, so it stays open until the last is given back.
std::mutex g_gioScreenSaverLock;
GDBusConnection* g_gioScreenSaverBus = nullptr;
int g_gioScreenSaverHeld = 0;

// One call of the screen saver's interface on the session bus; the reply
// (to be unreffed) or null with the reason.
GVariant* GioScreenSaverCall(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* type,
                             std::string& error) {
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                "org.freedesktop.ScreenSaver", method, parameters, type,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &err);
  if (reply == nullptr) {
    error = err ? err->message : "the screen saver refused";
    if (err) g_error_free(err);
  }
  return reply;
}

}  // namespace

bool InhibitScreenSaver(const std::string& who, const std::string& why, uint32_t& cookie, std::string& error) {
  std::lock_guard<std::mutex> guard(g_gioScreenSaverLock);
  if (g_gioScreenSaverBus == nullptr) {
    GError* err = nullptr;
    g_gioScreenSaverBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (g_gioScreenSaverBus == nullptr) {
      error = err ? err->message : "no session bus";
      if (err) g_error_free(err);
      return false;
    }
    g_dbus_connection_set_exit_on_close(g_gioScreenSaverBus, FALSE);
  }
  GVariant* reply = GioScreenSaverCall(g_gioScreenSaverBus, "Inhibit", g_variant_new("(ss)", who.c_str(), why.c_str()),
                                       G_VARIANT_TYPE("(u)"), error);
  if (reply == nullptr) {
    if (g_gioScreenSaverHeld == 0) {
      g_object_unref(g_gioScreenSaverBus);
      g_gioScreenSaverBus = nullptr;
    }
    return false;
  }
  guint32 value = 0;
  g_variant_get(reply, "(u)", &value);
  g_variant_unref(reply);
  cookie = value;
  ++g_gioScreenSaverHeld;
  return true;
}

bool UnInhibitScreenSaver(uint32_t cookie, std::string& error) {
  std::lock_guard<std::mutex> guard(g_gioScreenSaverLock);
  if (g_gioScreenSaverBus == nullptr) {
    error = "no inhibition is held";
    return false;
  }
  GVariant* reply = GioScreenSaverCall(g_gioScreenSaverBus, "UnInhibit", g_variant_new("(u)", cookie), nullptr, error);
  if (reply) g_variant_unref(reply);
  if (g_gioScreenSaverHeld > 0 && --g_gioScreenSaverHeld == 0) {
    g_object_unref(g_gioScreenSaverBus);
    g_gioScreenSaverBus = nullptr;
  }
  return reply != nullptr;
}

}  // namespace posix
