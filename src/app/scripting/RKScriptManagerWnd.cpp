// CRKScriptManagerWnd: the window, its tool bar and tree, building the tree
// from the library, the tree state and the stored layout, the tree's
// notifications and the command routing (see RKScriptManagerWnd.h); the
// commands are in RKScriptManagerWndCommands.cpp.
//
// Layout record ("panel.scripts.layout", per user and machine): the version
// word 0x0500, then the command bars' blob and the docking panes' blob, each
// always written and empty when it could not be produced, so that a missing
// part never shifts the other into its place.
#include "src/app/scripting/RKScriptManagerWnd.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "gdi/AfxImageList.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManagerInfoWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"
#include "win32/ScopeExit.h"

namespace {

// Both lists hold the same kind of tree icons in two sizes. CreateTree takes the second when the
// icon size setting is above 16, so a size of 24 uses 113, while 16 or missing settings use 112.
constexpr LONG kScriptsWndImages = 112, kScriptsWndImagesLarge = 113;
constexpr int kScriptsWndPaneTheme = 10;
constexpr DWORD kScriptsWndInfoPaneOptions = 5;  // neither closable nor floatable
constexpr const char16_t* kScriptsWndInfoTitle = u"VXR_PANEL_SCRIPTS_INFOPANEL";
constexpr UINT kScriptsWndStateGrowth = 4096;

// Call it only from inside a catch block, since it logs the exception being handled at that
// moment. The caller passes its own line number, as __LINE__ in here would name this function
// instead. With no log the exception is dropped quietly.
void ScriptsWndLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// Without a resource manager the text id itself comes back, so a label is never blank for that
// reason.
CString ScriptsWndString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

// Null when there is no application object or it is of another class, so each caller checks the
// result before using it.
COrvidaApp* ScriptsWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKScriptManager* ScriptsWndManager() {
  COrvidaApp* app = ScriptsWndApp();
  return app ? app->GetScriptManager() : nullptr;
}

// The fallback is used as soon as one link is missing: the application, its settings, the property
// or a value in it. The tree therefore gets a colour in every case.
COLORREF ScriptsWndColor(int id, COLORREF fallback) {
  COrvidaApp* app = ScriptsWndApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

// The tree state and the layout are written and read with keys made here. Storing and loading have
// to use the same suffix through this function, or the record is not found again.
CString ScriptsWndKey(const char16_t* suffix) { return CRKWorkspaceManager::MakeSettingsKey(0, suffix); }

// The image of an item: plug-in scripts have their own.
int ScriptsWndImage(int type, const CRKScriptManager::PScriptInfo& script) {
  // Roots and folders come without a script and so never count as plug-ins. A plain user script
  // gets image 1 and a plug-in one image 3. The types that reach the default use their own
  // enumerator value as the image index, so renumbering those enumerators changes their icons.
  const bool plugIn = script && script->IsPlugIn();
  switch (type) {
    case CRKScriptManagerWnd::STI_SYSTEM_SCRIPT: return plugIn ? 2 : 0;
    case CRKScriptManagerWnd::STI_USER_SCRIPT: return plugIn ? 3 : 1;
    case CRKScriptManagerWnd::STI_SYSTEM_FOLDER:
    case CRKScriptManagerWnd::STI_USER_FOLDER: return 6;
    default: return type;
  }
}

}  // namespace

// The key names an item across rebuilds and sessions, where its handle would be worthless. Stored
// tree states are looked up by it, so changing a prefix or a root's name loses the states saved so
// far. The roots' translated labels play no part in it.
CString CRKScriptManagerWnd::STreeItem::GetKey() const {
  if (Script) return Script->DescriptorFile;
  switch (Type) {
    case STI_SYSTEM_ROOT: return u"sysroot";
    case STI_USER_ROOT: return u"userroot";
    case STI_SYSTEM_SCRIPT: return u"sys";
    case STI_USER_SCRIPT: return u"usr";
    case STI_DATABASE_SCRIPT: return u"db";
    case STI_APP_SCRIPT: return u"app";
    // For folders Text holds the category. The prefix keeps folders of the same name apart: a
    // category "Export" gives "sys.Export" in the system part and "usr.Export" in the user part.
    case STI_SYSTEM_FOLDER: return u"sys." + Text;
    case STI_USER_FOLDER: return u"usr." + Text;
    default: return CString();
  }
}

// ---- the tree's own messages

BEGIN_MESSAGE_MAP(CRKScriptManagerWnd::CSMTree, CRKTreeBase)
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

// Only a double click on a label counts; the tree's own (expanding) is
// left to it for roots and folders.
void CRKScriptManagerWnd::CSMTree::OnLButtonDblClk(UINT nFlags, CPoint point) {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  // The hit may be null here. GetItem accepts that and returns null, so the check of item can wait
  // for the next statement.
  const PTreeItem data = m_panel.GetItem(item);
  if (!item || (flags & TVHT_ONITEMLABEL) == 0 || !data || !data->IsSystemOrUserScript())
    return CRKTreeBase::OnLButtonDblClk(nFlags, point);
  // Shift is read from the message flags or the key state. Alt has no flag in a mouse message, so
  // only the key state can tell; a negative value means the key is down.
  m_panel.OnItemDoubleClick(item, (nFlags & MK_SHIFT) != 0 || ::GetKeyState(VK_SHIFT) < 0,
                            ::GetKeyState(VK_MENU) < 0);
}

// The selection stays where it is; the menu comes once the click is over.
void CRKScriptManagerWnd::CSMTree::OnRButtonDown(UINT, CPoint point) {
  // The base class is not called, so the focus has to be set here by hand.
  SetFocus();
  ClientToScreen(&point);
  // The point is kept in screen coordinates, as ShowContextMenuAt expects. The timer belongs to
  // the panel's window, so it arrives in the panel's OnTimer and not in the tree. A second click
  // before it fires overwrites the point and restarts the same timer, which leaves one menu at the
  // latest place.
  m_panel.m_ptContextMenu = point;
  ::SetTimer(m_panel.m_hWnd, eTimerContextMenu, kContextMenuDelay, nullptr);
}

// The panel's own OnSetFocus hands the focus to the tree, so the application context is set here
// whether the tree or the panel was focused.
void CRKScriptManagerWnd::CSMTree::OnSetFocus(CWnd* pOldWnd) {
  CRKTreeBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = ScriptsWndApp()) app->AppContext().SetContext(kContextID);
}

// ---- the panel

BEGIN_MESSAGE_MAP(CRKScriptManagerWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_NOTIFY(TVN_SELCHANGEDW, CRKScriptManagerWnd::kTreeID, OnTreeSelChanged)
ON_NOTIFY(TVN_BEGINLABELEDITW, CRKScriptManagerWnd::kTreeID, OnTreeBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDITW, CRKScriptManagerWnd::kTreeID, OnTreeEndLabelEdit)
ON_NOTIFY(TVN_BEGINDRAGW, CRKScriptManagerWnd::kTreeID, OnTreeBeginDrag)
ON_NOTIFY(TVN_GETINFOTIPW, CRKScriptManagerWnd::kTreeID, OnTreeGetInfoTip)
ON_COMMAND(CRKScriptManagerWnd::eCmdNew, OnNewScript)
ON_COMMAND(CRKScriptManagerWnd::eCmdEditProperties, OnEditProperties)
ON_COMMAND(CRKScriptManagerWnd::eCmdRename, OnRename)
ON_COMMAND(CRKScriptManagerWnd::eCmdDelete, OnDeleteScript)
ON_COMMAND(CRKScriptManagerWnd::eCmdEdit, OnEditCommand)
ON_COMMAND(CRKScriptManagerWnd::eCmdFolder, OnOpenFolder)
ON_COMMAND(CRKScriptManagerWnd::eCmdRun, OnRunScript)
ON_COMMAND(CRKScriptManagerWnd::eCmdStop, OnStopScript)
ON_COMMAND(CRKScriptManagerWnd::eCmdHelp, OnScriptHelp)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdNew, OnUpdateNew)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdEditProperties, OnUpdateUserScript)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdRename, OnUpdateUserScript)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdDelete, OnUpdateUserScript)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdEdit, OnUpdateEdit)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdFolder, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdRun, OnUpdateRun)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdStop, OnUpdateStop)
ON_UPDATE_COMMAND_UI(CRKScriptManagerWnd::eCmdHelp, OnUpdateAlways)
END_MESSAGE_MAP()

CRKScriptManagerWnd::CRKScriptManagerWnd()
    : m_pTree(std::make_unique<CSMTree>(*this)),
      m_pImages(std::make_unique<CImageList>()),
      m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The window is destroyed while this class is still whole, so messages sent during the destruction
// find the tree, the item map and the pane manager alive. The info window goes before the pane
// manager that shows it.
CRKScriptManagerWnd::~CRKScriptManagerWnd() {
  if (m_hWnd) DestroyWindow();
  m_pInfoWnd.reset();
  m_pPaneManager.reset();
}

// The order matters: the command bars and the pane have to exist before RestoreLayout can apply a
// layout to them, and the library is loaded before the tree is filled from it. Only a missing tree
// makes the creation fail with -1; without a tool bar or an info pane the panel still opens.
int CRKScriptManagerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  CreateToolBar();
  if (!CreateTree()) return -1;
  CreateInfoPane();
  RestoreLayout();
  if (CRKScriptManager* scripts = ScriptsWndManager()) scripts->Load();
  LoadScripts(nullptr);
  Layout();
  return 0;
}

void CRKScriptManagerWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarID);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kMenuID, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
}

bool CRKScriptManagerWnd::CreateTree() {
  // Several notifications handled below depend on these styles: TVS_INFOTIP brings the tip
  // requests and TVS_EDITLABELS the label editing. TVS_SHOWSELALWAYS keeps the selection visible
  // while the focus is elsewhere. The empty rectangle is replaced by the first Layout.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP | TVS_INFOTIP | TVS_SHOWSELALWAYS |
                      TVS_EDITLABELS | TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS;
  if (!m_pTree->Create(style, CRect(0, 0, 0, 0), this, kTreeID)) return false;
  m_pTree->SetBkColor(ScriptsWndColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40)));
  m_pTree->SetTextColor(ScriptsWndColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF)));
  COrvidaApp* app = ScriptsWndApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const LONG images = settings && settings->GetTreeIconSize() > 16 ? kScriptsWndImagesLarge : kScriptsWndImages;
  // The tree control only refers to its image list and does not own it, so m_pImages has to live
  // as long as the tree shows items. If the list cannot be made the tree works without icons.
  if (CRKResManager* resources = CRKResManager::Instance(); resources && resources->CreateImageList(images, *m_pImages))
    m_pTree->SetImageList(m_pImages.get(), TVSIL_NORMAL);
  return true;
}

void CRKScriptManagerWnd::CreateInfoPane() {
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return;
  m_pPaneManager->SetTheme(kScriptsWndPaneTheme);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  // Only the empty pane is made here. Its window is created in OnInfoPaneShow, when the docking
  // manager announces that the pane is being shown.
  CXTPDockingPane* pane =
      m_pPaneManager->CreatePane(static_cast<UINT>(kInfoPaneID), CRect(0, 0, 300, 200), xtpPaneDockBottom);
  if (!pane) return;
  pane->SetTitle(ScriptsWndString(kScriptsWndInfoTitle));
  m_pPaneManager->ShowNextPane(nullptr, true);
}

// The timers are stopped while the window handle is still valid. Killing one that is not running
// does no harm, so nobody has to remember which were started.
void CRKScriptManagerWnd::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerEdit);
  ::KillTimer(m_hWnd, eTimerContextMenu);
  CRKCommandBarsSiteBase::OnDestroy();
}

void CRKScriptManagerWnd::Layout() {
  // A minimized window has no useful client area, so the tree keeps its last place until the
  // window is restored.
  if (!m_hWnd || IsIconic()) return;
  viewparts::PlaceBelowBars(*this, m_pTree.get(), false);
}

void CRKScriptManagerWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) Layout();
}

// The tree covers the client area below the bar.
BOOL CRKScriptManagerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKScriptManagerWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  // The focus can arrive before the tree has its window, hence the check.
  if (m_pTree->m_hWnd) m_pTree->SetFocus();
}

void CRKScriptManagerWnd::OnAppEvent(const SAppEvent& event) {
  // The panel's own reloads select what they changed themselves.
  if (event.m_nType == eAppEventScripts && event.m_nParam == 55 && m_pTree->m_hWnd && !m_bReloading) {
    // The descriptor is copied because the rebuild replaces the items. With a root or folder
    // selected it stays empty and null is passed on, so the stored tree state decides the
    // selection.
    CString selected;
    if (const PTreeItem item = GetSelectedItem(); item && item->Script) selected = item->Script->DescriptorFile;
    LoadScripts(selected.IsEmpty() ? nullptr : &selected);
  }
}

// ---- building the tree

HTREEITEM CRKScriptManagerWnd::InsertItem(int nType, const CString& strText, HTREEITEM hParent,
                                          const CRKScriptManager::PScriptInfo& script, const CString& strCategory) {
  // One index serves as both the normal and the selected image, so an item does not change its
  // icon when selected.
  const int image = ScriptsWndImage(nType, script);
  const HTREEITEM item = m_pTree->InsertItem(strText.GetString(), image, image, hParent, TVI_LAST);
  if (!item) return nullptr;
  auto data = std::make_shared<STreeItem>();
  data->Type = nType;
  data->Script = script;
  data->Text = strCategory;
  // The two containers have to be filled together and cleared together. m_items finds an item's
  // data by its handle, while m_inserted keeps the order of insertion, which ApplyTreeState walks
  // backwards.
  m_items[item] = std::move(data);
  m_inserted.push_back(item);
  return item;
}

// One kind's scripts under its root, each in the folder of its category.
void CRKScriptManagerWnd::InsertScripts(DWORD dwKind, int nType, int nFolderType, HTREEITEM hRoot) {
  CRKScriptManager* scripts = ScriptsWndManager();
  if (!scripts) return;
  // The map lives for one call, so system and user scripts never share a folder. A folder is made
  // when the first script of its category turns up. Given A without a category and then B and C in
  // "Export", A goes directly under the root, and B and C go into one new folder after it.
  std::map<CString, HTREEITEM, STreeItemKeyLess> folders;
  for (const CRKScriptManager::PScriptInfo& script : scripts->Scripts()) {
    if (!script || (script->Flags & dwKind) == 0) continue;
    HTREEITEM parent = hRoot;
    if (!script->Category.IsEmpty()) {
      auto found = folders.find(script->Category);
      if (found == folders.end())
        found = folders.emplace(script->Category, InsertItem(nFolderType, script->Category, hRoot, nullptr,
                                                              script->Category)).first;
      // If the folder could not be inserted, null stays in the map: it is not tried again, and the
      // category's scripts go directly under the root.
      if (found->second) parent = found->second;
    }
    InsertItem(nType, script->Name, parent, script, CString());
  }
}

// Rebuilds the whole tree from the library's current list without loading that list again;
// ReloadScripts does both. Expansion, selection and focus survive by being written to the settings
// store first and read back once the new items exist. Without a store the tree comes back
// collapsed.
void CRKScriptManagerWnd::LoadScripts(const CString* pSelectDescriptor) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKScriptManagerWnd::LoadScripts", __LINE__,
                                  RK_SOURCE_FILE);
  if (!m_pTree->m_hWnd) return;
  try {
    // This has to come before the deletion, as the state is read from the live items.
    StoreTreeState();
    m_pTree->DeleteAllItems();
    // The old handles are dead after the deletion, and the control may give out the same values
    // again. Both containers are therefore emptied before the first insert.
    m_items.clear();
    m_inserted.clear();
    const HTREEITEM systemRoot =
        InsertItem(STI_SYSTEM_ROOT, ScriptsWndString(u"VXR_PANEL_SCRIPTS_TREE_SYSROOT"), TVI_ROOT, nullptr, {});
    InsertScripts(CRKScriptManager::SIF_SYSTEM, STI_SYSTEM_SCRIPT, STI_SYSTEM_FOLDER, systemRoot);
    const HTREEITEM userRoot =
        InsertItem(STI_USER_ROOT, ScriptsWndString(u"VXR_PANEL_SCRIPTS_TREE_USERROOT"), TVI_ROOT, nullptr, {});
    if (CRKScriptManager* scripts = ScriptsWndManager()) {
      // At most one entry of each kind is shown, the first one found, with the application's ahead
      // of the database's. Both stand directly under the user root, before the user's own scripts.
      for (const auto& [flag, type] : {std::pair{CRKScriptManager::SIF_APPLICATION, STI_APP_SCRIPT},
                                       std::pair{CRKScriptManager::SIF_DATABASE, STI_DATABASE_SCRIPT}})
        for (const CRKScriptManager::PScriptInfo& script : scripts->Scripts())
          if (script && (script->Flags & flag) != 0) {
            InsertItem(type, script->Name, userRoot, script, CString());
            break;
          }
    }
    InsertScripts(CRKScriptManager::SIF_USER, STI_USER_SCRIPT, STI_USER_FOLDER, userRoot);
    // Every item has to be in place by now, since states are matched to items by key. The
    // requested script is selected afterwards, so it wins over the stored selection.
    LoadTreeState();
    if (pSelectDescriptor)
      if (const HTREEITEM item = FindScriptItem(*pSelectDescriptor)) {
        m_pTree->SelectItem(item);
        m_pTree->EnsureVisible(item);
      }
    // A first start without a stored state ends up here, as does a tree whose selected script has
    // gone.
    if (!m_pTree->GetSelectedItem() && userRoot) m_pTree->SelectItem(userRoot);
    // Called directly because the selection may have ended up where no change notice was sent.
    UpdateInfoWnd();
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
  }
}

void CRKScriptManagerWnd::ReloadScripts(const CString* pSelectDescriptor) {
  CRKBusyScope busy(true, true, false);
  m_bReloading = true;
  // The flag is cleared on every way out, also when Load throws; left set, it would make
  // OnAppEvent ignore all later script events. While it is set, an event raised by the loading
  // does not build the tree an extra time.
  auto done = plat::MakeScopeExit([this] { m_bReloading = false; });
  if (CRKScriptManager* scripts = ScriptsWndManager()) scripts->Load();
  LoadScripts(pSelectDescriptor);
}

// Takes null and handles it does not know, and answers both with null. Callers can thus pass the
// result of a hit test or of GetSelectedItem without checking it first.
CRKScriptManagerWnd::PTreeItem CRKScriptManagerWnd::GetItem(HTREEITEM hItem) const {
  const auto found = hItem ? m_items.find(hItem) : m_items.end();
  return found == m_items.end() ? nullptr : found->second;
}

CRKScriptManagerWnd::PTreeItem CRKScriptManagerWnd::GetSelectedItem() const {
  return m_pTree->m_hWnd ? GetItem(m_pTree->GetSelectedItem()) : nullptr;
}

// Walks all items, and roots and folders cannot match as they carry no script. Null means that the
// descriptor is not in the tree, which LoadScripts takes as nothing to select.
HTREEITEM CRKScriptManagerWnd::FindScriptItem(const CString& strDescriptor) const {
  for (const auto& [item, data] : m_items)
    if (data->Script && data->Script->DescriptorFile.str() == strDescriptor.str()) return item;
  return nullptr;
}

// Nothing shows the script's information until the info pane exists.
void CRKScriptManagerWnd::UpdateInfoWnd() {
  if (!m_pInfoWnd || !m_pInfoWnd->m_hWnd) return;
  // A root, a folder or no selection at all empties the info window, so it never keeps showing a
  // script that is no longer selected.
  const PTreeItem item = GetSelectedItem();
  if (item && item->IsScript() && item->Script)
    m_pInfoWnd->SetScript(*item->Script);
  else
    m_pInfoWnd->Clear();
}

// ---- the info pane

LRESULT CRKScriptManagerWnd::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  // The value returned is the answer to the docking manager. A request to close is refused
  // whatever pane it concerns, and notices not listed here get 0.
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnInfoPaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return OnInfoPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CRKScriptManagerWnd::OnInfoPaneShow(CXTPDockingPane* pPane) {
  // The notice can come again for a pane that already has a live window; then nothing is left to
  // do.
  if (!pPane || pPane->GetID() != kInfoPaneID || (pPane->GetChild() && pPane->GetChild()->m_hWnd)) return 1;
  if (!m_pInfoWnd) {
    auto made = std::make_unique<CRKScriptManagerInfoWnd>();
    // The new window is moved into m_pInfoWnd only after its creation succeeded. On failure the
    // member stays null, UpdateInfoWnd keeps doing nothing, and the next showing tries again.
    if (!made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(kInfoPaneID)))
      return 1;
    made->SetOwner(this);
    m_pInfoWnd = std::move(made);
  }
  pPane->SetTitle(ScriptsWndString(kScriptsWndInfoTitle));
  pPane->Attach(m_pInfoWnd.get());
  pPane->SetOptions(kScriptsWndInfoPaneOptions);
  // The tree may have had its selection before this window existed, so the window is filled at
  // once and does not wait for the next change.
  UpdateInfoWnd();
  return 1;
}

// A closed info pane takes its window with it; the next showing makes one afresh.
LRESULT CRKScriptManagerWnd::OnInfoPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane || action->action != xtpPaneActionClosed) return 0;
  // The window is destroyed and detached before the object is released below, so the pane is not
  // left with a pointer to a deleted window.
  if (CWnd* child = action->pPane->GetChild()) {
    if (child->m_hWnd) child->DestroyWindow();
    action->pPane->Detach();
  }
  if (action->pPane->GetID() == kInfoPaneID) m_pInfoWnd.reset();
  return 1;
}

LRESULT CRKScriptManagerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken before the message map sees it, so that the handler's result goes back to the docking
  // manager unchanged.
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  return CRKCommandBarsSiteBase::WindowProc(message, wParam, lParam);
}

// ---- the tree state

// Only what differs from a fresh tree is kept: an item without a state
// comes back collapsed and not selected, as it is made. Scripts have no
// children to expand, so only roots and folders are asked.
void CRKScriptManagerWnd::CollectTreeState(CTreeItemStateMap& states) const {
  states.clear();
  const HTREEITEM selected = m_pTree->GetSelectedItem();
  const HTREEITEM focused = m_pTree->GetFocusedItem();
  for (const auto& [item, data] : m_items) {
    STreeItemState state;
    if (!data->IsScript() && (m_pTree->GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
      state.m_dwFlags |= STreeItemState::eExpanded;
    if (item == selected) state.m_dwFlags |= STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    // An expanded folder that is selected and focused gets one entry with all three flags, and a
    // collapsed folder without selection or focus gets none.
    if (state.m_dwFlags != 0) states[data->GetKey()] = state;
  }
}

// Children before their parents, so that an expanded parent opens onto
// children already in their state: every child was inserted after its
// parent, so the reverse of the insertion order has each subtree's
// children first.
void CRKScriptManagerWnd::ApplyTreeState(const CTreeItemStateMap& states) {
  CRKBusyScope busy(true, true, false);
  if (!states.empty())
    for (auto at = m_inserted.rbegin(); at != m_inserted.rend(); ++at) {
      const PTreeItem data = GetItem(*at);
      // Entries whose script or folder no longer exists are never asked for and so drop out at the
      // next storing. Items without an entry stay as they were made.
      const auto found = data ? states.find(data->GetKey()) : states.end();
      if (found != states.end()) found->second.Apply(*m_pTree, *at);
    }
  // Done after the loop, because expanding items moves the ones below them.
  if (const HTREEITEM focused = m_pTree->GetFocusedItem()) m_pTree->EnsureVisible(focused);
  UpdateInfoWnd();
}

void CRKScriptManagerWnd::StoreTreeState() {
  // The empty item map matters at the first build: LoadScripts calls this before anything was
  // inserted, and writing an empty state then would wipe out the one kept from the last session.
  if (!m_pTree->m_hWnd || m_items.empty()) return;
  try {
    CTreeItemStateMap states;
    CollectTreeState(states);
    CRKMemFile file(false, kScriptsWndStateGrowth, kScriptsWndStateGrowth);
    RKStoreTreeState(file, states);
    // After writing, the file's position is at its end, so it is set back before the store reads
    // it.
    file.Rewind();
    if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetFileUM(ScriptsWndKey(kKeyTreeState), &file);
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
  }
}

void CRKScriptManagerWnd::LoadTreeState() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  CRKMemFile file(false, kScriptsWndStateGrowth, kScriptsWndStateGrowth);
  // Without a store or a record the tree stays as built. Exceptions are not caught here but in
  // LoadScripts.
  if (!store || !store->GetFileUM(ScriptsWndKey(kKeyTreeState), &file)) return;
  file.Rewind();
  CTreeItemStateMap states;
  if (RKLoadTreeState(file, states)) ApplyTreeState(states);
}

// ---- the stored layout

void CRKScriptManagerWnd::StoreState() {
  try {
    CRKMemFile file(false, kScriptsWndStateGrowth, kScriptsWndStateGrowth);
    VXBlob bars, docking;
    // A failed StoreLayout may have left something in the blob, so it is replaced by an empty one.
    // The docking part is treated the same way.
    if (CXTPCommandBars* commandBars = GetCommandBars(); !commandBars || !CRKWorkspaceManager::StoreLayout(commandBars, bars))
      bars = VXBlob();
    if (!m_pPaneManager->m_hWnd || !CRKWorkspaceManager::StoreLayout(m_pPaneManager.get(), docking)) docking = VXBlob();
    // Version, command bars and docking panes have to be written in the order in which
    // RestoreLayout's reader expects them.
    file << kLayoutVersion << bars << docking;
    file.Rewind();
    if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetFileUM(ScriptsWndKey(kKeyLayout), &file);
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
  }
  // Stands outside the try block, so the tree state is saved even when storing the layout failed.
  StoreTreeState();
}

// A record that does not read goes, so that the defaults come next time.
void CRKScriptManagerWnd::RestoreLayout() {
  // The store and the key are declared outside the try block because the handler at the end needs
  // them too.
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString key = ScriptsWndKey(kKeyLayout);
  try {
    CRKMemFile file(false, kScriptsWndStateGrowth, kScriptsWndStateGrowth);
    if (!store || !store->GetFileUM(key, &file)) return;
    file.Rewind();
    CViewLayoutStream::SRecord record;
    CString reason;
    if (!CViewLayoutStream::Read(file, record, reason, kLayoutVersion)) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddError(u"The stored layout of the scripts panel is not used: a record " + reason + u".", __LINE__,
                      RK_SOURCE_FILE);
      store->DeleteUM(key);
      return;
    }
    // Each part is applied on its own, if the record has it and its counterpart exists. An empty
    // bars blob thus leaves the default bars but does not keep the panes from being restored.
    if (record.hasCommandBars && GetCommandBars()) {
      VXBlob blob;
      blob.Create(static_cast<UINT>(record.commandBars.size()), record.commandBars.data());
      CRKWorkspaceManager::LoadLayout(GetCommandBars(), blob);
    }
    if (record.hasDocking && m_pPaneManager->m_hWnd) {
      VXBlob blob;
      blob.Create(static_cast<UINT>(record.docking.size()), record.docking.data());
      CRKWorkspaceManager::LoadLayout(m_pPaneManager.get(), blob);
    }
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
    // This also covers a layout that was read well but threw while being applied. Without the
    // deletion the same record would fail again at each opening of the panel.
    if (store) store->DeleteUM(key);
  }
}

// ---- the tree's notifications

void CRKScriptManagerWnd::OnTreeSelChanged(tagNMHDR*, LRESULT* pResult) {
  *pResult = 0;
  UpdateInfoWnd();
}

void CRKScriptManagerWnd::OnTreeBeginLabelEdit(tagNMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  const PTreeItem data = GetItem(info->item.hItem);
  // Only user scripts can be renamed in place. In this notification TRUE cancels the editing, so
  // the result is the opposite of allowed.
  const bool allowed = data && data->Type == STI_USER_SCRIPT && data->Script;
  if (!allowed) ::MessageBeep(MB_OK);
  *pResult = allowed ? FALSE : TRUE;
}

void CRKScriptManagerWnd::OnTreeEndLabelEdit(tagNMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = FALSE;
  // The text is null when the editing was cancelled. The result was set to FALSE beforehand, so on
  // cancelling, a refused name or an exception the tree puts the old label back; TRUE makes it
  // keep the new one.
  if (!info->item.pszText) return;
  try {
    *pResult = RenameScript(info->item.hItem, CString(info->item.pszText)) ? TRUE : FALSE;
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
  }
}

void CRKScriptManagerWnd::OnTreeGetInfoTip(tagNMHDR* pNMHDR, LRESULT* pResult) {
  auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(pNMHDR);
  *pResult = 0;
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  const PTreeItem data = GetItem(tip->hItem);
  const CString text = data && data->Script ? data->Script->Description : CString();
  // cchTextMax counts the closing zero as well. With room for 80, a description of 200 characters
  // is cut to 79 and the zero goes to index 79. Items without a script get an empty text.
  const int n = std::min(text.GetLength(), tip->cchTextMax - 1);
  for (int i = 0; i < n; ++i) tip->pszText[i] = text[i];
  tip->pszText[n] = 0;
}

void CRKScriptManagerWnd::OnTreeBeginDrag(tagNMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  const auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  m_pTree->SetFocus();
  // Starting a drag does not select the item by itself, so this is done here and the info pane
  // shows what is being dragged.
  if (info->itemNew.hItem) m_pTree->SelectItem(info->itemNew.hItem);
  try {
    // A null source means that the item cannot be dragged. The source is released when this method
    // ends, so a drag runner must not hold on to it.
    std::unique_ptr<VXDataSource> source = MakeDragSource(info->itemNew.hItem);
    if (!source) return;
    if (m_dragRunner)
      m_dragRunner(*source);
    else
      source->DoDragDrop(DROPEFFECT_COPY);
  } catch (...) {
    ScriptsWndLogCurrent(__LINE__);
  }
}

// ---- the context menu and the timers

void CRKScriptManagerWnd::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat until they are killed, and the work started here may run its own message
  // loop, as the popup menu does. Each timer is therefore stopped before its action and not after
  // it, or it would fire again meanwhile.
  switch (nIDEvent) {
    case eTimerEdit:
      ::KillTimer(m_hWnd, eTimerEdit);
      OnEditScript();
      break;
    case eTimerContextMenu:
      ::KillTimer(m_hWnd, eTimerContextMenu);
      ShowContextMenuAt(m_ptContextMenu);
      break;
    default: CRKCommandBarsSiteBase::OnTimer(nIDEvent); break;
  }
}

void CRKScriptManagerWnd::OnContextMenu(CWnd*, CPoint point) {
  // From the keyboard the point is (-1, -1): the pointer's place stands in.
  if (point.x == -1 && point.y == -1) ::GetCursorPos(&point);
  ShowContextMenuAt(point);
}

// Only over an item's icon, label or state icon.
void CRKScriptManagerWnd::ShowContextMenuAt(CPoint point) {
  if (!m_pTree->m_hWnd) return;
  // The hit test needs client coordinates and the menu screen coordinates, so a copy is converted
  // and the original point kept.
  CPoint client = point;
  m_pTree->ScreenToClient(&client);
  UINT flags = 0;
  // HitTest also returns an item for points beside its label or in its indent, so the flags have
  // to be checked as well.
  if (!m_pTree->HitTest(client, &flags) || (flags & TVHT_ONITEM) == 0) return;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kMenuID, point.x, point.y, GetCommandBars(), 0);
}

// ---- routing

BOOL CRKScriptManagerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The first target that handles the command ends the search: the tree, then the window in the
  // active pane, then the panel with its own message map. A handler added to the tree or the info
  // window for one of the panel's command ids would therefore take it away from the panel.
  if (m_pTree->m_hWnd && m_pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CXTPDockingPane* active = m_pPaneManager->m_hWnd ? m_pPaneManager->GetActivePane() : nullptr)
    if (CWnd* child = active->GetChild(); child && child->m_hWnd && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
      return TRUE;
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
