#pragma once
// A real settings database in the test's folder as the program's settings
// store, for the user "Ann", with the application's log open beside it, for
// the tests of what the program keeps in the store.
#include <gtest/gtest.h>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "testsupport/TestFolder.h"

namespace apptest {

class SettingsStoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    app_.GetLog()->Open(dir_.Win(u"log.txt"), 10);
    ASSERT_TRUE(Store().Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"Ann");
  }
  void TearDown() override {
    Store().Close();
    app_.GetLog()->Close();
  }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }

  testsupport::TestFolder dir_;
  COrvidaApp app_;
};

}  // namespace apptest
