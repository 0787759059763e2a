#pragma once
// Keeping the system awake while a long piece of work runs and the display
// on while a show runs: the login manager's sleep inhibitor and the
// desktop's screen-saver inhibition stand in for the thread execution state.
#include "win32/Export.h"
#include "win32/WinTypes.h"

typedef DWORD EXECUTION_STATE;
#define ES_SYSTEM_REQUIRED ((EXECUTION_STATE)0x00000001)
#define ES_DISPLAY_REQUIRED ((EXECUTION_STATE)0x00000002)
#define ES_AWAYMODE_REQUIRED ((EXECUTION_STATE)0x00000040)
#define ES_CONTINUOUS ((EXECUTION_STATE)0x80000000)

// With ES_CONTINUOUS the flags become the thread's state: ES_SYSTEM_REQUIRED
// takes one sleep inhibitor for the thread (its first such call; later ones
// keep it), ES_CONTINUOUS alone releases it, and so does the thread's end.
// Without ES_CONTINUOUS the call changes nothing that lasts. Without a
// system bus or login manager nothing is inhibited and the reason is
// written to the standard error once per process; the thread asks again
// only once 30 seconds have passed since. ES_DISPLAY_REQUIRED with
// ES_CONTINUOUS makes the thread one of the display's askers: the process
// holds one screen-saver inhibition (org.freedesktop.ScreenSaver on the
// session bus) while any thread asks and gives it back when the last stops
// asking or ends; without such a service the reason is written to the
// standard error once and the call answers 0. Otherwise the answer is the
// thread's previous state (ES_CONTINUOUS for a thread that never called).
WIN32P_API EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE esFlags);
// Whether the process holds the screen-saver inhibition.
WIN32P_API bool ProcessHoldsDisplayInhibitionForTesting();
// Whether the calling thread holds a sleep inhibitor.
WIN32P_API bool ThreadHoldsSleepInhibitorForTesting();
// Sets the time a failed request waits before the next (0: every call
// asks) while it lives.
class WIN32P_API SleepInhibitorRetryForTesting {
 public:
  explicit SleepInhibitorRetryForTesting(DWORD milliseconds);
  ~SleepInhibitorRetryForTesting();
  SleepInhibitorRetryForTesting(const SleepInhibitorRetryForTesting&) = delete;
  SleepInhibitorRetryForTesting& operator=(const SleepInhibitorRetryForTesting&) = delete;

 private:
  DWORD m_previous;
};
