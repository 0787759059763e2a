// CRKSlideShowRibbon: the slide show's control ribbon, its buttons, their
// updates, painting and the mouse.
#include "src/app/viewer/RKSlideShowRibbon.h"

#include <algorithm>

#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMCommand.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "ui/MessageBox.h"
#include "ui/WindowPartsTesting.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// Draws the slide show's row of command buttons and turns clicks into commands for the owner
// window. OnCreate fills m_buttons and OnSize places them; painting, hit tests and the test map
// then work from that vector, where each button's flags hold its state. UpdateButtons runs one
// update object per button, whose Enable and SetCheck come back through SetButtonFlag. A press
// captures the mouse until the release, which posts the command if it falls on the same button.
constexpr COLORREF kRibbonBackground = RGB(25, 25, 25);
constexpr COLORREF kRibbonCheckedFill = RGB(30, 30, 30);
constexpr COLORREF kRibbonCheckedLight = RGB(100, 100, 100);
constexpr COLORREF kRibbonCheckedDark = RGB(80, 80, 80);
constexpr int kRibbonLargeButton = 80;
constexpr int kRibbonSmallButton = 40;

}  // namespace

const UINT CRKSlideShowRibbon::kCommands[7] = {
    CRKSlideShowWnd::ID_SLIDESHOW_PLAY,      CRKSlideShowWnd::ID_SLIDESHOW_PAUSE,
    CRKSlideShowWnd::ID_SLIDESHOW_STOP,      CRKSlideShowWnd::ID_SLIDESHOW_REWIND,
    CRKSlideShowWnd::ID_SLIDESHOW_CONFIGURE, CRKSlideShowWnd::ID_SLIDESHOW_TOGGLEFULLSCREEN,
    CRKSlideShowWnd::ID_SLIDESHOW_EXIT,
};

BEGIN_MESSAGE_MAP(CRKSlideShowRibbon, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CRKSlideShowRibbonCmdUI::CRKSlideShowRibbonCmdUI(CRKSlideShowRibbon& ribbon, size_t index)
    : m_ribbon(ribbon), m_index(index) {
  m_nID = ribbon.GetButtons()[index].command;
  m_nIndex = UINT(index);
  m_nIndexMax = UINT(ribbon.GetButtons().size());
}

void CRKSlideShowRibbonCmdUI::Enable(BOOL bOn) {
  // In MFC this member tells DoUpdate that a handler has decided the enabled state; the override
  // does not call the base, so it sets the member itself.
  m_bEnableChanged = TRUE;
  m_ribbon.SetButtonFlag(m_index, CRKSlideShowRibbon::eFlagDisabled, !bOn);
}

void CRKSlideShowRibbonCmdUI::SetCheck(int nCheck) {
  m_ribbon.SetButtonFlag(m_index, CRKSlideShowRibbon::eFlagChecked, nCheck != 0);
}

// m_nSize is computed from m_bSmall, which works because the class declares m_bSmall first;
// members are initialised in the order of declaration.
CRKSlideShowRibbon::CRKSlideShowRibbon(CRKSlideShowWnd* pWnd)
    : m_pWnd(pWnd), m_bSmall(pWnd && pWnd->Settings().m_options.Has(CRKSlideShow::eFlagSmallControls)),
      m_nSize(m_bSmall ? kRibbonSmallButton : kRibbonLargeButton) {}

// The window goes while the members still exist, so messages sent during its destruction find a
// whole object.
CRKSlideShowRibbon::~CRKSlideShowRibbon() {
  if (m_hWnd) DestroyWindow();
}

BOOL CRKSlideShowRibbon::Create() {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pWnd, kControlId);
}

int CRKSlideShowRibbon::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CRKResManager* resources = CRKResManager::Instance();
  int x = 0;
  for (const UINT command : kCommands) {
    VXRMCommand known;
    // A skipped command leaves no gap, so an index into m_buttons need not match the index in
    // kCommands; use the button's command to identify it.
    if (!resources || !resources->GetCommand(LONG(command), known)) continue;
    m_buttons.push_back(SButton{0, x, command, known.BitmapIndex(), known.Text()});
    x += m_nSize;
  }
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedButtons(); });
  return 0;
}

std::vector<plat::ui::WindowMapPart> CRKSlideShowRibbon::MappedButtons() const {
  std::vector<plat::ui::WindowMapPart> parts;
  // Made visible without area, the ribbon shows nothing until it slides in.
  if (!m_pWnd || !m_pWnd->IsRibbonShown()) return parts;
  for (const SButton& button : m_buttons) {
    CString text = button.text, command;
    text.Remove(u'&');
    command.Format(u"%u", button.command);
    std::string state = (button.flags & eFlagDisabled) ? "disabled" : "";
    if (button.flags & eFlagChecked) state += state.empty() ? "checked" : ",checked";
    parts.push_back({"ribbonbutton", std::u16string(text.view()), std::u16string(command.view()), state,
                     CRect(button.x, 0, button.x + m_nSize, m_nSize)});
  }
  return parts;
}

void CRKSlideShowRibbon::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Seven buttons of 80 in a width of 1000 start at (1000 - 560) / 2 = 220. In a width of 500 the
  // result would be negative, so the row starts at 0 and runs past the right edge.
  int x = std::max(0, (cx - int(m_buttons.size()) * m_nSize) / 2);
  for (SButton& button : m_buttons) {
    button.x = x;
    x += m_nSize;
  }
}

// ---- states

void CRKSlideShowRibbon::SetButtonFlag(size_t index, DWORD flag, bool on) {
  if (index >= m_buttons.size()) return;
  DWORD& flags = m_buttons[index].flags;
  const DWORD before = flags;
  flags = on ? (flags | flag) : (flags & ~flag);
  // Updates that set a flag to the value it already has cause no repaint and do not count as a
  // change for UpdateButtons.
  if (flags == before) return;
  m_bChanged = true;
  if (m_hWnd) Invalidate(FALSE);
}

bool CRKSlideShowRibbon::UpdateButtons() {
  m_bChanged = false;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    CRKSlideShowRibbonCmdUI update(*this, i);
    // With FALSE, a command that has no update handler keeps its button's state instead of being
    // disabled.
    update.DoUpdate(m_pWnd, FALSE);
  }
  return m_bChanged;
}

bool CRKSlideShowRibbon::Inside(const SButton& button, CPoint point) const {
  // The right and bottom edges are excluded, so neighbours share no pixel: with a size of 80, a
  // button at 220 holds 220 to 299 and 300 belongs to the next.
  return point.x >= button.x && point.x < button.x + m_nSize && point.y >= 0 && point.y < m_nSize;
}

int CRKSlideShowRibbon::HitTest(CPoint point) const {
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (Inside(m_buttons[i], point)) return int(i);
  return -1;
}

// ---- painting

const VXPIP* CRKSlideShowRibbon::Strip() {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  if (!resources || !resources->GetBitmap(kButtonStrip, strip) || !strip || !strip->HasImage()) return nullptr;
  if (!m_bSmall) return strip;
  // Halved once, not for every button of every paint.
  if (!m_pHalfStrip) {
    // The halving works on a copy, as the full-size strip belongs to the resource manager.
    auto half = std::make_unique<VXPIP>(*strip);
    // Half size turns the strip's cells of 80 into 40, so DrawButton can use m_nSize for the
    // source offsets in both sizes. After a failure nothing is kept and the next paint tries
    // again.
    if (!half->Resize(50.0, VXPIP::eResampleSmooth, true)) return nullptr;
    half->UnsharpMask(1.0, 100, 2, false);
    m_pHalfStrip = std::move(half);
  }
  return m_pHalfStrip.get();
}

void CRKSlideShowRibbon::DrawButton(CDC& dc, const SButton& button, const VXPIP* strip) {
  const int size = m_nSize;
  if (button.flags & eFlagChecked) {
    const CRect square(button.x + 1, 1, button.x + size - 1, size - 1);
    dc.FillSolidRect(&square, kRibbonCheckedFill);
    dc.Draw3dRect(&square, kRibbonCheckedLight, kRibbonCheckedDark);
  }
  if (!strip || button.image < 0) return;
  // Disabled outranks hot, so a button disabled under the pointer is drawn as disabled at once.
  const int row = (button.flags & eFlagDisabled) ? 2 : (button.flags & eFlagHot) ? 1 : 0;
  const bool pressed = (button.flags & eFlagPressed) != 0;
  // Picture 3 in the hot row at size 80 is taken from (240, 80) in the strip. A pressed button is
  // drawn 2 pixels further right and down.
  strip->AlphaBlend(&dc, button.x + (pressed ? 2 : 0), pressed ? 2 : 0, size, size, int(button.image) * size,
                    row * size, 255, true);
}

void CRKSlideShowRibbon::Draw(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  // The ribbon is created with an empty rectangle, which needs no off-screen picture.
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(&dc, client);
  CDC& target = offscreen;
  target.FillSolidRect(&client, kRibbonBackground);
  const VXPIP* strip = Strip();
  for (const SButton& button : m_buttons) DrawButton(target, button, strip);
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

void CRKSlideShowRibbon::OnPaint() {
  CPaintDC dc(this);
  Draw(dc);
}

void CRKSlideShowRibbon::OnPrintClient(CDC* pDC, UINT nFlags) {
  (void)nFlags;
  if (pDC) Draw(*pDC);
}

BOOL CRKSlideShowRibbon::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Draw fills the whole client area itself; erasing first would only flicker.
  return TRUE;
}

void CRKSlideShowRibbon::Redraw() {
  // Paints at once instead of waiting for WM_PAINT, so the hot and pressed looks keep up with the
  // pointer.
  CClientDC dc(this);
  Draw(dc);
}

// ---- the mouse

void CRKSlideShowRibbon::OnMouseMove(UINT nFlags, CPoint point) {
  (void)nFlags;
  bool changed = false;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    SButton& button = m_buttons[i];
    const DWORD before = button.flags;
    const bool inside = Inside(button, point);
    // Every button is visited, so the one the pointer has left loses its hot flag in the same
    // pass.
    if (inside && !(button.flags & eFlagDisabled))
      button.flags |= eFlagHot;
    else
      button.flags &= ~DWORD(eFlagHot);
    // While the mouse is captured, the pressed look follows the pointer off the button and back,
    // but m_nPressed stays, so the release still knows where the press began.
    if (m_bCapturing && int(i) == m_nPressed)
      button.flags = inside ? (button.flags | eFlagPressed) : (button.flags & ~DWORD(eFlagPressed));
    changed = changed || button.flags != before;
  }
  if (changed) Redraw();
  // Leave tracking ends once WM_MOUSELEAVE has been delivered, so each move asks for it again;
  // without it OnMouseLeave would not be called.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
}

void CRKSlideShowRibbon::OnMouseLeave() {
  // During a press the ribbon stays, even when the pointer is dragged outside.
  if (!m_bCapturing && m_pWnd && m_pWnd->IsRibbonShown()) m_pWnd->HideRibbon();
}

void CRKSlideShowRibbon::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  m_nPressed = HitTest(point);
  if (m_nPressed >= 0 && (m_buttons[size_t(m_nPressed)].flags & eFlagDisabled)) {
    ::MessageBeep(MB_OK);
    // Without a pressed index or capture, the release that follows does nothing.
    m_nPressed = -1;
  } else if (m_nPressed >= 0) {
    m_buttons[size_t(m_nPressed)].flags |= eFlagPressed;
    m_bCapturing = true;
    ::SetCapture(m_hWnd);
  }
  Invalidate(FALSE);
}

void CRKSlideShowRibbon::OnLButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  if (!m_bCapturing) return;
  m_bCapturing = false;
  ::ReleaseCapture();
  if (m_nPressed >= 0 && size_t(m_nPressed) < m_buttons.size()) {
    SButton& button = m_buttons[size_t(m_nPressed)];
    // Releasing outside the button cancels the click. The command is posted, not sent, so this
    // handler finishes with its button before the window acts on the command.
    if (Inside(button, point) && m_pWnd && m_pWnd->m_hWnd)
      ::PostMessageW(m_pWnd->m_hWnd, WM_COMMAND, button.command, 0);
    button.flags &= ~DWORD(eFlagPressed);
  }
  m_nPressed = -1;
  Invalidate(FALSE);
}

void CRKSlideShowRibbon::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pWnd && m_pWnd->m_hWnd) m_pWnd->SetFocus();
}
