/*
 * Checks the profile functions of CWinApp, which keep settings in an INI file, and with them the
 * recent-file list, AfxGetApp and the choice of help system. The profile fixture points
 * XDG_CONFIG_HOME at a temporary folder. Many tests write through one CWinApp and then read
 * through another or from the raw file, so a value held only in memory would not pass. Objects
 * that share a file must see each other's writes and lose none, and a write that fails must leave
 * the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/FileFaults.h"
#include "testsupport/ScopedEnv.h"
#include "win32/RecentFileList.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"
#include "win32/WinError.h"

using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

// Each test's profile lies in its own folder, named through XDG_CONFIG_HOME
// as the program finds it.
class WinAppProfile : public pathtest::TempFolderTest {
 protected:
  // The base class has to run first, because P() names the folder it sets up. TearDown goes the
  // other way round and drops the environment setting before the base class takes its folder down.
  void SetUp() override {
    pathtest::TempFolderTest::SetUp();
    xdg_.emplace("XDG_CONFIG_HOME", P().c_str());
  }
  void TearDown() override {
    xdg_.reset();
    pathtest::TempFolderTest::TearDown();
  }
  std::string Ini() const { return P("orvida/orvida5.ini"); }

  std::optional<testsupport::ScopedEnv> xdg_;
};

// The recent-file list's places in order.
std::vector<std::u16string> RecentFileNames(CRecentFileList& list) {
  // Unused places are included as empty strings, so the result has GetSize() elements and shows
  // gaps as well as names.
  std::vector<std::u16string> names;
  for (int i = 0; i < list.GetSize(); ++i) names.emplace_back(list[i].GetString());
  return names;
}

// Starts with a bogus pointer and a count of 99, so a failed call must itself reset them to null
// and 0 to pass the checks.
std::vector<BYTE> ReadBinary(CWinApp& app, LPCTSTR section, LPCTSTR entry, BOOL& ok) {
  LPBYTE data = reinterpret_cast<LPBYTE>(1);
  UINT bytes = 99;
  ok = app.GetProfileBinary(section, entry, &data, &bytes);
  // The caller owns the returned array and must free it with delete[], which the unique_ptr does
  // on return, after the bytes have been copied into the vector.
  std::unique_ptr<BYTE[]> owned(data);
  if (!ok) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    return {};
  }
  return std::vector<BYTE>(data, data + bytes);
}

TEST_F(WinAppProfile, ValuesWrittenAreReadBackByASecondObjectFromTheFile) {
  // Texts that a line-based file could easily damage: outer blanks, line breaks and tabs, comment
  // signs, brackets and equals signs, a character outside the 16-bit range, and a literal
  // backslash followed by n that must not come back as a line break.
  const std::vector<std::u16string> texts = {
      u"C:\\Users\\ann\\Display.icc", u"Fenêtre Größe", u"色の管理", u"\U0001F4F7 camera", u"",
      u"  padded both ends  ", u"two\nlines\tand tab", u"a;b,c # not a comment", u"key=value [x]", u"\\n stays"};
  const std::vector<int> numbers = {0, 1, -1, INT_MAX, INT_MIN, 2026};
  std::vector<BYTE> all(256);
  // Each byte value once, so that a wrong letter for any half byte would show.
  for (int i = 0; i < 256; ++i) all[i] = BYTE(i);
  {
    CWinApp writer;
    for (size_t i = 0; i < texts.size(); ++i)
      ASSERT_TRUE(writer.WriteProfileString(u"Strings", (u"s" + std::u16string(1, u'a' + i)).c_str(), texts[i].c_str()));
    for (size_t i = 0; i < numbers.size(); ++i)
      ASSERT_TRUE(writer.WriteProfileInt(u"Numbers", (u"n" + std::u16string(1, u'a' + i)).c_str(), numbers[i]));
    ASSERT_TRUE(writer.WriteProfileBinary(u"Binary", u"All", all.data(), UINT(all.size())));
    ASSERT_TRUE(writer.WriteProfileString(u"ColorManagement", u"Display", u"/usr/share/color/icc/display.icc"));
  }
  ASSERT_TRUE(fs::is_regular_file(Ini()));
  // The folder made for the profile is open to its owner only, mode 0700.
  EXPECT_EQ(fs::status(P("orvida")).permissions() & fs::perms::all, fs::perms::owner_all);

  // The writer is gone by now, so reader can know the values only from the file.
  CWinApp reader;
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(reader.GetProfileString(u"Strings", (u"s" + std::u16string(1, u'a' + i)).c_str(), u"missing"),
              CString(texts[i]))
        << i;
  // GetProfileInt returns an unsigned number, so the negative values are compared after
  // conversion: -1 is expected as 0xFFFFFFFF.
  for (size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(reader.GetProfileInt(u"Numbers", (u"n" + std::u16string(1, u'a' + i)).c_str(), 77), UINT(numbers[i]))
        << i;
  BOOL ok = FALSE;
  EXPECT_EQ(ReadBinary(reader, u"Binary", u"All", ok), all);
  EXPECT_TRUE(ok);
  EXPECT_EQ(reader.GetProfileString(u"ColorManagement", u"Display"), CString(u"/usr/share/color/icc/display.icc"));
}

TEST_F(WinAppProfile, TheFileIsAPlainIniWithBinaryValuesInTheLetterForm) {
  CWinApp app;
  // Each byte becomes two letters from A to P, low half first: 0x12 gives C for 2 and B for 1,
  // 0xAB gives L for 11 and K for 10, 0x00 gives AA and 0xFF gives PP.
  BYTE bytes[] = {0x12, 0xAB, 0x00, 0xFF};
  ASSERT_TRUE(app.WriteProfileBinary(u"Window", u"Placement", bytes, 4));
  ASSERT_TRUE(app.WriteProfileInt(u"Settings", u"ResManager", -3));
  ASSERT_TRUE(app.WriteProfileString(u"Settings", u"SettingsDBFileName", u"D:\\db\\settings.db"));
  const std::string text = ReadText(Ini());
  EXPECT_NE(text.find("[Window]\nPlacement=CBLKAAPP\n"), std::string::npos) << text;
  // Four backslashes in this literal are two in the file: a backslash in a value is stored
  // doubled.
  EXPECT_NE(text.find("[Settings]\nResManager=-3\nSettingsDBFileName=D:\\\\db\\\\settings.db\n"), std::string::npos)
      << text;
}

TEST_F(WinAppProfile, AHandWrittenFileIsReadAndItsCommentsSurviveAWrite) {
  fs::create_directories(P("orvida"));
  WriteText(Ini(),
            "# chosen by hand\n[colormanagement]\n# the calibrated one\nDISPLAY = /home/ann/.color/icc/a.icc\n"
            "[Paths]\nhand=C:\\home\\ann\\a.icc\nescaped=C:\\\\home\\\\ann\n"
            "[Numbers]\nspaced=   42\nsigned=+5\nneg=-7\ntrailing=12px\nword=abc\nempty=\nblank=   \n"
            "[Binary]\nodd=ABC\nwide=AQ\nlower=ab\nnone=\n");
  CWinApp app;
  // Found without regard to case, as Windows finds INI entries.
  EXPECT_EQ(app.GetProfileString(u"ColorManagement", u"Display"), CString(u"/home/ann/.color/icc/a.icc"));
  struct IntCase {
    const char16_t* entry;
    UINT expected;
  };
  // Leading blanks and a sign are accepted and reading stops at the first character that is not a
  // digit, so 12px gives 12 and abc gives 0. The default of 9 is returned only where the entry is
  // absent or has nothing but blanks.
  for (const IntCase& c : {IntCase{u"spaced", 42}, IntCase{u"signed", 5}, IntCase{u"neg", UINT(-7)},
                           IntCase{u"trailing", 12}, IntCase{u"word", 0}, IntCase{u"empty", 9},
                           IntCase{u"blank", 9}, IntCase{u"missing", 9}})
    EXPECT_EQ(app.GetProfileInt(u"numbers", c.entry, 9), c.expected) << U8(c.entry);
  // Each of these is refused: an odd number of letters, a letter beyond P, lower-case letters, no
  // letters at all, and an absent entry.
  for (const char16_t* entry : {u"odd", u"wide", u"lower", u"none", u"missing"}) {
    BOOL ok = TRUE;
    ReadBinary(app, u"Binary", entry, ok);
    EXPECT_FALSE(ok) << U8(entry);
  }
  // A single backslash before h or a starts no escape and is kept, while a doubled one is read as
  // one, so paths typed by hand work in either form.
  EXPECT_EQ(app.GetProfileString(u"Paths", u"hand"), CString(u"C:\\home\\ann\\a.icc"));
  EXPECT_EQ(app.GetProfileString(u"Paths", u"escaped"), CString(u"C:\\home\\ann"));
  EXPECT_EQ(app.GetProfileString(u"Nowhere", u"Display", u"fallback"), CString(u"fallback"));
  EXPECT_EQ(app.GetProfileString(u"Nowhere", u"Display"), CString());

  // A write keeps the stored spelling and the comments.
  ASSERT_TRUE(app.WriteProfileString(u"ColorManagement", u"Display", u"/tmp/b.icc"));
  const std::string text = ReadText(Ini());
  EXPECT_TRUE(text.starts_with("# chosen by hand\n")) << text;
  // The rewritten line loses the blanks around its equals sign but keeps its name as typed, and
  // the comment above it stays in place.
  EXPECT_NE(text.find("[colormanagement]\n# the calibrated one\nDISPLAY=/tmp/b.icc\n"), std::string::npos) << text;
  // A second header in the caller's spelling would mean that the write had not found the existing
  // section.
  EXPECT_EQ(text.find("[ColorManagement]"), std::string::npos) << text;
}

TEST_F(WinAppProfile, TwoLiveObjectsSeeEachOthersWritesAndLoseNone) {
  CWinApp first;
  CWinApp second;
  // This read comes before the file exists. The read after first's write must not be answered from
  // that earlier state.
  EXPECT_EQ(second.GetProfileString(u"S", u"a", u"none"), CString(u"none"));
  ASSERT_TRUE(first.WriteProfileString(u"S", u"a", u"1"));
  EXPECT_EQ(second.GetProfileString(u"S", u"a"), CString(u"1"));
  // The objects take turns, so each write follows a change made by the other. Writing back stale
  // contents would drop the other's entry.
  ASSERT_TRUE(second.WriteProfileString(u"S", u"b", u"2"));
  ASSERT_TRUE(first.WriteProfileString(u"S", u"c", u"3"));
  for (CWinApp* app : {&first, &second}) {
    EXPECT_EQ(app->GetProfileString(u"S", u"a"), CString(u"1"));
    EXPECT_EQ(app->GetProfileString(u"S", u"b"), CString(u"2"));
    EXPECT_EQ(app->GetProfileString(u"S", u"c"), CString(u"3"));
  }
  // A change made to the file by someone else is seen too.
  WriteText(Ini(), "[S]\na=edited\n");
  EXPECT_EQ(first.GetProfileString(u"S", u"a"), CString(u"edited"));
  // The file was replaced as a whole, so b, which both objects had read before, must be forgotten
  // and the default returned.
  EXPECT_EQ(first.GetProfileString(u"S", u"b", u"gone"), CString(u"gone"));
}

TEST_F(WinAppProfile, NullValueRemovesTheEntryAndNullEntryTheSection) {
  CWinApp app;
  ASSERT_TRUE(app.WriteProfileString(u"A", u"x", u"1"));
  ASSERT_TRUE(app.WriteProfileString(u"A", u"y", u"2"));
  ASSERT_TRUE(app.WriteProfileString(u"B", u"z", u"3"));
  // Names are matched without regard to case when removing too: a and X take out x of section A
  // and leave y alone.
  ASSERT_TRUE(app.WriteProfileString(u"a", u"X", nullptr));
  EXPECT_EQ(app.GetProfileString(u"A", u"x", u"gone"), CString(u"gone"));
  EXPECT_EQ(app.GetProfileString(u"A", u"y"), CString(u"2"));
  ASSERT_TRUE(app.WriteProfileString(u"b", nullptr, nullptr));
  EXPECT_EQ(app.GetProfileString(u"B", u"z", u"gone"), CString(u"gone"));
  // Removing what is not there succeeds, as it does on Windows.
  EXPECT_TRUE(app.WriteProfileString(u"Missing", u"x", nullptr));
  EXPECT_TRUE(app.WriteProfileString(u"Missing", nullptr, nullptr));
  CWinApp again;
  EXPECT_EQ(again.GetProfileString(u"A", u"y"), CString(u"2"));
  EXPECT_EQ(again.GetProfileString(u"B", u"z", u"gone"), CString(u"gone"));
}

TEST_F(WinAppProfile, NamesTheFileCannotHoldAreRefused) {
  CWinApp app;
  ASSERT_TRUE(app.WriteProfileString(u"Kept", u"k", u"v"));
  // Taken after a valid write, so that there is a file whose bytes can be compared once all
  // refusals are done.
  const std::string before = ReadText(Ini());
  struct NameCase {
    const char16_t* section;
    const char16_t* entry;
  };
  // Brackets, equals signs, line breaks and outer blanks in a name could make its line read back
  // as something else. A missing or empty section and an empty entry name are refused as well.
  for (const NameCase& c : {NameCase{nullptr, u"k"}, NameCase{u"", u"k"}, NameCase{u"a]b", u"k"},
                            NameCase{u"a[b", u"k"}, NameCase{u"line\nbreak", u"k"}, NameCase{u"S", u""},
                            NameCase{u"S", u"a=b"}, NameCase{u"S", u" lead"}, NameCase{u"S", u"trail "},
                            NameCase{u"S", u"loc[de]"}, NameCase{u"S", u"a\nb"}}) {
    ::SetLastError(0);
    EXPECT_FALSE(app.WriteProfileString(c.section, c.entry, u"v")) << U8(c.section) << "/" << U8(c.entry);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(app.WriteProfileInt(c.section, c.entry, 1));
  }
  BYTE b = 1;
  EXPECT_FALSE(app.WriteProfileBinary(u"S", u"k", nullptr, 1));
  // A null entry is an error for binary data, whereas WriteProfileString takes it as the request
  // to remove a section.
  EXPECT_FALSE(app.WriteProfileBinary(u"S", nullptr, &b, 1));
  EXPECT_EQ(ReadText(Ini()), before);
}

TEST_F(WinAppProfile, AFailedWriteLeavesTheFileWholeAndTheOldValueRead) {
  CWinApp app;
  const std::u16string big(2000, u'x');
  ASSERT_TRUE(app.WriteProfileString(u"S", u"big", big.c_str()));
  const std::string before = ReadText(Ini());
  {
    // The value of 2001 characters cannot fit into 1024 bytes, so the write is bound to fail. If
    // the file were overwritten in place, it would be cut short by then, and the comparison after
    // the block would show it.
    testsupport::ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(app.WriteProfileString(u"S", u"big", (big + u"y").c_str()));
  }
  EXPECT_EQ(ReadText(Ini()), before);
  EXPECT_EQ(List("orvida"), std::vector<std::string>{"orvida5.ini"});  // no temporary file left
  // The object must answer with the value in the file, not with the longer one it failed to store.
  EXPECT_EQ(app.GetProfileString(u"S", u"big"), CString(big));
}

TEST_F(WinAppProfile, AProfileDeeperThanTheOldPathLimitIsWrittenAndReadBack) {
  const testsupport::TestFolder::DeepFolder deep = folder_->MakeDeepFolder(1000);
  const std::u16string ini = W(deep.win + u"\\orvida5.ini");
  CWinApp app;
  app.SetProfilePathForTesting(ini.c_str());
  ASSERT_TRUE(app.WriteProfileString(u"S", u"k", u"first")) << GetLastError();
  // The first write creates the file and this one replaces it, so both ways are tried at this
  // depth.
  ASSERT_TRUE(app.WriteProfileString(u"S", u"k", u"second")) << GetLastError();
  EXPECT_EQ(List(deep.posix), std::vector<std::string>{"orvida5.ini"});  // no temporary file left
  CWinApp fresh;
  fresh.SetProfilePathForTesting(ini.c_str());
  EXPECT_EQ(fresh.GetProfileString(u"S", u"k"), CString(u"second"));
}

TEST_F(WinAppProfile, AFileThatCannotBeReadIsLeftAlone) {
  fs::create_directories(P("orvida"));
  struct Case {
    const char* name;
    std::string content;
    fs::perms perms;
    DWORD error;
  };
  // The first two contents are malformed: an entry before any section header, and a line without
  // an equals sign. The third is well formed, but its file grants no read permission.
  for (const Case& c : {Case{"no section", "Display=/a.icc\n", fs::perms::owner_read | fs::perms::owner_write,
                             ERROR_INVALID_DATA},
                        Case{"no equals sign", "[S]\njust a line\n", fs::perms::owner_read | fs::perms::owner_write,
                             ERROR_INVALID_DATA},
                        Case{"no read permission", "[S]\na=1\n", fs::perms::owner_write, ERROR_ACCESS_DENIED}}) {
    WriteText(Ini(), c.content);
    fs::permissions(Ini(), c.perms);
    testsupport::ScopedPermissionChecks asAnyUser;
    CWinApp app;
    EXPECT_EQ(app.GetProfileString(u"S", u"a", u"default"), CString(u"default")) << c.name;
    ::SetLastError(0);
    // The old contents could not be read, so a write would have to discard them. It is refused
    // instead, with an error that tells bad contents from denied access.
    EXPECT_FALSE(app.WriteProfileString(u"S", u"a", u"2")) << c.name;
    EXPECT_EQ(::GetLastError(), c.error) << c.name;
    // Read access has to come back before the test itself can compare the contents.
    fs::permissions(Ini(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(Ini()), c.content) << c.name;
  }
}

TEST_F(WinAppProfile, TheLocationFollowsTheXdgRule) {
  struct Case {
    const char* xdg;  // null: unset
    std::string expected;
  };
  // Unset, relative and empty values are all treated alike: the profile then goes to .config below
  // HOME.
  for (const Case& c : {Case{nullptr, P("home/.config/orvida/orvida5.ini")},
                        Case{"relative/dir", P("home/.config/orvida/orvida5.ini")},
                        Case{"", P("home/.config/orvida/orvida5.ini")}}) {
    testsupport::ScopedEnv home("HOME", P("home").c_str());
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    CWinApp app;
    ASSERT_TRUE(app.WriteProfileInt(u"S", u"n", 5)) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_TRUE(fs::is_regular_file(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    // Without this, a file left by one case would satisfy the check of the next, as all three
    // expect the same path.
    fs::remove_all(P("home"));
  }
}

// The converter and pack-and-go name the main program's profile and share
// its file; the crash-report helper's name is a file of its own beside it.
TEST_F(WinAppProfile, TheProfileNameChoosesTheFileBesideTheMainProgramsOne) {
  {
    CWinApp main;
    ASSERT_TRUE(main.WriteProfileString(u"Settings", u"SettingsDBFileName", u"C:\\db\\orvida5.pts"));
  }
  struct Case {
    const char16_t* name;
    const char* file;  // null: the file stays the one before
  };
  // The file name is the profile name in lower case without its backslash, so Orvida\5 gives
  // orvida5.ini. For the last two rows the name is still recorded in m_pszProfileName, but the
  // file does not change.
  for (const Case& c : {Case{u"Orvida\\5", "orvida/orvida5.ini"}, Case{u"VXDebug\\5", "orvida/vxdebug5.ini"},
                        Case{u"\\..\\", nullptr}, Case{u"", nullptr}}) {
    SCOPED_TRACE(U8(c.name));
    CWinApp app;
    app.SetRegistryKey(u"Quelltar");
    EXPECT_EQ(CString(app.m_pszRegistryKey), CString(u"Quelltar"));
    app.SetProfileName(c.name);
    EXPECT_EQ(CString(app.m_pszProfileName), CString(c.name));
    ASSERT_TRUE(app.WriteProfileInt(u"Probe", u"written", 1));
    const std::string file = P(c.file ? c.file : "orvida/orvida5.ini");
    EXPECT_NE(ReadText(file).find("[Probe]\nwritten=1"), std::string::npos) << file;
    // Only the main program's name reads what the main program wrote.
    const bool shared = file == Ini();
    EXPECT_EQ(app.GetProfileString(u"Settings", u"SettingsDBFileName", u"none"),
              CString(shared ? u"C:\\db\\orvida5.pts" : u"none"));
    // Three of the cases write to the same file, so the section is taken out again to keep the
    // next check from finding an old entry.
    ASSERT_TRUE(app.WriteProfileString(u"Probe", nullptr, nullptr));
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(P("orvida"))) files.push_back(entry.path().filename().string());
  // A directory iterator returns entries in no fixed order. The exact comparison below also shows
  // that no further file was made.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"orvida5.ini", "vxdebug5.ini"}));
}

// Help goes to HtmlHelp once enabled, and the help file's path is the
// object's own copy.
TEST(WinAppObject, HtmlHelpIsChosenAndTheHelpPathKept) {
  CWinApp app;
  EXPECT_EQ(app.m_eHelpType, CWinApp::afxWinHelp);
  app.EnableHtmlHelp();
  EXPECT_EQ(app.m_eHelpType, CWinApp::afxHTMLHelp);
  std::u16string path = u"C:\\opt\\orvida\\orvida.chm";
  app.SetHelpFilePath(path.c_str());
  // Overwrites the caller's buffer at its old length, so an object that had kept only the pointer
  // would now read a row of x.
  path.assign(path.size(), u'x');
  EXPECT_EQ(CString(app.m_pszHelpFilePath), CString(u"C:\\opt\\orvida\\orvida.chm"));
}

TEST(WinAppObject, AfxGetAppIsTheFirstObjectAlive) {
  // Holds only while no other CWinApp is alive in the process, so a global application object in
  // this test program would break the test.
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    auto first = std::make_unique<CWinApp>();
    EXPECT_EQ(AfxGetApp(), first.get());
    CWinApp second;
    EXPECT_EQ(AfxGetApp(), first.get());
    // second is still alive here but does not move up: once the first object is gone, AfxGetApp
    // returns null.
    first.reset();
    EXPECT_EQ(AfxGetApp(), nullptr);
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

// Readers on several threads, and a reader of the raw file, while writers
// change the profile: every value read is one that was written, and the file
// is whole at every moment.
class WinAppProfileThreads : public pathtest::TempFolderTest {};

TEST_F(WinAppProfileThreads, ReadersAndWritersOnManyThreadsLoseNothing) {
  CWinApp app;
  app.SetProfilePathForTesting(W(u"profile.ini").c_str());
  ASSERT_TRUE(app.WriteProfileString(u"Grow", u"start", u"0"));
  // Written after Grow and not touched again, so a whole file ends with this section. rawReader
  // counts any other ending as a torn file.
  ASSERT_TRUE(app.WriteProfileString(u"Tail", u"end", u"1"));
  constexpr int kWriters = 3, kWrites = 40;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, wrongValues{0};
  std::thread rawReader([&] {
    while (!done) {
      const std::string text = ReadText(P("profile.ini"));
      if (!text.ends_with("[Tail]\nend=1\n")) ++torn;
    }
  });
  std::thread profileReader([&] {
    while (!done) {
      const CString v = app.GetProfileString(u"Grow", u"w0_0", u"none");
      // w0_0 is written once, with the value 0, so a read may find it absent or 0 and nothing
      // else.
      if (v != CString(u"none") && v != CString(u"0")) ++wrongValues;
    }
  });
  std::vector<std::thread> writers;
  // No key is used twice, so all 3 * 40 = 120 entries must be there at the end. A writer that
  // started from stale contents would wipe out an entry of another thread.
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&app, w] {
      for (int i = 0; i < kWrites; ++i) {
        const std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
        EXPECT_TRUE(app.WriteProfileInt(u"Grow", std::u16string(key.begin(), key.end()).c_str(), i));
      }
    });
  // The writers are joined before done is set, which keeps both readers busy for as long as
  // anything is written. The readers stop only on done, so joining them first would never return.
  for (std::thread& t : writers) t.join();
  done = true;
  rawReader.join();
  profileReader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(wrongValues, 0);
  // A new object has to take the entries from the file, and the default of -1 cannot be mistaken
  // for any i.
  CWinApp fresh;
  fresh.SetProfilePathForTesting(W(u"profile.ini").c_str());
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kWrites; ++i) {
      const std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
      EXPECT_EQ(fresh.GetProfileInt(u"Grow", std::u16string(key.begin(), key.end()).c_str(), -1), UINT(i)) << key;
    }
}

}  // namespace

// The recent-file list: the standard profile settings read it from "Recent
// File List" (File1 ...), adding moves a path listed in any case to the top
// and pushes the oldest off a full list, removing moves the later ones up,
// and the exit writes the used places back, the unused ones left out.
TEST_F(WinAppProfile, RecentFileListTheStandardSettingsReadTheListWithItsGapsAndTheExitWritesItBack) {
  {
    CWinApp writer;
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File1", u"C:\\db\\one.rkd5"));
    // File2 is left out to make a gap, and File9 lies beyond the 8 places loaded below.
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File3", u"C:\\db\\three.rkd5"));
    ASSERT_TRUE(writer.WriteProfileString(u"Recent File List", u"File9", u"C:\\db\\beyond.rkd5"));
  }
  CWinApp app;
  // The list does not exist until LoadStdProfileSettings creates it.
  EXPECT_EQ(app.m_pRecentFileList, nullptr);
  app.LoadStdProfileSettings(8);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  CRecentFileList& list = *app.m_pRecentFileList;
  EXPECT_EQ(RecentFileNames(list), (std::vector<std::u16string>{u"C:\\db\\one.rkd5", u"", u"C:\\db\\three.rkd5", u"", u"", u"",
                                                      u"", u""}));
  // Indexes start at 0, so this closes the gap at File2 and three moves up to index 1. Add then
  // puts new on top, which gives new, one, three.
  list.Remove(1);
  list.Add(u"C:\\db\\new.rkd5");
  app.ExitInstance();

  CWinApp reader;
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File1"), CString(u"C:\\db\\new.rkd5"));
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File2"), CString(u"C:\\db\\one.rkd5"));
  EXPECT_EQ(reader.GetProfileString(u"Recent File List", u"File3"), CString(u"C:\\db\\three.rkd5"));
  // File9 was in the profile before and must be gone now, so the exit also clears entries that the
  // list never loaded.
  for (const char16_t* entry : {u"File4", u"File8", u"File9"})
    EXPECT_EQ(reader.GetProfileString(u"Recent File List", entry, u"none"), CString(u"none")) << plat::ToUtf8(entry);
}

TEST_F(WinAppProfile, RecentFileListAddingAndRemovingKeepTheNewestFirst) {
  CWinApp app;
  struct Step {
    const char* what;
    const char16_t* add;  // null: remove the index
    int remove;
    std::vector<std::u16string> expected;
  };
  // The steps build on one another on a single list of 3 places. Adding a listed path again takes
  // over the new spelling and counts as recent use, so d pushes out b, although a was added before
  // b.
  const std::vector<Step> steps = {
      {"first", u"C:\\a.rkd5", 0, {u"C:\\a.rkd5", u"", u""}},
      {"second on top", u"C:\\b.rkd5", 0, {u"C:\\b.rkd5", u"C:\\a.rkd5", u""}},
      {"listed in another case moves up", u"c:\\A.RKD5", 0, {u"c:\\A.RKD5", u"C:\\b.rkd5", u""}},
      {"empty is not added", u"", 0, {u"c:\\A.RKD5", u"C:\\b.rkd5", u""}},
      {"third fills", u"C:\\c.rkd5", 0, {u"C:\\c.rkd5", u"c:\\A.RKD5", u"C:\\b.rkd5"}},
      {"the oldest falls off", u"C:\\d.rkd5", 0, {u"C:\\d.rkd5", u"C:\\c.rkd5", u"c:\\A.RKD5"}},
      {"the last listed moves up", u"C:\\a.rkd5", 0, {u"C:\\a.rkd5", u"C:\\d.rkd5", u"C:\\c.rkd5"}},
      {"remove the middle", nullptr, 1, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
      {"remove outside", nullptr, 3, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
      {"remove before the start", nullptr, -1, {u"C:\\a.rkd5", u"C:\\c.rkd5", u""}},
  };
  CRecentFileList list(0, u"Recent File List", u"File%d", 3);
  // A step with a path adds it and ignores the index; the indexes 3 and -1 lie outside the list
  // and must change nothing.
  for (const Step& step : steps) {
    if (step.add)
      list.Add(step.add);
    else
      list.Remove(step.remove);
    EXPECT_EQ(RecentFileNames(list), step.expected) << step.what;
  }
}

namespace {

// Records which of the two help entry points a request reached.
class WinAppHelpProbe : public CWinApp {
 public:
  // Both overrides only note the call and its number, so heard shows which entry point was reached
  // and in what order.
  void WinHelp(DWORD_PTR dwData, UINT) override { heard.push_back("WinHelp " + std::to_string(dwData)); }
  void HtmlHelp(DWORD_PTR dwData, UINT) override { heard.push_back("HtmlHelp " + std::to_string(dwData)); }
  std::vector<std::string> heard;
};

}  // namespace

// A window's help request goes to the entry point of the help type chosen.
TEST(WinAppObject, HelpRequestsReachTheEntryPointOfTheHelpType) {
  WinAppHelpProbe app;
  // The object starts with afxWinHelp, so this request goes to WinHelp. The same call after
  // EnableHtmlHelp takes the other way, so the choice is made per request.
  app.WinHelpInternal(7);
  app.EnableHtmlHelp();
  app.WinHelpInternal(8);
  EXPECT_EQ(app.heard, (std::vector<std::string>{"WinHelp 7", "HtmlHelp 8"}));
}
