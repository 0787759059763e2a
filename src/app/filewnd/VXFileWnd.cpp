// VXFileWnd: construction, destruction, Clear, the pause and the side-pane
// notices (see VXFileWnd.h; the settings are in VXFileWndProperties.cpp).
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"

#include <algorithm>
#include <exception>
#include <set>

#include "base/RKException.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXGUIScrollTip.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWndDropTarget.h"
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"
#include "ui/XTPToolBar.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/filewnd/VXFileWndPreloader.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kFileWndSource = u"VXFileWnd";

// Writes to the program log with this source's name and the line of the guarded step.
void FileWndLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kFileWndSource); }

// One step of an operation: what it throws is logged and dropped, so the
// operation goes on with its next step.
template <typename Step>
void FileWndGuarded(int line, Step&& step) {
  // The last handler takes whatever else is thrown, so nothing leaves this function unless the
  // logging itself throws. The destructor depends on this: an exception that escapes a destructor
  // ends the program.
  try {
    step();
  } catch (const CRKException& e) {
    FileWndLog(CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    FileWndLog(CString(e.what()), line);
  } catch (...) {
    FileWndLog(u"...", line);
  }
}

// Null without an application object of the expected class, or when that object has no engine.
// Callers in this document test the result or hand it on as it is.
CRKEngine5* FileWndEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The panes each bit of the mask tells that take the selection and the file.
struct SFileWndPaneBit {
  // One row ties a bit of the window's notice mask to one pane. A bit may have several rows: the
  // HTML bit has four, and TellPanes then tells each of those panes.
  DWORD bit;
  UINT pane;
};
// Holds only the panes that are all told in the same way, with the selection and the file.
// History, preview, filter, versions and stacks each need something different and are handled one
// by one in TellPanes.
constexpr SFileWndPaneBit kFileWndSelectionPanes[] = {
    {VXFileWnd::ePaneMetadata, VXFileWndPane::ePaneMetadata},
    {VXFileWnd::ePaneMetadata, VXFileWndPane::ePaneKeywords},
    {VXFileWnd::ePaneCategories, VXFileWndPane::ePaneCategories},
    {VXFileWnd::ePaneCategories, VXFileWndPane::ePaneCategories2},
    {VXFileWnd::ePaneMap, VXFileWndPane::ePaneMap},
    {VXFileWnd::ePaneChart, VXFileWndPane::ePaneChart},
    {VXFileWnd::ePaneAttributes, VXFileWndPane::ePaneAttributes},
    {VXFileWnd::ePaneHTML, VXFileWndPane::ePaneHTML1},
    {VXFileWnd::ePaneHTML, VXFileWndPane::ePaneHTML2},
    {VXFileWnd::ePaneHTML, VXFileWndPane::ePaneHTML3},
    {VXFileWnd::ePaneHTML, VXFileWndPane::ePaneHTML4},
};
constexpr int kFileWndStacksValue = 200;

// The configuration dialog's live preview.
const UINT kFileWndPropertyEditorMsg = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);

// Which neighbours were reported missing (LogMissingOnce).
enum EFileWndMissing : int { eMissingDatabaseView, eMissingCount };

}  // namespace

// Messages without an entry go on to the map of CRKCommandBarsSiteBase. The registered messages
// have numbers known only at run time, so they are given as variables and not as constants. A new
// handler needs its entry here, or it is never called.
BEGIN_MESSAGE_MAP(VXFileWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(XTPWM_INITCOMMANDSPOPUP, OnInitCommandsPopup)
ON_COMMAND(VXFileWnd::kCmdSelectAll, OnSelectAll)
ON_COMMAND(VXFileWnd::kCmdSelectInvert, OnSelectInvert)
ON_COMMAND(VXFileWnd::kCmdSelectGroup, OnSelectGroup)
ON_COMMAND(VXFileWnd::kCmdCollapseAll, OnGroupCollapseAll)
ON_COMMAND(VXFileWnd::kCmdCollapseAllButThis, OnGroupCollapseAllButThis)
ON_COMMAND(VXFileWnd::kCmdExpandAll, OnGroupExpandAll)
ON_COMMAND(VXFileWnd::kCmdShowGroupsFlatten, OnShowGroupsFlatten)
ON_UPDATE_COMMAND_UI(VXFileWnd::kCmdShowGroupsFlatten, OnUpdateShowGroupsFlatten)
ON_COMMAND_RANGE(VXFileWnd::kCmdLayoutFirst, VXFileWnd::kCmdLayoutLast, OnSelectLayout)
ON_COMMAND(VXFileWnd::kIdSortPresets, OnSortPresetSelected)
ON_COMMAND(VXFileWnd::kIdFindStartStop, OnFindStartStop)
ON_REGISTERED_MESSAGE(VXFileWnd::s_nFindResultMessage, OnFindResult)
ON_REGISTERED_MESSAGE(VXFileWnd::s_nFilterMessage, OnFilterMessage)
// ---- the cells' notices and the context menus (VXFileWndNotify.cpp, VXFileWndContextMenu.cpp)
ON_REGISTERED_MESSAGE(VXFileWnd::s_nGroupNotifyMessage, OnGroupNotify)
ON_WM_CONTEXTMENU()
// ---- creation, configuration and the workspace (VXFileWndCreate.cpp)
ON_MESSAGE(XTPWM_BEFORECREATECONTROL, OnCreateControl)
ON_REGISTERED_MESSAGE(kFileWndPropertyEditorMsg, OnPropertyEditorPreview)
ON_MESSAGE(WM_APP + 2, OnLayoutEditorPreview)
ON_COMMAND(VXFileWnd::kCmdConfigure, OnConfigure)
ON_UPDATE_COMMAND_UI(VXFileWnd::kCmdConfigure, OnUpdateConfigure)
ON_COMMAND(VXFileWnd::kCmdLayoutSelect, OnEditLayouts)
ON_UPDATE_COMMAND_UI(VXFileWnd::kCmdLayoutSelect, OnUpdateDialogCommand)
ON_COMMAND(VXFileWnd::kCmdLayoutConfigure, OnEditLayouts)
ON_UPDATE_COMMAND_UI(VXFileWnd::kCmdLayoutConfigure, OnUpdateDialogCommand)
ON_COMMAND(VXFileWnd::kCmdLayoutRemember, OnLayoutRemember)
ON_UPDATE_COMMAND_UI(VXFileWnd::kCmdLayoutRemember, OnUpdateLayoutRemember)
ON_UPDATE_COMMAND_UI_RANGE(VXFileWnd::kCmdLayoutFirst, VXFileWnd::kCmdLayoutLast, OnUpdateSelectLayout)
// ----
END_MESSAGE_MAP()

int VXFileWnd::CustomOrderContext(int kind) {
  // The three tree node kinds share the context 0, so 0 is a valid answer. A caller has to test
  // for a negative value to learn that a kind has no custom order.
  switch (kind) {
    case eKindTreeNode1:
    case eKindTreeNode2:
    case eKindTreeNode3: return 0;
    case eKindFolder: return 6;
    case eKindCategory: return 7;
    case eKindCollection: return 12;
    case eKindTimeline: return 13;
    default: return -1;
  }
}

// No window exists yet. The settings containers must be loaded before the three flags are read
// from them, and a throw while loading is logged and does not stop the construction. The flags
// name false as their default.
VXFileWnd::VXFileWnd(int viewId, VXFileWndContainerBase* container)
    : m_pContainer(container), m_nViewId(viewId), m_dropTarget(std::make_unique<VXFileWndDropTarget>()) {
  if (CRKResManager* resources = CRKResManager::Instance())
    m_pHotKeys = std::make_unique<VXRMHotKeyManager>(resources);
  FileWndGuarded(__LINE__, [&] { m_settings.LoadContainers(GetViewKeyId()); });
  m_bSortDescending = m_settings.GetBool(CProperties::ePropSortDescending, false);
  m_bShowGroups = m_settings.GetBool(CProperties::ePropShowGroups, false);
  m_bFlatten = m_settings.GetBool(CProperties::ePropFlatten, false);
  // The list calls back into this window to complete an item. The lambda holds a bare this, which
  // is fine as long as the list lives and dies with the window as its member.
  m_items.SetFinish([this](VXFileWndItem& item, const VXFileWndItemList::SSlot& slot) { FinishListedItem(item, slot); });
  CreateHelpers();
}

// Only the variable context is guarded: when making it throws, m_pVarContext stays null and the
// remaining helpers are still made. The engine handed to the context and the preloader may be
// null.
void VXFileWnd::CreateHelpers() {
  FileWndGuarded(__LINE__, [&] {
    m_pVarContext = std::make_unique<CRKVarContext>(FileWndEngine(),
                                                    CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  });
  m_pFindDelegate = std::make_unique<CFileWndFindDelegate>();
  m_pPreloader = std::make_unique<VXFileWndPreloader>(FileWndEngine());
  m_pThumbTip = std::make_unique<CRKThumbTip>();
}

// The workers stop and are waited for before anything they might touch goes.
VXFileWnd::~VXFileWnd() {
  // Each step has a guard of its own, so that a failure in one does not keep the later ones from
  // releasing what they own.
  FileWndGuarded(__LINE__, [&] {
    if (m_pFindDelegate) m_pFindDelegate->Stop();
    m_pFindDelegate.reset();
  });
  FileWndGuarded(__LINE__, [&] { m_pPreloader.reset(); });
  // No timer of the window may run into a half-destroyed object.
  FileWndGuarded(__LINE__, [&] {
    // After this m_hWnd is null, so the Clear below frees the items without notifying panes or
    // setting timers on a window that is gone.
    if (m_hWnd) DestroyWindow();
  });
  // Runs while the paint manager and the drop target still exist, because ResetState uses the
  // latter and the items go before their painter. Passing false releases the file group too.
  FileWndGuarded(__LINE__, [&] { Clear(false); });
  FileWndGuarded(__LINE__, [&] { m_pVarContext.reset(); });
  FileWndGuarded(__LINE__, [&] { m_pThumbTip.reset(); });
  FileWndGuarded(__LINE__, [&] { m_pGroupPaintManager.reset(); });
  FileWndGuarded(__LINE__, [&] { m_pHotKeys.reset(); });
  FileWndGuarded(__LINE__, [&] { m_pScrollTip.reset(); });
  FileWndGuarded(__LINE__, [&] { m_dropTarget.reset(); });
}

// The array is static, so the message appears once per program run and not once per window. A
// number out of range is ignored.
void VXFileWnd::LogMissingOnce(int which, LPCWSTR text) {
  static bool said[eMissingCount] = {};
  if (which < 0 || which >= eMissingCount || said[which]) return;
  said[which] = true;
  COrvidaApp::LogToProgram(false, CString(u"VXFileWnd: ") + text, __LINE__, kFileWndSource);
}

// ---- the window

// OnCreate and OnDestroy are in VXFileWndCreate.cpp.

void VXFileWnd::OnTimer(UINT_PTR nIDEvent) {
  // WM_TIMER repeats until its timer is killed. The one-shot timers here are therefore killed
  // before their work is done, so that a slow step or one with its own message loop is not entered
  // again by the same timer.
  switch (nIDEvent) {
    case kTimerNotifyPanes: {
      ::KillTimer(m_hWnd, kTimerNotifyPanes);
      // The notice is copied and cleared before the panes are told. If telling them leads to
      // another deferred notice, that one starts afresh and is not wiped afterwards.
      const SPendingNotify pending = m_pendingNotify;
      m_pendingNotify = SPendingNotify();
      // Sent without deferring, or it would only start the timer again. NotifyPanes repeats its
      // checks, so a window that has become inactive since then tells nobody.
      NotifyPanes(pending.pFile, pending.nMask, pending.nValue, pending.nExtra, false);
      break;
    }
    case kTimerFocusedFile:
      ::KillTimer(m_hWnd, kTimerFocusedFile);
      // A main window of another class, or none, makes the cast null, and nothing is shown.
      if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowFocusedFileInfo(m_nFocusedFileShown);
      break;
    case kTimerStatusFile:
      // The status bar's focused file follows with the events of the window.
      ::KillTimer(m_hWnd, kTimerStatusFile);
      break;
    case kTimerZoomEnd:
    case kTimerZoomStore: OnZoomTimer(nIDEvent); break;
    case kTimerGotoMaster:
      ::KillTimer(m_hWnd, kTimerGotoMaster);
      SendMessage(WM_COMMAND, fwcmd::ID_CMD_VERSION_GOTO_MASTER, 0);
      break;
    default:
      // The row timers are asked first, then the event timers. An id neither of them claims goes
      // to the base class.
      if (!OnRowsTimer(nIDEvent) && !OnEventTimer(nIDEvent)) CWnd::OnTimer(nIDEvent);
      break;
  }
}

void VXFileWnd::StartTimer(UINT_PTR id, UINT elapse) {
  // Starting an id that already runs starts its delay again, and this is how bursts of requests
  // become one. Without a window nothing is started.
  if (m_hWnd) ::SetTimer(m_hWnd, id, elapse, nullptr);
}

// ---- Clear

void VXFileWnd::Clear(bool keepGroup) {
  // The steps go from references to what they refer to: first the state that points into the
  // items, then groups and items, then the file group. The window is told last, when the lists are
  // already empty. keepGroup leaves m_pGroup for a caller that goes on using the same group.
  FileWndGuarded(__LINE__, [&] { ResetState(); });
  FileWndGuarded(__LINE__, [&] { DeleteGroupsAndItems(); });
  if (!keepGroup) FileWndGuarded(__LINE__, [&] { DeleteFileGroup(); });
  if (m_hWnd) FileWndGuarded(__LINE__, [&] { ResetWindow(); });
}

// The pending notice points into the items about to go: it loses its file
// whether or not the window exists or is the active one, so that no timer
// hands the panes a freed record.
void VXFileWnd::ResetState() {
  m_pendingNotify.pFile = nullptr;
  m_pGroupPress = nullptr;
  if (m_dropTarget) m_dropTarget->ForgetTarget();
  m_changedFolders.clear();
  m_bReloadPending = false;
  m_nFocus = -1;  // none: an index 0 would name an item of an empty list
  m_nHoverRow = m_nHoverItem = -1;
  // Item numbers start again with each new set.
  m_nNextItemId = 1;
  // Anyone who sets the hidden files for a new set has to do so after Clear, as LoadForTesting
  // does.
  m_hidden.Reset();
}

// Takes the lists out of the members before deleting anything. Code reached from a destructor then
// finds empty lists and not half-freed ones.
void VXFileWnd::DeleteGroupsAndItems() {
  std::vector<VXFileWndGroup*> groups;
  std::vector<VXFileWndItem*> items;
  groups.swap(m_groups);
  m_items.TakeAll(items);
  m_rows.clear();
  m_fileIndex.Drop();  // it names the items freed here
  // Groups go before items because they hold plain pointers to them and do not own them. The guard
  // is around each single delete, so one that throws does not leak the rest.
  for (VXFileWndGroup* group : groups) FileWndGuarded(__LINE__, [&] { delete group; });
  for (VXFileWndItem* item : items) FileWndGuarded(__LINE__, [&] { delete item; });
}

// The window owns the group. The member is set to null before the delete, so nothing reached from
// the destructor finds a pointer to a dying group, and a second call deletes only null.
void VXFileWnd::DeleteFileGroup() {
  CRKFileGroup* group = m_pGroup;
  m_pGroup = nullptr;
  delete group;
}

void VXFileWnd::ResetWindow() {
  // Told at once with no file, so that the panes let go of what was freed. NotifyPanes drops this
  // when the window is not active or its view is not shown.
  NotifyPanes(nullptr, ePanesEmptied, 0, 0, true);
  ::SetScrollPos(m_hWnd, SB_VERT, m_nTopRow, FALSE);
  ::SetScrollPos(m_hWnd, SB_HORZ, m_nHScroll, FALSE);
  RecalcLayout(false);
  Invalidate(FALSE);
  StartTimer(kTimerStatusFile, kStatusFileDelay);
}

// ---- pause

bool VXFileWnd::IsDisplayPaused() const { return m_bPaused || (m_pContainer && m_pContainer->IsLocked()); }

// The pause can rest on the window's own m_bPaused or on the container's lock, and IsDisplayPaused
// accepts either. While m_bPaused is set, the lock is left alone; otherwise it follows the
// argument.
void VXFileWnd::SetPaused(bool paused) {
  if (!m_bPaused && m_pContainer) m_pContainer->SetLocked(paused);
  if (paused) {
    m_bResumedSet = false;
    // A paused window holds no files: groups, items and the file group are all released, and
    // resuming has to load them again.
    Clear(false);
    ShowCaption(false);
    if (m_hWnd) Invalidate(FALSE);
    return;
  }
  ShowCaption(true);
  // The flags change before the reload, so that code reached from it no longer finds the window
  // paused.
  m_bResumed = true;
  m_bPaused = false;
  if (m_pContainer) m_pContainer->ReloadFileWnd(true);
  // Forced: the unchanged text would otherwise leave the cleared result
  // cleared, and the window would show every file under the find text.
  // Without a text to find there is nothing to apply: the resumed load
  // shows every file already, and the find's own reload of the set would
  // come as a load of the window's own and pause it again.
  CString findText = ReadFindText();
  findText.Trim();
  // A result that is still valid is left alone. Otherwise either a text in the find field or a
  // pattern from before is enough: if the field was emptied during the pause, the old pattern
  // still has to be replaced by no pattern.
  if ((!m_pFindDelegate || !m_pFindDelegate->IsResultValid()) && (!findText.IsEmpty() || !m_strFindPattern.IsEmpty()))
    ApplyFind(true);
}

// ---- caption and panes

// A recount reads every shown file: requests within 250 ms make one. A
// load's own is made at once, so that the new set's first paint shows its
// count (the sizes come from the catalogue's columns: a read of memory).
void VXFileWnd::UpdateCaption(bool deferred) {
  if (m_pCaption && m_pCaption->GetSafeHwnd()) {
    const HWND bar = m_pCaption->GetSafeHwnd();
    // While paused the caption is only repainted: there is no file set to count.
    if (m_bPaused || (m_pContainer && m_pContainer->IsLocked())) {
      m_pCaption->Invalidate(FALSE);
    } else if (deferred) {
      ::SetTimer(bar, VXFileWndCaption::kTimerRefresh, VXFileWndCaption::kRefreshDelay, nullptr);
    } else {
      ::KillTimer(bar, VXFileWndCaption::kTimerRefresh);
      // The waiting timer is killed first, or it would count the same files a second time shortly
      // afterwards.
      m_pCaption->Refresh();
    }
  }
  // The status bar timer starts even without a caption.
  StartTimer(kTimerStatusFile, kStatusFileDelay);
}

void VXFileWnd::InvalidateCaption() {
  if (m_pCaption && m_pCaption->GetSafeHwnd()) m_pCaption->Invalidate(FALSE);
}

void VXFileWnd::ShowCaption(bool show) {
  if (!m_pCaption || !m_pCaption->GetSafeHwnd()) return;
  m_pCaption->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // Disabled as well as hidden, so that the caption takes no input while the window is paused.
  m_pCaption->EnableWindow(show);
}

// The panes belong to the container's shared view, so only the active window may speak to them.
// Otherwise a window in the background would replace what the active one shows there.
bool VXFileWnd::CanNotifyPanes() const {
  if (!m_bActive || !m_pContainer) return false;
  VXFileWndDatabaseView* view = m_pContainer->GetDatabaseView();
  if (!view) LogMissingOnce(eMissingDatabaseView, u"the container has no database view; its panes hear nothing.");
  return view && view->IsDatabaseViewShown();
}

void VXFileWnd::NotifyPanes(const CRKCatFile5* file, DWORD mask, short value, signed char extra, bool deferred) {
  // Checked before deferring too, so an inactive window does not even start the timer.
  if (!CanNotifyPanes()) return;
  if (deferred) {
    DeferNotify(file, mask, value, extra);
    return;
  }
  // The guard keeps a failing pane from stopping the caption update that follows.
  FileWndGuarded(__LINE__, [&] { TellPanes(file, mask, extra); });
  UpdateCaption(true);
}

// A burst (key repeat) reaches the panes once: the masks OR-ed, the last
// file and extra, the first value.
void VXFileWnd::DeferNotify(const CRKCatFile5* file, DWORD mask, short value, signed char extra) {
  // The first value stays as long as the pending notice has a file and a value other than 0. A
  // notice for file A with mask 1 and value 3, followed by file B with mask 4 and value 5, becomes
  // file B, mask 5, value 3.
  if (!m_pendingNotify.pFile || m_pendingNotify.nValue == 0) m_pendingNotify.nValue = value;
  m_pendingNotify.pFile = file;
  m_pendingNotify.nMask |= mask;
  m_pendingNotify.nExtra = extra;
  // Each request starts the delay again, so the panes hear of a burst once it has paused for that
  // long.
  StartTimer(kTimerNotifyPanes, kNotifyPanesDelay);
}

// Relies on CanNotifyPanes having found the container and its view: neither is tested again here.
// A pane the view does not have is skipped.
void VXFileWnd::TellPanes(const CRKCatFile5* file, DWORD mask, signed char extra) {
  VXFileWndDatabaseView* view = m_pContainer->GetDatabaseView();
  std::vector<UINT> selected;
  // Read once and handed to each pane, so that they all show the same selection.
  GetSelectedFileIds(selected);
  for (const SFileWndPaneBit& entry : kFileWndSelectionPanes)
    if ((mask & entry.bit) != 0)
      if (VXFileWndPane* pane = view->GetPane(entry.pane)) pane->SetFiles(selected, file, 0);
  if ((mask & ePaneHistory) != 0)
    if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePaneHistory)) pane->SetFiles(selected, file, extra);
  if ((mask & ePanePreview) != 0)
    if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePanePreview)) TellPreview(pane, file);
  // Refreshed only when open and selected, so a filter pane nobody sees costs nothing. It follows
  // the whole set, so it gets neither file nor selection.
  if ((mask & ePaneFilter) != 0)
    if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePaneFilter); pane && pane->IsOpenAndSelected())
      pane->Refresh();
  if ((mask & ePaneVersions) != 0)
    if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePaneVersions)) pane->SetFile(file, 0);
  if ((mask & ePaneStacks) != 0)
    if (VXFileWndPane* pane = view->GetPane(VXFileWndPane::ePaneStacks)) pane->SetFile(file, kFileWndStacksValue);
}

void VXFileWnd::TellPreview(VXFileWndPane* pane, const CRKCatFile5* file) {
  // The list goes before the file, so the pane knows the neighbours by the time it is told what to
  // show. It is built only for a pane that asks, as it covers every displayed file.
  if (pane->WantsPreloadList()) {
    std::vector<UINT> ids;
    GetDisplayFileIds(ids);
    pane->SetPreloadList(ids);
  }
  pane->SetFile(file, 0);
}

void VXFileWnd::GetDisplayFileIds(std::vector<UINT>& ids) const {
  // The number of items is an upper bound: a file listed in several groups counts once in the
  // result.
  ids.reserve(m_items.size());
  m_items.UniqueFileIds(ids, false);
}

void VXFileWnd::RefreshGroupItems(LPCWSTR key) {
  // A null key means all groups. Otherwise only groups with that name reread their key item, and
  // groups without a key item are passed over.
  const CString name = key ? CString(key) : CString();
  for (VXFileWndGroup* group : m_groups) {
    VXFileWndItem* item = group->GetKeyItem();
    if (!item || (key && group->Name() != name)) continue;
    item->Reread();
  }
  if (m_hWnd) Invalidate(FALSE);
}

void VXFileWnd::RefreshItems(bool selectedOnly) {
  std::vector<VXFileWndItem*> items;
  if (selectedOnly)
    GetSelectedItems(items, false);
  else
    items = m_items.Made();  // an item made later reads its state anyway
  // This only marks the items. They read their state again when it is next needed, unlike Reread
  // in the methods around this one.
  for (VXFileWndItem* item : items) item->InvalidateState();
  if (m_hWnd) Invalidate(TRUE);
}

void VXFileWnd::RereadSelectedItems() {
  std::vector<VXFileWndItem*> items;
  GetSelectedItems(items, false);
  for (VXFileWndItem* item : items) item->Reread();
  // Their cells alone show what changed.
  InvalidateShownStates([](const VXFileWndItem& item) { return item.IsSelected(); });
}

// Shows the new rating before it is written, so that the stars react at once even if the write is
// slow. write must return true only when the change was stored: then the items are read again,
// otherwise the old ratings come back with a beep.
void VXFileWnd::ToggleShownSelectionRating(double rating, const std::function<bool()>& write) {
  const std::vector<std::pair<UINT, double>> shown = ShowSelectionRatingToggled(rating);
  if (write()) {
    RereadSelectedItems();
    return;
  }
  PutBackShownRatings(shown);
  ::MessageBeep(MB_OK);
}

// Toggles for the selection as a whole. If every selected item already has the rating, all go to
// 0, otherwise all get it: with a rating of 3, items at 3 and 3 go to 0, and items at 3 and 5 both
// go to 3. An empty selection changes nothing.
std::vector<std::pair<UINT, double>> VXFileWnd::ShowSelectionRatingToggled(double rating) {
  std::vector<VXFileWndItem*> items;
  GetSelectedItems(items, false);
  std::vector<std::pair<UINT, double>> shown;
  shown.reserve(items.size());
  bool all = !items.empty();
  for (const VXFileWndItem* item : items) {
    // The old rating is kept under the file's id and not the item's address, so it can be put back
    // even if the items were made anew meanwhile.
    shown.emplace_back(item->m_nFileID, item->m_dRating);
    all = all && item->m_dRating == rating;
  }
  const double value = all ? 0.0 : rating;
  for (VXFileWndItem* item : items) item->m_dRating = value;
  // The stars are painted now: the write that follows may take its time.
  InvalidateShownStates([](const VXFileWndItem& item) { return item.IsSelected(); });
  // UpdateWindow paints the invalid parts before it returns, without waiting for the message loop.
  if (m_hWnd) UpdateWindow();
  return shown;
}

void VXFileWnd::PutBackShownRatings(const std::vector<std::pair<UINT, double>>& shown) {
  if (shown.empty()) return;
  // If a file was selected in more than one place, its first entry counts.
  std::unordered_map<UINT, double> before(shown.begin(), shown.end());
  // The selection may have changed meanwhile: every item of those files.
  for (VXFileWndItem* item : m_items.Made())
    if (auto it = before.find(item->m_nFileID); it != before.end()) item->m_dRating = it->second;
  // Only the cells of the restored files are repainted, selected or not.
  InvalidateShownStates([&before](const VXFileWndItem& item) { return before.count(item.m_nFileID) != 0; });
  if (m_hWnd) UpdateWindow();
}

// A fileId of 0 refreshes the key items of all groups. State and relations are invalidated before
// Layout, so that the new arrangement is made from fresh data.
void VXFileWnd::RefreshHeaderItems(UINT fileId) {
  VXFileItemPaintManager* paint = m_pGroupPaintManager.get();
  for (VXFileWndGroup* group : m_groups) {
    VXFileWndItem* item = group->GetKeyItem();
    if (!item || (fileId != 0 && item->m_nFileID != fileId)) continue;
    item->InvalidateState();
    item->InvalidateRelations();
    item->Layout(paint, true);
  }
  if (m_hWnd) Invalidate(FALSE);
}

// ---- rows

VXFileWndGroup::SMetrics VXFileWnd::RowMetrics() const {
  // Gathers in one place what the groups need to arrange their rows. Without a window, left edge
  // and width keep the defaults of SMetrics.
  VXFileWndGroup::SMetrics metrics;
  if (m_hWnd) {
    CRect client;
    GetClientRect(&client);
    metrics.nLeft = client.left;
    metrics.nWidth = client.Width();
  }
  metrics.bGrid = m_layout.IsGrid();
  metrics.bStars = m_layout.nRatingDisplay == VXFileWndLayout::eRatingStars;
  metrics.bIcons = m_layout.bStateIcons;
  if (const COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    metrics.bReadOnly = app->GetEngine() && app->GetEngine()->IsReadOnly();
  VXFileGroupPaintManager* paint = m_pGroupPaintManager.get();
  if (!paint) {
    // Before the paint manager exists only the grid row height can be told. It is at least 1, so
    // no row has a height of zero.
    metrics.nGridRowHeight = std::max(1, m_layout.nSize);
    return metrics;
  }
  // Every size is the painter's, fitted to the width (ApplyLayout).
  metrics.nCellWidth = paint->GetCellWidth();
  metrics.nCellHeight = paint->GetCellHeight();
  metrics.nGapX = paint->m_rcPadding2.left;
  metrics.nGapY = paint->m_rcPadding2.top;
  metrics.nMarginLeft = paint->m_rcPadding1.left;
  metrics.nMarginRight = paint->m_rcPadding1.right;
  metrics.nHeaderHeight = paint->GetGroupHeaderHeight();
  metrics.nIndent = paint->m_nIndentStep;
  metrics.nButtonIndent = paint->m_nButtonWidth + paint->m_nButtonGap;
  metrics.nCountWidth = paint->GetCountWidth();
  metrics.nButtonSize = paint->m_nButtonHeight;
  metrics.nHeaderMarginLeft = paint->m_rcHeaderMargins.left;
  metrics.nHeaderMarginTop = paint->m_rcHeaderMargins.top;
  // At least 1, because the star glyph is empty when its strip could not be loaded.
  metrics.nStarWidth = std::max(1, paint->GetStarGlyph().Width());
  metrics.pPaint = paint;
  if (metrics.bGrid) {
    // A grid row holds a line of text, the icons and the rating bar, at least the layout's height.
    int content = std::max(paint->GetDefaultLineHeight(), paint->GetLayout().nSize);
    if (m_layout.bStateIcons) content = std::max(content, static_cast<int>(paint->GetStateIcon(0).Height()));
    if (m_layout.nRatingDisplay != VXFileWndLayout::eRatingNone)
      content = std::max(content, static_cast<int>(paint->GetStarGlyph().Height()) + 2);
    const int height = paint->m_rcPadding3.top + paint->m_rcPadding3.bottom + content;
    metrics.nGridRowHeight = std::min(height, VXFileGroupPaintManager::kMaxCellSide);
    // The painter gets the same capped height, so that cells are painted as high as the rows are
    // arranged.
    paint->SetGridRowHeight(metrics.nGridRowHeight);
  }
  return metrics;
}

// Builds one group without a header from the given files, with no engine query. The window takes
// over the file group and deletes it in a later Clear, so the caller must not.
void VXFileWnd::LoadForTesting(CRKFileGroup* group, const std::vector<CRKCatFile5>& files, int kind, UINT refId,
                               const CBitVector& hidden) {
  // Comes first, because it resets the item numbers and the hidden set and deletes the previous
  // file group. Run after the assignments below, it would undo them.
  Clear(false);
  m_pGroup = group;
  m_nKind = kind;
  m_nRefId = refId;
  m_hidden = hidden;
  auto root = std::make_unique<VXFileWndGroup>(m_hWnd);
  root->m_nFlags = VXFileWndGroup::eFlagNoHeader;
  for (const CRKCatFile5& file : files) {
    auto item = std::make_unique<VXFileWndItem>(file);
    item->m_nPosition = m_nNextItemId++;
    m_scope.Set(file.Oid());
    root->m_items.push_back(item.get());
    // Ownership passes to m_items here. The group keeps a plain pointer, which is why
    // DeleteGroupsAndItems deletes from the item list.
    m_items.push_back(item.release());
  }
  root->SetExpanded(true, false, false);
  m_groups.push_back(root.release());
  m_nFocus = m_items.empty() ? -1 : 0;
  // The focused flag of the item and m_nFocus have to name the same item, so they are set
  // together. An empty list has neither.
  if (!m_items.empty()) m_items.front()->m_nFlags |= VXFileWndItem::eFlagFocused;
  // Last, since the rows are arranged from the groups and items put in place above.
  RecalcLayout(false);
}
