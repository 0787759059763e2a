#pragma once
// CRKControlKeywordsWnd: the window of the keywords row. Top to bottom: the
// chosen files' keywords (CRKControlKWCurrent), a splitter, the keyword
// editor, the tab area with the Recent, Top, Favourites and Suggestions
// lists (CKWTab), a splitter, the thesaurus picker and a splitter. It
// merges the keywords of the chosen files into the current list, adds and
// removes keywords there, and runs the thesaurus and history operations
// the lists and the picker ask for. CRKControlKeywords (RKControlKeywords.h)
// owns it and writes the list back into the container's display values.
//
// Merging is case-sensitive: "Paris" and "paris" stay two keywords, and a
// keyword only some files carry keeps its partial mark until it is set on
// all of them, so that writing never touches files the user did not mean.
//
// User-interface thread only. Error rule: operations answer false and
// change nothing when the thesaurus, a dialog or the element they work on
// is missing; an element looked up before a dialog is looked up again
// after it, and one that went meanwhile is reported, not used.
#include <memory>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "ui/AfxWin.h"

class CRKControlKeywords;
class CRKControlContainerWnd;
class CRKControlKWList;
class CRKThesHierWnd;
class CSplitterTrackerWnd;
class VXPIP;
struct SPanelRecord;
struct SAppEvent;

// The tab area of the keyword lists: one list shown at a time; the list
// leaving is told it is deactivated, the one coming that it is activated.
class CKWTab : public CWnd {
 public:
  static constexpr int kHeaderHeight = 22;
  CKWTab();
  ~CKWTab() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void AddTab(const CString& strText, CRKControlKWList* pList);
  int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
  int GetCurSel() const { return m_nSelected; }
  void SetCurSel(int nTab);
  CRKControlKWList* GetList(int nTab) const;
  // Image 19 of the tab images (bitmap 51, markup picture 148 + 19) beside
  // every tab while a filter is on, or none.
  static constexpr int kFilterImageID = 148 + 19;
  void SetFilterMarks(bool bOn);
  bool HasFilterMarks() const { return m_bFilterMarks; }
  // The image drawn beside the tabs; null until a filter first came on or
  // when the strip lacks it.
  const VXPIP* GetFilterImage() const { return m_pFilterImage.get(); }
  // The tab's rectangle in client coordinates.
  CRect TabRect(int nTab) const;
  void SetColors(COLORREF crBack, COLORREF crText) {
    m_crBack = crBack;
    m_crText = crText;
  }
  void RecalcLayout();

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  struct STab {
    CString strText;
    CRKControlKWList* pList;
  };
  std::vector<STab> m_tabs;
  std::unique_ptr<VXPIP> m_pFilterImage;
  int m_nSelected = -1;
  bool m_bFilterMarks = false;
  COLORREF m_crBack = RGB(255, 255, 255), m_crText = RGB(0, 0, 0);
};

class CRKControlKeywordsWnd : public CWnd {
 public:
  enum : UINT {
    kIDCurrent = 1001,
    kIDTab = 1002,
    kIDPicker = 1004,
    kIDEditor = 1005,
    kIDListFirst = 1100,
    kIDSplitterCurrent = 2000,
    kIDSplitterTab = 2001,
    kIDSplitterPicker = 2002,
  };
  static constexpr UINT kCmdHistoryReset = 45901, kCmdSort = 45902;
  static constexpr UINT_PTR kTimerLoad = 1;
  static constexpr int kSplitterHeight = 8;
  // Default heights of the current list, the tab area, the unused third
  // and the picker.
  static constexpr int kDefaultHeights[4] = {100, 120, 200, 200};
  // The row is never lower than this after a splitter move.
  static constexpr int kMinControlHeight = 200;
  static constexpr const char16_t* kSortSetting = u"md.kwwnd.sort";

  explicit CRKControlKeywordsWnd(CRKControlKeywords* pControl);
  ~CRKControlKeywordsWnd() override;

  CRKControlKeywords* GetControl() const { return m_pControl; }
  CRKControlContainerWnd* GetContainer() const;
  CRKControlKWCurrent* GetCurrent() const { return m_pCurrent.get(); }
  CRKControlKWCurrentEditor* GetEditor() const { return m_pEditor.get(); }
  CKWTab& GetTab() { return m_tab; }
  CRKControlKWList* GetList(int nIndex) const { return m_lists[static_cast<size_t>(nIndex)].get(); }
  CRKThesHierWnd* GetPicker() const { return m_pPicker.get(); }
  CSplitterTrackerWnd* GetSplitter(int nIndex) const { return m_splitters[static_cast<size_t>(nIndex)].get(); }
  bool IsTextMode() const { return m_bTextMode; }
  bool IsSorted() const { return m_bSort; }
  int GetCurrentHeight() const { return m_nCurrentHeight; }
  int GetEditorHeight() const { return m_nEditorHeight; }
  int GetTabHeight() const { return m_nTabHeight; }
  int GetPickerHeight() const { return m_nPickerHeight; }
  // The parts' heights plus the gaps between them.
  int GetContentHeight() const { return m_nPickerHeight + m_nTabHeight + m_nEditorHeight + m_nCurrentHeight + 46; }

  // The container's language and the store's hierarchy separator ("|"
  // unless set).
  CString Language() const;
  CString HierarchySeparator() const;
  // The container's separator of keywords in one text (";" without one).
  CString KeywordSeparator() const;
  // The flags of the keywords panel's layout record; 0 without one.
  DWORD GetPanelFlags() const;
  // The keywords control's edit state becomes changed (its edit mode on).
  void MarkChanged();

  // ---- the operations the lists, the editor and the picker call
  void LoadKeywords();
  void ToggleTextMode();
  // The texts of the entries not marked for removal, in list order.
  void GetKeywords(std::vector<CString>& keywords) const;
  void UpdateFilter();
  void RemoveAllKeywords();
  // The text split at the keyword separator (trimmed, empty parts
  // dropped), or with an element the text as one keyword of it.
  void AddKeywords(const CString& strText, bool bWithSynonyms, const VXThesaurus::SElement* pElement);
  void RemoveKeyword(const CString& strText);
  bool ShowInThesaurus(const CString& strKeyword);
  bool AddToFavorites(const CString& strKeyword);
  bool AddElemToFavorites(const CString& strElemID);
  bool AddToThesaurus(const CString& strKeyword);
  bool AddElemDialog(const CString& strElemID, bool bAsChild, CString& strNewID);
  bool DeleteElem(const CString& strElemID);
  bool RenameElemDialog(const CString& strElemID);
  bool AddSynonymsDialog(const CString& strElemID);
  bool DeleteSynonym(const CString& strElemID, const VXLangString& synonym);
  void RecalcLayout();
  void SetTabFilterMarks(bool bOn);
  void OnAppEvent(const SAppEvent& event);
  // Sorting on or off, kept in the settings, and the keywords loaded again.
  void ToggleSort();
  void ResetHistory();

  // The entries ordered by the locale's collation, equal ones kept in order.
  static void SortEntries(std::vector<SKWEntry>& entries);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  UINT OnGetDlgCode();
  void OnHistoryReset();
  void OnSort();
  void OnUpdateSort(CCmdUI* pCmdUI);
  void OnEditorChange();
  DECLARE_MESSAGE_MAP()

 private:
  SPanelRecord* FindRecord() const;
  VXThesaurus* Thesaurus() const;
  // The Recent and Favourites lists from the stored history.
  void LoadHistoryLists();
  // The splitter's tracked part takes the new height.
  void OnSplitterMoved(CSplitterTrackerWnd* pGrip, const CRect& rcClient);
  // The keywords without the synonym mark, for the picker.
  void GivePickerEntries(const std::vector<SKWEntry>& entries);
  // Adds the keyword to the entries; true when anything changed.
  bool MergeAdded(std::vector<SKWEntry>& entries, const CString& strKeyword, DWORD nNewDisplay,
                  VXThesaurus::SHistory* pHistory);
  // The element went while a dialog was open: logged, told, true.
  bool ElemGone(VXThesaurus* pThesaurus, const CString& strElemID, const char16_t* pszLog);

  CRKControlKeywords* m_pControl;
  int m_nCurrentHeight = kDefaultHeights[0];
  std::unique_ptr<CRKControlKWCurrent> m_pCurrent;
  int m_nEditorHeight = 0;
  std::unique_ptr<CRKControlKWCurrentEditor> m_pEditor;
  bool m_bTextMode = false;
  int m_nTabHeight = kDefaultHeights[1];
  CKWTab m_tab;
  std::vector<std::unique_ptr<CRKControlKWList>> m_lists;
  int m_nPickerHeight = kDefaultHeights[3];
  std::unique_ptr<CRKThesHierWnd> m_pPicker;
  std::vector<std::unique_ptr<CSplitterTrackerWnd>> m_splitters;
  bool m_bSort = false;
};
