// The argument writer's command texts, the names and languages it refuses,
// its time zones, and the parsing of the tool's per-file messages.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/metabase/VXETWrapper.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

using WriterTestWriter = VXETWrapper::Writer;

// Keeps the order of the commands, so comparing the whole list also catches an extra, missing or
// misplaced command. Conversion to UTF-8 lets the expected texts be plain literals and failures
// print readably.
std::vector<std::string> WriterTestLines(const WriterTestWriter& writer) {
  std::vector<std::string> lines;
  for (const std::u16string& command : writer.Commands()) lines.push_back(plat::ToUtf8(command));
  return lines;
}

// Each case fills a fresh writer through the public calls and states the full list of commands
// that must come out, an empty list where the call is to add nothing. Some date calls by kind give
// two commands, one for EXIF and one for XMP, while the modify kinds give one.
TEST(VXETWrapperWriterTest, CommandsAsTheToolReadsThem) {
  const COleDateTime when(2024, 3, 9, 14, 5, 7);
  // The third argument picks the sign and the fourth marks UTC: (1, 0, true, false) prints as
  // +01:00, (3, 30, false, false) as -03:30, and (0, 0, true, true) as Z instead of +00:00.
  const WriterTestWriter::STimeZone plusOne(1, 0, true, false), minusHalf(3, 30, false, false), utc(0, 0, true, true);
  struct Case {
    const char* name;
    std::function<void(WriterTestWriter&)> fill;
    std::vector<std::string> expected;
  } cases[] = {
      {"set", [](WriterTestWriter& w) { w.Set(u"XMP-dc:Title", u"Sun", nullptr); }, {"-XMP-dc:Title=Sun"}},
      {"set with language", [](WriterTestWriter& w) { w.Set(u"XMP-dc:Title", u"Sonne", u"de-DE"); }, {"-XMP-dc:Title-de-DE=Sonne"}},
      {"empty language is none", [](WriterTestWriter& w) { w.Set(u"XMP-dc:Title", u"Sun", u""); }, {"-XMP-dc:Title=Sun"}},
      {"null value deletes", [](WriterTestWriter& w) { w.Set(u"XMP-dc:Title", nullptr, u"de"); }, {"-XMP-dc:Title="}},
      {"raw value name", [](WriterTestWriter& w) { w.Set(u"EXIF:Orientation#", u"6", nullptr); }, {"-EXIF:Orientation#=6"}},
      {"list item added", [](WriterTestWriter& w) { w.AddListItem(u"XMP-dc:Subject", u"sea", nullptr, false); },
       {"-XMP-dc:Subject+=sea"}},
      {"list item assigned", [](WriterTestWriter& w) { w.AddListItem(u"XMP-dc:Subject", u"sea", u"en", true); },
       {"-XMP-dc:Subject-en=sea"}},
      {"null list item", [](WriterTestWriter& w) { w.AddListItem(u"XMP-dc:Subject", nullptr, nullptr, true); }, {}},
      {"list item removed", [](WriterTestWriter& w) { w.RemoveListItem(u"IPTC:Keywords", u"old", nullptr); },
       {"-IPTC:Keywords-=old"}},
      {"list item removed with language", [](WriterTestWriter& w) { w.RemoveListItem(u"XMP-dc:Subject", u"old", u"fr"); },
       {"-XMP-dc:Subject-fr-=old"}},
      {"null list item removal", [](WriterTestWriter& w) { w.RemoveListItem(u"IPTC:Keywords", nullptr, nullptr); }, {}},
      {"list item replaced", [](WriterTestWriter& w) { w.ReplaceListItem(u"IPTC:Keywords", u"old", u"new", nullptr); },
       {"-IPTC:Keywords-=old", "-IPTC:Keywords+=new"}},
      {"list item replaced by nothing", [](WriterTestWriter& w) { w.ReplaceListItem(u"IPTC:Keywords", u"old", nullptr, nullptr); },
       {"-IPTC:Keywords-=old"}},
      {"removals",
       [](WriterTestWriter& w) {
         // The three differ in reach: one tag is emptied by its name, a group gets ":all"
         // appended, and RemoveAll names no group. The order of the calls must survive in the
         // commands.
         w.RemoveTag(u"XMP-dc:Rights");
         w.RemoveGroup(u"IPTC");
         w.RemoveAll();
       },
       {"-XMP-dc:Rights=", "-IPTC:all=", "-all="}},
      {"date text by kind", [](WriterTestWriter& w) { w.SetDateTime(WriterTestWriter::eDateTimeOriginal, u"2024:03:09 14:05:07"); },
       {"-EXIF:DateTimeOriginal=2024:03:09 14:05:07", "-XMP:DateTimeOriginal=2024:03:09 14:05:07"}},
      {"date with sub-seconds and zone", [&](WriterTestWriter& w) { w.SetDateTime(u"XMP:CreateDate", when, 25, &plusOne); },
       {"-XMP:CreateDate=2024:03:09 14:05:07.25+01:00"}},
      {"date west of UTC without sub-seconds", [&](WriterTestWriter& w) { w.SetDateTime(WriterTestWriter::eCreateDate, when, -1, &minusHalf); },
       {"-EXIF:CreateDate=2024:03:09 14:05:07-03:30", "-XMP:DateTimeDigitized=2024:03:09 14:05:07-03:30"}},
      {"date in UTC, no zone", [&](WriterTestWriter& w) {
         // Zero sub-seconds are still a given value and print as ".0"; -1 in the next call stands
         // for none and leaves the fraction out.
         w.SetDateTime(WriterTestWriter::eXMPModifyDate, when, 0, &utc);
         w.SetDateTime(WriterTestWriter::eEXIFModifyDate, when, -1, nullptr);
         // The value 9 adds no command, as the two expected lines show, and the check after the
         // loop shows that it does not count as a refusal either.
         w.SetDateTime(static_cast<WriterTestWriter::EDateTimeTag>(9), when, -1, nullptr);
       },
       {"-XMP:ModifyDate=2024:03:09 14:05:07.0Z", "-EXIF:ModifyDate=2024:03:09 14:05:07"}},
      {"GPS above sea level",
       [](WriterTestWriter& w) { w.SetGPSCoordinates({48.137154, u"N", 11.576124, u"E", 120.0}); },
       {"-GPS:GPSLatitude=48.137154", "-GPS:GPSLatitudeRef=N", "-GPS:GPSLongitude=11.576124", "-GPS:GPSLongitudeRef=E",
        "-GPS:GPSAltitude=120.000000", "-GPS:GPSAltitudeRef=Above Sea Level"}},
      {"GPS below sea level",
       [](WriterTestWriter& w) { w.SetGPSCoordinates({31.5, u"N", 35.5, u"E", -5.0}); },
       {"-GPS:GPSLatitude=31.500000", "-GPS:GPSLatitudeRef=N", "-GPS:GPSLongitude=35.500000", "-GPS:GPSLongitudeRef=E",
        "-GPS:GPSAltitude=-5.000000", "-GPS:GPSAltitudeRef=Below Sea Level"}},
      {"values cleaned",
       [](WriterTestWriter& w) {
         // Quotes and line breaks turn into character references, as a raw break would split the
         // value over two argument lines. Ampersands are escaped too, even those that already
         // begin a reference: "&amp;" becomes "&amp;amp;", so the text is stored as typed and not
         // decoded once too often.
         w.Set(u"XMP-dc:Description", u"say \"hi\"\r\nA&amp;B &#xA;x", nullptr);
         // A space at the start is encoded, while the spaces inside the description above stay as
         // they are.
         w.Set(u"XMP-dc:Title", u" lead", nullptr);
         // List items pass through the same cleaning as plain values.
         w.AddListItem(u"XMP-dc:Subject", u"R&D", nullptr, true);
       },
       {"-XMP-dc:Description=say &#x22;hi&#x22;&#xD;&#xA;A&amp;amp;B &amp;#xA;x", "-XMP-dc:Title=&#x20;lead",
        "-XMP-dc:Subject=R&amp;D"}},
      {"commands as given",
       [](WriterTestWriter& w) {
         // The text given here is neither checked nor escaped; it merely gains a line end. The
         // empty command after it adds nothing, not even a blank line.
         w.AddCommand(u"-xmp:InstanceID=xmp.iid:1");
         w.AddCommand(u"");
       },
       {"-xmp:InstanceID=xmp.iid:1\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Commands are built without a driver, so no tool has to run for these cases.
    WriterTestWriter writer(nullptr, 7);
    c.fill(writer);
    EXPECT_EQ(WriterTestLines(writer), c.expected);
    // Null values and null list items are skipped or turned into a deletion without being
    // recorded; refusals are kept for bad names and languages.
    EXPECT_TRUE(writer.Refused().empty());
    EXPECT_EQ(writer.IsEmpty(), c.expected.empty());
  }
}

TEST(VXETWrapperWriterTest, NamesAndLanguagesOutsideTheToolsFormsAreLeftOut) {
  // Each would make the line another command: a copy from a file or tag, an
  // addition, an option.
  const char16_t* badNames[] = {u"XMP-dc:Title<=/etc/passwd", u"XMP-dc:Title<Comment", u"Title=x", u"IPTC:Keywords+",
                                u"-all", u"", u"XMP dc:Title", u"XMP::Title", u":Title", u"Title##", u"Ti\ttle"};
  // The value passed is valid in all six calls, so the name alone can cause the refusal. A single
  // trailing "#" is allowed further down, but "Title##" is not.
  for (const char16_t* name : badNames) {
    SCOPED_TRACE(plat::ToUtf8(name));
    WriterTestWriter writer(nullptr, 0);
    writer.Set(name, u"v", nullptr);
    writer.AddListItem(name, u"v", nullptr, false);
    writer.RemoveListItem(name, u"v", nullptr);
    writer.RemoveTag(name);
    writer.RemoveGroup(name);
    writer.SetDateTime(name, u"2024:01:01 00:00:00");
    EXPECT_TRUE(writer.IsEmpty());
    // One entry for each of the six calls: the same name refused again is recorded again.
    EXPECT_EQ(writer.Refused().size(), 6u);
  }
  const char16_t* badLanguages[] = {u"de<=/etc/passwd", u"en=x", u"x default", u"de_DE", u"-de", u"en:x"};
  for (const char16_t* lang : badLanguages) {
    SCOPED_TRACE(plat::ToUtf8(lang));
    WriterTestWriter writer(nullptr, 0);
    writer.Set(u"XMP-dc:Title", u"v", lang);
    writer.AddListItem(u"XMP-dc:Subject", u"v", lang, true);
    // A refusal drops its own command and leaves the writer usable, so this later command still
    // goes in.
    writer.Set(u"XMP-dc:Rights", u"kept", nullptr);
    // A bad language drops the whole command. Sending it without the language would write "v" to
    // the tag's plain form, which the caller did not ask for.
    EXPECT_EQ(WriterTestLines(writer), std::vector<std::string>{"-XMP-dc:Rights=kept"});
    EXPECT_EQ(writer.Refused().size(), 2u);
  }
  // The forms the tool's names and languages have.
  for (const char16_t* name : {u"XMP-dc:Title", u"XMP:XMP-dc:Title", u"IPTC:By-line", u"EXIF:Orientation#",
                               u"XMP-lr:HierarchicalSubject", u"MWG:Regions", u"Composite:GPSPosition", u"ID3v2_4:Title"})
    EXPECT_TRUE(WriterTestWriter::IsToolTagName(name)) << plat::ToUtf8(name);
  for (const char16_t* lang : {u"de", u"x-default", u"zh-Hant-TW", u"en-US"})
    EXPECT_TRUE(WriterTestWriter::IsLanguageTag(lang)) << plat::ToUtf8(lang);
  // Reset forgets refusals with the commands.
  WriterTestWriter writer(nullptr, 0);
  writer.Set(u"a<b", u"v", nullptr);
  writer.Reset();
  EXPECT_TRUE(writer.Refused().empty());
}

TEST(VXETWrapperWriterTest, SeparatorFlagsAndPrepareWrite) {
  WriterTestWriter writer(nullptr, 0x55);
  EXPECT_EQ(writer.GetSep(), u",");
  EXPECT_EQ(writer.GetFlags(), 0x55u);
  writer.SetFlags(3);
  EXPECT_EQ(writer.GetFlags(), 3u);
  // Null leaves the comma in force, unlike the empty text set further down, which turns splitting
  // off.
  writer.SetSep(nullptr);
  EXPECT_EQ(writer.GetSep(), u",");
  writer.SetSep(u"|");
  writer.Set(u"XMP-dc:Title", u"t", nullptr);
  // With 0x02 the separator is not put into the commands, though one is set.
  EXPECT_TRUE(writer.PrepareWrite(nullptr, 0x02));
  EXPECT_EQ(WriterTestLines(writer), std::vector<std::string>{"-XMP-dc:Title=t"});
  // Without that flag the separator goes in front of the commands already collected. Option and
  // value form one command with a line break between them, since the tool reads one argument per
  // line.
  EXPECT_TRUE(writer.PrepareWrite(nullptr, 0));
  EXPECT_EQ(WriterTestLines(writer), (std::vector<std::string>{"-sep\r\n|", "-XMP-dc:Title=t"}));
  // Copies carry everything.
  WriterTestWriter copy = writer;
  EXPECT_EQ(WriterTestLines(copy), WriterTestLines(writer));
  EXPECT_EQ(copy.GetSep(), u"|");
  // Resetting the source after the copy was taken shows that the two share no command list.
  writer.Reset();
  EXPECT_TRUE(writer.IsEmpty());
  EXPECT_FALSE(copy.IsEmpty());
  // An empty separator sends none: no value is split into items.
  writer.SetSep(u"");
  writer.Set(u"XMP-dc:Title", u"a, b", nullptr);
  EXPECT_TRUE(writer.PrepareWrite(nullptr, 0));
  EXPECT_EQ(WriterTestLines(writer), std::vector<std::string>{"-XMP-dc:Title=a, b"});
}

TEST(VXETWrapperWriterTest, TimeZoneOfTheSystem) {
  struct Case {
    const char* tz;
    const char* expected;
  } cases[] = {{"UTC", "Z"}, {"Etc/GMT+5", "-05:00"}, {"Asia/Kolkata", "+05:30"}};
  // Names of the Etc/GMT form count the other way round: "Etc/GMT+5" lies five hours behind UTC,
  // hence "-05:00". Kolkata covers an offset that is not a whole hour.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    testsupport::ScopedEnv tz("TZ", c.tz);
    // Starts from odd values, so a field that SetFromCurrentTZ failed to overwrite would show up
    // in the text, such as the 9 minutes in "+09:09".
    WriterTestWriter::STimeZone zone(9, 9, true, false);
    zone.SetFromCurrentTZ();
    EXPECT_EQ(plat::ToUtf8(zone.ToString()), c.expected);
  }
  // Central European time: +01:00 in winter, +02:00 while daylight time holds.
  testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
  // localtime_r need not read TZ again by itself, so the changed zone is loaded before the
  // expected offset is worked out.
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  WriterTestWriter::STimeZone zone;
  zone.SetFromCurrentTZ();
  EXPECT_EQ(plat::ToUtf8(zone.ToString()), local.tm_isdst > 0 ? "+02:00" : "+01:00");
  // A default zone is not the UTC one: it prints a negative zero offset, not "Z".
  EXPECT_EQ(WriterTestWriter::STimeZone().ToString(), u"-00:00");
}

TEST(VXETWrapperWriterTest, ParseResultMapsEachFileToItsVerdict) {
  // The stale entry must vanish: the count of five below would be six if ParseResult added to the
  // old map.
  VXETWrapper::CResultMap results{{u"stale", {}}};
  VXETWrapper::ParseResult(
      u"Warning: [minor] Bad MakerNotes directory - C:/Pics/a.jpg\r\n"
      u"Error: File not found - /tmp/none.jpg\n"
      u"Error: Writing of TXT files is not yet supported - C:\\Docs\\notes.txt\r\n"
      u"Error: second message - C:/Pics/a.jpg\r\n"
      u"Error: Not a valid JPG - C:/Pics/b.jpg\r\n"
      u"Error opening C:/Pics/b.jpg for writing\r\n"
      u"Error opening C:/Pics/c.jpg\r\n"
      u"    1 image files updated\r\n",
      results);
  // Eight lines give five files: a.jpg and b.jpg are named twice, and the closing count names
  // none. The " for writing" ending is not part of a path, or b.jpg would appear under a second
  // key.
  ASSERT_EQ(results.size(), 5u);
  // Keys are Windows paths, whichever slashes the tool printed. A path without a drive gets one,
  // so "/tmp/none.jpg" is found as "C:\tmp\none.jpg".
  const auto& a = results.at(u"C:\\Pics\\a.jpg");
  // The first message for a file stands: the later error for a.jpg changes neither the kind nor
  // the text.
  EXPECT_EQ(a.nKind, VXETWrapper::SResult::eWarning);
  EXPECT_EQ(a.strMessage, u"Warning: [minor] Bad MakerNotes directory");
  EXPECT_EQ(results.at(u"C:\\tmp\\none.jpg").strMessage, u"Error: File not found");
  EXPECT_EQ(results.at(u"C:\\tmp\\none.jpg").nKind, VXETWrapper::SResult::eError);
  EXPECT_EQ(results.at(u"C:\\Docs\\notes.txt").strMessage, u"Error: Writing of TXT files is not yet supported");
  // The opening failure that follows for b.jpg does not replace its earlier message.
  EXPECT_EQ(results.at(u"C:\\Pics\\b.jpg").strMessage, u"Error: Not a valid JPG");
  // An opening failure takes the message of the last " - " line before it.
  EXPECT_EQ(results.at(u"C:\\Pics\\c.jpg").strMessage, u"Error: Not a valid JPG");
  EXPECT_EQ(results.at(u"C:\\Pics\\c.jpg").nKind, VXETWrapper::SResult::eError);
  // Empty output also clears the map, so verdicts of an earlier run cannot pass for those of this
  // one.
  VXETWrapper::ParseResult(u"", results);
  EXPECT_TRUE(results.empty());
}

}  // namespace
