#pragma once
// CRKViewerWnd: the viewer window of the database view. It keeps the files
// it was given (distinct, in their order) with the current one, its display
// mode with the stored placements, its option record stored per user and
// per workspace and mode, and lays out its client: the status bar along the
// bottom unless hidden or grid-only, the side panels along their edges, the
// grid of image windows over the rest.
//
// Display modes: 0 a window at its stored placement, 1 full screen over the
// monitor that shows most of it, 2 in the viewer pane, 3 in place of the
// clients. The database view sets the parent, owner and styles first; the
// viewer only places itself. Placements of modes 0 and 1 are stored in the
// settings store under the live workspace's "viewer.wp.0" (window) and
// "viewer.wp.0.1" (full screen); going full screen keeps the window's
// placement, and mode 0 gets it back. Every stored placement is put onto a
// present monitor before it is used.
//
// The grid (RKViewerWndGrid.cpp): one to sixteen image windows in rows
// and columns after option 200, fewer when there are fewer files, all at
// the zoom of option 2000; their control ids come from a pool of 1000 to
// 1015 and go back to it. The files (RKViewerWndFiles.cpp): stepping,
// marking for deletion and moving by hand; the marks and the order made by
// hand are settled (the question, then the task or the stored custom order)
// by SettleFiles, which the database view calls before it destroys the
// viewer or closes the database, and by a new set. WM_DESTROY settles
// nothing: it runs with the windows half gone, maybe while the engine
// closes, so marks still there are dropped and their count logged.
//
// Options: container 0 ("viewer.global.properties.user", per user) the
// same in every mode, container 1 (the workspace's "viewer.props.<mode>",
// per user and machine) one per mode. A stored value outside its option's
// range reads as the option's default.
//
// The side panels (RKViewerWndPanels.cpp): four panel containers, ids 2 to
// 5 (favourites, annotations, categories, strip), each keeping its place in
// a viewer option (flag 1 hides it) and its size in another. The layout
// places them in the order strip, categories, favourites, annotations along
// their edges, each taking its extent from what is left to the grid; a
// stored size is held between the pane's minimum and the client less 80
// whenever it is applied, so that a size stored by another screen or
// damaged never hides a pane or covers the pictures. A panel's splitter
// drag comes as "CRKViewerWndContainerMsg" and its size is stored; the
// window-switch commands move the focus from pane to pane (grid, then
// panels 2 to 5), and the pane that takes it flashes. The strip
// (CRKViewerThumbWnd) reports through "VXThumbWndMsg": another current item
// becomes the viewer's current file, Tab gives the focus back.
//
// The viewer tells its owner (else its parent) through the registered
// message "CRKViewerWndMsg": code 0 when it asks to be closed, 1 once
// WM_CLOSE has been handled, 2 with a display-mode command, 3 when its
// current file changed.
//
// GUI thread only. Error rule: a mode switch that fails is logged under the
// source name "RKViewerWnd" and the window is still shown; a stored
// placement that is not 44 bytes, or that has no size, is ignored. Messages
// and timers do nothing while the window is being destroyed.
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

struct SAppEvent;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
class CRKViewerImageWnd;
class CRKDXCacheManager;
class CXTPStatusBar;
class CRKVarContext;
class CRKEngine5;
class VXRMHotKeyManager;
class VXAnnoContainerWnd;
class CRKViewerWndContainer;
class CRKViewerThumbWnd;
class CGroupWnd;
namespace plat::ui {
struct WindowMapPart;
}

class CRKViewerWnd : public CWnd {
 public:
  // The viewer's options: container 0 the same in every display mode,
  // container 1 those of one display mode. Made with the defaults.
  class CProperties : public VXPropertyHandler {
   public:
    enum EContainer : int { eGlobal = 0, eMode = 1 };
    enum EId : int {
      eBackground = 100,
      eStripBase = 500,
      eGridColor = 510,
      eStripAccent = 520,
      eDeleteAction = 6000,
      eDeleteActionCtrl = 6010,
      eDeleteActionShift = 6020,
      eDeleteActionCtrlShift = 6030,
      eGridLayout = 200,
      eMaximizeOnHold = 300,
      eGreyscale = 1200,
      eZoom = 2000,
      eModeIndex = 2100,
      eGridMode = 3000,
      eAnnotations = 3010,
      eVisualProxy = 3050,
      eLinkWindows = 3055,
      eHistogramGadget = 3100,
      eCollectionsGadget = 3200,
      eTextGadget = 3300,
      eTextGadgetSize = 3310,
      eDashboardGadget = 3400,
      eFileNameGadget = 3500,
      eStripPane = 3600,
      eStripSizeHorizontal = 3610,
      eStripSizeVertical = 3620,
      eCategoryPane = 3800,
      eCategoryPaneSize = 3810,
      eFavouritesPane = 3850,
      eFavouritesPaneSize = 3860,
      eAnnotationPane = 3870,
      eAnnotationPaneSize = 3880,
      eStatusBar = 3900,
      eStayOnTop = 4000,
      eGridOnly = 5000,
    };
    // Bit 0 of a gadget's or pane's flags hides it.
    static constexpr __int64 kHidden = 1;
    // The pane positions of the flags.
    enum EPanePosition : __int64 { ePaneLeft = 2, ePaneRight = 4, ePaneTop = 8, ePaneBottom = 16 };
    CProperties();

    __int64 Int(int id) const;
    bool Bool(int id) const;
    double Real(int id) const;
    void SetInt(int id, __int64 value);
    void SetBool(int id, bool value);
    // Every option with a range whose value lies outside it (or is null)
    // takes its default again.
    void ResetOutOfRange();
  };

  // One file of the list.
  struct SViewerFile {
    enum EFlag : DWORD { eInSet = 1, eCurrent = 2, eMarked = 4, eMoved = 8 };
    UINT fileId = 0;
    DWORD flags = 0;
    bool operator==(const SViewerFile& other) const = default;
  };

  enum EDisplayMode : int { eModeNormal = 0, eModeFullScreen = 1, eModePanel = 2, eModeWorkspace = 3 };
  enum EOwnerCode : WPARAM { eMsgClosed = 0, eMsgWindowClosed = 1, eMsgModeCommand = 2, eMsgCurrentFile = 3 };
  enum ETimer : UINT_PTR { eTimerBackground = 1, eTimerMonitor = 2, eTimerPendingFile = 6, eTimerFlash = 7 };
  // The commands the viewer answers itself.
  enum ECommand : UINT {
    eCmdShowClipping = 45994,
    eCmdShowGrid = 45995,
    eCmdShowGridOff = 45996,
    eCmdShowGridRot = 45997,
    eCmdShowGrid10 = 45998,
    eCmdShowGrayscale = 45999,
    eCmdShowHistogram = 46000,
    eCmdShowText = 46001,
    eCmdShowCols = 46002,
    eCmdShowDashboard = 46003,
    eCmdShowFileName = 46004,
    eCmdShowStrip = 46005,
    eCmdShowStatusBar = 46006,
    eCmdShowStayOnTop = 46007,
    eCmdShowCats = 46008,
    eCmdShowFavorites = 46009,
    eCmdShowAnnotations = 46010,
    eCmdShowGridOnly = 46011,
    eCmdShowVisualProxy = 46012,
    eCmdLinkWindows = 46013,
    eCmdNavFirst = 46014,
    eCmdNavLast = 46015,
    eCmdNavPrev = 46016,
    eCmdNavNext = 46017,
    eCmdNavRowUp = 46018,
    eCmdNavRowDown = 46019,
    eCmdNavPageUp = 46020,
    eCmdNavPageDown = 46021,
    eCmdNavGridFirst = 46022,
    eCmdNavGridLast = 46023,
    eCmdDelete = 46025,
    eCmdPromote = 46028,
    eCmdDemote = 46029,
    eCmdGridLayout1 = 46030,
    eCmdGridLayout2 = 46031,
    eCmdGridLayout3 = 46032,
    eCmdGridLayout4 = 46033,
    eCmdGridLayout6 = 46034,
    eCmdGridLayout8 = 46035,
    eCmdZoomFit = 45983,
    eCmdZoom100 = 45984,
    eCmdZoomIn = 45985,
    eCmdZoomOut = 45986,
    eCmdZoomToggle = 45987,
    eCmdZoom200 = 45988,
    eCmdZoom300 = 45989,
    eCmdZoom400 = 45990,
    eCmdZoom50 = 45991,
    eCmdZoom25 = 45992,
    eCmdZoom10 = 45993,
    eCmdModeClose = 46024,
    eCmdViewerPanel = 45119,
    eCmdViewerWorkspace = 45120,
    eCmdViewerWindow = 45121,
    eCmdViewerFullScreen = 45122,
    // The commands on the current file (RKViewerWndCommands.cpp).
    eCmdBookmarkToggle = 45618,
    eCmdFlagToggle = 45622,
    eCmdFlagOn = 45623,
    eCmdFlagOff = 45624,
    eCmdFlagNone = 45625,
    eCmdDotToggle = 45627,
    eCmdDotRed = 45628,
    eCmdDotGreen = 45629,
    eCmdDotBlue = 45630,
    eCmdDotNone = 45631,
    eCmdPinRed = 45633,
    eCmdPinGreen = 45634,
    eCmdPinBlue = 45635,
    eCmdPinNone = 45636,
    eCmdRatingNone = 45539,
    eCmdRatingInc = 45540,
    eCmdRatingDec = 45541,
    eCmdRating1 = 45542,
    eCmdRating5 = 45546,
    eCmdRatingReject = 45547,
    eCmdLabelNone = 45549,
    eCmdLabelNext = 45550,
    eCmdLabelPrev = 45551,
    eCmdLabel1 = 45552,
    eCmdLabelLast = 45581,
    eCmdRotate90CW = 45524,
    eCmdRotate180 = 45525,
    eCmdRotate90CCW = 45526,
    eCmdMirror = 45527,
    eCmdFlip = 45528,
    eCmdResetRotate = 45529,
    eCmdToggleCrop = 45530,
    eCmdFileOpen = 45516,
    eCmdGotoFolder = 46026,
    eCmdSlideShow = 46027,
  };
  // The status bar's panes by indicator id.
  enum EStatusPane : UINT { ePanePosition = 1000, ePanePath = 1001, ePaneRating = 1002, ePaneData = 1003, ePaneLink = 1004 };
  // Navigate's kinds of step.
  enum ENavigate : int {
    eNavPrevious = 0,
    eNavNext = 1,
    eNavFirst = 2,
    eNavLast = 3,
    eNavPageUp = 4,
    eNavPageDown = 5,
    eNavGridFirst = 6,
    eNavGridLast = 7,
    eNavRowUp = 8,
    eNavRowDown = 9,
    eNavGoTo = 10,
  };
  // The answers of the marked files' question (its buttons' ids).
  enum EMarkedAnswer : int { eMarkedDelete = 1002, eMarkedRejectFlag = 1003, eMarkedRateRejected = 1004 };
  // The answers of the moved files' question: store the order, keep the stored one.
  static constexpr int kReorderedStore = 1001, kReorderedKeep = 1002;
  // Option 6000's action that marks files (the others do nothing here).
  static constexpr __int64 kDeleteActionMark = 2;
  // The largest grid and its stored layout number.
  static constexpr int kGridLayoutCount = 11;
  // The first of the image windows' control ids and their count.
  static constexpr UINT kFirstImageWndId = 1000;
  static constexpr UINT kImageWndIds = 16;

  // The directions of CyclePaneFocus.
  enum EPaneFocus : int { ePaneFocusNext = 1, ePaneFocusPrevious = 2 };
  // The viewer's commands around its panels.
  static constexpr UINT kCmdAnnoEnable = 46039;  // ID_VIEWER_ANNO_ENABLE
  static constexpr UINT kCmdFavorite = 45863;    // ID_DB_FAVORITE
  static constexpr int kFirstPanel = 2, kLastPanel = 5, kAnnoPanel = 3;
  static constexpr int kFavouritesPanel = 2, kCategoriesPanel = 4, kStripPanel = 5;
  // The panes' control ids inside their panels.
  static constexpr UINT kStripPaneId = 100, kFavouritesPaneId = 102, kCategoriesPaneId = 103;
  // The smallest extent of a pane other than the strip, beside its splitter.
  static constexpr int kPaneMinExtent = 100;
  // How much of the client a pane leaves across and along.
  static constexpr int kPaneReserve = 80;
  // The flash of a pane that takes the focus: frames, their interval.
  static constexpr int kFlashFrames = 10;
  static constexpr UINT kFlashMs = 50;
  // The viewer's favourites pane (RKViewerWndFavContainer.h).
  class CViewerFavContainerWnd;

  // "CRKViewerWndMsg".
  static UINT OwnerMessage();
  // The command that asks for a display mode (0 for none).
  static UINT ModeCommand(int nMode);

  CRKViewerWnd();
  ~CRKViewerWnd() override;

  // A hidden child of the parent with the id and an empty rectangle.
  BOOL Create(CWnd* pParent, UINT nID);
  void SetDisplayMode(int nMode, bool bNoShow);
  int GetDisplayMode() const { return m_nDisplayMode; }
  // Modes 0 and 1 only, each under its own key.
  void SaveWindowPlacement();
  // The placement, then the options and the panes' own settings.
  virtual void StoreSettings();
  // The options stored under the current mode's key.
  void StoreState();
  // Both containers read again; the display mode from the record.
  void LoadProperties();
  // The record's containers from the store (container 1 under the mode of
  // its option 2100), out-of-range values as their defaults, option 300
  // off; and their writing.
  static void LoadViewerProperties(CProperties& props);
  static void StoreViewerProperties(const CProperties& props);
  // props into the viewer's record (unless they are it), then to the
  // image windows (reloading their files with reloadImages).
  void ApplyProperties(const CProperties& props, bool bReloadImages, bool bRelayout);
  void RecalcLayout();
  // Whether the monitor showing most of the window changed since the last
  // call (the image cache is emptied then).
  bool CheckMonitorChange();
  void SetStayOnTop(bool bOn);

  // The distinct files in their order; the focus file (else the first)
  // becomes current. orderKey: the custom order's store kind and object id
  // (null: none).
  void SetFiles(const std::vector<UINT>& ids, UINT nFocusFileId, const int* pOrderKey);
  // The records replace the list (an empty one closes the viewer).
  void LoadFiles(const std::vector<SViewerFile>& records, const int* pOrderKey);
  std::vector<UINT> GetFiles() const;
  const std::vector<SViewerFile>& GetFileRecords() const { return m_files; }
  const std::vector<SViewerFile>& GetReceivedOrder() const { return m_receivedOrder; }
  // 0 without files.
  UINT GetCurrentFileId() const;
  // 0-based; 0 without files.
  int GetCurrentIndex() const;
  // The custom order's store kind and object id; both 0 without one.
  const int* GetOrderKey() const { return m_orderKey; }
  // The file becomes current (when it is one of the viewer's), its image
  // window takes the focus, and the owner hears code 3.
  void SetCurrentFile(UINT nFileId, bool bRepaint = true, bool bSelectInStrip = true);
  // The index of the first image window showing the file; the count of
  // image windows when none does.
  size_t FindImageWnd(UINT nFileId) const;
  // A step of the kind (ENavigate); fileId only for eNavGoTo.
  void Navigate(int nType, UINT nFileId, bool bSelectInStrip);
  // The file's mark for deletion set or cleared, the marked count recounted.
  void SetMarked(UINT nFileId, bool bOn);
  int GetMarkedCount() const { return m_nMarked; }
  // The current file one place towards the start (-1) or the end (+1).
  void MoveCurrentFile(int direction);
  // The marked files' question and its task; then the marks are gone.
  void ProcessMarkedFiles();
  // The order made by hand into the custom order the files came from.
  void StoreCustomOrder();
  // Both, as a new set or the end of the viewer needs them.
  void SettleFiles();

  // ---- the grid and the zoom (RKViewerWndGrid.cpp)
  // Option 200 set; layouts 0-10 arrange the grid.
  void SetLayout(int nLayout, bool bKeepPosition);
  void ArrangeGrid(int nRows, int nCols, int nCount, bool bKeepPosition);
  void SetImageWndCount(int nCount);
  // The windows show the files from the position on, the last page
  // aligned to the end.
  void ShowFilesFrom(size_t nPosition);
  void ShowSidePanes(bool bOn);
  void SetZoom(float factor);
  void ZoomIn();
  void ZoomOut();
  int GetGridRows() const { return m_nGridRows; }
  int GetGridCols() const { return m_nGridCols; }
  bool IsImageWndMaximized() const { return m_bPaneMaximized; }
  // The control ids free for later windows.
  const std::vector<UINT>& GetFreeImageWndIds() const { return m_idPool; }
  // The rows and columns of a layout number ({1, 1} for another).
  static CSize GridOfLayout(int nLayout);
  // The preload range of a window count: (1, n) with a maximum setting n,
  // else by the count and the memory load.
  static CSize PreloadRange(int nWindows);
  // The viewer's settings read again.
  void ReloadSettings();
  virtual void OnAppEvent(const SAppEvent& event);

  CProperties& GetProperties() { return m_properties; }
  const CProperties& GetProperties() const { return m_properties; }
  // The image windows in grid order (one while the grid is not there).
  const std::vector<CRKViewerImageWnd*>& GetImageWnds() const { return m_imageWnds; }
  // An image window asks to fill the viewer while the user works in it
  // (on) and to give the place back (off).
  virtual void MaximizeImageWnd(CRKViewerImageWnd* pWnd, bool bOn);

  // Commands go to the image window with the focus, then the others, then
  // to the viewer's own (an image window hands on those it has none for).
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The undo command's update and action, shared with the database view.
  static void UpdateEditUndo(CCmdUI* pCmdUI);
  static void EditUndo();

  CRKDXCacheManager* GetCache() const { return m_pCache.get(); }
  CXTPStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
  // ---- the status bar (RKViewerWndStatus.cpp)
  // The bar with its five markup panes and its variable context; its
  // height from the default font.
  void CreateStatusBar();
  // The panes' texts for the current file; nothing while the bar is off.
  void UpdateStatusBar();
  int GetStatusBarHeight() const { return m_nStatusBarHeight; }
  // ---- the commands on the current file (RKViewerWndCommands.cpp)
  // Whether the command is one of the undoable tasks on the current file.
  static bool IsTaskCommand(UINT nID);
  // The task of the command on the current file; true when it ran and
  // went to the task manager.
  bool RunTaskCommand(UINT nID);
  // The gadgets of the image window showing the current file refreshed.
  void RefreshCurrentGadgets();
  // The desktop's program for the current file ("open", else "edit", else
  // "play"); a file that could run code is refused. False, with a message
  // and the viewer left open, when nothing opened it.
  bool OpenCurrentFile();
  // The file window goes to the current file's folder and selects it; the
  // viewer closes as its display mode says.
  void GotoCurrentFolder();
  // The list to the database view's slide show, the current file first.
  void RunSlideShow();
  // ---- the side panels (RKViewerWndPanels.cpp)
  // The keyboard focus to the next or previous pane that can take it; the
  // pane that takes it flashes (the grid: the current file's picture).
  void CyclePaneFocus(int nDirection);
  // Ten frames of a fading yellow over the window's client, 50 ms apart,
  // drawn from a timer so that the user-interface thread goes on; then the
  // window paints itself again. A flash under way ends at once.
  void FlashPane(CWnd* pWnd);
  CRKViewerThumbWnd* GetStrip() const { return m_pStrip.get(); }
  CViewerFavContainerWnd* GetFavWnd() const { return m_pFavWnd.get(); }
  CGroupWnd* GetGroupWnd() const { return m_pGroupWnd.get(); }
  bool IsStripVisible() const { return m_bStripVisible; }
  // The extent a panel takes from the grid: its option's size held within
  // its minimum and the client less 80 (and what is left to the grid).
  int PanelExtent(const CRKViewerWndContainer& panel, int nClientExtent, int nGridExtent) const;
  // The viewer's keys offered the message (the panes' windows ask).
  bool TranslateHotKeys(MSG* pMsg);
  // Pixels per logical inch of the window's device context.
  CSize GetResolution() const { return CSize(m_nResolutionX, m_nResolutionY); }
  // The window flashing now (null when none) and how many flashes began.
  HWND GetFlashingForTesting() const { return m_hFlashing; }
  int GetFlashesForTesting() const { return m_nFlashes; }
  VXAnnoContainerWnd* GetAnnoWnd() const { return m_pAnnoWnd.get(); }
  // Panels 2 to 5; null for another id.
  CRKViewerWndContainer* GetPanel(int nId) const;
  // A favourite chosen by its shortcut applied to the current file; its
  // name shows over the picture for two seconds.
  void OnFavorite();
  // The viewer option that keeps the panel's size (0 for none).
  int PanelSizeOption(const CRKViewerWndContainer& panel) const;
  CRect GetGridRect() const { return m_gridRect; }
  CRect GetFullScreenRect() const { return m_fullScreenRect; }
  const VXRMHotKeyManager* GetHotKeys() const { return m_pHotKeys.get(); }
  // The settings key of a mode's placement and of a mode's options.
  static CString PlacementKey(int nMode);
  static CString ModePropertiesKey(int nMode);
  static constexpr const char16_t* kGlobalPropertiesKey = u"viewer.global.properties.user";
  int GetReloadCountForTesting() const { return m_nReloads; }
  // How often the current file was shown again after the monitor changed.
  int GetMonitorReloadsForTesting() const { return m_nMonitorReloads; }
  // How often the skip hint was asked for.
  int GetSkipHintsForTesting() const { return m_nSkipHints; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  void OnExitSizeMove();
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnClose();
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  LRESULT OnImageWndMessage(WPARAM wParam, LPARAM lParam);
  // A panel's proposed rectangle: its size kept, the viewer laid out anew. 0.
  LRESULT OnContainerMessage(WPARAM wParam, LPARAM lParam);
  // The strip's notices: another current item, Tab.
  LRESULT OnThumbWndMessage(WPARAM wParam, LPARAM lParam);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnUpdateEditUndo(CCmdUI* pCmdUI) { UpdateEditUndo(pCmdUI); }
  void OnEditUndo() { EditUndo(); }
  DECLARE_MESSAGE_MAP()

 private:
  // The viewer's option commands (RKViewerWndOptions.cpp); false for others.
  bool OnOptionCommand(UINT nID, int nCode, void* pExtra);
  void LoadWindowPlacement(bool bForceHidden);
  void EnterFullScreen(bool bNoShow);
  // The window's owner, else its parent.
  HWND OwnerHandle() const;
  void TellOwner(WPARAM code, LPARAM value = 0);
  // The current file into the image windows, shown again when bReload.
  void ShowCurrentFile(bool bReload);
  // The grid arranged again over the grid rectangle (one window at least).
  void LayOutImageWnds();
  // The files' and grid's commands (RKViewerWndFiles.cpp, RKViewerWndGrid.cpp);
  // false for others.
  bool OnFileCommand(UINT nID, int nCode, void* pExtra);
  bool OnGridCommand(UINT nID, int nCode, void* pExtra);
  bool OnTaskCommand(UINT nID, int nCode, void* pExtra);
  bool OnPanelCommand(UINT nID, int nCode, void* pExtra);
  // The annotation panel placed along its edge of the grid rectangle (the
  // rectangle shrinks by it), or hidden; and bound to the current picture.
  void LayOutPanels();
  // One panel: created when first shown, placed on its edge of the grid
  // rectangle (which shrinks by it), or hidden.
  void LayOutPanel(int nId);
  bool CreatePanel(int nId);
  // The pane window a panel hosts (null when there is none).
  CWnd* PaneOf(int nId) const;
  // The panel's place and size options.
  static int PanelFlagsOption(int nId);
  void OnFlashTimer();
  void EndFlash();
  void BindAnnoPanel();
  // The annotations' switch from the viewer's two options.
  bool AnnotationsWanted() const;
  // As the close command: the current file selected in the file window,
  // the owner asked to close the viewer.
  void CloseAsAsked();
  // The variable context over the open database's engine.
  void MakeStatusContext();
  CString StatusRatingMarkup(int height) const;
  CString StatusDataMarkup();
  void OnDeleteCommand();
  // A new image window from the pool, at the option's zoom (null: none left).
  CRKViewerImageWnd* NewImageWnd();
  void DestroyImageWnd(CRKViewerImageWnd* pWnd);
  // The viewer's client outside the pictures' cells drawn again, unless the
  // last paint drew it as it stands.
  void InvalidateAroundGrid();
  // What the client outside the cells shows depends on these alone: a step
  // that changes none of them leaves nothing there to draw (a paint of the
  // viewer fills its whole client, the size of the screen).
  struct SAroundGrid {
    CRect client, grid;
    size_t windows = 0;
    int rows = 0, cols = 0;
    COLORREF background{};
    bool operator==(const SAroundGrid& other) const {
      return client == other.client && grid == other.grid && windows == other.windows && rows == other.rows &&
             cols == other.cols && background == other.background;
    }
  };
  SAroundGrid AroundGrid() const;
  COLORREF BackgroundColour() const;
  std::optional<SAroundGrid> m_aroundGridPainted;
  // The window moved onto the grid's cell (row by row) and shown.
  void PlaceInCell(CRKViewerImageWnd& image, size_t nCell);
  // The grid refilled so that it shows the current file (Navigate's rule).
  void ShowCurrentInGrid();
  // The index of the file in the list; the list's size when absent.
  size_t IndexOfFile(UINT nFileId) const;
  // The file a window shows, as its index (the list's size when absent).
  size_t IndexShownBy(size_t nWindow) const;
  void RowStep(bool bDown, bool bSelectInStrip);
  // A "viewed" event of the file history for the file.
  void AppendViewed(UINT nFileId);
  // The hint that marked files can be skipped, over the viewer's middle.
  void ShowSkipHint();
  // The current file selected in the file window (when the setting says
  // so): where the window shows it, or the top of its stack, or the first
  // master of a version it shows; else the database view goes to its folder.
  void SelectCurrentInFileWnd();
  // The engine's file event of an application event.
  void OnEngineFileEvent(UINT code, UINT fileId);
  void PaintClient(CDC& dc);
  // The current file as the window map lists it over the picture
  // ("viewerfile": its name, its place as "n/count", the display mode), and
  // how many pictures the grid shows ("viewergrid").
  std::vector<plat::ui::WindowMapPart> MappedFile() const;

  CProperties m_properties;
  int m_nResolutionX = 96, m_nResolutionY = 96;
  CRect m_fullScreenRect;
  // The placement before full screen; length 0 while there is none.
  WINDOWPLACEMENT m_savedPlacement{};
  std::unique_ptr<CXTPStatusBar> m_pStatusBar;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  // The engine the context was made with: another database makes another.
  CRKEngine5* m_pVarEngine = nullptr;
  int m_nStatusBarHeight = 22;
  std::vector<std::unique_ptr<CRKViewerImageWnd>> m_ownedImageWnds;
  std::vector<CRKViewerImageWnd*> m_imageWnds;
  // Ids are taken from the end and given back to it.
  std::vector<UINT> m_idPool;
  int m_nGridRows = 1, m_nGridCols = 1;
  CRect m_gridRect;
  std::vector<SViewerFile> m_files;
  // Each file's index in m_files, made again at the first look-up after
  // the list changed (FilesChanged): a step over a large set looks up the
  // current file and the grid's without walking the list.
  mutable std::unordered_map<UINT, size_t> m_fileIndex;
  mutable bool m_bFileIndexValid = false;
  // The file that carries eCurrent; 0 when not known (after the list
  // changed every record is checked once).
  UINT m_nFlaggedCurrent = 0;
  void FilesChanged();
  std::vector<SViewerFile> m_receivedOrder;
  // m_files.size() while there is no current file.
  size_t m_nCurrent = 0;
  int m_orderKey[2] = {0, 0};
  int m_nMarked = 0;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  bool m_bStripFilled = false, m_bStripVisible = false, m_bReorderWarned = false, m_bDestroying = false;
  bool m_bLinkWindows = true;
  int m_nDisplayMode = eModeNormal;
  UINT m_nPendingFile = 0;
  HMONITOR m_hMonitor = nullptr;
  std::unique_ptr<CRKDXCacheManager> m_pCache;
  int m_nReloads = 0;
  int m_nMonitorReloads = 0;
  int m_nSkipHints = 0;
  bool m_bRoutingCommand = false;
  // Panels 2 to 5 at 0 to 3; the annotation panel lives as long as the viewer.
  std::vector<std::unique_ptr<CRKViewerWndContainer>> m_panels;
  std::unique_ptr<VXAnnoContainerWnd> m_pAnnoWnd;
  bool m_bPaneMaximized = false;
  CRect m_savedPaneRect;
  // The side panes, made with the viewer; their windows when first shown.
  std::unique_ptr<CRKViewerThumbWnd> m_pStrip;
  std::unique_ptr<CViewerFavContainerWnd> m_pFavWnd;
  std::unique_ptr<CGroupWnd> m_pGroupWnd;
  // The flash under way: its window and the next frame.
  HWND m_hFlashing = nullptr;
  int m_nFlashFrame = 0;
  int m_nFlashes = 0;
};
