// The flat button on the offscreen platform, from pictures of its widget:
// normal (face and raised outer frames, the image a little transparent),
// hot (the lit face, the inner frame raised, the image opaque and one pixel
// up and left), focused (the lit face), pressed with the cursor inside
// (sunken, the image one pixel down and right) and outside (raised on the
// lit face); Space down and up gives one click and holds the mouse while
// down; a release outside gives none; a change of the panel background
// takes effect on ResetColors, and a style's background gives the second
// set of frame colours.
#include <gtest/gtest.h>

#include <memory>

#include "gui/RKPaintManager.h"
#include "src/app/panes/RKFCButton.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {


// The three channels differ, so a mix-up of channels or a wrong blend shows up in the pixel
// checks.
constexpr COLORREF kFCButtonBack = RGB(40, 60, 80);
constexpr COLORREF kFCButtonImage = RGB(0, 255, 0);
constexpr int kFCButtonId = 77;
// A 40 x 30 button: the face inside the outer frame is 38 x 28, so the
// 16-pixel image sits at 12, 7.
const CRect kFCButtonRect(20, 20, 60, 50);
// Centred in the face and moved by the one-pixel outer frame: (38 - 16) / 2 + 1 = 12 and (28 - 16)
// / 2 + 1 = 7.
constexpr int kFCButtonImageX = 12, kFCButtonImageY = 7;

COLORREF FCButtonLighten(COLORREF c, LONG n) { return CRKPaintManager::LightenColor(c, n); }
COLORREF FCButtonDarken(COLORREF c, LONG n) { return CRKPaintManager::DarkenColor(c, n); }

class FCButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a fresh process program_ stays null. That is harmless only because each test returns
    // at its own guard before it uses the fixture.
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    // Set before a button exists: a button keeps the colour it read until ResetColors.
    program_->Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(kFCButtonBack);
  }
  bool MakeButton() {
    button_ = std::make_unique<CRKFCButton>();
    if (!button_->Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kFCButtonRect, &program_->HostWindow(),
                         kFCButtonId))
      return false;
    // The host takes the focus so that the first picture shows an unfocused button. The image has
    // 24 bits and so no alpha, which means that any transparency comes from the button's own
    // drawing.
    program_->HostWindow().SetFocus();
    return button_->m_Image.Create(16, 16, 24, kFCButtonImage);
  }
  CPoint Screen(CPoint client) {
    button_->ClientToScreen(&client);
    return client;
  }
  smallcontrolstest::Picture Grab(const char* name) { return smallcontrolstest::Grab(*button_, folder_, name); }

  // Members are destroyed in reverse order: the button goes first, then the program with the host
  // window that is its parent, then the folder.
  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  std::unique_ptr<CRKFCButton> button_;
};

}  // namespace

TEST_F(FCButtonTest, NormalHotFocusedAndPressedInsideAndOutside) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeButton());
  // lit and outerLight have the same value but different roles: one is the face when hot, focused
  // or pressed, the other the light edge of the outer frame. The inner frame is derived from lit,
  // not from the plain background.
  const COLORREF lit = FCButtonLighten(kFCButtonBack, 16);
  const COLORREF outerLight = FCButtonLighten(kFCButtonBack, 16), outerDark = FCButtonDarken(kFCButtonBack, 32);
  const COLORREF innerLight = FCButtonLighten(lit, 32), innerDark = FCButtonDarken(lit, 32);
  const CPoint centre(20, 15), outside(200, 200);
  const int ix = kFCButtonImageX, iy = kFCButtonImageY;

  smallcontrolstest::Picture normal = Grab("normal.png");
  ASSERT_EQ(normal.width, 40);
  EXPECT_EQ(normal.At(0, 0), outerLight);
  EXPECT_EQ(normal.At(39, 29), outerDark);
  EXPECT_EQ(normal.At(1, 1), outerLight) << "the face's own frame is the outer one";
  EXPECT_EQ(normal.At(4, 4), kFCButtonBack);
  // The image is mixed in at 192 of 256: red 40 * 64 / 256 = 10, green 60 * 64 / 256 + 255 * 192 /
  // 256 = 206, blue 80 * 64 / 256 = 20. The tolerance of 3 allows for rounding.
  EXPECT_TRUE(smallcontrolstest::Near(normal.At(ix, iy), RGB(10, 206, 20), 3))
      << "blended at 192: " << std::hex << normal.At(ix, iy);
  EXPECT_EQ(normal.At(ix - 1, iy - 1), kFCButtonBack);

  ::SetCursorPos(Screen(centre).x, Screen(centre).y);
  button_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
  ASSERT_TRUE(button_->IsHover());
  smallcontrolstest::Picture hot = Grab("hot.png");
  EXPECT_EQ(hot.At(1, 1), innerLight);
  EXPECT_EQ(hot.At(38, 28), innerDark);
  EXPECT_EQ(hot.At(4, 4), lit);
  EXPECT_EQ(hot.At(ix - 1, iy - 1), kFCButtonImage) << "opaque, one pixel up and left";
  // The image now covers x 11 to 26 and y 6 to 21, so (27, 22), its last pixel in the normal
  // state, shows the face.
  EXPECT_EQ(hot.At(ix + 15, iy + 15), lit);
  // The cursor still lies over the button, so it is the message that ends the hover, and the next
  // picture shows focus alone.
  button_->SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(button_->IsHover());

  button_->SetFocus();
  smallcontrolstest::Picture focused = Grab("focused.png");
  EXPECT_EQ(focused.At(4, 4), lit);
  EXPECT_EQ(focused.At(1, 1), innerLight);
  EXPECT_EQ(focused.At(ix - 1, iy - 1), lit) << "in its place";
  EXPECT_NE(focused.At(ix, iy), kFCButtonImage) << "not opaque without the mouse";

  // The cursor has stayed at the centre since the hover step, which makes this the pressed-inside
  // case.
  button_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  ASSERT_TRUE(button_->IsPressed());
  smallcontrolstest::Picture pressedInside = Grab("pressed-inside.png");
  EXPECT_EQ(pressedInside.At(1, 1), innerDark) << "sunken";
  EXPECT_EQ(pressedInside.At(38, 28), innerLight);
  EXPECT_EQ(pressedInside.At(ix, iy), lit) << "one pixel down and right";
  // Moved to (13, 8), the image ends at (28, 23), which is this pixel.
  EXPECT_NE(pressedInside.At(ix + 16, iy + 16), lit);

  ::SetCursorPos(Screen(outside).x, Screen(outside).y);
  // The button is still pressed and the test sends it no mouse message: moving the cursor away is
  // enough to change the picture.
  smallcontrolstest::Picture pressedOutside = Grab("pressed-outside.png");
  EXPECT_EQ(pressedOutside.At(1, 1), innerLight) << "raised";
  EXPECT_EQ(pressedOutside.At(4, 4), lit) << "on the lit face";

  button_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(outside.x, outside.y));
  EXPECT_FALSE(button_->IsPressed());
  EXPECT_TRUE(program_->HostWindow().commands.empty()) << "a release outside is no click";
}

TEST_F(FCButtonTest, SpaceDownAndUpIsOneClick) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeButton());
  button_->SetFocus();
  button_->SendMessage(WM_KEYDOWN, VK_SPACE, 1);
  EXPECT_TRUE(button_->IsPressed());
  // The capture keeps mouse input with the button while Space is down, and the release below must
  // give it back.
  EXPECT_EQ(::GetCapture(), button_->GetSafeHwnd());
  EXPECT_TRUE(program_->HostWindow().commands.empty());
  button_->SendMessage(WM_KEYUP, VK_SPACE, 1);
  EXPECT_FALSE(button_->IsPressed());
  EXPECT_EQ(::GetCapture(), nullptr);
  ASSERT_EQ(program_->HostWindow().commands.size(), 1u);
  // The low word is the control id and the high word the notification code. BN_CLICKED is 0, so
  // the value is simply 77.
  EXPECT_EQ(program_->HostWindow().commands[0], MAKEWPARAM(kFCButtonId, BN_CLICKED));
  button_->SendMessage(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(program_->HostWindow().commands.size(), 1u) << "a release without a press";
}

TEST_F(FCButtonTest, ThePanelBackgroundTakesEffectOnResetAndAStyleGivesItsOwnFrames) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeButton());
  constexpr COLORREF kLater = RGB(100, 30, 30);
  program_->Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(kLater);
  // The button still shows the colour it read earlier; the changed setting alone does not reach
  // it.
  EXPECT_EQ(button_->GetFaceColor(), kFCButtonBack);
  button_->ResetColors();
  EXPECT_EQ(button_->GetFaceColor(), kLater);
  smallcontrolstest::Picture reset = Grab("reset.png");
  EXPECT_EQ(reset.At(4, 4), kLater);
  EXPECT_EQ(reset.At(0, 0), FCButtonLighten(kLater, 16));

  const CRKFCButton::SStyle style{RGB(10, 90, 10)};
  // A style changes the frame steps as well as the face: the outer edges use 32 both ways instead
  // of 16 lighter and 32 darker, and the inner ones 16 instead of 32.
  button_->SetColors(&style);
  smallcontrolstest::Picture styled = Grab("styled.png");
  EXPECT_EQ(styled.At(4, 4), style.clrBackground);
  EXPECT_EQ(styled.At(0, 0), FCButtonLighten(style.clrBackground, 32));
  EXPECT_EQ(styled.At(39, 29), FCButtonDarken(style.clrBackground, 32));
  // Focus alone is enough for the lit face and the raised inner frame; no hover is needed.
  button_->SetFocus();
  smallcontrolstest::Picture styledHot = Grab("styled-hot.png");
  const COLORREF lit = FCButtonLighten(style.clrBackground, 16);
  EXPECT_EQ(styledHot.At(1, 1), FCButtonLighten(lit, 16));
  EXPECT_EQ(styledHot.At(38, 28), FCButtonDarken(lit, 16));
  // Null drops the style and returns to the panel background as it is now, not to the colour the
  // button was created with.
  button_->SetColors(nullptr);
  EXPECT_EQ(button_->GetFaceColor(), kLater);
}
