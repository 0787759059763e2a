// The metadata task over JPEGs, a catalogue the test writes and the real
// tool: UpdateFileValues then a change then Undo gives back every value and
// the write-back state (text, list, number and GPS tags, option 71 off and
// on); SetGPSData by its option bits and its undo; the country's
// three-letter code from the resource file's table; the export's sorted CR
// LF lines; and a store that fails in the middle of Undo, which rolls back
// and leaves the undo stack empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MetabaseEditTestSupport.h"
#include "engine/places/RKGeoLocation.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {

using mbedittest::Value;
using mbedittest::Values;

// Files 1 and 2 with a value of every kind; file 1 pending write-back,
// file 2 not.
void MetabaseEditSeed(mbedittest::Program& program) {
  VXMetabase& store = program.Store();
  for (UINT id : {1u, 2u}) {
    VXMetabase::CTagValues values(&store);
    values.AddValue(Value(mbedittest::kDescription, id == 1 ? u"Harbour at dawn" : u"Old town"), false, false);
    values.AddValue(Value(mbedittest::kSubject, u"Sea"), false, true);
    values.AddValue(Value(mbedittest::kSubject, u"Boats"), false, true);
    values.AddValue(Value(mbedittest::kRating, u"3", u"3"), false, false);
    values.AddValue(Value(mbedittest::kLatitude, u"53.5", u"53.5"), false, false);
    values.AddValue(Value(mbedittest::kLongitude, u"9.9", u"9.9"), false, false);
    values.MarkAllAsUpdated();
    ASSERT_TRUE(store.SetFileValues(id, values, VXMetabase::eSFVReplaceAll, 0));
  }
  const std::vector<UINT> both = {1, 2};
  program.Engine().ResetFilePending(both, true);
  store.ResetFileFlags(both, false);
  program.Engine().SetFilePending(1u, true);
  store.ValueCacheRemove(0);
  ASSERT_EQ(mbedittest::Pending(program.Engine(), 3), std::vector<UINT>{1});
}

TEST(TaskMetabaseEdit, UndoAfterUpdateFileValuesGivesBackEveryTagAndThePendingState) {
  if (!testsupport::InFreshProcess()) return;
  mbedittest::Program program(3);
  ASSERT_TRUE(program.ready);
  VXMetabase& store = program.Store();
  struct Case {
    const char* what;
    UINT tag;
    std::vector<const char16_t*> texts;  // empty: the tag is removed
  };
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
      MetabaseEditSeed(program);
      const std::vector<std::string> before1 = Values(store, 1), before2 = Values(store, 2);
      CRKTaskMetabase task(false);
      ASSERT_TRUE(task.UpdateFileValues(std::vector<UINT>{1, 2}));
      EXPECT_TRUE(task.CanUndo());
      EXPECT_EQ(task.UndoKind(), CRKTaskMetabase::eUndoValues);
      // What the metadata panel does after recording: the edited tag stored.
      for (UINT id : {1u, 2u}) {
        VXMetabase::CTagValues edit(&store);
        std::vector<VXMetabase::STagValue> list;
        for (const char16_t* text : c.texts) list.push_back(Value(c.tag, text, text));
        if (list.empty())
          edit.SetWriteFlag(c.tag, 1, nullptr);
        else
          edit.SetValue(c.tag, list, VXMetabase::eValueUpdate, false, false);
        ASSERT_TRUE(store.SetFileValues(id, edit, VXMetabase::eSFVPending, 0));
      }
      ASSERT_NE(Values(store, 1), before1) << "the edit reached the store";
      EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), (std::vector<UINT>{1, 2}));
      ASSERT_TRUE(task.Undo());
      EXPECT_EQ(Values(store, 1), before1);
      EXPECT_EQ(Values(store, 2), before2);
      EXPECT_EQ(mbedittest::Pending(program.Engine(), 3), std::vector<UINT>{1}) << "file 2 was not pending before";
    }
  }
}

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
    const char* countryCode;  // null: no place texts written
    const char* city;
  };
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
      VXMetabase::CTagValues place(&store);
      place.AddValue(Value(mbedittest::kCity, u"Old place"), false, false);
      place.MarkAllAsUpdated();
      ASSERT_TRUE(store.SetFileValues(1, place, 0, 0));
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
    store.ValueCacheRemove(0);
    ASSERT_TRUE(store.GetGPSCoordinates(1, coords));
    if (c.coordinates) {
      EXPECT_DOUBLE_EQ(coords.latitude, 48.5);
      EXPECT_DOUBLE_EQ(coords.longitude, 11.25);
    } else {
      EXPECT_DOUBLE_EQ(coords.latitude, 53.5);
    }
    EXPECT_EQ((coords.flags & coords.eAltitude) != 0, c.altitude);
    if (c.altitude) EXPECT_DOUBLE_EQ(coords.altitude, 520);
    VXMetabase::CTagValues after(&store);
    ASSERT_TRUE(store.GetFileValues(1, after, nullptr, nullptr, false));
    VXLangString text;
    if (c.countryCode) {
      ASSERT_TRUE(after.GetStr(mbedittest::kCountryCode, text, false));
      EXPECT_EQ(plat::ToUtf8(std::u16string(text.Value().GetString())), c.countryCode);
      ASSERT_TRUE(after.GetStr(mbedittest::kLocation, text, false));
      EXPECT_EQ(text.Value(), CString(u"Marienplatz 7"));
    } else {
      EXPECT_FALSE(after.HasTag(mbedittest::kCountryCode));
    }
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
  EXPECT_FALSE(task.CanUndo());
  const std::string out = plat::ToUtf8(std::u16string(text.GetString()));
  // Each line "name<TAB>value", CR LF only, the lines by name.
  std::vector<std::string> names, lines;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << out;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    if (line.find('\t') != std::string::npos) names.push_back(line.substr(0, line.find('\t')));
  }
  ASSERT_EQ(names.size(), 3u) << "the empty city is left out:\n" << out;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << out;
  EXPECT_NE(out.find("\tone\r\ntwo\r\nthree\r\n"), std::string::npos) << "a bare line feed and a CR LF both give one CR LF";
  EXPECT_EQ(out.find("\r\r"), std::string::npos);
  EXPECT_NE(out.find("\tRed\r\n"), std::string::npos);
  EXPECT_NE(out.find("\tSea" + plat::ToUtf8(std::u16string(store.SepChar().GetString())) + "Boats\r\n"),
            std::string::npos);

  const std::string path = program.framed.folder.Posix("export.txt");
  ASSERT_TRUE(task.ExportToFile(1, CString(program.framed.folder.Win(u"export.txt").c_str())));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + out);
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
  const std::vector<std::string> edited1 = Values(store, 1), edited2 = Values(store, 2);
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

TEST(TaskMetabaseEdit, SearchTextsQuoteKeywordsWithSpacesAndCaptionsLoseTheirQuotes) {
  struct Case {
    std::vector<CString> keywords;
    const char16_t* text;
    ULONG flags;
  };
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
  EXPECT_EQ(CRKTaskMetabase::QueryCaptionText(u"\"say \"\"hi\"\" now\""), CString(u"say \"hi\" now"));
  EXPECT_EQ(CRKTaskMetabase::QueryCaptionText(u"plain"), CString(u"plain"));
}

// The searches run at once: a keyword no file has says so, and a script's
// search says nothing.
TEST(TaskMetabaseEdit, AKeywordSearchRunsAndTellsWhenNothingMatches) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  mbedittest::Program program(2);
  ASSERT_TRUE(program.ready);
  CRKTaskMetabase task(true), script(false);
  bool missed = false, scripted = false;
  const std::string saidMissed =
      appevents::Said(program.framed.folder, [&] { missed = task.RunKeywordQuery({u"Mountains"}); });
  const std::string saidScript =
      appevents::Said(program.framed.folder, [&] { scripted = script.RunQuery(mbedittest::kLabel, u"\"Blue\""); });
  EXPECT_TRUE(missed);
  EXPECT_EQ(saidMissed, "MessageBox []: Nothing found -> 1\n");
  EXPECT_TRUE(scripted);
  EXPECT_EQ(saidScript, "");
  EXPECT_FALSE(task.CanUndo());
}

}  // namespace
