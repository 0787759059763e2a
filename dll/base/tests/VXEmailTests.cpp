/*
 * Drives VXEmail against a scripted SMTP peer on the local machine and checks both ends of a
 * submission: the result, error text and log on the sender's side, and the commands, envelope and
 * message the peer recorded. A test makes a peer, sets its script before sending, builds an
 * account from the peer's port and starts from a common sample mail. Refused mails are also
 * checked for how far they got, by commands that are absent or by a connection count of zero. Log
 * text is read only after the log is closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXEmail.h"
#include "base/VXEmailAccountManager.h"
#include "testsupport/LogFile.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/SmtpPeer.h"
#include "testsupport/TestFolder.h"
#include "win32/NetTls.h"

namespace {

using nettest::Base64;
using nettest::Conn;
using nettest::ScriptedServer;
using nettest::SmtpPeer;

// The tests read type 0 as plain text, 1 as TLS from the first byte, 2 as STARTTLS and 3 as
// STARTTLS when offered. For auth, 0 means no login, 1 CRAM-MD5, 2 PLAIN and 3 LOGIN. The password
// is the one the peer accepts, so a test that needs a refused login replaces it.
VXEmail::SAccount AccountFor(int port, int type, int auth) {
  VXEmail::SAccount a;
  a.m_sName = u"Test";
  a.m_sServer = u"127.0.0.1";
  a.m_nPort = static_cast<UINT>(port);
  a.m_nConnectionType = type;
  a.m_nAuthMethod = auth;
  a.m_sUser = u"mailuser";
  a.m_sPassword = u"p4ss word";
  a.m_sFromName = u"Orvida Test";
  a.m_sFromAddress = u"sender@example.org";
  return a;
}

// Of the four recipient entries three count: the blank one in To has to be skipped, so the peer
// should see three RCPT commands. The name stands before the address in one entry and in
// parentheses after it in another, which covers both ways of writing it.
VXEmail::SMail SimpleMail() {
  VXEmail::SMail m;
  m.m_To = {u"Ann Smith <ann@example.org>", u"   "};
  m.m_CC = {u"carl@example.org (Carl)"};
  m.m_BCC = {u"hidden@example.org"};
  m.m_sSubject = u"Hello";
  m.m_sBody = u"Body text";
  return m;
}

// The certificate setting lives outside the fixture object and would outlast a test, so TearDown
// resets it; otherwise later tests would go on accepting the test certificate.
class Email : public ::testing::Test {
 protected:
  void SetUp() override {
    VXEmail::Initialize();
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  }
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }
  // Win() gives the path form handed to the mailer and the log, Posix() the one for code that
  // opens files directly.
  testsupport::TestFolder m_folder;
};

// Runs five connection types with five login methods. The unknown numbers are the edge cases: type
// 7 must act as TLS from the first byte and method 9 as CRAM-MD5, so neither falls back to plain
// text or to no login.
TEST_F(Email, SecurityModesByAuthenticationMethods) {
  struct Method {
    int account;
    const char* mechanism;  // what the server must see; "" for none
  } methods[] = {{0, ""}, {1, "CRAM-MD5"}, {2, "PLAIN"}, {3, "LOGIN"}, {9, "CRAM-MD5"}};
  for (int type : {0, 1, 2, 3, 7}) {
    for (const Method& m : methods) {
      SCOPED_TRACE("type " + std::to_string(type) + " auth " + std::to_string(m.account));
      // A new peer for each pair, so that what it recorded belongs to one submission.
      SmtpPeer peer;
      peer.script.implicitTls = type == 1 || type == 7;  // any other type is TLS from the first byte
      VXEmail mailer(nullptr);
      EXPECT_TRUE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), type, m.account), 30000))
          << CStringA(mailer.GetLastError()).GetString();
      // The peer records while it serves, so the lock is held as long as the fields are compared.
      std::lock_guard<std::mutex> g(peer.script.lock);
      EXPECT_EQ(peer.script.authMechanism, m.mechanism);
      if (*m.mechanism) {
        EXPECT_TRUE(peer.script.authOk);
        // Only type 0 may log in without TLS; for the other four the encryption must be up before
        // AUTH.
        EXPECT_EQ(peer.script.authOverTls, type != 0);
      }
      EXPECT_EQ(peer.script.rcpts.size(), 3u);
      EXPECT_FALSE(peer.script.data.empty());
    }
  }
}

// Both types must give up before AUTH when the server does not offer STARTTLS. The absent MAIL
// FROM shows that the mail is not sent without a login instead. For type 3 this means that having
// credentials turns optional encryption into a condition.
TEST_F(Email, StartTlsMissingNeverSendsCredentials) {
  for (int type : {2, 3}) {
    SCOPED_TRACE(type);
    SmtpPeer peer;
    peer.script.offerStartTls = false;
    VXEmail mailer(nullptr);
    EXPECT_FALSE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), type, 2), 30000));
    EXPECT_FALSE(mailer.GetLastError().IsEmpty());
    EXPECT_FALSE(peer.script.Saw("AUTH"));
    EXPECT_FALSE(peer.script.Saw("MAIL FROM"));
  }
  // Without credentials "STARTTLS when offered" goes on in plain text.
  SmtpPeer peer;
  peer.script.offerStartTls = false;
  VXEmail mailer(nullptr);
  EXPECT_TRUE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), 3, 0), 30000));
  EXPECT_FALSE(peer.script.Saw("AUTH"));
  EXPECT_TRUE(peer.script.Saw("MAIL FROM"));
}

TEST_F(Email, UntrustedCertificateIsRefused) {
  // Undoes what SetUp installed, so the peer's certificate has no known authority.
  plat::SetCertificateAuthoritiesForTesting("");
  // Type 1 meets the certificate at connecting, type 2 only after STARTTLS. Both have to stop
  // there, before the login and the envelope.
  for (int type : {1, 2}) {
    SmtpPeer peer;
    peer.script.implicitTls = type == 1;
    VXEmail mailer(nullptr);
    EXPECT_FALSE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), type, 2), 30000));
    EXPECT_FALSE(peer.script.Saw("AUTH"));
    EXPECT_FALSE(peer.script.Saw("MAIL FROM"));
  }
}

TEST_F(Email, ServerRefusalsAndDroppedConnectionFail) {
  // Each row changes one thing and leaves the others at the values that let a mail through: 250
  // for both replies, no drop, the accepted password. A failure can therefore be put down to that
  // one change.
  struct Case {
    const char* name;
    int rcpt, data;
    bool drop;
    const char* password;
  } cases[] = {{"rcpt 550", 550, 250, false, "p4ss word"},
               {"data 554", 250, 554, false, "p4ss word"},
               {"dropped in DATA", 250, 250, true, "p4ss word"},
               {"wrong password", 250, 250, false, "wrong"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpPeer peer;
    peer.script.rcptReply = c.rcpt;
    peer.script.dataReply = c.data;
    peer.script.dropInData = c.drop;
    VXEmail::SAccount account = AccountFor(peer.server.Port(), 2, 2);
    account.m_sPassword = c.password;
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(m_folder.Win(u"mail.log"), 10));
    VXEmail mailer(&log);
    EXPECT_FALSE(mailer.Send(SimpleMail(), account, 30000));
    EXPECT_FALSE(mailer.GetLastError().IsEmpty());
    // The failure has to reach the log as a warning too, not only the caller as an error text.
    EXPECT_TRUE(log.HadWarnings());
  }
}

// What a failed submission shows and logs: a transcript's lines of the
// authentication exchange go, and the password goes wherever else it stands.
TEST(EmailErrorText, TheAuthenticationExchangeAndThePasswordNeverStayInIt) {
  VXEmail::SAccount account;
  account.m_sPassword = u"p4ss word";
  // The kept text is the whole expected result, not a fragment. In the second row the lines ending
  // in CR LF come back joined by LF alone, with the AUTH line gone from between them. The mask has
  // eight asterisks for a nine-character password, so it does not give away the length. The user
  // name may stay in a reason outside the exchange.
  const struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* kept;
  } cases[] = {
      {"a plain reason stays", u"Login denied (server reply 535)", u"Login denied (server reply 535)"},
      {"an AUTH line with the initial response goes",
       u"> EHLO host\r\n> AUTH PLAIN AG1haWx1c2VyAHA0c3Mgd29yZA==\r\n< 535 authentication failed",
       u"> EHLO host\n< 535 authentication failed"},
      {"a challenge and the answer after it go, in any case of letters",
       u"> auth login\n< 334 VXNlcm5hbWU6\nbWFpbHVzZXI=\n< 334 UGFzc3dvcmQ6\ncDRzcyB3b3Jk\n< 535 no",
       u"< 535 no"},
      {"the password elsewhere is masked", u"535 rejected p4ss word for mailuser",
       u"535 rejected ******** for mailuser"},
      {"nothing but the exchange leaves nothing", u"* AUTH CRAM-MD5\r\n* 334 PDE4OTY+\r\n* bWFpbHVzZXIg", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VXEmail::WithoutCredentials(c.text, account), CString(c.kept));
  }
}

TEST_F(Email, ARefusedPasswordEchoedByTheServerStaysOutOfTheErrorAndTheLog) {
  SmtpPeer peer;
  // The refusal repeats both the command and the password, so copying the server's reply into the
  // error would expose them.
  peer.script.authFailText = "AUTH PLAIN refused for wrong secret";
  VXEmail::SAccount account = AccountFor(peer.server.Port(), 2, 2);
  account.m_sPassword = u"wrong secret";
  {
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(m_folder.Win(u"mail.log"), 10));
    VXEmail mailer(&log);
    EXPECT_FALSE(mailer.Send(SimpleMail(), account, 30000));
    const std::string error = CStringA(mailer.GetLastError()).GetString();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("wrong secret"), std::string::npos) << error;
    EXPECT_EQ(error.find("AUTH"), std::string::npos) << error;
    // Closed first, so that the file is complete when it is read below.
    log.Close();
  }
  const std::string text = testsupport::LogFileAsUtf8(m_folder.Posix("mail.log"));
  // Shows that the failure was logged at all; on an empty log the two searches after it would pass
  // without proving anything.
  EXPECT_NE(text.find("SendMail error"), std::string::npos) << text;
  EXPECT_EQ(text.find("wrong secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("AUTH PLAIN"), std::string::npos) << text;
}

// Answers false at the first block: the transmission stops.
class CancellingEmail : public VXEmail {
 public:
  using VXEmail::VXEmail;
  // Counts the blocks offered, so that a test can tell whether another one followed the refusal.
  int calls = 0;

 protected:
  bool OnSendProgress(DWORD, DWORD) override {
    ++calls;
    return false;
  }
};

TEST_F(Email, CancellingStopsTheTransmissionAndSecretsStayOutOfTheLog) {
  SmtpPeer peer;
  {
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(m_folder.Win(u"mail.log"), 10));
    CancellingEmail mailer(&log);
    EXPECT_FALSE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), 2, 3), 30000));
    EXPECT_EQ(mailer.calls, 1);
    log.Close();
  }
  const std::string text = testsupport::LogFileAsUtf8(m_folder.Posix("mail.log"));
  // 800704C7 is the HRESULT form of Win32 error 4C7 hex, 1223, ERROR_CANCELLED. It lets a reader
  // of the log tell a cancelled mail from a failed one.
  EXPECT_NE(text.find("(800704C7)"), std::string::npos) << text;
  EXPECT_NE(text.find("Host 127.0.0.1"), std::string::npos);
  // The log may name the host but neither the user nor the password, which is stricter than the
  // error text, where the user name may stand.
  EXPECT_EQ(text.find("mailuser"), std::string::npos);
  EXPECT_EQ(text.find("p4ss word"), std::string::npos);
  std::lock_guard<std::mutex> g(peer.script.lock);
  EXPECT_TRUE(peer.script.data.empty());

  // The base's notification logs each block and goes on.
  SmtpPeer again;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(m_folder.Win(u"mail2.log"), 10));
  VXEmail mailer(&log);
  EXPECT_TRUE(mailer.Send(SimpleMail(), AccountFor(again.server.Port(), 2, 3), 30000));
  log.Close();
  EXPECT_NE(testsupport::LogFileAsUtf8(m_folder.Posix("mail2.log")).find("bytes sent"), std::string::npos);
}

// The header block of a received message, unfolded.
std::vector<std::string> Headers(const std::string& data) {
  // Expects header lines that end in CR LF. The header's own name stays at the front of each
  // result.
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t end = data.find("\r\n", pos);
    const std::string line = data.substr(pos, end - pos);
    pos = end + 2;
    // The first empty line ends the header block, so nothing from the body can pass for a header.
    if (line.empty()) break;
    // A line starting with a blank or a tab continues the header above it and is added with that
    // blank: "Subject: a" and " b" give "Subject: a b".
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += line;
    else
      lines.push_back(line);
  }
  return lines;
}

TEST_F(Email, MessageHeadersPartsAndBlindCopies) {
  // The length is passed along because the content holds a zero byte, at which a plain C string
  // would end.
  m_folder.Write("photo one.jpg", std::string("\xFF\xD8\xFF\xE0 jpeg bytes \x00\x01\x02", 20));
  m_folder.Write("notes.txt", "some notes\n");
  SmtpPeer peer;
  VXEmail::SMail mail = SimpleMail();
  // The subject holds a line break and a text that looks like a Bcc header. Written as it is, it
  // would add a header line; encoded as a word beginning with "=?utf-8?B?" it stays within the
  // subject.
  mail.m_sSubject = u"Grüße\r\nBcc: evil@example.org";
  mail.m_Attachments = {CString(m_folder.Win(u"photo one.jpg")), CString(m_folder.Win(u"notes.txt"))};
  mail.m_dwFlags = VXEmail::SMail::eHTML;
  mail.m_sBody = u"<p>Hallo</p>";
  VXEmail mailer(nullptr);
  ASSERT_TRUE(mailer.Send(mail, AccountFor(peer.server.Port(), 2, 2), 30000))
      << CStringA(mailer.GetLastError()).GetString();

  std::lock_guard<std::mutex> g(peer.script.lock);
  const std::string& data = peer.script.data;
  const auto headers = Headers(data);
  // A search from the end that starts at position 0 can match only there, so this tests how the
  // line begins. The first header of that name wins, and "(none)" keeps a missing header apart
  // from an empty one.
  auto header = [&](const std::string& name) {
    for (const auto& h : headers)
      if (h.rfind(name + ": ", 0) == 0) return h.substr(name.size() + 2);
    return std::string("(none)");
  };
  EXPECT_EQ(header("From"), "\"Orvida Test\" <sender@example.org>");
  EXPECT_EQ(header("To"), "\"Ann Smith\" <ann@example.org>");
  EXPECT_EQ(header("Cc"), "\"Carl\" <carl@example.org>");
  // A blind copy belongs to the envelope only: the address is among the RCPT commands checked
  // below but nowhere in the message.
  EXPECT_EQ(header("Bcc"), "(none)");
  EXPECT_EQ(header("X-Mailer"), "Quelltar Orvida Mailer 1.1");
  EXPECT_EQ(data.find("hidden@example.org"), std::string::npos);
  EXPECT_EQ(data.find("\r\nBcc:"), std::string::npos);
  const std::string subject = header("Subject");
  ASSERT_EQ(subject.rfind("=?utf-8?B?", 0), 0u) << subject;
  EXPECT_NE(header("Content-Type").find("multipart/mixed"), std::string::npos);

  EXPECT_EQ(peer.script.mailFrom, "<sender@example.org>");
  EXPECT_EQ(peer.script.rcpts,
            (std::vector<std::string>{"<ann@example.org>", "<carl@example.org>", "<hidden@example.org>"}));

  // Parts: the HTML body and the two files, base64.
  EXPECT_NE(data.find("Content-Type: text/html; charset=\"utf-8\""), std::string::npos);
  // The whole encoded text can be searched for in one piece because it is short: 12 bytes of HTML
  // give 16 characters, too few to be broken across lines.
  EXPECT_NE(data.find(Base64("<p>Hallo</p>")), std::string::npos);
  EXPECT_NE(data.find("filename=\"photo one.jpg\""), std::string::npos);
  EXPECT_NE(data.find(Base64(std::string("\xFF\xD8\xFF\xE0 jpeg bytes \x00\x01\x02", 20))), std::string::npos);
  EXPECT_NE(data.find("filename=\"notes.txt\""), std::string::npos);
}

TEST_F(Email, BadAddressesAndMissingAttachmentsFailBeforeConnecting) {
  // One peer serves all rows, and its connection count at the end shows that the checks come
  // before any network traffic.
  SmtpPeer peer;
  struct Case {
    const char* name;
    VXEmail::SMail mail;
    const char16_t* error;
  };
  VXEmail::SMail injected = SimpleMail();
  // Put unchanged into RCPT TO, this would close its own bracket and add a second command for
  // another recipient.
  injected.m_To = {u"ann@example.org>\r\nRCPT TO:<evil@example.org"};
  VXEmail::SMail missing = SimpleMail();
  missing.m_Attachments = {CString(m_folder.Win(u"not-there.jpg"))};
  // A ZIP that would lack an attachment is not sent.
  VXEmail::SMail zip = SimpleMail();
  m_folder.Write("beach.jpg", "jpeg");
  zip.m_Attachments = {CString(m_folder.Win(u"beach.jpg")), CString(m_folder.Win(u"not-there.jpg"))};
  zip.m_dwFlags = VXEmail::SMail::eZIP;
  zip.m_sZIPName = u"partial.zip";
  VXEmail::SMail none = SimpleMail();
  none.m_To = {u" "};
  none.m_CC.clear();
  none.m_BCC.clear();
  Case cases[] = {{"injected address", injected, u"Invalid mail address"},
                  {"missing attachment", missing, u"Attachment not found"},
                  {"zip lacking a file", zip, u"ZIP"},
                  {"no recipient", none, u"no recipient"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXEmail mailer(nullptr);
    EXPECT_FALSE(mailer.Send(c.mail, AccountFor(peer.server.Port(), 2, 2), 30000));
    // Find gives -1 when the fragment is absent, so 0 or more means that the error names the right
    // cause.
    EXPECT_GE(mailer.GetLastError().Find(c.error), 0) << CStringA(mailer.GetLastError()).GetString();
  }
  EXPECT_EQ(peer.server.Connections(), 0);
}

TEST_F(Email, AttachmentsPackedIntoOneZip) {
  SmtpPeer peer;
  m_folder.Write("beach.jpg", "jpeg bytes");
  m_folder.Write("notes.txt", "notes");
  VXEmail::SMail mail = SimpleMail();
  mail.m_Attachments = {CString(m_folder.Win(u"beach.jpg")), CString(m_folder.Win(u"notes.txt"))};
  mail.m_dwFlags = VXEmail::SMail::eZIP;
  VXEmail mailer(nullptr);
  ASSERT_TRUE(mailer.Send(mail, AccountFor(peer.server.Port(), 0, 0), 30000))
      << CStringA(mailer.GetLastError()).GetString();
  std::lock_guard<std::mutex> g(peer.script.lock);
  const std::string& data = peer.script.data;
  // One part, named after the first attachment; a ZIP starts with "PK\3\4".
  EXPECT_NE(data.find("filename=\"beach.zip\""), std::string::npos);
  EXPECT_EQ(data.find("filename=\"notes.txt\""), std::string::npos);
  // Four Base64 characters hold three bytes, here P, K and 3, and do not depend on what follows.
  // Later characters already mix in bytes after the signature, so they are cut off.
  EXPECT_NE(data.find(Base64("PK\x03\x04").substr(0, 4)), std::string::npos);
}

TEST_F(Email, BodyFromFileAndCharset) {
  // The file is UTF-8 with a byte order mark (EF BB BF), and its second letter takes two bytes, C3
  // B6.
  m_folder.Write("body.txt", "\xEF\xBB\xBFK\xC3\xB6rper");
  SmtpPeer peer;
  VXEmail::SMail mail = SimpleMail();
  mail.m_dwFlags = VXEmail::SMail::eBodyFromFile;
  mail.m_sBodyFile = CString(m_folder.Win(u"body.txt"));
  VXEmail mailer(nullptr);
  mailer.CharSet() = u"iso-8859-1";
  ASSERT_TRUE(mailer.Send(mail, AccountFor(peer.server.Port(), 0, 0), 30000));
  std::lock_guard<std::mutex> g(peer.script.lock);
  EXPECT_NE(peer.script.data.find("Content-Type: text/plain; charset=\"iso-8859-1\""), std::string::npos);
  // C3 B6 has become F6, the single ISO-8859-1 byte for the same letter. The mark must be gone as
  // well: three more bytes in front would change the encoded text.
  EXPECT_NE(peer.script.data.find(Base64("K\xF6rper")), std::string::npos);
}

TEST_F(Email, AZipNameThatCouldReachAnotherFileIsRefused) {
  // The temporary folder lies inside the test's folder, beside a file that a
  // ZIP name might reach.
  std::filesystem::create_directories(m_folder.Posix("tmp"));
  std::filesystem::create_directories(m_folder.Posix("x"));
  testsupport::ScopedEnv tmpdir("TMPDIR", m_folder.Posix("tmp").c_str());
  // No mail program to hand a mail to, whatever the machine has.
  testsupport::ScopedEnv path("PATH", m_folder.Posix("x").c_str());
  m_folder.Write("x/victim.txt", "the user's own file");
  m_folder.Write("beach.jpg", "jpeg");
  SmtpPeer peer;
  VXEmail::SAccount mapi = AccountFor(peer.server.Port(), 0, 0);
  // With this flag the account takes the MAPI way, and the name check has to hold there as well as
  // for SMTP.
  mapi.m_dwFlags = 1;
  // Steps upward with either separator, a full path, a name relative to a drive, a subfolder, and
  // names of nothing but dots and blanks. A name is refused as a whole, not cut down:
  // "sub/beach.zip" does not turn into "beach.zip".
  const std::u16string names[] = {
      u"..\\..\\x\\victim.txt", u"../../x/victim.txt", m_folder.Win(u"x\\victim.txt"), u"C:victim.txt",
      u"sub\\beach.zip",           u"sub/beach.zip",      u"..",                           u". .",
  };
  for (const VXEmail::SAccount& account : {AccountFor(peer.server.Port(), 0, 0), mapi}) {
    for (const std::u16string& name : names) {
      SCOPED_TRACE(VXCharConvert::ToUTF8(name) + (account.IsMAPI() ? " (MAPI)" : ""));
      VXEmail::SMail mail = SimpleMail();
      mail.m_Attachments = {CString(m_folder.Win(u"beach.jpg"))};
      mail.m_dwFlags = VXEmail::SMail::eZIP;
      mail.m_sZIPName = name.c_str();
      VXEmail mailer(nullptr);
      EXPECT_FALSE(mailer.Send(mail, account, 30000));
      EXPECT_GE(mailer.GetLastError().Find(u"ZIP name"), 0) << CStringA(mailer.GetLastError()).GetString();
      // From a folder directly below tmp, "../../x/victim.txt" leads to this file, so its
      // unchanged content shows that nothing was written there before the refusal.
      EXPECT_EQ(m_folder.Read("x/victim.txt"), "the user's own file");
    }
  }
  EXPECT_EQ(peer.server.Connections(), 0);

  // Dots inside a plain name are no step up.
  VXEmail::SMail mail = SimpleMail();
  mail.m_Attachments = {CString(m_folder.Win(u"beach.jpg"))};
  mail.m_dwFlags = VXEmail::SMail::eZIP;
  mail.m_sZIPName = u"beach..zip";
  VXEmail mailer(nullptr);
  ASSERT_TRUE(mailer.Send(mail, AccountFor(peer.server.Port(), 0, 0), 30000))
      << CStringA(mailer.GetLastError()).GetString();
  std::lock_guard<std::mutex> g(peer.script.lock);
  EXPECT_NE(peer.script.data.find("filename=\"beach..zip\""), std::string::npos);
}

}  // namespace
