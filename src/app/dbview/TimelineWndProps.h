#pragma once
// CTimelineWndProps: the properties sub-pane (0xF100401) of the timeline
// pane: the comment and the icon of the timeline window's focused node in a
// property grid (control id 1000), written straight into the engine's
// timeline node; the engine's change event (10000/421) then refreshes the
// window and this pane. The root is shown like any node.
//
// Properties (container 0, object-property templates of the resource file):
// 10 "objectproperties.timelinenode.comment" (text, edited in a multi-line
// editor), 30 "objectproperties.timelinenode.icon" (integer 0 to the icon
// strip's count - 1, -1 for none). Both are read-only on a read-only
// database, as asked once at construction.
//
// The pane keeps the shown node's id, never its address: the window builds
// its nodes afresh on each load, which the pane does not always hear of.
//
// Layout record: CViewPaneGridBase's, under the live workspace's key
// "views.database.panes.layout.tl.props".
//
// GUI thread only. Error rule: a store the engine refuses is logged (source
// "TimelineWndProps") and shown as the runtime-error message, and the grid
// shows the node again through timer 1; an engine node that is gone only
// refreshes the grid. Nothing throws.
#include "base/VXPropertyHandler.h"
#include "src/app/dbview/ViewPaneGridBase.h"

class CTimelineWnd;
class CTimelineWndNode;

class CTimelineWndProps : public CViewPaneGridBase, public VXPropertyHandler {
 public:
  static constexpr int kPaneId = 0x0F100401;
  enum EProperty : int { ePropComment = 10, ePropIcon = 30 };
  enum : UINT_PTR { eTimerRefresh = 1 };
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.tl.props";
  static constexpr UINT kEventNodeChanged = 421;

  // The window whose nodes the pane shows (not owned; it outlives the pane).
  CTimelineWndProps(CViewWndClientBase* pClient, CTimelineWnd* pWindow);
  ~CTimelineWndProps() override;

  // ---- the virtual operations overridden
  // The base's handling; the shown node's change event shows it again.
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  // ----

  // The node's comment and icon, or (null) the grid emptied and hidden.
  void ShowNode(CTimelineWndNode* pNode);
  // The row's new value into the engine's node, by its property id.
  void ApplyChange(VXPropertyXTPGridItem* pItem);
  // The shown node as the window holds it now; null for none.
  CTimelineWndNode* ShownNode() const;
  // The icons of the window's icon strip (0 without a strip).
  static int IconCount();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void AddNodeTemplate(VXPropertySchema::EType eType, int nId, const char16_t* pszResId, DWORD dwOptions);
  // Writes the engine's node of the shown one after the change; false when
  // the engine node is gone or the store was refused.
  template <typename Change>
  bool StoreEngineNode(Change&& change);
  void RefreshSoon();

  CTimelineWnd* m_pWindow;  // not owned
  int m_nShownId = 0;
  bool m_bShown = false;
};
