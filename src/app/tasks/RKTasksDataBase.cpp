// CRKTaskDatabase (RKTasksDataBase.h): clearing the pending queues.
#include "src/app/tasks/RKTasksDataBase.h"

#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/tasks/RKTaskIds.h"
#include "win32/ScopeExit.h"

#define TASKDATABASE_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskDatabase::" name, RK_SOURCE_FILE, __LINE__, false, body)

CRKTaskDatabase::CRKTaskDatabase(bool bInteractive)
    : CRKTaskBase(rktask::kIdDatabase, u"VXR_TASKMAN_RELATIONS", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskDatabase::~CRKTaskDatabase() = default;

bool CRKTaskDatabase::ClearQueues(DWORD dwKinds, const std::vector<UINT>& fileIds, CWnd* pParent) {
  if (!m_pEngine) return false;
  const CRKBusyScope busy = Busy();
  CRKEngineUpdateQueue& queue = m_pEngine->UpdateQueue();
  // An exception inside is reported as the engine's unexpected failure.
  DWORD result = rk::kEngineUnexpected;
  const bool ok = TASKDATABASE_RUN(u"ClearQueues", [&] {
    queue.Stop();
    // Whatever happens until then, the background work must not stay
    // stopped for the rest of the session.
    auto restart = plat::MakeScopeExit([&] { queue.Start(); });
    if (m_afterQueueStopForTesting) m_afterQueueStopForTesting();
    result = ClearInTransaction(dwKinds, fileIds);
    return result == rk::kEngineSuccess;
  });
  if (!ok) ShowFailure(result, pParent);
  return ok;
}

DWORD CRKTaskDatabase::ClearInTransaction(DWORD dwKinds, const std::vector<UINT>& fileIds) {
  CRKTaskTransaction transaction(m_pEngine, false,
                                 u"bool CRKTaskDatabase::ClearQueues(DWORD, const std::vector<UINT>&, CWnd*)", __LINE__);
  if (!transaction.Begin()) {
    if (CTZLLogfile* log = Log())
      log->AddError(CRKEngineUpdateQueue::kResultNoTransaction, u"The queues were not cleared", __LINE__, RK_SOURCE_FILE);
    return CRKEngineUpdateQueue::kResultNoTransaction;
  }
  if (dwKinds & eQueueUpdate) ClearUpdateQueue(fileIds);
  if (dwKinds & eQueueWriteBack) ClearWriteBack(fileIds);
  return transaction.Commit() ? rk::kEngineSuccess : CRKEngineUpdateQueue::kResultNoTransaction;
}

// Work type 5 is every type of the queue.
void CRKTaskDatabase::ClearUpdateQueue(const std::vector<UINT>& fileIds) {
  CRKEngineUpdateQueue& queue = m_pEngine->UpdateQueue();
  std::vector<UINT> files = fileIds;
  if (!files.empty()) {
    for (UINT file : files) queue.RemoveEntry(file, CRKEngineUpdateQueue::eAll);
  } else {
    queue.RemoveEntry(0, CRKEngineUpdateQueue::eAll);
    m_pEngine->GetFiles(files);
  }
  ClearFileState(files, false);
}

void CRKTaskDatabase::ClearWriteBack(const std::vector<UINT>& fileIds) {
  VXMetabase& metabase = m_pEngine->Metabase();
  std::vector<UINT> files = fileIds;
  if (files.empty()) metabase.GetWriteBackFiles(files, nullptr);
  if (!files.empty()) metabase.ResetFileFlags(files, false);
  metabase.UpdateWriteBackFiles(files, false);
  ClearFileState(files, true);
}

void CRKTaskDatabase::ClearFileState(const std::vector<UINT>& fileIds, bool bMetadata) {
  for (UINT id : fileIds) {
    CRKCatFile5 file;
    if (m_pEngine->GetFile(id, &file) != rk::kEngineSuccess) continue;
    if (bMetadata ? !file.GetPendingMetadata() : !file.GetPending()) continue;
    if (bMetadata)
      file.SetPendingMetadata(false);
    else
      file.SetPending(false);
    m_pEngine->SetFile(&file, false, 0);
  }
}

bool CRKTaskDatabase::Undo() {
  return TASKDATABASE_RUN(u"Undo", [&] {
    const CRKBusyScope busy = Busy();
    return true;
  });
}
