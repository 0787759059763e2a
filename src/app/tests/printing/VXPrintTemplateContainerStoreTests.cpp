// The binary forms of the container classes: each class's bytes, field by
// field, against what the test spells out; read back by Create, copied and
// cloned with every setting; a file container pasted into a template of the
// same database keeps its file and of another one loses it; a paste goes on
// top or at the bottom; a record cut at any byte, or one whose text lengths
// claim more than any stream holds, fails with nothing placed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"

namespace {

using StoreTestsContainer = VXPrintTemplateContainer;
using printtest::Bytes;

// Every setting of the container part away from its default.
void StoreTestsShape(StoreTestsContainer& c) {
  // The values set here are spelled out a second time, as bytes, in StoreTestsContainerPart, so a
  // change to one must be made in the other. Neighbours of the same width differ: row 2, column 1,
  // row span 3 and column span 2 give other bytes if two of them are swapped.
  StoreTestsContainer::SData& d = c.Data;
  d.Guid = u"{c-guid}";
  d.Extends = u"base-box";
  d.Name = u"Box 1";
  d.Description = u"desc";
  d.Flags = 9;
  d.LinkType = 1;
  d.LinkName = u"Other";
  d.LinkOid = 77;
  d.Hidden = u"{File.Rating} < 2";
  d.DisplayType = 1;
  d.GridRow = 2;
  d.GridCol = 1;
  d.GridRowSpan = 3;
  d.GridColSpan = 2;
  d.Rect = {1.5f, 2.5f, 3.5f, 4.5f};
  d.Margins = {0.25f, 0.5f, 0.75f, 1.0f};
  d.MaxWidth = 6.25f;
  d.MaxHeight = 7.75f;
  d.Align = 4 | 4096;
  d.Padding = {0.125f, 0.25f, 0.375f, 0.5f};
  d.Border = {1, u"#112233", 0.5f};
  d.Fill.Type = 3;
  d.Fill.Color = u"#445566";
  d.Fill.Graphic = {1, 2, 3, 0.5f, 2.0f, u"C:\\fill.png"};
  d.Fill.GradientFrom = u"#000000";
  d.Fill.GradientTo = u"#ffffff";
  d.Overlay = {1, 1, 1, 0.75f, 1.5f, u"C:\\over.png"};
  d.Mask = {2, 3, 2, 0.25f, 0.5f, u"C:\\mask.png"};
  // These two have no counterpart in StoreTestsContainerPart. The 99 must come back as 0 from a
  // paste, yet still be 99 in a clone, which is compared through Data instead of through the
  // stream.
  d.RenderFileId = 99;
  d.RenderText = u"render";
}

// The same layout serves the fill's graphic, the overlay and the mask. Each starts with its own
// 16-bit 1, so a nested record adds two bytes before its type.
Bytes StoreTestsOverlay(int type, int align, int rotate, float opacity, float scale, const std::u16string& file) {
  return Bytes().U16(1).I32(type).I32(align).I32(rotate).F32(opacity).F32(scale).Str(file);
}

// The container part of the shaped container on a page of the database.
Bytes StoreTestsContainerPart(int type, const std::u16string& databaseId, const std::u16string& pageGuid) {
  // The database id and page guid are parameters because they come from the page and not from the
  // settings made in StoreTestsShape. A container without a page is expected to write both as
  // empty texts, with the rest unchanged.
  Bytes b;
  b.U16(1).U16(1).I32(type).Str(databaseId).Str(pageGuid);
  b.Str(u"{c-guid}").Str(u"base-box").Str(u"Box 1").Str(u"desc");
  b.U32(9).I32(1).Str(u"Other").U32(77).Str(u"{File.Rating} < 2").I32(1);
  b.U32(2).U32(1).U32(3).U32(2);
  b.F32(1.5f).F32(2.5f).F32(3.5f).F32(4.5f).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f).F32(6.25f).F32(7.75f);
  b.U32(4 | 4096).F32(0.125f).F32(0.25f).F32(0.375f).F32(0.5f);
  b.U16(1).I32(1).Str(u"#112233").F32(0.5f);
  // The graphic sits inside the fill record, between the colour and the two gradient colours. The
  // gradient colours therefore follow the graphic's file path directly, with no 16-bit 1 of their
  // own.
  b.U16(1).I32(3).Str(u"#445566").Append(StoreTestsOverlay(1, 2, 3, 0.5f, 2.0f, u"C:\\fill.png"));
  b.Str(u"#000000").Str(u"#ffffff");
  b.Append(StoreTestsOverlay(1, 1, 1, 0.75f, 1.5f, u"C:\\over.png"));
  b.Append(StoreTestsOverlay(2, 3, 2, 0.25f, 0.5f, u"C:\\mask.png"));
  return b;
}

// Taking the base class lets the file, graphic and QR rows share one set of image values, whose
// bytes StoreTestsImagePart spells out. The negative offset and the effects -20 and -40 would show
// a signed field being stored or read back as unsigned.
void StoreTestsShapeImage(VXPrintTemplateContainerImageBase& c) {
  StoreTestsShape(c);
  auto& i = c.ImageData;
  i.Flags = 3;
  i.Align = 4 | 4096;
  i.OffsetLeft = 0.125f;
  i.OffsetTop = -0.25f;
  i.FitMode = 31;
  i.Opacity = 0.5f;
  i.Scale = 1.25f;
  i.Border = {1, u"#abcdef", 0.3f};
  i.Effects = {15, 2.5, 80, 7, true, 1.5, -20, 30, -40, 90.0};
}

Bytes StoreTestsImagePart() {
  Bytes b;
  b.U16(1).U32(3).U32(4 | 4096).F32(0.125f).F32(-0.25f).I32(31).F32(0.5f).F32(1.25f);
  b.U16(1).I32(1).Str(u"#abcdef").F32(0.3f);
  // The effects mix widths: a 32-bit 15, a double, three single bytes (80, 7 and the flag as 1), a
  // double, three signed 16-bit values and a last double. That makes 4 + 8 + 3 + 8 + 6 + 8 = 37
  // bytes after the leading 16-bit 1.
  b.U16(1).U32(15).F64(2.5).U8(80).U8(7).U8(1).F64(1.5).I16(-20).I16(30).I16(-40).F64(90.0);
  return b;
}

struct StoreTestsClass {
  const char* name;
  // The page is an argument so that one row can build its container on a real page, on another
  // test's page or, with null, on no page. Each call gives a new object, so tests do not share
  // containers.
  std::function<std::shared_ptr<StoreTestsContainer>(const std::shared_ptr<VXPrintTemplatePage>&)> make;
  // The class's bytes after the container part.
  Bytes own;
  int type;
};

// The order of the rows matters: other tests take the text container as index 1 and the file
// container as index 2, and cast the result without a check. New classes belong at the end.
std::vector<StoreTestsClass> StoreTestsClasses() {
  return {
      {"rectangle",
       [](const auto& page) {
         auto c = std::make_shared<VXPrintTemplateContainerRect>(page);
         StoreTestsShape(*c);
         return c;
       },
       Bytes().U16(1), 1300},
      {"text",
       [](const auto& page) {
         auto c = std::make_shared<VXPrintTemplateContainerText>(page);
         StoreTestsShape(*c);
         // The initialiser follows the order of the record's fields, which is also the order of
         // the bytes below. Combined flags go out as one number, so 2 | 2048 is written as 2050
         // and 1 | 4 as 5.
         c->TextData = {1, 2 | 2048, u"DejaVu Sans", 9.5f, u"rgba(0,0,0,0.5)", 1 | 4, 2, 6, u"{File.Name}\r\nline",
                        90, 3, 1.25f, 2.75f};
         return c;
       },
       Bytes()
           .U16(1)
           .U32(1)
           .U32(2 | 2048)
           .Str(u"DejaVu Sans")
           .F32(9.5f)
           .Str(u"rgba(0,0,0,0.5)")
           .U32(1 | 4)
           .I32(2)
           .I32(6)
           .Str(u"{File.Name}\r\nline")
           .I32(90)
           .I32(3)
           .F32(1.25f)
           .F32(2.75f),
       1200},
      {"file",
       [](const auto& page) {
         auto c = std::make_shared<VXPrintTemplateContainerFile>(page);
         StoreTestsShapeImage(*c);
         // Reserved precedes FileId on the stream, hence 5 before 4711 in the expected bytes. Both
         // are nonzero so that the paste into another database can show each of them being
         // cleared.
         c->Reserved = 5;
         c->FileId = 4711;
         return c;
       },
       StoreTestsImagePart().U16(1).U16(1).U32(5).U32(4711), 1100},
      {"graphic",
       [](const auto& page) {
         auto c = std::make_shared<VXPrintTemplateContainerGraphic>(page);
         StoreTestsShapeImage(*c);
         c->FileName = u"C:\\Logos\\mark.png";
         return c;
       },
       StoreTestsImagePart().U16(1).Str(u"C:\\Logos\\mark.png"), 2100},
      {"QR code",
       [](const auto& page) {
         auto c = std::make_shared<VXPrintTemplateContainerQR>(page);
         StoreTestsShapeImage(*c);
         // The expected bytes hold a 32-bit 0 between the class's 16-bit 1 and this text, although
         // nothing is set for it here.
         c->Content = u"https://example.org/{File.Name}";
         return c;
       },
       StoreTestsImagePart().U16(1).U32(0).Str(u"https://example.org/{File.Name}"), 2200},
  };
}

// A failed Store is reported without stopping, since gtest's fatal assertions cannot be used in a
// function that returns a value. The caller then compares whatever bytes were written.
std::vector<BYTE> StoreTestsStored(const StoreTestsContainer& c) {
  CRKMemFile stream(false, 4096, 4096);
  EXPECT_TRUE(c.Store(stream));
  return printtest::StreamBytes(stream);
}

// StoreCopy puts six bytes before what Store writes: a 16-bit 1 and the type. The tests feed
// Create with this form, not with the output of Store.
std::vector<BYTE> StoreTestsCopied(const StoreTestsContainer& c) {
  CRKMemFile stream(false, 4096, 4096);
  EXPECT_TRUE(c.StoreCopy(stream));
  return printtest::StreamBytes(stream);
}

// Create over the bytes; the page's list must be as it was when it fails.
bool StoreTestsPaste(const std::shared_ptr<VXPrintTemplatePage>& page, const std::vector<BYTE>& bytes, bool onTop,
                     std::shared_ptr<StoreTestsContainer>& out) {
  CRKMemFile stream;
  printtest::FillStream(stream, bytes);
  return StoreTestsContainer::Create(page, onTop, stream, out);
}

}  // namespace

TEST(VXPrintTemplateContainerStore, EveryClassWritesItsFieldsInOrder) {
  printtest::OnePage t(u"{db-one}", u"{page-one}");
  for (const StoreTestsClass& k : StoreTestsClasses()) {
    SCOPED_TRACE(k.name);
    const auto c = k.make(t.page);
    const Bytes expected = StoreTestsContainerPart(k.type, u"{db-one}", u"{page-one}").Append(k.own);
    EXPECT_EQ(StoreTestsStored(*c), expected.bytes);
    // The type appears twice in a copy, once in the prefix and once inside the container part. For
    // the text container both are 1200.
    EXPECT_EQ(StoreTestsCopied(*c), Bytes().U16(1).I32(k.type).Append(expected).bytes);
    // Without a page the page's two texts are empty.
    const auto loose = k.make(nullptr);
    EXPECT_EQ(StoreTestsStored(*loose), StoreTestsContainerPart(k.type, u"", u"").Append(k.own).bytes);
  }
}

TEST(VXPrintTemplateContainerStore, PastedCopiedAndClonedContainersKeepEverySetting) {
  printtest::OnePage t(u"{db-one}", u"{page-one}");
  for (const StoreTestsClass& k : StoreTestsClasses()) {
    SCOPED_TRACE(k.name);
    const auto source = k.make(t.page);
    const std::vector<BYTE> stored = StoreTestsStored(*source);
    std::shared_ptr<StoreTestsContainer> pasted;
    // The paste goes to the source's own page, so the database matches and the file container
    // keeps its FileId. Only then can the stored bytes of source and paste be compared as a whole
    // below.
    ASSERT_TRUE(StoreTestsPaste(t.page, StoreTestsCopied(*source), true, pasted));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetObjectType(), k.type);
    EXPECT_EQ(pasted->Page(), t.page);
    EXPECT_EQ(printtest::Utf8(pasted->Data.SourceDatabaseId), "{db-one}");
    EXPECT_EQ(printtest::Utf8(pasted->Data.SourcePageGuid), "{page-one}");
    EXPECT_EQ(pasted->Data.RenderFileId, 0u) << "what the renderer assigns is not stored";
    EXPECT_EQ(StoreTestsStored(*pasted), stored);

    const auto copy = std::static_pointer_cast<StoreTestsContainer>(source->Clone());
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetObjectType(), k.type);
    EXPECT_EQ(copy->Page(), t.page);
    EXPECT_EQ(copy->Data, source->Data) << "every setting, the Guid and the render file included";
    // Data covers just the common settings. Comparing the stored bytes as well brings in the
    // class's own fields, such as the text, the image values or the file id.
    EXPECT_EQ(StoreTestsStored(*copy), stored);
  }
}

TEST(VXPrintTemplateContainerStore, CopyConstructorsCopyEveryRecord) {
  printtest::OnePage t;
  const auto classes = StoreTestsClasses();
  // The cast is unchecked and relies on index 1 being the text row; index 2 below must likewise be
  // the file row.
  auto text = std::static_pointer_cast<VXPrintTemplateContainerText>(classes[1].make(t.page));
  VXPrintTemplateContainerText textCopy(*text);
  EXPECT_EQ(textCopy.TextData, text->TextData);
  EXPECT_EQ(textCopy.Data, text->Data);
  auto file = std::static_pointer_cast<VXPrintTemplateContainerFile>(classes[2].make(t.page));
  VXPrintTemplateContainerFile fileCopy(*file);
  EXPECT_EQ(fileCopy.ImageData, file->ImageData);
  EXPECT_EQ(fileCopy.FileId, 4711u);
  EXPECT_EQ(fileCopy.Reserved, 5u);
  EXPECT_EQ(fileCopy.Page(), t.page);
}

TEST(VXPrintTemplateContainerStore, AFilePastedIntoAnotherDatabasesTemplateIsCleared) {
  printtest::OnePage source(u"{db-one}", u"{page-one}");
  const auto file = StoreTestsClasses()[2].make(source.page);
  const std::vector<BYTE> bytes = StoreTestsCopied(*file);
  const struct {
    const char* what;
    // Holding the document by shared pointer keeps it alive after the temporary OnePage that made
    // it is gone at the end of the initialiser.
    std::shared_ptr<VXPrintTemplateDocument> document;
    DWORD fileId, reserved;
  } cases[] = {
      {"the same database", printtest::OnePage(u"{db-one}").document, 4711, 5},
      {"another database", printtest::OnePage(u"{db-two}").document, 0, 0},
      {"a database id that differs in case", printtest::OnePage(u"{DB-ONE}").document, 0, 0},
      {"a page of no document", nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = std::make_shared<VXPrintTemplatePage>(c.document);
    std::shared_ptr<StoreTestsContainer> out;
    // Losing the file is not a failure: Create still answers true and places a file container,
    // with FileId and Reserved at 0. The ids must match exactly, so {DB-ONE} counts as a different
    // database from {db-one}.
    ASSERT_TRUE(StoreTestsPaste(page, bytes, true, out));
    const auto pasted = std::dynamic_pointer_cast<VXPrintTemplateContainerFile>(out);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->FileId, c.fileId);
    EXPECT_EQ(pasted->Reserved, c.reserved);
    // The source id read from the record stays even where the file was cleared; it is not replaced
    // by the id of the receiving database.
    EXPECT_EQ(printtest::Utf8(pasted->Data.SourceDatabaseId), "{db-one}");
  }
}

TEST(VXPrintTemplateContainerStore, APasteGoesOnTopOrToTheBottom) {
  printtest::OnePage t;
  auto first = t.Add<VXPrintTemplateContainerRect>(u"first");
  auto second = t.Add<VXPrintTemplateContainerRect>(u"second");
  const std::vector<BYTE> bytes = StoreTestsCopied(*StoreTestsClasses()[1].make(t.page));
  std::shared_ptr<StoreTestsContainer> top, bottom;
  ASSERT_TRUE(StoreTestsPaste(t.page, bytes, true, top));
  ASSERT_TRUE(StoreTestsPaste(t.page, bytes, false, bottom));
  // The front of the list is the bottom and its end is the top. Both pastes come from the same
  // bytes and so carry the same Guid, and the page takes them side by side.
  EXPECT_EQ(t.page->Containers, (std::vector<std::shared_ptr<StoreTestsContainer>>{bottom, first, second, top}));
}

TEST(VXPrintTemplateContainerStore, ARecordCutAtAnyByteFailsWithNothingPlaced) {
  printtest::OnePage t;
  auto kept = t.Add<VXPrintTemplateContainerRect>(u"kept");
  for (const StoreTestsClass& k : StoreTestsClasses()) {
    SCOPED_TRACE(k.name);
    const std::vector<BYTE> whole = StoreTestsCopied(*k.make(t.page));
    // The lengths run from 0, an empty stream, to one byte short of the whole record, so cuts fall
    // inside numbers and texts as well as between fields.
    for (size_t n = 0; n < whole.size(); ++n) {
      // Starting with a non-null pointer proves that a failed Create resets it; with an empty one
      // the null check below would pass even if Create never touched it.
      std::shared_ptr<StoreTestsContainer> out = kept;
      EXPECT_FALSE(StoreTestsPaste(t.page, std::vector<BYTE>(whole.begin(), whole.begin() + n), true, out))
          << n << " of " << whole.size() << " bytes";
      EXPECT_EQ(out, nullptr);
      ASSERT_EQ(t.page->Containers.size(), 1u) << n << " of " << whole.size() << " bytes";
    }
    std::shared_ptr<StoreTestsContainer> out;
    EXPECT_TRUE(StoreTestsPaste(t.page, whole, true, out)) << "the whole record";
    // Drops the container just pasted, so that the next class starts with one container again.
    // This keeps the right one because a paste on top is appended behind it.
    t.page->Containers.resize(1);
  }
}

// In a process that can map little more than it has: a reader that
// allocated for what the lengths claim would fail here instead of answering false.
TEST(VXPrintTemplateContainerStore, TextLengthsBeyondTheRecordFailWithoutAllocatingForThem) {
  // The check must come before the limit, which applies to the process and would otherwise weigh
  // on the tests that run after this one.
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  printtest::OnePage t;
  // The head is a valid start of a copied text container and ends right after the page guid. What
  // a case appends is therefore read from the container's Guid onwards.
  const auto head = [] { return Bytes().U16(1).I32(1200).U16(1).U16(1).I32(1200).Str(u"{db}").Str(u"{page}"); };
  // The first three cases put the false length in the Guid, the first text after the head. The
  // last one passes Guid, Extends, Name, Description, Flags and LinkType and claims it in
  // LinkName, so a text deeper in the record is covered too.
  const Bytes cases[] = {
      head().U32(0xFFFFFFFFu).U32(0x7FFFFFFFu).Str(u"rest"),
      head().U32(0xFFFFFFFFu).U32(0xFFFFFFF0u).Str(u"rest"),
      head().U32(0x7FFFFFF0u).Str(u"an older 8-bit text's byte length"),
      head().Str(u"{c-guid}").Str(u"").Str(u"name").Str(u"").U32(0).I32(0).U32(0xFFFFFFFFu).U32(0x40000000u),
  };
  for (const Bytes& bytes : cases) {
    std::shared_ptr<StoreTestsContainer> out;
    EXPECT_FALSE(StoreTestsPaste(t.page, bytes.bytes, true, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(t.page->Containers.empty());
  }
}
