// The current user's data protection over a configuration folder of the
// test's: bytes come back only through the user's key file, made at the
// first protection with mode 0600 and shared by two threads that make it at
// once; changed, cut or foreign bytes and a key file others may read are
// refused.
#include "win32/DataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty configuration folder, so the first protection in a test has to
// make the key and the real user's key stays out of play.
class DataProtectionTest : public ::testing::Test {
 protected:
  std::string KeyPath() const { return dir_.Posix("orvida/dataprotection.key"); }
  static std::vector<BYTE> Protect(const std::string& text) {
    std::vector<BYTE> out;
    EXPECT_EQ(plat::ProtectUserData(text.data(), text.size(), out), 0u);
    return out;
  }
  // Returns the error code, 0 for success, and assigns text only then; callers preset text to see
  // that a failure leaves it alone.
  static DWORD Unprotect(const std::vector<BYTE>& bytes, std::string& text) {
    std::vector<BYTE> out;
    const DWORD error = plat::UnprotectUserData(bytes.data(), bytes.size(), out);
    if (error == 0) text.assign(out.begin(), out.end());
    return error;
  }

  // Must stay declared before config_, whose initializer reads this folder's path.
  testsupport::TestFolder dir_;
  testsupport::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Posix().c_str()};
};

}  // namespace

TEST_F(DataProtectionTest, BytesComeBackThroughTheUsersOwnKey) {
  for (const std::string& secret : {std::string("open sesame"), std::string(), std::string(5000, 'x')}) {
    SCOPED_TRACE(secret.size());
    const std::vector<BYTE> protectedBytes = Protect(secret);
    // An empty needle is found at the start of any range, so the search would report a match for
    // the empty secret.
    if (!secret.empty())
      EXPECT_EQ(std::search(protectedBytes.begin(), protectedBytes.end(), secret.begin(), secret.end()),
                protectedBytes.end())
          << "no clear text";
    EXPECT_NE(Protect(secret), protectedBytes) << "a fresh nonce each time";
    // Starting from a non-empty text proves that the empty secret really replaces it on success.
    std::string back = "untouched";
    ASSERT_EQ(Unprotect(protectedBytes, back), 0u);
    EXPECT_EQ(back, secret);
  }
  struct stat info {};
  ASSERT_EQ(::stat(KeyPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(DataProtectionTest, ChangedForeignOrUnkeyedBytesAreRefused) {
  const std::vector<BYTE> good = Protect("open sesame");
  struct Case {
    const char* what;
    std::function<std::vector<BYTE>()> bytes;
    std::function<void()> before;
    DWORD error;
  };
  // The order of the rows matters. The first four alter only the bytes, while the last three
  // change the key file and build on each other: it becomes readable by others, is then removed,
  // and finally a new protection makes a different key. Moving a key row up would change the error
  // seen by the rows after it.
  const std::vector<Case> cases = {
      {"a flipped cipher byte", [&] { auto b = good; b[20] ^= 1; return b; }, nullptr, ERROR_INVALID_DATA},
      {"a flipped tag byte", [&] { auto b = good; b.back() ^= 1; return b; }, nullptr, ERROR_INVALID_DATA},
      {"another mark", [&] { auto b = good; b[0] = 'X'; return b; }, nullptr, ERROR_INVALID_DATA},
      {"cut short", [&] { return std::vector<BYTE>(good.begin(), good.begin() + 20); }, nullptr, ERROR_INVALID_DATA},
      {"a key others may read", [&] { return good; }, [&] { fs::permissions(KeyPath(), fs::perms::others_read, fs::perm_options::add); },
       ERROR_ACCESS_DENIED},
      {"no key file", [&] { return good; }, [&] { fs::remove(KeyPath()); }, ERROR_FILE_NOT_FOUND},
      {"another key", [&] { return good; }, [&] { Protect("makes a new key"); }, ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to run before the bytes are opened, as it puts the key file into the state the row is
    // about.
    if (c.before) c.before();
    std::string back = "untouched";
    EXPECT_EQ(Unprotect(c.bytes(), back), c.error);
    EXPECT_EQ(back, "untouched");
  }
}

// Two threads that find no key make one between them: each one's bytes
// open with the key that stays.
TEST_F(DataProtectionTest, TwoFirstProtectionsShareOneKey) {
  std::vector<BYTE> first, second;
  std::thread a([&] { first = Protect("first"); });
  std::thread b([&] { second = Protect("second"); });
  a.join();
  b.join();
  // Both results must open. If each thread had kept a key of its own, the bytes made with the one
  // that lost would be refused here.
  std::string back;
  ASSERT_EQ(Unprotect(first, back), 0u);
  EXPECT_EQ(back, "first");
  ASSERT_EQ(Unprotect(second, back), 0u);
  EXPECT_EQ(back, "second");
  // Counts regular files in the key's folder; the one expected is the key itself, so a leftover
  // temporary file would make it 2.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_.Posix("orvida"))) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no file written aside is left";
}
