/*
 * Builds the expected bytes of a stored format record by hand, compares them with what Store
 * writes to a memory file, and loads such bytes back into a second record. Further tests cover the
 * English name that Load adds, a record cut short, the order given by the less-than operator, and
 * copying. The order depends on the C runtime locale, so the ordering test changes it partway
 * through.
 */
#include "plugincore/VXPIConfigFormat.h"

#include <gtest/gtest.h>

#include "ConfigTestLocale.h"
#include "base/RKMemFile.h"
#include "dll/base/tests/PropertyTestSupport.h"
#include "dll/base/tests/StreamTestSupport.h"

namespace {

using streamtest::Bytes;

// Writes a 16-bit 1 ahead of the language and the text. The writer is returned and also taken by
// reference, so a call can start from a chained count such as w.I32(2).
proptest::ByteWriter& LangEntry(proptest::ByteWriter& w, const std::u16string& lang, const std::u16string& text) {
  return w.U16(1).Wide(lang).Wide(text);
}

// Every field of the two records equal.
void ExpectSameFormat(const SVXPIConfigFormat& a, const SVXPIConfigFormat& b) {
  EXPECT_EQ(a.PlugIn, b.PlugIn);
  EXPECT_EQ(a.Class, b.Class);
  EXPECT_EQ(a.Id, b.Id);
  EXPECT_EQ(a.Tag, b.Tag);
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(a.Priority, b.Priority);
  EXPECT_EQ(a.WIC, b.WIC);
  EXPECT_EQ(a.Extensions, b.Extensions);
  EXPECT_EQ(a.Names, b.Names);
  EXPECT_EQ(a.Descriptions, b.Descriptions);
}

TEST(SVXPIConfigFormat, NewRecordHasItsDefaults) {
  const SVXPIConfigFormat format;
  EXPECT_EQ(format.PlugIn, u"VXPIIMGDEF");
  EXPECT_TRUE(format.Class.IsEmpty());
  EXPECT_EQ(format.Id, 0u);
  EXPECT_EQ(format.Flags, 0u);
  EXPECT_EQ(format.Priority, 0);
  EXPECT_EQ(format.WIC, 0);
  EXPECT_TRUE(format.Extensions.empty());
  EXPECT_TRUE(format.Names.empty());
}

TEST(SVXPIConfigFormat, StoresVersionTwoInItsOrder) {
  SVXPIConfigFormat format;
  format.PlugIn = u"VXPIMM";
  format.Class = u"audio";
  format.Id = 0x01020304;
  format.Tag = u"MP3";
  format.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::Read | SVXPIConfigFormat::UserFormat;
  format.Priority = -5;
  format.WIC = SVXPIConfigFormat::WICDisabled;
  format.Extensions = {u".MP3", u".MPA"};
  format.Names = {VXLangString(u"de", u"Ton"), VXLangString(u"en", u"Sound")};
  format.Descriptions = {VXLangString(u"en", u"Audio")};

  proptest::ByteWriter w;
  // The I32(1) after the id is the constant that matches no field of the record. 0x8003 is
  // Enabled, Read and UserFormat together, and the last 2 is WICDisabled.
  w.U16(2).Wide(u"VXPIMM").Wide(u"audio").U32(0x01020304).I32(1).Wide(u"MP3").U32(0x8003).I32(-5).I32(2);
  w.U32(2).Wide(u".MP3").Wide(u".MPA");
  // The count of names goes in once, ahead of the first entry; the second entry follows without
  // one.
  LangEntry(w.I32(2), u"de", u"Ton");
  LangEntry(w, u"en", u"Sound");
  LangEntry(w.I32(1), u"en", u"Audio");

  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(format.Store(&f));
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), streamtest::Hex(w.bytes));

  // Read back whole; the version and the constant are not checked.
  w.bytes[0] = 7;
  // A text takes 8 bytes ahead of its characters, which take 2 bytes each: 2 + 20 + 18 + 4 = 44.
  const size_t constantAt = 2 + (8 + 2 * 6) + (8 + 2 * 5) + 4;  // after the version, two texts and the id
  // Stops the test if the offset is off; otherwise the next line would damage some other field.
  ASSERT_EQ(w.bytes[constantAt], 1);
  w.bytes[constantAt] = 9;
  CRKMemFile in;
  streamtest::Fill(in, w.bytes);
  SVXPIConfigFormat back;
  EXPECT_TRUE(back.Load(&in));
  ExpectSameFormat(back, format);
  EXPECT_EQ(in.GetFileSize(), static_cast<LONGLONG>(w.bytes.size()));
}

// The added English name comes last and takes the text of the first entry: "Bild" and "Image" gain
// an "en" entry reading "Bild". An empty list stays empty, as it has no text to copy.
TEST(SVXPIConfigFormat, LoadGivesNamesWithoutEnglishAnEnglishOne) {
  struct Case {
    std::vector<VXLangString> stored;
    std::vector<VXLangString> loaded;
  };
  const Case cases[] = {
      {{VXLangString(u"de", u"Bild"), VXLangString(u"fr", u"Image")},
       {VXLangString(u"de", u"Bild"), VXLangString(u"fr", u"Image"), VXLangString(u"en", u"Bild")}},
      {{VXLangString(u"de", u"Bild"), VXLangString(u"en", u"Picture")},
       {VXLangString(u"de", u"Bild"), VXLangString(u"en", u"Picture")}},
      // Only "en" itself counts as English here.
      {{VXLangString(u"en-us", u"Picture")}, {VXLangString(u"en-us", u"Picture"), VXLangString(u"en", u"Picture")}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SVXPIConfigFormat format;
    format.Tag = u"T";
    format.Names = c.stored;
    CRKMemFile f;
    f.Create(u"", false, 0, 0);
    format.Store(&f);
    // Load reads from the current position, which Store leaves behind the record.
    f.Rewind();
    SVXPIConfigFormat back;
    back.Load(&f);
    EXPECT_EQ(back.Names, c.loaded) << c.stored.size();
  }
}

TEST(SVXPIConfigFormat, TruncatedRecordThrowsTheStreamsError) {
  SVXPIConfigFormat format;
  format.Tag = u"JPEG";
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  format.Store(&f);
  Bytes bytes = streamtest::Contents(f);
  // The record ends with the 4-byte count of descriptions, here 0, so the cut leaves half of that
  // count and the very last read fails.
  bytes.resize(bytes.size() - 2);
  CRKMemFile in;
  streamtest::Fill(in, bytes);
  SVXPIConfigFormat back;
  EXPECT_EQ(streamtest::ThrownCode([&] { back.Load(&in); }), static_cast<DWORD>(RKERR_FILE_READ));
}

TEST(SVXPIConfigFormat, OrdersByPriorityThenTagCollation) {
  auto make = [](LONG priority, const char16_t* tag) {
    SVXPIConfigFormat f;
    f.Priority = priority;
    f.Tag = tag;
    return f;
  };
  // Priority decides before the tag is looked at: -5 goes first although Z follows A.
  EXPECT_TRUE(make(-5, u"Z") < make(0, u"A"));
  EXPECT_FALSE(make(0, u"A") < make(-5, u"Z"));
  // The "C" locale orders by character codes; another by its collation.
  EXPECT_TRUE(make(0, u"Banana") < make(0, u"apple"));
  // Must come after the comparison above, which needs the "C" locale: there B (0x42) sorts before
  // a (0x61), while en-US puts apple before Banana.
  configtest::ScopedCrtLocale locale(u"en-US");
  ASSERT_TRUE(locale.ok());
  EXPECT_TRUE(make(0, u"apple") < make(0, u"Banana"));
  EXPECT_TRUE(make(0, u"Banana") < make(0, u"cherry"));
  // Equal records must not be less than each other, or sorting with this operator would be
  // undefined.
  EXPECT_FALSE(make(0, u"JPEG") < make(0, u"JPEG"));
}

TEST(SVXPIConfigFormat, CopiesEveryField) {
  SVXPIConfigFormat a;
  a.PlugIn = u"VXPIMM";
  a.Class = u"video";
  a.Id = 9;
  a.Tag = u"AVI";
  a.Flags = 0x13;
  a.Priority = 4;
  a.WIC = 1;
  a.Extensions = {u".AVI"};
  a.Names = {VXLangString(u"en", u"Video")};
  a.Descriptions = {VXLangString(u"en", u"Clip")};
  // b goes through the copy constructor and c through assignment, so a field dropped by either one
  // shows up.
  SVXPIConfigFormat b(a), c;
  c = a;
  ExpectSameFormat(b, a);
  ExpectSameFormat(c, a);
}

}  // namespace
