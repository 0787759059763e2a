#pragma once
// CPSMDPanelLayout: the editor of the metadata panel's layouts, a modal
// property sheet whose tree (CPSMDPanelLayoutTree) stands in for the tabs:
// the root, each layout with its standard and custom panel folders, and the
// panels in them. Choosing a node shows the page of the node's kind
// (PPMDPanelBase.h, PPMDPanelPages.h) loaded with the node's panel; a page
// writes its values back into the sheet's copies when it is left.
//
// The sheet never edits the caller's layouts: it works on copies made with
// CopyPanelLayouts (a clashing name numbered, every panel a fresh id) and
// hands its list out with GetLayouts. OK keeps what the pages stored; the
// caller takes GetLayouts before it destroys the sheet. Cancel leaves the
// caller's list as it was.
//
// Keyword panels get no node, so they go through the editor untouched.
// A custom panel's node shows its own page (PPMDPanelCustom.h): its tags
// and their options; rename works through the tree's label.
//
// Copy and paste of a custom panel go through the private clipboard format
// 518 as one panel record. The desktop's clipboard is anyone's to write: the
// block is read with the bounds-checked panel reader, and a block that does
// not read whole, or is no tag-list panel, pastes nothing.
//
// The sheet keeps its placement ("psheets.base.wp.dlg.md.panellayout") and
// the tree its expansion and selection ("dialogs.metadata.panellayout.tree",
// per user and machine).
//
// GUI thread only. Error rule: a replacement of the layouts that throws is
// logged and ends the sheet as cancelled, so a half-replaced list is never
// returned; the other operations change nothing when their node, panel or
// layout is gone.
#include <array>
#include <map>
#include <memory>

#include "src/app/controls/RKPropertySheetBase.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/panes/TreeItemState.h"
#include "ui/TreeCtrl.h"
#include "ui/XTPPropertySheet.h"
#include "win32/WinString.h"

class CPPMDPanelBase;
class CPSMDPanelLayout;
class VXRMHotKeyManager;
class VXResManager;

// The layout's panels into display order (PanelDefLess), its custom panels
// numbered 0, 1, 2 ... in that order.
void PanelLayoutSortAndNumber(CRKPanelLayout& layout);

// What a node of the editor's tree stands for.
enum ELayoutNodeKind : int {
  eLayoutNodeRoot = 0,
  eLayoutNodeLayout = 1,
  eLayoutNodeStandardFolder = 2,
  eLayoutNodeCustomFolder = 3,
  eLayoutNodeRLI = 4,
  eLayoutNodeAll = 5,
  eLayoutNodeCamDashboard = 6,
  eLayoutNodeHistogram = 7,
  eLayoutNodeCustom = 9,
};

// The record behind a node; the tree owns it.
struct SLayoutTreeItem {
  HTREEITEM item = nullptr;
  ELayoutNodeKind kind = eLayoutNodeRoot;
  // A custom panel's place among the custom panels of its layout; else 0.
  int order = 0;
  // Null for the root; not owned.
  CRKPanelLayout* layout = nullptr;
  // Empty for the root, layout and folder nodes.
  CString panelId;
  // The page that shows the node; not owned.
  CXTPPropertyPage* page = nullptr;

  // Kind and panel id, then the layout's name: the key of the node's
  // stored expansion and selection.
  CString GetStateKey() const;
};

class CPSMDPanelLayoutTree : public CTreeCtrl, public CXTPPropertyPageControlNavigator {
 public:
  // Buttons, lines, lines at the root, editable labels, selection shown.
  static constexpr DWORD kTreeStyles = 0x2F;
  static constexpr int kNavigatorWidth = 240;
  static constexpr UINT kIDTree = 0x3023;
  // Posted after a label edit: wParam 1 sorts the selected node's siblings.
  static constexpr UINT kMsgResortSiblings = WM_APP + 1;
  static constexpr const char16_t* kTreeStateKey = u"dialogs.metadata.panellayout.tree";
  static constexpr LONG kImageList = 88;
  enum : LONG { kMenuCustomFolder = 40122, kMenuCustom = 40123, kMenuLayout = 40124, kMenuRoot = 40125 };
  enum ECommand : UINT {
    eCmdCustomAdd = 45754,     // ID_MDCONTAINER_CONFIG_CUSTOMPANEL_ADD
    eCmdCustomRename = 45755,  // ID_MDCONTAINER_CONFIG_CUSTOMPANEL_RENAME
    eCmdCustomDelete = 45756,  // ID_MDCONTAINER_CONFIG_CUSTOMPANEL_DELETE
    eCmdMoveUp = 45757,        // ID_MDCONTAINER_CONFIG_PANEL_MOVEUP
    eCmdMoveDown = 45758,      // ID_MDCONTAINER_CONFIG_PANEL_MOVEDOWN
    eCmdLayoutAdd = 45759,     // ID_MDCONTAINER_CONFIG_LAYOUT_ADD
    eCmdLayoutRename = 45760,  // ID_MDCONTAINER_CONFIG_LAYOUT_RENAME
    eCmdLayoutDelete = 45761,  // ID_MDCONTAINER_CONFIG_LAYOUT_DELETE
    eCmdCopy = 57634,          // ID_EDIT_COPY
    eCmdPaste = 57637,         // ID_EDIT_PASTE
  };
  static constexpr UINT kClipboardFormat = 518;

  CPSMDPanelLayoutTree(CPSMDPanelLayout* pSheet, VXResManager* pResManager);
  ~CPSMDPanelLayoutTree() override;

  // ---- the navigator: the tree makes its nodes itself (BuildTree)
  BOOL Create() override;
  void OnPagesChanged() override {}
  void OnPageChanged() override {}
  // ----

  // Every node anew from the sheet's layouts (see the source for the order).
  void BuildTree();
  // Deletes every item and frees every record.
  void DeleteAllNodes();
  // Removes the node and frees its record (and those of its children).
  void DeleteNode(HTREEITEM hItem);
  SLayoutTreeItem* GetRecord(HTREEITEM hItem) const;
  SLayoutTreeItem* GetSelectedRecord() const;
  // The first node of the kind for the layout and panel id, or null.
  HTREEITEM FindNode(ELayoutNodeKind kind, const CRKPanelLayout* pLayout, const CString& panelId) const;
  HTREEITEM InsertNode(HTREEITEM hParent, ELayoutNodeKind kind, const CString& text, int nImage,
                       CRKPanelLayout* pLayout, const CString& panelId, int nOrder, bool bBold = false);
  // Sorts the node's children into node order (CompareNodes).
  void SortChildren(HTREEITEM hItem);
  void StoreTreeState();
  void RestoreTreeState();

  // The command's answer for the selected node now.
  bool IsCommandEnabled(UINT nID);
  // Runs the command on the selected node; false when it does not apply.
  bool RunCommand(UINT nID);
  void OnPanelMoveUp();
  void OnPanelMoveDown();
  void OnEditCopy();
  void OnEditPaste();

  VXRMHotKeyManager* GetHotKeys() const { return m_pHotKeys.get(); }
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  HWND GetNavigatorHandle() const override { return m_hWnd; }
  void OnDestroy();
  void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
  void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnResortSiblings(WPARAM wParam, LPARAM lParam);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnCommandRange(UINT nID);
  void OnUpdateCommandRange(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // The node's menu at the point (client coordinates) when it hits a node.
  void ShowNodeMenu(CPoint point);
  void MovePanel(int nStep);
  void RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states);
  static int CALLBACK CompareNodes(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

  CPSMDPanelLayout* m_pSheet;
  VXResManager* m_pResManager;
  std::map<HTREEITEM, std::unique_ptr<SLayoutTreeItem>> m_records;
  CImageList m_images;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  // While the nodes go, a change of selection asks nothing of the pages.
  bool m_bDeleting = false;
};

class CPSMDPanelLayout : public CRKPropertySheetBase {
 public:
  static constexpr int kPageCount = 10;
  enum EPage : int {
    ePageRoot = 0,
    ePageLayout = 1,
    ePageStandardRoot = 2,
    ePageCustomRoot = 3,
    ePageRLI = 4,
    ePageAll = 5,
    ePageCamDashboard = 6,
    ePageHistogram = 7,
    ePageKeywords = 8,
    ePageCustom = 9,
  };
  static constexpr const char16_t* kPlacementKey = u"dlg.md.panellayout";
  static constexpr int kPageWidth = 340, kPageHeight = 400;

  // Copies the caller's layouts and makes the ten pages.
  CPSMDPanelLayout(VXResManager* pResManager, const CRKPanelLayoutList& layouts);
  ~CPSMDPanelLayout() override;

  // Adds the pages and the tree, then runs the sheet: IDOK or IDCANCEL.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The sheet's list; it stays the sheet's and lives as long as the sheet.
  CRKPanelLayoutList& GetLayouts() { return m_layouts; }
  VXResManager* GetResManager() const { return m_pResManager; }
  CPSMDPanelLayoutTree* GetTree() const { return m_pTree; }
  CPPMDPanelBase* GetPanelPage(int nIndex) const;
  // The panel of the id in any layout (exact comparison), or null.
  SPanelDef* FindPanelById(const CString& id) const;

  // ---- what the pages call
  // The page's values into the node's panel (its id kept) or layout.
  void ApplyPanelData(SLayoutTreeItem* pNode, const SPanelDef& panel);
  // The panel (a new default one when null) into the node's layout, after
  // its custom panels; answers the panel added, or null.
  SPanelDef* AddCustomPanel(SLayoutTreeItem* pNode, std::unique_ptr<SPanelDef> pPanel);
  void DeleteCustomPanel(SLayoutTreeItem* pNode);
  void AddLayout();
  // Refused while fewer than two layouts remain.
  void DeleteLayout(SLayoutTreeItem* pNode);
  // Every standard panel of the selected node's layout shown or hidden.
  void ShowStandardPanels(bool bShow);
  // Copies of the list in place of the sheet's; an empty list is ignored.
  void ReplaceLayouts(const CRKPanelLayoutList& layouts);
  // ----

  // The pages forget a node that goes.
  void ForgetNode(const SLayoutTreeItem* pNode);

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void CreatePages();

  VXResManager* m_pResManager;
  CRKPanelLayoutList m_layouts;
  std::array<std::unique_ptr<CPPMDPanelBase>, kPageCount> m_pages;
  // Made for each run and handed to the toolkit's sheet, which deletes it.
  CPSMDPanelLayoutTree* m_pTree = nullptr;
};
