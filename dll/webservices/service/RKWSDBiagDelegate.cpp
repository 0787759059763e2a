// The database-diagnosis worker: one diagnosis, and a compaction when asked.
#include "webservices/service/RKWSDBiagDelegate.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "sq/RKSQLite.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Sync.h"

CRKWSDBiagDelegate::CRKWSDBiagDelegate(COrvidaWebServices* service)
    : VXDelegate(CString(u"OrvidaWebServices.DBDiagDelegate")), m_service(service) {}

CRKWSDBiagDelegate::~CRKWSDBiagDelegate() = default;

CString CRKWSDBiagDelegate::LogPath() {
  CString path = VXFileSystem::GetTempPathW();
  VXFileSystem::AppendBackslash(path);
  return path + kLogFileName;
}

DWORD CRKWSDBiagDelegate::Invoke() {
  try {
    Diagnose();
  } catch (...) {
    if (CTZLLogfile* log = m_service->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Finish(0, 0, false);
  }
  m_service->ReleasePerThreadResources();
  return 0;
}

void CRKWSDBiagDelegate::Diagnose() {
  CRKEngine5* engine = m_service->Engine();
  {
    VXCriticalSectionLock lock(&m_service->m_csDiagnosis);
    COrvidaWebServices::SDiagnosis& status = m_service->m_diagnosis;
    status.Running = true;
    status.State = 2;
    status.RunOnce = true;
    status.StartTime = COleDateTime::GetCurrentTime();
  }
  // Without a database there is nothing to examine; the run still ends.
  if (!engine) return Finish(0, 0, false);
  // A service told to keep the database read-only repairs nothing in it,
  // even over a connection that could write; the engine's own read-only
  // connection is refused by the diagnosis itself, which reports it.
  if (m_service->ReadOnly() && !engine->IsReadOnly()) {
    if (CTZLLogfile* log = m_service->LogFile())
      log->AddWarning(u"The database is read-only for the web services: the diagnosis examines nothing.", 1,
                      __LINE__, RK_SOURCE_FILE);
    return Finish(0, 1, true);
  }
  CRKEngine5Diagnosis diagnosis(engine);
  const CRKEngine5Diagnosis::EResult result =
      diagnosis.Run(LogPath(), &CRKWSDBiagDelegate::OnProgress, true, reinterpret_cast<DWORD_PTR>(this));
  // Only a database the run found sound, and could write, is compacted.
  if (result == CRKEngine5Diagnosis::eResultOK && Compact()) {
    CRKSQLite::SPHData cancel;
    cancel.handler = &CRKWSDBiagDelegate::CancelTest;
    cancel.userValue = reinterpret_cast<DWORD_PTR>(this);
    cancel.steps = 100;
    diagnosis.Compact(&cancel);
  }
  Finish(diagnosis.Errors(), diagnosis.Warnings(), true);
}

void CRKWSDBiagDelegate::Finish(int errors, int warnings, bool counted) {
  VXCriticalSectionLock lock(&m_service->m_csDiagnosis);
  COrvidaWebServices::SDiagnosis& status = m_service->m_diagnosis;
  status.Running = false;
  status.EndTime = COleDateTime::GetCurrentTime();
  if (!counted) return;
  status.Errors = static_cast<DWORD>(errors);
  status.Warnings = static_cast<DWORD>(warnings);
}

bool CRKWSDBiagDelegate::Canceled() {
  if (IsKilled()) return true;
  VXCriticalSectionLock lock(&m_service->m_csDiagnosis);
  return m_service->m_diagnosis.Canceled;
}

int CRKWSDBiagDelegate::OnProgress(VXEvent* event, DWORD_PTR worker) {
  auto* self = reinterpret_cast<CRKWSDBiagDelegate*>(worker);
  if (::WaitForSingleObject(self->m_evRelease, 0) != WAIT_OBJECT_0) {
    self->m_held = true;
    // Stopping the worker ends a hold too, so that no test can hang Stop.
    const HANDLE waits[2] = {self->m_evRelease, self->KillEvent()};
    ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    self->m_held = false;
  }
  if (event) {
    VXCriticalSectionLock lock(&self->m_service->m_csDiagnosis);
    self->m_service->m_diagnosis.State = event->ID().Major;
  }
  return self->Canceled() ? 0 : 1;
}

int CRKWSDBiagDelegate::CancelTest(DWORD_PTR worker) {
  return reinterpret_cast<CRKWSDBiagDelegate*>(worker)->Canceled() ? 1 : 0;
}
