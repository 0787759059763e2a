// CGroupWnd: the marks of its pages, their commit as category tasks and
// the recent files. The window, pages and events are in GroupWnd.cpp.
#include <algorithm>
#include <memory>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndBase.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Converts before clearing, so each mark is handed out once and the set is empty for the next
// round.
std::vector<UINT> GroupWndMarksTake(CBitVector& pending) {
  std::vector<UINT> ids;
  pending.Convert(ids);
  pending.Clear();
  return ids;
}

template <typename Exists>
std::vector<UINT> GroupWndMarksKept(const std::vector<UINT>& ids, Exists exists) {
  std::vector<UINT> kept;
  std::copy_if(ids.begin(), ids.end(), std::back_inserter(kept), exists);
  return kept;
}

void GroupWndMarksLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, CGroupWnd::kLogSource);
}

}  // namespace

// Commits before m_files is replaced, because pending marks belong to the files shown until now;
// after the swap they would land on the new files.
void CGroupWnd::SetFiles(const std::vector<UINT>& files, UINT nFocusedFile) {
  CommitAssignments();
  m_files = files;
  m_nFocusedFile = nFocusedFile;
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerRefresh, kRefreshDelay, nullptr);
}

// The last mark of a category wins: assigning 7 and then removing 7 leaves 7 in m_pendingRemove
// alone. Time and delay are shared by all pending marks, so each call restarts the wait, and an
// immediate mark takes earlier delayed ones along with it.
void CGroupWnd::MarkCategory(UINT nCategoryId, bool bAssign, bool bImmediate) {
  CBitVector& marked = bAssign ? m_pendingAssign : m_pendingRemove;
  CBitVector& cleared = bAssign ? m_pendingRemove : m_pendingAssign;
  marked.Set(nCategoryId);
  // An id at or past Size() has no bit in the other set, so there is nothing to take back.
  if (nCategoryId < cleared.Size()) cleared.Clear(nCategoryId);
  m_nLastChange = ::GetTickCount64();
  m_nCommitDelay = bImmediate ? 0 : kCommitDelay;
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerCommit, bImmediate ? kImmediatePoll : kCommitPoll, nullptr);
}

void CGroupWnd::OnCommitTimer() {
  // Unsigned: a tick count read before the mark still counts as "not yet".
  if (::GetTickCount64() - m_nLastChange <= m_nCommitDelay) return;
  ::KillTimer(m_hWnd, kTimerCommit);
  CommitAssignments();
}

// Both sets are emptied before the engine is checked, so without an engine or with a read-only one
// the marks are dropped, not kept for later. The recent files are recorded in either case.
void CGroupWnd::CommitAssignments() {
  std::vector<UINT> assign = GroupWndMarksTake(m_pendingAssign);
  std::vector<UINT> remove = GroupWndMarksTake(m_pendingRemove);
  const COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (engine && !engine->IsReadOnly()) {
    // A category or file removed during the quiet period is no longer the catalogue's.
    const std::vector<UINT> files = GroupWndMarksKept(m_files, [&](UINT id) { return engine->FileExists(id); });
    const auto isGroup = [&](UINT id) { return engine->GroupExists(id); };
    if (!files.empty()) {
      CommitTask(true, GroupWndMarksKept(assign, isGroup), files);
      CommitTask(false, GroupWndMarksKept(remove, isGroup), files);
    }
  }
  RecordRecentFiles(m_files);
}

// The unique_ptr owns the task until it is released to the manager; with no manager it is deleted
// on return. A failed run is logged and the task is handed over all the same.
void CGroupWnd::CommitTask(bool bAssign, std::vector<UINT> categories, const std::vector<UINT>& files) {
  if (categories.empty()) return;
  const COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const bool done = bAssign ? task->Assign(categories, files, nullptr, EventSource())
                            : task->UnAssign(categories, files, EventSource());
  if (!done) GroupWndMarksLog(bAssign ? u"Assigning the marked categories failed" : u"Removing the marked categories failed", __LINE__);
  // The manager keeps what can be undone and drops the rest.
  if (tasks) tasks->Add(task.release());
}

// Puts the given files first, then the earlier ones not among them, and cuts the tail. With a
// limit of 4, files 8, 5 and a list of 5, 3, 2, 1 give 8, 5, 3, 2.
void CGroupWnd::RecordRecentFiles(const std::vector<UINT>& files) {
  std::vector<UINT> recent;
  recent.reserve(files.size() + m_recentFiles.size());
  recent.insert(recent.end(), files.begin(), files.end());
  for (UINT id : m_recentFiles)
    if (std::find(files.begin(), files.end(), id) == files.end()) recent.push_back(id);
  // A negative setting counts as 0 and empties the list; cast to size_t unclamped it would become
  // a huge limit that cuts nothing.
  const int limit = std::max(0, m_properties.GetInt(CProperties::ePropRecentFiles));
  if (recent.size() > static_cast<size_t>(limit)) recent.resize(static_cast<size_t>(limit));
  m_recentFiles = std::move(recent);
  // Pages are told after the member is replaced, since they read the list back from the panel.
  for (CGroupWndBase* page : Pages()) page->OnRecentFilesChanged();
}

// One bit per id, so a file listed twice counts once when CategoryEntry compares totals.
CBitVector CGroupWnd::ExistingFiles(const CRKEngine5& engine) const {
  CBitVector files;
  for (UINT id : m_files)
    if (engine.FileExists(id)) files.Set(id);
  return files;
}

// A failed calculation gives 0, which callers cannot tell from a category that none of the files
// carry.
UINT CGroupWnd::CountCarrying(CRKEngine5& engine, CRKGroup5& group, const CBitVector& files) {
  std::shared_ptr<const CBitVector> carrying;
  if (group.Calculate(engine.Catalog(), carrying) != CRKGroup5::eResultSuccess) return 0;
  return carrying->CountAnd(files);
}

// File ids are one database's: the list lives in that database's store.
void CGroupWnd::ReadRecentFiles() {
  // Emptied first so that ids of a previously open database do not linger when the read brings
  // none.
  m_recentFiles.clear();
  VXSettingsStore::DBIDInstance()->GetOidVectorU(kKeyRecentFiles, m_recentFiles);
}

void CGroupWnd::WriteRecentFiles() { VXSettingsStore::DBIDInstance()->SetOidVectorU(kKeyRecentFiles, m_recentFiles); }
