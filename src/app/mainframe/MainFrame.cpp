// CMainFrame: construction, destruction, the creation of the frame's window
// with its bars and panes, its placement and its stored layouts.
#include "src/app/mainframe/MainFrame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "gui/MultiMonitor.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "resources/VXRMHotKeyManager.h"
#include "resources/VXRMMenu.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/feedback/LoadScreenWnd.h"
#include "src/app/feedback/MFOverlayWnd.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/feedback/StartSteps.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/mainframe/XTPStatusBarPaneProtectedFiles.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPPopupControl.h"
#include "ui/XTPToolBar.h"
#include "win32/Resource.h"
#include "win32/Sync.h"

namespace {

// Builds the program's main window, takes it down again and keeps its placement and layout between
// runs. OnCreate walks a fixed table of steps in which later steps use what earlier ones made, and
// a step that answers false ends the creation. Failures of optional parts, such as icons,
// shortcuts or docking panes, are logged and creation goes on. The placement is restored by one of
// the steps, while StoreLayout and LoadLayout carry the layouts of bars and panes to and from the
// settings store. The destructor has a fixed order of its own, since some objects still use others
// while they end.
constexpr UINT kMainFrameIconID = 128;
constexpr DWORD kMainFrameStatusBarStyle = 0x56008200;  // child, visible, clipping, bottom, top border
constexpr UINT kMainFrameSysMaximize = 0xF030;          // SC_MAXIMIZE
constexpr int kMainFrameDesktopMargin = 40;
constexpr LONG kMainFrameMenu = 40000;
constexpr LONG kMainFrameShortcuts = 128;      // the menu of the frame's hot keys
constexpr LONG kMainFrameResManagerMenu = 40004;
constexpr DWORD kMainFrameMenuBarDocking = 65;  // top, stretched

// One status-bar pane, in the bar's order from left to right.
struct MainFramePane {
  UINT id;
  bool progress;  // the toolkit's progress pane, else a plain pane
  int width;      // 0: sized to its text
  // In the argument order of SetPadding: left, top, right, bottom.
  std::array<int, 4> padding;
  bool visible;
  const char16_t* toolTip;  // resource string, or null
  const char16_t* caption;
  const char16_t* text;
};

// The busy, engine-monitor and print-queue panes are plain panes until
// their own classes and workers join them.
constexpr MainFramePane kMainFramePanes[] = {
    {CMainFrame::kPaneFocusedFile, false, 0, {4, 0, 4, 0}, true, nullptr, nullptr, nullptr},
    {CMainFrame::kPaneFocusedRating, false, 0, {0, 0, 0, 0}, true, nullptr, nullptr, nullptr},
    {CMainFrame::kPaneProgress, true, 168, {4, 0, 4, 0}, false, nullptr, u"VXR_MAINFRAME_STATUSBAR_PROGRESSPANE", nullptr},
    {CMainFrame::kPaneProtectedFiles, false, 24, {4, 0, 4, 0}, true, u"VXR_MAINFRAME_DB_PROTFILES_STATUSBAR_TIP", nullptr,
     nullptr},
    {CMainFrame::kPaneBusy, false, 24, {4, 0, 4, 0}, false, u"VXR_MAINFRAME_STATUSBAR_BUSYMSG", nullptr, nullptr},
    {CMainFrame::kPaneBusyData, false, 24, {4, 0, 4, 0}, false, u"VXR_MAINFRAME_STATUSBAR_BUSYMSGDATA", nullptr, nullptr},
    {CMainFrame::kPaneBusyScript, false, 32, {8, 0, 4, 8}, false, u"VXR_MAINFRAME_STATUSBAR_BUSYMSGSCRIPT", nullptr,
     nullptr},
    {CMainFrame::kPaneEngineMonitor, false, 220, {4, 0, 4, 0}, false, u"VXR_MAINFRAME_STATUSBAR_ENGINEMONITOR", nullptr,
     nullptr},
    {CMainFrame::kPanePrintQueue, false, 220, {4, 0, 4, 0}, false, u"VXR_PRINTUI_MAINFRAME_STATUSBAR_QUEUEMON", nullptr,
     nullptr},
    {CMainFrame::kPaneReadOnly, false, 0, {4, 0, 4, 0}, false, u"VXR_MAINFRAME_DB_READONLY_STATUSBAR_TIP", nullptr,
     u"VXR_MAINFRAME_DB_READONLY_STATUSBAR"},
};

// A null id or a missing resource manager gives an empty text, so callers can pass optional ids
// straight through.
CString MainFrameString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return id && resources ? resources->GetString(id) : CString();
}

COrvidaApp* MainFrameApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

VXSettingsStore& MainFrameStore() { return *VXSettingsStore::Instance(); }

void MainFrameBlob(VXBlob& blob, const std::vector<BYTE>& bytes) {
  blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
}

// The first sub-menu numbered id, depth first, goes from the controls made
// from the menu; separators made no controls (they begin the next group).
// True once it was found.
bool MainFrameRemoveSubMenu(const VXRMMenu& menu, CXTPControls* controls, LONG id) {
  if (!controls) return false;
  // Counts controls, not menu items, because a separator makes no control. In a menu of File, a
  // separator and Tools, Tools is item 2 but control 1, counted from 0.
  int index = 0;
  for (const VXRMMenuItemBase* item : menu.Items()) {
    if (item->Type() == VXRMMenuItemBase::eSeparator) continue;
    // A menu item beyond the last control gets null here; the walk goes on, so the sub-menu still
    // counts as found even when there is no control to remove.
    CXTPControl* control = index < controls->GetCount() ? controls->GetAt(index) : nullptr;
    ++index;
    if (item->Type() != VXRMMenuItemBase::eMenu) continue;
    if (item->ID() == id) {
      // After a removal the positions of menu and controls no longer match, so the walk must not
      // go on; the true answer ends it at every level of the recursion.
      if (control) controls->Remove(control);
      return true;
    }
    auto* popup = dynamic_cast<CXTPControlPopup*>(control);
    if (popup && popup->GetCommandBar() &&
        MainFrameRemoveSubMenu(static_cast<const VXRMMenu&>(*item), popup->GetCommandBar()->GetControls(), id))
      return true;
  }
  return false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CXTPFrameWnd)

// The registered messages of the frame's application events (MainFrameEvents.cpp).
static const UINT kMainFrameAppEventMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRAM);
// The number is known only at run time, so it is held in a static variable, which the
// ON_REGISTERED_MESSAGE entry in the map below names.
static const UINT kMainFrameLoadScreenMessage = OrvidaRegisteredMessage(EOrvidaMessage::eDlgLoadScreen);
static const UINT kMainFrameReloadDatabaseMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRDB);
// The registered messages of the window messages' part (MainFrameMessages.cpp).
static const UINT kMainFramePropertyEditorMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);
static const UINT kMainFramePrintQueueMessage = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintQueueMsg);
static const UINT kMainFrameInfoPopupMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCRKInfoPopupMsg);

// Two command ids may share one handler, as kCmdDatabaseOpen and kCmdWelcomeOpen share OnFileOpen,
// but each id needs its own command entry and its own update entry. A new command therefore takes
// a pair of lines here, and a range of ids takes the range form of both.
BEGIN_MESSAGE_MAP(CMainFrame, CXTPFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_NCDESTROY()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(CMainFrame::kCmdDatabaseClose, OnDatabaseClose)
ON_COMMAND(CMainFrame::kCmdFolderScanFolders, OnFolderRescan)
// A scan writes into the database: none open, or one open read-only, takes nothing.
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdFolderScanFolders, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDatabaseClose, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDatabaseOpen, OnFileOpen)
ON_COMMAND(CMainFrame::kCmdWelcomeOpen, OnFileOpen)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDatabaseOpen, OnUpdateEnable)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdWelcomeOpen, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDatabaseNew, OnFileNew)
ON_COMMAND(CMainFrame::kCmdNewDatabase, OnFileNew)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDatabaseNew, OnUpdateEnable)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdNewDatabase, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDatabaseOpenReadOnly, OnDatabaseOpenReadOnly)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDatabaseOpenReadOnly, OnUpdateDatabaseOpenReadOnly)
ON_COMMAND(CMainFrame::kCmdDatabaseDelete, OnDatabaseDelete)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDatabaseDelete, OnUpdateEnable)
// The maintenance commands (MainFrameMaintenance.cpp); the diagnosis and
// clearing the queues join with their dialog and task.
ON_COMMAND(CMainFrame::kCmdDbDiag, OnDatabaseDiagnosis)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbDiag, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDbRepair, OnDatabaseRepair)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbRepair, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDbCompact, OnDatabaseCompact)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbCompact, OnUpdateWritable)
ON_COMMAND(CMainFrame::kCmdDbRebuildVisualQuery, OnRebuildVisualQueryData)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbRebuildVisualQuery, OnUpdateWritable)
ON_COMMAND(CMainFrame::kCmdDbRebuildTimeline, OnRebuildTimeline)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbRebuildTimeline, OnUpdateWritable)
ON_COMMAND(CMainFrame::kCmdDbConverter, OnDatabaseConverter)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbConverter, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDbPackAndGo, OnPackAndGo)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbPackAndGo, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdDbBackup, OnDatabaseBackup)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdDbBackup, OnUpdateEnable)
ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
ON_WM_GETMINMAXINFO()
ON_MESSAGE(XTPWM_BEFORECREATECONTROL, OnBeforeCreateControlMessage)
ON_MESSAGE(XTPWM_AFTERCREATECONTROL, OnAfterCreateControlMessage)
ON_MESSAGE(CMainFrame::kMsgDiagnosisPrompt, OnDiagnosisPrompt)
ON_MESSAGE(CMainFrame::kMsgUpdateAvailable, OnUpdateAvailable)
ON_COMMAND(CMainFrame::kCmdTranslatorMode, OnTranslatorMode)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdTranslatorMode, OnUpdateTranslatorMode)
// ID_RESMGR_HISTORY joins with its dialog.
ON_COMMAND(CMainFrame::kCmdResMgrReload, OnResMgrReload)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdResMgrReload, OnUpdateResMgrReload)
ON_COMMAND(CMainFrame::kCmdCheckMissingLanguage, OnCheckMissingLanguage)
ON_COMMAND(CMainFrame::kCmdWICDiagnosis, OnWICDiagnosis)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdCheckMissingLanguage, OnUpdateEnable)
ON_COMMAND_RANGE(CMainFrame::kCmdLanguageFirst, CMainFrame::kCmdLanguageLast, OnSetLanguage)
ON_UPDATE_COMMAND_UI_RANGE(CMainFrame::kCmdLanguageFirst, CMainFrame::kCmdLanguageLast, OnUpdateSetLanguage)
ON_COMMAND_RANGE(CMainFrame::kCmdWorkspaceFirst, CMainFrame::kCmdWorkspaceLast, OnViewWorkspace)
ON_UPDATE_COMMAND_UI_RANGE(CMainFrame::kCmdWorkspaceFirst, CMainFrame::kCmdWorkspaceLast, OnUpdateEnable)
ON_COMMAND_RANGE(CMainFrame::kCmdResizeFirst, CMainFrame::kCmdResizeLast, OnResizeWindow)
ON_UPDATE_COMMAND_UI_RANGE(CMainFrame::kCmdResizeFirst, CMainFrame::kCmdResizeLast, OnUpdateEnable)
ON_COMMAND_RANGE(CMainFrame::kCmdScriptMenuFirst, CMainFrame::kCmdScriptMenuLast, OnScriptMenu)
ON_UPDATE_COMMAND_UI_RANGE(CMainFrame::kCmdScriptMenuFirst, CMainFrame::kCmdScriptMenuLast, OnUpdateEnable)
ON_COMMAND(CMainFrame::kCmdInfoPopupToggle, OnToggleInfoPopups)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdInfoPopupToggle, OnUpdateToggleInfoPopups)
ON_COMMAND(CMainFrame::kCmdInfoPopupReset, OnResetInfoPopups)
ON_UPDATE_COMMAND_UI(CMainFrame::kCmdInfoPopupReset, OnUpdateEnable)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
// The info popup window's registered message joins with the popup classes.
ON_REGISTERED_MESSAGE(kMainFrameAppEventMessage, OnAppEventMessage)
ON_REGISTERED_MESSAGE(kMainFrameLoadScreenMessage, OnLoadScreenMessage)
ON_REGISTERED_MESSAGE(kMainFrameReloadDatabaseMessage, OnReloadDatabaseMessage)
ON_WM_TIMER()
// ---- the window and system messages (MainFrameMessages.cpp), the preferences
ON_COMMAND(CMainFrame::kCmdAppSettings, OnAppSettings)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_DESTROY()
ON_WM_SETTINGCHANGE()
ON_WM_ACTIVATEAPP()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(XTPWM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
ON_REGISTERED_MESSAGE(kMainFramePropertyEditorMessage, OnPropertyEditorMessage)
ON_REGISTERED_MESSAGE(kMainFramePrintQueueMessage, OnPrintQueueMessage)
// ----
ON_REGISTERED_MESSAGE(CRKProgressDialog::s_nMessage, OnProgressDialogMessage)
ON_REGISTERED_MESSAGE(kMainFrameInfoPopupMessage, OnInfoPopupMessage)
ON_MESSAGE(XTPWM_POPUPCONTROL_NOTIFY, OnPopupControlNotify)
END_MESSAGE_MAP()

// The toolkit's skin manager has nothing to skin here: the desktop draws
// the frames and the toolkit's own controls draw in their theme.
CMainFrame::CMainFrame()
    : m_nLastUserInput(::GetTickCount64()),
      m_pStatusBar(std::make_unique<CRKStatusBar>()),
      m_pHotKeyManager(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

// The workers go first, waiting for their ends without limit, because
// they read what the frame frees after them; the update check's request
// gets a time-out of its own. The frame's classes that are not here yet
// (popups, workers, progress dialog, views) join this order.
CMainFrame::~CMainFrame() {
  StopActivityWorkers();
  delete m_pPopupManager;
  // The pointer is cleared because messages still reach the frame until its window is destroyed
  // further down, and a handler that tests the pointer must find null and not a freed object.
  m_pPopupManager = nullptr;
  // The window goes before its object, since destroying it still sends messages to that object.
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->DestroyWindow();
  delete m_pProgressDialog;
  m_pProgressDialog = nullptr;
  if (m_pLoadScreen && m_pLoadScreen->GetSafeHwnd()) m_pLoadScreen->DestroyWindow();
  delete m_pLoadScreen;
  m_pLoadScreen = nullptr;
  // Done in this body on purpose of order: here the object is still a CMainFrame, so its own
  // handlers get the last messages. In a base class's destructor they would no longer be reached.
  // The status bar, hot keys and pane manager are freed only afterwards.
  if (m_hWnd) DestroyWindow();
  CloseScriptIDE();
  DestroyViews();
  delete m_pIDPlate;
  m_pIDPlate = nullptr;
  delete m_pBusyOverlay;
  m_pBusyOverlay = nullptr;
  // Reset by hand to fix the order of these three; left alone, they would go after this body, in
  // the reverse order of their declaration.
  m_pStatusBar.reset();
  m_pHotKeyManager.reset();
  m_pDockingPaneManager.reset();
  delete m_pInfoPopupManager;
  m_pInfoPopupManager = nullptr;
  delete m_pScriptDialogManager;
  m_pScriptDialogManager = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CXTPFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The class name is set after the base call, so that it replaces whatever the base chose. The
  // class must be registered under that name, with the program's icon, before the window is
  // created from it.
  cs.lpszClass = XTP_MAINFRAME_CLASSNAME;
  XTPRegisterWndClass(XTP_MAINFRAME_CLASSNAME, CS_DBLCLKS,
                      ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kMainFrameIconID)));
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Stays false while the steps run and turns true only after the last one, so that code reached
  // by a message during creation can tell that the frame is not complete.
  m_bCreated = false;
  if (CXTPFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  using Step = bool (CMainFrame::*)();
  // The order is binding. CreateManagers comes before InstallPanes, which uses the pane manager;
  // CreateCommandBars before the steps that size, fill and configure the bars; CreateStatusBar
  // before AddStatusPanes; and RestorePlacement before MaximizeIfRestoredSo, which acts on the
  // state it noted.
  static constexpr Step kSteps[] = {
      &CMainFrame::LogResolution,
      &CMainFrame::CreateManagers,
      &CMainFrame::ApplyEditFontSize,
      // The scripting engine of this thread is loaded here with the
      // scripting kit.
      &CMainFrame::NoteMonitor,
      &CMainFrame::CreateInfoPopupManager,
      &CMainFrame::SetFrameIcons,
      &CMainFrame::CreateCommandBars,
      &CMainFrame::CreateStatusBar,
      &CMainFrame::AddStatusPanes,
      &CMainFrame::CreateIDPlate,
      &CMainFrame::CreateWelcomeView,
      // Skin libraries are not shipped: the toolkit's defaults hold.
      &CMainFrame::InstallPanes,
      &CMainFrame::SetIconSizes,
      &CMainFrame::BuildFirstMenu,
      &CMainFrame::ConfigureCommandBars,
      &CMainFrame::RegisterCommandResources,
      &CMainFrame::RestorePlacement,
      &CMainFrame::LayOutAndRedraw,
      &CMainFrame::DecideUpdateCheck,
      &CMainFrame::DispatchPaints,
      &CMainFrame::RunFirstRunAssistant,
      // Timer 2 (the status panes' workers) and, when an update is known, 17.
      &CMainFrame::ArmActivityTimers,
      // The popup manager is made here with the popup classes.
      &CMainFrame::CreatePopupManager,
      // Timers 2, 22 and 17 with the status-pane workers and the idle report.
      &CMainFrame::ArmCreationTimers,
      &CMainFrame::MaximizeIfRestoredSo,
  };
  // Answering -1 to WM_CREATE makes Windows destroy the window, so a step returns false only when
  // the frame cannot work without its part.
  for (Step step : kSteps)
    if (!(this->*step)()) return -1;
  m_nIdleSince = ::GetTickCount64();
  m_bCreated = true;
  return 0;
}

bool CMainFrame::LogResolution() {
  CClientDC dc(this);
  CString line;
  // The value is the horizontal resolution: 96 at a display scaling of 100 percent, 144 at 150
  // percent.
  line.Format(u"Desktop Resolution: %ld DPI", static_cast<LONG>(dc.GetDeviceCaps(LOGPIXELSX)));
  Log(false, line, __LINE__);
  return true;
}

// The script dialog manager joins here with the script dialogs.
bool CMainFrame::CreateManagers() {
  m_pDockingPaneManager = std::make_unique<COrvidaDockingPaneManager>();
  // An existing manager is kept; the registration below runs in both cases, so the program's
  // manager is the frame's.
  if (!m_pScriptDialogManager) m_pScriptDialogManager = new CRKScriptDialogManager;
  CRKScriptDialogManager::SetProgramManager(m_pScriptDialogManager);
  return true;
}

bool CMainFrame::ApplyEditFontSize() {
  const int points = MainFrameStore().GetInt32UM(u"app.editfontsize", 0);
  // A missing setting reads as 0 and, like a negative one, leaves the paint manager's own font
  // sizes alone.
  if (points <= 0) return true;
  CRKPaintManager::Instance().SetFontPointSize(CRKPaintManager::FontUser, points);
  CRKPaintManager::Instance().SetFontPointSize(CRKPaintManager::FontUserBold, points);
  return true;
}

bool CMainFrame::NoteMonitor() {
  m_hCurrentMonitor = CMultiMonitor().GetMonitorFromWindow(m_hWnd);
  return true;
}

// A program built without its icon resource keeps the desktop's default
// window icon; that is no reason to fail creation.
bool CMainFrame::SetFrameIcons() {
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kMainFrameIconID));
  if (!icon) {
    Log(false, u"The program has no window icon resource.", __LINE__);
    return true;
  }
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  return true;
}

bool CMainFrame::CreateCommandBars() {
  // This failure is fatal, unlike those of icons or shortcuts, because later steps use
  // GetCommandBars() without testing it.
  if (InitCommandBars()) return true;
  Log(true, u"Failed to create the command bars.", __LINE__);
  return false;
}

bool CMainFrame::CreateStatusBar() {
  m_strReady = MainFrameString(u"VXR_MAINFRAME_STATUSBAR_READYMSG");
  if (m_pStatusBar->Create(this, kMainFrameStatusBarStyle, AFX_IDW_STATUS_BAR)) return true;
  Log(true, u"Failed to create the status bar.", __LINE__);
  return false;
}

// 511 is made first and stays last; every other pane goes before it, so
// that the bar reads left to right as the table.
bool CMainFrame::AddStatusPanes() {
  static constexpr UINT kMessagePane[] = {ID_SEPARATOR};
  CRKStatusBar& bar = *m_pStatusBar;
  // The bar starts with one separator pane at index 0, the place where the frame's messages and
  // the ready text appear. The panes of the table are added to its right.
  bar.SetIndicators(kMessagePane, 1);
  bar.EnableMarkup(TRUE);
  bar.GetPane(0)->SetPadding(8, 0, 4, 0);
  // Chooses the pane's class: the progress pane, the protected-files pane, whatever
  // MakeActivityPane makes for the id, or a plain pane when that gives null. It answers false when
  // the bar does not take the pane, which ends the frame's creation.
  const auto add = [&bar](const MainFramePane& pane, int index) {
    CXTPStatusBarPane* made = pane.progress                          ? new CXTPStatusBarProgressPane
                              : pane.id == CMainFrame::kPaneProtectedFiles ? new CXTPStatusBarPaneProtectedFiles
                                                                           : CMainFrame::MakeActivityPane(pane.id);
    if (!made) made = new CXTPStatusBarPane;
    if (!bar.AddIndicator(made, pane.id, index)) return false;
    made->SetPadding(pane.padding[0], pane.padding[1], pane.padding[2], pane.padding[3]);
    made->SetWidth(pane.width);
    if (pane.toolTip) made->SetTooltip(MainFrameString(pane.toolTip));
    if (pane.caption) made->SetCaption(MainFrameString(pane.caption));
    if (pane.text) made->SetText(MainFrameString(pane.text));
    made->SetVisible(pane.visible ? TRUE : FALSE, FALSE);
    return true;
  };
  const std::span<const MainFramePane> panes(kMainFramePanes);
  if (!add(panes.back(), -1)) return false;
  // With the message pane at 0 and the read-only pane at 1 the count is 2, so the first entry goes
  // in at 1 and moves the read-only pane to 2. The count is then 3 and the next entry goes in at
  // 2, and so on.
  for (const MainFramePane& pane : panes.first(panes.size() - 1))
    if (!add(pane, bar.GetPaneCount() - 1)) return false;
  // One layout pass is enough, made when the widths, texts and visibility of all panes are set.
  bar.RecalcPanes();
  return true;
}

bool CMainFrame::InstallPanes() {
  // The window can work without docking panes, so this failure is only logged and the set-up below
  // is skipped. Other methods test the manager's m_hWnd before they ask it for a layout.
  if (!m_pDockingPaneManager->InstallDockingPanes(this, TRUE)) {
    Log(true, u"Failed to install docking panes", __LINE__);
    return true;
  }
  m_pDockingPaneManager->SetTheme(10);
  m_pDockingPaneManager->SetAlphaDockingContext(TRUE);
  m_pDockingPaneManager->SetShowDockingContextStickers(TRUE);
  m_pDockingPaneManager->RecalcFrameLayout();
  return true;
}

// Plain icons stay at 16. A menu size of 24 switches large icons on at 24 and keeps pop-up icons
// at 16; a size of 12 leaves large icons off and makes pop-up icons 12; at exactly 16 everything
// is 16 and large icons are off.
void CMainFrame::ApplyIconSizes(CXTPCommandBarsOptions& options, int nMenuSize) {
  options.szIcons = CSize(16, 16);
  options.szLargeIcons = CSize(nMenuSize, nMenuSize);
  options.bLargeIcons = nMenuSize > 16 ? TRUE : FALSE;
  options.szPopupIcons = nMenuSize <= 16 ? CSize(nMenuSize, nMenuSize) : CSize(16, 16);
}

bool CMainFrame::SetIconSizes() {
  const CAppSettings* settings = MainFrameApp() ? MainFrameApp()->GetAppSettings() : nullptr;
  // Without an application or its settings the size is 16, the same fallback that
  // RegisterCommandResources uses.
  ApplyIconSizes(*GetCommandBars()->GetCommandBarsOptions(), settings ? settings->GetMenuIconSize().cx : 16);
  CRKPaintManager::Instance().RefreshMetrics();
  GetCommandBars()->RedrawCommandBars();
  return true;
}

bool CMainFrame::BuildFirstMenu() {
  // The scripts are loaded first, because BuildMainMenu puts their commands into the menu.
  LoadScripts();
  BuildMainMenu(kMainFrameMenu);
  return true;
}

// Commands the resource manager hides show only in an expanded menu.
bool CMainFrame::ConfigureCommandBars() {
  GetCommandBars()->GetCommandBarsOptions()->bAlwaysShowFullMenus = FALSE;
  // A missing resource manager and a refused shortcut table are treated alike: the error is logged
  // and the window opens without these shortcuts.
  if (CRKResManager* resources = CRKResManager::Instance();
      !resources || !resources->RegisterAccelerators(GetCommandBars(), kMainFrameShortcuts))
    Log(true, u"The main window's shortcuts could not be set.", __LINE__);
  // This is a static member, so the setting holds for every frame of the process and not just for
  // this one.
  CXTPCommandBarsFrameHook::m_bAllowDwm = FALSE;
  return true;
}

// Icons, hidden commands and tool tips only change how the bars look:
// creation goes on without them.
bool CMainFrame::RegisterCommandResources() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return true;
  const CAppSettings* settings = MainFrameApp() ? MainFrameApp()->GetAppSettings() : nullptr;
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  // Must be the size that SetIconSizes gave to the bars; otherwise the registered icons would not
  // fit the size the bars ask for.
  const int menuSize = settings ? settings->GetMenuIconSize().cx : 16;
  if (!resources->RegisterIcons(GetCommandBars(), grey && grey->GetBool(), menuSize))
    Log(true, u"The command icons could not be registered.", __LINE__);
  if (!resources->RegisterHideableCommands(GetCommandBars()))
    Log(true, u"The hideable commands could not be registered.", __LINE__);
  resources->UpdateToolTips(GetCommandBars());
  return true;
}

// The menu bar, made once with its title, then filled from the resource
// menu. Ordinary users never see the resource-manager menu.
void CMainFrame::BuildMainMenu(LONG nMenuID) {
  CXTPCommandBars* bars = GetCommandBars();
  CRKResManager* resources = CRKResManager::Instance();
  if (!bars || !resources) return;
  CXTPMenuBar* menuBar = bars->GetMenuBar();
  if (!menuBar) {
    menuBar = bars->SetMenu(MainFrameString(u"VXR_MENUNAME_MAIN"), 0);
    if (!menuBar) return;
    menuBar->EnableDocking(kMainFrameMenuBarDocking);
  }
  resources->LoadMenuBar(nMenuID, menuBar);
  // Only a profile value of exactly 1 keeps the resource-manager menu. A missing value reads as 0,
  // so the menu goes by default.
  if (AfxGetApp() && AfxGetApp()->GetProfileInt(u"Settings", u"ResManager", 0) != 1)
    RemoveResourceManagerMenu(nMenuID, *menuBar);
  // Group 0 goes to kScriptPlaceholderFirst, group 4 to the id four above it. This must follow the
  // removal above, which pairs controls with menu items by position; script commands inserted
  // earlier would shift the controls and the wrong one could be removed.
  for (int group = 0; group < 5; ++group)
    InsertScriptCommands(group, bars, kScriptPlaceholderFirst + static_cast<UINT>(group));
}

// Finds the resource menu that was just loaded by its number and walks it side by side with the
// bar's controls. The bar must therefore still match that menu item for item. The resource manager
// is not tested here, as BuildMainMenu has already returned when there is none.
void CMainFrame::RemoveResourceManagerMenu(LONG nMenuID, CXTPMenuBar& menuBar) {
  for (const VXRMMenuItemBase* node : CRKResManager::Instance()->Menus())
    if (node->Type() == VXRMMenuItemBase::eMenu && node->ID() == nMenuID) {
      MainFrameRemoveSubMenu(static_cast<const VXRMMenu&>(*node), menuBar.GetControls(), kMainFrameResManagerMenu);
      return;
    }
}

// The exit command of the menus closes the main window, as the framework's
// application does; closing asks the application first.
void CMainFrame::OnAppExit() { SendMessage(WM_CLOSE); }

bool CMainFrame::RestorePlacement() {
  VXBlob blob;
  if (!MainFrameStore().GetBlobUM(kKeyPlacement, blob)) {
    // These fixed numbers are used only when the system reports an empty desktop.
    CRect rect(10, 10, 650, 490);
    const CRect desktop(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (!desktop.IsRectEmpty()) {
      rect = desktop;
      // The margin comes off each side: a desktop of 1920 by 1080 gives a window from (40, 40) to
      // (1880, 1040), which is 1840 by 1000.
      rect.DeflateRect(kMainFrameDesktopMargin, kMainFrameDesktopMargin);
    }
    MoveWindow(&rect, TRUE);
    return true;
  }
  // Bytes of another length are no WINDOWPLACEMENT, and copying them would read past their end or
  // take a part for the whole. The window then keeps the place it was created with.
  if (blob.Size() != sizeof(WINDOWPLACEMENT)) return true;
  WINDOWPLACEMENT placement;
  std::memcpy(&placement, blob.Buffer(), sizeof placement);
  // Windows requires the length to be right, so it is set here and not taken from the stored
  // bytes.
  placement.length = sizeof placement;
  // This flag would bring a minimised window back maximised; the maximised state is carried by
  // m_bRestoreMaximized instead.
  placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
  m_bRestoreMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
  // The normal rectangle is restored first. A maximised window is only remembered as such until
  // the last creation step, and one stored while minimised comes back in its normal size, so the
  // program does not start as a mere taskbar button.
  if (placement.showCmd == SW_SHOWMAXIMIZED || placement.showCmd == SW_SHOWMINIMIZED) placement.showCmd = SW_SHOWNORMAL;
  CMultiMonitor monitors;
  // The monitor of the last run may be gone or have another resolution, so the rectangle is moved
  // and adjusted before it is used.
  monitors.MoveOntoMonitor(placement);
  monitors.AdjustWindowPlacement(this, placement, true);
  ::SetWindowPlacement(m_hWnd, &placement);
  return true;
}

bool CMainFrame::LayOutAndRedraw() {
  RecalcLayout();
  // The manager object exists from CreateManagers on, but its window only after InstallPanes has
  // succeeded; the handle tells the two apart.
  if (m_pDockingPaneManager->m_hWnd) m_pDockingPaneManager->RecalcFrameLayout();
  GetCommandBars()->RedrawCommandBars();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}

bool CMainFrame::DispatchPaints() {
  // Takes out only the paint messages of the frame and its child windows; input and posted
  // commands stay queued in their order. This way the window is drawn before the next step, which
  // may wait for the user.
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&msg);
  return true;
}

// Only the assistant's own four answers end it.
bool CMainFrame::RunFirstRunAssistant() {
  if (!MainFrameApp() || !MainFrameApp()->IsFirstRun()) return true;
  // The start's step that makes the frame does not count the user's answer.
  CStartSteps::CUserWait answer;
  ShowWindow(SW_SHOW);
  // The loop ends only through a return inside the switch. A break leaves just the switch, so
  // answer 1003, or closing the dialog in another way, shows the assistant again.
  for (;;) {
    switch (CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_ASSIST_FIRSTRUN", this, 0)) {
      case 1001:
        // Posted, not sent: the command then runs from the message loop after OnCreate has ended.
        // Sent, it would run here, in a frame that is still being created.
        PostMessage(WM_COMMAND, kCmdNewDatabase);
        return true;
      case 1002:
        PostMessage(WM_COMMAND, kCmdDbConverter);
        return true;
      case 1003:
        // Help topic 0x0F100000 opens here through the application's help
        // hook once the help viewer exists; the assistant comes back.
        break;
      case 1004:
        return true;
      default:
        break;
    }
  }
}

bool CMainFrame::MaximizeIfRestoredSo() {
  if (!m_bRestoreMaximized) return true;
  ShowWindow(SW_SHOWMAXIMIZED);
  // This command is handled later, from the message loop, so the window ends up maximised even if
  // it is shown in its normal state right after creation.
  PostMessage(WM_SYSCOMMAND, kMainFrameSysMaximize);
  return true;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
  // The program's hot keys come before the framework's own translation, so a key bound in both
  // places goes to the hot-key manager. They are tried only while the focus is within the frame,
  // which leaves keys typed in other windows alone.
  if (m_pHotKeyManager && VXGUIWndHelper::HasFocusRecurse(this) &&
      m_pHotKeyManager->TranslateAcceleratorW(this, pMsg, false, false, nullptr))
    return TRUE;
  return CXTPFrameWnd::PreTranslateMessage(pMsg);
}

LRESULT CMainFrame::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  // Id 0 with a string pointer makes the base class show that string, so the idle text is the one
  // CreateStatusBar read from the resources. It is kept in a member because only its address is
  // handed over here.
  if (wParam == AFX_IDS_IDLEMESSAGE) return CXTPFrameWnd::OnSetMessageString(0, reinterpret_cast<LPARAM>(m_strReady.GetString()));
  return CXTPFrameWnd::OnSetMessageString(wParam, lParam);
}

void CMainFrame::StoreLayout() {
  VXSettingsStore& store = MainFrameStore();
  // Both layouts are written within one transaction, so that bars and panes from different moments
  // are not stored side by side.
  CSQLiteTransaction transaction(store.GetConnection(), false, u"CMainFrame::StoreLayout", __LINE__);
  if (!store.GetConnection() || !transaction.BeginTrans()) {
    Log(true, u"The layout of the main window could not be stored.", __LINE__);
    return;
  }
  VXBlob blob;
  if (GetCommandBars()) {
    MainFrameBlob(blob, GetCommandBars()->SaveLayoutBlob());
    // An empty result is not written, so the layout stored before stays in place.
    if (blob.Size()) store.SetBlobUM(kKeyBars, blob);
  }
  // Without installed panes there is no pane layout to save, and the stored one is left as it is.
  if (m_pDockingPaneManager && m_pDockingPaneManager->m_hWnd) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(m_pDockingPaneManager->CreateLayout());
    m_pDockingPaneManager->GetLayout(layout.get());
    MainFrameBlob(blob, layout->SaveToBlob());
    if (blob.Size()) store.SetBlobUM(kKeyPanes, blob);
  }
  if (!transaction.Commit()) Log(true, u"The layout of the main window could not be stored.", __LINE__);
}

void CMainFrame::LoadLayout() {
  VXSettingsStore& store = MainFrameStore();
  VXBlob blob;
  bool read = true;
  // A missing layout is no failure: read stays true and the bars stay as they are. It turns false
  // only when there are stored bytes that cannot be applied.
  if (GetCommandBars() && store.GetBlobUM(kKeyBars, blob))
    read = GetCommandBars()->LoadLayoutBlob(blob.Buffer(), blob.Size()) != FALSE;
  // The panes are not tried once the bars have failed, because the reset below then returns both
  // to their defaults.
  if (read && m_pDockingPaneManager && store.GetBlobUM(kKeyPanes, blob)) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(m_pDockingPaneManager->CreateLayout());
    read = layout->LoadFromBlob(blob.Buffer(), blob.Size()) && m_pDockingPaneManager->SetLayout(layout.get());
  }
  if (!read) {
    Log(true, u"The stored layout of the main window cannot be read; the default layout is used.", __LINE__);
    // The reset also deletes the stored layouts, so the same unreadable bytes are not met again at
    // the next start.
    ResetLayout();
  }
  if (m_pDockingPaneManager && m_pDockingPaneManager->m_hWnd) m_pDockingPaneManager->RecalcFrameLayout();
  if (GetCommandBars()) GetCommandBars()->RedrawCommandBars();
  if (m_hWnd) RecalcLayout();
}

void CMainFrame::ResetLayout() {
  VXSettingsStore& store = MainFrameStore();
  // The placement is forgotten too. Unless a new one is stored before, the next creation finds
  // none and takes the desktop less its margin in RestorePlacement.
  for (const char16_t* key : {kKeyPlacement, kKeyBars, kKeyPanes}) store.DeleteUM(key);
  CString name;
  m_workspaceManager.ResetDefaultWorkspace(name);
  if (m_pDockingPaneManager && m_pDockingPaneManager->m_hWnd) m_pDockingPaneManager->RecalcFrameLayout();
}


// A test's own window stands in for the views while it sets one.
CWnd* CMainFrame::GetActiveView() const { return m_pActiveViewForTesting ? m_pActiveViewForTesting : GetShownView(); }

// The line number is the caller's, passed in as __LINE__, so the log points to the place of the
// event and not to this method. Without an application or its log the text is dropped.
void CMainFrame::Log(bool bError, const CString& text, int line) const {
  CTZLLogfile* log = MainFrameApp() ? MainFrameApp()->GetLog() : nullptr;
  if (!log) return;
  if (bError)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 2, line, RK_SOURCE_FILE);
}

void CMainFrame::OnNcDestroy() {
  // Done first, while the window still has its handle; after the base call no posted message can
  // reach this frame.
  DropPostedAppEvents();
  // Asked before the base call, because the base handler may itself clear the thread's main
  // window, and the comparison would then fail.
  const bool mainWindow = AfxGetMainWnd() == this;
  CXTPFrameWnd::OnNcDestroy();
  // Only the end of the main window ends the program. A frame that is not the main window goes
  // without posting the quit message.
  if (!mainWindow) return;
  AfxSetMainWnd(nullptr);
  ::PostQuitMessage(0);
}
