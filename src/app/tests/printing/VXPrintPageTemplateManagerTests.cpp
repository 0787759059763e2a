// The ready-made page layouts:
// - the list against the designer's table, written here as its rows read
//   ("F (0,0) 1×2, T (1,0)", "F in every cell, row by row"), row by row:
//   id, icon, the documents it serves, and what applying it to an empty page
//   gives (its own grid, the containers in order with kind, cell, spans,
//   names and display);
// - the grid's margins and spacings by unit, layout 0 and unknown ids
//   leaving the page as it was apart from the fill expansion, layout 1 going
//   below what the page holds, the text containers' settings in static and
//   dynamic documents, and the dynamic layouts' captions by unit, with the
//   copies the expansion spreads over the grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintPageTemplateManager.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"

namespace {

using ReadyContainer = VXPrintTemplateContainer;
using ReadyDoc = VXPrintTemplateDocument;

// A row of the designer's table as it is written there.
struct ReadyRow {
  // The test compares this with the record's Id, but finds the row by its position, so the rows
  // have to stand in the order of the manager's list.
  int id;
  const char* icon;
  const char* documents;  // "both" or "dynamic"
  const char* grid;       // "R × C" or "page unchanged"
  // The order of the items counts, because it is compared with the order of the page's container
  // list. Layout 27 names F (1,0) before T (0,0) although the text stands higher on the page.
  const char* containers;
};

// Ids run from 0 to 42 without a gap. A layout added to the manager needs its row here at the same
// position, otherwise the size check stops the table test before a row is compared.
const ReadyRow kReadyRows[] = {
    {0, "vxpp_etEmpty.png", "both", "page unchanged", "none"},
    {1, "vxpp_et1.png", "both", "1 × 1", "F (0,0)"},
    {2, "vxpp_et2V.png", "both", "2 × 1", "F (0,0), F (1,0)"},
    {3, "vxpp_et3V.png", "both", "3 × 1", "F (0,0), F (1,0), F (2,0)"},
    {4, "vxpp_et4.png", "both", "2 × 2", "F in every cell, row by row"},
    {5, "vxpp_et6.png", "both", "3 × 2", "F in every cell, row by row"},
    {6, "vxpp_et8.png", "both", "4 × 2", "F in every cell, row by row"},
    {7, "vxpp_et2H.png", "both", "1 × 2", "F (0,0), F (0,1)"},
    {8, "vxpp_et3H.png", "both", "1 × 3", "F (0,0), F (0,1), F (0,2)"},
    {9, "vxpp_et2x1V.png", "both", "2 × 2", "F (0,0), F (0,1), F (1,0) 1×2"},
    {10, "vxpp_et1x2V.png", "both", "2 × 2", "F (0,0) 1×2, F (1,0), F (1,1)"},
    {11, "vxpp_et1x2R.png", "both", "2 × 2", "F (0,0) 2×1, F (0,1), F (1,1)"},
    {12, "vxpp_et2x1L.png", "both", "2 × 2", "F (0,0), F (1,0), F (0,1) 2×1"},
    {13, "vxpp_et1x3R.png", "both", "4 × 2", "F (0,0) 4×1, F (0,1) 2×1, F (2,1), F (3,1)"},
    {14, "vxpp_et1x3L.png", "both", "4 × 2", "F (0,0) 2×1, F (2,0), F (3,0), F (0,1) 4×1"},
    {15, "vxpp_et1x4R.png", "both", "4 × 2", "F (0,0) 4×1, F (0,1), F (1,1), F (2,1), F (3,1)"},
    {16, "vxpp_et1x4L.png", "both", "4 × 2", "F (0,0), F (1,0), F (2,0), F (3,0), F (0,1) 4×1"},
    {17, "vxpp_et2112.png", "both", "4 × 2", "F (0,0), F (1,0), F (0,1) 2×1, F (2,0) 2×1, F (2,1), F (3,1)"},
    {18, "vxpp_et1212.png", "both", "4 × 2", "F (0,0) 2×1, F (0,1), F (1,1), F (2,0), F (3,0), F (2,1) 2×1"},
    {19, "vxpp_et121.png", "both", "4 × 2", "F (0,0) 4×1, F (0,1), F (1,1), F (2,1) 2×1"},
    {20, "vxpp_et211.png", "both", "4 × 2", "F (0,0), F (1,0), F (2,0) 2×1, F (0,1) 4×1"},
    {21, "vxpp_et4a.png", "both", "4 × 2", "F (0,0), F (1,0), F (0,1) 2×1, F (2,0) 2×2"},
    {22, "vxpp_et4b.png", "both", "4 × 2", "F (0,0) 2×1, F (0,1), F (1,1), F (2,0) 2×2"},
    {23, "vxpp_et4c.png", "both", "4 × 2", "F (0,0) 2×2, F (2,0), F (3,0), F (2,1) 2×1"},
    {24, "vxpp_et4d.png", "both", "4 × 2", "F (0,0) 2×2, F (2,0) 2×1, F (2,1), F (3,1)"},
    {25, "vxpp_et4x5.png", "both", "5 × 4", "F in every cell, row by row"},
    {26, "vxpp_etex10.png", "both", "2 × 1", "F (0,0), T (1,0)"},
    {27, "vxpp_etex01.png", "both", "2 × 1", "F (1,0), T (0,0)"},
    {28, "vxpp_etex1q0.png", "both", "4 × 1", "F (0,0) 3×1, T (3,0)"},
    {29, "vxpp_etex0q1.png", "both", "4 × 1", "F (1,0) 3×1, T (0,0)"},
    {30, "vxpp_etex01l.png", "both", "1 × 3", "F (0,1) 1×2, T (0,0)"},
    {31, "vxpp_etex01r.png", "both", "1 × 3", "F (0,0) 1×2, T (0,2)"},
    {32, "vxpp_etex22l.png", "both", "2 × 3", "F (0,1) 1×2, T (0,0), F (1,1) 1×2, T (1,0)"},
    {33, "vxpp_etex22r.png", "both", "2 × 3", "F (0,0) 1×2, T (0,2), F (1,0) 1×2, T (1,2)"},
    {34, "vxpp_etex22t.png", "both", "2 × 2", "F (0,0), T (1,0), F (0,1), T (1,1)"},
    {35, "vxpp_etex22b.png", "both", "2 × 2", "F (1,0), T (0,0), F (1,1), T (0,1)"},
    {36, "vxpp_etex31l.png", "both", "5 × 2", "F (1,0) 4×1, T (0,0) 1×2, F (1,1) 2×1, F (3,1) 2×1"},
    {37, "vxpp_etex31r.png", "both", "5 × 2", "F (1,0) 2×1, F (3,0) 2×1, F (1,1) 4×1, T (0,0) 1×2"},
    {38, "vxpp_etex44.png", "both", "6 × 2",
     "F (0,0) 2×1, T (2,0), F (0,1) 2×1, T (2,1), F (3,0) 2×1, T (5,0), F (3,1) 2×1, T (5,1)"},
    {39, "vxpp_etFG1.png", "dynamic", "4 × 2", "F (0,0), fill-both"},
    {40, "vxpp_etFGTB.png", "dynamic", "4 × 2", "F (0,0), fill-both; T (0,0), fill-both"},
    {41, "vxpp_etFGTR.png", "dynamic", "4 × 2", "F (0,0), fill-both; T (0,0), fill-both"},
    {42, "vxpp_etFGTT.png", "dynamic", "3 × 2", "F (0,0), fill-both; T (0,0), fill-both; T (0,0), fill-both"},
};

// One container as the table describes it.
struct ReadyPlaced {
  char kind;  // 'F' or 'T'
  // Rows and columns count from 0. Spans count cells, rows first, so "F (1,0) 1×2" is row 1,
  // column 0, one row high and two columns wide.
  DWORD row, col, rowSpan, colSpan;
  int display;
  // Comparing whole vectors with EXPECT_EQ needs this. It covers all the fields, so a wrong
  // display type fails a row just as a wrong cell does.
  bool operator==(const ReadyPlaced&) const = default;
};

// Gives a failed comparison readable text: kind, cell, spans and the display type's number, for
// example "F(1,0)1x2/" followed by that number. The spans use a plain x here, unlike the table.
std::string ReadyShow(const std::vector<ReadyPlaced>& list) {
  std::string out;
  for (const ReadyPlaced& p : list)
    out += std::string(1, p.kind) + "(" + std::to_string(p.row) + "," + std::to_string(p.col) + ")" +
           std::to_string(p.rowSpan) + "x" + std::to_string(p.colSpan) + "/" + std::to_string(p.display) + " ";
  return out;
}

// The containers of a row's text: "F (r,c) RxC" items apart by ", " or "; ".
std::vector<ReadyPlaced> ReadyParse(const ReadyRow& row, DWORD rows, DWORD columns) {
  // The result lists sources only, in the order of the text. The grid size passed in matters just
  // for the "every cell" wording; the other rows carry their own cells.
  std::vector<ReadyPlaced> out;
  const std::string text = row.containers;
  if (text == "none") return out;
  if (text == "F in every cell, row by row") {
    // Row by row means the column runs fastest: a 2 × 2 grid gives (0,0), (0,1), (1,0), (1,1),
    // each one cell in size.
    for (DWORD r = 0; r < rows; ++r)
      for (DWORD c = 0; c < columns; ++c) out.push_back({'F', r, c, 1, 1, ReadyContainer::eDisplayGridCell});
    return out;
  }
  size_t at = 0;
  while (at < text.size()) {
    // An item starts as a single grid cell; the spans and the display type are overwritten below
    // if the text names them. At this point "at" stands on the kind letter.
    ReadyPlaced p{text[at], 0, 0, 1, 1, ReadyContainer::eDisplayGridCell};
    unsigned r = 0, c = 0;
    // Reading starts one past the kind letter, and the blank in the format skips the space before
    // the bracket. A mistyped cell in the table shows up here with the whole row text.
    EXPECT_EQ(std::sscanf(text.c_str() + at + 1, " (%u,%u)", &r, &c), 2) << text;
    p.row = r;
    p.col = c;
    at = text.find(')', at) + 1;
    unsigned rs = 0, cs = 0;
    // The two escaped bytes are the multiplication sign in UTF-8, as the table's text holds it.
    // After "F (0,0)" in "F (0,0), F (1,0)" the next character is a comma, so nothing is read and
    // the spans stay 1 and 1.
    if (std::sscanf(text.c_str() + at, " %u\xC3\x97%u", &rs, &cs) == 2) {
      p.rowSpan = rs;
      p.colSpan = cs;
    }
    // The item ends at the next comma or semicolon. The comma inside the brackets is no trouble,
    // as "at" is already past the closing one.
    const size_t end = text.find_first_of(",;", at);
    const std::string rest = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A comma may start the next item or the "fill-both" belonging to this one, so the 11
    // characters from the separator on decide. The test for npos has to come before compare, which
    // throws on a position beyond the text.
    if (rest.find("\xC3\x97") == std::string::npos && end != std::string::npos && text.compare(end, 11, ", fill-both") == 0) {
      p.display = ReadyContainer::eDisplayFillBoth;
      // In "F (0,0), fill-both; T (0,0), fill-both" this lands on the semicolon, which is skipped
      // below to reach T. After the last item it lands on the end of the text and the loop stops.
      at = end + 11;
    } else {
      at = end;
    }
    out.push_back(p);
    // The item is stored before this check, so the last one, which has no separator after it, is
    // kept.
    if (at == std::string::npos || at >= text.size()) break;
    at = text.find_first_not_of(",; ", at);
    if (at == std::string::npos) break;
  }
  return out;
}

// Makes an empty page and enters it in the document's page section, so page and document know each
// other as UpdatePage finds them. The document is told of the page by hand; the page's constructor
// takes the document.
std::shared_ptr<VXPrintTemplatePage> ReadyPage(const std::shared_ptr<ReadyDoc>& document) {
  auto page = std::make_shared<VXPrintTemplatePage>(document);
  document->Props.Sections[ReadyDoc::eSectionPages].Pages.push_back(page);
  return page;
}

// The type and unit are set before a page is made or a layout applied, since the values a layout
// writes depend on them.
std::shared_ptr<ReadyDoc> ReadyDocument(int type, int unit) {
  auto document = std::make_shared<ReadyDoc>();
  document->Props.DocumentType = type;
  document->Props.Unit = unit;
  return document;
}

class PageLayouts : public ::testing::Test {
 public:
  // Runs once before the tests of this class. The language is fixed to English because the tests
  // compare wording such as "File 1" and "Enter your text here".
  static void SetUpTestSuite() { ASSERT_TRUE(printtest::LoadProgramResources(u"en")); }
  // Each test gets its own fixture object, so the layouts are loaded anew each time. If loading
  // fails, the test's body is not run.
  void SetUp() override { ASSERT_TRUE(manager_.LoadTemplates()); }

  VXPrintPageTemplateManager manager_;
};

TEST_F(PageLayouts, EveryLayoutIsItsTableRowOnAnEmptyPage) {
  const auto& list = manager_.GetTemplates();
  // Fatal on purpose: the loop below indexes the table with the list's positions.
  ASSERT_EQ(list.size(), std::size(kReadyRows));
  for (size_t i = 0; i < list.size(); ++i) {
    const ReadyRow& row = kReadyRows[i];
    SCOPED_TRACE("layout " + std::to_string(row.id) + ": " + row.containers);
    const auto& record = list[i];
    EXPECT_EQ(record.Id, row.id);
    EXPECT_EQ(printtest::Utf8(record.Icon), row.icon);
    const bool dynamicOnly = std::string(row.documents) == "dynamic";
    // The record holds 3 for a layout serving both document types and 2 for one serving dynamic
    // documents alone.
    EXPECT_EQ(record.DocumentTypes, dynamicOnly ? 2 : 3);

    // A layout for both types is tried on a static document here; the rows marked dynamic get a
    // dynamic one.
    const auto document = ReadyDocument(dynamicOnly ? ReadyDoc::eDocumentDynamic : ReadyDoc::eDocumentStatic,
                                         ePrintUnitInch);
    const auto page = ReadyPage(document);
    ASSERT_TRUE(manager_.UpdatePage(row.id, page));
    unsigned rows = 0, columns = 0;
    // "4 × 2" yields two numbers. "page unchanged" yields none, leaving rows and columns at 0, and
    // the page must then still have no flags.
    if (std::sscanf(row.grid, "%u \xC3\x97 %u", &rows, &columns) == 2) {
      EXPECT_TRUE(page->Data.Flags & VXPrintTemplatePage::eFlagOwnGrid);
      EXPECT_EQ(page->Data.Grid.Rows, rows);
      EXPECT_EQ(page->Data.Grid.Columns, columns);
    } else {
      EXPECT_EQ(page->Data.Flags, 0u);
    }
    std::vector<ReadyPlaced> made;
    std::map<char, int> counts;
    for (const auto& c : page->Containers) {
      // The fill layouts also leave expanded copies on the page. The table describes the sources
      // alone, so the copies are left out of the comparison and of the name count.
      if (c->Data.Flags & ReadyContainer::eFlagGenerated) continue;
      const char kind = c->GetObjectType() == VXPrintTemplateBase::eObjectContainerText ? 'T' : 'F';
      // Whatever is not a text counts as 'F' above, so this catches a container of some third type
      // that would otherwise pass as a file.
      EXPECT_EQ(c->GetObjectType(), kind == 'T' ? VXPrintTemplateBase::eObjectContainerText
                                                : VXPrintTemplateBase::eObjectContainerFile);
      made.push_back({kind, c->Data.GridRow, c->Data.GridCol, c->Data.GridRowSpan, c->Data.GridColSpan,
                      c->Data.DisplayType});
      // Numbers run separately for each kind and start at 1, as a new map entry is 0 before the
      // increment. Layout 32 (F, T, F, T) gives File 1, Text 1, File 2, Text 2.
      EXPECT_EQ(printtest::Utf8(c->Data.Name), std::string(kind == 'T' ? "Text " : "File ") +
                                                  std::to_string(++counts[kind]));
      EXPECT_FALSE(c->Data.Guid.IsEmpty());
    }
    const auto expected = ReadyParse(row, rows, columns);
    EXPECT_EQ(made, expected) << "made " << ReadyShow(made) << "\nwanted " << ReadyShow(expected);
  }
}

TEST_F(PageLayouts, AGridTakesTheMarginsAndSpacingsOfTheDocumentsUnit) {
  struct Case {
    int unit;
    float margin, spacing;
  };
  // 3 and 7 are what the page had before: a percent unit keeps them.
  const Case cases[] = {{ePrintUnitPixel, 10, 20},     {ePrintUnitCentimetre, 1.0f, 0.5f},
                        {ePrintUnitInch, 0.5f, 0.25f}, {ePrintUnitMillimetre, 10, 50},
                        {ePrintUnitPercent, 3, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit));
    const auto document = ReadyDocument(ReadyDoc::eDocumentStatic, c.unit);
    const auto page = ReadyPage(document);
    // Set before the layout is applied, and different from what the other units give, so a value
    // that was not replaced can be told from one that was.
    page->Data.Margins = {3, 3, 3, 3};
    page->Data.Grid.RowSpacing = page->Data.Grid.ColSpacing = 7;
    ASSERT_TRUE(manager_.UpdatePage(13, page));
    // The outer brackets keep the macro from taking the commas in the braces as separators of its
    // arguments.
    EXPECT_EQ(page->Data.Margins, (SPrintEdges{c.margin, c.margin, c.margin, c.margin}));
    EXPECT_EQ(page->Data.Grid.RowSpacing, c.spacing);
    EXPECT_EQ(page->Data.Grid.ColSpacing, c.spacing);
    EXPECT_EQ(page->Data.Grid.Rows, 4u);
    EXPECT_EQ(page->Data.Grid.Columns, 2u);
  }
}

TEST_F(PageLayouts, LayoutZeroAndUnknownIdsOnlyExpandTheFillContainers) {
  struct Case {
    int id;
    bool result;
  };
  // 43 is one past the last layout and -1 lies below the first. Both report false, yet the fill
  // expansion still takes place, so a false result does not mean an untouched page.
  for (const Case& c : {Case{0, true}, Case{43, false}, Case{-1, false}}) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    const auto document = ReadyDocument(ReadyDoc::eDocumentDynamic, ePrintUnitMillimetre);
    const auto page = ReadyPage(document);
    page->Data.Flags = VXPrintTemplatePage::eFlagOwnGrid;
    page->Data.Grid.Rows = 1;
    page->Data.Grid.Columns = 3;
    page->Data.Margins = {1, 2, 3, 4};
    auto across = std::make_shared<VXPrintTemplateContainerFile>(page);
    across->Data.Guid = u"{across}";
    across->Data.Name = u"Across";
    across->Data.DisplayType = ReadyContainer::eDisplayFillAcross;
    page->Containers.push_back(across);
    // A copy taken before the call; the page's own data is compared with it afterwards.
    const VXPrintTemplatePage::SPageData before = page->Data;

    EXPECT_EQ(manager_.UpdatePage(c.id, page), c.result);
    EXPECT_EQ(page->Data.Flags, before.Flags);
    EXPECT_EQ(page->Data.Grid, before.Grid);
    EXPECT_EQ(page->Data.Margins, before.Margins);
    // The grid is 1 × 3, so filling across makes one source and two copies. The source keeps its
    // place and identity, and the second copy is "Across (2)".
    ASSERT_EQ(page->Containers.size(), 3u) << "the source and its copies in the two other cells";
    EXPECT_EQ(page->Containers[0], across);
    EXPECT_EQ(printtest::Utf8(page->Containers[2]->Data.Name), "Across (2)");
  }
}

TEST_F(PageLayouts, TheSingleImageGoesBelowWhatThePageHolds) {
  const auto document = ReadyDocument(ReadyDoc::eDocumentStatic, ePrintUnitInch);
    const auto page = ReadyPage(document);
  auto rect = std::make_shared<VXPrintTemplateContainerRect>(page);
  rect->Data.Guid = u"{rect}";
  page->Containers.push_back(rect);
  ASSERT_TRUE(manager_.UpdatePage(1, page));
  ASSERT_EQ(page->Containers.size(), 2u);
  // The front of the list is the bottom of the page: layout 1 inserts its image at index 0 and
  // pushes the rectangle to 1, while layout 2 appends at the end.
  EXPECT_EQ(page->Containers[0]->GetObjectType(), VXPrintTemplateBase::eObjectContainerFile);
  EXPECT_EQ(page->Containers[1], rect);
  // Two images of layout 2 on top of them take the next numbers of the page.
  ASSERT_TRUE(manager_.UpdatePage(2, page));
  ASSERT_EQ(page->Containers.size(), 4u);
  // Layout 1 has already used the first file number, and the rectangle takes none, so the
  // numbering goes on with 2.
  EXPECT_EQ(printtest::Utf8(page->Containers[2]->Data.Name), "File 2");
  EXPECT_EQ(printtest::Utf8(page->Containers[3]->Data.Name), "File 3");
}

TEST_F(PageLayouts, NewContainersCarryTheirSettings) {
  for (int type : {ReadyDoc::eDocumentStatic, ReadyDoc::eDocumentDynamic}) {
    SCOPED_TRACE(type == ReadyDoc::eDocumentStatic ? "static" : "dynamic");
    const auto document = ReadyDocument(type, ePrintUnitCentimetre);
    const auto page = ReadyPage(document);
    // The arguments are row, column and column span; a text is always one row high here. File
    // containers take a row span as well, as the call further down shows.
    const auto text = VXPrintPageTemplateManager::AddTextContainer(2, 1, 3, page);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Data.Flags, type == ReadyDoc::eDocumentStatic ? 0u : 2u);
    EXPECT_EQ(text->Data.DisplayType, ReadyContainer::eDisplayGridCell);
    EXPECT_EQ(text->Data.GridRow, 2u);
    EXPECT_EQ(text->Data.GridCol, 1u);
    EXPECT_EQ(text->Data.GridRowSpan, 1u);
    EXPECT_EQ(text->Data.GridColSpan, 3u);
    const VXPrintTemplateContainerText::STextData& t = text->TextData;
    EXPECT_EQ(t.Align, 1025u);
    EXPECT_EQ(printtest::Utf8(t.FontFamily), "Verdana");
    EXPECT_EQ(t.FontSize, 10.0f);
    EXPECT_EQ(printtest::Utf8(t.Color), "#000000");
    EXPECT_EQ(t.FontStyle, 0u);
    EXPECT_EQ(t.FontWeight, 0);
    EXPECT_EQ(printtest::Utf8(t.Content), "Enter your text here");
    EXPECT_EQ(t.Angle, 0);
    EXPECT_EQ(t.TextAlign, VXPrintTemplateContainerText::eTextJustify);
    EXPECT_EQ(t.SpaceAbove, 0.0f);
    EXPECT_EQ(t.SpaceBelow, 12.0f);
    // The maker returns the container without adding it to the page, so a caller has to append it
    // to Containers itself.
    EXPECT_TRUE(page->Containers.empty()) << "made, not placed";

    const auto file = VXPrintPageTemplateManager::AddFileContainer(1, 0, 2, 1, page);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Data.Flags, 3u);
    EXPECT_EQ(file->ImageData.FitMode, VXPrintTemplateContainerImageBase::eFillCenter);
    EXPECT_EQ(file->Data.GridRowSpan, 2u);
    EXPECT_NE(file->Data.Guid, text->Data.Guid);
  }
}

TEST_F(PageLayouts, DynamicLayoutsKeepRoomForTheirCaptionsAndFillTheGrid) {
  struct Case {
    int id, unit;
    // The second, third and fourth values are top, right and bottom. The room kept equals the
    // caption's size: layout 42 in millimetres has 5 at the top for the name and 20 at the bottom
    // for the description.
    SPrintEdges fileMargins;
    // Each text: max width, max height, alignment, content.
    struct Text {
      float maxWidth, maxHeight;
      DWORD align;
      const char* content;
    };
    std::vector<Text> texts;
    // Rows times columns of the layout's grid: 8 for 4 × 2, 6 for 3 × 2.
    size_t cells;
  };
  const DWORD leftBottom = ReadyContainer::eAlignLeft | ReadyContainer::eAlignBottom;
  const DWORD rightTop = ReadyContainer::eAlignRight | ReadyContainer::eAlignTop;
  const DWORD leftTop = ReadyContainer::eAlignLeft | ReadyContainer::eAlignTop;
  const Case cases[] = {
      {39, ePrintUnitInch, {}, {}, 8},
      {40, ePrintUnitCentimetre, {0, 0, 0, 2}, {{0, 2, leftBottom, "{File.Name}"}}, 8},
      {40, ePrintUnitPixel, {0, 0, 0, 50}, {{0, 50, leftBottom, "{File.Name}"}}, 8},
      {41, ePrintUnitPixel, {0, 0, 100, 0}, {{100, 0, rightTop, "{File.MD.description|limitstr:125,...}"}}, 8},
      {41, ePrintUnitMillimetre, {0, 0, 20, 0}, {{20, 0, rightTop, "{File.MD.description|limitstr:125,...}"}}, 8},
      {42, ePrintUnitMillimetre, {0, 5, 0, 20},
       {{0, 20, leftBottom, "{File.MD.description}"}, {0, 5, leftTop, "{File.Name}"}}, 6},
      {42, ePrintUnitPercent, {0, 1, 0, 1},
       {{0, 1, leftBottom, "{File.MD.description}"}, {0, 1, leftTop, "{File.Name}"}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.id) + " in unit " + std::to_string(c.unit));
    const auto document = ReadyDocument(ReadyDoc::eDocumentDynamic, c.unit);
    const auto page = ReadyPage(document);
    ASSERT_TRUE(manager_.UpdatePage(c.id, page));
    const size_t sources = 1 + c.texts.size();
    // Each source ends up once in every cell. Layout 42 has one file and two texts on 6 cells,
    // which makes 18 containers.
    ASSERT_EQ(page->Containers.size(), sources * c.cells);
    // The sources come first and the copies after them, so for layout 42 indexes 0 to 2 are
    // unflagged and 3 to 17 are generated. The fixed indexes used below rely on this order.
    for (size_t i = 0; i < page->Containers.size(); ++i)
      EXPECT_EQ((page->Containers[i]->Data.Flags & ReadyContainer::eFlagGenerated) != 0, i >= sources) << i;
    const auto* file = dynamic_cast<VXPrintTemplateContainerFile*>(page->Containers[0].get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Data.DisplayType, ReadyContainer::eDisplayFillBoth);
    EXPECT_EQ(file->ImageData.FitMode, VXPrintTemplateContainerImageBase::eFit);
    EXPECT_EQ(file->Data.Margins, c.fileMargins);
    for (size_t t = 0; t < c.texts.size(); ++t) {
      // The file is at index 0, so the captions start at 1, in the order of the case's texts.
      const auto* text = dynamic_cast<VXPrintTemplateContainerText*>(page->Containers[1 + t].get());
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->Data.DisplayType, ReadyContainer::eDisplayFillBoth);
      EXPECT_EQ(text->Data.Flags, 2u);
      EXPECT_EQ(text->Data.MaxWidth, c.texts[t].maxWidth);
      EXPECT_EQ(text->Data.MaxHeight, c.texts[t].maxHeight);
      EXPECT_EQ(text->Data.Align, c.texts[t].align);
      EXPECT_EQ(printtest::Utf8(text->TextData.Content), c.texts[t].content);
    }
    if (c.id == 42) {
      // Index 2 is the second caption, the file name at the top. The loop above has already proved
      // it to be a text, so the cast is not checked again.
      const auto* name = dynamic_cast<VXPrintTemplateContainerText*>(page->Containers[2].get());
      EXPECT_EQ(name->TextData.FontSize, 14.0f);
      EXPECT_EQ(name->TextData.FontWeight, VXPrintTemplateContainerText::eWeightBold);
    }
  }
}

}  // namespace
