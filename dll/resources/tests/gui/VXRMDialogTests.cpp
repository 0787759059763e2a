// The localised dialog base on the GUI's offscreen platform, each test in a
// process of its own: a template dialog derived from VXRMDialog translates
// its caption and controls from its record and draws the record's bold and
// colour marks and marks set before it existed (in the pixels of its grab),
// the null brush of static 9998, the control's help tip after a mouse move;
// its command-state updates come at most every 500 ms, one stamp for all
// dialogs, and disable the button whose handler says so; the translator
// button of a manager in translator mode stays at the lower left as the
// dialog grows, and its overlay (frames, string ids, numbers, texts too
// wide) is drawn on the screen at each tick and gone at the tick after it
// is switched off; the focus goes back to the window that had it before
// DoModal, and nowhere when that window is gone; help opens at the
// record's help id; transparency and auto-completion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dll/resources/tests/gui/OffscreenGui.h"
#include "dll/resources/tests/gui/WindowBaseTestSupport.h"
#include "gdi/WindowPaint.h"
#include "resources/VXRMDialog.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxCtrls.h"
#include "ui/Mouse.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

using namespace windowbasetest;

// The test's dialog: counts its command-state updates of the Apply button
// and lets the test reach the base's protected parts.
class RMDialogProbe : public VXRMDialog {
 public:
  using VXRMDialog::VXRMDialog;
  using VXRMDialog::GetControlText;
  using VXRMDialog::ShowControlLayout;
  CXTPTipWindow& Tip() { return m_wndToolTip; }
  bool applyEnabled = true;
  int updates = 0;
  // Run in OnInitDialog after the base's, while the dialog is modal.
  std::function<void(RMDialogProbe&)> onInit;

  BOOL OnInitDialog() override {
    VXRMDialog::OnInitDialog();
    if (onInit) onInit(*this);
    return TRUE;
  }

 protected:
  void OnUpdateApply(CCmdUI* pCmdUI) {
    ++updates;
    pCmdUI->Enable(applyEnabled);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(RMDialogProbe, VXRMDialog)
  ON_UPDATE_COMMAND_UI(kApply, OnUpdateApply)
END_MESSAGE_MAP()

namespace {

// The grab of the dialog: its pixels (0xRRGGBB) in a rectangle of its client area.
class RMDialogGrab {
 public:
  RMDialogGrab(const CWnd& dialog, const testsupport::TestFolder& folder) {
    m_pixels = plat::ui::GrabWidgetForTesting(dialog.m_hWnd, folder.Posix("dialog.png"), &m_width, &m_height);
  }
  bool Taken() const { return !m_pixels.empty(); }
  // Pixels darker than mid-grey, and pixels of exactly that colour.
  int Dark(const CRect& r) const {
    return Count(r, [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 384; });
  }
  // Pixels of the text colour's hue: its green well above the red and blue.
  int Greenish(const CRect& r) const {
    return Count(r, [](uint32_t p) {
      const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      return green > red + 40 && green > blue + 40;
    });
  }

 private:
  int Count(const CRect& r, const std::function<bool(uint32_t)>& match) const {
    int count = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, m_height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, m_width); ++x)
        count += match(m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + x] & 0xFFFFFF) ? 1 : 0;
    return count;
  }
  std::vector<uint32_t> m_pixels;
  int m_width = 0, m_height = 0;
};

// A mouse move over the client point through the dialog's pre-translation.
void RMDialogMouseMove(RMDialogProbe& dialog, POINT client) {
  MSG msg = MouseMove(dialog, client);
  dialog.PreTranslateMessage(&msg);
}

TEST(RMDialog, OpeningTranslatesTheDialogDrawsItsMarksAndShowsTheTipOfTheControlUnderTheMouse) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    RMDialogProbe dialog(kDialogTemplate, &session.manager, u"VXRMDLG_WB");
    // Marks set before the window exists take effect at its colour questions.
    dialog.SetBold(kUnlisted, true);
    ASSERT_TRUE(dialog.Create(kDialogTemplate));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(Text(dialog.m_hWnd), u"Localised");
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, kApply)), u"Apply");
    EXPECT_EQ(Text(::GetDlgItem(dialog.m_hWnd, kUnlisted)), u"MMMMMMMM");
    // No manager in translator mode: no button.
    EXPECT_EQ(::GetDlgItem(dialog.m_hWnd, kTranslatorButton), nullptr);
    // A backslash-r the loader left becomes a carriage return; an unknown id gives nothing.
    EXPECT_EQ(dialog.GetControlText(kEscaped), CString(u"A\rB"));
    EXPECT_EQ(dialog.GetControlText(4242), CString());

    testsupport::TestFolder folder;
    const RMDialogGrab grab(dialog, folder);
    ASSERT_TRUE(grab.Taken());
    const int plain = grab.Dark(Place(dialog, kPlain));
    ASSERT_GT(plain, 20);
    EXPECT_GT(grab.Dark(Place(dialog, kBold)), plain * 11 / 10) << "bold from the record";
    EXPECT_GT(grab.Dark(Place(dialog, kUnlisted)), plain * 11 / 10) << "bold set before the window";
    EXPECT_GT(grab.Greenish(Place(dialog, kColour)), 5) << "the record's colour";
    EXPECT_EQ(grab.Greenish(Place(dialog, kPlain)), 0);

    // The colour questions as the controls ask them: the marks, and the null brush of 9998.
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const auto ask = [&](UINT id) {
      ::SetTextColor(dc, RGB(1, 2, 3));
      return reinterpret_cast<HBRUSH>(::SendMessageW(dialog.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id))));
    };
    EXPECT_EQ(ask(kClear), static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    EXPECT_NE(ask(kPlain), static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    ask(kColour);
    EXPECT_EQ(::GetTextColor(dc), kMarkColour);
    dialog.SetTextColor(kPlain, RGB(9, 8, 7));
    ask(kPlain);
    EXPECT_EQ(::GetTextColor(dc), RGB(9, 8, 7));
    // The window's translator mode draws no marks.
    dialog.SetTranslatorMode(true);
    ask(kColour);
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    dialog.SetTranslatorMode(false);
    ::DeleteDC(dc);

    // The help tip of the control under the mouse, over its text.
    const CRect bold = Place(dialog, kBold);
    RMDialogMouseMove(dialog, {bold.left + 2, bold.top + bold.Height() / 2});
    ASSERT_TRUE(testsupport::Eventually([&] {
      Pump();
      return ::IsWindowVisible(dialog.Tip().m_hWnd) != FALSE;
    }));
    EXPECT_EQ(dialog.Tip().GetTipText(), CString(u"Bold tip"));
    dialog.HideToolTip();
    EXPECT_FALSE(::IsWindowVisible(dialog.Tip().m_hWnd));
    // Without tool tips no tip is asked for.
    dialog.EnableToolTips(false);
    dialog.Tip().SetTipText(u"", u"", FALSE);
    RMDialogMouseMove(dialog, {bold.left + 3, bold.top + bold.Height() / 2});
    EXPECT_EQ(dialog.Tip().GetTipText(), CString());

    // Transparency: layered at an alpha, and opaque again; EnableTransparency changes nothing.
    dialog.EnableTransparency(true);
    EXPECT_FALSE(dialog.GetExStyle() & WS_EX_LAYERED);
    dialog.SetTranspareny(false, 128);
    EXPECT_TRUE(dialog.GetExStyle() & WS_EX_LAYERED);
    dialog.SetTranspareny(true, 0);
    EXPECT_FALSE(dialog.GetExStyle() & WS_EX_LAYERED);
    // Auto-completion: an edit, no window, a window that is no edit.
    EXPECT_TRUE(dialog.EnableAutoComplete(::GetDlgItem(dialog.m_hWnd, kEdit)));
    EXPECT_FALSE(dialog.EnableAutoComplete(nullptr));
    EXPECT_FALSE(dialog.EnableAutoComplete(::GetDlgItem(dialog.m_hWnd, kPlain)));
    dialog.DestroyWindow();
  }
  plat::ui::StopGui();
}

TEST(RMDialog, CommandStateUpdatesComeAtMostEvery500MsForAllDialogsAndDisableTheButton) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    RMDialogProbe first(kDialogTemplate, &session.manager, u"VXRMDLG_WB"),
        second(kDialogTemplate, &session.manager, u"VXRMDLG_WB");
    first.m_bUpdateDialogControls = second.m_bUpdateDialogControls = true;
    ASSERT_TRUE(first.Create(kDialogTemplate));
    ASSERT_TRUE(second.Create(kDialogTemplate));
    // Many messages to both, as fast as they come: each update needs more
    // than 500 ms after the one before, whichever dialog had it.
    MSG msg{};
    msg.message = WM_NULL;
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < 400; ++i) {
      msg.hwnd = (i % 2 ? second : first).m_hWnd;
      (i % 2 ? second : first).PreTranslateMessage(&msg);
    }
    const DWORD elapsed = ::GetTickCount() - start;
    const int updates = first.updates + second.updates;
    EXPECT_GE(updates, 1);
    EXPECT_LE(updates, 1 + static_cast<int>(elapsed / 500)) << "in " << elapsed << " ms";
    // The handler's answer reaches the button at a later update.
    first.applyEnabled = false;
    CWnd* apply = first.GetDlgItem(kApply);
    ASSERT_TRUE(testsupport::Eventually([&] {
      msg.hwnd = first.m_hWnd;
      first.PreTranslateMessage(&msg);
      return !apply->IsWindowEnabled();
    }));
    first.DestroyWindow();
    second.DestroyWindow();
  }
  plat::ui::StopGui();
}

TEST(RMDialog, TranslatorModeShowsTheButtonAndDrawsTheOverlayAtEachTickUntilSwitchedOff) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    VXRMTranslatorTimerForTesting shortTicks(20);
    constexpr uint32_t kFrame = 0x00FF00, kStringLabel = 0x8080FF, kNumberLabel = 0xFF8080, kTooWide = 0xFF0000;
    const struct {
      const char* what;
      bool managerMode;
      DWORD style;
      bool button, frames, stringLabels, numberLabels;
    } cases[] = {
        {"the manager's mode off", false, 3, false, false, false, false},
        {"frames and string ids (the default)", true, 3, true, true, true, false},
        {"frames only", true, 1, true, true, false, false},
        {"string ids only", true, 2, true, false, true, false},
        {"frames, string ids and numbers", true, 7, true, true, true, true},
    };
    for (const auto& c : cases) {
      session.manager.SetTranslatorMode(c.managerMode);
      RMDialogProbe dialog(kDialogTemplate, &session.manager, u"VXRMDLG_WB");
      ASSERT_TRUE(dialog.Create(kDialogTemplate)) << c.what;
      dialog.SetTranslatorModeStyle(c.style);
      // At the screen's origin: its client area and the screen share their coordinates.
      ::SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      dialog.ShowWindow(SW_SHOW);
      EXPECT_EQ(Text(dialog.m_hWnd), c.managerMode ? u"Localised [VXRMDLG_WB]" : u"Localised") << c.what;
      const HWND button = ::GetDlgItem(dialog.m_hWnd, kTranslatorButton);
      ASSERT_EQ(button != nullptr, c.button) << c.what;
      if (!c.button) {
        // Clicks on 9999 are ignored without the manager's mode.
        Click(dialog, kTranslatorButton);
        EXPECT_FALSE(dialog.GetTranslatorMode()) << c.what;
        dialog.DestroyWindow();
        continue;
      }
      EXPECT_EQ(Text(button), u"T*") << c.what;
      CRect client;
      dialog.GetClientRect(&client);
      EXPECT_EQ(Place(dialog, kTranslatorButton), CRect(8, client.bottom - 32, 40, client.bottom - 8)) << c.what;
      // Switched on by its button: the overlay comes with the next tick.
      plat::gdi::ClearScreenPixels(CRect(0, 0, 2000, 2000));
      Click(dialog, kTranslatorButton);
      EXPECT_TRUE(dialog.GetTranslatorMode()) << c.what;
      const CRect bold = ScreenPlace(dialog, kBold), unlisted = ScreenPlace(dialog, kUnlisted),
                  far = ScreenPlace(dialog, kFar);
      // The frame's corner, and the labels in the 4 pixels above a control.
      const POINT boldCorner{bold.left, bold.bottom - 1};
      const CRect boldLabel(bold.left, bold.top - 4, bold.left + 40, bold.top);
      const CRect unlistedLabel(unlisted.left, unlisted.top - 4, unlisted.left + 40, unlisted.top);
      ASSERT_TRUE(testsupport::Eventually([&] {
        Pump();
        return ScreenCount(CRect(0, 0, client.right, client.bottom), kTooWide) > 0;
      })) << c.what;
      EXPECT_EQ(ScreenPixelIs(boldCorner, kFrame), c.frames) << c.what;
      EXPECT_EQ(ScreenCount(boldLabel, kStringLabel) > 0, c.stringLabels) << c.what;
      EXPECT_EQ(ScreenCount(unlistedLabel, kNumberLabel) > 0, c.numberLabels) << c.what;
      // A text wider than its control is outlined in red whatever the style;
      // a control far right has its label end at its right edge.
      EXPECT_TRUE(ScreenPixelIs({far.left + 1, far.top + 1}, kTooWide)) << c.what;
      if (c.stringLabels) {
        EXPECT_GT(ScreenCount(CRect(far.right - 8, far.top - 4, far.right, far.top), kStringLabel), 0)
            << c.what;
        EXPECT_EQ(ScreenCount(CRect(far.left - 60, far.top - 4, far.left - 20, far.top), kStringLabel), 0)
            << c.what;
      }
      // Redrawn at each tick: wiped, it comes back.
      plat::gdi::ClearScreenPixels(CRect(0, 0, 2000, 2000));
      ASSERT_TRUE(testsupport::Eventually([&] {
        Pump();
        return ScreenPixelIs({far.left + 1, far.top + 1}, kTooWide);
      })) << c.what;
      // Switched off: the next tick hides and shows the dialog, which wipes the overlay.
      Click(dialog, kTranslatorButton);
      EXPECT_FALSE(dialog.GetTranslatorMode()) << c.what;
      ASSERT_TRUE(testsupport::Eventually([&] {
        Pump();
        return ScreenPixelIs({far.left + 1, far.top + 1}, 0);
      })) << c.what;
      EXPECT_TRUE(dialog.IsWindowVisible()) << c.what;
      // The button keeps to the lower left as the dialog grows.
      ::SetWindowPos(dialog.m_hWnd, nullptr, 0, 0, client.Width() + 90, client.Height() + 70, SWP_NOMOVE | SWP_NOZORDER);
      CRect grown;
      dialog.GetClientRect(&grown);
      ASSERT_EQ(grown.bottom, client.bottom + 70) << c.what;
      EXPECT_EQ(Place(dialog, kTranslatorButton), CRect(8, grown.bottom - 32, 40, grown.bottom - 8)) << c.what;
      dialog.DestroyWindow();
    }
  }
  plat::ui::StopGui();
}

TEST(RMDialog, TheFocusGoesBackToTheWindowThatHadItBeforeDoModalAndNowhereWhenItIsGone) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    CWnd owner;
    ASSERT_TRUE(resourcetest::MakeOffscreenMainWindow(owner));
    const struct {
      const char* what;
      bool destroy;
    } cases[] = {{"the dialog moved the focus", false}, {"the window went while the dialog ran", true}};
    for (const auto& c : cases) {
      CEdit edit;
      ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 30), &owner, 77)) << c.what;
      edit.SetFocus();
      ASSERT_EQ(::GetFocus(), edit.m_hWnd) << c.what;
      const HWND had = edit.m_hWnd;
      RMDialogProbe dialog(kDialogTemplate, &session.manager, u"VXRMDLG_WB", &owner);
      dialog.onInit = [&](RMDialogProbe& self) {
        EXPECT_EQ(self.m_hWndPrevFocus, had) << c.what;
        ::SetFocus(::GetDlgItem(self.m_hWnd, kEdit));
        if (c.destroy) edit.DestroyWindow();
        self.PostMessage(WM_COMMAND, IDCANCEL);
      };
      EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
      if (c.destroy) {
        EXPECT_FALSE(::IsWindow(had)) << c.what;
        EXPECT_NE(::GetFocus(), had) << c.what;
      } else {
        EXPECT_EQ(::GetFocus(), had) << c.what;
        edit.DestroyWindow();
      }
    }
    owner.DestroyWindow();
  }
  plat::ui::StopGui();
}

TEST(RMDialog, HelpOpensAtTheRecordsHelpIdWhateverTheMessageAsks) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    ASSERT_NE(session.HelpID(), 0);
    HelpApp app;
    RMDialogProbe dialog(kDialogTemplate, &session.manager, u"VXRMDLG_WB");
    ASSERT_TRUE(dialog.Create(kDialogTemplate));
    for (LPARAM asked : {LPARAM(0), LPARAM(12345)}) ::SendMessageW(dialog.m_hWnd, WM_COMMANDHELP, 0, asked);
    const std::vector<DWORD_PTR> expected(2, static_cast<DWORD_PTR>(session.HelpID()));
    EXPECT_EQ(app.contexts, expected);
    dialog.DestroyWindow();
  }
  plat::ui::StopGui();
}

}  // namespace
