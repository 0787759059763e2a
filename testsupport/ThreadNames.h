#pragma once
// The threads of this process whose kernel name (at most 15 characters, as
// a thread names itself) begins with the prefix: tests wait for a worker's
// thread to come or to go by it.
#include <dirent.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport {

inline size_t ThreadsNamed(const std::string& prefix) {
  size_t count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0) ++count;
    }
    ::closedir(tasks);
  }
  return count;
}

}  // namespace testsupport
