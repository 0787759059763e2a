// VXPrintQueue: starting and stopping, the pending jobs, Print, the status
// messages and the worker's loop (see VXPrintQueue.h; a job's output is in
// VXPrintQueueOutput.cpp, the printers in VXPrintQueue.cpp).
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintQueueWorker.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

constexpr int kPrintQueueTrackLevel = 10;
constexpr int kPrintQueueInfoLevel = 5;

}  // namespace

SPrintJob::SPrintJob() = default;
SPrintJob::~SPrintJob() = default;

// Calling it on a running queue only starts the enumeration again and leaves worker and jobs
// alone. When the worker fails to start, the enumeration is started all the same, but the result
// is false and no started event is posted.
bool VXPrintQueue::Start() {
  CTZLogfileMethodTracker track(m_log, kPrintQueueTrackLevel, u"VXPrintQueue::Start", __LINE__, RK_SOURCE_FILE);
  if (m_running) {
    StartEnumeration();
    return true;
  }
  // The queue is not running here, so this takes Stop's short branch: it ends the enumeration and
  // discards pending jobs, and job numbers begin at 1 again.
  Stop();
  if (!m_worker->BeginInvoke(-1, false)) {
    if (m_log) m_log->AddError(u"PrintQueue: The worker thread did not start.", __LINE__, RK_SOURCE_FILE);
    StartEnumeration();
    return false;
  }
  // Must come before the event is set. RunPendingJobs takes jobs only while this is true, so a
  // worker woken earlier would reset the event, take nothing and go back to waiting.
  m_running = true;
  m_worker->NewJobEvent().SetEvent();
  StartEnumeration();
  PostStatus(eEventStarted, nullptr);
  return true;
}

bool VXPrintQueue::Stop() {
  CTZLogfileMethodTracker track(m_log, kPrintQueueTrackLevel, u"VXPrintQueue::Stop", __LINE__, RK_SOURCE_FILE);
  if (m_running) {
    // Cleared first: the job under way sees it at its next page and ends.
    m_running = false;
    // Both waits have no time limit, so Stop returns only once the worker is done. The flags below
    // can then be written without the worker setting them again.
    m_worker->KillAndWait(INFINITE);
    m_worker->WaitForThreadEnd(INFINITE);
    StopEnumeration();
    m_busy = false;
    PostStatus(eEventStopped, nullptr);
  } else {
    StopEnumeration();
  }
  // Done in both branches and after the worker has ended, so no job is being taken meanwhile. A
  // job already taken is not in the list; ProcessJob removes its copy.
  Clear();
  return true;
}

void VXPrintQueue::Clear() {
  CTZLogfileMethodTracker track(m_log, kPrintQueueTrackLevel, u"VXPrintQueue::Clear", __LINE__, RK_SOURCE_FILE);
  std::deque<std::unique_ptr<SPrintJob>> discarded;
  {
    std::lock_guard<std::mutex> hold(m_jobLock);
    // The jobs are moved out under the lock and their files deleted after it, so slow file work
    // does not hold up AddNewJob or TakeJob.
    discarded.swap(m_pending);
    // Job numbers are therefore unique only between two calls of Clear.
    m_nextJobId = 1;
  }
  // A discarded job's template copy is nobody's any more.
  for (const auto& job : discarded)
    if (!job->TempFile.IsEmpty()) VXFileSystem::DeleteFileW(job->TempFile, false);
}

size_t VXPrintQueue::GetPendingJobCount() const {
  std::lock_guard<std::mutex> hold(m_jobLock);
  return m_pending.size();
}

// On true the job owns the temporary file. The one false is for a missing target, and then the
// file remains the caller's to delete.
bool VXPrintQueue::AddNewJob(std::unique_ptr<VXPERenderContext> target, const CString& templateName,
                             const CString& tempFile, const VXPrintEngine::SFileSource& source) {
  CTZLogfileMethodTracker track(m_log, kPrintQueueTrackLevel, u"VXPrintQueue::AddNewJob", __LINE__, RK_SOURCE_FILE);
  if (!target) return false;
  auto job = std::make_unique<SPrintJob>();
  job->Target = std::move(target);
  job->TemplateName = templateName;
  job->TempFile = tempFile;
  job->Source = source;
  // Held from numbering to queueing, so that jobs stand in the list in the order of their numbers.
  std::lock_guard<std::mutex> hold(m_jobLock);
  job->Id = m_nextJobId++;
  if (m_log)
    m_log->AddFormat(u"PrintQueue: Job %lu added for device '%s'. Template '%s' and temporary file '%s'.",
                     kPrintQueueInfoLevel, __LINE__, RK_SOURCE_FILE, DWORD(job->Id), job->Target->PrinterName.GetString(),
                     templateName.GetString(), tempFile.GetString());
  auto record = std::make_unique<SPrintQueueMsg>();
  // Read before the job is moved into the list; afterwards the local pointer is null.
  record->JobId = job->Id;
  m_pending.push_back(std::move(job));
  PostStatus(eEventJobAdded, std::move(record));
  // Set after the job is in the list, so that a woken worker finds it.
  m_worker->NewJobEvent().SetEvent();
  return true;
}

// Hands out the oldest job and its ownership, or null when none waits, which is how RunPendingJobs
// knows to go back to the event.
std::unique_ptr<SPrintJob> VXPrintQueue::TakeJob() {
  std::lock_guard<std::mutex> hold(m_jobLock);
  if (m_pending.empty()) return nullptr;
  auto job = std::move(m_pending.front());
  m_pending.pop_front();
  ++m_jobsTaken;
  return job;
}

// The post itself tells whether the window is there: a record whose post
// fails (the window gone meanwhile) is freed here, as nobody else can.
void VXPrintQueue::PostStatus(UINT event, std::unique_ptr<SPrintQueueMsg> record) {
  // Read once, so the test and the post use the same window. With no window the record is freed by
  // its unique_ptr on return.
  const HWND window = m_statusWindow;
  if (!window) return;
  // Set before the post, since afterwards the receiver owns the record and may already have freed
  // it.
  if (record) record->Posted = true;
  SPrintQueueMsg* posted = record.release();
  static const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintQueueMsg);
  if (!::PostMessageW(window, message, event, reinterpret_cast<LPARAM>(posted))) delete posted;
}

// Works on a stored copy of the template, so later changes to the open document do not reach a
// queued job. False means an error; a user who cancels the dialog gets true.
bool VXPrintQueue::Print(CWnd* parent, const std::shared_ptr<VXPrintTemplateDocument>& document,
                         const VXPrintEngine::SFileSource& source) {
  CTZLogfileMethodTracker track(m_log, kPrintQueueTrackLevel, u"VXPrintQueue::Print", __LINE__, RK_SOURCE_FILE);
  if (!document) return false;
  // Without the target dialog nothing may be queued: a job needs its target.
  if (!m_chooser) {
    if (m_log) m_log->AddError(u"PrintQueue: no print target dialog", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  CString temp;
  if (!VXFileSystem::GetTempFileNameW(VXFileSystem::GetTempPathW(), u"rkp", temp)) {
    if (m_log)
      m_log->AddError(u"PrintQueue: Failed to create temporary file name while adding a new print job", __LINE__,
                      RK_SOURCE_FILE);
    return false;
  }
  bool taken = false;
  // Covers every return from here on, the cancelled dialog included; the copy survives only when
  // AddNewJob has taken it.
  auto removeTemp = plat::MakeScopeExit([&] {
    if (!taken) VXFileSystem::DeleteFileW(temp, false);
  });
  VXPrintTemplateLoader writer(m_log);
  if (!writer.StoreTemplate(temp, document, false, nullptr, nullptr)) {
    if (m_log) {
      CString text = u"PrintQueue: Failed to create temporary template file while adding a new job: ";
      text += temp;
      m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
    }
    return false;
  }
  UINT pages = 0;
  {
    // This layout serves only to count the pages for the dialog. The block frees it before the
    // dialog opens, and ProcessJob lays the job out anew.
    VXPrintEngine layout(m_log, document);
    if (!layout.CreateLayout(source, false)) {
      if (m_log)
        m_log->AddError(u"PrintQueue: Failed to create layout while adding a new print job", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    pages = static_cast<UINT>(layout.GetPages().size());
  }
  std::unique_ptr<VXPERenderContext> target;
  if (m_chooser(parent, pages, target) != IDOK || !target) return true;
  target->Flags |= VXPERenderContext::eFlagColorManaged;
  taken = AddNewJob(std::move(target), document->FilePath, temp, source);
  return taken;
}

// ---- the worker

CPQDelegate::CPQDelegate(VXPrintQueue* queue) : VXDelegate(u"VXPrintQueueDelegate"), m_queue(queue) {}

DWORD CPQDelegate::Invoke() {
  try {
    // The kill event stands first because the wait reports the lowest signalled index: with both
    // set, the worker ends and does not start another job. A failed wait ends the loop too.
    const HANDLE waits[2] = {KillEvent(), m_newJob.m_hObject};
    while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      // The reset comes before the jobs are taken. A job added during the run sets the event again
      // and brings another pass; a reset afterwards could wipe out that signal and leave the job
      // waiting.
      m_newJob.ResetEvent();
      RunPendingJobs();
    }
  } catch (...) {
    if (m_queue->m_log) m_queue->m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

void CPQDelegate::RunPendingJobs() {
  // Checked before each job, so after Stop the rest of the list is left for Clear.
  while (m_queue->m_running) {
    std::unique_ptr<SPrintJob> job = m_queue->TakeJob();
    if (!job) return;
    m_queue->m_busy = true;
    m_queue->m_currentPage = 1;
    m_queue->m_pageCount = 0;
    // The result is not needed here: ProcessJob leaves the outcome in the job's status, which goes
    // into the ended message whether the job succeeded or not.
    ProcessJob(*job);
    m_queue->m_busy = false;
    auto record = std::make_unique<SPrintQueueMsg>();
    record->JobId = job->Id;
    record->Value1 = static_cast<UINT>(job->Status);
    record->Text = job->TemplateName;
    m_queue->PostStatus(VXPrintQueue::eEventJobEnded, std::move(record));
    try {
      job.reset();
    } catch (...) {
      if (m_queue->m_log) m_queue->m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}
