/*
 * Runs, copies and streams an ordered list of heap-allocated render operations. Apply walks the
 * list and hands the image to the enabled operations that pass its phase and complexity filters,
 * while an atomic flag carries a stop request into the loop. Store tags every record with the
 * operation's id, and Load turns that id back into an object through the factory table before the
 * object reads its own record. Apply also feeds a global, mutex-guarded run counter that counts
 * only while the testing class has it switched on.
 */
#include "imaging/VXRenderPipeline.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "base/RKFile.h"
#include "imaging/VXRPOpFilters.h"
#include "imaging/VXRPOpGeometry.h"
#include "imaging/VXRPOpTone.h"

namespace {

struct RenderPipelineFactoryRow {
  int id;
  // May give null: row 100 points at the base class, whose CreateInstance returns nullptr, so a
  // stream record with id 100 ends Load with false.
  VXRenderPipelineOperation* (*create)();
};

// Searched in this order; the first equal id wins.
const RenderPipelineFactoryRow kRenderPipelineFactory[] = {
    {100, &VXRenderPipelineOperation::CreateInstance},
    {200, &VXRPOpHSVAdjust::CreateInstance},
    {300, &VXRPOpUSM::CreateInstance},
    {400, &VXRPOpICC::CreateInstance},
    {500, &VXRPOpLevels::CreateInstance},
    {600, &VXRPOpContrast::CreateInstance},
    {700, &VXRPOpBrightness::CreateInstance},
    {800, &VXRPOpWhiteBalance::CreateInstance},
    {900, &VXRPOpRotate::CreateInstance},
    {1000, &VXRPOpClipping::CreateInstance},
    {1100, &VXRPOpMask::CreateInstance},
    {1200, &VXRPOpCrop::CreateInstance},
    {1300, &VXRPOpAutoEnhance::CreateInstance},
    {1400, &VXRPOpTint::CreateInstance},
    {1500, &VXRPOpRGBAdjust::CreateInstance},
    {1600, &VXRPOpExposure::CreateInstance},
    {1700, &VXRPOpGrayscale::CreateInstance},
    {1800, &VXRPOpNoiseRemoval::CreateInstance},
};

std::mutex g_renderPipelineRunsLock;
bool g_renderPipelineCounting = false;
std::map<int, int> g_renderPipelineRuns;

void RenderPipelineCountRun(int id) {
  std::lock_guard<std::mutex> guard(g_renderPipelineRunsLock);
  if (g_renderPipelineCounting) ++g_renderPipelineRuns[id];
}

}  // namespace

// The map and the switch are global, so a second counter object would wipe the counts of the
// first, and destroying either one stops the counting for both.
VXRenderPipelineRunsForTesting::VXRenderPipelineRunsForTesting() {
  std::lock_guard<std::mutex> guard(g_renderPipelineRunsLock);
  g_renderPipelineRuns.clear();
  g_renderPipelineCounting = true;
}

VXRenderPipelineRunsForTesting::~VXRenderPipelineRunsForTesting() {
  std::lock_guard<std::mutex> guard(g_renderPipelineRunsLock);
  g_renderPipelineCounting = false;
  g_renderPipelineRuns.clear();
}

int VXRenderPipelineRunsForTesting::Runs(int id) const {
  std::lock_guard<std::mutex> guard(g_renderPipelineRunsLock);
  auto found = g_renderPipelineRuns.find(id);
  return found == g_renderPipelineRuns.end() ? 0 : found->second;
}

void VXRenderPipelineRunsForTesting::Clear() {
  std::lock_guard<std::mutex> guard(g_renderPipelineRunsLock);
  g_renderPipelineRuns.clear();
}

VXRenderPipeline::VXRenderPipeline() : m_bAborted(false) {}

VXRenderPipeline::VXRenderPipeline(const VXRenderPipeline& other) : m_bAborted(false) { *this = other; }

VXRenderPipeline& VXRenderPipeline::operator=(const VXRenderPipeline& other) {
  // Without this test a self-assignment would delete the operations before cloning them.
  if (this == &other) return *this;
  ClearPipeline();
  for (VXRenderPipelineOperation* op : other.m_Operations) m_Operations.push_back(op->Clone());
  m_bAborted.store(false);
  return *this;
}

VXRenderPipeline::~VXRenderPipeline() { ClearPipeline(); }

void VXRenderPipeline::Append(VXRenderPipelineOperation* operation, bool adopt) {
  if (!operation) return;
  m_Operations.push_back(adopt ? operation : operation->Clone());
}

bool VXRenderPipeline::Apply(VXPIP* image, EPhaseType phaseMask, int complexityLimit) {
  // Abort counts only during a run, since a request made earlier is cleared here. After an aborted
  // run the flag stays set until the next Apply, so IsAborted can tell an abort from a failure.
  m_bAborted.store(false);
  bool result = true;
  try {
    for (VXRenderPipelineOperation* op : m_Operations) {
      if (m_bAborted.load()) return false;
      if (!op->Enabled()) continue;
      // One shared phase bit is enough, and the limit is inclusive. With mask 3 and limit 20, an
      // operation of phase 2 and complexity 20 runs (3 & 2 is 2); with limit 19 it is skipped,
      // which does not make the result false.
      if ((ULONG(phaseMask) & op->PhaseType()) != 0 && complexityLimit >= op->Complexity()) {
        RenderPipelineCountRun(op->ID());
        // A failed operation spoils the result but the later ones still run; only an exception or
        // an abort ends the loop early.
        if (!op->Apply(image)) result = false;
      }
    }
  } catch (...) {
    return false;
  }
  return result;
}

void VXRenderPipeline::ClearPipeline() {
  try {
    for (VXRenderPipelineOperation* op : m_Operations) delete op;
  } catch (...) {
  }
  m_Operations.clear();
}

VXRenderPipeline::VXOperations::iterator VXRenderPipeline::Find(VXRenderPipelineOperation* operation) {
  return std::find(m_Operations.begin(), m_Operations.end(), operation);
}

VXRenderPipelineOperation* VXRenderPipeline::Detach(VXRenderPipelineOperation* operation) {
  auto it = Find(operation);
  if (it == m_Operations.end()) return nullptr;
  m_Operations.erase(it);
  return operation;
}

// Detach gives null for an operation that is not in the list, and deleting null does nothing, so a
// foreign pointer is not touched.
void VXRenderPipeline::Remove(VXRenderPipelineOperation* operation) { delete Detach(operation); }

VXRenderPipelineOperation* VXRenderPipeline::GetOperation(int id) {
  for (VXRenderPipelineOperation* op : m_Operations)
    if (op->ID() == id) return op;
  return nullptr;
}

bool VXRenderPipeline::GetOperation(int id, VXOperations& out) {
  // The pointers placed in the result still belong to the pipeline and must not be used after it
  // is cleared.
  out.clear();
  for (VXRenderPipelineOperation* op : m_Operations)
    if (op->ID() == id) out.push_back(op);
  return !out.empty();
}

bool VXRenderPipeline::HasOperation() const {
  return std::any_of(m_Operations.begin(), m_Operations.end(),
                     [](const VXRenderPipelineOperation* op) { return op->Enabled(); });
}

bool VXRenderPipeline::HasOperationOfType(EPhaseType phase) const {
  return std::any_of(m_Operations.begin(), m_Operations.end(), [phase](const VXRenderPipelineOperation* op) {
    // All bits of the phase must be present, unlike in Apply: asking for 3 does not match an
    // operation of phase 2, because 2 & 3 is 2.
    return op->Enabled() && (op->PhaseType() & ULONG(phase)) == ULONG(phase);
  });
}

bool VXRenderPipeline::GetMostRecentUpdateTimeStamp(EPhaseType phase, COleDateTime& out) const {
  SYSTEMTIME start = {};
  start.wYear = 2007;
  start.wMonth = 1;
  start.wDay = 1;
  out = COleDateTime(start);
  bool found = false;
  for (const VXRenderPipelineOperation* op : m_Operations) {
    if (!op->Enabled() || (op->PhaseType() & ULONG(phase)) != ULONG(phase)) continue;
    found = true;
    const COleDateTime& last = op->LastUpdate();
    if (last.GetStatus() == COleDateTime::valid && out.GetStatus() == COleDateTime::valid && last > out) out = last;
  }
  return found;
}

bool VXRenderPipeline::Store(CRKFile* file) {
  if (!file) return false;
  try {
    *file << WORD(1) << static_cast<unsigned int>(m_Operations.size());
    for (VXRenderPipelineOperation* op : m_Operations) {
      *file << int(op->ID());
      if (!op->Store(file)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool VXRenderPipeline::Load(CRKFile* file) {
  // Runs before the null check, so loading from a null file also empties the list.
  ClearPipeline();
  if (!file) return false;
  try {
    WORD version = 0;
    unsigned int count = 0;
    *file >> version >> count;
    for (unsigned int i = 0; i < count; ++i) {
      int id = 0;
      *file >> id;
      std::unique_ptr<VXRenderPipelineOperation> op(CreateInstance(id));
      if (!op || !op->Load(file)) return false;
      m_Operations.push_back(op.get());
      // Ownership is given up only after push_back has succeeded; if that throws, the unique_ptr
      // still deletes the operation.
      op.release();
    }
    return true;
  } catch (...) {
    return false;
  }
}

VXRenderPipelineOperation* VXRenderPipeline::CreateInstance(int id) {
  for (const RenderPipelineFactoryRow& row : kRenderPipelineFactory)
    if (row.id == id) return row.create();
  return nullptr;
}
