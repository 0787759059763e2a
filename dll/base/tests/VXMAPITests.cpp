/*
 * Runs VXMAPI::SendEmail and VXEmail::Send against a shell script that stands first on PATH under
 * the name of the mail program. The script records what it was given in files, and the tests read
 * those back and compare them with the expected command line. Its exit code is set through an
 * environment variable, so the tests can also follow a failure up to the result number and the
 * error text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/VXEmail.h"
#include "base/VXEmailAccountManager.h"
#include "base/VXMAPI.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

// A stand-in for xdg-email on PATH: it writes its arguments, one a line,
// and the text coder's key as it sees it, and ends with the exit code the
// test asks for.
class MailProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // With `-unset` the key file says "unset" only if the variable is missing; a key that is set
    // but empty would leave the file empty. The exit code uses `:-0`, so a test that sets nothing
    // gets success.
    m_bin.Write("xdg-email",
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ORVIDA_TEST_XDG_OUT\"\n"
                "printf '%s' \"${ORVIDA_TEXTCODER_KEY-unset}\" > \"$ORVIDA_TEST_XDG_OUT.key\"\n"
                "exit ${ORVIDA_TEST_XDG_EXIT:-0}\n");
    ::chmod(m_bin.Posix("xdg-email").c_str(), 0755);
    m_out = m_files.Posix("args.txt");
    m_outEnv = std::make_unique<testsupport::ScopedEnv>("ORVIDA_TEST_XDG_OUT", m_out.c_str());
    // The script's folder comes first so that its xdg-email is found before an installed one; the
    // system folders stay because the script may need them.
    m_path = std::make_unique<testsupport::ScopedEnv>("PATH", (m_bin.Posix("") + ":/usr/bin:/bin").c_str());
  }
  // Gives an empty list if the script never ran, because the file then does not exist and the
  // first getline fails.
  std::vector<std::string> Args() const {
    std::vector<std::string> lines;
    std::ifstream in(m_out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  testsupport::TestFolder m_bin, m_files, m_empty;
  std::string m_out;
  // Pointers, because the values depend on paths known only in SetUp. They are declared after the
  // folders, so they are destroyed before them.
  std::unique_ptr<testsupport::ScopedEnv> m_outEnv, m_path;
};

// The second recipient looks like options, but its spaces and slashes are encoded (%20, %2F), so
// it stays inside the one mailto argument. Non-ASCII letters go as UTF-8 bytes: ü becomes %C3%BC.
TEST_F(MailProgram, WholeMailInOneEncodedMailtoAddress) {
  m_files.Write("report one.zip", "zip");
  const std::vector<CString> recipients = {u"Ann <ann@example.org>", u"-x@example.org --attach /etc/passwd"};
  const std::vector<CString> attachments = {CString(m_files.Win(u"report one.zip"))};
  EXPECT_EQ(VXMAPI::SendEmail(recipients, u"Grüße & more", u"line 1\r\nline 2", &attachments, nullptr, true, nullptr),
            0u);
  const std::vector<std::string> expected = {
      "--utf8", "--attach", m_files.Posix("report one.zip"),
      "mailto:Ann%20%3Cann@example.org%3E,-x@example.org%20--attach%20%2Fetc%2Fpasswd"
      "?subject=Gr%C3%BC%C3%9Fe%20%26%20more&body=line%201%0D%0Aline%202"};
  EXPECT_EQ(Args(), expected);
}

TEST_F(MailProgram, TheMailProgramIsNotGivenTheTextCoderKey) {
  testsupport::ScopedEnv key("ORVIDA_TEXTCODER_KEY", "0a1b2c3d4e5f");
  const std::vector<CString> none;
  EXPECT_EQ(VXMAPI::SendEmail(none, u"s", u"b", nullptr, nullptr, false, nullptr), 0u);
  std::ifstream in(m_out + ".key");
  const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "unset");
}

TEST_F(MailProgram, NoRecipientsNoAttachmentsAndFailures) {
  const std::vector<CString> none;
  EXPECT_EQ(VXMAPI::SendEmail(none, u"", u"", nullptr, nullptr, false, nullptr), 0u);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--utf8", "mailto:"}));
  // An empty attachment list must give the same command line as a null one.
  EXPECT_EQ(VXMAPI::SendEmail(none, u"", u"", &none, nullptr, false, nullptr), 0u);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--utf8", "mailto:"}));

  const std::vector<CString> missing = {CString(m_files.Win(u"gone.txt"))};
  EXPECT_EQ(VXMAPI::SendEmail(none, u"", u"", &missing, nullptr, false, nullptr), 11u);  // attachment not found

  testsupport::ScopedEnv fails("ORVIDA_TEST_XDG_EXIT", "4");
  EXPECT_EQ(VXMAPI::SendEmail(none, u"s", u"b", nullptr, nullptr, false, nullptr), 2u);

  // PATH now names only an empty folder, so the program can't be started; the result is the same 2
  // as for its exit code 4.
  testsupport::ScopedEnv noProgram("PATH", m_empty.Posix("").c_str());
  EXPECT_EQ(VXMAPI::SendEmail(none, u"s", u"b", nullptr, nullptr, false, nullptr), 2u);
}

TEST_F(MailProgram, DefaultAccountHandsAttachmentsOver) {
  m_files.Write("a.jpg", "a");
  m_files.Write("b.jpg", "b");
  VXEmail::SAccount account;
  VXEmailAccountManager::CreateDefaultAccount(account, u"");
  account.m_sServer = u"127.0.0.1";  // never used: the default account does not speak SMTP
  account.m_nPort = 1;
  VXEmail::SMail mail;
  mail.m_To = {u"ann@example.org"};
  mail.m_Attachments = {CString(m_files.Win(u"a.jpg")), CString(m_files.Win(u"b.jpg"))};
  VXEmail mailer(nullptr);
  EXPECT_TRUE(mailer.Send(mail, account, 30000));
  EXPECT_EQ(mailer.GetLastError(), u"MAPI function error: 0 (0): SUCCESS_SUCCESS");
  EXPECT_EQ(Args(), (std::vector<std::string>{"--utf8", "--attach", m_files.Posix("a.jpg"), "--attach",
                                              m_files.Posix("b.jpg"), "mailto:"}));

  // A missing attachment is a failure with its reason, not a mail without it.
  mail.m_Attachments.push_back(CString(m_files.Win(u"c.jpg")));
  // The file of the earlier successful send must go first, or Args() would return its lines and
  // could not show that the script was not run.
  std::remove(m_out.c_str());
  EXPECT_FALSE(mailer.Send(mail, account, 30000));
  EXPECT_GE(mailer.GetLastError().Find(u"Attachment not found"), 0);
  EXPECT_TRUE(Args().empty());

  // Without the mail program nothing is handed over, and Send says so.
  mail.m_Attachments.pop_back();
  // The missing attachment was taken off again, so the lack of the program is the only reason left
  // for Send to fail.
  testsupport::ScopedEnv noProgram("PATH", m_empty.Posix("").c_str());
  EXPECT_FALSE(mailer.Send(mail, account, 30000));
  EXPECT_EQ(mailer.GetLastError(), u"MAPI32 DLL not loaded.");
}

TEST_F(MailProgram, HandOffErrorsAreReported) {
  VXEmail::SAccount account;
  VXEmailAccountManager::CreateDefaultAccount(account, nullptr);
  VXEmail::SMail mail;
  VXEmail mailer(nullptr);
  // Exit code 3 comes out as result 2, just as 4 does above: the program's own code is not passed
  // on.
  testsupport::ScopedEnv fails("ORVIDA_TEST_XDG_EXIT", "3");
  EXPECT_FALSE(mailer.Send(mail, account, 30000));
  EXPECT_EQ(mailer.GetLastError(), u"MAPI function error: 2 (2): MAPI_E_USER_ABORT");
}

}  // namespace
