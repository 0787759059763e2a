// The panes' form base on the offscreen platform, on a template of the
// tests' own resources (PaneFormTests.dlg): in a picture of the shown
// form, its static text and its own button paint in the panel colours
// (text 1010 on background 1000), and while 1010 holds no colour the
// button keeps the standard text colour; the form's creation in a pane
// with the template id as control id; UpdateBrush leaves one brush in the
// drawing layer's table however often it runs; the template's size, and
// an empty one for a template that is not there.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/WinGdi.h"
#include "src/app/panes/RKPaneFormViewBase.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/GuiResources.h"
#include "ui/WidgetTesting.h"
#include "win32/Memory.h"

namespace {

constexpr UINT kPaneFormTemplate = 700, kPaneFormMissingTemplate = 799;
constexpr UINT kPaneFormStatic = 101, kPaneFormButton = 102;
constexpr COLORREF kPaneFormBack = RGB(0x20, 0x40, 0x60), kPaneFormText = RGB(0xF0, 0x80, 0x10);

// A form whose button is one of the form's own buttons.
class PaneFormProbe : public CRKPaneFormViewBase {
 public:
  using CRKPaneFormViewBase::CRKPaneFormViewBase;
  CFFBButton button;

 protected:
  BOOL OnInitDialog() override {
    const BOOL done = CRKPaneFormViewBase::OnInitDialog();
    button.SubclassDlgItem(kPaneFormButton, this);
    return done;
  }
};

class PaneFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    program_->Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(kPaneFormBack);
    program_->Setting(CAppSettings::ePrefPanelTextDark)->SetColor(kPaneFormText);
  }
  void TearDown() override {
    if (form_ && form_->GetSafeHwnd()) form_->DestroyWindow();
  }
  bool MakeForm() {
    form_ = std::make_unique<PaneFormProbe>(kPaneFormTemplate, CRKResManager::Instance(), CString(u"VXRMDLG_PANEFORM"),
                                            nullptr);
    if (!form_->CreateInPane(&program_->HostWindow())) return false;
    form_->OnInitialUpdate();
    form_->MoveWindow(0, 0, 300, 150);
    return true;
  }
  // The shown form's pixels of the child's rectangle (form coordinates).
  struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    int Count(const CRect& r, COLORREF colour) const {
      int n = 0;
      for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x) {
          const uint32_t argb = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
          n += RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF) == colour;
        }
      return n;
    }
  };
  Picture Grab(const char* name) {
    form_->Invalidate(TRUE);
    form_->UpdateWindow();
    Picture picture;
    picture.pixels = plat::ui::GrabWidgetForTesting(form_->GetSafeHwnd(), folder_.Posix(name), &picture.width,
                                                    &picture.height);
    return picture;
  }
  CRect Place(UINT id) {
    CRect r;
    form_->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
    form_->ScreenToClient(&r);
    return r;
  }

  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  std::unique_ptr<PaneFormProbe> form_;
};

}  // namespace

TEST_F(PaneFormTest, TheStaticAndTheButtonPaintInThePanelColours) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeForm());
  EXPECT_EQ(form_->GetDlgCtrlID(), int(kPaneFormTemplate));
  EXPECT_EQ(form_->GetParent(), &program_->HostWindow());
  const Picture picture = Grab("form.png");
  ASSERT_GT(picture.width, 0);
  const CRect text = Place(kPaneFormStatic), button = Place(kPaneFormButton);
  EXPECT_GT(picture.Count(text, kPaneFormText), 0) << "the static's text";
  EXPECT_GT(picture.Count(text, kPaneFormBack), text.Width() * text.Height() / 2) << "the static shows the form";
  EXPECT_GT(picture.Count(CRect(250, 100, 300, 150), kPaneFormBack), 2000) << "the form's own background";
  EXPECT_GT(picture.Count(button, kPaneFormText), 0) << "the button's text";
  EXPECT_EQ(form_->button.GetButtonBackColor(), kPaneFormBack);
  EXPECT_EQ(form_->button.GetButtonTextColor(), kPaneFormText);
}

TEST_F(PaneFormTest, WithoutATextColourTheButtonKeepsTheStandardOne) {
  if (!testsupport::InFreshProcess()) return;
  program_->Setting(CAppSettings::ePrefPanelTextDark)->SetColor(0xFFFFFFFF);
  ASSERT_TRUE(MakeForm());
  EXPECT_EQ(form_->button.GetButtonTextColor(), COLORREF(0xFFFFFFFF)) << "the theme's own";
  const Picture picture = Grab("standard.png");
  ASSERT_GT(picture.width, 0);
  EXPECT_GT(picture.Count(Place(kPaneFormButton), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(PaneFormTest, UpdatingTheBrushKeepsOneBrushAndTheTemplateSizeIsEmptyForAMissingTemplate) {
  if (!testsupport::InFreshProcess()) return;
  PaneFormProbe form(kPaneFormTemplate, CRKResManager::Instance(), CString(u"VXRMDLG_PANEFORM"), nullptr);
  const HBRUSH first = form.GetBackgroundBrush();
  ASSERT_NE(first, nullptr);
  const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  program_->Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(RGB(1, 2, 3));
  form.UpdateBrush();
  form.UpdateBrush();
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects);
  LOGBRUSH brush{};
  ASSERT_EQ(GetObjectW(form.GetBackgroundBrush(), sizeof brush, &brush), int(sizeof brush));
  EXPECT_EQ(brush.lbColor, RGB(1, 2, 3)) << "the brush of the preference now";

  const CSize size = form.GetTemplateSize();
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  PaneFormProbe missing(kPaneFormMissingTemplate, CRKResManager::Instance(), CString(u"VXRMDLG_PANEFORM"), nullptr);
  EXPECT_EQ(missing.GetTemplateSize(), CSize(0, 0));
  EXPECT_FALSE(missing.CreateInPane(&program_->HostWindow()));
}
