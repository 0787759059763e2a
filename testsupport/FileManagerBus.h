#pragma once
// A session bus of the test's own with the stand-in desktop file manager on
// it (win32/FileManagerForTesting.h), for the tests of what the shell's
// "explorer.exe" shows: while it lives, the process's session bus is this
// one, and every item the file manager was asked to show is recorded.
#include <memory>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/PrivateBus.h"
#include "testsupport/TestFolder.h"
#include "win32/FileManagerForTesting.h"

namespace testsupport {

class FileManagerBus {
 public:
  explicit FileManagerBus(const TestFolder& dir) : bus_(dir, PrivateBus::Kind::kSession) {}
  // Starts the daemon and the file manager; false when either does not come up.
  bool Start() {
    if (!bus_.Start()) return false;
    manager_ = std::make_unique<FileManagerForTesting>(bus_.Address());
    return Eventually([&] { return manager_->Ready(); });
  }
  // The items of every ShowItems call so far, in order, as POSIX paths.
  std::vector<std::string> ShownItems() const { return manager_ ? manager_->ShownItems() : std::vector<std::string>{}; }
  // What the daemon said, for a failure's message.
  std::string Errors() const { return bus_.Errors(); }

 private:
  PrivateBus bus_;
  std::unique_ptr<FileManagerForTesting> manager_;
};

}  // namespace testsupport
