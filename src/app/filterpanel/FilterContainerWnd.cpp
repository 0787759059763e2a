// CFilterContainerWnd: construction, the window and its tool bar, building
// the panels, layout, scrolling, painting and the messages (see
// FilterContainerWnd.h).
#include "src/app/filterpanel/FilterContainerWnd.h"

#include <algorithm>
#include <atomic>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "gui/VXGUIOffScreenDC.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FCPRLI.h"
#include "src/app/filterpanel/FPFVAttributes.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/filterpanel/FPFVCats.h"
#include "src/app/filterpanel/FPFVColor.h"
#include "src/app/filterpanel/FPFVFileFormat.h"
#include "src/app/filterpanel/FPFVCols.h"
#include "src/app/filterpanel/FPFVolders.h"
#include "src/app/filterpanel/FPFVDateTime.h"
#include "src/app/filterpanel/FPFVFileDims.h"
#include "src/app/filterpanel/FPFVFileName.h"
#include "src/app/filterpanel/FPFVFileSize.h"
#include "src/app/filterpanel/FPFVGPS.h"
#include "src/app/filterpanel/FPFVMDValues.h"
#include "src/app/filterpanel/FPFVMetadata.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kFilterWndSource = u"FilterContainerWnd";
constexpr const char16_t* kFilterWndActiveName = u"VXR_FILTERPANEL_ACTIVEFILTERNAME";
constexpr UINT kFilterWndBarsLeftOver = 0xE900;
constexpr int kFilterWndWheelUnit = 120;

// Atomic, so a test may change the wait from another thread; SetRunDelayForTesting hands back the
// former value for restoring it.
std::atomic<UINT> g_filterWndRunDelayMs{CFilterContainerWnd::kRunDelayMs};
// The engine's update queue released a batch of updated files.
constexpr UINT kFilterWndUpdateQueueGroup = 500, kFilterWndUpdateQueueReleased = 3;

// The panel kinds in the order they are built; every id is in the list.
constexpr int kFilterWndBuildOrder[] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000,
                                        1100, 1200, 1300, 1301, 1302, 1303, 1304, 2000, 3000};

struct SFilterWndDefault {
  int panelId;
  bool shown;
};
// Whether a kind is shown before any stored choice is read. Each id in kFilterWndBuildOrder has a
// row here, so a kind added there needs one too.
constexpr SFilterWndDefault kFilterWndDefaults[] = {
    {0, true},     {100, true},   {200, false},  {300, true},   {400, false},  {500, false},  {600, false},
    {700, false},  {800, true},   {900, false},  {1000, false}, {1100, true},  {1200, true},  {1300, true},
    {1301, false}, {1302, false}, {1303, false}, {1304, false}, {2000, false}, {3000, false},
};

// Each container's own caller number for the query manager's events.
ULONG FilterWndNextSender() {
  // OnAppEvent compares this number with an event's SourceID, so that a container does not reload
  // its saved sets for a change it reported under its own number.
  static std::atomic<ULONG> next{0x46430001};
  return next++;
}

// These ids are registered at run time and are no compile-time constants, which is why WindowProc
// compares them with if statements and not in a switch.
const UINT kFilterWndPanelMsg = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerPanelMsg);
const UINT kFilterWndDelegateMsg = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndDelegateMsg);
const UINT kFilterWndMsg = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg);

}  // namespace

UINT CFilterContainerWnd::SetRunDelayForTesting(UINT ms) { return g_filterWndRunDelayMs.exchange(ms); }

UINT CFilterContainerWnd::RunDelay() { return g_filterWndRunDelayMs.load(); }

BEGIN_MESSAGE_MAP(CFilterContainerWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CFilterContainerWnd::CFilterContainerWnd(int settingsIndex, CRKEngine5* engine)
    : m_settingsIndex(settingsIndex), m_engine(engine), m_eventSender(FilterWndNextSender()) {
  // The defaults go in first; OnCreate calls LoadPanelList later, before the timer builds the
  // panels.
  for (const SFilterWndDefault& entry : kFilterWndDefaults) m_panelList[entry.panelId] = entry.shown;
  m_hotKeys = std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance());
  m_activeQuery = std::make_unique<CRKQuery>(engine ? engine->QueryManager() : nullptr);
  if (CRKResManager* resources = CRKResManager::Instance()) m_activeQuery->Name() = resources->GetString(kFilterWndActiveName);
  m_savedSets = std::make_unique<CRKQueryStack>();
  m_worker = std::make_unique<CFilterContainerWndDelegate>(engine);
  // The brushes and the pen must exist before the first paint or control colour request; there is
  // no window yet, so nothing is invalidated.
  ApplyColors();
}

// The worker goes first: it may still be running on copies the container
// handed it, and its end message must find no half-destroyed window.
CFilterContainerWnd::~CFilterContainerWnd() {
  // The worker is stopped first but freed only after DestroyWindow, whose OnDestroy still calls
  // CancelFilter. DestroyPanels then saves and deletes the panel objects, which outlive their
  // windows, while the active query is still there.
  if (m_worker) {
    m_worker->Cancel();
    m_worker->KillAndWait(INFINITE);
  }
  if (GetSafeHwnd()) DestroyWindow();
  DestroyPanels();
  m_worker.reset();
  m_activeQuery.reset();
  m_savedSets.reset();
}

BOOL CFilterContainerWnd::Create(CWnd* parent) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(), parent, kControlId);
}

// The settings index goes into the key, so containers with different indexes can store the same
// setting side by side.
CString CFilterContainerWnd::GetSettingsKey(const CString& key) const {
  return CRKWorkspaceManager::MakeSettingsKey(m_settingsIndex, key);
}

// ---- the palette

void CFilterContainerWnd::ApplyColors() {
  SFilterContainerPalette& p = m_palette;
  // The two checked-caption colours are no panel settings: SetFileWindow takes them from the file
  // window, so a change of settings must leave them as they are.
  const COLORREF checkedBack = p.CaptionCheckedBack, checkedText = p.CaptionCheckedText;
  // Only these three colours are read from the settings. The others below are derived from them in
  // fixed steps, so a new theme keeps the contrast between background, panel and caption.
  p.BaseBack = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  p.BaseText = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(200, 200, 200));
  p.Accent = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, RGB(255, 160, 0));
  p.PanelBack = CRKPaintManager::LightenColor(p.BaseBack, 16);
  p.SelectionBack = CRKPaintManager::LightenColor(p.BaseBack, 64);
  p.Text = CRKPaintManager::LightenColor(p.BaseText, 16);
  p.SelectedText = CRKPaintManager::LightenColor(p.BaseText, 64);
  p.DisabledText = CRKPaintManager::LightenColor(p.PanelBack, 32);
  p.CaptionBack = CRKPaintManager::LightenColor(p.BaseBack, 32);
  p.CaptionText = CRKPaintManager::LightenColor(p.BaseText, 32);
  p.CaptionCheckedBack = checkedBack;
  p.CaptionCheckedText = checkedText;
  // A GDI wrapper must let go of its old handle before it can take a new one, so all three are
  // deleted before they are created again.
  m_baseBrush.DeleteObject();
  m_panelBrush.DeleteObject();
  m_panelPen.DeleteObject();
  m_baseBrush.CreateSolidBrush(p.BaseBack);
  m_panelBrush.CreateSolidBrush(p.PanelBack);
  m_panelPen.CreatePen(PS_SOLID, 1, p.PanelBack);
  // The palette holds a bare handle that m_panelBrush owns. It has to be renewed after each
  // rebuild, because the control colour handlers here and in the captions return it and the old
  // handle is dead.
  p.PanelBrush = m_panelBrush;
  if (GetSafeHwnd()) Invalidate();
}

// ---- the window

int CFilterContainerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  // The command bars must exist before CreateToolBar asks for them. The panels are not built here:
  // the build timer set at the end calls BuildPanels later, so creating the window does not wait
  // for all the forms.
  CreateCommandBars();
  ReloadSavedSets();
  LoadPanelList();
  CreateToolBar();
  m_hotKeys->LoadAccelFromMenu(kToolBarMenu, false);
  ::SetTimer(m_hWnd, kTimerBuild, kBuildDelayMs, nullptr);
  return 0;
}

void CFilterContainerWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  if (!bars) return;
  bars->GetCommandBarsOptions()->ShowKeyboardCues(0);
  CXTPToolBar* bar = bars->Add(u"Toolbar", xtpBarTop);
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  // Passing 1 as the position puts the box near the front of the bar, while the progress control
  // added below goes to the end. Its caption and help text are set only if the resource manager
  // knows the command.
  if (CXTPControl* auto_ = controls->Add(xtpControlCheckBox, eCmdAuto, nullptr, 1)) {
    VXRMCommand command;
    if (resources && resources->GetCommand(static_cast<LONG>(eCmdAuto), command)) {
      CString text;
      resources->GetCommandDisplayText(static_cast<LONG>(eCmdAuto), text, false);
      auto_->SetCaption(text);
      auto_->SetTooltip(command.HelpText());
      auto_->SetDescriptionText(command.HelpText());
    }
  }
  // The control collection owns the progress control; m_progress only borrows it and is cleared in
  // OnDestroy before the bars go.
  auto* progress = static_cast<CXTPControlProgress*>(controls->Add(new CXTPControlProgress(), kProgressId));
  if (progress) {
    progress->SetVisible(FALSE);
    progress->SetBeginGroup(TRUE);
    progress->SetWidth(kProgressWidth);
    progress->SetPos(50);
    m_progress = progress;
  }
}

// The container stops its run first; the file window then shows its group
// unfiltered.
void CFilterContainerWnd::OnDestroy() {
  // The run is stopped before the timers, and the timers before the file window is told, so no
  // late tick can start another run. The pause code is sent, not posted, and so is handled while
  // this window still exists.
  CancelFilter(true);
  for (UINT_PTR timer : {kTimerRun, kTimerRunAfterChanges, kTimerProgress, kTimerBuild, kTimerDisablePanels})
    ::KillTimer(m_hWnd, timer);
  SendToFileWindow(eCodePause, 0);
  m_progress = nullptr;
  CRKCommandBarsSiteBase::OnDestroy();
}

// ---- the panels

void CFilterContainerWnd::BuildPanels() {
  ::KillTimer(m_hWnd, kTimerBuild);
  m_building = true;
  CWaitCursor wait;
  // A run that is still going must end before the panels it was started from are destroyed.
  CancelFilter(true);
  DestroyPanels();
  // The unique_ptr keeps the manager until its window exists; if creation fails, it deletes the
  // object. After release the manager belongs to m_panels, and m_filterManager is only a second
  // pointer to the same object.
  auto manager = std::make_unique<CFCPFilterManager>(this);
  if (manager->Create(WS_CHILD | WS_VISIBLE, CRect(), this, kManagerControlId)) {
    m_filterManager = manager.release();
    m_panels.push_back(m_filterManager);
    // Panels start collapsed, so the manager at the top of the stack is opened explicitly.
    m_filterManager->SetExpanded(true);
  }
  // Control ids follow the manager's. A panel whose window fails has used up its number, so the
  // ids of built panels are distinct but may have gaps.
  m_nextPanelControlId = kManagerControlId + 1;
  for (int panelId : kFilterWndBuildOrder) {
    if (!m_panelList[panelId]) continue;
    std::unique_ptr<CFilterContainerPanel> panel(MakePanel(panelId));
    // A kind whose panel the program does not have yet is left out.
    if (!panel) continue;
    // On failure the unique_ptr deletes the panel, the error is logged if there is an engine, and
    // the remaining kinds are still built.
    if (!panel->Create(WS_CHILD | WS_VISIBLE, CRect(), this, m_nextPanelControlId++)) {
      if (m_engine) m_engine->LogFile()->AddError(u"Failed to create filter panel.", __LINE__, kFilterWndSource);
      continue;
    }
    m_panels.push_back(panel.release());
  }
  LoadSettings();
  // A rebuilt stack starts at the top, since an old scroll position means nothing for a different
  // set of panels.
  RecalcLayout(false);
  LoadPanelsFromQuery();
  RefreshFromFileWindow();
  m_building = false;
  // BuildPanels can run again for the same container, but the file window is told of the first
  // load just once.
  if (!m_firstLoadReported) {
    m_firstLoadReported = true;
    SendToFileWindow(eCodeFirstLoad, 0);
  }
}

// Makes the panel object without a window; the caller owns it and must call Create. An id without
// a case gives null, which BuildPanels skips.
CFilterContainerPanel* CFilterContainerWnd::MakePanel(int panelId) {
  switch (panelId) {
    case CFCPAttr::kPanelId: return new CFCPAttr(this);
    case CFCPCats::kPanelId: return new CFCPCats(this);
    case CFCPCols::kPanelId: return new CFCPCols(this);
    case CFCPFolders::kPanelId: return new CFCPFolders(this);
    case CFCPDateTime::kPanelId: return new CFCPDateTime(this);
    case CFCPFileName::kPanelId: return new CFCPFileName(this);
    case CFCPFileSize::kPanelId: return new CFCPFileSize(this);
    case CFCPFileDims::kPanelId: return new CFCPFileDims(this);
    case CFCPGPS::kPanelId: return new CFCPGPS(this);
    case CFCPRLI::kPanelId: return new CFCPRLI(this);
    case CFCPAttributes::kPanelId: return new CFCPAttributes(this);
    case CFCPMetadata::kPanelId: return new CFCPMetadata(this);
    case CFCPColor::kPanelId: return new CFCPColor(this);
    case CFCPFileFormat::kPanelId: return new CFCPFileFormat(this);
    // Five consecutive ids share one class and differ in the slot number passed on: kFirstPanelId
    // + 3 makes the panel of slot 3.
    case CFCPMDValues::kFirstPanelId:
    case CFCPMDValues::kFirstPanelId + 1:
    case CFCPMDValues::kFirstPanelId + 2:
    case CFCPMDValues::kFirstPanelId + 3:
    case CFCPMDValues::kFirstPanelId + 4: return new CFCPMDValues(this, panelId - CFCPMDValues::kFirstPanelId);
    default: return nullptr;
  }
}

void CFilterContainerWnd::DestroyPanels() {
  // The list is emptied before the first panel goes, so a layout or notice set off by a closing
  // window walks an empty list and not one with deleted panels.
  std::vector<CFilterContainerPanel*> panels;
  panels.swap(m_panels);
  m_filterManager = nullptr;
  for (CFilterContainerPanel* panel : panels) {
    // An exception from one panel is logged, and its object is deleted all the same, so the others
    // are still saved and destroyed. Settings are saved before the panel's window is closed.
    try {
      panel->SaveSettings();
      if (panel->GetSafeHwnd()) panel->DestroyWindow();
    } catch (...) {
      if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kFilterWndSource);
    }
    delete panel;
  }
}

void CFilterContainerWnd::LoadPanelsFromQuery() {
  m_building = true;
  for (CFilterContainerPanel* panel : m_panels) {
    panel->LoadFromQuery();
    panel->Invalidate();
  }
  m_building = false;
}

void CFilterContainerWnd::ApplyPanelsToQuery() {
  if (m_panels.empty() || !m_activeQuery) return;
  // All filters are switched off first, so one whose panel is not in the stack cannot stay on from
  // an earlier state. Each panel then writes its values, and its filter comes on only if the panel
  // is switched on and its values are usable; a panel that is on but holds an unreadable search
  // text leaves its filter off. Filter id 0 means the panel has no filter.
  m_activeQuery->EnableQueries(false);
  for (CFilterContainerPanel* panel : m_panels) {
    panel->ApplyToQuery();
    if (panel->GetFilterId() != 0)
      m_activeQuery->EnableQuery(static_cast<CRKQueryBase::EQueryID>(panel->GetFilterId()),
                                 panel->IsEnabled() && panel->IsFilterUsable());
  }
}

void CFilterContainerWnd::EnablePanels(bool enable) {
  // This blocks or frees the windows for input and leaves each panel's own switch, IsEnabled, as
  // it was.
  for (CFilterContainerPanel* panel : m_panels)
    if (panel->GetSafeHwnd()) panel->EnableWindow(enable ? TRUE : FALSE);
}

bool CFilterContainerWnd::IsFilterActive() { return m_filterActive && !m_panels.empty(); }

bool CFilterContainerWnd::FilterRequiresOriginals() const {
  return m_activeQuery && m_activeQuery->RequiresOriginals();
}

CRKQueryStack& CFilterContainerWnd::GetSavedFilterSets() {
  // The reference returned stays valid only until the next ReloadSavedSets, which replaces the
  // whole stack, so callers should not keep it.
  if (m_savedSetsStale) ReloadSavedSets();
  return *m_savedSets;
}

void CFilterContainerWnd::ReloadSavedSets() {
  // The new stack is filled before it replaces the old one, so an exception while reading leaves
  // the former sets in place. Without an engine or a query manager the result is an empty stack.
  auto sets = std::make_unique<CRKQueryStack>();
  if (m_engine && m_engine->QueryManager()) m_engine->QueryManager()->GetQueries(*sets);
  m_savedSets = std::move(sets);
  m_savedSetsStale = false;
}

// ---- layout and scrolling

void CFilterContainerWnd::RecalcLayout(bool keepScrollPosition) {
  // Minimised or empty windows are left alone, which also keeps the scroll position until there is
  // a real size again.
  if (!GetSafeHwnd() || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // The first call moves the docked bars, the second moves nothing and only measures what they
  // leave free. The panels are laid out in that rectangle, below the tool bar.
  RepositionBars(0, 0xFFFF, kFilterWndBarsLeftOver, reposDefault);
  RepositionBars(0, 0xFFFF, kFilterWndBarsLeftOver, reposQuery, &m_layoutRect);
  m_contentHeight = 0;
  for (CFilterContainerPanel* panel : m_panels) {
    // Each panel is laid out before its size is asked for, because the layout may change its
    // height.
    panel->RecalcLayout();
    m_contentHeight += panel->GetSize().cy;
  }
  const int page = m_layoutRect.Height();
  // With 900 pixels of content and a page of 400, the last position is 500. The bar gets the range
  // 0 to 899 with page 400, for which Windows itself stops the thumb at 899 - 400 + 1 = 500, the
  // same value.
  const int maxPos = std::max(0, m_contentHeight - page);
  m_scrollPos = keepScrollPosition ? std::clamp(m_scrollPos, 0, maxPos) : 0;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, m_contentHeight - 1),
                  static_cast<UINT>(std::max(0, page)), m_scrollPos, 0};
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  // The stack starts above the layout area by the scrolled distance: a layout top of 28 and a
  // position of 100 put the first panel at y -72.
  PlacePanels(m_layoutRect.top - m_scrollPos);
  for (CFilterContainerPanel* panel : m_panels) panel->Invalidate();
  Invalidate();
}

void CFilterContainerWnd::PlacePanels(int top) {
  // Read afresh, because showing or hiding the scroll bar just before may have changed the client
  // width.
  CRect client;
  GetClientRect(&client);
  int y = top;
  for (CFilterContainerPanel* panel : m_panels) {
    // The height is added even if the panel has no window, so the positions agree with
    // m_contentHeight as RecalcLayout adds it up.
    const int height = panel->GetSize().cy;
    if (panel->GetSafeHwnd()) panel->MoveWindow(0, y, client.Width(), height);
    y += height;
  }
}

void CFilterContainerWnd::ScrollTo(int position) {
  const int maxPos = std::max(0, m_contentHeight - m_layoutRect.Height());
  // Callers may pass positions out of range and rely on this clamp: SB_BOTTOM passes the full
  // content height, which for 900 pixels and a page of 400 ends at 500.
  m_scrollPos = std::clamp(position, 0, maxPos);
  ::SetScrollPos(m_hWnd, SB_VERT, m_scrollPos, TRUE);
  PlacePanels(m_layoutRect.top - m_scrollPos);
}

void CFilterContainerWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  // The position is kept but clamped again, so a window that grows taller pulls the stack down and
  // leaves no gap at its end.
  RecalcLayout(true);
}

void CFilterContainerWnd::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
  const int page = m_layoutRect.Height();
  switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_scrollPos - kScrollLine); break;
    case SB_LINEDOWN: ScrollTo(m_scrollPos + kScrollLine); break;
    case SB_PAGEUP: ScrollTo(m_scrollPos - page); break;
    case SB_PAGEDOWN: ScrollTo(m_scrollPos + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_contentHeight); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The position in the message has only 16 bits, so the tracking position is read from the
      // scroll bar, which keeps all 32.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      ::GetScrollInfo(m_hWnd, SB_VERT, &info);
      ScrollTo(info.nTrackPos);
      break;
    }
    default: break;
  }
}

BOOL CFilterContainerWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  // FALSE tells the system the wheel was not used when the whole stack fits.
  if (m_contentHeight - m_layoutRect.Height() <= 0) return FALSE;
  const int step = std::max(kScrollLine, m_layoutRect.Height() / 4);
  // Dividing by the negative unit turns the direction round: a delta of 120 gives -1 and scrolls
  // up one step, -240 gives 2 and scrolls down two. A step is a quarter of the page, but at least
  // kScrollLine.
  ScrollTo(m_scrollPos + (zDelta / -kFilterWndWheelUnit) * step);
  return TRUE;
}

void CFilterContainerWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // A click on the free area takes the keyboard focus, so that keys go to this window.
  SetFocus();
  CRKCommandBarsSiteBase::OnLButtonDown(nFlags, point);
}

// ---- painting

void CFilterContainerWnd::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(pDC, client);
  // Only the background is filled here; the panels are child windows and paint themselves.
  offscreen.DC()->FillSolidRect(&client, m_palette.BaseBack);
  offscreen.BitBlt(pDC, 0, 0, 0, 0, 0, 0);
}

void CFilterContainerWnd::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void CFilterContainerWnd::OnPrintClient(CDC* pDC, UINT) { Paint(pDC); }

BOOL CFilterContainerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CFilterContainerWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  pDC->SetBkColor(m_palette.PanelBack);
  // A call without a window counts as enabled and gets the normal text colour.
  const bool enabled = !pWnd || pWnd->IsWindowEnabled();
  pDC->SetTextColor(enabled ? m_palette.Text : m_palette.DisabledText);
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  return m_palette.PanelBrush;
}

// ---- messages, timers and keys

void CFilterContainerWnd::OnTimer(UINT_PTR nIDEvent) {
  // Windows timers repeat until they are killed, so the one-shot cases kill theirs before doing
  // the work. Otherwise a run that takes long or handles messages could be started again by the
  // same timer.
  switch (nIDEvent) {
    case kTimerBuild: BuildPanels(); break;
    case kTimerRun:
      ::KillTimer(m_hWnd, kTimerRun);
      RunFilter();
      break;
    case kTimerRunAfterChanges:
      // The changes have not rested long enough: the timer fires again.
      if (::GetTickCount64() - m_lastChange < RunDelay()) break;
      ::KillTimer(m_hWnd, kTimerRunAfterChanges);
      RunFilter();
      break;
    case kTimerProgress: OnProgressTimer(); break;
    case kTimerDisablePanels:
      ::KillTimer(m_hWnd, kTimerDisablePanels);
      // The panels are blocked only if the run is still going when this timer fires, so a short
      // run ends without the forms flickering between enabled and disabled.
      if (m_running) EnablePanels(false);
      break;
    default: CRKCommandBarsSiteBase::OnTimer(nIDEvent); break;
  }
}

LRESULT CFilterContainerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFilterWndPanelMsg) {
    // The record belongs to the sender and is used only during this call, so the notice has to be
    // sent and not posted.
    const auto* notice = reinterpret_cast<const CFilterContainerPanel::SNotify*>(lParam);
    // Only expanding and collapsing change the height of the stack. The notices for switching a
    // panel on or off are taken here without a new layout.
    if (notice && (notice->Code == CFilterContainerPanel::eNotifyExpanded ||
                   notice->Code == CFilterContainerPanel::eNotifyCollapsed)) {
      RecalcLayout(true);
      Invalidate();
    }
    return 0;
  }
  if (message == kFilterWndDelegateMsg) {
    OnFilterDone(wParam, lParam);
    return 0;
  }
  if (message == kFilterWndMsg) {
    // The same message id serves both directions: SendToFileWindow uses it towards the file
    // window, and here only the refresh code is acted on.
    if (static_cast<int>(wParam) == eCodeRefresh) RefreshFromFileWindow();
    return 0;
  }
  if (message == XTPWM_BEFORECREATECONTROL) {
    auto* create = reinterpret_cast<XTP_COMMANDBARS_CREATECONTROL*>(lParam);
    // The toolkit asks this before it creates a control. For the configure command the type is
    // changed to a button with a popup, and TRUE makes the toolkit use the changed record; other
    // commands keep their type.
    if (!create || create->nID != static_cast<int>(eCmdConfigure)) return FALSE;
    create->controlType = xtpControlSplitButtonPopup;
    return TRUE;
  }
  if (message == XTPWM_INITCOMMANDSPOPUP) {
    OnInitConfigurePopup(static_cast<LPARAM>(wParam));
    return 0;
  }
  return CRKCommandBarsSiteBase::WindowProc(message, wParam, lParam);
}

BOOL CFilterContainerWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
    CWnd* main = AfxGetMainWnd();
    // The panel's own hot keys are tried before the base class, and a key that matches is used up
    // here, so the focused control does not see it.
    if (main && m_hotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, true, m_hWnd)) return TRUE;
  }
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

int CFilterContainerWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) ApplyColors();
  if (event.m_nType == eAppEventEngine && event.m_pEvent) {
    const VXEvent& engineEvent = *event.m_pEvent;
    const UINT group = engineEvent.Major(), code = engineEvent.Minor();
    if (group == kFilterWndUpdateQueueGroup && code == kFilterWndUpdateQueueReleased) {
      // Setting a timer that is already running starts its wait again, so a stream of updated
      // batches leads to one run after they have paused for kUpdateRunDelayMs. Without active
      // filters no run is needed.
      if (m_filterManager && m_filterManager->HasActiveFilters())
        ::SetTimer(m_hWnd, kTimerRun, kUpdateRunDelayMs, nullptr);
    } else if (group == CRKQueryManager::kEventGroup && engineEvent.SourceID() != m_eventSender &&
               (code == CRKQueryManager::eEventQueryAdded || code == CRKQueryManager::eEventQueryUpdated ||
                code == CRKQueryManager::eEventQueryDeleted)) {
      // The manager's refill below reads the new sets; a run keeps its copies.
      ReloadSavedSets();
    }
  }
  // The panels come last, so that they already find the new colours and saved sets when they
  // handle the event.
  for (CFilterContainerPanel* panel : m_panels) panel->OnAppEvent(event);
  return 0;
}

// ---- the file window

// A checked panel's caption takes the colours the file window's caption
// shows a filtered set in.
void CFilterContainerWnd::SetFileWindow(VXFileWndContainerBase* container) {
  const bool changed = container != m_fileWindow;
  m_fileWindow = container;
  // The interface itself is no window class, so the window is found by a dynamic_cast. Its handle
  // is stored next to the pointer because HasFileWindow must be able to test it without touching
  // an object that may be gone.
  auto* containerWnd = dynamic_cast<CWnd*>(container);
  m_fileWindowHwnd = containerWnd ? containerWnd->GetSafeHwnd() : nullptr;
  if (!container) return;
  // The selection and group are read again even when the same container is set once more, whereas
  // the caption colours below are taken only from a newly bound one.
  RefreshFromFileWindow();
  auto* owner = dynamic_cast<VXFileWndContainer*>(container);
  VXFileWnd* window = owner ? owner->GetFileWnd() : nullptr;
  if (!changed || !window) return;
  m_palette.CaptionCheckedBack = window->GetSettings().GetColor(VXFileWndCaption::eBackFiltered, RGB(15, 80, 160));
  m_palette.CaptionCheckedText = window->GetSettings().GetColor(VXFileWndCaption::eTextFiltered, RGB(192, 192, 192));
  if (GetSafeHwnd()) Invalidate();
}

// The pane may outlive the container it was bound to (the view's clients
// go before its panes): a container whose window is gone is not touched.
bool CFilterContainerWnd::HasFileWindow() const {
  return m_fileWindow && m_fileWindowHwnd && ::IsWindow(m_fileWindowHwnd);
}

HWND CFilterContainerWnd::FileWindowHwnd() const { return HasFileWindow() ? m_fileWindowHwnd : nullptr; }

void CFilterContainerWnd::SendToFileWindow(int code, LPARAM value) {
  // Waits until the file window has handled the code, so value may point to a local object.
  // Without a living file window nothing is sent.
  if (HWND target = FileWindowHwnd()) ::SendMessageW(target, kFilterWndMsg, static_cast<WPARAM>(code), value);
}

void CFilterContainerWnd::PostToFileWindow(int code, LPARAM value) {
  // Returns before the file window handles the code, so value must not point to anything that ends
  // with the caller.
  if (HWND target = FileWindowHwnd()) ::PostMessageW(target, kFilterWndMsg, static_cast<WPARAM>(code), value);
}

void CFilterContainerWnd::GetSelection(CBitVector& files, bool withFocused) const {
  // Emptied first, so without a file window the caller gets an empty set and not its old contents.
  files.Reset();
  if (!HasFileWindow()) return;
  std::vector<UINT> ids;
  m_fileWindow->GetSelectedFileIds(ids, withFocused);
  for (UINT id : ids) files.Set(id);
}

void CFilterContainerWnd::RefreshFromFileWindow() {
  // Without a living file window the last known originals and scope stay in force.
  if (!HasFileWindow()) return;
  CBitVector originals, scope;
  GetSelection(originals, false);
  m_fileWindow->GetGroupFiles(scope);
  SetOriginalsAndScope(&originals, &scope);
}

void CFilterContainerWnd::SetOriginalsAndScope(const CBitVector* originals, const CBitVector* scope) {
  CBitVector all;
  // A null argument stands for all files of the engine, and that set is fetched only if one of the
  // two is null. Without an engine it is empty.
  if ((!originals || !scope) && m_engine) m_engine->GetFiles(all);
  m_originals = originals ? *originals : all;
  CBitVector newScope = scope ? *scope : all;
  // Compared before the move, which replaces the old scope. A change of the originals alone is
  // stored but does not reload the panels.
  const bool changed = !(newScope == m_scope);
  m_scope = std::move(newScope);
  if (!changed) return;
  // The panels write their values into the query before they are loaded from it again; the other
  // way round, input not yet applied would be overwritten by the old values.
  ApplyPanelsToQuery();
  LoadPanelsFromQuery();
}

// ---- the dialogs of the commands (the tests answer them through the hooks)

bool CFilterContainerWnd::PromptName(const CString& captionId, const CString& promptId, CString& text) {
  if (m_namePromptForTesting) return m_namePromptForTesting(captionId, promptId, text);
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the ids themselves serve as caption and prompt. The caller's text
  // is the starting value and stays unchanged if the dialog is cancelled.
  CDlgRKTextinput dialog(resources ? resources->GetString(captionId) : captionId,
                         resources ? resources->GetString(promptId) : promptId, text, 1, 0, this, this);
  if (dialog.DoModal() != IDOK) return false;
  text = dialog.GetText();
  return true;
}

void CFilterContainerWnd::ShowMessage(const CString& messageId) {
  // Recorded before the test hook is looked at, so a test can check which messages came up
  // although no dialog opens and blocks it.
  m_shownMessages.push_back(messageId);
  if (m_questionForTesting) return;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(messageId, this, CRKResManager::kButtonOK);
}

bool CFilterContainerWnd::Ask(const CString& messageId) {
  m_shownMessages.push_back(messageId);
  if (m_questionForTesting) return m_questionForTesting(messageId);
  CRKResManager* resources = CRKResManager::Instance();
  // Any answer but Yes counts as no, and so does a missing resource manager, so a question that
  // cannot be shown does not confirm anything.
  return resources && resources->ShowTaskDialog(messageId, this, CRKResManager::kButtonYes | CRKResManager::kButtonNo) ==
                          IDYES;
}

bool CFilterContainerWnd::IsCtrlDown() const {
  // A negative test value means the real keyboard is asked; 0 stands for a released key and a
  // positive value for a pressed one.
  return m_ctrlDownForTesting < 0 ? VXGUIKeyboard::CTRLPressed() : m_ctrlDownForTesting > 0;
}
