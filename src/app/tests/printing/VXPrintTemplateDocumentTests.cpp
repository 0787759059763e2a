// The template document: what a new one is; its page sizes by paper, unit
// and orientation, as one table; the paper table row by row against the
// committed data and its look-ups; the orientation's texts; the names
// FinishLoad and MakeContainerName give over every section; the page walk,
// look-up and placeholder marks; the document's bytes, read back with its
// pages in the stored z-order and its fill copies made once; copies whose
// pages are their own; and loads that fail (a section count other than six,
// a record cut at any byte) with the document reset and nothing read beyond
// the record, and documents dropped without Reset freeing every object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/OwnProgram.h"

namespace {

using DocumentTestsDocument = VXPrintTemplateDocument;
using DocumentTestsContainer = VXPrintTemplateContainer;

// The page's Section has to agree with the list it is put in, so both are set from the same
// argument. The document owns the page through that list, and the page refers back to the document
// without keeping it alive.
std::shared_ptr<VXPrintTemplatePage> DocumentTestsAddPage(const std::shared_ptr<DocumentTestsDocument>& document,
                                                          int section, const char16_t* guid) {
  auto page = std::make_shared<VXPrintTemplatePage>(document);
  page->Data.Section = section;
  page->Data.Guid = guid;
  document->Props.Sections[static_cast<size_t>(section)].Pages.push_back(page);
  return page;
}

// The new container goes on top of the page's z-order. It is given the page in its constructor and
// also put in the list; both are needed, as a container outside the list has no layout and no
// default link.
template <typename Container>
std::shared_ptr<Container> DocumentTestsAdd(const std::shared_ptr<VXPrintTemplatePage>& page,
                                            const char16_t* name) {
  auto container = std::make_shared<Container>(page);
  container->Data.Name = name;
  page->Containers.push_back(container);
  return container;
}

// The names come bottom to top, so comparing them checks the z-order as well as the naming.
std::vector<std::string> DocumentTestsNames(const VXPrintTemplatePage& page) {
  std::vector<std::string> names;
  for (const auto& c : page.Containers) names.push_back(printtest::Utf8(c->Data.Name));
  return names;
}

// A document with every property away from its default: a cover page, and
// in the pages section a page with a picture filling a 1 x 2 grid both
// ways, a frame and a caption above it.
struct DocumentTestsShaped {
  DocumentTestsShaped() : document(std::make_shared<DocumentTestsDocument>()) {
    auto& p = document->Props;
    p.DocumentType = DocumentTestsDocument::eDocumentDynamic;
    p.DatabaseId = u"{db-one}";
    p.Flags = DocumentTestsDocument::eFlagSystemTemplate;
    p.Names = {VXLangString(u"en", u"Contact sheet"), VXLangString(u"de", u"Kontaktbogen")};
    p.Descriptions = {VXLangString(u"en", u"Twenty a page")};
    p.Groups = {VXLangString(u"", u"Sheets")};
    p.PreviewImages = {VXLangString(u"en", u"sheet.png")};
    p.Unit = ePrintUnitMillimetre;
    p.PaperId = 50;
    p.Orientation = DocumentTestsDocument::eOrientationLandscape;
    p.Width = 100.0f;
    p.Height = 150.0f;
    p.Grid = {0, 1, 2, 0.0f, 5.0f, 1.0f, 1.0f};
    p.SnapWidth = 0.5f;
    p.SnapHeight = 0.25f;
    p.PreviewPages = {u"1", u"3"};
    p.SortProfile = u"By date";
    p.Properties = {{u"size", u"large"}, {u"author", u"Ann"}};
    // The first and the last section get values away from their defaults, so a section written or
    // read at the wrong index shows in the bytes.
    p.Sections[DocumentTestsDocument::eSectionPages].Flow = DocumentTestsDocument::eFlowOdd;
    p.Sections[DocumentTestsDocument::eSectionFrontCover].Reserved = 7;
    cover = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionFrontCover, u"{cover}");
    DocumentTestsAdd<VXPrintTemplateContainerText>(cover, u"Title");
    page = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionPages, u"{page}");
    auto picture = DocumentTestsAdd<VXPrintTemplateContainerFile>(page, u"Picture");
    picture->Data.DisplayType = DocumentTestsContainer::eDisplayFillBoth;
    DocumentTestsAdd<VXPrintTemplateContainerRect>(page, u"Frame");
    DocumentTestsAdd<VXPrintTemplateContainerText>(page, u"Caption");
    // This must come after the containers are added: it puts the picture's copy directly above the
    // picture, below the frame and the caption, and so brings the page to four containers.
    page->ExpandFillContainers();
  }
  std::shared_ptr<DocumentTestsDocument> document;
  std::shared_ptr<VXPrintTemplatePage> cover, page;
};

printtest::Bytes DocumentTestsLang(const std::u16string& lang, const std::u16string& value) {
  return printtest::Bytes().U16(1).Str(lang).Str(value);
}

// The shaped document's bytes up to the section count, with the properties given.
printtest::Bytes DocumentTestsHead(const std::vector<std::pair<std::u16string, std::u16string>>& properties) {
  // The bytes are spelled out here and not taken from the document's Store, so a change of the
  // stored layout makes the comparison fail. The properties come as a list of pairs and not as a
  // map, which lets a test write them in any order or use a name twice.
  printtest::Bytes b;
  b.U16(1).U16(1).I32(1).Str(u"{db-one}").U32(1);
  // Each of the four lists is a 32-bit count followed by its entries, so a list of two such as the
  // names starts with 2.
  b.U32(2).Append(DocumentTestsLang(u"en", u"Contact sheet")).Append(DocumentTestsLang(u"de", u"Kontaktbogen"));
  b.U32(1).Append(DocumentTestsLang(u"en", u"Twenty a page"));
  b.U32(1).Append(DocumentTestsLang(u"", u"Sheets"));
  b.U32(1).Append(DocumentTestsLang(u"en", u"sheet.png"));
  b.I32(40).I32(50).I32(1).F32(100.0f).F32(150.0f);
  b.U16(1).U32(0).U32(1).U32(2).F32(0.0f).F32(5.0f).F32(1.0f).F32(1.0f);
  b.F32(0.5f).F32(0.25f).U32(2).Str(u"1").Str(u"3").Str(u"By date");
  b.U16(1).U32(static_cast<uint32_t>(properties.size()));
  for (const auto& [name, value] : properties) b.U16(1).Str(name).Str(value);
  return b;
}

printtest::Bytes DocumentTestsSections(const DocumentTestsShaped& t) {
  printtest::Bytes b;
  // The count comes first and has to be 6, then the sections follow in the order of their kinds,
  // including those without pages, which have a page count of 0.
  b.I32(6);
  for (int kind = 0; kind < 6; ++kind) {
    const int flow = kind == 5 ? 20 : 0;
    b.U16(1).I32(kind).I32(flow).U32(kind == 0 ? 7 : 0).U16(1);
    if (kind == 0) {
      // The page records are taken from the pages' own Store. This helper therefore checks only
      // what the document writes around them: kind, flow, the reserved value and the page count.
      b.U32(1).Append(printtest::StoredBytes(*t.cover));
    } else if (kind == 5) {
      b.U32(1).Append(printtest::StoredBytes(*t.page));
    } else {
      b.U32(0);
    }
  }
  return b;
}

std::vector<BYTE> DocumentTestsStored(const DocumentTestsDocument& document) {
  return printtest::StoredBytes(document).bytes;
}

// Loads the bytes; read is how far the stream was read.
bool DocumentTestsLoad(DocumentTestsDocument& document, const std::vector<BYTE>& bytes, LONGLONG* read = nullptr) {
  CRKMemFile stream;
  printtest::FillStream(stream, bytes);
  const bool loaded = document.Load(stream);
  // The position is taken whether or not the load worked, because the tests of failing loads need
  // to know where reading stopped.
  if (read) stream.GetFilePosition(*read);
  return loaded;
}

// A document as a new one is, but for what the test gave it.
void DocumentTestsExpectEmpty(const DocumentTestsDocument& document) {
  // Only some members are looked at: the pages, the database id, the names, the paper, the
  // modified mark and the file path. Paper id 200 is a new document's value, so a reset that
  // merely cleared it to 0 would be noticed.
  std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
  document.GetAllPages(pages);
  EXPECT_TRUE(pages.empty());
  EXPECT_TRUE(document.Props.DatabaseId.IsEmpty());
  EXPECT_TRUE(document.Props.Names.empty());
  EXPECT_EQ(document.Props.PaperId, 200);
  EXPECT_EQ(document.Modified, 0);
  EXPECT_TRUE(document.FilePath.IsEmpty());
}

}  // namespace

TEST(VXPrintTemplateDocument, ANewDocumentIsLetterPortraitInInchesWithOneGridCell) {
  auto document = std::make_shared<DocumentTestsDocument>();
  const auto& p = document->Props;
  EXPECT_EQ(p.Unit, ePrintUnitInch);
  EXPECT_EQ(p.PaperId, 200);
  EXPECT_EQ(p.Orientation, DocumentTestsDocument::eOrientationPortrait);
  EXPECT_EQ(p.Grid, SPrintGrid());
  EXPECT_FLOAT_EQ(p.SnapWidth, 0.1f);
  EXPECT_FLOAT_EQ(p.SnapHeight, 0.1f);
  ASSERT_EQ(p.PreviewPages.size(), 1u);
  EXPECT_EQ(printtest::Utf8(p.PreviewPages[0]), "auto");
  EXPECT_EQ(p.BelongsToDatabase, 1);
  for (int i = 0; i < DocumentTestsDocument::kSectionCount; ++i) {
    EXPECT_EQ(p.Sections[static_cast<size_t>(i)].Kind, i);
    EXPECT_EQ(p.Sections[static_cast<size_t>(i)].Flow, 0);
  }
  // The page has no grid of its own and no margins set, so the document's default grid gives it
  // one cell as large as the paper: 8.5 by 11 inches.
  auto page = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionPages, u"{p}");
  std::vector<SPrintGridCell> cells;
  page->GetGridCells(cells, false);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_FLOAT_EQ(cells[0].Width, 8.5f);
  EXPECT_FLOAT_EQ(cells[0].Height, 11.0f);
}

TEST(VXPrintTemplateDocument, PageSizesByPaperUnitAndOrientation) {
  // Pixel and percent sizes are the inches times 72, so A4 becomes 597.6 by 842.4. Landscape swaps
  // the two sides of a paper from the table, but neither a custom size nor the 8 by 11.5 that an
  // unknown id gives in whatever unit is set. Where two papers share an id, as with 5910, the size
  // of the 33x28 row comes back.
  const struct {
    const char* what;
    int paperId, unit, orientation;
    float width, height;
  } cases[] = {
      {"A4 in millimetres, landscape", 50, ePrintUnitMillimetre, 1, 297.0f, 210.0f},
      {"A4 in centimetres, portrait", 50, ePrintUnitCentimetre, 0, 21.0f, 29.7f},
      {"A4 in inches, landscape", 50, ePrintUnitInch, 1, 11.7f, 8.3f},
      {"A4 in px counts points", 50, ePrintUnitPixel, 0, 8.3f * 72.0f, 11.7f * 72.0f},
      {"A4 in percent counts points too", 50, ePrintUnitPercent, 0, 8.3f * 72.0f, 11.7f * 72.0f},
      {"an unknown id in millimetres, landscape", 999, ePrintUnitMillimetre, 1, 8.0f, 11.5f},
      {"an unknown id in px", 999, ePrintUnitPixel, 0, 8.0f, 11.5f},
      {"a custom size as stored, landscape or not", 0, ePrintUnitMillimetre, 1, 100.0f, 150.0f},
      {"the id of Letter and 8.5x11", 200, ePrintUnitInch, 0, 8.5f, 11.0f},
      {"the id of 33x28 and 13x11 in millimetres", 5910, ePrintUnitMillimetre, 0, 330.0f, 280.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentTestsDocument::SProperties p;
    p.PaperId = c.paperId;
    p.Unit = c.unit;
    p.Orientation = c.orientation;
    // The stored size is set for the whole table although only paper id 0 uses it. If another row
    // gave 100 by 150, the stored size would have been taken in place of the paper's.
    p.Width = 100.0f;
    p.Height = 150.0f;
    float width = 0, height = 0;
    p.GetPageSize(width, height);
    EXPECT_FLOAT_EQ(width, c.width);
    EXPECT_FLOAT_EQ(height, c.height);
  }
  float width = 0, height = 0;
  DocumentTestsDocument::SProperties().GetPageSize(width, height);
  EXPECT_FLOAT_EQ(width, 8.5f) << "a new document";
  EXPECT_FLOAT_EQ(height, 11.0f);
}

TEST(VXPrintTemplateDocument, ThePaperTableHoldsTheCommittedRowsInTheirOrder) {
  std::ifstream data(testsupport::OwnProgramFolder() + "/testdata/printing/PaperSizes.tsv");
  ASSERT_TRUE(data) << "the committed paper table";
  std::vector<SPrintPaperSize> papers;
  DocumentTestsDocument::FillPaperList(papers);
  std::string line;
  bool header = true;
  size_t row = 0;
  while (std::getline(data, line)) {
    // Blank lines and lines that start with # are skipped before the header is looked for, so
    // comments may stand above the column titles. The first line that remains is the header and is
    // dropped.
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::string name, id, widthMM, heightMM, widthInch, heightInch;
    // The name is read up to the tab because it can contain spaces, as "Junior Legal" does, or be
    // empty. The numbers after it have no spaces and can be read as words.
    std::getline(fields, name, '\t');
    fields >> id >> widthMM >> heightMM >> widthInch >> heightInch;
    SCOPED_TRACE("row " + std::to_string(row) + " " + name);
    // This has to be a fatal check: with more rows in the data than in the table, the next line
    // would index past the end.
    ASSERT_LT(row, papers.size());
    const SPrintPaperSize& paper = papers[row++];
    EXPECT_EQ(plat::ToUtf8(paper.lpszName), name);
    EXPECT_EQ(paper.nPaperID, std::stoi(id));
    // strtof gives a float straight from the text, without a rounding through double on the way,
    // which is why the sizes can be compared exactly here.
    EXPECT_EQ(paper.fWidthMM, std::strtof(widthMM.c_str(), nullptr));
    EXPECT_EQ(paper.fHeightMM, std::strtof(heightMM.c_str(), nullptr));
    EXPECT_EQ(paper.fWidthInch, std::strtof(widthInch.c_str(), nullptr));
    EXPECT_EQ(paper.fHeightInch, std::strtof(heightInch.c_str(), nullptr));
    SPrintPaperSize found{};
    ASSERT_TRUE(DocumentTestsDocument::FindPaperSize(paper.lpszName, found));
    // Only the id is compared, as several names can share one: Letter and 8.5x11 both have 200.
    EXPECT_EQ(found.nPaperID, paper.nPaperID) << "every name finds its row";
  }
  // Both counts are needed. The loop catches a table that is too short, but extra rows at its end
  // would pass unseen without the second check.
  EXPECT_EQ(row, 49u);
  EXPECT_EQ(papers.size(), 49u);

  // The look-up ignores case but does not trim, so "a4" is found and "A4 " is not. An empty name
  // is no failure: it finds the row with the empty name, whose id is 0.
  const struct {
    const char16_t* name;
    bool found;
    const char* row;
    int id;
  } lookUps[] = {{u"a4", true, "A4", 50}, {u"", true, "", 0}, {u"junior LEGAL", true, "Junior Legal", 310},
                 {u"B5", false, "", 0}, {u"A4 ", false, "", 0}};
  for (const auto& l : lookUps) {
    // The id -1 shows whether a failed look-up wrote to the caller's row; it has to stay as it
    // was.
    SPrintPaperSize paper{u"unchanged", -1, 0, 0, 0, 0};
    EXPECT_EQ(DocumentTestsDocument::FindPaperSize(l.name, paper), l.found) << plat::ToUtf8(l.name);
    if (!l.found) {
      EXPECT_EQ(paper.nPaperID, -1);
      continue;
    }
    EXPECT_EQ(plat::ToUtf8(paper.lpszName), l.row);
    EXPECT_EQ(paper.nPaperID, l.id);
  }
}

TEST(VXPrintTemplateDocument, TheOrientationHasItsLocalisedText) {
  for (const auto& [language, portrait, landscape] :
       {std::tuple{u"en", "Portrait", "Landscape"}, std::tuple{u"de", "Hochformat", "Querformat"}}) {
    // The texts are looked up in the loaded resources when asked for, so the resources are loaded
    // again for each language. English is loaded once more at the end, as the tests share the
    // process.
    ASSERT_TRUE(printtest::LoadProgramResources(language));
    DocumentTestsDocument::SProperties p;
    EXPECT_EQ(printtest::Utf8(p.GetOrientationText()), portrait);
    p.Orientation = DocumentTestsDocument::eOrientationLandscape;
    EXPECT_EQ(printtest::Utf8(p.GetOrientationText()), landscape);
  }
  ASSERT_TRUE(printtest::LoadProgramResources(u"en"));
}

TEST(VXPrintTemplateDocument, FinishLoadNamesTheUnnamedFromTheLastPageAndContainerOn) {
  ASSERT_TRUE(printtest::LoadProgramResources());
  // Names are given from the end. On the second page the rectangle becomes "Rectangle 1", then its
  // text "Text 2", because "Title" is already a named text. On the first page the unnamed text
  // then finds two named ones and becomes "Text 3". The cover is in the first section, so it comes
  // last.
  auto document = std::make_shared<DocumentTestsDocument>();
  auto first = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionPages, u"{1}");
  auto second = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionPages, u"{2}");
  DocumentTestsAdd<VXPrintTemplateContainerText>(first, u"Title");
  DocumentTestsAdd<VXPrintTemplateContainerText>(first, u"");
  DocumentTestsAdd<VXPrintTemplateContainerText>(second, u"");
  DocumentTestsAdd<VXPrintTemplateContainerRect>(second, u"");
  // The fill copies are made first, so they are named after their source.
  auto cover = DocumentTestsAddPage(document, DocumentTestsDocument::eSectionFrontCover, u"{c}");
  // With its own grid of two columns the cover has a second cell to fill; the document's default
  // grid has one cell and would give no copy. The copy's " (1)" counts as a name, which is why its
  // source becomes "File 2" and not "File 1".
  cover->Data.Flags = VXPrintTemplatePage::eFlagOwnGrid;
  cover->Data.Grid.Columns = 2;
  DocumentTestsAdd<VXPrintTemplateContainerFile>(cover, u"")->Data.DisplayType =
      DocumentTestsContainer::eDisplayFillAcross;
  document->FinishLoad();
  EXPECT_EQ(DocumentTestsNames(*first), (std::vector<std::string>{"Title", "Text 3"}));
  EXPECT_EQ(DocumentTestsNames(*second), (std::vector<std::string>{"Text 2", "Rectangle 1"}));
  EXPECT_EQ(DocumentTestsNames(*cover), (std::vector<std::string>{"File 2", " (1)"}))
      << "the copy of an unnamed container has its suffix for a name";
  EXPECT_EQ(document->Modified, 1);

  // The only container here already has a name, so FinishLoad has nothing to change and must not
  // mark the document as modified.
  auto named = std::make_shared<DocumentTestsDocument>();
  DocumentTestsAdd<VXPrintTemplateContainerText>(DocumentTestsAddPage(named, 5, u"{n}"), u"Title");
  named->FinishLoad();
  EXPECT_EQ(named->Modified, 0) << "nothing had to be named";
}

TEST(VXPrintTemplateDocument, ContainerNamesCountTheNamedOfTheirTypeInEverySection) {
  ASSERT_TRUE(printtest::LoadProgramResources());
  auto document = std::make_shared<DocumentTestsDocument>();
  DocumentTestsAdd<VXPrintTemplateContainerText>(DocumentTestsAddPage(document, 0, u"{0}"), u"Text 3");
  DocumentTestsAdd<VXPrintTemplateContainerText>(DocumentTestsAddPage(document, 3, u"{3}"), u"Caption");
  auto page = DocumentTestsAddPage(document, 5, u"{5}");
  DocumentTestsAdd<VXPrintTemplateContainerText>(page, u"");
  DocumentTestsAdd<VXPrintTemplateContainerQR>(page, u"Code");
  // This container only tells the type to count and is not on the page. Two texts have a name,
  // "Text 3" and "Caption", and the unnamed one does not count, so the number is 2 + 1 = 3. The
  // result is not checked against names already in use.
  const VXPrintTemplateContainerText text(page);
  EXPECT_EQ(printtest::Utf8(document->MakeContainerName(text)), "Text 3") << "a name edited by hand can repeat";
  EXPECT_EQ(printtest::Utf8(document->MakeContainerName(VXPrintTemplateContainerQR(page))), "QR code 2");
  EXPECT_EQ(printtest::Utf8(document->MakeContainerName(VXPrintTemplateContainerRect(page))), "Rectangle 1");
  // The count goes by type and not by the text of the names, so in German the number stays 2 and
  // only the word in front of it changes.
  ASSERT_TRUE(printtest::LoadProgramResources(u"de"));
  EXPECT_EQ(printtest::Utf8(document->MakeContainerName(VXPrintTemplateContainerQR(page))), "QR-Code 2");
  ASSERT_TRUE(printtest::LoadProgramResources(u"en"));
}

TEST(VXPrintTemplateDocument, PagesAreWalkedAndFoundSectionBySectionAndMarksCleared) {
  DocumentTestsShaped t;
  // This page gets the same Guid as t.page on purpose. Its section comes after the cover's and
  // before the pages section, so it stands between the two in the walk and hides t.page from the
  // look-up by Guid.
  auto groupPage = DocumentTestsAddPage(t.document, DocumentTestsDocument::eSectionGroupPage, u"{page}");
  std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
  t.document->GetAllPages(pages);
  EXPECT_EQ(pages, (std::vector<std::shared_ptr<VXPrintTemplatePage>>{t.cover, groupPage, t.page}));
  EXPECT_EQ(t.document->FindPageByGuid(u"{page}"), groupPage) << "the first section that holds the Guid";
  EXPECT_EQ(t.document->FindPageByGuid(u"{cover}"), t.cover);
  EXPECT_EQ(t.document->FindPageByGuid(u"{missing}"), nullptr);
  for (const auto& c : t.page->Containers)
    c->Data.Flags |= DocumentTestsContainer::eFlagPlaceholder | DocumentTestsContainer::eFlagLocked;
  // The expected flags are taken before the clearing with just the placeholder bit removed, so the
  // check also covers the flags a file container has of its own.
  const DWORD fileFlags = t.page->Containers[0]->Data.Flags & ~DWORD(DocumentTestsContainer::eFlagPlaceholder);
  t.document->ClearContainerMarks();
  EXPECT_EQ(t.page->Containers[0]->Data.Flags, fileFlags);
  for (const auto& c : t.page->Containers) {
    EXPECT_FALSE(c->Data.Flags & DocumentTestsContainer::eFlagPlaceholder);
    EXPECT_TRUE(c->Data.Flags & DocumentTestsContainer::eFlagLocked);
  }
}

TEST(VXPrintTemplateDocument, TheDocumentsBytesReadBackWithItsPagesInOrderAndTheirCopiesMadeOnce) {
  DocumentTestsShaped t;
  ASSERT_EQ(t.page->Containers.size(), 4u) << "the picture, its copy, the frame and the caption";
  const std::vector<BYTE> stored = DocumentTestsStored(*t.document);
  // The properties go by name.
  const printtest::Bytes expected = DocumentTestsHead({{u"author", u"Ann"}, {u"size", u"large"}});
  EXPECT_EQ(stored, printtest::Bytes(expected).Append(DocumentTestsSections(t)).bytes);

  auto loaded = std::make_shared<DocumentTestsDocument>();
  // A path is set before the load to show that Load drops it: a document read from a stream
  // belongs to no file yet.
  loaded->FilePath = u"C:\\old.rkptx";
  ASSERT_TRUE(DocumentTestsLoad(*loaded, stored));
  EXPECT_TRUE(loaded->FilePath.IsEmpty());
  EXPECT_EQ(loaded->Modified, 0);
  const auto& p = loaded->Props;
  EXPECT_EQ(p.DocumentType, 1);
  EXPECT_EQ(p.Names, t.document->Props.Names);
  EXPECT_EQ(p.Groups, t.document->Props.Groups);
  EXPECT_EQ(p.Orientation, 1);
  EXPECT_EQ(p.Grid, t.document->Props.Grid);
  EXPECT_EQ(p.PreviewPages, t.document->Props.PreviewPages);
  EXPECT_EQ(p.Properties, t.document->Props.Properties);
  EXPECT_EQ(p.Sections[0].Reserved, 7u);
  EXPECT_EQ(p.Sections[5].Flow, 20);
  const auto& page = p.Sections[5].Pages.at(0);
  EXPECT_EQ(page->Document(), loaded);
  EXPECT_EQ(DocumentTestsNames(*page), (std::vector<std::string>{"Picture", "Picture (2,1)", "Frame", "Caption"}))
      << "the stored z-order, and the fill copy made again in place of the stored one";
  for (const auto& c : page->Containers) EXPECT_EQ(c->Page(), page);
  // Storing the loaded document gives the same bytes again, which also covers fields not compared
  // one by one. It would fail if the fill copy were added to the stored one and not put in its
  // place.
  EXPECT_EQ(DocumentTestsStored(*loaded), stored);

  // A property named twice keeps its first value.
  const std::vector<BYTE> twice =
      DocumentTestsHead({{u"size", u"large"}, {u"size", u"small"}}).Append(DocumentTestsSections(t)).bytes;
  // The document is loaded a second time without a Reset in between, so what the first load left
  // has to be replaced and not added to. A map cannot hold a name twice, hence the bytes written
  // by hand.
  ASSERT_TRUE(DocumentTestsLoad(*loaded, twice));
  EXPECT_EQ(loaded->Props.Properties, (std::map<CString, CString>{{u"size", u"large"}}));
}

TEST(VXPrintTemplateDocument, AClonesPagesAreItsOwnAndOutliveTheOriginal) {
  DocumentTestsShaped t;
  // These three values are set away from those of a new document, so a clone that left one at its
  // default would be noticed. The path does not appear in the stored bytes, so comparing those
  // alone could not show that it was copied.
  t.document->Props.BelongsToDatabase = 0;
  t.document->Modified = 1;
  t.document->FilePath = u"C:\\sheet.rkptx";
  const std::vector<BYTE> original = DocumentTestsStored(*t.document);
  auto clone = std::static_pointer_cast<DocumentTestsDocument>(t.document->Clone());
  EXPECT_EQ(DocumentTestsStored(*clone), original);
  EXPECT_EQ(clone->Props.BelongsToDatabase, 0);
  EXPECT_EQ(clone->Props.SortProfile, t.document->Props.SortProfile);
  EXPECT_FLOAT_EQ(clone->Props.SnapWidth, 0.5f);
  EXPECT_EQ(clone->Modified, 1);
  EXPECT_EQ(printtest::Utf8(clone->FilePath), "C:\\sheet.rkptx");

  // The pages come in the order of their sections: index 0 is the cover and index 1 the page with
  // the picture, which the edits below rely on.
  std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
  clone->GetAllPages(pages);
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& page : pages) {
    EXPECT_NE(page, t.cover);
    EXPECT_NE(page, t.page);
    EXPECT_EQ(page->Document(), clone);
    for (const auto& c : page->Containers) EXPECT_EQ(c->Page(), page);
  }
  // An edit of the clone's page reaches the clone's properties only.
  clone->Props.Unit = ePrintUnitCentimetre;
  pages[1]->Containers[0]->Data.Name = u"Changed";
  // The clone's unit is now centimetres, so this margin moves the first cell to 3 cm. The second
  // cell still ends at the right edge of the landscape sheet, 29.7 cm. Both show that the page
  // takes its unit and paper from the clone and not from the source.
  pages[1]->Data.Margins.Left = 3.0f;
  std::vector<SPrintGridCell> cells;
  pages[1]->GetGridCells(cells, false);
  EXPECT_FLOAT_EQ(cells.at(0).X, 3.0f);
  EXPECT_NEAR(cells.at(1).X + cells.at(1).Width, 29.7f, 1e-4) << "A4 landscape in centimetres";
  // Nothing in the source has changed, so the two documents share neither pages nor containers nor
  // properties.
  EXPECT_EQ(DocumentTestsStored(*t.document), original);

  // Assigned over a document that had pages of its own.
  auto assigned = std::make_shared<DocumentTestsDocument>();
  // The test holds this page itself, so it lives on after the assignment. That the look-up no
  // longer finds it shows that it was taken out of the document.
  auto old = DocumentTestsAddPage(assigned, 2, u"{old}");
  *assigned = *t.document;
  EXPECT_EQ(DocumentTestsStored(*assigned), original);
  EXPECT_EQ(assigned->FindPageByGuid(u"{old}"), nullptr);
  // A copied page must refer to the document it was assigned to. If it still named the source, it
  // would lose its document as soon as the source went away.
  EXPECT_EQ(assigned->FindPageByGuid(u"{page}")->Document(), assigned);

  std::weak_ptr<DocumentTestsDocument> source = t.document;
  // Assigning a fresh set releases the document, the cover and the page that t held, the last
  // strong references to them. If the clone or the assigned document still held the source, it
  // would not expire.
  t = DocumentTestsShaped();
  EXPECT_TRUE(source.expired());
  EXPECT_EQ(pages[1]->Document(), clone) << "the clone outlives its source";
}

TEST(VXPrintTemplateDocument, ASectionCountOtherThanSixFailsWithNothingReadBeyondIt) {
  DocumentTestsShaped t;
  const printtest::Bytes head = DocumentTestsHead({{u"size", u"large"}});
  for (int count : {7, 5, 0, -1}) {
    SCOPED_TRACE(count);
    printtest::Bytes bytes = head;
    bytes.I32(count);
    // This is the position right behind the count. Six complete sections follow it, so a loader
    // that went on in spite of the wrong count would find data to read, and the stream's position
    // would give it away.
    const size_t after = bytes.bytes.size();
    bytes.Append(DocumentTestsSections(t));
    auto document = std::make_shared<DocumentTestsDocument>();
    document->FilePath = u"C:\\kept.rkptx";
    LONGLONG read = 0;
    EXPECT_FALSE(DocumentTestsLoad(*document, bytes.bytes, &read));
    EXPECT_EQ(read, static_cast<LONGLONG>(after));
    DocumentTestsExpectEmpty(*document);
  }
}

TEST(VXPrintTemplateDocument, ARecordCutAtAnyByteFailsWithTheDocumentReset) {
  DocumentTestsShaped t;
  const std::vector<BYTE> whole = DocumentTestsStored(*t.document);
  auto document = std::make_shared<DocumentTestsDocument>();
  // The lengths run from an empty stream up to one byte short of the whole record, so a cut falls
  // inside the numbers, the strings and the page records alike.
  for (size_t n = 0; n < whole.size(); ++n) {
    // The same document is used again and again, and each failed load leaves it empty. It is
    // changed before the next one so that the check sees a new reset and not the result of the
    // last.
    document->Props.DatabaseId = u"{before}";
    document->Modified = 1;
    ASSERT_FALSE(DocumentTestsLoad(*document, std::vector<BYTE>(whole.begin(), whole.begin() + n)))
        << n << " of " << whole.size() << " bytes";
    DocumentTestsExpectEmpty(*document);
    // The checks in the helper do not end the test, so it is stopped here at the first length that
    // fails and does not repeat the same failure for thousands of others.
    if (HasFailure()) FAIL() << n << " of " << whole.size() << " bytes";
  }
  // After all the failed loads the same document can still be loaded from the complete record.
  EXPECT_TRUE(DocumentTestsLoad(*document, whole));
}

// The program's binary runs under LeakSanitizer, which reports any cycle
// left at its end; here the test also sees every object go.
TEST(VXPrintTemplateDocument, DocumentsLoadedAndClonedAndDroppedWithoutResetFreeEveryObject) {
  // Documents, pages and containers share a base class, so one list of weak pointers can watch
  // them all.
  std::vector<std::weak_ptr<VXPrintTemplateBase>> objects;
  {
    DocumentTestsShaped t;
    auto loaded = std::make_shared<DocumentTestsDocument>();
    ASSERT_TRUE(DocumentTestsLoad(*loaded, DocumentTestsStored(*t.document)));
    auto clone = std::static_pointer_cast<DocumentTestsDocument>(loaded->Clone());
    for (const auto& document : {t.document, loaded, clone}) {
      objects.push_back(document);
      std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
      document->GetAllPages(pages);
      for (const auto& page : pages) {
        objects.push_back(page);
        for (const auto& c : page->Containers) objects.push_back(c);
      }
    }
  }
  // Each of the three documents counts itself, two pages, the cover's one container and the page's
  // four, so 8, and 24 together. The count keeps the loop below from passing on a list that is too
  // short.
  EXPECT_EQ(objects.size(), 3u * (1 + 2 + 1 + 4));
  for (const auto& object : objects) EXPECT_TRUE(object.expired());
}
