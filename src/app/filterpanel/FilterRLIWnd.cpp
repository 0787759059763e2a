// CFilterRLIWnd, its option controls and CFilterRLIWndCBtn: building,
// laying out, drawing and toggling the rating and label buttons (see
// FilterRLIWnd.h).
#include "src/app/filterpanel/FilterRLIWnd.h"

#include <algorithm>
#include <string>

#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPToolTip.h"
#include "win32/MulDiv.h"

namespace {

constexpr const char16_t* kRLIWndDialogId = u"VXRMDLG_FILTERPANEL_RLI";
constexpr LONG kRLIWndSmallStrip = 37, kRLIWndLargeStrip = 38;
// With the smallest button of 24 by 24 pixels this leaves a label field of 16 by 16.
constexpr int kRLIWndLabelInset = 4;
constexpr int kRLIWndHatchStep = 4;

// The state buttons in display order: kind (= image index), filter item
// kind (0: none), tooltip key.
const CFilterRLIWnd::SStateKind kRLIWndStates[CFilterRLIWnd::kStateCount] = {
    {0, 1, nullptr},   {1, 1, nullptr},   {2, 1, nullptr},   {3, 1, nullptr},
    {4, 1, nullptr},   {5, 2, u"#l_btn_norating"},           {6, 3, u"#l_btn_reject"},
    {18, 300, nullptr}, {19, 310, u"#l_btn_nobookmark"},     {7, 10, nullptr},
    {8, 20, nullptr},  {9, 30, u"#l_btn_noflag"},            {10, 100, nullptr},
    {11, 110, nullptr}, {12, 120, nullptr}, {13, 130, u"#l_btn_nodot"},
    {14, 200, nullptr}, {15, 210, nullptr}, {16, 220, nullptr}, {17, 230, u"#l_btn_nopin"},
    {20, 0, u"#l_btn_reset"},
};

// Captions of the options; the largest rise the layout picks from.
constexpr int kRLIWndColumnSteps[] = {5, 7, 9, 12, 16, 20};

// Gives at least 16, also when there is no application object or no settings. A button's default
// side is this size plus 8, so 24 at the least.
int RLIWndIconSize() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const int size = settings ? settings->GetIconSize() : 0;
  return size >= 16 ? size : 16;
}

CRKEngine5* RLIWndEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool RLIWndLoadDialog(VXRMDialogData& data) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources && resources->DialogLoad(kRLIWndDialogId, data);
}

// The columns for a count of buttons that fit: the step below the first
// larger one, except below the first step and from the last on.
int RLIWndColumns(int fit) {
  // For a fit of 8 the first larger step is 9, so the result is the step before it, 7. A fit of 3
  // lies below the first step and stays 3.
  for (size_t i = 0; i < std::size(kRLIWndColumnSteps); ++i)
    if (kRLIWndColumnSteps[i] > fit) return i == 0 ? fit : kRLIWndColumnSteps[i - 1];
  // Reached from a fit of 20 on, where no step is larger: 23 stays 23.
  return fit;
}

// Lines from bottom-left to top-right every few pixels.
void RLIWndHatch(CDC& dc, const CRect& rect, COLORREF color) {
  // Pixels with the same x + y lie on one rising line. The coordinates are those of the whole
  // strip, so where the lines start in a cell depends on the cell's position.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if ((x + y) % kRLIWndHatchStep == 0) dc.FillSolidRect(x, y, 1, 1, color);
}

// The cell's diagonal from its bottom-left to its top-right corner.
void RLIWndCross(CDC& dc, const CRect& cell, COLORREF color) {
  // One pixel is set per step along the longer side, which leaves no gaps. In a 16 by 16 cell step
  // 0 sets the bottom-left pixel and step 15 the top-right one. The lower bound of 1 on the
  // divisor keeps a cell of one pixel from dividing by zero.
  const int steps = std::max(cell.Width(), cell.Height());
  for (int i = 0; i < steps; ++i) {
    const int x = cell.left + MulDiv(i, cell.Width() - 1, std::max(1, steps - 1));
    const int y = cell.bottom - 1 - MulDiv(i, cell.Height() - 1, std::max(1, steps - 1));
    dc.FillSolidRect(x, y, 1, 1, color);
  }
}

// The colour each state picture is drawn in (by kind); none: the text colour.
struct SRLIWndTint {
  UINT Kind;
  COLORREF Color;
};
// Kinds 5, 9, 13, 17, 19 and 20 have no entry and are drawn in the text colour, so a change of
// that colour shows on them.
constexpr SRLIWndTint kRLIWndTints[] = {
    {0, RGB(250, 200, 40)},  {1, RGB(250, 200, 40)},  {2, RGB(250, 200, 40)},  {3, RGB(250, 200, 40)},
    {4, RGB(250, 200, 40)},  {6, RGB(230, 70, 70)},   {7, RGB(90, 200, 90)},   {8, RGB(230, 70, 70)},
    {10, RGB(230, 70, 70)},  {11, RGB(90, 200, 90)},  {12, RGB(80, 140, 240)}, {14, RGB(230, 70, 70)},
    {15, RGB(90, 200, 90)},  {16, RGB(80, 140, 240)}, {18, RGB(80, 140, 240)},
};

// A slice number can be compared with a kind because FillStateList uses the kind as the image
// index.
COLORREF RLIWndTintOf(int slice, COLORREF text) {
  for (const SRLIWndTint& tint : kRLIWndTints)
    if (static_cast<int>(tint.Kind) == slice) return tint.Color;
  return text;
}

// The theme's pictures are drawn in one dark colour: each slice takes its
// mark's colour (or the text colour), its alpha kept.
void RLIWndTint(VXPIP& strip, COLORREF text) {
  // Works on the strip in place. When the channels cannot be read, the strip keeps its own
  // colours.
  VXBlob red, green, blue, alpha;
  if (!strip.GetImageChannels(&red, &green, &blue, &alpha)) return;
  const int width = strip.Width(), height = strip.Height();
  // A strip without an item width is taken to have square slices, as DrawItem also assumes.
  const int item = strip.ItemWidth() > 0 ? strip.ItemWidth() : height;
  // Guards the division by item and the buffer index below.
  if (item <= 0 || red.Size() < static_cast<UINT>(width * height)) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With slices 16 pixels wide, x = 100 lies in slice 6, which takes the colour listed for
      // kind 6.
      const COLORREF tint = RLIWndTintOf(x / item, text);
      const size_t i = static_cast<size_t>(y) * width + x;
      red.Buffer()[i] = GetRValue(tint), green.Buffer()[i] = GetGValue(tint), blue.Buffer()[i] = GetBValue(tint);
    }
  // The alpha channel goes back as it was read, so the shapes and their soft edges survive the
  // change of colour.
  strip.SetImageChannels(&red, &green, &blue, &alpha, true);
}

// Gives null for a button without a parent or with a parent of another class; the callers then use
// default colours or skip the notification.
CFilterRLIWnd* RLIWndOf(const CWnd* button) {
  CWnd* parent = button ? button->GetParent() : nullptr;
  return dynamic_cast<CFilterRLIWnd*>(parent);
}

}  // namespace

// ---- the option controls

COLORREF CFilterRLIWnd::CBtn::GetButtonTextColor() {
  const CFilterRLIWnd* wnd = RLIWndOf(this);
  // The value 0xFFFFFFFF stands for no text colour set: the toolkit's own colour applies.
  if (!wnd || wnd->GetTextColor() == COLORREF(0xFFFFFFFF)) return CXTPButton::GetButtonTextColor();
  return wnd->GetTextColor();
}

COLORREF CFilterRLIWnd::CBtn::GetButtonBackColor() {
  const CFilterRLIWnd* wnd = RLIWndOf(this);
  return wnd ? wnd->GetBackColor() : CXTPButton::GetButtonBackColor();
}

// ---- one toggle button

BEGIN_MESSAGE_MAP(CFilterRLIWndCBtn, CButton)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CFilterRLIWndCBtn::CFilterRLIWndCBtn(VXPIP* strip, int imageIndex)
    : m_strip(strip), m_imageIndex(imageIndex), m_toolTip(std::make_unique<CXTPToolTipContext>()) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_toolTip.get(), false);
}

CFilterRLIWndCBtn::~CFilterRLIWndCBtn() {
  // The window is destroyed here, while the object is still a complete button, and not in a base
  // class destructor.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CFilterRLIWndCBtn::Create(CWnd* parent, UINT id) {
  // An owner-drawn button keeps no check state in Windows, so m_checked holds it and DrawItem
  // paints it. The empty rectangle lasts until RecalcLayout places the button.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CButton::Create(u"", style, CRect(0, 0, 0, 0), parent, id);
}

// Entries 0 and 1 are the two ends of the face's gradient; 2 is the frame's top and left edge, 3
// its bottom and right edge.
void CFilterRLIWndCBtn::GetFaceColors(COLORREF colors[4]) const {
  const CFilterRLIWnd* wnd = RLIWndOf(this);
  const COLORREF back = wnd ? wnd->GetBackColor() : CFilterRLIWnd::kDefaultBack;
  const COLORREF highlight = wnd ? wnd->GetHighlightColor() : CFilterRLIWnd::kDefaultHighlight;
  typedef CRKPaintManager P;
  // Hover is tested first but still starts from the highlight colour on a checked button, so the
  // mark stays visible under the mouse.
  if (m_hot) {
    const COLORREF base = m_checked ? highlight : back;
    colors[0] = P::LightenColor(base, 50), colors[1] = P::LightenColor(base, 32);
    colors[2] = P::LightenColor(base, 75), colors[3] = P::LightenColor(base, 50);
  } else if (m_checked) {
    colors[0] = P::LightenColor(highlight, 32), colors[1] = P::DarkenColor(highlight, 8);
    colors[2] = P::DarkenColor(highlight, 32), colors[3] = P::LightenColor(highlight, 16);
  } else {
    colors[0] = P::LightenColor(back, 16), colors[1] = P::DarkenColor(back, 16);
    colors[2] = P::LightenColor(back, 32), colors[3] = P::LightenColor(back, 24);
  }
}

// Everything is composed off screen and copied in one step, which avoids flicker. The order is the
// stacking order: face and frame, picture, badge, focus frame.
void CFilterRLIWndCBtn::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  CDC target;
  target.Attach(lpDrawItemStruct->hDC);
  CRect client;
  GetClientRect(&client);
  // A button not yet laid out has an empty client area, for which no off-screen picture is made.
  if (!client.IsRectEmpty()) {
    VXGUIOffScreenDC offscreen(&target, client);
    CDC* dc = offscreen.DC();
    COLORREF colors[4];
    GetFaceColors(colors);
    CRect face = client;
    CRKPaintManager::Instance().GradientFill(dc, &face, colors[0], colors[1], FALSE);
    dc->Draw3dRect(&face, colors[2], colors[3]);
    // When the strip could not be loaded the button still shows its face, badge and focus.
    if (m_strip && m_strip->HasImage() && m_imageIndex >= 0) {
      const int item = m_strip->ItemWidth() > 0 ? m_strip->ItemWidth() : m_strip->Height();
      // Centres the slice: a 16 pixel picture in a 24 pixel button starts at 4.
      m_strip->AlphaBlendSlice(dc, m_imageIndex, item, (client.Width() - item) / 2,
                               (client.Height() - m_strip->Height()) / 2, 255, true);
    }
    if (!m_badge.IsEmpty()) {
      const CFilterRLIWnd* wnd = RLIWndOf(this);
      CRect corner = client;
      // Keeps the number two pixels off the right edge and one off the bottom edge, clear of the
      // frame.
      corner.DeflateRect(0, 0, 2, 1);
      CRKPaintManager::Instance().DrawTextW(dc, CRKPaintManager::FontNormal, corner, m_badge,
                                            wnd ? wnd->GetTextColor() : COLORREF(0),
                                            DT_SINGLELINE | DT_RIGHT | DT_BOTTOM | DT_NOPREFIX);
    }
    if (lpDrawItemStruct->itemState & ODS_FOCUS) {
      CRect focus = client;
      focus.DeflateRect(2, 2);
      dc->DrawFocusRect(&focus);
    }
    offscreen.BitBlt(&target, 0, 0, 0, 0, 0, 0);
  }
  // The device context belongs to the sender of the message. Left attached, it would be deleted by
  // the destructor of target.
  target.Detach();
}

// UpdateWindow paints at once instead of waiting for the queue to empty, so hover and press show
// without delay.
void CFilterRLIWndCBtn::Repaint() {
  if (!GetSafeHwnd()) return;
  Invalidate(FALSE);
  UpdateWindow();
}

BOOL CFilterRLIWndCBtn::PreTranslateMessage(MSG* pMsg) {
  // The tooltip context has to see the mouse messages before they are dispatched, as it decides
  // from them when to show or hide the tip.
  if (m_toolTip) m_toolTip->FilterToolTipMessage(this, pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

INT_PTR CFilterRLIWndCBtn::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  // The value -1 means that there is no tool at this point, so a button without a text shows no
  // tip.
  if (m_toolTipText.IsEmpty()) return -1;
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, client, 1, m_toolTipText);
  return 1;
}

void CFilterRLIWndCBtn::OnMouseMove(UINT, CPoint) {
  // Windows drops a leave request once it has been answered, so one is made on the first move
  // after each entry. Later moves end here and cause no repaint.
  if (m_hot) return;
  m_hot = true;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
  Repaint();
}

void CFilterRLIWndCBtn::OnMouseLeave() {
  m_hot = false;
  Repaint();
}

void CFilterRLIWndCBtn::OnLButtonDown(UINT, CPoint) {
  // The base class is not called: the press is tracked in m_pressed alone. The capture brings the
  // release here even when the mouse has left the button by then.
  m_pressed = true;
  ::SetCapture(m_hWnd);
  Repaint();
}

// Only a release that ends a press on the button toggles it: a release
// after a press elsewhere (a drag ending here) changes no mark.
void CFilterRLIWndCBtn::OnLButtonUp(UINT, CPoint point) {
  if (m_pressed) {
    m_pressed = false;
    ::ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    // Dragging off the button before letting go cancels the click.
    if (client.PtInRect(point)) {
      // The mark changes before the parent hears of it, so whoever handles the notification
      // already reads the new state.
      m_checked = !m_checked;
      if (CFilterRLIWnd* wnd = RLIWndOf(this)) wnd->OnButtonClicked(static_cast<UINT>(GetDlgCtrlID()));
    }
  }
  Repaint();
}

// The second press of a double click: its release toggles again, so a
// double click gives two toggles.
void CFilterRLIWndCBtn::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

void CFilterRLIWndCBtn::OnSetFocus(CWnd* pOldWnd) {
  CButton::OnSetFocus(pOldWnd);
  // DrawItem draws the focus frame from the item state, so gaining or losing the focus needs a
  // repaint.
  Repaint();
}

void CFilterRLIWndCBtn::OnKillFocus(CWnd* pNewWnd) {
  CButton::OnKillFocus(pNewWnd);
  Repaint();
}

// DrawItem covers the whole client area; erasing it first would only flicker.
BOOL CFilterRLIWndCBtn::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- the window

const CFilterRLIWnd::SStateKind* CFilterRLIWnd::StateKinds() { return kRLIWndStates; }

BEGIN_MESSAGE_MAP(CFilterRLIWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CFilterRLIWnd::CFilterRLIWnd() : m_btnWidth(RLIWndIconSize() + 8), m_btnHeight(RLIWndIconSize() + 8) {
  m_backBrush.CreateSolidBrush(m_back);
}

CFilterRLIWnd::~CFilterRLIWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

// WS_EX_CONTROLPARENT lets a dialog's Tab key move into the buttons inside this window. The size
// is empty at first: the host sets it, and OnSize then lays out the contents.
BOOL CFilterRLIWnd::Create(CWnd* parent, UINT id) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CreateEx(WS_EX_CONTROLPARENT, nullptr, u"", style, CRect(0, 0, 0, 0), parent, id);
}

// Creates the option controls first, then the mark buttons, then applies the flags. A result of -1
// makes the creation of the whole window fail.
int CFilterRLIWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const LONG units = GetDialogBaseUnits();
  // Converts dialog units to pixels: with base units of 8 by 16, the 36 by 10 units become 72 by
  // 20 pixels. RecalcLayout later sets the width from the captions.
  const int width = MulDiv(36, LOWORD(units), 4), height = MulDiv(10, HIWORD(units), 8);
  CRect option(kHSpace, kVSpace, kHSpace + width, kVSpace + height);
  // WS_GROUP on the first and third entries makes All and Any one radio group, in which checking
  // one clears the other, and keeps Invert out of it.
  struct {
    CBtn* button;
    const char16_t* text;
    DWORD style;
    UINT id;
  } const options[] = {{&m_all, u"All", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kAllId},
                       {&m_any, u"Any", BS_AUTORADIOBUTTON | WS_TABSTOP, kAnyId},
                       {&m_invert, u"Invert", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, kInvertId}};
  for (const auto& o : options) {
    if (!o.button->Create(o.text, WS_CHILD | WS_VISIBLE | o.style, option, this, o.id)) return -1;
    o.button->SetFont(CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal));
    option.OffsetRect(option.Width() + 4, 0);
  }
  BuildButtons();
  // Flags set before the window existed were only remembered; now that the controls exist they are
  // shown.
  SetFlags(m_flags);
  // Each mark's button that shows as "mark" with its number (a rating's) or
  // its tip, for the map of shown windows.
  plat::ui::SetWindowMapParts(m_hWnd, [this] {
    std::vector<plat::ui::WindowMapPart> marks;
    CRect client;
    GetClientRect(&client);
    for (const std::vector<SRLIButton>* buttons : {&m_stateButtons, &m_labelButtons})
      for (const SRLIButton& record : *buttons) {
        CFilterRLIWndCBtn* button = record.Button.get();
        if (!button || !button->GetSafeHwnd() || !button->IsWindowVisible()) continue;
        CRect shown;
        button->GetWindowRect(&shown);
        ScreenToClient(&shown);
        // Keeps just the part inside the client area; a button scrolled or clipped out entirely is
        // left out.
        if (!shown.IntersectRect(&shown, &client)) continue;
        // A rating has a badge and is listed by its number, for instance 3; the other marks are
        // listed by their tip.
        const CString& text = button->GetBadge().IsEmpty() ? button->GetToolTipText() : button->GetBadge();
        const CString& tip = button->GetToolTipText();
        marks.push_back({"mark", std::u16string(text.view()),
                         std::u16string(tip.view()),
                         button->IsChecked() ? "checked" : "", shown});
      }
    return marks;
  });
  return 0;
}

void CFilterRLIWnd::OnDestroy() {
  // The records go together with their windows, so creating the window again starts from empty
  // lists.
  ClearButtons();
  CWnd::OnDestroy();
}

// The buttons hold the state strip: it is tinted again in place.
void CFilterRLIWnd::SetColors(COLORREF back, COLORREF text, COLORREF highlight) {
  // Compared before m_text is overwritten. The state pictures depend on the text colour alone, so
  // other colour changes need no new tint.
  const bool textChanged = text != m_text;
  m_back = back;
  m_text = text;
  m_highlight = highlight;
  // A brush object that still holds a handle cannot take a new one, so the old brush goes first.
  m_backBrush.DeleteObject();
  m_backBrush.CreateSolidBrush(back);
  if (!GetSafeHwnd()) return;
  if (textChanged && !m_stateButtons.empty()) TintStateStrip();
  Invalidate();
  // This window clips its children, so invalidating it does not repaint the buttons; each is
  // invalidated by itself.
  for (std::vector<SRLIButton>* list : {&m_stateButtons, &m_labelButtons})
    for (SRLIButton& record : *list)
      if (record.Button && record.Button->GetSafeHwnd()) record.Button->Invalidate(FALSE);
}

// Shows the flags without notifying the owner. If eFlagAll is not set, Any is shown as checked,
// also when neither join flag is given. Before creation the value is only kept, and OnCreate
// applies it.
void CFilterRLIWnd::SetFlags(DWORD flags) {
  m_flags = flags;
  if (!GetSafeHwnd()) return;
  m_all.SetCheck((flags & eFlagAll) ? BST_CHECKED : BST_UNCHECKED);
  m_any.SetCheck((flags & eFlagAll) ? BST_UNCHECKED : BST_CHECKED);
  m_invert.SetCheck((flags & eFlagInvert) ? BST_CHECKED : BST_UNCHECKED);
}

// Includes the reset button, whose own mark was switched on by the click that leads here. Sends no
// notification; OnButtonClicked does that itself.
void CFilterRLIWnd::ClearChecks() {
  for (std::vector<SRLIButton>* list : {&m_stateButtons, &m_labelButtons})
    for (SRLIButton& record : *list) {
      if (!record.Button) continue;
      record.Button->SetChecked(false);
      if (record.Button->GetSafeHwnd()) record.Button->Invalidate(FALSE);
    }
}

// A label is found by kind and name, or the first label when text is null. For a state button the
// text is ignored. The pointer points into the lists, so it is valid only until the buttons are
// built again.
CFilterRLIWnd::SRLIButton* CFilterRLIWnd::FindButton(UINT kind, const CString* text) {
  if (kind != eKindLabel)
    for (SRLIButton& record : m_stateButtons)
      if (record.Kind == kind) return &record;
  for (SRLIButton& record : m_labelButtons)
    if (record.Kind == kind && (!text || record.Text == *text)) return &record;
  return nullptr;
}

void CFilterRLIWnd::OnButtonClicked(UINT controlId) {
  // The marks are cleared before the owner is told, so that it reads the state after the reset.
  if (controlId == m_resetId) {
    ClearChecks();
    Notify(eNotifyReset);
    return;
  }
  Notify(eNotifyToggled);
}

void CFilterRLIWnd::Notify(WPARAM code) {
  // SendMessage returns after the owner has handled the code, so the owner's work is done before
  // the clicked button repaints.
  CWnd* target = GetOwner();
  if (!target) target = GetParent();
  if (target && target->GetSafeHwnd())
    target->SendMessage(OrvidaRegisteredMessage(EOrvidaMessage::eCFilterRLIWndMsg), code, 0);
}

BOOL CFilterRLIWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Takes just the clicks of the three option controls; other commands go to the base class.
  if (HIWORD(wParam) == BN_CLICKED && (id == kAllId || id == kAnyId || id == kInvertId)) {
    OnOptionClicked(id);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

// The automatic button styles have already changed the checks when the click arrives, so the flags
// are read back from the controls. For a radio button its partner is asked: a click on All gives
// eFlagAll unless Any is still checked.
void CFilterRLIWnd::OnOptionClicked(UINT id) {
  const DWORD join = m_flags & (eFlagAll | eFlagAny);
  DWORD next = join;
  if (id == kAllId) next = m_any.GetCheck() == BST_CHECKED ? eFlagAny : eFlagAll;
  if (id == kAnyId) next = m_all.GetCheck() == BST_CHECKED ? eFlagAll : eFlagAny;
  // Replaces the join bits and leaves the others: Any with Invert becomes All with Invert after a
  // click on All. A click on Invert passes through with its join bits unchanged.
  m_flags = (m_flags & ~DWORD(eFlagAll | eFlagAny)) | next;
  if (id == kInvertId)
    m_flags = m_invert.GetCheck() == BST_CHECKED ? (m_flags | eFlagInvert) : (m_flags & ~DWORD(eFlagInvert));
  Notify(eNotifyOptions);
}

// ---- building the buttons

void CFilterRLIWnd::ClearButtons() {
  for (std::vector<SRLIButton>* list : {&m_stateButtons, &m_labelButtons}) {
    // Each window is destroyed before the object that handles its messages is released by clear.
    for (SRLIButton& record : *list)
      if (record.Button && record.Button->GetSafeHwnd()) record.Button->DestroyWindow();
    list->clear();
  }
  m_resetId = 0;
}

// The order is fixed: the records come first, as CreateButtonWindows makes one button per record;
// LoadTexts writes to those buttons without testing for null; and RecalcLayout measures the
// captions LoadTexts has set.
void CFilterRLIWnd::BuildButtons() {
  ClearButtons();
  FillStateList();
  BuildLabelStrip();
  CreateButtonWindows();
  LoadTexts();
  RecalcLayout();
}

void CFilterRLIWnd::FillStateList() {
  for (const SStateKind& state : kRLIWndStates) {
    SRLIButton record;
    record.Kind = state.Kind;
    record.ImageIndex = static_cast<int>(state.Kind);
    // Kinds 0 to 4 are the ratings, so kind 2 stands for the value 3.0. Other kinds keep the
    // record's default value.
    if (state.Kind <= 4) record.Value = state.Kind + 1.0;
    m_stateButtons.push_back(std::move(record));
  }
}

// One cell per label, then the no-label cell; each opaque within its inset.
void CFilterRLIWnd::BuildLabelStrip() {
  CRKEngine5* engine = RLIWndEngine();
  std::vector<CRKEngine5::SLabelDef> labels;
  if (engine) labels = engine->XMPGetLabelDefs();
  // The extra cell is the no-label one, so without an engine or labels the strip still has one
  // cell.
  const int count = static_cast<int>(labels.size()) + 1;
  m_labelStrip.Unload();
  // The label records are added while the strip is drawn: without a strip or its device context
  // there are no label buttons, and the state buttons still work.
  if (!m_labelStrip.Create(count * m_btnWidth, m_btnHeight, 32, RGB(255, 255, 255))) return;
  m_labelStrip.ItemWidth() = m_btnWidth;
  std::vector<CRect> cells;
  if (const HDC hdc = m_labelStrip.GetPIPDC()) {
    CDC dc;
    dc.Attach(hdc);
    for (int i = 0; i < count; ++i) {
      // In a 24 pixel button the field runs from 4 to 20; for the third cell the offset of 48
      // moves it to 52 to 68.
      CRect cell(kRLIWndLabelInset, kRLIWndLabelInset, m_btnWidth - kRLIWndLabelInset, m_btnHeight - kRLIWndLabelInset);
      cell.OffsetRect(i * m_btnWidth, 0);
      cells.push_back(cell);
      SRLIButton record;
      if (i == count - 1) {
        dc.FillSolidRect(&cell, RGB(255, 255, 255));
        RLIWndCross(dc, cell, RGB(0, 0, 0));
        record.Kind = eKindNoLabel;
      } else {
        const CRKEngine5::SLabelDef& label = labels[static_cast<size_t>(i)];
        // Bit 0 tells that the label has a colour. One without is drawn as a grey hatched field,
        // and its record keeps HasColor unset.
        if (label.Flags & 1) {
          dc.FillSolidRect(&cell, label.Color);
          dc.Draw3dRect(&cell, CRKPaintManager::DarkenColor(label.Color, 32), CRKPaintManager::LightenColor(label.Color, 32));
          record.LabelColor = label.Color;
          record.HasColor = true;
        } else {
          dc.FillSolidRect(&cell, RGB(225, 225, 225));
          RLIWndHatch(dc, cell, RGB(0, 0, 0));
          dc.Draw3dRect(&cell, RGB(192, 192, 192), RGB(255, 255, 255));
        }
        record.Kind = eKindLabel;
        record.Text = label.Name;
      }
      // The index is the cell's position in the label strip, which is separate from the state
      // strip's numbering.
      record.ImageIndex = i;
      m_labelButtons.push_back(std::move(record));
    }
    // Detached before release, because the context belongs to the strip and the destructor of dc
    // would delete it.
    dc.Detach();
    m_labelStrip.ReleasePIPDC(hdc);
  }
  // GDI drawing does not maintain alpha, so the mask is set after it: the whole strip transparent,
  // then each field opaque. The margin lets the button's face show through.
  m_labelStrip.FillAlphaMask(0);
  for (const CRect& cell : cells) m_labelStrip.FillAlphaMask(cell, 255);
}

// Tints a copy, so the resource manager's picture keeps its colours for other users. An icon size
// of 16 takes the small strip, 17 and above the large one. On failure the strip stays empty and
// the buttons are drawn without pictures.
void CFilterRLIWnd::TintStateStrip() {
  VXPIP* states = nullptr;
  m_stateStrip.Unload();
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(RLIWndIconSize() < 17 ? kRLIWndSmallStrip : kRLIWndLargeStrip, states) ||
      !states || !m_stateStrip.Copy(*states))
    return;
  // Set before the tint, which uses the item width to tell one slice from the next.
  m_stateStrip.ItemWidth() = states->ItemWidth();
  RLIWndTint(m_stateStrip, m_text);
}

// Numbers the controls without gaps in display order: 21 state buttons first, then the labels from
// kFirstButtonId + 21. The buttons hold pointers to the two strips, which therefore have to stay
// at their addresses while buttons exist.
void CFilterRLIWnd::CreateButtonWindows() {
  TintStateStrip();
  UINT id = kFirstButtonId;
  for (SRLIButton& record : m_stateButtons) {
    record.Button = std::make_unique<CFilterRLIWndCBtn>(&m_stateStrip, record.ImageIndex);
    // The ratings carry their number as a badge, 1 for kind 0 up to 5 for kind 4.
    if (record.Kind <= 4) {
      CString number;
      number.Format(u"%u", record.Kind + 1);
      record.Button->SetBadge(number);
    }
    // Remembered so that OnButtonClicked can tell a reset from a toggle by the control id.
    if (record.Kind == eKindReset) m_resetId = id;
    if (GetSafeHwnd()) record.Button->Create(this, id);
    ++id;
  }
  for (SRLIButton& record : m_labelButtons) {
    record.Button = std::make_unique<CFilterRLIWndCBtn>(&m_labelStrip, record.ImageIndex);
    record.Button->SetToolTipText(record.Text);
    if (GetSafeHwnd()) record.Button->Create(this, id);
    ++id;
  }
}

void CFilterRLIWnd::LoadTexts() {
  VXRMDialogData data;
  // Without the dialog resource the options keep the captions given in OnCreate, and the labels
  // keep their names as tips.
  if (!RLIWndLoadDialog(data)) return;
  CString text;
  for (const SStateKind& state : kRLIWndStates)
    if (state.ToolTipKey && data.GetControlHelpData(state.ToolTipKey, text))
      if (SRLIButton* record = FindButton(state.Kind)) record->Button->SetToolTipText(text);
  if (SRLIButton* record = FindButton(eKindNoLabel); record && data.GetControlHelpData(u"#l_btn_nolabel", text))
    record->Button->SetToolTipText(text);
  const struct {
    CBtn* button;
    const char16_t* key;
  } options[] = {{&m_all, u"#l_radio_and"}, {&m_any, u"#l_radio_or"}, {&m_invert, u"#l_check_not"}};
  VXRMDialogData::SControlItem item;
  for (const auto& o : options)
    if (o.button->GetSafeHwnd() && data.GetControlData(o.key, item)) o.button->SetWindowText(item.strText);
}

// ---- layout

void CFilterRLIWnd::PlaceButtons(std::vector<SRLIButton>& buttons, int& y, int rowStep) {
  // On return y is the top of the last row used, not the space below it; the caller adds that
  // row's height.
  int x = kHSpace / 2, inRow = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].Button && buttons[i].Button->GetSafeHwnd())
      buttons[i].Button->MoveWindow(x, y, m_btnWidth, m_btnHeight);
    ++inRow;
    // No new row is begun after the last button. With 7 columns, 21 buttons fill three rows and y
    // moves by two steps; a fourth, empty row would otherwise be counted.
    if (inRow == m_columns && i + 1 < buttons.size()) {
      x = kHSpace / 2, inRow = 0;
      y += rowStep;
    } else {
      x += kHSpace / 2 + m_btnWidth;
    }
  }
}

void CFilterRLIWnd::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  // Each button takes its width plus half of kHSpace; the quotient is then lowered to one of the
  // column steps.
  m_columns = RLIWndColumns(client.Width() / (kHSpace / 2 + m_btnWidth));
  const LONG units = GetDialogBaseUnits();
  const int optionHeight = MulDiv(10, HIWORD(units), 8);
  int longest = 0;
  for (CBtn* option : {&m_all, &m_any, &m_invert}) {
    CString caption;
    if (option->GetSafeHwnd()) option->GetWindowText(caption);
    longest = std::max(longest, caption.GetLength());
  }
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  const int average = metrics ? metrics->tmAveCharWidth : LOWORD(units);
  // The options share one width, estimated from the longest caption: 6 characters of 7 pixels give
  // 42 + 32 = 74, the 32 leaving room for the button mark. A narrow window limits it to a third of
  // the free width, and the outer bound keeps it from going negative.
  const int optionWidth = std::max(0, std::min<int>((client.Width() - 4 * kHSpace) / 3, longest * average + 32));
  int x = kHSpace;
  for (CBtn* option : {&m_all, &m_any, &m_invert}) {
    if (option->GetSafeHwnd()) option->MoveWindow(x, kVSpace, optionWidth, optionHeight);
    x += optionWidth + 4;
  }
  // A zero column count still places every button on its own row.
  if (m_columns <= 0) m_columns = 1;
  int y = optionHeight + 2 * kVSpace;
  PlaceButtons(m_stateButtons, y, kVSpace / 2 + m_btnHeight);
  // Moves past the last state row and adds a gap before the labels.
  y += kVSpace / 2 + m_btnHeight + kVSpace;
  PlaceButtons(m_labelButtons, y, kVSpace + m_btnHeight);
  // The height at which the last label row and its margin just fit, whatever the window's present
  // height is.
  m_neededHeight = y + m_btnHeight + kVSpace;
}

// ---- messages

void CFilterRLIWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The column count depends on the width, so each change of size places the buttons again.
  RecalcLayout();
}

void CFilterRLIWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Paints the background alone; WS_CLIPCHILDREN keeps it from drawing over the controls.
  dc.FillSolidRect(&client, m_back);
}

BOOL CFilterRLIWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CFilterRLIWnd::OnSetFocus(CWnd*) {
  // The window has nothing of its own to focus, so it hands the focus to its first button.
  if (!m_stateButtons.empty() && m_stateButtons.front().Button && m_stateButtons.front().Button->GetSafeHwnd())
    m_stateButtons.front().Button->SetFocus();
}

HBRUSH CFilterRLIWnd::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  pDC->SetBkColor(m_back);
  pDC->SetTextColor(m_text);
  // The brush stays owned by this window and is not deleted by the system. SetColors keeps it
  // equal to m_back, so the option controls blend with the background.
  return static_cast<HBRUSH>(m_backBrush.GetSafeHandle());
}
