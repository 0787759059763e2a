// The typed getters of value sets: a table over sets that the real tool read
// from JPEGs the test wrote and tagged, and the best file date of sets made
// by hand for the cases a tool cannot write (a video's dates, a bare year,
// a capture date that does not parse).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"

namespace {

using namespace sfvtest;

std::string TypedUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// "YYYY-MM-DD hh:mm:ss", or "-" for a date that is not valid.
std::string TypedDate(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return "-";
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                date.GetHour(), date.GetMinute(), date.GetSecond());
  return out;
}

// The tool's reading of the file as a value set; tags it reports that the
// store lacks are added first, and the standard slots filled afterwards.
CTagValues TypedRead(SFVDatabase& db, UINT fileId, const std::u16string& path) {
  VXMetabase& store = db.Store();
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  std::vector<VXETWrapper::SFileDef> files(1);
  files[0].fileName = path;
  files[0].fileId = fileId;
  files[0].kindFlags = 0x20;
  std::vector<VXETWrapper::SETFileData> results;
  EXPECT_TRUE(driver.ExtractInfo(&store, files, results, 0, nullptr, 0));
  CTagValues values(&store);
  if (results.empty()) return values;
  for (const VXETWrapper::STagData& reported : results.front().tags) {
    if (!reported.language.empty()) continue;
    VXMetabase::STag tag;
    if (!store.GetTag(reported, tag, false)) {
      EXPECT_TRUE(store.AddTag(reported.group.c_str(), reported.id.c_str(), reported.name.c_str(), reported.index));
      if (!store.GetTag(reported, tag, false)) continue;
    }
    for (const auto& [printed, raw] : reported.values)
      values.AddValue(metabasetest::Value(tag.oid, u"", printed.c_str(), 0, raw.c_str()), false, false);
  }
  store.PrepareStandardTagOids();
  return values;
}

class TypedGetters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.Engine().Settings()->Attach(&db_.DB(), u"dbset"));
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    db_.Engine().SetMDOptionsForTesting({{u".JPG", jpeg}});
  }
  std::u16string Tagged(const std::string& name, std::vector<std::string> arguments) {
    const std::u16string file = ettest::MakeJpeg(folder_, name);
    std::vector<std::string> command{"exiftool", "-q", "-overwrite_original"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(plat::ToPosixPath(file).value_or(""));
    testsupport::ToolOutput(command);
    return file;
  }

  SFVDatabase db_{{u"a.jpg", u"b.jpg"}, {}};
  testsupport::TestFolder folder_;
};

TEST_F(TypedGetters, ReadFixedSlotsOfSetsTheToolRead) {
  CTagValues full = TypedRead(
      db_, 1,
      Tagged("full.jpg", {"-Make=Canon", "-Model=EOS 5", "-EXIF:ISO=200", "-XMP-exif:ISO=400",
                          "-DateTimeOriginal=2021:03:04 10:11:12", "-SubSecTimeOriginal=45", "-FocalLength=10",
                          "-FocalLengthIn35mmFormat=15", "-XMP-crs:HasCrop=True", "-XMP-crs:CropTop=0.1",
                          "-XMP-crs:CropLeft=0.2", "-XMP-crs:CropBottom=0.9", "-XMP-crs:CropRight=0.8",
                          "-XMP-crs:CropAngle=1.5", "-XMP-crs:CropUnit#=1", "-XMP-crs:AlreadyApplied=False",
                          "-XMP-exif:GPSLatitude=48.5", "-XMP-exif:GPSLongitude=9.25", "-XMP-exif:GPSAltitude=500",
                          "-XMP-xmp:Rating=4", "-XMP-xmp:Label=Red"}));
  CTagValues other = TypedRead(db_, 2,
                               Tagged("other.jpg", {"-XMP-tiff:Make=Nikon", "-XMP-exif:ISO=800", "-XMP-crs:CropTop=0.3",
                                                    "-XMP-exif:GPSLatitude=-10.5", "-XMP-exif:GPSLongitude=20"}));
  // The same sets without one slot, to reach the next one.
  auto without = [&](const CTagValues& set, int slot) {
    CTagValues copy = set;
    copy.RemoveValues(db_.Store().GetTagOid(mbslot::Of(slot)), false, nullptr);
    return copy;
  };
  const CTagValues noExifISO = without(full, 15);
  // The installed tool makes no composite ISO for these files: the slot's
  // tag is added and given a value by hand, between the other two.
  ASSERT_TRUE(db_.Store().AddTag(u"Composite", u"ISO", u"ISO", 0));
  db_.Store().PrepareStandardTagOids();
  ASSERT_NE(db_.Store().GetTagOid(mbslot::Of(16)), 0u);
  CTagValues compositeISO = noExifISO;
  compositeISO.AddValue(V(db_.Store().GetTagOid(mbslot::Of(16)), u"320"), false, false);
  const CTagValues noFocal35 = without(full, 18);

  auto text = [](bool (CTagValues::*get)(VXLangString&) const) {
    return [get](const CTagValues& set) {
      VXLangString value;
      const bool found = (set.*get)(value);
      return std::string(found ? "yes " : "no ") + TypedUtf8(value.Value());
    };
  };
  auto crop = [](const CTagValues& set) {
    CTagValues::SCropData c;
    const bool found = set.GetCropData(c);
    char out[160];
    std::snprintf(out, sizeof out, "%s %d %.1f %.1f %.1f %.1f %.1f %d %d", found ? "yes" : "no", c.hasCrop, c.top,
                  c.left, c.bottom, c.right, c.angle, c.unit, c.alreadyApplied);
    return std::string(out);
  };
  auto gps = [](const CTagValues& set) {
    CTagValues::SGPSCoords g;
    const bool found = set.GetGPSCoordinates(g);
    char out[120];
    std::snprintf(out, sizeof out, "%s %u %.2f %.2f %.1f", found ? "yes" : "no", g.flags, g.latitude, g.longitude,
                  g.altitude);
    return std::string(out);
  };
  auto exifDate = [](const CTagValues& set) {
    COleDateTime date;
    int zone = -1;
    bool updated = true;
    const bool found = set.GetEXIFDateTime(date, &zone, &updated);
    return std::string(found ? "yes " : "no ") + TypedDate(date) + " " +
           std::to_string(zone) + " " + (updated ? "updated" : "as read");
  };
  auto rating = [](const CTagValues& set) {
    double r = 0;
    CString label;
    const bool found = set.GetRating(r) && set.GetLabel(label);
    return std::string(found ? "yes " : "no ") + std::to_string(static_cast<int>(r)) + " " + TypedUtf8(label);
  };

  struct Case {
    const char* what;
    const CTagValues& set;
    std::function<std::string(const CTagValues&)> get;
    std::string expected;
  };
  const Case cases[] = {
      {"Make in its slot", full, text(&CTagValues::GetMake), "yes Canon"},
      {"Make found by name in another group", other, text(&CTagValues::GetMake), "yes Nikon"},
      {"Model", full, text(&CTagValues::GetModel), "yes EOS 5"},
      {"ISO of the EXIF slot first", full, text(&CTagValues::GetISO), "yes 200"},
      {"ISO of the composite slot second", compositeISO, text(&CTagValues::GetISO), "yes 320"},
      {"ISO of the XMP slot last", noExifISO, text(&CTagValues::GetISO), "yes 400"},
      {"ISO of XMP alone", other, text(&CTagValues::GetISO), "yes 800"},
      {"date with sub-seconds", full, text(&CTagValues::GetDateTimeOriginal), "yes 2021:03:04 10:11:12.45"},
      {"capture date parsed", full, exifDate, "yes 2021-03-04 10:11:12 0 as read"},
      {"no capture date", other, exifDate, "no 1899-12-30 00:00:00 -1 as read"},
      {"35 mm focal length of its own slot", full, text(&CTagValues::GetFocalLengthIn35mmFormat), "yes 15 mm"},
      {"35 mm focal length cut from the composite", noFocal35, text(&CTagValues::GetFocalLengthIn35mmFormat),
       "yes 15.0 mm"},
      {"no focal length", other, text(&CTagValues::GetFocalLengthIn35mmFormat), "no "},
      {"crop data", full, crop, "yes 1 0.1 0.2 0.9 0.8 1.5 1 0"},
      {"crop values without HasCrop", other, crop, "no 0 0.0 0.0 0.0 0.0 0.0 -1 0"},
      {"GPS with altitude", full, gps, "yes 1 48.50 9.25 500.0"},
      {"GPS without altitude", other, gps, "yes 0 -10.50 20.00 0.0"},
      {"rating and label", full, rating, "yes 4 Red"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(c.set), c.expected) << c.what;
}

// The best date of a file from sets made by hand.
TEST(TypedFileDate, TakesTheCaptureDateThenFormatCompositeAndXMPDates) {
  SFVDatabase db({u"clip.mov", u"photo.jpg"});
  CRKCatFile5 video = db.Record(1);
  video.Properties().Format = 6000;
  db.PutRecord(video);
  auto best = [&](UINT file, const CTagValues& set, bool keepFormatDate) {
    COleDateTime date;
    int zone = -1;
    bool updated = false;
    const bool found = set.GetFileDateTime(file, date, &zone, &updated, keepFormatDate);
    return std::string(found ? "yes " : "no ") + TypedDate(date) + " " +
           std::to_string(zone) + (updated ? " updated" : "");
  };
  const CTagValues clip =
      db.Set({V(kQTCreateDate, u"2019:01:02 03:04:05"), V(kDateCreated, u"2020:06:07 08:09:10+02:00", 0x800)});
  EXPECT_EQ(best(1, clip, false), "yes 2020-06-07 08:09:10 120 updated");
  EXPECT_EQ(best(1, clip, true), "yes 2019-01-02 03:04:05 0");
  // On a photo the QuickTime date is no format date: the XMP date alone counts.
  EXPECT_EQ(best(2, db.Set({V(kQTCreateDate, u"2019:01:02 03:04:05")}), false), "no - 0");

  EXPECT_EQ(best(2, db.Set({V(kDateCreated, u"2015")}), false), "yes 2015-01-01 12:00:00 0");

  // A capture date that does not parse is no capture date, even beside a good one.
  const CTagValues broken =
      db.Set({V(kDateTimeOriginal, u"not a date"), V(kCreateDateExif, u"2018:02:03 04:05:06"), V(kCreateDate, u"2017:01:01 10:00:00")});
  COleDateTime date;
  EXPECT_FALSE(broken.GetEXIFDateTime(date, nullptr, nullptr));
  EXPECT_EQ(best(2, broken, false), "yes 2017-01-01 10:00:00 0");
  EXPECT_EQ(best(2, db.Set({V(kCompositeDTO, u"2016:05:05 05:05:05"), V(kModifyDate, u"2001:01:01 01:01:01")}), false),
            "yes 2016-05-05 05:05:05 0");
  EXPECT_EQ(best(99, db.Set({V(kDateCreated, u"2015")}), false), "no - 0");
}

TEST(TypedCreatorTool, MarksTheSetAsWrittenByTheProgramOnce) {
  SFVDatabase db(std::vector<std::u16string>{u"a.jpg"},
                 {{1, u"XMP::xmp", u"CreatorTool", u"CreatorTool", 0}});
  CTagValues values = db.Set({V(1, u"Other tool")});
  values.SetXMPCreatorTool();
  std::vector<STagValue> written;
  ASSERT_TRUE(values.GetValue(1, written));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].value.Value(), CString(u"Quelltar Orvida 5.8.0.3 (Windows)"));
  EXPECT_EQ(written[0].flags, 0x802u);
  written[0].flags = 0;
  values.SetValue(written[0], false);
  values.SetXMPCreatorTool();
  values.GetValue(1, written);
  EXPECT_EQ(written[0].flags, 0u);
}

}  // namespace

// The digits after the seconds of whichever date text gave the date.
TEST(TypedFileDate, GivesTheDigitsAfterTheSecondsOfTheDateItTook) {
  SFVDatabase db({u"photo.jpg"});
  struct Case {
    const char* what;
    CTagValues set;
    std::string expected;
  };
  const Case cases[] = {
      {"an XMP date with a fraction", db.Set({V(kDateCreated, u"2020:06:07 08:09:10.25+02:00")}),
       "yes 2020-06-07 08:09:10 25"},
      {"a capture date with a fraction", db.Set({V(kDateTimeOriginal, u"2018:02:03 04:05:06.007")}),
       "yes 2018-02-03 04:05:06 7"},
      {"a capture date without", db.Set({V(kDateTimeOriginal, u"2018:02:03 04:05:06")}), "yes 2018-02-03 04:05:06 0"},
      {"a year", db.Set({V(kDateCreated, u"2015")}), "yes 2015-01-01 12:00:00 0"},
      {"a broken capture date's fraction does not stay",
       db.Set({V(kDateTimeOriginal, u"2018:02:31 04:05:06.5"), V(kCreateDate, u"2017:01:01 10:00:00")}),
       "yes 2017-01-01 10:00:00 0"},
      {"no date", db.Set(), "no - 0"},
  };
  for (const Case& c : cases) {
    COleDateTime date;
    int subSeconds = -1;
    const bool found = c.set.GetFileDateTime(1, date, subSeconds, nullptr, nullptr, false);
    EXPECT_EQ(std::string(found ? "yes " : "no ") + TypedDate(date) + " " + std::to_string(subSeconds), c.expected)
        << c.what;
  }
}
