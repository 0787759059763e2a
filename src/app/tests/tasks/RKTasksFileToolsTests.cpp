// The file task's tools on JPEGs the test writes, with the real metadata
// tool and image layer: the date tool's argument lists (shift, date parts,
// zones given and the computer's under a zone the test sets, nothing to
// set, GPS), its writes read back through a separate tool call (set, shift
// forwards and backwards across a month's end, GPS, for both targets) and a
// format that takes no EXIF getting XMP only; the orientation written to
// both tags where the file has both, and its warning for an excluded format
// also for a script; lossless turns (sizes and pixels, a PNG in the list,
// a read-only file); stored transforms of each kind and the crop switch
// with their undo, and a file the store refuses or a commit that fails
// rolling the whole run back; the
// files on the program's clipboard and a clipboard that cannot be opened;
// attributes copied with the stored options, the source among the targets
// refused, and the dialog form answering failure until the dialog lands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "MetabaseEditTestSupport.h"
#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/catalog/RKFileTransform5.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/tasks/RKTasksFile.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "ui/Clipboard.h"
#include "win32/TextConv.h"

namespace {

using SDateTime = CRKTaskFile::SDateTime;

// The numbers must equal the oids that kFileToolsTags inserts, because Carry stores values under
// them. Change one only together with its row in the SQL.
enum EFileToolsTestTags : UINT { kFileToolsOrientation = 300, kFileToolsDateTimeOriginal = 301, kFileToolsXMPOrientation = 302,
              kFileToolsIPTCVersion = 303 };

// EXIF orientation and capture date, the XMP orientation and the IPTC
// record version, beside the write-back fixture's tags.
constexpr const char16_t* kFileToolsTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (20, 1, 'Exif::Main'), (21, 1, 'XMP::tiff');"
    u"INSERT INTO md_tag_group_etg VALUES (20, 0, 'EXIF'), (20, 1, 'IFD0'), (21, 0, 'XMP'), (21, 1, 'XMP-tiff');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(300, 0, 20, '274', 'Orientation', 0, 2, 'string', 0, 1, 1), "
    u"(301, 0, 20, '36867', 'DateTimeOriginal', 0, 2, 'string', 0, 1, 1), "
    u"(302, 0, 21, 'Orientation', 'Orientation', 0, 2, 'string', 0, 1, 1), "
    u"(303, 0, 4, '0', 'ApplicationRecordVersion', 0, 2, 'string', 0, 1, 1);";

// Each message gets its own id as its text, so a test can search what was said for the id and
// needs no translated wording.
std::string FileToolsMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_FILEOP_SETEXIFDT_EXIF_WB_WARNING", "VXR_MSG_FILEOP_SETEXIFORIENTATION_WB_WARNING",
                         "VXR_MSG_FILEOP_ORIENTATION", "VXR_MSG_LOLEROT_NOSUITABLEFILES"})
    messages += mbedittest::Message(id, id);
  return messages;
}

// The program over a catalogue of the named files in the folder "files",
// which make writes first (a missing name becomes an 8 x 8 JPEG), with the
// real tool; JPEGs take every group, names ending ".jpeg" no EXIF.
struct FileToolsProgram {
  FileToolsProgram(const std::vector<std::string>& names, const std::function<void(const std::string&)>& make)
      : framed(taskstest::Strings(), taskstest::Messages() + mbedittest::Messages() + FileToolsMessages()) {
    // The folder has to exist and the test's own files have to be in it before Load runs, since
    // Load fills in a plain JPEG for each name it doesn't find. An empty function is allowed and
    // leaves every file to Load.
    const std::string folder = db.Folder().Posix("files");
    std::filesystem::create_directories(folder);
    if (make) make(folder);
    std::vector<std::u16string> wide;
    for (const std::string& name : names) wide.push_back(plat::FromUtf8(name));
    // Starts from the full JPEG options and lowers EXIF and IPTC to read only; the other groups
    // stay as they were. The ending alone separates the two formats, so x.jpg and x.jpeg with the
    // same bytes are treated differently.
    SVXPIMetadataInfo::SOptions noExif = wbtest::JpegOptions();
    noExif.EXIF = SVXPIMetadataInfo::MDRead;
    noExif.IPTC = SVXPIMetadataInfo::MDRead;
    db.Engine().SetMDOptionsForTesting({{u".JPG", wbtest::JpegOptions()}, {u".JPEG", noExif}});
    db.Load(wide, kFileToolsTags);
    // A fatal assertion inside a helper leaves only that helper, and a constructor can't return a
    // result. The flag gathers both, and each test has to assert it before going on.
    ready = framed.ready && !::testing::Test::HasFatalFailure();
    framed.program.App().LendEngineForTesting(&db.Engine());
  }
  // Takes the engine back before the members go. They are destroyed in reverse order, the database
  // with its engine first, and the application would otherwise still hold a pointer to it.
  ~FileToolsProgram() { framed.program.App().LendEngineForTesting(nullptr); }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(framed.folder, calls); }
  // Values the file carries, as the store would have imported them.
  void Carry(UINT id, const std::vector<std::pair<UINT, const char16_t*>>& values) {
    // Changes the store only, not the file. Where a test needs both to agree, it must also write
    // the tag into the file with FileToolsTool, as the orientation tests do.
    VXMetabase& store = db.Store();
    VXMetabase::CTagValues set(&store);
    for (const auto& [tag, text] : values) set.SetValue(mbedittest::Value(tag, text, text), false);
    set.MarkAllAsUpdated();
    ASSERT_TRUE(store.SetFileValues(id, set, VXMetabase::eSFVImport, 0)) << id;
  }

  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

// The tags, one "group:tag=value" line each, as a separate tool call reads them.
std::string FileToolsRead(const std::string& path, const std::vector<std::string>& tags) {
  // The doubled -s prints bare tag names without padding, -G1 puts the exact group in front, and
  // -n gives raw numbers, so an orientation reads as 6 and not as a phrase.
  std::vector<std::string> args = {"exiftool", "-s", "-s", "-G1", "-n"};
  for (const std::string& tag : tags) args.push_back("-" + tag);
  args.push_back(path);
  std::string out = testsupport::ToolOutput(args);
  std::string lines;
  size_t at = 0;
  while (at < out.size()) {
    // On a last line without a newline, end is npos and the length becomes a huge number; substr
    // cuts it to what is left, and the step below then ends the loop.
    const size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    // "[Group] Tag: value" becomes "Group:Tag=value".
    const size_t close = line.find("] ");
    const size_t colon = line.find(": ");
    if (line.empty() || close == std::string::npos || colon == std::string::npos) continue;
    // For "[IFD0] Orientation: 6" the bracket closes at 5 and the colon stands at 18: four
    // characters from 1 give IFD0, eleven from 7 give Orientation and the rest from 20 gives 6. A
    // colon inside the value does no harm, because the first one is taken.
    lines += line.substr(1, close - 1) + ":" + line.substr(close + 2, colon - close - 2) + "=" +
             line.substr(colon + 2) + "\n";
  }
  return lines;
}

// Without -overwrite_original the tool would leave a backup beside each file. Its output is
// dropped here, so a write that failed shows only in the checks that read the file later.
void FileToolsTool(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"exiftool", "-q", "-overwrite_original"};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::ToolOutput(all);
}

// Ends each item with a bar, which keeps an argument with a space in it recognisable as one item
// and makes an empty list an empty string.
std::string FileToolsJoin(const std::vector<CString>& list) {
  std::string text;
  for (const CString& item : list) text += plat::ToUtf8(std::u16string(item.GetString())) + "|";
  return text;
}

}  // namespace

TEST(FileToolDateTime, ArgumentListsFollowTheModeTheOptionsAndTheZone) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* name;
    const char* tz;  // the computer's zone, for option 0x80
    std::function<void(SDateTime&)> shape;
    const char* exif;
    const char* iptc;
    const char* xmp;
  };
  auto setTime = [](SDateTime& s) {
    // Assigns the options instead of adding to them, so the defaults are gone and only date and
    // time count. The zone fields are left alone: without further change the zone is 0:00, written
    // as Z.
    s.options = SDateTime::eOptDate | SDateTime::eOptTime;
    s.year = 2019, s.month = 12, s.day = 24, s.hour = 18, s.minute = 30, s.second = 0;
    s.targets = SDateTime::eTargetOriginal;
  };
  // The expected texts show two habits of the lists: IPTC splits a value into a date and a time
  // tag, and its list ends with the digest argument even when there is nothing to set. The other
  // two lists are then empty.
  const Case cases[] = {
      {"shift backwards", nullptr,
       [](SDateTime& s) {
         // The direction comes from the option alone. The -2 days below appear as 02 in 0001:00:02
         // 03:00:00, and the operator is -= for the years, days and hours together; the sign of a
         // single field does not turn it round.
         s.mode = SDateTime::eModeShift, s.options |= SDateTime::eOptBackwards, s.targets = SDateTime::eTargetOriginal;
         s.shiftYears = 1, s.shiftDays = -2, s.shiftHours = 3;
       },
       "-EXIF:DateTimeOriginal-=0001:00:02 03:00:00|",
       "-IPTC:DateCreated-=0001:00:02 03:00:00|-IPTC:TimeCreated-=0001:00:02 03:00:00|-IPTCDigest=new|",
       "-XMP-photoshop:DateCreated-=0001:00:02 03:00:00|"},
      {"shift forwards, the create group", nullptr,
       [](SDateTime& s) { s.mode = SDateTime::eModeShift, s.targets = SDateTime::eTargetCreate, s.shiftMonths = 1; },
       "-EXIF:CreateDate+=0000:01:00 00:00:00|",
       "-IPTC:DigitalCreationDate+=0000:01:00 00:00:00|-IPTC:DigitalCreationTime+=0000:01:00 00:00:00|"
       "-IPTCDigest=new|",
       "-XMP-xmp:CreateDate+=0000:01:00 00:00:00|"},
      {"year and month parts", nullptr,
       [](SDateTime& s) {
         // Only the parts whose option is set are written. The day is given as 9 but its option is
         // missing, so the value is 2014:7, without padding, and no IPTC time is touched.
         s.options = SDateTime::eOptDateParts | SDateTime::eOptPartYear | SDateTime::eOptPartMonth;
         s.partYear = 2014, s.partMonth = 7, s.partDay = 9, s.targets = SDateTime::eTargetOriginal;
       },
       "-EXIF:DateTimeOriginal=2014:7|", "-IPTC:DateCreated=2014:7|-IPTCDigest=new|", "-XMP:DateCreated=2014:7|"},
      {"zone 0:00", nullptr, [&](SDateTime& s) { setTime(s); },
       "-EXIF:DateTimeOriginal=2019:12:24 18:30:00Z|",
       "-IPTC:DateCreated=2019:12:24|-IPTC:TimeCreated=18:30:00Z|-IPTCDigest=new|",
       "-XMP:DateCreated=2019:12:24 18:30:00Z|"},
      {"zone -5:30", nullptr, [&](SDateTime& s) { setTime(s), s.zoneHours = -5, s.zoneMinutes = 30; },
       "-EXIF:DateTimeOriginal=2019:12:24 18:30:00-5:30|",
       "-IPTC:DateCreated=2019:12:24|-IPTC:TimeCreated=18:30:00-5:30|-IPTCDigest=new|",
       "-XMP:DateCreated=2019:12:24 18:30:00-5:30|"},
      {"the computer's zone +5:30", "Asia/Kolkata",
       [&](SDateTime& s) { setTime(s), s.options |= SDateTime::eOptComputerZone, s.zoneHours = 2; },
       "-EXIF:DateTimeOriginal=2019:12:24 18:30:00+5:30|",
       "-IPTC:DateCreated=2019:12:24|-IPTC:TimeCreated=18:30:00+5:30|-IPTCDigest=new|",
       "-XMP:DateCreated=2019:12:24 18:30:00+5:30|"},
      {"the computer's zone UTC", "UTC",
       [&](SDateTime& s) { setTime(s), s.options |= SDateTime::eOptComputerZone, s.zoneHours = 2; },
       "-EXIF:DateTimeOriginal=2019:12:24 18:30:00Z|",
       "-IPTC:DateCreated=2019:12:24|-IPTC:TimeCreated=18:30:00Z|-IPTCDigest=new|",
       "-XMP:DateCreated=2019:12:24 18:30:00Z|"},
      {"neither date nor time", nullptr, [](SDateTime& s) { s.options = 0; }, "", "-IPTCDigest=new|", ""},
      {"GPS for both groups", nullptr, [](SDateTime& s) { s.mode = SDateTime::eModeGPS; },
       "-EXIF:DateTimeOriginal < GPSDateTime|-EXIF:CreateDate < GPSDateTime|",
       "-IPTC:DateCreated < GPSDateTime|-IPTC:TimeCreated < GPSDateTime|-IPTC:DigitalCreationDate < GPSDateTime|"
       "-IPTC:DigitalCreationTime < GPSDateTime|-IPTCDigest=new|",
       "-XMP:DateCreated < GPSDateTime|-XMP:CreateDate < GPSDateTime|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that don't ask for the computer's zone run under New York time. If that zone slipped
    // into their arguments, the expected Z would become an offset and the case would fail.
    testsupport::ScopedEnv zone("TZ", c.tz ? c.tz : "America/New_York");
    // A fresh object per case, so what a shape function leaves alone keeps its default. The GPS
    // case depends on this: it names no targets and still gets both groups.
    SDateTime settings;
    c.shape(settings);
    // A static call that needs neither a task nor a file, so the lists can be checked as plain
    // text without running the tool.
    const CRKTaskFile::SDateTimeArgs args = CRKTaskFile::DateTimeArgs(settings, nullptr);
    EXPECT_EQ(FileToolsJoin(args.exif), c.exif);
    EXPECT_EQ(FileToolsJoin(args.iptc), c.iptc);
    EXPECT_EQ(FileToolsJoin(args.xmp), c.xmp);
  }
}

TEST(FileToolDateTime, SettingsSurviveTheirStreamAndACutStreamResetsThem) {
  SDateTime settings;
  settings.mode = SDateTime::eModeShift;
  // This value doesn't fit into one byte, so a store or load that narrowed the options would be
  // noticed.
  settings.options = 0x183;
  settings.shiftDays = 4;
  settings.zoneMinutes = 45;
  CRKMemFile stream(false, 256, 256);
  ASSERT_TRUE(settings.Store(stream));
  // The stored form has a fixed length: 2 bytes, then 3 and 18 fields of 4 bytes each, 86 in all.
  // A field added to or taken from the settings changes this number and makes settings stored
  // earlier unfit for the new layout.
  EXPECT_EQ(stream.GetFileSize(), 2 + 3 * 4 + 18 * 4);
  // Storing leaves the position at the end, and loading reads from the current one, so without
  // going back there would be nothing to read.
  stream.Rewind();
  SDateTime read;
  ASSERT_TRUE(read.Load(stream));
  EXPECT_EQ(read.mode, SDateTime::eModeShift);
  EXPECT_EQ(read.options, 0x183u);
  EXPECT_EQ(read.shiftDays, 4);
  EXPECT_EQ(read.zoneMinutes, 45);
  CRKMemFile cut(false, 256, 256);
  cut << static_cast<WORD>(1) << 2;
  cut.Rewind();
  // Loads into the object that already holds the good settings. The mode must fall back from shift
  // to set and the options to the dialog's default, so a failed load leaves no mixture of old and
  // new fields.
  EXPECT_FALSE(read.Load(cut));
  EXPECT_EQ(read.mode, SDateTime::eModeSet);
  EXPECT_EQ(read.options, static_cast<unsigned>(SDateTime::eOptDialogDefault));
}

TEST(FileToolDateTime, EachModeIsWrittenIntoBothGroupsAndReadBack) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* name;
    const char* tz;  // the computer's zone, also the tool's
    std::function<void(SDateTime&)> shape;
    const char* original;  // EXIF, IPTC date and time, XMP of DateTimeOriginal's group
    const char* created;   // the same of CreateDate's group
  };
  const Case cases[] = {
      {"set with the computer's zone", "Asia/Kolkata",
       [](SDateTime& s) {
         // The same moment reads back differently by group: EXIF shows no zone, while the IPTC
         // time and the XMP date carry +05:30.
         s.options = SDateTime::eOptDate | SDateTime::eOptTime | SDateTime::eOptComputerZone;
         s.year = 2019, s.month = 12, s.day = 24, s.hour = 18, s.minute = 30, s.second = 5;
       },
       "2019:12:24 18:30:05|2019:12:24|18:30:05+05:30|2019:12:24 18:30:05+05:30|",
       "2019:12:24 18:30:05|2019:12:24|18:30:05+05:30|2019:12:24 18:30:05+05:30|"},
      {"shift forwards over the month's end", "UTC",
       [](SDateTime& s) { s.mode = SDateTime::eModeShift, s.shiftDays = 1, s.shiftHours = 2; },
       "2020:02:01 12:00:00|2020:02:01|12:00:00+00:00|2020:02:01 12:00:00|",
       "2020:02:01 12:00:00|2020:02:01|12:00:00+00:00|2020:02:01 12:00:00|"},
      {"shift backwards over the month's end", "UTC",
       [](SDateTime& s) {
         // The month goes first: 31 January becomes 31 December 2019, and the day then makes it
         // the 30th. The year changes too, and the time stays at 10:00:00.
         s.mode = SDateTime::eModeShift, s.options |= SDateTime::eOptBackwards, s.shiftMonths = 1;
         s.shiftDays = 1;
       },
       "2019:12:30 10:00:00|2019:12:30|10:00:00+00:00|2019:12:30 10:00:00|",
       "2019:12:30 10:00:00|2019:12:30|10:00:00+00:00|2019:12:30 10:00:00|"},
      {"from the GPS time", "UTC", [](SDateTime& s) { s.mode = SDateTime::eModeGPS; },
       "2021:03:04 05:06:07|2021:03:04|05:06:07+00:00|2021:03:04 05:06:07Z|",
       "2021:03:04 05:06:07|2021:03:04|05:06:07+00:00|2021:03:04 05:06:07Z|"},
  };
  std::vector<std::string> names;
  // One file per case, since a run changes its file for good. Their ids follow the order of the
  // names, which is why case k uses the id k + 1 below.
  for (size_t k = 0; k < std::size(cases); ++k) names.push_back("d" + std::to_string(k + 1) + ".jpg");
  FileToolsProgram program(names, [&](const std::string& folder) {
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      wbtest::WriteBackDatabase::MakeJpegAt(path);
      // The files start out alike: one date in the EXIF, IPTC and XMP tags of both groups, so a
      // shift has something to move everywhere, and a different GPS time, so the GPS case can't
      // pass by leaving the dates as they are.
      FileToolsTool({"-EXIF:DateTimeOriginal=2020:01:31 10:00:00", "-EXIF:CreateDate=2020:01:31 10:00:00",
                     "-IPTC:DateCreated=2020:01:31", "-IPTC:TimeCreated=10:00:00+00:00",
                     "-IPTC:DigitalCreationDate=2020:01:31", "-IPTC:DigitalCreationTime=10:00:00+00:00",
                     "-XMP-photoshop:DateCreated=2020:01:31 10:00:00", "-XMP-xmp:CreateDate=2020:01:31 10:00:00",
                     "-GPSDateStamp=2021:03:04", "-GPSTimeStamp=05:06:07", path});
    }
  });
  ASSERT_TRUE(program.ready);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    testsupport::ScopedEnv zone("TZ", c.tz);
    const UINT id = static_cast<UINT>(k + 1);
    program.Carry(id, {{kFileToolsDateTimeOriginal, u"2020:01:31 10:00:00"}, {kFileToolsIPTCVersion, u"4"}});
    // Preconditions, not results. They confirm that the values carried over make the store count
    // the file as one with EXIF and IPTC before the task relies on it.
    ASSERT_TRUE(program.db.Store().HasEXIF(id));
    ASSERT_TRUE(program.db.Store().HasIPTC(id));
    SDateTime settings;
    c.shape(settings);
    CRKTaskFile task(false);
    EXPECT_TRUE(task.ToolDateTime({id}, settings, nullptr));
    // The dates are written into the files themselves, and the task keeps nothing to bring the old
    // ones back.
    EXPECT_FALSE(task.CanUndo());
    const std::string path = program.db.Posix(id);
    auto read = [&](const std::vector<std::string>& tags) {
      std::string values;
      // Asks for one tag at a time and ends each answer with a bar, so a missing tag leaves an
      // empty place instead of moving the values after it.
      for (const std::string& tag : tags) values += wbtest::WriteBackDatabase::Read(path, tag) + "|";
      return values;
    };
    EXPECT_EQ(read({"EXIF:DateTimeOriginal", "IPTC:DateCreated", "IPTC:TimeCreated", "XMP-photoshop:DateCreated"}),
              c.original);
    EXPECT_EQ(read({"EXIF:CreateDate", "IPTC:DigitalCreationDate", "IPTC:DigitalCreationTime", "XMP-xmp:CreateDate"}),
              c.created);
  }
}

TEST(FileToolDateTime, AFormatThatTakesNoEXIFGetsXMPOnlyAfterTheWarning) {
  if (!testsupport::InFreshProcess()) return;
  // Yes to the first warning, no to the second.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,7");
  FileToolsProgram program({"x.jpeg"}, [](const std::string& folder) {
    wbtest::WriteBackDatabase::MakeJpegAt(folder + "/x.jpeg");
    FileToolsTool({"-EXIF:DateTimeOriginal=2020:01:31 10:00:00", "-XMP-photoshop:DateCreated=2020:01:31 10:00:00",
                   folder + "/x.jpeg"});
  });
  ASSERT_TRUE(program.ready);
  // Gives the store an EXIF date for this file. Its format can't be written there, and that
  // conflict is what the warning is about.
  program.Carry(1, {{kFileToolsDateTimeOriginal, u"2020:01:31 10:00:00"}});
  SDateTime settings;
  settings.mode = SDateTime::eModeShift;
  settings.shiftYears = 1;
  settings.targets = SDateTime::eTargetOriginal;
  CRKTaskFile task(true);
  bool result = false;
  const std::string said = program.Said([&] { result = task.ToolDateTime({1}, settings, nullptr); });
  EXPECT_TRUE(result);
  EXPECT_NE(said.find("VXR_MSG_FILEOP_SETEXIFDT_EXIF_WB_WARNING"), std::string::npos) << said;
  const std::string path = program.db.Posix(1);
  // The format's EXIF is read only, so this date stays in 2020 although the answer was yes, while
  // the XMP date moves on by the one year asked for.
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(path, "EXIF:DateTimeOriginal"), "2020:01:31 10:00:00");
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(path, "XMP-photoshop:DateCreated"), "2021:01:31 10:00:00");

  // Answered no: nothing is written and the run says so.
  CRKTaskFile declined(true);
  // The result is still true from the first run, so the false below must come from this call. A
  // run that wrote in spite of the answer would have moved the XMP date on to 2022.
  program.Said([&] { result = declined.ToolDateTime({1}, settings, nullptr); });
  EXPECT_FALSE(result);
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(path, "XMP-photoshop:DateCreated"), "2021:01:31 10:00:00");
}

TEST(FileToolDateTime, AFileThatWasNotWrittenMakesTheRunFalse) {
  if (!testsupport::InFreshProcess()) return;
  FileToolsProgram program({"ok.jpg", "ro.jpg"}, {});
  ASSERT_TRUE(program.ready);
  // Read-only on disk: skipped by the tool, so the run did not do what it was asked.
  ::chmod(program.db.Posix(2).c_str(), 0444);
  SDateTime settings;
  // Only the date option is set, so the value is written without a time, and it reads back as
  // 2001:02:03 alone.
  settings.options = SDateTime::eOptDate;
  settings.year = 2001, settings.month = 2, settings.day = 3;
  CRKTaskFile task(false);
  EXPECT_TRUE(task.ToolDateTime({1}, settings, nullptr));
  CRKTaskFile both(false);
  // The file that can't be written stands first in the list, and one such file is enough to make
  // the answer for the whole list false.
  EXPECT_FALSE(both.ToolDateTime({2, 1}, settings, nullptr));
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(program.db.Posix(1), "XMP-photoshop:DateCreated"), "2001:02:03");
  EXPECT_EQ(wbtest::WriteBackDatabase::Read(program.db.Posix(2), "XMP-photoshop:DateCreated"), "");
}

TEST(FileToolOrientation, BothTagsAreWrittenWhereTheFileHasThemAndAnExcludedFormatIsNamedEvenToAScript) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  FileToolsProgram program({"o1.jpg", "o2.jpg", "o3.jpeg"}, [](const std::string& folder) {
    for (const char* name : {"o1.jpg", "o2.jpg", "o3.jpeg"}) wbtest::WriteBackDatabase::MakeJpegAt(folder + "/" + name);
    // The # makes the tool take the value as the raw number, and 1 is the upright orientation. The
    // three files differ on purpose: the first has both tags, the second EXIF only, and the third
    // EXIF in a format that may not be written.
    FileToolsTool({"-IFD0:Orientation#=1", "-XMP-tiff:Orientation#=1", folder + "/o1.jpg"});
    FileToolsTool({"-IFD0:Orientation#=1", folder + "/o2.jpg"});
    FileToolsTool({"-IFD0:Orientation#=1", folder + "/o3.jpeg"});
  });
  ASSERT_TRUE(program.ready);
  // Repeats for the store what the tool has just put into the files. Which tags the task updates
  // can be read off these lines: two for the first file, one for the second.
  program.Carry(1, {{kFileToolsOrientation, u"1"}, {kFileToolsXMPOrientation, u"1"}});
  program.Carry(2, {{kFileToolsOrientation, u"1"}});
  program.Carry(3, {{kFileToolsOrientation, u"1"}});
  CRKTaskFile task(false);
  bool result = false;
  const std::string said =
      program.Said([&] { result = task.SetEXIFOrientation({1, 2, 3}, CRKTaskFile::eRotate90, nullptr); });
  // Unlike the date tool with its unwritable file, this call stays true although one of the three
  // files was left out; the caller learns of it through the message alone.
  EXPECT_TRUE(result);
  EXPECT_FALSE(task.CanUndo());
  EXPECT_NE(said.find("VXR_MSG_FILEOP_SETEXIFORIENTATION_WB_WARNING"), std::string::npos) << said;
  // The store holds the new value in both tags where the file had both, in
  // the EXIF tag alone where it had only that one; the excluded file keeps its own.
  EXPECT_EQ(mbedittest::Values(program.db.Store(), 1), (std::vector<std::string>{"300=6|6", "302=6|6"}));
  EXPECT_EQ(mbedittest::Values(program.db.Store(), 2), (std::vector<std::string>{"300=6|6"}));
  EXPECT_EQ(mbedittest::Values(program.db.Store(), 3), (std::vector<std::string>{"300=1|1"}));
  // The write-back puts the EXIF tag into the files.
  EXPECT_EQ(FileToolsRead(program.db.Posix(1), {"IFD0:Orientation"}), "IFD0:Orientation=6\n");
  // In EXIF an orientation of 6 stands for a quarter turn clockwise, which is what eRotate90 asks
  // for on a picture that started at 1.
  EXPECT_EQ(FileToolsRead(program.db.Posix(2), {"IFD0:Orientation"}), "IFD0:Orientation=6\n");
  EXPECT_EQ(FileToolsRead(program.db.Posix(3), {"IFD0:Orientation"}), "IFD0:Orientation=1\n");
}

// With the groups' synchronisation off the write-back writes each tag as
// stored, so the file shows both (with it on, the write-back's copy between
// the groups leaves the XMP tag of the file at its earlier value).
TEST(FileToolOrientation, WithoutSynchronisationBothTagsReachTheFile) {
  if (!testsupport::InFreshProcess()) return;
  FileToolsProgram program({"o1.jpg"}, [](const std::string& folder) {
    wbtest::WriteBackDatabase::MakeJpegAt(folder + "/o1.jpg");
    FileToolsTool({"-IFD0:Orientation#=1", "-XMP-tiff:Orientation#=1", folder + "/o1.jpg"});
  });
  ASSERT_TRUE(program.ready);
  program.Carry(1, {{kFileToolsOrientation, u"1"}, {kFileToolsXMPOrientation, u"1"}});
  // Has to be set before the task runs, because the write-back follows the task's change to the
  // store.
  program.db.Engine().VXPGetProperty(CRKEngine5::eOptWriteBackSync)->SetBool(false);
  CRKTaskFile task(false);
  // Three quarter turns from upright give 8 in EXIF. Both tags started at 1, so an 8 in each shows
  // that each was really written.
  EXPECT_TRUE(task.SetEXIFOrientation({1}, CRKTaskFile::eRotate270, nullptr));
  EXPECT_EQ(FileToolsRead(program.db.Posix(1), {"IFD0:Orientation", "XMP-tiff:Orientation"}),
            "IFD0:Orientation=8\nXMP-tiff:Orientation=8\n");
}

namespace {

// A 16 x 8 picture of grey noise, stored without chroma subsampling so
// that every block turns losslessly.
void FileToolsNoiseJpeg(const std::string& path) {
  // Noise looks different after every kind of turn or mirroring, so a wrong direction can't pass
  // for the right one. It has no use as a size alone: both sides are multiples of the 8-pixel JPEG
  // block, which leaves no partial block at an edge.
  const std::string noise = path + ".noise.v", grey = path + ".grey.v";
  testsupport::ToolOutput({"vips", "gaussnoise", noise, "16", "8", "--mean", "128", "--sigma", "60"});
  // The noise comes out as floating point, so it is brought to 8 bits before it is saved as a
  // JPEG.
  testsupport::ToolOutput({"vips", "cast", noise, grey, "uchar"});
  testsupport::ToolOutput({"vips", "jpegsave", grey, path, "--Q", "95", "--subsample-mode", "off"});
  std::filesystem::remove(noise);
  std::filesystem::remove(grey);
}

std::string FileToolsSize(const std::string& path) {
  // The tool ends each number with a newline and nothing strips it, so a 16 x 8 picture reads as
  // "16\nx8\n"; the expected texts below are written that way.
  return testsupport::ToolOutput({"vipsheader", "-f", "width", path}) + "x" +
         testsupport::ToolOutput({"vipsheader", "-f", "height", path});
}

// The largest difference between the turned file and the original turned
// in memory.
std::string FileToolsTurnedDifference(const std::string& original, const std::string& turned) {
  // The subtraction gives signed values. Without the absolute value a pixel that came out 40 too
  // bright would count as -40 and vanish behind the maximum.
  const std::string reference = turned + ".ref.v", difference = turned + ".diff.v", magnitude = turned + ".abs.v";
  testsupport::ToolOutput({"vips", "rot", original, reference, "d90"});
  testsupport::ToolOutput({"vips", "subtract", reference, turned, difference});
  testsupport::ToolOutput({"vips", "abs", difference, magnitude});
  return testsupport::ToolOutput({"vips", "max", magnitude});
}

}  // namespace

TEST(FileToolLosslessTurn, JpegsTurnWithTheirPixelsAndEveryFileNotTurnedMakesTheRunFalse) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  vxpimgrtest::PlugInFolder plugIns;
  // The formats are declared by a plug-in configuration instead of real plug-ins. The task is
  // thereby given one file type of each kind, JPEG and PNG, to sort the selection by.
  plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG") + vxpimgrtest::Format("PNG", 2, "", ".PNG"));
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  FileToolsProgram program({"r1.jpg", "r2.png", "r3.jpg"}, [](const std::string& folder) {
    FileToolsNoiseJpeg(folder + "/r1.jpg");
    FileToolsNoiseJpeg(folder + "/r3.jpg");
    testsupport::ToolOutput({"vips", "black", folder + "/r2.png", "4", "4"});
  });
  ASSERT_TRUE(program.ready);
  program.db.Engine().SetPlugInManager(&manager);
  const std::string r1 = program.db.Posix(1), r3 = program.db.Posix(3);
  // The reference picture is copied before any turn and lies outside the folder of catalogued
  // files, so no task reaches it.
  const std::string original = program.db.Folder().Posix("original.jpg");
  std::filesystem::copy_file(r1, original);
  ASSERT_EQ(FileToolsSize(r1), "16\nx8\n");

  // A PNG in an interactive selection: nothing is turned.
  {
    CRKTaskFile task(true);
    // Starts as true, so the false expected below must come from the task. With a user at hand the
    // whole selection is dropped; the script further down treats the same two files differently.
    bool result = true;
    const std::string said = program.Said([&] { result = task.RotateJPGFilesLossless({1, 2}, 1, false, false, nullptr); });
    EXPECT_FALSE(result);
    EXPECT_NE(said.find("VXR_MSG_LOLEROT_NOSUITABLEFILES"), std::string::npos) << said;
    EXPECT_EQ(FileToolsSize(r1), "16\nx8\n");
  }
  // The JPEG alone, by a script: turned, the same pixels.
  {
    CRKTaskFile task(false);
    // The 1 is one quarter turn clockwise, the same as the d90 used for the reference picture;
    // width and height change places.
    EXPECT_TRUE(task.RotateJPGFilesLossless({1}, 1, false, false, nullptr));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(FileToolsSize(r1), "8\nx16\n");
    // The blocks move as they are; decoding them afresh rounds by at most one.
    EXPECT_LE(std::stod(FileToolsTurnedDifference(original, r1)), 1.0);
  }
  // A script skips the PNG and turns the JPEG, but says not all were turned.
  {
    CRKTaskFile task(false);
    EXPECT_FALSE(task.RotateJPGFilesLossless({1, 2}, 1, false, false, nullptr));
    // Back to 16 x 8 because this is the second turn of the same file: the block before left it at
    // 8 x 16. An untouched file would still show that size.
    EXPECT_EQ(FileToolsSize(r1), "16\nx8\n");
  }
  // A read-only JPEG stays as it was, and the run is false.
  {
    ::chmod(r3.c_str(), 0444);
    CRKTaskFile task(false);
    EXPECT_FALSE(task.RotateJPGFilesLossless({3}, 1, false, false, nullptr));
    EXPECT_EQ(FileToolsSize(r3), "16\nx8\n");
  }
  // The engine has to let go of the manager while both still exist, since the manager is a local
  // object of this test.
  program.db.Engine().SetPlugInManager(nullptr);
}

namespace {

// Builds the steps in the order given, and the stored texts keep that order. A rotation gets 90
// degrees and a crop starts at a quarter of the width; mirror and flip need no value.
CRKFileTransform5 FileToolsTransforms(std::initializer_list<CRKFileTransform5::STransform::EType> kinds) {
  CRKFileTransform5 transforms;
  for (auto kind : kinds) {
    CRKFileTransform5::STransform step;
    step.m_eType = kind;
    if (kind == CRKFileTransform5::STransform::eRotate) step.m_fAngle = 90.0f;
    if (kind == CRKFileTransform5::STransform::eCrop) step.m_fX1 = 0.25f;
    transforms.Transforms().push_back(step);
  }
  return transforms;
}

// "kind/angle/flags" of each stored step, "-" without any.
std::string FileToolsStored(CRKEngine5& engine, UINT id) {
  CRKFileTransform5 transforms;
  // Anything but 10001 is shown as "-". A file with a stored but empty list would give an empty
  // text, so the two states stay distinguishable.
  if (engine.GetFileTransforms(id, &transforms) != 10001u) return "-";
  std::string text;
  for (const auto& step : transforms.Transforms())
    text += std::to_string(step.m_eType) + "/" + std::to_string(static_cast<int>(step.m_fAngle)) + "/" +
            std::to_string(step.m_nFlags) + " ";
  return text;
}

}  // namespace

TEST(FileToolTransforms, EachKindIsStoredAndItsUndoRestoresWhatWasThere) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(3);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  using T = CRKFileTransform5::STransform;
  const CRKFileTransform5 cropped = FileToolsTransforms({T::eCrop, T::eRotate, T::eMirror});
  const CRKFileTransform5 flipped = FileToolsTransforms({T::eFlip});
  // Brings the three files back to the same start for each case: one with a crop, a rotation and a
  // mirror, one with nothing, one with a flip. Clearing the second file isn't checked itself; the
  // 10020 after it confirms that nothing is stored.
  auto reset = [&] {
    ASSERT_EQ(engine.SetFileTransforms(1, &cropped, false), 10001u);
    engine.SetFileTransforms(2, nullptr, false);
    ASSERT_EQ(engine.GetFileTransforms(2, nullptr), 10020u);
    ASSERT_EQ(engine.SetFileTransforms(3, &flipped, false), 10001u);
  };
  // In these texts 40 is the crop, 10 the rotation, 20 the mirror and 30 the flip, each followed
  // by its angle and flags.
  const std::string before1 = "40/0/0 10/90/0 20/0/0 ", before3 = "30/0/0 ";
  struct Case {
    const char* name;
    int kind;
    float angle;
    const char* after1;
    const char* after2;
    const char* after3;
  };
  // The crop outlives a reset. A new rotation replaces the old one and goes to the end, so 90
  // followed by 180 is 180 and not 270. A mirror or flip that is already there stays single and is
  // not switched off, as files 1 and 3 show.
  const Case cases[] = {
      {"reset", CRKTaskFile::eTransformReset, 0, "40/0/0 ", "-", "-"},
      {"rotate 180", CRKTaskFile::eTransformRotate, 180, "40/0/0 20/0/0 10/180/0 ", "10/180/0 ", "30/0/0 10/180/0 "},
      {"mirror", CRKTaskFile::eTransformMirror, 0, "40/0/0 10/90/0 20/0/0 ", "20/0/0 ", "30/0/0 20/0/0 "},
      {"flip", CRKTaskFile::eTransformFlip, 0, "40/0/0 10/90/0 20/0/0 30/0/0 ", "30/0/0 ", "30/0/0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    CRKTaskFile task(true);
    ASSERT_TRUE(task.TransformRotate({1, 2, 3}, c.kind, c.angle));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(FileToolsStored(engine, 1), c.after1);
    EXPECT_EQ(FileToolsStored(engine, 2), c.after2);
    EXPECT_EQ(FileToolsStored(engine, 3), c.after3);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(FileToolsStored(engine, 1), before1);
    // The second file had no transforms, so its undo has to remove the record again; leaving an
    // empty list behind would not be the same state.
    EXPECT_EQ(FileToolsStored(engine, 2), "-");
    EXPECT_EQ(FileToolsStored(engine, 3), before3);
  }
}

TEST(FileToolTransforms, TheCropSwitchTogglesOnlyStoredCropsAndOneFailingFileRollsTheRunBack) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(3);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  using T = CRKFileTransform5::STransform;
  const CRKFileTransform5 cropped = FileToolsTransforms({T::eCrop, T::eRotate});
  const CRKFileTransform5 flipped = FileToolsTransforms({T::eFlip});
  ASSERT_EQ(engine.SetFileTransforms(1, &cropped, false), 10001u);
  ASSERT_EQ(engine.SetFileTransforms(3, &flipped, false), 10001u);
  {
    CRKTaskFile task(true);
    ASSERT_TRUE(task.TransformCropToggle({1, 2, 3}));
    EXPECT_TRUE(task.CanUndo());
    // Three files were passed but one record is kept: only the first has a crop. The flags of its
    // crop go from 0 to 1, while the rotation beside it and the flip of file 3 stay as they were.
    EXPECT_EQ(task.ProtocolSize(), 1u);
    EXPECT_EQ(FileToolsStored(engine, 1), "40/0/1 10/90/0 ");
    EXPECT_EQ(FileToolsStored(engine, 3), "30/0/0 ");
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(FileToolsStored(engine, 1), "40/0/0 10/90/0 ");
  }
  // No file with a crop: an empty change that can be undone, to nothing.
  {
    CRKTaskFile task(true);
    // Nothing is changed here, yet the call succeeds and the task still offers an undo. A caller
    // can't take CanUndo as proof that a file was altered.
    ASSERT_TRUE(task.TransformCropToggle({2, 3}));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(task.ProtocolSize(), 0u);
    EXPECT_TRUE(task.Undo());
    EXPECT_EQ(FileToolsStored(engine, 3), "30/0/0 ");
  }
  // The store refuses the second file: the first keeps what it had, and nothing can be undone.
  {
    // Stands in for a store that refuses file 3. Both inserting and updating are blocked, so the
    // test doesn't depend on which of the two the engine uses for a file that already has a
    // record.
    ASSERT_EQ(engine.DB().Execute(
                  u"CREATE TRIGGER refuse_ins BEFORE INSERT ON b4trkc11 WHEN NEW.oid = 3 BEGIN SELECT RAISE(ABORT, 'no'); END;"
                  u"CREATE TRIGGER refuse_upd BEFORE UPDATE ON b4trkc11 WHEN NEW.oid = 3 BEGIN SELECT RAISE(ABORT, 'no'); END;"),
              0);
    CRKTaskFile task(true);
    // File 1 comes first and is stored before file 3 is refused. Without a rollback it would have
    // gained a mirror step, 20/0/0, at its end.
    EXPECT_FALSE(task.TransformRotate({1, 3}, CRKTaskFile::eTransformMirror, 0));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(task.ProtocolSize(), 0u);
    EXPECT_EQ(FileToolsStored(engine, 1), "40/0/0 10/90/0 ");
    EXPECT_EQ(FileToolsStored(engine, 3), "30/0/0 ");
    // The triggers must go before the next block, which uses the same two files and has to fail at
    // its commit and not at a refused row.
    ASSERT_EQ(engine.DB().Execute(u"DROP TRIGGER refuse_ins; DROP TRIGGER refuse_upd;"), 0);
  }
  // The run's commit fails (a full disk): the files stored before keep their transforms.
  {
    CRKTaskFile task(true);
    // 13 is SQLite's code for a full disk. Both files have been stored by then and only the final
    // commit fails, so the transforms and the task's own records must be taken back together.
    engine.DB().FailCommitForTesting(0, 13);
    EXPECT_FALSE(task.TransformRotate({1, 3}, CRKTaskFile::eTransformMirror, 0));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(task.ProtocolSize(), 0u);
    EXPECT_EQ(FileToolsStored(engine, 1), "40/0/0 10/90/0 ");
    EXPECT_EQ(FileToolsStored(engine, 3), "30/0/0 ");
    CRKTaskFile unknown(true);
    // A kind the task doesn't know is refused outright instead of being treated as one of the
    // others, and the file keeps its two steps.
    EXPECT_FALSE(unknown.TransformRotate({1}, 55, 0));
    EXPECT_EQ(FileToolsStored(engine, 1), "40/0/0 10/90/0 ");
  }
}

TEST(FileToolClipboard, TheFilesGoAsPathsTextAndTheirIdsWithCutOrCopy) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(3);
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  CRKEngine5& engine = *program.engine;
  CString expectedText;
  // Leaves out file 2, so a copy that took all files or a run of neighbouring ids would be
  // noticed. Each path ends with a line break, the last one too.
  for (UINT id : {1u, 3u}) {
    CRKURI location;
    ASSERT_EQ(engine.GetFileURI(id, location), 10001u);
    // The text other programs paste: each file's POSIX path.
    expectedText += CString(plat::DisplayPath(location.WindowsPath()).c_str()) + u"\r\n";
  }
  // Both rounds use the same clipboard, so the second has to replace what the first put there;
  // otherwise the header would still say cut.
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    CRKTaskFile task(false);
    ASSERT_TRUE(task.CopyFilesToClipboard({1, 3}, true, cut));
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(task.Kind(), CRKTaskFile::eKindCopyFiles);
    // A second manager reads the clipboard back, so the result can't come from anything the
    // writing one has kept in memory.
    VXClipboardManager reader;
    CString database = engine.GetUniqueIDString();
    std::vector<UINT> ids;
    DWORD header = 0;
    ASSERT_TRUE(reader.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header));
    EXPECT_EQ(ids, (std::vector<UINT>{1, 3}));
    // The ids are the same in both rounds; this number alone tells a pasting program to move the
    // files, with 2, or to copy them, with 1.
    EXPECT_EQ(header, cut ? 2u : 1u);
    CString text;
    ASSERT_TRUE(reader.PasteText(text));
    EXPECT_EQ(plat::ToUtf8(std::u16string(text.GetString())), plat::ToUtf8(std::u16string(expectedText.GetString())));
  }
}

TEST(FileToolClipboard, AClipboardThatCannotBeOpenedCopiesNothingAndSaysSo) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(3);
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  // Two signals fix the order: the task starts only once the other thread has tried to open the
  // clipboard, and that thread holds on until the task has given its answer.
  std::promise<void> held, release;
  std::thread holder([&] {
    const bool opened = ::OpenClipboard(nullptr) != FALSE;
    held.set_value();
    release.get_future().wait();
    if (opened) ::CloseClipboard();
  });
  held.get_future().wait();
  CRKTaskFile task(false);
  EXPECT_FALSE(task.CopyFilesToClipboard({1}, true, false));
  // Has to come before the join, because the thread waits for this signal and would never end
  // without it.
  release.set_value();
  holder.join();
  VXClipboardManager reader;
  // Asked after the holder has closed the clipboard. An absent format now means that the task put
  // nothing there, not that the clipboard was still taken.
  EXPECT_FALSE(reader.IsFormatAvailable(VXClipboardManager::eFormatFiles));
}

namespace {

// Stores the options under the key the task reads them from, in the record's own stream form. The
// stream goes back to its start first, so that the settings store gets the whole record and not
// the empty rest after it.
void FileToolsStorePasteOptions(unsigned long long options) {
  CRKEngine5::SCopyAttributes record;
  record.Options = options;
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(record.Store(&stream));
  stream.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(CRKTaskFile::kPasteAttributesKey, &stream));
}

}  // namespace

TEST(FileToolCopyAttributes, AScriptCopiesWithTheStoredOptionsAndTheSourceMayNotBeATarget) {
  if (!testsupport::InFreshProcess()) return;
  FileToolsProgram program({"s.jpg", "t1.jpg", "t2.jpg"}, {});
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.db.Store();
  ASSERT_TRUE(store.SetRating(1, 4.0));
  // Only the rating is chosen. A script has no dialog to ask, so these stored options decide what
  // is copied.
  FileToolsStorePasteOptions(CRKEngine5::SCopyAttributes::eRating);
  {
    CRKTaskFile task(false);
    EXPECT_EQ(task.CopyAttributes(1, {2, 3}, nullptr), 10001u);
    EXPECT_FALSE(task.CanUndo());
    for (UINT id : {2u, 3u}) {
      double rating = 0;
      EXPECT_TRUE(store.GetRating(id, rating)) << id;
      EXPECT_EQ(rating, 4.0) << id;
    }
  }
  // Gives the source a rating other than the 4 its targets already have. If either refused call
  // below copied anything, file 2 would show 2 instead.
  ASSERT_TRUE(store.SetRating(1, 2.0));
  {
    CRKTaskFile task(false);
    // The source stands second in the list, after a valid target. File 2 must still keep its
    // rating, so the list has to be checked as a whole before the first copy is made.
    EXPECT_EQ(task.CopyAttributes(1, {2, 1}, nullptr), 10020u);
    double rating = 0;
    EXPECT_TRUE(store.GetRating(2, rating));
    EXPECT_EQ(rating, 4.0);
  }
  // A user's command needs the paste dialog, which is not there yet: nothing is copied.
  {
    CRKTaskFile task(true);
    // The stored options are still there, but for a user's command they don't replace the dialog.
    // The code 10000 also differs from the 10020 given for a wrong list.
    EXPECT_EQ(task.CopyAttributes(1, {2}, nullptr), 10000u);
    double rating = 0;
    EXPECT_TRUE(store.GetRating(2, rating));
    EXPECT_EQ(rating, 4.0);
  }
}
