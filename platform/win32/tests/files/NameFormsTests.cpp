// The Windows form of every POSIX name, and the edge where people see and
// type paths: each name round trips, no two names share a form, and a path
// shows as the POSIX path it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "support/PathTestSupport.h"
#include "win32/FileApi.h"
#include "win32/FolderFiles.h"
#include "win32/Paths.h"

using pathtest::U8;

namespace {

// P() and W() name the same folder from its POSIX and its Windows side, so a test can make a file
// through one and find it through the other.
class NameForms : public pathtest::TempFolderTest {};

// No unit Windows refuses in a name, no lone surrogate, no trailing dot or space.
bool IsAcceptableWindowsName(const std::u16string& w) {
  // An empty name is refused here first, which also keeps back() from being called on an empty
  // string.
  if (w.empty() || w.back() == u'.' || w.back() == u' ') return false;
  for (size_t i = 0; i < w.size(); ++i) {
    const char16_t c = w[i];
    // The control check comes first and also catches a zero unit, which the list of refused
    // characters does not hold.
    if (c < 32 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
    // A high surrogate counts only with a low one right behind it, as U+1F4F7 is D83D DCF7. The
    // extra step past the low half means that the branch below meets only low surrogates that have
    // no partner.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == w.size() || w[i + 1] < 0xDC00 || w[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

TEST_F(NameForms, EachNameHasAFormThatMapsBackToIt) {
  // A refused ASCII byte b becomes U+F000 + b, so ':' (3A) gives U+F03A. A byte that is not part
  // of valid UTF-8 becomes U+F700 + b, so E9 gives U+F7E9. A real character from U+F000 to U+F7FF
  // would clash with these, so its own bytes are escaped instead: U+F03A is EF 80 BA and gives
  // F7EF F780 F7BA. Dots and spaces are escaped only at the very end of a name.
  const struct {
    const char* what;
    std::string posix;
    std::u16string windows;
  } cases[] = {
      {"a name Windows allows keeps its form", "plain \xC3\xA4 \xF0\x9F\x93\xB7.jpg", u"plain \u00E4 \U0001F4F7.jpg"},
      {"colon", "colon 12:30.jpg", u"colon 12\uF03A30.jpg"},
      {"question mark", "what?.jpg", u"what\uF03F.jpg"},
      {"star", "star*.jpg", u"star\uF02A.jpg"},
      {"quote", "quote\"s.jpg", u"quote\uF022s.jpg"},
      {"backslash", "back\\slash.jpg", u"back\uF05Cslash.jpg"},
      {"pipe", "pipe|.jpg", u"pipe\uF07C.jpg"},
      {"angle brackets", "lt<gt>.jpg", u"lt\uF03Cgt\uF03E.jpg"},
      {"controls", "a\x01\x1f", u"a\uF001\uF01F"},
      {"a trailing dot", "trail.jpg.", u"trail.jpg\uF02E"},
      {"only the last of trailing dots", "a..", u"a.\uF02E"},
      {"a trailing space", "x ", u"x\uF020"},
      {"dots and spaces inside stay", ". a. b", u". a. b"},
      {"Latin-1 bytes", "caf\xE9.jpg", u"caf\uF7E9.jpg"},
      {"a cut sequence", "a\xC3", u"a\uF7C3"},
      {"an overlong form", "\xC0\xAF", u"\uF7C0\uF7AF"},
      {"a surrogate written as UTF-8", "\xED\xA0\x80", u"\uF7ED\uF7A0\uF780"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uF7F4\uF790\uF780\uF780"},
      {"a real character of the escape range", "\xEF\x80\xBA", u"\uF7EF\uF780\uF7BA"},
      {"the range's last character", "\xEF\x9F\xBF", u"\uF7EF\uF79F\uF7BF"},
      {"the character after the range stays", "\xEF\xA0\x80", u"\uF800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string w = plat::WindowsNameOf(c.posix);
    EXPECT_EQ(U8(w), U8(c.windows));
    // The way back starts from the form just produced, not from the expected one, so the round
    // trip is checked even where the line above fails.
    EXPECT_EQ(plat::PosixNameOf(w), c.posix);
    EXPECT_TRUE(IsAcceptableWindowsName(w));
    EXPECT_TRUE(plat::IsWindowsName(c.posix));
  }
}

TEST_F(NameForms, NamesUpToTheFileSystemsLengthMapAndLongerFormsDoNot) {
  // A refused or invalid byte takes one unit, so 255 of them still fit. The name of zeros only
  // marks the place of the fourth case, which is filled in below.
  for (const std::string& name : {std::string(255, 'a'), std::string(255, ':'), std::string(255, '\xFF'),
                                  std::string(85 * 3, '\0')}) {
    std::string n = name;
    // Each replacement puts three bytes in place of three, so the length stays 255. The real
    // characters escape to one unit per byte, and the form is 255 units long as well.
    if (n[0] == '\0')
      for (size_t i = 0; i < n.size(); i += 3) n.replace(i, 3, "\xEF\x80\xBA");  // 85 real U+F03A
    ASSERT_EQ(n.size(), 255u);
    const auto w = plat::ToWindowsPath("/x/" + n);
    ASSERT_TRUE(w) << n;
    // The five units taken off are "C:\x\", the form of "/x/", which leaves the length of the name
    // alone.
    EXPECT_LE(w->size() - 5, plat::kMaxWindowsName);
    EXPECT_EQ(plat::PosixNameOf(w->substr(5)), n);
  }
  // Only a file system with longer names has them: 86 three-byte characters
  // of the range take 258 units.
  std::string tooLong;
  for (int i = 0; i < 86; ++i) tooLong += "\xEF\x80\xBA";
  EXPECT_FALSE(plat::IsWindowsName(tooLong));
  EXPECT_FALSE(plat::ToWindowsPath("/x/" + tooLong));
  // Dots alone mean a folder and its parent in a path, and an empty name is no name at all, so
  // none of the three is taken as a file name.
  EXPECT_FALSE(plat::IsWindowsName("."));
  EXPECT_FALSE(plat::IsWindowsName(".."));
  EXPECT_FALSE(plat::IsWindowsName(""));
}

TEST_F(NameForms, RandomByteNamesRoundTripAndNeverShareAForm) {
  // The fixed seed repeats the same names on each run with the same library, so the index i
  // printed on a failure is enough to find the name again.
  std::mt19937 random(20261230);
  // The ASCII range starts at 1 because a POSIX name cannot hold a zero byte.
  std::uniform_int_distribution<int> length(1, 24), kind(0, 9), ascii(1, 127), high(0x80, 0xFF);
  std::set<std::string> names;
  std::set<std::u16string> forms;
  for (int i = 0; i < 100000; ++i) {
    std::string name;
    for (int n = length(random); n > 0; --n) {
      // Mostly the interesting bytes: ASCII (refused ones among them) and
      // high bytes, which make valid and invalid UTF-8 alike.
      int byte = kind(random) < 5 ? ascii(random) : high(random);
      // A slash would split the name into two components. Turning it into a colon keeps the length
      // and gives one more refused character.
      if (byte == '/') byte = ':';
      name += static_cast<char>(byte);
    }
    if (name == "." || name == "..") continue;
    const std::u16string w = plat::WindowsNameOf(name);
    ASSERT_EQ(plat::PosixNameOf(w), name) << i;
    ASSERT_TRUE(IsAcceptableWindowsName(w)) << i;
    // Short names repeat: about 4,000 draws have one byte, and only 253 such names are possible. A
    // repeat rightly brings a known form, so only a name seen for the first time must bring a new
    // one.
    if (names.insert(name).second) {
      ASSERT_TRUE(forms.insert(w).second) << "two names share a form: " << i;
    }
  }
}

TEST_F(NameForms, WholePathsMapBothWaysAndAreOpenedByTheirForm) {
  // "a:b" beside a file named with the real U+F03A: two files, two forms.
  pathtest::WriteText(P("a:b"), "colon");
  // The literal is cut in two because b is a hex digit, and "\xBAb" would be read as one escape.
  pathtest::WriteText(P("a\xEF\x80\xBA" "b"), "private");
  pathtest::WriteText(P("caf\xE9"), "latin-1");
  plat::FolderFileNames listed;
  ASSERT_TRUE(plat::ListFolderFileNames(W(), listed));
  ASSERT_EQ(listed.names.size(), 3u);
  std::set<std::string> contents;
  for (size_t at = 0; at < listed.names.size(); ++at) {
    const std::u16string path = W(std::u16string(listed.Name(at)));
    // The path built from a listed name must be the very one that the mapping gives for that file,
    // not merely one that leads to it.
    EXPECT_EQ(plat::ToWindowsPath(*plat::ToPosixPath(path)), path);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << U8(path);
    char buffer[32] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    CloseHandle(h);
    // Contents are gathered in a set, so two forms that opened the same file would leave fewer
    // than three entries.
    contents.insert(std::string(buffer, read));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"colon", "private", "latin-1"}));
  // Looked up without regard to case, the form still finds its file.
  EXPECT_EQ(plat::ToPosixPath(W(u"A\uF03AB")), P("a:b"));
  // A name a person types with a character Windows refuses is still refused.
  EXPECT_EQ(plat::MapWindowsPath(W(u"a:b"), nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(NameForms, PathsShowAsTheirPosixPath) {
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data;\\\\nas\\photos=/mnt/nas"));
  // C: stands for the root though the table does not name it. Only separators and escapes change
  // in a relative path, and a path on an unmapped drive or share is shown untouched. An escaped
  // byte that is not UTF-8 has no character to show and becomes U+FFFD, so such a path cannot be
  // typed back.
  const struct {
    std::u16string windows;
    std::u16string shown;
  } cases[] = {
      {u"C:\\tmp\\pics\\plain.jpg", u"/tmp/pics/plain.jpg"},
      {u"C:\\tmp\\pics\\", u"/tmp/pics/"},
      {u"C:\\", u"/"},
      {u"C:", u"/"},
      {u"c:\\x", u"/x"},
      {u"C:\\tmp\\colon 12\uF03A30.jpg", u"/tmp/colon 12:30.jpg"},
      {u"C:\\tmp\\back\uF05Cslash\\x", u"/tmp/back\\slash/x"},
      {u"C:\\tmp\\caf\uF7E9.jpg", u"/tmp/caf\uFFFD.jpg"},
      {u"C:\\tmp\\\uF7EF\uF780\uF7BA", u"/tmp/\uF03A"},
      {u"D:\\2024\\a.jpg", u"/mnt/data/2024/a.jpg"},
      {u"D:\\", u"/mnt/data/"},
      {u"\\\\NAS\\Photos\\x.jpg", u"/mnt/nas/x.jpg"},
      {u"E:\\unmapped", u"E:\\unmapped"},
      {u"\\\\other\\share\\x", u"\\\\other\\share\\x"},
      {u"trail.jpg\uF02E", u"trail.jpg."},
      {u"pics\\a.jpg", u"pics/a.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(plat::DisplayPath(c.windows)), U8(c.shown)) << U8(c.windows);
}

TEST_F(NameForms, TypedPathsAreTakenInEitherForm) {
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data"));
  // Relative cases below resolve against this folder, which is why their expected values are built
  // with W().
  ASSERT_TRUE(plat::SetCurrentFolder(W()));
  const char* home = std::getenv("HOME");
  // HOME may be unset or have no Windows form. Both end as an empty string, and the loop then
  // skips the "~/x" case.
  const std::u16string homeWindows = home ? plat::ToWindowsPath(home).value_or(u"") : u"";
  // A drive letter or a backslash marks a Windows path, where a second colon is refused. Otherwise
  // the text is taken as POSIX and its colon is escaped, so "sub/a:b" works while "C:\a:b" does
  // not. "C:/tmp/x" has a slash, yet its drive letter decides. The last case gives its length, 4,
  // because the zero inside would end a plain literal.
  const struct {
    std::u16string typed;
    std::optional<std::u16string> windows;
  } cases[] = {
      {u"/tmp/colon 12:30.jpg", u"C:\\tmp\\colon 12\uF03A30.jpg"},
      {u"/tmp/pics/", u"C:\\tmp\\pics\\"},
      {u"/tmp/a/../b", u"C:\\tmp\\b"},
      {u"/mnt/data/x", u"D:\\x"},
      {u"C:\\tmp\\x", u"C:\\tmp\\x"},
      {u"C:/tmp/x", u"C:\\tmp\\x"},
      {u"d:\\x\\..\\y", u"d:\\y"},  // (the letter keeps its case, as Windows keeps it)
      {u"sub/a:b", W(u"sub\\a\uF03Ab")},
      {u"sub\\x", W(u"sub\\x")},
      {u"a.jpg", W(u"a.jpg")},
      {u"~/x", homeWindows + u"\\x"},
      {u"", std::nullopt},
      {u"Q:\\x", std::nullopt},
      {u"C:\\a:b", std::nullopt},
      {std::u16string(u"/a\0b", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.typed == u"~/x" && homeWindows.empty()) continue;
    const auto w = plat::PathFromUser(c.typed);
    // A missing path is written as "(none)" on both sides, so one comparison covers cases with and
    // without a result.
    EXPECT_EQ(w ? U8(*w) : "(none)", c.windows ? U8(*c.windows) : "(none)") << U8(c.typed);
  }
  // What a person is shown, typed back, is the path shown.
  for (const std::u16string& w : {W(u"colon 12\uF03A30.jpg"), W(u"trail.jpg\uF02E"), std::u16string(u"D:\\x\\")})
    EXPECT_EQ(U8(plat::PathFromUser(plat::DisplayPath(w)).value_or(u"(none)")), U8(w));
}

}  // namespace
