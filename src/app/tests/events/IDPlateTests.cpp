// The ID plate in the main frame on the offscreen platform, pixels of its
// strip read from its surface (DejaVu Sans pinned, plain grey gradient,
// pure red text):
// - a text of two lines starts at the top-left, a single line is centred
//   from top to bottom, a right text ends at the right;
// - a picture taller than the plate starts at its top and is cut at its
//   bottom, and a picture wins over the text of its side;
// - a text without a variable makes no variable bundle; one that gets a
//   variable gets its bundle with the next settings change and shows the value;
// - "idplate.visible" off hides and disables the plate and leaves the view
//   area where it was; on, the plate takes its height off the top.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/query/RKVarParser.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SurfacePixels.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr COLORREF kIDPlateTestsGrey = RGB(0x50, 0x50, 0x50);
constexpr COLORREF kIDPlateTestsRed = RGB(0xFF, 0, 0);
constexpr int kIDPlateTestsWidth = 800, kIDPlateTestsHeight = 60;

class IDPlateTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(framed_.ready);
    plate_ = framed_.frame.GetIDPlate();
    ASSERT_NE(plate_, nullptr);
    for (int id : {CIDPlate::ePropBackgroundDark, CIDPlate::ePropBackgroundLight})
      plate_->VXPGetProperty(id)->SetColor(static_cast<DWORD>(kIDPlateTestsGrey));
    for (int id : {CIDPlate::ePropLeftTextColor, CIDPlate::ePropRightTextColor})
      plate_->VXPGetProperty(id)->SetColor(static_cast<DWORD>(kIDPlateTestsRed));
    VXPropertySchema::SFontDef font;
    font.FaceName = u"DejaVu Sans";
    font.Size = 20;
    for (int id : {CIDPlate::ePropLeftFont, CIDPlate::ePropRightFont}) plate_->VXPGetProperty(id)->SetFont(font);
    Set(CIDPlate::ePropLeftText, u"");
    Set(CIDPlate::ePropRightText, u"");
    Set(CIDPlate::ePropLeftFileName, u"");
    Set(CIDPlate::ePropRightFileName, u"");
    CRect view(0, 0, kIDPlateTestsWidth, 400);
    framed_.frame.LayoutIDPlate(view);
  }

  void Set(int id, const std::u16string& text) { plate_->VXPGetProperty(id)->SetString(CString(text.c_str())); }
  // The settings changed, as the preferences announce it.
  void SettingsChanged() { framed_.program.App().DispatchAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0), false); }
  void Paint() {
    ::RedrawWindow(plate_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  uint32_t At(int x, int y) const { return testsupport::SurfacePixel(plate_->m_hWnd, POINT{x, y}); }
  static bool Reddish(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
  }
  // Red pixels in the rows [top, bottom) and columns [left, right).
  int RedIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += Reddish(At(x, y)) ? 1 : 0;
    return count;
  }

  appevents::Framed framed_;
  CIDPlate* plate_ = nullptr;
};

}  // namespace

TEST_F(IDPlateTest, TextsOfOneAndOfTwoLines) {
  struct Case {
    const char* name;
    int side;
    std::u16string text;
    // Red in the top rows, in the middle rows, at the left end, at the right end.
    bool top, middle, left, right;
  };
  const Case cases[] = {
      {"two lines from the top-left", CIDPlate::ePropLeftText, u"WWW\nWWW", true, true, true, false},
      {"one line centred", CIDPlate::ePropLeftText, u"WWW", false, true, true, false},
      {"one line at the right end", CIDPlate::ePropRightText, u"WWW", false, true, false, true},
  };
  for (const Case& c : cases) {
    Set(CIDPlate::ePropLeftText, u"");
    Set(CIDPlate::ePropRightText, u"");
    Set(c.side, c.text);
    plate_->Reload();
    Paint();
    ASSERT_NE(At(30, 30), 0xFFFFFFFFu) << "the plate has a surface";
    EXPECT_EQ(RedIn(8, 4, kIDPlateTestsWidth - 8, 15) > 0, c.top) << c.name;
    EXPECT_EQ(RedIn(8, 26, kIDPlateTestsWidth - 8, 34) > 0, c.middle) << c.name;
    EXPECT_EQ(RedIn(0, 0, 100, kIDPlateTestsHeight) > 0, c.left) << c.name;
    EXPECT_EQ(RedIn(kIDPlateTestsWidth - 100, 0, kIDPlateTestsWidth, kIDPlateTestsHeight) > 0, c.right) << c.name;
    EXPECT_EQ(At(kIDPlateTestsWidth / 2, 50), testsupport::SurfaceRgb(kIDPlateTestsGrey)) << c.name;
  }
}

TEST_F(IDPlateTest, ATallPictureIsCutAtTheBottomAndWinsOverTheText) {
  // Green rows 0 to 29, blue below: 40 by 200 pixels.
  testsupport::Picture picture = testsupport::Picture::Filled(40, 200, 0xFF0000FFu);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) picture.At(x, y) = 0xFF00FF00u;
  const std::string file = framed_.folder.Posix("tall.png");
  ASSERT_TRUE(testsupport::WriteBytes(file, testsupport::PngBytes(picture)));
  Set(CIDPlate::ePropLeftFileName, framed_.folder.Win(u"tall.png"));
  Set(CIDPlate::ePropLeftText, u"WWWWWWWWWW");
  plate_->Reload();
  Paint();
  EXPECT_EQ(At(20, 5), 0x00FF00u) << "the picture's top row band at the plate's top";
  EXPECT_EQ(At(20, 45), 0x0000FFu);
  EXPECT_EQ(At(20, 58), 0x0000FFu) << "drawn down to the plate's bottom";
  EXPECT_EQ(At(60, 30), testsupport::SurfaceRgb(kIDPlateTestsGrey)) << "beside the picture";
  EXPECT_EQ(RedIn(0, 0, kIDPlateTestsWidth, kIDPlateTestsHeight), 0) << "no text beside a picture";

  Set(CIDPlate::ePropLeftFileName, framed_.folder.Win(u"missing.png"));
  plate_->Reload();
  Paint();
  EXPECT_GT(RedIn(0, 0, 300, kIDPlateTestsHeight), 0) << "a missing picture leaves the side to its text";
}

TEST_F(IDPlateTest, AVariableGetsItsBundleAtTheNextSettingsChange) {
  VXSettingsStore::Instance()->SetUserName(u"Ann");
  Set(CIDPlate::ePropLeftText, u"Catalogue");
  plate_->Reload();
  EXPECT_EQ(plate_->GetVarContext(), nullptr);
  Set(CIDPlate::ePropLeftText, u"{Application.Variables.none}{User.Name}");
  Paint();
  EXPECT_EQ(plate_->GetVarContext(), nullptr) << "not before the settings change";
  SettingsChanged();
  ASSERT_NE(plate_->GetVarContext(), nullptr);
  EXPECT_EQ(plate_->GetVarContext()->GetMask(), static_cast<DWORD>(CRKVarContext::eContextApp));
  EXPECT_GT(RedIn(0, 0, 400, kIDPlateTestsHeight), 0) << "the user's name is drawn";
  Set(CIDPlate::ePropLeftText, u"{Application.Variables.none}");
  Paint();
  EXPECT_EQ(RedIn(0, 0, 400, kIDPlateTestsHeight), 0) << "an unknown variable expands to nothing";
}

TEST_F(IDPlateTest, AnInvisiblePlateLeavesTheViewArea) {
  struct Case {
    bool visible;
    int expectedTop;
  };
  for (const Case& c : {Case{false, 90}, Case{true, 90 + kIDPlateTestsHeight}}) {
    plate_->VXPGetProperty(CIDPlate::ePropVisible)->SetBool(c.visible);
    CRect view(0, 90, kIDPlateTestsWidth, 500);
    framed_.frame.LayoutIDPlate(view);
    EXPECT_EQ(view.top, c.expectedTop) << "visible " << c.visible;
    // The frame itself is not shown: the plate's own style tells.
    EXPECT_EQ((::GetWindowLongPtrW(plate_->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    EXPECT_EQ(plate_->IsWindowEnabled() != FALSE, c.visible);
    if (c.visible) {
      CRect placed;
      ::GetWindowRect(plate_->m_hWnd, &placed);
      EXPECT_EQ(placed.Height(), kIDPlateTestsHeight);
      EXPECT_EQ(placed.Width(), kIDPlateTestsWidth);
    }
  }
}
