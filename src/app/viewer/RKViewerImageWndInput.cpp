// CRKViewerImageWnd: the mouse, keys, timers, the idle pointer, focus, the
// pre-translation of messages (hot keys, annotations, gadgets), the tips of
// annotation objects and the context menus.
#include <algorithm>

#include "annotations/VXAnnoLayer.h"
#include "base/VXFileAssociation.h"
#include "base/VXXML.h"
#include "gui/VXGUIWndHelper.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKContextMenus.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerTagEditor.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolTip.h"
#include "win32/Sync.h"

namespace {

// At most this many labels in the label sub-menu.
constexpr UINT kImageInputMaxLabels = 20;

// The high bit of GetKeyState marks a pressed key and makes the value negative. The state belongs
// to the message being handled, not to the keyboard at this instant.
bool ImageInputKeyDown(int key) { return GetKeyState(key) < 0; }

// Null when the application is of another class; the callers test for it.
CMainFrame* ImageInputFrame() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetMainFrame() : nullptr;
}

}  // namespace

// ---- annotations under the pointer

bool CRKViewerImageWnd::IsTrackingAnnotation() { return m_annotations->IsTracking(); }

// Null without an active layer, and also when nothing in the layer has the focus.
VXAnnoObject* CRKViewerImageWnd::FocusedAnnotation() const {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  return layer ? layer->GetFocusedObject() : nullptr;
}

CString CRKViewerImageWnd::ToolTipMarkup(const CString& tag, const CString& description) {
  // The empty result is what OnToolHitTest takes as "no tip"; an empty wrapper would show a blank
  // one.
  if (tag.IsEmpty() && description.IsEmpty()) return CString();
  // Both come from files' metadata, from anywhere: escaped, they show as
  // their text and cannot change the tip's markup.
  CString body = VXXML::EscapeString(tag);
  if (!tag.IsEmpty() && !description.IsEmpty()) body += u"<LineBreak/>";
  body += VXXML::EscapeString(description);
  return u"<TextBlock TextWrapping='Wrap'>" + body + u"</TextBlock>";
}

// Finds the annotation under the pointer and describes its tip; -1 tells MFC that there is no tool
// at this point. The search runs in image units, the rectangle handed back is in window pixels.
INT_PTR CRKViewerImageWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) return -1;
  // A maximum width lets the tip run over several lines.
  const_cast<CRKThumbTip&>(m_toolTip).SetMaxTipWidth(300);
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  if (!layer) return -1;
  const VXAnnoContainer::SProperties& view = m_annotations->Properties();
  const float zoom = GetZoom() > 0 ? GetZoom() : 1.0f;
  VXAnnoObject::EHitTarget target{};
  // The window point is divided by the zoom and moved by the view's origin: at zoom 2 with origin
  // 50, pixel 100 is image position 100.
  VXAnnoObject* object =
      layer->GetObjectFromPoint(Gdiplus::PointF(point.x / zoom + view.Origin.X, point.y / zoom + view.Origin.Y), target);
  if (!object) return -1;
  const CString text = ToolTipMarkup(object->GetTag(), object->GetDescription());
  if (text.IsEmpty()) return -1;
  const Gdiplus::RectF box = object->GetAbsoluteBoundingRect();
  // The reverse of the conversion above: subtract the origin, then scale. Image position 100 with
  // origin 50 and zoom 2 returns to pixel 100.
  const CRect tool(int((box.X - view.Origin.X) * zoom), int((box.Y - view.Origin.Y) * zoom),
                   int((box.X + box.Width - view.Origin.X) * zoom), int((box.Y + box.Height - view.Origin.Y) * zoom));
  // The object's address serves as the tool's id, so passing from one annotation to its neighbour
  // counts as a new tool and changes the tip.
  const INT_PTR hit = reinterpret_cast<INT_PTR>(object);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, tool, hit, text);
  return hit;
}

// ---- mouse

void CRKViewerImageWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // While an annotation is being dragged or drawn the mouse belongs to it; the image must not
  // start a pan or take the click as well. OnMouseMove and OnRButtonDown hold to the same rule.
  if (IsTrackingAnnotation()) return;
  // A click on the image cancels tag editing that is still open, before this window takes the
  // focus.
  CloseTagEditor(true);
  SetFocus();
  CRKDXWnd::OnLButtonDown(nFlags, point);
}

void CRKViewerImageWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (IsTrackingAnnotation()) return;
  // OnSetCursor and the idle timer both measure from this moment, and it is stored before the base
  // class handles the move.
  m_lastMouseMove = GetTickCount64();
  CRKDXWnd::OnMouseMove(nFlags, point);
  // Setting a timer whose id already runs restarts its interval and adds no second one. m_fading
  // tells OnLButtonUp that the opacity has to be restored.
  if (IsDragging() || GetTemporaryActualSize()) {
    m_fading = true;
    ::SetTimer(m_hWnd, eTimerFade, kFadeMs, nullptr);
  }
  if (IsDragging() && IsLinking()) NotifyLinked(eLinkScroll);
}

void CRKViewerImageWnd::BeginDrag() {
  CRKDXWnd::BeginDrag();
  // If the button is already up, nothing below may run, since the steps that undo it hang on the
  // button's release.
  if (!ImageInputKeyDown(VK_LBUTTON)) return;
  ClearMessage();
  if (ViewerBool(CRKViewerWnd::CProperties::eMaximizeOnHold, false)) {
    LayoutGadgets();
    // Lasts until OnLButtonUp makes the opposite call under the same option.
    if (GetTemporaryActualSize() && m_viewer) m_viewer->MaximizeImageWnd(this, true);
  }
  SyncAnnotationView();
  if (IsDragging()) NotifyLinked(eLinkDragStart);
  Invalidate(FALSE);
  const float zoom = GetZoom() > 0 ? GetZoom() : 1.0f;
  // The centre of the zoomed image in window pixels: origin 10, width 800 and zoom 0.5 give 10 +
  // 200 = 210.
  const CPoint middle(int(GetOrigin().x + GetDrawSize().width * zoom / 2),
                      int(GetOrigin().y + GetDrawSize().height * zoom / 2));
  ShowInfoPopup(u"VXR_INFOPOPUP_PREVIEW_CTRLPAN", u"VXR_INFOPOPUP_VIEWER_CTRLPAN", middle);
}

void CRKViewerImageWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  // Both states are read first, because the base class ends them while it handles the release.
  const bool wasActualSize = GetTemporaryActualSize(), wasDragging = IsDragging();
  CRKDXWnd::OnLButtonUp(nFlags, point);
  ::KillTimer(m_hWnd, eTimerFade);
  if (m_fading) {
    // Back to full at once, however far the fade had come; the repaint makes it visible.
    m_gadgetOpacity = 255;
    m_fading = false;
    Invalidate(FALSE);
  }
  if (wasActualSize && m_viewer && ViewerBool(CRKViewerWnd::CProperties::eMaximizeOnHold, false))
    m_viewer->MaximizeImageWnd(this, false);
  if (wasDragging) NotifyLinked(eLinkDragEnd);
}

void CRKViewerImageWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  if (IsTrackingAnnotation()) return;
  CRKDXWnd::OnRButtonDown(nFlags, point);
}

// The tag editing ends when the focus leaves the window and what lies in
// it; the focus stays where the user put it.
void CRKViewerImageWnd::OnKillFocus(CWnd* pNewWnd) {
  CRKDXWnd::OnKillFocus(pNewWnd);
  // Windows gives no window when the focus goes to another program; a null handle then takes part
  // in the test below.
  const HWND to = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
  if (m_tagEditorActive && !VXGUIWndHelper::HasFocusRecurse(m_hWnd, to)) {
    // Without a commit, and without taking the focus back.
    if (m_tagEditor && m_tagEditor->GetSafeHwnd()) m_tagEditor->DestroyWindow();
    m_editedObject = nullptr;
    m_tagEditorActive = false;
  }
}

// ---- the idle pointer

bool CRKViewerImageWnd::IsPointerOverWindow() const {
  POINT cursor{};
  if (!::GetCursorPos(&cursor)) return false;
  // WindowFromPoint names the topmost window at that place, so a child window or another program's
  // window over the image counts as not being over this one.
  return ::WindowFromPoint(cursor) == m_hWnd;
}

void CRKViewerImageWnd::HideIdlePointer() {
  // Only a pointer over this window: another window's pointer is not ours to hide.
  if (IsPointerOverWindow()) ::SetCursor(nullptr);
}

// Annotations choose the pointer first. After a recent move, or during a drag, the normal pointer
// shows; otherwise there is none. TRUE in each case stops further handling, which could set a
// pointer again.
BOOL CRKViewerImageWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_annotations->OnSetCursor(nHitTest, message)) return TRUE;
  // The counterpart of the test in OnTimer: at exactly kIdlePointerMs the pointer still shows, one
  // millisecond later both sides treat it as idle.
  if (IsDragging() || GetTickCount64() - m_lastMouseMove <= kIdlePointerMs) {
    if (CRKDXWnd::OnSetCursor(pWnd, nHitTest, message)) return TRUE;
    // A window class without a cursor leaves none: the pointer comes back as the arrow.
    if (!::GetCursor()) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
  }
  ::SetCursor(nullptr);
  return TRUE;
}

// ---- keys

BOOL CRKViewerImageWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  // The flags of the message carry Ctrl and Shift but not Alt, so Alt can be learned only from the
  // key state.
  const bool ctrl = (nFlags & MK_CONTROL) || ImageInputKeyDown(VK_CONTROL);
  const bool shiftOrAlt = (nFlags & MK_SHIFT) || ImageInputKeyDown(VK_SHIFT) || ImageInputKeyDown(VK_MENU);
  // Ctrl alone goes to the image's own wheel handling, as does every turn when there is no viewer.
  // The rest takes the default path of CWnd, which passes the wheel on to the parent window.
  if (!m_viewer || (ctrl && !shiftOrAlt)) return CRKDXWnd::OnMouseWheel(nFlags, zDelta, pt);
  return CWnd::OnMouseWheel(nFlags, zDelta, pt);
}

void CRKViewerImageWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  ClearMessage();
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  // Tab walks through the annotations, backwards with Shift, and goes no further. With Ctrl, or
  // without a layer, it stays an ordinary key.
  if (nChar == VK_TAB && !ImageInputKeyDown(VK_CONTROL) && layer) {
    layer->FocusNext(!ImageInputKeyDown(VK_SHIFT));
    Invalidate(FALSE);
    return;
  }
  CRKDXWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Offers a message in a fixed order: tip, hot keys, base class, annotations, gadgets. An open tag
// editor shuts out the hot keys, the annotations and the gadgets, so that typing reaches the edit.
BOOL CRKViewerImageWnd::PreTranslateMessage(MSG* pMsg) {
  m_toolTip.FilterToolTipMessage(this, pMsg);
  const UINT message = pMsg->message;
  const bool key = message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSKEYDOWN || message == WM_SYSCHAR;
  // The hot keys count here only while an annotation is selected and the focus is in this window
  // or below it.
  if (!m_tagEditorActive && key && VXGUIWndHelper::HasFocusRecurse(this) && m_annotations->HasSelection()) {
    const CWnd* target = m_viewer && m_viewer->GetSafeHwnd() ? static_cast<const CWnd*>(m_viewer) : this;
    if (m_hotKeys->TranslateAcceleratorW(target, pMsg, false, false, nullptr)) return TRUE;
  }
  const BOOL base = CRKDXWnd::PreTranslateMessage(pMsg);
  if (m_tagEditorActive) return base;
  // FALSE lets the message go on to the window, where the mouse handlers test IsTrackingAnnotation
  // themselves. The gadgets are not asked about it.
  if (m_annotations->RelayEvent(pMsg)) return FALSE;
  // During a drag the gadgets get no messages, so a pan that crosses one is not interrupted. The
  // first gadget to answer ends the search, and the message is not dispatched.
  if (!IsDragging() && m_gadgetsShown)
    for (const auto& gadget : m_gadgets)
      if (gadget->OnMessage(pMsg)) return TRUE;
  return base;
}

LRESULT CRKViewerImageWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  for (const auto& gadget : m_gadgets) gadget->OnIdleUpdate(wParam, lParam);
  return 0;
}

// ---- timers

void CRKViewerImageWnd::OnTimer(UINT_PTR nIDEvent) {
  CRKDXWnd::OnTimer(nIDEvent);
  switch (nIDEvent) {
    case eTimerFade:
      // Calculated as int and held at 0: with 5 left and a step of 10, a BYTE would wrap round to
      // 251 and the gadgets would flash up again.
      m_gadgetOpacity = BYTE(std::max(0, int(m_gadgetOpacity) - int(kFadeStep)));
      if (m_gadgetOpacity > 0)
        Invalidate(FALSE);
      else
        ::KillTimer(m_hWnd, eTimerFade);
      break;
    // A Windows timer repeats until it is killed. This one and the collections, tag info and tag
    // editor timers stop themselves before they work, so each runs once per start.
    case eTimerGadgets:
      ::KillTimer(m_hWnd, eTimerGadgets);
      UpdateGadgets();
      break;
    case eTimerMessage:
      if (!m_message.IsEmpty()) ClearMessage();
      break;
    case eTimerCollections:
      ::KillTimer(m_hWnd, eTimerCollections);
      // The gadget may have been removed since the timer was set, so it is looked up now.
      if (CRKViewerGadget* collections = FindGadget(CRKViewerGadget::eCollections)) collections->Update();
      break;
    case eTimerEditTagInfo: {
      ::KillTimer(m_hWnd, eTimerEditTagInfo);
      CRect client;
      GetClientRect(&client);
      ShowInfoPopup(u"VXR_INFOPOPUP_VIEWER_EDITTAGINFO", u"VXR_INFOPOPUP_VIEWER_EDITTAGINFO", client.CenterPoint());
      break;
    }
    case eTimerIdlePointer:
      // The pointer is in use during a drag or an annotation's tracking, even if the hand rests
      // for a while.
      if (IsDragging() || IsTrackingAnnotation()) break;
      if (GetTickCount64() - m_lastMouseMove > kIdlePointerMs) HideIdlePointer();
      break;
    case eTimerTagEditor: {
      ::KillTimer(m_hWnd, eTimerTagEditor);
      // The focus is read when the timer fires, so the editor opens for the annotation focused
      // now, and only if that is a face region.
      VXAnnoObject* focused = FocusedAnnotation();
      if (CRKViewerAnnoContainer::IsFaceRegion(focused)) OpenTagEditor(focused);
      break;
    }
    default: break;
  }
}

// Takes the point in client pixels and converts it to screen pixels for the popup. Without a main
// frame, a popup manager or a window it does nothing.
void CRKViewerImageWnd::ShowInfoPopup(LPCWSTR textId, LPCWSTR key, CPoint client) {
  CMainFrame* frame = ImageInputFrame();
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (!popups || !m_hWnd) return;
  POINT screen{client.x, client.y};
  ::ClientToScreen(m_hWnd, &screen);
  popups->ShowPopupId(CPoint(screen.x, screen.y), textId, CString(key), true, true, 0);
}

// ---- context menus

BOOL CRKViewerImageWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CRKDXWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The viewer asks its image windows first and answers its own itself
  // while it does, so this comes back no further.
  return !pHandlerInfo && m_viewer && m_viewer->GetSafeHwnd() && m_viewer->OnCmdMsg(nID, nCode, pExtra, nullptr);
}

void CRKViewerImageWnd::OnContextMenu(CWnd*, CPoint point) {
  SetFocus();
  // Windows sends -1, -1 when the menu was called from the keyboard; the menu then opens at the
  // pointer.
  if (point.x == -1 && point.y == -1) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    point = CPoint(cursor.x, cursor.y);
  }
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  // An annotation with the focus has its own menu, wherever on the image the click fell.
  if (FocusedAnnotation()) {
    CMainFrame* frame = ImageInputFrame();
    resources->TrackPopupMenu(kMenuAnnoObject, point.x, point.y, frame ? frame->GetCommandBars() : nullptr, 0);
    return;
  }
  ShowViewerMenu(point);
}

// Fills the caller's menu and returns false only if the menu itself cannot be made or loaded.
// Labels and the program name are additions: without them the menu keeps its plain entries and the
// result is still true.
bool CRKViewerImageWnd::BuildViewerMenu(CMenu& menu) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !menu.CreatePopupMenu() || !resources->GetMenu(kMenuViewer, menu)) return false;
  // The sub-menu is found by its first command and not by position, so entries can be added to the
  // menu resource without touching this.
  if (CMenu* labels = RKMenuSubMenuStartingWith(menu, eCmdLabelNone)) RKMenuAppendLabels(*labels, kImageInputMaxLabels);
  const CString extension = RKMenuFileExtension(GetCurrentId());
  VXFileAssociation::SInfo info;
  if (!extension.IsEmpty() && VXFileAssociation().GetFileAssoc(extension, info) && !info.m_strProgramName.IsEmpty())
    if (const CString text = RKMenuCommandTextNamed(eCmdOpenNamed, info.m_strProgramName); !text.IsEmpty())
      RKMenuSetItemText(menu, eCmdOpen, text);
  return true;
}

void CRKViewerImageWnd::ShowViewerMenu(CPoint screen) {
  CMenu menu;
  if (!BuildViewerMenu(menu)) return;
  UINT flags = TPM_RIGHTBUTTON;
  // Follows the system setting for right-aligned menus, as on a computer set up for left-handed
  // use.
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  CMainFrame* frame = ImageInputFrame();
  // The commands come back to this window.
  CXTPCommandBars::TrackPopupMenu(&menu, flags, screen.x, screen.y, AfxGetMainWnd(), nullptr, this,
                                  frame ? frame->GetCommandBars() : nullptr);
}
