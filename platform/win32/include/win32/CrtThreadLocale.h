#pragma once
// The C run time's per-thread locale mode. By default every thread uses the
// process locale that _wsetlocale sets. After
// _configthreadlocale(_ENABLE_PER_THREAD_LOCALE) the calling thread starts
// from a copy of the process locale, and its _wsetlocale calls change only
// its own locale (and the C library's locale of that thread, where the
// system has that locale); other threads are not affected.
#include "win32/Export.h"

#define _ENABLE_PER_THREAD_LOCALE 0x1
#define _DISABLE_PER_THREAD_LOCALE 0x2

// type: _ENABLE_PER_THREAD_LOCALE, _DISABLE_PER_THREAD_LOCALE (the thread
// follows the process locale again), or 0 to ask. Returns the mode before
// the call (one of the two constants), or -1 for any other type.
WIN32P_API int _configthreadlocale(int type);
