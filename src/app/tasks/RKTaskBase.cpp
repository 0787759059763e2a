// CRKTaskBase and the helpers of the task conventions (RKTaskBase.h); the
// manager is in RKTaskManager.cpp.
#include "src/app/tasks/RKTaskBase.h"

#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"

namespace {

// Ties every task to the running application: the constructor fetches the task manager and the
// engine from it, and both stay null when the application object is not a COrvidaApp. The title id
// is turned into text through the resource manager. The question and error helpers test the
// interactive flag before they reach for a dialog. The two scope classes keep the database
// transaction and the queue enabler in a state struct defined here, created by the constructor and
// released with the scope.
COrvidaApp* TaskBaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString TaskBaseTitle(const CString& strTitleID) {
  return strTitleID.IsEmpty() ? CString() : CRKResManager::Instance()->GetString(strTitleID.GetString());
}

}  // namespace

CRKTaskBase::CRKTaskBase(const CString& strTaskID, const CString& strTitleID, bool bInteractive)
    : VXTask(TaskBaseApp() ? TaskBaseApp()->GetTaskManager() : nullptr, strTaskID, CString(), 0),
      m_pEngine(TaskBaseApp() ? TaskBaseApp()->GetEngine() : nullptr),
      m_bInteractive(bInteractive) {
  SetName(strTitleID);
}

CRKTaskBase::~CRKTaskBase() = default;

void CRKTaskBase::SetName(const CString& strTitleID) { m_strName = TaskBaseTitle(strTitleID); }

// The figure the manager's statistics have always counted for the base's
// own fields, whatever this build's layout.
DWORD CRKTaskBase::GetMemorySize() const { return VXTask::GetMemorySize() + 44; }

// The choice rests on the engine pointer alone: an engine whose log is null gives null, and the
// program's log is not tried then.
CTZLLogfile* CRKTaskBase::Log() const { return m_pEngine ? m_pEngine->Log() : COrvidaApp::CurrentLog(); }

int CRKTaskBase::ShowMessage(LPCWSTR lpszID, CWnd* pParent, UINT nButtons, int nDefault,
                             CRKTaskDialogParams* pParams) const {
  // nDefault serves only this silent path; the dialog below is not told which answer is the
  // default.
  if (!m_bInteractive) return nDefault;
  return CRKResManager::Instance()->ShowTaskDialog(CString(lpszID), pParent, nButtons, pParams);
}

void CRKTaskBase::ShowFailure(DWORD nCode, CWnd* pParent) const {
  if (m_bInteractive) CRKResManager::Instance()->ShowErrorMessage(nCode, nullptr, pParent);
}

struct CRKTaskTransaction::SState {
  SState(CRKSQLite* db, bool autoCommit, LPCWSTR signature, int line) : transaction(db, autoCommit, signature, line) {}
  CSQLiteTransaction transaction;
};

CRKTaskTransaction::CRKTaskTransaction(CRKEngine5* pEngine, bool bAutoCommit, LPCWSTR lpszSignature, int nLine)
    : m_state(pEngine ? std::make_unique<SState>(&pEngine->DB(), bAutoCommit, lpszSignature, nLine) : nullptr) {}

// Defaulted here and not in the header, because unique_ptr can delete SState only where the struct
// is complete.
CRKTaskTransaction::~CRKTaskTransaction() = default;

// Without an engine m_state is null, so this call, Commit and Rollback answer false and reach no
// database.
bool CRKTaskTransaction::Begin() { return m_state && m_state->transaction.BeginTrans(); }

bool CRKTaskTransaction::Commit() { return m_state && m_state->transaction.Commit(); }

bool CRKTaskTransaction::Rollback() { return m_state && m_state->transaction.Rollback(); }

struct CRKTaskQueuePause::SState {
  SState(CRKEngineUpdateQueue* queue, bool pauseMonitoring) : enabler(queue, true, pauseMonitoring) {}
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler;
};

CRKTaskQueuePause::CRKTaskQueuePause(CRKEngine5* pEngine, bool bPauseFolderMonitoring)
    : m_state(pEngine ? std::make_unique<SState>(&pEngine->UpdateQueue(), bPauseFolderMonitoring) : nullptr) {}

CRKTaskQueuePause::~CRKTaskQueuePause() = default;
