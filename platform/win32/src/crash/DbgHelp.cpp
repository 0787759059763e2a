// The unhandled-exception filter over fatal signals, and the crash dump
// writer. Everything that runs at crash time is async-signal-safe: plain
// system calls, fixed buffers on the stack, and data prepared beforehand.
#include "win32/DbgHelp.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "win32/Paths.h"
#include "processes/ProcessInternal.h"
#include "win32/WinError.h"

namespace plat {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kSignalStackSize = 256 * 1024;
constexpr int kMaxFrames = 128;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// The thread id of the thread that is handling a failure, 0 while none is.
std::atomic<pid_t> g_owner{0};

// What std::terminate saw, for the SIGABRT it ends in. Written before abort,
// read by the handler of that abort.
std::atomic<bool> g_terminated{false};
char g_terminateType[256];
char g_terminateMessage[512];

// ---- Output without allocation ----

class Out {
 public:
  explicit Out(int fd) : m_fd(fd) {}
  ~Out() { Flush(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  Out& Put(const char* s) {
    if (!s) return *this;
    for (; *s; ++s) PutChar(*s);
    return *this;
  }
  Out& PutChar(char c) {
    if (m_used == sizeof(m_buffer)) Flush();
    m_buffer[m_used++] = c;
    return *this;
  }
  Out& PutDec(long long value) {
    char digits[24];
    int n = 0;
    unsigned long long v =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (value < 0) PutChar('-');
    while (n) PutChar(digits[--n]);
    return *this;
  }
  Out& PutHex(unsigned long long value, int width) {
    static const char kDigits[] = "0123456789abcdef";
    char digits[16];
    int n = 0;
    do {
      digits[n++] = kDigits[value & 0xF];
      value >>= 4;
    } while (value && n < 16);
    Put("0x");
    for (int pad = n; pad < width; ++pad) PutChar('0');
    while (n) PutChar(digits[--n]);
    return *this;
  }
  Out& PutPointer(const void* p) { return PutHex(reinterpret_cast<uintptr_t>(p), 2 * static_cast<int>(sizeof(void*))); }
  void Flush() {
    size_t done = 0;
    while (done < m_used) {
      ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    m_used = 0;
  }
  bool ok() const { return m_ok; }
  void Fail() { m_ok = false; }

 private:
  int m_fd;
  bool m_ok = true;
  size_t m_used = 0;
  char m_buffer[1024];
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "";
  }
}

const char* SignalCodeName(int sig, int code) {
  switch (code) {
    case SI_USER: return "SI_USER";
    case SI_TKILL: return "SI_TKILL";
    case SI_QUEUE: return "SI_QUEUE";
    default: break;
  }
  switch (sig) {
    case SIGSEGV:
      if (code == SEGV_MAPERR) return "SEGV_MAPERR";
      if (code == SEGV_ACCERR) return "SEGV_ACCERR";
      break;
    case SIGBUS:
      if (code == BUS_ADRALN) return "BUS_ADRALN";
      if (code == BUS_ADRERR) return "BUS_ADRERR";
      if (code == BUS_OBJERR) return "BUS_OBJERR";
      break;
    case SIGILL:
      if (code == ILL_ILLOPC) return "ILL_ILLOPC";
      if (code == ILL_ILLOPN) return "ILL_ILLOPN";
      if (code == ILL_ILLADR) return "ILL_ILLADR";
      if (code == ILL_ILLTRP) return "ILL_ILLTRP";
      if (code == ILL_PRVOPC) return "ILL_PRVOPC";
      break;
    case SIGFPE:
      if (code == FPE_INTDIV) return "FPE_INTDIV";
      if (code == FPE_INTOVF) return "FPE_INTOVF";
      if (code == FPE_FLTDIV) return "FPE_FLTDIV";
      if (code == FPE_FLTOVF) return "FPE_FLTOVF";
      if (code == FPE_FLTUND) return "FPE_FLTUND";
      if (code == FPE_FLTRES) return "FPE_FLTRES";
      if (code == FPE_FLTINV) return "FPE_FLTINV";
      break;
    default: break;
  }
  return "";
}

// The instruction address at the failure, from the machine context.
void* ProgramCounter(const ucontext_t* uc) {
  if (!uc) return nullptr;
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
  return nullptr;
#endif
}

// How the faulting access touched memory, as an access violation's first
// parameter: 0 read, 1 write, 8 execute (x86-64 tells it in the page-fault error code).
ULONG_PTR AccessKind(const ucontext_t* uc) {
#if defined(__x86_64__)
  if (uc) {
    const greg_t err = uc->uc_mcontext.gregs[REG_ERR];
    if (err & 0x10) return 8;
    if (err & 0x2) return 1;
  }
#else
  (void)uc;
#endif
  return 0;
}

void WriteRegisters(Out& out, const ucontext_t* uc) {
  out.Put("registers:\n");
  if (!uc) {
    out.Put("  (none)\n");
    return;
  }
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } kRegs[] = {{"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
               {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
               {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
               {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
               {"cr2", REG_CR2}};
  for (const auto& r : kRegs)
    out.Put("  ")
        .Put(r.name)
        .Put(" ")
        .PutHex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[r.index]), 16)
        .Put("\n");
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) out.Put("  x").PutDec(i).Put(" ").PutHex(uc->uc_mcontext.regs[i], 16).Put("\n");
  out.Put("  sp ").PutHex(uc->uc_mcontext.sp, 16).Put("\n");
  out.Put("  pc ").PutHex(uc->uc_mcontext.pc, 16).Put("\n");
  out.Put("  pstate ").PutHex(uc->uc_mcontext.pstate, 16).Put("\n");
#else
  out.Put("  (not recorded on this machine)\n");
#endif
}

// The failing thread's frames, starting at the failing instruction when the
// unwinder passed through it (the frames above it are the handler's own).
void WriteBackTrace(Out& out, int fd, const ucontext_t* uc) {
  out.Put("back trace:\n");
  void* frames[kMaxFrames];
  int n = ::backtrace(frames, kMaxFrames);
  int first = 0;
  if (void* pc = ProgramCounter(uc)) {
    for (int i = 0; i < n; ++i)
      if (frames[i] == pc) {
        first = i;
        break;
      }
  }
  out.Flush();
  if (n > first) ::backtrace_symbols_fd(frames + first, n - first, fd);
}

// The executable mappings of /proc/self/maps, so that the trace's addresses
// can be placed in their files afterwards.
void WriteMappings(Out& out) {
  out.Put("executable mappings:\n");
  int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) {
    out.Put("  (not readable)\n");
    return;
  }
  char line[1024];
  size_t used = 0;
  auto emit = [&] {
    // "start-end perms offset dev inode path": execute is the third letter of perms.
    const char* space = static_cast<const char*>(memchr(line, ' ', used));
    if (space && static_cast<size_t>(space - line) + 3 < used && space[3] == 'x') {
      for (size_t i = 0; i < used; ++i) out.PutChar(line[i]);
      out.PutChar('\n');
    }
    used = 0;
  };
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(maps, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        emit();
      } else if (used < sizeof(line)) {
        line[used++] = chunk[i];  // longer lines are cut
      }
    }
  }
  if (used) emit();
  ::close(maps);
}

// A full-memory dump is the kernel's core file; any other kind asks for none.
void WriteCoreLimit(Out& out, MINIDUMP_TYPE type) {
  struct rlimit limit;
  out.Put("core file: ");
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) {
    out.Put("unknown\n");
    return;
  }
  limit.rlim_cur = (type & MiniDumpWithFullMemory) ? limit.rlim_max : 0;
  ::setrlimit(RLIMIT_CORE, &limit);
  if (limit.rlim_cur == 0)
    out.Put("off\n");
  else if (limit.rlim_cur == RLIM_INFINITY)
    out.Put("on, no size limit\n");
  else
    out.Put("on, up to ").PutDec(static_cast<long long>(limit.rlim_cur)).Put(" bytes\n");
}

// ---- The handlers ----

DWORD ExceptionCodeOf(int sig, int code, bool terminated) {
  switch (sig) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      if (code == FPE_INTDIV) return EXCEPTION_INT_DIVIDE_BY_ZERO;
      if (code == FPE_INTOVF) return 0xC0000095u;  // EXCEPTION_INT_OVERFLOW
      return EXCEPTION_FLT_INVALID_OPERATION;
    case SIGABRT: return terminated && g_terminateType[0] ? EXCEPTION_CPP : STATUS_STACK_BUFFER_OVERRUN;
    default: return 0;
  }
}

// Ends the process with the signal itself, as if no handler had been there.
[[noreturn]] void DieOf(int sig) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof(dfl));
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
  // A signal that cannot kill (it never is one of ours) still ends the process.
  ::_exit(128 + sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  const pid_t me = ::gettid();
  pid_t none = 0;
  if (!g_owner.compare_exchange_strong(none, me)) {
    // A failure inside the dump itself ends the process at once; another
    // thread failing meanwhile waits for the first to end it.
    if (none == me) DieOf(sig);
    for (;;) ::pause();
  }
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  const bool terminated = sig == SIGABRT && g_terminated.load();
  // Only a fault the kernel raised has an address; a signal sent by kill or
  // raise carries the sender's ids in the same place.
  const bool fault = info && info->si_code > 0 && sig != SIGABRT;

  EXCEPTION_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.ExceptionCode = ExceptionCodeOf(sig, info ? info->si_code : 0, terminated);
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = ProgramCounter(uc);
  if (sig == SIGSEGV && fault) {
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = AccessKind(uc);
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
  CONTEXT machine;
  std::memset(&machine, 0, sizeof(machine));
  machine.Signal = sig;
  machine.SignalCode = info ? info->si_code : 0;
  machine.FaultAddress = fault ? info->si_addr : nullptr;
  machine.Info = info;
  machine.MachineContext = uc;
  machine.FromTerminate = terminated;
  machine.TerminateException = terminated && g_terminateType[0] ? g_terminateType : nullptr;
  EXCEPTION_POINTERS pointers{&record, &machine};

  if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load()) filter(&pointers);
  DieOf(sig);
}

void CopyText(char* to, size_t size, const char* from) {
  size_t n = 0;
  if (from)
    for (; from[n] && n + 1 < size; ++n) to[n] = from[n];
  to[n] = 0;
}

// Keeps what the exception was for the dump, then ends in abort as the
// default handler does. Not a signal handler: it may allocate.
[[noreturn]] void OnTerminate() {
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     &std::free);
    CopyText(g_terminateType, sizeof(g_terminateType), status == 0 && name ? name.get() : type->name());
    try {
      std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
      CopyText(g_terminateMessage, sizeof(g_terminateMessage), e.what());
    } catch (...) {
    }
  }
  g_terminated.store(true);
  std::abort();
}

void Install() {
  // The first call of backtrace loads the unwinder; at crash time that would
  // mean loading a library inside a signal handler.
  void* warm[2];
  ::backtrace(warm, 2);
  InstallCrashSignalStack();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : kFatalSignals) ::sigaction(sig, &sa, nullptr);
  std::set_terminate(OnTerminate);
}

// The prepared programs and environments: reachable for the life of the process, never freed.
struct PreparedProgram {
  std::string path;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};
std::mutex g_preparedLock;
std::vector<PreparedProgram*>* g_prepared = new std::vector<PreparedProgram*>();

bool MapForCrash(std::u16string_view windowsPath, std::string& posix) {
  DWORD error = MapWindowsPath(windowsPath, nullptr, &posix);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  if (posix.size() >= kCrashPathMax) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

// The alternate stack a thread was given here, taken down when the thread ends.
struct SignalStack {
  void* base = nullptr;
  ~SignalStack() {
    if (!base) return;
    stack_t off;
    std::memset(&off, 0, sizeof(off));
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(base, kSignalStackSize);
  }
};
thread_local SignalStack t_signalStack;

}  // namespace

bool InstallCrashSignalStack() {
  stack_t current;
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
  void* base =
      ::mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return false;
  stack_t ss;
  std::memset(&ss, 0, sizeof(ss));
  ss.ss_sp = base;
  ss.ss_size = kSignalStackSize;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(base, kSignalStackSize);
    return false;
  }
  t_signalStack.base = base;
  return true;
}

bool PrepareCrashFilePath(std::u16string_view windowsPath, CrashFilePath& out) {
  std::string posix;
  if (!MapForCrash(windowsPath, posix)) return false;
  std::memset(out.posix, 0, sizeof(out.posix));
  posix.copy(out.posix, posix.size());
  out.valid = true;
  return true;
}

int CreateCrashFile(const CrashFilePath& path) {
  if (!path.valid) return -1;
  ::unlink(path.posix);
  int fd;
  do {
    fd = ::open(path.posix, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseCrashFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool WriteCrashDump(int fd, MINIDUMP_TYPE dumpType, const MINIDUMP_EXCEPTION_INFORMATION& info) {
  if (fd < 0) return false;
  const EXCEPTION_RECORD* record = info.ExceptionPointers ? info.ExceptionPointers->ExceptionRecord : nullptr;
  const CONTEXT* machine = info.ExceptionPointers ? info.ExceptionPointers->ContextRecord : nullptr;
  const ucontext_t* uc = machine ? static_cast<const ucontext_t*>(machine->MachineContext) : nullptr;
  Out out(fd);
  out.Put("Orvida crash dump\n");
  if (machine) {
    out.Put("signal: ").PutDec(machine->Signal).Put(" ").Put(SignalName(machine->Signal)).Put("\n");
    out.Put("signal code: ")
        .PutDec(machine->SignalCode)
        .Put(" ")
        .Put(SignalCodeName(machine->Signal, machine->SignalCode))
        .Put("\n");
    if (machine->FaultAddress) out.Put("fault address: ").PutPointer(machine->FaultAddress).Put("\n");
    const siginfo_t* info = static_cast<const siginfo_t*>(machine->Info);
    if (info && info->si_code <= 0) out.Put("sent by process: ").PutDec(info->si_pid).Put("\n");
  }
  if (record) {
    out.Put("exception code: ").PutHex(record->ExceptionCode, 8).Put("\n");
    out.Put("exception address: ").PutPointer(record->ExceptionAddress).Put("\n");
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
      const ULONG_PTR kind = record->ExceptionInformation[0];
      out.Put("access: ").Put(kind == 1 ? "write" : kind == 8 ? "execute" : "read").Put("\n");
    }
  }
  if (machine && machine->FromTerminate) {
    out.Put("terminate: std::terminate\n");
    if (machine->TerminateException) {
      out.Put("exception type: ").Put(machine->TerminateException).Put("\n");
      if (g_terminateMessage[0]) out.Put("exception message: ").Put(g_terminateMessage).Put("\n");
    }
  }
  out.Put("process: ").PutDec(::getpid()).Put("\n");
  out.Put("thread: ").PutDec(info.ThreadId).Put("\n");
  out.Put("dump type: ").PutHex(static_cast<unsigned>(dumpType), 8).Put("\n");
  WriteCoreLimit(out, dumpType);
  WriteRegisters(out, uc);
  WriteBackTrace(out, fd, uc);
  WriteMappings(out);
  out.Put("end of dump\n");
  out.Flush();
  return out.ok();
}

namespace {

// A child that is not let run for this long is not waited for: the crash
// must end.
constexpr int kCrashProgramLetGoMs = 5000;

// Until the pipe's read end sees its last writer gone (or the limit passes).
void AwaitCrashProgramLetGo(int readEnd) {
  struct pollfd p{readEnd, POLLIN, 0};
  for (;;) {
    p.revents = 0;
    const int n = ::poll(&p, 1, kCrashProgramLetGoMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
    char c;
    if (::read(readEnd, &c, 1) <= 0) return;
  }
}

}  // namespace

bool PrepareCrashProgram(std::u16string_view windowsPath, CrashProgram& out) {
  std::string posix;
  if (!MapForCrash(windowsPath, posix)) return false;
  auto* prepared = new PreparedProgram;
  prepared->path = std::move(posix);
  prepared->environment = detail::ChildEnvironment();
  prepared->argv = {prepared->path.data(), nullptr};
  prepared->envp = detail::EnvironmentPointers(prepared->environment);
  {
    std::lock_guard<std::mutex> lock(g_preparedLock);
    g_prepared->push_back(prepared);
  }
  out.path = prepared->path.c_str();
  out.argv = prepared->argv.data();
  out.envp = prepared->envp.data();
  out.valid = true;
  return true;
}

bool StartCrashProgram(const CrashProgram& program) {
  if (!program.valid || !program.path) return false;
  // Until the child closes them it shares every descriptor of this process,
  // the locks that mark a named object held among them: a process started
  // just after this one died could find its single-instance mutex still
  // taken. The pipe's write end goes with those descriptors, so the end of
  // the pipe says they are gone.
  int closed[2] = {-1, -1};
  if (::pipe2(closed, O_CLOEXEC) != 0) closed[0] = closed[1] = -1;
  const pid_t pid = ::_Fork();
  if (pid < 0) {
    if (closed[0] >= 0) ::close(closed[0]);
    if (closed[1] >= 0) ::close(closed[1]);
    return false;
  }
  if (pid != 0 && closed[0] >= 0) {
    ::close(closed[1]);
    AwaitCrashProgramLetGo(closed[0]);
    ::close(closed[0]);
  }
  if (pid == 0) {
    // The child keeps none of the crashing process's handlers, mask or descriptors.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kFatalSignals) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::close_range(3, ~0U, 0);
    ::execve(program.path, program.argv, program.envp);
    ::_exit(127);
  }
  return true;
}

}  // namespace plat

void RaiseException(DWORD dwExceptionCode, DWORD, DWORD, const ULONG_PTR*) {
  if (dwExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    // A page of our own without any access: the write through a volatile
    // pointer is a fault the compiler must emit and the kernel reports.
    void* page = ::mmap(nullptr, static_cast<size_t>(::sysconf(_SC_PAGESIZE)), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 0;
    // No page to fault on: the same signal, sent to this thread.
    ::raise(SIGSEGV);
  }
  std::abort();
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  static std::once_flag installed;
  std::call_once(installed, plat::Install);
  return plat::g_filter.exchange(lpTopLevelExceptionFilter);
}
