// VXPrintQueue: one job's processing on the worker thread: the template
// read back from its copy, laid out, output to the printer or to page image
// files, and the printed files recorded in their history (see
// VXPrintQueue.h; the page image files are in VXPrintQueueFiles.cpp).
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintQueueWorker.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "win32/ScopeExit.h"

namespace {

constexpr int kQueueOutputTrackLevel = 10;
constexpr int kQueueOutputInfoLevel = 5;

}  // namespace

// The base engine starts without a template; ProcessJob must call LoadTemplate before
// CreateLayout.
VXPQPMEngine::VXPQPMEngine(VXPrintQueue* queue, UINT jobId, int target, CTZLLogfile* log)
    : VXPrintEngine(log, nullptr), m_queue(queue), m_jobId(jobId), m_target(target) {}

// The page at hand is not counted in PagesRendered yet, hence the 1 added: with two pages done it
// reports 3.
void VXPQPMEngine::OnRenderPage(VXPERenderContext* context) {
  if (m_queue->m_pageHook) m_queue->m_pageHook(static_cast<UINT>(context->PagesRendered) + 1);
  // Stop clears this flag from another thread. Aborted tells the render to end, and m_cancelled
  // lets ProcessJob tell a cancelled job from a failed one.
  if (!m_queue->m_running) {
    context->Aborted = true;
    m_cancelled = true;
    return;
  }
  // For image files the page is reported by WritePage, once its file is saved.
  if (m_target != VXPERenderContext::eTargetPrinter) return;
  const UINT current = static_cast<UINT>(context->PagesRendered) + 1;
  m_queue->m_currentPage = current;
  auto record = std::make_unique<SPrintQueueMsg>();
  record->JobId = m_jobId;
  record->Value1 = current;
  record->Value2 = static_cast<UINT>(GetPages().size());
  m_queue->PostStatus(VXPrintQueue::eEventPage, std::move(record));
}

// Loads the copy, lays it out, announces the job, outputs it and settles the status. Exceptions
// end here as eJobException, so one bad job does not end the worker's loop.
bool CPQDelegate::ProcessJob(SPrintJob& job) {
  CTZLLogfile* log = m_queue->m_log;
  CTZLogfileMethodTracker track(log, kQueueOutputTrackLevel, u"CPQDelegate::ProcessJob", __LINE__, RK_SOURCE_FILE);
  // The copy is the job's alone: it goes with the job, whatever happens.
  auto removeTemp = plat::MakeScopeExit([&] {
    if (VXFileSystem::FileExistsStatic(job.TempFile)) VXFileSystem::DeleteFileW(job.TempFile, false);
  });
  try {
    auto document = std::make_shared<VXPrintTemplateDocument>();
    VXPrintTemplateLoader loader(log);
    if (!loader.LoadTemplate(job.TempFile, document)) {
      if (log) log->AddError(CString(u"PrintQueue: Failed to load template from ") + job.TempFile, __LINE__,
                             RK_SOURCE_FILE);
      job.Status = VXPrintQueue::eJobTemplateUnreadable;
      job.StatusText = job.TemplateName;
      return false;
    }
    // Declared before the engine, so on leaving, the engine is destroyed first and the document it
    // uses is reset after it.
    auto resetDocument = plat::MakeScopeExit([&] { document->Reset(); });
    VXPQPMEngine engine(m_queue, job.Id, job.Target->Target, log);
    engine.LoadTemplate(document);
    m_queue->m_currentPage = 1;
    if (!engine.CreateLayout(job.Source, false)) {
      job.Status = VXPrintQueue::eJobLayoutFailed;
      if (log) log->AddError(u"PrintQueue: Failed to create page layout.", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    const UINT pages = static_cast<UINT>(engine.GetPages().size());
    const VXPERenderContext& target = *job.Target;
    UINT count = pages;
    // Both ends count: pages 3 to 5 give 5 - 3 + 1 = 3. Without a proper range the count stays
    // that of the layout.
    if (target.PageFrom != 0 && target.PageTo >= target.PageFrom) count = target.PageTo - target.PageFrom + 1;
    m_queue->m_pageCount = count;
    if (log) log->AddFormat(u"PrintQueue: Printing %lu pages.", kQueueOutputInfoLevel, __LINE__, RK_SOURCE_FILE, DWORD(count));
    auto begins = std::make_unique<SPrintQueueMsg>();
    begins->JobId = job.Id;
    // The begin message carries the layout's full page count, while m_pageCount holds the count
    // for the chosen range.
    begins->Value1 = pages;
    begins->Text = job.TemplateName;
    m_queue->PostStatus(VXPrintQueue::eEventJobBegins, std::move(begins));
    const bool toFiles = target.Target == VXPERenderContext::eTargetImageFiles;
    bool output = toFiles ? ProcessFile(engine, job) : ProcessPrinter(engine, job);
    // Asked before the plain failure case, as a cancelled render may also return false and would
    // otherwise be reported as a page or printer failure. A more exact status set earlier, such as
    // a failed save, is kept.
    if (engine.Cancelled()) {
      output = false;
      if (job.Status == VXPrintQueue::eJobSucceeded) {
        job.Status = VXPrintQueue::eJobCancelled;
        if (log) log->AddFormat(u"PrintQueue: Job %lu cancelled.", 1, __LINE__, RK_SOURCE_FILE, DWORD(job.Id));
      }
    } else if (!output && job.Status == VXPrintQueue::eJobSucceeded) {
      // A job that did not arrive whole is never reported as a success.
      job.Status = toFiles ? VXPrintQueue::eJobPageRenderFailed : VXPrintQueue::eJobPrinterFailed;
    }
    // Only output that came through whole is recorded; a cancelled or failed job leaves no event,
    // even for pages already out.
    if (output) RecordPrintedFiles(engine);
    return output;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    job.Status = VXPrintQueue::eJobException;
    return false;
  }
}

bool CPQDelegate::ProcessPrinter(VXPrintEngine& engine, SPrintJob& job) {
  CTZLLogfile* log = m_queue->m_log;
  CTZLogfileMethodTracker track(log, kQueueOutputTrackLevel, u"CPQDelegate::ProcessPrinter", __LINE__, RK_SOURCE_FILE);
  VXPERenderContext& target = *job.Target;
  // A DC already in the target is used as it is; one is created only when there is none.
  if (!target.DC && !target.CreatePrinterDC()) {
    if (log) log->AddError(u"PrintQueue: Failed to create printer device context.", __LINE__, RK_SOURCE_FILE);
    job.Status = VXPrintQueue::eJobPrinterFailed;
    return false;
  }
  return engine.Render(&target);
}

// One 'printed' event for every file the job's pages showed, in the
// catalogue the program has open.
void CPQDelegate::RecordPrintedFiles(const VXPrintEngine& engine) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* catalogue = app ? app->GetEngine() : nullptr;
  // With no application, no open catalogue or no history there is nowhere to record, and the print
  // job still counts as done.
  CRKFileHistory* history = catalogue && catalogue->IsOpen() ? catalogue->FileHistory() : nullptr;
  if (!history) return;
  const CBitVector& used = engine.GetUsedFiles();
  // The bit's index is the file's id. Counting starts at 1, so bit 0 is never taken for a file,
  // and an empty vector gives no events. A file shown on several pages has one bit and so gets one
  // event.
  for (UINT id = 1; id < used.Size(); ++id) {
    if (!used.Test(id)) continue;
    CRKFileHistoryEvent event(id, CRKFileHistoryEvent::ePrinted);
    history->AppendHistory(&event, false);
  }
}
