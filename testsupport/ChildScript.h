#pragma once
// Child processes for tests: shell scripts written into a test folder and
// started by their Windows path.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testsupport/Eventually.h"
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
// is not the test's business); waits for it, the limit only bounding a hang.
inline bool ProcessGone(int pid) {
  return Eventually([pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state follows the command name in parentheses.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  });
}

// Whether /proc no longer lists the process (a zombie included); waits for it,
// the limit only bounding a hang.
inline bool ProcEntryGone(int pid) {
  const std::string path = "/proc/" + std::to_string(pid);
  return Eventually([&path] {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0;
  });
}

}  // namespace testsupport
