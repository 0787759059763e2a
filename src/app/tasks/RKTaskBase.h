#pragma once
// CRKTaskBase: the base of every task family. A task does one change
// through the engine, keeps what it needs to take it back, and goes to the
// application's task manager (CRKTaskManager) when the change succeeded:
//
//   auto* task = new CRKTaskCache(interactive);
//   if (task->PurgeRebuildFiles(ids, flags, parent)) manager->Add(task); else delete task;
//
// The manager deletes at once a task whose CanUndo is false, so families
// that cannot be undone pass through the same pattern.
//
// Beside the base, the conventions every task operation keeps, one helper
// each: RKTaskRun (the method tracker and the catch-all), the busy scope and
// the messages that only an interactive task shows, CRKTaskTransaction (a
// transaction on the engine's database) and CRKTaskQueuePause (the update
// queue disabled and folder monitoring paused).
//
// Everything runs on the user-interface thread.
//
// Error rule: no exception leaves a task operation; RKTaskRun logs it with
// the caller's source name and line and answers the operation's failure.
// A non-interactive task (a script's, an automation object's) never shows
// a dialog, a message or the busy state: every question takes its default.
#include <memory>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXTask.h"
#include "src/app/feedback/RKBusyScope.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKTaskDialogParams;
class CWnd;

// Runs one task operation: a method tracker on the log under the qualified
// name ("CRKTaskCache::PurgeRebuildFiles") and the source (RK_SOURCE_FILE of
// the caller), and the catch-all. An exception is logged with the source
// and line (one of unknown type as "...") and answers failure.
template <typename Result, typename Body>
Result RKTaskRun(CTZLLogfile* log, const char16_t* method, const char16_t* source, int line, Result failure,
                 Body&& body) {
  CTZLogfileMethodTracker tracker(log, 10, method, line, source);
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, source);
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, source);
  } catch (...) {
    if (log) log->AddError(u"...", line, source);
  }
  return failure;
}

class CRKTaskBase : public VXTask {
 public:
  // Owned by the application's task manager (not on a stack yet), with the
  // application's engine and the title id's resource string as its name.
  CRKTaskBase(const CString& strTaskID, const CString& strTitleID, bool bInteractive);
  ~CRKTaskBase() override;

  // The title becomes the id's resource string.
  void SetName(const CString& strTitleID);
  DWORD GetMemorySize() const override;

  CRKEngine5* Engine() const { return m_pEngine; }
  bool IsInteractive() const { return m_bInteractive; }
  // For a task that runs one operation and is destroyed (a script's change):
  // it never joins the program's history, so nothing it does may empty the
  // history either.
  void DetachFromHistory() { m_pTaskManager = nullptr; }

 protected:
  // The engine's log, else the program's (null: none).
  CTZLLogfile* Log() const;
  // Busy state and wait cursor for an interactive task; nothing otherwise.
  CRKBusyScope Busy() const { return CRKBusyScope(m_bInteractive, m_bInteractive, false); }
  // The resource message by id (buttons as CRKResManager::ShowTaskDialog)
  // for an interactive task; the default answer without showing otherwise.
  int ShowMessage(LPCWSTR lpszID, CWnd* pParent, UINT nButtons, int nDefault,
                  CRKTaskDialogParams* pParams = nullptr) const;
  // The engine code's error message for an interactive task.
  void ShowFailure(DWORD nCode, CWnd* pParent) const;

  CRKEngine5* m_pEngine;
  bool m_bInteractive;
};

// A transaction on the engine's database for the length of a block. With
// auto-commit it commits at its end unless rolled back; without, it rolls
// back at its end unless committed. The signature names the operation in the
// database layer's log.
class CRKTaskTransaction {
 public:
  CRKTaskTransaction(CRKEngine5* pEngine, bool bAutoCommit, LPCWSTR lpszSignature, int nLine);
  ~CRKTaskTransaction();
  CRKTaskTransaction(const CRKTaskTransaction&) = delete;
  CRKTaskTransaction& operator=(const CRKTaskTransaction&) = delete;
  // False when it could not begin (another scope of this thread reads, the
  // database is locked beyond the busy time, no engine).
  bool Begin();
  bool Commit();
  bool Rollback();

 private:
  struct SState;
  std::unique_ptr<SState> m_state;
};

// The engine's background update queue disabled and, when asked, folder
// monitoring paused for the length of a block, both left as they were
// found on every way out. Bulk rewrites of files or metadata hold one.
class CRKTaskQueuePause {
 public:
  CRKTaskQueuePause(CRKEngine5* pEngine, bool bPauseFolderMonitoring);
  ~CRKTaskQueuePause();
  CRKTaskQueuePause(const CRKTaskQueuePause&) = delete;
  CRKTaskQueuePause& operator=(const CRKTaskQueuePause&) = delete;

 private:
  struct SState;
  std::unique_ptr<SState> m_state;
};
