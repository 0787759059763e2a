#pragma once
// A stand-in desktop file manager for tests of what the shell's
// "explorer.exe" shows (Shell.h ShellExecuteW): it owns
// org.freedesktop.FileManager1 on the bus at the address (a session bus of
// the test's own) and records the items each ShowItems call names.
#include <memory>
#include <string>
#include <vector>

#include "win32/Export.h"

namespace posix {
class FileManagerForTesting;
}

class WIN32P_API FileManagerForTesting {
 public:
  explicit FileManagerForTesting(const std::string& address);
  ~FileManagerForTesting();
  FileManagerForTesting(const FileManagerForTesting&) = delete;
  FileManagerForTesting& operator=(const FileManagerForTesting&) = delete;
  // The name is owned and calls are answered.
  bool Ready() const;
  // The items of every ShowItems call so far, in order, as POSIX paths.
  std::vector<std::string> ShownItems() const;

 private:
  std::unique_ptr<posix::FileManagerForTesting> m_service;
};
