// CViewWndWelcome: the welcome page's buttons, markup page, painting and
// mouse.
#include "src/app/dbview/ViewWndWelcome.h"

#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/WindowPartsTesting.h"
#include "ui/WinUser.h"

namespace {

using PM = CRKPaintManager;
// The program's fonts 10, 12 and 14.
constexpr PM::EFontType kWelcomeFontButton = PM::Font12;
constexpr PM::EFontType kWelcomeFontMedium = PM::Font14;
constexpr PM::EFontType kWelcomeFontLarge = PM::Font24;

// The buttons: index, command name, the command id when the resources
// name none, column (0 left), row.
struct SWelcomeButtonRow {
  const char16_t* command;
  int fallbackId;
  int column;
  int row;
};
// A row's position is also its button's index and the number of its slice in the icon strip, so
// changing the order here means changing the strip too. The button area is two columns by three
// rows, which limits column to 0 or 1 and row to 0 to 2.
constexpr SWelcomeButtonRow kWelcomeButtons[] = {
    {u"ID_DATABASE_OPEN", 45322, 0, 0},
    {u"ID_DATABASE_NEW", 45321, 0, 1},
    {u"ID_HELP_TUTORIAL", static_cast<int>(COrvidaApp::kCmdHelpTutorial), 1, 0},
    {u"ID_HELP_FINDER", ID_HELP_FINDER, 1, 1},
    {u"ID_APP_WWWHOME", static_cast<int>(COrvidaApp::kCmdWebHome), 1, 2},
};
// The texts that set the buttons' width.
constexpr const char16_t* kWelcomeWidthCommands[] = {u"ID_DATABASE_OPEN", u"ID_DATABASE_NEW",
                                                     u"ID_CMD_VIEWWELCOME_TUTORIAL", u"ID_CMD_VIEWWELCOME_HELP",
                                                     u"ID_APP_WWWHOME"};

// FillPage supplies the values in braces. A new placeholder needs an entry there, otherwise its
// name stays in the page as text.
constexpr const char16_t* kWelcomePageTemplate =
    u"<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
    u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
    u"<Grid Width=\"{gridw}\" VerticalAlignment=\"Bottom\" HorizontalAlignment=\"Center\">"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width=\"*\"/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition/><RowDefinition/></Grid.RowDefinitions>"
    u"<StackPanel Grid.Row=\"0\" Margin=\"0,0,0,0\"><TextBlock FontSize=\"{fslarge}\" Foreground=\"{forecolor}\" "
    u"HorizontalAlignment=\"Center\">{headline}</TextBlock></StackPanel>"
    u"<StackPanel Grid.Row=\"1\" Margin=\"0,12,0,0\"><TextBlock FontSize=\"{fsmed}\" Foreground=\"{forecolor}\" "
    u"HorizontalAlignment=\"Center\">{subheadline}</TextBlock></StackPanel>"
    u"</Grid></Page>";

COLORREF WelcomeColor(int id, COLORREF fallback) { return CAppSettings::ColorOf(id, fallback); }
// Paint and PaintBusyBand both fill with this colour, so a band drawn alone matches the rest of
// the page.
COLORREF WelcomeBack() { return WelcomeColor(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)); }
COLORREF WelcomeText(bool busy) {
  return busy ? WelcomeColor(CAppSettings::ePrefPanelTextDarkDimmed, RGB(128, 128, 128))
              : WelcomeColor(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192));
}

// Without the application, its settings or the property the icons stay in colour.
bool WelcomeGreyIcons() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* p = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  return p && p->GetBool();
}

// Returns the caller's own object once it is filled, or null when the resources lack the command,
// so the result lives only as long as that object.
const VXRMCommand* WelcomeCommand(const char16_t* name, VXRMCommand& command) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources && resources->GetCommand(CString(name), command) ? &command : nullptr;
}

CString WelcomeCommandText(const char16_t* name) {
  VXRMCommand command;
  if (!WelcomeCommand(name, command)) return CString();
  CString text = command.DisplayText(false);
  // The ampersand marks a menu's access key, and DrawText would turn it into an underline: "&Open"
  // becomes "Open".
  text.Remove(u'&');
  return text;
}

// A resource text for the page: escaped, then its line breaks become
// LineBreak: the written ones ("\r\n" first, then "\n", as backslash
// sequences) and the ones the resource file's reader already turned into
// line feeds.
CString WelcomePageText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  // Escaping has to come first, or the LineBreak tags put in below would be escaped too and appear
  // as text.
  CString text = VXXML::EscapeString(resources ? resources->GetString(id) : CString());
  // The longer sequence goes before the shorter one, so a carriage return and line feed pair gives
  // one break with no stray return left over.
  for (const char16_t* written : {u"\\r\\n", u"\\n", u"\r\n", u"\n"}) text.Replace(written, u"<LineBreak/>");
  return text;
}

// Every "{name}" of the template once, left to right: a value that holds a
// placeholder's name stays as it is.
CString WelcomeFill(const CString& pattern, const std::vector<std::pair<CString, CString>>& values) {
  CString out;
  int at = 0;
  while (at < pattern.GetLength()) {
    bool replaced = false;
    // Only at an opening brace are the names compared. After a match the position has moved past
    // the placeholder, so the search for this position must stop.
    if (pattern[at] == u'{')
      for (const auto& [name, value] : values)
        if (pattern.Mid(at, name.GetLength()) == name) {
          out += value;
          at += name.GetLength();
          replaced = true;
          break;
        }
    // Anything else is copied one character at a time, including a brace that begins no known
    // name, so each pass moves forward and the loop ends.
    if (!replaced) out += pattern[at++];
  }
  return out;
}

CString WelcomeNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewWndWelcome, CViewWndBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CViewWndWelcome::CViewWndWelcome() : m_pMarkupContext(XTPMarkupCreateContext(nullptr)) {}

// Each parsed page is released right after it is drawn, so the context goes last.
CViewWndWelcome::~CViewWndWelcome() { XTPMarkupReleaseContext(m_pMarkupContext); }

int CViewWndWelcome::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndWelcome::OnCreate", __LINE__,
                                  RK_SOURCE_FILE);
  if (CViewWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  // The keys are loaded before SetFocus below, since gaining the focus is what enables them.
  GetHotKeyManager().LoadAccelFromMenu(kAccelMenu, false);
  BuildPage();
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedButtons(); });
  SetFocus();
  return 0;
}

// The buttons as the user sees them, with their commands; all off while busy.
std::vector<plat::ui::WindowMapPart> CViewWndWelcome::MappedButtons() const {
  std::vector<plat::ui::WindowMapPart> parts;
  for (const SButton& button : m_buttons) {
    CString command;
    command.Format(u"%d", button.command);
    parts.push_back({"button", std::u16string(button.caption.view()), std::u16string(command.view()),
                     m_bBusy ? "disabled" : "", button.rect});
  }
  return parts;
}

// Run on creation, on each change of size and on each change of the busy state, as the layout
// depends on the window and the page text carries the colour of the state.
void CViewWndWelcome::BuildPage() {
  CRKResManager* resources = CRKResManager::Instance();
  // Cleared first, so that a failed load leaves no icons instead of the earlier strip.
  m_pIcons = nullptr;
  if (resources) resources->GetBitmap(kIconStrip, m_pIcons);
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  LayoutButtons(client);
  FillPage();
  if (m_hWnd) Invalidate();
}

void CViewWndWelcome::LayoutButtons(const CRect& client) {
  PM& paint = PM::Instance();
  const TEXTMETRICW* metrics = paint.GetFontMetrics(kWelcomeFontButton);
  const int lines = metrics ? 2 * (metrics->tmHeight + metrics->tmExternalLeading) : 0;
  // A row holds two lines of text plus 8, but is at least 64 high. Lines of 20 give 40 and so 64;
  // lines of 30 give 60 and so 68. Without font metrics the height is 64 as well.
  const int height = lines < 56 ? 64 : lines + 8;
  int width = 0;
  for (const char16_t* name : kWelcomeWidthCommands)
    width = std::max<int>(width, paint.GetTextWidth(WelcomeCommandText(name), kWelcomeFontButton, DT_SINGLELINE).cx);
  // Room for the icon and the gaps around it: PaintButton starts the text 24 plus the icon's size
  // from the left, so an icon of 48 uses 72 of the 96.
  width += 96;
  const CPoint centre = client.CenterPoint();
  // The middle of the window is the line between the columns and between the first two rows. For a
  // client area of 1000 by 800, width 300 and height 64, the area runs from 200 to 800 across and
  // from 336 to 528 down.
  m_rcButtonArea = CRect(centre.x - width, centre.y - height, centre.x + width, centre.y + 2 * height);
  m_buttons.clear();
  int index = 0;
  for (const SWelcomeButtonRow& row : kWelcomeButtons) {
    SButton button;
    // The index equals the position in m_buttons, and OnLButtonUp relies on that to find the
    // command.
    button.index = index++;
    VXRMCommand command;
    button.command = WelcomeCommand(row.command, command) ? static_cast<int>(command.ID()) : row.fallbackId;
    button.caption = WelcomeCommandText(row.command);
    const int left = row.column == 0 ? centre.x - width : centre.x;
    // With the same numbers, row 2 begins at 400 - 64 + 128 = 464 and ends at 528, the bottom of
    // the area.
    const int top = centre.y - height + row.row * height;
    button.rect = CRect(left, top, left + width, top + height);
    m_buttons.push_back(button);
  }
}

void CViewWndWelcome::FillPage() {
  CClientDC screen(nullptr);
  const int dpi = screen.GetDeviceCaps(LOGPIXELSX);
  PM& paint = PM::Instance();
  // The width of 520 is for 96 dpi and grows with the screen: at 144 dpi it is 780.
  m_strPage = WelcomeFill(kWelcomePageTemplate,
                          {{u"{gridw}", WelcomeNumber(520 * dpi / 96)},
                           {u"{forecolor}", PM::HTMLColor(WelcomeText(m_bBusy))},
                           {u"{headline}", WelcomePageText(u"VXR_VIEW_WELCOME_HEADLINE")},
                           {u"{subheadline}", WelcomePageText(u"VXR_VIEW_WELCOME_SUBHEADLINE")},
                           {u"{fslarge}", WelcomeNumber(paint.GetFontPointSize(kWelcomeFontLarge))},
                           {u"{fsmed}", WelcomeNumber(paint.GetFontPointSize(kWelcomeFontMedium))}});
}

void CViewWndWelcome::SetBusy(bool bBusy) {
  if (bBusy == m_bBusy) return;
  // Set before BuildPage, which writes the text colour for the new state into the page.
  m_bBusy = bBusy;
  BuildPage();
  if (!m_hWnd) return;
  // A disabled window gets no mouse or keyboard input from the user. When the work is over the
  // page is also drawn at once, not at the next WM_PAINT.
  EnableWindow(bBusy ? FALSE : TRUE);
  if (!bBusy) RedrawNow();
}

void CViewWndWelcome::SetStatusText(LPCWSTR pszText) {
  m_strStatusText = pszText ? pszText : u"";
  RedrawBusyArea();
}

void CViewWndWelcome::SetShowProgress(bool bShow) {
  m_bShowProgress = bShow;
  RedrawBusyArea();
}

// An opening sets its text many times a second while the page and the
// buttons stand: only the band below the buttons is drawn again, and only
// it goes to the screen.
void CViewWndWelcome::RedrawBusyArea() {
  if (!m_hWnd) return;
  const CRect band = BusyBand();
  if (band.IsRectEmpty()) return;
  // Drawn directly, so a new text shows even while no messages are being handled. The band is then
  // validated, as it needs no WM_PAINT any more.
  CClientDC dc(this);
  PaintBusyBand(&dc, band);
  ::ValidateRect(m_hWnd, &band);
}

CRect CViewWndWelcome::BusyBand() const {
  if (!m_hWnd) return CRect();
  CRect client;
  GetClientRect(&client);
  // In a low window the buttons reach past the bottom and the band comes out empty, which callers
  // take as nothing to draw. With rows of 64 and a client height of 200, the buttons end at 228.
  return CRect(client.left, std::max<LONG>(client.top, m_rcButtonArea.bottom), client.right, client.bottom);
}

// The band through a bitmap of its own size, not the window's: a bitmap
// as large as the window costs a clear of all of it on every step.
void CViewWndWelcome::PaintBusyBand(CDC* pDC, const CRect& band) {
  CRect client;
  GetClientRect(&client);
  const CRect local(0, 0, band.Width(), band.Height());
  VXGUIOffScreenDC offscreen(pDC, local);
  CDC* memory = offscreen.DC();
  memory->FillSolidRect(&local, WelcomeBack());
  // The bitmap's origin is the band's corner, so PaintBusy is given that corner to subtract from
  // its client coordinates. When not busy, the plain fill wipes out the old text and bar.
  if (m_bBusy) PaintBusy(memory, client, band.TopLeft());
  offscreen.BitBlt(pDC, band.left, band.top, band.Width(), band.Height(), 0, 0);
}

void CViewWndWelcome::SetProgress(int nPercent) {
  // Only the lower limit is applied here; PaintBusy stops the bar at 100. Unlike a new status
  // text, the change waits for the next WM_PAINT.
  m_nProgress = std::max(0, nPercent);
  // Only the bar changes: the band alone is painted again.
  if (const CRect band = BusyBand(); !band.IsRectEmpty()) InvalidateRect(&band, FALSE);
}

void CViewWndWelcome::RedrawNow() {
  if (!m_hWnd) return;
  Invalidate();
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  // This covers the whole client area, so validating it afterwards drops the paint message that
  // would repeat the work.
  Paint(&dc, client);
  ::ValidateRect(m_hWnd, nullptr);
}

int CViewWndWelcome::ButtonAt(CPoint point) const {
  // PtInRect leaves out the right and bottom edges, so a point on the border of two buttons
  // belongs to just one of them. The result is -1 between and outside the buttons.
  for (const SButton& button : m_buttons)
    if (button.rect.PtInRect(point)) return button.index;
  return -1;
}

CRect CViewWndWelcome::GetProgressRect() const {
  if (!m_bBusy || !m_bShowProgress) return CRect();
  // The bar is 12 high and starts 32 below the buttons, inside the busy band.
  return CRect(m_rcButtonArea.left, m_rcButtonArea.bottom + 32, m_rcButtonArea.right, m_rcButtonArea.bottom + 44);
}

void CViewWndWelcome::OnSize(UINT nType, int cx, int cy) {
  CViewWndBase::OnSize(nType, cx, cy);
  BuildPage();
}

BOOL CViewWndWelcome::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Reports the background as erased, because the painting fills it off-screen first. Erasing here
  // would make the page flicker.
  return TRUE;
}

void CViewWndWelcome::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRect band = BusyBand(), update(dc.m_ps.rcPaint);
  CRect joined;
  // The union equals the band only when the update lies wholly inside it. With a band from 528 to
  // 800, an update from 560 to 572 redraws just the band, while one that begins at 300 makes the
  // union taller and redraws the page.
  if (!band.IsRectEmpty() && !update.IsRectEmpty() && joined.UnionRect(&band, &update) && joined == band)
    PaintBusyBand(&dc, band);
  else
    Paint(&dc, client);
}

void CViewWndWelcome::Paint(CDC* pDC, const CRect& client) {
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(pDC, client);
  CDC* dc = offscreen.DC();
  dc->FillSolidRect(&client, WelcomeBack());
  PaintPage(dc, client);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  // The hot button comes from where the cursor is now, not from a stored index, and only while the
  // mouse is being tracked over the window.
  const int hot = m_bTracking ? ButtonAt(cursor) : -1;
  for (const SButton& button : m_buttons) PaintButton(dc, button, !m_bBusy && button.index == hot);
  if (m_bBusy) PaintBusy(dc, client);
  offscreen.BitBlt(pDC, 0, 0, 0, 0, 0, 0);
}

// The grid sits at the bottom of the space above the buttons.
void CViewWndWelcome::PaintPage(CDC* pDC, const CRect& client) {
  // The page is parsed for each full painting and released below. If the markup cannot be parsed,
  // only the background shows there.
  CXTPMarkupUIElement* page = XTPMarkupParseText(m_pMarkupContext, m_strPage);
  if (!page) return;
  // Ends 32 above the buttons. In a low window the limit keeps the bottom from rising above the
  // top.
  CRect space(client.left, client.top, client.right, std::max<LONG>(client.top, m_rcButtonArea.top - 32));
  XTPMarkupRenderElement(page, pDC->m_hDC, &space);
  XTPMarkupReleaseElement(page);
}

void CViewWndWelcome::PaintButton(CDC* pDC, const SButton& button, bool bHot) {
  // A button looks pressed only while the cursor is on the one where the mouse went down; dragging
  // off it takes the look away.
  const bool pressed = bHot && button.index == m_nPressedIndex;
  const int iconSize = m_pIcons ? static_cast<int>(m_pIcons->Height()) : 0;
  CPoint icon(button.rect.left + 8, button.rect.top + (button.rect.Height() - iconSize) / 2);
  BYTE alpha = m_bBusy ? 64 : 192;
  if (bHot) {
    const LONG amount = (::GetKeyState(VK_LBUTTON) & 0x8000) ? 8 : 16;
    CRect face = button.rect;
    PM::Instance().GradientFill(pDC, &face, PM::LightenColor(WelcomeBack(), amount),
                                PM::DarkenColor(WelcomeBack(), amount), FALSE);
    // A hot button's icon is lifted by two pixels until it is pressed. The text starts from the
    // icon's x, so it moves left with it but not up.
    if (!pressed) icon.Offset(-2, -2);
    alpha = pressed ? 192 : 255;
  }
  PaintIcon(pDC, button, icon, alpha);
  CRect text(icon.x + iconSize + 16, button.rect.top, button.rect.right, button.rect.bottom);
  PM::Instance().DrawTextW(pDC, kWelcomeFontButton, text, button.caption, WelcomeText(m_bBusy),
                           DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

void CViewWndWelcome::PaintIcon(CDC* pDC, const SButton& button, CPoint at, BYTE alpha) {
  if (!m_pIcons || !m_pIcons->HasImage()) return;
  const int size = static_cast<int>(m_pIcons->Height());
  // With the grey setting on, only the hot button, drawn at alpha 255, keeps its colours. A
  // pressed one has 192 and is grey again.
  if (!WelcomeGreyIcons() || (!m_bBusy && alpha == 255)) {
    m_pIcons->AlphaBlendSlice(pDC, button.index, size, at.x, at.y, alpha, true);
    return;
  }
  // The grey is applied to this local picture, as m_pIcons is still needed in colour for the hot
  // button.
  VXPIP grey(*m_pIcons);
  grey.GrayScale();
  grey.AlphaBlendSlice(pDC, button.index, size, at.x, at.y, alpha, true);
}

// Positions are worked out in client coordinates and moved by origin just before drawing, so the
// same code serves the whole page and the band's smaller bitmap.
void CViewWndWelcome::PaintBusy(CDC* pDC, const CRect& client, CPoint origin) {
  PM& paint = PM::Instance();
  const COLORREF back = WelcomeBack();
  int textTop = m_rcButtonArea.bottom + 32;
  if (m_bShowProgress) {
    CRect bar = GetProgressRect();
    bar.OffsetRect(-origin.x, -origin.y);
    paint.GradientFill(pDC, &bar, PM::DarkenColor(back, 32), PM::LightenColor(back, 10), FALSE);
    const COLORREF highlight =
        PM::BlendColors(WelcomeColor(CAppSettings::ePrefPanelHighlightDark, RGB(0, 120, 215)), back, 0.5);
    CRect done = bar;
    // For a bar 600 wide, 50 percent fills 50 * 6 + 1 = 301. The extra pixel leaves a thin line at
    // 0, and the outer limit cuts the 601 at 100 percent back to the bar's end.
    done.right = std::min<LONG>(bar.right, bar.left + std::min(m_nProgress, 100) * (bar.Width() / 100) + 1);
    paint.GradientFill(pDC, &done, PM::LightenColor(highlight, 100), PM::DarkenColor(highlight, 50), FALSE);
    // The bar has already been moved by origin, so origin.y is added back to keep textTop in
    // client coordinates. With the buttons ending at 528 and the band's origin there, the bar ends
    // at 44 in the bitmap, textTop is 604 and the text is drawn at 76.
    textTop = bar.bottom + origin.y + 32;
  }
  if (m_strStatusText.IsEmpty()) return;
  CRect text(client.left, textTop, client.right, client.bottom);
  text.OffsetRect(-origin.x, -origin.y);
  paint.DrawTextW(pDC, kWelcomeFontMedium, text, m_strStatusText, PM::BlendColors(WelcomeText(true), back, 0.5),
                  DT_CENTER | DT_WORDBREAK);
}

void CViewWndWelcome::OnLButtonDown(UINT nFlags, CPoint point) {
  CViewWndBase::OnLButtonDown(nFlags, point);
  SetFocus();
  if (m_bBusy) return;
  ::SetCapture(m_hWnd);
  // It is -1 when the press misses the buttons, so letting go over one then does nothing. The
  // capture taken above brings the release here even when it happens outside the window.
  m_nPressedIndex = ButtonAt(point);
  InvalidateRect(&m_rcButtonArea, FALSE);
}

void CViewWndWelcome::OnLButtonUp(UINT nFlags, CPoint point) {
  CViewWndBase::OnLButtonUp(nFlags, point);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  const int index = ButtonAt(point);
  CWnd* main = AfxGetMainWnd();
  // The press and the release must be on the same button, and a command of 0 is not passed on. The
  // command is posted, not sent, so it runs after this handler has finished with the page.
  if (!m_bBusy && index >= 0 && index == m_nPressedIndex && main && m_buttons[index].command != 0)
    main->PostMessage(WM_COMMAND, static_cast<WPARAM>(m_buttons[index].command), 0);
  m_nPressedIndex = -1;
  InvalidateRect(&m_rcButtonArea, FALSE);
}

void CViewWndWelcome::OnMouseMove(UINT nFlags, CPoint point) {
  CViewWndBase::OnMouseMove(nFlags, point);
  if (m_bBusy) return;
  // Windows reports leaving only once per request, so the flag keeps one request open and
  // OnMouseLeave clears it for the next move to ask again.
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&track) != FALSE;
  }
  // No move is compared with the last one; Paint finds the hot button afresh each time.
  InvalidateRect(&m_rcButtonArea, FALSE);
}

void CViewWndWelcome::OnMouseLeave() {
  CViewWndBase::OnMouseLeave();
  // Also takes the highlight away, as Paint looks for a hot button only while this is set.
  m_bTracking = false;
  InvalidateRect(&m_rcButtonArea, FALSE);
}

void CViewWndWelcome::OnSetFocus(CWnd* pOldWnd) {
  CViewWndBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextID);
  // The page's keys work only while it has the focus; OnKillFocus turns them off.
  GetHotKeyManager().Enable(true);
}

void CViewWndWelcome::OnKillFocus(CWnd* pNewWnd) {
  GetHotKeyManager().Enable(false);
  CViewWndBase::OnKillFocus(pNewWnd);
}
