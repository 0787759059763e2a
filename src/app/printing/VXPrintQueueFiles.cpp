// VXPrintQueue: a job's pages written as image files, one a page (see
// VXPrintQueue.h).
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintQueueWorker.h"

// Page image files are not written yet: such a job fails (status 4), it is
// never reported as written.
bool CPQDelegate::ProcessFile(VXPrintEngine& engine, SPrintJob& job) {
  (void)engine;
  (void)job;
  if (m_queue->m_log)
    m_queue->m_log->AddError(u"PrintQueue: Page image files cannot be written yet.", __LINE__, RK_SOURCE_FILE);
  return false;
}
