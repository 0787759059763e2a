// The global variables over a real settings database whose stored list the
// test writes byte by byte in the stored layout:
// - one table of operations on a stored list (running numbers read and not
//   counted, texts into numbers, a number set on a text, names differing in
//   case, the list sorted when loaded, a store that fails), each checked in
//   memory and in what a second object loads from the database;
// - eight threads reading one counter get distinct consecutive numbers and
//   the stored value is the next one;
// - a stored list cut short, or one with a newer program's longer records,
//   is kept under "app.variables.damaged" before the empty list replaces
//   it, and the log names the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/LogFile.h"
#include "win32/TextConv.h"

namespace {

// One stored variable as the list's layout has it.
struct StoredVariable {
  int type;
  unsigned int flags;
  std::u16string name, text;
  long long number, increment;
  std::u16string user;
};

void AppVariablesTestsPutString(std::vector<BYTE>& out, const std::u16string& text) {
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put32(0xFFFFFFFFu);
  put32(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
}

// Version 1, the count, then each variable: entry version 1, type, flags,
// name, text, number, increment, user; little-endian.
std::vector<BYTE> AppVariablesTestsBytes(const std::vector<StoredVariable>& variables) {
  std::vector<BYTE> out;
  const auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(1, 2);
  put(variables.size(), 4);
  for (const StoredVariable& v : variables) {
    put(1, 2);
    put(static_cast<uint32_t>(v.type), 4);
    put(v.flags, 4);
    AppVariablesTestsPutString(out, v.name);
    AppVariablesTestsPutString(out, v.text);
    put(static_cast<uint64_t>(v.number), 8);
    put(static_cast<uint64_t>(v.increment), 8);
    AppVariablesTestsPutString(out, v.user);
  }
  return out;
}

class AppVariablesTest : public apptest::SettingsStoreTest {
 public:
  void WriteStored(const std::vector<BYTE>& bytes) {
    CRKMemFile stream(false, 4096, 4096);
    stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    ASSERT_TRUE(Store().SetFile(CAppVariables::kStoreKey, &stream));
  }
  std::vector<BYTE> ReadStored(const char16_t* key = CAppVariables::kStoreKey) {
    CRKMemFile stream(false, 4096, 4096);
    if (!Store().GetFile(key, &stream)) return {};
    const BYTE* data = stream.GetBuffer();
    return std::vector<BYTE>(data, data + stream.GetFileSize());
  }
  std::vector<std::u16string> Names(CAppVariables& variables) {
    std::vector<std::u16string> names;
    for (const SAppVariable& v : variables.Variables()) names.push_back(v.strName.GetString());
    return names;
  }
  std::string Log() const { return testsupport::LogFileAsUtf8(dir_.Posix("log.txt")); }
};

constexpr unsigned int kAuto = SAppVariable::kFlagAutoIncrement;

}  // namespace

TEST_F(AppVariablesTest, OperationsOnAStoredList) {
  // Stored out of order; "count" and "Count" are two variables.
  const std::vector<StoredVariable> stored = {
      {0, 0, u"title", u"Summer", 0, 1, u""},
      {1, kAuto, u"count", u"", 41, 5, u"ann"},
      {1, kAuto, u"Count", u"", 7, 1, u""},
      {1, 0, u"amount", u"", 3, 1, u""},
      {0, 0, u"banner", u"Hello", 0, 1, u""},
  };
  struct Case {
    const char* name;
    std::function<void(CAppVariables&, AppVariablesTest&)> act;
    // What a second object then loads.
    std::function<void(CAppVariables&)> stored;
  };
  const auto number = [](CAppVariables& v, const char16_t* name) {
    SAppVariable* found = nullptr;
    EXPECT_TRUE(v.Find(name, found)) << plat::ToUtf8(name);
    return found ? found->nNumber : -1;
  };
  const std::vector<Case> cases = {
      {"loaded sorted by name, case apart",
       [](CAppVariables& v, AppVariablesTest& t) {
         EXPECT_EQ(t.Names(v), (std::vector<std::u16string>{u"amount", u"banner", u"count", u"Count", u"title"}));
         SAppVariable* lower = nullptr;
         SAppVariable* upper = nullptr;
         ASSERT_TRUE(v.Find(u"count", lower));
         ASSERT_TRUE(v.Find(u"Count", upper));
         EXPECT_NE(lower, upper);
         EXPECT_EQ(lower->nNumber, 41);
         EXPECT_EQ(lower->strUser, CString(u"ann"));
         EXPECT_FALSE(v.Find(u"COUNT", lower));
       },
       nullptr},
      {"a running number read twice",
       [](CAppVariables& v, AppVariablesTest&) {
         __int64 first = 0, second = 0;
         EXPECT_TRUE(v.GetNumValue(u"count", first, false));
         EXPECT_TRUE(v.GetNumValue(u"count", second, false));
         EXPECT_EQ(first, 41);
         EXPECT_EQ(second, 46);
       },
       [&](CAppVariables& v) {
         EXPECT_EQ(number(v, u"count"), 51);
         EXPECT_EQ(number(v, u"Count"), 7) << "the other variable";
       }},
      {"a running number read as text",
       [](CAppVariables& v, AppVariablesTest&) {
         CString text;
         EXPECT_TRUE(v.GetStringValue(u"Count", text));
         EXPECT_EQ(text, CString(u"7"));
       },
       [&](CAppVariables& v) { EXPECT_EQ(number(v, u"Count"), 8); }},
      {"a running number read without counting",
       [](CAppVariables& v, AppVariablesTest& t) {
         const std::vector<BYTE> before = t.ReadStored();
         __int64 value = 0;
         for (int i = 0; i < 3; ++i) {
           EXPECT_TRUE(v.GetNumValue(u"count", value, true));
           EXPECT_EQ(value, 41);
         }
         EXPECT_EQ(t.ReadStored(), before) << "nothing stored";
       },
       [&](CAppVariables& v) { EXPECT_EQ(number(v, u"count"), 41); }},
      {"texts into a number variable",
       [](CAppVariables& v, AppVariablesTest&) {
         __int64 value = -1;
         EXPECT_TRUE(v.SetStringValue(u"amount", u"42"));
         EXPECT_TRUE(v.GetNumValue(u"amount", value, false));
         EXPECT_EQ(value, 42);
         EXPECT_TRUE(v.SetStringValue(u"amount", u"abc"));
         EXPECT_TRUE(v.GetNumValue(u"amount", value, false));
         EXPECT_EQ(value, 0);
         EXPECT_TRUE(v.SetStringValue(u"banner", u"42"));
       },
       [&](CAppVariables& v) {
         EXPECT_EQ(number(v, u"amount"), 0);
         CString text;
         EXPECT_TRUE(v.GetStringValue(u"banner", text));
         EXPECT_EQ(text, CString(u"42"));
       }},
      {"a number set on a text variable",
       [](CAppVariables& v, AppVariablesTest& t) {
         const std::vector<BYTE> before = t.ReadStored();
         EXPECT_FALSE(v.SetNumValue(u"title", 5));
         EXPECT_FALSE(v.SetNumValue(u"missing", 5));
         __int64 value = -1;
         EXPECT_FALSE(v.GetNumValue(u"missing", value, false));
         EXPECT_EQ(value, 0);
         EXPECT_TRUE(v.SetNumValue(u"amount", 9));
         CString text;
         EXPECT_TRUE(v.GetStringValue(u"title", text));
         EXPECT_EQ(text, CString(u"Summer"));
         EXPECT_NE(t.ReadStored(), before) << "only the number variable's change is stored";
       },
       [&](CAppVariables& v) {
         EXPECT_EQ(number(v, u"title"), 0);
         EXPECT_EQ(number(v, u"amount"), 9);
       }},
      // The counter moves on in memory, so a second read in the run gets
      // the next number; the failed store is an error of the log.
      {"a running number whose store fails",
       [](CAppVariables& v, AppVariablesTest& t) {
         Store().Close();
         __int64 first = 0, second = 0;
         EXPECT_TRUE(v.GetNumValue(u"count", first, false));
         EXPECT_TRUE(v.GetNumValue(u"count", second, false));
         EXPECT_EQ(first, 41);
         EXPECT_EQ(second, 46);
         EXPECT_NE(t.Log().find("the counter of count moved on in this run only"), std::string::npos) << t.Log();
         ASSERT_TRUE(Store().Open(t.dir_.Win(u"settings.vxs").c_str(), false, u"settings", false));
       },
       [&](CAppVariables& v) { EXPECT_EQ(number(v, u"count"), 41) << "the stored value as it was"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStored(AppVariablesTestsBytes(stored));
    CAppVariables variables;
    variables.Load();
    c.act(variables, *this);
    if (HasFatalFailure()) return;
    if (!c.stored) continue;
    CAppVariables reloaded;
    reloaded.Load();
    c.stored(reloaded);
  }
}

TEST_F(AppVariablesTest, ThreadsReadingOneCounterGetConsecutiveNumbers) {
  constexpr int kThreads = 8, kReads = 1000;
  constexpr long long kStart = 100, kStep = 3;
  WriteStored(AppVariablesTestsBytes({{1, kAuto, u"n", u"", kStart, kStep, u""}}));
  CAppVariables variables;
  variables.Load();
  std::vector<std::vector<__int64>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kReads; ++i) {
        __int64 value = 0;
        if (variables.GetNumValue(u"n", value, false)) got[size_t(t)].push_back(value);
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<__int64> all;
  for (const auto& values : got) all.insert(all.end(), values.begin(), values.end());
  ASSERT_EQ(all.size(), size_t(kThreads * kReads));
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], kStart + kStep * static_cast<long long>(i)) << i;
  CAppVariables reloaded;
  reloaded.Load();
  SAppVariable* n = nullptr;
  ASSERT_TRUE(reloaded.Find(u"n", n));
  EXPECT_EQ(n->nNumber, all.back() + kStep);
}

// The user's variables and counters are not lost with a value that cannot
// be read, cut short or written by a newer program with longer records: the
// bytes stay under their own key.
TEST_F(AppVariablesTest, AStoredListCutShortIsKeptAsideBeforeTheEmptyListReplacesIt) {
  const std::vector<BYTE> whole = AppVariablesTestsBytes(
      {{1, kAuto, u"invoice", u"", 1200, 1, u""}, {0, 0, u"studio", u"North Light", 0, 1, u""}});
  std::vector<BYTE> newer = AppVariablesTestsBytes({{1, kAuto, u"invoice", u"", 1200, 1, u""}});
  newer[6] = 2;  // the record's version word
  newer.insert(newer.end(), 8, BYTE{0});  // a field this program does not know
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {{"cut short", std::vector<BYTE>(whole.begin(), whole.end() - 9)}, {"a newer record", newer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStored(c.bytes);
    CAppVariables variables;
    variables.Load();
    EXPECT_TRUE(variables.Variables().empty());
    EXPECT_EQ(ReadStored(CAppVariables::kDamagedKey), c.bytes);
    EXPECT_EQ(ReadStored(), AppVariablesTestsBytes({})) << "the empty list is stored";
  }
  const std::string log = Log();
  EXPECT_NE(log.find("the stored value app.variables cannot be read; its bytes are kept under app.variables.damaged"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" E>"), std::string::npos) << "the error itself is logged";
  CAppVariables variables;
  // A missing value is no damage: nothing is kept or written.
  ASSERT_TRUE(Store().Delete(CAppVariables::kStoreKey));
  ASSERT_TRUE(Store().Delete(CAppVariables::kDamagedKey));
  variables.Load();
  EXPECT_TRUE(ReadStored().empty());
  EXPECT_TRUE(ReadStored(CAppVariables::kDamagedKey).empty());
}
