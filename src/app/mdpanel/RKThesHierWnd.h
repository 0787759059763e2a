#pragma once
// CRKThesHierWnd: the keyword hierarchy of the thesaurus (entry "VKW") in
// the keywords window, as a row of list panels side by side, one per level
// of the hierarchy: the first lists the top elements, and selecting an
// element in a panel fills the next panel with its children. Each entry has
// a check box that shows whether the chosen files carry the element's
// keyword (checked: all, indeterminate: some, empty: none or marked for
// removal); a changed check assigns the keyword to the chosen files or
// removes it (a beep in a read-only container). Where the keywords panel
// shows synonyms, each panel lists below its elements the synonyms of the
// one selected, in the container's language, with a menu that adds and
// deletes them. Below the panels lies a
// filter bar (RKThesHierWndFilterBar.h): half a second after typing stops,
// the elements whose name holds the text are found; the only one is opened
// in the panels, several are listed with their paths in a result window
// that covers the panels until the filter is cleared or one is chosen, and
// none changes nothing. The row scrolls
// sideways with its scroll bar and the wheel. A right click on an element
// list opens the panel's menu on the entry under it (favourites, adding,
// renaming and deleting keywords and synonyms, which the keywords window
// does, its category, a query); panels tell the picker through the
// registered message "CRKThesHierWndPanelMsg". The panels' selections and
// top rows are kept over rebuilds and stored in the settings store per
// workspace and pane when the picker goes.
//
// User-interface thread only; a child of the keywords window, which owns
// it. A panel keeps copies of the elements it lists; every entry maps to
// its element through its item data. The thesaurus is read again on every
// rebuild (500 ms after a thesaurus event), so a deleted element's entry
// goes with the next rebuild and its stored selection falls back to the
// saved index.
#include <memory>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/controls/RKListBox.h"
#include "src/app/mdpanel/RKControlCheckListBox.h"
#include "src/app/mdpanel/RKThesHierWndFilterBar.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Dialogs.h"

class CRKControlKeywordsWnd;
class CRKControlContainerWnd;
class VXRMHotKeyManager;
class CRKThesHierWnd;
struct SAppEvent;

// A panel's element check list: its context menu and hot keys are those of
// the panel's menu, whose commands go to the panel.
class CRKThesHierWndPanelLB : public CRKControlCheckListBox {
 public:
  using CRKControlCheckListBox::CRKControlCheckListBox;
  void Init() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  void OnContextMenu(CWnd* pWnd, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// A panel's synonym list: the synonyms of the element selected in the
// panel, drawn in the container's colours; its context menu and hot keys
// are those of the synonym menu, whose commands go to the panel.
class CRKThesHierWndPanelSynLB : public CRKListBox {
 public:
  explicit CRKThesHierWndPanelSynLB(CRKControlContainerWnd* pColorSource);
  ~CRKThesHierWndPanelSynLB() override;
  void Init() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  VXRMHotKeyManager* GetHotKeyManager() const { return m_pHotKeys.get(); }

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CRKControlContainerWnd* m_pColorSource;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};

// One level's panel: the element check list filling it, or, where the
// keywords panel shows synonyms (panel flag 0x400), its top two thirds with
// the selected element's synonyms below.
class CRKThesHierWndPanel : public CWnd {
 public:
  static constexpr UINT kIDList = 100, kIDSynonyms = 101;
  static constexpr int kInitialWidth = 200, kSynonymGap = 4;
  static constexpr DWORD kPanelShowSynonyms = 0x400;
  // The element list's menu and its commands; all but adding a sibling
  // act on the selected entry.
  static constexpr LONG kMenu = 40135;
  static constexpr UINT kCmdFavAdd = 45903, kCmdGotoGroup = 45908, kCmdQuery = 45909, kCmdAddSibling = 45869,
                        kCmdAddChild = 46270, kCmdRemove = 46271, kCmdRename = 46272, kCmdAddSynonym = 46273,
                        kCmdQueryPath = 45868;
  // The synonym list's menu: adding synonyms to the selected element,
  // removing the selected synonym.
  static constexpr LONG kSynonymMenu = 40150;
  static constexpr UINT kCmdRemoveSynonym = 46274;

  CRKThesHierWndPanel(CRKThesHierWnd* pPicker, int nLevel);
  ~CRKThesHierWndPanel() override;
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The elements listed (those with a name in the container's language),
  // the checks set and the width made to fit the widest entry.
  void SetElements(const std::vector<VXThesaurus::SElement>& elements);
  const std::vector<VXThesaurus::SElement>& GetElements() const { return m_elements; }
  void UpdateChecks();
  // The synonym list holds the element's synonyms in the container's
  // language (none without synonyms shown).
  void ShowSynonyms(const VXThesaurus::SElement& element);
  bool ShowsSynonyms() const { return m_bShowSynonyms; }
  CRKThesHierWndPanelSynLB& GetSynonymList() { return m_synonyms; }
  // Selects the entry of the element (entry 0 when it is not listed,
  // unless only if found), two entries shown above it; with notify the
  // picker hears of the new selection. True when the element is listed.
  bool SelectById(const CString& strElemID, bool bNotify, bool bOnlyIfFound);
  // The selected entry's element; false without a selection.
  bool GetSelectedElem(CString& strElemID) const;
  // The element of the list entry, null for none.
  const VXThesaurus::SElement* ElementOf(int nEntry) const;
  CRKControlCheckListBox& GetList() { return m_list; }
  int GetLevel() const { return m_nLevel; }
  int GetWidth() const { return m_nWidth; }
  int GetPosition() const { return m_nPosition; }
  void SetPosition(int nPosition) { m_nPosition = nPosition; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnMenuCommand(UINT nID);
  void OnUpdateMenuCommand(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // Sends the picker the panel's notice ("CRKThesHierWndPanelMsg") about
  // the entry, or about the element named when one is.
  void NotifyPicker(int nCode, int nEntry, int nCheck, int nDelta, const CString* pElemID = nullptr,
                    const VXLangString* pText = nullptr);
  // The element's keyword path in the container's language; empty when
  // there is none.
  CString ElementPath(const CString& strElemID) const;

  CRKThesHierWnd* m_pPicker;
  CRKThesHierWndPanelLB m_list;
  CRKThesHierWndPanelSynLB m_synonyms;
  std::vector<VXThesaurus::SElement> m_elements;
  int m_nLevel;
  bool m_bShowSynonyms = false;
  int m_nWidth = kInitialWidth;
  int m_nPosition = 0;
};

class CRKThesHierWnd : public CWnd {
 public:
  // A keyword of the chosen files.
  struct SKeyword {
    enum : int { eMarkRemoved = 0, eMarkAll = 1, eMarkSome = 2 };
    CString strText;
    bool bPartial = false;
    DWORD nReserved = 0;
    int nMark = eMarkAll;
    // The element the keyword stands for, found by SetKeywords.
    CString strElemID;
  };
  // One panel's state kept over rebuilds and stored.
  struct SPanelState {
    CString strElemID;
    int nTop = 0;
    int nCount = 0;
    int nSelected = 0;
    bool bFocus = false;
  };
  // What a panel or the result window tells the picker about an entry.
  struct SHierNotify {
    UINT nCtrlID = 0;
    CString strElemID;
    VXLangString text;
    int nIndex = -1;
    int nCheck = 0;
    int nDelta = 0;
    CWnd* pSender = nullptr;
  };
  // What a panel tells the picker: a selection, a check, the thesaurus
  // operations of its menu on an element (the keywords window runs them),
  // the wheel.
  enum ENotify : int {
    eNotifySelChange = 0,
    eNotifyCheckChange = 1,
    eNotifyFavAdd = 2,
    eNotifyAddSibling = 3,
    eNotifyAddChild = 4,
    eNotifyRemove = 5,
    eNotifyRename = 6,
    eNotifyAddSynonym = 7,
    eNotifyRemoveSynonym = 8,
    eNotifyWheel = 9
  };
  // Timers: 1 a rebuild after a thesaurus change, 2 the result closed, 3
  // the result closed and the chosen element shown.
  enum : UINT_PTR { eTimerRebuild = 1, eTimerCloseResult = 2, eTimerShowElement = 3 };
  static constexpr UINT kRebuildDelay = 500;
  static constexpr int kPanelGap = 4, kMargin = 4;
  static constexpr UINT kIDFilter = 400, kIDResult = 401, kIDFirstPanel = 500;
  static constexpr WORD kStateVersion = 1;
  static constexpr const char16_t* kStateSuffix = u"filewnd.mdpanel.thw";
  // The keys the picker wants from a dialog: all of them.
  static constexpr UINT kDlgCode = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  // "CRKThesHierWndPanelMsg": a panel's notice, sent (wParam the ENotify
  // code, lParam the SHierNotify of the entry, valid for the call only).
  static UINT PanelMessage();

  explicit CRKThesHierWnd(CRKControlKeywordsWnd* pOwner);
  ~CRKThesHierWnd() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // One panel per level of the keywords' entry, their states kept (read
  // from the settings store the first time).
  void BuildPanels();
  // The keywords of the chosen files; those found in the thesaurus (not as
  // a synonym) check their elements.
  void SetKeywords(const std::vector<SKeyword>& keywords);
  const std::vector<SKeyword>& GetKeywords() const { return m_keywords; }
  // Opens the panels along the element's path, selects it there and
  // scrolls it into view; false when the thesaurus lacks it.
  bool SelectElem(const CString& strElemID, int nFocus);
  // The element selected in the deepest panel with a selection.
  bool GetSelectedElem(CString& strElemID) const;
  void OnAppEvent(const SAppEvent& event);

  int GetPanelCount() const { return static_cast<int>(m_panels.size()); }
  CRKThesHierWndPanel* GetPanel(int nLevel) const { return m_panels[static_cast<size_t>(nLevel)].get(); }
  CRKThesHierWndFilterBar& GetFilterBar() { return m_filterBar; }
  CEdit& GetFilterEdit() { return m_filterBar.GetEdit(); }
  // The result window of a filter with several matches; null without one.
  CRKThesHierWndFilterResultWnd* GetResultWnd() const { return m_pResult.get(); }
  // With show the result window covers the panels, which are hidden;
  // without, the panels come back and the result window goes.
  void ShowFilterResult(bool bShow);
  int GetScrollPosition() const { return m_nScroll; }
  int GetFilterHeight() const { return m_nFilterHeight; }
  // The check a keyword gives its element: 1 all, 2 some, 0 none.
  int CheckOf(const CString& strElemID) const;
  bool AnyPartial() const;
  bool IsReadOnly() const;
  // The keywords panel's flags (0 without a keywords window).
  DWORD PanelFlags() const;
  CString Language() const;
  CString HierarchySeparator() const;
  VXThesaurus* Thesaurus() const;
  const CRKControlContainerWnd* GetContainer() const;
  // A panel's notice (ENotify), as its message brings it.
  void OnPanelNotify(int nCode, CRKThesHierWndPanel* pPanel, const SHierNotify& notify);
  // A command goes to the result window holding the focus, then to each
  // panel and to the filter bar holding it, then to the picker.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The settings key of the stored state.
  CString StateKey() const;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  UINT OnGetDlgCode();
  LRESULT OnPanelMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnFilterBarMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnFilterResultMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<SPanelState> SavePanelStates() const;
  void RestorePanelStates(const std::vector<SPanelState>& states);
  void StoreState();
  bool LoadState(std::vector<SPanelState>& states) const;
  void UpdateScrollBars();
  void MovePanels();
  void ScrollTo(int nPosition);
  // Clears the panels after the level.
  void ClearPanelsAfter(int nLevel);
  // The elements whose name holds the filter text: the only one opened,
  // several listed.
  void Search();
  void OnFilterCleared();
  // The keyword of the element assigned (a check) or marked for removal.
  bool ApplyCheck(const CString& strElemID, int nCheck);
  // The rectangle the panels and the result window take.
  CRect PanelArea() const;

  CRKControlKeywordsWnd* m_pOwner;
  std::vector<std::unique_ptr<CRKThesHierWndPanel>> m_panels;
  CRKThesHierWndFilterBar m_filterBar;
  std::unique_ptr<CRKThesHierWndFilterResultWnd> m_pResult;
  CString m_strElemToShow;
  int m_nFilterHeight = 24;
  int m_nScroll = 0;
  int m_nTotal = 0;
  std::vector<SKeyword> m_keywords;
  std::vector<SPanelState> m_states;
  CString m_strPendingElem;
  bool m_bLoadStatePending = true;
};
