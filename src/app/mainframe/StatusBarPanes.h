#pragma once
// The main frame's activity panes of the status bar and their workers: the
// three animated busy panes (general work, data work, a running script),
// the engine monitor (which background queue of the engine works and how
// far) and the print-queue pane. The status bar owns the panes; the frame
// owns the workers and stops them before the status bar goes.
//
// Threads: panes are drawn and updated on the user-interface thread only.
// A worker touches the status bar only through its window handle (a post
// and a redraw); its busy event is set and reset by the user-interface
// thread. Error rule: a pane without its pictures or its source draws
// nothing; a worker that fails ends silently; nothing throws.
#include <atomic>
#include <memory>

#include "base/VXDelegate.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "ui/XTPStatusBar.h"
#include "win32/AfxMt.h"
#include "win32/WinTypes.h"

class VXPIP;

class CStatusBarBusyPane : public CXTPStatusBarPane {
 public:
  enum EKind { eKindGeneral = 0, eKindData = 1, eKindScript = 2 };
  // A step lasts more than this long.
  static constexpr ULONGLONG kStepMilliseconds = 250;

  // The kind's picture strip of the resource file.
  explicit CStatusBarBusyPane(int nKind);
  ~CStatusBarBusyPane() override;

  // The current step's picture centred in the pane, then the next step
  // once the last one has lasted long enough.
  void OnDraw(CDC* pDC, CRect rcItem) override;
  // The script pane stops the running script.
  void OnLButtonDown(CPoint point) override;

  // OnDraw at that tick count.
  void DrawAt(CDC* pDC, CRect rcItem, ULONGLONG nNow);
  // The strip's picture the current step shows.
  UINT CurrentFrame() const;
  UINT StepCount() const;
  int GetKind() const { return m_nKind; }

 private:
  int m_nKind;
  std::unique_ptr<VXPIP> m_pStrip;
  UINT m_nStep = 0;
  ULONGLONG m_nLastStep = 0;
};

// Repaints the status bar about every 250 ms while the frame is busy.
class CStatusBarBusyPaneDelegate : public VXDelegate {
 public:
  CStatusBarBusyPaneDelegate(CXTPStatusBarPane* pPane, HWND hWndStatusBar);
  DWORD Invoke() override;
  // Set by the frame while it is busy.
  void SetBusy(bool bBusy);
  bool IsBusy() const;
  // Repaints the worker made (tests wait for them).
  ULONG RepaintCount() const { return m_nRepaints.load(); }

 protected:
  CStatusBarBusyPaneDelegate(CXTPStatusBarPane* pPane, HWND hWndStatusBar, const CString& strThreadName);

 private:
  void Repaint();

  CEvent m_evBusy{FALSE, TRUE};
  CXTPStatusBarPane* m_pPane;
  HWND m_hWndStatusBar;
  std::atomic<ULONG> m_nRepaints{0};
};

// The print-queue pane's worker: busy from a job's start to its end (the
// frame sets it from the queue's messages 5 and 6).
class CStatusBarPrintQueuePaneDel : public CStatusBarBusyPaneDelegate {
 public:
  CStatusBarPrintQueuePaneDel(CXTPStatusBarPane* pPane, HWND hWndStatusBar);
};

class VXPrintQueue;

// The print queue's state: while a job prints, its page of its pages and
// how many jobs wait, with a turning picture; when idle, the idle picture
// and text. A click while jobs print or wait asks whether to cancel them.
class CStatusBarPrintQueuePane : public CXTPStatusBarPane {
 public:
  // The strip's pictures: printing, idle, and the eight turning steps from 5.
  static constexpr UINT kIconPrinting = 0, kIconIdle = 1, kFirstStepIcon = 5, kSteps = 8;

  CStatusBarPrintQueuePane();
  ~CStatusBarPrintQueuePane() override;

  void OnDraw(CDC* pDC, CRect rcItem) override;
  void OnLButtonDown(CPoint point) override;

  // OnDraw at that tick count, for the queue given (the application's when
  // none was set).
  void DrawAt(CDC* pDC, CRect rcItem, ULONGLONG nNow);
  // The text for the queue's state, numbers in the user's format.
  static CString TextFor(bool bPrinting, UINT nPage, UINT nPages, size_t nWaiting);
  UINT GetStep() const { return m_nStep; }
  void SetQueueForTesting(VXPrintQueue* pQueue) { m_pQueueForTesting = pQueue; }

 private:
  VXPrintQueue* Queue() const;

  std::unique_ptr<VXPIP> m_pStrip;
  UINT m_nStep = 0;
  ULONGLONG m_nLastStep = 0;
  VXPrintQueue* m_pQueueForTesting = nullptr;
};

class CStatusBarEngineMonitor : public CXTPStatusBarPane {
 public:
  // The activities, 0 none.
  enum EActivity { eNone = 0, eAddUpdate = 1, eMetaRead = 2, eCache = 3, eMetaWrite = 4, eFullText = 5 };
  // The statistics are fetched at most this often.
  static constexpr ULONGLONG kFetchMilliseconds = 5000;

  // Fetches the open engine's statistics (at most every 5 seconds) and
  // shows their activity: true when one is shown, else the pane hides.
  bool Update();
  // Update with statistics the caller fetched.
  bool Show(const CRKEngineUpdateQueue::SStats& stats);
  void OnDraw(CDC* pDC, CRect rcItem) override;

  int GetActivity() const { return m_nActivity; }
  double GetPercent() const { return m_dPercent; }
  DWORD GetTime() const { return m_nTime; }
  bool ShowsDetails() const { return m_bDetails; }
  // The text the pane draws.
  CString Text() const;
  // The next Update fetches at once.
  static void ForgetLastFetchForTesting();

 private:
  int m_nActivity = eNone;
  double m_dPercent = 0;
  DWORD m_nTime = 0;
  bool m_bDetails = false;
  CRKEngineUpdateQueue::SStats m_stats;
};
