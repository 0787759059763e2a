// The missing-translation report for German on a resource file that lacks
// texts of every kind, with notrans elements and the part files beside it:
// every missing resource in its section with the counts, UTF-16 with its
// mark; the language rule (trimmed, exact case, quotes checked as they
// stand); the single line for an unsupported language; part files that are
// missing or do not parse; empty tables; a copy sharing the document; and a
// report that cannot be written leaving the older one whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXRMTester.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"

namespace {

// A caption that has its German text, for the one control of the dialog fixture that must stay out
// of the report.
const std::string kTesterDe = "<c xml:lang=\"de\">x</c>";

// Both arguments go in unescaped, so a quote or an angle bracket in them would break the XML of
// the whole fixture.
std::string TesterText(const std::string& element, const std::string& lang) {
  return "<" + element + " xml:lang=\"" + lang + "\">t</" + element + ">";
}

// The main file: commands, menus and object properties, some without German.
testsupport::ResourceFile TesterMainFile() {
  testsupport::ResourceFile file;
  // The list has to cover "de", because a language outside it ends in the one-line report instead
  // of the sections.
  file.languages = testsupport::ResourceLanguages(2);
  // With "de", ID_B, ID_D and ID_E are reported. The value " yes " is trimmed and exempts ID_C,
  // while "maybe" and "0" exempt nothing. ID_E fails on letter case, since "DE" does not match
  // "de", and it sits in a second group to show that the walk goes past the first. The command
  // without a resid lacks German as well but gets no line.
  file.Set("command_table",
           "<command_group><cmd resid=\"ID_A\">" + TesterText("c", "de") + "</cmd><!-- a comment -->"
           "<cmd resid=\"ID_B\">" + TesterText("c", "en-us") + TesterText("c", "x-default") + "</cmd>"
           "<cmd resid=\"ID_C\" notrans=\" yes \">" + TesterText("c", "en-us") + "</cmd>"
           "<cmd resid=\"ID_D\" notrans=\"maybe\">" + TesterText("c", "en-us") + "</cmd>"
           "<cmd notrans=\"0\">" + TesterText("c", "en-us") + "</cmd></command_group>"
           "<command_group><cmd resid=\"ID_E\" notrans=\"0\">" + TesterText("c", "DE") + "</cmd></command_group>");
  // IDR_SUB and IDR_DEEP are reported, so the check goes down into nested menus. The menu without
  // a resid is a child of IDR_MAIN; it gets no line, and neither does IDR_HIDDEN below it,
  // although both lack German. IDR_NONAME has no name element, so it has no text that could be
  // missing.
  file.Set("menu_table",
           "<menu resid=\"IDR_MAIN\"><name>" + TesterText("n", "de") + "</name>"
           "<menu resid=\"IDR_SUB\"><name>" + TesterText("n", "en-us") + "</name>"
           "<menu resid=\"IDR_DEEP\"><name>" + TesterText("n", "x-default") + "</name></menu></menu>"
           "<menu><name>" + TesterText("n", "en-us") + "</name><menu resid=\"IDR_HIDDEN\"><name>" +
               TesterText("n", "en-us") + "</name></menu></menu></menu>"
           "<menu resid=\"IDR_NONAME\"><item>ID_A</item></menu>");
  // Name, desc and group are judged one by one: op.a gives a line for its group alone, op.b one
  // for its name and one for its desc. The desc of op.a has no German but is marked "default",
  // which is accepted. A group element that is absent, as in op.b, is not reported.
  file.Set("object_properties_table",
           "<property_group><property resid=\"op.a\">" + TesterText("name", "de") + TesterText("desc", "default") +
               TesterText("group", "en-us") + "</property>"
           "<property resid=\"op.b\">" + TesterText("name", "en-us") + TesterText("desc", "en-us") + "</property>"
           "<property resid=\"op.c\" notrans=\"1\">" + TesterText("name", "en-us") + "</property>"
           "<property>" + TesterText("name", "en-us") + "</property></property_group>");
  return file;
}

// The names carry the stem of the main file, res.xml, and have to stay in step with it: the
// load-error test expects these paths in the report.
void TesterWriteParts(const testsupport::TestFolder& folder) {
  // S2 has only a default text and S4 no text at all, and both are reported; "nope" does not
  // exempt S4 as "true" does S3.
  testsupport::SideResourceFile(
      "string_table", "<string_group><str resid=\"S1\">" + TesterText("s", "de") + "</str><str resid=\"S2\">" +
                          TesterText("s", "x-default") + "</str><str resid=\"S3\" notrans=\"true\">" +
                          TesterText("s", "en-us") + "</str><str resid=\"S4\" notrans=\"nope\"/></string_group>")
      .WriteTo(folder, "res_str.xml");
  // M2 is marked notrans="yes" and is still expected in the report, so the attribute has no effect
  // on messages, unlike on strings and commands.
  testsupport::SideResourceFile("message_table", "<message_group><msg resid=\"M1\">" + TesterText("m", "de") +
                                                     "</msg><msg resid=\"M2\" notrans=\"yes\">" +
                                                     TesterText("m", "en-us") + "</msg></message_group>")
      .WriteTo(folder, "res_msg.xml");
  // Used three times in DLG1 to show that equal controls are not merged: the report has three ctrl
  // lines and counts them all.
  const std::string ctrl = "<ctrl text=\"#l_x\">" + TesterText("c", "en-us") + "</ctrl>";
  // DLG1 gives five lines: three ctrl, one textdata for "a", and one listdata although two of its
  // entries lack German. The blocks marked "Y" and "1" are exempt. With the caption of DLG2 the
  // count is 6; the dialog without a resid adds nothing.
  testsupport::SideResourceFile(
      "dialog_table",
      "<dialog resid=\"DLG1\">" + TesterText("caption", "de") + ctrl + ctrl + ctrl +
          "<ctrl text=\"#l_ok\">" + kTesterDe + "</ctrl>"
          "<textdata><td tid=\"a\">" + TesterText("t", "x-default") + "</td><td tid=\"b\">" + TesterText("t", "de") +
          "</td></textdata><textdata notrans=\"Y\"><td tid=\"c\"/></textdata>"
          "<listdata text=\"IDC_L\"><ld>" + TesterText("l", "x-default") + "</ld><ld>" + TesterText("l", "en-us") +
          "</ld></listdata><listdata text=\"IDC_M\" notrans=\"1\"><ld/></listdata></dialog>"
          "<dialog resid=\"DLG2\">" + TesterText("caption", "en-us") + "</dialog>"
          "<dialog>" + TesterText("caption", "en-us") + "</dialog>")
      .WriteTo(folder, "res_dlg.xml");
}

// The main file and its three part files in a folder of their own.
struct TesterFiles {
  // Must stay declared before main, whose initializer already writes into this folder; the
  // constructor body then adds the part files.
  testsupport::TestFolder folder;
  std::u16string main = TesterMainFile().WriteTo(folder, "res.xml");
  TesterFiles() { TesterWriteParts(folder); }
  bool Check(VXRMTester& tester, const char16_t* language, const char16_t* report) const {
    return tester.CheckMissingLangResources(main.c_str(), language, folder.Win(report).c_str());
  }
};

// Turns the report into UTF-8 for comparison. Without the mark, an empty file included, it returns
// a plain sentence, so the comparison fails and shows the reason. The bytes are copied straight
// into char16_t, which relies on a little-endian host.
std::string TesterReport(const testsupport::TestFolder& folder, const std::string& name) {
  const std::string bytes = folder.Read(name);
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "no byte-order mark";
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
  return plat::ToUtf8(text);
}

// The language has to be passed as it looks after trimming: a check with " de\t" still reports
// 'de'.
std::string TesterFirstLine(const std::u16string& file, const std::string& language) {
  return "Testing file '" + resourcetest::Utf8(file.c_str()) + "' for missing language resources for langid '" +
         language + "'\r\n";
}

// The whole report for "de" after its first line. Entries follow document order, the last three
// tables put the kind or the id after a tab as shown, and the count line keeps its plural even for
// 1. A change to the fixtures above has to be matched here.
const char kTesterSections[] =
    "[command_table]\r\n\tID_B\r\n\tID_D\r\n\tID_E\r\n[3 missing resources]\r\n\r\n"
    "[menu_table]\r\n\tIDR_SUB\r\n\tIDR_DEEP\r\n[2 missing resources]\r\n\r\n"
    "[object_properties_table]\r\n\tgroup\top.a\r\n\tname\top.b\r\n\tdesc\top.b\r\n[3 missing resources]\r\n\r\n"
    "[string_table]\r\n\tS2\r\n\tS4\r\n[2 missing resources]\r\n\r\n"
    "[message_table]\r\n\tM2\r\n[1 missing resources]\r\n\r\n"
    "[dialog_table]\r\n\tctrl\tDLG1\r\n\tctrl\tDLG1\r\n\tctrl\tDLG1\r\n\ttextdata\tDLG1\r\n\tlistdata\tDLG1\r\n"
    "\tcaption\tDLG2\r\n[6 missing resources]\r\n\r\n";

TEST(RMTester, EveryMissingResourceStandsInItsSectionWithTheCounts) {
  TesterFiles files;
  VXRMTester tester;
  // Blanks around the id are trimmed before it is used anywhere.
  ASSERT_TRUE(files.Check(tester, u" de\t", u"report.txt"));
  // Compares the complete text, so an exempt resource that slipped in would fail the test just as
  // a missing line would.
  EXPECT_EQ(TesterReport(files.folder, "report.txt"), TesterFirstLine(files.main, "de") + kTesterSections);
}

TEST(RMTester, ALanguageTheFileDoesNotListGetsOneLine) {
  // Other letter case, quotes and brackets that would end or change a query.
  const char* const languages[] = {"fr", "DE", "de'", "de' or 'x'='x", "de\"]|//*[\"", "x-default", ""};
  TesterFiles files;
  const testsupport::TestFolder& folder = files.folder;
  const std::u16string& main = files.main;
  for (const char* language : languages) {
    // A new tester for each id, so that no document loaded for the previous one can play a part.
    VXRMTester tester;
    const std::u16string id = plat::FromUtf8(language);
    // An unsupported language is a result, not a failure: the call returns true and the report
    // holds the explanation.
    EXPECT_TRUE(tester.CheckMissingLangResources(main.c_str(), id.c_str(), folder.Win(u"report.txt").c_str()))
        << language;
    EXPECT_EQ(TesterReport(folder, "report.txt"),
              TesterFirstLine(main, language) + "The language '" + language + "' is not supported by this resource file.\r\n")
        << language;
  }
}

TEST(RMTester, APartFileThatCannotBeLoadedStandsInPlaceOfItsSection) {
  TesterFiles files;
  const testsupport::TestFolder& folder = files.folder;
  const std::u16string& main = files.main;
  // Two different failures, a file that is absent and one whose elements are not closed. The check
  // still returns true, as the main file loads.
  std::filesystem::remove(folder.Posix("res_msg.xml"));
  folder.Write("res_str.xml", "<ressource_file><string_table>");
  VXRMTester tester;
  ASSERT_TRUE(tester.CheckMissingLangResources(main.c_str(), u"de", folder.Win(u"report.txt").c_str()));
  const std::string report = TesterReport(folder, "report.txt");
  const std::string sections(kTesterSections);
  const size_t strings = sections.find("[string_table]"), dialogs = sections.find("[dialog_table]");
  // Everything before the string section must be as in the full report, so the failing parts do
  // not disturb the tables of the main file.
  ASSERT_EQ(report.compare(0, TesterFirstLine(main, "de").size() + strings, TesterFirstLine(main, "de") + sections.substr(0, strings)), 0)
      << report;
  // The two load errors, each without a line end, then the dialog section.
  const std::string rest = report.substr(TesterFirstLine(main, "de").size() + strings);
  const std::string strFile = resourcetest::Utf8(folder.Win(u"res_str.xml").c_str());
  const std::string msgFile = resourcetest::Utf8(folder.Win(u"res_msg.xml").c_str());
  // The parser's own wording is left open; an error is recognised by its "Error " at the start and
  // the file path at its end.
  const size_t strEnd = rest.find(" in file " + strFile);
  ASSERT_NE(strEnd, std::string::npos) << rest;
  EXPECT_EQ(rest.rfind("Error ", 0), 0u) << rest;
  const std::string afterStr = rest.substr(strEnd + std::strlen(" in file ") + strFile.size());
  EXPECT_EQ(afterStr.rfind("Error ", 0), 0u) << afterStr;
  const std::string tail = " in file " + msgFile + sections.substr(dialogs);
  // Guards the subtraction below, which would wrap around for a shorter text.
  ASSERT_GE(afterStr.size(), tail.size());
  EXPECT_EQ(afterStr.substr(afterStr.size() - tail.size()), tail);
}

TEST(RMTester, AMainFileThatCannotBeLoadedFailsWithItsError) {
  testsupport::TestFolder folder;
  folder.Write("res.xml", "<ressource_file><command_table>");
  VXRMTester tester;
  // Unlike a part file, a main file that does not load makes the call return false, yet the report
  // is still written with its first line and the error.
  EXPECT_FALSE(tester.CheckMissingLangResources(folder.Win(u"res.xml").c_str(), u"de", folder.Win(u"report.txt").c_str()));
  const std::string report = TesterReport(folder, "report.txt");
  const std::string first = TesterFirstLine(folder.Win(u"res.xml"), "de");
  ASSERT_EQ(report.compare(0, first.size(), first), 0) << report;
  EXPECT_EQ(report.substr(first.size()).rfind("Error ", 0), 0u) << report;
  const std::string end = " in file " + resourcetest::Utf8(folder.Win(u"res.xml").c_str());
  ASSERT_GE(report.size(), end.size());
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
}

TEST(RMTester, EmptyTablesStillWriteTheirHeadersAndCounts) {
  testsupport::TestFolder folder;
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  const std::u16string main = file.WriteTo(folder, "res.xml");
  // A root element alone is enough for a part file to load, so the tables it lacks count as empty
  // and not as load errors.
  for (const char* part : {"res_str.xml", "res_msg.xml", "res_dlg.xml"}) folder.Write(part, "<ressource_file/>");
  VXRMTester tester;
  ASSERT_TRUE(tester.CheckMissingLangResources(main.c_str(), u"en-us", folder.Win(u"report.txt").c_str()));
  std::string expected = TesterFirstLine(main, "en-us");
  for (const char* table : {"command_table", "menu_table", "object_properties_table", "string_table", "message_table",
                            "dialog_table"})
    expected += std::string("[") + table + "]\r\n[0 missing resources]\r\n\r\n";
  EXPECT_EQ(TesterReport(folder, "report.txt"), expected);
}

// A tester whose loaded document a test compares.
class TesterProbe : public VXRMTester {
 public:
  // Hands out the raw pointer without adding a reference, so a caller must not release it and may
  // use it only while the tester holds the document.
  IXMLDOMDocument *LoadedDocument() const { return Document.GetInterfacePtr(); }
};

TEST(RMTester, ACopySharesTheDocumentAndChecksAgainAlike) {
  TesterFiles files;
  TesterProbe tester;
  ASSERT_TRUE(files.Check(tester, u"de", u"first.txt"));
  TesterProbe copy(tester);
  ASSERT_NE(tester.LoadedDocument(), nullptr);
  EXPECT_EQ(copy.LoadedDocument(), tester.LoadedDocument());
  TesterProbe assigned;
  assigned = tester;
  EXPECT_EQ(assigned.LoadedDocument(), tester.LoadedDocument());
  ASSERT_TRUE(files.Check(copy, u"de", u"second.txt"));
  // The bytes can be compared directly because the report names the resource file and not its own
  // path.
  EXPECT_EQ(files.folder.Read("second.txt"), files.folder.Read("first.txt"));
  // The original's document outlives the copy's new load.
  EXPECT_NE(copy.LoadedDocument(), tester.LoadedDocument());
}

TEST(RMTester, AReportThatCannotBeWrittenRaisesAndKeepsTheOlderReport) {
  TesterFiles files;
  const testsupport::TestFolder& folder = files.folder;
  const std::u16string& main = files.main;
  folder.Write("report.txt", "older");
  VXRMTester tester;
  {
    // Lives for this block only; the last check below must fail because of its folder, not because
    // of the flush.
    plat::FileFlushFaultForTesting fault;
    EXPECT_THROW(tester.CheckMissingLangResources(main.c_str(), u"de", folder.Win(u"report.txt").c_str()), CRKException);
  }
  EXPECT_EQ(folder.Read("report.txt"), "older");
  // Also shows that no partly written file stays behind next to the report.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"report.txt", "res.xml", "res_dlg.xml", "res_msg.xml", "res_str.xml"}));
  EXPECT_THROW(tester.CheckMissingLangResources(main.c_str(), u"de", folder.Win(u"no\\such\\report.txt").c_str()),
               CRKException);
}

}  // namespace
