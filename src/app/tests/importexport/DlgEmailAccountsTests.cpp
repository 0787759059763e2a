// The mail accounts dialog from its template on the offscreen platform with
// the program's own texts and a real settings store, the rename prompt and
// the messages answered inside the modal loops as a user answers them:
// - a first start opens with one account of the defaults; Add numbers the
//   name; the password edit masks its text;
// - a port typed as 0 or letters is stored as 25, an unlisted port shows as
//   an extra entry of the port list;
// - renaming an account to its own name is refused in the prompt;
// - Cancel after edits leaves "email.accounts" byte for byte; deleting every
//   account and OK stores an empty list;
// - the stored value, read back in a second process, gives the accounts,
//   and holds the password in neither UTF-16 nor UTF-8;
// - the test mail against an SMTP server on 127.0.0.1, plain and with
//   STARTTLS, reaches the sender address with the dialog's subject; a wrong
//   password gives the failure message without the password or an AUTH line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEmail.h"
#include "base/VXEmailAccountManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/DlgEmailAccounts.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/SmtpPeer.h"
#include "ui/WinCtrls.h"
#include "win32/NetTls.h"
#include "win32/TextConv.h"

namespace {

using dialogscript::Check;
using dialogscript::Click;
using Accounts = VXEmailAccountManager::AccountList;
using D = CDlgEmailAccounts;

// The value as the store holds it (a scrambled stream stores what it reads,
// and scrambles only in its own memory).
std::optional<ietest::Bytes> AccountsStoredBytes() {
  // The stream is made with false, whereas AccountsPutStored makes its own with true. StoredBytes
  // therefore works on an unscrambled stream, and two calls can be compared byte for byte. A
  // missing key gives nullopt, which differs from a stored but empty list.
  CRKMemFile file(false, 4096, 4096);
  if (!VXSettingsStore::Instance()->GetFileU(D::kAccountsKey, &file)) return std::nullopt;
  return ietest::StoredBytes(file);
}

// Parses bytes already in hand and never touches the settings store, so the child process of the
// read-back test can call it too. It returns the result instead of asserting, because that child
// reports through its exit code.
bool AccountsLoad(const ietest::Bytes& bytes, Accounts& accounts) {
  CRKMemFile file(false, 4096, 4096);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing leaves the position at the end of the stream; without the rewind the load would start
  // behind the data.
  file.Rewind();
  return VXEmailAccountManager::LoadAccounts(&file, accounts);
}

// A failed load is recorded without ending the test, and the caller goes on with whatever was
// read. Checks on the size or the names then fail as well.
Accounts AccountsFromBytes(const ietest::Bytes& bytes) {
  Accounts accounts;
  EXPECT_TRUE(AccountsLoad(bytes, accounts));
  return accounts;
}

// A missing value and a stored empty list both come back as an empty list here. A test that must
// tell them apart asks AccountsStoredBytes first.
Accounts AccountsStored() {
  const std::optional<ietest::Bytes> bytes = AccountsStoredBytes();
  return bytes ? AccountsFromBytes(*bytes) : Accounts();
}

// The assertions leave only this helper, not the calling test, which goes on with the store as it
// was. The rewind between storing and SetFileU matters, since the store reads from the stream's
// current position.
void AccountsPutStored(const Accounts& accounts) {
  CRKMemFile file(true, 4096, 4096);
  ASSERT_TRUE(VXEmailAccountManager::StoreAccounts(&file, accounts));
  file.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(D::kAccountsKey, &file));
}

// Its port 587, authentication 2 and connection 2 all differ from the 465, 5 and 1 that a first
// start gives, so a stored account cannot be mistaken for a default one. Tests overwrite single
// fields where they need others.
VXEmail::SAccount AccountNamed(const char16_t* name, UINT port = 587) {
  VXEmail::SAccount account;
  account.m_sName = name;
  account.m_sServer = u"mail.example.org";
  account.m_nPort = port;
  account.m_nAuthMethod = 2;
  account.m_nConnectionType = 2;
  account.m_sUser = u"ann";
  account.m_sPassword = u"s3cret pass";
  account.m_sFromName = u"Ann";
  account.m_sFromAddress = u"ann@example.org";
  return account;
}

// Keeps the order of the accounts, so comparing the result with Listed checks the order of the
// stored list against the list box too.
std::vector<std::string> AccountNames(const Accounts& accounts) {
  std::vector<std::string> names;
  for (const auto& account : accounts) names.push_back(plat::ToUtf8(account.m_sName.view()));
  return names;
}

// The item data of the combo's selected entry; -1 without one.
long long AccountsComboData(CWnd& dialog, int id) {
  // CB_GETCURSEL gives a negative value when no entry is selected. That is caught before it could
  // be passed on as an index.
  const LRESULT index = dialog.SendDlgItemMessageW(id, CB_GETCURSEL, 0, 0);
  if (index < 0) return -1;
  return static_cast<long long>(dialog.SendDlgItemMessageW(id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The base's SetUp has to run before the GUI start, as the dialog reads its accounts from the
// settings store when it opens. Run waits for the account list, so no action is asked before that
// control exists.
class EmailAccountsTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts());
  }
  static INT_PTR Run(D& dialog, std::vector<dialogscript::Action> actions) {
    return dialogscript::Run(dialog, D::kIDList, std::move(actions));
  }
  // Only the pointer to the text is kept until the action runs inside DoModal, so the text must
  // outlive the run. String literals and the tables of the tests do.
  static dialogscript::Action Type(D& dialog, int id, const char16_t* text) {
    return Check([&dialog, id, text] { dialog.SetDlgItemTextW(id, text); });
  }
};

}  // namespace

// Nothing is stored beforehand, which is what makes this a first start. The values are read inside
// the modal run because the controls exist only while the dialog is up, and they are compared
// after it.
TEST_F(EmailAccountsTest, AFirstStartOpensWithOneDefaultAccountAndAddNumbersTheName) {
  D dialog(nullptr);
  std::vector<std::string> opened, added;
  long long auth = -1, connection = -1;
  std::string port;
  LONG_PTR passwordStyle = 0;
  EXPECT_EQ(Run(dialog, {Check([&] {
                           opened = dialogscript::Listed(dialog, D::kIDList);
                           auth = AccountsComboData(dialog, D::kIDAuth);
                           connection = AccountsComboData(dialog, D::kIDConnection);
                           port = dialogscript::Text(dialog, D::kIDPort);
                           passwordStyle = ::GetWindowLongPtrW(::GetDlgItem(dialog.m_hWnd, D::kIDPassword), GWL_STYLE);
                         }),
                         Click(dialog, D::kIDAdd), Click(dialog, D::kIDAdd),
                         Check([&] { added = dialogscript::Listed(dialog, D::kIDList); }), Click(dialog, IDOK)}),
            IDOK);
  EXPECT_EQ(opened, (std::vector<std::string>{"new_account"}));
  EXPECT_EQ(auth, 5);
  EXPECT_EQ(connection, 1);
  EXPECT_EQ(port, "465");
  EXPECT_TRUE(passwordStyle & ES_PASSWORD) << "the password is shown masked and never copied";
  // The first account keeps the plain name, and each Add appends the next number: two clicks give
  // new_account1 and new_account2.
  EXPECT_EQ(added, (std::vector<std::string>{"new_account", "new_account1", "new_account2"}));
  const Accounts stored = AccountsStored();
  EXPECT_EQ(AccountNames(stored), added);
  // The added accounts must carry the same defaults as the first one, not blank fields.
  for (const auto& account : stored) {
    EXPECT_EQ(account.m_nPort, 465u);
    EXPECT_EQ(account.m_nAuthMethod, 5);
    EXPECT_EQ(account.m_nConnectionType, 1);
  }
}

// Each case starts from port 2600, which is none of the expected results, so a typed text that was
// ignored would show up as 2600. Blanks around a number are dropped: " 2526 " is stored as 2526,
// while "0", "abc" and an empty text all end as 25.
TEST_F(EmailAccountsTest, APortThatIsNoNumberIsStored25AndAnUnlistedPortShowsAsAnExtraEntry) {
  const struct Case {
    const char16_t* typed;
    UINT stored;
  } cases[] = {{u"0", 25}, {u"abc", 25}, {u"", 25}, {u"587", 587}, {u" 2526 ", 2526}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.typed));
    AccountsPutStored({AccountNamed(u"Work", 2600)});
    {
      D dialog(nullptr);
      std::string shown;
      long long data = -1;
      EXPECT_EQ(Run(dialog, {Check([&] {
                               shown = dialogscript::Text(dialog, D::kIDPort);
                               // The entry's item data is checked beside its text, since an extra
                               // entry could show 2600 and still carry another number.
                               data = AccountsComboData(dialog, D::kIDPort);
                             }),
                             Type(dialog, D::kIDPort, c.typed), Click(dialog, IDOK)}),
                IDOK);
      EXPECT_EQ(shown, "2600") << "the unlisted port as an entry of its own";
      EXPECT_EQ(data, 2600);
    }
    const Accounts stored = AccountsStored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].m_nPort, c.stored);
  }
}

// Index 1 is Work. Each Rename click is posted, so the prompt's own modal loop is running when the
// Name action answers it. Name cancels a refused prompt, which frees the dialog for the next
// Rename. Thus Work and Home are refused in turn, and "work", differing only in case, is accepted.
TEST_F(EmailAccountsTest, RenamingAnAccountToItsOwnNameIsRefusedAndAFreeNameIsTaken) {
  AccountsPutStored({AccountNamed(u"Home"), AccountNamed(u"Work")});
  D dialog(nullptr);
  dialogscript::Prompted own, taken, free;
  std::vector<std::string> listed;
  EXPECT_EQ(Run(dialog, {Check([&] { dialogscript::Select(dialog, D::kIDList, 1); }), Click(dialog, D::kIDRename),
                         dialogscript::Name(u"Work", &own), Click(dialog, D::kIDRename),
                         dialogscript::Name(u"Home", &taken), Click(dialog, D::kIDRename),
                         dialogscript::Name(u"work", &free), Check([&] { listed = dialogscript::Listed(dialog, D::kIDList); }),
                         Click(dialog, IDOK)}),
            IDOK);
  // The prompt opens with the account's present name in its edit.
  EXPECT_EQ(plat::ToUtf8(own.opened), "Work");
  EXPECT_TRUE(own.refused);
  EXPECT_GE(own.beeps, 1u);
  EXPECT_TRUE(taken.refused);
  EXPECT_FALSE(free.refused) << "names compare with their case";
  EXPECT_EQ(listed, (std::vector<std::string>{"Home", "work"}));
  EXPECT_EQ(AccountNames(AccountsStored()), listed);
}

// The edits cover both typed fields and the list itself, with an account added and one deleted.
// The bytes are compared as optionals, so a value that vanished from the store would fail as well
// as a changed one.
TEST_F(EmailAccountsTest, CancelAfterEditsLeavesTheStoredValueByteForByte) {
  AccountsPutStored({AccountNamed(u"Home"), AccountNamed(u"Work")});
  const std::optional<ietest::Bytes> before = AccountsStoredBytes();
  ASSERT_TRUE(before);
  D dialog(nullptr);
  EXPECT_EQ(Run(dialog, {Type(dialog, D::kIDHost, u"smtp.example.net"), Click(dialog, D::kIDAdd),
                         Click(dialog, D::kIDDelete), Type(dialog, D::kIDPassword, u"other"), Click(dialog, IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(AccountsStoredBytes(), before);
}

// The second Delete follows the first with no selection between them, so the dialog itself has to
// select a remaining account after a deletion.
TEST_F(EmailAccountsTest, DeletingEveryAccountAndOKStoresAnEmptyList) {
  AccountsPutStored({AccountNamed(u"Home"), AccountNamed(u"Work")});
  D dialog(nullptr);
  std::vector<std::string> listed;
  // This starting text shows whether the check ran: an empty host afterwards was really read from
  // the dialog.
  std::string host = "(unread)";
  EXPECT_EQ(Run(dialog, {Click(dialog, D::kIDDelete), Click(dialog, D::kIDDelete), Check([&] {
                           listed = dialogscript::Listed(dialog, D::kIDList);
                           host = dialogscript::Text(dialog, D::kIDHost);
                         }),
                         Click(dialog, IDOK)}),
            IDOK);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(host, "") << "no edited account is shown";
  // Without this line a value that was never stored would pass the next check, because
  // AccountsStored gives an empty list for it too.
  ASSERT_TRUE(AccountsStoredBytes());
  EXPECT_TRUE(AccountsStored().empty());
}

// The ä makes the two encodings differ in more than width: the 11 characters take 22 bytes in
// UTF-16 and 12 in UTF-8. Each form therefore needs its own search.
TEST_F(EmailAccountsTest, TheStoredListReadsBackInASecondProcessAndHoldsNoReadablePassword) {
  D dialog(nullptr);
  const char16_t* password = u"Pässwort 42";
  EXPECT_EQ(Run(dialog, {Type(dialog, D::kIDUser, u"ann"), Type(dialog, D::kIDPassword, password),
                         Type(dialog, D::kIDHost, u"127.0.0.1"), Type(dialog, D::kIDAddress, u"ann@example.org"),
                         Type(dialog, D::kIDSenderName, u"Ann"), Click(dialog, IDOK)}),
            IDOK);
  const std::optional<ietest::Bytes> bytes = AccountsStoredBytes();
  ASSERT_TRUE(bytes);
  const std::u16string wide(password);
  const std::string utf8 = plat::ToUtf8(wide);
  // Searches from every byte offset, so a password at an odd position would be found too.
  const auto holds = [&](const void* data, size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::search(bytes->begin(), bytes->end(), p, p + size) != bytes->end();
  };
  EXPECT_FALSE(holds(wide.data(), wide.size() * 2));
  EXPECT_FALSE(holds(utf8.data(), utf8.size()));

  // Failures recorded in a child process would not reach this one, so the child answers with exit
  // code 2 when the load fails or the count is not one, and otherwise hands the fields back as
  // text joined by bars.
  const testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    Accounts accounts;
    if (!AccountsLoad(*bytes, accounts) || accounts.size() != 1) return 2;
    const VXEmail::SAccount& a = accounts[0];
    out = plat::ToUtf8((a.m_sName + u"|" + a.m_sUser + u"|" + a.m_sPassword + u"|" + a.m_sServer + u"|" +
                        a.m_sFromAddress + u"|" + a.m_sFromName)
                           .view());
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out, "new_account|ann|" + utf8 + "|127.0.0.1|ann@example.org|Ann");
}

// The test certificate is set as an authority before the loop, so that the STARTTLS cases can
// verify the peer. The loop itself holds only EXPECT checks, so a failed case still goes on to the
// next one and to the closing call that replaces the certificate.
TEST_F(EmailAccountsTest, TheTestMailReachesTheSenderAddressAndAFailureShowsNoCredentials) {
  plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  const struct Case {
    const char* what;
    int type;
    const char16_t* password;
    bool sent;
  } cases[] = {{"plain", 0, u"p4ss word", true},
               {"STARTTLS", 2, u"p4ss word", true},
               {"a wrong password", 2, u"wrong secret", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new peer for each case keeps recipients and mail data of an earlier case out of the
    // checks.
    nettest::SmtpPeer peer;
    // The server's refusal quotes both the password and the AUTH command. A dialog that passed the
    // reply on unchanged would fail the two searches below.
    peer.script.authFailText = "AUTH PLAIN refused for wrong secret";
    VXEmail::SAccount account = AccountNamed(u"Test", static_cast<UINT>(peer.server.Port()));
    account.m_sServer = u"127.0.0.1";
    account.m_nConnectionType = c.type;
    account.m_sUser = u"mailuser";
    account.m_sPassword = c.password;
    account.m_sFromAddress = u"sender@example.org";
    AccountsPutStored({account});
    D dialog(nullptr);
    std::string caption, content;
    // The mail goes out from the Test button alone: the run ends with Cancel, so no OK is needed
    // first. AnswerMessage is asked again at each step until the result message is up.
    EXPECT_EQ(Run(dialog, {Click(dialog, D::kIDTest), dialogscript::AnswerMessage(&caption, &content),
                           Click(dialog, IDCANCEL)}),
              IDCANCEL);
    // The peer's record is read under its lock. The guard is declared after the peer and so is
    // released before the peer is destroyed.
    std::lock_guard<std::mutex> g(peer.script.lock);
    if (c.sent) {
      EXPECT_EQ(caption, "The test mail was sent.");
      EXPECT_EQ(peer.script.rcpts, (std::vector<std::string>{"<sender@example.org>"}));
      EXPECT_NE(peer.script.data.find("Subject: Test mail"), std::string::npos) << peer.script.data;
      // The plain case must have authenticated without TLS and the STARTTLS case with it.
      EXPECT_EQ(peer.script.authOverTls, c.type != 0);
    } else {
      EXPECT_EQ(caption, "The mail could not be sent.");
      // An empty message would pass both searches that follow, so some text is required first.
      EXPECT_FALSE(content.empty());
      EXPECT_EQ(content.find("wrong secret"), std::string::npos) << content;
      EXPECT_EQ(content.find("AUTH"), std::string::npos) << content;
      EXPECT_TRUE(peer.script.data.empty());
    }
  }
  plat::SetCertificateAuthoritiesForTesting("");
}
