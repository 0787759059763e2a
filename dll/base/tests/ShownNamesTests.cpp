// Names with their real characters: each escaped unit of a name decoded,
// separators, drives and text without escapes as they are; what a listing
// wrote for a POSIX name reads back as that name.
#include <gtest/gtest.h>

#include <string>

#include "base/ShownNames.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

TEST(ShownNames, EachEscapedNameShowsItsRealCharactersAndEverythingElseStays) {
  struct Case {
    const char16_t* stored;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"plain.jpg", u"plain.jpg"},
      {u"C:\\tmp\\pics\\", u"C:\\tmp\\pics\\"},
      {u"colon 12\uF03A30.jpg", u"colon 12:30.jpg"},
      {u"C:\\tmp\\a\uF03Ab\\c\uF02A.jpg", u"C:\\tmp\\a:b\\c*.jpg"},
      {u"D:\uF03F", u"D:?"},
      {u"file:///C:/tmp/a\uF07Cb/", u"file:///C:/tmp/a|b/"},
      {u"dot\uF02E", u"dot."},
      {u"space\uF020", u"space "},
      // A byte that is not UTF-8 is shown as U+FFFD; a real private-use
      // character written as its UTF-8 bytes is that character again.
      {u"latin \uF7E9", u"latin \uFFFD"},
      {u"pua \uF7EF\uF780\uF7BA", u"pua \uF03A"},
  };
  for (const Case& c : cases) EXPECT_EQ(rklib::ShownNames(c.stored), c.shown) << plat::ToUtf8(c.stored);
}

TEST(ShownNames, AListedNameShowsAsThePosixNameItCameFrom) {
  for (const char* posix : {"12:30.jpg", "what?.png", "a\\b", "end.", "pipe|<>\"*", "\x01" "ctl"}) {
    const std::u16string windows = plat::WindowsNameOf(posix);
    EXPECT_TRUE(plat::HasNameEscapes(windows)) << posix;
    EXPECT_EQ(plat::ToUtf8(rklib::ShownNames(windows)), posix);
  }
}

}  // namespace
