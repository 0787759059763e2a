#pragma once
// What the file window tells the side panes of the database view when its
// focus or selection changes (VXFileWnd::NotifyPanes), and where it finds
// them: the database view offers its panes by id (null for a pane it has
// not made) and says whether it is shown. The panes and the view derive
// from these; each pane overrides what it receives.
//
// User-interface thread only. The file pointer a pane receives is valid
// only during the call: it points into the window's item list.
#include <vector>

#include "win32/WinTypes.h"

class CRKCatFile5;
class CWnd;
class VXFileWndFilter;

class VXFileWndPane {
 public:
  // The panes' ids in the database view.
  enum EPaneId : UINT {
    ePaneMetadata = 0x0F200201,
    ePanePreview = 0x0F200202,
    ePaneHistory = 0x0F200203,
    ePaneFilter = 0x0F200204,
    ePaneVersions = 0x0F200205,
    ePaneStacks = 0x0F200206,
    ePaneCategories = 0x0F200207,
    ePaneCategories2 = 0x0F20020A,
    ePaneMap = 0x0F200208,
    ePaneKeywords = 0x0F200209,
    ePaneChart = 0x0F2002A0,
    ePaneAttributes = 0x0F2002B0,
    ePaneHTML1 = 0x0F2002C0,
    ePaneHTML2 = 0x0F2002D0,
    ePaneHTML3 = 0x0F2002D1,
    ePaneHTML4 = 0x0F2002D2,
  };

  virtual ~VXFileWndPane() = default;
  // The selected files' ids in display order and the focused file (null:
  // none); extra is the history pane's.
  virtual void SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) {
    (void)selected, (void)file, (void)extra;
  }
  // The focused file alone (versions 0, stacks 200, preview 0).
  virtual void SetFile(const CRKCatFile5* file, int value) { (void)file, (void)value; }
  // The preview pane: its player is hidden and its preload list empty.
  virtual bool WantsPreloadList() { return false; }
  virtual void SetPreloadList(const std::vector<UINT>& fileIds) { (void)fileIds; }
  // The filter pane: its docking pane is open and selected; then its refresh.
  virtual bool IsOpenAndSelected() { return false; }
  virtual void Refresh() {}
  // The filter pane: its panel is on with a filter of at least one
  // condition; that filter's query needs the unfiltered set; the panel's
  // window (the caption bar's icon switches the filter off through it).
  virtual bool HasActiveFilter() { return false; }
  virtual bool FilterNeedsFullSet() { return false; }
  virtual CWnd* GetFilterPanelWnd() { return nullptr; }
  // The filter pane: its panel's filter, null while it has none.
  virtual VXFileWndFilter* GetFilter() { return nullptr; }
};

class VXFileWndDatabaseView {
 public:
  virtual ~VXFileWndDatabaseView() = default;
  // The main frame shows the database view.
  virtual bool IsDatabaseViewShown() = 0;
  virtual VXFileWndPane* GetPane(UINT paneId) = 0;
};
