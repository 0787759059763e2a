// The operating-system edge of orvida-web (see WebHostSystem.h).
#include "src/webhost/WebHostSystem.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <thread>

namespace webhost {

void WatchStopSignals(void (*onFirst)()) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // Threads started later inherit this mask, so a stop signal stays pending until sigwait takes it
  // instead of killing the process.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops, onFirst] {
    bool first = true;
    for (;;) {
      int signal = 0;
      if (sigwait(&stops, &signal) != 0) continue;
      // Reached only after onFirst has returned, as both run on this thread. _exit skips
      // destructors and exit handlers, so a stalled shutdown cannot hold it up.
      if (!first) ::_exit(130);
      first = false;
      onFirst();
    }
  }).detach();
}

void LimitHeapArenas(bool cataloguing) { ::mallopt(M_ARENA_MAX, cataloguing ? 4 : 16); }

void PrependDataDir(const std::string& folder) {
  // An empty variable counts as unset.
  const char* old = ::getenv("XDG_DATA_DIRS");
  // Without the variable the standard folders are meant; they stay behind ours.
  const std::string rest = old && old[0] ? old : "/usr/local/share:/usr/share";
  ::setenv("XDG_DATA_DIRS", (folder + ":" + rest).c_str(), 1);
}

std::string ProgramFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

bool MakeFolders(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // create_directories also answers false for a folder that already exists, so the result is
  // judged by what is there now.
  return std::filesystem::is_directory(folder, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool WriteNewPrivateFile(const std::string& path, const std::string& text) {
  // O_EXCL refuses an existing file or symbolic link, and passing the mode here leaves no moment
  // with wider permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take only part: if 8 of 21 bytes go, the next round offers the remaining 13.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool whole = done == text.size() && ::fsync(fd) == 0;
  // close comes first so that the descriptor is released even after a failed write.
  return ::close(fd) == 0 && whole;
}

bool MakeEmptyPrivateFile(const std::string& path) { return WriteNewPrivateFile(path, std::string()); }

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Purely textual: "/a/b/../c" becomes "/a/c" without following links.
  return ec ? path : absolute.lexically_normal().string();
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool ReadSecretLine(std::string& line) {
  termios old {};
  // Fails for a pipe or file, which then is read without touching terminal settings.
  const bool terminal = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (terminal) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::cerr << "\n";
  }
  // Piped text may end its lines with CR LF; getline removes only the LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return read;
}

}  // namespace webhost
