#pragma once
// A stand-in screen saver on a test's own session bus, for the tests of the
// display's keep-awake (posix/Gio.h), a BusServiceForTesting of its own.
#include <memory>
#include <string>

namespace posix {

// It owns org.freedesktop.ScreenSaver on the bus at the address, answers
// each Inhibit with a new cookie and counts the UnInhibit calls of cookies
// it gave.
class ScreenSaverForTesting {
 public:
  explicit ScreenSaverForTesting(const std::string& address);
  ~ScreenSaverForTesting();
  ScreenSaverForTesting(const ScreenSaverForTesting&) = delete;
  ScreenSaverForTesting& operator=(const ScreenSaverForTesting&) = delete;
  // The name is owned and calls are answered.
  bool Ready() const;
  int Inhibits() const;
  int UnInhibits() const;
  // The application name of the last Inhibit.
  std::string LastApplication() const;
  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace posix
