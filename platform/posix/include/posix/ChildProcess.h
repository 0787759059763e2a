#pragma once
// How every program of ours is started (ProgramStart), and a helper program
// run as a child with two pipes: the caller writes its
// requests to the child's standard input and reads the replies from its
// standard output (standard error is shared with the caller). The child is
// started without a shell, in a process group of its own, with no other
// descriptor of the caller and the caller's environment without its
// secrets. The object owns the child: when it goes, the
// child's input is closed (a helper then ends by itself), and the child is
// waited for; one that has not ended within a bound is killed and reaped, so
// no child outlives its owner as an orphan or a zombie.
//
// Error rule: Start gives nullopt and leaves the reason in errno; the other
// calls give false (or -1) as the system calls they wrap do; none throws.
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "posix/Fd.h"

namespace posix {

// The names of the variables that hold the calling program's secrets (the
// text coder's key): no program it starts is given them, by whatever means.
const std::vector<std::string>& WithheldVariables();
// The calling program's environment as the programs it starts get it:
// without WithheldVariables().
std::vector<std::string> ChildEnvironment();
// Pointers to the entries, ended by a null, for posix_spawn and execve.
std::vector<char*> EnvironmentPointers(std::vector<std::string>& entries);

// The start every program of ours gets, through posix_spawn and never a
// shell: a process group of its own; no signal blocked and every
// disposition at its default, whatever the starting thread blocks or the
// process ignores (the main program blocks its session's signals, and what
// it starts must still end on SIGTERM); no descriptor but the standard
// three; ChildEnvironment(). The caller places the standard descriptors and
// the folder first; what it leaves the child shares with the caller. One
// object starts one program.
class ProgramStart {
 public:
  ProgramStart();
  ~ProgramStart();
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

  // The child's standard descriptor `target` is a copy of `fd`, or the file
  // opened with `flags`.
  void Place(int fd, int target);
  void Open(int target, const char* path, int flags);
  // The folder the child starts in (an absolute path).
  void ChangeFolder(const char* folder);
  // Starts `program`, a path, or with searchPath a bare name looked up in
  // PATH; argv[0] is what the program is told its name is. 0 with the
  // child's id in pid, else the error number.
  int Start(const std::string& program, bool searchPath, const std::vector<std::string>& argv, pid_t& pid);

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
  bool m_haveActions = false, m_haveAttributes = false;
  int m_failed = 0;
};

// Starts the program as ProgramStart does, sharing the caller's standard
// descriptors, for a program left to the user (a viewer, an application the
// user dropped files on): not waited for, and reaped on a thread of its own
// once it ends. 0 or the error number.
int StartUnattended(const std::string& program, bool searchPath, const std::vector<std::string>& argv);

class ChildProcess {
 public:
  // program: an absolute path; arguments follow the program's own name.
  static std::optional<ChildProcess> Start(const std::string& program, const std::vector<std::string>& arguments);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t Pid() const { return m_pid; }
  int Input() const { return m_input.Get(); }
  int Output() const { return m_output.Get(); }

  // Waits until the child's output can be read (or has ended); false when
  // the time passed first or the wait failed.
  bool WaitForOutput(std::chrono::milliseconds limit) const;
  // Reads exactly `length` bytes of the child's output, waiting at most
  // until the deadline; false at the end of the output, on a failure or
  // when the deadline passed.
  bool ReadExactly(void* buffer, size_t length, std::chrono::steady_clock::time_point deadline) const;
  // Writes the whole buffer to the child's input; false (errno EPIPE) when
  // the child has closed it, without a SIGPIPE to the caller.
  bool WriteInput(const void* buffer, size_t length) const;
  // Sends SIGKILL to the child's group (it is reaped when the object goes).
  void Kill();
  // Closes the child's input and reaps it: a child that has not ended
  // within `grace` is killed first. Afterwards the object holds no child.
  void End(std::chrono::milliseconds grace);

 private:
  ChildProcess(pid_t pid, UniqueFd input, UniqueFd output);
  pid_t m_pid = 0;
  UniqueFd m_input, m_output;
};

}  // namespace posix
