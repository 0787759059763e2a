// liborc (0.4.33) keeps the executable memory of compiled programs in one
// list of chunks for the process, and guards it only in part: a compile
// finds a free chunk under liborc's global mutex but splits it and marks it
// used after letting go, and a free gives its chunk back and merges it with
// its neighbours without the mutex at all. Two threads compiling at once
// can take the same chunk and write their code over each other's; two
// freeing at once break the list (crashes in orc_code_free, heap
// corruption). libvips compiles such programs when it builds operations
// (the vertical reduction of every resize, convolutions) and frees them
// with them, so the worker threads that make thumbnails side by side meet
// there all the time.
//
// This library defines orc_program_compile and orc_program_free itself:
// libvips, loaded as this library's dependency, binds its calls to these
// definitions, which run liborc's own one at a time. The programs and their
// code stay exactly as liborc makes them, so every pixel does too.
#include <dlfcn.h>

#include <mutex>

#include <orc/orc.h>

namespace {

using OrcGuardCompile = OrcCompileResult (*)(OrcProgram*);
using OrcGuardFree = void (*)(OrcProgram*);

// liborc's own definitions, looked up in liborc itself (RTLD_NEXT is
// resolved from the caller's address, which a sanitizer's dlsym interceptor
// makes its own, and would find these definitions again).
struct OrcGuardLibrary {
  OrcGuardCompile compile = nullptr;
  OrcGuardFree free = nullptr;
};
const OrcGuardLibrary& OrcGuardOwnDefinitions();

// Held for every compile and free, so no two touch the chunk list at once.
std::mutex& OrcGuardLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) OrcCompileResult orc_program_compile(OrcProgram* program) {
  const OrcGuardLibrary& library = OrcGuardOwnDefinitions();
  // No liborc of the soname to compile with: the caller runs its plain C path.
  if (!library.compile) return ORC_COMPILE_RESULT_UNKNOWN_COMPILE;
  std::lock_guard<std::mutex> guard(OrcGuardLock());
  return library.compile(program);
}

extern "C" __attribute__((visibility("default"))) void orc_program_free(OrcProgram* program) {
  const OrcGuardLibrary& library = OrcGuardOwnDefinitions();
  if (!library.free) return;  // the program is left rather than freed by anything else
  std::lock_guard<std::mutex> guard(OrcGuardLock());
  library.free(program);
}

namespace {

const OrcGuardLibrary& OrcGuardOwnDefinitions() {
  static const OrcGuardLibrary library = [] {
    OrcGuardLibrary found;
    void* handle = dlopen("liborc-0.4.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return found;
    found.compile = reinterpret_cast<OrcGuardCompile>(dlsym(handle, "orc_program_compile"));
    found.free = reinterpret_cast<OrcGuardFree>(dlsym(handle, "orc_program_free"));
    // Only the reference RTLD_NOLOAD added goes: liborc stays, as libvips needs it.
    dlclose(handle);
    if (found.compile == &orc_program_compile || found.free == &orc_program_free) return OrcGuardLibrary{};
    return found;
  }();
  return library;
}

}  // namespace
