// Line round trips to a child that echoes its input: through CRedirect (a
// write, then the reader thread's notification) against the same platform
// pipes read and written directly on one thread, in the same run.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/metabase/Redirect.h"
#include "testsupport/OwnProgram.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Pipe.h"
#include "win32/Process.h"
#include "win32/Sync.h"

namespace {

constexpr int kRedirectBenchLines = 10000;
constexpr char kRedirectBenchLine[] = "a line of about forty bytes to echo back\n";

std::u16string RedirectBenchEchoCommand() {
  const auto program = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/engine_redirect_child");
  // Appended: a literal joined to a temporary string draws GCC 12's false -Wrestrict alarm at -O3.
  std::u16string command = u"\"";
  command += program.value_or(u"");
  command += u"\" echo";
  return command;
}

// Counts the echoed lines and wakes the waiting writer.
class RedirectBenchEcho : public CRedirect {
 public:
  ~RedirectBenchEcho() override { EndProcess(false); }
  void NotifyOutput(LPCSTR text) override {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const char* p = text; *p; ++p) m_lines += *p == '\n';
    m_changed.notify_all();
  }
  void WaitForLines(long lines) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return m_lines >= lines; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  long m_lines = 0;
};

void RedirectRoundTrips(benchmark::State& state) {
  RedirectBenchEcho echo;
  if (echo.RunProcess(RedirectBenchEchoCommand().c_str()) != 0) {
    state.SkipWithError("the child did not start");
    return;
  }
  long lines = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRedirectBenchLines; ++i) {
      echo.WriteInput(kRedirectBenchLine);
      echo.WaitForLines(++lines);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRedirectBenchLines);
}
BENCHMARK(RedirectRoundTrips)->Unit(benchmark::kMillisecond);

void BarePipeRoundTrips(benchmark::State& state) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild, &inherit, 0) || !CreatePipe(&fromChild, &childOut, &inherit, 0)) {
    state.SkipWithError("no pipes");
    return;
  }
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = childIn;
  si.hStdOutput = childOut;
  si.hStdError = childOut;
  std::u16string command = RedirectBenchEchoCommand();
  PROCESS_INFORMATION pi = {};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!started) {
    state.SkipWithError("the child did not start");
    return;
  }
  CloseHandle(pi.hThread);
  char buffer[4096];
  for (auto _ : state) {
    for (int i = 0; i < kRedirectBenchLines; ++i) {
      DWORD n = 0;
      WriteFile(toChild, kRedirectBenchLine, DWORD(sizeof kRedirectBenchLine - 1), &n, nullptr);
      // Until the echoed line is back whole.
      for (DWORD got = 0; got < sizeof kRedirectBenchLine - 1; got += n)
        if (!ReadFile(fromChild, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    }
  }
  CloseHandle(toChild);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(fromChild);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRedirectBenchLines);
}
BENCHMARK(BarePipeRoundTrips)->Unit(benchmark::kMillisecond);

}  // namespace
