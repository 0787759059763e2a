// The colour picker on the offscreen platform: asked for its popup it
// takes the focus and posts itself a message, and the popup opens only
// when that message has been handled, below the picker, its top entry (no
// fill, or automatic without it) captioned from the resources and cut at
// 256 characters; while one is open a second request opens none; closing
// it lets the picker open the next.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/app/panes/RKColorPicker.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Keyboard.h"

namespace {

// The popup the picker opened (null while none is open).
CXTPColorPopup* ColorPickerTestsOpenPopup(HWND root) {
  for (HWND w = GetWindow(root, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (auto* popup = dynamic_cast<CRKColorPickerPopup*>(CWnd::FromHandlePermanent(w))) return popup;
  return nullptr;
}

class ColorPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
  }
  // The resources with the no-fill caption.
  bool LoadCaption(const std::string& caption) {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table", "<string_group><str resid=\"VXR_COLORPICKER_NOFILL\"><s xml:lang=\"x-default\">" +
                                 caption + "</s></str></string_group>");
    CString error;
    return CRKResManager::Instance()->Load(file.WriteTo(folder_, "captions.xml").c_str(), error, false) != FALSE;
  }
  bool MakePicker(DWORD popupFlags) {
    if (!picker_.Create(u"Colour", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &program_->HostWindow(), 5))
      return false;
    picker_.ModifyCPStyle(~DWORD{0}, popupFlags);
    program_->HostWindow().SetFocus();
    return true;
  }
  CXTPColorPopup* Popup() { return ColorPickerTestsOpenPopup(program_->HostWindow().GetSafeHwnd()); }

  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  CRKColorPicker picker_;
};

}  // namespace

TEST_F(ColorPickerTest, ThePopupOpensAfterThePostedMessageWithThePickerFocused) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(LoadCaption("Nothing at all"));
  ASSERT_TRUE(MakePicker(CPS_XTP_NOFILL | CPS_XTP_EXTENDED));
  picker_.SendMessage(BM_CLICK);
  EXPECT_TRUE(picker_.IsPopupWindowVisible()) << "marked active at once";
  EXPECT_EQ(::GetFocus(), picker_.GetSafeHwnd());
  EXPECT_EQ(Popup(), nullptr) << "not before the message";
  MSG waiting;
  ASSERT_TRUE(::PeekMessageW(&waiting, picker_.GetSafeHwnd(), CRKColorPicker::kMsgOpenPopup,
                             CRKColorPicker::kMsgOpenPopup, PM_NOREMOVE));
  picker_.ShowPopupWindow();  // while one is on its way: nothing more
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Popup() != nullptr; }));
  CXTPColorPopup* popup = Popup();
  EXPECT_EQ(::GetFocus(), popup->GetSafeHwnd());
  ASSERT_FALSE(popup->GetEntries().empty());
  EXPECT_EQ(popup->GetEntries().front().kind, CXTPColorPopup::EntryKind::Top);
  EXPECT_EQ(popup->GetEntries().front().text, CString(u"Nothing at all"));
  CRect button, below;
  picker_.GetWindowRect(&button);
  popup->GetWindowRect(&below);
  EXPECT_EQ(below.top, button.bottom) << "below the picker";
  EXPECT_FALSE(::PeekMessageW(&waiting, picker_.GetSafeHwnd(), CRKColorPicker::kMsgOpenPopup,
                              CRKColorPicker::kMsgOpenPopup, PM_NOREMOVE))
      << "one request, one popup";

  popup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Popup() == nullptr && !picker_.IsPopupWindowVisible(); }));
  picker_.ShowPopupWindow();
  EXPECT_TRUE(testsupport::PumpUntil([&] { return Popup() != nullptr; })) << "the next one opens";
}

TEST_F(ColorPickerTest, TheAutomaticEntryTakesTheCaptionCutAt256Characters) {
  if (!testsupport::InFreshProcess()) return;
  const std::string longCaption = std::string(250, 'a') + std::string(50, 'b');
  ASSERT_TRUE(LoadCaption(longCaption));
  ASSERT_TRUE(MakePicker(CPS_XTP_EXTENDED));
  picker_.ShowPopupWindow();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Popup() != nullptr; }));
  const CString& text = Popup()->GetEntries().front().text;
  EXPECT_EQ(text.GetLength(), CRKColorPickerPopup::kMaxCaption);
  EXPECT_EQ(text, CString(std::u16string(250, u'a').c_str()) + CString(std::u16string(6, u'b').c_str()));
}
