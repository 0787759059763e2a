#pragma once
// CViewPaneFoldersTreeFilter: the filter sub-pane (0xF100103) of the
// folders tree pane, the window of its "Filter" tab. It holds the folder
// filter form, which fills it, and shows in its tab's icon whether a
// filter is active. The form is made with the pane's window; a form that
// cannot be made leaves the pane empty and the tree with its filter.
//
// CViewPaneGroupTreeFilter (ViewPaneGroupTreeFilter.h) is the same pane
// for the category tree: the form, the icons, the context and the layout
// key are the hooks below.
//
// GUI thread only. Error rule: nothing here fails beyond the form's
// creation (form stays null, logged).
#include <memory>

#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"

class CFVFolderFilter;

class CViewPaneFoldersTreeFilter : public CViewPaneBase, public CViewPaneFoldersTreeFilterView {
 public:
  static constexpr WORD kLayoutVersion = 0x0140;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.folders.filter";
  // The application message the pane answers with 0.
  static constexpr UINT kAppMessage = 0x8001;  // WM_APP + 1

  explicit CViewPaneFoldersTreeFilter(CViewWndClientBase* pClient);
  ~CViewPaneFoldersTreeFilter() override;

  // ---- the virtual operations overridden
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void OnSettingsChanged() override;
  void SetFilterActive(bool bActive) override;
  // ----

  void OnStoreWorkspaceData();
  // The form, null when it could not be made.
  CFVFolderFilter* GetForm() const { return m_pForm.get(); }

 protected:
  // ---- what differs for the category tree
  virtual std::unique_ptr<CFVFolderFilter> MakeForm();
  virtual const char16_t* LayoutKey() const { return kLayoutKey; }
  virtual int ContextId() const { return CViewPaneFoldersTree::kFilterPaneId; }
  virtual UINT IconId(bool bActive) const;
  // ----

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CFVFolderFilter> m_pForm;
};
