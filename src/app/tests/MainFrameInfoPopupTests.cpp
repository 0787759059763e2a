// The main frame's info-popup services reach its info popup manager: a
// popup switched off through the frame stays off, and the command that
// resets all hints brings it back together with those shown once in this
// run.
#include <gtest/gtest.h>

#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"

TEST(MainFrameInfoPopups, ResettingTheHintsBringsBackEveryPopup) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame& frame = program.Frame();
  EXPECT_TRUE(VXSettingsStore::Instance()->GetBoolU(CRKInfoPopupManager::kEnabledKey, false));
  EXPECT_TRUE(frame.IsInfoPopupEnabled(u"hint.frame"));
  frame.DisableInfoPopup(u"hint.frame");
  EXPECT_FALSE(frame.IsInfoPopupEnabled(u"hint.frame"));
  constexpr WPARAM kResetHints = 45373;
  ::SendMessageW(frame.GetSafeHwnd(), WM_COMMAND, kResetHints, 0);
  EXPECT_TRUE(frame.IsInfoPopupEnabled(u"hint.frame"));
}

// The reset's pattern takes "vxssipm_" as it is written: the underscore
// matches itself only, so a key that merely looks alike is left.
TEST(MainFrameInfoPopups, ResettingTheHintsDeletesOnlyTheirOwnKeys) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->SetBoolU(u"vxssipm_hint.a", false));
  ASSERT_TRUE(store->SetBoolU(u"vxssipmXhint.a", false));
  ASSERT_TRUE(store->SetBoolU(u"vxssipm", false));
  constexpr WPARAM kResetHints = 45373;
  ::SendMessageW(program.Frame().GetSafeHwnd(), WM_COMMAND, kResetHints, 0);
  EXPECT_FALSE(store->HasU(u"vxssipm_hint.a"));
  EXPECT_TRUE(store->HasU(u"vxssipmXhint.a"));
  EXPECT_TRUE(store->HasU(u"vxssipm"));
}
