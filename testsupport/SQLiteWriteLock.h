#pragma once
// Another process, Debian's database shell, holding a database file's write
// lock (a write transaction with one row written) until it is let go; its
// transaction is undone when it ends. Held() tells whether the lock was taken.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class SQLiteWriteLock {
 public:
  // The statement writes a row, so that the lock is a writer's: "CREATE TEMP
  // TABLE" would not do; a table of the file does.
  SQLiteWriteLock(const std::string& path, const std::string& write) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string program = "sqlite3";
    std::vector<char*> argv{program.data(), const_cast<char*>(path.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    feed_ = input[1];
    // A failed statement ends the shell before "held": a BEGIN that lost to
    // a writer of this process would otherwise go on in autocommit, the
    // row committed and no lock held. A write of ours is waited out, however
    // slow the machine; the limit only bounds a hang. "held" comes only after
    // the row is written inside the open transaction, so the lock is held
    // when the constructor returns.
    const std::string begin = ".bail on\n.timeout 120000\nBEGIN IMMEDIATE;\n" + write + ";\nSELECT 'held';\n";
    if (pid_ > 0 && ::write(feed_, begin.data(), begin.size()) == static_cast<ssize_t>(begin.size())) {
      char text[5] = {};
      size_t got = 0;
      while (got < sizeof text) {
        const ssize_t n = ::read(output[0], text + got, sizeof text - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      held_ = std::string(text, got) == "held\n";
    }
    ::close(output[0]);
  }
  ~SQLiteWriteLock() { Release(); }
  SQLiteWriteLock(const SQLiteWriteLock&) = delete;
  SQLiteWriteLock& operator=(const SQLiteWriteLock&) = delete;

  bool Held() const { return held_; }
  // The shell ends at the end of its input, its transaction undone.
  void Release() {
    if (feed_ >= 0) ::close(feed_);
    feed_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  int feed_ = -1;
  bool held_ = false;
};

}  // namespace testsupport
