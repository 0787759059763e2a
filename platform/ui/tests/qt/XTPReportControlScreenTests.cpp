// The toolkit's report control on the screen (offscreen platform): its
// header and rows in the pixels of its grab, a click of the pointer
// focusing and selecting a row in the highlight colour, the wheel
// scrolling the rows by three, Shift with the down arrow selecting from the
// clicked row on, a double click opening the in-place edit
// over the cell where typed keys and Return change the item, and a cell's
// tip shown through the tip context while the pointer rests on it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPReportControl.h"
#include "user/GuiHost.h"

using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {

constexpr int kReportScreenQtPress = 2, kReportScreenQtRelease = 3, kReportScreenQtDouble = 4, kReportScreenQtMove = 5;
constexpr int kReportScreenQtShift = 0x01000020, kReportScreenQtDown = 0x01000015;
constexpr COLORREF kReportScreenBack = RGB(250, 250, 240);
constexpr COLORREF kReportScreenHighlight = RGB(20, 60, 140);
constexpr COLORREF kReportScreenHeader = RGB(200, 200, 180);

void ReportScreenPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

uint32_t ReportScreenRgb(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

class ReportScreen : public GuiProcess {
 protected:
  bool Start() {
    if (!StartGuiProcess()) return false;
    EXPECT_TRUE(frame.CreateEx(0, nullptr, u"report", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 630, 430), nullptr, 0));
    EXPECT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 410, 310), &frame, 1000));
    CXTPReportPaintManager* paint = report.GetPaintManager();
    paint->m_clrControlBack = kReportScreenBack;
    paint->m_clrHighlight = kReportScreenHighlight;
    paint->m_clrHeaderControl = kReportScreenHeader;
    paint->SetGridStyle(FALSE, xtpReportGridNoLines);
    report.AllowEdit(TRUE);
    report.AddColumn(new CXTPReportColumn(0, u"Name", 150));
    report.AddColumn(new CXTPReportColumn(1, u"Size", 80))->SetAlignment(DT_RIGHT);
    for (int i = 0; i < 200; ++i) {
      auto* record = new CXTPReportRecord();
      CString name;
      name.Format(u"IMG_%04d.jpg", i);
      record->AddItem(new CXTPReportRecordItemText(name));
      record->AddItem(new CXTPReportRecordItemNumber(i * 1024.0));
      report.AddRecord(record);
    }
    report.Populate();
    return true;
  }
  std::vector<uint32_t> Grab() {
    ReportScreenPump();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(report.m_hWnd, folder.Posix("report.png"), &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 400 + static_cast<size_t>(x)] & 0xFFFFFFu;
  }
  // The point of the client area on the screen.
  POINT Screen(CPoint client) {
    POINT screen = client;
    report.ClientToScreen(&screen);
    return screen;
  }
  void Pointer(int type, CPoint client) {
    plat::ui::MouseEventForTesting mouse;
    mouse.type = type;
    mouse.button = type == kReportScreenQtMove ? 0 : 1;
    mouse.buttons = type == kReportScreenQtPress || type == kReportScreenQtDouble ? 1 : 0;
    mouse.screen = Screen(client);
    mouse.timestamp = m_time += type == kReportScreenQtDouble ? 50 : 400;
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(report.m_hWnd, mouse));
    ReportScreenPump();
  }
  CPoint RowPoint(int row, int x = 120) {
    const CRect rect = report.GetRows()->GetAt(row)->GetRect();
    return CPoint(x, (rect.top + rect.bottom) / 2);
  }
  testsupport::TestFolder folder;
  CWnd frame;
  CXTPReportControl report;
  unsigned long m_time = 1000;
};

}  // namespace

TEST_F(ReportScreen, ClicksTheWheelAndTypingOnTheScreenSelectScrollAndEditTheRows) {
  if (!Start()) return;
  std::vector<uint32_t> shown = Grab();
  EXPECT_EQ(At(shown, 2, 2), ReportScreenRgb(kReportScreenHeader));
  const CPoint row4 = RowPoint(4, 300);
  EXPECT_EQ(At(shown, row4.x, row4.y), ReportScreenRgb(kReportScreenBack));
  Pointer(kReportScreenQtPress, row4);
  Pointer(kReportScreenQtRelease, row4);
  ASSERT_NE(report.GetFocusedRow(), nullptr);
  EXPECT_EQ(report.GetFocusedRow()->GetIndex(), 4);
  EXPECT_EQ(::GetFocus(), report.m_hWnd);
  shown = Grab();
  EXPECT_EQ(At(shown, row4.x, row4.y), ReportScreenRgb(kReportScreenHighlight));

  // The wheel down one notch: three rows up, the selected one with them.
  ASSERT_TRUE(plat::ui::SendWheelEventForTesting(report.m_hWnd, Screen(row4), 0, -120));
  ReportScreenPump();
  EXPECT_EQ(report.GetTopRowIndex(), 3);
  shown = Grab();
  const CPoint moved = RowPoint(4, 300);
  EXPECT_LT(moved.y, row4.y);
  EXPECT_EQ(At(shown, moved.x, moved.y), ReportScreenRgb(kReportScreenHighlight));
  EXPECT_EQ(At(shown, row4.x, row4.y), ReportScreenRgb(kReportScreenBack));

  // Shift and the down arrow twice: the selection runs from the clicked row.
  const auto key = [&](bool press, int qtKey, unsigned x11) {
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(
        report.m_hWnd,
        KeyEventForTesting{press, qtKey, press && qtKey != kReportScreenQtShift ? 0x02000000u : 0u, x11, u"", false}));
    ReportScreenPump();
  };
  key(true, kReportScreenQtShift, 50);
  for (int i = 0; i < 2; ++i) {
    key(true, kReportScreenQtDown, 116);
    key(false, kReportScreenQtDown, 116);
  }
  key(false, kReportScreenQtShift, 50);
  EXPECT_EQ(report.GetFocusedRow()->GetIndex(), 6);
  std::vector<int> selected;
  for (int i = 0; i < report.GetSelectedRows()->GetCount(); ++i)
    selected.push_back(report.GetSelectedRows()->GetAt(i)->GetIndex());
  EXPECT_EQ(selected, (std::vector<int>{4, 5, 6}));

  // A double click on the name opens the edit over it; keys and Return apply.
  const CPoint name = RowPoint(6, 60);
  Pointer(kReportScreenQtPress, name);
  Pointer(kReportScreenQtRelease, name);
  Pointer(kReportScreenQtDouble, name);
  Pointer(kReportScreenQtRelease, name);
  CXTPReportInplaceEdit* edit = report.GetInplaceEdit();
  ASSERT_TRUE(::IsWindow(edit->m_hWnd));
  EXPECT_EQ(::GetFocus(), edit->m_hWnd);
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(edit->m_hWnd).text, u"IMG_0006.jpg");
  for (const auto& [key, x11, text] : std::vector<std::tuple<int, unsigned, std::u16string>>{
           {'N', 57, u"n"}, {'E', 26, u"e"}, {'W', 25, u"w"}, {0x01000004, 36, u"\r"}}) {
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit->m_hWnd, KeyEventForTesting{true, key, 0, x11, text, false}));
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(edit->m_hWnd, KeyEventForTesting{false, key, 0, x11, text, false}));
    ReportScreenPump();
  }
  EXPECT_FALSE(::IsWindow(edit->m_hWnd));
  auto* item = static_cast<CXTPReportRecordItemText*>(report.GetRows()->GetAt(6)->GetRecord()->GetItem(0));
  EXPECT_EQ(item->GetValue(), CString(u"new"));
  EXPECT_EQ(::GetFocus(), report.m_hWnd);
}

TEST_F(ReportScreen, ACellsTipShowsWhileThePointerRestsOnIt) {
  if (!Start()) return;
  report.EnableToolTips(TRUE);
  report.GetToolTipContext()->SetDelayTime(TTDT_INITIAL, 30);
  report.GetRows()->GetAt(2)->GetRecord()->GetItem(1)->SetTooltip(u"2 KB");
  const auto tipShows = [&](bool shown) {
    return testsupport::Eventually([&] {
      ReportScreenPump();
      CWnd* tip = report.GetToolTipContext()->GetToolTip();
      if (!tip) return !shown;
      const bool visible = ::IsWindowVisible(tip->m_hWnd) && plat::ui::WidgetOfWindowForTesting(tip->m_hWnd).visible;
      return shown == visible;
    });
  };
  // A cell without a tip shows none; the one with a tip shows it; a press hides it.
  const int size = report.GetColumns()->GetAt(1)->GetRect().CenterPoint().x;
  Pointer(kReportScreenQtMove, RowPoint(1, size));
  EXPECT_TRUE(tipShows(false));
  Pointer(kReportScreenQtMove, RowPoint(2, size));
  EXPECT_TRUE(tipShows(true));
  EXPECT_GT(report.GetToolTipContext()->GetCurrentHit(), 0);
  Pointer(kReportScreenQtPress, RowPoint(2, size));
  Pointer(kReportScreenQtRelease, RowPoint(2, size));
  EXPECT_TRUE(tipShows(false));
}
