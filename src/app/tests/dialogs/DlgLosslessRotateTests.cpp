// The lossless rotation dialog from its template with the program's own
// resource file on the offscreen platform, over a settings store the test
// writes, driven inside its modal loop:
// - the operation list holds the image layer's turns with the default 4;
//   a stored mode the list lacks leaves the first entry chosen, no stored
//   mode the default, a stored one its entry;
// - the three settings round-trip: the boxes open as stored, OK stores what
//   the user set and hands it out as the results; Cancel stores nothing and
//   leaves the results at their defaults.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgLosslessRotate.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// The settings as stored (nothing for a key not stored) and as the dialog shows them.
struct LoleRotChoices {
  // These starting values are also what the dialog's results hold before OK: the Cancel run
  // compares them with a plain LoleRotChoices{}, so they must match the defaults of the dialog's
  // own members.
  bool useExif = true;
  int mode = CDlgLosslessRotate::kDefaultMode;
  bool reset = true;
  bool operator==(const LoleRotChoices&) const = default;
};

// Lets a failed EXPECT_EQ print the settings by name. It is found through the type's namespace, so
// it has to stay beside LoleRotChoices.
std::ostream& operator<<(std::ostream& out, const LoleRotChoices& c) {
  return out << "{useexif " << c.useExif << ", mode " << c.mode << ", reset " << c.reset << "}";
}

// Reads the live controls, so it works only from a step inside the modal loop. The mode is the
// item data of the chosen entry, not its index.
LoleRotChoices LoleRotShown(CDlgLosslessRotate& dialog) {
  LoleRotChoices shown;
  shown.useExif = dialog.IsDlgButtonChecked(CDlgLosslessRotate::kIDUseExif) == BST_CHECKED;
  shown.reset = dialog.IsDlgButtonChecked(CDlgLosslessRotate::kIDReset) == BST_CHECKED;
  const LRESULT index = dialog.SendDlgItemMessageW(CDlgLosslessRotate::kIDMode, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers a negative index when no entry is chosen. That becomes mode -1 instead of
  // being passed on as an index.
  shown.mode = index < 0 ? -1
                         : static_cast<int>(dialog.SendDlgItemMessageW(CDlgLosslessRotate::kIDMode, CB_GETITEMDATA,
                                                                       static_cast<WPARAM>(index), 0));
  return shown;
}

// The modes in list order, so a comparison with the result checks the order as well as the
// contents.
std::vector<int> LoleRotModes(CDlgLosslessRotate& dialog) {
  std::vector<int> modes;
  const auto count = static_cast<int>(dialog.SendDlgItemMessageW(CDlgLosslessRotate::kIDMode, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    modes.push_back(static_cast<int>(
        dialog.SendDlgItemMessageW(CDlgLosslessRotate::kIDMode, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  return modes;
}

// Sets the boxes and chooses the entry of that mode, as clicks would.
void LoleRotSet(CDlgLosslessRotate& dialog, const LoleRotChoices& c) {
  dialog.CheckDlgButton(CDlgLosslessRotate::kIDUseExif, c.useExif ? BST_CHECKED : BST_UNCHECKED);
  dialog.CheckDlgButton(CDlgLosslessRotate::kIDReset, c.reset ? BST_CHECKED : BST_UNCHECKED);
  // CB_SETCURSEL takes an index, so the mode is looked up among the item data first. A mode the
  // list lacks leaves the selection as it was.
  const std::vector<int> modes = LoleRotModes(dialog);
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == c.mode) dialog.SendDlgItemMessageW(CDlgLosslessRotate::kIDMode, CB_SETCURSEL, i, 0);
}

// The settings store and the resource manager are process-wide singletons, so each test opens the
// store over its own folder and TearDown undoes both changes.
class LosslessRotateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The GUI is started once in a process; a later test on the same thread finds it running and
    // skips the start.
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests"));
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    // The helpers below pass this same user name explicitly. The two must agree, or the dialog
    // would look for its settings under another user.
    Store().SetUserName(u"ann");
    // Kept before the switch to English, because the manager outlives the test.
    language_ = CRKResManager::Instance()->GetLanguage();
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CRKResManager::Instance()->SetLanguage(u"en");
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << plat::ToUtf8(error.view());
  }
  void TearDown() override {
    CRKResManager::Instance()->SetLanguage(language_);
    // TearDown runs before the fixture's members are destroyed, so the store is closed while
    // folder_ still exists.
    Store().Close();
  }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  static const CString& Machine() {
    static const CString machine = VXSettingsStore::GetMachineName();
    return machine;
  }
  void StoreChoices(const LoleRotChoices& c) {
    // A failed ASSERT leaves only this helper: the test counts as failed, but its body goes on.
    ASSERT_TRUE(Store().Set(CDlgLosslessRotate::kKeyUseExif, c.useExif, Machine(), u"ann"));
    ASSERT_TRUE(Store().Set(CDlgLosslessRotate::kKeyMode, c.mode, Machine(), u"ann"));
    ASSERT_TRUE(Store().Set(CDlgLosslessRotate::kKeyReset, c.reset, Machine(), u"ann"));
  }
  // The stored settings; nothing while none of them is stored.
  std::optional<LoleRotChoices> Stored() {
    LoleRotChoices c;
    bool any = false;
    // The |= makes all three reads run. With a short-circuiting || the first key found would leave
    // the other two fields at their initial values.
    any |= Store().Get(CDlgLosslessRotate::kKeyUseExif, c.useExif, true, Machine(), u"ann");
    any |= Store().Get(CDlgLosslessRotate::kKeyMode, c.mode, CDlgLosslessRotate::kDefaultMode, Machine(), u"ann");
    any |= Store().Get(CDlgLosslessRotate::kKeyReset, c.reset, true, Machine(), u"ann");
    if (!any) return std::nullopt;
    return c;
  }
  // The cases of a test share one store, and the OK that ends a case writes all three keys;
  // without this the next case would open with them.
  void Forget() {
    for (const char16_t* key :
         {CDlgLosslessRotate::kKeyUseExif, CDlgLosslessRotate::kKeyMode, CDlgLosslessRotate::kKeyReset})
      Store().Delete(key, Machine(), u"ann");
  }

  // Runs the dialog: act sees it up and ends it with the button it posts.
  INT_PTR Run(CDlgLosslessRotate& dialog, const std::function<int(CDlgLosslessRotate&)>& act) {
    testsupport::ModalScript script;
    script.step = [&] {
      // Answering false has the step run again later, until the window exists and shows; act
      // therefore runs once, on a visible dialog.
      if (!dialog.GetSafeHwnd() || !dialog.IsWindowVisible()) return false;
      const int button = act(dialog);
      // Posted rather than sent, so that the step has returned before the dialog handles the
      // button and ends.
      dialog.PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, button)));
      return true;
    };
    // Must come before DoModal, which does not return until the dialog has ended. The script and
    // the captured act stay alive in this frame for that long.
    script.Start();
    testsupport::Watchdog watchdog("the lossless rotation dialog", 300);
    return dialog.DoModal();
  }

  testsupport::TestFolder folder_;
  CString language_;
};

}  // namespace

TEST_F(LosslessRotateDialog, TheListHoldsTheImageLayersTurnsAndAModeItLacksChoosesTheFirst) {
  const std::vector<int> turns = {VXPIP::eRotate90, VXPIP::eRotate270, VXPIP::eRotate180, VXPIP::eRotateNone};
  const struct Case {
    const char* what;
    std::optional<int> stored;
    int chosen;
  } cases[] = {
      {"nothing stored: the default", std::nullopt, CDlgLosslessRotate::kDefaultMode},
      {"a mode the list lacks: the first", 7, VXPIP::eRotate90},
      {"a negative mode: the first", -1, VXPIP::eRotate90},
      {"a stored mode: its entry", VXPIP::eRotate180, VXPIP::eRotate180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    if (c.stored) {
      ASSERT_TRUE(Store().Set(CDlgLosslessRotate::kKeyMode, *c.stored, Machine(), u"ann"));
    }
    CDlgLosslessRotate dialog(nullptr);
    std::vector<int> listed;
    LoleRotChoices shown;
    EXPECT_EQ(Run(dialog,
                  [&](CDlgLosslessRotate& d) {
                    // Both are read while the dialog is up, since its controls are gone once
                    // DoModal returns; m_nMode below belongs to the object and can still be read.
                    listed = LoleRotModes(d);
                    shown = LoleRotShown(d);
                    return IDOK;
                  }),
              IDOK);
    EXPECT_EQ(listed, turns);
    EXPECT_EQ(shown.mode, c.chosen);
    EXPECT_EQ(dialog.m_nMode, c.chosen) << "OK takes what was shown";
  }
}

TEST_F(LosslessRotateDialog, TheThreeSettingsRoundTripAndCancelKeepsThem) {
  const struct Case {
    const char* what;
    // In each case all three fields differ between stored and set, so a setting that was not
    // written shows up. In the last case the two boxes also differ from each other, which would
    // reveal them being swapped.
    LoleRotChoices stored, set;
  } cases[] = {
      {"all off to all on", {false, VXPIP::eRotate180, false}, {true, VXPIP::eRotate270, true}},
      {"all on to all off", {true, VXPIP::eRotate90, true}, {false, VXPIP::eRotateNone, false}},
      {"the boxes apart", {true, VXPIP::eRotate270, false}, {false, VXPIP::eRotate90, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreChoices(c.stored);
    // Cancel goes first because it must leave the store untouched, so the OK run opens with the
    // same stored values. The other way round, Cancel would open with c.set and fail the check on
    // opened.
    for (int button : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
      CDlgLosslessRotate dialog(nullptr);
      LoleRotChoices opened;
      EXPECT_EQ(Run(dialog,
                    [&](CDlgLosslessRotate& d) {
                      opened = LoleRotShown(d);
                      LoleRotSet(d, c.set);
                      return button;
                    }),
                button);
      EXPECT_EQ(opened, c.stored);
      const LoleRotChoices results{dialog.m_bUseExif, dialog.m_nMode, dialog.m_bResetExif};
      // After Cancel the results are the defaults, not the values the dialog opened with: in the
      // first case the boxes open off with eRotate180, yet the results are both true with
      // kDefaultMode.
      EXPECT_EQ(results, button == IDOK ? c.set : LoleRotChoices{});
      // Stored() is an optional, and an empty one equals no value, so settings lost from the store
      // fail here too.
      EXPECT_EQ(Stored(), button == IDOK ? c.set : c.stored);
    }
  }
}
