#pragma once
// VXFileWndContainerBase: what the file window asks of the container that
// owns it. The container of the database view derives from it; a test
// hosts the window in one of its own. The container outlives its window.
//
// User-interface thread only. Nothing here throws.
#include <vector>

#include "win32/WinTypes.h"

class CBitVector;
class VXFileWndDatabaseView;

class VXFileWndContainerBase {
 public:
  virtual ~VXFileWndContainerBase() = default;
  // The user's pause: locks the container and its side panes.
  virtual void SetLocked(bool locked) = 0;
  virtual bool IsLocked() const = 0;
  // The owning view client loads the window again and hands it its set.
  virtual void ReloadFileWnd(bool keepState) = 0;
  // The database view whose panes follow the window; null when none.
  virtual VXFileWndDatabaseView* GetDatabaseView() = 0;
  // What the side panes read: the selected files' ids in display order
  // (with bAddFocused the focused file joins them) and the focused file's
  // id; a container without a file window answers none.
  virtual void GetSelectedFileIds(std::vector<UINT>& fileIds, bool bAddFocused) {
    (void)bAddFocused;
    fileIds.clear();
  }
  virtual UINT GetFocusedFileId() { return 0; }
  // Adds the files of the shown group, hidden ones too (what the filter
  // panel filters); a container without a file window adds none.
  virtual void GetGroupFiles(CBitVector& files) { (void)files; }
  // The files to the viewer at the focused one, with the sort context (the
  // sort store id and the focused group's key object, or null); a
  // container without a viewer drops them.
  virtual void OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                            int nActivation) {
    (void)fileIds, (void)nFocusFileId, (void)pSortContext, (void)nActivation;
  }
  // The slide show over the files from the start file; a container
  // without one drops them.
  virtual void RunSlideShow(const std::vector<UINT>& fileIds, UINT nStartFileId, int nOption) {
    (void)fileIds, (void)nStartFileId, (void)nOption;
  }
};
