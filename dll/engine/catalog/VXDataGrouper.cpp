#include "engine/catalog/VXDataGrouper.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/VXDataGrouperGroupDelegate.h"
#include "win32/Afx.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

VXDataGrouper::VXDataGrouper(CRKEngine5* engine) : m_pEngine(engine) {}

VXDataGrouper::~VXDataGrouper() = default;

CTZLLogfile* VXDataGrouper::Log() const { return m_pEngine ? m_pEngine->Log() : nullptr; }

bool VXDataGrouper::Callback(ECallbackMsg msg, UINT a, LONG b) {
  if (!m_pCallback) return true;
  // A callback that throws counts as one that lets the work go on.
  bool threw = true;
  bool answer = true;
  rk::GuardedStep(Log(), __LINE__, [&] {
    answer = m_pCallback(msg, m_nUserValue, a, b);
    threw = false;
    return true;
  });
  return threw || answer;
}

namespace {

// The level workers end (stopped when they still run) before they are
// deleted, whichever way Execute leaves.
void DataGrouperStopWorkers(std::vector<std::unique_ptr<VXDataGrouperGroupDelegate>>& workers) {
  for (auto& worker : workers) {
    worker->KillAndWait(INFINITE);
    worker->WaitForThreadEnd(INFINITE);
  }
  workers.clear();
}

// Starts the worker below normal priority; false when no thread could run it.
bool DataGrouperStart(VXDataGrouperGroupDelegate& worker) {
  return worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL) != nullptr;
}

void DataGrouperWait(VXDataGrouperGroupDelegate& worker) {
  worker.AsynchResult().Wait(INFINITE);
  worker.WaitForThreadEnd(INFINITE);
}

}  // namespace

void VXDataGrouper::RunSequential(WorkerList& workers, bool onlyWithoutTransaction) {
  for (auto& worker : workers) {
    if (Canceled()) break;
    if (onlyWithoutTransaction && !worker->NoTransaction()) continue;
    if (DataGrouperStart(*worker)) DataGrouperWait(*worker);
  }
}

void VXDataGrouper::RunParallel(WorkerList& workers) {
  std::vector<VXDataGrouperGroupDelegate*> started;
  for (auto& worker : workers)
    if (DataGrouperStart(*worker)) started.push_back(worker.get());
  for (VXDataGrouperGroupDelegate* worker : started) DataGrouperWait(*worker);
}

bool VXDataGrouper::Execute(PFNCALLBACK callback, ULONG_PTR userValue, const std::vector<UINT>* scope) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouper::Execute", __LINE__, RK_SOURCE_FILE);
  m_bCanceled.store(false);
  m_pCallback = callback;
  m_nUserValue = userValue;
  m_Scope = scope ? *scope : std::vector<UINT>();
  m_pResult.reset();
  m_nLastCallback.store(GetTickCount64());
  WorkerList workers;
  const bool success = rk::GuardedStep(Log(), __LINE__, [&]() -> bool {
    auto stop = plat::MakeScopeExit([&workers] { DataGrouperStopWorkers(workers); });
    size_t enabled = 0;
    for (const SLevel& level : m_Data.levels)
      if (level.IsEnabled()) ++enabled;
    if (enabled == 0) return true;
    m_nNextGroupID.store(0);
    for (size_t i = 0; i < m_Data.levels.size(); ++i)
      if (m_Data.levels[i].IsEnabled())
        workers.push_back(
            std::make_unique<VXDataGrouperGroupDelegate>(this, m_Data.levels[i], static_cast<int>(i), m_Scope));

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    if (workers.size() == 1 || info.dwNumberOfProcessors < workers.size() / 2) {
      RunSequential(workers, false);
    } else {
      RunParallel(workers);
      // Workers that could not open their transaction beside the others
      // get one more chance each, alone.
      const bool anyWithout = std::any_of(workers.begin(), workers.end(), [](const auto& w) { return w->NoTransaction(); });
      if (!Canceled() && anyWithout) RunSequential(workers, true);
    }
    const bool computed =
        !Canceled() && std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->Succeeded(); });
    return computed && BuildResult(workers);
  });
  if (!success) m_pResult.reset();
  Callback(eMsgDone, success ? 1 : 0, 0);
  return success;
}

bool VXDataGrouper::BuildResult(const WorkerList& workers) {
  auto fresh = [&workers] {
    return std::unique_ptr<VXDataGrouperGroup>(static_cast<VXDataGrouperGroup*>(workers.front()->Root().Clone()));
  };
  m_pResult = fresh();
  for (size_t i = 1; i < workers.size(); ++i) Merge(m_pResult, workers[i]->Root());

  const SLevel& first = m_Data.levels.front();
  if (!(first.flags & SLevel::eOther)) return true;
  CBitVector all;
  const DWORD read = first.fileext.empty() ? m_pEngine->GetFiles(all)
                                           : m_pEngine->Catalog().GetFilesForExt(first.fileext, all);
  if (read != CRKCatalog::eResultSuccess) return false;
  if (!first.catpattern.empty()) {
    CBitVector inGroups;
    if (!FindFilesForGroupRegExp(first.catpattern, inGroups, true)) return false;
    all &= inGroups;
  }
  // With a scope only its files were computed: the others are not files
  // without a value.
  if (!m_Scope.empty()) all &= CBitVector(m_Scope);
  // The files with a value on the first computed level; the merged tree
  // has let go of those no later level placed, and they have a value.
  CBitVector other(all);
  CBitVector covered;
  workers.front()->Root().Calculate(covered, false);
  rk::SubtractFiles(other, covered);
  if (other.IsEmpty()) return true;
  m_pResult = fresh();
  auto node = std::make_unique<VXDataGrouperGroup>(NextGroupID(), first.othername, 0, VXDataGrouperGroup::eFlagOther);
  node->Files() = other;
  m_pResult->AddChild(node.release(), true);
  for (size_t i = 1; i < workers.size(); ++i) Merge(m_pResult, workers[i]->Root());
  return true;
}

bool VXDataGrouper::FindFilesForGroupRegExp(const std::vector<CString>& patterns, CBitVector& files, bool flag) {
  files.Clear();
  if (!m_pEngine) return patterns.empty();
  bool found = true;
  for (const CString& pattern : patterns) {
    CBitVector set;
    // A pattern that cannot be searched limits the level to no files at
    // all, which would read as values that vanished: the search fails.
    if (m_pEngine->Catalog().RegExGroup(pattern, set, 0, 0, !flag) != CRKCatalog::eResultSuccess) {
      found = false;
      continue;
    }
    files |= set;
  }
  return found;
}
