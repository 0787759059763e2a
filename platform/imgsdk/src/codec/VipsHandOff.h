#pragma once
// libvips hands a sink's areas to its workers, and the caller waits for them,
// under GLib's own locks, which ThreadSanitizer cannot see (GLib is not built
// for it): the workers' writes into a picture and the caller's later moves of
// it read as races. These mark the hand-over where our code meets it: the
// caller releases its context before the sink and acquires it after; each
// worker callback acquires it on entry and releases it as it returns.
// Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat::img::codec {

#if defined(__SANITIZE_THREAD__)
inline void VipsHandOffRelease(const void* context) { __tsan_release(const_cast<void*>(context)); }
inline void VipsHandOffAcquire(const void* context) { __tsan_acquire(const_cast<void*>(context)); }
#else
inline void VipsHandOffRelease(const void*) {}
inline void VipsHandOffAcquire(const void*) {}
#endif

// A worker callback's stretch: acquired on entry, released on leaving.
class VipsHandOffScope {
 public:
  explicit VipsHandOffScope(const void* context) : context_(context) { VipsHandOffAcquire(context_); }
  ~VipsHandOffScope() { VipsHandOffRelease(context_); }
  VipsHandOffScope(const VipsHandOffScope&) = delete;
  VipsHandOffScope& operator=(const VipsHandOffScope&) = delete;

 private:
  const void* context_;
};

}  // namespace plat::img::codec
