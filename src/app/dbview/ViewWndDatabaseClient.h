#pragma once
// CViewWndDatabaseClient: the tabbed area of the database view, one per view
// or one per cell of its splitter. Each tab shows one client window
// (CViewWndClientBase) in the tab control (id 100) that fills the area:
// four fixed tabs (Media & Folders 200, Categories 201, Timeline 203,
// Collections 202, in that order) that never close, then one closable
// Result tab per search, with control ids from 5001 up and numbered from 1
// up; after the last Result tab has gone both start again.
//
// Changing the selected tab deactivates the old client and activates the
// new one, telling the database view both (OnClientActivated); a mouse
// click anywhere inside tells the view that this area has the focus
// (OnClientMouseActivate). Commands go to the client of the selected tab
// first, then to the area's own map (ViewWndDatabaseClientCommands.cpp:
// the go-to operations, the close and switch commands, the searches).
// Opening and closing Result tabs lives in ViewWndDatabaseClientResults.cpp.
//
// A Result tab remembers the tab it was opened from by control id, looked
// up when it closes: the view goes back there when that tab still exists,
// else to the last tab, and never through a client that has gone.
//
// The tabs show the pictures of strip 21, the image of id n its n-th
// picture (grey with "app.ui.usegrayscaleicons"), in an image list of the
// strip's height: cell 0 stays empty, so a tab's image number is its
// index there. Each tab's tip shows in the look of the application's
// plain tips, at most 300 pixels wide. Both are made again when the
// settings change.
//
// The selected tab is stored under the live workspace's
// "views.database.clientlayout" (version word 0x0140, the tab's index),
// shared by every area of a split view.
//
// Until the fixed clients' own classes come, a bare CViewWndClientBase
// stands in each fixed tab; their go-to operations then do nothing.
//
// GUI thread only. The area owns its client windows and deletes them after
// its window has gone. Error rule: a client that cannot be created is not
// kept; refused commands beep; nothing here throws.
#include <functional>
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/XTPTabControl.h"

class CCmdUI;
class CImageList;
class CRKQuery;
class CViewWndClientBase;
class CViewWndClientResults;
class CViewWndDatabase;
struct SAppEvent;

class CViewWndDatabaseClient : public CWnd {
  DECLARE_DYNCREATE(CViewWndDatabaseClient)

 public:
  static constexpr UINT kIDTabs = 100;
  // The fixed tabs by index, and their control ids.
  enum EFixedTab : int { eTabFolders = 0, eTabCategories = 1, eTabTimeline = 2, eTabCollections = 3 };
  static constexpr int kFixedTabs = 4;
  static constexpr UINT kIDFolders = 200, kIDCategories = 201, kIDCollections = 202, kIDTimeline = 203;
  static constexpr int kFirstResultId = 5001;
  // The tabs' image indices: 1 to 4 the fixed tabs', 7 a Result tab's.
  static constexpr int kImageResult = 7;
  // The strip of the tabs' pictures, at most this many of them.
  static constexpr LONG kTabImageStrip = 21;  // IDB_DBVIEW_TABS
  static constexpr int kMaxTabImages = 256;
  static constexpr int kTabTipWidth = 300;
  static constexpr const char16_t* kClientLayoutKey = u"views.database.clientlayout";
  static constexpr WORD kClientLayoutVersion = 0x0140;
  // A read-only database's Media & Folders tab while another is selected.
  static constexpr COLORREF kReadOnlyTabColor = RGB(192, 0, 0);
  // The result kinds of the searches.
  static constexpr int kKindDupes = 1000, kKindVisual = 1100, kKindGPSDistance = 2000;

  // ---- the commands of the area, by their resource names
  static constexpr UINT kCmdGotoFolder = 45513;             // ID_CMD_FILE_GOTOFOLDER
  static constexpr UINT kCmdGotoTimeline = 45514;           // ID_CMD_FILE_GOTOTIMELINE
  static constexpr UINT kCmdResultClose = 45125;            // ID_RESULT_CLOSE
  static constexpr UINT kCmdResultCloseThis = 45126;        // ID_RESULT_CLOSETHIS
  static constexpr UINT kCmdResultCloseAll = 45127;         // ID_RESULT_CLOSEALL
  static constexpr UINT kCmdResultCloseAllButThis = 45128;  // ID_RESULT_CLOSEALLBUTTHIS
  static constexpr UINT kCmdSwitchFolders = 45094;          // ID_WINDOW_SWITCH_FM
  static constexpr UINT kCmdSwitchCategories = 45095;       // ID_WINDOW_SWITCH_CAT
  static constexpr UINT kCmdSwitchTimeline = 45096;         // ID_WINDOW_SWITCH_TL
  static constexpr UINT kCmdSwitchCollections = 45097;      // ID_WINDOW_SWITCH_COL
  static constexpr UINT kCmdSwitchNext = 45098;             // ID_WINDOW_SWITCH_NEXT
  static constexpr UINT kCmdSwitchPrev = 45099;             // ID_WINDOW_SWITCH_PREV
  static constexpr UINT kCmdSwitchFileWindow = 45102;       // ID_WINDOW_SWITCH_FILEWINDOW
  static constexpr UINT kCmdShowThumbTips = 45116;          // ID_VIEW_SHOW_THUMBTIPS
  static constexpr UINT kCmdShowProtectedFiles = 45117;     // ID_VIEW_SHOW_PROTECTED_FILES
  static constexpr UINT kCmdSearchDupes = 45403;            // ID_CMD_SEARCH_BINDUPES
  static constexpr UINT kCmdSearchVisualQuery = 45404;      // ID_CMD_SEARCH_VISUALQUERY
  static constexpr UINT kCmdSearchVisualQueryRerun = 45405; // ID_CMD_SEARCH_VISUALQUERY_RERUN
  static constexpr UINT kCmdSearchSketch = 45406;           // ID_CMD_SEARCH_SKETCH
  static constexpr UINT kCmdSearchGPSDistance = 45407;      // ID_CMD_SEARCH_GPS_DISTANCE
  static constexpr UINT kCmdRelationManage = 45460;         // ID_CMD_RELATION_MANAGE
  // The right-click menu of the tabs.
  static constexpr LONG kMenuResultTab = 40180;  // ID_RESULT_WINDOW_TAB
  // The preferences page of relations.
  static constexpr int kPreferencesRelationsPage = 11;
  // ----

  // The tab control: its right-click menu and the close buttons of the
  // Result tabs.
  class CVWDCTab : public CXTPTabControl {
   public:
    explicit CVWDCTab(CViewWndDatabaseClient* pOwner) : m_pOwner(pOwner) {}
    // The colour the tab is drawn in now (the standard colour: none).
    bool TabColor(int nIndex, COLORREF& color) const;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnItemClose(CXTPTabManagerItem* pItem) override;

   private:
    void OnRightButtonDown(WPARAM wParam, LPARAM lParam);
    CViewWndDatabaseClient* m_pOwner;  // not owned
  };

  // Makes the client of a fixed tab; a bare CViewWndClientBase where it
  // answers null.
  using FixedClientFactory = std::function<std::unique_ptr<CViewWndClientBase>(CViewWndDatabaseClient*, int)>;
  // The factory every area made while it lives uses, undone at its end.
  class FixedClientsForTesting {
   public:
    explicit FixedClientsForTesting(FixedClientFactory factory);
    ~FixedClientsForTesting();
    FixedClientsForTesting(const FixedClientsForTesting&) = delete;
    FixedClientsForTesting& operator=(const FixedClientsForTesting&) = delete;

   private:
    FixedClientFactory m_previous;
  };

  // The view is null when the splitter makes the area; the view sets it
  // with the cell's index afterwards.
  explicit CViewWndDatabaseClient(CViewWndDatabase* pView = nullptr);
  ~CViewWndDatabaseClient() override;

  void SetView(CViewWndDatabase* pView, int nCellIndex);
  CViewWndDatabase* GetView() const { return m_pView; }
  int GetCellIndex() const { return m_nCellIndex; }
  CVWDCTab* GetTabControl() const { return m_pTabs.get(); }

  // ---- the tabs
  // The window of the selected tab, or null.
  CViewWndClientBase* GetActiveClient() const;
  // The window of the tab, or null.
  CViewWndClientBase* GetClient(int nIndex) const;
  int GetClientCount() const;
  // Selects the client's tab; bActivate also activates it at once and
  // reloads its file window without delay. Nothing when it is the selected
  // tab already or has none.
  void ActivateClientTab(CViewWndClientBase* pClient, bool bActivate);
  // The client counts as loaded afterwards: a client never shown has its
  // tab selected once, then the tab selected before comes back.
  void PrepareClient(CViewWndClientBase* pClient);
  // Selects the tab; the clients hear it as from the user.
  void SelectTab(int nIndex);
  // Every client hears the event (the fixed ones, then the Result tabs);
  // then store workspace data stores the client layout and settings
  // changed repaints.
  void OnAppEvent(SAppEvent& event);
  // ----

  // ---- the Result tabs (ViewWndDatabaseClientResults.cpp)
  // A new Result tab over its own copy of the query, opened from the
  // source client, selected when asked; null when its window cannot be
  // made.
  CViewWndClientResults* OpenResultTab(CViewWndClientBase* pSource, const CRKQuery& query, int nKind, bool bSelect);
  // Closes that Result tab (pClose), all of them (both null), or all but
  // one (pKeep).
  void CloseResultTabs(CViewWndClientResults* pClose, CViewWndClientResults* pKeep);
  // Closes the Result tab whose window is the tab's.
  void CloseResultTab(const CXTPTabManagerItem* pItem);
  // False when no Result tab has that number.
  bool CloseResultTabByNumber(int nNumber);
  const std::vector<std::unique_ptr<CViewWndClientResults>>& GetResults() const { return m_results; }
  int GetNextResultId() const { return m_nNextResultId; }
  // The Result client shown in the tab, or null for a fixed tab.
  CViewWndClientResults* ResultOfTab(int nIndex) const;
  // ----

  // ---- the go-to operations (ViewWndDatabaseClientCommands.cpp)
  void GotoFolder(UINT nFolderId, UINT nFileId);
  void GotoCategory(UINT nCategoryId, UINT nFileId);
  void GotoCollection(UINT nCollectionId, UINT nFileId);
  void GetSelectedCategories(std::vector<UINT>& categoryIds);
  UINT GetSelectedCollection();
  void GetSelectedCollections(std::vector<UINT>& collectionIds);
  // ----

  // ---- the stored selected tab
  void StoreClientLayout();
  void LoadClientLayout();
  static CString ClientLayoutKey();
  // ----
  // The tabs' pictures from strip 21, and their tips' look again.
  void LoadTabImages();

  // The client of the selected tab first, then the area's own map.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  // ---- the commands (ViewWndDatabaseClientCommands.cpp)
  void OnGotoFolder();
  void OnGotoTimeline();
  void OnResultClose();
  void OnResultCloseThis();
  void OnResultCloseAll();
  void OnResultCloseAllButThis();
  void OnUpdateResultsExist(CCmdUI* pCmdUI);
  void OnUpdateTwoResultsExist(CCmdUI* pCmdUI);
  void OnSwitchTab(UINT nID);
  void OnSwitchFileWindow();
  void OnShowThumbTips();
  void OnUpdateShowThumbTips(CCmdUI* pCmdUI);
  void OnShowProtectedFiles();
  void OnUpdateShowProtectedFiles(CCmdUI* pCmdUI);
  void OnSearchDupes();
  void OnSearchVisualQueryRerun();
  void OnUpdateSearchSelection(CCmdUI* pCmdUI);
  void OnRelationManage();
  void OnUpdateRelationManage(CCmdUI* pCmdUI);
  void OnUpdateEnable(CCmdUI* pCmdUI);
  // ----
  DECLARE_MESSAGE_MAP()

 private:
  friend class CVWDCTab;
  void CreateFixedTab(int nIndex);
  // The client's tab index, or -1.
  int TabOf(const CWnd* pClient) const;
  int TabOfControlId(int nID) const;
  // The client goes active or inactive; the view hears it.
  void TellActivated(CViewWndClientBase* pClient, bool bActive);
  // A read-only database's Media & Folders tab is red while not selected.
  void UpdateTabColors();
  // The tabs' tips as the settings say.
  void ApplyTabToolTips();
  // Where the closing of a Result tab leaves the view.
  bool ReturnToSource(int nSourceId);
  void RemoveResult(CViewWndClientResults* pResult);
  // ---- the searches' shared steps
  // The selection of the active client, or a message and false.
  bool SearchSelection(std::vector<UINT>& fileIds);
  // A run that found something opens its Result tab; any other shows why.
  void OpenSearchResult(bool bRan, const CRKQuery& query, int nKind);
  void ShowMessage(LPCWSTR pszID);
  // ----

  CViewWndDatabase* m_pView;  // not owned
  int m_nCellIndex = 0;
  std::unique_ptr<CVWDCTab> m_pTabs;
  // The tabs' pictures (the tab control does not own them).
  std::unique_ptr<CImageList> m_pTabImages;
  std::vector<std::unique_ptr<CViewWndClientBase>> m_fixed;
  std::vector<std::unique_ptr<CViewWndClientResults>> m_results;
  int m_nNextResultId = kFirstResultId;
  CPoint m_lastRightClick{-1, -1};
  bool m_bClosing = false;
};
