/*
 * Builds mail messages, takes the text that Build() returns apart again and compares the pieces
 * with what was put in. The helpers at the top undo the encoding: Lines splits the text, Headers
 * and Header read the header block on top of it, and Unbase64 recovers bytes. Message supplies a
 * small valid mail, and the message tests alter it before building, so a refusal can be traced to
 * the alteration. Address parsing is tested alone, without a message. No mail is sent; the only
 * outside state is a test folder for attachment files.
 */
#include "win32/SmtpKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// Collects six bits per character and emits a byte as soon as eight are there. "TQ==" gives 19 and
// 16, so v is 1232 with 12 bits; shifted right by 4 that is 77, 'M', and the 4 bits left over are
// dropped. Characters outside the alphabet, such as '=' and line breaks, are skipped, so a folded
// body can be passed as it is.
std::string Unbase64(const std::string& s) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : s) {
    const size_t i = alphabet.find(c);
    if (i == std::string::npos) continue;
    v = (v << 6) | static_cast<unsigned>(i);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

// Splits at CRLF only, so a lone LF stays inside its line. "a\r\n\r\nb" gives "a", "" and "b"; a
// CRLF at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    // Without a further CRLF, end is npos and the count is huge; substr cuts it to the rest of the
    // text.
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return lines;
}

// The header block, unfolded (continuation lines keep their leading space).
std::vector<std::string> Headers(const std::string& message) {
  std::vector<std::string> headers;
  for (const std::string& line : Lines(message)) {
    // The first empty line separates headers from body, so body text is never taken for a header.
    if (line.empty()) break;
    if (line[0] == ' ' && !headers.empty())
      headers.back() += line;
    else
      headers.push_back(line);
  }
  return headers;
}

// Returns the first header whose name matches, case included. A missing one gives "(none)", which
// makes a failed comparison readable.
std::string Header(const std::string& message, const std::string& name) {
  for (const std::string& h : Headers(message))
    if (h.rfind(name + ": ", 0) == 0) return h.substr(name.size() + 2);
  return "(none)";
}

CSmtpMessage Message() {
  CSmtpMessage m;
  m.m_From = CSmtpAddress(u"Me", u"me@example.org");
  m.m_To.push_back(CSmtpAddress(u"you@example.org"));
  m.AddTextBody(u"text", CSmtpMessage::MULTIPART_MIXED);
  return m;
}

TEST(SmtpAddress, ParsesTheThreeForms) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* address;
  } cases[] = {
      {u"Ann Smith <ann@example.org>", u"Ann Smith", u"ann@example.org"},
      {u"  \"Smith, Ann\"  <ann@example.org> ", u"Smith, Ann", u"ann@example.org"},
      {u"ann@example.org (Ann Smith)", u"Ann Smith", u"ann@example.org"},
      {u" ann@example.org ", u"", u"ann@example.org"},
  };
  for (const Case& c : cases) {
    const CSmtpAddress a{CString(c.text)};
    EXPECT_EQ(a.m_sFriendlyName, c.name) << CStringA(CString(c.text)).GetString();
    EXPECT_EQ(a.m_sEmailAddress, c.address);
  }
}

TEST(SmtpMessage, HeadersCannotBeForgedAndTextsAreEncoded) {
  CSmtpMessage m = Message();
  // CR and LF each become one space, hence two spaces after "Hi" and one before "X-Evil" in the
  // subject expected below.
  m.SetSubject(u"Hi\r\nBcc: evil@example.org\nX-Evil: 1");
  m.m_From = CSmtpAddress(u"Me \"the\" \\ boss\r\nX-Evil: 2", u"me@example.org");
  m.m_BCC.push_back(CSmtpAddress(u"secret@example.org"));
  const std::string built = m.Build();
  for (const std::string& line : Lines(built)) {
    EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    EXPECT_NE(line.rfind("X-Evil:", 0), 0u) << line;
  }
  // Blind copy recipients must not show anywhere in the text, since the other recipients get to
  // read it.
  EXPECT_EQ(built.find("secret@example.org"), std::string::npos);
  EXPECT_EQ(Header(built, "Subject"), "Hi  Bcc: evil@example.org X-Evil: 1");
  EXPECT_EQ(Header(built, "From"), "\"Me \\\"the\\\" \\\\ boss  X-Evil: 2\" <me@example.org>");
  EXPECT_EQ(Header(built, "MIME-Version"), "1.0");
  EXPECT_EQ(Header(built, "Content-Type"), "text/plain; charset=\"utf-8\"");

  // A long subject outside ASCII: encoded words of at most 75 characters that
  // decode to the whole text.
  std::u16string subject;
  // Each round is 12 bytes of UTF-8, so the subject has 480 bytes or 640 base64 characters and
  // needs several encoded words.
  for (int i = 0; i < 40; ++i) subject += u"Grüße😀 ";
  m.SetSubject(CString(subject));
  const std::string encoded = m.Build();
  std::string decoded;
  bool inSubject = false;
  // Walks the raw lines instead of using Header, because each folded line holds one encoded word
  // whose length is to be measured.
  for (const std::string& line : Lines(encoded)) {
    if (line.rfind("Subject: ", 0) == 0) {
      inSubject = true;
    } else if (inSubject && line[0] != ' ') {
      break;
    }
    if (!inSubject) continue;
    const std::string word = line.substr(line.find("=?"));
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.rfind("=?utf-8?B?", 0), 0u);
    // Strips the 10 characters of "=?utf-8?B?" in front and the 2 of "?=" behind.
    decoded += Unbase64(word.substr(10, word.size() - 12));
  }
  EXPECT_EQ(plat::FromUtf8(decoded), subject);
}

TEST(SmtpMessage, RefusesBadAddressesCharsetsAndMissingFiles) {
  // The third address would close the angle bracket and add a protocol line of its own if it were
  // copied through.
  const char16_t* bad[] = {u"", u"no-at-sign", u"a@b>\r\nRCPT TO:<c@d", u"a b@c.org", u"@example.org",
                           u"ann@", u"a\"b@c.org", u"ä@example.org"};
  for (const char16_t* address : bad) {
    CSmtpMessage m = Message();
    m.m_CC.push_back(CSmtpAddress(u"x", address));
    EXPECT_THROW(m.Build(), CSmtpException) << CStringA(CString(address)).GetString();
  }
  CSmtpMessage charset = Message();
  charset.SetCharset(u"no-such-charset-x");
  EXPECT_THROW(charset.Build(), CSmtpException);
  CSmtpMessage quoted = Message();
  // The quote would end the charset parameter and start another one in the Content-Type header.
  quoted.SetCharset(u"utf-8\"; x=\"y");
  EXPECT_THROW(quoted.Build(), CSmtpException);

  testsupport::TestFolder folder;
  CSmtpMessage missing = Message();
  CSmtpBodyPart part;
  // The file is never created. Setting its name is accepted; the failure is expected from Build(),
  // which is why only that call stands in the try block.
  part.SetFilename(CString(folder.Win(u"gone.bin")));
  missing.AddBodyPart(part);
  try {
    missing.Build();
    ADD_FAILURE() << "no exception";
  } catch (const CSmtpException& e) {
    EXPECT_GE(e.GetErrorMessage().Find(u"gone.bin"), 0);
    // Room for seven characters and the terminator: a longer message is cut, and the call still
    // returns TRUE.
    char16_t small[8];
    EXPECT_TRUE(e.GetErrorMessage(small, 8));
    EXPECT_EQ(std::u16string(small), e.GetErrorMessage().Left(7).str());
  }
}

TEST(SmtpMessage, AttachmentsAreBase64PartsUnderTheirNames) {
  testsupport::TestFolder folder;
  std::string bytes;
  // 7 and 256 have no common factor, so the bytes run through all 256 values, NUL, CR and LF among
  // them.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  folder.Write("Übersicht.bin", bytes);
  CSmtpMessage m = Message();
  CSmtpBodyPart part;
  part.SetFilename(CString(folder.Win(u"Übersicht.bin")));
  m.AddBodyPart(part);
  const std::string built = m.Build();
  const std::string type = Header(built, "Content-Type");
  ASSERT_EQ(type.rfind("multipart/mixed; boundary=\"", 0), 0u) << type;
  // The text up to and including the opening quote is 27 characters long; 28 also takes off the
  // closing quote.
  const std::string boundary = type.substr(27, type.size() - 28);
  EXPECT_NE(built.find("\r\n--" + boundary + "--\r\n"), std::string::npos);
  const size_t at = built.find("Content-Type: application/octet-stream; name=\"=?utf-8?B?");
  ASSERT_NE(at, std::string::npos);
  const size_t start = built.find("\r\n\r\n", at) + 4;
  // The CRLF in front of a boundary belongs to the boundary, not to the part's body.
  const size_t end = built.find("\r\n--" + boundary, start);
  const std::string body = built.substr(start, end - start);
  for (const std::string& line : Lines(body)) EXPECT_LE(line.size(), 76u);
  EXPECT_EQ(Unbase64(body), bytes);
}

}  // namespace
