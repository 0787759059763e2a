#pragma once
// A fresh folder for one test, removed with everything in it afterwards
// (read-only entries included), known by its POSIX and its Windows path.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/FileBytes.h"
#include "win32/Paths.h"

namespace testsupport {

class TestFolder {
 public:
  // In the temporary folder, or in base (on another file system, say).
  explicit TestFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string tmpl = (base / "orvida-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    posix_ = tmpl;
    const auto windows = plat::ToWindowsPath(posix_.string());
    if (!windows) throw std::runtime_error("no Windows path for " + tmpl);
    windows_ = *windows;
  }
  ~TestFolder() {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::permissions(posix_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(posix_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(posix_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Posix() const { return posix_; }
  std::string Posix(std::string_view relative) const {
    return relative.empty() ? posix_.string() : posix_.string() + "/" + std::string(relative);
  }
  // The folder's Windows path without a trailing backslash, or a name inside it.
  const std::u16string& Win() const { return windows_; }
  std::u16string Win(std::u16string_view relative) const {
    return relative.empty() ? windows_ : windows_ + u"\\" + std::u16string(relative);
  }

  void Write(const std::string& relative, const std::string& content) const {
    std::ofstream(posix_ / relative, std::ios::binary | std::ios::trunc) << content;
  }
  std::string Read(const std::string& relative) const {
    return FileBytes(posix_ / relative);
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(posix_ / relative); }
  // A chain of sub-folders made on disk whose relative path has at least
  // `chars` characters (names of 100 ASCII letters and digits), for paths
  // longer than Windows' old 260-character limit.
  struct DeepFolder {
    std::string posix;  // relative, '/' between the names
    std::u16string win;  // relative, '\\' between the names
  };
  DeepFolder MakeDeepFolder(size_t chars) const {
    DeepFolder deep;
    for (int level = 0; deep.posix.size() < chars; ++level) {
      std::string name = "level" + std::to_string(level);
      name.resize(100, 'd');
      deep.posix += (deep.posix.empty() ? "" : "/") + name;
      deep.win += (deep.win.empty() ? u"" : u"\\") + std::u16string(name.begin(), name.end());
    }
    std::filesystem::create_directories(posix_ / deep.posix);
    return deep;
  }
  // The names the folder holds, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(posix_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path posix_;
  std::u16string windows_;
};

}  // namespace testsupport
