// CSplashWnd (SplashWnd.h): the picture, its size on the screen, the
// version and notice texts over it, and its 10-second life.
#include "src/app/feedback/SplashWnd.h"

#include <ctime>

#include "base/VXFileSystem.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/WinApp.h"

namespace {

// The path is relative: LoadPicture appends it to the program folder.
constexpr const char16_t* kSplashPicture = u"bitmaps\\splash.png";
constexpr int kSplashBaseDpi = 96, kSplashWideScreen = 2000, kSplashMargin = 35;
constexpr const char16_t* kSplashTextColour = u"#DCDCDC";
// %Y is a plain marker that SplashNotice replaces; the text never goes through a date formatter.
constexpr const char16_t* kSplashNotice = u"Copyright \u00A9 %Y Orvida. All rights reserved.";

// The one splash of the process and whether the application enabled it;
// the user-interface thread's only.
CSplashWnd* g_splashCurrent = nullptr;
// While this is false, ShowSplashScreen and HideSplashScreen do nothing, so a splash must be
// hidden before the flag is cleared, or only its timer will close it.
bool g_splashEnabled = false;
// Returns a reference so that the setter can assign through it. An empty path means the program's
// own picture.
CString& SplashPictureOverride() {
  static CString path;
  return path;
}
// The lines belong to the process, not to a window. That is how a line added before the splash
// exists still appears in its first paint.
std::vector<CString>& SplashStepLines() {
  static std::vector<CString> lines;
  return lines;
}

// The notice with the year of now filled in.
CString SplashNotice() {
  // tm_year counts from 1900, so 125 becomes 2025.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CString year;
  year.Format(u"%d", local.tm_year + 1900);
  CString notice(kSplashNotice);
  notice.Replace(u"%Y", year);
  return notice;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CSplashWnd::EnableSplashScreen(bool bEnable) { g_splashEnabled = bEnable; }

// Null until OnCreate has run and again after PostNcDestroy. The object deletes itself with its
// window, so don't keep this pointer across anything that may close the splash.
CSplashWnd* CSplashWnd::Current() { return g_splashCurrent; }

// Read only by LoadPicture, so a splash already on the screen keeps its picture.
void CSplashWnd::SetPicturePathForTesting(const CString& strPath) { SplashPictureOverride() = strPath; }

// The line is stored before the window is looked for, so it is kept either way. UpdateWindow
// paints at once, because start-up work may not return to the message loop for some time. No
// background erase is asked for: OnPaint draws the picture again under the texts.
void CSplashWnd::AddStepLine(const CString& strLine) {
  SplashStepLines().push_back(strLine);
  if (!g_splashCurrent || !g_splashCurrent->GetSafeHwnd()) return;
  g_splashCurrent->Invalidate(FALSE);
  g_splashCurrent->UpdateWindow();
}

const std::vector<CString>& CSplashWnd::StepLines() { return SplashStepLines(); }

void CSplashWnd::ClearStepLinesForTesting() { SplashStepLines().clear(); }

// The new object is not recorded here: OnCreate sets g_splashCurrent while the window is being
// made, and that stops a second call from making another.
void CSplashWnd::ShowSplashScreen(CWnd* pParent) {
  if (!g_splashEnabled || g_splashCurrent) return;
  auto* splash = new CSplashWnd;
  if (!splash->Create(pParent)) {
    delete splash;
    return;
  }
  // Paints now instead of waiting for a message loop that start-up may not have reached.
  splash->UpdateWindow();
}

// DestroyWindow ends in PostNcDestroy, which clears g_splashCurrent and deletes the object, so
// calling this again does nothing.
void CSplashWnd::HideSplashScreen() {
  if (g_splashEnabled && g_splashCurrent && g_splashCurrent->GetSafeHwnd()) g_splashCurrent->DestroyWindow();
}

// A 600 x 400 picture stays as it is at 96 dpi on a screen up to 2000 pixels wide. At 96 dpi on a
// 2560-pixel screen it grows by half, to 900 x 600. At 192 dpi it follows the density and becomes
// 1200 x 800, whatever the screen width.
CSize CSplashWnd::ScaledSize(CSize picture, int nPpiX, int nPpiY, int nScreenWidth) {
  if (nPpiX <= kSplashBaseDpi && nPpiY <= kSplashBaseDpi && nScreenWidth <= kSplashWideScreen) return picture;
  if (nPpiX == kSplashBaseDpi) return CSize(picture.cx * 3 / 2, picture.cy * 3 / 2);
  return CSize(picture.cx * nPpiX / kSplashBaseDpi, picture.cy * nPpiY / kSplashBaseDpi);
}

// The picture object exists from the start, though empty, so Picture() can dereference it before
// anything is loaded.
CSplashWnd::CSplashWnd() : m_pPicture(std::make_unique<VXPIP>()) {}

// Defined here because the header only declares VXPIP, and unique_ptr needs the complete type to
// delete it.
CSplashWnd::~CSplashWnd() = default;

// Leaves m_pPicture at its final size on the screen. Create takes the window's size from it and
// OnPaint draws it without scaling, so this must succeed before the window is made.
bool CSplashWnd::LoadPicture() {
  CString path = SplashPictureOverride();
  if (path.IsEmpty()) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    if (!app) return false;
    path = app->GetProgramFolder() + kSplashPicture;
  }
  if (!m_pPicture->Load(path) || !m_pPicture->HasImage()) return false;
  // A client DC of no window covers the whole screen, which gives the density before the splash
  // has a window of its own.
  CClientDC screen(nullptr);
  const CSize size = ScaledSize(CSize(m_pPicture->Width(), m_pPicture->Height()), screen.GetDeviceCaps(LOGPIXELSX),
                                screen.GetDeviceCaps(LOGPIXELSY), ::GetSystemMetrics(SM_CXSCREEN));
  if (size.cx != m_pPicture->Width() || size.cy != m_pPicture->Height())
    m_pPicture->Resize(size.cx, size.cy, VXPIP::eResampleSmooth, true);
  return true;
}

// Without its picture there is nothing to show: no window.
bool CSplashWnd::Create(CWnd* pParent) {
  if (!LoadPicture()) return false;
  // The position is provisional: OnCreate centres the window.
  const CRect rect(0, 0, m_pPicture->Width(), m_pPicture->Height());
  return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, rect, pParent, 0) != FALSE;
}

int CSplashWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Returning -1 makes the window creation fail.
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  g_splashCurrent = this;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  CenterWindow();
  ::SetTimer(m_hWnd, kTimerClose, kCloseAfter, nullptr);
  return 0;
}

void CSplashWnd::OnTimer(UINT_PTR nIDEvent) {
  // Timer messages arrive only when messages are pumped, so a start that keeps the thread busy can
  // hold the splash beyond its ten seconds.
  if (nIDEvent != kTimerClose) return;
  ::KillTimer(m_hWnd, kTimerClose);
  // The object is deleted inside this call, so nothing after it may touch a member; the next line
  // uses only the main window.
  DestroyWindow();
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->Invalidate();
}

void CSplashWnd::OnPaint() {
  // CPaintDC also validates the update region; without it WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (m_pPicture->HasImage()) m_pPicture->AlphaBlend(&dc, 0, 0, 255, true);
  CRect client;
  GetClientRect(&client);
  // The margin grows with the density: 35 pixels at 96 dpi, 52 at 144 (52.5 cut down).
  PaintTexts(dc, client, kSplashMargin * dc.GetDeviceCaps(LOGPIXELSX) / kSplashBaseDpi);
}

void CSplashWnd::PaintTexts(CDC& dc, const CRect& client, int margin) {
  CMarkupHelper helper;
  VXFSFileVersionInfo info;
  // Without version information only the version text is left out; the step lines and the notice
  // are still drawn.
  if (VXFileSystem::GetVersionInfo(VXFileSystem::GetModuleFileNameW(nullptr), info)) {
    const VS_FIXEDFILEINFO& fixed = info.m_FixedInfo;
    CString version;
    version.Format(u"Version %d.%d.%d", static_cast<int>(fixed.dwFileVersionMS >> 16),
                   static_cast<int>(fixed.dwFileVersionMS & 0xFFFF),
                   static_cast<int>((fixed.dwFileVersionLS >> 16) + (fixed.dwFileVersionLS & 0xFFFF)));
    CString markup;
    markup.Format(u"<TextBlock TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Right' "
                  u"Foreground='%s' FontSize='%s'>%s</TextBlock>",
                  kSplashTextColour, CMarkupHelper::FormatFontSize(12, this).GetString(), version.GetString());
    CRect area(client.left + margin, client.top + margin + 10, client.right - margin - 10, client.bottom - margin - 10);
    helper.Render(&dc, area, markup);
  }
  PaintStepLines(dc, helper, client, margin);
  CString markup;
  markup.Format(u"<TextBlock TextWrapping='Wrap' VerticalAlignment='Bottom' Foreground='%s' FontSize='%s'>%s"
                u"</TextBlock>",
                kSplashTextColour, CMarkupHelper::FormatFontSize(9, this).GetString(), SplashNotice().GetString());
  // The notice is aligned to the bottom of this area. The step lines' area ends 30 pixels higher,
  // which leaves room for it: with a client height of 400 and a margin of 35, the steps get 200 to
  // 325 and the notice ends at 355.
  CRect area(client.left + margin, client.top + margin, client.right - margin, client.bottom - margin - 10);
  helper.Render(&dc, area, markup);
}

// The slow steps' lines in the notice's colour and size, from the middle
// of the picture down, above the notice. They are the program's own texts,
// with no markup characters.
void CSplashWnd::PaintStepLines(CDC& dc, CMarkupHelper& helper, const CRect& client, int margin) {
  if (SplashStepLines().empty()) return;
  CString lines;
  for (const CString& line : SplashStepLines()) {
    // The break goes between lines only, so the first one starts exactly at the middle.
    if (!lines.IsEmpty()) lines += u"<LineBreak/>";
    lines += line;
  }
  CString markup;
  markup.Format(u"<TextBlock TextWrapping='Wrap' VerticalAlignment='Top' Foreground='%s' FontSize='%s'>%s</TextBlock>",
                kSplashTextColour, CMarkupHelper::FormatFontSize(9, this).GetString(), lines.GetString());
  CRect area(client.left + margin, client.top + client.Height() / 2, client.right - margin, client.bottom - margin - 40);
  helper.Render(&dc, area, markup);
}

void CSplashWnd::PostNcDestroy() {
  // A window that failed before OnCreate recorded it must not clear another splash's pointer,
  // hence the test.
  if (g_splashCurrent == this) g_splashCurrent = nullptr;
  // Nothing may use the object after this, and it must have been allocated with new, as
  // ShowSplashScreen does.
  delete this;
}
