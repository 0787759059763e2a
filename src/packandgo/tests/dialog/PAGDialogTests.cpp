// The pack-and-go program's dialogs on the toolkit's offscreen platform,
// each test in a process of its own: a header's text stays markup while its
// icon name is escaped and still names the image; the waiting dialog keeps
// waiting on OK while another process holds the running-instance mutex,
// closes with IDOK by itself once that process has ended and then holds
// the mutex against a further process; Cancel gives up without it; a page
// is made from its template as a child that joins its parent's controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gdi/XTPMarkup.h"
#include "src/packandgo/DlgMutex.h"
#include "src/packandgo/PAGDlgBase.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/NamedMutexHolder.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

TEST(PAGDlgBase, HeaderTextStaysMarkupWhileTheIconNameIsEscaped) {
  const struct {
    const char16_t* text;
    const char16_t* icon;
    const char16_t* folder;
    const char16_t* source;  // as the markup writes it
  } kCases[] = {
      {u"<Bold>Pack</Bold> a database<LineBreak/>and its files", u"pack.png", u"C:\\res\\",
       u"file://C:\\res\\bitmaps\\pack.png"},
      {u"Restore", u"ann's & bob's.png", u"C:\\res\\", u"file://C:\\res\\bitmaps\\ann&#x0027;s &amp; bob&#x0027;s.png"},
      {u"Verify", u"v.png", u"C:\\R&D <1>\\", u"file://C:\\R&amp;D &lt;1&gt;\\bitmaps\\v.png"},
  };
  for (const auto& c : kCases) {
    const CString markup = CPAGDlgBase::BuildHeaderMarkup(c.text, c.icon, c.folder);
    const std::string text = plat::ToUtf8(markup.GetString());
    SCOPED_TRACE(plat::ToUtf8(c.icon));
    EXPECT_NE(text.find("<TextBlock TextWrapping='Wrap'>" + plat::ToUtf8(c.text) + "</TextBlock>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Image Source='" + plat::ToUtf8(c.source) + "'/>"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("<Border Padding='4,4,4,4' Background='#fefefe'>", 0), 0u);
    // The whole header is one valid markup tree.
    CXTPMarkupContext context;
    CXTPMarkupUIElement* element = context.Parse(markup.GetString());
    EXPECT_NE(element, nullptr) << plat::ToUtf8(context.GetLastParseError().GetString());
    XTPMarkupReleaseElement(element);
  }
}

// The dialog with a look at it once it is up, before its modal loop runs.
class WaitingProbe : public CDlgMutex {
 public:
  explicit WaitingProbe(std::function<void(WaitingProbe&)> onUp) : m_onUp(std::move(onUp)) {}
  BOOL OnInitDialog() override {
    CDlgMutex::OnInitDialog();
    if (m_onUp) m_onUp(*this);
    return TRUE;
  }
  CString MessageText() {
    CString text;
    GetDlgItemTextW(kMessage, text);
    return text;
  }

 private:
  std::function<void(WaitingProbe&)> m_onUp;
};

class PAGDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    fs::create_directories(m_dir.Posix("run"));
    ::setenv("XDG_RUNTIME_DIR", m_dir.Posix("run").c_str(), 1);
    ASSERT_TRUE(testsupport::StartOffscreenGui("RKPackAndGo5"));
    enginetest::LoadProgramResources();
  }
  std::string Run() const { return m_dir.Posix("run"); }

  testsupport::TestFolder m_dir;
};

TEST_F(PAGDialogs, WaitingDialogKeepsWaitingOnOKAndClosesOnceTheMainProgramEnded) {
  if (!testsupport::InFreshProcess()) return;
  auto mainProgram = std::make_unique<testsupport::NamedMutexHolder>(Run(), "OrvidaIsRunningMutx5");
  ASSERT_TRUE(mainProgram->Holding());
  ASSERT_FALSE(CDlgMutex::CreateRunningMutex());
  bool waitedOnOK = false;
  bool textShown = false;
  WaitingProbe dialog([&](WaitingProbe& d) {
    textShown = plat::ToUtf8(d.MessageText().GetString()).find("Orvida 5 is running") != std::string::npos;
    // OK while the main program runs: the attempt fails and the dialog stays.
    ::SendMessageW(d.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    waitedOnOK = CDlgMutex::GetRunningMutex() == nullptr && ::IsWindow(d.GetSafeHwnd());
    // The main program ends; the dialog's own polling must notice it.
    mainProgram->Kill();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(textShown);
  EXPECT_TRUE(waitedOnOK);
  EXPECT_NE(CDlgMutex::GetRunningMutex(), nullptr);
  // The program holds the mutex now: a starting main program finds it taken.
  testsupport::NamedMutexHolder further(Run(), "OrvidaIsRunningMutx5");
  EXPECT_FALSE(further.Holding());
}

TEST_F(PAGDialogs, WaitingDialogCancelledGivesUpWithoutTheMutex) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::NamedMutexHolder mainProgram(Run(), "OrvidaIsRunningMutx5");
  ASSERT_TRUE(mainProgram.Holding());
  WaitingProbe dialog([](WaitingProbe& d) { ::PostMessageW(d.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(CDlgMutex::GetRunningMutex(), nullptr);
}

TEST_F(PAGDialogs, PageIsMadeAsAChildThatJoinsItsParentsControls) {
  if (!testsupport::InFreshProcess()) return;
  CPAGDlgBase parent(102, u"VXRMDLG_APP_MAIN");
  ASSERT_TRUE(parent.VXRMDialog::Create(102));
  CPAGDlgBase page(133, u"VXRMDLG_APP_MUTEX");
  ASSERT_TRUE(page.Create(133, &parent));
  const LONG_PTR style = ::GetWindowLongPtrW(page.GetSafeHwnd(), GWL_STYLE);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(page.GetSafeHwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(exStyle & WS_EX_CONTROLPARENT);
  EXPECT_EQ(::GetParent(page.GetSafeHwnd()), parent.GetSafeHwnd());
  EXPECT_TRUE(page.CanStart());
  page.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
