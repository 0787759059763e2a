// The string table and the string lookups: the table itself (replacing,
// exact ids, the missing-string marker), the loader's element form (the
// language rule per string, a later str replacing an earlier one, the two
// faults that end a group but not the load of the other groups, escapes and
// constants), the side file that wins over the main file's section, and the
// manager's GetString, HasString and TranslateString with the usage history
// of translator mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"

namespace {

// Covers the table without a loader: adding an id twice keeps the later text, and a lookup that
// fails answers with a marker that quotes the id.
TEST(RMStringTable, LaterTextsReplaceAndUnknownIdsGiveTheMarker) {
  VXRMStringTable table;
  // Name() gives access to the stored name itself. It is set here so that the end of the test can
  // show that Clear removes the strings but not the name.
  table.Name() = u"main";
  table.Add(u"VXR_A", u"first");
  table.Add(u"VXR_A", u"second");
  // An empty text is a real entry: Exists is true and Get returns the empty text, not the marker.
  table.Add(u"VXR_EMPTY", u"");
  table.Add(u"VXR_B", u"b");
  EXPECT_EQ(table.Get(u"VXR_A"), CString(u"second"));
  EXPECT_EQ(table[u"VXR_B"], CString(u"b"));
  EXPECT_TRUE(table.Exists(u"VXR_EMPTY"));
  EXPECT_TRUE(table.Get(u"VXR_EMPTY").IsEmpty());
  // Each row is looked up in three ways: Exists, Get and the index operator. A null id is allowed
  // and behaves like an empty one.
  struct Case {
    const char16_t* id;
    const char16_t* text;
  };
  // Ids compare exactly: no case folding, no trimming.
  const Case misses[] = {{u"vxr_a", u"#RM.STR.MISSING: 'vxr_a'"},
                         {u"VXR_A ", u"#RM.STR.MISSING: 'VXR_A '"},
                         {u"", u"#RM.STR.MISSING: ''"},
                         {nullptr, u"#RM.STR.MISSING: ''"}};
  for (const Case& c : misses) {
    // The null row needs its own label, so that the conversion is never called with a null
    // pointer.
    EXPECT_FALSE(table.Exists(c.id)) << (c.id ? resourcetest::Utf8(c.id) : "null");
    EXPECT_EQ(table.Get(c.id), CString(c.text));
    EXPECT_EQ(table[c.id], CString(c.text));
  }
  // Ordered by code units: upper case before lower case, "B" before "a".
  std::vector<CString> keys;
  // This also shows that the failed lookups added nothing. Indexing a std::map would insert the
  // missing key, but here only the three added ids are present.
  for (const auto& [id, text] : table.GetStringMap()) keys.push_back(id);
  EXPECT_EQ(keys, (std::vector<CString>{u"VXR_A", u"VXR_B", u"VXR_EMPTY"}));
  table.Clear();
  EXPECT_TRUE(table.GetStringMap().empty());
  EXPECT_EQ(table.Name(), CString(u"main"));
}

// The strings a load of the file gives for the language.
struct StringLoad {
  // Carries the outcome of one load out of LoadStrings; strings is filled from the table after a
  // failed load too.
  bool loaded = false;
  CString error;
  VXRMStringTable::StringMap strings;
};

// Runs one load with its own folder, loader and tables, so no state passes between calls. The
// language is set before the run because texts are chosen during loading. The results are gathered
// in out, as the other objects end with the function.
StringLoad LoadStrings(const testsupport::ResourceFile& file, const char16_t* language) {
  testsupport::TestFolder folder;
  VXRMLoader loader(nullptr);
  loader.SetLanguage(language);
  resourcetest::LoaderRun run;
  StringLoad out;
  out.loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
  out.error = run.error;
  out.strings = run.strings.GetStringMap();
  return out;
}

// Each str picks one s: the wanted language, then its neutral part, then the file's default
// language, then x-default. For "fr", VXR_DE falls back to the German text, while VXR_BOTH has
// neither French nor German and ends at x-default, "Any".
TEST(RMStringTable, EachStringTakesItsTextByTheLanguageRule) {
  // German is the file's default language, so the fallback before "x-default".
  auto file = resourcetest::SmallResourceFile(
      {{"const_table", "<const name=\"app\">Orvida</const>"},
       {"string_table",
        "<string_group><str resid=\"VXR_BOTH\"><s xml:lang=\"en-us\">English</s><s xml:lang=\"x-default\">Any</s></str>"
        "<str resid=\"VXR_DE\"><s xml:lang=\"de\">Deutsch</s><s xml:lang=\"en-us\">English</s></str>"
        "<str resid=\"VXR_[[app]]_X\" notrans=\"1\"><s xml:lang=\"x-default\">[[app]]\\nline\\r\\nend</s></str>"
        "</string_group><!-- a comment --><str resid=\"VXR_LOOSE\"><s xml:lang=\"x-default\">not read</s></str>"}});
  struct Case {
    // The columns both and german are the texts expected for VXR_BOTH and VXR_DE.
    const char16_t* language;
    const char16_t* both;
    const char16_t* german;
  };
  // The true marks German as the default language. This must be set before the loop, since
  // LoadStrings writes the file out each time.
  file.languages = {{"en-us", "English", false, {}}, {"de", "Deutsch", true, {}}};
  const Case cases[] = {
      {u"fr", u"Any", u"Deutsch"},  // the fallback language, else x-default
      {u"en-us", u"English", u"English"},
      {u"de-ch", u"Any", u"Deutsch"},  // the neutral part
  };
  for (const Case& c : cases) {
    const StringLoad load = LoadStrings(file, c.language);
    ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
    // The three are VXR_BOTH, VXR_DE and VXR_Orvida_X. VXR_LOOSE stands outside a string_group and
    // is skipped without an error, as is the XML comment before it.
    EXPECT_EQ(load.strings.size(), 3u) << resourcetest::Utf8(c.language);
    EXPECT_EQ(load.strings.at(u"VXR_BOTH"), CString(c.both)) << resourcetest::Utf8(c.language);
    EXPECT_EQ(load.strings.at(u"VXR_DE"), CString(c.german)) << resourcetest::Utf8(c.language);
    // The id is expanded without escapes, the text fully.
    EXPECT_EQ(load.strings.at(u"VXR_Orvida_X"), CString(u"Orvida\nline\r\nend"));
  }
}

// A repeated id is no fault, even across groups: the texts are stored in document order, so the
// last one stays.
TEST(RMStringTable, ALaterStrWithTheSameIdReplacesTheEarlier) {
  const auto file = resourcetest::SmallResourceFile(
      {{"string_table",
        "<string_group><str resid=\"VXR_A\"><s xml:lang=\"x-default\">one</s></str></string_group>"
        "<string_group><str resid=\"VXR_A\"><s xml:lang=\"x-default\">two</s></str></string_group>"}});
  const StringLoad load = LoadStrings(file, u"en-us");
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  EXPECT_EQ(load.strings.at(u"VXR_A"), CString(u"two"));
}

// Three ranges of damage are told apart. VXR_FIRST comes before the fault and is kept, VXR_LOST
// comes after it in the same group and is lost, and VXR_OK in the next group is still read. After
// that the load as a whole fails.
TEST(RMStringTable, AFaultyEntryEndsItsGroupAndFailsTheLoadAfterTheOtherGroups) {
  // This is the only string of the second group, so its presence proves that the loader went on
  // after the faulty group.
  const std::string good = "<str resid=\"VXR_OK\"><s xml:lang=\"x-default\">ok</s></str>";
  // The faulty text is spliced between two good entries of the first group; error is compared in
  // full.
  struct Case {
    const char* what;
    std::string faulty;
    const char* error;
  };
  // The second row offers only a French text while no language is set on the loader, and there is
  // no x-default to fall back on. Its message can name the id, which the first row does not have.
  const Case cases[] = {
      {"no resid", "<str><s xml:lang=\"x-default\">a</s></str>", "Missing resid for string_table entry"},
      {"no s for the language", "<str resid=\"VXR_BAD\"><s xml:lang=\"fr\">a</s></str>",
       "Missing s node for string_table entry VXR_BAD"},
  };
  for (const Case& c : cases) {
    const auto file = resourcetest::SmallResourceFile(
        {{"string_table", "<string_group><str resid=\"VXR_FIRST\"><s xml:lang=\"x-default\">1</s></str>" + c.faulty +
                              "<str resid=\"VXR_LOST\"><s xml:lang=\"x-default\">lost</s></str></string_group>"
                              "<string_group>" +
                              good + "</string_group>"},
         {"object_properties_table",
          "<property_group><property resid=\"op\"><name xml:lang=\"x-default\">n</name>"
          "</property></property_group>"}});
    testsupport::TestFolder folder;
    VXRMLoader loader(nullptr);
    resourcetest::LoaderRun run;
    EXPECT_FALSE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << c.what;
    EXPECT_EQ(resourcetest::Utf8(run.error), c.error) << c.what;
    EXPECT_TRUE(run.strings.Exists(u"VXR_FIRST")) << c.what;
    EXPECT_FALSE(run.strings.Exists(u"VXR_LOST")) << c.what;
    EXPECT_TRUE(run.strings.Exists(u"VXR_OK")) << c.what;
    // The load stops at the string table: the later tables stay empty.
    EXPECT_FALSE(run.objectProperties.Exists(u"op")) << c.what;
  }
}

// The side file replaces the section of the main file as a whole. The main file is the same in
// every case and holds VXR_MAIN, so that id may turn up only when there is no side file.
TEST(RMStringTable, TheSideFileWinsOverTheMainFilesSection) {
  const auto main = resourcetest::SmallResourceFile(
      {{"string_table",
        "<string_group><str resid=\"VXR_MAIN\"><s xml:lang=\"x-default\">main</s></str></string_group>"}});
  struct Case {
    const char* what;
    std::string side;  // empty: no side file
    bool loaded;
    // The complete set expected, not a selection, because the number of loaded strings is compared
    // as well. An empty list therefore means that VXR_MAIN must be absent too.
    std::vector<std::pair<const char16_t*, const char16_t*>> strings;
    // Only the start is given, because the message of a parse error goes on with a position.
    const char* errorStart;
  };
  // A side file that exists but has no string_table still loads, with no strings: the main file's
  // section is not used as a fallback. The text "Seite" shows that the language rule applies to
  // the side file too. A side file that cannot be parsed, or has a faulty entry, fails the whole
  // load.
  const Case cases[] = {
      {"no side file", "", true, {{u"VXR_MAIN", u"main"}}, ""},
      {"a side file",
       testsupport::SideResourceFile("string_table",
                                     "<string_group><str resid=\"VXR_SIDE\">"
                                     "<s xml:lang=\"de\">Seite</s><s xml:lang=\"x-default\">side</s>"
                                     "</str></string_group>")
           .Xml(),
       true,
       {{u"VXR_SIDE", u"Seite"}},
       ""},
      {"a side file without string_table", testsupport::SideResourceFile("message_table", "").Xml(), true, {}, ""},
      {"a side file that does not parse", "<ressource_file><string_table>", false, {}, "Error -1072896768 at line "},
      {"a faulty side file",
       testsupport::SideResourceFile("string_table", "<string_group><str/></string_group>").Xml(),
       false,
       {},
       "Missing resid for string_table entry"},
  };
  for (const Case& c : cases) {
    testsupport::TestFolder folder;
    // The side file lies in the same folder, and its name is that of the main file with "_str"
    // before the extension: orvida5res.xml goes with orvida5res_str.xml. It has to be there before
    // the load.
    if (!c.side.empty()) folder.Write("orvida5res_str.xml", c.side);
    VXRMLoader loader(nullptr);
    loader.SetLanguage(u"de");
    resourcetest::LoaderRun run;
    EXPECT_EQ(run.Load(loader, main.WriteTo(folder, "orvida5res.xml")), c.loaded) << c.what;
    const std::string error = resourcetest::Utf8(run.error);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". An empty errorStart matches every text.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(run.strings.GetStringMap().size(), c.strings.size()) << c.what;
    for (const auto& [id, text] : c.strings) EXPECT_EQ(run.strings.Get(id), CString(text)) << c.what;
  }
}

// The same checks run without and with a side file, because the string table must be logged at the
// same place and once only, whichever file it comes from.
TEST(RMStringTable, ALoadLogsTheStringTableOnceInTheOrderOfTheSections) {
  for (const bool withSideFile : {false, true}) {
    testsupport::TestFolder folder;
    if (withSideFile)
      folder.Write("res_str.xml", testsupport::SideResourceFile("string_table", "<string_group/>").Xml());
    // The manager is handed the address of this log, so the log is declared first and is destroyed
    // after the manager.
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(folder.Win(u"res.log"), 10));
    VXResManager manager;
    manager.SetLogfile(&log);
    CString error;
    ASSERT_TRUE(manager.Load(testsupport::CompleteResourceFile(2, 3).WriteTo(folder, "res.xml").c_str(), error, false))
        << resourcetest::Utf8(error);
    const std::string logged = resourcetest::LogText(log, folder, "res.log");
    // Each search starts where the last line was found, so the lines must appear in this order.
    // Once a line is missing, at is npos and the searches after it fail as well.
    size_t at = 0;
    for (const char* line :
         {"Loading country_table", "Loading timezone_table", "Loading properties", "Loading icon_table",
          "Mapping command bitmaps", "Loading string_table", "Loading context_table", "Loading object_properties_table"}) {
      at = logged.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << " side file " << withSideFile;
    }
    // The second search begins one character after the first hit; finding nothing there means the
    // table was loaded once.
    const size_t first = logged.find("Loading string_table");
    EXPECT_EQ(logged.find("Loading string_table", first + 1), std::string::npos) << "side file " << withSideFile;
    // The side file has just an empty group, so the table is empty exactly when that file is in
    // use.
    EXPECT_EQ(manager.Strings().GetStringMap().empty(), withSideFile);
  }
}

// Two lookups are made before translator mode is switched on and must leave no trace. The calls
// after the switch show which of the manager's lookups write to the history.
TEST(RMStringTable, GetStringRecordsKnownAndUnknownIdsInTranslatorMode) {
  for (unsigned seed : {2u, 13u}) {
    testsupport::TestFolder folder;
    testsupport::ResourceFileContents contents;
    const std::u16string path = testsupport::CompleteResourceFile(3, seed, &contents).WriteTo(folder, "res.xml");
    resourcetest::HistoryManager manager;
    manager.SetLanguage(u"fr-fr");
    CString error;
    ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
    // The generator reports its ids through contents; the text it gives this one is the id
    // followed by the language.
    const CString known(contents.stringIDs[1].c_str());
    EXPECT_EQ(manager.GetString(known), known + u" (fr-fr)");
    // Constants are expanded in the string's text.
    EXPECT_EQ(manager.GetString(u"VXR_IDS_TITLE"),
              CString(("Orvida " + contents.constants[1].second + " (fr-fr)").c_str()));
    EXPECT_TRUE(manager.History(VXResManager::SHistItem::eString).empty()) << "translator mode is off";
    // Everything checked in the history happens after this line.
    manager.SetTranslatorMode(true);
    // Ids compare with case, so the lower-case form of a known id serves as an unknown one.
    CString lower(known);
    lower.MakeLower();
    EXPECT_EQ(manager.GetString(lower), CString(u"#RM.STR.MISSING: '") + lower + u"'");
    EXPECT_EQ(manager.GetString(known), known + u" (fr-fr)");
    EXPECT_TRUE(manager.HasString(known));
    EXPECT_FALSE(manager.HasString(lower));
    // A plain text comes back as it is; an id gives its string.
    EXPECT_EQ(manager.TranslateString(u"Plain words"), CString(u"Plain words"));
    EXPECT_EQ(manager.TranslateString(known), known + u" (fr-fr)");
    // Only GetString records, the unknown id too, in the order of the lookups.
    const auto history = manager.History(VXResManager::SHistItem::eString);
    // Six lookups follow the switch: two each through GetString, HasString and TranslateString.
    // Only the two GetString calls are recorded, which makes two.
    ASSERT_EQ(history.size(), 2u) << seed;
    EXPECT_EQ(history[0].strText, lower);
    EXPECT_EQ(history[1].strText, known);
    // A string is looked up by its text id, so the numeric id in the record stays 0.
    EXPECT_EQ(history[1].nID, 0);
    EXPECT_EQ(history[1].eType, VXResManager::SHistItem::eString);
  }
}

// A manager can be asked for strings at any stage: before the first load it answers with the
// marker, after a second load it knows only the strings of that file, and after Clear it has none.
TEST(RMStringTable, ANewManagerGivesTheMarkerAndEachLoadReplacesTheStrings) {
  VXResManager manager;
  EXPECT_EQ(manager.GetString(u"VXR_IDSCORE_BOOLTRUE"), CString(u"#RM.STR.MISSING: 'VXR_IDSCORE_BOOLTRUE'"));
  testsupport::TestFolder folder;
  std::vector<std::string> first, second;
  CString error;
  ASSERT_TRUE(manager.Load(testsupport::StringResourceFile(50, 4, 2, 1, &first).WriteTo(folder, "a.xml").c_str(), error,
                           false));
  ASSERT_TRUE(manager.Load(testsupport::StringResourceFile(20, 1, 2, 2, &second).WriteTo(folder, "b.xml").c_str(),
                           error, false));
  // The files hold 50 and 20 strings; a count of 20 shows that nothing of the first load is left
  // over.
  EXPECT_EQ(manager.Strings().GetStringMap().size(), 20u);
  for (const std::string& id : second)
    EXPECT_EQ(manager.GetString(CString(id.c_str())), CString((id + " (en-us)").c_str()));
  // Clear has to make even an id from the latest load unknown again.
  manager.Clear();
  EXPECT_FALSE(manager.HasString(CString(second[0].c_str())));
}

}  // namespace
