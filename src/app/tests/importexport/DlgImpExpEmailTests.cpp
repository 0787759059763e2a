// The e-mail option dialog from its template on the offscreen platform with
// the program's own texts, a real settings store and the manager's built-in
// modules, its prompts and messages answered inside the modal loops as a
// user answers them:
// - with no account stored the account information shows once, after the
//   dialog opened and not before its delay, and not again after the
//   accounts dialog;
// - the default account hides the composition and OK goes; with an account
//   of the user's OK waits for a recipient and a subject;
// - leaving a changed named preset asks to save it, leaving the default
//   preset never does; after OK the default preset holds what was shown;
// - without named image export presets their combo is hidden and the note
//   shows;
// - address texts split at the list separator, a quoted part keeping one.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEmailAccountManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/DlgEmailAccounts.h"
#include "src/app/importexport/DlgImpExpEmail.h"
#include "src/app/importexport/RKIEEMail.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using dialogscript::Check;
using dialogscript::Click;
using E = CDlgImpExpEmail;

// The tests share the manager set up by the base and one settings store. Accounts and presets have
// to be stored before the dialog runs, since it fills its combos from them.
class EmailOptionsTest : public imageexporttest::ModuleManagerTest {
 public:
  void SetUp() override {
    SetUpManager();
    // StorePreset uses the found module without a check of its own, so its presence is made
    // certain here.
    ASSERT_NE(manager_->FindModule(CRKIEEMail::kModuleId), nullptr);
  }

  // Replaces the whole stored list with this one account, so calling it twice still leaves one.
  // Only the name is set; the other fields stay as SAccount starts them. In the dialog's account
  // combo it follows the default entry, at index 1.
  static void StoreAccount(const char16_t* name) {
    VXEmail::SAccount account;
    account.m_sName = name;
    CRKMemFile file(true, 4096, 4096);
    ASSERT_TRUE(VXEmailAccountManager::StoreAccounts(&file, {account}));
    file.Rewind();
    ASSERT_TRUE(Store().SetFileU(CDlgEmailAccounts::kAccountsKey, &file));
  }
  // The module creates the preset itself, which is why the static_cast to its own type holds. The
  // unique_ptr keeps ownership while SavePreset works through the reference.
  void StorePreset(const char16_t* name, const char16_t* subject, const char16_t* account = u"") {
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->FindModule(CRKIEEMail::kModuleId)->CreatePreset());
    auto& own = static_cast<CRKIEEMail::SMyPreset&>(*preset);
    own.strName = name;
    own.AccountName = account;
    own.Mail.m_To = {u"client@example.org"};
    own.Mail.m_sSubject = subject;
    ASSERT_TRUE(manager_->SavePreset(own));
  }
  // The result can be null, so the callers assert on it before they read a field.
  std::unique_ptr<CRKIEEMail::SMyPreset> Stored(const char16_t* name) {
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->GetPreset(CRKIEEMail::kModuleId, name));
    return std::unique_ptr<CRKIEEMail::SMyPreset>(dynamic_cast<CRKIEEMail::SMyPreset*>(preset.release()));
  }
  INT_PTR Run(E& dialog, std::vector<dialogscript::Action> actions) {
    return dialogscript::Run(dialog, E::kIDPreset, std::move(actions));
  }
  // Reads the control's own visible style. IsWindowVisible would also ask for every parent to be
  // visible, and so would mix in the state of the dialog. A control that does not exist counts as
  // not shown.
  static bool Shown(E& dialog, int id) {
    const HWND item = ::GetDlgItem(dialog.m_hWnd, id);
    return item && (::GetWindowLongPtrW(item, GWL_STYLE) & WS_VISIBLE);
  }
  static bool Enabled(E& dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)); }
  // A choice in a combo as the user makes it: the entry, then its notice.
  static dialogscript::Action Choose(E& dialog, int id, int index) {
    // CB_SETCURSEL sends no notice to the parent, so the dialog would not learn of the choice
    // without the message that follows. That one is sent, not posted: the dialog has handled it by
    // the time the next action looks.
    return Check([&dialog, id, index] {
      const HWND combo = ::GetDlgItem(dialog.m_hWnd, id);
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    });
  }
  // Posted: a choice that asks runs its question after the step.
  static dialogscript::Action ChooseLater(E& dialog, int id, int index) {
    // If the notice were sent here, the step would stay inside the dialog's handler until the
    // question was answered, while the answer is itself a later step.
    return Check([&dialog, id, index] {
      const HWND combo = ::GetDlgItem(dialog.m_hWnd, id);
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    });
  }
  static dialogscript::Action Type(E& dialog, int id, const char16_t* text) {
    return Check([&dialog, id, text] { dialog.SetDlgItemTextW(id, text); });
  }

  // Passed to each dialog; as a member it outlives the dialogs, which are locals of the tests.
  SExecutionContext scope_;
};

}  // namespace

// No account is stored here, which is the condition for the information message. The steps answer
// it, open and cancel the accounts dialog, and then cancel the options, so a second message would
// have its chance after the accounts dialog closed.
TEST_F(EmailOptionsTest, WithoutAccountsTheInformationShowsOnceAfterItsDelay) {
  E dialog(*manager_, {}, scope_, nullptr);
  std::string caption;
  // Taken before DoModal, so the measured time includes the opening of the dialog. It can only be
  // longer than the delay itself, which is why the check is a lower bound.
  const auto opened = std::chrono::steady_clock::now();
  std::chrono::milliseconds after{0};
  // Steps on a timer: steps posted again at once would keep the queue from
  // ever being empty, and the dialog's timer comes only when it is.
  scriptsdlgtest::Steps steps;
  steps.steps = {[&] { return ::GetDlgItem(dialog.GetSafeHwnd(), E::kIDPreset) != nullptr; },
                 dialogscript::AnswerMessage(&caption, nullptr),
                 [&] {
                   // Runs in the step after the answer, so the time is that of the answered
                   // message or slightly later.
                   after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 opened);
                   dialog.PostMessage(WM_COMMAND, MAKEWPARAM(E::kIDAccounts, BN_CLICKED), 0);
                   return true;
                 },
                 [] {
                   // The click was posted, so the accounts dialog may not be up yet; until the
                   // active window is one, the step returns false and is asked again.
                   auto* accounts = dynamic_cast<CDlgEmailAccounts*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
                   if (!accounts) return false;
                   accounts->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                   return true;
                 },
                 [&] {
                   // The options dialog is active again only once the accounts dialog has gone.
                   // Cancelling earlier would end the run before a second message could appear.
                   if (::GetActiveWindow() != dialog.m_hWnd) return false;
                   dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                   return true;
                 }};
  steps.Start();
  testsupport::Watchdog watchdog("the e-mail options' account information", 120);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Stops the steps before the locals they refer to go out of scope.
  steps.DestroyWindow();
  // A dialog that ended early could also return IDCANCEL; this shows that every step was reached.
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(caption, "No e-mail account is set up yet.");
  EXPECT_GE(after.count(), static_cast<long long>(E::kAccountInfoDelay));
  EXPECT_EQ(dialog.AccountInfoShownForTesting(), 1) << "not again after the accounts dialog";
}

// Four looks are taken, one before any action and one after each. Choosing index 1, the stored
// account, shows the recipients and disables OK. The recipient alone leaves it disabled, and the
// subject then enables it.
TEST_F(EmailOptionsTest, TheDefaultAccountHidesTheCompositionAndAnOwnAccountWaitsForRecipientAndSubject) {
  StoreAccount(u"Office");
  E dialog(*manager_, {}, scope_, nullptr);
  struct Seen {
    bool toShown, noteShown, okEnabled;
  };
  std::vector<Seen> seen;
  const auto look = [&] {
    return Check([&] { seen.push_back({Shown(dialog, E::kIDTo), Shown(dialog, E::kIDMapiNote), Enabled(dialog, IDOK)}); });
  };
  EXPECT_EQ(Run(dialog, {look(), Choose(dialog, E::kIDAccount, 1), look(), Type(dialog, E::kIDTo, u"a@example.org"),
                         look(), Type(dialog, E::kIDSubject, u"Pictures"), look(), Click(dialog, IDCANCEL)}),
            IDCANCEL);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].toShown);
  EXPECT_TRUE(seen[0].noteShown);
  EXPECT_TRUE(seen[0].okEnabled) << "the default account needs nothing here";
  EXPECT_TRUE(seen[1].toShown);
  EXPECT_FALSE(seen[1].noteShown);
  EXPECT_FALSE(seen[1].okEnabled);
  EXPECT_FALSE(seen[2].okEnabled) << "a recipient without a subject";
  EXPECT_TRUE(seen[3].okEnabled);
  // A stored account is enough to keep the information message away, even while the default
  // account is selected.
  EXPECT_EQ(dialog.AccountInfoShownForTesting(), 0);
}

// The last preset key makes the dialog open on Client. Its subject is changed, and moving to index
// 0, the default, asks and is answered No. The default's subject is changed next, and moving back
// to index 1 must not ask. OK then ends the run with Client's stored settings on show.
TEST_F(EmailOptionsTest, LeavingAChangedNamedPresetAsksAndTheDefaultNeverDoesAndOKStoresWhatWasShown) {
  StoreAccount(u"Office");
  StorePreset(u"Client", u"For the client", u"Office");
  Store().SetStringUM(E::kLastPresetKey, u"Client");
  E dialog(*manager_, {}, scope_, nullptr);
  std::string asked;
  // Starts as true, so the check fails if its action never ran.
  bool askedAgain = true;
  EXPECT_EQ(Run(dialog, {Type(dialog, E::kIDSubject, u"Changed"), ChooseLater(dialog, E::kIDPreset, 0),
                         dialogscript::AnswerMessage(&asked, nullptr, IDNO),
                         Type(dialog, E::kIDSubject, u"Changed in the default"), Choose(dialog, E::kIDPreset, 1),
                         Check([&] { askedAgain = dialogscript::MessageUp(); }), Click(dialog, IDOK)}),
            IDOK);
  EXPECT_EQ(asked, "The preset Client was changed.");
  EXPECT_FALSE(askedAgain);
  EXPECT_EQ(plat::ToUtf8(dialog.GetChosenPresetName().view()), "Client");
  EXPECT_EQ(plat::ToUtf8(Store().GetStringUM(E::kLastPresetKey, u"").view()), "Client");
  const auto client = Stored(u"Client");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(plat::ToUtf8(client->Mail.m_sSubject.view()), "For the client") << "No keeps the stored preset";
  const auto fallback = Stored(u"");
  ASSERT_NE(fallback, nullptr);
  // Client's settings were on show at OK, so they replace the subject typed into the default
  // before.
  EXPECT_TRUE(fallback->SameSettings(*client)) << "the default holds what the dialog showed";
}

// The order of the cases matters: the preset saved in the second stays in the store, so the case
// without named presets has to come first.
TEST_F(EmailOptionsTest, WithoutNamedImageExportPresetsTheirComboHidesAndTheNoteShows) {
  const struct Case {
    const char* what;
    bool named;
    bool comboShown, noteShown;
  } cases[] = {{"none named", false, false, true}, {"one named", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.named) {
      std::unique_ptr<CRKImportExport::SPreset> preset(
          manager_->FindModule(CRKIEImageExport::kModuleId)->CreatePreset());
      // The name is what makes this a named preset, the kind the combo lists after its empty
      // entry.
      preset->strName = u"Web 400";
      ASSERT_TRUE(manager_->SavePreset(*preset));
    }
    // With an account stored, no information message comes up to interrupt the two actions of the
    // run.
    StoreAccount(u"Office");
    E dialog(*manager_, {}, scope_, nullptr);
    bool combo = false, note = false;
    int entries = 0;
    Run(dialog, {Check([&] {
                   combo = Shown(dialog, E::kIDImagePreset);
                   note = Shown(dialog, E::kIDNoImagePresets);
                   entries = static_cast<int>(dialog.SendDlgItemMessageW(E::kIDImagePreset, CB_GETCOUNT, 0, 0));
                 }),
                 Click(dialog, IDCANCEL)});
    EXPECT_EQ(combo, c.comboShown);
    EXPECT_EQ(note, c.noteShown);
    EXPECT_EQ(entries, c.named ? 2 : 1) << "the empty entry, then the named presets";
  }
}

// In the second text the comma inside the quotes does not split, giving two addresses where a
// plain split would give three. In the third, three commas make four parts, of which three are
// blank and dropped, leaving one.
TEST(EmailOptionsAddresses, AddressTextsSplitAtTheListSeparatorAQuotedPartKeepingOne) {
  const struct Case {
    const char16_t* text;
    size_t count;
    const char16_t* firstHolds;
  } cases[] = {{u"ann@example.org, bob@example.org", 2, u"ann@example.org"},
               {u"\"Smith, Ann\" <ann@example.org>, bob@example.org", 2, u"Smith, Ann"},
               {u" , ann@example.org ,, ", 1, u"ann@example.org"},
               {u"", 0, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    const std::vector<CString> split = E::SplitAddresses(c.text);
    // Has to end the test on a mismatch, since the first element is read next.
    ASSERT_EQ(split.size(), c.count);
    if (c.count) {
      // Only looks for the text within the first address, so the check does not depend on whether
      // the quotes or the angle brackets are kept.
      EXPECT_NE(split[0].Find(c.firstHolds), -1) << plat::ToUtf8(split[0].view());
    }
  }
  // Joining and splitting have to agree on the separator: two addresses joined must come apart as
  // two.
  EXPECT_EQ(E::SplitAddresses(E::JoinAddresses({u"ann@example.org", u"bob@example.org"})).size(), 2u);
}
