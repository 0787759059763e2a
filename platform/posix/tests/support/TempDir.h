#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
// (testsupport/TestFolder.h needs the Windows layer, which posix tests do not see.)
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace posixtest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "posix-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace posixtest
