#pragma once
// CViewPaneCollectionsTreeProps: the properties sub-pane (0xF100201) of the
// collections tree pane: the name and description of the collection of the
// tree's focused item in a read-only property grid (control id 1000), the
// description's row hidden while it is empty. Without a focused node the
// grid is hidden and disabled and the pane paints its dark background.
//
// Properties (container 0, text, template flags 0x10000, read-only):
// 1 "objectproperties.collnode.name", 2 "objectproperties.collnode.desc",
// labelled from the resource file. The grid copies a row's value alone
// (ID_EDIT_COPY while the focus is in it) and makes 0xF100201 the
// application's context when it takes the focus.
//
// Layout record (CViewPaneGridBase; per user, the live workspace's key
// "views.database.panes.layout.cols.props").
//
// GUI thread only. Error rule: a missing or short layout record keeps the
// grid's default help height; a collection the engine no longer knows
// shows the values last set; nothing throws.
#include "base/VXPropertyHandler.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/dbview/ViewPaneGridBase.h"

class CViewPaneCollectionsTreeProps : public CViewPaneGridBase, public VXPropertyHandler {
 public:
  static constexpr int kPaneId = 0xF100201;
  static constexpr int kPropName = 1, kPropDesc = 2;
  static constexpr DWORD kTemplateFlags = 0x10000;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.cols.props";

  explicit CViewPaneCollectionsTreeProps(CViewWndClientBase* pClient);
  ~CViewPaneCollectionsTreeProps() override;

  // ---- the virtual operations overridden
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  // ----

  // The node's collection, or (null) the grid hidden.
  void ShowNode(const CViewPaneCollectionsTreeCtrl::SCollectionNode* pNode);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  void AddNodeTemplate(int nId, const char16_t* pszResId);
};
