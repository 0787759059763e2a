// The help project's support files from a generated resource file and help
// configuration: the map, alias and include files with their sections and
// each id once, the alias log of the unmapped resources beside the log, the
// pages copied from the template once per missing page and never over an
// existing one, the language rule of the configuration's elements, every
// configuration error with its text, and writes that fail and leave the
// older file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"

namespace {

// A help configuration: its elements below help_resources in document order.
using HelpProjectConfigFile = testsupport::ResourceFile;

// Both arguments go in as raw XML without escaping, so a caller passes finished attributes with
// their quotes and finished child elements.
std::string HelpProjectAlias(const std::string& attributes, const std::string& languages) {
  return "<alias " + attributes + ">" + languages + "</alias>";
}

// A configuration over the folder (written with "/"): the language "de"
// and "x-default" for every element given per language, the HTML base
// "/html/", the template "template.htm" and the aliases given.
HelpProjectConfigFile HelpProjectConfig(const testsupport::TestFolder& folder, const std::string& create,
                                        const std::string& aliases) {
  // The base path goes into the XML without a separator at its end. The run has to add one, which
  // the log check for the base path relies on.
  std::string base = resourcetest::Utf8(folder.Win().c_str());
  // The configuration carries forward slashes while the alias and include files are expected with
  // backslashes, so each run also exercises the conversion of separators.
  for (char& c : base) c = c == '\\' ? '/' : c;
  HelpProjectConfigFile config;
  // The builder is the one used for resource files, so the root element is renamed and two of its
  // parts are switched off to get a help configuration.
  config.root = "help_resources";
  config.writeLanguages = false;
  config.writeLocale = false;
  // The "de" path alone names the test folder. The "fr" path stands first and the neutral one
  // last, so a rule that takes the first element, or prefers the neutral one, ends in a wrong
  // folder and the run fails or writes elsewhere. With the language "de-at" no path matches
  // exactly, and the choice has to fall back to "de".
  config.Set("basepath", "<path xml:lang=\"fr\">C:/nowhere</path><path xml:lang=\"de\">" + base +
                             "</path><path xml:lang=\"x-default\">C:/nowhere/either</path>");
  config.Set("mapfilename", "help/orvida.map").Set("aliasfilename", "help/orvida.ali").Set("includefilename", "help/orvida.inc");
  // The create text is put in unchanged, so a caller can test odd spellings, blanks around the
  // word included.
  config.Set("doctemplate", "<filename xml:lang=\"x-default\">template.htm</filename><create_html_files>" + create +
                                "</create_html_files>");
  // The neutral path names a folder that HelpProjectRun does not create, so choosing it by mistake
  // shows up as an error. The leading slash does not make the path absolute: "/html/" still means
  // the html folder below the base path.
  config.Set("htmlbasepath", "<path xml:lang=\"de\">/html/</path><path xml:lang=\"x-default\">/none/</path>");
  // The aliases follow the default page inside the same table. The default serves the resources
  // that no alias covers, and its "de" page differs from the neutral one so that a wrong choice is
  // visible in the alias file.
  config.Set("alias_table", "<default><filename xml:lang=\"de\">index.htm</filename><filename xml:lang=\"x-default\">"
                            "other.htm</filename></default>" + aliases);
  return config;
}

// The aliases of the main case: a command by resid (a German and a neutral
// page), a command by its help id, a context by resid with a help id
// beside it, and a context by help id on the first page with another anchor.
std::string HelpProjectAliases(const testsupport::ResourceFileContents& c) {
  // With the language "de-at" the first alias must give view.htm#top, as "de" goes before the
  // neutral page, while HID_OPEN has a neutral page alone and gives open.htm. Four resources stay
  // without an alias on purpose: ID_APP_EXIT, the second generated command, the dialog and the
  // message.
  return HelpProjectAlias("resid=\"" + c.commandIDs[0] + "\"",
                          "<a xml:lang=\"de\">view.htm#top</a><a xml:lang=\"x-default\">neutral.htm</a>") +
         HelpProjectAlias("helpid=\"HID_OPEN\"", "<a xml:lang=\"x-default\">open.htm</a>") +
         HelpProjectAlias("resid=\"HIDD_ABOUT\" helpid=\"IGNORED\"", "<a xml:lang=\"de\">about.htm#a</a>") +
         HelpProjectAlias("helpid=\"" + c.contextIDs[1].first + "\"", "<a xml:lang=\"de\">view.htm#bottom</a>");
}

// Turns the bytes of a UTF-16 little-endian file into UTF-8 for comparing. A file without the
// byte-order mark gives a fixed sentence instead, which then stands in the failed comparison and
// tells the reason.
std::string HelpProjectUtf16(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "no byte-order mark";
  // The mark's two bytes are left out and the rest is halved: 10 bytes give 4 code units. An odd
  // last byte is dropped. The copy takes the bytes as they are, so it needs a little-endian host.
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  return plat::ToUtf8(text);
}

// Counts the places where the part begins, moving on by one character after a match, so
// overlapping matches count too: "aa" stands twice in "aaa". The part must not be empty, as an
// empty one matches at each position.
size_t HelpProjectCount(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One folder, log and manager for a run. The order of the members matters: they are destroyed from
// the last to the first, so the manager goes before the log it points to, and the log goes before
// the folder that holds its file.
struct HelpProjectRun {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXResManager manager;
  testsupport::ResourceFileContents contents;
  std::u16string resource;
  CString error;

  // The seed decides the generated ids, and the same seed has to be used again where a test
  // rewrites the resource file but still wants the ids in contents. The help and html folders are
  // made here because the configuration points into both.
  explicit HelpProjectRun(unsigned seed = 5) {
    std::filesystem::create_directories(folder.Posix("help"));
    std::filesystem::create_directories(folder.Posix("html"));
    folder.Write("template.htm", "<html>stub</html>");
    // The generator fills contents while it builds the file, so expected texts can be put together
    // from the ids really written. The file name matters as well: the alias log's heading names
    // orvida5res_help.xml after it.
    resource = testsupport::CompleteResourceFile(2, seed, &contents).WriteTo(folder, "orvida5res.xml");
    // The alias log takes its name from this one: orvida.log leads to orvida.alias.txt in the same
    // folder. The check is an EXPECT because googletest's ASSERT macros return from the function
    // and cannot stand in a constructor.
    EXPECT_TRUE(log.Open(folder.Win(u"orvida.log"), 10));
    manager.SetLogfile(&log);
  }
  // Writes the configuration afresh on each call, so a test can run twice with the same manager.
  // The error text and the manager's state carry over from the run before. The default language
  // "de-at" is in none of the configurations, which forces the step down to "de" or the neutral
  // element.
  bool Run(const HelpProjectConfigFile& config, const char16_t* language = u"de-at") {
    folder.Write("help.xml", config.Xml());
    return manager.CreateHelpSupportFiles(resource.c_str(), folder.Win(u"help.xml").c_str(), language, error);
  }
  std::string Logged() { return resourcetest::LogText(log, folder, "orvida.log"); }
};

// Two seeds give different generated ids, so the expected files are built from contents and not
// from fixed names.
TEST(ResManagerHelpProject, TheSupportFilesListEveryIdOnceAndTheAliasesInOrder) {
  for (unsigned seed : {5u, 9u}) {
    HelpProjectRun run(seed);
    const testsupport::ResourceFileContents& c = run.contents;
    ASSERT_TRUE(run.Run(HelpProjectConfig(run.folder, "yes", HelpProjectAliases(c)))) << resourcetest::Utf8(run.error);
    EXPECT_TRUE(run.error.IsEmpty());
    EXPECT_EQ(run.manager.GetLanguage(), CString(u"de-at"));
    EXPECT_EQ(run.manager.DefaultLanguage(), CString(u"x-default"));

    const std::string map = run.folder.Read("help/orvida.map");
    // The first line ends in the time of creation, so its beginning alone is compared here and the
    // rest of the file is checked from the second line on.
    const std::string first = "//\twww.orvida.org help MAP file - created ";
    ASSERT_EQ(map.compare(0, first.size(), first), 0) << map;
    const std::string dialog = "VXRMDLG_APP_ABOUT", message = "VXR_MSG_ERR_START";
    // The manager gives these two help numbers itself, so they are read back from its tables after
    // the run. A missing entry makes at() throw and fails the test.
    const LONG dialogHelp = run.manager.Dialogs().at(dialog.c_str()).HelpID();
    const LONG messageHelp = run.manager.Messages().GetMessageMap().at(message.c_str()).HelpID;
    // A message without a help number would put a 0 into the expected text, and the comparison
    // could then pass without proving a thing.
    ASSERT_NE(messageHelp, 0);
    // The menu's items are commands already; a string id of two kinds stands
    // in the first section that reaches it.
    const std::string sections =
        "//\tCreated from XML source file '" + resourcetest::Utf8(run.resource.c_str()) + "'\r\n" +
        "\r\n//\r\n//Command Ids\r\n//\r\n#define ID_FILE_OPEN\t" + std::to_string(c.globalIDs[0].second) +
        "\r\n#define ID_APP_EXIT\t57665\r\n#define " + c.commandIDs[0] + "\t32000\r\n#define " + c.commandIDs[1] +
        "\t32001\r\n" + "\r\n//\r\n//Menu Ids\r\n//\r\n#define IDR_MAINFRAME\t1\r\n" +
        "\r\n//\r\n//Dialog Ids\r\n//\r\n#define " + dialog + "\t" + std::to_string(dialogHelp) + "\r\n" +
        "\r\n//\r\n//Message Ids\r\n//\r\n#define " + message + "\t" + std::to_string(messageHelp) + "\r\n" +
        "\r\n//\r\n//Context Ids\r\n//\r\n#define HIDD_ABOUT\t" + std::to_string(c.contextIDs[0].second) +
        "\r\n#define " + c.contextIDs[1].first + "\t6000\r\n";
    // Cuts off the line with the time of creation by starting behind the first line end, then
    // compares the whole remainder, so an extra or missing define fails too.
    EXPECT_EQ(map.substr(map.find("\r\n") + 2), sections) << seed;

    // The configuration's aliases first (a resid beside a helpid wins),
    // then the unmapped command, dialog and message; the contexts are covered.
    EXPECT_EQ(run.folder.Read("help/orvida.ali"),
              c.commandIDs[0] + "=html\\view.htm#top\r\nHID_OPEN=html\\open.htm\r\nHIDD_ABOUT=html\\about.htm#a\r\n" +
                  c.contextIDs[1].first + "=html\\view.htm#bottom\r\nID_APP_EXIT=html\\index.htm\r\n" +
                  c.commandIDs[1] + "=html\\index.htm\r\n" + dialog + "=html\\index.htm\r\n" + message +
                  "=html\\index.htm\r\n")
        << seed;
    // Eight alias lines shrink to five entries: index.htm is used four times and listed once. The
    // two anchors of view.htm stay apart, because the include file compares the page with its
    // anchor.
    EXPECT_EQ(run.folder.Read("help/orvida.inc"),
              "html\\view.htm#top\r\nhtml\\open.htm\r\nhtml\\about.htm#a\r\nhtml\\view.htm#bottom\r\nhtml\\index.htm\r\n");

    std::string blocks = "Add these to the <alias> table in orvida5res_help.xml\r\n\r\n";
    // The ids stand in the order of the alias file's default entries: commands, then the dialog,
    // then the message. ID_FILE_OPEN is not among them, since the alias for HID_OPEN covers it
    // through its help id. The suggested page carries the run's own language "de-at" and leaves
    // out the html folder.
    for (const std::string& id : {std::string("ID_APP_EXIT"), c.commandIDs[1], dialog, message})
      blocks += "\t\t\t<alias resid=\"" + id + "\">\r\n\t\t\t\t<a xml:lang=\"de-at\">index.htm</a>\r\n\t\t\t</alias>\r\n";
    EXPECT_EQ(HelpProjectUtf16(run.folder.Read("orvida.alias.txt")), blocks) << seed;
    const std::string logged = run.Logged();
    // The log shows paths in their POSIX form.
    EXPECT_NE(logged.find("ALIAS log with unmapped help ids to " + run.folder.Posix("orvida.alias.txt")), std::string::npos);
    // The configuration gave the base path without a separator at its end, so the slash before the
    // closing quote shows that the run added it.
    EXPECT_NE(logged.find("  Using base path '" + run.folder.Posix("") + "/'"), std::string::npos);
  }
}

TEST(ResManagerHelpProject, MissingPagesAreCopiedFromTheTemplateOnceAndNeverOverAPage) {
  HelpProjectRun run;
  // This page must exist before the run. Its text differs from the template's, so overwriting it
  // would show.
  run.folder.Write("html/open.htm", "my own page");
  ASSERT_TRUE(run.Run(HelpProjectConfig(run.folder, "yes", HelpProjectAliases(run.contents)))) << resourcetest::Utf8(run.error);
  for (const char* page : {"html/view.htm", "html/about.htm", "html/index.htm"})
    EXPECT_EQ(run.folder.Read(page), "<html>stub</html>") << page;
  // HID_OPEN maps to this page, so the run does come across it and has to leave it as it is.
  EXPECT_EQ(run.folder.Read("html/open.htm"), "my own page");
  const std::string logged = run.Logged();
  // Two aliases of view.htm and four of index.htm: one page each.
  EXPECT_EQ(HelpProjectCount(logged, "Creating HTML file " + run.folder.Posix("html/view.htm")), 1u);
  EXPECT_EQ(HelpProjectCount(logged, "Creating HTML file " + run.folder.Posix("html/index.htm")), 1u);
  EXPECT_EQ(HelpProjectCount(logged, "Creating HTML file " + run.folder.Posix("html/open.htm")), 0u);
  // The full listing catches stray files that the checks by name would miss, such as a page with
  // "#top" in its file name or neutral.htm, which was not chosen. It is sorted because a directory
  // iterator promises no order.
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(run.folder.Posix("html")))
    pages.push_back(entry.path().filename().string());
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<std::string>{"about.htm", "index.htm", "open.htm", "view.htm"}));
}

TEST(ResManagerHelpProject, PagesAreCreatedOnlyWhenTheTemplateSaysATrueWord) {
  // " Y " shows that blanks around the word and its case do not matter. "ON" is not among the true
  // words, and an empty text counts as no.
  const std::pair<const char*, bool> cases[] = {{"yes", true}, {" Y ", true}, {"1", true}, {"ON", false}, {"", false}};
  for (const auto& [text, created] : cases) {
    // Each case needs a folder of its own: a page created by an earlier case would make a later
    // "no" look like a "yes".
    HelpProjectRun run;
    ASSERT_TRUE(run.Run(HelpProjectConfig(run.folder, text, HelpProjectAliases(run.contents)))) << resourcetest::Utf8(run.error);
    // The default page is enough to look at, because the unmapped resources make each of these
    // runs use it.
    EXPECT_EQ(run.folder.Exists("html/index.htm"), created) << "'" << text << "'";
  }
  HelpProjectRun run;
  HelpProjectConfigFile config = HelpProjectConfig(run.folder, "yes", HelpProjectAliases(run.contents));
  // The template element is optional: without it the run succeeds and creates no pages. If it is
  // there but lacks its file name, the run fails, as the table of configuration errors shows.
  config.Drop("doctemplate");
  ASSERT_TRUE(run.Run(config)) << resourcetest::Utf8(run.error);
  EXPECT_FALSE(run.folder.Exists("html/index.htm"));
}

TEST(ResManagerHelpProject, AConfigurationThatMapsEveryResourceLeavesTheAliasLogItsFirstLine) {
  HelpProjectRun run;
  const testsupport::ResourceFileContents& c = run.contents;
  std::string aliases;
  // These are the commands, the dialog, the message and the context ids of the generated file,
  // eight in all. Leaving one out would bring a suggestion into the alias log and the default page
  // into the include file.
  for (const std::string& id : {std::string("ID_FILE_OPEN"), std::string("ID_APP_EXIT"), c.commandIDs[0], c.commandIDs[1],
                                std::string("VXRMDLG_APP_ABOUT"), std::string("VXR_MSG_ERR_START"),
                                c.contextIDs[0].first, c.contextIDs[1].first})
    aliases += HelpProjectAlias("resid=\"" + id + "\"", "<a xml:lang=\"x-default\">p.htm</a>");
  HelpProjectConfigFile config = HelpProjectConfig(run.folder, "no", aliases);
  // Like the template, the HTML base may be absent. An element that is there but has no path for
  // the language is an error.
  config.Drop("htmlbasepath");
  ASSERT_TRUE(run.Run(config)) << resourcetest::Utf8(run.error);
  // The alias log is written even when there is nothing to suggest, so its heading alone means
  // that the mapping is complete.
  EXPECT_EQ(HelpProjectUtf16(run.folder.Read("orvida.alias.txt")),
            "Add these to the <alias> table in orvida5res_help.xml\r\n\r\n");
  // Without an HTML base the pages lie in the base folder.
  EXPECT_EQ(run.folder.Read("help/orvida.inc"), "p.htm\r\n");
}

TEST(ResManagerHelpProject, AHelpIdAliasCoversNoDialogOrMessageAndAnIdOfTwoKindsStandsOnce) {
  HelpProjectRun run;
  // ID_FILE_OPEN is a context id too.
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 5);
  // The added entry gives the command's string id a second number, 77, in the context table. The
  // map must keep the command's define and drop this one, since two defines of one name would
  // clash.
  file.Set("context_table", file.Section("context_table") + "<rid resid=\"ID_FILE_OPEN\">77</rid>");
  // Replaces the file the constructor wrote, under the same name, and has to come before the run
  // that loads it.
  file.WriteTo(run.folder, "orvida5res.xml");
  // Both aliases name the dialog and the message by help id, though the text is their string id. A
  // dialog or message counts as covered by a resid alone, so both still get a default entry and a
  // suggestion.
  const std::string aliases = HelpProjectAlias("helpid=\"VXRMDLG_APP_ABOUT\"", "<a xml:lang=\"de\">d.htm</a>") +
                              HelpProjectAlias("helpid=\"VXR_MSG_ERR_START\"", "<a xml:lang=\"de\">m.htm</a>");
  ASSERT_TRUE(run.Run(HelpProjectConfig(run.folder, "no", aliases))) << resourcetest::Utf8(run.error);
  const std::string log = HelpProjectUtf16(run.folder.Read("orvida.alias.txt"));
  for (const char* id : {"VXRMDLG_APP_ABOUT", "VXR_MSG_ERR_START", "ID_FILE_OPEN"})
    EXPECT_EQ(HelpProjectCount(log, std::string("<alias resid=\"") + id + "\">"), 1u) << id;
  const std::string map = run.folder.Read("help/orvida.map");
  EXPECT_EQ(HelpProjectCount(map, "#define ID_FILE_OPEN\t"), 1u) << map;
  // Standing before the menu heading places the define in the command section, the first one that
  // reaches the id.
  EXPECT_LT(map.find("#define ID_FILE_OPEN\t"), map.find("//Menu Ids")) << map;
  const std::string alias = run.folder.Read("help/orvida.ali");
  // One line comes from the configuration with d.htm, the other is the default entry for a dialog
  // that still counts as unmapped.
  EXPECT_EQ(HelpProjectCount(alias, "VXRMDLG_APP_ABOUT="), 2u) << alias;
  EXPECT_EQ(HelpProjectCount(alias, "ID_FILE_OPEN="), 0u) << "its help id names it: " << alias;
}

TEST(ResManagerHelpProject, WithoutALogFileNoAliasLogIsWritten) {
  HelpProjectRun run;
  // A null log is allowed and leaves the manager without a name from which to form that of the
  // alias log.
  run.manager.SetLogfile(nullptr);
  // Taken after the constructor, so the list already holds orvida.log, the template, the resource
  // file and the two folders.
  const std::vector<std::string> before = run.folder.Entries();
  ASSERT_TRUE(run.Run(HelpProjectConfig(run.folder, "no", ""))) << resourcetest::Utf8(run.error);
  std::vector<std::string> expected = before;
  // The configuration written by Run is the one new entry at this level. The support files go into
  // the help folder and do not show up in this list.
  expected.push_back("help.xml");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(run.folder.Entries(), expected);
  EXPECT_TRUE(run.folder.Exists("help/orvida.map"));
}

TEST(ResManagerHelpProject, EveryConfigurationErrorFailsWithItsText) {
  // The change is a plain function pointer, so the lambdas in the table cannot capture and must
  // spell out their XML in full. A case without its own log text leaves that member empty and is
  // expected in the log with the error's text.
  struct Case {
    const char* what;
    void (*change)(HelpProjectConfigFile&);
    std::string error;  // "{base}" stands for the base folder
    std::string logged = {};  // the error as the log shows it, where its path differs
  };
  // A complete alias, so the part that a case removes or replaces is the one thing wrong with its
  // configuration.
  const std::string alias = HelpProjectAlias("resid=\"X\"", "<a xml:lang=\"de\">x.htm</a>");
  const Case cases[] = {
      {"no basepath", [](HelpProjectConfigFile& f) { f.Drop("basepath"); }, "Missing <basepath>"},
      {"no path for the language", [](HelpProjectConfigFile& f) { f.Set("basepath", "<path xml:lang=\"fr\">C:/</path>"); },
       "Missing <basepath/path>"},
      {"a base folder that does not exist",
       [](HelpProjectConfigFile& f) { f.Set("basepath", "<path xml:lang=\"de\">C:/no/such/folder</path>"); },
       "Invalid/non-existing basepath C:\\no\\such\\folder\\", "Invalid/non-existing basepath /no/such/folder/"},
      {"no mapfilename", [](HelpProjectConfigFile& f) { f.Drop("mapfilename"); }, "Missing <mapfilename>"},
      {"no aliasfilename", [](HelpProjectConfigFile& f) { f.Drop("aliasfilename"); }, "Missing <aliasfilename>"},
      {"no includefilename", [](HelpProjectConfigFile& f) { f.Drop("includefilename"); }, "Missing <includefilename>"},
      {"a doctemplate without filename", [](HelpProjectConfigFile& f) { f.Set("doctemplate", "<create_html_files>1</create_html_files>"); },
       "Missing <doctemplate/filename>"},
      {"an htmlbasepath without path", [](HelpProjectConfigFile& f) { f.Set("htmlbasepath", "<path xml:lang=\"it\">h</path>"); },
       "Missing <htmlbasepath/path>"},
      {"an HTML base that does not exist", [](HelpProjectConfigFile& f) { f.Set("htmlbasepath", "<path xml:lang=\"de\">nohtml</path>"); },
       "Invalid/non-existing htmlbasepath {base}nohtml\\"},
      {"no alias_table", [](HelpProjectConfigFile& f) { f.Drop("alias_table"); }, "Missing <alias_table>"},
      {"no default", [](HelpProjectConfigFile& f) { f.Set("alias_table", ""); }, "Missing <alias_table/default>"},
      {"a default without the language",
       [](HelpProjectConfigFile& f) { f.Set("alias_table", "<default><filename xml:lang=\"it\">i.htm</filename></default>"); },
       "Missing <alias_table/default>"},
      {"an alias without resid or helpid",
       [](HelpProjectConfigFile& f) {
         // The default page is valid for "de", so the check gets past it and fails at the alias,
         // which names neither kind of id.
         f.Set("alias_table", "<default><filename xml:lang=\"de\">i.htm</filename></default><alias><a xml:lang=\"de\">a.htm</a></alias>");
       },
       "Missing resid/helpid for <alias> entry"},
      {"an alias without a for the language",
       [](HelpProjectConfigFile& f) {
         // The help id is there, so the page is what is missing: "it" matches neither "de-at" nor
         // "de", and there is no neutral page to fall back on.
         f.Set("alias_table", "<default><filename xml:lang=\"de\">i.htm</filename></default><alias helpid=\"H\"><a xml:lang=\"it\">a.htm</a></alias>");
       },
       "Missing <a> for <alias> entry"},
  };
  for (const Case& c : cases) {
    HelpProjectRun run;
    HelpProjectConfigFile config = HelpProjectConfig(run.folder, "1", alias);
    // The change is applied to a configuration that is otherwise good and built anew for each
    // case, so no case inherits the damage of another.
    c.change(config);
    EXPECT_FALSE(run.Run(config)) << c.what;
    // The error names the base folder as the system has it, the log in its POSIX form.
    std::string expected = c.error, logged = c.logged.empty() ? c.error : c.logged;
    // One position serves both strings, because a case with the placeholder has no log text of its
    // own and logged is then a copy of the error. For the HTML base the error ends in the system's
    // path with "\nohtml\" and the log in the POSIX path with "/nohtml/".
    if (const size_t at = expected.find("{base}"); at != std::string::npos) {
      expected.replace(at, 6, resourcetest::Utf8(run.folder.Win(u"").c_str()) + "\\");
      logged.replace(at, 6, run.folder.Posix("") + "/");
      // The replacement starts at the path, so the words before it stay untouched.
      std::replace(logged.begin() + static_cast<std::ptrdiff_t>(at), logged.end(), '\\', '/');
    }
    EXPECT_EQ(resourcetest::Utf8(run.error), expected) << c.what;
    EXPECT_NE(run.Logged().find(logged), std::string::npos) << c.what << ": logged as an error";
    // Errors in the alias table come last in the configuration, yet they too leave no map behind:
    // the configuration is checked to its end before the map is written.
    EXPECT_FALSE(run.folder.Exists("help/orvida.map")) << c.what;
  }
}

TEST(ResManagerHelpProject, AnUnreadableConfigurationOrResourceFileFailsWithTheParsersText) {
  HelpProjectRun run;
  // The elements are left open, so the parser stops inside the first line. The file is written by
  // hand because Run would replace it with a well-formed one.
  run.folder.Write("help.xml", "<help_resources><basepath>");
  EXPECT_FALSE(run.manager.CreateHelpSupportFiles(run.resource.c_str(), run.folder.Win(u"help.xml").c_str(), u"de",
                                                  run.error));
  // Searching backwards from position 0 can match at the start alone, so this tests that the text
  // begins with the word. The error number after it is left open.
  EXPECT_EQ(resourcetest::Utf8(run.error).rfind("Error ", 0), 0u) << resourcetest::Utf8(run.error);
  EXPECT_NE(resourcetest::Utf8(run.error).find(" at line 1: '"), std::string::npos) << resourcetest::Utf8(run.error);
  EXPECT_EQ(resourcetest::Utf8(run.error).find(" in file "), std::string::npos) << resourcetest::Utf8(run.error);

  testsupport::ResourceFile broken = testsupport::CompleteResourceFile(2, 3);
  // An entry without a number, in a table without a base to count from, breaks the resource file
  // while the configuration stays good. The loader's message comes back unchanged.
  broken.Set("stock_id", "<rid resid=\"A\"/>");
  broken.WriteTo(run.folder, "orvida5res.xml");
  EXPECT_FALSE(run.Run(HelpProjectConfig(run.folder, "1", "")));
  EXPECT_EQ(resourcetest::Utf8(run.error), "Missing value and no base_id set in <stock_id>");
}

TEST(ResManagerHelpProject, AFileThatCannotBeWrittenFailsItsStepAndKeepsTheOlderFile) {
  struct Case {
    const char* file;
    const char* error;
  };
  const Case cases[] = {{"help/orvida.map", "Error writing map file"},
                        {"help/orvida.ali", "Error writing alias file"},
                        {"help/orvida.inc", "Error writing include file"}};
  for (const Case& c : cases) {
    HelpProjectRun run;
    const HelpProjectConfigFile config = HelpProjectConfig(run.folder, "1", HelpProjectAliases(run.contents));
    // The first run creates the three files and the pages, so the second run can add nothing new,
    // and a difference in the listing afterwards comes from the failed write.
    ASSERT_TRUE(run.Run(config)) << resourcetest::Utf8(run.error);
    run.folder.Write(c.file, "older");
    // The file is made read-only while its folder stays writable, so a write by way of a second
    // file could still begin. The count below checks that such a file is not left behind.
    ASSERT_EQ(::chmod(run.folder.Posix(c.file).c_str(), 0444), 0);
    const std::vector<std::string> entries = run.folder.Entries();
    EXPECT_FALSE(run.Run(config)) << c.file;
    EXPECT_EQ(resourcetest::Utf8(run.error), c.error);
    EXPECT_EQ(run.folder.Read(c.file), "older");
    EXPECT_EQ(run.folder.Entries(), entries) << c.file;
    // Counts the entries of the help folder from its first to the end iterator: the map, alias and
    // include files and nothing more. The listing of the base folder does not look in there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.folder.Posix("help")),
                            std::filesystem::directory_iterator()),
              3) << c.file << ": no file left aside";
  }
  // A write that fails on its way to the disk: the alias log, the first
  // file, raises the file layer's exception.
  HelpProjectRun run;
  const HelpProjectConfigFile config = HelpProjectConfig(run.folder, "1", HelpProjectAliases(run.contents));
  ASSERT_TRUE(run.Run(config)) << resourcetest::Utf8(run.error);
  const std::string older = run.folder.Read("orvida.alias.txt");
  // Starts as true, so the false expected below can only come from the run.
  bool result = true;
  {
    // The fault lasts as long as this object, so the block keeps it to the one run and the checks
    // after it work with normal files.
    plat::FileFlushFaultForTesting fault;
    result = run.Run(config);
  }
  EXPECT_FALSE(result);
  // The run turns the exception into a false result with an error text. The wording is left open
  // here, unlike the three fixed messages above.
  EXPECT_FALSE(run.error.IsEmpty());
  EXPECT_EQ(run.folder.Read("orvida.alias.txt"), older);
}

}  // namespace
