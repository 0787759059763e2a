// The template files' edge cases as tables of small files the tests write,
// each with its result, what it must log and what the document then holds:
// - the document: the root, the document type, the database identifier,
//   units, page sizes by name and custom (decimal comma), grids and their
//   bounds, properties, sections and flows, pages extending pages, margins
//   and backgrounds, a file that is not well-formed and one that names an
//   external entity;
// - the containers: templates and their type, grid places and spans clipped
//   to the grid, masks and overlays, image values and effects, texts and
//   fonts, flags, links and the container errors;
// - what the writer leaves out or adds: margins of 0, the five sections, an
//   offset's zero side, a blur that blurs nothing, CDATA only where needed,
//   the QR alignment, an empty graphic file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/tests/printing/PrintTemplateFileTestSupport.h"

namespace {

using namespace printfiletest;
using Check = std::function<void(const Doc&)>;

// One row of a table, filled by brace initialisation, so the order of the members is the order of
// the values in the rows below. RunFileCases writes the text to a file, loads it and compares the
// outcome with the other members.
struct FileCase {
  const char* what;
  std::string text;
  // What LoadTemplate must return. It is independent of the log: "paper a4 without orientation"
  // loads and still logs a message, while "unit pt" fails and must log nothing.
  bool loads;
  // An entry is a piece of a line, and exactly one log line must contain it. An empty list is the
  // stricter demand: no error or warning line may appear at all. With entries in the list, further
  // messages go unnoticed.
  std::vector<std::string> logged;  // each on an error or warning line
  // Looks into the loaded document. Rows that have nothing to look at pass nullptr, which makes an
  // empty function that RunFileCases skips.
  Check check;
};

// Replaces the first occurrence and nothing after it; the text comes by value, so the caller's
// base stays as it was for the next row. When the pattern is missing, the result is a marker
// instead of the unchanged text: a row that expects a loaded document then fails, rather than
// passing on a file that was never altered.
std::string CasesChanged(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return "<not found: " + from + ">";
  return text.replace(at, from.size(), to);
}

// Counts by the level marks within the lines, " E> " for errors and " W> " for warnings. Lines of
// other levels don't count, so a row with an empty list may still produce them.
size_t CasesReported(const std::string& log) {
  return testsupport::LogLinesWith(log, " E> ") + testsupport::LogLinesWith(log, " W> ");
}

// The lookup uses at(), so a page the loader did not create ends in std::out_of_range, which the
// test framework reports as a failure, instead of a read past the end. The reference belongs to
// the document and must not outlive it.
const VXPrintTemplatePage& CasesPage(const Doc& doc, size_t index = 0) {
  return *doc.Props.Sections[Doc::eSectionPages].Pages.at(index);
}

// Looks at the first page only. The index follows the order in the page's list, which is the
// file's order as long as the loader adds no containers of its own; the row on spans shows where
// that ends.
const Container& CasesContainer(const Doc& doc, size_t index) { return *CasesPage(doc).Containers.at(index); }

// Runs the rows one after another in one folder and under one file name. A failed expectation
// doesn't stop the loop, so the remaining rows still run; that is why each message carries the
// row's name and the whole log.
void RunFileCases(const std::vector<FileCase>& cases) {
  testsupport::TestFolder folder;
  for (const FileCase& c : cases) {
    folder.Write("case.rkptx", c.text);
    // A new log for each row. The counts below need it to start empty: several rows expect the
    // same message exactly once, such as the grid/rows message for the document's grid and for a
    // page's grid.
    StepLog log(folder, "case");
    auto doc = std::make_shared<Doc>();
    bool loaded = false;
    {
      // The loader gets a pointer to this row's log, and the block ends its life before the log's
      // text is read. Anything it still writes on its way out is therefore part of the text that
      // is counted.
      VXPrintTemplateLoader loader(&log.log);
      loaded = loader.LoadTemplate(folder.Win(u"case.rkptx").c_str(), doc);
    }
    const std::string text = log.Text();
    EXPECT_EQ(loaded, c.loads) << c.what << "\n" << text;
    for (const std::string& line : c.logged)
      EXPECT_EQ(testsupport::LogLinesWith(text, line), 1u) << c.what << ": " << line << "\n" << text;
    // Without expected messages the log must be free of errors and warnings. This is what makes
    // silent corrections visible as such, for example the overlay opacity of 1.7 that becomes 1.0
    // without a word.
    if (c.logged.empty()) {
      EXPECT_EQ(CasesReported(text), 0u) << c.what << "\n" << text;
    }
    // Runs the check only when the result was the expected one. After an unexpected failure the
    // document may lack the pages and containers the checks reach for, and their errors would hide
    // the real one.
    if (c.check && loaded == c.loads) c.check(*doc);
  }
}

// An absolute container of the type with the further elements.
std::string CasesAbsolute(const std::string& type, const std::string& more, const std::string& name = "C") {
  // The rect is fixed at left 1, top 2, width 30 and height 40, and a check further down relies on
  // the width of 30. The further elements follow the display element, as its siblings; the name
  // matters only where another container extends this one.
  return "<container name=\"" + name + "\" type=\"" + type +
         "\"><display type=\"absolute\"><rect><left>1</left><top>2</top><width>30</width><height>40</height></rect>"
         "</display>" + more + "</container>";
}

// A grid container placed by the display's own elements.
std::string CasesInGrid(const std::string& type, const std::string& display, const std::string& place,
                        const std::string& more = "") {
  // Here the place goes inside the display element and the further elements after it. The name is
  // always G: the row on spans puts three of these on one page and expects it to load, so equal
  // names are accepted.
  return "<container name=\"G\" type=\"" + type + "\"><display type=\"" + display + "\">" + place + "</display>" +
         more + "</container>";
}

// An empty image element is enough for a graphic or file container to get past the check for a
// missing image. The rows that use it can thus reach the fault they are about, such as a missing
// file name or an <oid> that is no number.
const std::string kCasesImage = "<image/>";

}  // namespace

TEST(VXPrintTemplateLoaderCases, DocumentsPagesAndTheirFaults) {
  const std::string page = "<page name=\"P\"/>";
  // The intact template that most rows alter in one spot. The patterns given to CasesChanged must
  // match the text SmallTemplate writes character for character, including its mix of single and
  // double quotes.
  const std::string base = SmallTemplate(page);
  const std::string rect = CasesAbsolute("rect", "");
  // Faults fall into three groups here. Some end the load, such as an unknown paper; some are
  // logged and replaced by a default, such as a missing <rows>, which gives 1; some pass in
  // silence, such as the width "wide", which gives 0. Moving a row from one group to another
  // changes which files users can open, so the result and the log are both part of the
  // expectation.
  const std::vector<FileCase> cases = {
      {"the small template", base, true, {}, [](const Doc& d) {
         EXPECT_EQ(d.Props.Unit, ePrintUnitMillimetre);
         // A page size of type custom has no paper behind it, so the identifier stays 0 and the
         // width and height come from the file. The named papers below give 50 and 200 instead.
         EXPECT_EQ(d.Props.PaperId, 0);
         EXPECT_EQ(d.Props.Width, 210.0f);
         EXPECT_EQ(d.Props.Grid.Rows, 5u);
         EXPECT_EQ(d.Props.BelongsToDatabase, 0) << "no database is open";
         EXPECT_TRUE(d.Props.PreviewPages == std::vector<CString>{u"auto"});
       }},
      {"another root", CasesChanged(CasesChanged(base, "<orvidaprint-document>", "<print-document>"),
                                    "</orvidaprint-document>", "</print-document>"),
       false, {}, nullptr},
      {"document type \"Dynamic\"", CasesChanged(base, ">static<", ">Dynamic<"), true, {"Missing <document-type>."},
       [](const Doc& d) { EXPECT_EQ(d.Props.DocumentType, Doc::eDocumentStatic); }},
      {"no database identifier", CasesChanged(base, "{small}", ""), false, {"Missing or invalid <database-id>."},
       nullptr},
      {"no name", CasesChanged(base, "<name xml:lang=\"en\">Small</name>", ""), false,
       {"Child node 'name' not found for parent 'orvidaprint-document'"}, nullptr},
      {"unit %", CasesChanged(base, "<unit>mm", "<unit>%"), false, {"Invalid unit for template"}, nullptr},
      {"unit pt", CasesChanged(base, "<unit>mm", "<unit>pt"), false, {}, nullptr},
      {"a decimal comma", CasesChanged(base, "<width>210<", "<width>21,5<"), true, {},
       [](const Doc& d) { EXPECT_EQ(d.Props.Width, 21.5f); }},
      {"a width that is no number", CasesChanged(base, "<width>210<", "<width>wide<"), true, {},
       [](const Doc& d) { EXPECT_EQ(d.Props.Width, 0.0f); }},
      {"paper \"a4\" without orientation",
       CasesChanged(base, "<page-size type='custom'><width>210</width><height>297</height></page-size>",
                    "<page-size type='named'><name>a4</name></page-size>"),
       true, {"Child node 'orientation' not found for parent 'page-size'"}, [](const Doc& d) {
         // The name is in small letters here and in capitals in the next row, and both are found.
         // The missing orientation is logged, but the load goes on with portrait.
         EXPECT_EQ(d.Props.PaperId, 50);
         EXPECT_EQ(d.Props.Orientation, Doc::eOrientationPortrait);
       }},
      {"paper letter in landscape",
       CasesChanged(base, "<page-size type='custom'><width>210</width><height>297</height></page-size>",
                    "<page-size type='named'><name>LETTER</name><orientation>landscape</orientation></page-size>"),
       true, {}, [](const Doc& d) {
         EXPECT_EQ(d.Props.PaperId, 200);
         EXPECT_EQ(d.Props.Orientation, Doc::eOrientationLandscape);
       }},
      {"an unknown paper", CasesChanged(base, "type='custom'><width>210</width>", "type='named'><name>B99</name>"),
       false, {"Unknown value for <page-size/name>"}, nullptr},
      {"an unknown orientation",
       CasesChanged(base, "type='custom'><width>210</width>", "type='named'><name>A5</name><orientation>up</orientation>"),
       false, {"Invalid value for <page-size/orientation>"}, nullptr},
      {"page size of another type", CasesChanged(base, "type='custom'", "type='fixed'"), false,
       {"Invalid value for 'type' attribute for <page-size>"}, nullptr},
      {"no page size", CasesChanged(base, "<page-size type='custom'><width>210</width><height>297</height></page-size>", ""),
       false, {"Missing <page-size>"}, nullptr},
      {"rows 0", CasesChanged(base, "<rows>5<", "<rows>0<"), false,
       {"Invalid parameter: grid/rows. Parameter must be 1 to 999."}, nullptr},
      {"columns 1000", CasesChanged(base, "<columns>4<", "<columns>1000<"), false,
       {"Invalid parameter: grid/columns. Parameter must be 1 to 999."}, nullptr},
      {"rows missing", CasesChanged(base, "<rows>5</rows>", ""), true, {"Child node 'rows' not found for parent 'grid'"},
       [](const Doc& d) { EXPECT_EQ(d.Props.Grid.Rows, 1u); }},
      {"col-spacing missing", CasesChanged(base, "<col-spacing>0</col-spacing>", ""), false,
       {"Child node 'col-spacing' not found for parent 'grid'"}, nullptr},
      {"a negative row spacing", CasesChanged(base, "<row-spacing>0<", "<row-spacing>-1<"), false,
       {"Invalid parameter: grid/row-spacing. Parameter must be >= 0."}, nullptr},
      {"two properties \"X\"",
       SmallTemplate(page, "<properties><property name=\"X\">first</property><property name=\" X \">second</property>"
                           "<property name=\"Y\">why</property></properties>"),
       true, {}, [](const Doc& d) {
         // The blanks around " X " are cut off, which makes it a second "X". The first value stays
         // and the second is dropped without a message, so three elements give two properties. The
         // assertion comes first and leaves the check before at() could throw on a missing key.
         ASSERT_EQ(d.Props.Properties.size(), 2u);
         EXPECT_EQ(printtest::Utf8(d.Props.Properties.at(u"X")), "first");
       }},
      {"a property \"  \"", SmallTemplate(page, "<properties><property name=\"  \">blank</property></properties>"),
       false, {"<property> found without a name."}, nullptr},
      {"preview pages apart by blanks and ';'",
       SmallTemplate(page, "<preview><pages>1;2 \"a b;c\"</pages></preview>"), true, {}, [](const Doc& d) {
         // Blanks and semicolons both separate, and quotes hold an entry together: 1;2 "a b;c"
         // gives 1, then 2, then a b;c with its blank and semicolon, and without the quotes.
         EXPECT_TRUE(d.Props.PreviewPages == (std::vector<CString>{u"1", u"2", u"a b;c"}));
       }},
      {"no pages", CasesChanged(base, "<pages>" + page + "</pages>", ""), false, {"<pages> not found."}, nullptr},
      {"an unknown flow", SmallTemplate(page + "<flow>sideways</flow>"), false, {"Unknown value for <flow> 'sideways'"},
       nullptr},
      {"three levels of pages extending pages",
       SmallTemplate("<page name=\"A\"><description>base</description><hidden>{x}</hidden><margins><left>1</left>"
                     "</margins><containers>" + rect + "</containers></page>"
                     "<page name=\"B\" extends=\"A\"><margins><top>2</top></margins></page>"
                     "<page name=\"C\" extends=\"B\"><description>own</description><margins><right>3</right>"
                     "</margins></page>"),
       true, {}, [](const Doc& d) {
         const VXPrintTemplatePage& c = CasesPage(d, 2);
         // Margins are inherited side by side, not as a whole: left 1 comes from A, top 2 from B,
         // right 3 from C itself, and the bottom, which no page sets, stays 0.
         EXPECT_TRUE(c.Data.Margins == (SPrintEdges{1.0f, 2.0f, 3.0f, 0.0f}));
         EXPECT_EQ(printtest::Utf8(c.Data.Name), "C");
         EXPECT_EQ(printtest::Utf8(c.Data.Description), "own");
         // Keeps the name of the direct base, not that of the page at the end of the chain,
         // although the values of A have come through as well.
         EXPECT_EQ(printtest::Utf8(c.Data.Extends), "B");
         EXPECT_EQ(printtest::Utf8(c.Data.Hidden), "{x}");
         // Neither B nor C has a containers element, so A's rect is passed down through both. The
         // element's presence decides, not its content: a later row gives the derived page an
         // empty <containers/>, and it ends up with none.
         EXPECT_EQ(c.Containers.size(), 1u) << "the base's containers";
         // The description is not inherited, unlike the hidden expression and the margins: A has
         // "base", yet B, which sets none, stays empty. C can't show this because it brings its
         // own.
         EXPECT_TRUE(CasesPage(d, 1).Data.Description.IsEmpty());
       }},
      {"a page extending an unknown name", SmallTemplate("<page name=\"A\" extends=\"nope\"/>"), false,
       {"Extends: page with name 'nope' not found."}, nullptr},
      {"a derived page with an empty containers element",
       SmallTemplate("<page name=\"A\"><containers>" + rect + "</containers></page>"
                     "<page name=\"B\" extends=\"A\"><containers/></page>"),
       true, {}, [](const Doc& d) { EXPECT_TRUE(CasesPage(d, 1).Containers.empty()); }},
      {"a dynamic document with only group pages",
       CasesChanged(SmallTemplate("<group-page><flow>odd</flow><page name=\"G\"/><page name=\"H\"/></group-page>"),
                    ">static<", ">dynamic<"),
       true, {}, [](const Doc& d) {
         // The two pages must land in the group page section and leave the others empty. The
         // document loads although its remaining sections have no pages at all.
         for (int s = 0; s < Doc::kSectionCount; ++s)
           EXPECT_EQ(d.Props.Sections[s].Pages.size(), s == Doc::eSectionGroupPage ? 2u : 0u) << s;
         EXPECT_EQ(d.Props.Sections[Doc::eSectionGroupPage].Flow, Doc::eFlowOdd);
         EXPECT_EQ(d.Props.Sections[Doc::eSectionGroupPage].Pages[1]->Data.Section, Doc::eSectionGroupPage);
       }},
      {"mirror margins \"maybe\"", SmallTemplate("<page><margins><mirror-margins>maybe</mirror-margins></margins></page>"),
       false, {"Page margins/mirror-margins invalid."}, nullptr},
      {"a page consuming \"maybe\"", SmallTemplate("<page><consumes-file>maybe</consumes-file></page>"), false,
       {"Invalid boolean value 'maybe' for <page/consumes-file>"}, nullptr},
      {"a page with a gradient",
       SmallTemplate("<page><background><fill type=\"gradient-h\"><grad-color-from>#000</grad-color-from>"
                     "<grad-color-to>#fff</grad-color-to></fill></background></page>"),
       false, {"Page support only solid fills."}, nullptr},
      {"a page grid of 0 rows",
       SmallTemplate("<page><grid><rows>0</rows><columns>2</columns><row-spacing>0</row-spacing><col-spacing>0"
                     "</col-spacing></grid></page>"),
       true, {"Invalid parameter: grid/rows. Parameter must be 1 to 999."}, [](const Doc& d) {
         // A bad grid on a page is milder than one on the document. Rows of 0 in the document's
         // grid end the load; here the message is logged, the page loads, and it doesn't get the
         // flag that marks a grid of its own.
         EXPECT_EQ(CasesPage(d).Data.Flags & VXPrintTemplatePage::eFlagOwnGrid, 0u);
       }},
      {"a page of its own grid and margins",
       SmallTemplate("<page><grid><rows>2</rows><columns>3</columns><row-spacing>1,5</row-spacing><col-spacing>0"
                     "</col-spacing></grid><margins><left>4</left><mirror-margins>yes</mirror-margins></margins>"
                     "<background><fill type=\"solid\"><color>#eeeeee</color></fill></background></page>"),
       true, {}, [](const Doc& d) {
         const auto& p = CasesPage(d).Data;
         // Compares the whole value, not single bits, so an additional flag would fail the row
         // too. The word "yes" counts as true here, while "maybe" in a row above ends the load.
         EXPECT_EQ(p.Flags, DWORD(VXPrintTemplatePage::eFlagOwnGrid | VXPrintTemplatePage::eFlagMirrorMargins));
         EXPECT_EQ(p.Grid.Columns, 3u);
         EXPECT_EQ(p.Grid.RowSpacing, 1.5f);
         EXPECT_EQ(p.Margins.Left, 4.0f);
         EXPECT_EQ(printtest::Utf8(p.Background.Color), "#eeeeee");
       }},
      {"a file that is not well-formed", SmallTemplate("<page><containers></page>"), false,
       {"Error in document template file ", ", line 3: "}, nullptr},
      {"a file naming an external entity",
       CasesChanged(CasesChanged(base, "?>\r\n", "?>\r\n<!DOCTYPE orvidaprint-document [<!ENTITY secret SYSTEM "
                                                 "\"file:///etc/hostname\">]>\r\n"),
                    "<page name=\"P\"/>", "<page name=\"P\"><description>&secret;</description></page>"),
       false, {"Error in document template file "}, nullptr},
  };
  RunFileCases(cases);
}

TEST(VXPrintTemplateLoaderCases, ContainersAndTheirFaults) {
  const std::string solid = "<fill type=\"solid\"><color>#123456</color></fill>";
  const std::string border = "<border type=\"solid\"><width>2</width><color>#000000</color></border>";
  // Has no type attribute of its own because it serves three parents: mask, overlay and a graphic
  // fill. The rows set the type on the parent or leave it out to see what the loader makes of
  // that.
  const std::string overlay = "<filename>C:\\o.png</filename><align>tile</align><rotate>cw</rotate>";
  // Left open on purpose of reuse: the row that uses it must add </font>, with a <style> before it
  // where needed. Without the closing tag the file is not well-formed, and the load fails for
  // another reason than the one under test.
  const std::string font = "<font><family>Serif</family><size>9</size><weight>light</weight><color>#111</color>";
  const std::string text = "<content>x</content>";
  const auto in = [](const std::string& containers) { return SmallTemplate(PageWith(containers)); };
  // Places count from 1 in the file and from 0 in the document, so place(1, 1) is the top left
  // cell and a row of 0 is refused.
  const auto place = [](int row, int col) {
    return "<grid-row>" + std::to_string(row) + "</grid-row><grid-col>" + std::to_string(col) + "</grid-col>";
  };
  // Each row loads a whole template, so a fault in one container shows as a document that doesn't
  // load. Some faults are reported at two levels: the image opacity of 1.7 logs the value itself
  // and then the image node of its container, and the row expects both.
  const std::vector<FileCase> cases = {
      {"the template's type wins, its settings stay",
       in(CasesAbsolute("rect", solid + border + "<locked>true</locked>", "T") +
          "<container name=\"D\" extends=\"T\" type=\"text\"><display>" + place(2, 2) + "</display></container>"),
       true, {}, [](const Doc& d) {
         // D stands at index 1, after its template T. It says type text and has a grid place, but
         // stays an absolute rect: where type and display differ, the template decides.
         const Container& c = CasesContainer(d, 1);
         EXPECT_EQ(c.GetObjectType(), VXPrintTemplateBase::eObjectContainerRect);
         EXPECT_EQ(c.Data.DisplayType, Container::eDisplayAbsolute);
         EXPECT_EQ(printtest::Utf8(c.Data.Fill.Color), "#123456");
         EXPECT_EQ(c.Data.Border.Width, 2.0f);
         EXPECT_EQ(c.Data.Flags, DWORD(Container::eFlagLocked));
         // D has a display element, and that element holds no rect, so the position of T is not
         // carried over. The container E in the next row has no display element at all and keeps
         // T's width of 30.
         EXPECT_TRUE(c.Data.Rect == SPrintRect{}) << "no rect under an absolute template";
         EXPECT_EQ(printtest::Utf8(c.Data.Extends), "T");
         EXPECT_EQ(printtest::Utf8(c.Data.Name), "D");
       }},
      {"a container without type takes its template's",
       in(CasesAbsolute("text", text + font + "</font>", "T") + "<container name=\"E\" extends=\"T\"/>"), true, {},
       [](const Doc& d) {
         // The cast to a reference throws std::bad_cast when the loader created another class, so
         // a wrong type fails the row before its fields are read.
         const auto& e = dynamic_cast<const Text&>(CasesContainer(d, 1));
         EXPECT_EQ(printtest::Utf8(e.TextData.FontFamily), "Serif");
         EXPECT_EQ(e.Data.Rect.Width, 30.0f);
       }},
      {"a container extending an unknown name", in("<container name=\"E\" extends=\"nope\"/>"), false,
       {"Extends: template with name 'nope' not found."}, nullptr},
      {"a container without type", in("<container name=\"E\"><display type=\"absolute\"/></container>"), false,
       {"container missing 'type' attribute. Either specify a type or a template."}, nullptr},
      {"an unknown container type", in(CasesAbsolute("circle", "")), false, {"Unknown container type 'circle'"},
       nullptr},
      {"no display", in("<container name=\"E\" type=\"rect\"/>"), false, {"container/display missing"}, nullptr},
      {"an unknown display", in(CasesInGrid("rect", "cell", place(1, 1))), false, {"Unknown container/display 'type'."},
       nullptr},
      {"an absolute container without rect", in("<container type=\"rect\"><display type=\"absolute\"/></container>"),
       false, {"container/display missing or invalid rect"}, nullptr},
      {"grid-row 0", in(CasesInGrid("rect", "gridcell", place(0, 1))), false,
       {"container/display missing or invalid grid-col/grid-row"}, nullptr},
      {"row 7 and column 9 on a grid of 5 by 4", in(CasesInGrid("rect", "gridcell", place(7, 9))), true, {},
       [](const Doc& d) {
         // A place beyond the grid is moved to the last cell without a message. With 5 rows and 4
         // columns, row 7 becomes 5 and column 9 becomes 4, which are 4 and 3 when counted from 0.
         EXPECT_EQ(CasesContainer(d, 0).Data.GridRow, 4u);
         EXPECT_EQ(CasesContainer(d, 0).Data.GridCol, 3u);
       }},
      {"spans clipped to the grid and to the fill",
       in(CasesInGrid("rect", "gridcell", place(1, 1) + "<grid-colspan>9</grid-colspan><grid-rowspan>3</grid-rowspan>") +
          CasesInGrid("rect", "fill-across", place(1, 1) + "<grid-colspan>3</grid-colspan>") +
          CasesInGrid("rect", "fill-down", place(1, 1) + "<grid-rowspan>2</grid-rowspan>")),
       true, {}, [](const Doc& d) {
         const auto& page = CasesPage(d);
         // From column 1 of 4, a span of 9 is cut to 4. The row span of 3 fits into the 5 rows and
         // stays.
         EXPECT_EQ(page.Containers[0]->Data.GridColSpan, 4u);
         EXPECT_EQ(page.Containers[0]->Data.GridRowSpan, 3u);
         // A fixed index would not do here, because the list can also hold containers the loader
         // generated for a fill. The search takes the one that fills across and lacks the
         // generated flag, and the assertion after it guards against using end().
         const auto across = std::find_if(page.Containers.begin(), page.Containers.end(), [](const auto& c) {
           return c->Data.DisplayType == Container::eDisplayFillAcross && !(c->Data.Flags & Container::eFlagGenerated);
         });
         ASSERT_NE(across, page.Containers.end());
         // A container that fills across can't also span columns, so the 3 in the file becomes 1.
         // The same goes for the row span of 2 on the container that fills down.
         EXPECT_EQ((*across)->Data.GridColSpan, 1u);
         EXPECT_EQ(page.Containers.back()->Data.GridRowSpan, 1u);
       }},
      {"a mask without type", in(CasesAbsolute("rect", "<mask>" + overlay + "</mask>")), false,
       {"Missing 'type' attribute for <overlay>/<mask>"}, nullptr},
      {"an overlay without type, opacity 1.7 and scale 10",
       in(CasesAbsolute("rect", "<overlay>" + overlay + "<opacity>1.7</opacity><scale>10</scale></overlay>")), true, {},
       [](const Doc& d) {
         const SPrintOverlay& o = CasesContainer(d, 0).Data.Overlay;
         // An overlay without a type counts as a plain overlay, while a mask without one ends the
         // load in the row before.
         EXPECT_EQ(o.Type, SPrintOverlay::eOverlay);
         // Values out of range are pulled to the nearest bound in silence: opacity 1.7 to 1.0 and
         // scale 10 to 4.0. The opacity of an image is treated differently: the same 1.7 there is
         // an error and the document doesn't load.
         EXPECT_EQ(o.Opacity, 1.0f);
         EXPECT_EQ(o.Scale, 4.0f);
         EXPECT_EQ(o.Align, SPrintOverlay::eAlignTile);
       }},
      {"an overlay of type mask", in(CasesAbsolute("rect", "<overlay type=\"mask\">" + overlay + "</overlay>")), false,
       {"Unsupported value for <overlay> 'type' attribute: 'mask'"}, nullptr},
      {"an overlay of type none without file", in(CasesAbsolute("rect", "<overlay type=\"none\"/>")), false,
       {"Invalid filename value for <overlay>/<mask>: ''"}, nullptr},
      {"a mask of an unknown type", in(CasesAbsolute("rect", "<mask type=\"blend\">" + overlay + "</mask>")), false,
       {"Unknown value for <overlay>/<mask> 'type' attribute: 'blend'"}, nullptr},
      {"a graphic fill", in(CasesAbsolute("rect", "<fill type=\"graphic\">" + overlay + "</fill>")), true, {},
       [](const Doc& d) {
         EXPECT_EQ(CasesContainer(d, 0).Data.Fill.Graphic.Type, SPrintOverlay::eOverlay);
         EXPECT_EQ(CasesContainer(d, 0).Data.Fill.Graphic.Rotate, SPrintOverlay::eRotateCW);
       }},
      {"a fill of an unknown type", in(CasesAbsolute("rect", "<fill type=\"plaid\"/>")), false,
       {"Unknown value for <fill> 'type' attribute: 'plaid'"}, nullptr},
      {"a gradient without its end", in(CasesAbsolute("rect", "<fill type=\"gradient-v\"><grad-color-from>#fff"
                                                          "</grad-color-from></fill>")),
       false, {"Invalid color value for <gradient-v>. <grad-color-from> and <grad-color-to> must be specified"},
       nullptr},
      {"a solid border without colour", in(CasesAbsolute("rect", "<border type=\"solid\"><width>1</width></border>")),
       false, {"Invalid value for <border/color> ''"}, nullptr},
      {"image opacity 1.7", in(CasesAbsolute("graphic", "<filename>C:\\g.png</filename><image><opacity>1.7</opacity>"
                                                        "</image>")),
       false,
       {"Invalid or out-of-rage value for <image/opacity> '1.7'",
        "Invalid or missing <image> node for container (type: graphic)"},
       nullptr},
      {"a graphic without file name", in(CasesAbsolute("graphic", kCasesImage)), false,
       {"container/filename> missing or invalid"}, nullptr},
      {"a file container without image", in(CasesAbsolute("file", "")), false,
       {"Invalid or missing <image> node for container  (type: file)"}, nullptr},
      {"a blur of strength 0 and a full sharpen",
       in(CasesAbsolute("graphic", "<filename>C:\\g.png</filename><image><fit-mode>fill</fit-mode><effects>"
                                   "<effect type=\"blur\"><strength>0</strength></effect><effect type=\"usm-sharpen\">"
                                   "<radius>0,5</radius><percent>80</percent><threshold>3</threshold>"
                                   "<lab-mode>no</lab-mode></effect></effects></image>")),
       true, {}, [](const Doc& d) {
         const auto& image = dynamic_cast<const Image&>(CasesContainer(d, 0)).ImageData;
         // The file has two effects, but the mask holds the sharpen bit alone. A blur of strength
         // 0 is accepted without a message and then left out.
         EXPECT_EQ(image.Effects.Mask, DWORD(SPrintImageEffects::eSharpen));
         EXPECT_EQ(image.Effects.SharpenPercent, 80);
         EXPECT_EQ(image.Effects.SharpenRadius, 0.5);
         EXPECT_EQ(image.FitMode, 20);
       }},
      {"a hue of 120", in(CasesAbsolute("graphic", "<filename>C:\\g.png</filename><image><effects><effect type=\"hsv-"
                                                   "adjust\"><hue>120</hue><saturation>0</saturation><value>0</value>"
                                                   "</effect></effects></image>")),
       false, {"Invalid image effect usm-adjust hue (-100 - +100)"}, nullptr},
      {"an unknown effect", in(CasesAbsolute("graphic", "<filename>C:\\g.png</filename><image><effects><effect "
                                                        "type=\"glow\"/></effects></image>")),
       false, {"Unknown value for 'type' attribute for <image/effect> 'glow'"}, nullptr},
      {"text angle 45", in(CasesAbsolute("text", text + "<angle>45</angle>")), false,
       {"Invalid angle <text/angle>. Must be (0,90,180,270): '45'"}, nullptr},
      {"text angle 450 and styles \"bold; italic\"",
       in(CasesAbsolute("text", text + "<angle>450</angle>" + font + "<style>bold; italic</style></font>")), true, {},
       [](const Doc& d) {
         const auto& t = dynamic_cast<const Text&>(CasesContainer(d, 0)).TextData;
         // The angle must be a multiple of 90 but may exceed a full turn: 450 is 360 + 90 and
         // passes, 45 does not. It is stored as written and not reduced to 90, so code that uses
         // it has to cope with larger values.
         EXPECT_EQ(t.Angle, 450);
         // Styles are separated by semicolons, and the blank before "italic" is ignored. One
         // unknown word spoils the whole list: "bold;wavy" in the next row ends the load instead
         // of giving bold.
         EXPECT_EQ(t.FontStyle, DWORD(Text::eStyleBold | Text::eStyleItalic));
         EXPECT_EQ(t.FontWeight, Text::eWeightLight);
         EXPECT_EQ(t.FontSize, 9.0f);
       }},
      {"a style outside the table", in(CasesAbsolute("text", text + font + "<style>bold;wavy</style></font>")), false,
       {"Invalid <font/style>: 'bold;wavy'"}, nullptr},
      {"a font size of 1000", in(CasesAbsolute("text", text + "<font><size>1000</size></font>")), false,
       {"Invalid <font/size> (1-999): '1000'"}, nullptr},
      {"an unknown text alignment is logged and left",
       in(CasesAbsolute("text", "<content>a\nb</content><text-align>middle</text-align>")), true,
       {"Unknown value for <text-align> 'middle'"}, [](const Doc& d) {
         const auto& t = dynamic_cast<const Text&>(CasesContainer(d, 0)).TextData;
         // An unknown text alignment is logged and the left one stays, so the document still
         // loads.
         EXPECT_EQ(t.TextAlign, Text::eTextLeft);
         // The file has a bare line feed within the content, and the document holds a carriage
         // return and line feed.
         EXPECT_EQ(printtest::Utf8(t.Content), "a\r\nb");
       }},
      {"consumes-file on a text and on a file container of a static document",
       in(CasesAbsolute("text", text + "<consumes-file>true</consumes-file>") +
          CasesAbsolute("file", "<consumes-file>true</consumes-file>" + kCasesImage)),
       true, {}, [](const Doc& d) {
         // The same element has an effect on the file container and none on the text. It is
         // dropped there without a message, so the flag has to be checked to notice.
         EXPECT_EQ(CasesContainer(d, 0).Data.Flags & Container::eFlagConsumesFile, 0u);
         EXPECT_NE(CasesContainer(d, 1).Data.Flags & Container::eFlagConsumesFile, 0u);
       }},
      {"a placeholder outside a system template", in(CasesAbsolute("rect", "<placeholder>true</placeholder>")), true,
       {}, [](const Doc& d) { EXPECT_EQ(CasesContainer(d, 0).Data.Flags, 0u); }},
      {"a flag that is no boolean", in(CasesAbsolute("rect", "<auto-suppress>often</auto-suppress>")), false,
       {"Invalid boolean value 'often' for <auto-suppress>"}, nullptr},
      {"an oid link in a dynamic document",
       CasesChanged(SmallTemplate("<group-page>" + PageWith(CasesAbsolute("rect", "<link-type>oid</link-type>"
                                                                                  "<link-oid>4</link-oid>")) +
                                  "</group-page>"),
                    ">static<", ">dynamic<"),
       false, {"<link-type> 'oid' is not available for dynamic documents."}, nullptr},
      {"a named link without name", in(CasesAbsolute("rect", "<link-type>named</link-type>")), false,
       {"Missing <link-name>"}, nullptr},
      {"an unknown link", in(CasesAbsolute("rect", "<link-type>weak</link-type>")), false,
       {"Invalid <link-type>: 'weak'"}, nullptr},
      {"a file id that is no number", in(CasesAbsolute("file", "<oid>x</oid>" + kCasesImage)), false,
       {"Invalid <oid> node for file container."}, nullptr},
      {"an unknown alignment", in(CasesInGrid("rect", "gridcell", place(1, 1) + "<horizontal-align>centre</horizontal-align>")),
       true, {"Unknown value for <horizontal-align> 'centre'"}, nullptr},
      {"a QR code's alignment", in(CasesAbsolute("qr-code", "<content>q</content><horizontal-align>right</horizontal-"
                                                          "align><vertical-align>bottom</vertical-align>")),
       true, {}, [](const Doc& d) {
         // The alignment of a QR code is kept in its image data as one value that combines a
         // horizontal and a vertical bit, hence the cast to the image class.
         EXPECT_EQ(dynamic_cast<const Image&>(CasesContainer(d, 0)).ImageData.Align,
                   DWORD(Container::eAlignRight | Container::eAlignBottom));
       }},
      {"a QR code without alignment", in(CasesAbsolute("qr-code", "<content>q</content>")), true, {},
       [](const Doc& d) {
         // With neither element in the file the code is centred both ways, not placed at the top
         // left.
         EXPECT_EQ(dynamic_cast<const Image&>(CasesContainer(d, 0)).ImageData.Align,
                   DWORD(Container::eAlignCenter | Container::eAlignMiddle));
       }},
      {"a content of two CDATA sections",
       in(CasesAbsolute("text", "<content><![CDATA[a]]]]><![CDATA[>b]]></content>")), true, {}, [](const Doc& d) {
         // The sequence ]]> can't stand inside one CDATA section, so it is split over two: the
         // first holds a]] and the second >b. The loader has to join them without anything in
         // between to give a]]>b back.
         EXPECT_EQ(printtest::Utf8(dynamic_cast<const Text&>(CasesContainer(d, 0)).TextData.Content), "a]]>b");
       }},
  };
  RunFileCases(cases);
}

TEST(VXPrintTemplateLoaderCases, TheWriterLeavesOutWhatIsNotSetAndKeepsTheQRAlignment) {
  testsupport::TestFolder folder;
  const auto page = [](const std::shared_ptr<Doc>& doc) { return AddPage(doc, Doc::eSectionPages, u"P"); };
  // The text from the first `from` to the `to` after it; empty when either is missing.
  const auto part = [](const std::string& text, const std::string& from, const std::string& to) {
    // The end is searched from the start of `from`, and the result includes both marks. In
    // "x<b>1</b>" with <b> and </b>, begin is 1 and end is 5, so 5 + 4 - 1 = 8 characters are
    // returned.
    const size_t begin = text.find(from);
    const size_t end = begin == std::string::npos ? begin : text.find(to, begin);
    return end == std::string::npos ? std::string() : text.substr(begin, end + to.size() - begin);
  };
  const auto has = [](const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; };
  // Each row fills a document with `make`, and `check` gets the text of the file written from it.
  // The order matters for the last row, whose file is loaded again after the loop.
  const struct {
    const char* what;
    std::function<void(const std::shared_ptr<Doc>&)> make;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"a page with margins 0", [&](const auto& doc) { page(doc); },
       [&](const std::string& text) {
         EXPECT_TRUE(has(text, "<page name=\"P\">"));
         EXPECT_FALSE(has(text, "<margins>"));
       }},
      {"a dynamic document with only a group page",
       [&](const auto& doc) {
         doc->Props.DocumentType = Doc::eDocumentDynamic;
         AddPage(doc, Doc::eSectionGroupPage, u"G");
       },
       [&](const std::string& text) {
         // Cuts out the pages element first, so that the search for the sections can't hit the
         // same words elsewhere in the file.
         const std::string pages = part(text, "<pages>\r\n", "</pages>");
         size_t at = 0;
         for (const char* section : {"<front-cover>", "<group-header>", "<group-page>", "<group-footer>", "<back-cover>"}) {
           // Each search starts where the last section was found, so a section that is present but
           // too early counts as missing. After a miss the position stays, and the following
           // sections are still checked.
           const size_t next = pages.find(section, at);
           EXPECT_NE(next, std::string::npos) << section << " in its place";
           at = next == std::string::npos ? at : next;
         }
         EXPECT_TRUE(has(part(pages, "<group-page>", "</group-page>"), "<page name=\"G\">"));
         // The loop gives every document the identifier {kept} before `make` runs, so its absence
         // here is the writer's doing for a dynamic document and not a value that was never set.
         EXPECT_FALSE(has(text, "<database-id>"));
         EXPECT_FALSE(has(text, "<flow>"));
       }},
      {"an image offset of left 0 and top 5",
       [&](const auto& doc) {
         auto g = AddContainer<VXPrintTemplateContainerGraphic>(page(doc), u"g");
         g->FileName = u"C:\\g.png";
         g->ImageData.OffsetTop = 5.0f;
       },
       [&](const std::string& text) {
         const std::string offset = part(text, "<offset>", "</offset>");
         // Also proves that the offset element was found. Without it `part` gives an empty text,
         // in which the check for <left> below would pass for the wrong reason.
         EXPECT_TRUE(has(offset, "<top>5.0</top>")) << offset;
         EXPECT_FALSE(has(offset, "<left>")) << offset;
         EXPECT_FALSE(has(text, "<effects>"));
       }},
      {"contents as CDATA only where needed, and the QR alignment",
       [&](const auto& doc) {
         auto p = page(doc);
         // The < is markup in XML, so this text needs CDATA, and the plain one after it does not.
         AddContainer<Text>(p, u"a")->TextData.Content = u"1 < 2";
         AddContainer<Text>(p, u"b")->TextData.Content = u"plain";
         auto qr = AddContainer<VXPrintTemplateContainerQR>(p, u"q");
         qr->Content = u"code";
         qr->ImageData.Align = Container::eAlignLeft | Container::eAlignBottom;
       },
       [&](const std::string& text) {
         EXPECT_TRUE(has(text, "<content><![CDATA[1 < 2]]></content>"));
         EXPECT_TRUE(has(text, "<content>plain</content>"));
         // Limits the search to the rest of the QR container. It starts at the content, so the
         // alignment elements must be written after it to be found.
         const std::string qr = part(text, "<content>code</content>", "</container>");
         EXPECT_TRUE(has(qr, "<horizontal-align>left</horizontal-align>")) << qr;
         EXPECT_TRUE(has(qr, "<vertical-align>bottom</vertical-align>")) << qr;
       }},
      {"an empty graphic file name",
       [&](const auto& doc) { AddContainer<VXPrintTemplateContainerGraphic>(page(doc), u"g"); },
       [&](const std::string& text) { EXPECT_TRUE(has(text, "<filename></filename>")); }},
  };
  for (const auto& c : cases) {
    auto doc = std::make_shared<Doc>();
    doc->Props.Names = {VXLangString(u"en", u"W")};
    doc->Props.DatabaseId = u"{kept}";
    c.make(doc);
    VXPrintTemplateLoader loader(nullptr);
    // A failed store ends the whole test, since the file would be missing or would still hold the
    // text of the row before.
    ASSERT_TRUE(loader.StoreTemplate(folder.Win(u"w.rkptx").c_str(), doc, true, nullptr, nullptr)) << c.what;
    // The checks don't know which row they belong to; the trace adds its name to their failures
    // and ends with this pass of the loop.
    SCOPED_TRACE(c.what);
    c.check(folder.Read("w.rkptx"));
  }
  // The empty file name reads back as missing: such a container does not load.
  auto back = std::make_shared<Doc>();
  // Reads the file the last row left behind, so the row with the empty file name has to stay at
  // the end of the table.
  VXPrintTemplateLoader loader(nullptr);
  EXPECT_FALSE(loader.LoadTemplate(folder.Win(u"w.rkptx").c_str(), back));
}
