// The container base: its rectangle in given grid cells and in those of a
// real page (spans limited to the grid, a cell outside it, maximum sizes,
// alignment that never leaves the cell, mirrored cells, padding); the
// default and named links on small pages; the names of the type ids,
// internal and from the program's resource file; the type ids that are no
// container class to paste; what Reset puts back in each class; and the
// lifetime of a template: a page or document dropped without Reset frees
// its tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using LayoutContainer = VXPrintTemplateContainer;

// A grid of 4 rows and 2 columns, cells 60 wide and 40 high, 4 apart across
// and 5 apart down, starting at (10, 20); mirrored, the first column starts
// at 30 (the right margin of a page with mirror margins).
SPrintGrid ContainerTestsGrid() {
  SPrintGrid grid;
  grid.Rows = 4;
  grid.Columns = 2;
  grid.ColSpacing = 4.0f;
  grid.RowSpacing = 5.0f;
  return grid;
}

// The cells come row by row with the columns inside a row, the order the container's layout
// expects of a page's cell list. One column step is 60 + 4 = 64 and one row step 40 + 5 = 45, so
// with left at 10 the cell in row 3, column 1 starts at 10 + 64 = 74 and 20 + 135 = 155.
std::vector<SPrintGridCell> ContainerTestsCells(float left) {
  std::vector<SPrintGridCell> cells;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col) cells.push_back({row, col, left + col * 64.0f, 20.0f + row * 45.0f, 60.0f, 40.0f});
  return cells;
}

// One row of the layout table, used by two tests: one hands the cells over, the other has a page
// work them out. The margins go left, top, right, bottom; mirrored picks the cells that start at
// 30 instead of 10, and inner asks for the rectangle with the padding taken off.
struct LayoutCase {
  const char* what;
  int display;
  DWORD row, col, rowSpan, colSpan;
  SPrintEdges margins;
  float maxWidth, maxHeight;
  DWORD align;
  bool mirrored, inner;
  SPrintRect expected;
};

// With this alignment a box starts at its cell's corner plus the leading margins, so a row that
// uses it tests spans, margins or maximum sizes without any shift from aligning.
const DWORD kLeftTop = LayoutContainer::eAlignLeft | LayoutContainer::eAlignTop;

// The expected numbers follow from the cells. Three rows asked for from row 2 leave two: 40 + 5 +
// 40 = 85 high. A box 30 wide centred in 60 starts at 10 + 15, plus the leading margin 2, so 27;
// aligned right it starts at 10 + 60 - 30 - 3 = 37. With margins of -10 the box is 80 wide and
// would start at 74 + 60 - 80 + 10 = 64, but is held at 74. Outside the grid the cell is 0 by 0,
// and the margins alone make the width 0 - 2 - 4 = -6.
const LayoutCase kLayoutCases[] = {
    {"an absolute container keeps its rectangle", 0, 0, 0, 1, 1, {}, 0, 0, kLeftTop, false, false, {1, 2, 30, 40}},
    {"inner takes the padding off", 0, 0, 0, 1, 1, {}, 0, 0, kLeftTop, false, true, {2, 4, 27, 35}},
    {"a grid cell", 1, 1, 0, 1, 1, {}, 0, 0, kLeftTop, false, false, {10, 65, 60, 40}},
    {"a fill container sits in its cell too", 22, 3, 1, 1, 1, {}, 0, 0, kLeftTop, false, false, {74, 155, 60, 40}},
    {"a row span is limited to the rows left", 1, 2, 1, 3, 1, {}, 0, 0, kLeftTop, false, false, {74, 110, 60, 85}},
    {"a column span is limited to the columns left", 1, 0, 0, 1, 5, {}, 0, 0, kLeftTop, false, false, {10, 20, 124, 40}},
    {"both spans inside the grid", 1, 0, 0, 2, 2, {}, 0, 0, kLeftTop, false, false, {10, 20, 124, 85}},
    {"margins are kept free", 1, 0, 0, 1, 1, {2, 3, 4, 5}, 0, 0, kLeftTop, false, false, {12, 23, 54, 32}},
    {"a cell outside the grid is an empty cell at 0, 0 and no maximum applies", 1, 9, 0, 1, 1, {2, 3, 4, 5}, 10,
     10, kLeftTop, false, false, {2, 3, -6, -8}},
    {"a column outside the grid with a span", 1, 0, 7, 1, 3, {}, 0, 0, kLeftTop, false, false, {0, 0, 0, 0}},
    {"a maximum equal to the width left replaces it by itself", 1, 0, 0, 1, 1, {2, 0, 3, 0}, 55, 0, kLeftTop,
     false, false, {12, 20, 55, 40}},
    {"a maximum above the width left is ignored", 1, 0, 0, 1, 1, {2, 0, 3, 0}, 70, 90, kLeftTop, false, false,
     {12, 20, 55, 40}},
    {"a maximum below it bounds the box at the left", 1, 0, 0, 1, 1, {2, 0, 3, 0}, 30, 0, kLeftTop, false, false,
     {12, 20, 30, 40}},
    {"centred in the span, then the leading margin", 1, 0, 0, 1, 1, {2, 0, 3, 0}, 30, 0,
     LayoutContainer::eAlignCenter | LayoutContainer::eAlignTop, false, false, {27, 20, 30, 40}},
    {"right-aligned before the trailing margin", 1, 0, 0, 1, 1, {2, 0, 3, 0}, 30, 0,
     LayoutContainer::eAlignRight | LayoutContainer::eAlignTop, false, false, {37, 20, 30, 40}},
    {"a box wider than its cell aligned right stays at the cell's left edge", 1, 0, 1, 1, 1, {-10, 0, -10, 0}, 0, 0,
     LayoutContainer::eAlignRight | LayoutContainer::eAlignTop, false, false, {74, 20, 80, 40}},
    {"middle", 1, 1, 0, 1, 1, {0, 1, 0, 1}, 0, 20, LayoutContainer::eAlignLeft | LayoutContainer::eAlignMiddle, false, false,
     {10, 76, 60, 20}},
    {"bottom", 1, 1, 0, 1, 1, {0, 1, 0, 1}, 0, 20, LayoutContainer::eAlignLeft | LayoutContainer::eAlignBottom, false, false,
     {10, 84, 60, 20}},
    {"a box higher than its cell aligned to the bottom stays at the cell's top", 1, 1, 0, 1, 1, {0, -5, 0, -5}, 0, 0,
     LayoutContainer::eAlignLeft | LayoutContainer::eAlignBottom, false, false, {10, 65, 60, 50}},
    {"mirrored cells move the container with its column", 1, 0, 1, 1, 1, {}, 0, 0, kLeftTop, true, false,
     {94, 20, 60, 40}},
    {"a grid container's inner rectangle", 1, 0, 0, 1, 1, {2, 3, 4, 5}, 0, 0, kLeftTop, false, true,
     {13, 25, 51, 27}},
    {"another display type has no rectangle, inner or not", 5, 0, 0, 1, 1, {}, 0, 0, kLeftTop, false, true,
     {0, 0, 0, 0}},
};

// One container of each class that Create makes, bottom to top in this order.
struct LayoutTestsEveryClass {
  // Add appends to the page's list, so the order of these calls is the z-order, with the file
  // container lowest.
  explicit LayoutTestsEveryClass(printtest::OnePage& t)
      : file(t.Add<VXPrintTemplateContainerFile>()),
        graphic(t.Add<VXPrintTemplateContainerGraphic>()),
        qr(t.Add<VXPrintTemplateContainerQR>()),
        text(t.Add<VXPrintTemplateContainerText>()),
        rect(t.Add<VXPrintTemplateContainerRect>()) {}
  // Members are initialised in the order they are declared here, whatever the constructor's list
  // says. Moving a field changes the z-order, and also what the structured bindings in the tests
  // below name, since those bind by position.
  std::shared_ptr<VXPrintTemplateContainerFile> file;
  std::shared_ptr<VXPrintTemplateContainerGraphic> graphic;
  std::shared_ptr<VXPrintTemplateContainerQR> qr;
  std::shared_ptr<VXPrintTemplateContainerText> text;
  std::shared_ptr<VXPrintTemplateContainerRect> rect;
};

}  // namespace

TEST(VXPrintTemplateContainer, LayoutRectanglesInTheGridCells) {
  printtest::OnePage t;
  // One container serves the whole table, so the loop has to set each field that a row varies; a
  // field left out would carry over from the row before.
  auto box = t.Add<VXPrintTemplateContainerRect>(u"box");
  const SPrintGrid grid = ContainerTestsGrid();
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.what);
    LayoutContainer::SData& d = box->Data;
    d.DisplayType = c.display;
    d.GridRow = c.row;
    d.GridCol = c.col;
    d.GridRowSpan = c.rowSpan;
    d.GridColSpan = c.colSpan;
    // The rectangle and the padding are the same for the whole table. Display type 0 gives the
    // rectangle back as it is; with inner it becomes 1 + 1, 2 + 2, 30 - 1 - 2 and 40 - 2 - 3,
    // which is {2, 4, 27, 35}. Grid rows must not show these numbers except through the padding.
    d.Rect = {1, 2, 30, 40};
    d.Padding = {1, 2, 2, 3};
    d.Margins = c.margins;
    d.MaxWidth = c.maxWidth;
    d.MaxHeight = c.maxHeight;
    d.Align = c.align;
    // This overload learns nothing of mirroring: the mirrored cells simply start further right,
    // and the container follows its column, from 74 to 94 for column 1.
    const SPrintRect r = box->CalcLayoutRect(grid, ContainerTestsCells(c.mirrored ? 30.0f : 10.0f), c.inner);
    EXPECT_FLOAT_EQ(r.X, c.expected.X);
    EXPECT_FLOAT_EQ(r.Y, c.expected.Y);
    EXPECT_FLOAT_EQ(r.Width, c.expected.Width);
    EXPECT_FLOAT_EQ(r.Height, c.expected.Height);
  }
}

// The same cases through a real page: a custom page of 164 x 215 whose own
// grid, margins and mirror margins give exactly the cells above.
TEST(VXPrintTemplateContainer, LayoutRectanglesInTheCellsOfARealPage) {
  printtest::OnePage t;
  // Paper id 0 makes the page take the stored width and height. Across, 164 - 10 - 30 leaves 124,
  // less one gap of 4 gives two columns of 60; down, 215 - 20 - 20 leaves 175, less three gaps of
  // 5 gives four rows of 40.
  t.document->Props.PaperId = 0;
  t.document->Props.Unit = ePrintUnitMillimetre;
  t.document->Props.Width = 164;
  t.document->Props.Height = 215;
  // Without the own-grid flag the page would take its grid from the document, which has a single
  // cell by default. Mirror margins swap left and right on a mirrored page, so the first column
  // then starts at 30 instead of 10.
  t.page->Data.Flags = VXPrintTemplatePage::eFlagOwnGrid | VXPrintTemplatePage::eFlagMirrorMargins;
  t.page->Data.Grid = ContainerTestsGrid();
  t.page->Data.Margins = {10, 20, 30, 20};
  auto box = t.Add<VXPrintTemplateContainerRect>(u"box");
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.what);
    LayoutContainer::SData& d = box->Data;
    d.DisplayType = c.display;
    d.GridRow = c.row;
    d.GridCol = c.col;
    d.GridRowSpan = c.rowSpan;
    d.GridColSpan = c.colSpan;
    d.Rect = {1, 2, 30, 40};
    d.Padding = {1, 2, 2, 3};
    d.Margins = c.margins;
    d.MaxWidth = c.maxWidth;
    d.MaxHeight = c.maxHeight;
    d.Align = c.align;
    // This overload takes the grid and the cells from the container's page, so the same expected
    // numbers also check the page's own cell calculation and its mirroring.
    const SPrintRect r = box->CalcLayoutRect(c.mirrored, c.inner);
    EXPECT_FLOAT_EQ(r.X, c.expected.X);
    EXPECT_FLOAT_EQ(r.Y, c.expected.Y);
    EXPECT_FLOAT_EQ(r.Width, c.expected.Width);
    EXPECT_FLOAT_EQ(r.Height, c.expected.Height);
  }
}

TEST(VXPrintTemplateContainer, AContainerOfAPageWithoutContainersOrWithoutAPageHasNoRectangle) {
  printtest::OnePage t;
  // This container knows its page but was never put in the page's list, which is empty. That is
  // enough to give an empty rectangle, although a Rect of its own is set and a valid grid and
  // cells are passed in.
  VXPrintTemplateContainerRect loose(t.page);
  loose.Data.Rect = {1, 2, 3, 4};
  EXPECT_EQ(loose.CalcLayoutRect(ContainerTestsGrid(), ContainerTestsCells(10), false), SPrintRect());
  std::weak_ptr<VXPrintTemplatePage> gone;
  {
    auto page = std::make_shared<VXPrintTemplatePage>(nullptr);
    gone = page;
    // The container must not keep its page alive: the local pointer is the only owner, so the page
    // is gone at the end of this block. From then on Page() gives null, and the layout has to cope
    // with that.
    loose.SetPage(page);
  }
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(loose.Page(), nullptr);
  EXPECT_EQ(loose.CalcLayoutRect(ContainerTestsGrid(), ContainerTestsCells(10), false), SPrintRect());
}

// The list runs bottom to top: picture, frame, second, caption. The search for a default link goes
// down from the container's own place and takes the first one that has the consumes-file flag; the
// container itself does not count, so the lowest one finds nothing.
TEST(VXPrintTemplateContainer, TheDefaultLinkIsTheNearestFileConsumerBelow) {
  printtest::OnePage t;
  auto picture = t.Add<VXPrintTemplateContainerFile>(u"picture");
  auto frame = t.Add<VXPrintTemplateContainerRect>(u"frame");
  auto second = t.Add<VXPrintTemplateContainerFile>(u"second");
  auto caption = t.Add<VXPrintTemplateContainerText>(u"caption");
  second->Data.Flags &= ~DWORD(LayoutContainer::eFlagConsumesFile);  // a fixed picture takes no file of the set
  EXPECT_EQ(caption->GetLinkedContainer(true), picture);
  EXPECT_EQ(frame->GetLinkedContainer(false), picture);
  EXPECT_EQ(picture->GetLinkedContainer(true), nullptr) << "the lowest container";
  // With the flag back, the caption's link moves from picture to second, so the link is worked out
  // at the time of the call and not remembered.
  second->Data.Flags |= LayoutContainer::eFlagConsumesFile;
  EXPECT_EQ(caption->GetLinkedContainer(true), second);
  // In a list that does not hold it, a container has no default link.
  EXPECT_EQ(caption->GetDefaultLinkedContainer({picture, frame}), nullptr);
  // A copy knows its place in the list by its Guid.
  for (const auto& c : t.page->Containers) c->Data.Guid = plat::FromUtf8("{guid-" + printtest::Utf8(c->Data.Name) + "}");
  // The copy is a different object and is not in the list, so it cannot be found by its address.
  // The Guids have to be set before the copy is made, because the copy takes the caption's Guid
  // along and is placed by it.
  VXPrintTemplateContainerText copy(*caption);
  EXPECT_EQ(copy.GetDefaultLinkedContainer(t.page->Containers), second);
}

// With ownPageOnly the search ends at the container's page; without it the document's other pages
// are searched too. Names are compared with their case, so "cover" does not find "Cover".
TEST(VXPrintTemplateContainer, NamedLinksSearchTheOwnPageThenTheOtherPages) {
  printtest::OnePage t;
  auto otherPage = std::make_shared<VXPrintTemplatePage>(t.document);
  t.document->Props.Sections[VXPrintTemplateDocument::eSectionFrontCover].Pages.push_back(otherPage);
  auto onCover = std::make_shared<VXPrintTemplateContainerFile>(otherPage);
  onCover->Data.Name = u"Cover";
  otherPage->Containers.push_back(onCover);
  auto local = t.Add<VXPrintTemplateContainerGraphic>(u"Logo");
  auto text = t.Add<VXPrintTemplateContainerText>(u"caption");
  text->Data.LinkType = LayoutContainer::eLinkNamed;
  const struct {
    const char16_t* name;
    bool ownPageOnly;
    std::shared_ptr<LayoutContainer> expected;
  } cases[] = {
      {u"Logo", true, local}, {u"Logo", false, local}, {u"Cover", true, nullptr}, {u"Cover", false, onCover},
      {u"cover", false, nullptr}, {u"Missing", false, nullptr},
  };
  for (const auto& c : cases) {
    text->Data.LinkName = c.name;
    EXPECT_EQ(text->GetLinkedContainer(c.ownPageOnly), c.expected) << printtest::Utf8(c.name) << " " << c.ownPageOnly;
  }
  // Only the link type and the oid change here. The container itself does not resolve such a link
  // and answers null, even when it may search the whole document.
  text->Data.LinkType = LayoutContainer::eLinkOid;
  text->Data.LinkOid = 7;
  EXPECT_EQ(text->GetLinkedContainer(false), nullptr) << "an oid link is the engine's";
}

TEST(VXPrintTemplateContainer, TypeIdsHaveTheirInternalAndLocalisedNames) {
  CString error;
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  const auto path = plat::ToWindowsPath(resources);
  ASSERT_TRUE(path);
  CRKResManager& manager = *CRKResManager::Instance();
  // The language is chosen before Load, which reads the texts for it; the switch to German further
  // down loads the file again for the same reason.
  manager.SetLanguage(u"en");
  ASSERT_TRUE(manager.Load(path->c_str(), error, false)) << printtest::Utf8(error);
  // The internal names do not depend on the language, while the others come from the loaded
  // resources. An id without a name, such as 0 or 1400, gives an empty text both ways.
  const struct {
    int type;
    const char* internal;
    const char* english;
  } cases[] = {
      {100, "base", "Template object"},
      {200, "page", "Page"},
      {300, "container_base", "Print template"},
      {1000, "container", "Container"},
      {1100, "container.file", "File"},
      {1200, "container.text", "Text"},
      {1300, "container.rect", "Rectangle"},
      {2000, "container.image", "Image"},
      {2100, "container.graphic", "Graphic"},
      {2200, "container.qrcode", "QR code"},
      {0, "", ""},
      {1400, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printtest::Utf8(VXPrintTemplateBase::ObjectTypeName(c.type, false)), c.internal) << c.type;
    EXPECT_EQ(printtest::Utf8(VXPrintTemplateBase::ObjectTypeName(c.type, true)), c.english) << c.type;
  }
  printtest::OnePage t;
  EXPECT_EQ(printtest::Utf8(t.Add<VXPrintTemplateContainerQR>()->GetObjectTypeName(false)), "container.qrcode");
  EXPECT_EQ(printtest::Utf8(t.page->GetObjectTypeName(true)), "Page");
  manager.SetLanguage(u"de");
  ASSERT_TRUE(manager.Load(path->c_str(), error, false)) << printtest::Utf8(error);
  EXPECT_EQ(printtest::Utf8(t.page->GetObjectTypeName(true)), "Seite");
  EXPECT_EQ(printtest::Utf8(VXPrintTemplateBase::ObjectTypeName(2200, true)), "QR-Code");
  manager.SetLanguage(u"en");
}

// Having a name is not enough to be created: 1000 and 2000 have names as container types, 100, 200
// and 300 name other objects, and the rest have none, yet for none of them is an object made.
TEST(VXPrintTemplateContainer, TypeIdsThatAreNoContainerToShowMakeNothing) {
  printtest::OnePage t;
  auto kept = t.Add<VXPrintTemplateContainerRect>(u"kept");
  for (int type : {1000, 2000, 0, 100, 200, 300, 1101, 2300, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(LayoutContainer::MakeOfType(type, t.page), nullptr);
    // A whole plain container's record under the id: still nothing.
    CRKMemFile stream(false, 4096, 4096);
    // The stream holds what Create reads: a 16-bit 1, the type id, then a container's record.
    // Since the record is complete, the refusal can only come from the id. The stream is rewound
    // so that reading starts at the id's header and not behind the record.
    stream << WORD(1) << type;
    LayoutContainer(t.page).Store(stream);
    stream.Rewind();
    // out starts with a real container, so the check below shows that a failed Create sets it to
    // null and does not leave the caller with an old pointer.
    std::shared_ptr<LayoutContainer> out = kept;
    EXPECT_FALSE(LayoutContainer::Create(t.page, true, stream, out));
    EXPECT_EQ(out, nullptr);
    // Create is asked to work on a page that already has a container; after the failure that one
    // must still be its only entry. The count is asserted because the next line indexes the list.
    ASSERT_EQ(t.page->Containers.size(), 1u);
    EXPECT_EQ(t.page->Containers[0], kept);
  }
}

TEST(VXPrintTemplateContainer, ResetPutsBackEachClassesOwnDataAndLeavesTheSettings) {
  printtest::OnePage t;
  const LayoutTestsEveryClass every(t);
  const auto& [file, graphic, qr, text, rect] = every;
  for (const auto& c : t.page->Containers) {
    c->Data.Name = u"named";
    // This overwrites the flags and does not add to them, so the file container loses the flags
    // its class sets by default. Only then can the check after Reset show that they were put back.
    c->Data.Flags = LayoutContainer::eFlagLocked;
    if (auto image = std::dynamic_pointer_cast<VXPrintTemplateContainerImageBase>(c)) {
      image->ImageData.FitMode = 22;
      image->ImageData.Effects.Hue = -30;
    }
  }
  file->FileId = 12;
  file->Reserved = 3;
  graphic->FileName = u"C:\\logo.png";
  qr->Reserved = 4;
  qr->Content = u"{File.Name}";
  text->TextData.Content = u"Hello";
  text->TextData.FontSize = 30.0f;
  // The calls go through the base pointer, so the Reset of each container's own class runs.
  for (const auto& c : t.page->Containers) c->Reset();

  for (const auto& c : t.page->Containers) {
    SCOPED_TRACE(printtest::Utf8(c->GetObjectTypeName(false)));
    EXPECT_EQ(printtest::Utf8(c->Data.Name), "named");
    if (auto image = std::dynamic_pointer_cast<VXPrintTemplateContainerImageBase>(c)) {
      EXPECT_EQ(image->ImageData, VXPrintTemplateContainerImageBase::SImageData());
    }
  }
  // Reset keeps the locked flag that the test set and adds the two defaults of a file container.
  // The rectangle, which has no such defaults, ends with the locked flag alone.
  EXPECT_EQ(file->Data.Flags, DWORD(LayoutContainer::eFlagLocked | LayoutContainer::eFlagConsumesFile | LayoutContainer::eFlagAutoSuppress));
  EXPECT_EQ(file->FileId, 0u);
  EXPECT_EQ(file->Reserved, 0u);
  EXPECT_TRUE(graphic->FileName.IsEmpty());
  EXPECT_EQ(qr->Reserved, 0u);
  EXPECT_EQ(printtest::Utf8(qr->Content), "{File.Name}") << "a QR code keeps what it encodes";
  EXPECT_EQ(text->TextData, VXPrintTemplateContainerText::STextData());
  EXPECT_EQ(rect->Data.Flags, DWORD(LayoutContainer::eFlagLocked));
}

TEST(VXPrintTemplateContainer, ContentAndFileIdsOfEachClass) {
  printtest::OnePage t;
  const LayoutTestsEveryClass every(t);
  const auto& [file, graphic, qr, text, rect] = every;
  // Each container gets the same assigned id, so an answer of 41 below means that the renderer's
  // id was used, and 5 that the file container's own FileId took precedence.
  for (const auto& c : t.page->Containers) c->Data.RenderFileId = 41;
  graphic->FileName = u"C:\\logo.png";
  qr->Content = u"https://example.org/{File.Name}";
  text->TextData.Content = u"Caption";
  EXPECT_EQ(file->GetFileId(), 41u) << "without a fixed file, the one the renderer assigned";
  EXPECT_TRUE(file->GetContentText().IsEmpty());
  file->FileId = 5;
  EXPECT_EQ(file->GetFileId(), 5u);
  EXPECT_EQ(graphic->GetFileId(), 41u);
  EXPECT_EQ(printtest::Utf8(graphic->GetContentText()), "C:\\logo.png");
  EXPECT_EQ(printtest::Utf8(qr->GetContentText()), "https://example.org/{File.Name}");
  EXPECT_EQ(printtest::Utf8(text->GetContentText()), "Caption");
  EXPECT_TRUE(rect->GetContentText().IsEmpty());
  // Having content text and being a text container are two things: a graphic returns its file name
  // from GetContentText, yet HasTextContent is false for it.
  const struct {
    std::shared_ptr<LayoutContainer> c;
    bool text;
  } kinds[] = {{file, false}, {graphic, false}, {qr, true}, {text, true}, {rect, false}};
  for (const auto& k : kinds) EXPECT_EQ(k.c->HasTextContent(), k.text) << k.c->GetObjectType();
}

TEST(VXPrintTemplateContainer, FitModesHaveTheirTemplateTexts) {
  // The auto-rotate form of an alignment is its number plus 10: 20 and 30, 28 and 38. A number
  // between the two groups, such as 29, has no text and gives an empty one.
  const struct {
    int fitMode;
    const char* written;
  } writes[] = {{1, "fit"}, {2, "fit-auto-rotate"}, {20, "center-center"}, {24, "bottom-left"},
                {28, "right-center"}, {30, "center-center-auto-rotate"}, {38, "right-center-auto-rotate"}, {29, ""}};
  for (const auto& w : writes)
    EXPECT_EQ(printtest::Utf8(VXPrintTemplateContainerImageBase::FitModeToText(w.fitMode)), w.written) << w.fitMode;
  // Reading accepts more than writing produces: "fill" is read as 20, which is written as
  // "center-center", so that word does not survive a round trip.
  const struct {
    const char16_t* text;
    bool read;
    int fitMode;
  } reads[] = {{u"fill", true, 20}, {u"fill-auto-rotate", true, 30}, {u"top-center", true, 22},
               {u"top-center-auto-rotate", true, 32}, {u"stretch", false, 7}};
  for (const auto& r : reads) {
    // The starting value 7 belongs to none of the texts read, so the last row shows that an
    // unknown text leaves the caller's value untouched.
    int fitMode = 7;
    EXPECT_EQ(VXPrintTemplateContainerImageBase::FitModeFromText(r.text, fitMode), r.read) << printtest::Utf8(r.text);
    EXPECT_EQ(fitMode, r.fitMode) << printtest::Utf8(r.text);
  }
}

// The program's binary runs under LeakSanitizer: a cycle left by a page
// dropped without Reset would be reported at its end. Here the test also
// sees every object go.
TEST(VXPrintTemplateContainer, ADocumentDroppedWithoutResetFreesItsPagesAndContainers) {
  // Weak pointers watch the objects without owning them. They are declared outside the block, so
  // they can still be asked once the last owners inside it are gone.
  std::weak_ptr<VXPrintTemplateDocument> document;
  std::weak_ptr<VXPrintTemplatePage> page, clonedPage;
  std::vector<std::weak_ptr<LayoutContainer>> containers;
  {
    printtest::OnePage t;
    containers.push_back(t.Add<VXPrintTemplateContainerFile>(u"a"));
    containers.push_back(t.Add<VXPrintTemplateContainerText>(u"b"));
    containers.push_back(t.Add<VXPrintTemplateContainerQR>(u"c"));
    auto clone = std::static_pointer_cast<VXPrintTemplateDocument>(t.document->Clone());
    clonedPage = clone->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.at(0);
    // The pointer from lock() is a temporary that does not last through the loop; the list stays
    // valid because clone still owns the page.
    for (const auto& c : clonedPage.lock()->Containers) {
      EXPECT_EQ(c->Page(), clonedPage.lock()) << "a cloned document's containers sit on its own pages";
      containers.push_back(c);
    }
    EXPECT_EQ(clonedPage.lock()->Document(), clone);
    document = t.document;
    page = t.page;
  }
  EXPECT_TRUE(document.expired());
  EXPECT_TRUE(page.expired());
  EXPECT_TRUE(clonedPage.expired());
  for (const auto& c : containers) EXPECT_TRUE(c.expired());
}

TEST(VXPrintTemplateContainer, AContainerKeptAfterItsPageIsGoneHasNoPage) {
  std::shared_ptr<LayoutContainer> kept;
  {
    printtest::OnePage t;
    kept = t.Add<VXPrintTemplateContainerText>(u"kept");
    EXPECT_EQ(kept->Page(), t.page);
    // The copy is made while the page still exists. It holds the page no more strongly than the
    // original does, and both the page and the copy end with this block.
    auto copy = std::static_pointer_cast<LayoutContainer>(kept->Clone());
    EXPECT_EQ(copy->Page(), t.page) << "a copy belongs to the same page";
  }
  // kept is the only object left. Its reference to the page has run out, so Page() gives null, and
  // the search for a link must end there without reading a page's list.
  EXPECT_EQ(kept->Page(), nullptr);
  EXPECT_EQ(kept->GetLinkedContainer(false), nullptr);
}
