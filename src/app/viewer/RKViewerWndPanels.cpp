// CRKViewerWnd: the side panels around the grid with their panes (the
// strip, the categories, the favourites, the annotations), the sizes their
// splitter drags propose, the strip's notices, the window-switch commands
// that move the focus from pane to pane with the flash of the pane that
// takes it, the annotation panel's switch, the viewer's favourites pane,
// and the current file selected in the file window as the viewer closes
// (the rest of the viewer is in RKViewerWnd.cpp and the files it names).
#include <algorithm>
#include <cstdlib>

#include "annotations/VXAnnoContainer.h"
#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "base/TZLLogfile.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "gdi/AfxGdi.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerThumbWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "src/app/viewer/RKViewerWndFavContainer.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/WinUser.h"

namespace {

// Cuts the edge out of a pane's flags. At most one of the four bits is expected, since LayOutPanel
// compares the masked value with single edges.
constexpr __int64 kViewerPanelsPositions = CRKViewerWnd::CProperties::ePaneLeft | CRKViewerWnd::CProperties::ePaneRight |
                                           CRKViewerWnd::CProperties::ePaneTop | CRKViewerWnd::CProperties::ePaneBottom;
// The panels in the order the layout places them.
constexpr int kViewerPanelsLayoutOrder[] = {CRKViewerWnd::kStripPanel, CRKViewerWnd::kCategoriesPanel,
                                            CRKViewerWnd::kFavouritesPanel, CRKViewerWnd::kAnnoPanel};

// True when the focus is on the window itself or on a descendant at any depth. A null handle gives
// false, and so does a focus held by another thread, for which GetFocus returns null.
bool ViewerPanelsFocusWithin(HWND hWnd) {
  const HWND focus = ::GetFocus();
  return hWnd && focus && (focus == hWnd || ::IsChild(hWnd, focus));
}

// Null when there is no application object or it is of another class, so callers test the result.
COrvidaApp* ViewerPanelsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The fallback stands in whenever the setting cannot be read: no application, no settings, no such
// property, or a null value.
bool ViewerPanelsAppBool(int id, bool fallback) {
  COrvidaApp* app = ViewerPanelsApp();
  const VXProperty* property = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

bool ViewerPanelsSelectOnClose() {
  COrvidaApp* app = ViewerPanelsApp();
  const VXProperty* property =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerSelOnClose) : nullptr;
  // Selecting on close is on unless the setting says false outright; a missing or null setting
  // counts as yes.
  return !property || property->IsNull() || property->GetBool();
}

// The file the file window shows for the file: itself, the top of its
// stack, or the first master of a version; 0 when it shows none of them.
UINT ViewerPanelsShownStandIn(CRKEngine5& engine, UINT file, const CBitVector& shown) {
  // A file shown under its own id needs no look at its relations.
  if (shown.Test(file)) return file;
  CRKRelationManager& relations = engine.RelationManager();
  UINT status = 0;
  // Stacks are considered just for a file for which GetFileStatus returns false; the others go on
  // to the version test below.
  if (!relations.GetFileStatus(file, status)) {
    ULONG flags = 0, color = 0;
    UINT stack = 0, top = 0;
    // The order of the tests matters: StackGetFileStatus fills in the stack id that StackGetTop
    // needs, and a top of 0 is no file and must not be looked up among the shown ones.
    if (relations.StackGetFileStatus(file, flags, stack, color) && (flags & CRKRelationManager::eStackStatusElement) &&
        relations.StackGetTop(stack, top) && top && shown.Test(top))
      return top;
    return 0;
  }
  if (!(status & CRKRelationManager::eStatusVersion)) return 0;
  std::vector<SRelationLink> masters;
  // The first master alone is considered. When the file window does not show it, the result is 0
  // even if another master is visible.
  if (relations.GetLinkMasters(file, masters, 0, eRelationVersion) && !masters.empty() && masters.front().Oid &&
      shown.Test(masters.front().Oid))
    return masters.front().Oid;
  return 0;
}

}  // namespace

// Looks for the current file, or a file standing in for it, in the active file window and selects
// it there. Failing that, it sends the database view to the file's folder. It does nothing without
// a current file or with the setting turned off.
void CRKViewerWnd::SelectCurrentInFileWnd() {
  const UINT file = GetCurrentFileId();
  if (!file || !ViewerPanelsSelectOnClose()) return;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Each link of this chain passes a null on to the next, so the one test of client below also
  // proves that frame is there for GetActiveFileWnd.
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  COrvidaApp* app = ViewerPanelsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!client || !engine) return;
  if (VXFileWnd* fileWnd = frame->GetActiveFileWnd()) {
    CBitVector shown;
    fileWnd->GetShownFileIds(shown, true);
    if (const UINT target = ViewerPanelsShownStandIn(*engine, file, shown)) {
      fileWnd->SelectFileIds({target}, target);
      return;
    }
  }
  client->GotoFolder(engine->GetFileFolder(file), file);
}

// Panel ids start at kFirstPanel and are shifted down to index the array. The grid, pane 1, has no
// panel, so its id gives null like an id out of range.
CRKViewerWndContainer* CRKViewerWnd::GetPanel(int nId) const {
  return nId >= kFirstPanel && nId <= kLastPanel ? m_panels[size_t(nId - kFirstPanel)].get() : nullptr;
}

// Gives the option holding a panel's size, or 0 for an unknown id, which OnContainerMessage takes
// as a reason to ignore the notice.
int CRKViewerWnd::PanelSizeOption(const CRKViewerWndContainer& panel) const {
  switch (panel.GetId()) {
    case 2: return CProperties::eFavouritesPaneSize;
    case 3: return CProperties::eAnnotationPaneSize;
    case 4: return CProperties::eCategoryPaneSize;
    case 5:
      // The strip keeps one size for the top and bottom edges and another for the sides, so a drag
      // at one does not disturb the other. The panel's side must therefore be up to date before
      // this is asked.
      return panel.GetSide() == CRKViewerWndContainer::eSideBottom || panel.GetSide() == CRKViewerWndContainer::eSideTop
                 ? CProperties::eStripSizeHorizontal
                 : CProperties::eStripSizeVertical;
    default: return 0;
  }
}

bool CRKViewerWnd::AnnotationsWanted() const {
  // The visual proxy suppresses annotations without touching their own option, so they are wanted
  // again once it is off.
  return m_properties.Bool(CProperties::eAnnotations) && !m_properties.Bool(CProperties::eVisualProxy);
}

// ---- layout

int CRKViewerWnd::PanelFlagsOption(int nId) {
  switch (nId) {
    case kFavouritesPanel: return CProperties::eFavouritesPane;
    case kAnnoPanel: return CProperties::eAnnotationPane;
    case kCategoriesPanel: return CProperties::eCategoryPane;
    case kStripPanel: return CProperties::eStripPane;
    default: return 0;
  }
}

// The viewer keeps ownership of the pane returned. The object can exist before its window does, so
// callers check GetSafeHwnd before using it as a window.
CWnd* CRKViewerWnd::PaneOf(int nId) const {
  switch (nId) {
    case kFavouritesPanel: return m_pFavWnd.get();
    case kAnnoPanel: return m_pAnnoWnd.get();
    case kCategoriesPanel: return m_pGroupWnd.get();
    case kStripPanel: return m_pStrip.get();
    default: return nullptr;
  }
}

void CRKViewerWnd::LayOutPanels() {
  // Each panel takes its share from what the ones before it left of m_gridRect, so the order
  // decides who gets the full edge. In a 1000 by 600 area, a strip of 100 at the bottom is 1000
  // wide; categories of 300 at the left are then 500 high, and the grid keeps 700 by 500.
  for (int id : kViewerPanelsLayoutOrder) LayOutPanel(id);
}

// Makes the panel's window and the pane inside it, and gives the pane its first contents. False
// means there is no panel window to lay out.
bool CRKViewerWnd::CreatePanel(int nId) {
  CRKViewerWndContainer* panel = GetPanel(nId);
  CWnd* pane = PaneOf(nId);
  if (!panel || !pane) return false;
  if (!panel->CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                       CRKViewerWndContainer::kFirstCtrlId + UINT(nId)))
    return false;
  panel->SetChild(pane);
  const CRect none(0, 0, 0, 0);
  bool created = false;
  switch (nId) {
    case kStripPanel:
      created = m_pStrip->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, none, panel, kStripPaneId) != FALSE;
      // The strip's key wrapping follows the application setting, and is on when that cannot be
      // read.
      if (VXProperty* wrap = m_pStrip->GetProperties().VXPGetProperty(VXThumbWnd::ePropWrapKeys))
        wrap->SetBool(ViewerPanelsAppBool(CAppSettings::ePrefViewerWrap, true));
      break;
    case kCategoriesPanel:
      created = m_pGroupWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, none, panel, kCategoriesPaneId) != FALSE;
      // The categories get the current file at once; LayOutPanel fills just the strip.
      if (created && GetCurrentFileId()) m_pGroupWnd->SetFiles({GetCurrentFileId()}, GetCurrentFileId());
      break;
    case kFavouritesPanel:
      created = m_pFavWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, none, panel, kFavouritesPaneId) != FALSE;
      if (created) m_pFavWnd->SetViewerMode();
      break;
    case kAnnoPanel:
      created = m_pAnnoWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, none, panel,
                                     VXAnnoContainerWnd::kPanelWndId) != FALSE;
      break;
    default: break;
  }
  // A failed pane is logged, yet the result is true because the panel's window exists. The layout
  // places the empty panel, and later layouts find its window and do not try to create it again.
  if (!created) {
    COrvidaApp::LogToProgram(true, u"CRKViewerWnd: a side pane cannot be made.", __LINE__, RK_SOURCE_FILE);
    return true;
  }
  // The panel remains the pane's parent, while the viewer becomes its owner.
  pane->SetOwner(this);
  // The annotation pane starts out without a container, so it is joined to the current picture as
  // soon as its window exists.
  if (nId == kAnnoPanel) BindAnnoPanel();
  return true;
}

// Returns the width of a panel at a side, or the height of one at the top or bottom: the stored
// size, held between a minimum and what the window can spare.
int CRKViewerWnd::PanelExtent(const CRKViewerWndContainer& panel, int nClientExtent, int nGridExtent) const {
  const VXProperty* property = m_properties.VXPGetProperty(PanelSizeOption(panel));
  // A missing size counts as 0 and is raised to the minimum below. The same happens to a default
  // such as CSize(240, 0) when its pane moves to the top or bottom, where the height counts.
  const CSize stored = property && !property->IsNull() ? property->GetSize() : CSize(0, 0);
  const bool across = panel.IsHorizontal();
  const int wanted = across ? int(stored.cx) : int(stored.cy);
  int minimum = CRKViewerWndContainer::kSplitterWidth + kPaneMinExtent;
  // The strip brings its own minimum, which LayOutPanel sets from CalcMinSize just before it asks
  // for the extent.
  if (panel.GetId() == kStripPanel) {
    const CSize smallest = panel.GetMinSize();
    minimum = across ? int(smallest.cx) : int(smallest.cy);
  }
  // Never more than the client less the reserve nor than the grid has left.
  const int most = std::max(0, std::min(nClientExtent - kPaneReserve, nGridExtent));
  // When space is short the minimum gives way, which also keeps the lower bound of std::clamp from
  // exceeding the upper. With a minimum of 60, a wanted 300 and room for 250 give 250; room for 40
  // gives 40.
  return std::clamp(wanted, std::min(minimum, most), most);
}

// Shows or hides one panel according to its flags and, when it is shown, cuts its place out of
// m_gridRect. That rectangle has to hold the still free area on entry, and what is left at the end
// belongs to the grid.
void CRKViewerWnd::LayOutPanel(int nId) {
  CRKViewerWndContainer* panel = GetPanel(nId);
  const __int64 flags = m_properties.Int(PanelFlagsOption(nId));
  // A maximized pane clears the sides just as the grid-only option does, but through a member, so
  // the stored option is not affected.
  const bool gridOnly = m_properties.Bool(CProperties::eGridOnly) || m_bPaneMaximized;
  const bool shown = !gridOnly && !(flags & CProperties::kHidden);
  // The annotation pane exists whenever the pictures have room for it.
  const bool wanted = nId == kAnnoPanel ? (!gridOnly || shown) : shown;
  // Windows are made on first need, so a panel that stays hidden costs none. The annotation panel
  // is the exception and is made even while hidden.
  if (wanted && !panel->GetSafeHwnd() && !CreatePanel(nId)) return;
  // A hidden panel that was never made leaves nothing to do.
  if (!panel->GetSafeHwnd()) return;
  const int side = int(flags & kViewerPanelsPositions);
  // Comes before PanelExtent, because both the direction of the size and the strip's choice of
  // size option depend on the panel's side.
  if (side && panel->GetSide() != side) panel->SetSide(side);
  // A hidden panel leaves m_gridRect as it is, so its space goes to the panels that follow and to
  // the grid.
  if (!shown) {
    panel->ShowWindow(SW_HIDE);
    panel->EnableWindow(FALSE);
    if (nId == kStripPanel) m_bStripVisible = false;
    return;
  }
  if (nId == kStripPanel && m_pStrip->GetSafeHwnd()) panel->SetMinSize(m_pStrip->CalcMinSize());
  CRect client;
  GetClientRect(&client);
  // Starts as the whole free area; the switch moves in the one edge that faces the grid.
  CRect place = m_gridRect;
  switch (side) {
    case CProperties::ePaneLeft:
      // With a free area from 0 to 1000 and an extent of 240, the panel takes 0 to 240 and the
      // grid begins at 240. At the right edge the panel would take 760 to 1000 and the grid would
      // end at 760.
      place.right = place.left + PanelExtent(*panel, client.Width(), m_gridRect.Width());
      m_gridRect.left = place.right;
      break;
    case CProperties::ePaneRight:
      place.left = place.right - PanelExtent(*panel, client.Width(), m_gridRect.Width());
      m_gridRect.right = place.left;
      break;
    case CProperties::ePaneTop:
      place.bottom = place.top + PanelExtent(*panel, client.Height(), m_gridRect.Height());
      m_gridRect.top = place.bottom;
      break;
    case CProperties::ePaneBottom:
      place.top = place.bottom - PanelExtent(*panel, client.Height(), m_gridRect.Height());
      m_gridRect.bottom = place.top;
      break;
    default: break;  // no edge: the panel lies over the whole grid and takes nothing from it
  }
  panel->MoveWindow(&place);
  panel->RecalcLayout();
  panel->EnableWindow(TRUE);
  panel->ShowWindow(SW_SHOW);
  if (nId != kStripPanel || !m_pStrip->GetSafeHwnd()) return;
  // The file list is handed over when the strip first becomes visible, not when it is created, and
  // is not repeated while m_bStripFilled stays set.
  if (!m_bStripFilled) {
    m_pStrip->SetFiles(GetFiles());
    m_bStripFilled = true;
  }
  // Done at each layout that shows the strip, since the current file can have changed while it was
  // hidden.
  if (const UINT current = GetCurrentFileId()) m_pStrip->SelectKey(current, true, false);
  m_bStripVisible = true;
}

// Points the annotation pane at the container of the image window that shows the current file, or
// at none. It has to run again when that window changes, as the container belongs to the window.
void CRKViewerWnd::BindAnnoPanel() {
  if (!m_pAnnoWnd) return;
  // An index at or past the end of m_imageWnds means that no window shows the file; the container
  // is then null.
  const size_t shown = FindImageWnd(GetCurrentFileId());
  VXAnnoContainer* container = shown < m_imageWnds.size() ? &m_imageWnds[shown]->Annotations() : nullptr;
  // The containers are compared by address, so binding the same one again does not reset the pane.
  if (container != m_pAnnoWnd->GetContainer()) m_pAnnoWnd->SetContainer(container, CString());
}

// Takes the size a splitter drag proposes, stores it as the panel's size option and applies the
// options, which leads to the new layout. The panel itself does not keep the size.
LRESULT CRKViewerWnd::OnContainerMessage(WPARAM wParam, LPARAM lParam) {
  const auto* notice = reinterpret_cast<const CRKViewerWndContainer::SNotify*>(lParam);
  if (wParam != 0 || !notice || !notice->pSender || !m_hWnd) return 0;
  const int option = PanelSizeOption(*notice->pSender);
  if (!option) return 0;
  CRect client;
  GetClientRect(&client);
  const CRect proposed(notice->rect);
  // The proposed rectangle may be turned inside out, so a width of -200 counts as 200. Only the
  // upper limit is applied here; PanelExtent adds the minimum, and it also copes with the negative
  // value that a client smaller than the reserve gives.
  const CSize size(std::min(std::abs(proposed.Width()), client.Width() - kPaneReserve),
                   std::min(std::abs(proposed.Height()), client.Height() - kPaneReserve));
  m_properties.VXPGetProperty(option)->SetSize(size);
  ApplyProperties(m_properties, false, true);
  return 0;
}

LRESULT CRKViewerWnd::OnThumbWndMessage(WPARAM wParam, LPARAM) {
  // The strip can still send notices while the viewer is being taken down; they must not start a
  // navigation then.
  if (!m_hWnd || m_bDestroying || !m_pStrip) return 0;
  if (wParam == VXThumbWnd::eNotifyCurrent) {
    // A key equal to the current file is ignored, so the selection LayOutPanel makes in the strip
    // does not lead back into a navigation.
    if (const UINT key = m_pStrip->GetCurrentKey(); key && key != GetCurrentFileId()) Navigate(eNavGoTo, key, false);
  } else if (wParam == VXThumbWnd::eNotifyTab) {
    // Tab hands the focus from the strip to the viewer, and the strip is repainted as it no longer
    // has it.
    SetFocus();
    if (m_pStrip->GetSafeHwnd()) m_pStrip->Invalidate(FALSE);
  }
  return 0;
}

// ---- the focus from pane to pane

void CRKViewerWnd::CyclePaneFocus(int nDirection) {
  // Pane 1 is the grid, 2 to 5 the panels.
  const auto paneWindow = [this](int pane) -> CWnd* {
    CWnd* window = PaneOf(pane);
    return window && window->GetSafeHwnd() ? window : nullptr;
  };
  const auto canTakeFocus = [&](int pane) {
    // The grid can always take the focus, which guarantees that the search below finds an end.
    if (pane == 1) return true;
    CRKViewerWndContainer* panel = GetPanel(pane);
    // Tests the panel's own visible style, which LayOutPanel sets and clears through ShowWindow.
    return panel && panel->GetSafeHwnd() && (panel->GetStyle() & WS_VISIBLE) && paneWindow(pane);
  };
  // 0 stands for a focus in neither the grid nor a panel.
  int focused = 0;
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && ViewerPanelsFocusWithin(image->GetSafeHwnd())) focused = 1;
  for (int pane = kFirstPanel; !focused && pane <= kLastPanel; ++pane)
    if (CWnd* window = paneWindow(pane); window && ViewerPanelsFocusWithin(window->GetSafeHwnd())) focused = pane;
  const bool next = nDirection != ePaneFocusPrevious;
  int pane = focused;
  // Picks a start from which the first step lands well: forward, the last panel wraps round to the
  // grid; backward, the grid leads to the last panel.
  if (pane == 0) pane = next ? kLastPanel : 1;
  // One round at most. With the focus in pane 2, panel 3 hidden and panel 4 shown, the step
  // forward passes 3 and stops at 4.
  for (int step = 0; step < kLastPanel; ++step) {
    pane = next ? (pane % kLastPanel) + 1 : (pane == 1 ? kLastPanel : pane - 1);
    if (canTakeFocus(pane)) break;
  }
  if (pane != 1 && canTakeFocus(pane)) {
    paneWindow(pane)->SetFocus();
    FlashPane(GetPanel(pane));
    return;
  }
  // For the grid, the focus goes to the viewer window, while the flash goes to the image window of
  // the current file, if there is one.
  SetFocus();
  const size_t shown = FindImageWnd(GetCurrentFileId());
  if (shown < m_imageWnds.size()) FlashPane(m_imageWnds[shown]);
}

void CRKViewerWnd::FlashPane(CWnd* pWnd) {
  // A flash still running elsewhere is ended first, so its pane is repainted and its timer does
  // not go on with the new window.
  EndFlash();
  if (!pWnd || !pWnd->GetSafeHwnd() || !m_hWnd || m_bDestroying) return;
  // Keeps the handle and not the CWnd pointer: the window may be destroyed between two frames, and
  // IsWindow can test a handle.
  m_hFlashing = pWnd->GetSafeHwnd();
  m_nFlashFrame = 0;
  ++m_nFlashes;
  // Draws the first frame at once instead of after the first timer interval.
  OnFlashTimer();
  ::SetTimer(m_hWnd, eTimerFlash, kFlashMs, nullptr);
}

// Frame i fills the client, less a pixel all round, with RGB(v, v, 0), v = 255 - 20 i.
void CRKViewerWnd::OnFlashTimer() {
  // The flash ends by itself after its last frame, or early when its window has gone.
  if (!m_hFlashing || !::IsWindow(m_hFlashing) || m_nFlashFrame >= kFlashFrames) {
    EndFlash();
    return;
  }
  CWnd* window = CWnd::FromHandle(m_hFlashing);
  CRect area;
  window->GetClientRect(&area);
  area.DeflateRect(1, 1);
  // The brightness runs 255, 235, 215 and so on. It would fall below 0 at frame 13, so
  // kFlashFrames must not exceed 13.
  const int v = 255 - 20 * m_nFlashFrame++;
  CClientDC dc(window);
  dc.FillSolidRect(&area, RGB(v, v, 0));
}

// Can be called with no flash running: there is then no handle and nothing is repainted.
void CRKViewerWnd::EndFlash() {
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerFlash);
  const HWND flashed = m_hFlashing;
  m_hFlashing = nullptr;
  m_nFlashFrame = 0;
  // The frames were painted straight onto the window, so it has to redraw itself to get rid of the
  // colour.
  if (flashed && ::IsWindow(flashed)) ::InvalidateRect(flashed, nullptr, TRUE);
}

// True means the message was used up as a hot key. The tests go from cheap to costly, and without
// a manager or a window nothing is translated.
bool CRKViewerWnd::TranslateHotKeys(MSG* pMsg) {
  return m_pHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
         m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr);
}

// ---- commands

void CRKViewerWnd::OnFavorite() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKViewerWnd::OnFavorite", __LINE__, u"RKViewerWnd");
  // Taken once at the start, so that the message at the end goes to the picture the command was
  // meant for.
  const UINT file = GetCurrentFileId();
  if (!file) return;
  CRKTaskFavorites task;
  CString name;
  if (!task.ProcessShortcut({file}, this, &name)) return;
  // Looked up after the task has run, since the image windows may have changed by then; without a
  // window for the file no message appears.
  const size_t shown = FindImageWnd(file);
  if (shown < m_imageWnds.size() && m_imageWnds[shown]->GetSafeHwnd()) m_imageWnds[shown]->ShowMessage(name);
}

bool CRKViewerWnd::OnPanelCommand(UINT nID, int nCode, void* pExtra) {
  if (nID == kCmdFavorite && (nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI_CODE)) {
    if (nCode == CN_COMMAND)
      OnFavorite();
    else if (auto* cmdUI = static_cast<CCmdUI*>(pExtra))
      cmdUI->Enable(GetCurrentFileId() != 0 && VXAnnoContainerWnd::IsDatabaseWritable() ? TRUE : FALSE);
    return true;
  }
  // Relies on the four switch commands having consecutive ids, with eCmdSwitchNext the lowest and
  // eCmdSwitchPrevTab the highest.
  const bool switchCommand =
      nID >= CRKViewerWndContainer::eCmdSwitchNext && nID <= CRKViewerWndContainer::eCmdSwitchPrevTab;
  if ((!switchCommand && nID != kCmdAnnoEnable) || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI_CODE))
    return false;
  const bool annoWindow = m_pAnnoWnd && m_pAnnoWnd->GetSafeHwnd();
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return true;
    // Switching panes is always possible, while the annotation switch needs the annotation pane's
    // window.
    cmdUI->Enable(switchCommand || annoWindow ? TRUE : FALSE);
    if (!switchCommand) cmdUI->SetCheck(m_pAnnoWnd->IsAnnoEnabled() ? 1 : 0);
    return true;
  }
  if (switchCommand) {
    const bool previous =
        nID == CRKViewerWndContainer::eCmdSwitchPrev || nID == CRKViewerWndContainer::eCmdSwitchPrevTab;
    CyclePaneFocus(previous ? ePaneFocusPrevious : ePaneFocusNext);
    return true;
  }
  // Without the window the command counts as handled, although there is nothing to switch.
  if (!annoWindow) return true;
  m_pAnnoWnd->Enable(!m_pAnnoWnd->IsAnnoEnabled());
  // The switch concerns the annotations in each picture, not just the current one, so all image
  // windows are redrawn, and at once.
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) ::RedrawWindow(image->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}

// ---- the viewer's favourites pane

CRKViewerWnd::CViewerFavContainerWnd::CViewerFavContainerWnd(CRKViewerWnd* pViewer)
    : CRKFavContainerWnd(kWorkspaceIndex),
      m_pViewer(pViewer),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // The pane has a hot key manager of its own, filled with just the pane-switch commands, so the
  // user can leave it by keyboard while it has the focus.
  for (LONG command : {LONG(CRKViewerWndContainer::eCmdSwitchNext), LONG(CRKViewerWndContainer::eCmdSwitchNextTab),
                       LONG(CRKViewerWndContainer::eCmdSwitchPrev), LONG(CRKViewerWndContainer::eCmdSwitchPrevTab)})
    m_pHotKeys->AddAccel(command);
  SetViewerMode();
}

CRKViewerWnd::CViewerFavContainerWnd::~CViewerFavContainerWnd() { m_pHotKeys.reset(); }

// The pane's commands act on the viewer's current file alone. Without one the list is left empty
// and the result is false.
bool CRKViewerWnd::CViewerFavContainerWnd::GetTargetFiles(std::vector<UINT>& fileIds) {
  fileIds.clear();
  const UINT current = m_pViewer ? m_pViewer->GetCurrentFileId() : 0;
  if (!current) return false;
  fileIds.push_back(current);
  return true;
}

BOOL CRKViewerWnd::CViewerFavContainerWnd::PreTranslateMessage(MSG* pMsg) {
  // The switch keys are tried before the base class sees the message, so they win over any use it
  // makes of the same keys.
  if (m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr))
    return TRUE;
  return CRKFavContainerWnd::PreTranslateMessage(pMsg);
}

BOOL CRKViewerWnd::CViewerFavContainerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                                    AFX_CMDHANDLERINFO* pHandlerInfo) {
  const bool switchCommand =
      nID >= CRKViewerWndContainer::eCmdSwitchNext && nID <= CRKViewerWndContainer::eCmdSwitchPrevTab;
  // In MFC a non-null pHandlerInfo only asks who would handle the command, so nothing may be
  // executed for it and the base class answers.
  if (!switchCommand || pHandlerInfo || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI_CODE))
    return CRKFavContainerWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    if (auto* cmdUI = static_cast<CCmdUI*>(pExtra)) cmdUI->Enable(TRUE);
    return TRUE;
  }
  const bool previous = nID == CRKViewerWndContainer::eCmdSwitchPrev || nID == CRKViewerWndContainer::eCmdSwitchPrevTab;
  if (m_pViewer) m_pViewer->CyclePaneFocus(previous ? ePaneFocusPrevious : ePaneFocusNext);
  // The focus has normally moved elsewhere by now, so the pane is repainted without it.
  if (m_hWnd) Invalidate(FALSE);
  return TRUE;
}
