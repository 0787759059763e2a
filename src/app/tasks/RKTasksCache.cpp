// CRKTaskCache (RKTasksCache.h): purging and rebuilding cached images.
#include "src/app/tasks/RKTasksCache.h"

#include <utility>

#include "base/BitVector.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tasks/RKTaskIds.h"

// Removes the cached images of a list of files and, unless only a purge is wanted, queues the same
// list for rebuilding. The folder and drive operations first turn their input into file ids and
// then hand over to PurgeRebuildFiles, which opens the progress dialog and calls PurgeRebuild for
// the real work. Each public operation runs inside this macro, so a folder purge is a run within a
// run and passes the inner result outwards.
#define TASKCACHE_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskCache::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// The union of the folders' files in ascending order.
std::vector<UINT> TaskCacheFolderFiles(CRKEngine5& engine, const std::vector<UINT>& folderIds, bool recursive) {
  // One bit per file id keeps a file that several folders deliver from being listed twice. A
  // folder whose files cannot be read adds nothing, and the others still count.
  CBitVector all;
  for (UINT folder : folderIds) {
    CBitVector files;
    if (engine.GetFolderFiles(folder, files, recursive) == rk::kEngineSuccess) all |= files;
  }
  std::vector<UINT> ids;
  all.Convert(ids);
  return ids;
}

}  // namespace

void CRKTaskCache::SProgressCloser::operator()(CRKProgressDialog* pDialog) const {
  // The window has to go before its C++ object does; a dialog that never got a window is just
  // deleted.
  if (pDialog && pDialog->GetSafeHwnd()) pDialog->DestroyWindow();
  delete pDialog;
}

CRKTaskCache::CRKTaskCache(bool bInteractive) : CRKTaskBase(rktask::kIdCache, u"VXR_TASKMAN_RELATIONS", bInteractive) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskCache::~CRKTaskCache() = default;

void CRKTaskCache::OpenProgress(CWnd* pParent) {
  if (!m_bInteractive) return;
  // The dialog stays in this local until its window exists, so a failed CreateModeless frees it on
  // return and m_pProgress is left untouched.
  std::unique_ptr<CRKProgressDialog, SProgressCloser> dialog(new CRKProgressDialog(pParent, true));
  dialog->EnableEstimate(true);
  dialog->SetPos(0);
  dialog->SetMainInstructionId(u"VXR_CACHEMANMAGER_PURGEREBUILD_DIALOG_HEADLINE");
  if (dialog->CreateModeless()) m_pProgress = std::move(dialog);
}

void CRKTaskCache::CloseProgress() { m_pProgress.reset(); }

bool CRKTaskCache::PurgeRebuild(const std::vector<UINT>& fileIds, DWORD dwFlags) {
  CRKCacheManager* cache = m_pEngine ? m_pEngine->CacheManager() : nullptr;
  if (!cache) return false;
  const CRKBusyScope busy = Busy();
  // The images go first, so a queue failure below returns false with the images already removed.
  cache->RemoveCacheImage(fileIds);
  if (dwFlags & eFlagPurgeOnly) return true;
  const DWORD queueFlags = (dwFlags & eFlagFullRebuild) ? kQueueFlagFullRebuild : kQueueFlagRebuild;
  if (m_pEngine->UpdateQueue().AddEntries(fileIds, CRKEngineUpdateQueue::eCore, queueFlags, 0, nullptr) !=
      rk::kEngineSuccess)
    return false;
  // Reached only once the queue has accepted the files, so none is marked pending without a queue
  // entry.
  m_pEngine->SetFilePending(fileIds, false);
  return true;
}

// The dialog stays up until the caller deletes the task, unless the purge
// ended in an exception.
bool CRKTaskCache::PurgeRebuildFiles(const std::vector<UINT>& fileIds, DWORD dwFlags, CWnd* pParent) {
  // The run answers false both for a failed purge and for an exception; this flag tells them
  // apart, as it stays false only when the body did not finish.
  bool bReturned = false;
  const bool ok = TASKCACHE_RUN(u"PurgeRebuildFiles", [&] {
    OpenProgress(pParent);
    const bool result = PurgeRebuild(fileIds, dwFlags);
    bReturned = true;
    return result;
  });
  if (!bReturned) CloseProgress();
  return ok;
}

bool CRKTaskCache::PurgeRebuildFolders(const std::vector<UINT>& folderIds, DWORD dwFlags, CWnd* pParent) {
  return TASKCACHE_RUN(u"PurgeRebuildFolders", [&] {
    if (!m_pEngine) return false;
    return PurgeRebuildFiles(TaskCacheFolderFiles(*m_pEngine, folderIds, (dwFlags & eFlagRecursive) != 0), dwFlags,
                             pParent);
  });
}

// Only the files directly in the top folders, whatever eFlagRecursive says:
// a drive's purge never walked below them.
bool CRKTaskCache::PurgeRebuildDriveOrMedia(LPCWSTR lpszDriveOrMedium, DWORD dwFlags, ULONG nSelector,
                                            CWnd* pParent) {
  return TASKCACHE_RUN(u"PurgeRebuildDriveOrMedia", [&] {
    if (!m_pEngine) return false;
    std::vector<UINT> folders;
    // A drive without top folders ends here as a failure, before a progress dialog opens for an
    // empty list.
    if (m_pEngine->GetTopFolders(folders, lpszDriveOrMedium, nSelector) != rk::kEngineSuccess || folders.empty())
      return false;
    return PurgeRebuildFiles(TaskCacheFolderFiles(*m_pEngine, folders, false), dwFlags, pParent);
  });
}

bool CRKTaskCache::Undo() {
  return TASKCACHE_RUN(u"Undo", [&] {
    const CRKBusyScope busy = Busy();
    return true;
  });
}
