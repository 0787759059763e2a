#pragma once
// Files that are expensive to make (pictures the real tools wrote) and that
// tests only read or copy, made once per run of the test program and shared
// with its fresh processes: the test program makes them, before it asks for
// a test's fresh process, in a folder named by their kind and its process
// id, which every fresh process finds among its ancestors' ids (its parent,
// when it was executed; its parent's parent, when the fresh-process server
// forked it). A fresh process run alone, without the test program around
// it, makes files of its own. The test program removes its folder at its
// exit; a forked copy of it never does.
//
//   TEST(Suite, Name) {
//     ASSERT_FALSE(Files().empty());   // before the fresh process is asked for
//     if (!testsupport::InFreshProcess()) return;
//     ... Files() ...
//   }
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"

namespace testsupport {

namespace sharedrunfiles {

inline std::filesystem::path FolderOf(const std::string& kind, pid_t program) {
  return std::filesystem::temp_directory_path() / ("orvida-" + kind + "-" + std::to_string(program));
}

// The parent of a process, from its status line; 0 when unknown.
inline pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream rest(line.substr(name + 1));
  std::string state;
  long parent = 0;
  rest >> state >> parent;
  return static_cast<pid_t>(parent);
}

// The test program's folder of one kind, made at its first use.
struct Owned {
  Owned(const std::string& kind, const std::function<bool(const std::filesystem::path&)>& make)
      : owner(::getpid()), root(FolderOf(kind, owner)) {
    std::error_code error;
    std::filesystem::remove_all(root, error);
    std::filesystem::create_directories(root, error);
    if (make(root)) std::ofstream(root / "ready") << kind << "\n";
  }
  ~Owned() {
    if (::getpid() != owner) return;
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  pid_t owner;
  std::filesystem::path root;
};

}  // namespace sharedrunfiles

// The folder of the kind's files; make writes them into the folder it is
// given and answers whether they are all there. Empty when they cannot be
// made. Main thread only.
inline std::filesystem::path SharedRunFiles(const std::string& kind,
                                            const std::function<bool(const std::filesystem::path&)>& make) {
  using namespace sharedrunfiles;
  if (IsFreshProcess()) {
    for (pid_t pid = ::getppid(), k = 0; pid > 1 && k < 3; pid = ParentOf(pid), ++k)
      if (std::filesystem::exists(FolderOf(kind, pid) / "ready")) return FolderOf(kind, pid);
    static std::map<std::string, std::pair<std::unique_ptr<TestFolder>, bool>> own;
    auto found = own.find(kind);
    if (found == own.end()) {
      auto folder = std::make_unique<TestFolder>();
      const bool made = make(folder->Posix());
      found = own.emplace(kind, std::make_pair(std::move(folder), made)).first;
    }
    return found->second.second ? found->second.first->Posix() : std::filesystem::path();
  }
  static std::map<std::string, std::unique_ptr<Owned>> owned;
  auto found = owned.find(kind);
  if (found == owned.end()) found = owned.emplace(kind, std::make_unique<Owned>(kind, make)).first;
  const std::filesystem::path& root = found->second->root;
  return std::filesystem::exists(root / "ready") ? root : std::filesystem::path();
}

}  // namespace testsupport
