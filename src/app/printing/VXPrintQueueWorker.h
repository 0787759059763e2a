#pragma once
// The print queue's worker thread and the engine its jobs render with
// (VXPrintQueueJobs.cpp, VXPrintQueueOutput.cpp); only the queue's own
// sources include this file.
#include <memory>
#include <vector>

#include "base/VXDelegate.h"
#include "src/app/printing/VXPrintEngine.h"
#include "win32/AfxMt.h"

class VXPIP;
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
  // ---- page image files (VXPrintQueueFiles.cpp): each false ends the job
  bool WritePage(VXPrintEngine& engine, SPrintJob& job, VXPIP& image, std::vector<CString>& cleaned);
  bool PrepareOutputFolder(VXPrintEngine& engine, SPrintJob& job, CString& folder, std::vector<CString>& cleaned);
  // The page's file, taken by an exclusive create under a unique name.
  bool TakeOutputFile(VXPrintEngine& engine, SPrintJob& job, const CString& folder, CString& path);
  void ApplyImageOptions(const VXPERenderContext& target, VXPIP& image);

 public:
  // Empties the folder (files to the trash, then its sub-folders); refused,
  // logged and false for a folder RKOutputFolderRefusal names a reason for
  // (a drive's root, the home folder or one of its named folders or a
  // folder above them, one that holds catalogued folders).
  bool CleanFolder(const CString& folder);
  // The folder the target names, expanded: false when it climbs above the
  // folder as typed (a ".." from a variable).
  static bool ExpandedFolderStaysInside(const CString& typed, const CString& expanded);
  // Characters a Windows name cannot hold, and a ".." name, made "_".
  static CString SafeFileName(const CString& name);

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
