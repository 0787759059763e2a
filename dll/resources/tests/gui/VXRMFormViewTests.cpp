// The localised form view and property page on the GUI's offscreen
// platform, each test in a process of its own: a form view in a docked
// child window of a frame and a page in a sheet of the toolkit translate
// themselves from their record; the form gives the children with a help
// text their tips through its tool-tip control (one shows as the pointer
// moves onto its child), adds control help by its key and tips by text or
// string id, and
// shows "loc*" only when its own translator mode was on before
// OnInitDialog, whose clicks switch the overlay on and, at the tick after
// the next click, off; the page has its caption from construction, shows "T*",
// shows its help tips only once they are enabled, draws static 9998
// without background; both update their controls' command state at every
// message when asked; the page's help opens at the record's help id, the
// form has no help.
#include <gtest/gtest.h>

#include <string>

#include "dll/resources/tests/gui/OffscreenGui.h"
#include "dll/resources/tests/gui/WindowBaseTestSupport.h"
#include "gdi/WindowPaint.h"
#include "resources/VXRMFormView.h"
#include "resources/VXRMPropertyPage.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPPropertySheet.h"

namespace {

using namespace windowbasetest;

class RMFormProbe : public VXRMFormView {
 public:
  using VXRMFormView::VXRMFormView;
  CToolTipCtrl* ToolTip() { return m_pToolTip.get(); }
  int updates = 0;

 protected:
  void OnUpdateApply(CCmdUI* pCmdUI) {
    ++updates;
    pCmdUI->Enable(TRUE);
  }
  DECLARE_MESSAGE_MAP()
};

class RMPageProbe : public VXRMPropertyPage {
 public:
  using VXRMPropertyPage::VXRMPropertyPage;
  CXTPTipWindow& Tip() { return m_wndToolTip; }
  int updates = 0;

 protected:
  void OnUpdateApply(CCmdUI* pCmdUI) {
    ++updates;
    pCmdUI->Enable(TRUE);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(RMFormProbe, VXRMFormView)
  ON_UPDATE_COMMAND_UI(kApply, OnUpdateApply)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(RMPageProbe, VXRMPropertyPage)
  ON_UPDATE_COMMAND_UI(kApply, OnUpdateApply)
END_MESSAGE_MAP()

namespace {

// A manager in translator mode and the frame the forms dock in.
struct RMFormSession {
  Session session;
  CWnd frame;
  bool ready = false;

  RMFormSession() {
    if (!session.loaded) return;
    session.manager.SetTranslatorMode(true);
    ready = resourcetest::MakeOffscreenMainWindow(frame);
  }
  ~RMFormSession() {
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  // The form as the frame's pane, made with its own translator mode on or off.
  bool Make(RMFormProbe& form, bool ownModeBefore) {
    if (ownModeBefore) form.VXRMLocalizer::SetTranslatorMode(true);
    return form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &frame, AFX_IDW_PANE_FIRST);
  }
};

TEST(RMFormView, ADockedFormTranslatesItselfGivesItsChildrenHelpTipsAndShowsLocOnlyWhenItsModeWasOn) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    RMFormSession forms;
    ASSERT_TRUE(forms.ready) << resourcetest::Utf8(forms.session.error);
    HelpApp app;
    const struct {
      const char* what;
      bool ownModeBefore;
    } cases[] = {{"made normally", false}, {"its own mode on before OnInitDialog", true}};
    for (const auto& c : cases) {
      RMFormProbe form(kFormTemplate, &forms.session.manager, u"VXRMDLG_WB");
      ASSERT_TRUE(forms.Make(form, c.ownModeBefore)) << c.what;
      form.OnInitialUpdate();
      EXPECT_EQ(Text(::GetDlgItem(form.m_hWnd, kApply)), u"Apply") << c.what;
      EXPECT_EQ(Text(::GetDlgItem(form.m_hWnd, kBold)), u"MMMMMMMM") << c.what;
      const HWND button = ::GetDlgItem(form.m_hWnd, kTranslatorButton);
      ASSERT_EQ(button != nullptr, c.ownModeBefore) << c.what;
      if (button) {
        EXPECT_EQ(Text(button), u"loc*") << c.what;
        const CRect place = Place(form, kTranslatorButton);
        EXPECT_EQ(place.Size(), CSize(52, 24)) << c.what;
        EXPECT_EQ(place.left, 8) << c.what;
      }
      // The two children with a help text in the record have their tips.
      CToolTipCtrl* tips = form.ToolTip();
      ASSERT_NE(tips, nullptr) << c.what;
      EXPECT_EQ(tips->GetToolCount(), 2) << c.what;
      EXPECT_EQ(tips->GetMaxTipWidth(), 300) << c.what;
      // Control help by its key (compared exactly), and tips by text or string id.
      EXPECT_FALSE(form.AddControlHelp(kEdit, u"h_edit")) << c.what;
      EXPECT_FALSE(form.AddControlHelp(4242, u"H_EDIT")) << c.what;
      EXPECT_EQ(tips->GetToolCount(), 2) << c.what;
      EXPECT_TRUE(form.AddControlHelp(kEdit, u"H_EDIT")) << c.what;
      EXPECT_EQ(tips->GetToolCount(), 3) << c.what;
      CStatic nameless;
      ASSERT_TRUE(nameless.Create(u"", WS_CHILD | WS_VISIBLE, CRect(300, 5, 340, 20), &form, 0)) << c.what;
      form.AddToolTip(&nameless, 0xFFFFFFFFu);
      EXPECT_EQ(tips->GetToolCount(), 3) << c.what << ": a control of id 0 has no string to show";
      form.AddToolTip(form.GetDlgItem(kUnlisted), u"Own text");
      EXPECT_EQ(tips->GetToolCount(), 4) << c.what;
      CStatic named;
      ASSERT_TRUE(named.Create(u"", WS_CHILD | WS_VISIBLE, CRect(300, 25, 340, 40), &form, 77)) << c.what;
      form.AddToolTip(&named, 0xFFFFFFFFu);
      EXPECT_EQ(tips->GetToolCount(), 5) << c.what << ": the control's own id as the string id";
      // The pointer moves onto a child with a help tip: the form relays the
      // move to its tip control, which shows the tip after its delay.
      const CRect apply = ScreenPlace(form, kApply);
      const POINT over{apply.left + 4, apply.top + 4};
      ::SetCursorPos(over.x, over.y);
      ASSERT_TRUE(plat::ui::SendMouseEventForTesting(::GetDlgItem(form.m_hWnd, kApply), {5, 0, 0, over, 1000}))
          << c.what;
      EXPECT_TRUE(testsupport::Eventually([&] {
        Pump();
        return ::IsWindowVisible(tips->m_hWnd) != FALSE;
      })) << c.what;
      // Command state at every message when asked, not limited in time.
      form.m_bUpdateDialogControls = true;
      const int before = form.updates;
      MSG idle{};
      idle.hwnd = form.m_hWnd;
      for (int i = 0; i < 5; ++i) form.PreTranslateMessage(&idle);
      EXPECT_EQ(form.updates, before + 5) << c.what;
      // No help handler of its own.
      ::SendMessageW(form.m_hWnd, WM_COMMANDHELP, 0, 0);
      EXPECT_TRUE(app.contexts.empty()) << c.what;
      form.DestroyWindow();
    }
  }
  plat::ui::StopGui();
}

TEST(RMFormView, ItsButtonSwitchesTheOverlayOnAndTheNextTickAfterTheSecondClickEndsIt) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    RMFormSession forms;
    ASSERT_TRUE(forms.ready) << resourcetest::Utf8(forms.session.error);
    VXRMTranslatorTimerForTesting shortTicks(20);
    RMFormProbe form(kFormTemplate, &forms.session.manager, u"VXRMDLG_WB");
    ASSERT_TRUE(forms.Make(form, true));
    const auto click = [&] { Click(form, kTranslatorButton); };
    // The first click flips the mode the form already had off; the second on again.
    click();
    EXPECT_FALSE(form.GetTranslatorMode());
    click();
    EXPECT_TRUE(form.GetTranslatorMode());
    const CRect bold = ScreenPlace(form, kBold);
    const POINT corner{bold.left, bold.bottom - 1};
    ASSERT_TRUE(testsupport::Eventually([&] {
      Pump();
      return ScreenPixelIs(corner, 0x00FF00u);
    }));
    click();
    EXPECT_FALSE(form.GetTranslatorMode());
    ASSERT_TRUE(testsupport::Eventually([&] {
      Pump();
      return ScreenPixelIs(corner, 0);
    }));
    form.DestroyWindow();
  }
  plat::ui::StopGui();
}

TEST(RMPropertyPage, APageInASheetHasItsCaptionFromConstructionTranslatesItselfAndOpensTheRecordsHelp) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    Session session;
    ASSERT_TRUE(session.loaded) << resourcetest::Utf8(session.error);
    session.manager.SetTranslatorMode(true);
    HelpApp app;
    CWnd owner;
    ASSERT_TRUE(resourcetest::MakeOffscreenMainWindow(owner));
    RMPageProbe page(kPageTemplate, &session.manager, u"VXRMDLG_WB"), unknown(kPageTemplate, &session.manager, u"NONE");
    // The caption exists before the sheet makes the page.
    EXPECT_EQ(page.GetPageCaption(), CString(u"Localised"));
    EXPECT_EQ(unknown.GetPageCaption(), CString());
    EXPECT_FALSE(page.m_bToolTips);
    EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(VXRMPropertyPage)));
    EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CXTPPropertyPage)));
    CXTPPropertySheet sheet(u"Sheet");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(&owner));
    ASSERT_NE(page.m_hWnd, nullptr);
    EXPECT_EQ(Text(::GetDlgItem(page.m_hWnd, kApply)), u"Apply");
    const HWND button = ::GetDlgItem(page.m_hWnd, kTranslatorButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Text(button), u"T*");
    EXPECT_EQ(Place(page, kTranslatorButton).Size(), CSize(32, 24));

    // Tips only once enabled.
    const CRect bold = Place(page, kBold);
    MSG move = MouseMove(page, {bold.left + 2, bold.top + bold.Height() / 2});
    page.PreTranslateMessage(&move);
    EXPECT_EQ(page.Tip().GetTipText(), CString());
    page.EnableToolTips(true);
    page.PreTranslateMessage(&move);
    ASSERT_TRUE(testsupport::Eventually([&] {
      Pump();
      return ::IsWindowVisible(page.Tip().m_hWnd) != FALSE;
    }));
    EXPECT_EQ(page.Tip().GetTipText(), CString(u"Bold tip"));
    page.HideToolTip();

    // Static 9998 without background; the record's colour mark.
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const auto ask = [&](UINT id) {
      return reinterpret_cast<HBRUSH>(::SendMessageW(page.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(::GetDlgItem(page.m_hWnd, id))));
    };
    EXPECT_EQ(ask(kClear), static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    EXPECT_NE(ask(kApply), static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    ::DeleteDC(dc);

    // Command state at every message when asked.
    page.m_bUpdateDialogControls = true;
    const int before = page.updates;
    MSG idle{};
    idle.hwnd = page.m_hWnd;
    for (int i = 0; i < 5; ++i) page.PreTranslateMessage(&idle);
    EXPECT_EQ(page.updates, before + 5);

    for (LPARAM asked : {LPARAM(0), LPARAM(777)}) ::SendMessageW(page.m_hWnd, WM_COMMANDHELP, 0, asked);
    EXPECT_EQ(app.contexts, std::vector<DWORD_PTR>(2, static_cast<DWORD_PTR>(session.HelpID())));
    sheet.DestroyWindow();
    owner.DestroyWindow();
  }
  plat::ui::StopGui();
}

}  // namespace
