#pragma once
// orvida-web, the real program built beside the test, as a child with its
// home and XDG folders in the test's folder (the web host's tests, and the
// whole-program tests that catalogue a library with it).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

namespace testsupport {

// The program as a child with its home and XDG folders in the test's folder.
class WebHostChild : public ProgramChild {
 public:
  enum TagLists { kSharedTagLists, kOwnTagLists };
  // programs: the folder whose orvida-web runs (the one built beside the test unless told).
  WebHostChild(const TestFolder& dir, std::vector<std::string> args, const std::string& input = {},
               TagLists lists = kSharedTagLists, const std::string& programs = OwnProgramFolder())
      : ProgramChild(Arguments(std::move(args), programs), Environment(dir, lists),
                     dir.Posix("err-" + std::to_string(++count_) + ".txt"), input) {}

 private:
  static std::vector<std::string> Environment(const TestFolder& dir, TagLists lists) {
    std::vector<std::string> env = EnvironmentWithout({"HOME=", "XDG_", "JOURNAL_STREAM="});
    const std::string home = dir.Posix("home");
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_STATE_HOME=" + home + "/state");
    if (lists == kSharedTagLists) ShareTagLists(home + "/cache");
    return env;
  }
  // The run's ExifTool tag lists (the tests' own cache folder) serve the
  // child's new catalogues too: each list is read once per run, not once
  // per child. The rest of the child's cache stays its own.
  static void ShareTagLists(const std::string& cache) {
    const char* shared = ::getenv("XDG_CACHE_HOME");
    if (!shared || *shared != '/') return;
    std::error_code error;
    const std::filesystem::path lists = std::filesystem::path(shared) / "orvida" / "taglists";
    std::filesystem::create_directories(lists, error);
    std::filesystem::create_directories(std::filesystem::path(cache) / "orvida", error);
    std::filesystem::create_directory_symlink(lists, std::filesystem::path(cache) / "orvida" / "taglists", error);
  }
  static std::vector<std::string> Arguments(std::vector<std::string> args, const std::string& programs) {
    // Root passes permission bits by; without these powers the child meets
    // them as any user would, also when the tests run as root.
    std::vector<std::string> argv;
    if (::geteuid() == 0) argv = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner", "--"};
    argv.push_back(programs + "/orvida-web");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  static inline int count_ = 0;
};

// What it says once it serves (after its scan and its updates, when it was given folders).
inline constexpr const char* kWebHostServing = " listen on http://";

}  // namespace testsupport
