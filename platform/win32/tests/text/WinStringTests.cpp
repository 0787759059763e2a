/*
 * Pins down the behaviour of CString, which holds UTF-16 units, and CStringA, which holds bytes in
 * the ANSI code page. Tables feed ordinary, out-of-range, null and empty arguments to the methods,
 * and the expected values record whether an argument is clamped, ignored or refused. Conversions
 * between the two classes, and the case mapping of CStringA, go through the current ANSI code
 * page, which these tests take to be 1252. Comparisons are often made on UTF-8 copies of the text,
 * so that a failure prints something readable.
 */
#include "win32/WinString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "win32/Crt.h"
#include "win32/TextConv.h"

namespace {

// The whole string, embedded NULs included, as UTF-8.
std::string CStringU8(const CString& s) { return plat::ToUtf8(s.view()); }

TEST(CString, ConstructionAndAssignment) {
  EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
  CString withNul(u"a\0b", 3);  // an explicit length keeps embedded NULs
  EXPECT_EQ(withNul.GetLength(), 3);
  EXPECT_EQ(CString(u'x', 3), CString(u"xxx"));
  // A negative repeat count or length gives an empty string, not an error.
  EXPECT_TRUE(CString(u'x', -2).IsEmpty());
  EXPECT_TRUE(CString(u"abc", -1).IsEmpty());
  CString s(u"abc");
  s = u'\0';  // as MFC: a NUL character assigns an empty text
  EXPECT_TRUE(s.IsEmpty());
  s = u"abcdef";
  // The source pointer lies in the string's own buffer, so the assignment must not free or
  // overwrite that buffer before it has read the text.
  s = s.GetString() + 2;  // assignment from inside itself
  EXPECT_EQ(s, u"cdef");
  s.Append(u"xyz", 2);
  // Unlike the constructor with a length, Append stops at a NUL: only "q" is added, and the total
  // is 4 + 2 + 1 = 7.
  s.Append(u"q\0r", 3);  // the count is an upper bound
  EXPECT_EQ(s, u"cdefxyq");
  s += static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(s.GetLength(), 7);
}

TEST(CString, AnsiConversionsUseTheCodePage) {
  CString fromAnsi("\x80 caf\xE9 \x81");
  EXPECT_EQ(fromAnsi, u"\u20AC caf\u00E9 \u0081");
  // The Japanese character has no byte in code page 1252 and becomes "?", while its neighbours
  // convert normally.
  CStringA toAnsi(CString(u"\u20AC\u65E5\u00E9"));
  EXPECT_EQ(toAnsi, "\x80?\xE9");
  CStringA a;
  a = u"\u00FC";
  EXPECT_EQ(a, "\xFC");
  CString w;
  w = CStringA("\x9F");
  EXPECT_EQ(w, u"\u0178");
}

TEST(CString, LoneSurrogatesStayUntilUtf8) {
  CString s(u"a\xD800z\U0001F600");
  // Length counts UTF-16 units: three single ones, the lone surrogate among them, and two for the
  // emoji.
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s[1], u'\xD800');
  std::ostringstream os;
  os << s;
  EXPECT_EQ(os.str(), "a\xEF\xBF\xBDz\xF0\x9F\x98\x80");
  std::ostringstream osA;
  osA << CStringA("\xE9t\xE9");
  EXPECT_EQ(osA.str(), "\xE9t\xE9");  // raw bytes
}

TEST(CString, ElementAccessChecksTheIndex) {
  CString s(u"abc");
  EXPECT_EQ(s.GetAt(2), u'c');
  s.SetAt(0, u'X');
  EXPECT_EQ(s, u"Xbc");
  // The index equal to the length is already out of range, so the terminator cannot be reached
  // through GetAt.
  EXPECT_THROW(s.GetAt(3), std::out_of_range);
  EXPECT_THROW(s.GetAt(-1), std::out_of_range);
  EXPECT_THROW(s.SetAt(3, u'x'), std::out_of_range);
  EXPECT_THROW(CString()[0], std::out_of_range);
}

TEST(CString, CutsClampTheirArguments) {
  const CString s(u"abcdef");
  // A negative start is moved to 0 without shortening the count, so Mid(-3, 2) gives "ab". With
  // Mid(1, 0x7FFFFFFF) the sum of start and count does not fit an int, so the count has to be
  // limited without adding the two first.
  struct Case {
    CString got;
    const char16_t* want;
  } cases[] = {
      {s.Mid(2), u"cdef"},         {s.Mid(2, 2), u"cd"},        {s.Mid(-3, 2), u"ab"},   {s.Mid(4, 100), u"ef"},
      {s.Mid(6), u""},             {s.Mid(100), u""},           {s.Mid(2, -1), u""},     {s.Mid(-5), u"abcdef"},
      {s.Mid(1, 0x7FFFFFFF), u"bcdef"},
      {s.Left(2), u"ab"},          {s.Left(-1), u""},           {s.Left(99), u"abcdef"},
      {s.Right(2), u"ef"},         {s.Right(-1), u""},          {s.Right(99), u"abcdef"},
      {s.SpanIncluding(u"cba"), u"abc"}, {s.SpanIncluding(u"x"), u""}, {s.SpanExcluding(u"dx"), u"abc"},
      {s.SpanExcluding(u""), u"abcdef"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(CStringU8(cases[i].got), CStringU8(cases[i].want)) << "case " << i;
}

TEST(CString, Searching) {
  const CString s(u"abcabc");
  // Here a negative start finds nothing instead of being moved to 0 as in Mid. A start equal to
  // the length is allowed, which is why the empty text is found at 6, while a start of 7 fails.
  struct Case {
    int got, want;
  } cases[] = {
      {s.Find(u'b'), 1},          {s.Find(u'b', 2), 4},       {s.Find(u'b', 5), -1},    {s.Find(u'a', 6), -1},
      {s.Find(u'a', -1), -1},     {s.Find(u"ca"), 2},         {s.Find(u"bc", 3), 4},    {s.Find(u"", 6), 6},
      {s.Find(u"a", 7), -1},      {s.Find(static_cast<const char16_t*>(nullptr)), -1},
      {s.ReverseFind(u'a'), 3},   {s.ReverseFind(u'x'), -1},  {s.FindOneOf(u"xc"), 2},  {s.FindOneOf(u""), -1},
      {CString().Find(u'a'), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CString, ComparisonsReturnSigns) {
  const CString s(u"abc");
  EXPECT_EQ(s.Compare(u"abd"), -1);
  EXPECT_EQ(s.Compare(u"abc"), 0);
  EXPECT_EQ(s.Compare(u"ab"), 1);
  EXPECT_EQ(s.Compare(u"ABC"), 1);
  // U+10000 is stored as D800 DC00, and FFFF is greater than D800, so the lower code point
  // compares as the greater text.
  EXPECT_EQ(CString(u"\uFFFF").Compare(u"\U00010000"), 1);  // by code unit, as Windows
  EXPECT_EQ(CString(u"\u00C4\u00D6").CompareNoCase(u"\u00E4\u00F6"), 0);
  // Both letters are surrogate pairs that differ in their second unit. Folding unit by unit would
  // find no case for them, so pairs have to be folded as one character.
  EXPECT_EQ(CString(u"\U00010400x").CompareNoCase(u"\U00010428X"), 0);
  EXPECT_EQ(CString(u"a").CompareNoCase(u"B"), -1);
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
  EXPECT_TRUE(CString(u"B") < CString(u"a"));
  EXPECT_EQ(CStringA("\xC4\xD6").CompareNoCase("\xE4\xF6"), 0);  // 1252 ÄÖ / äö
  // As a signed char E4 would be negative and sort before "a", turning the result into 1.
  EXPECT_EQ(CStringA("abc").Compare("\xE4"), -1);                // unsigned bytes
}

TEST(CString, CollateFollowsTheRunTimeLocale) {
  // The run-time locale is shared by the process, and a failed ASSERT returns from the test at
  // once. Resetting it in a destructor covers that exit as well.
  struct BackToC {
    ~BackToC() { _wsetlocale(LC_ALL, u"C"); }
  } backToC;
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_EQ(CString(u"\u00E4").Collate(u"b"), 1);  // ordinal in "C"
  EXPECT_EQ(CString(u"B").CollateNoCase(u"a"), 1);
  EXPECT_EQ(CStringA("\xE4").Collate("b"), 1);
  // German order places the umlaut between "a" and "b", where ordinal order puts it after every
  // ASCII letter. Case only breaks ties, with the lower-case letter first.
  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  EXPECT_EQ(CString(u"a").Collate(u"\u00E4"), -1);
  EXPECT_EQ(CString(u"\u00E4").Collate(u"b"), -1);
  EXPECT_EQ(CString(u"A").Collate(u"a"), 1);
  EXPECT_EQ(CString(u"A").CollateNoCase(u"a"), 0);
  EXPECT_EQ(CStringA("\xE4").Collate("b"), -1);  // through the ANSI code page
}

// Simple mapping turns one code point into one code point. U+0130 therefore becomes a plain "i",
// where the full mapping would add a combining dot.
TEST(CString, CaseMappingIsUnicodesSimpleMapping) {
  struct Case {
    const char16_t* in;
    const char16_t* lower;
    const char16_t* upper;
  } cases[] = {
      {u"Hello World", u"hello world", u"HELLO WORLD"},
      {u"\u00C4rger \u00DF", u"\u00E4rger \u00DF", u"\u00C4RGER \u00DF"},  // ß stays: no one-character upper case
      {u"\u0130I", u"ii", u"\u0130I"},                                     // not Turkish: locale independent
      {u"\U00010400\U00010428", u"\U00010428\U00010428", u"\U00010400\U00010400"},
      {u"a\xD800" u"B", u"a\xD800" u"b", u"A\xD800" u"B"},                  // lone surrogate kept
  };
  for (const auto& c : cases) {
    CString lower(c.in), upper(c.in);
    EXPECT_EQ(lower.MakeLower().str(), c.lower);
    EXPECT_EQ(upper.MakeUpper().str(), c.upper);
  }
  // CStringA maps through the ANSI code page and keeps a letter whose other
  // case the code page lacks (µ's upper case is Greek).
  CStringA a("\xE4\xFF\xB5 x");
  // FF maps to 9F because the upper case of that letter lies outside Latin-1 but does exist in
  // 1252. Subtracting 0x20 from the byte would miss it.
  EXPECT_EQ(CStringA(a).MakeUpper(), "\xC4\x9F\xB5 X");
  EXPECT_EQ(CStringA("\xC4\x9F X").MakeLower(), "\xE4\xFF x");
}

TEST(CString, ReplaceRemoveInsertDelete) {
  // Matches are taken from the left without overlap, so "aaa" holds "aa" once. Inserted text is
  // not searched again: replacing "abc" by "abcabc" counts 1 and ends.
  struct ReplaceCase {
    const char16_t* in;
    const char16_t* from;
    const char16_t* to;
    int count;
    const char16_t* out;
  } cases[] = {
      {u"aaa", u"aa", u"b", 1, u"ba"},       {u"a.b.c", u".", u"::", 2, u"a::b::c"},
      {u"abc", u"", u"x", 0, u"abc"},        {u"abc", nullptr, u"x", 0, u"abc"},
      {u"abcb", u"b", nullptr, 2, u"ac"},    {u"abc", u"abc", u"abcabc", 1, u"abcabc"},
      {u"", u"a", u"b", 0, u""},
  };
  for (const auto& c : cases) {
    CString s(c.in);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << CStringU8(c.in);
    EXPECT_EQ(CStringU8(s), CStringU8(c.out));
  }
  CString s(u"banana");
  // Replacing a character by itself reports 0, although the text contains it three times.
  EXPECT_EQ(s.Replace(u'a', u'a'), 0);
  EXPECT_EQ(s.Replace(u'a', u'o'), 3);
  EXPECT_EQ(s, u"bonono");
  EXPECT_EQ(s.Remove(u'o'), 3);
  EXPECT_EQ(s, u"bnn");

  // Braced initialisers are evaluated in order, so the edit runs for the first field before the
  // second copies the edited string. With the two fields swapped, the copy would hold the text
  // from before the edit.
  struct EditCase {
    int got;
    CString text;
    const char16_t* want;
  };
  CString i1(u"abc"), i2(u"abc"), i3(u"abc"), i4(u"abc"), d1(u"abcdef"), d2(u"abcdef"), d3(u"abcdef"),
      d4(u"abcdef"), d5(u"abcdef");
  // Positions are clamped: Insert at -5 goes to the front and at 99 to the end. Delete(-3, 2)
  // starts at 0 and still removes two characters, leaving "cdef". A negative count removes
  // nothing.
  EditCase edits[] = {
      {i1.Insert(-5, u'X'), i1, u"Xabc"},     {i2.Insert(99, u'X'), i2, u"abcX"},
      {i3.Insert(1, u"XY"), i3, u"aXYbc"},    {i4.Insert(1, static_cast<const char16_t*>(nullptr)), i4, u"abc"},
      {d1.Delete(1, 2), d1, u"adef"},         {d2.Delete(-3, 2), d2, u"cdef"},
      {d3.Delete(4, 100), d3, u"abcd"},       {d4.Delete(9, 1), d4, u"abcdef"},
      {d5.Delete(2, -1), d5, u"abcdef"},
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    EXPECT_EQ(CStringU8(edits[i].text), CStringU8(edits[i].want)) << "edit " << i;
    EXPECT_EQ(edits[i].got, edits[i].text.GetLength()) << "edit " << i;  // returns the new length
  }
  CString self(u"ab");
  // The inserted text is the string's own buffer. Moving the tail or reallocating before that text
  // is read would insert damaged content.
  self.Insert(1, self.GetString());
  EXPECT_EQ(self, u"aabb");
}

TEST(CString, Trimming) {
  // The default set includes the no-break space and the ideographic space, while the space between
  // x and y is kept.
  CString ws(u"\t\v\u00A0 x y \r\n\u3000");
  EXPECT_EQ(CStringU8(CString(ws).Trim()), "x y");
  EXPECT_EQ(CStringU8(CString(ws).TrimLeft()), CStringU8(u"x y \r\n\u3000"));
  EXPECT_EQ(CStringU8(CString(ws).TrimRight()), CStringU8(u"\t\v\u00A0 x y"));
  EXPECT_EQ(CString(u"--a-b--").Trim(u'-'), u"a-b");
  EXPECT_EQ(CString(u"-+a+-").Trim(u"+-"), u"a");
  EXPECT_EQ(CString(u"xxa").TrimLeft(u'x'), u"a");
  // A null set trims nothing; it does not fall back to white space.
  EXPECT_EQ(CString(u" a ").Trim(static_cast<const char16_t*>(nullptr)), u" a ");
  EXPECT_EQ(CString(u"   ").Trim(), u"");
  EXPECT_EQ(CStringA(" \t a \xA0").Trim(), "a \xA0");  // CStringA: the C locale's white space
}

std::vector<std::string> Tokens(const CString& s, const char16_t* delims, int start = 0) {
  std::vector<std::string> out;
  int pos = start;
  // The limit turns a Tokenize that never reports its end into a test failure instead of a hang.
  for (int guard = 0; guard < 100; ++guard) {
    CString tok = s.Tokenize(delims, pos);
    // The end is recognised by the position alone; the token returned with -1 must be empty and is
    // not collected.
    if (pos == -1) {
      EXPECT_TRUE(tok.IsEmpty());
      return out;
    }
    out.push_back(CStringU8(tok));
  }
  ADD_FAILURE() << "Tokenize never ended";
  return out;
}

TEST(CString, TokenizeAsMfc) {
  using V = std::vector<std::string>;
  // Runs of delimiters, also at either end, produce no empty tokens.
  EXPECT_EQ(Tokens(u" ,a,,b;c ; ", u" ,;"), (V{"a", "b", "c"}));
  EXPECT_EQ(Tokens(u"a b", u" ", 1), (V{"b"}));
  EXPECT_EQ(Tokens(u",,,", u","), V{});
  EXPECT_EQ(Tokens(u"", u","), V{});
  EXPECT_EQ(Tokens(u"abc", u","), (V{"abc"}));
  EXPECT_EQ(Tokens(u"abc", u"", 1), (V{"bc"}));  // no delimiters: the rest, then the end
  EXPECT_EQ(Tokens(u"abc", nullptr), (V{"abc"}));
  EXPECT_EQ(Tokens(u"abc", u",", 5), V{});

  int pos = 0;
  CString s(u"k=v");
  EXPECT_EQ(s.Tokenize(u"=", pos), u"k");
  EXPECT_EQ(pos, 2);  // past the delimiter
  EXPECT_EQ(s.Tokenize(u"=", pos), u"v");
  // The last token ends at 3 and the position still moves one further, to 4, past the length. That
  // is not yet the end: only the next call, which finds no token, sets -1.
  EXPECT_EQ(pos, 4);
  EXPECT_TRUE(s.Tokenize(u"=", pos).IsEmpty());
  EXPECT_EQ(pos, -1);
}

TEST(CString, BufferProtocol) {
  CString s(u"abc");
  // A request for 10 gives room for 11 units, because index 10 is written below.
  char16_t* buf = s.GetBuffer(10);
  EXPECT_EQ(std::u16string(buf, 3), u"abc");  // content kept
  for (int i = 0; i < 10; ++i) buf[i] = static_cast<char16_t>(u'0' + i);
  buf[10] = 0;  // room for the terminator
  // Without an argument the new length is found by looking for the first NUL.
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"0123456789");

  buf = s.GetBuffer(4);  // smaller than the text: the text stays whole
  buf[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"01");

  buf = s.GetBuffer(5);
  for (int i = 0; i < 5; ++i) buf[i] = u'x';  // no NUL written: length is bounded by the buffer
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s, u"xxxxx");

  buf = s.GetBuffer(8);
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, u"xxx");
  // No GetBuffer precedes this call, and the text stays at 3 instead of growing to 50.
  s.ReleaseBuffer(50);  // longer than the buffer: clamped
  EXPECT_EQ(s.GetLength(), 3);

  buf = s.GetBufferSetLength(2);
  buf[1] = u'y';
  s.ReleaseBufferSetLength(2);
  EXPECT_EQ(s, u"xy");
  s.Truncate(5);
  EXPECT_EQ(s, u"xy");
  s.Truncate(1);
  EXPECT_EQ(s, u"x");
  s.Preallocate(100);
  s.FreeExtra();
  EXPECT_EQ(s, u"x");

  CStringA a;
  char* abuf = a.GetBuffer(3);
  abuf[0] = 'h';
  abuf[1] = 'i';
  abuf[2] = 0;
  a.ReleaseBuffer();
  EXPECT_EQ(a, "hi");
}

TEST(CString, ReverseKeepsSurrogatePairs) {
  // Reversing unit by unit would swap the halves of the emoji and leave two lone surrogates.
  EXPECT_EQ(CString(u"ab\U0001F600c").MakeReverse().str(), u"c\U0001F600ba");
  // The halves start in the wrong order, so they move separately, even though the result happens
  // to form a valid pair.
  EXPECT_EQ(CString(u"\xDC00\xD800").MakeReverse().str(), u"\xD800\xDC00");  // two lone surrogates
  EXPECT_EQ(CStringA("abc").MakeReverse(), "cba");
}

TEST(CString, FormatThroughTheFormatter) {
  CString s;
  s.Format(u"%d-%s-%c", 42, u"x", u'y');
  EXPECT_EQ(s, u"42-x-y");
  // The width of 5 includes the point and the decimal, so "2.5" is padded to "002.5".
  s.AppendFormat(u"/%05.1f", 2.5);
  EXPECT_EQ(s, u"42-x-y/002.5");
  CStringA a;
  a.Format("%s=%u", "n", 7u);
  EXPECT_EQ(a, "n=7");
  CString arg(u"cs");
  // The CString object is passed straight to %s, without a call to GetString.
  s.Format(u"[%s]", arg);
  EXPECT_EQ(s, u"[cs]");
}

}  // namespace
