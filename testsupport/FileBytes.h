#pragma once
// A whole file's bytes, read in one piece. The tests read logs, databases
// and pictures whole, logs again and again while they wait for a line; read
// a character at a time through stream iterators, that cost a hundred times
// as much in the sanitised build. A file that cannot be read gives nothing.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

}  // namespace testsupport
