#pragma once
// CTimelineWnd: the timeline of the database view, a self-drawn, scrollable
// tree of date nodes (years down to days) over the engine's calendar of
// files. The levels are columns (vertical layout: the nodes of a level run
// downwards) or rows (horizontal layout); the root is never drawn. The
// window tells its owner (or its parent) what changed with the registered
// message "CTimelineWndMsg": wparam 0 the selection, 1 the focus, 3 an
// expansion; lparam points to an SNotify valid during the call.
//
// The class is split by area: construction, settings and messages
// (TimelineWnd.cpp); nodes, levels, building under the filter and counts
// (TimelineWndNodes.cpp); measuring and layout (TimelineWndLayout.cpp);
// painting (TimelineWndPaint.cpp); scrolling, mouse, keys, tips, the context
// menu and the configuration (TimelineWndInput.cpp); the state stream and the
// engine's events (TimelineWndState.cpp).
//
// User-interface thread only. Nodes belong to the root (children) and are
// listed, not owned, by their levels; the hot node and every node pointer
// handed out live until the next Load. The engine's timeline lock is held
// only while a node's files are counted or a node is copied again.
//
// Error rule: Load and the event reactions catch every exception, log it
// with the source "TimelineWnd" and keep the window as it was; a stored
// state that does not hold what it says is logged and restores nothing.
// Nothing is reported to the user.
#include <functional>
#include <memory>
#include <vector>

#include "base/VXGroupBase.h"
#include "base/VXPropertyHandler.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CCmdUI;
class CRKEngine5;
class CRKFile;
class CRKThumbTip;
class CRKTimelineNode;
class CTimelineWnd;
class VXPropertyEditorDlg;
class CTimelineWndLevel;
class VXGUIOffScreenDC;
class VXPIP;
class VXRMHotKeyManager;
struct SAppEvent;
namespace plat::ui {
struct WindowMapPart;
}

class CTimelineWndNode : public VXGroupBase {
 public:
  // The engine's key types.
  enum EType : int { eTypeRoot = 0, eTypeYear = 2, eTypeHalfYear = 3, eTypeQuarter = 4, eTypeMonth = 5, eTypeWeek = 6,
                     eTypeDay = 7 };
  enum EFlag : DWORD { eFlagSelected = 1, eFlagHot = 4, eFlagFocused = 8, eFlagCountCached = 16, eFlagFindMatch = 32 };
  enum EHitPart : int { eHitNone = 0, eHitNode = 1, eHitExpander = 2 };
  struct SKey {
    int type = 0;
    int year = 0;
    int value = 0;
  };
  struct SState {
    int id = 0;
    int expansion = 0;
    DWORD flags = 0;
  };

  // Copies the engine node (null: an empty root).
  CTimelineWndNode(CTimelineWndLevel* pLevel, const CRKTimelineNode* pEngineNode);
  CTimelineWndNode(const CTimelineWndNode& other) = default;
  ~CTimelineWndNode() override = default;
  VXGroupBase* Clone() const override;

  // Id, description, label, comment, icon and key of the engine node.
  void Set(const CRKTimelineNode* pEngineNode);
  bool IsVisible() const;
  // The files under the engine node, cached; 0 when the node is gone.
  int GetCount();
  CSize Measure(CDC* pDC);
  void Layout(CDC* pDC, int nPosition);
  void ExpandPath(bool bExpand);
  void SetExpanded(bool bExpand, bool bRecursive);
  void InvalidateSize(bool bRecursive);
  void InvalidateCounts();
  // The node and all below it.
  void SetSelected(bool bSelected);
  CRKTimelineNode* GetEngineNode() const;
  CString GetIdText() const;
  // The node's rectangle in client coordinates for the scroll positions.
  CRect GetRect(int nScrollX, int nScrollY) const;
  CTimelineWndNode* HitTest(int nScrollX, int nScrollY, CPoint point);
  int HitPart(int nScrollX, int nScrollY, CPoint point) const;
  void Draw(CDC* pDC, int x, int y);
  // nKind 0 pointing right (collapsed), 1 pointing down (expanded).
  void DrawExpander(CDC* pDC, int x, int y, int nKind);

  CTimelineWndNode* ParentNode() const { return static_cast<CTimelineWndNode*>(m_pParent); }
  CTimelineWndNode* ChildAt(size_t i) const { return static_cast<CTimelineWndNode*>(m_Children[i]); }
  size_t ChildCount() const { return m_Children.size(); }
  CTimelineWnd* Owner() const;
  bool IsExpanded() const { return m_nExpansion != 0; }
  bool Has(DWORD flag) const { return (m_nFlags & flag) != 0; }
  void SetFlag(DWORD flag, bool on) { m_nFlags = on ? (m_nFlags | flag) : (m_nFlags & ~flag); }
  bool IsLeafLevel() const;
  void SetName(const CString& name) { m_strName = name; }
  void SetComment(const CString& comment) { m_strComment = comment; }
  void SetIcon(int nIcon) { m_nIcon = nIcon; }

  int m_nIcon = -1;
  CString m_strComment;
  SKey m_key;
  CTimelineWndLevel* m_pLevel = nullptr;
  bool m_bMeasured = false;
  int m_nPosition = 0;
  int m_nExtent = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nExpansion = 0;
  DWORD m_nFlags = 0;
  int m_nCount = 0;
  int m_nDescOffset = 0, m_nDescHeight = 0, m_nCommentOffset = 0, m_nCommentHeight = 0;

 private:
  // The text rectangle of the node's rectangle, less paddings, expander and icon.
  CRect TextRect(const CRect& rect) const;
  COLORREF BackColor() const;
  void DrawChildren(CDC* pDC, const CRect& rect);
  void FillGradient(CDC* pDC, const CRect& rect, COLORREF top, COLORREF bottom);
  void DrawTexts(CDC* pDC, const CRect& rect);
  void DrawIcon(CDC* pDC, int x, int y);
};

class CTimelineWndLevel {
 public:
  static constexpr DWORD kFlagLeaf = 2;
  CTimelineWndLevel(CTimelineWnd* pOwner, int nIndex, int nType, const CString& name, DWORD nFlags)
      : m_nIndex(nIndex), m_pOwner(pOwner), m_nType(nType), m_strName(name), m_nFlags(nFlags) {}
  virtual ~CTimelineWndLevel() = default;

  CTimelineWndNode* GetPrevNode(const CTimelineWndNode* pNode) const;
  CTimelineWndNode* GetNextNode(const CTimelineWndNode* pNode) const;
  bool IsLeaf() const { return (m_nFlags & kFlagLeaf) != 0; }

  int m_nIndex;
  CTimelineWnd* m_pOwner;
  int m_nType;
  CString m_strName;
  DWORD m_nFlags;
  int m_nSize = 0;
  int m_nOffset = 0;
  std::vector<CTimelineWndNode*> m_nodes;
};

class CTimelineWnd : public CRKCommandBarsSiteBase, public VXPropertyHandler {
 public:
  enum EProperty : int {
    ePropShowHalfYears = 20, ePropShowQuarters = 30, ePropShowWeeks = 40, ePropShowCounts = 100,
    ePropShortNames = 110, ePropShowComments = 130,
    ePropTextColor = 200, ePropTextColorSel = 210, ePropTextColorHl = 220, ePropTextColorSelHl = 230,
    ePropTextColorHl2 = 240, ePropTextColorSelHl2 = 250, ePropTextColorHl3 = 260, ePropTextColorSelHl3 = 270,
    ePropBkColor = 300, ePropBkColorSel = 310, ePropBkColorHl = 320, ePropBkColorSelHl = 330,
    ePropBkColorFocus = 340, ePropBkColorFocusHl = 350,
  };
  enum ENotify : WPARAM { eNotifySelection = 0, eNotifyFocus = 1, eNotifyExpansion = 3 };
  enum EFilterMode : int { eModeBegins = 0, eModeContains = 1, eModeEnds = 2, eModeRegExp = 3 };
  enum EFilterFlag : DWORD { eFilterHideEmpty = 1, eFilterComment = 2 };
  enum ETimer : UINT_PTR { eTimerLayout = 1, eTimerReload = 2, eTimerContextMenu = 3 };
  static constexpr UINT kLayoutDelay = 500, kReloadDelay = 2000, kContextMenuDelay = 500;
  static constexpr LONG kMenuTimeline = 40088;      // VXR_MENU_DBCLIENT_TIMELINE_TREE
  static constexpr UINT kCmdConfigure = 45663;      // ID_CMD_TIMELINE_TREE_CONFIGURE
  static constexpr WORD kStateVersion = 1, kStateRecordVersion = 1;
  static constexpr int kWheelStep = 120;

  struct SNotify {
    CTimelineWndNode* node = nullptr;
    int reserved = 0;
  };
  struct SFilter {
    CString text;
    int mode = eModeContains;
    DWORD flags = 0;
  };
  struct SMetrics {
    int padLeft = 4, padTop = 4, padRight = 4, padBottom = 2;
    int expanderWidth = 8, expanderHeight = 8, gap = 4;
  };

  explicit CTimelineWnd(const CString& strName);
  ~CTimelineWnd() override;
  CTimelineWnd(const CTimelineWnd&) = delete;
  CTimelineWnd& operator=(const CTimelineWnd&) = delete;

  static UINT NotifyMessage();
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID);

  // ---- the tree (TimelineWndNodes.cpp)
  void Load(bool bKeepState);
  void SetActive(bool bActive);
  void SetVertical(bool bVertical);
  void SetFilter(const SFilter* pFilter);
  void FindText(const CString& text);
  CTimelineWndNode* GetFocusedNode() const;
  void FocusNode(int nNodeId);
  CTimelineWndNode* FindFileNode(UINT nFileId) const;
  void CollectSelection(std::vector<CTimelineWndNode*>& nodes, bool bWithFocus, bool bTopOnly) const;
  CString GetNodeName(int nNodeId) const;
  void ClearFocus();
  void BuildLevels();
  // The label of a key under the short-names setting.
  CString LabelOf(const CTimelineWndNode::SKey& key) const;
  // ---- layout (TimelineWndLayout.cpp)
  void InitMetrics();
  void UpdateLayout(bool bKeepScroll, bool bPaint);
  void Relayout();
  int LineStep() const;
  // A file count as the user's locale writes it, without decimals.
  static CString CountText(int count);
  // ---- painting (TimelineWndPaint.cpp)
  void Draw(CDC* pDC, bool bFadeIn);
  // ---- input (TimelineWndInput.cpp)
  void ShowContextMenu(int x, int y);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // ---- state and events (TimelineWndState.cpp)
  void StoreState(CRKFile& file) const;
  // False, with the window as it was, for a stream that does not hold a state.
  bool LoadState(CRKFile& file);
  int OnAppEvent(const SAppEvent& event);

  // ---- read by nodes and tests
  bool GetBool(int id) const;
  COLORREF GetColor(int id) const;
  CTimelineWndNode* Root() const { return m_pRoot.get(); }
  const std::vector<std::unique_ptr<CTimelineWndLevel>>& Levels() const { return m_levels; }
  CTimelineWndLevel* LevelOfType(int nType) const;
  bool IsVertical() const { return m_bVertical; }
  bool IsActive() const { return m_bActive; }
  bool IsDirty() const { return m_bDirty; }
  const SMetrics& Metrics() const { return m_metrics; }
  COLORREF ExpanderFill() const { return m_clrExpanderFill; }
  const SFilter& Filter() const { return m_filter; }
  CTimelineWndNode* HotNode() const { return m_pHotNode; }
  CRKThumbTip* ThumbTip() const { return m_pThumbTip.get(); }
  const CString& Name() const { return m_strName; }
  CRKEngine5* Engine() const;
  // The icon strip of the application's icon size.
  static VXPIP* IconStrip();
  // The scroll positions (horizontal, vertical).
  CPoint ScrollPos() const;
  // Loads run and events coalesced (tests).
  int LoadsForTesting() const { return m_nLoads; }
  // Runs the configuration's dialog in place of its modal loop.
  void SetConfigureRunnerForTesting(std::function<INT_PTR(VXPropertyEditorDlg&)> runner) {
    m_configureRunner = std::move(runner);
  }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnConfigure();
  void OnUpdateConfigure(CCmdUI* pCmdUI);
  LRESULT OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CTimelineWndNode;
  // ---- construction (TimelineWnd.cpp)
  void RegisterSettings();
  void ReadSettings();
  void StoreSettings();
  // ---- nodes (TimelineWndNodes.cpp)
  bool BuildNodes(CTimelineWndNode* pNode, const CRKTimelineNode* pEngineNode);
  bool IsExcluded(CTimelineWndNode* pNode) const;
  bool FilterInForce() const { return !m_filter.text.IsEmpty() || m_filter.flags != 0; }
  void LoadTree(bool bKeepState);
  void CollectStates(std::vector<CTimelineWndNode::SState>& states) const;
  void RestoreStates(const std::vector<CTimelineWndNode::SState>& states, bool bKeepExpanded);
  void ClearFindMatches();
  void DeselectAll();
  void Notify(WPARAM code, CTimelineWndNode* pNode);
  void ScrollToNode(const CTimelineWndNode* pNode);
  // Every node below the root, depth-first.
  template <typename Visit>
  void ForEachNode(Visit visit) const;
  // ---- layout (TimelineWndLayout.cpp)
  void LayoutLevels(bool bMeasureAll);
  void SetScrollBars(bool bKeepMain, bool bKeepCross);
  int MainBar() const;
  int CrossBar() const;
  int ClientExtent(bool bMainAxis) const;
  // ---- input (TimelineWndInput.cpp)
  CTimelineWndNode* NodeAt(CPoint point) const;
  // Each node that shows as "treeitem" with its name, for the map of shown windows.
  std::vector<plat::ui::WindowMapPart> MappedNodes() const;
  void ScrollBy(int nBar, UINT nSBCode);
  void SetHot(CTimelineWndNode* pNode);
  void ToggleSiblings(CTimelineWndNode* pNode, bool bWholeLevel);
  void ClickOnExpander(UINT nFlags, CTimelineWndNode* pNode);
  void ClickOnNode(UINT nFlags, CTimelineWndNode* pNode);
  CTimelineWndNode* CurrentNode() const;
  void MoveFocus(CTimelineWndNode* pTarget);
  bool ThumbTipText(CTimelineWndNode* pNode, CString& text) const;
  // ---- events (TimelineWndState.cpp)
  void OnEngineEvent(UINT nCode, UINT nNodeId);
  void RefreshNode(int nNodeId);

  CString m_strName;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  bool m_bActive = false;
  bool m_bDirty = true;
  std::unique_ptr<CTimelineWndNode> m_pRoot;
  std::vector<std::unique_ptr<CTimelineWndLevel>> m_levels;
  CTimelineWndNode* m_pHotNode = nullptr;
  COLORREF m_clrExpanderFill = COLORREF(0), m_clrExpanderLight = COLORREF(0), m_clrExpanderDark = COLORREF(0);
  SMetrics m_metrics;
  bool m_bVertical = true;
  SFilter m_filter;
  std::vector<CTimelineWndNode::SState> m_filterStates;
  std::unique_ptr<CRKThumbTip> m_pThumbTip;
  std::unique_ptr<VXGUIOffScreenDC> m_pPaintBuffer;
  CRect m_rcDrawClient;  // the client area of the paint that runs
  CPoint m_ptContextMenu;
  // Wheel deltas not yet worth a whole step; small deltas add up.
  int m_nWheelRest = 0;
  bool m_bTrackingLeave = false;
  // A copy of the settings while the configuration is open.
  std::unique_ptr<VXPropertyHandler> m_pConfigBackup;
  std::function<INT_PTR(VXPropertyEditorDlg&)> m_configureRunner;
  int m_nLoads = 0;
};

template <typename Visit>
void CTimelineWnd::ForEachNode(Visit visit) const {
  if (!m_pRoot) return;
  for (VXGroupBase* node = VXGroupBase::NextGroup(m_pRoot.get()); node; node = VXGroupBase::NextGroup(node))
    visit(static_cast<CTimelineWndNode*>(node));
}
