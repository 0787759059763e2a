// The template page: the cells of the grid in use (the page's own or the
// document's, mirrored or not, fixed cell sizes) and the copies its fill
// containers spread over them, as one table; adding, finding and removing
// containers; the fixed files of its file containers; copies of containers
// and of the page; and the page's bytes, read back in the stored z-order,
// with a record cut at any byte failing with the page left empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"

namespace {

using PageTestsContainer = VXPrintTemplateContainer;

// One fill container to put on the page. The table uses display type 20 to fill across, 21 to fill
// down and 22 to fill both ways.
struct PageTestsFill {
  int display;
  // Zero-based cell and the cells it covers. The span is also the step of the copies: colSpan 2
  // from column 0 of six columns gives copies at columns 2 and 4.
  DWORD row, col, rowSpan, colSpan;
};

// A container of the list after the expansion: its name, cell and whether
// the expansion made it.
struct PageTestsPlaced {
  // A copy's name carries a suffix. Filling both ways it is column then row, counted from 1, so
  // "Photo (2,1)" sits at row 0, column 1. Filling one way it is a single number, which is not the
  // container's own count of copies: with two fill containers on 2 x 2, the only copy of either
  // ends in (2).
  std::string name;
  DWORD row, col;
  bool generated;
};

// One row of the table drives up to two checks: the cells of the grid, and the container list
// after the expansion if fills are given.
struct PageTestsCase {
  const char* what;
  DWORD rows, columns;
  // In the order left, top, right, bottom. On the mirrored side, {20, 5, 10, 15} makes the first
  // cell start at 10, 15 instead of 20, 5.
  SPrintEdges margins;
  float colSpacing, rowSpacing;
  // The 50 x 30 is set in the other cases too, where the flags are 0, so those also show that the
  // sizes are ignored unless the flags ask for them.
  DWORD gridFlags;  // fixed cell sizes of 50 x 30
  bool ownGrid;     // the page's grid, else the document's
  // mirrorMargins is a flag of the page, mirrored is the argument given to GetGridCells. The
  // margins swap only when both are true.
  bool mirrorMargins, mirrored;
  // Row, column, x, y, width, height. For 2 x 3 on 210 x 297 with margins 10 and columns 5 apart,
  // the width is (210 - 20 - 2 * 5) / 3 = 60 and the height (297 - 20) / 2 = 138.5, so cell 1,2
  // starts at x = 10 + 2 * (60 + 5) = 140 and y = 10 + 138.5 = 148.5. With fixed sizes, cell 1,1
  // starts at 10 + 50 + 5 = 65 and 10 + 30 + 4 = 44.
  std::vector<SPrintGridCell> someCells;  // checked by row and column
  size_t cellCount;
  std::vector<PageTestsFill> fills;  // "Photo", "Photo2", ... between a bottom "Back" and a top "Caption"
  // Bottom to top, as in the page's container list. Copies stand right after the last fill
  // container and below "Caption".
  std::vector<PageTestsPlaced> expected;  // the list after the expansion, when fills are given
};

// Stands before the table that copies it, since objects of one file are initialised in the order
// of their definitions.
const SPrintEdges kPageTestsNoMargins{};

// The document is A4 in millimetres, portrait: 210 x 297.
const PageTestsCase kPageTestsCases[] = {
    {"a 2 x 3 grid of the document on a page 210 wide, margins 10, columns 5 apart", 2, 3, {10, 10, 10, 10}, 5, 0, 0,
     false, false, false, {{0, 0, 10, 10, 60, 138.5f}, {1, 2, 140, 148.5f, 60, 138.5f}}, 6, {}, {}},
    {"the page's own grid when it says so", 2, 3, {10, 10, 10, 10}, 5, 0, 0, true, false, false,
     {{1, 2, 140, 148.5f, 60, 138.5f}}, 6, {}, {}},
    {"the mirrored side starts at the right and the bottom margins", 1, 2, {20, 5, 10, 15}, 0, 0, 0, false, true,
     true, {{0, 0, 10, 15, 90, 277}, {0, 1, 100, 15, 90, 277}}, 2, {}, {}},
    {"the side that is not mirrored starts at the left and top margins", 1, 2, {20, 5, 10, 15}, 0, 0, 0, false, true,
     false, {{0, 0, 20, 5, 90, 277}, {0, 1, 110, 5, 90, 277}}, 2, {}, {}},
    {"without mirror margins nothing is mirrored", 1, 2, {20, 5, 10, 15}, 0, 0, 0, false, false, true,
     {{0, 0, 20, 5, 90, 277}}, 2, {}, {}},
    {"fixed cell sizes replace the computed ones", 2, 2, {10, 10, 10, 10}, 5, 4, 3, false, false, false,
     {{1, 1, 65, 44, 50, 30}}, 4, {}, {}},
    {"a grid without columns has no cells", 2, 0, kPageTestsNoMargins, 0, 0, 0, false, false, false, {}, 0, {}, {}},
    {"a grid beyond 999 rows has no cells", 1000, 1, kPageTestsNoMargins, 0, 0, 0, false, false, false, {}, 0, {}, {}},
    {"fill-both on 2 x 2 gives three copies after the last fill container",
     2, 2, kPageTestsNoMargins, 0, 0, 0, true, false, false, {}, 4,
     {{22, 0, 0, 1, 1}},
     {{"Back", 0, 0, false},
      {"Photo", 0, 0, false},
      {"Photo (2,1)", 0, 1, true},
      {"Photo (1,2)", 1, 0, true},
      {"Photo (2,2)", 1, 1, true},
      {"Caption", 0, 0, false}}},
    {"fill-down on 3 x 1", 3, 1, kPageTestsNoMargins, 0, 0, 0, true, false, false, {}, 3, {{21, 0, 0, 1, 1}},
     {{"Back", 0, 0, false},
      {"Photo", 0, 0, false},
      {"Photo (1)", 1, 0, true},
      {"Photo (2)", 2, 0, true},
      {"Caption", 0, 0, false}}},
    {"fill-across on 1 x 3 of the document's grid", 1, 3, kPageTestsNoMargins, 0, 0, 0, false, false, false, {}, 3,
     {{20, 0, 0, 1, 1}},
     {{"Back", 0, 0, false},
      {"Photo", 0, 0, false},
      {"Photo (1)", 0, 1, true},
      {"Photo (2)", 0, 2, true},
      {"Caption", 0, 0, false}}},
    {"a two-column container filling across steps by its span", 1, 6, kPageTestsNoMargins, 0, 0, 0, true, false,
     false, {}, 6, {{20, 0, 0, 1, 2}},
     {{"Back", 0, 0, false},
      {"Photo", 0, 0, false},
      {"Photo (1)", 0, 2, true},
      {"Photo (2)", 0, 4, true},
      {"Caption", 0, 0, false}}},
    {"a two-row container filling down steps by its span", 5, 1, kPageTestsNoMargins, 0, 0, 0, true, false, false,
     {}, 5, {{21, 1, 0, 2, 1}},
     {{"Back", 0, 0, false},
      {"Photo", 1, 0, false},
      {"Photo (1)", 3, 0, true},
      {"Caption", 0, 0, false}}},
    {"copies of two fill containers are made cell by cell and go after the second", 2, 2, kPageTestsNoMargins, 0, 0,
     0, true, false, false, {}, 4, {{20, 1, 0, 1, 1}, {21, 0, 1, 1, 1}},
     {{"Back", 0, 0, false},
      {"Photo", 1, 0, false},
      {"Photo2", 0, 1, false},
      {"Photo2 (2)", 1, 1, true},
      {"Photo (2)", 1, 1, true},
      {"Caption", 0, 0, false}}},
    {"a fill container in the last column has nothing to fill", 2, 2, kPageTestsNoMargins, 0, 0, 0, true, false,
     false, {}, 4, {{20, 0, 1, 1, 1}},
     {{"Back", 0, 0, false}, {"Photo", 0, 1, false}, {"Caption", 0, 0, false}}},
};

// The decoy grid is the one not in use: a case that read it would find 7 x 7 cells.
void PageTestsSetGrids(printtest::OnePage& t, const PageTestsCase& c) {
  SPrintGrid grid;
  grid.Rows = c.rows;
  grid.Columns = c.columns;
  grid.ColSpacing = c.colSpacing;
  grid.RowSpacing = c.rowSpacing;
  grid.Flags = c.gridFlags;
  grid.CellWidth = 50;
  grid.CellHeight = 30;
  SPrintGrid decoy;
  decoy.Rows = decoy.Columns = 7;
  // Both grids are set, so reading the wrong one gives 49 cells and fails on the cell count.
  t.page->Data.Grid = c.ownGrid ? grid : decoy;
  t.document->Props.Grid = c.ownGrid ? decoy : grid;
  // Assigned rather than added to, so the page has no flags but those the case asks for.
  t.page->Data.Flags = (c.ownGrid ? DWORD(VXPrintTemplatePage::eFlagOwnGrid) : 0u) |
                       (c.mirrorMargins ? DWORD(VXPrintTemplatePage::eFlagMirrorMargins) : 0u);
  t.page->Data.Margins = c.margins;
}

// Flattens the containers into plain values, in list order, so that they can be compared with the
// table.
std::vector<PageTestsPlaced> PageTestsList(const VXPrintTemplatePage& page) {
  std::vector<PageTestsPlaced> list;
  for (const auto& c : page.Containers)
    list.push_back({printtest::Utf8(c->Data.Name), c->Data.GridRow, c->Data.GridCol,
                    (c->Data.Flags & PageTestsContainer::eFlagGenerated) != 0});
  return list;
}

// Turns a list into one line, such as "Photo @0,0; Photo (1) @0,1 copy; ", so a failed comparison
// shows both whole lists, with their order, at once.
std::string PageTestsText(const std::vector<PageTestsPlaced>& list) {
  std::string text;
  for (const auto& p : list)
    text += p.name + " @" + std::to_string(p.row) + "," + std::to_string(p.col) + (p.generated ? " copy" : "") + "; ";
  return text;
}

std::vector<BYTE> PageTestsStored(const VXPrintTemplatePage& page) { return printtest::StoredBytes(page).bytes; }

bool PageTestsLoad(VXPrintTemplatePage& page, const std::vector<BYTE>& bytes) {
  CRKMemFile stream;
  printtest::FillStream(stream, bytes);
  return page.Load(stream);
}

// A page with every setting away from its default and three containers:
// a picture, a frame above it and a caption on top.
struct PageTestsShaped : printtest::OnePage {
  // The values set here are repeated by hand in PageTestsShapedPagePart, so a change to one needs
  // the same change in the other.
  PageTestsShaped() : printtest::OnePage(u"{db-one}", u"{page-guid}") {
    VXPrintTemplatePage::SPageData& d = page->Data;
    d.Section = 3;
    d.Flags = 7;
    d.Hidden = u"{Print.PageNumber} = 2";
    // Four different values, so that edges written or read in the wrong order change the bytes.
    d.Margins = {1.5f, 2.5f, 3.5f, 4.5f};
    d.Grid = {3, 4, 5, 0.25f, 0.5f, 2.0f, 3.0f};
    d.Background.Type = SPrintFill::eGraphic;
    d.Background.Graphic.FileName = u"C:\\paper.png";
    d.Extends = u"base-page";
    d.Name = u"Contact sheet";
    d.Description = u"twenty a page";
    // The order of the three Add calls is the z-order, bottom first, which the tests expect in the
    // stored bytes and after loading.
    picture = Add<VXPrintTemplateContainerFile>(u"Picture");
    picture->FileId = 12;
    frame = Add<VXPrintTemplateContainerRect>(u"Frame");
    caption = Add<VXPrintTemplateContainerText>(u"Caption");
    caption->TextData.Content = u"{File.Name}";
  }
  // The same objects that the page's list holds, kept by their own class so that tests can reach
  // them without a search or a cast.
  std::shared_ptr<VXPrintTemplateContainerFile> picture;
  std::shared_ptr<VXPrintTemplateContainerRect> frame;
  std::shared_ptr<VXPrintTemplateContainerText> caption;
};

// The expected bytes of the page's own settings, written out by hand: a format change made alike
// in saving and loading would pass a round trip but fails against these. It ends before the number
// of containers, which the caller appends, so one test can give the true number and another a
// false one.
printtest::Bytes PageTestsShapedPagePart() {
  printtest::Bytes b;
  b.U16(1).I32(3).U32(7).Str(u"{Print.PageNumber} = 2").F32(1.5f).F32(2.5f).F32(3.5f).F32(4.5f);
  b.U16(1).U32(3).U32(4).U32(5).F32(0.25f).F32(0.5f).F32(2.0f).F32(3.0f);
  // The fixture sets only the type and the file name of the background. The other values here are
  // defaults, which are stored as well.
  b.U16(1).I32(2).Str(u"#ffffff");
  b.U16(1).I32(0).I32(0).I32(0).F32(1.0f).F32(1.0f).Str(u"C:\\paper.png");
  b.Str(u"rgba(255,0,0,0)").Str(u"rgba(255,255,255,255)");
  // The first string is the Guid given to the fixture's base; the rest are what the page extends,
  // its name and its description.
  b.Str(u"{page-guid}").Str(u"base-page").Str(u"Contact sheet").Str(u"twenty a page");
  return b;
}

}  // namespace

TEST(VXPrintTemplatePage, GridCellsAndFillCopiesOverThePagesGrid) {
  for (const PageTestsCase& c : kPageTestsCases) {
    SCOPED_TRACE(c.what);
    // A new page and document for each case, so no container or setting carries over from the one
    // before.
    printtest::OnePage t;
    t.document->Props.Unit = ePrintUnitMillimetre;
    t.document->Props.PaperId = 50;
    PageTestsSetGrids(t, c);
    std::vector<SPrintGridCell> cells;
    t.page->GetGridCells(cells, c.mirrored);
    // An assertion, because the code below indexes by the number of columns. For a grid without
    // columns it also makes sure that the list is empty, so the loop never divides by zero.
    ASSERT_EQ(cells.size(), c.cellCount);
    for (size_t i = 0; i < cells.size(); ++i) {
      // With three columns, index 5 must be row 5 / 3 = 1 and column 5 % 3 = 2.
      EXPECT_EQ(cells[i].Row, static_cast<int>(i / c.columns)) << "row order, then column order";
      EXPECT_EQ(cells[i].Col, static_cast<int>(i % c.columns));
    }
    for (const SPrintGridCell& want : c.someCells) {
      // The inverse of the check above: row 1, column 2 of three columns is index 1 * 3 + 2 = 5.
      const SPrintGridCell& got = cells.at(static_cast<size_t>(want.Row) * c.columns + want.Col);
      SCOPED_TRACE(std::to_string(want.Row) + "," + std::to_string(want.Col));
      EXPECT_FLOAT_EQ(got.X, want.X);
      EXPECT_FLOAT_EQ(got.Y, want.Y);
      EXPECT_FLOAT_EQ(got.Width, want.Width);
      EXPECT_FLOAT_EQ(got.Height, want.Height);
    }
    if (c.fills.empty()) continue;
    // With a container below and another above the fill containers, the list shows that copies are
    // inserted in the middle and not added at either end.
    t.Add<VXPrintTemplateContainerRect>(u"Back");
    int n = 0;
    for (const PageTestsFill& f : c.fills) {
      auto fill = t.Add<VXPrintTemplateContainerFile>(++n == 1 ? u"Photo" : u"Photo2");
      fill->Data.DisplayType = f.display;
      fill->Data.GridRow = f.row;
      fill->Data.GridCol = f.col;
      fill->Data.GridRowSpan = f.rowSpan;
      fill->Data.GridColSpan = f.colSpan;
    }
    t.Add<VXPrintTemplateContainerText>(u"Caption");
    // The second run starts from a list that already holds copies and must give the same list. If
    // the old copies stayed, fill-both on 2 x 2 would grow from six containers to nine.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run == 1 ? "expanded once" : "expanded again");
      t.page->ExpandFillContainers();
      const auto got = PageTestsList(*t.page);
      EXPECT_EQ(PageTestsText(got), PageTestsText(c.expected));
    }
    for (const auto& container : t.page->Containers) {
      if (!(container->Data.Flags & PageTestsContainer::eFlagGenerated)) continue;
      EXPECT_EQ(container->GetObjectType(), VXPrintTemplateBase::eObjectContainerFile) << "a copy of its class";
      EXPECT_EQ(container->Page(), t.page);
    }
  }
}

TEST(VXPrintTemplatePage, WithoutADocumentThePageHasNoCellsAndItsContainersNoRectangle) {
  auto page = std::make_shared<VXPrintTemplatePage>(nullptr);
  // With its own grid the page does not need the grid of a document, and still no cells may come
  // out.
  page->Data.Flags = VXPrintTemplatePage::eFlagOwnGrid;
  auto box = std::make_shared<VXPrintTemplateContainerRect>(page);
  box->Data.DisplayType = PageTestsContainer::eDisplayGridCell;
  page->Containers.push_back(box);
  // Starts with a leftover cell, so an empty result proves that the call clears the list and does
  // not just add nothing.
  std::vector<SPrintGridCell> cells{{1, 1, 1, 1, 1, 1}};
  page->GetGridCells(cells, false);
  EXPECT_TRUE(cells.empty());
  const SPrintRect r = box->CalcLayoutRect(false, false);
  EXPECT_EQ(r, (SPrintRect{0, 0, 0, 0}));
}

TEST(VXPrintTemplatePage, ContainersAreAddedOnceFoundByGuidAndRemovedByIdentity) {
  ASSERT_TRUE(printtest::LoadProgramResources());
  printtest::OnePage t;
  auto named = std::make_shared<VXPrintTemplateContainerText>(t.page);
  named->Data.Name = u"Title";
  named->Data.Guid = u"{g-1}";
  auto unnamed = std::make_shared<VXPrintTemplateContainerText>(t.page);
  unnamed->Data.Guid = u"{g-2}";
  auto bottom = std::make_shared<VXPrintTemplateContainerRect>(t.page);
  bottom->Data.Guid = u"{g-3}";
  ASSERT_TRUE(t.page->AddContainer(named, true));
  ASSERT_TRUE(t.page->AddContainer(unnamed, true));
  // False puts the container at the bottom of the list, true on top, hence the order bottom,
  // named, unnamed below.
  ASSERT_TRUE(t.page->AddContainer(bottom, false));
  EXPECT_EQ(t.page->Containers, (std::vector<std::shared_ptr<PageTestsContainer>>{bottom, named, unnamed}));
  EXPECT_EQ(printtest::Utf8(unnamed->Data.Name), "Text 2") << "named after the one named text container";
  // Numbered by class: the two text containers already on the page do not count.
  EXPECT_EQ(printtest::Utf8(bottom->Data.Name), "Rectangle 1");

  // Of another class but with a Guid in use, so the refusal rests on the Guid alone. The name
  // staying empty shows that a refused container is left unnamed.
  auto twin = std::make_shared<VXPrintTemplateContainerQR>(t.page);
  twin->Data.Guid = u"{g-2}";
  EXPECT_FALSE(t.page->AddContainer(twin, true)) << "a Guid already on the page";
  EXPECT_TRUE(twin->Data.Name.IsEmpty());
  EXPECT_FALSE(t.page->AddContainer(nullptr, true));
  ASSERT_EQ(t.page->Containers.size(), 3u);

  // A position that no container has, so the 1 expected below must have been written by the
  // search.
  size_t position = 9;
  EXPECT_TRUE(t.page->FindContainerByGuid(u"{g-1}", position));
  EXPECT_EQ(position, 1u);
  // Guids are compared with regard to case.
  EXPECT_FALSE(t.page->FindContainerByGuid(u"{G-1}", position));
  EXPECT_EQ(PageTestsContainer::GetIndexOnPage(unnamed), 2u);
  EXPECT_EQ(PageTestsContainer::GetIndexOnPage(twin), 3u) << "not on its page: the number of containers";

  // CopyContainer only returns the copy and does not put it on the page. Removal goes by the
  // object itself, so equal data is not enough.
  const auto copy = t.page->CopyContainer(named);
  EXPECT_FALSE(t.page->RemoveContainer(copy)) << "an equal copy is another container";
  EXPECT_TRUE(t.page->RemoveContainer(named));
  EXPECT_FALSE(t.page->RemoveContainer(named));
  EXPECT_EQ(t.page->Containers, (std::vector<std::shared_ptr<PageTestsContainer>>{bottom, unnamed}));
}

TEST(VXPrintTemplatePage, FileIdsAreTheFixedFilesOfItsFileContainers) {
  printtest::OnePage t;
  t.Add<VXPrintTemplateContainerFile>()->FileId = 70;
  t.Add<VXPrintTemplateContainerFile>();  // takes a file of the print set
  // A file id on a container of another class must not be collected.
  t.Add<VXPrintTemplateContainerText>()->Data.RenderFileId = 9;
  t.Add<VXPrintTemplateContainerFile>()->FileId = 3;
  // Filled beforehand with ids that no container has, so the result shows that the old content is
  // dropped.
  CBitVector files(std::vector<unsigned int>{1, 2, 500});
  UINT count = 0;
  t.page->GetFileIds(count, files);
  // The count covers the three file containers, including the one without a fixed file, while the
  // set gets only the two fixed ids.
  EXPECT_EQ(count, 3u);
  std::vector<unsigned int> ids;
  files.Convert(ids);
  EXPECT_EQ(ids, (std::vector<unsigned int>{3, 70}));
}

TEST(VXPrintTemplatePage, CopiesOfContainersAndPagesAreOfTheirClass) {
  printtest::OnePage t;
  auto file = t.Add<VXPrintTemplateContainerFile>(u"file");
  file->FileId = 4;
  t.Add<VXPrintTemplateContainerGraphic>(u"graphic");
  t.Add<VXPrintTemplateContainerQR>(u"qr");
  t.Add<VXPrintTemplateContainerText>(u"text")->TextData.Content = u"Hello";
  t.Add<VXPrintTemplateContainerRect>(u"rect");
  for (const auto& c : t.page->Containers) {
    const auto copy = t.page->CopyContainer(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, c);
    EXPECT_EQ(copy->GetObjectType(), c->GetObjectType());
    EXPECT_EQ(copy->Data, c->Data);
    EXPECT_EQ(copy->Page(), t.page);
    // Data holds only what the classes share. The bytes also cover what a class adds, such as the
    // file id 4 or the text "Hello".
    EXPECT_EQ(printtest::CopiedBytes(*copy).bytes, printtest::CopiedBytes(*c).bytes) << "every record of the class";
  }
  // A container of the plain base class cannot be copied and gives null.
  EXPECT_EQ(t.page->CopyContainer(std::make_shared<PageTestsContainer>(t.page)), nullptr);

  // Two ways to copy a page. Both make new containers, but after an assignment these still name
  // the source page until AttachContainers is called, while Clone returns them already attached.
  auto other = std::make_shared<VXPrintTemplatePage>(t.document);
  *other = *t.page;
  const auto clone = std::static_pointer_cast<VXPrintTemplatePage>(t.page->Clone());
  for (const auto& copied : {other, clone}) {
    ASSERT_EQ(copied->Containers.size(), t.page->Containers.size());
    EXPECT_EQ(copied->Document(), t.document);
    for (size_t i = 0; i < copied->Containers.size(); ++i) {
      EXPECT_NE(copied->Containers[i], t.page->Containers[i]);
      EXPECT_EQ(copied->Containers[i]->Data, t.page->Containers[i]->Data);
    }
  }
  EXPECT_EQ(other->Containers[0]->Page(), t.page) << "not yet attached";
  other->AttachContainers();
  EXPECT_EQ(other->Containers[0]->Page(), other);
  EXPECT_EQ(clone->Containers[0]->Page(), clone);
  // The clone shares no container with the source, so renaming one leaves the original's name as
  // it was.
  clone->Containers[0]->Data.Name = u"changed";
  EXPECT_EQ(printtest::Utf8(file->Data.Name), "file");
}

TEST(VXPrintTemplatePage, ThePagesBytesReadBackInTheStoredOrder) {
  PageTestsShaped t;
  // The page's settings, the number of containers, then the containers' records from bottom to
  // top.
  const printtest::Bytes expected = PageTestsShapedPagePart()
                             .U32(3)
                             .Append(printtest::CopiedBytes(*t.picture))
                             .Append(printtest::CopiedBytes(*t.frame))
                             .Append(printtest::CopiedBytes(*t.caption));
  const std::vector<BYTE> stored = PageTestsStored(*t.page);
  EXPECT_EQ(stored, expected.bytes);

  auto loaded = std::make_shared<VXPrintTemplatePage>(t.document);
  loaded->Containers.push_back(std::make_shared<VXPrintTemplateContainerRect>(loaded));  // dropped by the load
  ASSERT_TRUE(PageTestsLoad(*loaded, stored));
  ASSERT_EQ(loaded->Containers.size(), 3u);
  const char* order[] = {"Picture", "Frame", "Caption"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(printtest::Utf8(loaded->Containers[i]->Data.Name), order[i]) << "bottom to top as stored";
    EXPECT_EQ(loaded->Containers[i]->Page(), loaded);
  }
  EXPECT_EQ(printtest::Utf8(loaded->Data.Name), "Contact sheet");
  EXPECT_EQ(loaded->Data.Grid, t.page->Data.Grid);
  EXPECT_EQ(loaded->Data.Background, t.page->Data.Background);
  // Storing the loaded page again must give the same bytes, which covers the stored fields not
  // compared one by one above.
  EXPECT_EQ(PageTestsStored(*loaded), stored);
}

TEST(VXPrintTemplatePage, ARecordCutAtAnyByteFailsWithThePageLeftEmpty) {
  PageTestsShaped t;
  const std::vector<BYTE> whole = PageTestsStored(*t.page);
  // One page serves for all the cuts, so each load also starts from what a failed one left behind.
  auto loaded = std::make_shared<VXPrintTemplatePage>(t.document);
  for (size_t n = 0; n < whole.size(); ++n) {
    // Set again before each load, so an empty name afterwards shows that the failed load cleared
    // it.
    loaded->Data.Name = u"before";
    EXPECT_FALSE(PageTestsLoad(*loaded, std::vector<BYTE>(whole.begin(), whole.begin() + n)))
        << n << " of " << whole.size() << " bytes";
    // Matters most for late cuts: one inside the caption's record comes after two complete
    // containers, and neither may stay on the page.
    ASSERT_TRUE(loaded->Containers.empty()) << n << " of " << whole.size() << " bytes";
    ASSERT_TRUE(loaded->Data.Name.IsEmpty()) << n << " of " << whole.size() << " bytes";
  }
  // A count of containers beyond those the record holds.
  const std::vector<BYTE> claims =
      PageTestsShapedPagePart().U32(0xFFFFFFFFu).Append(printtest::CopiedBytes(*t.frame)).bytes;
  // The record claims 4294967295 containers and holds one, so the load must fail when the bytes
  // run out and not keep the one it could read.
  EXPECT_FALSE(PageTestsLoad(*loaded, claims));
  EXPECT_TRUE(loaded->Containers.empty());
  // After the failed loads the same page still takes the complete record.
  EXPECT_TRUE(PageTestsLoad(*loaded, whole));
}
