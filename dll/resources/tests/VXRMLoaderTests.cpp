// The loader's frame: the language rule over the current language, its
// neutral part, the file's default language and "x-default"; the supported
// languages and LoadLanguages; properties and language codes; the text
// expansion; the side-file names; a file that does not parse.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"

namespace {


// The name a neutral language code takes from its "l" children, which the
// language rule chooses among.
CString ChosenName(const std::vector<testsupport::ResourceLanguage>& languages, const char16_t* current, const std::string& children) {
  testsupport::TestFolder folder;
  testsupport::ResourceFile file;
  file.languages = languages;
  // The name attribute is what remains when no child is chosen, so the result "none chosen" shows
  // that the rule found nothing.
  file.Set("language_codes", "<lang lid=\"xx\" name=\"none chosen\" neutral=\"yes\">" + children + "</lang>");
  VXRMLoader loader(nullptr);
  // The language must be set before the load, because the names are chosen while the file is read.
  loader.SetLanguage(current);
  resourcetest::LoaderRun run;
  // A failed load returns a text that no case expects, so it shows up as a mismatch. The size
  // check also guards the access to the first element.
  if (!run.Load(loader, file.WriteTo(folder, "res.xml")) || run.isoLanguages.size() != 1) return u"#load failed";
  return run.isoLanguages[0].strName;
}

// Each child has its own language code as its text, so the chosen name tells which child was
// taken.
std::string LangTexts(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& code : codes) out += "<l xml:lang=\"" + code + "\">" + code + "</l>";
  return out;
}

// The order of the rule decides, not the order of the children: for de-ch the child de-ch wins
// although de stands before it.
TEST(RMLoader, LanguageRuleTriesCurrentNeutralFallbackThenDefaultText) {
  const std::vector<testsupport::ResourceLanguage> enDefault = {{"en", "English", true, {}}, {"de", "Deutsch", false, {}}};
  const std::vector<testsupport::ResourceLanguage> noDefault = {{"en", "English", false, {}}, {"de", "Deutsch", false, {}}};
  // The literal is split after \xA7 because a hexadecimal escape takes in every hex digit that
  // follows, and the "a" of "ais" is one.
  const std::vector<testsupport::ResourceLanguage> twoDefaults = {
      {"en-gb", "British", true, {}}, {"fr", "Fran\xC3\xA7" "ais", true, {}}, {"de", "Deutsch", false, {}}};
  struct Case {
    const char* what;
    const std::vector<testsupport::ResourceLanguage>* languages;
    const char16_t* current;
    std::vector<std::string> children;
    const char16_t* chosen;
  };
  // For de with children en and en-us, neither the current language nor a neutral part matches, so
  // the fallback decides: en where the file marks en as default, en-us where no language is
  // marked. With en-gb and fr both marked, the later one, fr, is taken. DE does not match the
  // child de, and so ends at x-default.
  const Case cases[] = {
      {"the current language first", &enDefault, u"de-ch", {"de", "de-ch", "x-default"}, u"de-ch"},
      {"its neutral part", &enDefault, u"de-ch", {"de", "en-us"}, u"de"},
      {"x-default when neither", &enDefault, u"de-ch", {"fr", "x-default"}, u"x-default"},
      {"none chosen", &enDefault, u"de-ch", {"fr"}, u"none chosen"},
      {"the file's default language as fallback", &enDefault, u"de", {"en", "en-us"}, u"en"},
      {"en-us as fallback when none is default", &noDefault, u"de", {"en", "en-us"}, u"en-us"},
      {"the last default is the fallback", &twoDefaults, u"de", {"en-gb", "fr"}, u"fr"},
      {"codes compare with case", &enDefault, u"DE", {"de", "x-default"}, u"x-default"},
      {"a leading dash has no neutral part", &enDefault, u"-de", {"", "x-default"}, u"x-default"},
      {"the first of two children of a language", &enDefault, u"de", {"de", "de"}, u"de"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChosenName(*c.languages, c.current, LangTexts(c.children)), CString(c.chosen)) << c.what;
}

// The file lists Polski, Deutsch, English; the loaded list must read Deutsch, English, Polski.
TEST(RMLoader, SupportedLanguagesAreSortedByNameAndAppendedAcrossLoads) {
  testsupport::TestFolder folder;
  // Written by hand: a language without name and one without code are passed over.
  testsupport::ResourceFile file;
  // Turns off the section that would be written from the languages list, so the hand-written one
  // below is what the loader reads.
  file.writeLanguages = false;
  // " yes " with blanks around it counts as a default, while "maybe" does not. Of the five
  // languages only three have both a code and a name.
  file.Set("supported_languages",
           "<language><code>pl</code><name>Polski</name></language>"
           "<language default=\" yes \"><code>de</code><name>Deutsch</name></language>"
           "<language default=\"maybe\"><code>en-us</code><name>English</name>"
           "<translator>Ann</translator><translator>Bob</translator></language>"
           "<language><code>xx</code></language><language><name>Nameless</name></language>");
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  // Stops the test here if the count is wrong, since the lines below index the elements.
  ASSERT_EQ(run.languages.size(), 3u);
  EXPECT_EQ(run.languages[0].strName, CString(u"Deutsch"));
  EXPECT_TRUE(run.languages[0].bDefault);
  EXPECT_EQ(run.languages[1].strCode, CString(u"en-us"));
  EXPECT_FALSE(run.languages[1].bDefault);
  EXPECT_EQ(run.languages[1].vecTranslators, (std::vector<CString>{u"Ann", u"Bob"}));
  EXPECT_EQ(run.languages[2].strName, CString(u"Polski"));
  // The fallback follows the language marked as default and not the first one in the file, which
  // is pl.
  EXPECT_EQ(loader.FallbackLanguage(), CString(u"de"));
  // A second load appends to the list.
  VXRMLoader second(nullptr);
  // The same run is used with a new loader, so its language list still holds three entries and
  // grows to six.
  ASSERT_TRUE(run.Load(second, file.WriteTo(folder, "res.xml")));
  EXPECT_EQ(run.languages.size(), 6u);
}

// LoadLanguages replaces the list it is given and returns true even for a missing or broken file,
// with one English entry in place of an error. Load differs on both points: it appends, and it
// reports a file that does not parse.
TEST(RMLoader, LoadLanguagesReadsOnlyTheLanguagesOrGivesEnglish) {
  testsupport::TestFolder folder;
  folder.Write("broken.xml", "<ressource_file><supported_languages>");
  testsupport::ResourceFile none = resourcetest::SmallResourceFile({});
  // Two different cases: here the section itself is missing, while the next file has an empty list
  // of languages.
  none.Drop("supported_languages");
  testsupport::ResourceFile empty = resourcetest::SmallResourceFile({});
  empty.languages.clear();
  // The id number x is no number. A read that went on to id_map would meet it, so success here
  // shows that only the languages are read.
  testsupport::ResourceFile two = resourcetest::SmallResourceFile({{"id_map", "<rid resid=\"A\">x</rid>"}});
  // The names are picked so that sorting would put Deutsch first; the expected order keeps en-us
  // in front.
  two.languages = {{"en-us", "Zulu name", false, {}}, {"de", "Deutsch", true, {}}};
  struct Case {
    const char* what;
    std::u16string path;
    std::vector<std::pair<const char16_t*, const char16_t*>> languages;
    bool defaultFirst;
  };
  const Case cases[] = {
      {"a file that does not parse", folder.Win(u"broken.xml"), {{u"en", u"U.S. English"}}, true},
      {"a missing file", folder.Win(u"missing.xml"), {{u"en", u"U.S. English"}}, true},
      {"a file without the section", none.WriteTo(folder, "none.xml"), {{u"en", u"U.S. English"}}, true},
      {"a file that declares none", empty.WriteTo(folder, "empty.xml"), {{u"en", u"U.S. English"}}, true},
      // In document order, unsorted; the faulty id_map is not read.
      {"two languages", two.WriteTo(folder, "two.xml"), {{u"en-us", u"Zulu name"}, {u"de", u"Deutsch"}}, false},
  };
  for (const Case& c : cases) {
    VXRMLoader loader(nullptr);
    // The list starts with two elements, so a call that appended or left old entries in place
    // would fail the size check.
    std::vector<SLangDef> languages(2);
    EXPECT_TRUE(loader.LoadLanguages(c.path.c_str(), languages)) << c.what;
    ASSERT_EQ(languages.size(), c.languages.size()) << c.what;
    for (size_t i = 0; i < languages.size(); ++i) {
      EXPECT_EQ(languages[i].strCode, CString(c.languages[i].first)) << c.what;
      EXPECT_EQ(languages[i].strName, CString(c.languages[i].second)) << c.what;
    }
    EXPECT_EQ(languages[0].bDefault, c.defaultFirst) << c.what;
  }
}

TEST(RMLoader, PropertiesAndLanguageCodesAsWritten) {
  testsupport::TestFolder folder;
  // Property names are trimmed and put in upper case, so both spellings become MAX SIZE and the
  // first value, 100, stays. Language codes are trimmed and put in lower case, so " EN-US "
  // becomes en-us.
  const auto file = resourcetest::SmallResourceFile(
      {{"properties", "<property name=\" max size \">100</property><property name=\"MAX SIZE\">200</property>"
                      "<property name=\"text\">a\\nb</property>"},
       {"language_codes", "<lang lid=\" EN-US \" name=\" English \"/><lang lid=\"de\" name=\"German\" neutral=\"1\">"
                          "<l xml:lang=\"de\">Deutsch</l></lang><lang lid=\"cs\" name=\"Czech\"/>"}});
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  // Set before the load to show that a property already in the map wins over the one in the file.
  // It must be in upper case to meet the key that the loader makes.
  run.properties[u"TEXT"] = u"kept";
  loader.SetLanguage(u"de");
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  EXPECT_EQ(run.properties.size(), 2u);
  EXPECT_EQ(run.properties.at(u"MAX SIZE"), CString(u"100"));
  // The map is not emptied by a load: the first value read stays.
  EXPECT_EQ(run.properties.at(u"TEXT"), CString(u"kept"));
  // The file gives en-us, de, cs; the list comes out as cs, de, en-us, sorted.
  ASSERT_EQ(run.isoLanguages.size(), 3u);
  EXPECT_EQ(run.isoLanguages[0].strLID, CString(u"cs"));
  EXPECT_EQ(run.isoLanguages[1].strLID, CString(u"de"));
  // The value 1 counts as true for the neutral attribute, and a missing attribute counts as false,
  // as en-us shows below.
  EXPECT_TRUE(run.isoLanguages[1].bNeutral);
  // The child for the current language replaces the name attribute, which says German.
  EXPECT_EQ(run.isoLanguages[1].strName, CString(u"Deutsch"));
  EXPECT_EQ(run.isoLanguages[2].strLID, CString(u"en-us"));
  EXPECT_EQ(run.isoLanguages[2].strName, CString(u"English"));
  EXPECT_FALSE(run.isoLanguages[2].bNeutral);
}

// Unlike constants, which are stored as written, properties have their escapes turned into real
// characters during the load. The pair \r\n becomes a carriage return and a line feed, and a
// single \n becomes a line feed alone.
TEST(RMLoader, PropertyTextsAreFullyExpanded) {
  testsupport::TestFolder folder;
  const auto file = resourcetest::SmallResourceFile({{"properties", "<property name=\"text\">a\\r\\nb\\nc</property>"}});
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  EXPECT_EQ(run.properties.at(u"TEXT"), CString(u"a\r\nb\nc"));
}

TEST(RMLoader, TextExpansionTable) {
  testsupport::TestFolder folder;
  // [[a]] sorts before [[b]]: a constant whose value names a later key is
  // replaced again, one that names an earlier key is not.
  const auto file = resourcetest::SmallResourceFile({{"const_table", "<const name=\"x\">1</const><const name=\"a\">[[b]]</const>"
                                                       "<const name=\"b\">B</const><const name=\"z\">[[a]]</const>"}});
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  // The references are filled in directly after the load, so the table needs no command or menu
  // sections. Their texts hold menu mnemonics: a single & is dropped on insertion and && becomes
  // one &.
  loader.CommandReferences()[u"ID_X"] = u"&Open";
  loader.CommandReferences()[u"ID_AB"] = u"A&&B";
  loader.MenuReferences()[u"IDR_FILE"] = u"&File";
  struct Case {
    const char16_t* text;
    bool escapes;
    const char16_t* expanded;
  };
  // The escapes flag governs only \r\n and \n; constants and references are replaced with either
  // value. One pass replaces one command reference and one menu reference, so a second [[c...]]
  // stays while a [[m...]] beside a [[c...]] is replaced. Unknown ids, a missing id and a missing
  // closing bracket leave the text as it is. Ampersands in the text itself are not touched, only
  // those of an inserted reference.
  const Case cases[] = {
      {u"a\\r\\nb", true, u"a\r\nb"},
      {u"a\\r\\nb", false, u"a\\r\\nb"},
      {u"a\\nb\\n", true, u"a\nb\n"},
      {u"a\\nb", false, u"a\\nb"},
      {u"[[x]]+[[x]]", true, u"1+1"},
      {u"[[a]]", false, u"B"},
      {u"[[z]]", false, u"[[a]]"},
      {u"[[unknown]] & &File", true, u"[[unknown]] & &File"},
      {u"plain &File A&&B", true, u"plain &File A&&B"},
      {u"See [[cID_X]]", false, u"See Open"},
      {u"[[cID_AB]] and [[cID_X]]", false, u"A&B and [[cID_X]]"},
      {u"[[cID_NONE]] stays", false, u"[[cID_NONE]] stays"},
      {u"[[c]] without an id", false, u"[[c]] without an id"},
      {u"[[cID_X", false, u"[[cID_X"},
      {u"In [[mIDR_FILE]]: [[cID_X]]", true, u"In File: Open"},
      {u"[[x]]\\n[[cID_X]]", true, u"1\nOpen"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loader.ExpandText(c.text, c.escapes), CString(c.expanded)) << resourcetest::Utf8(c.text) << " escapes " << c.escapes;
}

TEST(RMLoader, SideFilesLieBesideTheResourceFileWithTheirSuffix) {
  testsupport::TestFolder folder;
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  // The load comes first because the side-file names are built from the path of the loaded file.
  ASSERT_TRUE(run.Load(loader, resourcetest::SmallResourceFile({}).WriteTo(folder, "orvida5res.xml"))) << resourcetest::Utf8(run.error);
  // The suffix goes between the base name and the extension: orvida5res.xml with _str gives
  // orvida5res_str.xml.
  EXPECT_EQ(loader.SideFilePath(u"_str"), CString(folder.Win(u"orvida5res_str.xml").c_str()));
  EXPECT_EQ(loader.SideFilePath(u"_dlg"), CString(folder.Win(u"orvida5res_dlg.xml").c_str()));
  // The folder ends with a backslash, so a file name can be appended directly.
  EXPECT_EQ(loader.ResourceFolder(), CString((folder.Win() + u"\\").c_str()));
}

TEST(RMLoader, AFileThatDoesNotParseGivesTheParserError) {
  testsupport::TestFolder folder;
  folder.Write("broken.xml", "<ressource_file>\n<supported_languages>\n</ressource_file>");
  struct Case {
    const char* what;
    std::u16string path;
    const char* start;
  };
  const Case cases[] = {
      {"missing", folder.Win(u"missing.xml"), "Error -2146697210 at line 0: '"},
      {"not well-formed", folder.Win(u"broken.xml"), "Error -1072896768 at line 3: '"},
  };
  for (const Case& c : cases) {
    VXRMLoader loader(nullptr);
    resourcetest::LoaderRun run;
    // An old text in the error shows that a failed load overwrites it and does not append to it.
    run.error = u"old";
    EXPECT_FALSE(run.Load(loader, c.path)) << c.what;
    const std::string error = resourcetest::Utf8(run.error);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The parser's own message, between the prefix and the file name, is not compared.
    EXPECT_EQ(error.rfind(c.start, 0), 0u) << c.what << ": " << error;
    const std::string end = "' in file " + plat::ToUtf8(c.path);
    // Without this check a shorter error text would make the subtraction below wrap around, as the
    // sizes are unsigned.
    ASSERT_GE(error.size(), end.size()) << error;
    EXPECT_EQ(error.substr(error.size() - end.size()), end) << c.what;
    EXPECT_EQ(loader.ErrorText(), run.error);
  }
}

}  // namespace

namespace {

// The generator's files are well-formed, each variant differs from the
// complete file, and the large file holds as many ids as asked.
TEST(RMLoader, EveryGeneratedFileParses) {
  testsupport::TestFolder folder;
  // The three files that are meant to be complete must stay in front: the loop below takes every
  // entry from index 3 on as a broken variant.
  std::vector<std::pair<std::string, testsupport::ResourceFile>> files = {
      {"complete in two languages", testsupport::CompleteResourceFile(2, 8)},
      {"complete in three languages", testsupport::CompleteResourceFile(3, 8)},
      {"side file", testsupport::SideResourceFile("string_table", "<string_group/>")}};
  for (const auto& broken : testsupport::BrokenResourceFiles(8)) files.emplace_back(broken.what, broken.file);
  for (const auto& broken : testsupport::BrokenLocaleResourceFiles(8)) files.emplace_back(broken.what, broken.file);
  for (const auto& broken : testsupport::BrokenTableResourceFiles(8)) files.emplace_back(broken.what, broken.file);
  // Same arguments as the first file of the list and, as far as the code shows, the base that the
  // variants of seed 8 are compared with.
  const std::string complete = testsupport::CompleteResourceFile(2, 8).Xml();
  for (size_t i = 0; i < files.size(); ++i) {
    VXRMLoader loader(nullptr);
    IXMLDOMDocument2Ptr document;
    // Only the parsing is tested here and not a full load: the broken variants must be well-formed
    // XML, so that their faults are met by the loader's own checks. The file f.xml is written anew
    // for each entry.
    EXPECT_TRUE(loader.OpenXML(files[i].second.WriteTo(folder, "f.xml").c_str(), document)) << files[i].first;
    if (i >= 3) {
      EXPECT_NE(files[i].second.Xml(), complete) << files[i].first;
    }
  }
  // Another seed must give another file; otherwise tests that run over several seeds would repeat
  // the same input.
  EXPECT_NE(testsupport::CompleteResourceFile(2, 8).Xml(), testsupport::CompleteResourceFile(2, 9).Xml());
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, testsupport::LargeResourceFile(500, 20, 3, 1).WriteTo(folder, "large.xml")));
  // The 500 ids are spread over the global map and five tables. An id found both in the global map
  // and in a table would be counted twice in this sum.
  const size_t tables = loader.CommandIDs().Items().size() + loader.MenuIDs().Items().size() +
                        loader.BitmapIDs().Items().size() + loader.IconIDs().Items().size() +
                        loader.ObjectPropertyIDs().Items().size();
  EXPECT_EQ(loader.GlobalIDs().Items().size() + tables, 500u);
  EXPECT_EQ(loader.Constants().size(), 20u);
  EXPECT_EQ(run.languages.size(), 3u);
  std::vector<std::string> stringIDs;
  VXRMLoader stringLoader(nullptr);
  resourcetest::LoaderRun strings;
  // A separate loader and run keep the strings apart from the large file's results. Both the
  // loaded strings and the ids reported by the generator must come to the 300 asked for.
  ASSERT_TRUE(strings.Load(stringLoader, testsupport::StringResourceFile(300, 7, 2, 1, &stringIDs).WriteTo(folder, "s.xml")));
  EXPECT_EQ(strings.strings.GetStringMap().size(), 300u);
  EXPECT_EQ(stringIDs.size(), 300u);
}

}  // namespace
