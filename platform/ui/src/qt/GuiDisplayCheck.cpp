// The display check before the toolkit starts, and the guard of the
// toolkit's own start (GuiDisplayCheck.h).
#include "qt/GuiDisplayCheck.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "posix/Fd.h"

namespace plat::ui::qt {

namespace {

// The value of a toolkit option ("-platform xcb" or "-platform=xcb"); null when absent.
const std::string* GuiDisplayCheckOption(const std::vector<std::string>& arguments, const std::string& name,
                                         std::string& joined) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    for (const std::string& dash : {std::string("-"), std::string("--")}) {
      if (a == dash + name && i + 1 < arguments.size()) return &arguments[i + 1];
      if (a.rfind(dash + name + "=", 0) == 0) {
        joined = a.substr(dash.size() + name.size() + 1);
        return &joined;
      }
    }
  }
  return nullptr;
}

// Whether the toolkit would run on X: a platform of xcb alone (with or
// without options), or none named outside a Wayland session (Debian's
// default is xcb). A list of platforms to try, or another platform, is the
// toolkit's to answer.
bool GuiDisplayCheckRunsOnX(const std::vector<std::string>& arguments) {
  std::string joined;
  const std::string* option = GuiDisplayCheckOption(arguments, "platform", joined);
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  std::string platform = option ? *option : variable ? variable : "";
  if (platform.empty()) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(session && std::string(session) == "wayland") && !(wayland && *wayland);
  }
  return platform.substr(0, platform.find(':')) == "xcb";
}

// A connection to the display through the library the toolkit's X platform
// uses, opened and closed again; false when it cannot be opened. The
// library writes a refusing server's reason to standard error itself: it is
// caught there and given in reason, its first line.
bool GuiDisplayCheckConnects(const std::string& display, std::string& reason) {
  void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
  const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
  bool connected = false;
  if (connect && hasError && disconnect) {
    struct Attempt {
      const std::string& display;
      void* (*connect)(const char*, int*);
      void* connection;
    } attempt{display, connect, nullptr};
    reason = posix::CaptureStandardError(
        [](void* a) {
          auto* at = static_cast<Attempt*>(a);
          at->connection = at->connect(at->display.c_str(), nullptr);
        },
        &attempt);
    reason = reason.substr(0, reason.find('\n'));
    connected = attempt.connection && hasError(attempt.connection) == 0;
    // A connection in error is still freed by its disconnect.
    if (attempt.connection) disconnect(attempt.connection);
  }
  ::dlclose(xcb);
  return connected;
}

// ---- the guard of the toolkit's start
struct GuiStartGuard {
  std::mutex lock;
  std::string program;
  QtMessageHandler previous = nullptr;
  std::vector<std::pair<QtMsgType, std::pair<std::string, std::string>>> held;  // category, text
};

GuiStartGuard& TheGuiStartGuard() {
  static GuiStartGuard guard;
  return guard;
}

void GuiStartGuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  GuiStartGuard& guard = TheGuiStartGuard();
  const std::string category = context.category ? context.category : "";
  if (type == QtFatalMsg) {
    // The toolkit's first line says what failed; its advice to reinstall does not.
    std::string said = text.toStdString();
    said = said.substr(0, said.find('\n'));
    said = said.substr(0, said.find(" Reinstalling"));
    std::fprintf(stderr, "%s: the display of the toolkit's platform cannot be opened: the GUI cannot start (%s)\n",
                 guard.program.c_str(), said.c_str());
    std::fflush(stderr);
    ::_exit(1);
  }
  if (category.rfind("qt.qpa", 0) == 0) {
    guard.held.push_back({type, {category, text.toStdString()}});
    return;
  }
  if (guard.previous) guard.previous(type, context, text);
}

}  // namespace

std::string GuiProgramName(const std::vector<std::string>& arguments) {
  const std::string path = arguments.empty() ? std::string("orvida") : arguments.front();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GuiDisplayFault(const std::vector<std::string>& arguments) {
  if (!GuiDisplayCheckRunsOnX(arguments)) return {};
  std::string joined;
  const std::string* option = GuiDisplayCheckOption(arguments, "display", joined);
  const char* variable = std::getenv("DISPLAY");
  const std::string display = option ? *option : variable ? variable : "";
  if (display.empty()) return "no display is set (DISPLAY is empty): the GUI cannot start";
  std::string reason;
  if (!GuiDisplayCheckConnects(display, reason))
    return "the display \"" + display + "\" cannot be opened" + (reason.empty() ? "" : " (" + reason + ")") +
           ": the GUI cannot start";
  return {};
}

void WithToolkitStartGuarded(const std::string& program, void (*make)(void*), void* context) {
  GuiStartGuard& guard = TheGuiStartGuard();
  std::lock_guard<std::mutex> hold(guard.lock);
  guard.program = program;
  guard.held.clear();
  guard.previous = qInstallMessageHandler(&GuiStartGuardHandler);
  make(context);
  qInstallMessageHandler(guard.previous);
  // The start went on: what the platform said on the way is said as it would have been.
  for (const auto& [type, message] : guard.held) {
    const QByteArray category = QByteArray::fromStdString(message.first);
    const QMessageLogContext where(nullptr, 0, nullptr, category.constData());
    if (guard.previous)
      guard.previous(type, where, QString::fromStdString(message.second));
    else
      std::fprintf(stderr, "%s: %s\n", category.constData(), message.second.c_str());
  }
  guard.held.clear();
}

}  // namespace plat::ui::qt
