// CRKIEUIModuleWnd: the window, its messages and commands, the runs it
// schedules, its drop target and its stored values. The page's markup is in
// RKIEUIModuleWndPage.cpp.
#include "src/app/importexport/RKIEUIModuleWnd.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "gui/VXGUIOffScreenDC.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/importexport/DlgImpExpPresetManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"

namespace {

// Shows the import/export modules as cards on a markup page and starts them from a button or a
// drop. Both ways end in ScheduleRun, which stores the request and sets a timer, and RunPending
// hands it to the manager once the click or drop has returned. HitTest ties a point to a module
// through the element tags, and drops and menu commands depend on it. The order map ranks the
// modules, is kept in the settings store and is written when a module is moved. Creation and
// resizing build the page by timer, commands and events directly.
constexpr WORD kModuleWndOrderVersion = 1;
// The least an order map entry takes: an empty text (marker and length) and the rank.
constexpr ULONGLONG kModuleWndOrderEntryBytes = 12;
constexpr UINT kModuleWndOrderFileSize = 4096;

COrvidaApp* ModuleWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Meant for catch blocks: it logs the exception being handled at the moment of the call.
void ModuleWndLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// The extension of a path with its dot ("" without one), as the module lists them.
CString ModuleWndExtension(const CString& path) {
  // The last dot counts only when it comes after the last separator of either kind. In
  // "C:\a.b\file" the dot is at 4 and the backslash at 6, so there is no extension; "x.tar.gz"
  // gives ".gz".
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  const int dot = path.ReverseFind(u'.');
  return dot > slash ? path.Mid(dot) : CString();
}

// One file with an unlisted extension refuses the whole drop, because a run takes all dropped
// paths together. An empty list accepts any file. Case is ignored, and a path without an extension
// never matches a list.
bool ModuleWndTakesShellFiles(const CRKImportExport::SInfo& info, const std::vector<CString>& paths) {
  if (!(info.flags & CRKIEUIModuleWnd::kFlagShellFiles)) return false;
  if (info.extensions.empty()) return true;
  return std::all_of(paths.begin(), paths.end(), [&](const CString& path) {
    const CString extension = ModuleWndExtension(path);
    return std::any_of(info.extensions.begin(), info.extensions.end(),
                       [&](const CString& listed) { return !extension.IsEmpty() && listed.CompareNoCase(extension) == 0; });
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKIEUIModuleWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_WM_RBUTTONDOWN()
ON_COMMAND(CRKIEUIModuleWnd::kCmdShowDesc, OnShowDesc)
ON_COMMAND(CRKIEUIModuleWnd::kCmdShowInfo, OnShowInfo)
ON_COMMAND(CRKIEUIModuleWnd::kCmdManagePresets, OnManagePresets)
ON_COMMAND(CRKIEUIModuleWnd::kCmdMoveUp, OnMoveUp)
ON_COMMAND(CRKIEUIModuleWnd::kCmdMoveDown, OnMoveDown)
ON_UPDATE_COMMAND_UI(CRKIEUIModuleWnd::kCmdShowDesc, OnUpdateShowDesc)
ON_UPDATE_COMMAND_UI(CRKIEUIModuleWnd::kCmdShowInfo, OnUpdateShowInfo)
ON_UPDATE_COMMAND_UI(CRKIEUIModuleWnd::kCmdManagePresets, OnUpdateManagePresets)
ON_UPDATE_COMMAND_UI(CRKIEUIModuleWnd::kCmdMoveUp, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CRKIEUIModuleWnd::kCmdMoveDown, OnUpdateAlways)
END_MESSAGE_MAP()

CRKIEUIModuleWnd::CRKIEUIModuleWnd(CRKIEManager* pManager)
    : m_pManager(pManager), m_pDropTarget(std::make_unique<CDropTarget>(this)) {
  // Done in the constructor so that both options can be read before the window exists.
  RegisterOptions();
}

// The window goes while the page it shows still exists.
CRKIEUIModuleWnd::~CRKIEUIModuleWnd() {
  // Destroyed here and not left to the base destructor: OnDestroy still needs the order map and
  // the drop target, which are gone by the time a base destructor runs.
  if (m_hWnd) DestroyWindow();
  ReleasePage();
}

// The starting value is also made the template's default, so the two cannot drift apart. A new
// option needs an entry in this list; without one GetOption reads it as off and SetOption does
// nothing.
void CRKIEUIModuleWnd::RegisterOptions() {
  for (const auto& [option, on] : {std::pair{eOptShowDescription, true}, std::pair{eOptShowAbout, false}}) {
    AddInternalTemplate(VXPropertySchema::TypeBool, option, 0, 0);
    if (VXProperty* property = VXPGetProperty(option)) {
      property->SetBool(on);
      property->Template()->SetDefault(property->Data());
    }
  }
}

bool CRKIEUIModuleWnd::GetOption(EOption option) const {
  const VXProperty* property = VXPGetProperty(option);
  return property && !property->IsNull() && property->GetBool();
}

void CRKIEUIModuleWnd::SetOption(EOption option, bool bOn) {
  if (VXProperty* property = VXPGetProperty(option)) property->SetBool(bOn);
}

// OnTreeReleased is told while the page still exists; after the release the pointer could no
// longer be used for that.
void CRKIEUIModuleWnd::ReleasePage() {
  if (m_pPage) OnTreeReleased(m_pPage);
  XTPMarkupReleaseElement(m_pPage);
}

// Null until a page has been built, and also when the page has no element of that name, so callers
// must check.
CXTPMarkupScrollViewer* CRKIEUIModuleWnd::GetScrollViewer() const {
  return m_pPage ? dynamic_cast<CXTPMarkupScrollViewer*>(m_pPage->FindName(kScrollViewerName)) : nullptr;
}

CString CRKIEUIModuleWnd::WorkspaceKey(LPCWSTR pszSuffix) { return CRKWorkspaceManager::MakeSettingsKey(-1, pszSuffix); }

// ---- the window

int CRKIEUIModuleWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Both delegates are in place before the timer can build the first page, whose buttons and links
  // call back through them.
  SetDelegate(kButtonDelegate, CreateMarkupClassDelegate(this, &CRKIEUIModuleWnd::OnModuleButton));
  SetDelegate(kHyperlinkDelegate, CreateMarkupClassDelegate(this, &CRKIEUIModuleWnd::OnHyperlink));
  SetContextWindow(m_hWnd);
  ::SetTimer(m_hWnd, kTimerBuild, kBuildDelay, nullptr);
  m_pDropTarget->Register(this);
  // Undone in OnDestroy, so that the manager does not keep a pointer to a window that has gone.
  if (m_pManager) m_pManager->SetPanelWindow(this);
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedCards(); });
  return 0;
}

void CRKIEUIModuleWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerBuild);
  ::KillTimer(m_hWnd, kTimerRun);
  // A run still waiting for its timer is dropped with the window.
  m_bRunPending = false;
  // Only an order changed here and not yet stored is written: a window that
  // goes before its first page, or after the workspace changed under it,
  // must not write its map over the stored one.
  if (m_bOrderChanged) StoreOrderMap();
  // The drop target is revoked while the window handle is still valid, because OLE registers drop
  // targets by window.
  m_pDropTarget->Revoke();
  // Cleared only if the manager still names this window; another panel may have taken the place in
  // the meantime and must keep it.
  if (m_pManager && m_pManager->GetPanelWindow() == this) m_pManager->SetPanelWindow(nullptr);
  CWnd::OnDestroy();
}

// The page sees every message first. What it handles never reaches the message map below, so a
// handler added there may stay silent while a page is shown. Before the first page all messages go
// straight to the base class.
BOOL CRKIEUIModuleWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (m_pPage) {
    SetContextWindow(m_hWnd);
    LRESULT result = 0;
    if (CXTPMarkupContext::OnWndMsg(m_pPage, message, wParam, lParam, &result)) {
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// Claims the erasing as done. OnPaint fills the whole client area through its buffer, and a
// separate erase before that would flicker.
BOOL CRKIEUIModuleWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Setting a timer that already runs restarts it, so while the border is dragged the page is not
// rebuilt for every size but once the sizes stop coming.
void CRKIEUIModuleWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  ::SetTimer(m_hWnd, kTimerBuild, kBuildDelay, nullptr);
}

void CRKIEUIModuleWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = ModuleWndApp()) app->AppContext().SetContext(kContext);
}

// Windows timers repeat until killed. Each is stopped before its work starts, because a run can
// open dialogs that pump messages, and the timer would otherwise fire again in the middle of it.
void CRKIEUIModuleWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerBuild:
      ::KillTimer(m_hWnd, kTimerBuild);
      BuildPage();
      break;
    case kTimerRun:
      ::KillTimer(m_hWnd, kTimerRun);
      RunPending();
      break;
    default: CWnd::OnTimer(nIDEvent); break;
  }
}

void CRKIEUIModuleWnd::OnPaint() {
  // Created before the empty check on purpose: constructing it validates the window's update
  // region. Returning without it would make Windows send WM_PAINT again and again.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, m_crBack);
  if (m_pPage) XTPMarkupRenderElement(m_pPage, buffer.DC()->GetSafeHdc(), &client);
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// The cards as the user sees them ("card", its name, or name and preset,
// its module id), for the map of shown windows.
std::vector<plat::ui::WindowMapPart> CRKIEUIModuleWnd::MappedCards() const {
  std::vector<plat::ui::WindowMapPart> parts;
  for (const CRKIEManager::SViewItem& item : m_items) {
    // Cards are found by the item's id, so the page must name them "card." followed by that id.
    // Items without an element, such as those of a page not yet built, are left out.
    const CXTPMarkupUIElement* card = m_pPage ? m_pPage->FindName(u"card." + item.id) : nullptr;
    if (!card) continue;
    CString text = item.moduleName;
    if (!item.preset.IsEmpty()) text += u"/" + item.preset;
    parts.push_back({"card", std::u16string(text.view()), std::u16string(item.module.view()), "", card->GetFinalRect()});
  }
  return parts;
}

// ---- hits, the delegates and the runs

// The nearest element at or around the point whose tag is one of the
// panel's items: the card's border or grid. (Borders inside a card, such
// as the drop zone's, carry no tag of their own; they belong to their card.)
bool CRKIEUIModuleWnd::HitTest(CPoint point, CString& strModule, CString& strPreset) const {
  // The two results are written only on success; after false they hold what the caller put there.
  // The walk goes from the innermost element outwards, so a tag that is no item's, such as a
  // button's, is passed over.
  if (!m_pPage || !m_pManager) return false;
  for (CXTPMarkupInputElement* at = m_pPage->InputHitTest(point); at; at = at->GetParent()) {
    const CString tag = at->GetTag();
    CRKIEManager::SViewItem item;
    if (tag.IsEmpty() || !m_pManager->FindViewItem(tag, item)) continue;
    strModule = item.module;
    strPreset = item.preset;
    return true;
  }
  return false;
}

// A click on the icon only gives the focus; the Run button schedules its
// module, with the preset of its card when the card is a preset's (the
// card names the preset, so its button runs it).
void CRKIEUIModuleWnd::OnModuleButton(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  auto* button = dynamic_cast<CXTPMarkupButton*>(pSender);
  // Senders other than a button end here with the focus set and the event not marked as handled.
  if (!button) return;
  if (pArgs) pArgs->SetHandled();
  CString preset;
  CRKIEManager::SViewItem item;
  for (CXTPMarkupInputElement* at = button->GetParent(); at && m_pManager; at = at->GetParent()) {
    if (at->GetTag().IsEmpty() || !m_pManager->FindViewItem(at->GetTag(), item)) continue;
    // The preset is taken only when the button and the card around it name the same module.
    // Otherwise it stays empty, and the run starts without a preset name.
    if (item.module == button->GetTag()) preset = item.preset;
    break;
  }
  ScheduleRun(button->GetTag(), nullptr, preset, false);
}

// The text of the link is not what is opened: the card's own module's web
// address is, and only over http or https, so that a script descriptor's
// texts cannot make the panel open a file or a program.
void CRKIEUIModuleWnd::OnHyperlink(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  auto* link = dynamic_cast<CXTPMarkupHyperlink*>(pSender);
  if (!link || !m_pManager) return;
  if (pArgs) pArgs->SetHandled();
  const CRKImportExport* module = m_pManager->FindModule(link->GetTag());
  const CString address = module ? module->Info().url : CString();
  // Only what stands before the first colon is compared. An address without a colon, an empty one
  // and that of an unknown module all give an empty scheme and are refused in the same way.
  const int colon = address.Find(u':');
  const CString scheme = colon > 0 ? address.Left(colon) : CString();
  if (scheme.CompareNoCase(u"http") != 0 && scheme.CompareNoCase(u"https") != 0) {
    ::MessageBeep(MB_OK);
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddFormat(u"The import/export panel opens only web addresses: '%s'", 5, __LINE__, RK_SOURCE_FILE, address);
    return;
  }
  if (COrvidaApp* app = ModuleWndApp()) app->OpenURL(address);
}

bool CRKIEUIModuleWnd::ScheduleRun(const CString& strModule, const VXDragDropData* pPayload, const CString& strPreset,
                                   bool bIncludeSubItems) {
  // One run at a time: m_bRunPending covers the time from the request to the end of RunPending,
  // and IsExecuting covers runs the manager got from elsewhere. Without a window there is no timer
  // to start the run.
  if (m_bRunPending || (m_pManager && m_pManager->IsExecuting()) || !m_hWnd) {
    ::MessageBeep(MB_ICONWARNING);
    return false;
  }
  // Everything is copied, since the payload pointer leads to the drop target's own data, which the
  // next drag can overwrite before the timer fires. Without a payload the old one is cleared so
  // that it does not linger.
  m_pending.module = strModule;
  m_pending.hasPayload = pPayload != nullptr;
  if (pPayload)
    m_pending.payload = *pPayload;
  else
    m_pending.payload.Clear();
  m_pending.preset = strPreset;
  m_pending.includeSubItems = bIncludeSubItems;
  m_bRunPending = true;
  ::SetTimer(m_hWnd, kTimerRun, kRunDelay, nullptr);
  return true;
}

void CRKIEUIModuleWnd::RunPending() {
  if (!m_bRunPending) return;
  // Works on a copy, so the addresses passed to Execute stay good whatever happens to m_pending
  // meanwhile. The pending flag stays set until Execute returns, and a click or drop during the
  // run is therefore refused by ScheduleRun.
  const SPendingRun run = m_pending;
  if (m_pManager)
    m_pManager->Execute(run.module, this, run.hasPayload ? &run.payload : nullptr,
                        run.preset.IsEmpty() ? nullptr : run.preset.GetString(), run.includeSubItems);
  m_bRunPending = false;
}

// ---- the order map and the scroll position

void CRKIEUIModuleWnd::RankItems() {
  // A module missing from the map gets rank 0, the same as the first one in it. The sort is
  // stable, so cards that compare as equal keep the order they had before.
  for (CRKIEManager::SViewItem& item : m_items) {
    const auto found = m_orderMap.find(item.module);
    item.rank = found == m_orderMap.end() ? 0 : found->second;
  }
  std::stable_sort(m_items.begin(), m_items.end(), &CRKIEManager::ViewItemLess);
}

// The module moves past the whole card group of its neighbour: a module's
// preset cards follow its own card, so moving only past the neighbour's
// last card would leave the order as it was.
void CRKIEUIModuleWnd::MoveModule(const CString& strModule, bool bDown) {
  // Reduces the cards to their modules in the order shown: cards A, A with a preset, and B give A,
  // B. Ranks belong to modules and not to cards, which is why a group moves as one.
  std::vector<CString> modules;
  for (const CRKIEManager::SViewItem& item : m_items)
    if (std::find(modules.begin(), modules.end(), item.module) == modules.end()) modules.push_back(item.module);
  const auto found = std::find(modules.begin(), modules.end(), strModule);
  if (found != modules.end()) {
    const auto index = static_cast<size_t>(found - modules.begin());
    // At either end the move only beeps. The bounds test must come before the swap, whose index
    // would otherwise leave the list.
    if (bDown ? index + 1 >= modules.size() : index == 0)
      ::MessageBeep(MB_OK);
    else
      std::swap(modules[index], modules[bDown ? index + 1 : index - 1]);
  }
  // The map is rebuilt with ranks from 0 without gaps: moving B down in A, B, C gives A 0, C 1, B
  // 2. Modules without a card at this moment lose their entry.
  m_orderMap.clear();
  for (size_t i = 0; i < modules.size(); ++i) m_orderMap.emplace(modules[i], static_cast<DWORD>(i));
  RankItems();
  // Set before storing, because a successful store clears it. If the store fails it stays set, and
  // OnDestroy tries once more.
  m_bOrderChanged = true;
  StoreOrderMap();
  BuildPage();
}

// The count is checked against the value's size before anything is made
// for it; a record cut short raises the stream's exception.
bool CRKIEUIModuleWnd::ReadOrderMap(CRKFile& file, std::map<CString, DWORD>& map) {
  const LONGLONG size = file.GetFileSize();
  // Six bytes are the version word and the 32-bit count; anything shorter cannot hold a header.
  if (size < 6) return false;
  WORD version = 0;
  DWORD count = 0;
  file >> version >> count;
  // A value of 30 bytes has 24 left after the header, room for at most two entries of 12, so a
  // count of 3 is refused. This keeps a damaged count from driving the loop.
  if (count > static_cast<ULONGLONG>(size - 6) / kModuleWndOrderEntryBytes) return false;
  for (DWORD i = 0; i < count; ++i) {
    CString module;
    DWORD rank = 0;
    file >> module >> rank;
    map[module] = rank;
  }
  return true;
}

void CRKIEUIModuleWnd::LoadOrderMap() {
  m_orderMap.clear();
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  try {
    CRKMemFile file(false, kModuleWndOrderFileSize, kModuleWndOrderFileSize);
    if (!store->GetFileU(WorkspaceKey(kOrderMapSuffix), &file)) return;
    // The store has just filled the file, and reading has to begin at its first byte.
    file.Rewind();
    // Entries go into a local map first. A record that breaks off halfway then leaves the order
    // empty and not half loaded, and only modules the manager still knows are taken over from it.
    std::map<CString, DWORD> read;
    bool whole = false;
    try {
      whole = ReadOrderMap(file, read);
    } catch (const CRKException&) {
      whole = false;
    }
    if (!whole) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddError(u"The stored order of the import/export panel does not hold together; it is not used", __LINE__,
                      RK_SOURCE_FILE);
      return;
    }
    for (auto& [module, rank] : read)
      if (!m_pManager || m_pManager->FindModule(module)) m_orderMap.emplace(module, rank);
  } catch (...) {
    ModuleWndLogCurrent(__LINE__);
    m_orderMap.clear();
  }
}

void CRKIEUIModuleWnd::StoreOrderMap() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  try {
    CRKMemFile file(false, kModuleWndOrderFileSize, kModuleWndOrderFileSize);
    // Version, count, then module and rank per entry: ReadOrderMap expects exactly this order, and
    // its minimum entry size must be adapted when an entry changes.
    file << kModuleWndOrderVersion << static_cast<DWORD>(m_orderMap.size());
    for (const auto& [module, rank] : m_orderMap) file << module << rank;
    if (store->SetFileU(WorkspaceKey(kOrderMapSuffix), &file)) m_bOrderChanged = false;
  } catch (...) {
    ModuleWndLogCurrent(__LINE__);
  }
}

// Without a page there is no offset to store, and the earlier value is left in place.
void CRKIEUIModuleWnd::StoreScrollPosition() {
  const CXTPMarkupScrollViewer* viewer = GetScrollViewer();
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (viewer && store) store->SetInt32UM(WorkspaceKey(kScrollSuffix), viewer->GetVerticalOffset());
}

// ---- events

void CRKIEUIModuleWnd::OnAppEvent(const SAppEvent& event) {
  bool reload = false;
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    // Presets and settings change what the cards show but not which modules exist, so the page is
    // rebuilt without reloading the manager.
    case eAppEventImpExpPresetsStored: BuildPage(); return;
    case eAppEventScripts:
      // A parameter of 55 reloads whatever the value is, while 56 to 58 do so only with value 1;
      // 57 with value 0 changes nothing.
      reload = event.m_nParam == 55 || ((event.m_nParam >= 56 && event.m_nParam <= 58) && event.m_nValue == 1);
      break;
    default: break;
  }
  if (!reload) return;
  // The manager loads first, since the page is built from its modules.
  if (m_pManager) m_pManager->Load();
  BuildPage();
}

// ---- the context menu and the commands

void CRKIEUIModuleWnd::OnContextMenu(CWnd*, CPoint point) {
  SetFocus();
  if (point.x == 0 && point.y == 0) {
    const DWORD pos = ::GetMessagePos();
    // The position comes packed in two 16-bit halves that are signed. On a monitor left of the
    // primary one x is negative: 0xFFF6 must be read as -10 and not as 65526.
    point = CPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
  }
  CPoint client = point;
  ScreenToClient(&client);
  // Kept in client coordinates because the menu's commands and their update handlers test this
  // point again to find their module.
  m_ptLastRClick = client;
  CString module, preset;
  if (!HitTest(client, module, preset) || module.IsEmpty()) return;
  m_strContextModule = module;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kContextMenu, point.x, point.y, nullptr, 0);
  m_strContextModule.Empty();
}

void CRKIEUIModuleWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  m_ptLastRClick = point;
  CWnd::OnRButtonDown(nFlags, point);
}

// Finds the module anew from the last right click. The result belongs to the manager, and it is
// null when the click met no card.
CRKImportExport* CRKIEUIModuleWnd::ContextModule() const {
  CString module, preset;
  if (!m_pManager || !HitTest(m_ptLastRClick, module, preset)) return nullptr;
  return m_pManager->FindModule(module);
}

void CRKIEUIModuleWnd::OnShowDesc() {
  SetOption(eOptShowDescription, !GetOption(eOptShowDescription));
  BuildPage();
}

void CRKIEUIModuleWnd::OnShowInfo() {
  SetOption(eOptShowAbout, !GetOption(eOptShowAbout));
  BuildPage();
}

void CRKIEUIModuleWnd::OnManagePresets() {
  CRKImportExport* module = ContextModule();
  std::unique_ptr<CRKImportExport::SPreset> preset;
  // The module's unnamed preset is fetched merely to see that there is one. It is freed before the
  // dialog opens, and a module without it gets a beep in place of the dialog.
  if (module && (module->Info().flags & kFlagManagedPresets))
    preset.reset(m_pManager->GetPreset(module->Info().id, CString()));
  if (!preset) {
    ::MessageBeep(MB_OK);
    return;
  }
  preset.reset();
  CDlgImpExpPresetManager dialog(*m_pManager, module->Info().id, nullptr, this);
  dialog.DoModal();
  // Rebuilt whatever the dialog returned, since its result is not looked at and the preset cards
  // may have changed.
  BuildPage();
}

void CRKIEUIModuleWnd::OnMoveUp() {
  CString module, preset;
  if (HitTest(m_ptLastRClick, module, preset)) MoveModule(module, false);
}

void CRKIEUIModuleWnd::OnMoveDown() {
  CString module, preset;
  if (HitTest(m_ptLastRClick, module, preset)) MoveModule(module, true);
}

void CRKIEUIModuleWnd::OnUpdateShowDesc(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(GetOption(eOptShowDescription) ? 1 : 0);
}

void CRKIEUIModuleWnd::OnUpdateShowInfo(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(GetOption(eOptShowAbout) ? 1 : 0);
}

void CRKIEUIModuleWnd::OnUpdateManagePresets(CCmdUI* pCmdUI) {
  const CRKImportExport* module = ContextModule();
  // Decided by the module's flag alone, without loading a preset. An enabled entry can therefore
  // still end in the beep of OnManagePresets.
  pCmdUI->Enable(module && (module->Info().flags & kFlagManagedPresets) ? TRUE : FALSE);
}

// The move commands stay enabled at the ends of the list too, where MoveModule answers with a
// beep.
void CRKIEUIModuleWnd::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- the drop target

DROPEFFECT CRKIEUIModuleWnd::CDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                      CPoint point) {
  // The base class goes first because m_data is read right after it. Entering checks only that the
  // data is of a known kind; whether the card under the pointer takes it is decided in OnDragOver.
  VXDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
  return m_data.m_nKind != VXDragDropData::eKindNone ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT CRKIEUIModuleWnd::CDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                                     CPoint point) {
  VXDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
  return CanDrop(point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CRKIEUIModuleWnd::CDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                                           CPoint point) {
  VXDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
  // Tested again at the point of the drop, which need not be where the last OnDragOver was. A drop
  // on a preset's card runs with that preset, and Alt held at this moment includes the sub-items.
  if (!CanDrop(point)) return FALSE;
  CString module, preset;
  if (!m_pWnd->HitTest(point, module, preset)) return FALSE;
  return m_pWnd->ScheduleRun(module, &m_data, preset, VXGUIKeyboard::ALTPressed()) ? TRUE : FALSE;
}

bool CRKIEUIModuleWnd::CDropTarget::CanDrop(CPoint point) const {
  CString moduleId, preset;
  if (!m_pWnd->HitTest(point, moduleId, preset)) return false;
  // The manager is used unchecked here because HitTest answers true only when there is one.
  const CRKImportExport* module = m_pWnd->GetManager()->FindModule(moduleId);
  if (!module) return false;
  const CRKImportExport::SInfo& info = module->Info();
  // Each kind of data is accepted through the module's flag for it, both file kinds sharing one. A
  // new kind is refused until it gets a case here.
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindShellFiles: return ModuleWndTakesShellFiles(info, m_data.m_arrPaths);
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles: return (info.flags & kFlagFiles) != 0;
    case VXDragDropData::eKindFolders: return (info.flags & kFlagFolders) != 0;
    case VXDragDropData::eKindCategories: return (info.flags & kFlagCategories) != 0;
    case VXDragDropData::eKindCollections: return (info.flags & kFlagCollections) != 0;
    default: return false;
  }
}
