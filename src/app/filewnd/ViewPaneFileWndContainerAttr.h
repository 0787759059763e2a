#pragma once
// CViewPaneFileWndContainerAttr: the attributes side pane (0xF2002B0)
// around the attribute grid. The grid keeps the user's edits until it is
// told to store them: when the pane is closed, deactivated, expanding, or
// focused with an update pending. Timer 1 fills a grid that has no files
// (1000 ms after creation, 250 ms after showing or expanding).
//
// GUI thread only. Nothing here fails.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "win32/WinString.h"

class CViewPaneFileWndContainerAttr : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneAttributes;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_ATTR";
  // The grid's layout key in the workspace.
  static constexpr const char16_t* kLayoutKey = u"attr.layout";
  static constexpr UINT kCreatedDelay = 1000, kShownDelay = 250;

  CViewPaneFileWndContainerAttr();
  // The grid's per-workspace settings key (workspace index 0), which the
  // grid is made with.
  static CString LayoutKey();

  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void Reload() override { RedrawNow(); }
  void StoreLayout() override;
  int OnAppEvent(const SAppEvent& event) override;

 protected:
  void OnFocusPending() override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // Marks the grid inactive and has it store its edits.
  void StoreEdits();
  // The container's files when they differ from the grid's.
  void PassIfChanged();
};
