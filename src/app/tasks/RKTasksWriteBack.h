#pragma once
// CRKTaskMetabaseWriteBackDel: the worker of an interactive write-back of
// more than one file (CRKTaskMetabase::WriteBack and WriteBackAll). It runs
// the store's write-back on its own thread with its own database
// connection, which it releases before it ends; the user-interface thread
// reads its counters while it waits on the worker's completion, and stops it
// through the delegate's kill state, which the store's progress callback
// polls: the files written so far stay written.
//
// The worker lives on the stack of the operation; its destructor waits for
// the thread to end.
#include <atomic>
#include <functional>
#include <vector>

#include "base/VXDelegate.h"
#include "engine/metabase/VXMetabase.h"

class CRKTaskMetabase;
class CRKProgressDialog;

class CRKTaskMetabaseWriteBackDel : public VXDelegate {
 public:
  CRKTaskMetabaseWriteBackDel(CRKTaskMetabase* pTask, const std::vector<VXMetabase::SFileDef>& files,
                              const CString& strOptions);
  ~CRKTaskMetabaseWriteBackDel() override;

  // The thread started; false (logged) when it could not be.
  bool Start();
  DWORD Invoke() override;
  // The store's callback on the worker thread: start (a = the files), one
  // file done; false once the worker was killed.
  static bool OnProgress(VXMetabase::EWriteBackMsg msg, UINT a, UINT b, LPCWSTR text, void* user);

  int Done() const { return m_nDone.load(); }
  int Total() const { return m_nTotal.load(); }
  // Meaningful once the worker has completed.
  bool Result() const { return m_bResult; }
  std::vector<VXMetabase::SFileDef>& Files() { return m_files; }
  std::vector<UINT>& Written() { return m_written; }

  // Runs on the worker thread after each file's progress step.
  static void SetProgressHookForTesting(std::function<void(CRKTaskMetabaseWriteBackDel&)> hook);
  // Runs on the user-interface thread at each look at the worker's progress.
  static void SetPollHookForTesting(std::function<void(CRKProgressDialog*, int)> hook);
  static const std::function<void(CRKProgressDialog*, int)>& PollHook();
  // The millisecond tick count a write-back times itself by; null: the
  // system's.
  static void SetClockForTesting(std::function<ULONGLONG()> clock);
  static ULONGLONG Now();

 private:
  CRKTaskMetabase* m_pTask;
  bool m_bResult = true;
  std::vector<VXMetabase::SFileDef> m_files;
  // Written by the worker, read by the user-interface thread.
  std::atomic<int> m_nDone{0};
  std::atomic<int> m_nTotal{0};
  std::vector<UINT> m_written;
  CString m_strOptions;
};
