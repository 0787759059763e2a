#pragma once
// The toolkit's docking panes: a manager installed on a frame or any other
// window arranges panes by id around the window's client area, docked on a
// side, tabbed together in containers, auto-hidden in strips along the
// sides or floating in mini windows of their own; its owner (the window it
// is installed on) hears XTPWM_DOCKINGPANE_NOTIFY.
//
// Ownership: the manager owns its panes, containers and mini windows; a
// pane's attached window stays the caller's (Detach or DestroyPane hands it
// back without destroying it). Pointers to panes stay valid until
// DestroyPane or the manager's destruction; containers come and go with
// the arrangement, so callers keep pane pointers, not container pointers.
//
// Threads: the GUI thread only, like the windows it arranges.
//
// Layout: a small tree of our own (split nodes side by side or one above
// the other, tab nodes, the client) laid out whenever the arrangement
// changes and whenever the site lays out its bars (WM_SIZEPARENT through
// RepositionBars, or the site's WM_SIZE when nothing else laid it out).
// Every change lays out at once; the notifications go out synchronously
// from within the call that caused them:
//   code 1 (XTP_DPN_SHOWWINDOW) each time a pane without a window becomes
//     shown, so the owner makes and attaches its window then; a pane left
//     empty is shown empty and asked again at its next showing;
//   code 3 (XTP_DPN_CLOSEPANE) before a pane closes; -1 keeps it open;
//   code 4 (XTP_DPN_ACTION) with an XTP_DOCKINGPANE_ACTION record after a
//     pane closed (3), before and after an auto-hidden pane slides in (10,
//     11) or out (12, 13), and when a pane becomes the active one (14).
// A slid-out pane slides in when another pane is shown, or soon after the
// keyboard focus and the pointer have both left it (the manager's timer).
// The pointer drags the gaps between docked panes: the pane beside the
// client takes the new size within its track sizes, two panes side by
// side share their room anew.
//
// Error rule: calls that act on a pane or a container answer FALSE (or
// null) and change nothing when it is not this manager's; nothing throws.
// A pane's options govern what a person may do through the caption
// buttons; the program's calls act whatever they say.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/Export.h"

// The notification to the manager's owner: wParam the code, lParam the
// pane (codes 1 and 3) or the action record (code 4).
#define XTPWM_DOCKINGPANE_NOTIFY 10925
#define XTP_DPN_SHOWWINDOW 1
#define XTP_DPN_CLOSEPANE 3
#define XTP_DPN_ACTION 4
// The owner's answer to XTP_DPN_CLOSEPANE that keeps the pane open.
#define XTP_ACTION_NOCLOSE (-1)

enum XTPDockingPaneAction {
  xtpPaneActionClosed = 3,
  xtpPaneActionCollapsing = 10,
  xtpPaneActionCollapsed = 11,
  xtpPaneActionExpanding = 12,
  xtpPaneActionExpanded = 13,
  xtpPaneActionActivated = 14,
  // The codes below are no manager's here yet; panes that answer them
  // (the side panes) are driven by their owners.
  xtpPaneActionDeactivated = 15,
  xtpPaneActionLayoutHold = 20,
  xtpPaneActionLayoutRelease = 21,
};

class CXTPDockingPane;
class CXTPDockingPaneBase;
class CXTPDockingPaneLayout;
class CXTPDockingPaneManager;
class CXTPDockingPaneMiniWnd;
class CXTPDockingPanePaintManager;
class CXTPDockingPaneTabbedContainer;

// lParam of XTP_DPN_ACTION.
struct XTP_DOCKINGPANE_ACTION {
  XTPDockingPaneAction action;
  CXTPDockingPane* pPane;
  BOOL bCancel;
};

enum XTPDockingPaneDirection {
  xtpPaneDockLeft = 0,
  xtpPaneDockRight = 1,
  xtpPaneDockTop = 2,
  xtpPaneDockBottom = 3,
};

// SetOptions: what a person may not do with the pane.
enum XTPDockingPaneOptions {
  xtpPaneNoCloseable = 0x01,
  xtpPaneNoHideable = 0x02,
  xtpPaneNoFloatable = 0x04,
  xtpPaneNoCaption = 0x08,
};

// The kinds OnCreatePane makes.
enum XTPDockingPaneType {
  xtpPaneTypeDockingPane = 0,
  xtpPaneTypeTabbedContainer = 1,
  xtpPaneTypeSplitterContainer = 2,
  xtpPaneTypeMiniWnd = 3,
  xtpPaneTypeClient = 4,
  xtpPaneTypeAutoHidePanel = 5,
};

// The theme numbers the program passes; every one draws our one look.
enum XTPDockingPanePaintTheme {
  xtpPaneThemeDefault = 0,
  xtpPaneThemeOffice2007 = 10,
};

// The buttons of a caption (the container's or the mini window's): the
// close and auto-hide buttons of the toolkit, and the ids a derived
// container or mini window adds (AddCaptionButton).
#define XTP_IDS_DOCKINGPANE_CLOSE 0xE0F1
#define XTP_IDS_DOCKINGPANE_AUTOHIDE 0xE0F2

// What panes, containers, mini windows and the client have in common: what
// they are, which manager arranges them, and the rectangle they take in the
// site's client coordinates (the screen's for a mini window).
class UIP_API CXTPDockingPaneBase {
 public:
  explicit CXTPDockingPaneBase(XTPDockingPaneType type, CXTPDockingPaneManager* pManager)
      : m_type(type), m_pManager(pManager) {}
  virtual ~CXTPDockingPaneBase() = default;
  XTPDockingPaneType GetType() const { return m_type; }
  CXTPDockingPaneManager* GetDockingPaneManager() const { return m_pManager; }
  CRect GetPaneWindowRect() const { return m_rcWindow; }

 protected:
  friend class CXTPDockingPaneManager;
  XTPDockingPaneType m_type;
  CXTPDockingPaneManager* m_pManager;
  CRect m_rcWindow;
};

// One caption button: its id and its place in its window.
class UIP_API CXTPDockingPaneCaptionButton {
 public:
  CXTPDockingPaneCaptionButton(UINT nID, CXTPDockingPaneBase* pPane) : m_nID(nID), m_pPane(pPane) {}
  UINT GetID() const { return m_nID; }
  CRect GetRect() const { return m_rc; }
  CXTPDockingPaneBase* GetPane() const { return m_pPane; }

 private:
  friend class CXTPDockingPaneCaptionHost;
  UINT m_nID;
  CXTPDockingPaneBase* m_pPane;
  CRect m_rc;
};

// The caption buttons of a container or a mini window: the close button,
// the auto-hide button of a docked container, and those added.
class UIP_API CXTPDockingPaneCaptionHost {
 public:
  virtual ~CXTPDockingPaneCaptionHost() = default;
  // The buttons in order (the toolkit's first).
  const std::vector<std::unique_ptr<CXTPDockingPaneCaptionButton>>& GetCaptionButtons() const { return m_buttons; }
  CXTPDockingPaneCaptionButton* FindCaptionButton(UINT nID) const;
  // Whether the button shows now; the toolkit's buttons by the selected
  // pane's options, others TRUE.
  virtual BOOL IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton);
  // A click on the button: the toolkit's buttons close or auto-hide the
  // selected pane; others nothing.
  virtual void OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton);

 protected:
  void AddCaptionButton(UINT nID, CXTPDockingPaneBase* pPane);
  // Places the visible buttons right to left in the caption rectangle;
  // answers the room left for the title.
  CRect LayoutCaptionButtons(CRect rcCaption);
  // The caption with the selected pane's title and the visible buttons.
  void DrawCaptionAndButtons(CDC* pDC, CRect rcCaption);
  // The button the point is on, or null.
  CXTPDockingPaneCaptionButton* CaptionButtonAt(CPoint point) const;
  // The pane the toolkit's buttons act on.
  virtual CXTPDockingPane* GetCaptionButtonsPane() const = 0;

 private:
  std::vector<std::unique_ptr<CXTPDockingPaneCaptionButton>> m_buttons;
};

class UIP_API CXTPDockingPane : public CXTPDockingPaneBase {
 public:
  CXTPDockingPane(CXTPDockingPaneManager* pManager, int nID);
  ~CXTPDockingPane() override;
  CXTPDockingPane(const CXTPDockingPane&) = delete;
  CXTPDockingPane& operator=(const CXTPDockingPane&) = delete;

  int GetID() const { return m_nID; }
  void SetTitle(LPCWSTR lpszTitle);
  CString GetTitle() const { return m_strTitle; }
  // The tab's text; the title when none was set.
  void SetTabCaption(LPCWSTR lpszCaption);
  CString GetTabCaption() const { return m_strTabCaption.IsEmpty() ? m_strTitle : m_strTabCaption; }
  void SetIconId(UINT nIconId) { m_nIconId = nIconId; }
  UINT GetIconId() const { return m_nIconId; }
  // The pane's window: made a child of the pane's container and shown in
  // it while the pane is the container's selected one. Attaching another
  // window leaves the old one to its owner, hidden.
  void Attach(CWnd* pWnd);
  // Lets the window go (hidden, still the caller's); answers it.
  CWnd* Detach();
  CWnd* GetChild() const { return m_pChild; }

  BOOL IsClosed() const { return m_bClosed; }
  // In an auto-hide strip (slid out or not).
  BOOL IsHidden() const;
  BOOL IsFloating() const;
  // The selected pane of its container.
  BOOL IsSelected() const;
  // Selects it in its container (and shows it, closed or not).
  void Select();
  // Shows it and gives its window the keyboard focus.
  void SetFocus();
  // What the pane takes: bit 1 its window, bit 2 the caption's actions
  // (3 both, 0 none); a disabled pane's window is disabled too.
  void SetEnabled(int nEnabled);
  int GetEnabled() const { return m_nEnabled; }
  void SetOptions(DWORD dwOptions) { m_dwOptions = dwOptions; }
  DWORD GetOptions() const { return m_dwOptions; }
  void SetMinTrackSize(CSize sz) { m_szMin = sz; }
  void SetMaxTrackSize(CSize sz) { m_szMax = sz; }
  CSize GetMinTrackSize() const { return m_szMin; }
  CSize GetMaxTrackSize() const { return m_szMax; }
  CXTPDockingPaneTabbedContainer* GetParentContainer() const { return m_pContainer; }
  // The pane's own value for the program.
  DWORD_PTR m_dwData = 0;

 private:
  friend class CXTPDockingPaneManager;
  friend class CXTPDockingPaneTabbedContainer;
  // The window while it lives and is still the attached object's: the
  // owner may destroy it before it detaches.
  CWnd* LiveChild() const {
    return m_hChild && ::IsWindow(m_hChild) && CWnd::FromHandlePermanent(m_hChild) == m_pChild ? m_pChild : nullptr;
  }
  // The live window hidden and made a child of the parent.
  void ParkChild(CWnd* pParent);
  int m_nID;
  CString m_strTitle;
  CString m_strTabCaption;
  UINT m_nIconId = 0;
  CWnd* m_pChild = nullptr;
  HWND m_hChild = nullptr;
  BOOL m_bClosed = FALSE;
  DWORD m_dwOptions = 0;
  int m_nEnabled = 3;
  CSize m_szMin{0, 0};
  CSize m_szMax{32000, 32000};
  // Its size when docked (width beside the client, height above or below).
  CSize m_szDocking{200, 120};
  // Its rectangle when floating (the screen's).
  CRect m_rcFloating{100, 100, 300, 300};
  // Whether it was shown at the last layout: code 1 goes out as it turns
  // shown.
  bool m_bShown = false;
  CXTPDockingPaneTabbedContainer* m_pContainer = nullptr;
};

// Panes tabbed together: a caption with the selected pane's title and the
// caption buttons on top, the selected pane's window below it, and a row
// of tabs at the bottom when more than one pane is open.
class UIP_API CXTPDockingPaneTabbedContainer : public CWnd,
                                               public CXTPDockingPaneBase,
                                               public CXTPDockingPaneCaptionHost {
  DECLARE_DYNAMIC(CXTPDockingPaneTabbedContainer)

 public:
  explicit CXTPDockingPaneTabbedContainer(CXTPDockingPaneManager* pManager);
  ~CXTPDockingPaneTabbedContainer() override;
  // Its panes in tab order (closed ones too).
  const std::vector<CXTPDockingPane*>& GetPanes() const { return m_panes; }
  CXTPDockingPane* GetSelected() const { return m_pSelected; }
  // The open panes, which have tabs when there is more than one.
  std::vector<CXTPDockingPane*> GetOpenPanes() const;
  // The tabs' rectangles in order of the open panes (its client
  // coordinates); none for a single open pane.
  const std::vector<CRect>& GetTabRects() const { return m_tabRects; }
  CRect GetCaptionRect() const { return m_rcCaption; }
  // Where the selected pane's window goes (its client coordinates).
  CRect GetContentRect() const { return m_rcContent; }
  BOOL IsAutoHide() const { return m_nAutoHideSide >= 0; }
  BOOL IsFloating() const { return m_pMiniWnd != nullptr; }
  CXTPDockingPaneMiniWnd* GetMiniWnd() const { return m_pMiniWnd; }

 protected:
  CXTPDockingPane* GetCaptionButtonsPane() const override { return m_pSelected; }
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPDockingPaneManager;
  friend class CXTPDockingPane;
  friend class CXTPDockingPaneMiniWnd;
  // Places caption, tabs and content in the rectangle's size, and the
  // selected pane's window; hides the other panes' windows.
  void LayoutContents();
  bool ShowsCaption() const;
  std::vector<CXTPDockingPane*> m_panes;
  CXTPDockingPane* m_pSelected = nullptr;
  std::vector<CRect> m_tabRects;
  CRect m_rcCaption, m_rcContent;
  // The side of the auto-hide strip it is in (an XTPDockingPaneDirection),
  // -1 while docked or floating.
  int m_nAutoHideSide = -1;
  // Its extent across the strip when it slides out.
  int m_nAutoHideExtent = 0;
  CXTPDockingPaneMiniWnd* m_pMiniWnd = nullptr;
  // Shown by the last layout (docked, slid out or in a shown mini window).
  bool m_bOnScreen = false;
  // Its node in the manager's tree while docked or auto-hidden.
  void* m_pNode = nullptr;
};

// A floating frame: a top-level tool window of the site's with a caption of
// its own (the selected pane's title and caption buttons) over one tabbed
// container.
class UIP_API CXTPDockingPaneMiniWnd : public CWnd, public CXTPDockingPaneBase, public CXTPDockingPaneCaptionHost {
  DECLARE_DYNAMIC(CXTPDockingPaneMiniWnd)

 public:
  explicit CXTPDockingPaneMiniWnd(CXTPDockingPaneManager* pManager);
  ~CXTPDockingPaneMiniWnd() override;
  CXTPDockingPaneTabbedContainer* GetTopContainer() const { return m_pContainer; }
  CRect GetCaptionRect() const { return m_rcCaption; }

 protected:
  CXTPDockingPane* GetCaptionButtonsPane() const override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CXTPDockingPaneManager;
  friend class CXTPDockingPane;
  void LayoutContents();
  CXTPDockingPaneTabbedContainer* m_pContainer = nullptr;
  CRect m_rcCaption;
};

// How docking panes look: one theme of ours whatever the number, with the
// metrics the layout uses. The program derives its own to draw its caption
// buttons (DrawCaptionButton).
class UIP_API CXTPDockingPanePaintManager : public CObject {
 public:
  CXTPDockingPanePaintManager();
  ~CXTPDockingPanePaintManager() override;
  virtual void DrawCaption(CDC* pDC, CRect rc, const CString& title, BOOL bActive);
  virtual void DrawCaptionButton(CDC* pDC, CXTPDockingPaneCaptionButton* pButton, COLORREF clrButton);
  virtual void DrawTab(CDC* pDC, CRect rc, const CString& caption, BOOL bSelected, BOOL bVertical);
  virtual void DrawPaneBackground(CDC* pDC, CRect rc);
  // The tab's length for its caption (text and padding), measured once
  // per caption in the window's DC.
  int GetTabLength(CWnd* pWnd, const CString& caption) const;
  int m_nCaptionHeight = 22;
  int m_nCaptionButtonSize = 16;
  int m_nTabHeight = 22;
  int m_nSplitterSize = 4;
  int m_nAutoHideStripSize = 24;
  int m_nTabPadding = 12;

 private:
  mutable std::map<std::u16string, int> m_textWidths;
};

class UIP_API CXTPDockingPaneOffice2007Theme : public CXTPDockingPanePaintManager {};

// A stored arrangement: the tree, the floating rectangles and the
// auto-hide sides, as the layer's own binary form (XTPDockingPaneLayout
// in src/docking/DockingPaneLayoutForm.cpp documents it).
class UIP_API CXTPDockingPaneLayout {
 public:
  explicit CXTPDockingPaneLayout(CXTPDockingPaneManager* pManager) : m_pManager(pManager) {}
  std::vector<BYTE> SaveToBlob() const { return m_blob; }
  // Keeps the blob as it is (what does not read is found when the layout
  // is set); FALSE when it does not begin with our form's mark.
  BOOL LoadFromBlob(const BYTE* pData, size_t nSize);
  BOOL IsValid() const { return !m_blob.empty(); }
  // The blob is one whole layout of our form: it reads soundly to its last
  // byte, nothing cut, nothing left over. A caller that must not apply
  // half a layout asks this first (SetLayout takes what reads).
  BOOL IsComplete() const;
  CXTPDockingPaneManager* GetDockingPaneManager() const { return m_pManager; }

 private:
  friend class CXTPDockingPaneManager;
  CXTPDockingPaneManager* m_pManager;
  std::vector<BYTE> m_blob;
};

namespace plat::ui::docking {
struct DockingTree;
}

class UIP_API CXTPDockingPaneManager : public CWnd {
  DECLARE_DYNAMIC(CXTPDockingPaneManager)

 public:
  CXTPDockingPaneManager();
  ~CXTPDockingPaneManager() override;

  // Puts the manager on the window: its panes are arranged in the window's
  // client area and the window hears the notification. Several managers
  // may share a window, each laid out in what the ones before it left. The
  // manager goes before its site's object does. FALSE when it is installed
  // already or the window has no handle.
  BOOL InstallDockingPanes(CWnd* pSite, BOOL bClipChildren = TRUE);
  CWnd* GetSite() const { return m_pSite; }
  // A new pane of the id docked on the side of the neighbour (of the whole
  // arrangement without one) at the rectangle's width (left, right) or
  // height (top, bottom); null for an id the manager has.
  CXTPDockingPane* CreatePane(UINT nID, CRect rc, XTPDockingPaneDirection direction,
                              CXTPDockingPaneBase* pNeighbour = nullptr);
  // The pane (or a container's panes, tabbed as they are) docked on the
  // side of the neighbour, or of the whole arrangement.
  BOOL DockPane(CXTPDockingPaneBase* pPane, XTPDockingPaneDirection direction,
                CXTPDockingPaneBase* pNeighbour = nullptr);
  // The pane (or a container's panes) floating in a mini window at the
  // rectangle (the screen's).
  BOOL FloatPane(CXTPDockingPaneBase* pPane, CRect rc);
  // The pane (or a container's panes) as tabs of the neighbour's
  // container, the first one attached selected.
  BOOL AttachPane(CXTPDockingPaneBase* pPane, CXTPDockingPaneBase* pNeighbour);
  // Opens the pane where it was, selects it and makes it the active one;
  // an auto-hidden pane slides out.
  void ShowPane(CXTPDockingPane* pPane, BOOL bSetFocus = TRUE);
  void ShowPane(int nID, BOOL bSetFocus = TRUE) { ShowPane(FindPane(nID), bSetFocus); }
  // Asks the owner (code 3) and closes the pane: it keeps its place.
  void ClosePane(CXTPDockingPane* pPane);
  void ClosePane(int nID) { ClosePane(FindPane(nID)); }
  // The pane's container goes into the auto-hide strip of its side.
  void HidePane(CXTPDockingPaneBase* pPane);
  void HidePane(int nID) { HidePane(FindPane(nID)); }
  // Auto-hidden to docked and docked to auto-hidden.
  void ToggleAutoHide(CXTPDockingPaneBase* pPane);
  // The pane goes; its window stays the caller's, hidden.
  void DestroyPane(CXTPDockingPane* pPane);
  void DestroyPane(int nID) { DestroyPane(FindPane(nID)); }
  CXTPDockingPane* FindPane(int nID) const;
  // Every pane in order of creation.
  const std::vector<CXTPDockingPane*>& GetPaneList() const { return m_paneList; }
  CXTPDockingPaneBase* GetClientPane() const { return m_pClientPane.get(); }
  // The pane last activated, until it closes.
  CXTPDockingPane* GetActivePane() const { return m_pActivePane; }
  // The auto-hidden pane that is slid out now, or null.
  CXTPDockingPane* GetSlidOutPane() const { return m_pSlidOut; }
  // The containers of the auto-hide strip on the side, and the strip's
  // rectangle (empty when it has none) and its tabs: the open panes of
  // those containers with their rectangles (the site's client coordinates).
  CRect GetAutoHideStripRect(XTPDockingPaneDirection side) const;
  std::vector<std::pair<CXTPDockingPane*, CRect>> GetAutoHideTabs(XTPDockingPaneDirection side) const;

  void SetTheme(int nTheme);
  int GetCurrentTheme() const { return m_nTheme; }
  // The manager owns the paint manager from now on.
  void SetCustomTheme(CXTPDockingPanePaintManager* pPaintManager);
  CXTPDockingPanePaintManager* GetPaintManager() const { return m_pPaintManager.get(); }
  // The switches the program sets; each is kept (there is no dragging
  // context on the screen here).
  void SetAlphaDockingContext(BOOL bAlpha) { m_bAlphaDockingContext = bAlpha; }
  BOOL IsAlphaDockingContext() const { return m_bAlphaDockingContext; }
  void SetShowDockingContextStickers(BOOL bShow) { m_bShowStickers = bShow; }
  BOOL IsShowDockingContextStickers() const { return m_bShowStickers; }
  void SetThemedFloatingFrames(BOOL bThemed) { m_bThemedFloatingFrames = bThemed; }
  void EnableKeyboardNavigate(DWORD options = 1) { m_dwKeyboardNavigate = options; }
  void SetAnimationDelay(double dAnimationDelay, int nAnimationDuration, int nAnimationInterval);
  int GetAnimationDuration() const { return m_nAnimationDuration; }
  int GetAnimationInterval() const { return m_nAnimationInterval; }
  // The options every pane made from now on starts with.
  void SetDefaultPaneOptions(DWORD dwOptions) { m_dwDefaultPaneOptions = dwOptions; }
  DWORD GetDefaultPaneOptions() const { return m_dwDefaultPaneOptions; }
  // The docked panes take the client's room too.
  void HideClient(BOOL bHide);
  BOOL IsClientHidden() const { return m_bHideClient; }
  // The site's layout: its RecalcLayout when it is a frame, else the
  // site's bars and the panes.
  void RecalcFrameLayout();
  // Lays the panes out in the rectangle (the site's client coordinates)
  // and makes it the client's; bQuery only asks.
  void RecalcLayout(LPRECT lpRect, BOOL bQuery = FALSE);
  // Panes made, tabbed, closed and shown in a row: while a batch is open
  // no layout tells a pane it became shown; the batch's end tells the
  // panes shown then. A pane only passed on the way (made alone, then
  // tabbed behind another or closed) gets no window made for it.
  // Batches nest; CXTPDockingPaneShowBatch keeps one open for a scope.
  void BeginShowBatch() { ++m_nShowBatch; }
  void EndShowBatch();

  // ---- stored layouts
  // A new layout object (the caller's to delete).
  CXTPDockingPaneLayout* CreateLayout();
  // The arrangement now, into the layout.
  void GetLayout(CXTPDockingPaneLayout* pLayout) const;
  // The layout's arrangement as far as it is sound: panes it names that the
  // manager has not, and panes named again, are passed over; panes it
  // does not name keep a place of their own; nothing past its end is read.
  // FALSE when it is no layout of ours (the arrangement stays).
  BOOL SetLayout(const CXTPDockingPaneLayout* pLayout);
  // ----

  // The notification to the site (the owner); its answer.
  LRESULT NotifyOwner(UINT nCode, LPARAM lParam);
  // Makes the containers and mini windows the layout asks for; the
  // program's manager makes its own kinds.
  virtual CXTPDockingPaneBase* OnCreatePane(XTPDockingPaneType type, CXTPDockingPaneLayout* pLayout);
  // A pane became the active one (bActive) or stopped being it.
  virtual void OnActivatePane(BOOL bActive, CXTPDockingPane* pPane);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPDockingPane;
  friend class CXTPDockingPaneTabbedContainer;
  friend class CXTPDockingPaneMiniWnd;
  friend class CXTPDockingPaneCaptionHost;
  friend struct plat::ui::docking::DockingTree;
  friend class CXTPDockingPaneAutoHidePanel;
  static LRESULT CALLBACK SiteProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The panes the base stands for: the pane, or a container's panes.
  std::vector<CXTPDockingPane*> PanesOf(CXTPDockingPaneBase* pBase) const;
  bool Owns(const CXTPDockingPaneBase* pBase) const;
  CXTPDockingPaneTabbedContainer* NewContainer(CWnd* pParent);
  CXTPDockingPaneMiniWnd* NewMiniWnd(CRect rc);
  // The side of the site a docked container stands on, from its place
  // beside the client.
  XTPDockingPaneDirection SideOf(const CXTPDockingPaneTabbedContainer* pContainer) const;
  // Lays out in the area and gives the rest to the site's pane window.
  void LayOutInArea(CRect rcArea);
  // Everything back to no panes placed (windows of panes kept, hidden).
  void TearDownArrangement();
  // Takes the panes out of their containers (containers and mini windows
  // left empty go).
  void Unplace(const std::vector<CXTPDockingPane*>& panes);
  void PlaceInto(CXTPDockingPaneTabbedContainer* pContainer, const std::vector<CXTPDockingPane*>& panes);
  void DropEmptyContainers();
  void ReleaseContainer(CXTPDockingPaneTabbedContainer* pContainer);
  void Activate(CXTPDockingPane* pPane);
  void SendAction(XTPDockingPaneAction action, CXTPDockingPane* pPane);
  // Slides the slid-out pane back into its strip (10, 11).
  void Collapse();
  // Collapse once neither the keyboard focus nor the pointer is in the
  // slid-out pane's container.
  void CollapseWhenLeft();
  void SlideOut(CXTPDockingPane* pPane);
  // Closes without asking (the owner agreed, or a layout says so).
  void CloseNow(CXTPDockingPane* pPane);
  void Layout();
  void LayoutAutoHideStrips(CRect& rcInner);
  void PlaceWindows();
  // Code 1 to each pane that became shown without a window.
  void NotifyShown();
  // ---- the gaps between docked panes, dragged with the pointer
  // The split and the index of the shown child before the gap at the
  // point (the site's client coordinates); false when there is none.
  bool FindGap(CPoint point, void*& split, size_t& before) const;
  // The gap moved to the point: the panes on both sides resized.
  void MoveGap(CPoint point);
  // The site's pointer messages: TRUE when a gap's drag took it.
  bool OnSiteMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void* m_pDragSplit = nullptr;
  size_t m_nDragBefore = 0;
  // Where in the gap it was pressed: that point follows the pointer.
  int m_nDragOffset = 0;
  // ----
  CRect FloatingRectOf(const CXTPDockingPane* pPane) const;
  void ApplyLayout(const std::vector<BYTE>& blob);

  CWnd* m_pSite = nullptr;
  bool m_bSiteHooked = false;
  // A layout pass reached the manager during the site's WM_SIZE.
  bool m_bLaidOutInSize = false;
  int m_nSizeDepth = 0;
  std::vector<std::unique_ptr<CXTPDockingPane>> m_panes;
  std::vector<CXTPDockingPane*> m_paneList;
  std::vector<std::unique_ptr<CXTPDockingPaneTabbedContainer>> m_containers;
  std::vector<std::unique_ptr<CXTPDockingPaneMiniWnd>> m_miniWnds;
  std::unique_ptr<CXTPDockingPaneBase> m_pClientPane;
  std::unique_ptr<plat::ui::docking::DockingTree> m_pTree;
  std::unique_ptr<CXTPDockingPanePaintManager> m_pPaintManager;
  std::unique_ptr<CWnd> m_autoHidePanels[4];
  CXTPDockingPane* m_pActivePane = nullptr;
  CXTPDockingPane* m_pSlidOut = nullptr;
  // The auto-hide strips by side and their tabs (the site's client
  // coordinates), from the last layout.
  CRect m_rcStrips[4];
  std::vector<std::pair<CXTPDockingPane*, CRect>> m_stripTabs[4];
  // The last area the site gave (its client coordinates).
  CRect m_rcArea;
  bool m_bHaveArea = false;
  bool m_bInLayout = false;
  bool m_bNotifying = false;
  int m_nShowBatch = 0;
  bool m_bShowOwed = false;
  int m_nTheme = 0;
  BOOL m_bAlphaDockingContext = FALSE;
  BOOL m_bShowStickers = FALSE;
  BOOL m_bThemedFloatingFrames = FALSE;
  DWORD m_dwKeyboardNavigate = 0;
  DWORD m_dwDefaultPaneOptions = 0;
  BOOL m_bHideClient = FALSE;
  double m_dAnimationDelay = -1;
  int m_nAnimationDuration = 128;
  int m_nAnimationInterval = 16;
};

// A show batch of the manager for the scope.
class CXTPDockingPaneShowBatch {
 public:
  explicit CXTPDockingPaneShowBatch(CXTPDockingPaneManager& manager) : m_manager(manager) { m_manager.BeginShowBatch(); }
  ~CXTPDockingPaneShowBatch() { m_manager.EndShowBatch(); }
  CXTPDockingPaneShowBatch(const CXTPDockingPaneShowBatch&) = delete;
  CXTPDockingPaneShowBatch& operator=(const CXTPDockingPaneShowBatch&) = delete;

 private:
  CXTPDockingPaneManager& m_manager;
};
