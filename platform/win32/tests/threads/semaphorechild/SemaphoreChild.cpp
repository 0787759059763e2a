// Holds every unit of a named semaphore until it is killed:
//   win32_semaphore_child <name> <count>
// creates (or opens) the semaphore with that count, takes all of its units,
// writes "held" on its standard output and waits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/Semaphore.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::u16string name = plat::FromUtf8(argv[1]);
  const LONG count = static_cast<LONG>(std::atol(argv[2]));
  HANDLE semaphore = CreateSemaphoreW(nullptr, count, count, name.c_str());
  if (!semaphore) return 3;
  // The limit only bounds a hang (the tests' hang limit): a busy machine never meets it.
  for (LONG i = 0; i < count; ++i)
    if (WaitForSingleObject(semaphore, 120000) != WAIT_OBJECT_0) return 4;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
