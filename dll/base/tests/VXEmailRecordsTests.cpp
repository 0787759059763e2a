#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXEmail.h"
#include "base/VXEmailAccountManager.h"
#include "base/VXTextCoder.h"
#include "StreamTestSupport.h"

namespace {

void Put16(streamtest::Bytes& b, WORD v) { b.insert(b.end(), {BYTE(v), BYTE(v >> 8)}); }
void Put32(streamtest::Bytes& b, DWORD v) { b.insert(b.end(), {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}); }
void PutText(streamtest::Bytes& b, const std::u16string& s) {
  Put32(b, 0xFFFFFFFF);
  Put32(b, static_cast<DWORD>(s.size()));
  for (char16_t c : s) Put16(b, c);
}
void PutBlob(streamtest::Bytes& b, const VXBlob& blob) {
  Put32(b, blob.Size());
  b.insert(b.end(), blob.Buffer(), blob.Buffer() + blob.Size());
}

VXEmail::SAccount Account(const char16_t* name) {
  VXEmail::SAccount a;
  a.m_sName = name;
  a.m_sExtra = u"x";
  a.m_dwFlags = 0;
  a.m_nAuthMethod = 3;
  a.m_nConnectionType = 2;
  a.m_sServer = u"mail.example.org";
  a.m_nPort = 587;
  a.m_sUser = u"mailuser";
  a.m_sPassword = u"S3cret!";
  a.m_sFromName = u"Ann";
  a.m_sFromAddress = u"ann@example.org";
  return a;
}

bool Contains(const streamtest::Bytes& hay, const std::u16string& text) {
  streamtest::Bytes needle;
  for (char16_t c : text) Put16(needle, c);
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST(EmailAccount, FreshAndDefaultAccounts) {
  VXEmail::SAccount a;
  EXPECT_EQ(a.m_nAuthMethod, 5);
  EXPECT_EQ(a.m_nConnectionType, 1);
  EXPECT_EQ(a.m_nPort, 465u);
  EXPECT_FALSE(a.IsMAPI());

  a = Account(u"Work");
  VXEmailAccountManager::CreateDefaultAccount(a, nullptr);
  EXPECT_TRUE(a.IsMAPI());
  EXPECT_TRUE(a.m_sName.IsEmpty());
  EXPECT_TRUE(a.m_sServer.IsEmpty());
  VXEmailAccountManager::CreateDefaultAccount(a, u"Mine");
  EXPECT_EQ(a.m_sName, u"Mine");
  EXPECT_EQ(a.m_dwFlags, 1u);
}

TEST(EmailAccount, RecordBytesAndSecretsEnciphered) {
  const VXEmail::SAccount a = Account(u"Work");
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(a.Store(&f));

  VXBlob user, password;
  VXTextCoder::CodeString(u"mailuser", &user);
  VXTextCoder::CodeString(u"S3cret!", &password);
  streamtest::Bytes expected;
  Put16(expected, 1);
  PutText(expected, u"Work");
  PutText(expected, u"x");
  Put32(expected, 0);
  Put32(expected, 3);
  Put32(expected, 2);
  PutText(expected, u"mail.example.org");
  Put32(expected, 587);
  PutText(expected, u"Ann");
  PutText(expected, u"ann@example.org");
  PutBlob(expected, user);
  PutBlob(expected, password);
  const streamtest::Bytes written = streamtest::Contents(f);
  EXPECT_EQ(streamtest::Hex(written), streamtest::Hex(expected));
  EXPECT_EQ(user.Size(), 24u);      // 8 code units and a zero, padded to 24 bytes
  EXPECT_EQ(password.Size(), 16u);  // 7 code units and a zero
  EXPECT_FALSE(Contains(written, u"S3cret!"));
  EXPECT_FALSE(Contains(written, u"mailuser"));

  f.Rewind();
  VXEmail::SAccount back;
  ASSERT_TRUE(back.Load(&f));
  EXPECT_EQ(back.m_sUser, u"mailuser");
  EXPECT_EQ(back.m_sPassword, u"S3cret!");
  EXPECT_EQ(back.m_sServer, u"mail.example.org");
  EXPECT_EQ(back.m_nPort, 587u);
  EXPECT_EQ(back.m_nConnectionType, 2);
  EXPECT_EQ(back.m_nAuthMethod, 3);
  EXPECT_EQ(back.m_sExtra, u"x");
}

TEST(EmailAccount, RecordLoadPassesStreamErrors) {
  CRKMemFile f;
  streamtest::Fill(f, streamtest::Bytes{1, 0, 0xFF, 0xFF});
  VXEmail::SAccount a;
  EXPECT_EQ(streamtest::ThrownCode([&] { a.Load(&f); }), DWORD(RKERR_FILE_READ));
}

TEST(EmailAccountList, StoreLoadSortsAndStopsAtTruncation) {
  VXEmailAccountManager::AccountList list = {Account(u"work"), Account(u"Home"), Account(u"Work")};
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(VXEmailAccountManager::StoreAccounts(&f, list));
  const streamtest::Bytes all = streamtest::Contents(f);
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all[0], 1);
  EXPECT_EQ(all[1], 0);
  EXPECT_EQ(all[2], 3);  // count

  f.Rewind();
  VXEmailAccountManager::AccountList loaded;
  ASSERT_TRUE(VXEmailAccountManager::LoadAccounts(&f, loaded));
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].m_sName, u"Home");
  for (size_t i = 1; i < loaded.size(); ++i) EXPECT_LE(loaded[i - 1].m_sName.Collate(loaded[i].m_sName), 0);

  VXEmailAccountManager::AccountList::const_iterator pos;
  EXPECT_TRUE(VXEmailAccountManager::GetAccount(u"Work", loaded, pos));
  EXPECT_EQ(pos->m_sName, u"Work");
  EXPECT_FALSE(VXEmailAccountManager::GetAccount(u"WORK", loaded, pos));
  EXPECT_TRUE(pos == loaded.end());
  VXEmailAccountManager::AccountList empty;
  EXPECT_FALSE(VXEmailAccountManager::GetAccount(u"Work", empty, pos));
  EXPECT_TRUE(pos == empty.end());

  // A stream that ends inside the third record: the first two, in file order, unsorted.
  CRKMemFile cut;
  streamtest::Fill(cut, streamtest::Bytes(all.begin(), all.end() - 10));
  ASSERT_FALSE(VXEmailAccountManager::LoadAccounts(&cut, loaded));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].m_sName, u"work");
  EXPECT_EQ(loaded[1].m_sName, u"Home");
}

TEST(EmailMail, RecordBytesEqualityAndTransientZipName) {
  VXEmail::SMail m;
  m.m_dwFlags = 5;
  m.m_To = {u"a@x.org"};
  m.m_CC = {};
  m.m_BCC = {u"b@x.org", u"c@x.org"};
  m.m_sSubject = u"Hi";
  m.m_Attachments = {u"C:\\a.jpg"};
  m.m_sBody = u"B";
  m.m_sBodyFile = u"";
  m.m_sZIPName = u"pack.zip";

  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(m.Store(&f));
  streamtest::Bytes expected;
  Put16(expected, 1);
  Put32(expected, 5);
  Put32(expected, 1);
  PutText(expected, u"a@x.org");
  Put32(expected, 0);
  Put32(expected, 2);
  PutText(expected, u"b@x.org");
  PutText(expected, u"c@x.org");
  PutText(expected, u"Hi");
  Put32(expected, 1);
  PutText(expected, u"C:\\a.jpg");
  PutText(expected, u"B");
  PutText(expected, u"");
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(expected));

  f.Rewind();
  VXEmail::SMail back;
  ASSERT_TRUE(back.Load(&f));
  EXPECT_TRUE(back == m);
  EXPECT_TRUE(back.m_sZIPName.IsEmpty());

  VXEmail::SMail copy(m);
  EXPECT_EQ(copy.m_sZIPName, u"pack.zip");
  copy.m_sZIPName = u"other.zip";
  EXPECT_TRUE(copy == m);
  copy.m_sSubject = u"hi";
  EXPECT_FALSE(copy == m);
  copy = m;
  copy.m_BCC.pop_back();
  EXPECT_FALSE(copy == m);

  copy.Clear();
  EXPECT_TRUE(copy == VXEmail::SMail());
}

}  // namespace
