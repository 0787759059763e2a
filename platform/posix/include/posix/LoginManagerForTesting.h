#pragma once
// A stand-in login manager on a test's own bus, for the tests of the sleep
// inhibitor (posix/Gio.h), a BusServiceForTesting of its own.
#include <memory>
#include <string>

namespace posix {

// A stand-in login manager for tests: it owns org.freedesktop.login1 on the
// bus at the address and answers Inhibit with one end of a pipe, so that a
// test sees each inhibitor taken and, once its holder closes it, released.
class LoginManagerForTesting {
 public:
  explicit LoginManagerForTesting(const std::string& address);
  ~LoginManagerForTesting();
  LoginManagerForTesting(const LoginManagerForTesting&) = delete;
  LoginManagerForTesting& operator=(const LoginManagerForTesting&) = delete;
  // The name is owned and calls are answered.
  bool Ready() const;
  // Inhibitors handed out, and those of them whose holder closed them.
  int Taken() const;
  int Released() const;
  // "what" and "mode" of the last Inhibit.
  std::string LastRequest() const;
  // What the bus's thread and the test's share.
  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace posix
