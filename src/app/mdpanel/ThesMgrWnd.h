#pragma once
// CThesMgrWnd: the editor of the keyword thesaurus. It works on a working
// copy of the engine's thesaurus that never stores itself: every edit
// changes the copy only, after a snapshot task (CRKTaskThesaurusThesMgrWnd)
// was put on the application's undo stack, and nothing reaches the database
// until the host commits (CommitChanges). It shows one entry at a time in
// its tree (CThesMgrWndTree), with the entry list, the language list and
// the search box the host's bars drive, and takes the editing commands
// (adding, renaming, removing, moving, copying and pasting elements and
// synonyms, undo).
//
// What always holds:
// - A failed edit leaves the copy as it was and takes its snapshot off the
//   stack again.
// - Undo is enabled only while one of this window's snapshots tops the
//   application's stack. The snapshots refer to this window's copy: a
//   window that goes without a commit takes every one of them off the
//   stack first, so none is undone after it.
// - A commit stores the copy before anything else changes: only when the
//   database took it does the engine's thesaurus become the copy, the
//   stacks empty and the change event (group 5000, code 200) go out; a
//   refused store changes nothing and answers false.
// - Thesaurus data on the clipboard (format 517) may come from any
//   program: its version, kind and lengths are checked against the block,
//   and anything else pastes nothing.
//
// Its own command bars: the entry bar (the entry list), the tool bar (the
// editing commands, the import and export split button and the language
// list) and the search bar at the bottom (shown by its command, hidden
// whenever the window opens), with the hot keys of the window's menu and
// the search bar's. A right click in the tree opens the window's menu. The
// bars' and panes' arrangement is stored as the window goes and read back
// when it opens.
//
// The property pane (5001, docked at the bottom) holds a property grid of
// the focused node (ThesMgrWndProps.cpp): an entry's name and sort order,
// an element's name, description, sort order and flags in the node's
// language, a synonym's text. A value changed there is applied at once as
// one undoable step; a change the copy refuses (an element without a name
// in the node's language, say) leaves the copy and the stack as they were.
//
// The import and export menu (ThesMgrWndImpExp.cpp) reads thesaurus XML,
// keyword text, category and IPTC user files into the copy, adds the values
// the database's files hold in the entry's tags, and writes the copy as
// XML or one entry as text. Every import is one undoable step; a failed or
// cancelled one leaves no trace in the copy or on the stack. Only the
// category import writes to the database at once (the files' keywords, in
// one transaction that a cancel rolls back). The exports write aside and
// move the file into place when it is complete: a failed export leaves an
// earlier file as it was and tells the user.
//
// GUI thread only. Error rule: commands give nothing back; CommitChanges
// answers false for a refused store; the imports and exports answer false
// for what failed (the user has been told). Exceptions are logged (source
// "ThesMgrWnd") and go no further.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/VXLangString.h"
#include "base/VXPropertyHandler.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"

class CRKEngine5;
class CRKProgressDialog;
class CRKTaskThesaurusThesMgrWnd;
class CXTPDockingPane;
class PGTPGridValidatorTHM;
class VXPropertyXTPGrid;
class VXPropertyXTPGridItem;
struct SCategoryRecord3x;
struct SFilePack3x;
class COrvidaDockingPaneManager;
class CXTPControlComboBox;
class CXTPToolBar;
class VXRMHotKeyManager;

class CThesMgrWnd : public CRKCommandBarsSiteBase, public VXPropertyHandler {
 public:
  static constexpr UINT kControlID = 1000;
  static constexpr UINT kMsgRefresh = WM_USER + 1;
  static constexpr UINT_PTR kTimerFind = 1;
  static constexpr UINT kFindDelay = 500;
  static constexpr size_t kFindHistoryMax = 20;
  static constexpr const char16_t* kFindHistoryKey = u"mdthesmgrwnd.findmru";
  static constexpr const char16_t* kTreeStateKey = u"mdthesmgrwnd.tree.ts";
  static constexpr const char16_t* kLayoutKey = u"mdthesmgrwnd.propertywndlayout";
  static constexpr const char16_t* kPropSplitPosKey = u"mdthesmgrwnd.propwndsplitpos";
  static constexpr const char16_t* kPropDivPosKey = u"mdthesmgrwnd.propwnddivpos";
  // The window's menu (also the tree's context menu), the import and export
  // menu of the split button, the tool bar's and the search bar's menus.
  static constexpr LONG kMenu = 40137, kImportExportMenu = 40138, kToolBarMenu = 40139, kSearchBarMenu = 40140;
  static constexpr UINT kToolBarID = 100, kEntryBarID = 101, kSearchBarID = 102;
  static constexpr int kPaneTheme = 10;
  static constexpr int kFindComboWidth = 200;
  static constexpr unsigned short kClipboardVersion = 1;
  static constexpr int kPasteAttempts = 1000;

  enum ECommand : UINT {
    eCmdPasteSibling = 46279,
    eCmdAddEntry = 46280,
    eCmdAddChildEntry = 46281,
    eCmdAddSynonym = 46282,
    eCmdEditLangAlt = 46283,
    eCmdRemove = 46284,
    eCmdRename = 46285,
    eCmdUp = 46286,
    eCmdDown = 46287,
    eCmdImportExport = 46288,
    eCmdEntryCombo = 45893,
    eCmdLangCombo = 45894,
    eCmdFindOpen = 46310,
    eCmdFindClose = 46311,
    eCmdFindCombo = 45912,
    eCmdFindPrev = 45913,
    eCmdFindNext = 45914,
    eCmdFindCancel = 45916,
    eCmdImport = 46289,
    eCmdImportDB = 46290,
    eCmdExport = 45891,
    eCmdExportText = 45892,
    eCmdCopy = 57634,
    eCmdPaste = 57637,
    eCmdUndo = 57643,
  };
  // The colour settings the tree draws with.
  enum EColor : int { eColorElemAlt = 100, eColorSyn = 120, eColorSynAlt = 130, eColorFindBk = 150, eColorFind = 160 };

  static constexpr UINT kPropertyPaneID = 5001;
  static constexpr int kGridWidth = 712, kGridHeight = 300;
  static constexpr const char16_t* kLastImportKey = u"mdthesmgrwnd.impexp.lastimportpath";
  static constexpr const char16_t* kLastExportKey = u"mdthesmgrwnd.impexp.lastexportpath";
  // The progress dialogs of the long imports show a new position at most this often.
  static constexpr ULONGLONG kProgressInterval = 2000;
  // The import from the database shows its position every this many values.
  static constexpr size_t kDBProgressEvery = 50;
  // A database value with more path separators than this asks before it is added.
  static constexpr int kLevelLimit = 10;

  // The properties of the focused node, in three containers: 0 an entry,
  // 1 an element, 2 a synonym. Names, descriptions and the sort orders'
  // choices come from the resource file's object-property templates.
  class CProps : public VXPropertyHandler {
   public:
    enum EContainer : int { eContainerEntry = 0, eContainerElem = 1, eContainerSyn = 2 };
    enum EProperty : int {
      eEntryID = 10,
      eEntryName = 20,
      eEntryLang = 30,
      eEntrySort = 40,
      eElemID = 100,
      eElemValue = 120,
      eElemLang = 130,
      eElemDesc = 140,
      eElemSort = 150,
      eElemExclude = 160,
      eElemGroup = 170,
      eElemAssignMode = 180,
      eSynValue = 200,
      eSynLang = 210,
    };
    CProps();
  };

  CThesMgrWnd(CRKEngine5* pEngine, const CString& strEntryID, const CString& strLangID);
  ~CThesMgrWnd() override;
  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID = kControlID);

  bool CommitChanges();
  bool IsModified() const { return m_bModified; }

  VXThesaurus& Working() { return m_working; }
  CRKEngine5* GetEngine() const { return m_pEngine; }
  CThesMgrWndTree* GetTree() const { return m_tree.get(); }
  const CString& GetCurrentEntryID() const { return m_strEntryID; }
  const CString& GetDisplayLanguage() const { return m_strLangID; }
  // The colour setting's value (registered through the resource manager's
  // object-property templates under "thesmgr.tree.colors.*"), else its default.
  COLORREF GetColor(EColor eColor) const;

  // The entry list: one line per entry of the copy (its name in the
  // display language, with fall-back) and the line of the current entry.
  void FillEntryList(const CString& strEntryID);
  const std::vector<CString>& GetEntryList() const { return m_entryLines; }
  int GetEntrySelection() const { return m_nEntrySelection; }
  // The line chosen in the entry list becomes the current entry.
  void OnEntryChosen(int nLine);
  // The language list: the empty language first, then the resource file's
  // languages; choosing line 0 shows every name with its code.
  std::vector<CString> GetLanguageList() const;
  void OnLanguageChosen(int nLine);

  // The search box: a changed text starts timer 1; its firing searches.
  void OnFindTextChanged(const CString& strText);
  const std::vector<CString>& GetFindHistory() const { return m_findHistory; }
  // The search-cancel test the tree asks about once a second.
  bool ContinueSearch();

  // The snapshots of this window still on the application's undo stack.
  size_t SnapshotsOnStackForTesting() const;

  // ---- the property grid
  // Fills the grid for the node of the item; no item or none with a
  // record leaves the grid empty.
  void ShowProperties(HTREEITEM hItem);
  // Null until the pane first showed its content.
  VXPropertyXTPGrid* GetPropertyGrid() const { return m_pGrid.get(); }
  CProps& GetProps() { return m_props; }
  // The kind of the node the grid shows (-1: none).
  int GetCurrentKind() const { return m_nCurrentKind; }

  // ---- import and export (the menu's commands choose the file first)
  // By the file's extension: thesaurus XML (".xml", ".rkths"), a category
  // file (".rkcs"), an IPTC user file (".dat"), else a keyword text file.
  void ImportFile(const CString& strPath);
  // The categories of a category file as keywords of the current entry;
  // with bAssign the files the file names get those keywords too.
  bool ImportCategories(const CString& strPath, bool bAssign);
  bool ImportIPTCUserFile(const CString& strPath);
  // The copy as XML, and one entry as text; false (and the user told) when
  // the file could not be written, an earlier one staying as it was.
  bool ExportXML(const CString& strPath);
  bool ExportText(const CString& strPath, const CString& strEntryID, const CString& strLangID);
  // The open progress dialog of an import; null at all other times.
  CRKProgressDialog* GetProgressDialog() const { return m_pProgress; }
  // Runs after every cancel check of an import, so a test can press the
  // progress dialog's Cancel at a chosen point.
  void SetProgressHookForTesting(std::function<void(CRKProgressDialog*)> hook) { m_progressHook = std::move(hook); }

  // The property grid's help area height and column divider as the pane
  // last left them (per user and machine); -1 where none was stored. The
  // grid takes only values above 0: a stored 0 or less leaves its own.
  struct SPropertyLayout {
    int nHelpHeight = -1;
    double dDivider = -1;
  };
  static SPropertyLayout LoadPropertyLayout();
  static void StorePropertyLayout(const SPropertyLayout& layout);

  // The bars and their lists; null before the window is made.
  CXTPToolBar* GetBar(UINT nBarID) const;
  CXTPControlComboBox* GetEntryCombo() const;
  CXTPControlComboBox* GetLanguageCombo() const;
  CXTPControlComboBox* GetFindCombo() const;
  bool IsSearchBarShown() const;
  VXRMHotKeyManager* GetHotKeyManager() const { return m_pHotKeys.get(); }
  COrvidaDockingPaneManager* GetPaneManager() const { return m_pPanes.get(); }
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The host offers the commands here first while this window has the focus.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnRefresh(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreeNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

  void OnAddEntry();
  void OnAddChildEntry();
  void OnAddSynonym();
  void OnEditLangAlt();
  void OnRemove();
  void OnRename();
  void OnUp();
  void OnDown();
  void OnCopy();
  void OnPaste();
  void OnPasteSibling();
  void OnUndo();
  void OnFindNext();
  void OnFindPrev();
  void OnFindCancel();
  void OnFindOpen();
  void OnFindClose();
  void OnUpdateFindOpen(CCmdUI* pCmdUI);
  void OnUpdateAlways(CCmdUI* pCmdUI);
  void OnUpdateAddEntry(CCmdUI* pCmdUI);
  void OnUpdateAddChildEntry(CCmdUI* pCmdUI);
  void OnUpdateAddSynonym(CCmdUI* pCmdUI);
  void OnUpdateElement(CCmdUI* pCmdUI);
  void OnUpdateRemove(CCmdUI* pCmdUI);
  void OnUpdateRename(CCmdUI* pCmdUI);
  void OnUpdateMove(CCmdUI* pCmdUI);
  void OnUpdateCopy(CCmdUI* pCmdUI);
  void OnUpdatePaste(CCmdUI* pCmdUI);
  void OnUpdatePasteSibling(CCmdUI* pCmdUI);
  void OnUpdateUndo(CCmdUI* pCmdUI);
  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam);
  void OnImport();
  void OnImportDB();
  void OnExport();
  void OnExportText();
  void OnUpdateImport(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void AddColorSettings();
  // A snapshot of the copy on the undo stack; null when it could not be made.
  CRKTaskThesaurusThesMgrWnd* MakeSnapshot();
  void DropSnapshot(CRKTaskThesaurusThesMgrWnd* pTask);
  void RemoveOwnSnapshots();
  bool IsOwnSnapshotOnTop() const;
  void AddNames(bool bAsChild);
  LPCTSTR PasteReference(const CThesMgrWndTree::SNode& node, bool bAsChild);
  void MoveElem(bool bUp);
  void DoPaste(bool bBeside);
  bool ReadClipboardNode(int& nKind, CString& strID, VXLangString& text) const;
  bool HasClipboardNode() const;
  void ClearCurrentNode();
  void ReloadTree();
  void RunFind();
  void LoadFindHistory();
  void StoreFindHistory() const;
  void SaveLayout();
  void LoadLayout();
  void CreateEntryBar();
  void CreateToolBar();
  void CreateSearchBar();
  void FillEntryCombo();
  void FillFindCombo();
  void ShowSearchBar(bool bShow);
  void RecalcLayout();
  void ShowContextMenu(LPARAM lPoint);
  CString KeywordSeparator() const;
  // ---- the property grid
  void CreatePropertyPane();
  LRESULT ShowPropertyPane(CXTPDockingPane* pPane);
  void OnPropertyChanged(VXPropertyXTPGridItem* pItem);
  bool ApplyEntryProperty(int nProperty, const VXProperty& value);
  bool ApplyElemProperty(int nProperty, const VXProperty& value, bool& bRefresh);
  // The tree item of the current node shows the text.
  void ShowCurrentText(const CString& strText);
  // ---- import and export
  void ImportXMLFile(const CString& strPath);
  void ImportTextFile(const CString& strPath);
  bool RunImport(const CString& strPath, const std::function<bool()>& import);
  // The path the user chose, its folder stored under the key; empty when
  // the dialog was cancelled.
  CString ChooseExportFile(const char16_t* pszFilter, const char16_t* pszDefExt);
  void OpenProgress(const char16_t* pszInstruction, bool bMarquee, int nRange);
  void CloseProgress();
  // The position when the interval has passed since the last update.
  void ThrottledProgress(int nPos, ULONGLONG& nLastUpdate);
  bool ProgressCancelled();
  void ShowError(const char16_t* pszMessage, const CString& strPath);
  bool AddCategoryKeywords(const std::vector<SCategoryRecord3x>& records, ULONGLONG& nLastUpdate);
  bool AssignCategoryKeywords(const std::vector<SFilePack3x>& packs, ULONGLONG& nLastUpdate);
  CString StorePathSeparator() const;

  CRKEngine5* m_pEngine;
  VXThesaurus m_working;
  bool m_bModified = false;
  std::unique_ptr<CThesMgrWndTree> m_tree;
  int m_nCurrentKind = -1;
  CString m_strEntryID;
  std::map<int, CString> m_entryMap;
  std::vector<CString> m_entryLines;
  int m_nEntrySelection = -1;
  CString m_strLangID;
  CString m_strPendingFind;
  std::vector<CString> m_findHistory;
  bool m_bSearchCancelled = false;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  std::unique_ptr<COrvidaDockingPaneManager> m_pPanes;
  CProps m_props;
  std::unique_ptr<VXPropertyXTPGrid> m_pGrid;
  // The current node: what the grid shows and its changes apply to.
  CString m_strCurrentID;
  VXLangString m_currentText;
  int m_nCurrentSortType = VXThesaurus::eSortAlphabetical;
  HTREEITEM m_hCurrentItem = nullptr;
  CRKProgressDialog* m_pProgress = nullptr;
  std::function<void(CRKProgressDialog*)> m_progressHook;
};

// The rule of the element rows: exclude cannot be edited while the row of
// group says yes; every other row as its schema says.
class PGTPGridValidatorTHM : public VXPropertyXTPGridValidator {
 public:
  PGTPGridValidatorTHM(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, VXPropertyHandler* pHandler)
      : VXPropertyXTPGridValidator(pGrid, pContainer), m_pHandler(pHandler) {}
  bool CanEdit(VXPropertyXTPGridItem* pItem) override;
  bool IsReadOnly(VXPropertyXTPGridItem* pItem) override;

 private:
  bool GroupIsSet() const;
  VXPropertyHandler* m_pHandler;
};
