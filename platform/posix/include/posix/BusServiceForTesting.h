#pragma once
// A service of a test's own on a D-Bus bus, for the tests of what the
// platform asks of desktop services (the login manager, the file manager).
// One object, described by its introspection XML, is registered at a path
// and the bus name is owned; calls are answered on the service's own thread
// until the object goes.
#include <functional>
#include <memory>
#include <string>

namespace posix {

class BusServiceForTesting {
 public:
  // Runs on the service's thread for each call of a method of the object:
  // the method's name, its parameters (a GVariant*) and the invocation (a
  // GDBusMethodInvocation*) that the answer must return a reply on.
  using Answer = std::function<void(const char* method, void* parameters, void* invocation)>;
  BusServiceForTesting(const std::string& address, const std::string& busName, const std::string& objectPath,
                       const std::string& introspectionXml, Answer answer);
  ~BusServiceForTesting();
  BusServiceForTesting(const BusServiceForTesting&) = delete;
  BusServiceForTesting& operator=(const BusServiceForTesting&) = delete;
  // The name is owned and calls are answered.
  bool Ready() const;
  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace posix
