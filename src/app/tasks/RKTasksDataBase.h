#pragma once
// CRKTaskDatabase: clears the engine's backlogs of pending work for files:
// the background update queue's entries with the files' pending state, and
// the metadata store's pending write-back with the files' pending-metadata
// state. The main frame's command for clearing the queues runs it and hands
// it to the task manager, which deletes it at once: it is never undone.
//
// Error rule: ClearQueues answers false, logged (source RKTasksDataBase),
// when the transaction cannot begin or an exception ends it; an
// interactive task then shows the error message. The update queue is
// started again on every way out.
#include <functional>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CRKTaskDatabase : public CRKTaskBase {
 public:
  // Kinds of ClearQueues, bits that may be combined.
  enum : DWORD {
    eQueueUpdate = 1,     // update-queue entries and the pending bit (1024)
    eQueueWriteBack = 2,  // pending write-back and the pending-metadata bit (2048)
  };

  explicit CRKTaskDatabase(bool bInteractive = true);
  ~CRKTaskDatabase() override;

  // The kinds for the listed files, or for every file of the catalogue
  // (kind 1) or every file with pending write-back (kind 2) when the list
  // is empty; both in one transaction, kind 1 first, with the update
  // queue's workers stopped throughout.
  bool ClearQueues(DWORD dwKinds, const std::vector<UINT>& fileIds, CWnd* pParent = nullptr);
  // Nothing to take back; true.
  bool Undo() override;

  // Runs right after the update queue stopped, for a test of what happens
  // when the work between the stop and the start fails.
  void SetAfterQueueStopForTesting(std::function<void()> hook) { m_afterQueueStopForTesting = std::move(hook); }

 private:
  // 10001, or 17201 when the transaction could not begin or commit.
  DWORD ClearInTransaction(DWORD dwKinds, const std::vector<UINT>& fileIds);
  void ClearUpdateQueue(const std::vector<UINT>& fileIds);
  void ClearWriteBack(const std::vector<UINT>& fileIds);
  // The listed files whose record has the state clear it and are stored.
  void ClearFileState(const std::vector<UINT>& fileIds, bool bMetadata);

  std::function<void()> m_afterQueueStopForTesting;
};
