#pragma once
// Child processes for tests: shell scripts written into a test folder and
// started by their Windows path.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/TestFolder.h"

namespace testsupport {

// Writes an executable /bin/sh script and returns its Windows path, quoted
// for a command line.
inline std::u16string Script(const TestFolder& folder, const std::string& name, const std::string& body) {
  folder.Write(name, "#!/bin/sh\n" + body);
  ::chmod(folder.Posix(name).c_str(), 0755);
  return u"\"" + folder.Win(std::u16string(name.begin(), name.end())) + u"\"";
}

// Whether a process of that id has ended (a zombie counts: whoever reaps it
// is not the test's business), checked for up to a few seconds.
inline bool ProcessGone(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state follows the command name in parentheses.
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Whether /proc still lists the process (a zombie included), for up to a few seconds.
inline bool ProcEntryGone(int pid) {
  const std::string path = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  struct stat st;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::stat(path.c_str(), &st) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testsupport
