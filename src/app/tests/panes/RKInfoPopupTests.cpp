// The info popup on the offscreen platform: its font size setting held to
// 4 to 100 points; its place kept 4 pixels inside the work area's right
// edge (and on its left edge); the pointer over it keeping it past its
// display time, leaving closing it at once unless it has a check box, and
// its time closing it when the pointer never came; broken markup showing
// the yellow block (pixels of its window), translator mode naming the
// resource id; and the check box reaching the listener and, through the
// manager, the "don't show again" key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/panes/RKInfoPopup.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Mouse.h"
#include "ui/WidgetTesting.h"
#include "win32/TextConv.h"

namespace {

// The popups' listener: records what they tell it and hands it to the
// manager, as the main window does; its own timer marks a moment for the
// tests without a sleep.
class InfoPopupListener : public CWnd {
 public:
  // One record per popup message: wParam 1 tells of a check-box change, 0 of the popup's end. The
  // key is copied as UTF-8, so it outlives the notification and compares with plain literals.
  struct SHeard {
    WPARAM wParam;
    std::string key;
    bool checked;
  };
  std::vector<SHeard> heard;
  // Not owned. While it is null, messages are only recorded and answered with 0, so the tests of
  // the popup alone run without a manager.
  CRKInfoPopupManager* manager = nullptr;
  bool timerFired = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKInfoPopup::Message()) {
      const auto* notify = reinterpret_cast<const CRKInfoPopup::SNotify*>(lParam);
      // Recorded before the manager is called, so the entry is there whatever the manager then
      // does with the message.
      heard.push_back({wParam, plat::ToUtf8(notify->strKey.str()), notify->bChecked});
      return manager ? manager->OnPopupMessage(wParam, lParam) : 0;
    }
    // 77 is the timer id PassTime sets. A window timer repeats until killed, so it is killed on
    // its first tick, or a late tick could end the next wait early. Other timers go on to CWnd.
    if (message == WM_TIMER && wParam == 77) {
      ::KillTimer(m_hWnd, 77);
      timerFired = true;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class InfoPopupTest : public ::testing::Test {
 protected:
  // Only the fresh process builds the program and the listener window; elsewhere both stay unmade,
  // which is why TearDown checks the handle before destroying.
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(listener_.CreateEx(0, nullptr, u"listener", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  void TearDown() override {
    if (listener_.GetSafeHwnd()) listener_.DestroyWindow();
  }
  // Goes straight to CRKInfoPopup, past the manager, so no "don't show again" setting is consulted
  // here. The fixed key hint.test is what the tests expect back in the notification.
  HWND Show(CPoint at, const CString& text, UINT time, bool checkBox) {
    return CRKInfoPopup::Show(&listener_, u"hint.test", u"VXR_INFOPOPUP_TEST", at, text, time, checkBox);
  }
  // Looks only among windows that already have a permanent object and makes no temporary one; the
  // result is null when there is none or it is of another class.
  static CRKInfoPopup* PopupOf(HWND hwnd) { return dynamic_cast<CRKInfoPopup*>(CWnd::FromHandlePermanent(hwnd)); }
  static CRect RectOf(HWND hwnd) {
    CRect rect;
    ::GetWindowRect(hwnd, &rect);
    return rect;
  }
  // The pointer moved over the window, as the toolkit delivers it.
  static void Hover(HWND hwnd) {
    const CPoint centre = RectOf(hwnd).CenterPoint();
    ::SetCursorPos(centre.x, centre.y);
    plat::ui::MouseEventForTesting move;
    move.screen = centre;
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, move));
    // Full opacity is the sign that the popup handled the move, since it rests at kAlpha until
    // then. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      BYTE alpha = 0;
      return ::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr) && alpha == 255;
    })) << "the move reached the popup";
  }
  // Messages handled until the listener's own timer fired, this long from now.
  void PassTime(UINT ms) {
    // Cleared before the timer starts: an earlier call leaves it true, and the wait would then end
    // at once.
    listener_.timerFired = false;
    ::SetTimer(listener_.m_hWnd, 77, ms, nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return listener_.timerFired; }));
  }

  // The order matters: the program is built on the folder, and members are destroyed in reverse,
  // so the folder goes last.
  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  InfoPopupListener listener_;
};

}  // namespace

TEST_F(InfoPopupTest, TheFontSizeSettingIsHeldToFourToAHundredPoints) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    int setting;
    const char* size;
  };
  for (const Case& c : {Case{2, "FontSize='4pt'"}, Case{250, "FontSize='100pt'"}, Case{12, "FontSize='12pt'"}}) {
    SCOPED_TRACE(c.setting);
    // Set before Show, and each case opens a new popup, so its markup is built with this value: 2
    // is raised to 4, 250 lowered to 100, and 12 passes unchanged.
    program_->Setting(CAppSettings::ePrefInfoPopupFontSize)->SetInt(c.setting);
    HWND hwnd = Show(CPoint(400, 300), u"Hint", 10000, false);
    ASSERT_TRUE(hwnd);
    EXPECT_NE(plat::ToUtf8(PopupOf(hwnd)->GetMarkup().str()).find(c.size), std::string::npos);
    ::DestroyWindow(hwnd);
  }
}

TEST_F(InfoPopupTest, APopupStaysInsideTheWorkArea) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    CPoint at;
    std::function<void(const CRect&)> check;
  };
  // The popup is centred on the point's x. At 1278, one wider than 8 pixels would end beyond 1282
  // and is moved back to 1276; at 3 it would start below 0 and is held at 0, without the margin.
  const Case cases[] = {
      {"near the right edge", CPoint(1278, 400), [](const CRect& r) { EXPECT_EQ(r.right, 1280 - 4); }},
      {"near the bottom edge", CPoint(600, 799), [](const CRect& r) { EXPECT_EQ(r.bottom, 800 - 4); }},
      {"near the left edge", CPoint(3, 400), [](const CRect& r) { EXPECT_EQ(r.left, 0); }},
      {"in the middle", CPoint(640, 400), [](const CRect& r) { EXPECT_EQ(r.CenterPoint().x, 640); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Show(c.at, u"A hint of some length that wraps onto a second line at the popup's width", 10000, false);
    ASSERT_TRUE(hwnd);
    const CRect rect = RectOf(hwnd);
    EXPECT_GT(rect.Width(), 8) << "measured by its text";
    c.check(rect);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    const LONG_PTR exStyle = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // Masked and compared with both bits, because a plain test of the mask would pass with just
    // one of them set.
    EXPECT_EQ(exStyle & (WS_EX_TOPMOST | WS_EX_NOACTIVATE), WS_EX_TOPMOST | WS_EX_NOACTIVATE);
    BYTE alpha = 0;
    // No messages are pumped after Show, so the fade-in has to be finished by the time Show
    // returns.
    ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, CRKInfoPopup::kAlpha) << "semi-transparent once it faded in";
    ::DestroyWindow(hwnd);
  }
}

TEST_F(InfoPopupTest, ThePointerKeepsItOpenAndLeavingClosesItUnlessItHasACheckBox) {
  if (!testsupport::InFreshProcess()) return;
  // openAfterLeave counts only for a popup that outlived its time; the never hovered case ends
  // before it is looked at.
  struct Case {
    const char* what;
    bool checkBox, hover, openAfterTime, openAfterLeave;
  };
  const Case cases[] = {
      {"never hovered", false, false, false, false},
      {"hovered", false, true, true, false},
      {"hovered, with a check box", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    listener_.heard.clear();
    HWND hwnd = Show(CPoint(640, 400), u"Hint", 100, c.checkBox);
    ASSERT_TRUE(hwnd);
    if (c.hover) {
      Hover(hwnd);
      BYTE alpha = 0;
      ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr));
      EXPECT_EQ(alpha, 255) << "opaque under the pointer";
    }
    if (c.openAfterTime) {
      // 400 ms is four times the display time of 100 ms and leaves 300 ms for a fade, so a popup
      // that ignored the pointer would be gone by now.
      PassTime(400);
      EXPECT_TRUE(::IsWindow(hwnd)) << "past its display time";
    } else {
      EXPECT_TRUE(testsupport::PumpUntil([&] { return !::IsWindow(hwnd); }));
    }
    if (!::IsWindow(hwnd)) continue;
    ::SetCursorPos(5, 5);
    ::SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    // Checked without pumping, so the fade and the window's end must both happen inside the
    // handling of the leave message.
    EXPECT_EQ(::IsWindow(hwnd) != FALSE, c.openAfterLeave) << "leaving fades it out at once, in 200 ms";
    if (::IsWindow(hwnd)) {
      ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
      EXPECT_FALSE(::IsWindow(hwnd)) << "a move after it was left closes it";
    }
    // Stops the test here if nothing was heard, as back() on an empty vector is undefined.
    ASSERT_FALSE(listener_.heard.empty());
    EXPECT_EQ(listener_.heard.back().wParam, 0u) << "the end reaches the listener";
    EXPECT_EQ(listener_.heard.back().key, "hint.test");
  }
}

TEST_F(InfoPopupTest, BrokenMarkupShowsTheYellowBlock) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    const char16_t* text;
    bool valid;
  };
  for (const Case& c : {Case{"markup", u"A <Bold>bold</Bold> hint", true}, Case{"broken markup", u"A <Bold>hint", false}}) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Show(CPoint(640, 400), c.text, 10000, false);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(PopupOf(hwnd)->IsMarkupValid(), c.valid);
    // Broken text must still yield an element tree, the one holding the block.
    ASSERT_TRUE(PopupOf(hwnd)->GetElement());
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(hwnd, folder_.Posix(std::string(c.valid ? "valid" : "broken") + ".png"), &width, &height);
    ASSERT_FALSE(pixels.empty());
    int yellow = 0;
    // The mask drops the top byte, so alpha has no part in the comparison.
    for (const uint32_t pixel : pixels) yellow += (pixel & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
    if (c.valid)
      EXPECT_EQ(yellow, 0);
    else
      EXPECT_GT(yellow, static_cast<int>(pixels.size()) / 3) << "the block fills the popup";
    ::DestroyWindow(hwnd);
  }
  // In translator mode the popup names its resource id and key, and parses.
  CRKResManager::Instance()->SetTranslatorMode(true);
  HWND hwnd = Show(CPoint(640, 400), u"A <Bold>bold</Bold> hint", 10000, true);
  // Switched off before the checks, since the manager is shared by the whole process and a failed
  // ASSERT would otherwise leave the mode on.
  CRKResManager::Instance()->SetTranslatorMode(false);
  ASSERT_TRUE(hwnd);
  EXPECT_TRUE(PopupOf(hwnd)->IsMarkupValid()) << plat::ToUtf8(PopupOf(hwnd)->GetMarkup().str());
  EXPECT_NE(plat::ToUtf8(PopupOf(hwnd)->GetMarkup().str()).find("resid: VXR_INFOPOPUP_TEST"), std::string::npos);
  ::DestroyWindow(hwnd);
}

TEST_F(InfoPopupTest, TheCheckBoxReachesTheListenerAndTurnsThePopupOffForGood) {
  if (!testsupport::InFreshProcess()) return;
  CRKInfoPopupManager manager;
  listener_.manager = &manager;
  // ShowPopup takes no window, so the listener is made the main window to receive the popup's
  // messages.
  AfxSetMainWnd(&listener_);
  ASSERT_TRUE(manager.ShowPopup(CPoint(640, 400), u"Hint", u"hint.check", u"VXR_INFOPOPUP_TEST", false, true, 10000));
  HWND hwnd = manager.GetOpenPopup();
  ASSERT_TRUE(hwnd);
  CRKInfoPopup* popup = PopupOf(hwnd);
  ASSERT_TRUE(popup && popup->HasCheckBox());
  Hover(hwnd);
  CXTPMarkupUIElement* check = popup->GetElement()->FindName(u"checkHide");
  ASSERT_TRUE(check);
  const CPoint box = check->GetFinalRect().CenterPoint();
  ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
  ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
  ASSERT_TRUE(::IsWindow(hwnd)) << "a click on the check box does not close the popup";
  // Exactly one message: the change is reported during the click, and no end has been sent yet.
  ASSERT_EQ(listener_.heard.size(), 1u);
  EXPECT_EQ(listener_.heard[0].wParam, 1u);
  EXPECT_EQ(listener_.heard[0].key, "hint.check");
  EXPECT_TRUE(listener_.heard[0].checked);
  EXPECT_FALSE(manager.IsPopupEnabled(u"hint.check"));
  // The default passed is true, so a key that was never written would fail here.
  EXPECT_FALSE(VXSettingsStore::Instance()->GetBoolU(RKInfoPopupSettingKey(u"hint.check"), true));
  // Refused because the key is now off, yet the popup still open from before is closed by the same
  // call.
  EXPECT_FALSE(manager.ShowPopup(CPoint(640, 400), u"Hint", u"hint.check", nullptr, false, true, 10000));
  EXPECT_FALSE(::IsWindow(hwnd)) << "the manager closed it before it asked";
  EXPECT_EQ(listener_.heard.back().wParam, 0u);
  // A click elsewhere on a popup closes it.
  ASSERT_TRUE(manager.ShowPopup(CPoint(640, 400), u"Hint", u"hint.other", nullptr, false, false, 10000));
  hwnd = manager.GetOpenPopup();
  ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(manager.GetOpenPopup(), nullptr) << "the manager heard it went";
  // Cleared before TearDown destroys the listener, so the main window pointer does not outlast its
  // window.
  AfxSetMainWnd(nullptr);
}
