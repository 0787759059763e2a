#pragma once
// A thread that posts to the GUI thread hands over the event object it made
// through Qt's event queue, whose lock ThreadSanitizer cannot see (Qt is not
// built for it): the GUI thread's first look at the event (the application's
// event filter reads its type) reads as a race with its construction. These
// mark the hand-over where our code meets it: the poster releases the event
// before posting, the filter acquires it before reading it. Nothing in other
// builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat::ui::qt {

#if defined(__SANITIZE_THREAD__)
inline void PostedEventRelease(const void* event) { __tsan_release(const_cast<void*>(event)); }
inline void PostedEventAcquire(const void* event) { __tsan_acquire(const_cast<void*>(event)); }
#else
inline void PostedEventRelease(const void*) {}
inline void PostedEventAcquire(const void*) {}
#endif

}  // namespace plat::ui::qt
