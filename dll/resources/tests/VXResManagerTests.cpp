// The resource manager object: a new manager, Load on generated files (the
// command ids, default language, loaded file and context ids it keeps), the
// broken variants that fail Load with their message and leave the kept
// state alone, the log of a load, LoadLanguages, and the usage history that
// translator mode records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

std::string ManagerUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

// A manager whose lookups a test makes: AddHist is for the table lookups.
class HistoryProbeManager : public VXResManager {
 public:
  using VXResManager::AddHist;
  // Returns a copy of one kind's list, oldest entry first, so a test can keep it and compare after
  // further lookups.
  std::vector<SHistItem> History(SHistItem::EType eType) const {
    std::vector<SHistItem> entries;
    GetHistory(eType, entries);
    return entries;
  }
};

using Hist = VXResManager::SHistItem;

TEST(ResManager, ANewManagerIsEmptyInEnglish) {
  HistoryProbeManager manager;
  EXPECT_EQ(manager.GetLanguage(), CString(u"en-us"));
  EXPECT_EQ(manager.LogFile(), nullptr);
  EXPECT_FALSE(manager.GetTranslatorMode());
  EXPECT_TRUE(manager.LoadedFile().IsEmpty());
  EXPECT_TRUE(manager.DefaultLanguage().IsEmpty());
  EXPECT_TRUE(manager.SupportedLanguages().empty());
  EXPECT_TRUE(manager.Commands().empty());
  EXPECT_TRUE(manager.Menus().empty());
  EXPECT_TRUE(manager.Dialogs().empty());
  EXPECT_TRUE(manager.Strings().GetStringMap().empty());
  // An unknown id gives 0 and an unknown number gives an empty text, so 0 cannot serve as a real
  // context id in a lookup.
  EXPECT_EQ(manager.GetContextID(u"HIDD_ABOUT"), 0);
  EXPECT_TRUE(manager.GetContextStringID(1).IsEmpty());
  // Walks the numeric values from eDialog to eBitmap, so it relies on the kinds being numbered
  // without gaps between these two.
  for (int kind = Hist::eDialog; kind <= static_cast<int>(Hist::eBitmap); ++kind)
    EXPECT_TRUE(manager.History(static_cast<Hist::EType>(kind)).empty()) << kind;
}

TEST(ResManager, LoadKeepsCommandIdsDefaultLanguageAndContextIds) {
  for (unsigned seed : {3u, 11u}) {
    testsupport::TestFolder folder;
    testsupport::ResourceFileContents contents;
    const std::u16string path =
        testsupport::CompleteResourceFile(3, seed, &contents).WriteTo(folder, "orvida5res.xml");
    VXResManager manager;
    // The old text is there to show that a successful load empties the error and does not merely
    // leave it alone.
    CString error(u"old");
    ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << ManagerUtf8(error);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(manager.LoadedFile(), CString(path.c_str()));
    EXPECT_EQ(manager.DefaultLanguage(), CString(u"en-us"));
    ASSERT_EQ(manager.SupportedLanguages().size(), 3u);
    // The list is sorted by name and not by the order of the file or by the default mark:
    // "Deutsch" stands first although "en-us" is the default.
    EXPECT_EQ(manager.SupportedLanguages()[0].strName, CString(u"Deutsch"));
    EXPECT_EQ(manager.CommandIDs().MapStrID(u"ID_FILE_OPEN", nullptr), contents.globalIDs[0].second) << seed;
    // The two generated commands are numbered upwards from 32000 in the order of the file, and the
    // lookup by number returns their string ids.
    EXPECT_EQ(manager.CommandIDs().MapNumID(32000), CString(contents.commandIDs[0].c_str())) << seed;
    EXPECT_EQ(manager.CommandIDs().MapNumID(32001), CString(contents.commandIDs[1].c_str())) << seed;
    // The mapping has to work in both directions: from the id to the number and from the number
    // back to the same id.
    for (const auto& [id, number] : contents.contextIDs) {
      EXPECT_EQ(manager.GetContextID(id.c_str()), number) << seed << " " << id;
      EXPECT_EQ(manager.GetContextStringID(static_cast<ULONG>(number)), CString(id.c_str())) << seed;
    }
    EXPECT_EQ(manager.GetContextID(u"HIDD_NONE"), 0);
    EXPECT_EQ(manager.ResourceProperties().at(u"MAX SIZE"), CString(u"100"));
    EXPECT_EQ(manager.ResourceProperties().at(u"MODE"), CString(u"a\nb"));
    ASSERT_EQ(manager.ISOLanguages().size(), 3u);
    EXPECT_EQ(manager.ISOLanguages()[0].strName, CString(u"Deutsch (en-us)"));
  }
}

TEST(ResManager, ANewLanguageTakesEffectAtTheNextLoad) {
  testsupport::TestFolder folder;
  const std::u16string path = testsupport::CompleteResourceFile(2, 4).WriteTo(folder, "res.xml");
  VXResManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << ManagerUtf8(error);
  // The neutral language code takes its name in the loaded language.
  auto germanName = [&] { return manager.ISOLanguages().at(0).strName; };
  EXPECT_EQ(germanName(), CString(u"Deutsch (en-us)"));
  manager.SetLanguage(u"de-at");
  EXPECT_EQ(manager.GetLanguage(), CString(u"de-at"));
  // Setting the language changes the stored code and nothing else. Names taken in by the last load
  // keep their old language until the file is loaded again.
  EXPECT_EQ(germanName(), CString(u"Deutsch (en-us)"));
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << ManagerUtf8(error);
  // The file has "de" but not "de-at", so the load falls back to "de", and the name shows the
  // language really used, not the one asked for.
  EXPECT_EQ(germanName(), CString(u"Deutsch (de)"));
}

TEST(ResManager, DefaultLanguageIsTheLastMarkedOrXDefault) {
  struct Case {
    const char* what;
    std::vector<testsupport::ResourceLanguage> languages;
    const char16_t* expected;
  };
  // In the case with two marks "pl" comes first in the file, but sorting by name puts "Deutsch"
  // before "Polski", so "pl" is the last marked one and wins. Without a mark the neutral
  // "x-default" is taken.
  const Case cases[] = {
      {"none marked", {{"en-us", "English", false, {}}, {"de", "Deutsch", false, {}}}, u"x-default"},
      // The later one in the list sorted by name.
      {"two marked", {{"pl", "Polski", true, {}}, {"de", "Deutsch", true, {}}}, u"pl"},
      {"one marked", {{"en-us", "English", false, {}}, {"de", "Deutsch", true, {}}}, u"de"},
  };
  for (const Case& c : cases) {
    testsupport::TestFolder folder;
    testsupport::ResourceFile file;
    // The languages are the one thing set, so this also shows that a resource file without tables
    // loads.
    file.languages = c.languages;
    VXResManager manager;
    CString error;
    ASSERT_TRUE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << c.what;
    EXPECT_EQ(manager.DefaultLanguage(), CString(c.expected)) << c.what;
  }
}

TEST(ResManager, BrokenFilesFailWithTheirMessageAndLeaveTheKeptStateAlone) {
  std::vector<testsupport::BrokenResourceFile> variants = testsupport::BrokenResourceFiles(5);
  for (auto& broken : testsupport::BrokenTableResourceFiles(5)) variants.push_back(broken);
  for (const auto& broken : variants) {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    // A good load comes first, since there must be a kept state before a failed load can be shown
    // to leave it alone.
    ASSERT_TRUE(manager.Load(testsupport::CompleteResourceFile(2, 5).WriteTo(folder, "good.xml").c_str(), error, false));
    // Both tables are copied, not referenced. A reference would follow the manager's own change
    // and the comparison would compare a table with itself.
    const VXRMIDMap commandIDs = manager.CommandIDs();
    const std::map<LONG, CString> helpTexts = manager.HelpTexts();
    ASSERT_FALSE(helpTexts.empty());
    // Switching to German before the failing load makes help texts taken over by mistake differ
    // from the kept English ones.
    manager.SetLanguage(u"de");
    const std::u16string path = broken.file.WriteTo(folder, "broken.xml");
    EXPECT_FALSE(manager.Load(path.c_str(), error, false)) << broken.what;
    EXPECT_EQ(ManagerUtf8(error), broken.error) << broken.what;
    // The loaded file is the exception to the kept state: it names the file tried last, even
    // though that load failed.
    EXPECT_EQ(manager.LoadedFile(), CString(path.c_str())) << broken.what;
    // Equal size together with the check of each old id below shows that the table neither lost,
    // gained nor renumbered an entry.
    EXPECT_EQ(manager.CommandIDs().Items().size(), commandIDs.Items().size()) << broken.what;
    for (const auto& [id, entry] : commandIDs.Items())
      EXPECT_EQ(manager.CommandIDs().MapStrID(id, nullptr), entry.nID) << broken.what;
    EXPECT_EQ(manager.DefaultLanguage(), CString(u"en-us")) << broken.what;
    EXPECT_EQ(manager.HelpTexts(), helpTexts) << broken.what;
  }
}

TEST(ResManager, AMissingFileGivesTheParserErrorAndIsStillTheLoadedFile) {
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  const std::u16string path = folder.Win(u"orvida5res.xml");
  EXPECT_FALSE(manager.Load(path.c_str(), error, false));
  EXPECT_EQ(ManagerUtf8(error), "Error -2146697210 at line 0: 'The system cannot locate the object specified.' in file " +
                                    plat::ToUtf8(path));
  EXPECT_EQ(manager.LoadedFile(), CString(path.c_str()));
  EXPECT_TRUE(manager.DefaultLanguage().IsEmpty());
}

std::string ManagerLogText(CTZLLogfile& log, const testsupport::TestFolder& folder, const std::string& name) {
  return resourcetest::LogText(log, folder, name);
}

TEST(ResManager, ALoadLogsItsSectionsAndItsFailure) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"res.log"), 10));
  VXResManager manager;
  manager.SetLogfile(&log);
  EXPECT_EQ(manager.LogFile(), &log);
  // The manager hands its log on to its locale object, so the log has to outlive both.
  EXPECT_EQ(manager.Locale().Log(), &log);
  CString error;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 9);
  // The load gets through the sections before this one and stops here, so the log shows how far it
  // came.
  file.Set("stock_id", "<rid resid=\"A\"/>");
  EXPECT_FALSE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false));
  const std::string logged = ManagerLogText(log, folder, "res.log");
  // The position carries over from one search to the next, so the lines must appear in this order.
  // Once a line is missing, the search starts at the end marker and the lines after it fail as
  // well.
  size_t at = 0;
  for (const char* line : {"Loading properties", "Loading supported_languages", "Loading id_map", "Loading stock_id",
                           "Missing value and no base_id set in <stock_id>"}) {
    at = logged.find(line, at);
    EXPECT_NE(at, std::string::npos) << line;
  }
  // The failing section ends the load, so the section after it is not begun.
  EXPECT_EQ(logged.find("Loading const_table"), std::string::npos);
}

TEST(ResManager, LoadLanguagesOfAFileThatDoesNotParseLogsNoError) {
  testsupport::TestFolder folder;
  folder.Write("broken.xml", "<ressource_file><supported_languages>");
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"res.log"), 10));
  VXResManager manager;
  manager.SetLogfile(&log);
  std::vector<SLangDef> languages;
  // A file that cannot be parsed still counts as success and gives a single default language,
  // "en", so a caller has something to offer. Load reports such a file as an error.
  EXPECT_TRUE(manager.LoadLanguages(folder.Win(u"broken.xml").c_str(), languages));
  ASSERT_EQ(languages.size(), 1u);
  EXPECT_EQ(languages[0].strCode, CString(u"en"));
  EXPECT_TRUE(languages[0].bDefault);
  EXPECT_FALSE(log.HadErrors()) << ManagerLogText(log, folder, "res.log");
}

TEST(ResManager, LoadLanguagesLeavesTheTablesAlone) {
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(testsupport::CompleteResourceFile(2, 1).WriteTo(folder, "a.xml").c_str(), error, false));
  std::vector<SLangDef> languages;
  // The second file has three languages and the manager's own list keeps its two: the result goes
  // into the caller's vector alone, and the loaded file remains a.xml.
  EXPECT_TRUE(manager.LoadLanguages(testsupport::CompleteResourceFile(3, 1).WriteTo(folder, "b.xml").c_str(), languages));
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(languages[0].strCode, CString(u"en-us"));
  EXPECT_EQ(manager.SupportedLanguages().size(), 2u);
  EXPECT_EQ(manager.LoadedFile(), CString(folder.Win(u"a.xml").c_str()));
  // The vector still holds three languages from the call before. One entry afterwards shows that
  // the call replaces the contents and does not append.
  EXPECT_TRUE(manager.LoadLanguages(folder.Win(u"missing.xml").c_str(), languages));
  ASSERT_EQ(languages.size(), 1u);
  EXPECT_EQ(languages[0].strName, CString(u"U.S. English"));
}

TEST(ResManager, HistoryMovesARepeatedLookupToTheEnd) {
  HistoryProbeManager manager;
  // Lookups made while translator mode is off are not recorded, so the lists below start empty.
  manager.AddHist(Hist::eString, 0, u"VXR_A");
  EXPECT_TRUE(manager.History(Hist::eString).empty()) << "translator mode is off";
  manager.SetTranslatorMode(true);
  // Three equal lookups leave one entry. With "VXR_B" and then "VXR_A" again, the first entry
  // moves behind "VXR_B", and "vxr_a" comes in as a third because the comparison respects case.
  for (int i = 0; i < 3; ++i) manager.AddHist(Hist::eString, 0, u"VXR_A");
  manager.AddHist(Hist::eString, 0, u"VXR_B");
  manager.AddHist(Hist::eString, 0, u"VXR_A");
  // A number-0 entry is found by its text, with case.
  manager.AddHist(Hist::eString, 0, u"vxr_a");
  auto strings = manager.History(Hist::eString);
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].strText, CString(u"VXR_B"));
  EXPECT_EQ(strings[1].strText, CString(u"VXR_A"));
  EXPECT_EQ(strings[2].strText, CString(u"vxr_a"));
  EXPECT_EQ(strings[2].nID, 0);
  // A number names its entry whatever the text; a null text is empty.
  manager.AddHist(Hist::eCommand, 32000, nullptr);
  manager.AddHist(Hist::eCommand, 32001, nullptr);
  // Number 32000 is already listed, so the new text does not make a second entry. The old one
  // moves behind 32001.
  manager.AddHist(Hist::eCommand, 32000, u"ignored");
  auto commands = manager.History(Hist::eCommand);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].nID, 32001);
  EXPECT_TRUE(commands[0].strText.IsEmpty());
  EXPECT_EQ(commands[1].nID, 32000);
  EXPECT_EQ(commands[1].eType, Hist::eCommand);
  // Each kind has its own list, so this entry does not show up among the dialogs.
  manager.AddHist(Hist::eMessage, 0, u"VXR_MSG_X");
  EXPECT_EQ(manager.History(Hist::eMessage).size(), 1u);
  EXPECT_TRUE(manager.History(Hist::eDialog).empty());
  // Switching the mode on again, or off, starts every list afresh.
  manager.SetTranslatorMode(true);
  EXPECT_TRUE(manager.History(Hist::eString).empty());
  EXPECT_TRUE(manager.History(Hist::eCommand).empty());
  manager.AddHist(Hist::eMenu, 5, nullptr);
  manager.SetTranslatorMode(false);
  EXPECT_TRUE(manager.History(Hist::eMenu).empty());
  // With the mode off the lookup is dropped, so the list that was just emptied stays empty.
  manager.AddHist(Hist::eMenu, 5, nullptr);
  EXPECT_TRUE(manager.History(Hist::eMenu).empty());
}

TEST(ResManager, AFullHistoryLosesItsOldestFifth) {
  struct Case {
    Hist::EType kind;
    int limit;
  };
  // The limit depends on the kind: strings keep more than bitmaps, so both sizes are run through
  // the same steps.
  for (const Case c : {Case{Hist::eString, 200}, Case{Hist::eBitmap, 100}}) {
    HistoryProbeManager manager;
    manager.SetTranslatorMode(true);
    // The loop adds one entry more than the limit, and the list still holds them all: the length
    // is tested before an entry is added, so 200 entries let a 201st in.
    for (int i = 1; i <= c.limit + 1; ++i) {
      CString id;
      id.Format(u"ID_%d", i);
      manager.AddHist(c.kind, 0, id.GetString());
    }
    EXPECT_EQ(manager.History(c.kind).size(), static_cast<size_t>(c.limit + 1)) << c.kind;
    // This lookup finds the list above its limit, so the oldest fifth of the limit goes first and
    // the new entry is added after that.
    manager.AddHist(c.kind, 0, u"ID_NEW");
    const auto entries = manager.History(c.kind);
    // For strings 201 entries lose 40 and gain one, which is 200 + 2 - 40 = 162, and ID_41 is now
    // the oldest. For bitmaps it is 100 + 2 - 20 = 82, beginning with ID_21.
    ASSERT_EQ(entries.size(), static_cast<size_t>(c.limit + 2 - c.limit / 5)) << c.kind;
    CString first;
    first.Format(u"ID_%d", c.limit / 5 + 1);
    EXPECT_EQ(entries.front().strText, first) << c.kind;
    EXPECT_EQ(entries.back().strText, CString(u"ID_NEW")) << c.kind;
    // Looking up a kept entry again does not cut the list.
    manager.AddHist(c.kind, 0, first.GetString());
    EXPECT_EQ(manager.History(c.kind).size(), entries.size()) << c.kind;
  }
}

TEST(ResManager, ClearEmptiesTheHistoryButKeepsTheRest) {
  testsupport::TestFolder folder;
  HistoryProbeManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(testsupport::CompleteResourceFile(2, 2).WriteTo(folder, "res.xml").c_str(), error, false));
  manager.SetTranslatorMode(true);
  manager.AddHist(Hist::eDialog, 0, u"VXRMDLG_APP_ABOUT");
  // The language is set without another load, so the check below sees the chosen language and not
  // one taken from the file.
  manager.SetLanguage(u"de");
  // Clear drops the recorded lookups but not the loaded tables, the language or the mode, so
  // recording can go on without loading again.
  manager.Clear();
  EXPECT_TRUE(manager.History(Hist::eDialog).empty());
  EXPECT_TRUE(manager.GetTranslatorMode());
  EXPECT_EQ(manager.GetLanguage(), CString(u"de"));
  EXPECT_FALSE(manager.CommandIDs().Items().empty());
  EXPECT_FALSE(manager.SupportedLanguages().empty());
}

}  // namespace
