// The info popups' switches and once-list over a real settings store: the
// master switch made on first use and kept when the user turned it off; a
// popup marked once shown once per run until EnablePopup brings it back;
// the master switch or the popup's own switch off shows and marks nothing;
// a display time of 0 takes the configured seconds.
#include <gtest/gtest.h>

#include "sq/VXSettingsStore.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "testsupport/TestFolder.h"

namespace {

class InfoPopupStore {
 public:
  InfoPopupStore() {
    opened_ = VXSettingsStore::Instance()->Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true);
  }
  ~InfoPopupStore() { VXSettingsStore::Instance()->Close(); }
  bool Opened() const { return opened_; }

 private:
  testsupport::TestFolder folder_;
  bool opened_ = false;
};

bool InfoPopupShow(CRKInfoPopupManager& manager, const char16_t* key, bool once, UINT time = 5000) {
  return manager.ShowPopup(CPoint(10, 10), u"A hint", key, nullptr, once, true, time);
}

}  // namespace

TEST(RKInfoPopupManager, TheMasterSwitchIsMadeOnceAndKeptWhenOff) {
  InfoPopupStore store;
  ASSERT_TRUE(store.Opened());
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  { CRKInfoPopupManager manager; }
  EXPECT_TRUE(settings.GetBoolU(CRKInfoPopupManager::kEnabledKey, false));
  ASSERT_TRUE(settings.SetBoolU(CRKInfoPopupManager::kEnabledKey, false));
  CRKInfoPopupManager manager;
  EXPECT_FALSE(settings.GetBoolU(CRKInfoPopupManager::kEnabledKey, true));
  EXPECT_EQ(RKInfoPopupSettingKey(u"tree.drop"), CString(u"vxssipm_tree.drop"));
}

TEST(RKInfoPopupManager, APopupMarkedOnceShowsOncePerRunUntilEnabledAgain) {
  InfoPopupStore store;
  ASSERT_TRUE(store.Opened());
  CRKInfoPopupManager manager;
  EXPECT_TRUE(InfoPopupShow(manager, u"hint.once", true));
  EXPECT_TRUE(manager.WasShown(u"hint.once"));
  EXPECT_FALSE(InfoPopupShow(manager, u"hint.once", true));
  manager.EnablePopup(u"hint.once", true);
  EXPECT_FALSE(manager.WasShown(u"hint.once"));
  EXPECT_TRUE(InfoPopupShow(manager, u"hint.once", true));
  // Without once a hint shows whenever it is asked for.
  EXPECT_TRUE(InfoPopupShow(manager, u"hint.always", false));
  EXPECT_TRUE(InfoPopupShow(manager, u"hint.always", false));
}

TEST(RKInfoPopupManager, SwitchedOffPopupsShowAndMarkNothing) {
  InfoPopupStore store;
  ASSERT_TRUE(store.Opened());
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  CRKInfoPopupManager manager;
  ASSERT_TRUE(settings.SetBoolU(CRKInfoPopupManager::kEnabledKey, false));
  EXPECT_FALSE(InfoPopupShow(manager, u"hint.a", false));
  EXPECT_FALSE(manager.WasShown(u"hint.a"));

  ASSERT_TRUE(settings.SetBoolU(CRKInfoPopupManager::kEnabledKey, true));
  manager.EnablePopup(u"hint.a", false);
  EXPECT_FALSE(settings.GetBoolU(RKInfoPopupSettingKey(u"hint.a"), true));
  EXPECT_FALSE(InfoPopupShow(manager, u"hint.a", false));
  EXPECT_FALSE(manager.WasShown(u"hint.a"));
  manager.EnablePopup(u"hint.a", true);
  // The switch is gone, not set: absent counts as on.
  EXPECT_FALSE(settings.GetBoolU(RKInfoPopupSettingKey(u"hint.a"), false));
  EXPECT_TRUE(InfoPopupShow(manager, u"hint.a", false));
}

TEST(RKInfoPopupManager, ADisplayTimeOfZeroTakesTheConfiguredSeconds) {
  InfoPopupStore store;
  ASSERT_TRUE(store.Opened());
  CRKInfoPopupManager manager;
  ASSERT_TRUE(InfoPopupShow(manager, u"hint.timed", false, 5000));
  EXPECT_EQ(manager.GetLastDisplayTime(), 5000u);
  ASSERT_TRUE(InfoPopupShow(manager, u"hint.timed", false, 0));
  EXPECT_EQ(manager.GetLastDisplayTime(), 3000u);
}
