#pragma once
// The print queue's worker thread and the engine its jobs render with
// (VXPrintQueueJobs.cpp, VXPrintQueueOutput.cpp); only the queue's own
// sources include this file.
#include <memory>

#include "base/VXDelegate.h"
#include "src/app/printing/VXPrintEngine.h"
#include "win32/AfxMt.h"

class VXPrintQueue;
struct SPrintJob;

// One thread for the queue's life between Start and Stop: it waits for the
// new-job event (or its kill event) and then runs the pending jobs in turn
// while the queue is running.
class CPQDelegate : public VXDelegate {
 public:
  explicit CPQDelegate(VXPrintQueue* queue);
  DWORD Invoke() override;
  // Set whenever there may be work.
  CEvent& NewJobEvent() { return m_newJob; }

 private:
  void RunPendingJobs();
  bool ProcessJob(SPrintJob& job);
  bool ProcessPrinter(VXPrintEngine& engine, SPrintJob& job);
  bool ProcessFile(VXPrintEngine& engine, SPrintJob& job);
  void RecordPrintedFiles(const VXPrintEngine& engine);

  VXPrintQueue* m_queue;
  CEvent m_newJob{FALSE, TRUE};
};

// A job's engine: it cancels the render at the next page once the queue
// stops, and reports each printer page.
class VXPQPMEngine : public VXPrintEngine {
 public:
  VXPQPMEngine(VXPrintQueue* queue, UINT jobId, int target, CTZLLogfile* log);
  void OnRenderPage(VXPERenderContext* context) override;
  // Whether OnRenderPage cancelled the render.
  bool Cancelled() const { return m_cancelled; }

 private:
  VXPrintQueue* m_queue;
  UINT m_jobId;
  int m_target;
  bool m_cancelled = false;
};
