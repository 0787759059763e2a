#pragma once
// The OLE message filter of a thread: how long an outgoing call to another
// program may stay unanswered before the filter's busy handling starts (its
// message-pending delay). A program installs one on its main thread after
// OLE starts; other threads have none. The calls that wait for another
// program ask the calling thread's filter for the delay.
//
// Error rule: nothing fails; a second filter on one thread replaces the first.
#include "com/Export.h"
#include "win32/WinTypes.h"

class COMP_API COleMessageFilter {
 public:
  // Milliseconds, until the program sets another delay.
  static constexpr DWORD kDefaultMessagePendingDelay = 8000;

  COleMessageFilter() = default;
  ~COleMessageFilter();
  COleMessageFilter(const COleMessageFilter&) = delete;
  COleMessageFilter& operator=(const COleMessageFilter&) = delete;

  // The filter becomes the calling thread's until Revoke or its end.
  BOOL Register();
  void Revoke();

  void SetMessagePendingDelay(DWORD nTimeout = kDefaultMessagePendingDelay) { m_nTimeout = nTimeout; }
  DWORD GetMessagePendingDelay() const { return m_nTimeout; }

 private:
  DWORD m_nTimeout = kDefaultMessagePendingDelay;
};

// The calling thread's filter; null on a thread that has none.
COMP_API COleMessageFilter* AfxOleGetMessageFilter();
