// The state icon row of the metadata panel (see RKControlIconsWnd.h).
#include "src/app/mdpanel/RKControlIconsWnd.h"

#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"

namespace {

// The gap lies between neighbouring cells, the margin before the first cell and above the row.
constexpr int kIconsWndCellGap = 4, kIconsWndMargin = 2;

// The commands whose texts name the icons.
constexpr UINT kIconsWndCmdReadOnly = 45506, kIconsWndCmdFlagOn = 45623, kIconsWndCmdFlagOff = 45624,
               kIconsWndCmdFlagNone = 45625, kIconsWndCmdDotRed = 45628, kIconsWndCmdDotGreen = 45629,
               kIconsWndCmdDotBlue = 45630, kIconsWndCmdDotNone = 45631, kIconsWndCmdBookmark = 45618,
               kIconsWndCmdPinRed = 45633, kIconsWndCmdPinGreen = 45634, kIconsWndCmdPinBlue = 45635;

// Without the application object or its settings the small strip is used, as it is for a size of
// exactly 16.
bool IconsWndLargeIcons() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings && settings->GetIconSize() > 16;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlIconsWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CRKControlIconsWnd::CRKControlIconsWnd(CWnd* pNotifyWnd, bool bReadOnlyIcon)
    : m_pNotifyWnd(pNotifyWnd), m_crBack(::GetSysColor(COLOR_WINDOW)) {
  // The strip is chosen once, when the row is made; a later change of the icon size does not reach
  // an existing row.
  const LONG strip = IconsWndLargeIcons() ? kStripLarge : kStripSmall;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetBitmap(strip, m_pStrip) && m_pStrip && m_pStrip->HasImage()) {
    int width = 0;
    // Without a usable item width the strip's height stands in, which takes the items to be
    // square.
    if (!resources->GetBitmapItemWidth(strip, width) || width <= 0) width = m_pStrip->Height();
    m_nItemWidth = std::max(16, width);
    m_nStripHeight = m_pStrip->Height();
  } else {
    // With no strip the row still lays out and answers clicks, but DrawIcon draws nothing.
    m_pStrip = nullptr;
  }
  // Icons of one cycle share a cell, so the number moves on only after the last of them. With the
  // read-only icon it has cell 0, the flags 1, the dots 2, the bookmark 3 and the pins 4 to 6. In
  // each cycle only the none icon starts visible.
  int cell = 0;
  if (bReadOnlyIcon) AddIcon(cell++, kIconsWndCmdReadOnly, eImageReadOnly, -1, false, 0);
  AddIcon(cell, kIconsWndCmdFlagOn, eImageFlagOn, eImageFlagOff, false, eIconHidden);
  AddIcon(cell, kIconsWndCmdFlagOff, eImageFlagOff, eImageFlagNone, false, eIconHidden);
  AddIcon(cell++, kIconsWndCmdFlagNone, eImageFlagNone, eImageFlagOn, true, 0);
  AddIcon(cell, kIconsWndCmdDotRed, eImageDotRed, eImageDotGreen, false, eIconHidden);
  AddIcon(cell, kIconsWndCmdDotGreen, eImageDotGreen, eImageDotBlue, false, eIconHidden);
  AddIcon(cell, kIconsWndCmdDotBlue, eImageDotBlue, eImageDotNone, false, eIconHidden);
  AddIcon(cell++, kIconsWndCmdDotNone, eImageDotNone, eImageDotRed, true, 0);
  AddIcon(cell++, kIconsWndCmdBookmark, eImageBookmark, -1, false, 0);
  AddIcon(cell++, kIconsWndCmdPinRed, eImagePinRed, -1, false, 0);
  AddIcon(cell++, kIconsWndCmdPinGreen, eImagePinGreen, -1, false, 0);
  AddIcon(cell, kIconsWndCmdPinBlue, eImagePinBlue, -1, false, 0);
  m_pToolTipContext = std::make_unique<CXTPToolTipContext>();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr)
    settings->InitToolTipContext(m_pToolTipContext.get(), false);
}

CRKControlIconsWnd::~CRKControlIconsWnd() = default;

UINT CRKControlIconsWnd::NotifyMessage() {
  // Windows gives the same number for the same text throughout a session, so it is registered once
  // and kept. It is not a compile-time constant and cannot be a case label.
  static const UINT message = RegisterWindowMessageW(u"CRKControlIconsWndMsg");
  return message;
}

// Needs m_nItemWidth to be final. With a width of 16, cell 2 starts at 2 + 2 * (16 + 4) = 42 and
// ends at 58.
void CRKControlIconsWnd::AddIcon(int nCell, UINT nCommand, int nImage, int nNext, bool bOffIcon, DWORD nFlags) {
  SIcon icon;
  icon.nCommand = nCommand;
  const int x = kIconsWndMargin + nCell * (m_nItemWidth + kIconsWndCellGap);
  icon.rect = CRect(x, kIconsWndMargin, x + m_nItemWidth, kIconsWndMargin + m_nItemWidth);
  icon.nFlags = nFlags;
  icon.nImage = nImage;
  icon.nNext = nNext;
  icon.bOffIcon = bOffIcon;
  // Adding an entry can move the others, so pointers and indices into the list are taken only
  // after the constructor has filled it.
  m_icons.push_back(icon);
}

// ---- the entries

CRKControlIconsWnd::SIcon* CRKControlIconsWnd::FindIcon(int nImage) {
  for (SIcon& icon : m_icons)
    if (icon.nImage == nImage) return &icon;
  return nullptr;
}

const CRKControlIconsWnd::SIcon* CRKControlIconsWnd::FindIcon(int nImage) const {
  return const_cast<CRKControlIconsWnd*>(this)->FindIcon(nImage);
}

bool CRKControlIconsWnd::IsOn(int nImage) const {
  const SIcon* icon = FindIcon(nImage);
  return icon && (icon->nFlags & eIconOn);
}

bool CRKControlIconsWnd::IsChanged(int nImage) const {
  const SIcon* icon = FindIcon(nImage);
  return icon && (icon->nFlags & eIconChanged);
}

// Flags are removed before others are added, so one named in both ends up set. An unknown image is
// ignored.
void CRKControlIconsWnd::ModifyIcon(int nImage, DWORD nRemove, DWORD nAdd) {
  if (SIcon* icon = FindIcon(nImage)) icon->nFlags = (icon->nFlags & ~nRemove) | nAdd;
}

// A single icon (nNext below 0) just toggles. In a cycle the icon hides and its successor appears:
// green leads to blue switched on, blue to the none icon, which is shown but not on. The mark goes
// to the icon returned, and null means the successor was not found.
CRKControlIconsWnd::SIcon* CRKControlIconsWnd::Change(SIcon& icon, bool bMark) {
  SIcon* changed = &icon;
  if (icon.nNext < 0) {
    icon.nFlags ^= eIconOn;
  } else {
    icon.nFlags = (icon.nFlags & ~eIconOn) | eIconHidden;
    changed = FindIcon(icon.nNext);
    if (!changed) return nullptr;
    changed->nFlags &= ~eIconHidden;
    if (!changed->bOffIcon) changed->nFlags |= eIconOn;
  }
  if (bMark)
    changed->nFlags |= eIconChanged;
  else
    changed->nFlags &= ~eIconChanged;
  return changed;
}

CSize CRKControlIconsWnd::GetIdealSize() const {
  return CSize(static_cast<int>(m_icons.size()) * (m_nItemWidth + kIconsWndCellGap) + kIconsWndCellGap,
               m_nStripHeight + 12);
}

CRKControlIconsWnd::SIcon* CRKControlIconsWnd::HitTest(CPoint point) {
  if (!GetSafeHwnd()) return nullptr;
  CRect client;
  GetClientRect(&client);
  // A border of 4 along the window's edge does not react, even where a cell reaches into it.
  client.DeflateRect(4, 4);
  if (!client.PtInRect(point)) return nullptr;
  for (SIcon& icon : m_icons) {
    // Hidden icons must be skipped, since they lie on the same rectangle as the visible one of
    // their cycle.
    if (icon.nFlags & eIconHidden) continue;
    CRect cell = icon.rect;
    cell.OffsetRect(1, 1);
    if (cell.PtInRect(point)) return &icon;
  }
  return nullptr;
}

// ---- tool tips

bool CRKControlIconsWnd::GetToolTipAt(CPoint point, CRect& rect, CString& strText) {
  const SIcon* icon = HitTest(point);
  CRKResManager* resources = CRKResManager::Instance();
  if (!icon || !resources || !resources->GetCommandDisplayText(static_cast<LONG>(icon->nCommand), strText, false) ||
      strText.IsEmpty())
    return false;
  rect = icon->rect;
  return true;
}

// The icon's command id serves as the tool's id. Each icon of a cycle has its own, so the tip
// changes with the icon shown in the cell; -1 means no tool here.
INT_PTR CRKControlIconsWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRect rect;
  CString text;
  auto* self = const_cast<CRKControlIconsWnd*>(this);
  const SIcon* icon = self->HitTest(point);
  if (!icon || !self->GetToolTipAt(point, rect, text)) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, rect, icon->nCommand, text);
  return static_cast<INT_PTR>(icon->nCommand);
}

BOOL CRKControlIconsWnd::PreTranslateMessage(MSG* pMsg) {
  m_pToolTipContext->FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

// ---- painting

void CRKControlIconsWnd::DrawBackground(CDC* pDC, const CRect& rect) { pDC->FillSolidRect(&rect, m_crBack); }

void CRKControlIconsWnd::DrawIcon(CDC* pDC, const SIcon& icon) {
  const int x = icon.rect.left + 2, y = icon.rect.top + 2;
  const bool hot = (icon.nFlags & eIconHot) != 0, pressed = (icon.nFlags & eIconPressed) != 0,
             on = (icon.nFlags & eIconOn) != 0;
  const BYTE alpha = hot ? 255 : on ? 240 : kNormalAlpha;
  VXPIP image;
  // Leaving here also skips the frame of an icon that is on.
  if (!m_pStrip || !m_pStrip->GetSlice(icon.nImage, m_nItemWidth, image)) return;
  int drawX = x, drawY = y;
  // Hot and not pressed, or pressed while the mouse went away: lifted.
  if (hot != pressed) {
    VXPIP shadow;
    if (image.CreateAlphaSoftShadow(shadow, RGB(0, 0, 0), -1)) shadow.AlphaBlend(pDC, x, y, 128, true);
    --drawX;
    --drawY;
  }
  // The box is measured from x and y, not from the lifted position, so the frame stays still while
  // the image moves under the mouse.
  CRect box(x, y, x + image.Width(), y + image.Height());
  box.InflateRect(2, 2);
  if (on) {
    pDC->FillSolidRect(&box, CRKPaintManager::DarkenColor(m_crBack, 25));
    pDC->Draw3dRect(&box, RGB(192, 0, 0), RGB(128, 0, 0));
  }
  image.AlphaBlend(pDC, drawX, drawY, alpha, true);
  // Drawn after the image, so the brighter frame replaces the one drawn before it.
  if (on && hot) pDC->Draw3dRect(&box, RGB(200, 0, 0), RGB(150, 0, 0));
}

void CRKControlIconsWnd::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Everything is drawn off screen and copied in one go, so the background never shows through
  // between the icons being drawn.
  VXGUIOffScreenDC buffer(pDC, client);
  DrawBackground(buffer.DC(), client);
  for (const SIcon& icon : m_icons)
    if (!(icon.nFlags & eIconHidden)) DrawIcon(buffer.DC(), icon);
  pDC->BitBlt(0, 0, client.Width(), client.Height(), buffer.DC(), 0, 0, SRCCOPY);
}

void CRKControlIconsWnd::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

// Paint covers the whole client area, so erasing first would only flicker.
BOOL CRKControlIconsWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- the mouse

void CRKControlIconsWnd::TrackLeave() {
  // Windows drops the request once it has sent the leave message, so each mouse move and press
  // asks again.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
}

void CRKControlIconsWnd::Notify() {
  CWnd* target = m_pNotifyWnd;
  if (!target) target = GetOwner();
  if (!target) target = GetParent();
  // SendMessage returns only when the receiver is done. OnLButtonUp goes on using the row's
  // members afterwards, so the receiver must not delete the row.
  if (target && target->GetSafeHwnd()) target->SendMessage(NotifyMessage(), 1, 0);
}

void CRKControlIconsWnd::OnMouseMove(UINT, CPoint point) {
  const SIcon* hit = HitTest(point);
  // The index in the list is kept, not a pointer, and -1 stands for no icon.
  const int hot = hit ? static_cast<int>(hit - m_icons.data()) : -1;
  if (m_nHot >= 0 && m_nHot != hot) m_icons[static_cast<size_t>(m_nHot)].nFlags &= ~eIconHot;
  m_nHot = hot;
  if (hot >= 0) m_icons[static_cast<size_t>(hot)].nFlags |= eIconHot;
  TrackLeave();
  Invalidate(FALSE);
}

void CRKControlIconsWnd::OnMouseLeave() {
  if (m_nHot >= 0) m_icons[static_cast<size_t>(m_nHot)].nFlags &= ~eIconHot;
  m_nHot = -1;
  Invalidate(FALSE);
}

void CRKControlIconsWnd::OnLButtonDown(UINT, CPoint point) {
  SIcon* hit = HitTest(point);
  if (!hit) return;
  // The icon is made hot as well as pressed, because DrawIcon shows it lowered only when both
  // flags are set.
  m_nPressed = m_nHot = static_cast<int>(hit - m_icons.data());
  hit->nFlags |= eIconPressed | eIconHot;
  TrackLeave();
  ::SetCapture(m_hWnd);
  // Capture brings the button's release here even outside the window. The flag tells OnLButtonUp
  // that the release belongs to a press on an icon.
  m_bCapturing = true;
  Invalidate(FALSE);
}

void CRKControlIconsWnd::OnLButtonUp(UINT, CPoint point) {
  if (!m_bCapturing) return;
  if (m_nPressed >= 0) {
    SIcon& pressed = m_icons[static_cast<size_t>(m_nPressed)];
    // Releasing anywhere but on the pressed icon cancels the click: the flags are cleared and
    // nothing changes.
    const bool over = HitTest(point) == &pressed;
    // Cleared before Change, which may hide this icon; it would otherwise come back later still
    // looking pressed.
    pressed.nFlags &= ~(eIconPressed | eIconHot);
    if (over && Change(pressed, true)) Notify();
  }
  m_nPressed = m_nHot = -1;
  m_bCapturing = false;
  ::ReleaseCapture();
  Invalidate(FALSE);
}

void CRKControlIconsWnd::OnLButtonDblClk(UINT, CPoint point) {
  // The first click of the pair has already toggled a single icon and marked it. This second
  // change toggles it back and removes the mark, without a notification. The release that follows
  // is ignored, as no capture was taken.
  if (SIcon* hit = HitTest(point)) Change(*hit, false);
  Invalidate(FALSE);
}
