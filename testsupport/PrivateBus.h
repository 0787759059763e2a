#pragma once
// A D-Bus bus of the test's own (Debian's dbus-daemon) at the folder's "bus"
// socket, serving as the session or the system bus of this process while it
// lives: the environment names it, so that nothing reaches the desktop's.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace testsupport {

class PrivateBus {
 public:
  enum class Kind { kSession, kSystem };
  PrivateBus(const TestFolder& dir, Kind kind)
      : dir_(dir),
        address_("unix:path=" + dir.Posix("bus")),
        env_(kind == Kind::kSession ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS", address_.c_str()) {
    dir.Write("bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>" +
                  std::string(kind == Kind::kSession ? "session" : "system") +
                  "</type><listen>unix:path=" + dir.Posix("bus") +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow receive_sender=\"*\"/><allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n");
  }
  // Starts the daemon; false when its socket does not take connections. The
  // socket file appears before the daemon listens on it, and a client that
  // connects in between is refused.
  bool Start() {
    daemon_ = std::make_unique<ProgramChild>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + dir_.Posix("bus.conf")},
        std::vector<std::string>{}, dir_.Posix("daemon.err"));
    return Eventually([&] { return Accepts(dir_.Posix("bus")); });
  }
  const std::string& Address() const { return address_; }
  // What the daemon said, for a failure's message.
  std::string Errors() const { return dir_.Exists("daemon.err") ? dir_.Read("daemon.err") : std::string(); }

 private:
  static bool Accepts(const std::string& path) {
    if (!std::filesystem::exists(path)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
      ::close(fd);
      return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
  }

  const TestFolder& dir_;
  std::string address_;
  ScopedEnv env_;
  std::unique_ptr<ProgramChild> daemon_;
};

}  // namespace testsupport
