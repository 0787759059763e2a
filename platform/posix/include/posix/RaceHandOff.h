#pragma once
// Hand-overs between threads that go through a library's own locks, which
// ThreadSanitizer cannot see (libvips' and GLib's, Qt's event queue: those
// libraries are not built for it), so what one thread made and another then
// reads looks like a race. These mark such a hand-over where our code meets
// the library: the giving side releases the object before handing it on,
// the taking side acquires it before touching it. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat {

#if defined(__SANITIZE_THREAD__)
inline void RaceHandOffRelease(const void* object) { __tsan_release(const_cast<void*>(object)); }
inline void RaceHandOffAcquire(const void* object) { __tsan_acquire(const_cast<void*>(object)); }
#else
inline void RaceHandOffRelease(const void*) {}
inline void RaceHandOffAcquire(const void*) {}
#endif

// A callback's stretch on a library's worker: acquired on entry, released
// on leaving.
class RaceHandOffScope {
 public:
  explicit RaceHandOffScope(const void* object) : object_(object) { RaceHandOffAcquire(object_); }
  ~RaceHandOffScope() { RaceHandOffRelease(object_); }
  RaceHandOffScope(const RaceHandOffScope&) = delete;
  RaceHandOffScope& operator=(const RaceHandOffScope&) = delete;

 private:
  const void* object_;
};

}  // namespace plat
