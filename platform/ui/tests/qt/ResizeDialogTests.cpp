// The toolkit's resizable dialog and form views from templates, on the
// screen, offscreen: a dialog of the toolkit's dialog base grown by 120 x 60
// moves and sizes its controls by their anchors (GetWindowRect, and the
// grab's pixels, the grip in its corner), cannot be made smaller than its
// template by a call or by the user, modeless or in its modal run, and Tab
// moves through its controls; a form view made from its template as a
// child scrolls the template's size when its window is smaller (its
// controls with it), stops scrolling when its window is larger, and Tab
// moves through its controls; a resizable form view keeps its controls'
// anchors while larger and scrolls them while smaller.
#include <gtest/gtest.h>

#include <vector>

#include "gdi/AfxGdi.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxDialog.h"
#include "ui/AfxView.h"
#include "ui/DialogTemplate.h"
#include "ui/Keyboard.h"
#include "ui/XTPDialog.h"
#include "user/PreTranslate.h"
#include "win32/Resource.h"

using uiqttest::GuiProcess;

namespace {

constexpr UINT kResizeDialogTemplate = 7301;
constexpr UINT kResizeFormTemplate = 7302;

COLORREF ResizeDialogColour(int id) {
  static const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 160, 0), RGB(160, 0, 160)};
  return colours[(id - 1) % 5];
}

// The controls: each fills itself with its id's colour and takes Tab's focus.
LRESULT CALLBACK ResizeDialogSwatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    CDC dc;
    dc.Attach(BeginPaint(hwnd, &ps));
    RECT client{};
    GetClientRect(hwnd, &client);
    dc.FillSolidRect(&client, ResizeDialogColour(static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID))));
    dc.Detach();
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

const char16_t kResizeDialogSwatch[] = u"OrvResizeDialogSwatch";

// Five rows of controls, each in its own band, Tab stops in template order.
std::vector<BYTE> ResizeDialogTemplateBytes(DWORD style, short cx, short cy) {
  plat::ui::DialogTemplate dialog(style, 0, 0, cx, cy, u"Resizing");
  const short rows[5][4] = {{5, 5, 30, 10}, {120, 75, 25, 10}, {5, 25, 50, 10}, {65, 45, 25, 10}, {5, 60, 50, 10}};
  for (DWORD id = 1; id <= 5; ++id) {
    const short* r = rows[id - 1];
    dialog.Control(plat::ui::DialogName::Text(kResizeDialogSwatch), plat::ui::DialogName::Text(u""), id, r[0], r[1],
                   r[2], r[3], WS_VISIBLE | WS_TABSTOP);
  }
  return dialog.Bytes();
}

void ResizeDialogRegister() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ResizeDialogSwatchProc;
  wc.lpszClassName = kResizeDialogSwatch;
  RegisterClassW(&wc);
  plat::RegisterResource(nullptr, kResizeDialogTemplate, RT_DIALOG,
                         ResizeDialogTemplateBytes(WS_POPUP | WS_CAPTION | WS_VISIBLE, 160, 90));
  plat::RegisterResource(nullptr, kResizeFormTemplate, RT_DIALOG, ResizeDialogTemplateBytes(WS_CHILD, 160, 90));
}

// Messages through the thread's pump, with the pre-translation dialogs rely on.
void ResizeDialogSettle() {
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (plat::ui::detail::PreTranslateThroughWindows(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

CRect ResizeDialogPlace(HWND control, HWND parent) {
  CRect rect;
  GetWindowRect(control, &rect);
  ScreenToClient(parent, reinterpret_cast<LPPOINT>(&rect.left));
  ScreenToClient(parent, reinterpret_cast<LPPOINT>(&rect.right));
  return rect;
}

CSize ResizeDialogSizeOf(HWND hwnd) {
  CRect rect;
  GetWindowRect(hwnd, &rect);
  return rect.Size();
}

void ResizeDialogTab(HWND focused) {
  using plat::ui::KeyEventForTesting;
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(focused, KeyEventForTesting{true, 0x01000001, 0, 23, u"\t", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(focused, KeyEventForTesting{false, 0x01000001, 0, 23, u"\t", false}));
  ResizeDialogSettle();
}

uint32_t ResizeDialogRgb(COLORREF color) {
  const auto c = static_cast<uint32_t>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The anchors of the five rows: stays, follows the corner, widens, keeps
// to the middle, grows both ways.
struct ResizeDialogAnchors {
  XTP_RESIZEPOINT topLeft, bottomRight;
};
const ResizeDialogAnchors kResizeDialogRows[5] = {{XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT},
                                                  {XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT},
                                                  {XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT},
                                                  {XTP_ANCHOR_TOPCENTER, XTP_ANCHOR_TOPCENTER},
                                                  {XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT}};

CRect ResizeDialogGrown(const CRect& r, const ResizeDialogAnchors& a, CSize growth) {
  return CRect(r.left + static_cast<LONG>(a.topLeft.x * growth.cx), r.top + static_cast<LONG>(a.topLeft.y * growth.cy),
               r.right + static_cast<LONG>(a.bottomRight.x * growth.cx),
               r.bottom + static_cast<LONG>(a.bottomRight.y * growth.cy));
}

class ResizeDialogProbe : public CXTPDialogBase<CXTPResizeDialog> {
 public:
  ResizeDialogProbe() : CXTPDialogBase<CXTPResizeDialog>(kResizeDialogTemplate, nullptr) {}
  BOOL OnInitDialog() override {
    CXTPDialogBase<CXTPResizeDialog>::OnInitDialog();
    for (int id = 1; id <= 5; ++id) SetResize(id, kResizeDialogRows[id - 1].topLeft, kResizeDialogRows[id - 1].bottomRight);
    return TRUE;
  }
};

class ResizeFormProbe : public CXTPResizeFormView {
 public:
  ResizeFormProbe() : CXTPResizeFormView(kResizeFormTemplate) {}
  bool initialised = false;

 protected:
  BOOL OnInitDialog() override {
    CXTPResizeFormView::OnInitDialog();
    initialised = true;
    for (int id = 1; id <= 5; ++id) SetResize(id, kResizeDialogRows[id - 1].topLeft, kResizeDialogRows[id - 1].bottomRight);
    return TRUE;
  }
};

class ResizeDialogHost : public CWnd {};

// Run modally: once its loop runs, it is resized by calls and ends itself.
class ResizeModalProbe : public CXTPDialogBase<CXTPResizeDialog> {
 public:
  ResizeModalProbe() : CXTPDialogBase<CXTPResizeDialog>(kResizeDialogTemplate, nullptr) {}
  CSize made, shrunk;
  CRect cornerBefore, cornerGrown;

  BOOL OnInitDialog() override {
    CXTPDialogBase<CXTPResizeDialog>::OnInitDialog();
    SetResize(2, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
    PostMessage(WM_APP + 7);
    return TRUE;
  }

 protected:
  LRESULT OnRunning(WPARAM, LPARAM) {
    CRect at;
    GetWindowRect(&at);
    made = at.Size();
    cornerBefore = ResizeDialogPlace(::GetDlgItem(m_hWnd, 2), m_hWnd);
    MoveWindow(at.left, at.top, 10, 10);
    shrunk = ResizeDialogSizeOf(m_hWnd);
    MoveWindow(at.left, at.top, made.cx + 120, made.cy + 60);
    cornerGrown = ResizeDialogPlace(::GetDlgItem(m_hWnd, 2), m_hWnd);
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(ResizeModalProbe, CXTPResizeDialog)
  ON_MESSAGE(WM_APP + 7, OnRunning)
END_MESSAGE_MAP()

TEST_F(GuiProcess, AResizeDialogMovesItsControlsByTheirAnchorsAndCannotBeMadeSmallerThanItsTemplate) {
  if (!StartGuiProcess()) return;
  ResizeDialogRegister();
  ResizeDialogProbe dialog;
  ASSERT_TRUE(dialog.Create(kResizeDialogTemplate));
  ResizeDialogSettle();
  CDialogTemplate source;
  ASSERT_TRUE(source.Load(MAKEINTRESOURCEW(kResizeDialogTemplate)));
  SIZE templateSize{};
  source.GetSizeInPixels(&templateSize);
  ASSERT_EQ(ResizeDialogSizeOf(dialog), CSize(templateSize));
  EXPECT_TRUE(dialog.GetStyle() & WS_THICKFRAME);

  CRect before[5];
  for (int id = 1; id <= 5; ++id) before[id - 1] = ResizeDialogPlace(::GetDlgItem(dialog, id), dialog);
  CRect at;
  dialog.GetWindowRect(&at);
  dialog.MoveWindow(at.left, at.top, templateSize.cx + 120, templateSize.cy + 60);
  ResizeDialogSettle();
  std::vector<CRect> after;
  for (int id = 1; id <= 5; ++id) {
    after.push_back(ResizeDialogGrown(before[id - 1], kResizeDialogRows[id - 1], CSize(120, 60)));
    EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(dialog, id), dialog), after.back()) << "row " << id;
  }
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(dialog, folder.Posix("dialog.png"), &width, &height);
  ASSERT_EQ(width, templateSize.cx + 120);
  for (int id = 1; id <= 5; ++id) {
    const CPoint centre = after[id - 1].CenterPoint();
    EXPECT_EQ(grab[static_cast<size_t>(centre.y * width + centre.x)] & 0xFFFFFF, ResizeDialogRgb(ResizeDialogColour(id)))
        << "row " << id;
  }
  // The grip's last dot in the corner.
  EXPECT_EQ(grab[static_cast<size_t>((height - 4) * width + width - 4)] & 0xFFFFFF,
            ResizeDialogRgb(GetSysColor(COLOR_GRAYTEXT)));

  // Smaller than the template: by a call, by the user.
  dialog.MoveWindow(at.left, at.top, templateSize.cx / 2, templateSize.cy / 2);
  ResizeDialogSettle();
  EXPECT_EQ(ResizeDialogSizeOf(dialog), CSize(templateSize));
  plat::ui::MoveWidgetForTesting(dialog, RECT{at.left, at.top, at.left + 40, at.top + 30});
  ResizeDialogSettle();
  EXPECT_EQ(ResizeDialogSizeOf(dialog), CSize(templateSize));
  for (int id = 1; id <= 5; ++id) EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(dialog, id), dialog), before[id - 1]);

  // Tab through the controls, as the template orders them.
  HWND first = ::GetDlgItem(dialog, 1);
  dialog.GotoDlgCtrl(CWnd::FromHandle(first));
  ASSERT_EQ(GetFocus(), first);
  ResizeDialogTab(first);
  EXPECT_EQ(GetFocus(), ::GetDlgItem(dialog, 2));
  dialog.DestroyWindow();
}

TEST_F(GuiProcess, AFormViewInAChildWindowScrollsItsTemplateWhenTheWindowIsSmaller) {
  if (!StartGuiProcess()) return;
  ResizeDialogRegister();
  ResizeDialogHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 620, 420), nullptr, 0));
  CFormView form(kResizeFormTemplate);
  ASSERT_TRUE(form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &host, 55));
  form.OnInitialUpdate();
  ResizeDialogSettle();
  EXPECT_EQ(form.GetParent(), &host);
  EXPECT_TRUE(form.GetStyle() & WS_CHILD);
  EXPECT_EQ(form.GetDlgCtrlID(), 55);
  EXPECT_TRUE(form.IsWindowVisible());
  CDialogTemplate source;
  ASSERT_TRUE(source.Load(MAKEINTRESOURCEW(kResizeFormTemplate)));
  SIZE templateSize{};
  source.GetSizeInPixels(&templateSize);
  EXPECT_EQ(form.GetTotalSize(), CSize(templateSize));
  EXPECT_EQ(ResizeDialogSizeOf(form), CSize(100, 60));
  EXPECT_TRUE(form.GetStyle() & WS_VSCROLL);
  EXPECT_TRUE(form.GetStyle() & WS_HSCROLL);

  HWND corner = ::GetDlgItem(form, 2);
  const CRect start = ResizeDialogPlace(corner, form);
  form.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  form.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  ResizeDialogSettle();
  const CPoint scrolled = form.GetScrollPosition();
  EXPECT_EQ(scrolled.y, templateSize.cy - 60);
  EXPECT_GT(scrolled.x, 0);
  CRect moved = start;
  moved.OffsetRect(-scrolled.x, -scrolled.y);
  EXPECT_EQ(ResizeDialogPlace(corner, form), moved);

  // Larger than the template: nothing to scroll, the controls where the template has them.
  form.MoveWindow(0, 0, templateSize.cx + 50, templateSize.cy + 50);
  ResizeDialogSettle();
  EXPECT_EQ(form.GetScrollPosition(), CPoint(0, 0));
  EXPECT_FALSE(form.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
  EXPECT_EQ(ResizeDialogPlace(corner, form), start);

  // Tab moves through the form's controls (the view's pre-translation).
  HWND first = ::GetDlgItem(form, 1);
  ::SetFocus(first);
  ResizeDialogTab(first);
  EXPECT_EQ(GetFocus(), ::GetDlgItem(form, 2));
  host.DestroyWindow();
}

TEST_F(GuiProcess, AResizableFormViewKeepsItsAnchorsWhileLargerAndScrollsWhileSmaller) {
  if (!StartGuiProcess()) return;
  ResizeDialogRegister();
  ResizeDialogHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 720, 520), nullptr, 0));
  ResizeFormProbe form;
  ASSERT_TRUE(form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &host, kResizeFormTemplate));
  EXPECT_TRUE(form.initialised);
  const CSize templateSize = form.GetTotalSize();
  // Made in the template's size first: where the controls start.
  form.MoveWindow(0, 0, templateSize.cx, templateSize.cy);
  ResizeDialogSettle();
  CRect before[5];
  for (int id = 1; id <= 5; ++id) before[id - 1] = ResizeDialogPlace(::GetDlgItem(form, id), form);
  // No grip in a form view: its children are the template's.
  int children = 0;
  for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, 5);

  form.MoveWindow(0, 0, templateSize.cx + 120, templateSize.cy + 60);
  ResizeDialogSettle();
  for (int id = 1; id <= 5; ++id)
    EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(form, id), form),
              ResizeDialogGrown(before[id - 1], kResizeDialogRows[id - 1], CSize(120, 60)))
        << "row " << id;

  // Smaller: the controls keep the template's layout and scroll with the view.
  form.MoveWindow(0, 0, templateSize.cx - 40, templateSize.cy - 30);
  ResizeDialogSettle();
  for (int id = 1; id <= 5; ++id) EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(form, id), form), before[id - 1]);
  form.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  ResizeDialogSettle();
  EXPECT_EQ(form.GetScrollPosition(), CPoint(0, 30));
  CRect moved = before[1];
  moved.OffsetRect(0, -30);
  EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(form, 2), form), moved);
  // Wider again while scrolled down: across the anchors count, down the scrolling.
  form.MoveWindow(0, 0, templateSize.cx + 20, templateSize.cy - 30);
  ResizeDialogSettle();
  EXPECT_EQ(form.GetScrollPosition(), CPoint(0, 30));
  CRect widened = ResizeDialogGrown(before[2], kResizeDialogRows[2], CSize(20, 0));
  widened.OffsetRect(0, -30);
  EXPECT_EQ(ResizeDialogPlace(::GetDlgItem(form, 3), form), widened);
  host.DestroyWindow();
}

TEST_F(GuiProcess, AResizeDialogRunModallyKeepsToItsTemplatesSizeAndItsAnchors) {
  if (!StartGuiProcess()) return;
  ResizeDialogRegister();
  ResizeModalProbe dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  CDialogTemplate source;
  ASSERT_TRUE(source.Load(MAKEINTRESOURCEW(kResizeDialogTemplate)));
  SIZE templateSize{};
  source.GetSizeInPixels(&templateSize);
  EXPECT_EQ(dialog.made, CSize(templateSize));
  EXPECT_EQ(dialog.shrunk, CSize(templateSize));
  CRect expected = dialog.cornerBefore;
  expected.OffsetRect(120, 60);
  EXPECT_EQ(dialog.cornerGrown, expected);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}
