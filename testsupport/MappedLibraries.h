#pragma once
// Whether a library is mapped into a process now (this one, or a child by
// its id), by a part of its file name, as the kernel lists the process's
// mappings (/proc/<pid>/maps): what a test checks to see that a library
// was, or was not yet, loaded.
#include <fstream>
#include <string>

namespace testsupport {

inline bool LibraryMapped(const std::string& fileNamePart, const std::string& process = "self") {
  std::ifstream maps("/proc/" + process + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The path is the last field; anonymous mappings have none.
    const size_t name = line.rfind('/');
    if (name != std::string::npos && line.find(fileNamePart, name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testsupport
