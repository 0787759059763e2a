// A program that installs the crash dumper and then fails on purpose, for
// the dumper's tests: base_crash_child <how> <dump file> <helper or -> [dump type].
// Before failing it writes "ready" and, for a fault on a known page, the
// page's address to its standard output.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/VXDbgDumper.h"
#include "win32/TextConv.h"

namespace {

std::u16string Wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::u16string w(n > 0 ? n - 1 : 0, u'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

void Say(const std::string& line) {
  std::string text = line + "\n";
  (void)!::write(1, text.data(), text.size());
}

void FaultOnPage() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  char address[32];
  std::snprintf(address, sizeof(address), "page %p", page);
  Say(address);
  *static_cast<volatile int*>(page) = 1;
}

void FaultBeyondFile() {
  FILE* f = std::tmpfile();
  void* map = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, ::fileno(f), 0);
  (void)*static_cast<volatile char*>(map);
}

// Both operands and the quotient are volatile: with a known dividend the
// optimiser may replace the division by comparisons (1 / x needs none), and
// an unused quotient may go altogether; either way no SIGFPE would come.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int dividend = 1;
  volatile int divisor = 0;
  volatile int quotient = dividend / divisor;
  (void)quotient;
}

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string how = argv[1];
  const std::u16string dump = Wide(argv[2]);
  const std::u16string helper = Wide(argv[3]);
  const MINIDUMP_TYPE type = static_cast<MINIDUMP_TYPE>(argc > 4 ? std::atoi(argv[4]) : MiniDumpNormal);
  // A hard limit of 1 byte keeps the kernel from writing any core file,
  // even when the dump type asks for one.
  struct rlimit core = {0, 1};
  ::setrlimit(RLIMIT_CORE, &core);
  VXDbgDumper dumper(dump.c_str(), type, helper == u"-" ? nullptr : helper.c_str());
  Say("ready");

  if (how == "segv") FaultOnPage();
  if (how == "bus") FaultBeyondFile();
  if (how == "ill") __builtin_trap();
  if (how == "fpe") DivideByZero();
  if (how == "abort") std::abort();
  if (how == "throw") throw std::runtime_error("disk on fire");
  if (how == "terminate") std::terminate();
  if (how == "overflow") return Recurse(0);
  if (how == "thread") {
    std::thread worker(FaultOnPage);
    worker.join();
  }
  if (how == "kill") ::raise(SIGSEGV);
  if (how == "raise") RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 3;
}
