#pragma once
// CRKPaneDBInfoDelegate: the worker ("CRKPaneDBInfoDelegate") that wakes
// the database information pane: every 5 s at first, then every 5 s while
// the update queue holds entries and every 10 s when it holds none, it
// posts the pane's refresh message (WPARAM 0), but only while the pane is
// visible; a hidden pane costs nothing and its wait stays as it was.
//
// Threads: the worker touches no window; it reads the pane's atomic
// visibility flag and the update queue's entry flag and posts to the
// pane's window handle. When killed it releases its thread's database
// connection. The pane stops it and waits for it when its window goes.
//
// Error rule: an exception in a round is swallowed and the loop goes on.
#include <atomic>

#include "base/VXDelegate.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKPaneDBInfo;

class CRKPaneDBInfoDelegate : public VXDelegate {
 public:
  static constexpr DWORD kBusyWait = 5000;
  static constexpr DWORD kIdleWait = 10000;

  // The pane outlives the worker; hWnd is the pane's window.
  CRKPaneDBInfoDelegate(const CRKPaneDBInfo* pPane, HWND hWnd, CRKEngine5* pEngine);
  ~CRKPaneDBInfoDelegate() override;

  DWORD Invoke() override;

  // Tests: the waits of the workers made from now on divided by the
  // divisor (1 again undoes it), and the rounds done and those that posted.
  static void SetWaitDivisorForTesting(DWORD dwDivisor);
  int PostsForTesting() const { return m_nPosts.load(); }
  int RoundsForTesting() const { return m_nRounds.load(); }

 private:
  // The next wait after a round (the current one when the pane is hidden).
  DWORD Round(DWORD dwWait);

  const CRKPaneDBInfo* m_pPane;
  HWND m_hWnd;
  CRKEngine5* m_pEngine;
  const DWORD m_dwDivisor;
  std::atomic<int> m_nPosts{0};
  std::atomic<int> m_nRounds{0};
};
