// The database-diagnosis endpoints: GET reads the diagnosis status, POST
// starts a run on the diagnosis worker or cancels the one going on. Both
// answer administrators only; a run starts only in maintenance mode. The
// status is copied under the diagnosis lock and sent after it is released,
// so that a client that reads slowly never holds up the worker, which takes
// the lock at every progress event.
#include <memory>

#include "base/TZLLogfile.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSDBiagDelegate.h"
#include "win32/Sync.h"

namespace {

using DiagnosisNode = std::shared_ptr<VXJSONNode>;

constexpr const char16_t* kDiagnosisMaintenanceOnlyText =
    u"This endpoint can only be used when Orvida WebServices are in maintenance mode.";

DiagnosisNode DiagnosisStatusNode(const COrvidaWebServices::SDiagnosis& status, const COleDateTime& endTime) {
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"runOnce", status.RunOnce));
  root->AddElement(std::make_shared<VXJSONNode>(u"running", status.Running));
  root->AddElement(std::make_shared<VXJSONNode>(u"canceled", status.Canceled));
  root->AddElement(std::make_shared<VXJSONNode>(u"state", static_cast<LONG>(status.State)));
  root->AddElement(std::make_shared<VXJSONNode>(u"errors", static_cast<LONG>(status.Errors)));
  root->AddElement(std::make_shared<VXJSONNode>(u"warnings", static_cast<LONG>(status.Warnings)));
  if (status.RunOnce && status.StartTime.GetStatus() == COleDateTime::valid)
    root->AddElement(std::make_shared<VXJSONNode>(u"startTime", status.StartTime, VXJSONNode::DateTime));
  if (endTime.GetStatus() == COleDateTime::valid)
    root->AddElement(std::make_shared<VXJSONNode>(u"endTime", endTime, VXJSONNode::DateTime));
  return root;
}

}  // namespace

bool COrvidaWebServices::HandlerGET_AdminDBDiag(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_AdminDBDiag", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  if (!ValidateSession(request, true) || !ValidateRole(request, SSettings::SUser::RoleAdmin, true)) return true;
  SDiagnosis status;
  {
    VXCriticalSectionLock lock(&m_csDiagnosis);
    status = m_diagnosis;
  }
  // Before the first run of this service the engine tells when the database was last diagnosed.
  COleDateTime endTime = status.EndTime;
  if (!status.RunOnce) {
    endTime.SetStatus(COleDateTime::invalid);
    if (m_engine) CRKEngine5Diagnosis(m_engine).GetLastRunDate(endTime);
  }
  DiagnosisNode root = DiagnosisStatusNode(status, endTime);
  if (m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

bool COrvidaWebServices::HandlerPOST_AdminDBDiag(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_AdminDBDiag", __LINE__,
                                  RK_SOURCE_FILE);
  if (!ValidateSession(request, true) || !ValidateRole(request, SSettings::SUser::RoleAdmin, true)) return true;
  if (request->IsJSON()) request->JSONToParams();
  bool run = false, compact = false;
  if (!request->GetParam(u"run", run)) {
    InvalidJSONParameter(request, u"run", u"run parameter missing or invalid.");
    return true;
  }
  request->GetParam(u"compact", compact);
  if (run && !MaintenanceMode()) {
    request->SendError(400, 1001, kDiagnosisMaintenanceOnlyText, nullptr);
    return true;
  }
  if (run)
    StartDiagnosis(compact);
  else
    CancelDiagnosis();
  return request->SendResponse(std::string(), true, "application/text", "UTF-8", 204);
}

void COrvidaWebServices::StartDiagnosis(bool compact) {
  // The test and the start under one lock: two requests never start two runs.
  VXCriticalSectionLock lock(&m_csDiagnosis);
  if (m_diagnosis.Running) return;
  m_diagnosis = SDiagnosis();
  m_diagnosis.Running = true;
  // The last run has cleared its flag but may still be leaving its thread,
  // which takes no lock any more; a start on top of it would let that
  // thread's end mark this run as done.
  m_dbDiag->WaitForThreadEnd(INFINITE);
  m_dbDiag->SetCompact(compact);
  if (m_dbDiag->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false)) return;
  m_diagnosis.Running = false;
  if (m_log) m_log->AddError(u"The database diagnosis could not be started.", __LINE__, RK_SOURCE_FILE);
}

void COrvidaWebServices::CancelDiagnosis() {
  VXCriticalSectionLock lock(&m_csDiagnosis);
  if (m_diagnosis.Running) m_diagnosis.Canceled = true;
}
