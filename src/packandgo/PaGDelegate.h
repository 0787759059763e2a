#pragma once
// CPaGDelegate, the worker of the pack-and-go program: each start runs one
// of the engine's operations on a thread of its own, so that the dialog
// stays responsive. The worker reports nothing itself; the operation posts
// its notices (and its closing notice 0) through the engine. What the
// operation throws is logged here and goes no further.
//
// The dialog sets the operation before each start and never starts a job
// while one runs, so at most one worker thread exists at a time.
#include <atomic>

#include "base/VXDelegate.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKPaG;
class CTZLLogfile;

class CPaGDelegate : public VXDelegate {
 public:
  enum EOperation : int { eOperationPack = 0, eOperationRestore = 1, eOperationVerify = 2 };
  static constexpr const char16_t* kThreadName = u"CRKPackAndGoDlgDel";

  // Neither is owned; the log may be null.
  CPaGDelegate(const CString& threadName, CRKPaG* engine, CTZLLogfile* log);
  ~CPaGDelegate() override;

  // The operation the next start runs; any other value runs nothing.
  void SetOperation(int operation) { m_operation = operation; }
  int GetOperation() const { return m_operation.load(); }

  // Runs the operation and catches what it throws; 0.
  DWORD Invoke() override;

 private:
  CRKPaG* m_engine = nullptr;
  CTZLLogfile* m_log = nullptr;
  std::atomic<int> m_operation{-1};
};
