#pragma once
// CGroupWnd: the category panel beside the file window (panel id 0) and in
// the viewer (1000). It shows which categories its files carry and turns
// the marks its pages make into undoable category tasks: a mark goes into
// the pending assignments or removals (never both), and the panel commits
// them 2000 ms after the last mark (timer 4 looks every 500 ms), 10 ms
// after an immediate mark, before its files change (SetFiles), before the
// database closes and when its window goes. Assignments are committed
// before removals, each as one task with the panel as the event source;
// the engine's category event 501 that carries that source starts no
// refresh. Categories and files the catalogue no longer holds are dropped
// before the tasks are made; a read-only database gets no tasks.
//
// A primary panel holds a tab control (child 100): the enabled category
// tree pages of the configuration (CGroupWndConfig), then Scope, then
// Recent, the selected tab kept under the workspace key of "grouppanel.ts"
// with the panel id. A secondary panel has its scope page only (child 200).
// The pages are made by the Make...Page operations; a kind of page that
// cannot be made yet is left out with its tab.
//
// The recent files (most recent first, at most property 110) belong to the
// open database: they are kept in the per-database store under
// "grouppanel.recentfiles", read at creation and when a database opens,
// written by a primary panel when the database closes and when its window
// goes.
//
// GUI thread only; the delays are window timers. Error rule: nothing
// throws out of the panel; a failed task is logged (source GroupWnd) and
// its marks are not kept; missing settings give the defaults.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXPropertyHandler.h"
#include "ui/AfxWin.h"
#include "ui/XTPTabControl.h"
#include "win32/WinString.h"

class CGroupWndBase;
class CRKEngine5;
class CRKGroup5;
struct SAppEvent;
struct tagNMHDR;

class CGroupWnd : public CWnd {
 public:
  // The panel's own property set: 100 the recent categories listed, 110 the
  // length of the recent-files list, 120 the edge of a recent thumbnail.
  class CProperties : public VXPropertyHandler {
   public:
    enum EProperty : int { ePropRecentGroups = 100, ePropRecentFiles = 110, ePropThumbSize = 120 };
    CProperties();
    int GetInt(int id) const;
  };

  // The tab control tells the page being left and the page taken.
  class CGWTab : public CXTPTabControl {
   public:
    explicit CGWTab(CGroupWnd* pPanel) : m_pPanel(pPanel) {}
    CGroupWndBase* PageAt(int nIndex) const;

   protected:
    void OnSelChanging(tagNMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChange(tagNMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

   private:
    CGroupWnd* m_pPanel;  // not owned
  };

  struct SPageEntry {
    CString strCaption;
    std::unique_ptr<CGroupWndBase> pPage;
  };

  static constexpr int kPanelSidePane = 0, kPanelViewer = 1000;
  static constexpr UINT kTabId = 100, kScopeId = 200, kRecentId = 201, kFirstGroupsId = 300;
  static constexpr UINT_PTR kTimerRefresh = 1, kTimerRefreshKeep = 2, kTimerFirstTab = 3, kTimerCommit = 4;
  static constexpr UINT kRefreshDelay = 200, kRefreshKeepDelay = 500, kFirstTabDelay = 10;
  static constexpr UINT kCommitDelay = 2000, kCommitPoll = 500, kImmediatePoll = 10;
  static constexpr int kApplicationEventConfig = 42;
  static constexpr const char16_t* kKeyRecentFiles = u"grouppanel.recentfiles";
  static constexpr const char16_t* kKeyTabSuffix = u"grouppanel.ts";
  static constexpr const char16_t* kLogSource = u"GroupWnd";
  // "CRKViewerWndContainerMsg", by which the viewer's container hands on its events.
  static const UINT s_nContainerMessage;
  // The application colours the panel reads.
  enum EColor : int { kColorBack = 1000, kColorText = 1010, kColorHighlight = 1020, kColorDimmed = 1030 };

  CGroupWnd(int nPanelId, int nSecondary);
  ~CGroupWnd() override;
  CGroupWnd(const CGroupWnd&) = delete;
  CGroupWnd& operator=(const CGroupWnd&) = delete;

  // Pending marks go to the old files first; then the files and the focused
  // file are taken and the pages refreshed 200 ms later.
  void SetFiles(const std::vector<UINT>& files, UINT nFocusedFile);
  void MarkCategory(UINT nCategoryId, bool bAssign, bool bImmediate);
  void CommitAssignments();
  void RecordRecentFiles(const std::vector<UINT>& files);
  void StoreLayout();
  void OnAppEvent(const SAppEvent& event);
  // "CRKViewerWndContainerMsg": wParam 1 carries the event record.
  LRESULT OnContainerMessage(WPARAM wParam, LPARAM lParam);
  void SelectCategory(UINT nCategoryId);
  // Shows the category in the database view's current client, if any.
  static void GotoCategory(UINT nCategoryId);
  void LoadColors();
  void RebuildPages();
  void DestroyPages();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  int GetPanelId() const { return m_nPanelId; }
  bool IsSecondary() const { return m_nSecondary != 0; }
  CProperties& GetProperties() { return m_properties; }
  const std::vector<UINT>& GetFiles() const { return m_files; }
  UINT GetFocusedFile() const { return m_nFocusedFile; }
  const std::vector<UINT>& GetRecentFiles() const { return m_recentFiles; }
  const CBitVector& GetPendingAssignments() const { return m_pendingAssign; }
  const CBitVector& GetPendingRemovals() const { return m_pendingRemove; }
  CGWTab& GetTab() { return m_tab; }
  CGroupWndBase* GetScopePage() const { return m_pScopePage.get(); }
  CGroupWndBase* GetRecentPage() const { return m_pRecentPage.get(); }
  const std::vector<SPageEntry>& GetCategoryPages() const { return m_groupPages; }
  // The source id the panel's tasks give their engine events.
  DWORD EventSource() const;
  // The panel's files the catalogue still holds, each once: what "every
  // file carries the category" is measured against.
  CBitVector ExistingFiles(const CRKEngine5& engine) const;
  // How many of those files the category's computed set (formulas
  // included) holds; 0 when it cannot be computed.
  static UINT CountCarrying(CRKEngine5& engine, CRKGroup5& group, const CBitVector& files);
  // The application colour of that id now, with the program's default.
  static COLORREF ReadColor(EColor color);

  COLORREF BackColor = RGB(0, 0, 0);
  COLORREF BackColorSelected = RGB(0, 0, 0);
  COLORREF TextColor = RGB(0, 0, 0);
  COLORREF TextColorSelected = RGB(0, 0, 0);
  COLORREF TextColorDimmed = RGB(0, 0, 0);

 protected:
  // The pages, not yet created as windows; null for a kind of page this
  // program cannot make.
  virtual std::unique_ptr<CGroupWndBase> MakeScopePage(const CString& strKey);
  virtual std::unique_ptr<CGroupWndBase> MakeRecentPage(const CString& strKey);
  virtual std::unique_ptr<CGroupWndBase> MakeGroupsPage(const CString& strKey, UINT nRootId);

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  bool CreateTab();
  bool CreatePage(CGroupWndBase& page, CWnd* pParent, UINT nId);
  void BuildGroupsPages(CRKEngine5* pEngine);
  void AppendTab(const CString& strCaption, CGroupWndBase* pPage, const CString& strTip);
  void SelectStoredTab();
  void StoreSelectedTab();
  void OnCommitTimer();
  void OnRefreshTimer(UINT_PTR nIDEvent);
  void OnEngineEvent(const SAppEvent& event);
  void OnDatabaseClosing();
  void ReadRecentFiles();
  void WriteRecentFiles();
  // Every page, category pages first, then scope and recent.
  std::vector<CGroupWndBase*> Pages() const;
  void CommitTask(bool bAssign, std::vector<UINT> categories, const std::vector<UINT>& files);

  int m_nPanelId;
  int m_nSecondary;
  CProperties m_properties;
  CGWTab m_tab{this};
  std::unique_ptr<CGroupWndBase> m_pScopePage;
  std::vector<SPageEntry> m_groupPages;
  std::unique_ptr<CGroupWndBase> m_pRecentPage;
  std::vector<UINT> m_files;
  UINT m_nFocusedFile = 0;
  CBitVector m_pendingAssign;
  CBitVector m_pendingRemove;
  ULONGLONG m_nLastChange = 0;
  UINT m_nCommitDelay = kCommitDelay;
  std::vector<UINT> m_recentFiles;
};
