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
// when it opens. The docking pane manager is installed; the property pane of
// the focused node it will hold comes with the property grid.
//
// GUI thread only. Error rule: commands give nothing back; CommitChanges
// answers false for a refused store. Exceptions are logged (source
// "ThesMgrWnd") and go no further.
#include <map>
#include <memory>
#include <vector>

#include "base/VXLangString.h"
#include "base/VXPropertyHandler.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"

class CRKEngine5;
class CRKTaskThesaurusThesMgrWnd;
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
    eCmdCopy = 57634,
    eCmdPaste = 57637,
    eCmdUndo = 57643,
  };
  // The colour settings the tree draws with.
  enum EColor : int { eColorElemAlt = 100, eColorSyn = 120, eColorSynAlt = 130, eColorFindBk = 150, eColorFind = 160 };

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

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnRefresh(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreeNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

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
};
