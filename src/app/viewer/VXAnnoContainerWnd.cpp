// VXAnnoContainerWnd: creation, layout, the relays to the three child
// windows and their notices, and the base of those windows with its
// splitter strip. The tool bar's commands, the layer tasks, import and
// export are in VXAnnoContainerWndLayers.cpp.
#include "src/app/viewer/VXAnnoContainerWnd.h"

#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "base/VXProperty.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "src/app/viewer/VXAnnoContainerGalleryWnd.h"
#include "src/app/viewer/VXAnnoContainerLayerWnd.h"
#include "src/app/viewer/VXAnnoContainerPropertyWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBarsFrame.h"

namespace {

// The bottom-middle handle (bit 6 of the tracker's handle mask).
constexpr UINT kAnnoWndBottomHandle = 1u << CRectTracker::hitBottom;
// How far around the strip the pointer still counts as on it.
constexpr int kAnnoWndStripSlack = 2;
// Docking flags of the tool bar: align top, hide wrap, stretched.
constexpr DWORD kAnnoWndToolBarDocking = 0x61;
// The panel's own room below the layer window and above the bottom.
constexpr int kAnnoWndLayerReserve = 200, kAnnoWndPropertyReserve = 100, kAnnoWndMinHeight = 50,
              kAnnoWndDragReserve = 20;

// Read from the settings at each call, so the next paint follows a changed colour. Without the
// application, its settings or a value it falls back to a dark grey.
COLORREF AnnoWndPanelColour() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const VXProperty* property =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark) : nullptr;
  return property && !property->IsNull() ? COLORREF(property->GetColor()) : COLORREF(0x2D2D2D);
}

// The light splitter of both panels: lighter still, with a frame, while hot.
void AnnoWndPaintStrip(CDC& dc, const CRect& strip, COLORREF base, bool hot) {
  if (!hot) {
    dc.FillSolidRect(&strip, CRKPaintManager::LightenColor(base, 25));
    return;
  }
  dc.FillSolidRect(&strip, CRKPaintManager::LightenColor(base, 32));
  // The frame comes after the fill, which would otherwise cover it: the light colour at top and
  // left, the dark one at bottom and right.
  dc.Draw3dRect(&strip, CRKPaintManager::LightenColor(base, 64), CRKPaintManager::DarkenColor(base, 16));
}

}  // namespace

// ---- the tracker

CTRAnno::CTRAnno(LPCRECT lpSrcRect, UINT nStyle) : CRectTracker(lpSrcRect, nStyle), m_rcStart(*lpSrcRect) {}

// Limits the tracker to the one handle that fits a strip moved up and down.
UINT CTRAnno::GetHandleMask() const { return kAnnoWndBottomHandle; }

// The base class moves the edges first; left and right are then put back to the starting
// rectangle, so the strip keeps its width and sideways movement has no effect.
void CTRAnno::AdjustRect(int nHandle, LPRECT lpRect) {
  CRectTracker::AdjustRect(nHandle, lpRect);
  lpRect->left = m_rcStart.left;
  lpRect->right = m_rcStart.right;
}

// ---- the child windows' base

BEGIN_MESSAGE_MAP(VXAnnoContainerBaseWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

UINT VXAnnoContainerBaseWnd::NotifyMessage() {
  // Windows returns the same number for the same string, so child and panel agree on it. The
  // static registers it once.
  static const UINT message = ::RegisterWindowMessageW(u"VXAnnoContainerBaseWndMsg");
  return message;
}

VXAnnoContainerBaseWnd::VXAnnoContainerBaseWnd(VXAnnoContainerWnd* pOwner, bool bHasSplitter)
    : m_bHasSplitter(bHasSplitter), m_pOwner(pOwner) {}

VXAnnoContainerBaseWnd::~VXAnnoContainerBaseWnd() {
  // The derived part is already gone here, so messages sent while the window is destroyed meet
  // this class's handlers. A derived class that needs its own must destroy the window in its own
  // destructor.
  if (m_hWnd) DestroyWindow();
}

// This slot and the two below do nothing by default, because the panel relays to each child
// without asking whether it is interested.
LRESULT VXAnnoContainerBaseWnd::OnContainerNotify(WPARAM, LPARAM) { return 0; }

void VXAnnoContainerBaseWnd::OnObjectChanged(VXAnnoObject*, DWORD, void*) {}

void VXAnnoContainerBaseWnd::OnAppEvent(const SAppEvent&) {}

// An empty rectangle means no splitter or no window yet; InSplitter tests for that.
CRect VXAnnoContainerBaseWnd::SplitterRect() const {
  if (!m_bHasSplitter || !m_hWnd) return CRect();
  CRect client;
  GetClientRect(&client);
  // In a client area 300 high, a strip of 5 would run from 295 to 300. The maximum keeps its top
  // inside a window lower than the strip.
  return CRect(client.left, std::max(client.top, client.bottom - m_nSplitterHeight), client.right, client.bottom);
}

bool VXAnnoContainerBaseWnd::InSplitter(CPoint point) const {
  CRect strip = SplitterRect();
  // Tested before inflating: an empty rectangle grown by 2 on each side would become a 4 by 4 area
  // at the origin and catch the pointer there.
  if (strip.IsRectEmpty()) return false;
  strip.InflateRect(kAnnoWndStripSlack, kAnnoWndStripSlack);
  return strip.PtInRect(point) != FALSE;
}

void VXAnnoContainerBaseWnd::SetHot(bool bHot) {
  // Called at each mouse move, so an unchanged state must not repaint.
  if (m_bSplitterHot == bHot) return;
  m_bSplitterHot = bHot;
  Invalidate(FALSE);
}

void VXAnnoContainerBaseWnd::OnPaint() {
  // Created even when nothing is drawn, because it validates the update region; without it Windows
  // would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!m_bHasSplitter) return;
  CRect client;
  GetClientRect(&client);
  const COLORREF base = AnnoWndPanelColour();
  // The whole client area is filled first and the strip drawn over it, as erasing is turned off
  // for these windows.
  dc.FillSolidRect(&client, base);
  AnnoWndPaintStrip(dc, SplitterRect(), base, m_bSplitterHot);
}

// With a splitter OnPaint covers the whole client area, so the background counts as erased and
// does not flicker.
BOOL VXAnnoContainerBaseWnd::OnEraseBkgnd(CDC*) { return m_bHasSplitter ? TRUE : FALSE; }

void VXAnnoContainerBaseWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (InSplitter(point)) {
    // A leave request is used up once it is delivered, so it is made again with each move on the
    // strip.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    SetHot(true);
  } else {
    SetHot(false);
  }
}

// Comes when the pointer leaves the window. Leaving the strip for the rest of the window is seen
// by OnMouseMove instead.
void VXAnnoContainerBaseWnd::OnMouseLeave() {
  m_bSplitterHot = false;
  Invalidate(FALSE);
}

BOOL VXAnnoContainerBaseWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // The message carries no position, so the pointer is asked for in screen coordinates and
  // converted, since InSplitter works in client coordinates.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  if (InSplitter(point)) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENS));
    // TRUE ends the handling, so the base class cannot replace the sizing cursor.
    return TRUE;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void VXAnnoContainerBaseWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  // DragSplitter runs the tracker's own message loop and returns when the drag is over.
  if (InSplitter(point)) DragSplitter(point);
}

// The window's bottom follows the strip; the panel decides what it keeps.
void VXAnnoContainerBaseWnd::DragSplitter(CPoint point) {
  const CRect strip = SplitterRect();
  CTRAnno tracker(&strip, CRectTracker::hatchedBorder);
  // FALSE means the drag was cancelled or left the rectangle as it was, and then no notice goes
  // out. Passing the parent lets the outline be drawn beyond this window, over its neighbours.
  if (!tracker.Track(this, point, FALSE, GetParent())) return;
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect proposed;
  GetWindowRect(&proposed);
  parent->ScreenToClient(&proposed);
  // The window's rectangle is now in the parent's coordinates, while the tracker counts from this
  // window's client top. With the window's top at 100 and the strip dropped at 250, the proposed
  // bottom is 350.
  proposed.bottom = proposed.top + tracker.m_rect.top;
  SNotify notice{this, proposed};
  // Sent, not posted: the notice lives on the stack and must be read before this call returns. The
  // panel has laid out its children by then.
  parent->SendMessage(NotifyMessage(), eNoticeSplitter, reinterpret_cast<LPARAM>(&notice));
  Invalidate(FALSE);
}

// ---- the panel

namespace {
// The message map below stores the address of the variable, not the number, so both registered
// messages need a variable that lives as long as the map.
const UINT kAnnoWndChildNotice = VXAnnoContainerBaseWnd::NotifyMessage();
const UINT kAnnoWndViewerNotice = VXAnnoContainerWnd::ContainerMessage();
}  // namespace

BEGIN_MESSAGE_MAP(VXAnnoContainerWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_REGISTERED_MESSAGE(kAnnoWndChildNotice, OnChildNotice)
ON_REGISTERED_MESSAGE(kAnnoWndViewerNotice, OnViewerContainerMessage)
ON_COMMAND(eCmdEnable, OnEnableCmd)
ON_UPDATE_COMMAND_UI(eCmdEnable, OnUpdateEnable)
ON_COMMAND(eCmdAddLayer, OnLayerAdd)
ON_COMMAND(eCmdRenameLayer, OnLayerRename)
ON_COMMAND(eCmdDeleteLayer, OnLayerDelete)
ON_COMMAND(eCmdUpLayer, OnLayerUp)
ON_COMMAND(eCmdDownLayer, OnLayerDown)
ON_COMMAND(eCmdLoad, OnLayerLoad)
ON_COMMAND(eCmdSave, OnLayerSave)
ON_UPDATE_COMMAND_UI(eCmdAddLayer, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(eCmdRenameLayer, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(eCmdDeleteLayer, OnUpdateDeleteLayer)
ON_UPDATE_COMMAND_UI(eCmdUpLayer, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(eCmdDownLayer, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(eCmdLoad, OnUpdateWritable)
ON_UPDATE_COMMAND_UI(eCmdSave, OnUpdateWritable)
END_MESSAGE_MAP()

UINT VXAnnoContainerWnd::ContainerMessage() { return CRKViewerWndContainer::NotifyMessage(); }

// The children receive this pointer while the panel is still being built, so their constructors
// may store it but must not call into the panel.
VXAnnoContainerWnd::VXAnnoContainerWnd()
    : VXAnnoContainerWnd(Children{std::make_unique<VXAnnoContainerLayerWnd>(this),
                                  std::make_unique<VXAnnoContainerPropertyWnd>(this),
                                  std::make_unique<VXAnnoContainerGalleryWnd>(this)}) {}

VXAnnoContainerWnd::VXAnnoContainerWnd(Children children)
    : m_owned(std::move(children)), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // A plain view of the owned children in the same order: layer, property, gallery. The eChild
  // indexes and the id list in CreateChildren depend on that order.
  for (size_t i = 0; i < m_owned.size(); ++i) m_children[i] = m_owned[i].get();
}

VXAnnoContainerWnd::~VXAnnoContainerWnd() {
  // The children go first: their windows are this window's children.
  for (auto& child : m_owned) child.reset();
  m_pHotKeys.reset();
  if (m_hWnd) DestroyWindow();
}

int VXAnnoContainerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // A -1 from the base class is passed on and makes the creation of the window fail.
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  // Must come before CreateToolBar, which asks for the command bars and gives up without them.
  CreateCommandBars();
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    // Without a store the heights keep the values the members already have; a key not yet stored
    // gives the default.
    m_nLayerHeight = store->GetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, kKeyLayerHeight), kDefaultLayerHeight);
    m_nPropertyHeight =
        store->GetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, kKeyPropertyHeight), kDefaultPropertyHeight);
  }
  m_pHotKeys->LoadAccelFromMenu(kToolBarMenu, false);
  CreateToolBar();
  CreateChildren();
  // Follows the tool bar and the children: the bar takes its room first, and the children were
  // created with an empty rectangle that gets its size here.
  RecalcLayout();
  // Repeated now because Enable skips children without a window, so an earlier call could not
  // reach them.
  Enable(m_bEnabled);
  return 0;
}

void VXAnnoContainerWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  // Without a bar the panel is still created, just with no tool bar.
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(kAnnoWndToolBarDocking);
}

void VXAnnoContainerWnd::CreateChildren() {
  // In the order of m_children. OnSplitterNotice recognises its sender by these ids. A child that
  // already has a window is passed over.
  const UINT ids[] = {kLayerWndId, kPropertyWndId, kGalleryWndId};
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i] && !m_children[i]->m_hWnd)
      m_children[i]->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, ids[i]);
}

CRect VXAnnoContainerWnd::RemainingRect() {
  CRect rest;
  GetClientRect(&rest);
  // The first call docks the bars at their places; the second moves nothing and reports the room
  // they leave.
  RepositionBars(0, 0xFFFF, 0, reposDefault);
  RepositionBars(0, 0xFFFF, 0, reposQuery, &rest);
  return rest;
}

void VXAnnoContainerWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // A minimised or empty panel must not reach the limits below: they would cut the layer height
  // down to 1, and SaveSettings would store that.
  if (IsIconic() || client.IsRectEmpty()) return;
  const CRect rest = RemainingRect();
  int top = rest.top;
  if (CWnd* layer = m_children[eChildLayer]; layer && layer->m_hWnd) {
    // With 600 of room the layer window gets at most 400; with 150 the difference is negative and
    // the limit becomes 1. The cut height stays in the member.
    m_nLayerHeight = std::min(m_nLayerHeight, std::max(rest.Height() - kAnnoWndLayerReserve, 1));
    layer->MoveWindow(0, top, rest.Width(), m_nLayerHeight);
    top += m_nLayerHeight;
  }
  if (CWnd* property = m_children[eChildProperty]; property && property->m_hWnd) {
    // A property window that would reach into the reserve falls back to its default height and is
    // not merely shortened: with the bottom at 600, top 300 and height 250 end at 550, beyond 500.
    if (top + m_nPropertyHeight > rest.bottom - kAnnoWndPropertyReserve) m_nPropertyHeight = kDefaultPropertyHeight;
    property->MoveWindow(0, top, rest.Width(), m_nPropertyHeight);
    top += m_nPropertyHeight;
  }
  if (CWnd* gallery = m_children[eChildGallery]; gallery && gallery->m_hWnd) {
    // The gallery takes what is left, but not less than 50. With client area and bottom at 600, a
    // top of 450 gives 150 in height; a top of 580 moves the window up to 550 with a height of 50.
    const int y = std::min(top, int(rest.bottom) - kAnnoWndMinHeight);
    gallery->MoveWindow(0, y, rest.Width(), std::max(client.Height() - top, kAnnoWndMinHeight));
  }
}

void VXAnnoContainerWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void VXAnnoContainerWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  // The panel has no use for the focus itself; in the layer window it also makes OnCmdMsg ask that
  // child first.
  if (CWnd* layer = m_children[eChildLayer]; layer && layer->m_hWnd) layer->SetFocus();
}

// Draws nothing, but the paint object has to exist to validate the update region.
void VXAnnoContainerWnd::OnPaint() { CPaintDC dc(this); }

BOOL VXAnnoContainerWnd::PreTranslateMessage(MSG* pMsg) {
  // Hot keys are tried before the base class sees the message; a translated key ends here.
  if (m_pHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr))
    return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

BOOL VXAnnoContainerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A command goes first to the child that holds the focus, itself or through a window inside it
  // such as a grid's editor. IsChild is false for the window itself, hence the separate
  // comparison. What the child does not handle goes on to the panel.
  const HWND focus = ::GetFocus();
  for (VXAnnoContainerBaseWnd* child : m_children) {
    const HWND own = child ? child->m_hWnd : nullptr;
    if (own && focus && (focus == own || ::IsChild(own, focus)) && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
      return TRUE;
  }
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- relays

void VXAnnoContainerWnd::SetContainer(VXAnnoContainer* pContainer, const CString& strActiveLayerId) {
  // Set before the children are told, so that a child asking the panel during its slot finds the
  // new container.
  m_pContainer = pContainer;
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnContainerChanged();
  // Selected after the children have heard of the new container; an empty id leaves the active
  // layer as it is.
  if (!strActiveLayerId.IsEmpty()) SelectLayer(strActiveLayerId);
  // A new container takes over the panel's enabled state, so annotations stay hidden while the
  // panel is off.
  if (m_pContainer) m_pContainer->SetVisible(m_bEnabled);
  if (m_hWnd) Invalidate(FALSE);
}

void VXAnnoContainerWnd::OnActiveLayerChanged() {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnActiveLayerChanged();
}

void VXAnnoContainerWnd::OnObjectSelected(VXAnnoObject* pObject) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectSelected(pObject);
}

void VXAnnoContainerWnd::OnObjectFocused(VXAnnoObject* pObject) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectFocused(pObject);
}

void VXAnnoContainerWnd::OnObjectMoved(VXAnnoObject* pObject) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectMoved(pObject);
}

void VXAnnoContainerWnd::OnObjectResized(VXAnnoObject* pObject) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectResized(pObject);
}

void VXAnnoContainerWnd::OnObjectRotated(VXAnnoObject* pObject) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectRotated(pObject);
}

// The sender is among the receivers; pSender lets a window recognise its own change and ignore it.
void VXAnnoContainerWnd::OnObjectChanged(VXAnnoObject* pObject, DWORD dwFlags, void* pSender) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnObjectChanged(pObject, dwFlags, pSender);
}

void VXAnnoContainerWnd::OnUserObjectAdded() { m_children[eChildGallery]->ReloadUserGallery(); }

void VXAnnoContainerWnd::OnUserObjectRemoved() { OnUserObjectAdded(); }

void VXAnnoContainerWnd::EditObjectTag(VXAnnoObject* pObject) { m_children[eChildProperty]->EditObjectTag(pObject); }

void VXAnnoContainerWnd::ApplyColors() {
  for (VXAnnoContainerBaseWnd* child : m_children) child->ApplyColors();
}

void VXAnnoContainerWnd::Enable(bool bEnabled) {
  // Remembered even before there are windows or a container: OnCreate and SetContainer apply it
  // later.
  m_bEnabled = bEnabled;
  for (VXAnnoContainerBaseWnd* child : m_children)
    if (child->m_hWnd) child->EnableWindow(bEnabled ? TRUE : FALSE);
  if (m_pContainer) m_pContainer->SetVisible(bEnabled);
  if (m_hWnd) Invalidate(FALSE);
}

void VXAnnoContainerWnd::OnAppEvent(const SAppEvent& event) {
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnAppEvent(event);
}

void VXAnnoContainerWnd::SaveSettings() {
  // The children save their own settings; the panel adds the two heights as last laid out, under
  // the keys OnCreate reads.
  for (VXAnnoContainerBaseWnd* child : m_children) child->SaveSettings();
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    store->SetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, kKeyLayerHeight), m_nLayerHeight);
    store->SetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, kKeyPropertyHeight), m_nPropertyHeight);
  }
}

// ---- notices

LRESULT VXAnnoContainerWnd::OnChildNotice(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case VXAnnoContainerBaseWnd::eNoticeSplitter:
      // The record belongs to the sending child and is valid only during this call, so nothing may
      // keep its address.
      if (lParam) OnSplitterNotice(*reinterpret_cast<const VXAnnoContainerBaseWnd::SNotify*>(lParam));
      break;
    case VXAnnoContainerBaseWnd::eNoticeVisibility:
      RepaintImageWnd();
      break;
    case VXAnnoContainerBaseWnd::eNoticeActiveLayer:
      // A child reported the new active layer; the relay brings it to all children, the reporting
      // one included.
      OnActiveLayerChanged();
      RepaintImageWnd();
      break;
    case VXAnnoContainerBaseWnd::eNoticeLayerList:
      // The layer window refills its list keeping its selection.
      if (auto* layers = dynamic_cast<VXAnnoContainerLayerWnd*>(m_children[eChildLayer]))
        layers->FillList(VXAnnoContainerLayerWnd::eKeepSelection);
      else
        m_children[eChildLayer]->OnContainerChanged();
      RepaintImageWnd();
      break;
    default:
      break;
  }
  return 0;
}

void VXAnnoContainerWnd::OnSplitterNotice(const VXAnnoContainerBaseWnd::SNotify& notice) {
  const CRect rest = RemainingRect();
  // Just the height of the proposed rectangle counts, because RecalcLayout sets the position: 100
  // to 350 gives 250.
  const int proposed = CRect(notice.rect).Height();
  // With 600 of room, 30 becomes 50 and 700 becomes 580. When the room is under 70 the upper limit
  // wins: 60 gives 40.
  const int height = std::min(std::max(proposed, kAnnoWndMinHeight), rest.Height() - kAnnoWndDragReserve);
  // A sender without a window gets 0, and like the gallery it matches neither id below, so the
  // layout stays.
  const UINT id = notice.pSender && notice.pSender->m_hWnd ? UINT(notice.pSender->GetDlgCtrlID()) : 0;
  if (id == kLayerWndId)
    m_nLayerHeight = height;
  else if (id == kPropertyWndId)
    m_nPropertyHeight = height;
  else
    return;
  // The layout applies its own limits to the new height: a layer height of 580 in 600 of room is
  // cut to 400.
  RecalcLayout();
}

LRESULT VXAnnoContainerWnd::OnViewerContainerMessage(WPARAM wParam, LPARAM lParam) {
  // Each child gets the viewer's message unchanged, and what the children return is not used.
  for (VXAnnoContainerBaseWnd* child : m_children) child->OnContainerNotify(wParam, lParam);
  return 0;
}

void VXAnnoContainerWnd::RepaintImageWnd() {
  if (!m_pContainer) return;
  // The container may have no image window, or one not yet created; then there is nothing to
  // repaint.
  if (CWnd* image = m_pContainer->Wnd(); image && image->GetSafeHwnd()) image->Invalidate(FALSE);
}
