// The password's salted digest in the header, setting and checking it, and
// the users recorded in a database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// A database just created, opened again by hand with its header's store.
class UsersTest : public ::testing::Test {
 protected:
  // Create leaves the database closed, so it is opened again here before the header's store is
  // attached to that connection. The assertions are fatal: if one fails, the test body does not
  // run, so each test can count on an attached header.
  void SetUp() override {
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = MakeCreated(u"users.rkd5");
    ASSERT_EQ(engine_->DB().Open(Path(u"users.rkd5"), 1, false, true, true, 1), 0);
    ASSERT_EQ(engine_->BlobStore(CRKEngine5::eBlobHeader).Attach(u"b4trkd1", false, &engine_->DB()), 0);
  }
  std::unique_ptr<CRKEngine5> MakeCreated(const char16_t* name) {
    auto engine = std::make_unique<CRKEngine5>(&log_, nullptr, nullptr);
    engine->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    // This name ends up as the creator's row in the new database; the login test looks up "first"
    // before anyone has logged in.
    engine->VXPGetProperty(35)->SetString(u"first");
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_EQ(engine->Create(Path(name), nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
    return engine;
  }
  CString Path(const char16_t* name) const { return CString(dir_.Win(name).c_str()); }
  // The digest bytes of the stored header, read by a connection of its own.
  std::string StoredDigest() {
    // A second connection sees just what was committed to the file, so a password that reached
    // only the engine's memory would not show up here.
    CRKSQLite other;
    EXPECT_EQ(other.Open(Path(u"users.rkd5"), 1, true, true, true, 5), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT bdata FROM b4trkd1 WHERE oid = 1"), 0);
    std::string digest;
    // 100 is SQLite's code for a row. Without one the result stays empty, which differs from the
    // 32 zero bytes of a header with no password.
    if (statement.Execute(true) == 100) {
      char header[102] = {};
      statement.GetData(0, header, sizeof(header));
      // The digest takes bytes 30 to 61 of the header. The explicit length keeps zero bytes, so a
      // cleared digest comes back as 32 characters and not as an empty string.
      digest.assign(header + 30, 32);
    }
    statement.Finalize();
    other.Close();
    return digest;
  }

  // Members are destroyed in reverse order, so the engine goes first, while the log it was given
  // and the folder with the files still exist.
  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  std::unique_ptr<CRKEngine5> engine_;
};

TEST(RKEngineUsers, TheDigestIsSaltedWithTheDatabaseID) {
  // The fixed value pins both the inputs and the format of the digest: if either changed,
  // passwords already stored in databases would no longer match.
  const CString digest = CRKEngine5::PasswordDigest(u"01234567-89AB-CDEF-0123-456789ABCDEF", u"secret");
  EXPECT_EQ(plat::ToUtf8(digest.GetString()), "e769c35c83fbb09b0782e62e6f66e282");
}

TEST_F(UsersTest, SettingCheckingAndClearingThePassword) {
  EXPECT_FALSE(engine_->HasPassword());
  EXPECT_FALSE(engine_->CheckPassword(u"")) << "a zero digest matches nothing";
  ASSERT_TRUE(engine_->SetPassword(u"secret"));
  EXPECT_TRUE(engine_->HasPassword());
  EXPECT_TRUE(engine_->CheckPassword(u"secret"));
  EXPECT_FALSE(engine_->CheckPassword(u"Secret"));
  // The salt is this database's own ID, so the expected text is computed at run time. Its
  // hexadecimal digits take one byte each in UTF-8 and can be compared with the raw header bytes.
  EXPECT_EQ(StoredDigest(), plat::ToUtf8(CRKEngine5::PasswordDigest(engine_->GetUniqueIDString(), u"secret").GetString()));

  // 255 characters are taken, 256 refused with the old password kept.
  const CString longest(std::u16string(255, u'x').c_str());
  const CString tooLong(std::u16string(256, u'x').c_str());
  ASSERT_TRUE(engine_->SetPassword(longest));
  EXPECT_TRUE(engine_->CheckPassword(longest));
  EXPECT_FALSE(engine_->SetPassword(tooLong));
  EXPECT_FALSE(engine_->CheckPassword(tooLong));
  EXPECT_TRUE(engine_->CheckPassword(longest));

  // Setting an empty password removes the protection: the stored digest returns to zero bytes and
  // the previous password stops matching.
  ASSERT_TRUE(engine_->SetPassword(u""));
  EXPECT_FALSE(engine_->HasPassword());
  EXPECT_FALSE(engine_->CheckPassword(longest));
  EXPECT_EQ(StoredDigest(), std::string(32, '\0'));
}

TEST_F(UsersTest, OnePasswordGivesAnotherDigestInAnotherDatabase) {
  std::unique_ptr<CRKEngine5> second = MakeCreated(u"second.rkd5");
  EXPECT_NE(second->GetUniqueIDString(), engine_->GetUniqueIDString());
  EXPECT_NE(CRKEngine5::PasswordDigest(second->GetUniqueIDString(), u"secret"),
            CRKEngine5::PasswordDigest(engine_->GetUniqueIDString(), u"secret"));
}

TEST_F(UsersTest, AHeaderThatCannotBeWrittenKeepsTheOldPassword) {
  ASSERT_TRUE(engine_->SetPassword(u"old"));
  const std::string before = StoredDigest();
  {
    // Every write of ours meets the other process's lock.
    testsupport::SQLiteWriteLock holder(dir_.Posix("users.rkd5"), "INSERT INTO user (name) VALUES ('holder')");
    ASSERT_TRUE(holder.Held());
    // A refused change must leave the engine's memory as it was too, or CheckPassword would accept
    // a password the file does not have.
    EXPECT_FALSE(engine_->SetPassword(u"new"));
    EXPECT_TRUE(engine_->CheckPassword(u"old"));
    EXPECT_FALSE(engine_->CheckPassword(u"new"));
    EXPECT_FALSE(engine_->SetPassword(u""));
    EXPECT_TRUE(engine_->HasPassword());
  }
  EXPECT_EQ(StoredDigest(), before);
  // A later header write stores the password in force, not the refused one.
  ASSERT_TRUE(engine_->SetPassword(u"old"));
  EXPECT_EQ(StoredDigest(), before);
}

TEST_F(UsersTest, LoggingInAddsAUserOnceAndLooksThemUp) {
  // Create closed the database again: nobody is logged in, the creator's row stays.
  EXPECT_EQ(engine_->UserInfo().rowid, 0);
  EXPECT_TRUE(engine_->UserInfo().name.IsEmpty());
  CRKEngine5::SUserInfo user;
  ASSERT_TRUE(engine_->GetUser(CString(u"first"), user));
  EXPECT_EQ(user.name, u"first");
  const __int64 first = user.rowid;
  EXPECT_GT(first, 0);

  // An unknown name is added at login, with a digest if a password is given and without one if it
  // is empty. A known name gets its old row back, so the next two logins return the ids already
  // seen.
  EXPECT_EQ(engine_->LoginUserForTesting(u"second", u""), CRKEngine5::eLoginOK);
  const __int64 second = engine_->UserInfo().rowid;
  EXPECT_NE(second, first);
  EXPECT_EQ(engine_->LoginUserForTesting(u"first", u""), CRKEngine5::eLoginOK);
  EXPECT_EQ(engine_->UserInfo().rowid, first);
  EXPECT_EQ(engine_->LoginUserForTesting(u"second", u""), CRKEngine5::eLoginOK);
  EXPECT_EQ(engine_->UserInfo().rowid, second);

  // A row with a digest: the same password logs in, none or another does not.
  EXPECT_EQ(engine_->LoginUserForTesting(u"guarded", u"pw"), CRKEngine5::eLoginOK);
  EXPECT_EQ(engine_->LoginUserForTesting(u"guarded", u""), CRKEngine5::eLoginWrongPassword);
  EXPECT_EQ(engine_->LoginUserForTesting(u"guarded", u"other"), CRKEngine5::eLoginWrongPassword);
  EXPECT_EQ(engine_->LoginUserForTesting(u"guarded", u"pw"), CRKEngine5::eLoginOK);
  // A row without one refuses a password.
  EXPECT_EQ(engine_->LoginUserForTesting(u"first", u"pw"), CRKEngine5::eLoginWrongPassword);

  ASSERT_TRUE(engine_->GetUser(second, user));
  EXPECT_EQ(user.name, u"second");
  ASSERT_TRUE(engine_->GetUser(CString(u"second"), user));
  EXPECT_EQ(user.rowid, second);
  // At this point user still holds the row of "second", so the zero id shows that a failed lookup
  // resets the result.
  EXPECT_FALSE(engine_->GetUser(CString(u"nobody"), user));
  EXPECT_EQ(user.rowid, 0);
  EXPECT_FALSE(engine_->GetUser(static_cast<__int64>(9999), user));
}

TEST(RKEngineUsers, NobodyLoggedInIsTheEmptyUserOfIdZero) {
  // This engine never opened a database, yet id 0 counts as found, unlike an unknown id such as
  // 9999. The stale values prove that both fields are overwritten.
  CRKEngine5 engine;
  CRKEngine5::SUserInfo user;
  user.rowid = 7;
  user.name = u"stale";
  EXPECT_TRUE(engine.GetUser(static_cast<__int64>(0), user));
  EXPECT_EQ(user.rowid, 0);
  EXPECT_TRUE(user.name.IsEmpty());
}

TEST_F(UsersTest, TheChangeLogsTimeOfATable) {
  COleDateTime time;
  EXPECT_FALSE(engine_->GetChangeLogData(u"files", time)) << "no change log yet";
  EXPECT_NE(time.GetStatus(), COleDateTime::valid);
  ASSERT_EQ(engine_->DB().Execute(u"CREATE TABLE changelog (tname TEXT, ts REAL); "
                                  u"INSERT INTO changelog VALUES ('files', 46000.5);"),
            0);
  ASSERT_TRUE(engine_->GetChangeLogData(u"files", time));
  // An OLE date counts days with the time as a fraction, so .5 is noon. The value has an exact
  // binary form and survives the REAL column unchanged.
  EXPECT_DOUBLE_EQ(static_cast<DATE>(time), 46000.5);
  EXPECT_FALSE(engine_->GetChangeLogData(u"folders", time));
}

}  // namespace
