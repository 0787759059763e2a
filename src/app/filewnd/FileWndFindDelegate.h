#pragma once
// CFileWndFindDelegate: the file window's background find. It searches the
// metadata of the open database for the find box's text, within the files
// the window shows, on a worker thread ("CFileWndFindDelegate"), and posts
// "CFileWndFindDelegateMsg" to the window with wParam 0 and lParam 1 when
// the search succeeded, 0 otherwise. CMDQuery is the one search it runs.
//
// The window's thread calls Start, Stop, ResetResult and IsRunning; the
// worker runs the search and the connection's progress handler, which
// aborts the statement at once when a stop is asked for. The lock is
// re-entrant and never held while waiting for the worker, which takes it
// to publish its outcome: the result bit set and the valid flag change
// together under it.
//
// A stopped search still posts its message, lParam 0, possibly after Stop
// has returned or even after a new Start: the window reads the valid flag
// (IsResultValid) before it uses the result, and that flag is false from
// Stop until a later search has completed. So the outcome of a replaced
// search is never taken for the new one's.
//
// Error rule: search errors and exceptions end as a posted 0 and an
// invalid result; Start answers false when the worker cannot be started.
#include <atomic>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CFileWndFindDelegate : public VXDelegate {
 public:
  // Option bit: search the file-name tag only.
  static constexpr DWORD kOptionFileNamesOnly = 2;
  // Virtual-machine steps between progress calls while a search runs.
  static constexpr int kSearchProgressSteps = 2000;

  CFileWndFindDelegate();
  // Stops a running search and waits for it.
  ~CFileWndFindDelegate() override;

  // Stops and waits for a running search first. The scope may be null (all
  // files); it is copied. The caller has trimmed the text and starts for a
  // non-empty one only.
  bool Start(CRKEngine5* engine, const CString& text, const CBitVector* scope, HWND window, DWORD options,
             CRKQueryBase::ESearchOp op);
  // Returns after the worker has ended; the result is invalid then.
  void Stop();
  void ResetResult();
  bool IsRunning();

  // What the window reads after the message.
  bool IsResultValid();
  CBitVector Result();
  // The text the result was found for (empty before any result).
  CString ResultText();
  bool HasScope();

  DWORD Invoke() override;

  // Holds the next search at its first progress call until it is stopped,
  // so that a test stops a search that is certainly running; IsHeldForTesting
  // tells that it is held. The hold applies to one search.
  void HoldNextSearchForTesting() { m_holdForTesting = true; }
  bool IsHeldForTesting() const { return m_heldForTesting; }

 private:
  friend class CMDQuery;
  static int ProgressCallback(DWORD_PTR self);
  bool RunSearch(CBitVector& found, CString& text);

  VXCriticalSection m_lock;
  int m_progressSteps = 100;
  CRKEngine5* m_engine = nullptr;
  CRKQueryBase::ESearchOp m_op = CRKQueryBase::eOpContains;
  DWORD m_options = 0;
  CString m_text;
  CBitVector m_scope;
  bool m_hasScope = false;
  HWND m_window = nullptr;
  // Read by the progress handler without the lock.
  std::atomic<bool> m_stopRequested{true};
  bool m_running = false;
  CBitVector m_result;
  CString m_resultText;
  bool m_resultValid = false;
  std::atomic<bool> m_holdForTesting{false};
  std::atomic<bool> m_heldForTesting{false};
};

// One run of the metadata search with the delegate's operator, options and
// scope.
class CMDQuery {
 public:
  CMDQuery(CRKEngine5* engine, CFileWndFindDelegate* owner) : m_engine(engine), m_owner(owner) {}
  // Sets the bits of the files found; the query manager's answer.
  bool Run(const CString& text, CBitVector& result);

 private:
  CRKEngine5* m_engine;
  CFileWndFindDelegate* m_owner;
};
