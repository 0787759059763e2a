#pragma once
// VXPrintQueue: the program's one print queue (the application object makes
// it at start-up with its log and deletes it at exit). It runs print jobs
// in the background, one at a time in the order added, on one worker
// thread: a job is a template (printed from a temporary copy of its own)
// applied to a file source and sent to a target, a printer or a folder of
// page image files (VXPrintQueueJobs.cpp, VXPrintQueueOutput.cpp). Progress
// goes to the status window as the posted message "VXPrintQueueMsg"
// (wParam an EQueueEvent, lParam a heap SPrintQueueMsg or null, which the
// receiver deletes). Besides, it holds its printer services: the list of installed printers with the default
// printer's name, both filled by an enumeration thread that each Start runs
// once (the main frame starts the queue after every opening of a database),
// the last printer the user chose, and a cache of device settings per
// printer that is never invalidated.
//
// Threads: the enumeration thread replaces the list and the default name
// under the printer lock after its slow spooler calls; readers copy them
// under the same lock and never keep a reference. The device cache and the
// last-printer setting belong to the user-interface thread (no lock).
// The job lock guards the pending list and the next id, held only briefly;
// running, busy, current page and page count are atomics any thread reads.
// Stop clears running first, so the job under way ends at its next page
// (cancelled), then waits for the worker without a time limit.
// Stop waits for the enumeration a bounded time: a spooler that does not
// answer cannot hold up the closing of a database. A thread that outlives
// the wait finishes into state it shares with the queue, so it never
// touches a queue that is gone.
//
// Error rule: failures are logged and answered with null or an empty text;
// nothing throws.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrinter.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CPQDelegate;
class CTZLLogfile;
class CVXPrinterEnumDelegate;
class CWnd;
class VXPERenderContext;
class VXPrintTemplateDocument;

// The record of a status message.
struct SPrintQueueMsg {
  bool Posted = false;  // set on every record a window receives: it deletes it
  UINT JobId = 0;
  UINT Value1 = 0;
  UINT Value2 = 0;
  CString Text;
};

// One print job; the job owns its target.
struct SPrintJob {
  SPrintJob();
  ~SPrintJob();
  UINT Id = 0;
  int Status = 0;  // VXPrintQueue::EJobStatus
  CString StatusText;
  std::unique_ptr<VXPERenderContext> Target;
  CString TemplateName;
  CString TempFile;
  VXPrintEngine::SFileSource Source;
};

class VXPrintQueue {
 public:
  // How long Stop waits for the enumeration by default: the spooler's
  // server gives up within 5 seconds a request, and a run makes three.
  static constexpr DWORD kEnumerationStopWait = 30000;

  // wParam of the status message.
  enum EQueueEvent : UINT {
    eEventStarted = 0,    // null
    eEventStopped = 1,    // null
    eEventJobAdded = 4,   // job id
    eEventJobBegins = 5,  // job id, pages in the layout, 0, template name
    eEventJobEnded = 6,   // job id, job status, 0, template name
    eEventPage = 7,       // job id, pages output so far, pages in the layout
  };
  // A job's status, in message 6.
  enum EJobStatus : int {
    eJobSucceeded = 0,
    eJobException = 1,
    eJobTemplateUnreadable = 2,  // text: the template name
    eJobLayoutFailed = 3,
    eJobPageRenderFailed = 4,
    eJobOutputFolderFailed = 5,  // text: the expanded folder
    eJobOutputFileFailed = 6,    // text: the output file
    eJobNoUniqueName = 7,        // text: the last name tried
    eJobSaveFailed = 8,          // text: the imaging layer's error
    // A job Stop ended before its last page: never reported as a success.
    eJobCancelled = 9,
    // The printer did not take the document whole (or no DC could be made
    // for it): never reported as a success either.
    eJobPrinterFailed = 10,
  };
  // The print target dialog: IDOK with the target it filled (the caller
  // takes it), or IDCANCEL.
  using TargetChooser = std::function<int(CWnd* parent, UINT pages, std::unique_ptr<VXPERenderContext>& target)>;

  explicit VXPrintQueue(CTZLLogfile* log);
  virtual ~VXPrintQueue();
  VXPrintQueue(const VXPrintQueue&) = delete;
  VXPrintQueue& operator=(const VXPrintQueue&) = delete;

  // A stopped queue: stopped and cleared first, the worker started, message
  // 0 posted. Either way a fresh enumeration of the printers begins (a run
  // still going is stopped first).
  virtual bool Start();
  // A running queue: the job under way cancelled at its next page and the
  // worker waited for, message 1 posted. Either way the pending jobs are
  // deleted and the enumeration run ended, waiting at most the stop wait.
  virtual bool Stop();
  // Deletes the pending jobs (not the one under way); ids begin again at 1.
  void Clear();
  // Queues the job (taking the target); message 4.
  bool AddNewJob(std::unique_ptr<VXPERenderContext> target, const CString& templateName, const CString& tempFile,
                 const VXPrintEngine::SFileSource& source);
  // The document written to a temporary template file, laid out to count
  // its pages, the target chosen and the job queued. False when a step
  // fails or no chooser is set; true when queued or cancelled. No
  // temporary file stays unless a job took it.
  bool Print(CWnd* parent, const std::shared_ptr<VXPrintTemplateDocument>& document,
             const VXPrintEngine::SFileSource& source);
  void SetTargetChooser(TargetChooser chooser) { m_chooser = std::move(chooser); }
  // Where status messages go (null: nowhere).
  void SetStatusWindow(HWND window) { m_statusWindow = window; }
  HWND GetStatusWindow() const { return m_statusWindow; }

  bool IsRunning() const { return m_running; }
  bool IsBusy() const { return m_busy; }
  UINT GetCurrentPage() const { return m_currentPage; }
  UINT GetPageCount() const { return m_pageCount; }
  size_t GetPendingJobCount() const;

  CString GetDefaultPrinterName() const;
  // A copy of the printer list (empty until the first run has finished).
  std::vector<SPrinterInfo> GetPrinters() const;
  // The printer the user chose last ("printui.queue.lastprinter"), else the
  // default printer's name.
  CString GetLastPrinter() const;
  // The cached device settings of the printer, read and cached on a miss;
  // null when they cannot be read (nothing is cached, so the next call tries
  // again). The entry stays the queue's.
  SPrinterDevice* GetPrinterDevice(const CString& printer);
  CTZLLogfile* GetLog() const { return m_log; }

  // Tests: the number of jobs taken out of the list so far; a call the
  // worker makes before each page of a job with the page's number (from 1),
  // before the job looks whether the queue still runs.
  UINT GetJobsTakenForTesting() const { return m_jobsTaken; }
  void SetPageHookForTesting(std::function<void(UINT page)> hook) { m_pageHook = std::move(hook); }
  // Tests: waits until the last enumeration run has stored its result (true
  // also when none was started); shortens the stop wait.
  bool WaitForPrinterListForTesting(DWORD milliseconds) const;
  void SetStopWaitForTesting(DWORD milliseconds) { m_stopWait = milliseconds; }
  // Waits until every run that outlived a Stop has ended and is gone.
  static bool WaitForAbandonedRunsForTesting(DWORD milliseconds);

 protected:
  // Stores the entry under the name; one stored before under it is freed.
  void SetPrinterDevice(const CString& printer, std::unique_ptr<SPrinterDevice> entry);
  // Takes the record: posted to the status window, else (none, or the post
  // failed) deleted.
  void PostStatus(UINT event, std::unique_ptr<SPrintQueueMsg> record);

 private:
  friend class CPQDelegate;
  friend class CVXPrinterEnumDelegate;
  friend class VXPQPMEngine;
  struct SPrinterShelf;

  void StartEnumeration();
  void StopEnumeration();
  // The worker's: the oldest pending job, taken out of the list; null when none.
  std::unique_ptr<SPrintJob> TakeJob();

  CTZLLogfile* m_log;
  std::atomic<HWND> m_statusWindow{nullptr};
  std::atomic<bool> m_running{false};
  mutable std::mutex m_jobLock;
  std::deque<std::unique_ptr<SPrintJob>> m_pending;
  std::unique_ptr<CPQDelegate> m_worker;
  UINT m_nextJobId = 1;
  std::atomic<bool> m_busy{false};
  std::atomic<UINT> m_currentPage{0};
  std::atomic<UINT> m_pageCount{0};
  std::atomic<UINT> m_jobsTaken{0};
  TargetChooser m_chooser;
  std::function<void(UINT page)> m_pageHook;
  // The printer lock with what it guards, shared with the enumeration thread.
  std::shared_ptr<SPrinterShelf> m_printers;
  // The worker makes printer DCs from the cache too.
  mutable std::mutex m_devicesLock;
  std::map<CString, std::unique_ptr<SPrinterDevice>> m_devices;
  std::unique_ptr<CVXPrinterEnumDelegate> m_enumerator;
  DWORD m_stopWait = kEnumerationStopWait;
};
