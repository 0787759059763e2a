// The rename run over a real catalogue of 12 files with dates (and, for one
// file, a capture date with sub-seconds in its metadata, written through
// the engine's metadata store), a real settings database and the program's
// variables:
// - one table of previews: every operation type with a case each, the
//   date types on a file without a valid date, the metadata's date with a
//   sub-seconds operation, the extension's case changes after every name
//   operation, characters no file name may hold (from a variable and from
//   a text), a name of two dots, a regular expression that does not
//   compile, parts asked for beyond the name;
// - the counter counting 007, 012, 017 in a preview and a real run, the
//   preview leaving the counter and the running variables as they were;
// - a sort definition putting the list in its order, each id taking its own
//   record (an id listed twice too), the place numbers counting a buddy
//   file that is left alone;
// - records without a catalogued file;
// - the progress calls, a cancel at the first record of a real run (the
//   counter as far as the names reached, failure lines in the log);
// - an exception from the variables in a preview and a real run;
// - an expression that does not compile logged once per run.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "testsupport/LogFile.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

using RunOperation = CRenamer::SOperation;
using RunPreset = CRenamer::SPreset;
using RunFileRec = CRenamer::SFileRec;

// The progress percentages written out in the tests depend on this count: the record at index 10
// gives 10 * 100 / 12 = 83. The file ids run from 1 to 12, so 999 can stand for an id without a
// file.
constexpr UINT kRenamerRunTestsFiles = 12;
// Files of the catalogue with their own names; the others are IMG_<id>.jpg.
constexpr UINT kUpperExtension = 2, kDigits = 3, kNoDate = 4, kMetadataDate = 5;
// WriteCaptureDate uses these ids twice, to define the tags and to give them values, so both
// places must name the same pair.
constexpr UINT kDateTimeOriginalTag = 801, kSubSecTimeOriginalTag = 802;

// Operations in the table's short form.
RunOperation RenamerRunTestsOp(int type, const char16_t* text = u"", int number1 = 0, int number2 = 0, DWORD flags = 0,
                            const char16_t* text2 = u"") {
  // The id is made from the type, so two operations of one type in a preset share it. A test that
  // looks for an id in the log sets its own, as the one with BROKEN-ID does.
  RunOperation op(type);
  op.strID = u"OP-" + CString(std::to_string(type).c_str());
  op.strText = text;
  op.strText2 = text2;
  op.nNumber1 = number1;
  op.nNumber2 = number2;
  op.dwFlags = flags;
  return op;
}

// sortDefinition is the name of a definition, not the definition itself. The engine must have been
// given one of that name for the list to be put in order; with an unknown name the caller's order
// stays.
RunPreset RenamerRunTestsPreset(std::vector<RunOperation> operations, const char16_t* sortDefinition = u"") {
  RunPreset preset;
  preset.strID = u"PRESET";
  preset.strName = u"Run";
  preset.strSortDef = sortDefinition;
  preset.operations = std::move(operations);
  return preset;
}

// What the callback heard, one line a call: "phase:percent:record's file id" (- for none).
struct RenamerRunTestsHeard {
  std::vector<std::string> calls;
  DWORD_PTR value = 0;
  // The calls (counted from 0) that answer false.
  std::vector<size_t> cancelAt;
};

// Runs as a plain function, so the record of the calls travels in dwCallerValue as a pointer. The
// RenamerRunTestsHeard behind it has to live until RunRename has returned.
bool RenamerRunTestsCallback(const CRenamer::SCallbackData* data) {
  auto* heard = reinterpret_cast<RenamerRunTestsHeard*>(data->dwCallerValue);
  heard->value = data->dwCallerValue;
  // Taken before the line is added, so that the first call is number 0, as cancelAt counts.
  const size_t call = heard->calls.size();
  heard->calls.push_back(std::to_string(data->nPhase) + ":" + std::to_string(data->nPercent) + ":" +
                         (data->pRecord ? std::to_string(data->pRecord->nFileId) : "-"));
  // False asks the run to stop, true lets it go on; with an empty cancelAt each call answers true.
  return std::find(heard->cancelAt.begin(), heard->cancelAt.end(), call) == heard->cancelAt.end();
}

// The renamer's variables, throwing when the run comes to one file.
class RenamerRunTestsThrowingContext : public CRKVarContext {
 public:
  RenamerRunTestsThrowingContext(CRKEngine5* engine, UINT throwAt)
      : CRKVarContext(engine, eContextEngine | eContextApp | eContextRenamer), m_throwAt(throwAt) {}
  void SetFile(UINT fileId, bool prepare) override {
    // Thrown before the base class is told of the file, so nothing of that file reaches the
    // variables and a running number is not raised for it.
    if (fileId == m_throwAt) throw CRKException(15001, 0, u"RenamerRunTests.cpp", __LINE__, false);
    CRKVarContext::SetFile(fileId, prepare);
  }

 private:
  UINT m_throwAt;
};

// The catalogue (12 files in C:\Fixture\, each dated 2021-05-06 14:08:09
// but one), the program's variables with a running number "count" at 5 and
// the text "title", the settings store and the program's log.
class RenamerRunTest : public apptest::SettingsStoreTest {
 public:
  // The order matters: the variables are loaded before the two are added to their list, and
  // Store() writes them out so that StoredCount() starts at 5 like the list in memory. The engine
  // is checked before WriteCaptureDate() because that method uses it without a test of its own.
  void SetUp() override {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(app_.LoadAppVariablesForTesting());
    auto& list = app_.GetAppVariables()->Variables();
    SAppVariable count;
    count.nType = SAppVariable::eTypeNumber;
    count.dwFlags = SAppVariable::kFlagAutoIncrement;
    count.strName = u"count";
    count.nNumber = 5;
    count.nIncrement = 1;
    list.push_back(count);
    SAppVariable title;
    title.nType = SAppVariable::eTypeText;
    title.strName = u"title";
    // The colon and the question mark are there on purpose: Windows allows neither in a file name,
    // and the first case of the table expects an underscore for each.
    title.strText = u"Rome: why?";
    list.push_back(title);
    app_.GetAppVariables()->Store();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Rename run", kRenamerRunTestsFiles, 1,
                                            &RenamerRunTest::Shape);
    ASSERT_NE(engine_, nullptr);
    WriteCaptureDate();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a failed assertion in SetUp, so the engine may be null
    // here. It is closed before the settings store it was opened alongside is taken down.
    if (engine_) engine_->Close(nullptr, 0);
    SettingsStoreTest::TearDown();
  }

  // Gives each file the same valid date first and then changes single files by id. The file
  // without a date keeps its DateTime value but loses the flag that marks it valid, and its
  // LastUpdated is put out of range too, so neither can supply a date.
  static void Shape(CRKCatFile5& file) {
    auto& p = file.Properties();
    p.DateTime = COleDateTime(2021, 5, 6, 14, 8, 9);
    p.StateFlags |= CRKCatFile5::eStateDateTime;
    switch (file.Oid()) {
      case kUpperExtension:
        p.Name = u"a.JPG";
        break;
      case kDigits:
        p.Name = u"2021_holiday_17.jpg";
        break;
      case kNoDate:
        p.Name = u"nodate.jpg";
        p.StateFlags &= ~CRKCatFile5::eStateDateTime;
        p.LastUpdated = 1e9;  // beyond every date
        break;
      case kMetadataDate:
        p.Name = u"meta.jpg";
        break;
      default:
        break;
    }
  }

  // The capture date of one file with its sub-seconds, as an import stores it.
  void WriteCaptureDate() {
    // The tags are defined before any value refers to them.
    sfvtest::PutTags(*engine_, {{kDateTimeOriginalTag, u"Exif::Main", u"36867", u"DateTimeOriginal", 0},
                                {kSubSecTimeOriginalTag, u"Exif::Main", u"37521", u"SubSecTimeOriginal", 0}});
    VXMetabase& store = engine_->Metabase();
    VXMetabase::CTagValues values(&store);
    values.AddValue(sfvtest::V(kDateTimeOriginalTag, u"2019:12:24 18:30:05"), false, false);
    // The leading zero is deliberate: the sub-seconds operation is expected to give 34, not 034,
    // as in 18-30-05.34.
    values.AddValue(sfvtest::V(kSubSecTimeOriginalTag, u"034"), false, false);
    values.MarkAllAsUpdated();
    ASSERT_TRUE(store.SetFileValues(kMetadataDate, values, VXMetabase::eSFVImport, 0));
    // The import dated the record by the capture; the catalogue's date is
    // made another, so that each name tells which date it took.
    CRKCatFile5 file;
    // 10001 is the answer these tests take for success from the catalogue's calls. The record is
    // read whole, changed in one field and written back, so its other properties stay as the
    // import left them.
    ASSERT_EQ(engine_->Catalog().LookupFile(kMetadataDate, file), 10001u);
    file.Properties().DateTime = COleDateTime(2021, 5, 6, 14, 8, 9);
    ASSERT_EQ(engine_->Catalog().UpdateFile(file), 10001u);
  }

  // Records of the files as a caller makes them: id and old path.
  std::vector<RunFileRec> Records(const std::vector<UINT>& ids) {
    // An id of 0, or one the engine finds no location for, still gets a record, but no path is
    // filled in. Such records let a test mix uncatalogued files into a list.
    std::vector<RunFileRec> files(ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
      files[k].Reset(ids[k]);
      CRKURI location;
      if (ids[k] != 0 && engine_->GetFileURI(ids[k], location) == 10001u)
        files[k].strPath = CString(location.WindowsPath().c_str());
    }
    return files;
  }
  static std::u16string Path(const char16_t* name) { return std::u16string(u"C:\\Fixture\\") + name; }

  // Gives -1 if the variable is missing. The number starts at 5 and rises, so -1 cannot be taken
  // for a real count.
  __int64 CountInMemory() {
    SAppVariable* count = nullptr;
    return app_.GetAppVariables()->Find(u"count", count) ? count->nNumber : -1;
  }
  // Loads a fresh set of variables from the settings store instead of asking the program's own, so
  // a number raised in memory but not stored does not show here.
  static __int64 StoredCount() {
    CAppVariables stored;
    stored.Load();
    SAppVariable* count = nullptr;
    return stored.Find(u"count", count) ? count->nNumber : -1;
  }
  std::string Log() const { return testsupport::LogFileAsUtf8(dir_.Posix("log.txt")); }

  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

// Writes each record as "id:status:new path" and a space, in list order, so one string comparison
// checks order, status and name together. A record without a name ends in a bare colon, as in
// "2:200: ", and the last record keeps its trailing space too.
std::string RenamerRunTestsNames(const std::vector<RunFileRec>& files) {
  std::string out;
  for (const RunFileRec& file : files)
    out += std::to_string(file.nFileId) + ":" + std::to_string(file.nStatus) + ":" +
           plat::ToUtf8(file.strNewName.GetString()) + " ";
  return out;
}

}  // namespace

// Each case is a preview over a single record, which keeps one operation's effect apart from the
// others. Most expected names rest on what Shape() and WriteCaptureDate() gave the files, so a
// change there changes this table.
TEST_F(RenamerRunTest, PreviewNamesOfEveryOperation) {
  using O = RunOperation;
  // An expression ignores case unless kCase is added: img_(\d) turns IMG_1 into n1 with kRegex
  // alone and leaves it as it is with both. Removing a plain text minds the case without any flag.
  constexpr DWORD kRegex = O::eFlagRegex, kCase = O::eFlagRegexCase;
  const auto op = [](int type, const char16_t* text = u"", int number1 = 0, int number2 = 0, DWORD flags = 0,
                     const char16_t* text2 = u"") {
    return RenamerRunTestsOp(type, text, number1, number2, flags, text2);
  };
  // Gives the old name without its extension. Later operations work on the name built so far, so
  // this one comes first wherever a case cuts or replaces part of the old name.
  const RunOperation old = op(O::eTypeOriginalName);
  struct Case {
    const char* name;
    // Applied in order to the name being built. Type 10 sends its text through the variables,
    // while type 20 adds it unchanged, so {P} stays {P}. The extension is kept apart: type 200
    // makes "ax" into AX, and only 250 and 260 change what follows the dot, the later one winning.
    std::vector<RunOperation> ops;
    UINT file;
    std::u16string expected;  // the new file name in C:\Fixture\; empty: no new path
    // 10 stands for a name that was built, 110 for an expression that does not compile, which
    // leaves no path, and 151 for a name of dots or blanks, where the path is filled in all the
    // same.
    int status;
  };
  // The cuts are traced on IMG_1. Type 120 counts from 1 at the left: start 2 and length 3 give
  // MG_, and length 0 means up to the end. Type 121 counts from the right: 3 with length 0 keeps
  // the last three, G_1, while 2 with length 2 keeps two characters ending at the second from the
  // right, G_. A start beyond the name leaves nothing, so only the text added afterwards remains.
  const std::vector<Case> cases = {
      {"text through the parser", {op(10, u"x-{Application.Variables.title}")}, 1,
       u"x-Rome_ why_.jpg", 10},
      {"a backslash and a tab in a text", {op(10, u"a\\b|c\td")}, 1, u"a_b_c_d.jpg", 10},
      {"a name of two dots", {op(10, u"..")}, 1, u"...jpg", 151},
      {"a blank name", {op(10, u"  ")}, 1, u"  .jpg", 151},
      {"a project code as it stands", {op(20, u"{P}")}, 1, u"{P}.jpg", 10},
      {"remove a plain text, case-sensitive", {old, op(100, u"img_"), op(100, u"IMG_")}, 1, u"1.jpg", 10},
      {"remove every match of an expression", {old, op(100, u"[0-9]+", 0, 0, kRegex)}, kDigits, u"_holiday_.jpg",
       10},
      {"replace a plain text", {old, op(110, u"IMG", 0, 0, 0, u"Pic")}, 1, u"Pic_1.jpg", 10},
      {"replace by an expression without case", {old, op(110, u"img_(\\d)", 0, 0, kRegex, u"n$1")}, 1, u"n1.jpg",
       10},
      {"an expression with case does not match",
       {old, op(110, u"img_(\\d)", 0, 0, kRegex | kCase, u"n$1")}, 1, u"IMG_1.jpg", 10},
      {"an expression that does not compile", {old, op(110, u"([", 0, 0, kRegex, u"x")}, 1, u"", 110},
      {"keep from the left, a length", {old, op(120, u"", 2, 3)}, 1, u"MG_.jpg", 10},
      {"keep from the left to the end", {old, op(120, u"", 0, 0)}, 1, u"IMG_1.jpg", 10},
      {"keep from the left beyond the name", {old, op(120, u"", 10, 0), op(20, u"x")}, 1, u"x.jpg", 10},
      {"keep a length beyond the end", {old, op(120, u"", 4, 50)}, 1, u"_1.jpg", 10},
      {"keep the last characters", {old, op(121, u"", 3, 0)}, 1, u"G_1.jpg", 10},
      {"keep more last characters than there are", {old, op(121, u"", 9, 0)}, 1, u"IMG_1.jpg", 10},
      {"keep counted from the right", {old, op(121, u"", 2, 2)}, 1, u"G_.jpg", 10},
      {"keep from the right beyond the name", {old, op(121, u"", -5, 2), op(20, u"y")}, 1, u"y.jpg", 10},
      {"the name in upper case", {old, op(20, u"x"), op(200)}, kUpperExtension, u"AX.JPG", 10},
      {"the name in lower case", {old, op(210)}, 1, u"img_1.jpg", 10},
      {"the extension in upper case", {old, op(250)}, 1, u"IMG_1.JPG", 10},
      {"the extension in lower case", {old, op(260)}, kUpperExtension, u"a.jpg", 10},
      {"extension changes after the names, in order", {op(250), old, op(260), op(200)}, 1, u"IMG_1.jpg", 10},
      {"leading digits removed", {old, op(300)}, kDigits, u"_holiday_17.jpg", 10},
      {"trailing digits removed", {old, op(310)}, kDigits, u"2021_holiday_.jpg", 10},
      {"every digit removed", {old, op(320)}, kDigits, u"_holiday_.jpg", 10},
      {"the old name", {old}, kDigits, u"2021_holiday_17.jpg", 10},
      {"the first digits", {op(1010)}, kDigits, u"2021.jpg", 10},
      {"no digits", {op(1010), op(20, u"n")}, kNoDate, u"n.jpg", 10},
      {"date yymmdd", {op(2000)}, 1, u"210506.jpg", 10},
      {"date yy-mm-dd", {op(2001)}, 1, u"21-05-06.jpg", 10},
      {"date yyyymmdd", {op(2010)}, 1, u"20210506.jpg", 10},
      {"date yyyy-mm-dd", {op(2011)}, 1, u"2021-05-06.jpg", 10},
      {"date ddmmyy", {op(2020)}, 1, u"060521.jpg", 10},
      {"date dd-mm-yy", {op(2021)}, 1, u"06-05-21.jpg", 10},
      {"date ddmmyyyy", {op(2030)}, 1, u"06052021.jpg", 10},
      {"date dd-mm-yyyy", {op(2031)}, 1, u"06-05-2021.jpg", 10},
      {"year of two digits", {op(2040)}, 1, u"21.jpg", 10},
      {"year", {op(2050)}, 1, u"2021.jpg", 10},
      {"month", {op(2060)}, 1, u"05.jpg", 10},
      {"day", {op(2070)}, 1, u"06.jpg", 10},
      {"time", {op(2200)}, 1, u"14-08-09.jpg", 10},
      {"hour", {op(2210)}, 1, u"14.jpg", 10},
      {"hour of twelve", {op(2220)}, 1, u"02.jpg", 10},
      {"minute", {op(2230)}, 1, u"08.jpg", 10},
      {"second", {op(2240)}, 1, u"09.jpg", 10},
      {"the metadata's date and sub-seconds", {op(2011), op(20, u"_"), op(2200), op(20, u"."), op(2250)},
       kMetadataDate, u"2019-12-24_18-30-05.34.jpg", 10},
      {"without a sub-seconds operation the catalogue's date", {op(2011)}, kMetadataDate, u"2021-05-06.jpg", 10},
      {"before or after noon", {op(2260)}, 1, u"PM.jpg", 10},
      {"short month", {op(3000)}, 1, u"May.jpg", 10},
      {"long month", {op(3010)}, 1, u"May.jpg", 10},
      {"short weekday", {op(3020)}, 1, u"Thu.jpg", 10},
      {"long weekday", {op(3030)}, 1, u"Thursday.jpg", 10},
      {"week", {op(3040)}, 1, u"18.jpg", 10},
      {"quarter", {op(3050)}, 1, u"2.jpg", 10},
      {"no valid date: nothing from any date type",
       {op(20, u"d"), op(2011), op(2200), op(2250), op(2260), op(3000), op(3030), op(3040), op(3050)}, kNoDate,
       u"d.jpg", 10},
      {"the counter", {old, op(20, u"-"), op(5000, u"", 3)}, 1, u"IMG_1-001.jpg", 10},
      {"the counter's width at least 1", {op(5000, u"", -4)}, 1, u"1.jpg", 10},
      {"the place in the list", {old, op(20, u"-"), op(5010, u"", 2)}, 1, u"IMG_1-01.jpg", 10},
      {"the unique number adds nothing now", {old, op(5020, u"-", 2)}, 1, u"IMG_1.jpg", 10},
      {"copy folders and unknown types add nothing",
       {old, op(10010, u"C:\\Copies"), op(4242, u"z"), op(0, u"z")}, 1, u"IMG_1.jpg", 10},
  };
  for (const Case& c : cases) {
    // A new renamer for each case, so that the counter begins at 1 again and no case sees what an
    // earlier one left behind.
    CRenamer renamer(engine_.get(), nullptr);
    std::vector<RunFileRec> files = Records({c.file});
    // True is expected for the failing cases as well: a bad name or expression marks its record
    // and does not fail the run.
    EXPECT_TRUE(renamer.RunRename(RenamerRunTestsPreset(c.ops), files, true, nullptr, 0, nullptr)) << c.name;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].nStatus, c.status) << c.name;
    // An empty expectation must stay empty; passed through Path() it would become the bare folder.
    const std::u16string expected = c.expected.empty() ? u"" : Path(c.expected.c_str());
    EXPECT_EQ(plat::ToUtf8(files[0].strNewName.GetString()), plat::ToUtf8(expected)) << c.name;
  }
}

// The unique number is not written into the name during the run. The operation leaves its place,
// width and prefix in the record instead, and these are checked here.
TEST_F(RenamerRunTest, TheUniqueNumberAndTheGuidOperations) {
  CRenamer renamer(engine_.get(), nullptr);
  std::vector<RunFileRec> files = Records({1});
  const RunPreset unique = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeOriginalName),
                                               RenamerRunTestsOp(RunOperation::eTypeUniqueNumber, u"~", 120)});
  ASSERT_TRUE(renamer.RunRename(unique, files, true, nullptr, 0, nullptr));
  // The place is the length of the name when the operation comes up: IMG_1 has 5 characters.
  EXPECT_EQ(files[0].nInsertPos, 5);
  EXPECT_EQ(files[0].nUniqueWidth, 99) << "clamped";
  EXPECT_EQ(files[0].strUniquePrefix, CString(u"~"));

  // Two runs, two GUIDs; the unique number's place is gone with the reset.
  const RunPreset guid = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeGuid)});
  ASSERT_TRUE(renamer.RunRename(guid, files, true, nullptr, 0, nullptr));
  const std::string first = plat::ToUtf8(files[0].strNewName.GetString());
  // The same records are used again, so these values show that a run clears what the one before it
  // left: -1 means no place, and the width is back to 1.
  EXPECT_EQ(files[0].nInsertPos, -1);
  EXPECT_EQ(files[0].nUniqueWidth, 1);
  ASSERT_TRUE(renamer.RunRename(guid, files, true, nullptr, 0, nullptr));
  const std::string second = plat::ToUtf8(files[0].strNewName.GetString());
  // Capital hex digits and no braces around the GUID; regex_match has to cover the whole path, so
  // anything extra fails.
  const std::regex form(R"(C:\\Fixture\\[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.jpg)");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

TEST_F(RenamerRunTest, TheCounterCountsOnAndOnlyARealRunHandsItBack) {
  const RunPreset preset = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeOriginalName),
                                               RenamerRunTestsOp(RunOperation::eTypeText, u"-{Application.Variables.count}-"),
                                               RenamerRunTestsOp(RunOperation::eTypeSequence, u"", 3)});
  // The running number is raised before it is read: it stands at 5, and the three files get 6, 7
  // and 8. The counter starts at its own start value, so 7 with step 5 gives 007, 012 and 017.
  const std::string expected = "7:10:C:\\Fixture\\IMG_7-6-007.jpg 8:10:C:\\Fixture\\IMG_8-7-012.jpg "
                               "9:10:C:\\Fixture\\IMG_9-8-017.jpg ";
  CRenamer renamer(engine_.get(), nullptr);
  renamer.SetSequence(7, 5);
  std::vector<RunFileRec> files = Records({7, 8, 9});
  ASSERT_TRUE(renamer.RunRename(preset, files, true, nullptr, 0, nullptr));
  EXPECT_EQ(RenamerRunTestsNames(files), expected);
  EXPECT_EQ(renamer.SequenceStart(), 7);
  EXPECT_EQ(CountInMemory(), 5) << "the running number is put back";
  EXPECT_EQ(StoredCount(), 5);
  EXPECT_TRUE(renamer.GetVarContext()->m_parser->GetLiveMode());

  // A second preview gives the same names.
  ASSERT_TRUE(renamer.RunRename(preset, files, true, nullptr, 0, nullptr));
  EXPECT_EQ(RenamerRunTestsNames(files), expected);

  ASSERT_TRUE(renamer.RunRename(preset, files, false, nullptr, 0, nullptr));
  EXPECT_EQ(RenamerRunTestsNames(files), expected);
  // The start moves to the number the next file would take: 7 + 3 * 5 = 22.
  EXPECT_EQ(renamer.SequenceStart(), 22);
  EXPECT_EQ(CountInMemory(), 8);
  EXPECT_EQ(StoredCount(), 8) << "a real run stores the running number";
  // Nothing but the names was done: the catalogue keeps its names.
  CRKCatFile5 file;
  ASSERT_EQ(engine_->GetFile(7, &file), 10001u);
  EXPECT_EQ(file.Properties().Name, CString(u"IMG_7.jpg"));
  EXPECT_EQ(testsupport::LogLinesWith(Log(), "Renamer: File"), 0u) << Log();
}

TEST_F(RenamerRunTest, TheSortDefinitionOrdersTheRecordsAndPlacesCountBuddyFiles) {
  CRKSortDefinition byName;
  byName.Data().name = u"Names down";
  CRKSortDefinition::SSortKey key;
  // The logical key compares digits as numbers, so descending order begins with IMG_12, IMG_11,
  // IMG_10, IMG_9. Compared as plain text, IMG_9 would come first.
  key.Key = CRKSortDefinition::eKeyFileNameLogical;
  key.Order = CRKSortDefinition::eDescending;
  byName.Data().keys.push_back(key);
  engine_->SetSortDefinitions({&byName}, 0);
  // File 10 follows file 9.
  ASSERT_EQ(engine_->DB().Execute(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (9,10,1,10,0)"), 0);
  const std::vector<RunOperation> ops = {RenamerRunTestsOp(RunOperation::eTypeOriginalName),
                                      RenamerRunTestsOp(RunOperation::eTypeProjectCode, u"-"),
                                      RenamerRunTestsOp(RunOperation::eTypeListPosition, u"", 2)};
  struct Case {
    const char* name;
    const char16_t* sort;
    std::vector<UINT> ids;
    std::string expected;
  };
  // File 10 gets status 200 and no name but still takes place 03, which is why file 9 shows 04. In
  // the last case the ids 0 and 999 get status 100 and use up their places in the same way, so
  // file 12 shows 03.
  const Case cases[] = {
      {"sorted, the buddy file counted", u"Names down", {7, 8, 9, 10, 11, 12},
       "12:10:C:\\Fixture\\IMG_12-01.jpg 11:10:C:\\Fixture\\IMG_11-02.jpg 10:200: 9:10:C:\\Fixture\\IMG_9-04.jpg "
       "8:10:C:\\Fixture\\IMG_8-05.jpg 7:10:C:\\Fixture\\IMG_7-06.jpg "},
      {"no such definition: the caller's order", u"Nothing", {8, 12, 7},
       "8:10:C:\\Fixture\\IMG_8-01.jpg 12:10:C:\\Fixture\\IMG_12-02.jpg 7:10:C:\\Fixture\\IMG_7-03.jpg "},
      {"an uncatalogued file keeps the order", u"Names down", {8, 0, 12, 999},
       "8:10:C:\\Fixture\\IMG_8-01.jpg 0:100: 12:10:C:\\Fixture\\IMG_12-03.jpg 999:100: "},
  };
  for (const Case& c : cases) {
    CRenamer renamer(engine_.get(), nullptr);
    std::vector<RunFileRec> files = Records(c.ids);
    ASSERT_TRUE(renamer.RunRename(RenamerRunTestsPreset(ops, c.sort), files, true, nullptr, 0, nullptr)) << c.name;
    EXPECT_EQ(RenamerRunTestsNames(files), c.expected) << c.name;
    // Sorting must move whole records: each old path still has to belong to the id beside it. The
    // ids 0 and 999 are left out because the catalogue has no location to compare with.
    for (const RunFileRec& file : files)
      if (file.nFileId != 0 && file.nFileId != 999) {
        CRKURI location;
        ASSERT_EQ(engine_->GetFileURI(file.nFileId, location), 10001u);
        EXPECT_EQ(file.strPath, CString(location.WindowsPath().c_str())) << c.name << " " << file.nFileId;
      }
  }

  // An id listed twice: both of its records stay, each once.
  CRenamer renamer(engine_.get(), nullptr);
  std::vector<RunFileRec> files = Records({7, 12, 7});
  // A different folder tells the two records of file 7 apart after sorting. They keep the order
  // they were given in, and each new path stays in the folder of its own old path.
  files[2].strPath = u"C:\\Fixture\\Twice\\IMG_7.jpg";
  ASSERT_TRUE(renamer.RunRename(RenamerRunTestsPreset(ops, u"Names down"), files, true, nullptr, 0, nullptr));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].nFileId, 12u);
  EXPECT_EQ(files[1].strPath, CString(u"C:\\Fixture\\IMG_7.jpg"));
  EXPECT_EQ(files[2].strPath, CString(u"C:\\Fixture\\Twice\\IMG_7.jpg"));
  EXPECT_EQ(RenamerRunTestsNames(files),
            "12:10:C:\\Fixture\\IMG_12-01.jpg 7:10:C:\\Fixture\\IMG_7-02.jpg 7:10:C:\\Fixture\\Twice\\IMG_7-03.jpg ");
}

// A report comes at index 0 and index 10 of the list, the second being file 11 at 83 percent, and
// each phase closes with 100 and no record. Phase 1 also opens with a call without a record, which
// phases 3 and 4 do not have.
TEST_F(RenamerRunTest, ProgressComesAtTheStartEveryTenthRecordAndTheEnd) {
  CRenamer renamer(engine_.get(), nullptr);
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kRenamerRunTestsFiles; ++id) ids.push_back(id);
  std::vector<RunFileRec> files = Records(ids);
  files[0].Reset(0);  // not worked on: no progress for it
  const RunPreset preset = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeOriginalName)});
  RenamerRunTestsHeard heard;
  heard.cancelAt = {0};  // the start's answer is not looked at
  const auto value = reinterpret_cast<DWORD_PTR>(&heard);
  ASSERT_TRUE(renamer.RunRename(preset, files, true, &RenamerRunTestsCallback, value, nullptr));
  // Phase 3 reports every tenth record, worked on or not; a preview has no phase 4.
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"1:0:-", "1:83:11", "1:100:-", "3:0:0", "3:83:11", "3:100:-"}));
  EXPECT_EQ(heard.value, value);

  // Assigned into the same object, so the address in value stays good for the runs that follow.
  heard = RenamerRunTestsHeard();
  files = Records(ids);
  ASSERT_TRUE(renamer.RunRename(preset, files, false, &RenamerRunTestsCallback, value, nullptr));
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"1:0:-", "1:0:1", "1:83:11", "1:100:-", "3:0:1", "3:83:11",
                                                   "3:100:-", "4:0:1", "4:83:11", "4:100:-"}));

  // A cancel at the end of the phase ends the run with false, the names built.
  heard = RenamerRunTestsHeard();
  // Calls 0 to 2 are the start, file 1 and file 11; call 3 is "1:100:-", which ends phase 1. By
  // then the last file has its name, though the run answers false.
  heard.cancelAt = {3};
  ASSERT_FALSE(renamer.RunRename(preset, files, true, &RenamerRunTestsCallback, value, nullptr));
  EXPECT_EQ(files[11].strNewName, CString(u"C:\\Fixture\\IMG_12.jpg"));
}

TEST_F(RenamerRunTest, ACancelAtTheFirstRecordOfARealRunKeepsTheCounterAndLogsTheFailures) {
  // File 2 follows file 1.
  ASSERT_EQ(engine_->DB().Execute(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (1,2,1,10,0)"), 0);
  CRenamer renamer(engine_.get(), nullptr);
  renamer.SetSequence(7, 5);
  std::vector<RunFileRec> files = Records({1, 2, 0, 3, 6});
  // Records() finds no path for id 0, so one is set by hand for the failure line to show.
  files[2].strPath = u"C:\\Fixture\\gone.jpg";
  const RunPreset preset = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeSequence, u"", 3)});
  RenamerRunTestsHeard heard;
  // Call 1 is the one for the first record, since call 0 is the start of the phase.
  heard.cancelAt = {1};
  EXPECT_FALSE(
      renamer.RunRename(preset, files, false, &RenamerRunTestsCallback, reinterpret_cast<DWORD_PTR>(&heard), nullptr));
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"1:0:-", "1:0:1"}));
  // File 1 still gets its name although the cancel came at its own call. Files 3 and 6 keep status
  // 10 with an empty name, so status 10 alone does not prove that a name was built. The buddy file
  // and the uncatalogued one carry their codes although the naming never got to them.
  EXPECT_EQ(RenamerRunTestsNames(files), "1:10:C:\\Fixture\\007.jpg 2:200: 0:100: 3:10: 6:10: ");
  // One number was used, so the start is 7 + 5 = 12.
  EXPECT_EQ(renamer.SequenceStart(), 12) << "as far as the names reached";
  const std::string log = Log();
  // The two records with a failure code are logged even though the run was cancelled; files 3 and
  // 6, which have no name but status 10, are not.
  EXPECT_EQ(testsupport::LogLinesWith(log, "Renamer: File"), 2u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "Renamer: File '/Fixture/a.JPG' (Dest: '', Copy: '') failed with code 200"),
            1u)
      << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "Renamer: File '/Fixture/gone.jpg' (Dest: '', Copy: '') failed with code 100"),
            1u)
      << log;
  CRKCatFile5 file;
  ASSERT_EQ(engine_->GetFile(1, &file), 10001u);
  EXPECT_EQ(file.Properties().Name, CString(u"IMG_1.jpg"));
}

TEST_F(RenamerRunTest, AnExceptionFromTheVariablesLeavesThePreviewsStateAsItWas) {
  const RunPreset preset = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeText, u"{Application.Variables.count}"),
                                               RenamerRunTestsOp(RunOperation::eTypeSequence, u"", 2)});
  for (const bool preview : {true, false}) {
    CRenamer renamer(engine_.get(), nullptr);
    renamer.SetSequence(40, 1);
    // The context is replaced before the parser is fetched, because the parser is reached through
    // the context.
    renamer.SetVarContextForTesting(std::make_unique<RenamerRunTestsThrowingContext>(engine_.get(), 2));
    CRKVarParser& parser = *renamer.GetVarContext()->m_parser;
    parser.SetLiveMode(true);
    // Read anew in each pass, since the expected values are relative to it. Both passes start at
    // 5: the preview puts the number back, and the real run then leaves it at 6.
    const __int64 count = CountInMemory();
    std::vector<RunFileRec> files = Records({1, 2, 3});
    EXPECT_FALSE(renamer.RunRename(preset, files, preview, nullptr, 0, nullptr)) << preview;
    // With the number at 5 and the counter at 40, the first file becomes 640.jpg.
    EXPECT_EQ(files[0].strNewName, CString(u"C:\\Fixture\\") + CString(std::to_string(count + 1).c_str()) + u"40.jpg")
        << "the first file was named";
    // File 1 raised the number once before file 2 threw. A preview undoes that even on this way
    // out, while a real run keeps it.
    EXPECT_EQ(CountInMemory(), preview ? count : count + 1) << preview;
    EXPECT_TRUE(parser.GetLiveMode()) << preview;
    EXPECT_EQ(renamer.SequenceStart(), 40) << "an exception hands no counter back";
  }
  const std::string log = Log();
  // One line for each of the two runs.
  EXPECT_EQ(testsupport::LogLinesWith(log, "RenamerRun.cpp", true), 2u) << log;
  EXPECT_EQ(testsupport::LogLinesWith(log, "Renamer: File"), 0u) << "no failure lines after an exception\n" << log;
}

TEST_F(RenamerRunTest, AnExpressionThatDoesNotCompileIsLoggedOncePerRun) {
  // One renamer serves both runs, so the count of log lines shows that the "already logged" state
  // starts afresh with each run: one line after the first run and two after the second, though
  // three files meet the broken expression each time.
  CRenamer renamer(engine_.get(), nullptr);
  RunOperation broken = RenamerRunTestsOp(RunOperation::eTypeRemove, u"(unclosed", 0, 0, RunOperation::eFlagRegex);
  broken.strID = u"BROKEN-ID";
  const RunPreset preset = RenamerRunTestsPreset({RenamerRunTestsOp(RunOperation::eTypeOriginalName), broken});
  for (int run = 1; run <= 2; ++run) {
    std::vector<RunFileRec> files = Records({1, 2, 3});
    ASSERT_TRUE(renamer.RunRename(preset, files, true, nullptr, 0, nullptr));
    EXPECT_EQ(RenamerRunTestsNames(files), "1:110: 2:110: 3:110: ");
    const std::string log = Log();
    // Operations are numbered from 1 in the message, so the broken one, second in the preset, is
    // operation 2.
    EXPECT_EQ(testsupport::LogLinesWith(log, "'(unclosed' of operation 2 (type 100, id 'BROKEN-ID') does not compile"),
              static_cast<size_t>(run))
        << log;
  }
}
