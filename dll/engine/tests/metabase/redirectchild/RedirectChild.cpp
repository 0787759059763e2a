// The child the redirected-process tests run. Its first argument names what
// it does:
//   echo           copies each line of its input to its output until the input ends, then exits 0
//   write N CODE   writes N bytes (letters, no zero byte) in one write, then exits with CODE
//   error TEXT     writes TEXT to its error output, then exits 0
//   trap           says "ready", then on SIGINT says "break" and exits 130
//   stubborn       says "ready", ignores SIGINT and its input, and never ends by itself
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void Say(const char* text) {
  ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnBreak(int) {
  Say("break\n");
  ::_exit(130);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "echo") {
    std::string line;
    while (std::getline(std::cin, line)) std::cout << line << '\n' << std::flush;
    return 0;
  }
  if (mode == "write" && argc > 3) {
    const size_t n = std::strtoul(argv[2], nullptr, 10);
    std::string bytes(n, 'a');
    for (size_t i = 0; i < n; ++i) bytes[i] = char('a' + i % 26);
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(STDOUT_FILENO, bytes.data() + done, n - done);
      if (w <= 0) return 99;
      done += size_t(w);
    }
    return std::atoi(argv[3]);
  }
  if (mode == "error" && argc > 2) {
    std::cerr << argv[2] << std::flush;
    return 0;
  }
  if (mode == "trap" || mode == "stubborn") {
    ::signal(SIGINT, mode == "trap" ? OnBreak : SIG_IGN);
    Say("ready\n");
    for (;;) ::pause();
  }
  return 2;
}
