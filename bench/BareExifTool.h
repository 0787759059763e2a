#pragma once
// A bare stay-open metadata tool on two pipes, the anchor the driver
// benchmarks compare with: the tool of the build's tool folder, fed request
// bytes and read until the reply ends with a marker.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/metabase/VXETWrapper.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

extern char** environ;

namespace bench_tools {

inline std::string BareExifToolFolder() { return testsupport::OwnProgramFolder() + "/exiftool"; }

// A request of the driver as the bytes the tool reads: Windows paths as
// POSIX paths (each also into paths when given), the character set filled in.
inline std::string BareToolRequestBytes(const std::u16string& request, std::vector<std::string>* paths = nullptr) {
  std::string bytes;
  for (size_t pos = 0; pos < request.size();) {
    size_t end = request.find(u"\r\n", pos);
    if (end == std::u16string::npos) end = request.size();
    const std::u16string line = request.substr(pos, end - pos);
    pos = end + 2;
    const std::optional<std::string> posix =
        line.size() > 2 && line[1] == u':' ? plat::ToPosixPath(line) : std::optional<std::string>();
    if (posix && paths) paths->push_back(*posix);
    bytes += (posix ? *posix : VXETWrapper::ConvertCharSet(line.c_str())) + "\r\n";
  }
  return bytes;
}

// A bare tool in stay-open mode on two pipes.
struct BareExifTool {
  pid_t pid = 0;
  int in = -1, out = -1;
  BareExifTool() {
    int toTool[2], fromTool[2];
    if (::pipe2(toTool, O_CLOEXEC) != 0 || ::pipe2(fromTool, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toTool[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromTool[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string config = BareExifToolFolder() + "/orvida_et.config";
    std::vector<std::string> args = {"/usr/bin/exiftool", "-config", config, "-stay_open", "True", "-@", "-"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toTool[0]);
    ::close(fromTool[1]);
    in = toTool[1];
    out = fromTool[0];
  }
  ~BareExifTool() {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      int status;
      ::waitpid(pid, &status, 0);
    }
  }
  // Writes the request and reads until the reply ends with its marker.
  bool Run(const std::string& request, const std::string& marker) {
    for (size_t done = 0; done < request.size();) {
      const ssize_t w = ::write(in, request.data() + done, request.size() - done);
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    std::string reply;
    char buffer[65536];
    while (reply.size() < marker.size() || reply.compare(reply.size() - marker.size(), marker.size(), marker) != 0) {
      const ssize_t r = ::read(out, buffer, sizeof buffer);
      if (r <= 0) return false;
      reply.append(buffer, static_cast<size_t>(r));
    }
    return true;
  }
};

// BareToolRequestBytes, with the driver's temporary XMP files ("rkt...")
// the request names added to temporaries.
inline std::string BareExifToolRequest(const std::u16string& request, std::vector<std::string>& temporaries) {
  std::vector<std::string> paths;
  std::string bytes = BareToolRequestBytes(request, &paths);
  for (const std::string& path : paths)
    if (path.find("/rkt") != std::string::npos) temporaries.push_back(path);
  return bytes;
}

// A recorded request as the tool's bytes and the temporary files it writes.
struct ReplayedRequest {
  std::string bytes;
  std::vector<std::string> temporaries;
};

// The drivers' recorded requests as the bare tool reads them; the
// temporary files they name, which the drivers left, are removed first.
inline std::vector<ReplayedRequest> ReplayableRequests(const std::vector<std::u16string>& recorded) {
  std::vector<ReplayedRequest> requests;
  std::error_code ignored;
  for (const std::u16string& request : recorded) {
    ReplayedRequest replay;
    replay.bytes = BareExifToolRequest(request, replay.temporaries);
    for (const std::string& temporary : replay.temporaries) std::filesystem::remove(temporary, ignored);
    requests.push_back(std::move(replay));
  }
  return requests;
}

// The requests replayed by n bare tools side by side, each taking the next
// request from the shared list and, as the driver does, removing the
// temporary files after the reply; false when a tool failed.
inline bool ReplayRequests(int n, const std::vector<ReplayedRequest>& requests) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < n; ++p)
    threads.emplace_back([&] {
      BareExifTool tool;
      if (tool.pid <= 0 || !tool.Run("-ver\r\n-execute1\r\n", "{ready1}\n")) {
        failed = true;
        return;
      }
      std::error_code ignored;
      for (size_t i = next++; i < requests.size(); i = next++) {
        if (!tool.Run(requests[i].bytes, "{ready9999}\n")) failed = true;
        for (const std::string& temporary : requests[i].temporaries) std::filesystem::remove(temporary, ignored);
      }
    });
  for (std::thread& t : threads) t.join();
  return !failed;
}

}  // namespace bench_tools
