#pragma once
// A stand-in desktop file manager on a test's own bus, for the tests of the
// shell's "explorer.exe" (posix/Gio.h ShowItemInFileManager), a
// BusServiceForTesting of its own.
#include <memory>
#include <string>
#include <vector>

namespace posix {

// Owns org.freedesktop.FileManager1 on the bus at the address and records
// the items each ShowItems call names, as local paths.
class FileManagerForTesting {
 public:
  explicit FileManagerForTesting(const std::string& address);
  ~FileManagerForTesting();
  FileManagerForTesting(const FileManagerForTesting&) = delete;
  FileManagerForTesting& operator=(const FileManagerForTesting&) = delete;
  // The name is owned and calls are answered.
  bool Ready() const;
  // The items of every ShowItems call so far, in order.
  std::vector<std::string> ShownItems() const;
  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace posix
