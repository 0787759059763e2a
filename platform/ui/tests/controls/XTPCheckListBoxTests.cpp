// The toolkit's check list and the theme's part sizes behind it: Create
// runs Init and measures the items by the overridable CalcMinimumItemHeight
// (by default the taller of the text and the check box); an item is its
// check box, then DrawItem with the rectangle right of the box. The theme
// wrapper answers the part sizes the GUI library (here the test) reported,
// for the first class of a list that has a theme, without regard to case,
// and a test's size goes again with its scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdi/WinGdi.h"
#include "testsupport/DibCanvas.h"
#include "ui/ToolkitControls.h"
#include "ui/WinCtrls.h"
#include "ui/XTPWinThemeWrapper.h"

class ThemedCheckListProbe : public CXTPCheckListBox {
 public:
  int inits = 0;
  int minimum = 0;  // 0: the toolkit's own answer
  std::vector<RECT> drawn;
  void Init() override {
    ++inits;
    CXTPCheckListBox::Init();
  }
  int CalcMinimumItemHeight() override { return minimum ? minimum : CXTPCheckListBox::CalcMinimumItemHeight(); }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override { drawn.push_back(lpDrawItemStruct->rcItem); }
};

TEST(XTPWinThemeWrapper, PartSizesComeFromTheReportForTheFirstClassWithATheme) {
  CXTPWinThemeWrapper theme;
  SIZE size{0, 0};
  theme.OpenThemeData(nullptr, u"NOSUCHCLASS");
  EXPECT_FALSE(theme.IsAppThemeReady());
  EXPECT_EQ(theme.GetThemePartSize(nullptr, BP_CHECKBOX, 0, nullptr, TS_TRUE, &size), E_FAIL);
  {
    plat::ui::ThemePartSizeForTesting reported(u"Button", BP_CHECKBOX, SIZE{21, 19});
    theme.OpenThemeData(nullptr, u"NOSUCHCLASS;button");
    ASSERT_TRUE(theme.IsAppThemeReady());
    ASSERT_EQ(theme.GetThemePartSize(nullptr, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_TRUE, &size), S_OK);
    EXPECT_EQ(size.cx, 21);
    EXPECT_EQ(size.cy, 19);
    EXPECT_EQ(theme.GetThemePartSize(nullptr, BP_CHECKBOX + 1, 0, nullptr, TS_TRUE, &size), E_FAIL) << "another part";
    {
      plat::ui::ThemePartSizeForTesting inner(u"BUTTON", BP_CHECKBOX, SIZE{30, 30});
      theme.GetThemePartSize(nullptr, BP_CHECKBOX, 0, nullptr, TS_TRUE, &size);
      EXPECT_EQ(size.cx, 30);
    }
    theme.GetThemePartSize(nullptr, BP_CHECKBOX, 0, nullptr, TS_TRUE, &size);
    EXPECT_EQ(size.cx, 21) << "the size before the inner scope again";
    theme.CloseThemeData();
    EXPECT_FALSE(theme.IsAppThemeReady());
  }
  theme.OpenThemeData(nullptr, u"BUTTON");
  EXPECT_FALSE(theme.IsAppThemeReady()) << "the test's size went with its scope";
}

TEST(XTPCheckListBox, CreateInitialisesAndMeasuresTheItemsByTheOverridableMinimum) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0));
  const DWORD style = WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  ThemedCheckListProbe own;
  ASSERT_TRUE(own.Create(style, CRect(0, 0, 200, 100), &parent, 5));
  EXPECT_EQ(own.inits, 1);
  own.AddString(u"one");
  EXPECT_EQ(own.GetCheckBoxRect(), CRect(0, 0, CXTPCheckListBox::kCheckSize, CXTPCheckListBox::kCheckSize));
  EXPECT_EQ(own.GetItemHeight(0), std::max(own.GetTextHeight(), CXTPCheckListBox::kCheckSize));

  ThemedCheckListProbe taller;
  taller.minimum = 23;
  ASSERT_TRUE(taller.Create(style, CRect(0, 0, 200, 100), &parent, 6));
  taller.AddString(u"one");
  EXPECT_EQ(taller.GetItemHeight(0), 23);
  parent.DestroyWindow();
}

TEST(XTPCheckListBox, AnItemIsItsCheckBoxThenDrawItemRightOfIt) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0));
  ThemedCheckListProbe list;
  ASSERT_TRUE(list.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 200, 100), &parent, 5));
  list.AddString(u"one");
  list.SetCheckBoxRect(CRect(0, 0, 16, 16));
  list.SetCheck(0, BST_CHECKED);
  testsupport::DibCanvas canvas(200, 20);
  canvas.Fill(RGB(255, 0, 255));
  HDC dc = canvas.Dc();
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.CtlID = 5;
  draw.itemID = 0;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.hwndItem = list.GetSafeHwnd();
  draw.hDC = dc;
  draw.rcItem = RECT{0, 0, 200, 20};
  parent.SendMessage(WM_DRAWITEM, 5, reinterpret_cast<LPARAM>(&draw));
  ASSERT_EQ(list.drawn.size(), 1u);
  EXPECT_EQ(list.drawn[0].left, 16 + 2);
  EXPECT_EQ(list.drawn[0].right, 200);
  // The box's frame, a centred 16-pixel square from x 1.
  EXPECT_EQ(canvas.At(1, 2), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(canvas.At(8, 10), GetSysColor(COLOR_WINDOWTEXT)) << "the check mark";
  EXPECT_EQ(canvas.At(100, 10), RGB(255, 0, 255)) << "the rest is DrawItem's";
  parent.DestroyWindow();
}
