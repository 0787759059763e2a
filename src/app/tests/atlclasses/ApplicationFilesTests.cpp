// The Application object's file, folder and text utilities through
// late-bound calls, as scripts make them, on files the tests write: the
// path members on their awkward cases, tokens with escape pairs and empty
// tokens, colours, text files in UTF-8 and UTF-16 with and without mark
// (and a write that fails leaving the old text), the checksums against
// md5sum, sha1sum and gzip's CRC, folder listings in snapshot order, folder
// copies with a mask and a source too long to copy, and ZIP archives read
// back with unzip.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "testsupport/FileFaults.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

// The program with its log and its own Application object; one for the
// suite, each test in folders of its own.
class ApplicationFiles : public ::testing::Test {
 protected:
  // The library is registered before the Application object is made: an object made without it
  // fails late-bound calls with TYPE_E_LIBNOTREGISTERED, and nearly all calls here are late-bound.
  // The log is opened before that too, so it is there when the object is made.
  static void SetUpTestSuite() {
    s_folder = new testsupport::TestFolder;
    s_library = new apptest::RegisteredLibrary(*s_folder);
    s_app = new COrvidaApp;
    s_app->GetLog()->Open(s_folder->Win(u"orvida.log"), 10);
    s_app->CreateApplicationObjectForTesting();
  }
  // Goes backwards through the set-up: the object is released while its application still lives,
  // and the folder goes last because the log lies in it and the library was set up with it.
  static void TearDownTestSuite() {
    s_app->ReleaseApplicationObjectForTesting();
    delete s_app;
    delete s_library;
    delete s_folder;
  }
  // A fatal failure in SetUp keeps googletest from running the test body, so Early() is not
  // reached with a null object to dereference.
  void SetUp() override {
    ASSERT_TRUE(s_library->Registered());
    ASSERT_NE(Object(), nullptr);
  }

  static IDispatch* Object() { return s_app->GetApplicationObject(); }
  // The same object by its C++ type, for calls that hand over a null text directly and look at the
  // HRESULT the member itself returns.
  static CApplication& Early() { return *s_app->GetApplicationObject(); }
  // Flushes first, so that lines still held by the log reach the file before it is read. The log
  // is shared by the suite: a test that counts lines relies on no other test logging the same
  // text.
  static std::string Log() {
    s_app->GetLog()->Flush();
    return testsupport::LogFileAsUtf8(s_folder->Posix("orvida.log"));
  }
  // The call's result; the call must succeed.
  static _variant_t Run(const char16_t* member, std::vector<_variant_t> args) {
    _variant_t result;
    // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
    // call the test goes on with whatever the result holds.
    EXPECT_EQ(apptest::Call(Object(), member, std::move(args), &result), S_OK) << plat::ToUtf8(member);
    return result;
  }
  static std::string Text(const char16_t* member, std::vector<_variant_t> args) {
    return apptest::TextOf(Run(member, std::move(args)));
  }
  // Gives true only for a VT_BOOL holding VARIANT_TRUE. A result of another type reads as false
  // but is reported here, so an EXPECT_FALSE around the call cannot hide it.
  static bool Bool(const char16_t* member, std::vector<_variant_t> args) {
    const _variant_t result = Run(member, std::move(args));
    EXPECT_EQ(result.vt, VT_BOOL) << plat::ToUtf8(member);
    return result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE;
  }
  static _variant_t Win(const testsupport::TestFolder& folder, const std::string& relative = {}) {
    return _variant_t(CString(folder.Win(plat::FromUtf8(relative)).c_str()));
  }

  // These three live for the whole suite, while m_work is new for each test because googletest
  // builds a fixture object per test. Files of one test are therefore not seen by the next.
  static testsupport::TestFolder* s_folder;
  static apptest::RegisteredLibrary* s_library;
  static COrvidaApp* s_app;
  testsupport::TestFolder m_work;
};

testsupport::TestFolder* ApplicationFiles::s_folder = nullptr;
apptest::RegisteredLibrary* ApplicationFiles::s_library = nullptr;
COrvidaApp* ApplicationFiles::s_app = nullptr;

// The texts of an array of VARIANTs; "<empty>" for an empty result,
// "<type N>" for anything else.
std::vector<std::string> VariantTexts(const VARIANT& value) {
  // Keeps two outcomes apart: a VT_EMPTY result becomes the one text "<empty>", while an array
  // without elements becomes an empty list. The folder listing cases expect the first for a
  // missing folder and the second for a folder without files.
  if (value.vt == VT_EMPTY) return {"<empty>"};
  if (value.vt != (VT_ARRAY | VT_VARIANT) || value.parray == nullptr) return {"<type " + std::to_string(value.vt) + ">"};
  std::vector<std::string> texts;
  // The starting bounds 1 and -1 describe no elements, so the loop does not run if both bound
  // calls fail, and the check of the lower bound then reports it. A real empty array has the
  // bounds 0 and -1.
  LONG lower = 1, upper = -1;
  SafeArrayGetLBound(value.parray, 1, &lower);
  SafeArrayGetUBound(value.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG k = lower; k <= upper; ++k) {
    VARIANT element;
    SafeArrayGetElement(value.parray, &k, &element);
    texts.push_back(apptest::TextOf(element));
  }
  return texts;
}

std::string Lower(std::string text) {
  // The character is taken as unsigned because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

TEST_F(ApplicationFiles, PathMembersKeepTheirAwkwardCases) {
  struct Case {
    const char16_t* member;
    std::vector<_variant_t> args;
    const char* expected;
  };
  // AppendExtension cuts the whole path at its dot, even one in a folder name, so C:\a.b\file
  // loses "\file" as well. RemoveBackslash takes off a single backslash, and GetPath answers a
  // bare name with "\" and not with an empty text. HTMLColor reads red from the lowest byte:
  // 0x00332211 gives 11, 22, 33.
  const Case cases[] = {
      {u"AppendExtension", {_variant_t(u"C:\\a.b\\file"), _variant_t(u".txt")}, "C:\\a.txt"},
      {u"AppendExtension", {_variant_t(u"C:\\photos\\img.jpg"), _variant_t(u".xmp")}, "C:\\photos\\img.xmp"},
      {u"AppendBackslash", {_variant_t(u"")}, "\\"},
      {u"AppendBackslash", {_variant_t(u"C:\\photos")}, "C:\\photos\\"},
      {u"AppendBackslash", {_variant_t(u"C:\\photos\\")}, "C:\\photos\\"},
      {u"RemoveBackslash", {_variant_t(u"C:\\photos\\\\")}, "C:\\photos\\"},
      {u"RemoveBackslash", {_variant_t(u"C:\\photos")}, "C:\\photos"},
      {u"GetPath", {_variant_t(u"C:\\photos\\2020\\img.jpg")}, "C:\\photos\\2020\\"},
      {u"GetPath", {_variant_t(u"img.jpg")}, "\\"},
      {u"GetNameExt", {_variant_t(u"C:\\photos\\2020\\img.jpg")}, "img.jpg"},
      {u"GetNameExt", {_variant_t(u"img.jpg")}, "img.jpg"},
      {u"HTMLColor", {_variant_t(LONG(0x00332211))}, "#112233"},
      {u"HTMLColor", {_variant_t(LONG(0x00EFCDAB))}, "#abcdef"},
      {u"FormatFileSize", {_variant_t::Of(VT_UI8, 1ull)}, "1 Byte"},
      {u"FormatFileSize", {_variant_t::Of(VT_UI8, 500ull)}, "500 Bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.member, c.args), c.expected) << plat::ToUtf8(c.member);

  // The four parts of a name; an out argument left out is left alone.
  _variant_t drive, dir, name, ext(u"kept");
  // The extension argument is left off here. The parts join up to the full path again: "C:", then
  // "\photos\2020\" with both its backslashes, then "img.final", since the last dot starts the
  // extension.
  Run(u"SplitFileName", {_variant_t(u"C:\\photos\\2020\\img.final.jpg"), _variant_t::ByRef(VT_VARIANT, &drive),
                         _variant_t::ByRef(VT_VARIANT, &dir), _variant_t::ByRef(VT_VARIANT, &name)});
  EXPECT_EQ(apptest::TextOf(drive), "C:");
  EXPECT_EQ(apptest::TextOf(dir), "\\photos\\2020\\");
  EXPECT_EQ(apptest::TextOf(name), "img.final");
  EXPECT_EQ(apptest::TextOf(ext), "kept");
  // The variants still hold the parts of the first call, so the empty drive and folder expected
  // below show that the member overwrites them.
  Run(u"SplitFileName", {_variant_t(u"img.final.jpg"), _variant_t::ByRef(VT_VARIANT, &drive),
                         _variant_t::ByRef(VT_VARIANT, &dir), _variant_t::ByRef(VT_VARIANT, &name),
                         _variant_t::ByRef(VT_VARIANT, &ext)});
  EXPECT_EQ((std::vector<std::string>{apptest::TextOf(drive), apptest::TextOf(dir), apptest::TextOf(name),
                                      apptest::TextOf(ext)}),
            (std::vector<std::string>{"", "", "img.final", ".jpg"}))
      << "a bare name has no folder, whatever the current one is";

  // Colours split into their bytes, the lowest one red.
  BYTE red = 0, green = 0, blue = 0;
  // The out arguments are typed byte references here, not VARIANTs as in SplitFileName. With
  // 0x00332211 the low byte 0x11 must land in red and 0x33 in blue.
  Run(u"SplitRGB", {_variant_t(LONG(0x00332211)), _variant_t::ByRef(VT_UI1, &red), _variant_t::ByRef(VT_UI1, &green),
                    _variant_t::ByRef(VT_UI1, &blue)});
  EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0x11, 0x22, 0x33}));

  // GUIDs: 36 upper-case characters in groups 8-4-4-4-12, each call a new one.
  const std::string first = Text(u"GenerateGUID", {}), second = Text(u"GenerateGUID", {});
  ASSERT_EQ(first.size(), 36u) << first;
  for (size_t i = 0; i < first.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 put the dashes at 8, 8+1+4 = 13, 18 and 23; the last group fills
    // 24 to 35, which makes the 36 characters.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? first[i] == '-' : std::isxdigit(static_cast<unsigned char>(first[i])) && !std::islower(first[i]))
        << first;
  }
  EXPECT_NE(first, second);

  // A refused text is the refused-argument error.
  BSTR out = nullptr;
  // A null text is refused, unlike the empty text in the table above, which gives a single
  // backslash.
  EXPECT_EQ(Early().AppendBackslash(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(Early().AppendExtension(apptest::Bstr(u"a.b"), nullptr, &out), E_INVALIDARG);
}

TEST_F(ApplicationFiles, TokenizeKeepsEscapedDelimitersAndOnlyAskedForEmptyTokens) {
  struct Case {
    const char16_t* text;
    const char16_t* delimiter;
    const char16_t* escape;
    bool empty;
    std::vector<std::string> expected;
  };
  // Every character of the delimiter text separates, so ";," splits "a;b,c" into three. A doubled
  // escape character inside a pair stands for one. When no token is left the result is VT_EMPTY
  // and not an empty array, and an empty text gives that even if empty tokens are asked for.
  const Case cases[] = {
      {u"", u",", u"\"", true, {"<empty>"}},
      {u",,", u",", u"", false, {"<empty>"}},
      {u"a,,b", u",", u"", false, {"a", "b"}},
      {u"a,,b", u",", u"", true, {"a", "", "b"}},
      {u"\"x,y\",z", u",", u"\"", false, {"x,y", "z"}},
      {u"\"say \"\"hi\"\"\",z", u",", u"\"", false, {"say \"hi\"", "z"}},
      {u"a;b,c", u";,", u"", false, {"a", "b", "c"}},
      {u"'a;b';c", u";", u"'x", false, {"a;b", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<_variant_t> args = {_variant_t(c.text), _variant_t(c.delimiter), _variant_t(c.escape)};
    // The last argument is passed only when it is true, so the other cases also check that its
    // default drops empty tokens.
    if (c.empty) args.push_back(_variant_t(true));
    EXPECT_EQ(VariantTexts(Run(u"Tokenize", args)), c.expected) << plat::ToUtf8(c.text);
  }
}

TEST_F(ApplicationFiles, TextFilesComeBackInEveryEncodingAndAFailedWriteKeepsTheOldText) {
  // The text mixes characters of two and three bytes in UTF-8 with a CR LF, so a lost character or
  // a changed line end shows when it is read back.
  const std::u16string text = u"Gr\u00fc\u00dfe \u65e5\u672c\r\nzweite Zeile";
  struct Case {
    const char* name;
    bool utf8;
    bool bom;
    std::string head;  // the file's first bytes
  };
  // The UTF-16 heads are given with their lengths because they contain zero bytes, at which a
  // plain literal would end. A hex escape takes in all hex digits that follow it: the G after \xBF
  // and \xFE ends it, but a letter from A to F would become part of the number.
  const Case cases[] = {
      {"utf8-bom.txt", true, true, "\xEF\xBB\xBFGr\xC3\xBC"},
      {"utf8.txt", true, false, "Gr\xC3\xBC"},
      {"utf16-bom.txt", false, true, std::string("\xFF\xFEG\0r\0", 6)},
      {"utf16.txt", false, false, std::string("G\0r\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<_variant_t> args = {Win(m_work, c.name), _variant_t(CString(text.c_str())), _variant_t(c.utf8)};
    // Left off when a mark is wanted, which checks that writing the mark is the default.
    if (!c.bom) args.push_back(_variant_t(false));
    ASSERT_TRUE(Bool(u"WriteTextFile", args));
    EXPECT_EQ(m_work.Read(c.name).substr(0, c.head.size()), c.head);
    _variant_t read;
    EXPECT_TRUE(Bool(u"ReadTextFile", {Win(m_work, c.name), _variant_t::ByRef(VT_VARIANT, &read)}));
    // A file in UTF-16 without mark is read as 8-bit text, as the member says.
    if (c.utf8 || c.bom) {
      EXPECT_EQ(apptest::TextOf(read), plat::ToUtf8(text));
    }
  }
  // A UTF-8 file without mark that another program wrote.
  m_work.Write("other.txt", "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(Text(u"ReadTextFileJS", {Win(m_work, "other.txt")}), "caf\xC3\xA9 \xE2\x82\xAC");
  // The type is checked apart from the text: a missing file must still give a string variant, and
  // the call itself must succeed.
  EXPECT_EQ(Run(u"ReadTextFileJS", {Win(m_work, "missing.txt")}).vt, VT_BSTR);
  EXPECT_EQ(Text(u"ReadTextFileJS", {Win(m_work, "missing.txt")}), "") << "a null text";
  _variant_t none;
  EXPECT_FALSE(Bool(u"ReadTextFile", {Win(m_work, "missing.txt"), _variant_t::ByRef(VT_VARIANT, &none)}));

  // Replacing: the old file goes only for a complete new one, and nothing
  // is left beside it.
  m_work.Write("kept.txt", "the old text");
  {
    // The 500 characters need more than 64 bytes in any of the encodings, so the write must fail
    // part way. The block ends the limit before the next write, which has to succeed.
    testsupport::ScopedFileSizeLimit full(64);
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(Bool(u"WriteTextFile", {Win(m_work, "kept.txt"), _variant_t(CString(std::u16string(500, u'x').c_str()))}));
  }
  EXPECT_EQ(m_work.Read("kept.txt"), "the old text");
  // UTF-8 without mark, so that the file is exactly the three bytes of "new" and can be compared
  // whole.
  EXPECT_TRUE(Bool(u"WriteTextFile", {Win(m_work, "kept.txt"), _variant_t(u"new"), _variant_t(true), _variant_t(false)}));
  EXPECT_EQ(m_work.Read("kept.txt"), "new");
  std::vector<std::string> expected = {"kept.txt", "other.txt"};
  for (const Case& c : cases) expected.push_back(c.name);
  std::sort(expected.begin(), expected.end());
  // The complete folder listing is compared: the four files of the table, other.txt and kept.txt.
  // A temporary file left by the failed write or by the successful one would be a seventh entry.
  EXPECT_EQ(m_work.Entries(), expected);
  // A read-only file is not replaced; a folder that is missing takes nothing.
  fs::permissions(m_work.Posix("kept.txt"), fs::perms::owner_read | fs::perms::group_read);
  // On POSIX, renaming over a file needs write permission for the folder and not for the file, so
  // a replacement done that way has to look at the file's own permission to refuse.
  EXPECT_FALSE(Bool(u"WriteTextFile", {Win(m_work, "kept.txt"), _variant_t(u"newer")}));
  EXPECT_EQ(m_work.Read("kept.txt"), "new");
  EXPECT_FALSE(Bool(u"WriteTextFile", {Win(m_work, "gone\\x.txt"), _variant_t(u"text")}));
}

TEST_F(ApplicationFiles, TestsSizesAndChecksumsMatchTheSystemsTools) {
  // The length 12 is given because the data starts with a zero byte, which would make a plain
  // literal an empty string.
  m_work.Write("a.bin", std::string("\x00\x01\x02 binary \xFF", 12));
  std::string big;
  // The bytes repeat after 251, which fits no power of two. Were the file read in blocks of such a
  // size, a block lost, repeated or swapped would change the checksums.
  for (int i = 0; i < 70000; ++i) big += static_cast<char>((i * 7) % 251);
  m_work.Write("big.bin", big);
  fs::create_directory(m_work.Posix("folder"));

  EXPECT_TRUE(Bool(u"FileExists", {Win(m_work, "folder")})) << "a folder counts";
  EXPECT_FALSE(Bool(u"FolderExists", {Win(m_work, "a.bin")}));
  EXPECT_TRUE(Bool(u"FolderExists", {Win(m_work, "folder")}));
  EXPECT_FALSE(Bool(u"FileExists", {Win(m_work, "missing")}));
  EXPECT_TRUE(Bool(u"FileExists", {_variant_t(CString(plat::FromUtf8(m_work.Posix("a.bin")).c_str()))}))
      << "a POSIX path";

  for (const char* name : {"a.bin", "big.bin"}) {
    SCOPED_TRACE(name);
    const std::string path = m_work.Posix(name);
    // The first 32 characters of md5sum's line are the digest, the file name follows. MD5 is
    // compared as it comes, so the member must give lower case; the SHA-1 text below may be in
    // either case.
    EXPECT_EQ(Text(u"GetFileMD5", {Win(m_work, name)}), testsupport::ToolOutput({"md5sum", path}).substr(0, 32));
    EXPECT_EQ(Lower(Text(u"GetFileSHA1", {Win(m_work, name)})),
              testsupport::ToolOutput({"sha1sum", path}).substr(0, 40));
    // gzip's trailer holds the CRC-32 of the data, little endian.
    const std::string packed = testsupport::ToolOutput({"gzip", "-c", "-n", path});
    // The index below counts back from the end and would wrap around in a shorter output.
    ASSERT_GE(packed.size(), 8u);
    ULONG expected = 0;
    // The last eight bytes are the CRC and then the length, four bytes each. Going from i = 3 down
    // puts the highest byte first: 11 22 33 44 in the file becomes 0x44332211.
    for (int i = 3; i >= 0; --i) expected = (expected << 8) | static_cast<unsigned char>(packed[packed.size() - 8 + i]);
    ULONG crc = 0;
    EXPECT_TRUE(Bool(u"GetFileCRC32", {Win(m_work, name), _variant_t::ByRef(VT_UI4, &crc)}));
    EXPECT_EQ(crc, expected);
    ULONGLONG size = 0;
    EXPECT_TRUE(Bool(u"GetFileSize", {Win(m_work, name), _variant_t::ByRef(VT_UI8, &size)}));
    EXPECT_EQ(size, fs::file_size(path));
  }
  EXPECT_EQ(Text(u"GetFileMD5", {Win(m_work, "missing")}), "");
  EXPECT_EQ(Text(u"GetFileSHA1", {Win(m_work, "missing")}), "");
  // Starts at 7 so that the 0 expected afterwards shows that the member clears the number when it
  // fails.
  ULONG crc = 7;
  EXPECT_FALSE(Bool(u"GetFileCRC32", {Win(m_work, "missing"), _variant_t::ByRef(VT_UI4, &crc)}));
  EXPECT_EQ(crc, 0u);
}

TEST_F(ApplicationFiles, EnumerateFolderListsInSnapshotOrderWithWildcardOrExpression) {
  // In the list below b.jpg is written before a.txt, so a listing in order of creation would not
  // pass.
  fs::create_directories(m_work.Posix("tree/sub/deeper"));
  fs::create_directories(m_work.Posix("tree/empty"));
  for (const char* name : {"tree/b.jpg", "tree/a.txt", "tree/sub/c.jpg", "tree/sub/deeper/D.JPG", "tree/sub/e.png"})
    m_work.Write(name, "x");
  const std::string base = plat::ToUtf8(m_work.Win(u"tree"));
  const auto under = [&](std::vector<std::string> names) {
    for (std::string& name : names) name = base + "\\" + name;
    return names;
  };
  struct Case {
    const char* what;
    std::vector<_variant_t> args;
    std::vector<std::string> expected;
  };
  // The files of a folder come first, sorted by name, then those of its subfolders: sub\e.png
  // stands before sub\deeper\D.JPG although "deeper" sorts before "e.png". The expected lists are
  // compared in order, so a change of the order fails here.
  const Case cases[] = {
      {"one level, every file", {Win(m_work, "tree")}, under({"a.txt", "b.jpg"})},
      {"recursive, every file", {Win(m_work, "tree"), _variant_t(true)},
       under({"a.txt", "b.jpg", "sub\\c.jpg", "sub\\e.png", "sub\\deeper\\D.JPG"})},
      {"recursive, an expression matched without case",
       {Win(m_work, "tree"), _variant_t(true), _variant_t(u"\\.jpg$")},
       under({"b.jpg", "sub\\c.jpg", "sub\\deeper\\D.JPG"})},
      {"an empty expression is every file", {Win(m_work, "tree"), _variant_t(false), _variant_t(u"")},
       under({"a.txt", "b.jpg"})},
      {"a folder without files", {Win(m_work, "tree\\empty")}, {}},
      {"a folder that is missing", {Win(m_work, "missing")}, {"<empty>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantTexts(Run(u"EnumerateFolder", c.args)), c.expected) << c.what;
}

TEST_F(ApplicationFiles, CopyFolderCopiesTheMaskAndRefusesAPathItWouldHaveCut) {
  fs::create_directories(m_work.Posix("src/sub"));
  m_work.Write("src/a.jpg", "a");
  m_work.Write("src/b.txt", "b");
  m_work.Write("src/sub/c.jpg", "c");
  testsupport::TestFolder target;
  // The whole tree, into a folder made for it.
  EXPECT_TRUE(Bool(u"CopyFolder", {Win(m_work, "src"), Win(target, "all")}));
  // Both optional arguments were left off, so this also shows that the defaults are to go into
  // subfolders and to take files of any name.
  EXPECT_EQ(target.Read("all/sub/c.jpg"), "c");
  EXPECT_EQ(target.Read("all/b.txt"), "b");
  // A mask: the matching files of the top folder, an existing one replaced silently.
  target.Write("all/a.jpg", "old");
  EXPECT_TRUE(Bool(u"CopyFolder", {Win(m_work, "src"), Win(target, "all"), _variant_t(false), _variant_t(u"*.jpg")}));
  EXPECT_EQ(target.Read("all/a.jpg"), "a");
  EXPECT_TRUE(Bool(u"CopyFolder", {Win(m_work, "src"), Win(target, "jpgs"), _variant_t(false), _variant_t(u"*.jpg")}));
  // The output of ls is compared whole, so neither b.txt nor an empty folder "sub" may have been
  // made beside the matching file.
  EXPECT_EQ(testsupport::ToolOutput({"ls", target.Posix("jpgs")}), "a.jpg\n");
  // A missing source fails with its code in the log.
  EXPECT_FALSE(Bool(u"CopyFolder", {Win(m_work, "missing"), Win(target, "none")}));
  // Exactly one line in the suite's shared log; the refusal of the long path further down is
  // logged with a different text.
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Application::CopyFolder failed with code"), 1u);

  // A source of 300 characters whose first 260 name another folder: that
  // one was once copied in its place. Now nothing is.
  const size_t baseLength = m_work.Win().size() + 1;
  // Leaves at least ten characters for the outer name; with a longer base the unsigned subtraction
  // below could wrap around.
  ASSERT_LT(baseLength, 240u);
  // Brings the path to 249 characters, and the backslash makes 250. The 50 of the inner name then
  // give 300. With a base length of 50 the outer name has 199 characters.
  const std::string outer(249 - baseLength, 'o');
  const std::string inner(300 - 250, 'i');
  fs::create_directories(m_work.Posix(outer + "/" + inner));
  m_work.Write(outer + "/" + inner + "/real.txt", "real");
  // Characters 251 to 260 of the long path, the first ten of the inner name. The folder with this
  // name is what the path means when it is cut after 260, and the decoy file gives it something to
  // copy.
  const std::string cut = inner.substr(0, 260 - 250);
  fs::create_directories(m_work.Posix(outer + "/" + cut));
  m_work.Write(outer + "/" + cut + "/decoy.txt", "decoy");
  const _variant_t longSource = Win(m_work, outer + "\\" + inner);
  // Confirms the arithmetic above; with another length the test could pass without reaching the
  // case it is for.
  ASSERT_EQ(longSource.Text().GetLength(), 300);
  EXPECT_FALSE(Bool(u"CopyFolder", {longSource, Win(target, "long")}));
  // The refusal must come before the target folder is made, so not even an empty one may exist.
  EXPECT_FALSE(target.Exists("long"));
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Application::CopyFolder refused a path longer than 260"), 1u);
}

TEST_F(ApplicationFiles, CreateZIPSkipsMissingNamesAndFailsWithoutArchiveForAFileItCouldNotAdd) {
  m_work.Write("a.txt", "alpha");
  fs::create_directories(m_work.Posix("deep/er"));
  m_work.Write("deep/er/b c.txt", "bravo");
  const std::string a = plat::ToUtf8(m_work.Win(u"a.txt")), missing = plat::ToUtf8(m_work.Win(u"missing.txt"));
  const std::string spaced = plat::ToUtf8(m_work.Win(u"deep\\er\\b c.txt"));
  // The files go in as one text of full Windows paths separated by "|".
  const auto zip = [&](const std::string& name, const std::string& files) {
    return Bool(u"CreateZIP", {Win(m_work, name), _variant_t(CString(plat::FromUtf8(files).c_str()))});
  };
  // The entries unzip lists, by name.
  const auto entries = [&](const std::string& name) {
    std::vector<std::string> names;
    const std::string listing = testsupport::ToolOutput({"unzip", "-Z1", m_work.Posix(name)});
    for (size_t begin = 0, end; begin < listing.size(); begin = end + 1) {
      // Without a closing line feed find gives npos, which min turns into the end of the text. For
      // "a.txt\n" the end is 5 and the next begin is 6, the size, so the loop stops without adding
      // an empty name.
      end = std::min(listing.find('\n', begin), listing.size());
      names.push_back(listing.substr(begin, end - begin));
    }
    return names;
  };

  EXPECT_TRUE(zip("one.zip", missing + "|" + a));
  EXPECT_EQ(entries("one.zip"), std::vector<std::string>{"a.txt"});
  EXPECT_NE(testsupport::ToolOutput({"unzip", "-l", m_work.Posix("one.zip")}).find("1 file"), std::string::npos);
  // The empty name between the two bars is passed over, and the quotes around the path with a
  // space are taken off.
  EXPECT_TRUE(zip("two.zip", a + "||\"" + spaced + "\""));
  EXPECT_EQ(entries("two.zip"), (std::vector<std::string>{"a.txt", "b c.txt"})) << "names without their folders";
  EXPECT_EQ(testsupport::ToolOutput({"unzip", "-p", m_work.Posix("two.zip"), "b c.txt"}), "bravo");

  // A name that is there but cannot be added (a folder): no archive, and
  // an old one of the name is not left claiming to be the new one.
  EXPECT_FALSE(zip("two.zip", a + "|" + plat::ToUtf8(m_work.Win(u"deep")) + "|" + spaced));
  // The archive made above had this name, so this checks that the failed call removed it. The
  // folder stood second in the list, after a file that can be added.
  EXPECT_FALSE(m_work.Exists("two.zip"));
}

TEST_F(ApplicationFiles, CreateFolderMakesEveryLevelAndLogsWhyItCouldNot) {
  EXPECT_TRUE(Bool(u"CreateFolder", {Win(m_work, "one\\two\\three")}));
  EXPECT_TRUE(fs::is_directory(m_work.Posix("one/two/three")));
  m_work.Write("file", "x");
  // A plain file stands where the parent folder would have to be, so no level below it can be
  // made.
  EXPECT_FALSE(Bool(u"CreateFolder", {Win(m_work, "file\\below")}));
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Application::CreateFolder failed with code: "), 1u);
  // The program's folders as Windows paths; those the program makes exist.
  struct Folder {
    const char16_t* member;
    bool backslash;  // ends in one
    bool made;       // else it may be missing (empty)
  };
  // A false in the second column means that the ending is not checked, not that a backslash is
  // forbidden. A false in the third allows an empty answer, but a folder that is given still has
  // to pass the checks on its form.
  const Folder folders[] = {{u"GetSystemTempFolder", true, true},
                            {u"GetUserDocumentsFolder", true, false},
                            {u"GetOrvidaResourceFolder", true, true},
                            {u"GetCommonAppDataFolder", true, true},
                            {u"GetUserAppDataFolder", false, true}};
  for (const Folder& f : folders) {
    const _variant_t folder = Run(f.member, {});
    const std::string text = apptest::TextOf(folder);
    SCOPED_TRACE(plat::ToUtf8(f.member) + " " + text);
    if (!f.made && text.empty()) continue;
    // Longer than a bare root such as "C:\", and fatal because the lines below index into the
    // text.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text[1], ':');
    if (f.backslash) EXPECT_EQ(text.back(), '\\');
    // The result goes back in as it came, so FolderExists must also accept a path that ends in a
    // backslash.
    if (f.made) EXPECT_TRUE(Bool(u"FolderExists", {folder}));
  }
  // A new empty file of the temporary folder.
  const _variant_t temporary = Run(u"GetTemporaryFileName", {});
  EXPECT_EQ(plat::ToUtf8(VXFileSystem::GetNameExtFromFileName(temporary.Text()).view()).substr(0, 3), "RKT");
  EXPECT_TRUE(Bool(u"FileExists", {temporary}));
  // The file lies in the system's temporary folder and not in m_work, so the test has to delete it
  // itself.
  VXFileSystem::DeleteFileW(temporary.Text(), false);
}
