#pragma once
// The ordered render operations of an image window, applied by phase and
// complexity, with their stream form. The pipeline owns its operations.
//
// Abort may come from another thread while Apply runs: it only sets a flag
// that Apply checks before each operation, so the running one ends first.
// Every other access is serialised by the caller.
#include <atomic>
#include <vector>

#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"

class CRKFile;
class VXPIP;

class VXPIF_API VXRenderPipeline {
 public:
  typedef VXRenderPipelineOperation::EPhaseType EPhaseType;
  typedef std::vector<VXRenderPipelineOperation*> VXOperations;

  VXRenderPipeline();
  VXRenderPipeline(const VXRenderPipeline& other);
  VXRenderPipeline& operator=(const VXRenderPipeline& other);
  virtual ~VXRenderPipeline();

  // adopt: the pipeline takes the operation; else it keeps a clone.
  void Append(VXRenderPipelineOperation* operation, bool adopt);
  // The enabled operations whose phase meets the mask and whose complexity
  // is within the limit, in order. False when one failed or threw, or when
  // an abort stopped the run.
  bool Apply(VXPIP* image, EPhaseType phaseMask, int complexityLimit);
  void Abort() { m_bAborted.store(true); }
  bool IsAborted() const { return m_bAborted.load(); }
  void Clear() { ClearPipeline(); }
  // Out of the list, not deleted; null when absent.
  VXRenderPipelineOperation* Detach(VXRenderPipelineOperation* operation);
  // Out of the list and deleted; nothing when absent.
  void Remove(VXRenderPipelineOperation* operation);
  // The first operation of the id, enabled or not.
  VXRenderPipelineOperation* GetOperation(int id);
  bool GetOperation(int id, VXOperations& out);
  bool HasOperation() const;
  bool HasOperationOfType(EPhaseType phase) const;
  // The latest change among the enabled operations of the phase, not before
  // 1 January 2007; false when there is none.
  bool GetMostRecentUpdateTimeStamp(EPhaseType phase, COleDateTime& out) const;
  VXOperations& Operations() { return m_Operations; }
  const VXOperations& Operations() const { return m_Operations; }

  virtual bool Store(CRKFile* file);
  // Replaces the list; a record that cannot be read ends the load with false
  // and keeps the operations read before it.
  virtual bool Load(CRKFile* file);

 protected:
  void ClearPipeline();
  VXOperations::iterator Find(VXRenderPipelineOperation* operation);
  // A new default operation of the class registered for the id, or null.
  static VXRenderPipelineOperation* CreateInstance(int id);

  VXOperations m_Operations;
  std::atomic<bool> m_bAborted;
};

// While it lives, every pipeline of the process counts the operations it
// applies, by operation id (one counter at a time).
class VXPIF_API VXRenderPipelineRunsForTesting {
 public:
  VXRenderPipelineRunsForTesting();
  ~VXRenderPipelineRunsForTesting();
  VXRenderPipelineRunsForTesting(const VXRenderPipelineRunsForTesting&) = delete;
  VXRenderPipelineRunsForTesting& operator=(const VXRenderPipelineRunsForTesting&) = delete;

  // How often the operations of the id ran since the counter began or was cleared.
  int Runs(int id) const;
  void Clear();
};
