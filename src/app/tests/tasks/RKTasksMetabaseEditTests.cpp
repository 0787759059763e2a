// The metadata task over JPEGs, a catalogue the test writes and the real
// tool: UpdateFileValues then a change then Undo gives back every value and
// the write-back state (text, list, number and GPS tags, option 71 off and
// on); SetGPSData by its option bits and its undo; the country's
// three-letter code from the resource file's table; the export's sorted CR
// LF lines; a store that fails in the middle of Undo, which rolls back
// and leaves the undo stack empty; re-import from the files, at once or
// through the update queue; a location and its undo; and keyword promotion
// by the hierarchy mode, rolled back when a store fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "MetabaseEditTestSupport.h"
#include "base/VXProperty.h"
#include "engine/places/RKGeoLocation.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"

namespace {

using mbedittest::Value;
using mbedittest::Values;

// Files 1 and 2 with a value of every kind; file 1 pending write-back,
// file 2 not.
void MetabaseEditSeed(mbedittest::Program& program) {
  // The calls below must keep their order: the values are stored first, then both files are
  // cleared of pending marks, then file 1 alone is marked. Clearing later would wipe file 1's mark
  // as well, and the check at the end expects exactly {1}.
  VXMetabase& store = program.Store();
  for (UINT id : {1u, 2u}) {
    VXMetabase::CTagValues values(&store);
    // The two files get different descriptions, so an undo that gave one file the other's values
    // would show up in the comparisons.
    values.AddValue(Value(mbedittest::kDescription, id == 1 ? u"Harbour at dawn" : u"Old town"), false, false);
    // The subject is a list: the last argument is true for both keywords, so the second joins the
    // first instead of taking its place. The export test relies on the same calls to get "Sea" and
    // "Boats" in one line.
    values.AddValue(Value(mbedittest::kSubject, u"Sea"), false, true);
    values.AddValue(Value(mbedittest::kSubject, u"Boats"), false, true);
    values.AddValue(Value(mbedittest::kRating, u"3", u"3"), false, false);
    values.AddValue(Value(mbedittest::kLatitude, u"53.5", u"53.5"), false, false);
    values.AddValue(Value(mbedittest::kLongitude, u"9.9", u"9.9"), false, false);
    values.MarkAllAsUpdated();
    // Replacing everything lets the seed run again for each case of a loop: a tag that an earlier
    // case added, such as the label, is not carried into the next one.
    ASSERT_TRUE(store.SetFileValues(id, values, VXMetabase::eSFVReplaceAll, 0));
  }
  const std::vector<UINT> both = {1, 2};
  program.Engine().ResetFilePending(both, true);
  store.ResetFileFlags(both, false);
  program.Engine().SetFilePending(1u, true);
  store.ValueCacheRemove(0);
  ASSERT_EQ(mbedittest::Pending(program.Engine(), 3), std::vector<UINT>{1});
}

// Each case runs the same round: seed, snapshot, record with the task, edit the store directly,
// undo, compare with the snapshot. The task never makes the edit itself, so the undo rests wholly
// on what UpdateFileValues recorded.
TEST(TaskMetabaseEdit, UndoAfterUpdateFileValuesGivesBackEveryTagAndThePendingState) {
  // The program can be started only once in a process, so the body runs just where this helper
  // answers true and the test ends here otherwise.
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  struct Case {
    const char* what;
    UINT tag;
    std::vector<const char16_t*> texts;  // empty: the tag is removed
  };
  // The last two cases are the lopsided ones. After a removal the undo has to bring back both
  // "Sea" and "Boats"; after an addition it has to take the label away again, since the recorded
  // state has none.
  const Case cases[] = {
      {"a text replaced", mbedittest::kDescription, {u"Rewritten"}},
      {"a list changed", mbedittest::kSubject, {u"Sea", u"Gulls", u"Sky"}},
      {"a number changed", mbedittest::kRating, {u"5"}},
      {"a GPS value changed", mbedittest::kLatitude, {u"-12.25"}},
      {"a list removed", mbedittest::kSubject, {}},
      {"a tag the file lacked added", mbedittest::kLabel, {u"Red"}},
  };
  for (bool propagate : {false, true}) {
    program.Engine().VXPGetProperty(71)->SetInt(propagate ? 1 : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (propagate ? ", option 71 on" : ", option 71 off"));
      // A fresh seed for each of the twelve rounds (six cases, option 71 off and on) puts file 1
      // back to pending and file 2 to not pending, whatever the round before left.
      MetabaseEditSeed(program);
      const std::vector<std::string> before1 = Values(store, 1), before2 = Values(store, 2);
      CRKTaskMetabase task(false);
      // This must come before the edit. Recorded afterwards, the edited values would count as the
      // old ones and the undo would restore them.
      ASSERT_TRUE(task.UpdateFileValues(std::vector<UINT>{1, 2}));
      EXPECT_TRUE(task.CanUndo());
      EXPECT_EQ(task.UndoKind(), CRKTaskMetabase::eUndoValues);
      // What the metadata panel does after recording: the edited tag stored.
      for (UINT id : {1u, 2u}) {
        VXMetabase::CTagValues edit(&store);
        std::vector<VXMetabase::STagValue> list;
        for (const char16_t* text : c.texts) list.push_back(Value(c.tag, text, text));
        // An empty list has no value to store, so the tag is only flagged for writing. Stored that
        // way, a flagged tag without a value removes what the file had: for the subject, "Sea" and
        // "Boats" both go.
        if (list.empty())
          edit.SetWriteFlag(c.tag, 1, nullptr);
        else
          edit.SetValue(c.tag, list, VXMetabase::eValueUpdate, false, false);
        ASSERT_TRUE(store.SetFileValues(id, edit, VXMetabase::eSFVPending, 0));
      }
      // Without this check an edit that never arrived would let the comparison after the undo pass
      // for nothing.
      ASSERT_NE(Values(store, 1), before1) << "the edit reached the store";
      // The edit makes file 2 pending too, which gives the undo a pending state to take back as
      // well as values.
      EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), (std::vector<UINT>{1, 2}));
      ASSERT_TRUE(task.Undo());
      EXPECT_EQ(Values(store, 1), before1);
      EXPECT_EQ(Values(store, 2), before2);
      EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), std::vector<UINT>{1}) << "file 2 was not pending before";
    }
  }
}

// One record serves all cases; only the option bits and the two country codes vary. Each case
// checks what was written, what was left alone, and then that the undo returns both files to their
// snapshots.
TEST(TaskMetabaseEdit, SetGPSDataTakesWhatTheOptionBitsSayAndIsUndone) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  VXGeoCoder::SGeoInfoRec rec;
  rec.latitude = 48.5;
  rec.longitude = 11.25;
  rec.elevation = 520;
  rec.flags = VXGeoCoder::SGeoInfoRec::kElevationFromService;
  rec.country = u"Deutschland";
  rec.state = u"Bayern";
  rec.city = u"Freising";
  rec.postalCode = u"85354";
  rec.street = u"Marienplatz";
  rec.streetNumber = u"7";
  struct Case {
    const char* what;
    UINT options;
    const char16_t* a2;
    const char16_t* a3;
    bool coordinates;
    bool altitude;
    // This also steers the checks: null means the file must end up without a country code, as the
    // seed gives it none.
    const char* countryCode;  // null: no place texts written
    const char* city;
  };
  // In the third case the codes disagree on purpose: "DE" with "AUT" must give "AUT", which shows
  // that a three-letter code in the record wins over a lookup. With that code empty, "DE" is
  // looked up and becomes "DEU", while "FR" finds no entry and is written as it stands.
  const Case cases[] = {
      {"coordinates only", 0x1, u"DE", u"DEU", true, false, nullptr, "Old place"},
      {"coordinates and the altitude", 0x1 | 0x2, u"DE", u"DEU", true, true, nullptr, "Old place"},
      {"place texts with their three letters", 0x4, u"DE", u"AUT", false, false, "AUT", "Freising"},
      {"two letters the table knows", 0x4, u"DE", u"", false, false, "DEU", "Freising"},
      {"two letters the table lacks", 0x4, u"FR", u"", false, false, "FR", "Freising"},
      {"place texts kept where the file has them", 0x4 | 0x4000, u"DE", u"", false, false, "DEU", "Old place"},
      {"everything", 0x1 | 0x2 | 0x4, u"DE", u"DEU", true, true, "DEU", "Freising"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetabaseEditSeed(program);
    {
      // Only file 1 gets a city. The cases can then tell a kept city from an overwritten one, and
      // the undo has to restore a city in file 1 but remove the new one from file 2.
      VXMetabase::CTagValues place(&store);
      place.AddValue(Value(mbedittest::kCity, u"Old place"), false, false);
      place.MarkAllAsUpdated();
      // No replace-all option here, so the city is added beside the seeded values; the 53.5
      // latitude expected further down depends on that.
      ASSERT_TRUE(store.SetFileValues(1, place, 0, 0));
      // The pending state is set up again after this extra store, so that the snapshot and the
      // final check start from file 1 alone, as after the seed.
      program.Engine().ResetFilePending(std::vector<UINT>{1, 2}, true);
      store.ResetFileFlags({1, 2}, false);
      program.Engine().SetFilePending(1u, true);
    }
    const std::vector<std::string> before1 = Values(store, 1), before2 = Values(store, 2);
    rec.countryCode = c.a2;
    rec.countryCode3 = c.a3;
    CRKTaskMetabase task(false);
    ASSERT_TRUE(task.SetGPSData({1, 2}, rec, c.options, 0));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(task.UndoKind(), CRKTaskMetabase::eUndoGPS);
    VXMetabase::CTagValues::SGPSCoords coords;
    // The cache is dropped first, so the coordinates come from what was stored and not from values
    // remembered before the change.
    store.ValueCacheRemove(0);
    ASSERT_TRUE(store.GetGPSCoordinates(1, coords));
    if (c.coordinates) {
      EXPECT_DOUBLE_EQ(coords.latitude, 48.5);
      EXPECT_DOUBLE_EQ(coords.longitude, 11.25);
    } else {
      // Without the coordinate bit the seeded latitude has to survive.
      EXPECT_DOUBLE_EQ(coords.latitude, 53.5);
    }
    // The seed stores no altitude, so the flag can be set only when the altitude bit took it from
    // the record.
    EXPECT_EQ((coords.flags & coords.eAltitude) != 0, c.altitude);
    if (c.altitude) EXPECT_DOUBLE_EQ(coords.altitude, 520);
    VXMetabase::CTagValues after(&store);
    ASSERT_TRUE(store.GetFileValues(1, after, nullptr, nullptr, false));
    VXLangString text;
    if (c.countryCode) {
      ASSERT_TRUE(after.GetStr(mbedittest::kCountryCode, text, false));
      EXPECT_EQ(plat::ToUtf8(std::u16string(text.Value().GetString())), c.countryCode);
      ASSERT_TRUE(after.GetStr(mbedittest::kLocation, text, false));
      // The location text is put together from two fields of the record, the street "Marienplatz"
      // and the number "7", with a space between them.
      EXPECT_EQ(text.Value(), CString(u"Marienplatz 7"));
    } else {
      EXPECT_FALSE(after.HasTag(mbedittest::kCountryCode));
    }
    // The city is checked in every case. With 0x4 | 0x4000 it stays "Old place" although the
    // country code of the same call arrives as "DEU": the keep bit works tag by tag, filling what
    // the file lacks and leaving what it has.
    ASSERT_TRUE(after.GetStr(mbedittest::kCity, text, false));
    EXPECT_EQ(plat::ToUtf8(std::u16string(text.Value().GetString())), c.city);
    EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), (std::vector<UINT>{1, 2}));

    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(Values(store, 1), before1);
    EXPECT_EQ(Values(store, 2), before2);
    EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), std::vector<UINT>{1});
  }
}

TEST(TaskMetabaseEdit, ExportWritesSortedCrLfLinesAndTheFileCarriesItsMark) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(1);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  VXMetabase::CTagValues values(&store);
  // The value mixes a bare line feed with a CR LF, so both ways to the same line ending are tried
  // in one text.
  values.AddValue(Value(mbedittest::kDescription, u"one\ntwo\r\nthree"), false, false);
  values.AddValue(Value(mbedittest::kLabel, u"Red"), false, false);
  values.AddValue(Value(mbedittest::kSubject, u"Sea"), false, true);
  values.AddValue(Value(mbedittest::kSubject, u"Boats"), false, true);
  values.AddValue(Value(mbedittest::kCity, u""), false, false);
  values.MarkAllAsUpdated();
  ASSERT_TRUE(store.SetFileValues(1, values, VXMetabase::eSFVReplaceAll, 0));

  CRKTaskMetabase task(false);
  CString text;
  ASSERT_TRUE(task.ExportToString(1, text));
  // An export changes nothing in the catalogue, so the task has nothing to undo.
  EXPECT_FALSE(task.CanUndo());
  const std::string out = plat::ToUtf8(std::u16string(text.GetString()));
  // Each line "name<TAB>value", CR LF only, the lines by name.
  std::vector<std::string> names, lines;
  size_t at = 0;
  // The text is cut at each CR LF. For "a\tb\r\n" the break is found at 3, the line is "a\tb", and
  // the search goes on at 5, the end. Text after the last CR LF would fail the assertion, so this
  // also proves that the last line is ended.
  while (at < out.size()) {
    const size_t end = out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << out;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // Only a line with a tab starts a new tag. The description runs over three lines, and "two"
    // and "three" have no tab, so five lines give three names.
    if (line.find('\t') != std::string::npos) names.push_back(line.substr(0, line.find('\t')));
  }
  ASSERT_EQ(names.size(), 3u) << "the empty city is left out:\n" << out;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << out;
  EXPECT_NE(out.find("\tone\r\ntwo\r\nthree\r\n"), std::string::npos) << "a bare line feed and a CR LF both give one CR LF";
  // Two CRs in a row would mean that the line feed inside an existing CR LF had been expanded a
  // second time.
  EXPECT_EQ(out.find("\r\r"), std::string::npos);
  EXPECT_NE(out.find("\tRed\r\n"), std::string::npos);
  // The separator is asked from the store and not written out here. "Sea" stays before "Boats":
  // the lines are sorted, the values within a line are not.
  EXPECT_NE(out.find("\tSea" + plat::ToUtf8(std::u16string(store.SepChar().GetString())) + "Boats\r\n"),
            std::string::npos);

  const std::string path = program.framed.folder.Posix("export.txt");
  ASSERT_TRUE(task.ExportToFile(1, CString(program.framed.folder.Win(u"export.txt").c_str())));
  // Binary mode keeps the bytes as they are, so the line endings and the mark at the start can be
  // compared exactly.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The three bytes are the UTF-8 byte order mark. Only the file has it; the string from
  // ExportToString does not.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + out);
  // The catalogue holds one file, so 99 has no values. That counts as success with an empty text,
  // not as a failure.
  EXPECT_TRUE(task.ExportToString(99, text));
  EXPECT_TRUE(text.IsEmpty()) << "a file without values gives no line";
}

// A store that fails for file 2 in the middle of Undo: file 1's restored
// values are rolled back with it, Undo answers false and the manager
// empties its stack.
TEST(TaskMetabaseEdit, AStoreFailingInTheMiddleOfUndoRollsBackAndEmptiesTheStack) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  MetabaseEditSeed(program);
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = program.framed.program.App().GetTaskManager();
  ASSERT_NE(manager, nullptr);
  // Emptying the manager first makes the queue length of 1 below stand for this task alone.
  manager->Clear();
  auto* task = new CRKTaskMetabase(false);
  ASSERT_TRUE(task->UpdateFileValues(std::vector<UINT>{1, 2}));
  for (UINT id : {1u, 2u}) {
    VXMetabase::CTagValues edit(&store);
    edit.SetValue(mbedittest::kRating, {Value(mbedittest::kRating, u"1", u"1")}, VXMetabase::eValueUpdate, false,
                  false);
    ASSERT_TRUE(store.SetFileValues(id, edit, VXMetabase::eSFVPending, 0));
  }
  manager->Add(task);
  ASSERT_EQ(manager->UndoQueueLength(), 1u);
  // The snapshots are taken after the edit, because a rolled back undo must leave the edited
  // values, not the recorded ones.
  const std::vector<std::string> edited1 = Values(store, 1), edited2 = Values(store, 2);
  // The trigger is created only now, since the edit above also stores values for file 2. In
  // SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open, so file 1's
  // restored values vanish only if the task itself rolls back.
  ASSERT_EQ(program.Engine().DB().Execute(u"CREATE TRIGGER undo_fails BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                                          u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  EXPECT_FALSE(manager->Undo());
  EXPECT_EQ(manager->UndoQueueLength(), 0u);
  ASSERT_EQ(program.Engine().DB().Execute(u"DROP TRIGGER undo_fails"), 0);
  EXPECT_EQ(Values(store, 1), edited1) << "file 1's restore was rolled back";
  EXPECT_EQ(Values(store, 2), edited2);
}

}  // namespace

namespace {

// Both functions are static and work on text alone, so no program is started and no process of its
// own is needed.
TEST(TaskMetabaseEdit, SearchTextsQuoteKeywordsWithSpacesAndCaptionsLoseTheirQuotes) {
  struct Case {
    std::vector<CString> keywords;
    const char16_t* text;
    ULONG flags;
  };
  // In the first case "New York" holds a space, so it is quoted and 0x400 comes back in the flags.
  // " Paris " is trimmed before the test for spaces, so it stays unquoted.
  const Case cases[] = {
      {{u"New York", u" Paris "}, u"\"New York\" Paris", 0x400},
      {{u"Paris"}, u"Paris", 0},
      {{}, u"", 0},
  };
  for (const Case& c : cases) {
    ULONG flags = 0;
    EXPECT_EQ(CRKTaskMetabase::KeywordSearchText(c.keywords, flags), CString(c.text));
    EXPECT_EQ(flags, c.flags) << plat::ToUtf8(std::u16string(c.text));
  }
  // The outer quotes go and each doubled quote inside becomes a single one, so the caption reads:
  // say "hi" now.
  EXPECT_EQ(CRKTaskMetabase::QueryCaptionText(u"\"say \"\"hi\"\" now\""), CString(u"say \"hi\" now"));
  EXPECT_EQ(CRKTaskMetabase::QueryCaptionText(u"plain"), CString(u"plain"));
}

// The searches run at once: a keyword no file has says so, and a script's
// search says nothing.
TEST(TaskMetabaseEdit, AKeywordSearchRunsAndTellsWhenNothingMatches) {
  if (!testsupport::InFreshProcess()) return;
  // The message boxes take their answers from this variable; the "-> 1" in the expected text is
  // such an answer.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  mbedittest::Program program(2);
  ASSERT_TRUE(program.ready);
  // The constructor argument says whether the task may talk to the user. The first task is
  // interactive, the second stands for a script.
  CRKTaskMetabase task(true), script(false);
  bool missed = false, scripted = false;
  const std::string saidMissed =
      appevents::Said(program.framed.folder, [&] { missed = task.RunKeywordQuery({u"Mountains"}); });
  const std::string saidScript =
      appevents::Said(program.framed.folder, [&] { scripted = script.RunQuery(mbedittest::kLabel, u"\"Blue\""); });
  // True means that the search ran, not that it found something.
  EXPECT_TRUE(missed);
  EXPECT_EQ(saidMissed, "MessageBox []: Nothing found -> 1\n");
  EXPECT_TRUE(scripted);
  EXPECT_EQ(saidScript, "");
  EXPECT_FALSE(task.CanUndo());
}

}  // namespace

namespace {

// The text of the file's first stored value of the tag; "" when it has none.
std::string MetabaseEditText(VXMetabase& store, UINT file, UINT tag) {
  store.ValueCacheRemove(file);
  VXMetabase::CTagValues values(&store);
  VXLangString text;
  // A file that cannot be read and a file without the tag both give "", so an expected "" does not
  // tell the two apart.
  if (!store.GetFileValues(file, values, nullptr, nullptr, false) || !values.GetStr(tag, text, false)) return "";
  return plat::ToUtf8(std::u16string(text.Value().GetString()));
}

// Every stored text of the tag, sorted.
std::vector<std::string> MetabaseEditTexts(VXMetabase& store, UINT file, UINT tag) {
  store.ValueCacheRemove(file);
  VXMetabase::CTagValues values(&store);
  std::vector<std::string> out;
  // A failed read gives a text that no case expects, so it cannot pass for a file without values.
  if (!store.GetFileValues(file, values, nullptr, nullptr, false)) return {"unreadable"};
  std::vector<VXMetabase::STagValue> list;
  values.GetValue(tag, list);
  for (const VXMetabase::STagValue& v : list) out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())));
  // Sorting makes the comparison independent of the stored order, so the expected lists must be
  // written in sorted order too.
  std::sort(out.begin(), out.end());
  return out;
}

// Twenty files or fewer are read from disk at once: the rating exiftool put
// into each file reaches the store and nothing is queued. One more goes to
// the update queue only: every file gets its entry and nothing is read.
TEST(TaskMetabaseEdit, ImportFilesReadsTwentyAtOnceAndQueuesMore) {
  if (!testsupport::InFreshProcess()) return;
  // One more than the limit, so dropping the last file later lands exactly on twenty.
  constexpr UINT kFiles = 21;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  // The queue's workers stay idle, so that what is queued stays queued.
  program.Engine().UpdateQueue().Enable(false);
  // Given a folder, exiftool writes every supported file in it, and -overwrite_original keeps it
  // from leaving backup copies beside them.
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-xmp:Rating=2",
                           program.db.Folder().Posix("files")});
  // Reading one file back proves that the ratings are really on disk; otherwise a missing rating
  // in the store would say nothing about the import.
  ASSERT_EQ(wbtest::WriteBackDatabase::Read(program.db.Posix(kFiles), "XMP-xmp:Rating"), "2");
  std::vector<UINT> all;
  for (UINT id = 1; id <= kFiles; ++id) all.push_back(id);
  {
    SCOPED_TRACE("21 files");
    CRKTaskMetabase task(false);
    ASSERT_TRUE(task.ImportFiles(all, 0));
    EXPECT_FALSE(task.CanUndo());
    for (UINT id = 1; id <= kFiles; ++id) {
      EXPECT_EQ(program.db.QueueEntries(id), std::vector<std::string>{"4 15"}) << id;
      EXPECT_EQ(MetabaseEditText(store, id, mbedittest::kRating), "") << id << " was not read at once";
    }
  }
  // The entries of the first part are deleted, so that an empty queue below speaks for the second
  // import alone.
  ASSERT_EQ(program.Engine().DB().Execute(u"DELETE FROM updqueue"), 0);
  {
    SCOPED_TRACE("20 files");
    all.pop_back();
    CRKTaskMetabase task(false);
    ASSERT_TRUE(task.ImportFiles(all, 0));
    for (UINT id = 1; id <= kFiles; ++id) {
      EXPECT_TRUE(program.db.QueueEntries(id).empty()) << id;
      // File 21 was not handed to the second import and serves as the control: its rating is on
      // disk, yet the store must still have none.
      EXPECT_EQ(MetabaseEditText(store, id, mbedittest::kRating), id < kFiles ? "2" : "") << id;
    }
  }
}

// The location's coordinates and five place texts reach every file; Undo
// gives back each file's values and the pending state it had (file 1
// pending, the others not; files 3 and 4 had no values at all). File 4, a
// version of file 1, takes the location with option 71 on only, and its
// undo too.
TEST(TaskMetabaseEdit, SetLocationReachesEveryFileAndUndoGivesBackValuesAndPendingState) {
  if (!testsupport::InFreshProcess()) return;
  constexpr UINT kFiles = 4;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  program.db.Versions(0, {u"EXIF"}, 1, {4});
  CRKGeoLocation location;
  location.Data.latitude = 48.5;
  location.Data.longitude = 11.25;
  location.Data.altitude = 520;
  location.Data.flags = CRKGeoLocation::eFlagAltitude;
  location.Data.countryCode = u"DEU";
  location.Data.country = u"Deutschland";
  location.Data.state = u"Bayern";
  location.Data.city = u"Freising";
  location.Data.location = u"Marienplatz 7";
  const std::pair<UINT, const char*> texts[] = {{mbedittest::kCountryCode, "DEU"},
                                                {mbedittest::kCountry, "Deutschland"},
                                                {mbedittest::kState, "Bayern"},
                                                {mbedittest::kCity, "Freising"},
                                                {mbedittest::kLocation, "Marienplatz 7"}};
  const std::vector<UINT> files = {1, 2, 3};
  for (bool propagate : {false, true}) {
    SCOPED_TRACE(propagate ? "option 71 on" : "option 71 off");
    program.Engine().VXPGetProperty(71)->SetInt(propagate ? 1 : 0);
    MetabaseEditSeed(program);
    std::vector<std::vector<std::string>> before;
    for (UINT id = 1; id <= kFiles; ++id) before.push_back(Values(store, id));
    // The seed touches files 1 and 2 only. On the second pass this therefore also shows that the
    // first undo left nothing behind in files 3 and 4.
    ASSERT_TRUE(before[2].empty() && before[3].empty());
    ASSERT_EQ(mbedittest::Pending(program.Engine(), kFiles), std::vector<UINT>{1});

    CRKTaskMetabase task(false);
    ASSERT_TRUE(task.SetLocation(files, location, 0));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_EQ(task.UndoKind(), CRKTaskMetabase::eUndoLocation);
    // The ids stay in ascending order, because the same list is compared with the pending files
    // below.
    std::vector<UINT> reached = files;
    if (propagate) reached.push_back(4);
    for (UINT id : reached) {
      SCOPED_TRACE(id);
      VXMetabase::CTagValues::SGPSCoords coords;
      store.ValueCacheRemove(0);
      ASSERT_TRUE(store.GetGPSCoordinates(id, coords));
      EXPECT_DOUBLE_EQ(coords.latitude, 48.5);
      EXPECT_DOUBLE_EQ(coords.longitude, 11.25);
      for (const auto& [tag, text] : texts) EXPECT_EQ(MetabaseEditText(store, id, tag), text) << tag;
    }
    if (!propagate) EXPECT_TRUE(Values(store, 4).empty());
    EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), reached);

    ASSERT_TRUE(task.Undo());
    for (UINT id = 1; id <= kFiles; ++id) EXPECT_EQ(Values(store, id), before[id - 1]) << id;
    EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), std::vector<UINT>{1});
  }
}

// Files 1..3 with hierarchical keywords and a flat keyword the hierarchy
// does not imply, none pending.
void MetabaseEditKeywordSeed(mbedittest::Program& program) {
  // File 2 has two paths where the others have one, so its expected keywords are a merge of both.
  // "Old" is in neither path and shows whether the flat list is replaced or added to.
  VXMetabase& store = program.Store();
  for (UINT id : {1u, 2u, 3u}) {
    VXMetabase::CTagValues values(&store);
    values.AddValue(Value(wbtest::kHierarchical, u"Places|Europe|Paris"), false, true);
    if (id == 2) values.AddValue(Value(wbtest::kHierarchical, u"Animals|Birds"), false, true);
    values.AddValue(Value(mbedittest::kSubject, u"Old"), false, true);
    values.MarkAllAsUpdated();
    ASSERT_TRUE(store.SetFileValues(id, values, VXMetabase::eSFVReplaceAll, 0));
  }
  const std::vector<UINT> all = {1, 2, 3};
  program.Engine().ResetFilePending(all, true);
  store.ResetFileFlags(all, false);
  store.ValueCacheRemove(0);
  ASSERT_TRUE(mbedittest::Pending(program.Engine(), 3).empty());
}

// The flat keywords follow the hierarchy as option 160 says, for every
// file, and each file becomes pending; with and without the progress dialog.
TEST(TaskMetabaseEdit, PropagateKeywordsPromotesByTheHierarchyModeAndStoresEveryFile) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  VXProperty* hierarchy = program.Engine().VXPGetProperty(160);
  ASSERT_NE(hierarchy, nullptr);
  using Texts = std::vector<std::string>;
  struct Case {
    const char* what;
    int mode;
    Texts file1, file2;  // the flat keywords after promotion
  };
  // Traced for "Places|Europe|Paris": the last level gives "Paris", every level gives all three
  // words, the whole path gives the string with its bars. "Old" is in none of the lists, so
  // promotion replaces the flat keywords and does not extend them.
  const Case cases[] = {
      {"the last level", VXMetabase::eKWHLastLevel, {"Paris"}, {"Birds", "Paris"}},
      {"every level", VXMetabase::eKWHAllLevels, {"Europe", "Paris", "Places"},
       {"Animals", "Birds", "Europe", "Paris", "Places"}},
      {"the whole path", VXMetabase::eKWHWhole, {"Places|Europe|Paris"}, {"Animals|Birds", "Places|Europe|Paris"}},
  };
  for (bool interactive : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (interactive ? ", with the progress dialog" : ""));
      MetabaseEditKeywordSeed(program);
      hierarchy->SetInt(c.mode);
      CRKTaskMetabase task(interactive);
      ASSERT_TRUE(task.PropagateKeywords({1, 2, 3}, nullptr));
      EXPECT_FALSE(task.CanUndo());
      for (UINT id : {1u, 2u, 3u}) {
        const Texts& expected = id == 2 ? c.file2 : c.file1;
        EXPECT_EQ(MetabaseEditTexts(store, id, mbedittest::kSubject), expected) << id;
        // The IPTC keywords must receive the same list as the subject, though the seed stores none
        // there.
        EXPECT_EQ(MetabaseEditTexts(store, id, wbtest::kIPTCKeywords), expected) << id;
      }
      EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), (std::vector<UINT>{1, 2, 3}));
    }
  }
  {
    SCOPED_TRACE("no hierarchy mode");
    MetabaseEditKeywordSeed(program);
    // With no mode the call still answers true, but it must leave the flat keywords alone, so
    // "Old" stays.
    hierarchy->SetInt(VXMetabase::eKWHNone);
    CRKTaskMetabase task(false);
    ASSERT_TRUE(task.PropagateKeywords({1, 2, 3}, nullptr));
    for (UINT id : {1u, 2u, 3u}) EXPECT_EQ(MetabaseEditTexts(store, id, mbedittest::kSubject), Texts{"Old"}) << id;
  }
}

// A store that fails for file 2: file 1's promotion is rolled back with it
// and the operation answers false.
TEST(TaskMetabaseEdit, PropagateKeywordsRollsBackWhenAStoreFailsInTheMiddle) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  MetabaseEditKeywordSeed(program);
  program.Engine().VXPGetProperty(160)->SetInt(VXMetabase::eKWHLastLevel);
  // One snapshot serves both passes: if the first rolls back fully, the second starts from the
  // same values without a new seed.
  std::vector<std::vector<std::string>> before;
  for (UINT id : {1u, 2u, 3u}) before.push_back(Values(store, id));
  ASSERT_EQ(program.Engine().DB().Execute(u"CREATE TRIGGER promote_fails BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 "
                                          u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "with the progress dialog" : "without a dialog");
    CRKTaskMetabase task(interactive);
    EXPECT_FALSE(task.PropagateKeywords({1, 2, 3}, nullptr));
    for (UINT id : {1u, 2u, 3u}) EXPECT_EQ(Values(store, id), before[id - 1]) << id;
    // The store's in-memory set of pending files keeps its marks after a
    // rollback by design (a superset); the tables and records are the truth.
    for (UINT id : {1u, 2u, 3u}) {
      // Both places that hold the stored pending state are checked, the rows and the bits of the
      // file record, since a rollback has to clear the marks along with the values.
      EXPECT_EQ(program.db.PendingRows(id), 0) << id;
      EXPECT_EQ(taskstest::PendingBits(program.Engine(), id), 0u) << id;
    }
  }
  ASSERT_EQ(program.Engine().DB().Execute(u"DROP TRIGGER promote_fails"), 0);
}

}  // namespace
