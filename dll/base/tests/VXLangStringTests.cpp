/*
 * Checks a language code paired with a text: its comparison, the lookup in a list by code, and its
 * binary form in a CRKMemFile. Codes are lowered by the constructor but not by direct assignment
 * or by reading, so comparison has to ignore their case, while lookup matches them exactly. The
 * stream tests fix the written bytes, read them back, and then feed hand-made bytes for the 8-bit
 * form and for bad counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StreamTestSupport.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXLangString.h"
#include "testsupport/ScopedEnv.h"

namespace {

// The order matters to the lookup tests: en-gb stands before en-us, so a fallback to the first
// code beginning with "en" gives Colour.
std::vector<VXLangString> ColourList() {
  return {VXLangString(u"de", u"Farbe"), VXLangString(u"en-gb", u"Colour"), VXLangString(u"en-us", u"Color")};
}

TEST(VXLangString, CodeIsStoredInLowerCase) {
  const VXLangString s(u"EN-US", u"Color");
  EXPECT_EQ(s.LangID(), CString(u"en-us"));
  EXPECT_EQ(s.Value(), CString(u"Color"));
  VXLangString copy(s);
  copy.Clear();
  EXPECT_TRUE(copy.LangID().IsEmpty());
  EXPECT_TRUE(copy.Value().IsEmpty());
  EXPECT_EQ(s.Value(), CString(u"Color"));
}

TEST(VXLangString, EqualityAndOrder) {
  VXLangString upper;
  upper.LangID() = u"EN";  // set directly, as a stream may hold it
  upper.Value() = u"Text";
  EXPECT_TRUE(upper == VXLangString(u"en", u"Text"));
  EXPECT_FALSE(VXLangString(u"en", u"Text") == VXLangString(u"en", u"text"));
  // Equal ignores the case of the text, operator== doesn't; both need matching codes.
  EXPECT_TRUE(VXLangString(u"en", u"Text").Equal(VXLangString(u"en", u"text")));
  EXPECT_FALSE(VXLangString(u"en", u"Text").Equal(VXLangString(u"de", u"Text")));

  // By code first, ignoring its case.
  EXPECT_TRUE(VXLangString(u"de", u"zzz") < upper);
  EXPECT_FALSE(upper < VXLangString(u"de", u"zzz"));
  // Neither is less than the other, so codes that differ only in case count as equivalent when
  // sorting.
  EXPECT_FALSE(upper < VXLangString(u"en", u"Text"));
  EXPECT_FALSE(VXLangString(u"en", u"Text") < upper);
}

TEST(VXLangString, EqualCodesOrderByCollation) {
  const VXLangString a(u"en", u"apple"), b(u"en", u"Banana");
  {
    testsupport::CrtLocaleGuard c;  // the "C" locale collates by code unit: "B" before "a"
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
  }
  testsupport::CrtLocaleGuard en(u"en-US");
  ASSERT_TRUE(en.ok());
  // The same pair now sorts the other way round, so a list sorted under one locale may be out of
  // order under another.
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
}

TEST(VXLangStringFind, SingleResult) {
  const std::vector<VXLangString> list = ColourList();
  EXPECT_EQ(CString(VXLangString::FindByLang(list, u"de", true, nullptr)), CString(u"Farbe"));
  // The first entry whose code begins with "en".
  EXPECT_EQ(CString(VXLangString::FindByLang(list, u"fr", true, u"none")), CString(u"Colour"));
  EXPECT_EQ(CString(VXLangString::FindByLang(list, u"fr", false, u"none")), CString(u"none"));
  // Codes are compared exactly.
  EXPECT_EQ(CString(VXLangString::FindByLang(list, u"DE", false, u"none")), CString(u"none"));
  // The pointer refers into the list.
  EXPECT_EQ(VXLangString::FindByLang(list, u"en-us", false, nullptr), list[2].Value().GetString());

  // With no English entry, the fallback goes on to the entry with an empty code, and only then to
  // the default.
  const std::vector<VXLangString> neutral = {VXLangString(u"", u"Neutral"), VXLangString(u"de", u"Deutsch")};
  EXPECT_EQ(CString(VXLangString::FindByLang(neutral, u"fr", true, u"none")), CString(u"Neutral"));
  EXPECT_EQ(CString(VXLangString::FindByLang(neutral, u"fr", false, u"none")), CString(u"none"));

  const std::vector<VXLangString> empty;
  EXPECT_EQ(CString(VXLangString::FindByLang(empty, u"en", true, u"none")), CString(u"none"));
  EXPECT_EQ(VXLangString::FindByLang(empty, u"en", true, nullptr), nullptr);
}

TEST(VXLangStringFind, AllResults) {
  std::vector<VXLangString> list = ColourList();
  list.push_back(VXLangString(u"de", u"Farbton"));
  list.push_back(VXLangString(u"", u"neutral"));
  list.push_back(VXLangString(u"en", u"Hue"));
  // The old entry shows that the results replace the vector's content and aren't appended.
  std::vector<CString> values = {u"stale"};

  EXPECT_TRUE(VXLangString::FindByLang(list, values, u"de", false, false));
  EXPECT_EQ(values, (std::vector<CString>{u"Farbe", u"Farbton"}));

  // Only "en-us" and "en" qualify here, in list order; "en-gb" does not.
  EXPECT_TRUE(VXLangString::FindByLang(list, values, u"fr", true, true));
  EXPECT_EQ(values, (std::vector<CString>{u"Color", u"Hue"}));

  // The last flag alone admits entries with an empty code. With both flags set above, the English
  // matches were enough and "neutral" stayed out.
  EXPECT_TRUE(VXLangString::FindByLang(list, values, u"fr", false, true));
  EXPECT_EQ(values, (std::vector<CString>{u"neutral"}));

  // A failed lookup also empties the vector, which still held "neutral" from the call before.
  EXPECT_FALSE(VXLangString::FindByLang(list, values, u"fr", false, false));
  EXPECT_TRUE(values.empty());

  const std::vector<VXLangString> onlyGb = {VXLangString(u"en-gb", u"Colour")};
  EXPECT_FALSE(VXLangString::FindByLang(onlyGb, values, u"fr", true, true));
  EXPECT_FALSE(VXLangString::FindByLang(std::vector<VXLangString>(), values, u"en", true, true));
}

TEST(VXLangStringStream, ByteExact) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  // The bytes are a two-byte 1, then for each string four FF bytes, a four-byte length and the
  // 16-bit units, low byte first. The length counts units, not bytes: "en-us" gives 05 00 00 00
  // and ten bytes of text.
  f << VXLangString(u"en-US", u"Ab");
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)),
            "01 00 FF FF FF FF 05 00 00 00 65 00 6E 00 2D 00 75 00 73 00 FF FF FF FF 02 00 00 00 41 00 62 00");

  CRKMemFile e;
  e.Create(u"", false, 0, 0);
  e << VXLangString();
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(e)), "01 00 FF FF FF FF 00 00 00 00 FF FF FF FF 00 00 00 00");

  CRKMemFile l;
  l.Create(u"", false, 0, 0);
  // A list is a four-byte count followed by the items, each with its own leading 01 00.
  l << std::vector<VXLangString>{VXLangString(u"de", u"X")};
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(l)),
            "01 00 00 00 01 00 FF FF FF FF 02 00 00 00 64 00 65 00 FF FF FF FF 01 00 00 00 58 00");
}

TEST(VXLangStringStream, ListRoundTrip) {
  std::vector<VXLangString> list = ColourList();
  // The last character lies outside the 16-bit range and takes two code units, so a length counted
  // in characters would cut the text short.
  list.push_back(VXLangString(u"", u"neutral \u00e9\U0001F600"));
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << list;
  // Writing leaves the position at the end, so reading needs a rewind first.
  f.Rewind();
  std::vector<VXLangString> back = {VXLangString(u"xx", u"stale")};
  f >> back;
  ASSERT_EQ(back.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(back[i].LangID(), list[i].LangID());
    EXPECT_EQ(back[i].Value(), list[i].Value());
  }
  // The position must equal the file size, which proves that the reader consumed every byte
  // written.
  EXPECT_EQ(f.GetFileSize(), [&] {
    LONGLONG pos = 0;
    f.GetFilePosition(pos);
    return pos;
  }());
}

TEST(VXLangStringStream, ReaderTakesOlderFormsAndCodesAsStored) {
  // Version, then the 8-bit form of "EN" and "Farbe".
  CRKMemFile f;
  // In this form the length comes straight after the version, without the four FF bytes, and
  // counts single bytes: 2 for "EN", 5 for "Farbe".
  streamtest::Fill(f, streamtest::Bytes{0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 'E', 'N', 0x05, 0x00, 0x00, 0x00, 'F', 'a',
                                        'r', 'b', 'e'});
  VXLangString s;
  f >> s;
  EXPECT_EQ(s.LangID(), CString(u"EN"));  // not lowered
  EXPECT_EQ(s.Value(), CString(u"Farbe"));
}

TEST(VXLangStringStream, CountsOfZeroOrLessGiveAnEmptyList) {
  // As signed 32-bit numbers these counts are 0, -1 and -2147483648.
  for (const streamtest::Bytes& bytes : {streamtest::Bytes{0, 0, 0, 0}, streamtest::Bytes{0xFF, 0xFF, 0xFF, 0xFF},
                                         streamtest::Bytes{0x00, 0x00, 0x00, 0x80}}) {
    CRKMemFile f;
    streamtest::Fill(f, bytes);
    std::vector<VXLangString> list = ColourList();
    f >> list;
    EXPECT_TRUE(list.empty()) << streamtest::Hex(bytes);
  }
}

TEST(VXLangStringStream, CountBeyondTheDataIsRefused) {
  CRKMemFile f;
  // The count reads as 2147483647 with only two bytes behind it, so the reader must fail with a
  // read error and leave the list empty.
  streamtest::Fill(f, streamtest::Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00});
  std::vector<VXLangString> list;
  EXPECT_EQ(streamtest::ThrownCode([&] { f >> list; }), static_cast<DWORD>(RKERR_FILE_READ));
  EXPECT_TRUE(list.empty());
}

}  // namespace
