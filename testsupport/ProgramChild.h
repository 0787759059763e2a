#pragma once
// A program the test runs as a child process: started with an argument
// vector and an environment of the test's (never a shell), its standard
// output and standard error in files beside the given path, its standard
// input a pipe that gets the given text and is closed. A child still
// running when the object goes is killed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"

namespace testsupport {

class ProgramChild {
 public:
  // Standard error goes to errPath, standard output to errPath + ".out".
  ProgramChild(std::vector<std::string> argv, std::vector<std::string> environment, std::string errPath,
               const std::string& input = {})
      : err_(std::move(errPath)) {
    int in[2];
    if (::pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, (err_ + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    for (std::string& s : environment) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    if (a.size() < 2 || ::posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (!input.empty()) [[maybe_unused]]
      auto n = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
  }
  ~ProgramChild() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ProgramChild(const ProgramChild&) = delete;
  ProgramChild& operator=(const ProgramChild&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit code (128 + signal for a signal), -1 when it did not end in time.
  int Wait() {
    Eventually([this] {
      int status = 0;
      if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
      return status_.has_value();
    });
    if (!status_) return -1;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }
  std::string Err() const {
    return FileBytes(err_);
  }
  bool WaitForErr(const std::string& text) const {
    return Eventually([&] { return Err().find(text) != std::string::npos; });
  }

  // A program's environment in folders of the test's own: the test's
  // environment without HOME, the XDG folders, TMPDIR, the toolkit's
  // platform and the ORVIDA_ settings; then HOME with its config, data and
  // cache folders below it, the shared data folders, the runtime and
  // temporary folders, the offscreen platform and the message boxes'
  // answers (none for an empty list).
  static std::vector<std::string> IsolatedEnvironment(const std::string& home, const std::string& dataDirs,
                                                      const std::string& runtime, const std::string& temp,
                                                      const std::string& answers) {
    // The test's own display is no child's: a child on an X server is given its test's.
    std::vector<std::string> env =
        EnvironmentWithout({"HOME=", "XDG_", "TMPDIR=", "QT_QPA_PLATFORM=", "ORVIDA_", "DISPLAY="});
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_DATA_DIRS=" + dataDirs);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("TMPDIR=" + temp);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    if (!answers.empty()) env.push_back("ORVIDA_MESSAGEBOX_ANSWERS=" + answers);
    return env;
  }

  // The test's own environment without the entries that start with any of the prefixes.
  static std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& prefixes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool dropped = false;
      for (const std::string& prefix : prefixes) dropped = dropped || entry.rfind(prefix, 0) == 0;
      if (!dropped) env.push_back(entry);
    }
    return env;
  }

 private:
  std::string err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testsupport
