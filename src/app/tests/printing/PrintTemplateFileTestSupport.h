/*
 * Builds whole template documents in memory, compares two of them down to single fields, and
 * supplies short XML texts for tests that start from a file. The two Make functions set the
 * document's properties, hang pages and containers on it through AddPage and AddContainer, and
 * call FinishLoad last, once the tree is complete. ExpectSameDocument walks sections, pages and
 * containers by index, handing down a text that says where it is, so the order of pages and
 * containers counts as well as their content. SmallTemplate and PageWith only join strings, so
 * what they are given goes into the XML unescaped.
 */
#pragma once
// What the template file tests share: a static and a dynamic document that
// use every container class, fill, overlay and mask, border, image effect
// and the QR alignment, with texts holding "]]>", line breaks and non-ASCII
// characters; a field-by-field comparison of two documents (run-time
// identities left out); a log of its own per step read back as text; and a
// small template text the tables change one element at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"

namespace printfiletest {

using Doc = VXPrintTemplateDocument;
using Container = VXPrintTemplateContainer;
using Image = VXPrintTemplateContainerImageBase;
using Text = VXPrintTemplateContainerText;

// A log in the folder, closed and read back by Text.
struct StepLog {
  StepLog(const testsupport::TestFolder& folder, const std::string& name) : path(folder.Posix(name + ".log")) {
    log.Open(folder.Win(plat::FromUtf8(name + ".log")).c_str(), 1);
  }
  // Closes the log before reading, so the text comes from a finished file. Call it after the step
  // has written its last entry.
  std::string Text() {
    log.Close();
    return testsupport::LogFileAsUtf8(path);
  }
  std::string path;
  CTZLLogfile log;
};

// The section number becomes the page's own Section and also the index into the document's
// Sections, so the two cannot disagree. The index is not range-checked here. Pages keep the order
// of the calls.
inline std::shared_ptr<VXPrintTemplatePage> AddPage(const std::shared_ptr<Doc>& doc, int section,
                                                    const char16_t* name) {
  auto page = std::make_shared<VXPrintTemplatePage>(doc);
  page->Data.Section = section;
  page->Data.Name = name;
  doc->Props.Sections[static_cast<size_t>(section)].Pages.push_back(page);
  return page;
}

// The page and the caller share the container, so callers go on filling it after it is already in
// the page's list. The order of the calls is the order of the list.
template <typename C>
std::shared_ptr<C> AddContainer(const std::shared_ptr<VXPrintTemplatePage>& page, const char16_t* name,
                                int display = Container::eDisplayAbsolute) {
  auto c = std::make_shared<C>(page);
  c->Data.Name = name;
  c->Data.DisplayType = display;
  // Only an absolute container keeps a rectangle in the file.
  if (display == Container::eDisplayAbsolute) c->Data.Rect = {5.0f, 6.0f, 50.5f, 20.25f};
  // Takes away these two flags in case the class sets them when it is constructed, and leaves its
  // other flags alone. A container that needs them has to set them after this call.
  c->Data.Flags &= ~DWORD(Container::eFlagConsumesFile | Container::eFlagAutoSuppress);
  page->Containers.push_back(c);
  return c;
}

inline SPrintOverlay MakeOverlay(int type, const char16_t* file, int align, int rotate, float opacity, float scale) {
  SPrintOverlay o;
  o.Type = type;
  o.FileName = file;
  o.Align = align;
  o.Rotate = rotate;
  o.Opacity = opacity;
  o.Scale = scale;
  return o;
}

inline void FillImage(Image::SImageData& i, bool effects) {
  i.Align = Container::eAlignLeft | Container::eAlignTop;
  i.FitMode = 21;
  i.Opacity = 0.8f;
  i.Scale = 0.9f;
  i.Flags = Image::eImageDontGrow | Image::eImageNoCache;
  i.OffsetTop = 5.0f;
  i.Border = {SPrintBorder::eSolid, u"#445566", 0.25f};
  if (!effects) return;
  SPrintImageEffects& e = i.Effects;
  // The mask has one bit for each group of values set below: sharpen, blur, hue with saturation
  // and value, and rotation. Keep bits and values together when adding an effect.
  e.Mask = SPrintImageEffects::eSharpen | SPrintImageEffects::eBlur | SPrintImageEffects::eHsvAdjust |
           SPrintImageEffects::eRotate;
  e.SharpenRadius = 1.5;
  e.SharpenPercent = 50;
  e.SharpenThreshold = 4;
  e.SharpenLabMode = true;
  e.BlurStrength = 2.5;
  e.Hue = -10;
  e.Saturation = 20;
  e.Value = 30;
  e.RotateAngle = 45.5;
}

// The containers every document carries: each class, each fill, overlay
// and mask, a border, links, effects and every kind of text.
inline void AddEveryContainer(const std::shared_ptr<VXPrintTemplatePage>& page, bool dynamic) {
  // The two kinds of document differ in three places here: the placeholder flag of the frame, the
  // file id and id link of the photo, and the file-consuming flag of the caption.
  auto plain = AddContainer<VXPrintTemplateContainerRect>(page, u"Frame & <edge>");
  plain->Data.Border = {SPrintBorder::eSolid, u"#112233", 0.5f};
  // Four different values, so that two sides swapped on the way through a file show up in the
  // comparison.
  plain->Data.Margins = {1.0f, 2.0f, 3.0f, 4.0f};
  plain->Data.Padding = {0.5f, 0.0f, 0.0f, 0.0f};
  // A placeholder is kept by a system template only: the static document is one.
  plain->Data.Flags = Container::eFlagMoveLocked | Container::eFlagLocked | (dynamic ? DWORD(0) : DWORD(Container::eFlagPlaceholder));
  plain->Data.Hidden = u"{Print.Page.Odd}";
  plain->Data.Description = u"The frame \"one\"";

  auto solid = AddContainer<VXPrintTemplateContainerRect>(page, u"Solid", Container::eDisplayGridCell);
  solid->Data.GridRow = 1;
  solid->Data.GridRowSpan = 2;
  solid->Data.GridColSpan = 2;
  solid->Data.Fill.Type = SPrintFill::eSolid;
  solid->Data.Fill.Color = u"rgba(10,20,30,0.5)";
  solid->Data.Overlay = MakeOverlay(SPrintOverlay::eOverlay, u"C:\\overlays\\frame.png", SPrintOverlay::eAlignFit,
                                    SPrintOverlay::eRotateCW, 0.5f, 2.0f);
  solid->Data.Mask = MakeOverlay(SPrintOverlay::eMask, u"C:\\masks\\m.png", SPrintOverlay::eAlignStretch,
                                 SPrintOverlay::eRotateMatch, 0.25f, 0.5f);
  solid->Data.MaxWidth = 30.0f;
  solid->Data.MaxHeight = 40.0f;
  solid->Data.Align = Container::eAlignRight | Container::eAlignBottom;
  // The link goes by name to the file container "Photo", which is added further down, so it points
  // to a container later in the list. Renaming one means renaming the other.
  solid->Data.LinkType = Container::eLinkNamed;
  solid->Data.LinkName = u"Photo";

  for (int type : {SPrintFill::eGradientH, SPrintFill::eGradientV}) {
    auto gradient = AddContainer<VXPrintTemplateContainerRect>(page, type == SPrintFill::eGradientH ? u"Across" : u"Down");
    gradient->Data.Fill.Type = type;
    gradient->Data.Fill.GradientFrom = u"#ff0000";
    gradient->Data.Fill.GradientTo = u"#0000ff";
  }
  auto graphic = AddContainer<VXPrintTemplateContainerRect>(page, u"Paper");
  graphic->Data.Fill.Type = SPrintFill::eGraphic;
  graphic->Data.Fill.Graphic = MakeOverlay(SPrintOverlay::eOverlay, u"C:\\fills\\paper.jpg", SPrintOverlay::eAlignTile,
                                           SPrintOverlay::eRotateCCW, 0.75f, 1.5f);
  graphic->Data.Mask = MakeOverlay(SPrintOverlay::eAlpha, u"C:\\masks\\a.png", SPrintOverlay::eAlignCenter,
                                   SPrintOverlay::eRotateNone, 1.0f, 1.0f);

  auto file = AddContainer<VXPrintTemplateContainerFile>(page, u"Photo", Container::eDisplayGridCell);
  // Puts back the two flags that AddContainer takes away and, as an assignment, clears all others.
  file->Data.Flags = Container::eFlagConsumesFile | Container::eFlagAutoSuppress;
  file->Data.GridCol = 1;
  FillImage(file->ImageData, true);
  // Only the static document names a particular file and links by id. In the dynamic one FileId,
  // LinkType and LinkOid stay at their defaults, so the comparison covers those as well.
  if (!dynamic) {
    file->FileId = 2;
    file->Data.LinkType = Container::eLinkOid;
    file->Data.LinkOid = 7;
  }

  auto logo = AddContainer<VXPrintTemplateContainerGraphic>(page, u"Logo");
  logo->FileName = u"C:\\logos\\logo \u00FC.png";
  FillImage(logo->ImageData, false);
  // Replaces the 21 that FillImage has just set, so the two image containers have different fit
  // modes and the order of the two lines matters.
  logo->ImageData.FitMode = 20;

  auto qr = AddContainer<VXPrintTemplateContainerQR>(page, u"Code", Container::eDisplayGridCell);
  qr->Content = u"https://example.org/?a=1&b=2";
  qr->ImageData.Align = Container::eAlignRight | Container::eAlignBottom;

  auto rich = AddContainer<Text>(page, u"Caption");
  Text::STextData& t = rich->TextData;
  // Each part tests a different risk: "]]>" would end a CDATA section early, the tags must survive
  // as text, and U+1F600 lies above U+FFFF and so takes two UTF-16 code units, the pair D83D DE00,
  // which must not be split.
  t.Content = u"Line one\r\nsecond <b>bold</b> ]]> end \u2014 \u00FCn\u00EF \U0001F600";
  t.Flags = Text::eTextContentMarkup;
  t.Angle = 270;
  t.Align = Container::eAlignCenter | Container::eAlignMiddle;
  t.TextAlign = Text::eTextJustify;
  t.FontFamily = u"DejaVu Sans";
  t.FontSize = 10.5f;
  t.FontWeight = Text::eWeightBold;
  t.Color = u"#333333";
  t.FontStyle = Text::eStyleBold | Text::eStyleItalic | Text::eStyleUnderlined | Text::eStyleStrikeout;
  if (dynamic) rich->Data.Flags |= Container::eFlagConsumesFile;

  auto simple = AddContainer<Text>(page, u"Plain");
  simple->TextData.Content = u"Plain text";

  auto across = AddContainer<VXPrintTemplateContainerRect>(page, u"Row", Container::eDisplayFillAcross);
  across->Data.Fill.Type = SPrintFill::eSolid;
  across->Data.Fill.Color = u"#00ff00";
}

// A static document of the A4 paper in mm, a system template with
// properties, two pages: one with its own grid and every container, one plain.
inline std::shared_ptr<Doc> MakeStaticDocument() {
  auto doc = std::make_shared<Doc>();
  Doc::SProperties& p = doc->Props;
  // This flag is what lets the frame below keep its placeholder flag; AddEveryContainer is called
  // with dynamic false to match.
  p.Flags = Doc::eFlagSystemTemplate;
  p.Names = {VXLangString(u"en", u"Sheet \u00FCn\u00EF"), VXLangString(u"de", u"Blatt")};
  p.Descriptions = {VXLangString(u"", u"A <test> & 'more'")};
  p.Groups = {VXLangString(u"en", u"Tests")};
  p.PreviewImages = {VXLangString(u"en", u"preview.png")};
  p.Unit = ePrintUnitMillimetre;
  p.PaperId = 50;
  p.Orientation = Doc::eOrientationLandscape;
  p.Grid.Rows = 5;
  p.Grid.Columns = 4;
  // Row and column spacing differ, as do the row and column counts, so a mix-up of the two cannot
  // pass unseen.
  p.Grid.RowSpacing = 2.5f;
  p.Grid.ColSpacing = 1.25f;
  p.SnapWidth = 0.5f;
  p.SnapHeight = 0.25f;
  p.PreviewPages = {u"1", u"2"};
  p.SortProfile = u"by date";
  p.Properties = {{u"Client", u"Ann & Bob"}, {u"Year", u"2027"}};
  auto first = AddPage(doc, Doc::eSectionPages, u"Front");
  // eFlagOwnGrid goes with the 3 x 2 grid set below. It differs in every number from the
  // document's 5 x 4 grid, so a page that took over the wrong grid is noticed.
  first->Data.Flags = VXPrintTemplatePage::eFlagConsumesFile | VXPrintTemplatePage::eFlagMirrorMargins |
                      VXPrintTemplatePage::eFlagOwnGrid;
  first->Data.Grid.Rows = 3;
  first->Data.Grid.Columns = 2;
  first->Data.Grid.RowSpacing = 1.0f;
  first->Data.Grid.ColSpacing = 2.0f;
  first->Data.Margins = {10.0f, 12.0f, 10.0f, 15.0f};
  first->Data.Background.Color = u"#fafafa";
  first->Data.Hidden = u"{Print.Document.Files} = 0";
  first->Data.Description = u"first";
  AddEveryContainer(first, false);
  auto second = AddPage(doc, Doc::eSectionPages, u"Back");
  second->Data.Background = SPrintFill();
  AddContainer<Text>(second, u"Note")->TextData.Content = u"Back page";
  // Called last, once every page and container hangs on the document; anything added later would
  // miss this step.
  doc->FinishLoad();
  return doc;
}

// A dynamic document in inches on a custom page, with pages in four of its
// sections and three flows.
inline std::shared_ptr<Doc> MakeDynamicDocument() {
  auto doc = std::make_shared<Doc>();
  Doc::SProperties& p = doc->Props;
  p.DocumentType = Doc::eDocumentDynamic;
  p.Names = {VXLangString(u"en", u"Album")};
  p.Unit = ePrintUnitInch;
  // With no paper id the size is given outright: 8.25 by 11.5, in the inches set as Unit. The
  // static document does the reverse.
  p.PaperId = 0;
  p.Width = 8.25f;
  p.Height = 11.5f;
  p.Grid.Rows = 5;
  p.Grid.Columns = 4;
  AddContainer<Text>(AddPage(doc, Doc::eSectionFrontCover, u"Cover"), u"Title")->TextData.Content = u"Album";
  AddContainer<Text>(AddPage(doc, Doc::eSectionGroupHeader, u"Head"), u"Group")->TextData.Content =
      u"{Print.Group.Name}";
  doc->Props.Sections[Doc::eSectionGroupHeader].Flow = Doc::eFlowNext;
  AddEveryContainer(AddPage(doc, Doc::eSectionGroupPage, u"Pictures"), true);
  AddPage(doc, Doc::eSectionGroupPage, u"More")->Data.Background = SPrintFill();
  doc->Props.Sections[Doc::eSectionGroupPage].Flow = Doc::eFlowOdd;
  AddPage(doc, Doc::eSectionBackCover, u"End");
  doc->Props.Sections[Doc::eSectionBackCover].Flow = Doc::eFlowEven;
  doc->FinishLoad();
  return doc;
}

// The settings of two containers, their run-time identities left out.
inline void ExpectSameContainer(const Container& a, const Container& b, const std::string& where) {
  // A different class ends the comparison of this pair, because the reference casts of b below
  // would throw std::bad_cast on a mismatch. ASSERT leaves only this function, so the page goes on
  // with its next container.
  ASSERT_EQ(a.GetObjectType(), b.GetObjectType()) << where;
  Container::SData da = a.Data, db = b.Data;
  da.Guid.Empty();
  db.Guid.Empty();
  // Decides on the whole record. If only this line fails, the difference lies in a field without a
  // check of its own below, such as Name, Hidden, LinkName or MaxWidth.
  EXPECT_TRUE(da == db) << where;
  // Which field differs, when one does.
  EXPECT_EQ(da.Flags, db.Flags) << where;
  EXPECT_EQ(da.DisplayType, db.DisplayType) << where;
  EXPECT_EQ(da.GridRow, db.GridRow) << where;
  EXPECT_EQ(da.GridCol, db.GridCol) << where;
  EXPECT_EQ(da.GridRowSpan, db.GridRowSpan) << where;
  EXPECT_EQ(da.GridColSpan, db.GridColSpan) << where;
  EXPECT_EQ(da.Align, db.Align) << where;
  EXPECT_EQ(da.LinkType, db.LinkType) << where;
  EXPECT_TRUE(da.Rect == db.Rect && da.Margins == db.Margins && da.Padding == db.Padding) << where;
  EXPECT_TRUE(da.Fill == db.Fill && da.Overlay == db.Overlay && da.Mask == db.Mask && da.Border == db.Border) << where;
  // These blocks are separate tests and not an else chain: a container derived from the image base
  // goes through this one and then through the one for its own class. A pointer cast that gives
  // null simply skips the block.
  if (const auto* ia = dynamic_cast<const Image*>(&a)) {
    EXPECT_TRUE(ia->ImageData == dynamic_cast<const Image&>(b).ImageData) << where;
  }
  if (const auto* fa = dynamic_cast<const VXPrintTemplateContainerFile*>(&a)) {
    EXPECT_EQ(fa->FileId, dynamic_cast<const VXPrintTemplateContainerFile&>(b).FileId) << where;
  }
  if (const auto* ga = dynamic_cast<const VXPrintTemplateContainerGraphic*>(&a)) {
    const auto& gb = dynamic_cast<const VXPrintTemplateContainerGraphic&>(b);
    EXPECT_EQ(printtest::Utf8(ga->FileName), printtest::Utf8(gb.FileName)) << where;
  }
  if (const auto* qa = dynamic_cast<const VXPrintTemplateContainerQR*>(&a)) {
    const auto& qb = dynamic_cast<const VXPrintTemplateContainerQR&>(b);
    EXPECT_EQ(printtest::Utf8(qa->Content), printtest::Utf8(qb.Content)) << where;
  }
  if (const auto* ta = dynamic_cast<const Text*>(&a)) {
    const Text& tb = dynamic_cast<const Text&>(b);
    EXPECT_EQ(printtest::Utf8(ta->TextData.Content), printtest::Utf8(tb.TextData.Content)) << where;
    EXPECT_TRUE(ta->TextData == tb.TextData) << where;
  }
}

inline void ExpectSamePage(const VXPrintTemplatePage& a, const VXPrintTemplatePage& b, const std::string& where) {
  const auto& da = a.Data;
  const auto& db = b.Data;
  EXPECT_EQ(da.Section, db.Section) << where;
  EXPECT_EQ(da.Flags, db.Flags) << where;
  EXPECT_EQ(printtest::Utf8(da.Hidden), printtest::Utf8(db.Hidden)) << where;
  EXPECT_TRUE(da.Margins == db.Margins) << where;
  EXPECT_TRUE(da.Grid == db.Grid) << where;
  EXPECT_TRUE(da.Background == db.Background) << where;
  EXPECT_EQ(printtest::Utf8(da.Extends), printtest::Utf8(db.Extends)) << where;
  EXPECT_EQ(printtest::Utf8(da.Name), printtest::Utf8(db.Name)) << where;
  EXPECT_EQ(printtest::Utf8(da.Description), printtest::Utf8(db.Description)) << where;
  // The loop indexes b with a's positions, so unequal counts must stop here before it reads past
  // the end of b.
  ASSERT_EQ(a.Containers.size(), b.Containers.size()) << where;
  for (size_t i = 0; i < a.Containers.size(); ++i)
    ExpectSameContainer(*a.Containers[i], *b.Containers[i], where + ", container " + printtest::Utf8(a.Containers[i]->Data.Name));
}

// The where text grows on the way down: "saved" becomes "saved, section N, page Front, container
// Logo", so a failure names its place. The names are taken from a.
inline void ExpectSameDocument(const Doc& a, const Doc& b, const std::string& where) {
  const Doc::SProperties& pa = a.Props;
  const Doc::SProperties& pb = b.Props;
  EXPECT_EQ(pa.DocumentType, pb.DocumentType) << where;
  EXPECT_EQ(printtest::Utf8(pa.DatabaseId), printtest::Utf8(pb.DatabaseId)) << where;
  EXPECT_EQ(pa.Flags, pb.Flags) << where;
  EXPECT_TRUE(pa.Names == pb.Names) << where;
  EXPECT_TRUE(pa.Descriptions == pb.Descriptions) << where;
  EXPECT_TRUE(pa.Groups == pb.Groups) << where;
  EXPECT_TRUE(pa.PreviewImages == pb.PreviewImages) << where;
  EXPECT_EQ(pa.Unit, pb.Unit) << where;
  EXPECT_EQ(pa.PaperId, pb.PaperId) << where;
  EXPECT_EQ(pa.Orientation, pb.Orientation) << where;
  // Floats are compared exactly, without a tolerance, so a document whose sizes change by rounding
  // counts as different.
  EXPECT_EQ(pa.Width, pb.Width) << where;
  EXPECT_EQ(pa.Height, pb.Height) << where;
  EXPECT_TRUE(pa.Grid == pb.Grid) << where;
  EXPECT_EQ(pa.SnapWidth, pb.SnapWidth) << where;
  EXPECT_EQ(pa.SnapHeight, pb.SnapHeight) << where;
  EXPECT_TRUE(pa.PreviewPages == pb.PreviewPages) << where;
  EXPECT_EQ(printtest::Utf8(pa.SortProfile), printtest::Utf8(pb.SortProfile)) << where;
  EXPECT_TRUE(pa.Properties == pb.Properties) << where;
  EXPECT_EQ(pa.BelongsToDatabase, pb.BelongsToDatabase) << where;
  EXPECT_EQ(a.Modified, b.Modified) << where;
  for (size_t s = 0; s < pa.Sections.size(); ++s) {
    const auto& sa = pa.Sections[s];
    const auto& sb = pb.Sections[s];
    const std::string section = where + ", section " + std::to_string(s);
    EXPECT_EQ(sa.Kind, sb.Kind) << section;
    EXPECT_EQ(sa.Flow, sb.Flow) << section;
    ASSERT_EQ(sa.Pages.size(), sb.Pages.size()) << section;
    for (size_t i = 0; i < sa.Pages.size(); ++i)
      ExpectSamePage(*sa.Pages[i], *sb.Pages[i], section + ", page " + printtest::Utf8(sa.Pages[i]->Data.Name));
  }
}

// A static template of a 5 x 4 grid whose pages element the cases fill, for
// the tables that change it one element at a time.
inline std::string SmallTemplate(const std::string& pages, const std::string& head = "") {
  // The pages text goes between the pages tags, and head between the database id and the page
  // size, which is where a test can slip in further elements. Nothing is escaped or checked, so a
  // case may pass broken XML on purpose. The size 210 x 297 is in mm, from the unit element.
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<orvidaprint-document>\r\n"
         "<document-type>static</document-type><name xml:lang=\"en\">Small</name><unit>mm</unit>"
         "<database-id>{small}</database-id>" +
         head +
         "<page-size type='custom'><width>210</width><height>297</height></page-size>"
         "<grid><rows>5</rows><columns>4</columns><row-spacing>0</row-spacing><col-spacing>0</col-spacing></grid>"
         "<pages>" +
         pages + "</pages>\r\n</orvidaprint-document>\r\n";
}

// A page holding the containers' elements.
inline std::string PageWith(const std::string& containers) {
  // Meant as the pages argument: SmallTemplate(PageWith("")) gives a template with one page P that
  // has no containers. Two results joined give two pages, both named P.
  return "<page name=\"P\"><containers>" + containers + "</containers></page>";
}

}  // namespace printfiletest
