#pragma once
// CRKTaskCache: purges the cached images (thumbnails and previews) of
// files and, unless told to purge only, queues the files for the engine's
// background update queue to build them again. The folder tree's purge
// command runs it for a set of files, folders, a drive or a medium. It is
// never undone: the command keeps it for one call and deletes it, and its
// progress dialog lives as long as the task.
//
// Error rule: every operation answers false on failure (logged, source
// RKTasksCache); an exception never leaves it. A progress dialog that
// cannot be made is dropped and the purge goes on.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CRKProgressDialog;

class CRKTaskCache : public CRKTaskBase {
 public:
  // Flags of the operations, the caller's choice in the purge message.
  enum : DWORD {
    eFlagRecursive = 0x1,   // a folder's sub-folders too
    eFlagPurgeOnly = 0x2,   // remove the cached images, queue nothing
    eFlagFullRebuild = 0x4, // queue with flag 48 in place of 16
  };
  // The update-queue flags of the rebuild (work type 3).
  static constexpr DWORD kQueueFlagRebuild = 16, kQueueFlagFullRebuild = 48;

  // A script's task (interactive false) shows no progress and no busy state.
  explicit CRKTaskCache(bool bInteractive = true);
  ~CRKTaskCache() override;

  // True when the images were removed (and the files queued and marked
  // pending unless purge only).
  bool PurgeRebuildFiles(const std::vector<UINT>& fileIds, DWORD dwFlags, CWnd* pParent);
  // The files of every folder (with sub-folders for eFlagRecursive), once each.
  bool PurgeRebuildFolders(const std::vector<UINT>& folderIds, DWORD dwFlags, CWnd* pParent);
  // The files directly in the top folders of the drive (the server part of
  // the folders' locations, any when null) on the medium the selector names
  // by its serial (any for 0). False, with nothing purged, when the
  // catalogue lists no top folder for them.
  bool PurgeRebuildDriveOrMedia(LPCWSTR lpszDriveOrMedium, DWORD dwFlags, ULONG nSelector, CWnd* pParent);
  // Nothing to take back; true.
  bool Undo() override;

  CRKProgressDialog* GetProgressDialog() const { return m_pProgress.get(); }

 private:
  void OpenProgress(CWnd* pParent);
  void CloseProgress();
  bool PurgeRebuild(const std::vector<UINT>& fileIds, DWORD dwFlags);

  struct SProgressCloser {
    void operator()(CRKProgressDialog* pDialog) const;
  };
  std::unique_ptr<CRKProgressDialog, SProgressCloser> m_pProgress;
};
