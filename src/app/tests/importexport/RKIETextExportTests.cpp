// The text export over a real catalogue whose files carry labels with line
// breaks, quotes, ";" and non-ASCII text, and ratings. It covers:
// - the fields text: names, numbered fields, the name rules, as a table;
// - the records as written, byte for byte, for the cases a user meets
//   (default preset, header line, separators in values, quoting of older
//   presets), as a table;
// - each format read back by a real reader: the delimited files by
//   Python's csv module, the XML through the program's XML reader (a field
//   named "Focal length" included), the JSON through the web services' JSON
//   reader, every value equal to the catalogue's;
// - an older file of the output's name survives a cancel, a read-only
//   target, a read-only folder and a full disk byte for byte, with nothing
//   left beside it;
// - the preset's stored form and the quoting rule of older records;
// - the records in the order of a named sort definition;
// - the completion message, whose button shows the file in the desktop's
//   file manager (a stand-in on a session bus of the test's own).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/importexport/DlgImpExpTextExport.h"
#include "src/app/importexport/RKIETextExport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FileManagerBus.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "testsupport/ToolOutput.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"

namespace {

using TextPreset = CRKIETextExport::SMyPreset;

// A manager whose cancel is pressed once the export has asked a given number of times.
class TextExportCancellingManager : public CRKIEManager {
 public:
  // A negative value switches cancelling off; 0 cancels at the very first question.
  int cancelAfter = -1;
  int asked = 0;
  // The short circuit leaves asked at 0 while cancelling is off. With cancelAfter 2 the first two
  // calls give 1 > 2 and 2 > 2, both false, and the third gives 3 > 2, true. From then on the
  // answer stays true, so an export that asks again after stopping gets the same reply.
  bool IsCancelled() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
};

// The labels of the files a, b, c and gone, in that order.
const std::vector<std::u16string> kLabels = {u"first line\r\nsecond line", u"say \"hi\"; then a;b",
                                             u"Größe – naïve café", u""};
// Runs parallel to kLabels and to the order of ids_, so an index stands for the same file in all
// three. A 0 means that SetUp stores no rating, and the exports are expected to show such a file
// as zero.
const std::vector<double> kRatings = {1, 2, 5, 0};

// Gives the tests four catalogued files with known labels and ratings, and one export module to
// run over them. Tests normally go through NewPreset, then Export, then read the output back from
// dir_; those that need a window or a missing preset call module_.Run themselves.
class TextExportTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "c", "gone"}, 8, 8, u"textexport");
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    // The rating and label tags go into the catalogue before any value is set on a file. The
    // constants count from 1, hence the - 1 for the list index.
    sfvtest::PutTags(*engine_, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    for (size_t i = 0; i < ids_.size(); ++i) {
      // The last file keeps no label and no rating.
      if (!kLabels[i].empty()) {
        ASSERT_TRUE(engine_->Metabase().SetLabel(ids_[i], CString(kLabels[i]))) << i;
      }
      if (kRatings[i] != 0) {
        ASSERT_TRUE(engine_->Metabase().SetRating(ids_[i], kRatings[i])) << i;
      }
    }
  }

  // Leaves everything but the file name at the module's defaults, so a test states just the
  // settings it is about. The name goes in as a Windows path inside dir_, while the tests read the
  // result through dir_.Posix with the same relative name.
  std::unique_ptr<TextPreset> NewPreset(const std::string& output) {
    std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
    std::unique_ptr<TextPreset> preset(dynamic_cast<TextPreset*>(made.release()));
    preset->fileName = CString(dir_.Win(plat::FromUtf8(output)).c_str());
    return preset;
  }

  // Runs the export over ids_ in their present order, so a test that changes ids_ changes what is
  // exported. Both window arguments are null, so no dialog or message can hold up the test.
  // Without a manager of its own the test gets the fixture's.
  bool Export(const TextPreset& preset, CRKIEManager* manager = nullptr) {
    SExecutionContext context;
    context.type = exctFile;
    for (const UINT id : ids_) context.ids.push_back(id);
    // Run takes a preset it may write to; the clone keeps the caller's preset as it was for later
    // comparison or another export.
    auto copy = std::unique_ptr<CRKImportExport::SPreset>(preset.Clone());
    return module_.Run(manager ? manager : manager_.get(), nullptr, nullptr, copy.get(), &context, u"");
  }

  std::string FullName(const std::string& name) const { return plat::ToUtf8(Win("src/" + name + ".jpg").view()); }

  // The rows Python's csv module reads, each field joined by "|" with
  // control characters escaped; the first line is the row count.
  std::string CsvRows(const std::string& output, const char* encoding, const char* delimiter, bool quoted) const {
    // Under -c the first argument after the script is sys.argv[1]. The empty newline setting hands
    // line breaks to the csv module untouched, which it needs to keep a CR LF inside a quoted
    // value. With QUOTE_NONE a quote is an ordinary character. The escaping turns a line break
    // within a value into the visible text \r\n, so each row prints as one line.
    static const char* const kReader =
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[3],\n"
        "                           quoting=csv.QUOTE_MINIMAL if sys.argv[4] == '1' else csv.QUOTE_NONE))\n"
        "print(len(rows))\n"
        "for row in rows:\n"
        "    print('|'.join(row).encode('unicode_escape').decode('ascii'))\n";
    return testsupport::ToolOutputOnce(
        {"python3", "-c", kReader, dir_.Posix(output), encoding, delimiter, quoted ? "1" : "0"});
  }

  CRKIETextExport module_;
};

std::string TextExportUtf8(const std::u16string& text) { return plat::ToUtf8(text); }
std::string TextExportUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

}  // namespace

// The part before the first colon becomes the name if it can serve as one, and the rest the
// template. In "a-b:<tab>y" the dash turns into "_" and the blank after the colon is dropped,
// giving a_b and y. A line that starts with a colon or a tab has no name and is kept whole as the
// template.
TEST(TextExportFields, NamesAndTemplatesFollowTheLineRules) {
  struct Case {
    const char* what;
    const char16_t* text;
    // Asks for names fit for XML output: one that starts with "xml" in any case gets an "x" in
    // front, since XML reserves such names. Blanks are still kept at this stage; MakeXMLName
    // replaces them later.
    bool xmlNames;
    std::vector<std::pair<std::u16string, std::u16string>> fields;
  };
  // Numbers count the unnamed fields and not the lines: in the first case {File.Ext} stands on the
  // second line and is still F1. A leading digit, underscore or blank gets an "F" in front, so
  // "123abc" becomes F123abc and "_x" becomes F_x.
  const std::vector<Case> cases = {
      {"a named and an unnamed line", u"Name: {File.Name}\r\n{File.Ext}", false,
       {{u"Name", u"{File.Name}"}, {u"F1", u"{File.Ext}"}}},
      {"a leading digit, a dash", u"123abc:x\na-b:\ty", false, {{u"F123abc", u"x"}, {u"a_b", u"y"}}},
      {"XML in front, delimited", u"xmlData: {File.Name}", false, {{u"xmlData", u"{File.Name}"}}},
      {"XML in front, XML output", u"xmlData: {File.Name}\rXMLish: v", true,
       {{u"xxmlData", u"{File.Name}"}, {u"xXMLish", u"v"}}},
      {"empty lines skipped, unnamed counted in order", u"\r\n{A}\n\n:{B}\n\tC: d\nno name here", false,
       {{u"F1", u"{A}"}, {u"F2", u":{B}"}, {u"F3", u"\tC: d"}, {u"F4", u"no name here"}}},
      {"blanks stay, a colon in the template stays", u"Focal length: {a}:{b}", true,
       {{u"Focal length", u"{a}:{b}"}}},
      {"a name that starts with a blank or underscore", u"_x: 1\n x: 2", false, {{u"F_x", u"1"}, {u"F x", u"2"}}},
  };
  for (const Case& c : cases) {
    CRKIETextExport::FieldList fields;
    EXPECT_TRUE(CRKIETextExport::ParseFields(CString(c.text), fields, c.xmlNames)) << c.what;
    // Copied into standard string pairs so that one comparison checks names, templates, count and
    // order together.
    std::vector<std::pair<std::u16string, std::u16string>> got;
    for (const auto& field : fields) got.emplace_back(field.first.str(), field.second.str());
    EXPECT_EQ(got, c.fields) << c.what;
  }
  CRKIETextExport::FieldList none;
  // Text with nothing but line breaks yields no field, which is reported as failure. An export
  // with such a preset has to stop before it creates a file.
  EXPECT_FALSE(CRKIETextExport::ParseFields(u"\r\n\r\n", none, false));
}

TEST(TextExportFields, XmlNamesHoldOnlyNameCharacters) {
  struct Case {
    const char16_t* name;
    const char16_t* xml;
  };
  // The blank and the line separator U+2028 are not allowed in an XML name and become "_". The
  // middle dot U+00B7 is allowed after the first character and stays, as do letters such as "ö"
  // and "ß".
  for (const Case& c : {Case{u"Focal length", u"Focal_length"}, Case{u"F1", u"F1"}, Case{u"Größe", u"Größe"},
                        Case{u"F123abc", u"F123abc"}, Case{u"a\u00B7b", u"a\u00B7b"}, Case{u"a\u2028b", u"a_b"}}) {
    EXPECT_EQ(CRKIETextExport::MakeXMLName(c.name).str(), std::u16string(c.xml));
  }
}

// The records as a reader gets them, byte for byte.
TEST_F(TextExportTest, TheRecordsAreWrittenAsTheOptionsSay) {
  // The UTF-8 byte order mark, expected once at the start of the file and not before each record.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    const char16_t* fields;
    DWORD options;
    // Both separators are written with placeholders such as {tab} or {cr}{lf}, and the export puts
    // the real characters in the file.
    const char16_t* fieldSeparator;
    const char16_t* recordSeparator;
    std::string expected;
  };
  // Without quoting, a value must not hold anything that would end it early. With ";" as
  // separator, "then a;b" becomes "then a_b", and a CR LF becomes one "_", not two. With a tab as
  // separator the ";" is harmless and stays. With quoting the value is kept whole and inner quotes
  // are doubled, but an empty value gets no quotes at all, so the last record ends in a bare ";".
  const std::vector<Case> cases = {
      {"the default preset: full names, CR LF", u"{File.FullName}", 0, u";", u"{cr}{lf}",
       bom + FullName("a") + "\r\n" + FullName("b") + "\r\n" + FullName("c") + "\r\n" + FullName("gone") + "\r\n"},
      {"a header of Name and F1", u"Name: {File.Name}\n{File.Ext}", TextPreset::eHeaderLine, u";", u"{cr}{lf}",
       bom + "Name;F1\r\na;jpg\r\nb;jpg\r\nc;jpg\r\ngone;jpg\r\n"},
      {"separators and line breaks in values become _", u"{File.Name}\nL: {File.Label}", TextPreset::eHeaderLine,
       u";", u"{cr}{lf}",
       bom + "F1;L\r\na;first line_second line\r\nb;say \"hi\"_ then a_b\r\nc;" + TextExportUtf8(kLabels[2]) +
           "\r\ngone;\r\n"},
      {"a tab between values, LF after records", u"{File.Name}\n{File.Label}", 0, u"{tab}", u"{lf}",
       bom + "a\tfirst line_second line\nb\tsay \"hi\"; then a;b\nc\t" + TextExportUtf8(kLabels[2]) + "\ngone\t\n"},
      {"quoted values stay whole, empty ones stay empty", u"{File.Name}\n{File.Label}",
       TextPreset::eQuoteValues | TextPreset::eHeaderLine, u";", u"{cr}{lf}",
       bom + "\"F1\";\"F2\"\r\n\"a\";\"first line\r\nsecond line\"\r\n\"b\";\"say \"\"hi\"\"; then a;b\"\r\n\"c\";\"" +
           TextExportUtf8(kLabels[2]) + "\"\r\n\"gone\";\r\n"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A name of its own for each case, so that the bytes of an earlier case can't be taken for the
    // result of this one.
    const std::string output = "out" + std::to_string(i) + ".txt";
    auto preset = NewPreset(output);
    preset->fields = c.fields;
    preset->options = c.options;
    preset->fieldSeparator = c.fieldSeparator;
    preset->recordSeparator = c.recordSeparator;
    ASSERT_TRUE(Export(*preset)) << c.what;
    EXPECT_EQ(testsupport::FileBytes(dir_.Posix(output)), c.expected) << c.what;
  }
}

// Python's csv module reads one row per file from either encoding, each
// value as the catalogue holds it (line breaks and separators as "_").
TEST_F(TextExportTest, DelimitedFilesReadBackWithOneRowPerFile) {
  struct Case {
    int format;
    const char* encoding;
    DWORD options;
    std::string rows;
  };
  const std::string plain = "a|first line_second line|1.00\nb|say \"hi\"_ then a_b|2.00\nc|Gr\\xf6\\xdfe \\u2013 na\\xefve "
                            "caf\\xe9|5.00\ngone||0.00\n";
  const std::string quoted = "a|first line\\r\\nsecond line|1.00\nb|say \"hi\"; then a;b|2.00\nc|Gr\\xf6\\xdfe \\u2013 "
                             "na\\xefve caf\\xe9|5.00\ngone||0.00\n";
  // Both decoders use up the byte order mark: utf-8-sig strips it and utf-16 takes the byte order
  // from it. Otherwise the mark would be read as part of the first value. The quoted case still
  // counts 4 rows although one value spans two lines.
  for (const Case& c : {Case{CRKIETextExport::eFormatTextUTF8, "utf-8-sig", 0, "4\n" + plain},
                        Case{CRKIETextExport::eFormatTextUTF16, "utf-16", 0, "4\n" + plain},
                        Case{CRKIETextExport::eFormatTextUTF16, "utf-16", TextPreset::eQuoteValues, "4\n" + quoted}}) {
    const std::string output = "rows" + std::to_string(c.format) + std::to_string(c.options) + ".txt";
    auto preset = NewPreset(output);
    preset->format = c.format;
    preset->options = c.options;
    preset->fields = u"{File.Name}\n{File.Label}\n{File.Rating}";
    ASSERT_TRUE(Export(*preset));
    EXPECT_EQ(CsvRows(output, c.encoding, ";", c.options != 0), c.rows) << c.encoding;
  }
}

TEST_F(TextExportTest, TheXmlFileIsWellFormedWithEveryValue) {
  auto preset = NewPreset("out.xml");
  preset->format = CRKIETextExport::eFormatXML;
  preset->fields = u"Name: {File.Name}\nFocal length: {File.Label}\nxmlRating: {File.Rating}";
  ASSERT_TRUE(Export(*preset));
  EXPECT_EQ(testsupport::FileBytes(dir_.Posix("out.xml")).substr(0, 3), "\xEF\xBB\xBF");
  // The path reaches the shell as $0 and not as part of the script, so no character in it is read
  // as shell syntax. The word "accepted" is printed just when xmllint succeeds; otherwise its
  // errors, sent to standard output, show up in the failed comparison.
  EXPECT_EQ(testsupport::ToolOutputOnce({"sh", "-c", "xmllint --noout \"$0\" 2>&1 && echo accepted",
                                         dir_.Posix("out.xml")}),
            "accepted\n");
  IXMLDOMDocument2Ptr document;
  CString error;
  ASSERT_TRUE(VXXML::LoadDocument(CString(dir_.Win(u"out.xml").c_str()), document, error)) << TextExportUtf8(error.str());
  EXPECT_EQ(TextExportUtf8(document->GetdocumentElement()->GetnodeName().str()), "quelltar-orvida");
  IXMLDOMNodeListPtr records = document->selectNodes(_bstr_t(u"quelltar-orvida/filerec"));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->Getlength(), 4);
  for (LONG i = 0; i < records->Getlength(); ++i) {
    // The pattern "*" selects element children alone, so line breaks between the elements don't
    // add to the count of 3.
    IXMLDOMNodeListPtr values = records->Getitem(i)->selectNodes(_bstr_t(u"*"));
    ASSERT_EQ(values->Getlength(), 3);
    EXPECT_EQ(TextExportUtf8(values->Getitem(0)->GetnodeName().str()), "Name");
    // The blank was kept by ParseFields and is replaced for the element name. The JSON output of
    // the same field keeps it.
    EXPECT_EQ(TextExportUtf8(values->Getitem(1)->GetnodeName().str()), "Focal_length");
    EXPECT_EQ(TextExportUtf8(values->Getitem(2)->GetnodeName().str()), "xxmlRating");
    // A reader gets a line break as LF, as XML has it.
    std::u16string label = kLabels[static_cast<size_t>(i)];
    // Erasing one character at the position of the CR LF drops the CR and leaves the LF. One
    // replacement is enough, as no label here has more than one line break.
    if (const size_t at = label.find(u"\r\n"); at != std::u16string::npos) label.erase(at, 1);
    EXPECT_EQ(values->Getitem(1)->Gettext().str().str(), label) << i;
    // Compared as numbers, so the written "1.00" equals 1 and the unrated file's text equals 0.
    EXPECT_EQ(std::stod(TextExportUtf8(values->Getitem(2)->Gettext().str())), kRatings[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(TextExportTest, TheJsonFileHoldsEveryValueUnderItsFieldName) {
  auto preset = NewPreset("out.json");
  preset->format = CRKIETextExport::eFormatJSON;
  preset->fields = u"Name: {File.Name}\nFocal length: {File.Label}\nxmlRating: {File.Rating}";
  ASSERT_TRUE(Export(*preset));
  const std::string bytes = testsupport::FileBytes(dir_.Posix("out.json"));
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // Fixes the layout as well as the content: these 20 bytes run from the opening brace to the
  // first two letters of the first key, with CR LF after each bracket.
  EXPECT_EQ(bytes.substr(3, 20), "{\r\n\"data\": [\r\n{\r\n\"Na");
  web::JsonValue root;
  std::string error;
  // The mark is cut off first, because JSON text proper begins at the brace.
  ASSERT_TRUE(web::ParseJson(bytes.substr(3), root, error)) << error;
  ASSERT_EQ(root.Members().size(), 1u);
  EXPECT_EQ(root.Members()[0].first, "data");
  const auto& records = root.Members()[0].second.Elements();
  ASSERT_EQ(records.size(), 4u);
  const std::vector<std::string> names = {"a", "b", "c", "gone"};
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& members = records[i].Members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "Name");
    EXPECT_EQ(members[0].second.String(), names[i]);
    EXPECT_EQ(members[1].first, "Focal length") << "keys keep their blanks";
    // Line breaks and quotes come back unchanged, CR included, unlike in the XML, where the reader
    // turns CR LF into LF.
    EXPECT_EQ(members[1].second.String(), TextExportUtf8(kLabels[i]));
    // The "x" in front shows that the JSON output uses the XML rule for names that start with
    // "xml", though it leaves blanks alone.
    EXPECT_EQ(members[2].first, "xxmlRating");
    // Ratings are stored as JSON strings, hence the conversion before comparing.
    EXPECT_EQ(std::stod(members[2].second.String()), kRatings[i]);
  }
}

TEST_F(TextExportTest, AnEmptyFileSetGivesTheFrameAlone) {
  // Export builds its context from ids_, so this leaves it without a single file. Such an export
  // still succeeds and writes a complete document with an empty "data" list.
  ids_.clear();
  auto preset = NewPreset("empty.json");
  preset->format = CRKIETextExport::eFormatJSON;
  ASSERT_TRUE(Export(*preset));
  EXPECT_EQ(testsupport::FileBytes(dir_.Posix("empty.json")), "\xEF\xBB\xBF{\r\n\"data\": [\r\n]\r\n}\r\n");
}

// Last week's export stays as it was whatever stops this one, and nothing is left beside it.
TEST_F(TextExportTest, AnOlderFileSurvivesACancelAndEveryWriteFailure) {
  enum class Stop { eCancel, eReadOnlyTarget, eReadOnlyFolder, eFullDisk };
  struct Case {
    const char* what;
    Stop stop;
    int format;
  };
  const std::vector<Case> cases = {
      {"cancelled, delimited", Stop::eCancel, CRKIETextExport::eFormatTextUTF8},
      {"cancelled, XML", Stop::eCancel, CRKIETextExport::eFormatXML},
      {"cancelled, JSON", Stop::eCancel, CRKIETextExport::eFormatJSON},
      {"a read-only target, delimited", Stop::eReadOnlyTarget, CRKIETextExport::eFormatTextUTF16},
      {"a read-only target, XML", Stop::eReadOnlyTarget, CRKIETextExport::eFormatXML},
      {"a read-only folder, JSON", Stop::eReadOnlyFolder, CRKIETextExport::eFormatJSON},
      {"a full disk, delimited", Stop::eFullDisk, CRKIETextExport::eFormatTextUTF8},
      {"a full disk, XML", Stop::eFullDisk, CRKIETextExport::eFormatXML},
      {"a full disk, JSON", Stop::eFullDisk, CRKIETextExport::eFormatJSON},
  };
  const std::string older = "last week's export, which must stay";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string folder = "keep" + std::to_string(i);
    // A folder for each case makes the count of entries below meaningful, and keeps the
    // permissions set for one case away from the next.
    std::filesystem::create_directories(dir_.Posix(folder));
    const std::string output = folder + "/export.txt";
    dir_.Write(output, older);
    auto preset = NewPreset(output);
    preset->format = c.format;
    // Long enough values that the document passes the size limit of the full disk.
    preset->fields = u"{File.FullName}{File.FullName}{File.FullName}{File.FullName}";
    TextExportCancellingManager manager;
    // Starts as true so that a case which never got to its export would fail the check below.
    bool done = true;
    switch (c.stop) {
      case Stop::eCancel:
        // The export is stopped at its first question.
        manager.cancelAfter = 0;
        done = Export(*preset, &manager);
        break;
      case Stop::eReadOnlyTarget:
        ASSERT_EQ(::chmod(dir_.Posix(output).c_str(), 0444), 0);
        done = Export(*preset);
        break;
      case Stop::eReadOnlyFolder: {
        // Mode 0555 still allows listing and reading, which the checks below need, but an ordinary
        // user can't create, rename or delete entries in the folder. Root isn't bound by these
        // bits, so the result must not depend on who runs the test.
        ASSERT_EQ(::chmod(dir_.Posix(folder).c_str(), 0555), 0);
        testsupport::ScopedPermissionChecks asAnyUser;
        done = Export(*preset);
        break;
      }
      case Stop::eFullDisk: {
        // The older file is written before this limit applies, and the limit ends with the block,
        // before the checks run. Were it not in force, the export would succeed and the case would
        // test nothing, so ok() is asserted first.
        testsupport::ScopedFileSizeLimit full(64);
        ASSERT_TRUE(full.ok());
        done = Export(*preset);
        break;
      }
    }
    EXPECT_FALSE(done) << c.what;
    EXPECT_EQ(testsupport::FileBytes(dir_.Posix(output)), older) << c.what;
    // The one entry is the older file itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Posix(folder)),
                            std::filesystem::directory_iterator()),
              1)
        << c.what << ": nothing beside it";
  }
  // A cancel with no older file leaves no file at all.
  auto preset = NewPreset("never.txt");
  TextExportCancellingManager manager;
  manager.cancelAfter = 0;
  EXPECT_FALSE(Export(*preset, &manager));
  EXPECT_FALSE(std::filesystem::exists(dir_.Posix("never.txt")));
}

TEST_F(TextExportTest, WithNeitherPresetNorWindowNothingRuns) {
  SExecutionContext context;
  context.type = exctFile;
  context.ids.push_back(ids_[0]);
  // With no preset there is nothing to run with, and with no window there is no one to ask, so Run
  // gives up.
  EXPECT_FALSE(module_.Run(manager_.get(), nullptr, nullptr, nullptr, &context, u""));
  // Taken before the second attempt, so the comparison at the end shows any file that attempt
  // might have created.
  const std::vector<std::string> entries = dir_.Entries();
  auto preset = NewPreset("nofields.txt");
  preset->fields = u"\r\n";
  EXPECT_FALSE(Export(*preset)) << "no field, no file";
  EXPECT_EQ(dir_.Entries(), entries);
}

TEST_F(TextExportTest, AnOlderRecordQuotesAndTheCurrentOneDoesNot) {
  auto preset = NewPreset("quoted.txt");
  preset->strName = u"Old";
  preset->fields = u"{File.Name}\n{File.Label}";
  preset->fieldSeparator = u"{tab}";
  preset->sortDefinition = u"By name";
  struct Case {
    WORD version;
    DWORD storedOptions;
    DWORD readOptions;
  };
  // The bit 0x4 turns quoting on. A version 3 record gets it on loading whatever was stored, so
  // 0x1 reads as 0x5. Version 4 is taken as stored, with or without the bit. Version 5 loses it,
  // so 0x5 reads as 0x1. The other bit survives in each case.
  for (const Case& c : {Case{3, 0x1, 0x5}, Case{4, 0x5, 0x5}, Case{4, 0x1, 0x1}, Case{5, 0x5, 0x1}}) {
    CRKMemFile file(true, 1024, 1024);
    // The qualified call writes the base part alone. The text export's own part follows by hand,
    // so that the version can be chosen; its values must stand in exactly the order in which Load
    // reads them.
    preset->SPreset::Store(&file);
    file << c.version << preset->fileName << static_cast<unsigned int>(c.storedOptions) << preset->format
         << preset->fieldSeparator << preset->recordSeparator << preset->fields << preset->sortDefinition;
    // Writing leaves the position at the end; without going back, Load would find nothing to read.
    file.Rewind();
    std::unique_ptr<CRKImportExport::SPreset> back(module_.CreatePreset());
    ASSERT_TRUE(back->Load(&file));
    auto& read = dynamic_cast<TextPreset&>(*back);
    EXPECT_EQ(read.options, c.readOptions) << "version " << c.version;
    EXPECT_EQ(read.strName, preset->strName);
    EXPECT_EQ(read.sortDefinition, preset->sortDefinition);
    LONGLONG position = 0;
    file.GetFilePosition(position);
    // A record read short would leave the position inside this preset, and whatever is stored
    // after it would be misread.
    EXPECT_EQ(position, file.GetFileSize()) << "every byte read";
  }

  // Version 3 as stored: every value quoted, quotes doubled.
  CRKMemFile file(true, 1024, 1024);
  preset->SPreset::Store(&file);
  // The options are stored as 0, so the quoting seen in the output can come only from the version.
  file << WORD{3} << preset->fileName << 0u << preset->format << preset->fieldSeparator << preset->recordSeparator
       << preset->fields << CString();
  file.Rewind();
  std::unique_ptr<CRKImportExport::SPreset> old(module_.CreatePreset());
  ASSERT_TRUE(old->Load(&file));
  ASSERT_TRUE(Export(dynamic_cast<TextPreset&>(*old)));
  const std::string written = testsupport::FileBytes(dir_.Posix("quoted.txt"));
  const std::string quoted = "\xEF\xBB\xBF\"a\"\t\"first line\r\nsecond line\"\r\n\"b\"\t\"say \"\"hi\"\"; then a;b\"\r\n";
  // Compares the first two records, which already cover a line break and doubled quotes.
  EXPECT_EQ(written.substr(0, quoted.size()), quoted);
  // Stored again (the current version) and read, it no longer quotes.
  CRKMemFile again(true, 1024, 1024);
  // Storing writes the current version, whose reader drops the quoting bit, so one round trip
  // changes how the same preset exports.
  ASSERT_TRUE(old->Store(&again));
  again.Rewind();
  std::unique_ptr<CRKImportExport::SPreset> current(module_.CreatePreset());
  ASSERT_TRUE(current->Load(&again));
  ASSERT_TRUE(Export(dynamic_cast<TextPreset&>(*current)));
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the "a" of the first record would become part of \xBF. The ";" stays in the
  // value, since the separator here is a tab.
  const std::string plain = "\xEF\xBB\xBF" "a\tfirst line_second line\r\nb\tsay \"hi\"; then a;b\r\n";
  EXPECT_EQ(testsupport::FileBytes(dir_.Posix("quoted.txt")).substr(0, plain.size()), plain);
}

TEST(TextExportPreset, EqualityComparesTheOwnFieldsOnly) {
  CRKIETextExport module;
  std::unique_ptr<CRKImportExport::SPreset> a(module.CreatePreset()), b(module.CreatePreset());
  auto& left = dynamic_cast<TextPreset&>(*a);
  auto& right = dynamic_cast<TextPreset&>(*b);
  right.strName = u"Other name";
  EXPECT_TRUE(left.IsEqual(right)) << "the base fields are not compared";
  // One change for each field that counts. Every value must differ from the module's default, or
  // the copy would remain equal and the check would fail.
  const std::vector<std::function<void(TextPreset&)>> changes = {
      [](TextPreset& p) { p.fileName = u"x"; },        [](TextPreset& p) { p.options = 1; },
      [](TextPreset& p) { p.format = 30; },             [](TextPreset& p) { p.fieldSeparator = u","; },
      [](TextPreset& p) { p.recordSeparator = u"{lf}"; }, [](TextPreset& p) { p.fields = u"{File.FULLNAME}"; },
      [](TextPreset& p) { p.sortDefinition = u"a"; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // A fresh copy for each change keeps the changes from adding up, so a field left out of the
    // comparison can't hide behind an earlier one.
    std::unique_ptr<CRKImportExport::SPreset> copy(left.Clone());
    changes[i](dynamic_cast<TextPreset&>(*copy));
    EXPECT_FALSE(left.IsEqual(dynamic_cast<TextPreset&>(*copy))) << i;
  }
}

// A sort definition of the catalogue, named in any case, orders the
// records; a name the catalogue lacks keeps the order of the drop.
TEST_F(TextExportTest, TheNamedSortDefinitionOrdersTheRecords) {
  CRKSortDefinition backwards;
  backwards.Data().name = u"Names backwards";
  // Descending by name, the exact reverse of the order in ids_, so a sort that had no effect would
  // be noticed.
  backwards.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eDescending});
  std::vector<CRKSortDefinition*> list{&backwards};
  engine_->SetSortDefinitions(list, 0);
  struct Case {
    const char16_t* sort;
    std::string records;
  };
  // The upper-case name must find "Names backwards". An unknown name isn't an error: the export
  // succeeds and writes the files in the order of the context, just as with an empty name.
  for (const Case& c : {Case{u"NAMES BACKWARDS", "gone\r\nc\r\nb\r\na\r\n"}, Case{u"", "a\r\nb\r\nc\r\ngone\r\n"},
                        Case{u"No such order", "a\r\nb\r\nc\r\ngone\r\n"}}) {
    auto preset = NewPreset("sorted.txt");
    preset->fields = u"{File.Name}";
    preset->sortDefinition = c.sort;
    ASSERT_TRUE(Export(*preset));
    EXPECT_EQ(testsupport::FileBytes(dir_.Posix("sorted.txt")), "\xEF\xBB\xBF" + c.records) << TextExportUtf8(CString(c.sort));
  }
}

// With a window the completion message names the file; its button shows
// the file selected in the desktop's file manager, OK shows nothing.
TEST_F(TextExportTest, TheCompletionMessageShowsTheFileInTheFileManager) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder busDir;
  testsupport::FileManagerBus fileManager(busDir);
  ASSERT_TRUE(fileManager.Start()) << fileManager.Errors();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  // OK comes first on purpose. Nothing may have been shown when the second button, 1001, is
  // pressed, and its check expects a list with exactly one item.
  for (const int button : {IDOK, 1001}) {
    SCOPED_TRACE(button);
    const std::string output = "shown" + std::to_string(button) + ".txt";
    auto preset = NewPreset(output);
    std::string caption, content;
    testsupport::ModalScript script;
    bool answered = false;
    // Called again and again while Run is blocked in its message. It returns false until the
    // message is up, and the flag makes sure that it is answered once.
    script.step = [&] {
      if (!answered && dialogscript::MessageUp()) answered = dialogscript::AnswerMessage(&caption, &content, button)();
      return answered;
    };
    // Has to start before Run, which doesn't return until the message has been answered. The
    // watchdog covers the case that no answer ever comes.
    script.Start();
    testsupport::Watchdog watchdog("a text export's completion message", 120);
    SExecutionContext context;
    context.type = exctFile;
    context.ids.push_back(ids_[0]);
    EXPECT_TRUE(module_.Run(manager_.get(), &owner, nullptr, preset.get(), &context, u""));
    script.DestroyWindow();
    EXPECT_EQ(caption, "The text export is complete.");
    EXPECT_NE(content.find(dir_.Posix(output)), std::string::npos) << content;
    if (button == 1001) {
      // The request travels over the bus to the file manager, so it may arrive after Run has
      // returned; hence the wait before the comparison.
      ASSERT_TRUE(testsupport::Eventually([&] { return !fileManager.ShownItems().empty(); }));
      EXPECT_EQ(fileManager.ShownItems(), std::vector<std::string>{dir_.Posix(output)});
    }
  }
  // Counts over both rounds, so an item shown by OK, even a late one, would make it 2.
  EXPECT_EQ(fileManager.ShownItems().size(), 1u) << "OK showed nothing";
  owner.DestroyWindow();
}

// Without a preset the option dialog asks; OK runs with what it stored,
// Cancel writes nothing.
TEST_F(TextExportTest, WithAWindowAndNoPresetTheDialogAsks) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    const std::string output = confirm ? "asked.txt" : "cancelled.txt";
    std::string caption;
    size_t next = 0;
    // Steps taken in order, each tried until it returns true. This one waits until the active
    // window is the option dialog and its file box exists, then fills in the two fields and
    // presses a button.
    std::vector<dialogscript::Action> steps{
        [&] {
          auto* dialog = dynamic_cast<CDlgImpExpTextExport*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
          if (!dialog || !::GetDlgItem(dialog->m_hWnd, CDlgImpExpTextExport::kIDFile)) return false;
          dialog->SetDlgItemTextW(CDlgImpExpTextExport::kIDFile, plat::FromUtf8(dir_.Posix(output)).c_str());
          dialog->SetDlgItemTextW(CDlgImpExpTextExport::kIDFields, u"{File.Name}");
          // Posted and not sent, so that this step returns before the dialog handles the click. A
          // sent click would be handled inside the step, while the script still counts it as
          // unfinished.
          dialog->PostMessage(WM_COMMAND, MAKEWPARAM(confirm ? IDOK : IDCANCEL, BN_CLICKED), 0);
          return true;
        }};
    // A completion message follows OK alone. After Cancel this step would wait for a message that
    // never appears.
    if (confirm) steps.push_back(dialogscript::AnswerMessage(&caption, nullptr));
    testsupport::ModalScript script;
    script.step = [&] {
      // At most one step is taken per call, and next moves on just when that step reports success.
      if (next < steps.size() && steps[next]()) ++next;
      return next == steps.size();
    };
    script.Start();
    testsupport::Watchdog watchdog("a text export through its option dialog", 120);
    SExecutionContext context;
    context.type = exctFile;
    for (const UINT id : ids_) context.ids.push_back(id);
    // The null preset together with an owner window is what brings up the dialog. Cancelling it
    // makes Run return false, the same result as a failed export.
    EXPECT_EQ(module_.Run(manager_.get(), &owner, nullptr, nullptr, &context, u""), confirm);
    script.DestroyWindow();
    if (confirm) {
      EXPECT_EQ(caption, "The text export is complete.");
      EXPECT_EQ(testsupport::FileBytes(dir_.Posix(output)), "\xEF\xBB\xBF" "a\r\nb\r\nc\r\ngone\r\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_.Posix(output)));
    }
  }
  owner.DestroyWindow();
}
