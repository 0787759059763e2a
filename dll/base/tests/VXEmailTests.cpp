#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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
#include "testsupport/TestFolder.h"
#include "win32/NetTls.h"

namespace {

using nettest::Conn;
using nettest::ScriptedServer;

std::string Unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return "";
  out.resize(static_cast<size_t>(n));
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
  out.resize(out.size() - pad);
  return out;
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// A scripted SMTP submission server.
struct SmtpScript {
  bool implicitTls = false;
  bool offerStartTls = true;
  std::string mechanisms = "PLAIN LOGIN CRAM-MD5";
  std::string user = "mailuser", password = "p4ss word";
  int rcptReply = 250;
  int dataReply = 250;
  bool dropInData = false;

  // What the server saw.
  std::mutex lock;
  std::vector<std::string> commands;
  std::string authMechanism;
  bool authOverTls = false;
  bool authOk = false;
  std::string mailFrom;
  std::vector<std::string> rcpts;
  std::string data;

  void Serve(Conn& c) {
    if (implicitTls && !c.StartTls()) return;
    c.Write("220 test ESMTP ready\r\n");
    std::string line;
    while (c.ReadLine(line)) {
      std::lock_guard<std::mutex> g(lock);
      commands.push_back(line);
      std::string upper = line;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper.rfind("EHLO", 0) == 0) {
        std::string reply = "250-test\r\n";
        if (offerStartTls && !c.IsTls()) reply += "250-STARTTLS\r\n";
        if (!mechanisms.empty()) reply += "250-AUTH " + mechanisms + "\r\n";
        c.Write(reply + "250 8BITMIME\r\n");
      } else if (upper == "STARTTLS") {
        c.Write("220 go ahead\r\n");
        if (!c.StartTls()) return;
      } else if (upper.rfind("AUTH ", 0) == 0) {
        authOverTls = c.IsTls();
        std::string rest = line.substr(5);
        const size_t sp = rest.find(' ');
        authMechanism = rest.substr(0, sp);
        const std::string initial = sp == std::string::npos ? "" : rest.substr(sp + 1);
        std::string u, p;
        bool ok = false;
        if (authMechanism == "PLAIN") {
          std::string resp = initial;
          if (resp.empty()) {
            c.Write("334 \r\n");
            c.ReadLine(resp);
          }
          const std::string d = Unbase64(resp);
          const size_t a = d.find('\0'), b = d.find('\0', a + 1);
          ok = a != std::string::npos && b != std::string::npos && d.substr(a + 1, b - a - 1) == user &&
               d.substr(b + 1) == password;
        } else if (authMechanism == "LOGIN") {
          std::string resp = initial;
          if (resp.empty()) {
            c.Write("334 VXNlcm5hbWU6\r\n");
            c.ReadLine(resp);
          }
          u = Unbase64(resp);
          c.Write("334 UGFzc3dvcmQ6\r\n");
          c.ReadLine(resp);
          p = Unbase64(resp);
          ok = u == user && p == password;
        } else if (authMechanism == "CRAM-MD5") {
          const std::string challenge = "<1896.697170952@test>";
          c.Write("334 " + Base64(challenge) + "\r\n");
          std::string resp;
          c.ReadLine(resp);
          const std::string d = Unbase64(resp);
          unsigned char mac[16];
          unsigned int macLength = 0;
          HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()),
               reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac, &macLength);
          char hex[33];
          for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", mac[i]);
          ok = d == user + " " + hex;
        } else {
          c.Write("504 unknown mechanism\r\n");
          continue;
        }
        authOk = ok;
        c.Write(ok ? "235 authenticated\r\n" : "535 authentication failed\r\n");
      } else if (upper.rfind("MAIL FROM:", 0) == 0) {
        mailFrom = line.substr(10);
        c.Write("250 ok\r\n");
      } else if (upper.rfind("RCPT TO:", 0) == 0) {
        rcpts.push_back(line.substr(8));
        c.Write(std::to_string(rcptReply) + (rcptReply == 250 ? " ok\r\n" : " no such user\r\n"));
      } else if (upper == "DATA") {
        c.Write("354 go\r\n");
        std::string l;
        while (c.ReadLine(l) && l != ".") {
          if (dropInData) {
            c.Drop();
            return;
          }
          data += l + "\r\n";
        }
        c.Write(std::to_string(dataReply) + (dataReply == 250 ? " queued\r\n" : " rejected\r\n"));
      } else if (upper == "QUIT") {
        c.Write("221 bye\r\n");
        return;
      } else {
        c.Write("250 ok\r\n");
      }
    }
  }
  bool Saw(const std::string& prefix) {
    std::lock_guard<std::mutex> g(lock);
    for (const auto& c : commands)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class SmtpPeer {
 public:
  SmtpPeer() : server([this](Conn& c) { script.Serve(c); }) {}
  SmtpScript script;
  ScriptedServer server;
};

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

VXEmail::SMail SimpleMail() {
  VXEmail::SMail m;
  m.m_To = {u"Ann Smith <ann@example.org>", u"   "};
  m.m_CC = {u"carl@example.org (Carl)"};
  m.m_BCC = {u"hidden@example.org"};
  m.m_sSubject = u"Hello";
  m.m_sBody = u"Body text";
  return m;
}

class Email : public ::testing::Test {
 protected:
  void SetUp() override {
    VXEmail::Initialize();
    plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  }
  void TearDown() override { plat::SetCertificateAuthoritiesForTesting(""); }
  testsupport::TestFolder m_folder;
};

TEST_F(Email, SecurityModesByAuthenticationMethods) {
  struct Method {
    int account;
    const char* mechanism;  // what the server must see; "" for none
  } methods[] = {{0, ""}, {1, "CRAM-MD5"}, {2, "PLAIN"}, {3, "LOGIN"}, {9, "CRAM-MD5"}};
  for (int type : {0, 1, 2, 3, 7}) {
    for (const Method& m : methods) {
      SCOPED_TRACE("type " + std::to_string(type) + " auth " + std::to_string(m.account));
      SmtpPeer peer;
      peer.script.implicitTls = type == 1 || type == 7;  // any other type is TLS from the first byte
      VXEmail mailer(nullptr);
      EXPECT_TRUE(mailer.Send(SimpleMail(), AccountFor(peer.server.Port(), type, m.account), 30000))
          << CStringA(mailer.GetLastError()).GetString();
      std::lock_guard<std::mutex> g(peer.script.lock);
      EXPECT_EQ(peer.script.authMechanism, m.mechanism);
      if (*m.mechanism) {
        EXPECT_TRUE(peer.script.authOk);
        EXPECT_EQ(peer.script.authOverTls, type != 0);
      }
      EXPECT_EQ(peer.script.rcpts.size(), 3u);
      EXPECT_FALSE(peer.script.data.empty());
    }
  }
}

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
  plat::SetCertificateAuthoritiesForTesting("");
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
    EXPECT_TRUE(log.HadWarnings());
  }
}

// Answers false at the first block: the transmission stops.
class CancellingEmail : public VXEmail {
 public:
  using VXEmail::VXEmail;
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
  EXPECT_NE(text.find("(800704C7)"), std::string::npos) << text;
  EXPECT_NE(text.find("Host 127.0.0.1"), std::string::npos);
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
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t end = data.find("\r\n", pos);
    const std::string line = data.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += line;
    else
      lines.push_back(line);
  }
  return lines;
}

TEST_F(Email, MessageHeadersPartsAndBlindCopies) {
  m_folder.Write("photo one.jpg", std::string("\xFF\xD8\xFF\xE0 jpeg bytes \x00\x01\x02", 20));
  m_folder.Write("notes.txt", "some notes\n");
  SmtpPeer peer;
  VXEmail::SMail mail = SimpleMail();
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
  auto header = [&](const std::string& name) {
    for (const auto& h : headers)
      if (h.rfind(name + ": ", 0) == 0) return h.substr(name.size() + 2);
    return std::string("(none)");
  };
  EXPECT_EQ(header("From"), "\"Orvida Test\" <sender@example.org>");
  EXPECT_EQ(header("To"), "\"Ann Smith\" <ann@example.org>");
  EXPECT_EQ(header("Cc"), "\"Carl\" <carl@example.org>");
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
  EXPECT_NE(data.find(Base64("<p>Hallo</p>")), std::string::npos);
  EXPECT_NE(data.find("filename=\"photo one.jpg\""), std::string::npos);
  EXPECT_NE(data.find(Base64(std::string("\xFF\xD8\xFF\xE0 jpeg bytes \x00\x01\x02", 20))), std::string::npos);
  EXPECT_NE(data.find("filename=\"notes.txt\""), std::string::npos);
}

TEST_F(Email, BadAddressesAndMissingAttachmentsFailBeforeConnecting) {
  SmtpPeer peer;
  struct Case {
    const char* name;
    VXEmail::SMail mail;
    const char16_t* error;
  };
  VXEmail::SMail injected = SimpleMail();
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
  EXPECT_NE(data.find(Base64("PK\x03\x04").substr(0, 4)), std::string::npos);
}

TEST_F(Email, BodyFromFileAndCharset) {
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
  mapi.m_dwFlags = 1;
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
