// CViewPaneFileWndContainerPreviewDX: the pane's window, its showing and
// loading, the navigation through the file window or the focused file's
// family, and its reactions to application events (see the header).
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"

#include <algorithm>
#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKDXWndPreview.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

// Turns a file id into something visible: it picks the player or the image window, swaps the two
// child windows and hands the file to the chosen one. Requests arrive from the file window,
// another pane, a timer, a pane activation or an application event, and they all end in
// LoadPreviewFile. The file shown, the explicit file and the pending file are three separate ids,
// zero meaning none, and they decide what a later timer turn loads. Stepping through a family
// borrows the image window's preload list, so every way out of the family has to pass
// RestorePreloadList. Layout computes the rectangles that HitTest reads, and must run again after
// each size change.
constexpr const char16_t* kPreviewSource = u"ViewPaneFileWndContainerPreviewDX";
constexpr const char16_t* kPreviewAltFlapKey = u"VXR_INFOPOPUP_PREVIEW_ALTFLAP";
// The engine's event groups the preview hears, and their codes.
constexpr UINT kPreviewEngineGroup = 10000, kPreviewAnnoGroup = 520;
// For these codes the file id is in the event's first data value; for 1102 it is in the second,
// which is why that code stands apart.
constexpr UINT kPreviewDropFirst[] = {201, 205, 240, 1100, 1101};
constexpr UINT kPreviewDropSecond = 1102;
constexpr UINT kPreviewClearAll[] = {800, 801, 802, 820};
constexpr int kPreviewEventClearCache1 = 45, kPreviewEventClearCache2 = 46;
constexpr int kPreviewMinSideWidth = 32;
constexpr int kPreviewMargin = 10;

// Null when the running application object is of another class, so callers test the result before
// using it.
COrvidaApp* PreviewApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* PreviewEngine() {
  COrvidaApp* app = PreviewApp();
  return app ? app->GetEngine() : nullptr;
}

// The fallback covers each missing link alike: no application, no settings object or no such
// property.
COLORREF PreviewSettingColor(int id, COLORREF fallback) {
  COrvidaApp* app = PreviewApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property ? COLORREF(property->GetColor()) : fallback;
}

// Runs a handler's body; nothing leaves a window handler.
template <typename Body>
void PreviewGuarded(int line, Body&& body) {
  // The line is the caller's __LINE__, so a logged exception points at the handler that ran the
  // body and not at this helper.
  FileWndGuardedStep(line, kPreviewSource, std::forward<Body>(body));
}

// Taking the array by reference keeps its length N, so a code can be added to a list without
// touching a count.
template <size_t N>
bool PreviewIsOneOf(UINT code, const UINT (&codes)[N]) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Zero without metrics: the rectangles Layout derives from the height then shrink, but nothing
// fails.
int PreviewFontHeight(CRKPaintManager::EFontType kind) {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(kind);
  return metrics ? int(metrics->tmHeight) : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerPreviewDX, CViewPaneFileWndContainerBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CViewPaneFileWndContainerPreviewDX::CViewPaneFileWndContainerPreviewDX() : CViewPaneFileWndContainerBase(kPaneID) {
  // Zeroed first, so that without the symbols font the glyph font is still made, from default
  // attributes at the size set below.
  LOGFONTW font{};
  if (const CFont* symbols = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontSymbolsBold))
    symbols->GetLogFont(&font);
  // Twenty points, in tenths.
  font.lfHeight = 200;
  m_glyphFont.CreatePointFontIndirect(&font);
  const CSize side = CRKPaintManager::Instance().GetTextWidth(u" XXX ", CRKPaintManager::FontSymbolsBold,
                                                              DT_SINGLELINE);
  // The side areas are as wide as the sample text in the symbols font, but not narrower than 32
  // pixels: a text of 25 gives 32, one of 48 gives 48.
  m_nSideWidth = std::max(kPreviewMinSideWidth, int(side.cx));
}

// Defaulted here and not in the header, because the unique_ptr members need the complete image
// window and player classes, which the header only forward declares.
CViewPaneFileWndContainerPreviewDX::~CViewPaneFileWndContainerPreviewDX() = default;

// ---- the window

int CViewPaneFileWndContainerPreviewDX::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneFileWndContainerBase::OnCreate(lpCreateStruct) == -1) return -1;
  // Each child is made in its own guarded step: if one fails, the failure is logged, its pointer
  // stays null and the pane opens with the other.
  PreviewGuarded(__LINE__, [&] {
    m_pImageWnd = std::make_unique<CRKDXWndPreview>(this);
    m_pImageWnd->SetGdiCompatible(true);
    if (!m_pImageWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kImageWndID)) {
      // Dropping the object lets the null tests elsewhere stand for a missing image window.
      m_pImageWnd.reset();
      COrvidaApp::LogToProgram(true, u"The preview's image window could not be created", __LINE__, kPreviewSource);
      return;
    }
    // The preview shows one file at a time at pane size: no histogram is
    // looked at, and a decoded proxy of screen size is enough.
    if (CRKDXCacheManager* cache = m_pImageWnd->GetCache()) {
      cache->SetCalculateHistogram(false);
      cache->SetUseVisualProxy(true);
    }
  });
  PreviewGuarded(__LINE__, [&] {
    // Held locally until its window exists, so a player that failed to open is not kept. It is
    // created without WS_VISIBLE because the image window shows first.
    auto player = std::make_unique<CRKPlayerWndContainer>(CString(u"preview"));
    if (player->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, kPlayerID))
      m_pPlayer = std::move(player);
    else
      COrvidaApp::LogToProgram(true, u"The preview's player could not be created", __LINE__, kPreviewSource);
  });
  ApplyPanelColors();
  Layout();
  // Chosen now but loaded by the timer, which reads m_nCurrentFileId when it fires; a later choice
  // made before then replaces this one.
  m_nCurrentFileId = ChosenFileId();
  StartTimer(kTimerLoad, kLoadAfterCreate);
  return 0;
}

void CViewPaneFileWndContainerPreviewDX::OnSize(UINT nType, int cx, int cy) {
  CViewPaneFileWndContainerBase::OnSize(nType, cx, cy);
  Layout();
  StartTimer(kTimerLoad, kLoadAfterSize);
}

void CViewPaneFileWndContainerPreviewDX::OnTimer(UINT_PTR nIDEvent) {
  // Other timers belong to the base class and must reach it.
  if (nIDEvent != kTimerLoad) return CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  // Stopped before the load, which makes the repeating window timer fire once per request.
  StopTimer(kTimerLoad);
  // Passing false leaves the family while the navigation is on, so a timed load, even one caused
  // by a new size, ends the stepping but keeps the same file.
  PreviewGuarded(__LINE__, [&] { LoadPreviewFile(m_nCurrentFileId, false); });
}

// The base sets the context (kPaneID); the image window takes the focus.
void CViewPaneFileWndContainerPreviewDX::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneFileWndContainerBase::OnSetFocus(pOldWnd);
  if (m_bPlayerShown && m_pPlayer && m_pPlayer->m_hWnd)
    m_pPlayer->SetFocus();
  else if (m_pImageWnd && m_pImageWnd->m_hWnd)
    m_pImageWnd->SetFocus();
}

void CViewPaneFileWndContainerPreviewDX::OnDestroy() {
  PreviewGuarded(__LINE__, [&] {
    // Stopped first so that no load starts while the children are being taken down.
    StopTimer(kTimerLoad);
    m_nCurrentFileId = m_nExplicitFileId = m_nPendingFileId = 0;
    // The media player stores its settings as it goes.
    if (m_pPlayer && m_pPlayer->m_hWnd) m_pPlayer->DestroyWindow();
    // The image window object is kept here and loses just its handle as a child of the pane, which
    // is why other methods test m_hWnd as well as the pointer.
    m_pPlayer.reset();
    m_bPlayerShown = false;
    CViewPaneFileWndContainerBase::OnDestroy();
  });
}

// The image window covers the pane.
BOOL CViewPaneFileWndContainerPreviewDX::OnEraseBkgnd(CDC*) { return TRUE; }

// The image window first; the pane's own routing after it.
BOOL CViewPaneFileWndContainerPreviewDX::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                                  AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A command stops at the first target that handles it. When a shown player declines it, the
  // hidden image window is still asked before the base.
  if (m_bPlayerShown && m_pPlayer && m_pPlayer->m_hWnd && m_pPlayer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (m_pImageWnd && m_pImageWnd->m_hWnd && m_pImageWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewPaneFileWndContainerBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneFileWndContainerPreviewDX::KillLoadTimer() { StopTimer(kTimerLoad); }

void CViewPaneFileWndContainerPreviewDX::ApplyPanelColors() {
  m_background = PreviewSettingColor(CAppSettings::ePrefPanelBackgroundDark, COLORREF{});
  m_text = PreviewSettingColor(CAppSettings::ePrefPanelTextDark, COLORREF{0xFFFFFF});
}

void CViewPaneFileWndContainerPreviewDX::Layout() {
  if (!m_hWnd) return;
  GetClientRect(&m_rcClient);
  // Both children get the full client area, the hidden one too, so swapping them needs no new
  // size. Either may be null after a failed creation.
  for (CWnd* child : {static_cast<CWnd*>(m_pImageWnd.get()), static_cast<CWnd*>(m_pPlayer.get())})
    if (child && child->m_hWnd)
      ::SetWindowPos(child->m_hWnd, nullptr, m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
  SNavigationRects& n = m_nav;
  n.previous = m_rcClient;
  n.previous.right = n.previous.left + m_nSideWidth;
  n.next = m_rcClient;
  n.next.left = n.next.right - m_nSideWidth;
  // Integer division: a caption height of 16 gives bars of 4, and the menu button below is five of
  // them, 20 pixels high.
  n.barHeight = PreviewFontHeight(CRKPaintManager::FontCaption) / 4;
  n.menu = CRect(n.next.left + kPreviewMargin, n.next.top + kPreviewMargin, n.next.right - kPreviewMargin,
                 n.next.top + kPreviewMargin + 5 * n.barHeight);
  const int symbols = PreviewFontHeight(CRKPaintManager::FontSymbols);
  // Stacked from the menu downwards. With the client top at 0, bars of 4 and symbols 20 high, the
  // menu spans 10 to 30, the home areas 40 to 64 and the family areas 74 to 114.
  const int homeTop = n.menu.bottom + kPreviewMargin;
  n.stackHomeLeft = CRect(n.previous.left, homeTop, n.previous.right, homeTop + symbols + 4);
  n.stackHomeRight = CRect(n.next.left, homeTop, n.next.right, homeTop + symbols + 4);
  const int familyTop = n.stackHomeRight.bottom + kPreviewMargin;
  n.nextInFamily = CRect(n.next.left, familyTop, n.next.right, familyTop + 2 * symbols);
  n.previousInFamily = CRect(n.previous.left, n.stackHomeLeft.bottom + kPreviewMargin, n.previous.right,
                             n.stackHomeLeft.bottom + kPreviewMargin + 2 * symbols);
}

// The small areas lie inside the two side areas, so they are tested before the side's own answer.
// PtInRect leaves out the right and bottom edges. In a pane so narrow that the sides overlap, the
// left side wins.
int CViewPaneFileWndContainerPreviewDX::HitTest(CPoint point) const {
  if (!m_bNavigation) return eHitNone;
  const SNavigationRects& n = m_nav;
  if (n.previous.PtInRect(point)) {
    if (n.stackHomeLeft.PtInRect(point)) return eHitStackHomeLeft;
    if (n.previousInFamily.PtInRect(point)) return eHitPreviousInFamily;
    return eHitPrevious;
  }
  if (!n.next.PtInRect(point)) return eHitNone;
  if (n.menu.PtInRect(point)) return eHitMenu;
  if (n.stackHomeRight.PtInRect(point)) return eHitStackHomeRight;
  if (n.nextInFamily.PtInRect(point)) return eHitNextInFamily;
  return eHitNext;
}

// ---- the container

VXFileWndContainer* CViewPaneFileWndContainerPreviewDX::Container() const {
  // The cast also gives null for a container of another class, so focus moves and family lookups
  // do nothing there, while GetFocusedFileId works through the base type.
  return dynamic_cast<VXFileWndContainer*>(GetFileWndContainer());
}

UINT CViewPaneFileWndContainerPreviewDX::GetFocusedFileId() {
  VXFileWndContainerBase* container = GetFileWndContainer();
  return container ? container->GetFocusedFileId() : 0;
}

int CViewPaneFileWndContainerPreviewDX::GetFocusedFamilyKind() {
  VXFileWndContainer* container = Container();
  return container ? container->GetFocusedRelationKind() : 0;
}

UINT CViewPaneFileWndContainerPreviewDX::ChosenFileId() {
  return m_nExplicitFileId ? m_nExplicitFileId : GetFocusedFileId();
}

bool CViewPaneFileWndContainerPreviewDX::IsActivePane() const {
  CXTPDockingPane* pane = GetPane();
  CXTPDockingPaneManager* manager = pane ? pane->GetDockingPaneManager() : nullptr;
  // Compares with the active pane of the whole docking manager, so a pane that is visible but not
  // active gives false.
  return manager && manager->GetActivePane() == pane;
}

// ---- showing

void CViewPaneFileWndContainerPreviewDX::ShowFile(UINT nFileId, bool bExplicit) {
  PreviewGuarded(__LINE__, [&] {
    // A call with false forgets the explicit file, which is how a notice from the file window
    // takes the preview back.
    m_nExplicitFileId = bExplicit ? nFileId : 0;
    // Put off only when the pane is neither active nor visible; a visible pane without the focus
    // loads at once, without the timer.
    if (!IsActivePane() && !IsPaneVisible()) {
      // Loaded on activation; the current file is forgotten so that the
      // activation does not take the pending file for the one shown.
      m_nPendingFileId = nFileId;
      m_nCurrentFileId = 0;
      return;
    }
    LoadPreviewFile(nFileId, false);
  });
}

void CViewPaneFileWndContainerPreviewDX::SetFile(const CRKCatFile5* file, int value) {
  (void)value;
  // A null file becomes id 0, which clears the image window when the load runs.
  ShowFile(file ? file->Oid() : 0, false);
}

bool CViewPaneFileWndContainerPreviewDX::WantsPreloadList() {
  // A list already present, even a family's, answers no, so the file window is not asked to build
  // one again.
  return !m_bPlayerShown && m_pImageWnd && m_pImageWnd->GetFileList().empty();
}

void CViewPaneFileWndContainerPreviewDX::SetPreloadList(const std::vector<UINT>& fileIds) {
  if (m_bPlayerShown || !m_pImageWnd) return;
  // The family is preloaded now: the new list is the one to give back.
  if (m_savedPreload) {
    m_savedPreload = fileIds;
    return;
  }
  m_pImageWnd->SetFileList(fileIds, false);
}

void CViewPaneFileWndContainerPreviewDX::OnPaneShown() {
  PreviewGuarded(__LINE__, [&] {
    // ShowFile zeroes the current file when it puts a load off, and that zero lets this showing go
    // on. With a file already current there is nothing to load.
    if (m_nCurrentFileId) return;
    m_nCurrentFileId = ChosenFileId();
    StartTimer(kTimerLoad, kLoadSoon);
  });
}

void CViewPaneFileWndContainerPreviewDX::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState == 0) return;
  PreviewGuarded(__LINE__, [&] {
    // Chosen anew even when a file is already shown, unlike OnPaneShown.
    m_nCurrentFileId = ChosenFileId();
    StartTimer(kTimerLoad, kLoadSoon);
  });
}

void CViewPaneFileWndContainerPreviewDX::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  // The base sets the context and repaints.
  CViewPaneFileWndContainerBase::OnPaneAction(pAction);
  if (!pAction || pAction->action != xtpPaneActionActivated) return;
  PreviewGuarded(__LINE__, [&] {
    // The pending id is left set here and cleared by LoadPreviewFile, so a second activation
    // before the timer fires still picks the same file.
    if (m_nPendingFileId) {
      m_nCurrentFileId = m_nPendingFileId;
    } else {
      const UINT chosen = ChosenFileId();
      // Activating the pane again with the same file must not load it a second time.
      if (chosen == m_nCurrentFileId) return;
      m_nCurrentFileId = chosen;
    }
    StartTimer(kTimerLoad, kLoadSoon);
  });
}

void CViewPaneFileWndContainerPreviewDX::Reload() {
  PreviewGuarded(__LINE__, [&] {
    if (m_pImageWnd) {
      // The cache is emptied before the window setting is applied, so nothing decoded under the
      // old setting stays in it.
      if (CRKDXCacheManager* cache = m_pImageWnd->GetCache()) cache->ClearCache();
      m_pImageWnd->ApplyCacheWindowSetting();
    }
    ApplyPanelColors();
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  });
}

// ---- loading

void CViewPaneFileWndContainerPreviewDX::LoadPreviewFile(UINT nFileId, bool bKeepFamily) {
  // Done before the new ids are set. The stepping methods pass true, since leaving here would
  // empty the very list they walk.
  if (m_bNavigation && !bKeepFamily) LeaveFamily();
  m_nPendingFileId = 0;
  m_nCurrentFileId = nFileId;
  m_currentURI = CRKURI();
  m_strText.Empty();
  // IsPlayerFile also fills m_currentURI and m_strText, which is why both were emptied above and
  // why the path comparison below must come after this call.
  const bool player = IsPlayerFile(nFileId);
  // The player that shows this file already goes on: a new size, the load
  // timer's next turn or the file's new thumbnail would otherwise make it
  // again and stop a video the user is watching. A file that moved loads anew.
  if (player && m_bPlayerShown && m_pPlayer->GetFileId() == nFileId && m_pPlayer->GetPath() == m_strText) return;
  // Must come before Load: it sets m_bPlayerShown, which stays false when the player window is
  // missing. A playable file then falls through to the image window.
  ShowPlayer(player);
  if (m_bPlayerShown) m_pPlayer->Load(m_strText, nFileId);
  if (!m_pImageWnd) return;
  if (nFileId == 0 || m_bPlayerShown)
    m_pImageWnd->Clear();
  else
    m_pImageWnd->LoadFile(nFileId);
}

// A file whose location or format cannot be found is shown as an image.
bool CViewPaneFileWndContainerPreviewDX::IsPlayerFile(UINT nFileId) {
  CRKEngine5* engine = PreviewEngine();
  if (!nFileId || !engine) return false;
  // The code goes on with the path only when the engine answers 10001; with any other result
  // m_strText stays empty.
  if (engine->GetFileURI(nFileId, m_currentURI) != 10001) return false;
  m_strText = CString(m_currentURI.WindowsPath().c_str());
  VXPlugInManager* plugIns = engine->PlugInManager();
  VXPIConfigFormatList::const_iterator format;
  // The extension alone selects the format; the file itself is not opened here.
  if (!plugIns || !plugIns->GetFormatForExtension(VXFileSystem::GetExtFromFileName(m_strText), format)) return false;
  if ((format->Flags & SVXPIConfigFormat::Play) == 0) return false;
  // A protected file shows its badge in the image window unless the user
  // asked to see protected files.
  COrvidaApp* app = PreviewApp();
  // Without an application object protected files count as not shown, so the protection is still
  // looked up.
  if (!(app && app->AreProtectedFilesShown()) && engine->CollectionManager().GetFileProtection(nFileId)) return false;
  return true;
}

void CViewPaneFileWndContainerPreviewDX::ShowPlayer(bool bShow) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 5, u"CViewPaneFileWndContainerPreviewDX::ShowPlayer",
                                  __LINE__, RK_SOURCE_FILE);
  // Kept because the next line overwrites the flag, and Unload is meant for a player that was
  // really in view.
  const bool wasShown = m_bPlayerShown;
  m_bPlayerShown = bShow && m_pPlayer && m_pPlayer->m_hWnd;
  // A player going out of sight stops and lets its file go.
  if (wasShown && !m_bPlayerShown && m_pPlayer && m_pPlayer->m_hWnd) m_pPlayer->Unload();
  if (m_pPlayer && m_pPlayer->m_hWnd) m_pPlayer->ShowWindow(m_bPlayerShown ? SW_SHOW : SW_HIDE);
  if (m_pImageWnd && m_pImageWnd->m_hWnd) {
    m_pImageWnd->ShowWindow(m_bPlayerShown ? SW_HIDE : SW_SHOW);
    // Disabled as well as hidden, so that it takes no mouse or keyboard input while the player is
    // in front.
    m_pImageWnd->EnableWindow(m_bPlayerShown ? FALSE : TRUE);
  }
  Layout();
}

// ---- the family and the navigation

void CViewPaneFileWndContainerPreviewDX::LeaveFamily() {
  // Clears list, mode and index together: an index left over from an old family could lie outside
  // the next one.
  m_family.clear();
  m_bFamilyMode = false;
  m_nFamilyIndex = -1;
  RestorePreloadList();
}

void CViewPaneFileWndContainerPreviewDX::RestorePreloadList() {
  // The optional tells "nothing saved" from "an empty list saved"; an empty list is given back
  // like any other.
  if (!m_savedPreload) return;
  if (m_pImageWnd) m_pImageWnd->SetFileList(*m_savedPreload, false);
  m_savedPreload.reset();
}

void CViewPaneFileWndContainerPreviewDX::MoveWindowFocus(bool bForward) {
  // Given back before the focus moves, so that the neighbour is loaded against the file window's
  // list and not the family's.
  RestorePreloadList();
  // The new focus comes back through the file window's notice.
  if (VXFileWndContainer* container = Container()) container->MoveFocus(bForward, true, true, true);
}

void CViewPaneFileWndContainerPreviewDX::EnterFamily() {
  VXFileWndContainer* container = Container();
  m_family.clear();
  // A failed lookup leaves an empty family, which Navigate treats as too small to step through.
  if (!container || !container->GetFocusedFileRelatives(m_family)) m_family.clear();
  if (!m_pImageWnd) return;
  // Saved only when nothing is saved yet; otherwise entering twice would store the family's list
  // over the file window's.
  if (!m_savedPreload) m_savedPreload = m_pImageWnd->GetFileList();
  m_pImageWnd->SetFileList(m_family, false);
}

void CViewPaneFileWndContainerPreviewDX::ShowAltFlapHint() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  // No popup manager, no window or a hint switched off for this key: the navigation goes on
  // without it.
  if (!popups || !m_hWnd || !frame->IsInfoPopupEnabled(kPreviewAltFlapKey)) return;
  CRect window;
  GetWindowRect(&window);
  popups->ShowPopupId(window.CenterPoint(), kPreviewAltFlapKey, kPreviewAltFlapKey, true, true, 0);
}

void CViewPaneFileWndContainerPreviewDX::Navigate(bool bForward, bool bWithinFamily) {
  if (!m_bNavigation) return;
  // GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  // Shift turns a plain step into a step within the family; without it the file window's focus
  // moves instead.
  if (!bWithinFamily && !shift) {
    ShowAltFlapHint();
    return MoveWindowFocus(bForward);
  }
  if (!m_bFamilyMode) {
    m_bFamilyMode = true;
    m_nFamilyIndex = -1;
    // An explicit file need not be the one with the focus, whose relatives EnterFamily reads, so
    // no family is fetched for it.
    if (!m_nExplicitFileId) EnterFamily();
  }
  const int count = int(m_family.size());
  // A family of none or one has nowhere to go, so the step moves the file window's focus.
  if (count < 2) return MoveWindowFocus(bForward);
  // First step: it starts from the file shown. With the family 5, 7, 9 and file 9 shown, forward
  // gives (2 + 1) % 3 = 0, file 5.
  if (m_nFamilyIndex < 0) {
    const auto at = std::find(m_family.begin(), m_family.end(), m_nCurrentFileId);
    if (at == m_family.end()) {
      // The shown file is not in the family, so either direction starts at its first member.
      m_nFamilyIndex = 0;
    } else {
      const int p = int(at - m_family.begin());
      m_nFamilyIndex = bForward ? (p + 1) % count : (p + count - 1) % count;
    }
  } else {
    // Adding count before subtracting keeps the value from going negative: from index 0 of 3, back
    // gives (0 + 3 - 1) % 3 = 2.
    m_nFamilyIndex = bForward ? (m_nFamilyIndex + 1) % count : (m_nFamilyIndex + count - 1) % count;
  }
  LoadPreviewFile(m_family[size_t(m_nFamilyIndex)], true);
}

bool CViewPaneFileWndContainerPreviewDX::GoStackHome() {
  if (!m_bNavigation || !m_bFamilyMode || m_nFamilyIndex < 0 || !GetFileWndContainer()) return false;
  // The family and its mode stay, since the load below keeps them. The index -1 makes the next
  // step look for the shown file's place again.
  m_nFamilyIndex = -1;
  LoadPreviewFile(GetFocusedFileId(), true);
  return true;
}

// ---- application events

int CViewPaneFileWndContainerPreviewDX::OnAppEvent(const SAppEvent& event) {
  // The base hears each event first, outside the guarded step below.
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  PreviewGuarded(__LINE__, [&] {
    switch (event.m_nType) {
      case eAppEventEngine: OnEngineEvent(event); break;
      case kPreviewEventClearCache1:
      case kPreviewEventClearCache2:
        // Zero stands for the whole cache here, not for a file.
        if (m_pImageWnd) m_pImageWnd->RemoveFromCache(0);
        break;
      // Whether protected files are shown can change what IsPlayerFile answers, so the current
      // file is loaded again.
      case eAppEventProtectedFiles: StartTimer(kTimerLoad, kLoadAfterSize); break;
      default: break;
    }
  });
  return 0;
}

void CViewPaneFileWndContainerPreviewDX::DropFile(UINT nFileId) {
  // Id 0 is turned away because RemoveFromCache(0) is the call used to empty everything; an event
  // without a file must not do that.
  if (!m_pImageWnd || !nFileId) return;
  m_pImageWnd->RemoveFromCache(nFileId);
  // Another file's entry is just dropped; the one on screen is decoded again after 100 ms, so a
  // run of events leads to one load.
  if (nFileId == m_nCurrentFileId) StartTimer(kTimerLoad, kLoadSoon);
}

void CViewPaneFileWndContainerPreviewDX::OnEngineEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (!engineEvent) return;
  const UINT group = engineEvent->Major(), code = engineEvent->Minor();
  if (group == kPreviewEngineGroup) {
    if (PreviewIsOneOf(code, kPreviewDropFirst)) return DropFile(engineEvent->Data1());
    if (code == kPreviewDropSecond) return DropFile(engineEvent->Data2());
    if (PreviewIsOneOf(code, kPreviewClearAll)) {
      if (m_pImageWnd) m_pImageWnd->RemoveFromCache(0);
      StartTimer(kTimerLoad, kLoadSoon);
    }
    // Codes of this group that are in none of the lists change nothing here.
    return;
  }
  // Annotations changed by another window: the image is made again with them.
  if (group == kPreviewAnnoGroup && code == 2 && engineEvent->Data1() == 1 && m_nCurrentFileId &&
      engineEvent->Data2() == m_nCurrentFileId && engineEvent->DataPtr() != this) {
    // Events whose data pointer is this pane are skipped above, so its own changes do not come
    // back as a reload. DropFile starts the load timer, and the repaint below does not wait for
    // it.
    DropFile(m_nCurrentFileId);
    if (m_hWnd) Invalidate(FALSE);
  }
}
