// Erasing on the offscreen platform, read back from the widgets' grabs: a
// class's background (a brush, or a system colour's index plus one) fills a
// window as it is shown and the part a new size adds; a class without one
// leaves the paint structure's fErase set and shows the face colour, never
// black; a window that answers WM_ERASEBKGND itself stays as it painted
// itself; only the update area is erased; a message box and a dialog show
// the dialog colour, and a dialog whose procedure answers WM_CTLCOLORDLG
// shows that brush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "gdi/WindowPaint.h"
#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"

using uiqttest::GuiProcess;

namespace {

constexpr uint32_t kEraseFace = 0xFFF0F0F0u, kEraseWhite = 0xFFFFFFFFu, kEraseRed = 0xFFC8280Au,
                   kEraseBlue = 0xFF0000FFu;

HBRUSH EraseSystemColour(int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); }

void EraseSettle() {
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// A pixel of the window's widget as Qt shows it (0xAARRGGBB); 0 when not grabbed.
uint32_t ErasePixel(HWND hwnd, int x, int y) {
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(hwnd, folder.Posix("w.png"), &width, &height);
  if (x >= width || y >= height || grab.empty()) return 0;
  return grab[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// A class of its own per test window: the procedure and the background.
HWND EraseWindow(const char16_t* className, WNDPROC proc, HBRUSH background) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  if (!RegisterClassW(&wc)) return nullptr;
  return CreateWindowExW(0, className, u"erase", WS_CAPTION | WS_VISIBLE, 10, 10, 100, 60, nullptr, nullptr, nullptr,
                         nullptr);
}

// What the last WM_PAINT's BeginPaint said of erasing, whether the window
// answers WM_ERASEBKGND itself, and whether it paints itself blue.
BOOL g_eraseLastFErase = FALSE;
bool g_eraseItself = false;
bool g_erasePaintsBlue = false;

LRESULT CALLBACK EraseProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND && g_eraseItself) return 1;
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  g_eraseLastFErase = ps.fErase;
  if (g_erasePaintsBlue) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(ps.hdc, &ps.rcPaint, blue);
    DeleteObject(blue);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

class EraseTintedDialog : public CDialog {
 public:
  explicit EraseTintedDialog(HBRUSH brush) : m_brush(brush) {}

 protected:
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return nCtlColor == CTLCOLOR_DLG ? m_brush : CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  DECLARE_MESSAGE_MAP()

 private:
  HBRUSH m_brush;
};

}  // namespace

BEGIN_MESSAGE_MAP(EraseTintedDialog, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(GuiProcess, AClassBackgroundFillsTheWindowAsItShowsAndWhereANewSizeAddsToIt) {
  if (!StartGuiProcess()) return;
  HBRUSH red = CreateSolidBrush(RGB(200, 40, 10));
  const struct {
    const char16_t* className;
    HBRUSH background;
    uint32_t shows;
  } cases[] = {{u"EraseSolidBrush", red, kEraseRed},
               {u"EraseWindowColour", EraseSystemColour(COLOR_WINDOW), kEraseWhite},
               {u"EraseFaceColour", EraseSystemColour(COLOR_3DFACE), kEraseFace}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className, c.className + std::char_traits<char16_t>::length(c.className)));
    HWND hwnd = EraseWindow(c.className, DefWindowProcW, c.background);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), reinterpret_cast<LONG_PTR>(c.background));
    EraseSettle();
    EXPECT_EQ(ErasePixel(hwnd, 0, 0), c.shows);
    EXPECT_EQ(ErasePixel(hwnd, 99, 59), c.shows);
    MoveWindow(hwnd, 10, 10, 160, 90, TRUE);
    EraseSettle();
    EXPECT_EQ(ErasePixel(hwnd, 159, 89), c.shows) << "the part the new size adds";
    DestroyWindow(hwnd);
  }
  DeleteObject(red);
}

TEST_F(GuiProcess, WithoutAClassBackgroundNothingIsErasedAndTheWindowShowsTheFaceColour) {
  if (!StartGuiProcess()) return;
  g_eraseItself = g_erasePaintsBlue = false;
  g_eraseLastFErase = FALSE;
  HWND hwnd = EraseWindow(u"EraseNoBackground", EraseProbeProc, nullptr);
  ASSERT_TRUE(hwnd);
  EraseSettle();
  EXPECT_TRUE(g_eraseLastFErase) << "the window did not erase: BeginPaint says so";
  EXPECT_EQ(ErasePixel(hwnd, 50, 30), kEraseFace);
  DestroyWindow(hwnd);
}

TEST_F(GuiProcess, AWindowThatErasesItselfKeepsWhatItPaintedAndOnlyTheUpdateAreaIsErased) {
  if (!StartGuiProcess()) return;
  HBRUSH red = CreateSolidBrush(RGB(200, 40, 10));
  // Its own WM_ERASEBKGND: the class's red never shows, even where nothing is painted again.
  g_eraseItself = g_erasePaintsBlue = true;
  HWND own = EraseWindow(u"EraseItself", EraseProbeProc, red);
  ASSERT_TRUE(own);
  EraseSettle();
  EXPECT_EQ(ErasePixel(own, 50, 30), kEraseBlue);
  g_erasePaintsBlue = false;
  InvalidateRect(own, nullptr, TRUE);
  EraseSettle();
  EXPECT_FALSE(g_eraseLastFErase);
  EXPECT_EQ(ErasePixel(own, 50, 30), kEraseBlue);
  DestroyWindow(own);
  g_eraseItself = false;

  // The class erases: a rectangle invalidated with erasing is red again, the rest stays as drawn.
  HWND erased = EraseWindow(u"EraseUpdateArea", EraseProbeProc, red);
  ASSERT_TRUE(erased);
  EraseSettle();
  EXPECT_EQ(ErasePixel(erased, 50, 30), kEraseRed);
  HDC dc = GetDC(erased);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT all{0, 0, 100, 60}, part{0, 0, 10, 10};
  FillRect(dc, &all, blue);
  ReleaseDC(erased, dc);
  InvalidateRect(erased, &part, TRUE);
  EraseSettle();
  EXPECT_FALSE(g_eraseLastFErase);
  EXPECT_EQ(ErasePixel(erased, 5, 5), kEraseRed);
  EXPECT_EQ(ErasePixel(erased, 50, 30), kEraseBlue) << "erased outside the update area";
  DestroyWindow(erased);
  DeleteObject(blue);
  DeleteObject(red);
}

TEST_F(GuiProcess, AMessageBoxAndADialogShowTheDialogColourOrTheBrushTheirProcedureAnswers) {
  if (!StartGuiProcess()) return;
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(100, 100, 800, 600),
                             nullptr, 0));
  uiqttest::PromptScript script;
  uint32_t corner = 0, farCorner = 0;
  script.steps = {[&] {
    HWND box = uiqttest::PromptOwnedWindow(owner.m_hWnd);
    ASSERT_TRUE(box);
    RECT client{};
    GetClientRect(box, &client);
    corner = ErasePixel(box, 1, 1);
    farCorner = ErasePixel(box, client.right - 2, client.bottom - 2);
    uiqttest::PromptEnter(GetFocus());
  }};
  script.Start();
  EXPECT_EQ(MessageBoxW(owner.m_hWnd, u"Delete the file?", u"Orvida", MB_OK), IDOK);
  EXPECT_EQ(corner, kEraseFace);
  EXPECT_EQ(farCorner, kEraseFace);

  dialogtest::RegisterDialogTestControls();
  HBRUSH red = CreateSolidBrush(RGB(200, 40, 10));
  const struct {
    const char* what;
    HBRUSH answered;
    uint32_t shows;
  } dialogs[] = {{"the dialog colour", nullptr, kEraseFace}, {"the procedure's brush", red, kEraseRed}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    EraseTintedDialog dialog(d.answered);
    ASSERT_TRUE(dialog.Create(IDD_TEST_OPTIONS, &owner));
    dialog.ShowWindow(SW_SHOW);
    EraseSettle();
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(ErasePixel(dialog.m_hWnd, 1, 1), d.shows);
    EXPECT_EQ(ErasePixel(dialog.m_hWnd, client.right - 2, client.bottom - 2), d.shows);
    dialog.DestroyWindow();
  }
  DeleteObject(red);
  owner.DestroyWindow();
}
