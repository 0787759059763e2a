#pragma once
// CCompactDel: the worker ("CompactDel") that compacts a database file that
// no connection of the program holds, while the main thread shows the
// progress dialog and polls it. The compaction itself is the database
// library's: a cancelled or failed one leaves the file as it was.
//
// The path is set before the worker starts and the result and error text
// are read after it has ended; the cancel flag is written by the main
// thread and read by the worker's progress callback at any time.
//
// Error rule: Invoke answers 0; a failure (also an exception) leaves the
// result false and, where the library gave one, its text.
#include <atomic>

#include "base/VXDelegate.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CCompactDel : public VXDelegate {
 public:
  // The progress callback answers at most this often.
  static constexpr ULONGLONG kAnswerEvery = 500;
  // SQLite's virtual-machine steps between two calls of the callback.
  static constexpr int kProgressSteps = 100;

  explicit CCompactDel(const CString& strPath);
  DWORD Invoke() override;
  // Non-zero stops the compaction: the delegate's cancel flag, answered
  // only when more than 500 ms passed since the last answer of any call; 0
  // without a delegate.
  static int ProgressCallback(DWORD_PTR delegate);

  CString m_strPath;
  std::atomic<bool> m_bCancel{false};
  bool m_bResult = false;
  CString m_strError;
};
