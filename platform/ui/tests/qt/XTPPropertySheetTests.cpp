// The toolkit's property sheet with each of its navigators on the screen,
// offscreen: the tab navigator (several rows, tabs at the top), the list
// navigator and the tree navigator (a page under another by its caption's
// path) show the pages' captions (set by SetCaption), a click
// of the pointer on an item switches pages and tells OnPageSelected, a
// page refusing to be left keeps the navigator on it, resizing the sheet
// resizes the active page and its anchored control by the growth and never
// makes it smaller than it was made, and the navigator's chosen item looks
// apart from the others in the grab of the sheet; a navigator over a
// control of the caller's sits at the left of its width beside pages of
// the size asked for, chooses through the sheet, and the pages' labels
// paint on its page colour.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt/CommonWidgetsTesting.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "qt/PageTreeWidgetsTesting.h"
#include "qt/PropertySheetPages.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPPropertySheet.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

constexpr UINT kXTPSheetFirstPage = 7421;
constexpr int kXTPSheetEdit = uiqttest::kPropertySheetPageEdit;

// Four pages with an edit each; the second is the largest.
void XTPSheetRegisterPages() {
  uiqttest::RegisterPropertySheetPages(
      kXTPSheetFirstPage, {{u"Alpha", 140, 80}, {u"Beta", 170, 100}, {u"Gamma", 140, 80}, {u"Delta", 140, 80}}, WS_CHILD);
}

// Its edit widens with the page; it can refuse to be left.
class XTPSheetPage : public CXTPPropertyPage {
 public:
  XTPSheetPage(int index, std::vector<std::string>* log)
      : CXTPPropertyPage(kXTPSheetFirstPage + static_cast<UINT>(index)), m_name(1, static_cast<char>('A' + index)),
        m_log(log) {}
  bool refuseLeaving = false;
  BOOL OnInitDialog() override {
    CXTPPropertyPage::OnInitDialog();
    SetResize(kXTPSheetEdit, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
    return TRUE;
  }
  BOOL OnKillActive() override {
    m_log->push_back(m_name + ".killactive");
    return refuseLeaving ? FALSE : CXTPPropertyPage::OnKillActive();
  }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

// The navigator's kind with OnPageSelected heard.
template <class Navigator>
class XTPSheetHeard : public Navigator {
 public:
  explicit XTPSheetHeard(std::vector<std::string>* log) : m_log(log) {}
  void OnPageSelected(CXTPPropertyPage* pPage) override {
    m_log->push_back("selected " + std::to_string(this->GetSheet()->GetPageIndex(pPage)));
  }

 private:
  std::vector<std::string>* m_log;
};

void XTPSheetPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void XTPSheetClick(HWND control, POINT at) {
  uiqttest::ClickPropertySheetControl(control, at);
  XTPSheetPump();
}

POINT XTPSheetCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// What a navigator shows and where its items are on the screen.
struct XTPSheetNavigatorCase {
  const char* name;
  // The third page's caption and the captions shown.
  const char16_t* thirdCaption;
  std::vector<std::u16string> shown;
  std::function<std::pair<CXTPPropertyPageNavigator*, CWnd*>(std::vector<std::string>*)> make;
  std::function<std::vector<std::u16string>(HWND)> captions;
  std::function<RECT(HWND, int)> itemOnScreen;
  std::function<int(HWND)> chosen;
};

std::vector<XTPSheetNavigatorCase> XTPSheetNavigators() {
  using plat::ui::CommonWidgetOfWindowForTesting;
  using plat::ui::ControlWidgetOfWindowForTesting;
  using plat::ui::PageTreeWidgetOfWindowForTesting;
  return {
      {"tabs",
       u"Gamma",
       {u"Alpha", u"Beta", u"Gamma", u"Last"},
       [](std::vector<std::string>* log) {
         auto* tabs = new XTPSheetHeard<CXTPPropertyPageTabNavigator>(log);
         tabs->GetPaintManager()->SetPosition(xtpTabPositionTop);
         tabs->SetLayoutStyle(xtpTabLayoutMultiRow);
         tabs->SetAppearance(3);
         tabs->GetPaintManager()->DisableLunaColors(TRUE);
         return std::pair<CXTPPropertyPageNavigator*, CWnd*>(tabs, tabs);
       },
       [](HWND hwnd) { return CommonWidgetOfWindowForTesting(hwnd).tabs; },
       [](HWND hwnd, int item) { return CommonWidgetOfWindowForTesting(hwnd).tabRects.at(static_cast<size_t>(item)); },
       [](HWND hwnd) { return CommonWidgetOfWindowForTesting(hwnd).current; }},
      {"list",
       u"Gamma",
       {u"Alpha", u"Beta", u"Gamma", u"Last"},
       [](std::vector<std::string>* log) {
         auto* list = new XTPSheetHeard<CXTPPropertyPageListNavigator>(log);
         list->SetListTheme(7);
         list->SetListWidth(200);
         return std::pair<CXTPPropertyPageNavigator*, CWnd*>(list, list);
       },
       [](HWND hwnd) { return ControlWidgetOfWindowForTesting(hwnd).items; },
       [](HWND hwnd, int item) {
         CRect rect, onScreen;
         ::SendMessageW(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect));
         ::GetWindowRect(hwnd, &onScreen);
         rect.OffsetRect(onScreen.left, onScreen.top);
         return static_cast<RECT>(rect);
       },
       [](HWND hwnd) {
         const auto selected = ControlWidgetOfWindowForTesting(hwnd).selected;
         return selected.size() == 1 ? selected[0] : -1;
       }},
      // The third page sits under the second; each row shows its depth as dots.
      {"tree",
       u"Beta\\Gamma",
       {u"Alpha", u"Beta", u".Gamma", u"Last"},
       [](std::vector<std::string>* log) {
         auto* tree = new XTPSheetHeard<CXTPPropertyPageTreeNavigator>(log);
         tree->SetNavigatorWidth(160);
         return std::pair<CXTPPropertyPageNavigator*, CWnd*>(tree, tree);
       },
       [](HWND hwnd) {
         std::vector<std::u16string> rows;
         for (const auto& row : PageTreeWidgetOfWindowForTesting(hwnd).rows)
           rows.push_back(std::u16string(static_cast<size_t>(row.depth), u'.') + row.text);
         return rows;
       },
       [](HWND hwnd, int item) { return PageTreeWidgetOfWindowForTesting(hwnd).rows.at(static_cast<size_t>(item)).rect; },
       [](HWND hwnd) { return PageTreeWidgetOfWindowForTesting(hwnd).current; }},
  };
}

// A navigator over a control of the caller's: a list of its own, the pages
// from the last to the first, painting the pages in a colour of its own.
class XTPSheetCallerList : public CListBox, public CXTPPropertyPageControlNavigator {
 public:
  static constexpr COLORREF kBack = RGB(10, 120, 200);
  BOOL Create() override {
    if (!CListBox::Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 10, 10), GetSheet(), 300)) return FALSE;
    OnPagesChanged();
    return TRUE;
  }
  void OnPagesChanged() override {
    ResetContent();
    for (int i = GetPageCount() - 1; i >= 0; --i) AddString(GetPageCaption(i));
    OnPageChanged();
  }
  void OnPageChanged() override { SetCurSel(GetPageCount() - 1 - GetActiveIndex()); }
  COLORREF GetPageBackColor() override { return kBack; }

 protected:
  HWND GetNavigatorHandle() const override { return m_hWnd; }
  void OnChosen() {
    if (!SelectPageByUser(GetPageCount() - 1 - GetCurSel())) OnPageChanged();
  }
  DECLARE_MESSAGE_MAP()
};

CRect XTPSheetRectOf(HWND hwnd) {
  CRect rect;
  ::GetWindowRect(hwnd, &rect);
  return rect;
}

}  // namespace

TEST_F(GuiProcess, TheToolkitsSheetSwitchesPagesFromEachNavigatorAndItsActivePageFollowsItsSize) {
  if (!StartGuiProcess()) return;
  XTPSheetRegisterPages();
  testsupport::TestFolder folder;
  for (const XTPSheetNavigatorCase& c : XTPSheetNavigators()) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<XTPSheetPage>> pages;
    CXTPPropertySheet sheet(u"Toolkit");
    for (int i = 0; i < 4; ++i) {
      pages.push_back(std::make_unique<XTPSheetPage>(i, &log));
      sheet.AddPage(pages.back().get());
    }
    pages[2]->SetCaption(c.thirdCaption);
    pages[3]->SetCaption(u"Last");
    const auto [navigator, control] = c.make(&log);
    sheet.SetNavigator(navigator);
    sheet.SetResizable();
    ASSERT_TRUE(sheet.Create()) << c.name;
    const HWND nav = control->m_hWnd;
    ASSERT_NE(nav, nullptr) << c.name;
    EXPECT_EQ(c.captions(nav), c.shown) << c.name;
    EXPECT_EQ(c.chosen(nav), 0) << c.name;

    // The page area holds the largest page, beside or under the navigator.
    CDialogTemplate largest;
    ASSERT_TRUE(largest.Load(MAKEINTRESOURCEW(kXTPSheetFirstPage + 1)));
    SIZE largestSize{};
    largest.GetSizeInPixels(&largestSize);
    EXPECT_EQ(XTPSheetRectOf(pages[0]->m_hWnd).Size(), CSize(largestSize)) << c.name;

    // A click on the third item shows its page.
    XTPSheetClick(nav, XTPSheetCentre(c.itemOnScreen(nav, 2)));
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << c.name;
    EXPECT_EQ(c.chosen(nav), 2) << c.name;
    EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(pages[2]->m_hWnd).visible) << c.name;
    EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(pages[0]->m_hWnd).visible) << c.name;

    // The chosen item looks apart from another in the sheet's pixels.
    int width = 0, height = 0;
    const std::vector<uint32_t> grab =
        plat::ui::GrabWidgetForTesting(sheet.m_hWnd, folder.Posix(std::string(c.name) + ".png"), &width, &height);
    ASSERT_FALSE(grab.empty()) << c.name;
    const CRect sheetRect = XTPSheetRectOf(sheet.m_hWnd);
    const auto pixel = [&](int item) {
      const POINT at = XTPSheetCentre(c.itemOnScreen(nav, item));
      return grab[static_cast<size_t>((at.y - sheetRect.top) * width + (at.x - sheetRect.left))];
    };
    EXPECT_NE(pixel(2), pixel(1)) << c.name;

    // A page that refuses to be left keeps its item chosen.
    pages[2]->refuseLeaving = true;
    log.clear();
    XTPSheetClick(nav, XTPSheetCentre(c.itemOnScreen(nav, 0)));
    EXPECT_EQ(log, (std::vector<std::string>{"C.killactive"})) << c.name;
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << c.name;
    EXPECT_EQ(c.chosen(nav), 2) << c.name;
    pages[2]->refuseLeaving = false;
    log.clear();
    XTPSheetClick(nav, XTPSheetCentre(c.itemOnScreen(nav, 1)));
    EXPECT_EQ(log, (std::vector<std::string>{"C.killactive", "selected 1"})) << c.name;

    // Resized by 120 x 60, the page grows by as much and its edit widens.
    const CRect made = XTPSheetRectOf(sheet.m_hWnd);
    const CRect page = XTPSheetRectOf(pages[1]->m_hWnd);
    const CRect edit = XTPSheetRectOf(::GetDlgItem(pages[1]->m_hWnd, kXTPSheetEdit));
    sheet.MoveWindow(made.left, made.top, made.Width() + 120, made.Height() + 60);
    EXPECT_EQ(XTPSheetRectOf(pages[1]->m_hWnd).Size(), page.Size() + CSize(120, 60)) << c.name;
    EXPECT_EQ(XTPSheetRectOf(::GetDlgItem(pages[1]->m_hWnd, kXTPSheetEdit)).Width(), edit.Width() + 120) << c.name;
    EXPECT_TRUE(testsupport::Eventually([&] {
      XTPSheetPump();
      const RECT shown = plat::ui::WidgetOfWindowForTesting(pages[1]->m_hWnd).geometry;
      return shown.right - shown.left == page.Width() + 120 && shown.bottom - shown.top == page.Height() + 60;
    })) << c.name;
    // Never smaller than it was made.
    sheet.MoveWindow(made.left, made.top, 10, 10);
    EXPECT_EQ(XTPSheetRectOf(sheet.m_hWnd).Size(), made.Size()) << c.name;
    EXPECT_EQ(XTPSheetRectOf(pages[1]->m_hWnd).Size(), page.Size()) << c.name;
    sheet.DestroyWindow();
  }
}

BEGIN_MESSAGE_MAP(XTPSheetCallerList, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, OnChosen)
END_MESSAGE_MAP()

TEST_F(GuiProcess, TheToolkitsSheetPlacesACallersControlBesideItsPagesWhichPaintInTheNavigatorsColour) {
  if (!StartGuiProcess()) return;
  XTPSheetRegisterPages();
  std::vector<std::string> log;
  std::vector<std::unique_ptr<XTPSheetPage>> pages;
  CXTPPropertySheet sheet(u"Caller's navigator");
  for (int i = 0; i < 3; ++i) {
    pages.push_back(std::make_unique<XTPSheetPage>(i, &log));
    sheet.AddPage(pages.back().get());
  }
  auto* list = new XTPSheetCallerList;
  list->SetNavigatorWidth(120);
  sheet.SetNavigator(list);
  sheet.SetPageSize(CSize(300, 200));
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(list->m_hWnd).items,
            (std::vector<std::u16string>{u"Gamma", u"Beta", u"Alpha"}));
  // The control at the left of the navigator's width, the page of the size
  // asked for at its right.
  const CRect control = XTPSheetRectOf(list->m_hWnd);
  const CRect page = XTPSheetRectOf(pages[0]->m_hWnd);
  EXPECT_EQ(control.Width(), 120);
  EXPECT_EQ(control.top, page.top);
  EXPECT_GT(page.left, control.right);
  EXPECT_EQ(page.Size(), CSize(300, 200));
  // The caller's control chooses through the sheet.
  CRect row;
  list->GetItemRect(0, &row);
  XTPSheetClick(list->m_hWnd, POINT{control.left + 20, control.top + (row.top + row.bottom) / 2});
  EXPECT_EQ(sheet.GetActiveIndex(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"A.killactive"}));
  EXPECT_EQ(XTPSheetRectOf(pages[2]->m_hWnd), page);
  // The page's label paints on the navigator's colour, past its text.
  const CRect label = XTPSheetRectOf(::GetDlgItem(pages[2]->m_hWnd, uiqttest::kPropertySheetPageLabel));
  const CRect sheetRect = XTPSheetRectOf(sheet.m_hWnd);
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(sheet.m_hWnd, folder.Posix("caller.png"), &width, &height);
  ASSERT_FALSE(grab.empty());
  const POINT at{label.right - 3 - sheetRect.left, label.bottom - 2 - sheetRect.top};
  const auto rgb = static_cast<uint32_t>(XTPSheetCallerList::kBack);
  EXPECT_EQ(grab[static_cast<size_t>(at.y * width + at.x)] & 0xFFFFFF,
            ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  sheet.DestroyWindow();
}
