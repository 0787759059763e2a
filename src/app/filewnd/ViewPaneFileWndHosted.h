#pragma once
// CViewPaneFileWndHosted: what a side pane asks of the window it hosts (the
// attribute grid, the chart, the map, the category panel, the HTML template
// panel). Those windows come with their own subsystems and
// take this shape; each pane uses the part that fits its window, and every
// operation does nothing (or answers empty) until a window overrides it.
//
// The panes make their window through one maker by pane id, which answers
// null while no window of that kind exists; the pane then keeps its slot
// empty and says so in the log once. The process starts with the maker of
// the windows built so far (the chart's); tests set a maker of their own.
//
// GUI thread only. Nothing here throws.
#include <functional>
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/WinString.h"

class VXFileWndContainerBase;
struct SAppEvent;

class CViewPaneFileWndHosted : public CWnd {
 public:
  // The window for a pane id and its instance number (1 to 4 for the HTML
  // panes), or null.
  typedef std::function<std::unique_ptr<CViewPaneFileWndHosted>(UINT nPaneID, int nInstance)> Maker;

  // Replaces the process's maker (null: no window for any pane) and answers
  // the one it replaced.
  static Maker SetMaker(Maker maker);
  static std::unique_ptr<CViewPaneFileWndHosted> Make(UINT nPaneID, int nInstance);

  // ---- the files shown
  virtual void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) { (void)fileIds, (void)nFocusFileId; }
  virtual std::vector<UINT> GetFileIds() const { return {}; }
  virtual UINT GetFocusFileId() const { return 0; }
  // The pane is (not) the one the user works in.
  virtual void SetActive(bool bActive) { (void)bActive; }
  virtual void StoreLayout() {}
  virtual int OnAppEvent(const SAppEvent& event) {
    (void)event;
    return 0;
  }

  // ---- the attribute grid: load the files set, store the user's edits
  virtual void Load() {}
  virtual void StoreEdits() {}
  // ---- the chart: stop its counting worker and wait for it
  virtual void KillAndWait() {}
  // ---- the map: hold the layout while the pane is dragged (20, 21)
  virtual void SetLayoutHold(bool bHold) { (void)bHold; }
  // ---- the category panel: commit pending assignments; the focus of the
  // files before (kept as the last focus); reload after a delay
  virtual void CommitAssignments() {}
  virtual void SetLastFocusFileId(UINT nFileId) { (void)nFileId; }
  virtual void ReloadAfter(UINT nElapse) { (void)nElapse; }
  // ---- the HTML panel: the container it reads, the pane that owns it
  virtual void SetFileWndContainer(VXFileWndContainerBase* pContainer) { (void)pContainer; }
  virtual void SetOwnerPane(CWnd* pPane) { (void)pPane; }
};
