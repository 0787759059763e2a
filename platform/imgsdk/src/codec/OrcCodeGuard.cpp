// liborc (0.4.33) hands out the executable memory of compiled programs under
// its global mutex but gives it back without it: two threads freeing
// programs at once, or one freeing while another compiles, break the list of
// free chunks (crashes in orc_code_free, heap corruption). libvips compiles
// and frees such programs with operations (the vertical reduction of every
// resize, convolutions), so the worker threads that make thumbnails side by
// side meet there all the time.
//
// This library defines orc_program_free itself: libvips, loaded as this
// library's dependency, binds its calls to this definition, which frees the
// program through liborc's own under the same global mutex. The programs
// and their code stay exactly as liborc makes them, so every pixel does too.
#include <dlfcn.h>

#define ORC_ENABLE_UNSTABLE_API  // orc_global_mutex_lock/unlock: exported, declared only here
#include <orc/orc.h>

namespace {

using OrcGuardFree = void (*)(OrcProgram*);

OrcGuardFree OrcGuardLibraryFree() {
  static const OrcGuardFree free = reinterpret_cast<OrcGuardFree>(dlsym(RTLD_NEXT, "orc_program_free"));
  return free;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void orc_program_free(OrcProgram* program) {
  const OrcGuardFree free = OrcGuardLibraryFree();
  if (!free) return;  // liborc is not loaded, so no program can exist
  orc_global_mutex_lock();
  free(program);
  orc_global_mutex_unlock();
}
