// The print designer's task over template documents the tests build, with
// the program around a main frame (its clipboard on the offscreen platform):
// - one table of operations: the document written by the print engine's
//   writer (and in its binary form) differs after the operation and is the
//   same as before after Undo, with the undone page and container ids and the
//   modified flag as they were;
// - pages and anchors not found, the dialog forms and the index form of the
//   z-order on a page of one container answer false;
// - the list form of the z-order moves only the first container found, in
//   each mode; a converted container keeps what its new kind can show (a
//   file container's file as the graphic's path, from a real catalogue);
// - the cell offered to the new-container dialog, and what each of its
//   choices adds (grid cells clamped, header and footer, the text grid);
// - containers pasted under format 526 onto their own and another page:
//   the same-page flag, new ids, copy names, the order without append;
// - attribute paste, one row per group, from a text and from a graphic onto
//   containers of the same and of the other kind;
// - blocks that do not hold what they announce are refused whole, the page
//   unchanged and nothing read past their end;
// - a print job from a template file reaches the queue; a missing file,
//   missing settings or an unreadable file give false;
// - the designer's undo stack hears the restored ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerRect.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/printing/VXPrintUITaskManager.h"
#include "src/app/tasks/RKTasksPrint.h"
#include "src/app/tests/tasks/TasksTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/Dialogs.h"
#include "win32/TextConv.h"

namespace {

using PrintPagePtr = CRKTaskPrint::PagePtr;
using PrintContainerPtr = CRKTaskPrint::ContainerPtr;
using PrintContainerList = CRKTaskPrint::ContainerList;

// Turns the program's UTF-16 strings into UTF-8 std::string, so that expectations can be plain
// literals and a failed check prints readable text.
std::string PrintU8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// Supplies the texts the task fetches for names and contents. The tests look for exactly these:
// "text1 (copy)" after a paste, "Head" and "Foot" in the two margin texts, and "Cell 1" to "Cell
// 4", where {n} has been replaced by the cell's number.
std::string PrintTaskStrings() {
  return appevents::String("VXR_TASKMAN_PRINT_ADD_CONTAINER_NAME_COPY", " (copy)") +
         appevents::String("VXR_TASKMAN_PRINT_ADD_CONTAINER_HEADER_TEXT", "Head") +
         appevents::String("VXR_TASKMAN_PRINT_ADD_CONTAINER_FOOTER_TEXT", "Foot") +
         appevents::String("VXR_TASKMAN_PRINT_ADD_CONTAINER_GRID_DEFAULT_TEXT", "Cell {n}");
}

// A millimetre template of a custom 200 x 100 page with two pages in the
// pages section, each holding one container of every kind, and a cover page
// of its own.
struct PrintDoc {
  // Builds the whole document anew, so a test can change it freely. The page size is chosen for
  // readable arithmetic: several expected rectangles below are worked out from 200 x 100.
  PrintDoc() : document(std::make_shared<VXPrintTemplateDocument>()) {
    document->Props.Unit = ePrintUnitMillimetre;
    document->Props.PaperId = 0;
    document->Props.Width = 200.0f;
    document->Props.Height = 100.0f;
    document->Props.DatabaseId = u"{db-print}";
    document->Props.Names = {VXLangString(u"en", u"Sheet")};
    // The page number is turned into a character by adding it to '0', which holds for one digit
    // only; more than nine pages would need another way to form the ids.
    for (int p = 1; p <= 2; ++p) {
      auto page = std::make_shared<VXPrintTemplatePage>(document);
      page->Data.Guid = (u"{page-" + std::u16string(1, char16_t(u'0' + p)) + u"}").c_str();
      page->Data.Name = page->Data.Guid;
      // Some tests reach this same list as Sections[5], so the number and the enumerator have to
      // agree.
      document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
      pages.push_back(page);
      // A picture that fills its frame: what a conversion takes over.
      Add<VXPrintTemplateContainerFile>(page, u"file", p)->ImageData.FitMode =
          VXPrintTemplateContainerImageBase::eFillCenter;
      // The order file, text, rect, graphic, qr gives the indices 0 to 4 on both pages. Tests rely
      // on it when they address Containers[2] as the rectangle or list the expected z-order.
      Add<VXPrintTemplateContainerText>(page, u"text", p);
      Add<VXPrintTemplateContainerRect>(page, u"rect", p);
      Add<VXPrintTemplateContainerGraphic>(page, u"graphic", p)->FileName = u"C:\\art\\logo.png";
      Add<VXPrintTemplateContainerQR>(page, u"qr", p);
    }
    // The only page of its section and without containers. That makes it the page that cannot
    // move, the anchor that belongs to another list, and the place for a container that is alone
    // on its page.
    cover = std::make_shared<VXPrintTemplatePage>(document);
    cover->Data.Guid = u"{cover}";
    cover->Data.Section = VXPrintTemplateDocument::eSectionFrontCover;
    document->Props.Sections[VXPrintTemplateDocument::eSectionFrontCover].Pages.push_back(cover);
  }
  // Makes a container of the given class, puts it on top of the page and returns it with its own
  // type, so the caller can set fields of that kind. For "text" and page 1 the name is "text1" and
  // the id "{text1}".
  template <typename Container>
  std::shared_ptr<Container> Add(const PrintPagePtr& page, const char16_t* kind, int p) {
    // The container is told its page on construction and added to that page's list below. The two
    // must agree, and the undo test checks this for each container afterwards.
    auto container = std::make_shared<Container>(page);
    const std::u16string name = std::u16string(kind) + char16_t(u'0' + p);
    container->Data.Guid = (u"{" + name + u"}").c_str();
    container->Data.Name = name.c_str();
    // The containers of a page share one rectangle, with x at 10 on page 1 and 20 on page 2. The
    // size 30 x 20 is what a target keeps when a size paste does not apply to it.
    container->Data.Rect = SPrintRect{float(10 * p), 5.0f, 30.0f, 20.0f};
    page->Containers.push_back(container);
    return container;
  }
  // Counts from 1 and reads the test's own list, so Page(2) stays the same object after the
  // document's pages were moved or removed. Only 1 and 2 are valid.
  PrintPagePtr Page(int p) const { return pages[static_cast<size_t>(p - 1)]; }
  // The container of that name on the page ("text1").
  PrintContainerPtr Named(const char16_t* name) const {
    // Searches the document as it is now, in the pages section only; the cover is not looked at. A
    // container that was removed, replaced or renamed is therefore no longer found and gives null,
    // which the replace case uses as its check.
    for (const auto& page : document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages)
      for (const auto& container : page->Containers)
        if (container->Data.Name == name) return container;
    return nullptr;
  }

  std::shared_ptr<VXPrintTemplateDocument> document;
  // The two pages in the order they were built, independent of later changes to the document's own
  // list.
  std::vector<PrintPagePtr> pages;
  PrintPagePtr cover;
};

// The document as the print engine's writer stores it, and its binary form.
struct PrintWritten {
  std::string file;
  std::vector<BYTE> binary;
  // The comparison covers both forms, so a value that only one of the two writers stores still
  // shows up as a difference.
  bool operator==(const PrintWritten&) const = default;
};

// Serves as the snapshot for before and after. The same file name is overwritten by each call, so
// the bytes are read into memory before returning and a caller can hold two results side by side.
PrintWritten PrintWriteDoc(const std::shared_ptr<VXPrintTemplateDocument>& document, const testsupport::TestFolder& folder) {
  PrintWritten w;
  const std::u16string path = folder.Win(u"written.rkptx");
  VXPrintTemplateLoader writer(nullptr);
  // The checks are of the non-fatal kind because a fatal gtest assertion cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(writer.StoreTemplate(path.c_str(), document, true, nullptr, nullptr));
  // Opened in binary mode so that line ends are not converted and the bytes compared are the bytes
  // stored.
  std::ifstream in(folder.Posix("written.rkptx"), std::ios::binary);
  w.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  CRKMemFile stream(false, 4096, 4096);
  EXPECT_TRUE(document->Store(stream));
  const BYTE* data = stream.GetBuffer();
  // Without a buffer the binary part stays empty instead of being read from a null pointer.
  if (data) w.binary.assign(data, data + stream.GetFileSize());
  return w;
}

// The containers in their copied form, under their count.
std::vector<BYTE> PrintContainerBlock(const PrintContainerList& containers) {
  // The layout is a four-byte count followed by one record after another. The tests of damaged
  // blocks depend on it: they overwrite the count and work out where the second record begins.
  CRKMemFile stream(false, 4096, 4096);
  stream << static_cast<DWORD>(containers.size());
  for (const auto& container : containers) EXPECT_TRUE(container->StoreCopy(stream));
  const BYTE* data = stream.GetBuffer();
  return data ? std::vector<BYTE>(data, data + stream.GetFileSize()) : std::vector<BYTE>();
}

// Puts any bytes on the clipboard under the print template format, including damaged ones. The
// answer is true only if opening, placing and closing all succeeded.
bool PrintPutOnClipboard(const std::vector<BYTE>& bytes) {
  CRKMemFile stream(false, 4096, 4096);
  // An empty block is not written at all, since the data pointer of an empty vector need not point
  // to anything.
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  VXClipboardManager clipboard;
  if (!clipboard.Open(true)) return false;
  const bool placed = clipboard.SetClipboardData(VXClipboardManager::eFormatPrintTemplates, stream, 1);
  // Close stands first in the expression, so the clipboard is closed even when placing the data
  // failed; the other way round, a failure would skip it.
  return clipboard.Close() && placed;
}

// Lists the names from the bottom of the z-order to the top: the container moved to the top is
// expected last.
std::vector<std::string> PrintNamesOn(const PrintPagePtr& page) {
  std::vector<std::string> names;
  for (const auto& container : page->Containers) names.push_back(PrintU8(container->Data.Name));
  return names;
}

// ---- operations and their undo

TEST(TaskPrint, EachOperationChangesTheDocumentAndUndoGivesItBackWithTheRestoredIds) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  struct Case {
    const char* name;
    // Does the operation and, where the result has a shape of its own, checks it in the same
    // expression. False means either that the task refused or that the result was wrong.
    std::function<bool(CRKTaskPrint&, PrintDoc&)> run;
    // Ids that the task must report after Undo, in the order recorded and joined by semicolons. An
    // empty string means that none are reported, as for changes to the template or to the page
    // lists.
    const char* undonePages;
    const char* undoneContainers;
  };
  const Case cases[] = {
      {"template properties",
       [](CRKTaskPrint& t, PrintDoc& d) {
         // The update forms only record the present state; the change itself is made afterwards by
         // the caller. The order matters: values changed before the call would be recorded as the
         // old state and Undo would not bring the former ones back.
         if (!t.UpdateTemplateProperties()) return false;
         d.document->Props.Orientation = VXPrintTemplateDocument::eOrientationLandscape;
         return true;
       },
       "", ""},
      {"page properties",
       [](CRKTaskPrint& t, PrintDoc& d) {
         if (!t.UpdatePageProperties(d.Page(2))) return false;
         d.Page(2)->Data.Margins.Left = 12.0f;
         return true;
       },
       "{page-2}", ""},
      {"container properties",
       [](CRKTaskPrint& t, PrintDoc& d) {
         // The cast to the text class relies on the fixture, where "text1" was made as a text
         // container. Two fields are changed, one of the text and one of the common data, so Undo
         // has to restore both.
         auto text = std::static_pointer_cast<VXPrintTemplateContainerText>(d.Named(u"text1"));
         if (!t.UpdateContainerProperties(text)) return false;
         text->TextData.Content = u"changed";
         text->Data.Rect.Width = 44.0f;
         return true;
       },
       "", "{text1}"},
      {"container overlay",
       [](CRKTaskPrint& t, PrintDoc& d) {
         auto graphic = d.Named(u"graphic2");
         if (!t.UpdateContainerOverlay(graphic)) return false;
         graphic->Data.Overlay.Type = SPrintOverlay::eOverlay;
         graphic->Data.Overlay.FileName = u"C:\\frames\\gold.png";
         return true;
       },
       "", "{graphic2}"},
      {"add page after an anchor",
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintPagePtr out;
         // With page 1 as anchor and the place after it, the new page must be at index 1, between
         // the two existing pages.
         return t.AddPage(out, nullptr, VXPrintTemplateDocument::eSectionPages, d.Page(1), CRKTaskPrint::ePageAfter) &&
                d.document->Props.Sections[5].Pages[1] == out;
       },
       "", ""},
      {"copy page to the front",
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintPagePtr out;
         // A copy has to be a page of its own: it has another id than its source, the source's
         // five containers, and containers that name the copy as their page. If they still named
         // the source, later operations on them would look on the wrong page.
         return t.CopyPage(out, d.Page(2), VXPrintTemplateDocument::eSectionPages, nullptr, CRKTaskPrint::ePageFront) &&
                d.document->Props.Sections[5].Pages.front() == out && out->Data.Guid != d.Page(2)->Data.Guid &&
                out->Containers.size() == 5 && out->Containers[0]->Page() == out;
       },
       "", ""},
      {"remove page", [](CRKTaskPrint& t, PrintDoc& d) { return t.RemovePage(d.Page(1)); }, "", ""},
      {"move page up",
       [](CRKTaskPrint& t, PrintDoc& d) {
         return t.MovePage(d.Page(2), true) && d.document->Props.Sections[5].Pages[0] == d.Page(2);
       },
       "", ""},
      {"add container",
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintContainerPtr out;
         // The sides are a quarter of the page's, 200 / 4 = 50 and 100 / 4 = 25. The position
         // follows from centring: (200 - 50) / 2 = 75 and (100 - 25) / 2 = 37.5.
         if (!t.AddContainer(out, VXPrintTemplateBase::eObjectContainerRect, d.Page(2))) return false;
         // A quarter of the page, centred.
         return out->Data.Rect == SPrintRect{75.0f, 37.5f, 50.0f, 25.0f} && d.Page(2)->Containers.back() == out;
       },
       "{page-2}", ""},
      {"replace container",
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintContainerPtr out;
         auto old = d.Named(u"rect1");
         // The new container takes over index 2, the place of the rectangle, so the z-order of the
         // others does not shift. The old one is still held by the local pointer but must no
         // longer be found in the document.
         return t.ReplaceContainer(out, VXPrintTemplateBase::eObjectContainerText, old) &&
                d.Page(1)->Containers[2] == out && !d.Named(u"rect1");
       },
       "{page-1}", ""},
      {"convert a file container to a graphic",
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintContainerPtr out;
         auto old = std::static_pointer_cast<VXPrintTemplateContainerFile>(d.Named(u"file1"));
         if (!t.ConvertContainer(out, VXPrintTemplateBase::eObjectContainerGraphic, old)) return false;
         auto graphic = std::static_pointer_cast<VXPrintTemplateContainerGraphic>(out);
         // The old container can still be read after the conversion because the local pointer
         // keeps it alive, which allows its rectangle to be compared with the new one.
         return d.Page(1)->Containers[0] == out && graphic->Data.Rect == old->Data.Rect &&
                graphic->ImageData.FitMode == VXPrintTemplateContainerImageBase::eFillCenter &&
                (graphic->Data.Flags & VXPrintTemplateContainer::eFlagConsumesFile) == 0 &&
                graphic->Data.Name != u"file1";
       },
       "{page-1}", ""},
      {"remove containers of two pages",
       [](CRKTaskPrint& t, PrintDoc& d) {
         // Two containers leave page 1 and one leaves page 2, so 5 becomes 3 and 4. Page 1 is
         // affected twice but is named once in the undone ids.
         return t.RemoveContainer({d.Named(u"text1"), d.Named(u"rect1"), d.Named(u"qr2")}) &&
                d.Page(1)->Containers.size() == 3 && d.Page(2)->Containers.size() == 4;
       },
       "{page-1};{page-2}", ""},
      {"z-order of a list, to the top",
       [](CRKTaskPrint& t, PrintDoc& d) {
         // Both containers are in the list, but just the first is moved: file1 goes to the end and
         // rect1 merely slides from index 2 to 1.
         return t.ChangeZOrder(CRKTaskPrint::eZToTop, {d.Named(u"file1"), d.Named(u"rect1")}) &&
                PrintNamesOn(d.Page(1)) == std::vector<std::string>{"text1", "rect1", "graphic1", "qr1", "file1"};
       },
       "{page-1}", ""},
      {"z-order to an index",
       [](CRKTaskPrint& t, PrintDoc& d) {
         // The size_t argument selects the form that takes an index instead of a mode. The
         // container qr2 goes from index 4 to 0 and the other four each move up by one.
         return t.ChangeZOrder(size_t{0}, d.Named(u"qr2")) &&
                PrintNamesOn(d.Page(2)) == std::vector<std::string>{"qr2", "file2", "text2", "rect2", "graphic2"};
       },
       "{page-2}", ""},
      {"unlink",
       [](CRKTaskPrint& t, PrintDoc& d) {
         auto file = std::static_pointer_cast<VXPrintTemplateContainerFile>(d.Named(u"file1"));
         auto text = d.Named(u"text2");
         auto named = d.Named(u"rect2");
         // The file and the link by id are cleared, while a link by name stays as it was. The
         // container with the named link still appears among the undone ids, since it was part of
         // the request.
         return t.Unlink({file, text, named}) && file->FileId == 0 && text->Data.LinkType == 0 &&
                text->Data.LinkOid == 0 && named->Data.LinkType == VXPrintTemplateContainer::eLinkNamed;
       },
       "", "{file1};{text2};{rect2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder folder;
    PrintDoc doc;
    // This preparation has to come before the snapshot below. Done later, the links would be
    // missing from the reference and the comparison after Undo would fail.
    if (std::string(c.name) == "unlink") {
      // The links exist before the task: they are what it takes away.
      auto file = std::static_pointer_cast<VXPrintTemplateContainerFile>(doc.Named(u"file1"));
      file->FileId = 7;
      doc.Named(u"text2")->Data.LinkType = VXPrintTemplateContainer::eLinkOid;
      doc.Named(u"text2")->Data.LinkOid = 5;
      doc.Named(u"rect2")->Data.LinkType = VXPrintTemplateContainer::eLinkNamed;
      doc.Named(u"rect2")->Data.LinkName = u"text2";
    }
    // Set to 0 just before the task is used, so that the value checked after Undo is the one the
    // task itself had to restore.
    doc.document->Modified = 0;
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    CRKTaskPrint task(false, doc.document);
    ASSERT_TRUE(c.run(task, doc));
    EXPECT_TRUE(task.CanUndo());
    EXPECT_FALSE(task.CanRedo());
    // Guards against an operation that answers true without doing anything: for such a one the
    // comparison after Undo would hold as well and prove nothing.
    EXPECT_NE(PrintWriteDoc(doc.document, folder), before);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    EXPECT_EQ(PrintU8(task.GetUndonePageIds()), c.undonePages);
    EXPECT_EQ(PrintU8(task.GetUndoneContainerIds()), c.undoneContainers);
    EXPECT_EQ(doc.document->Modified, 0);
    // Every container knows the page it is on again.
    std::vector<PrintPagePtr> all;
    doc.document->GetAllPages(all);
    // The written forms are compared above; this looks at the link in memory from a container to
    // its page, which Undo has to set right for pages and containers it puts back.
    for (const auto& page : all)
      for (const auto& container : page->Containers) EXPECT_EQ(container->Page(), page);
  }
}

// A case returns true if the operation succeeded or left something behind, such as a page in the
// output argument, so the loop has one expectation for all rows. The task must not be undoable
// either.
TEST(TaskPrint, PagesAnchorsAndContainersNotFoundAndTheDialogFormsGiveFalse) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  CWnd* parent = &program.Frame();
  struct Case {
    const char* name;
    bool interactive;
    std::function<bool(CRKTaskPrint&, PrintDoc&)> run;
  };
  const Case cases[] = {
      {"first page up", false, [](CRKTaskPrint& t, PrintDoc& d) { return t.MovePage(d.Page(1), true); }},
      {"last page down", false, [](CRKTaskPrint& t, PrintDoc& d) { return t.MovePage(d.Page(2), false); }},
      {"only page of its list", false, [](CRKTaskPrint& t, PrintDoc& d) { return t.MovePage(d.cover, false); }},
      {"anchor of another list", false,
       [](CRKTaskPrint& t, PrintDoc& d) {
         // The output starts as a real page instead of null, which shows that a refused call
         // clears it rather than just leaving it alone.
         PrintPagePtr out = d.Page(1);
         const bool result = t.AddPage(out, nullptr, VXPrintTemplateDocument::eSectionPages, d.cover,
                                       CRKTaskPrint::ePageBefore);
         return result || out != nullptr;
       }},
      {"remove a page of no list", false,
       [](CRKTaskPrint& t, PrintDoc& d) { return t.RemovePage(std::make_shared<VXPrintTemplatePage>(d.document)); }},
      {"a type that is no container to show", false,
       [](CRKTaskPrint& t, PrintDoc& d) {
         PrintContainerPtr out;
         // The image type is the common base of file and graphic containers and cannot be placed
         // on a page itself, so the request is refused and the output stays null.
         return t.AddContainer(out, VXPrintTemplateBase::eObjectContainerImage, d.Page(1)) || out != nullptr;
       }},
      {"replace a container on no page", false,
       [](CRKTaskPrint& t, PrintDoc&) {
         PrintContainerPtr out;
         return t.ReplaceContainer(out, VXPrintTemplateBase::eObjectContainerText,
                                   std::make_shared<VXPrintTemplateContainerRect>(nullptr));
       }},
      {"index form on a page of one container", false,
       [](CRKTaskPrint& t, PrintDoc& d) {
         // The case adds a container to the cover itself, as it needs a page with exactly one.
         // Index 0 is then the only possible place, there is nothing to reorder, and the task must
         // not have recorded a page or a container.
         auto alone = std::make_shared<VXPrintTemplateContainerRect>(d.cover);
         d.cover->Containers.push_back(alone);
         const bool result = t.ChangeZOrder(size_t{0}, alone);
         return result || t.RecordedContainerCount() != 0 || t.RecordedPageCount() != 0;
       }},
      {"index beyond the list", false,
       [](CRKTaskPrint& t, PrintDoc& d) { return t.ChangeZOrder(size_t{5}, d.Named(u"qr1")); }},
      {"new template without the interactive flag", false,
       [parent](CRKTaskPrint& t, PrintDoc&) { return t.NewTemplate(parent); }},
      {"new template dialog", true, [parent](CRKTaskPrint& t, PrintDoc&) { return t.NewTemplate(parent); }},
      {"page-templates dialog", true,
       [parent](CRKTaskPrint& t, PrintDoc&) {
         PrintPagePtr out;
         return t.AddPage(out, parent, VXPrintTemplateDocument::eSectionGroupPage, nullptr, CRKTaskPrint::ePageAppend) ||
                out != nullptr;
       }},
      {"new-container dialog", true,
       [parent](CRKTaskPrint& t, PrintDoc& d) {
         PrintContainerList out;
         return t.AddContainerWithDialog(out, d.Page(1), parent, -1, -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder folder;
    PrintDoc doc;
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    CRKTaskPrint task(c.interactive, doc.document);
    EXPECT_FALSE(c.run(task, doc));
    EXPECT_FALSE(task.CanUndo());
    // This one case changes the document by its own preparation, after the snapshot was taken, so
    // the comparison would fail for a reason unrelated to the task. Its own expression checks that
    // nothing was recorded.
    if (std::string(c.name) != "index form on a page of one container") {
      EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    }
  }
  // Without the dialog, a new page of the cover lists and a page of a task
  // that is not interactive are made as asked.
  PrintDoc doc;
  // The flag decides, not the window: a parent is passed here as well, but a task that is not
  // interactive adds the page directly and marks the document as modified.
  CRKTaskPrint script(false, doc.document);
  PrintPagePtr out;
  ASSERT_TRUE(script.AddPage(out, parent, VXPrintTemplateDocument::eSectionPages, nullptr, CRKTaskPrint::ePageAppend));
  EXPECT_EQ(doc.document->Props.Sections[5].Pages.back(), out);
  EXPECT_EQ(out->Data.Section, VXPrintTemplateDocument::eSectionPages);
  EXPECT_FALSE(out->Data.Guid.IsEmpty());
  EXPECT_EQ(doc.document->Modified, 1);
}

// Goes through the four modes and one number outside them. The list holds a container that is not
// on the page, then rect1, then text1; the expected order shows which one was moved.
TEST(TaskPrint, TheListFormOfTheZOrderMovesOnlyTheFirstContainerFoundOnItsPage) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  struct Case {
    int mode;
    // Names on page 1 after the call, from bottom to top; before it they are file1, text1, rect1,
    // graphic1, qr1.
    std::vector<std::string> order;
  };
  // From index 2, rect1 goes to 3 by changing places with graphic1, to 1 by changing with text1,
  // to 4 at the top or to 0 at the bottom. The mode 4 moves nothing, but the call still answers
  // true, records the page and sets the modified flag.
  const Case cases[] = {
      {CRKTaskPrint::eZForward, {"file1", "text1", "graphic1", "rect1", "qr1"}},
      {CRKTaskPrint::eZBackward, {"file1", "rect1", "text1", "graphic1", "qr1"}},
      {CRKTaskPrint::eZToTop, {"file1", "text1", "graphic1", "qr1", "rect1"}},
      {CRKTaskPrint::eZToBottom, {"rect1", "file1", "text1", "graphic1", "qr1"}},
      {4, {"file1", "text1", "rect1", "graphic1", "qr1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testsupport::TestFolder folder;
    PrintDoc doc;
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    // A container that names the page but is not on it comes first in the list.
    auto stray = std::make_shared<VXPrintTemplateContainerRect>(doc.Page(1));
    CRKTaskPrint task(true, doc.document);
    // The stray container is passed over because its page does not hold it, rect1 is the first one
    // found, and text1 behind it is ignored.
    ASSERT_TRUE(task.ChangeZOrder(c.mode, {stray, doc.Named(u"rect1"), doc.Named(u"text1")}));
    EXPECT_EQ(PrintNamesOn(doc.Page(1)), c.order);
    EXPECT_EQ(task.RecordedPageCount(), 1u);
    EXPECT_EQ(doc.document->Modified, 1);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    EXPECT_EQ(PrintU8(task.GetUndonePageIds()), "{page-1}");
  }
}

// Three conversions run on one document, each with a task of its own, and are taken back together
// at the end, where the document must match the snapshot taken before the first of them.
TEST(TaskPrint, AConvertedContainerTakesOverTheSettingsItsNewKindCanShow) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(1, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  CRKURI location;
  ASSERT_EQ(program.engine->GetFileURI(1, location), 10001u);
  testsupport::TestFolder folder;
  PrintDoc doc;
  auto file = std::static_pointer_cast<VXPrintTemplateContainerFile>(doc.Named(u"file1"));
  // Links the container to the catalogue's file 1, whose path was fetched above. The converted
  // graphic must carry that path, because a graphic container holds a file name and not a file id.
  file->FileId = 1;
  file->Data.Border = SPrintBorder{SPrintBorder::eSolid, u"#123456", 1.5f};
  auto graphic = std::static_pointer_cast<VXPrintTemplateContainerGraphic>(doc.Named(u"graphic2"));
  graphic->ImageData.Scale = 3.0f;
  // Taken after the file id, border and scale were set, so these count as part of the state that
  // the undos must bring back.
  const PrintWritten before = PrintWriteDoc(doc.document, folder);

  // A file container becomes a graphic of the file's path, its picture
  // settings and frame kept, no longer taking a file of the print set.
  CRKTaskPrint toGraphic(true, doc.document);
  PrintContainerPtr out;
  ASSERT_TRUE(toGraphic.ConvertContainer(out, VXPrintTemplateBase::eObjectContainerGraphic, file));
  ASSERT_EQ(out->GetObjectType(), VXPrintTemplateBase::eObjectContainerGraphic);
  // The cast is valid because the assertion before it has ended the test if the type is any other.
  const auto& madeGraphic = static_cast<const VXPrintTemplateContainerGraphic&>(*out);
  EXPECT_EQ(PrintU8(madeGraphic.FileName), plat::ToUtf8(location.WindowsPath()));
  EXPECT_EQ(madeGraphic.ImageData, file->ImageData);
  EXPECT_EQ(madeGraphic.Data.Border, file->Data.Border);
  EXPECT_EQ(madeGraphic.Data.Rect, file->Data.Rect);
  EXPECT_EQ(madeGraphic.Data.Flags & VXPrintTemplateContainer::eFlagConsumesFile, 0u);
  // The new container gets a name of its own instead of taking over the old one, so the two can be
  // told apart.
  EXPECT_NE(madeGraphic.Data.Name, file->Data.Name);
  EXPECT_EQ(doc.Page(1)->Containers.front(), out);

  // A graphic becomes a file container that takes a file, with its settings.
  CRKTaskPrint toFile(true, doc.document);
  // The output variable is used again. The graphic made before stays alive through the page that
  // holds it, so replacing the pointer does not destroy it.
  ASSERT_TRUE(toFile.ConvertContainer(out, VXPrintTemplateBase::eObjectContainerFile, graphic));
  const auto& madeFile = static_cast<const VXPrintTemplateContainerFile&>(*out);
  EXPECT_EQ(madeFile.ImageData.Scale, 3.0f);
  // A graphic has just a path, from which no catalogue file is taken: the new container has no
  // file yet, but it carries the flag that lets it receive one from the print set.
  EXPECT_EQ(madeFile.FileId, 0u);
  EXPECT_NE(madeFile.Data.Flags & VXPrintTemplateContainer::eFlagConsumesFile, 0u);
  // Index 3 was the place of graphic2, so a conversion keeps the position in the z-order as a
  // replacement does.
  EXPECT_EQ(doc.Page(2)->Containers[3], out);

  // A text becomes a rectangle of the same place and frame.
  auto text = doc.Named(u"text2");
  CRKTaskPrint toRect(true, doc.document);
  ASSERT_TRUE(toRect.ConvertContainer(out, VXPrintTemplateBase::eObjectContainerRect, text));
  EXPECT_EQ(out->Data.Rect, text->Data.Rect);
  EXPECT_EQ(out->GetObjectType(), VXPrintTemplateBase::eObjectContainerRect);

  // Undone in the reverse of the order made. Both toFile and toRect recorded page 2, and the
  // record of toRect already holds the file container made by toFile, so undoing toRect last would
  // bring that container back.
  ASSERT_TRUE(toRect.Undo());
  ASSERT_TRUE(toFile.Undo());
  ASSERT_TRUE(toGraphic.Undo());
  EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
}

// A page of its own 3 x 3 grid with grid-placed containers at the cells
// (row, column) given.
void PrintGridPage(PrintDoc& doc, const std::vector<std::pair<DWORD, DWORD>>& cells) {
  // Works on page 1. With an empty list the page has a grid, but its containers stay freely
  // placed, which is a case of its own for the proposal.
  const PrintPagePtr page = doc.Page(1);
  page->Data.Flags |= VXPrintTemplatePage::eFlagOwnGrid;
  page->Data.Grid.Rows = 3;
  page->Data.Grid.Columns = 3;
  // Bounded by both lists: surplus containers stay free, and cells beyond the page's five
  // containers are ignored.
  for (size_t i = 0; i < cells.size() && i < page->Containers.size(); ++i) {
    page->Containers[i]->Data.DisplayType = VXPrintTemplateContainer::eDisplayGridCell;
    // The first number of a pair is the row and the second the column, while the proposal function
    // takes the column first.
    page->Containers[i]->Data.GridRow = cells[i].first;
    page->Containers[i]->Data.GridCol = cells[i].second;
  }
}

// Needs neither the program nor a catalogue, since the proposal is worked out from the page alone
// and the function is called without a task.
TEST(TaskPrint, TheNewContainerCellIsTheCallersOrTheFirstRowWithRoomAfterItsLastUsedColumn) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, DWORD>> cells;
    // Cell passed by the caller, column first; -1 means not given, and both must be given for the
    // cell to be used.
    int column, row;
    bool proposed;
    // Expected cell with the row first, unlike the input above. The values are compared only if a
    // cell is proposed.
    int wantRow, wantColumn;
    bool gridPlaced;
  };
  // With columns 0 and 1 used in row 0, the last used column is 1 and the proposal is column 2. A
  // full row 0 passes on to row 1, where column 0 is used and column 1 follows. If row 0 is full
  // and no other row is used, nothing is proposed, although rows 1 and 2 are empty. A column of 2
  // without a row is ignored, which gives row 0, column 1.
  const Case cases[] = {
      {"no grid-placed container", {}, -1, -1, false, 0, 0, false},
      {"row 0 uses columns 0 and 1", {{0, 0}, {0, 1}}, -1, -1, true, 0, 2, true},
      {"row 0 full, row 1 from column 0", {{0, 0}, {0, 1}, {0, 2}, {1, 0}}, -1, -1, true, 1, 1, true},
      {"every used row full", {{0, 0}, {0, 1}, {0, 2}}, -1, -1, false, 0, 0, true},
      {"the caller's cell on a free page", {}, 1, 2, true, 2, 1, false},
      {"the caller's cell on a grid page", {{2, 2}}, 0, 1, true, 1, 0, true},
      {"one of the two not given", {{0, 0}}, 2, -1, true, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintDoc doc;
    PrintGridPage(doc, c.cells);
    const auto proposal = CRKTaskPrint::ProposeContainerCell(doc.Page(1), c.column, c.row);
    EXPECT_EQ(proposal.Proposed, c.proposed);
    if (c.proposed) {
      EXPECT_EQ(proposal.Row, c.wantRow);
      EXPECT_EQ(proposal.Column, c.wantColumn);
    }
    // Checked also when nothing is proposed: it tells whether the page has grid-placed containers,
    // not whether a cell was found. The caller's cell on a free page is proposed with this flag
    // false.
    EXPECT_EQ(proposal.GridPlaced, c.gridPlaced);
  }
}

// Enters where the dialog would have ended: the choice is passed in directly, so what each choice
// adds can be tested without a window.
TEST(TaskPrint, TheDialogsChoicesAddTheirContainersInTheGridOrFreeAndUndoTakesThemAway) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  using Choice = CRKTaskPrint::SContainerChoice;
  struct Case {
    const char* name;
    // After the kind come row, column, row span and column span, all counted as the grid counts
    // them, from 0 for the cell.
    Choice choice;
    // Asks for the cell to be used. The ready-made layouts are placed freely even where this is
    // true, as the text grid row shows.
    bool gridPlaced;
    // Examines the containers that were added, before Undo takes them away. A fatal assertion in
    // it leaves just this function, and the loop goes on with its own checks.
    std::function<void(const PrintContainerList&)> check;
  };
  const Case cases[] = {
      {"rectangle clamped into the grid", {CRKTaskPrint::eChoiceRect, 7, 1, 4, 5}, true,
       [](const PrintContainerList& out) {
         ASSERT_EQ(out.size(), 1u);
         const auto& d = out[0]->Data;
         EXPECT_EQ(out[0]->GetObjectType(), VXPrintTemplateBase::eObjectContainerRect);
         EXPECT_EQ(d.DisplayType, VXPrintTemplateContainer::eDisplayGridCell);
         // The request is row 7, column 1, spanning 4 rows and 5 columns in a 3 x 3 grid. The row
         // is cut to the last one, 2, where one row is left, so the span becomes 1. From column 1
         // two columns are left, so 5 becomes 2.
         EXPECT_EQ(d.GridRow, 2u);
         EXPECT_EQ(d.GridRowSpan, 1u);
         EXPECT_EQ(d.GridCol, 1u);
         EXPECT_EQ(d.GridColSpan, 2u);
         EXPECT_EQ(d.Fill.Type, SPrintFill::eSolid);
         EXPECT_EQ(PrintU8(d.Fill.Color), "rgba(0,0,255,1.0)");
       }},
      {"QR code in the cell asked", {CRKTaskPrint::eChoiceQR, 1, 0, 1, 1}, true,
       [](const PrintContainerList& out) {
         ASSERT_EQ(out.size(), 1u);
         EXPECT_EQ(out[0]->GetObjectType(), VXPrintTemplateBase::eObjectContainerQR);
         EXPECT_EQ(out[0]->Data.GridRow, 1u);
         EXPECT_EQ(out[0]->Data.GridCol, 0u);
       }},
      {"text placed freely", {CRKTaskPrint::eChoiceText, 2, 2, 1, 1}, false,
       [](const PrintContainerList& out) {
         ASSERT_EQ(out.size(), 1u);
         EXPECT_EQ(out[0]->Data.DisplayType, VXPrintTemplateContainer::eDisplayAbsolute);
         // The cell (2, 2) of the choice is not used because free placement was asked for; the
         // text gets the centred quarter-size rectangle of a plain new container.
         EXPECT_EQ(out[0]->Data.Rect, (SPrintRect{75.0f, 37.5f, 50.0f, 25.0f}));
       }},
      {"header and footer", {CRKTaskPrint::eChoiceHeaderFooter, 0, 0, 1, 1}, false,
       [](const PrintContainerList& out) {
         ASSERT_EQ(out.size(), 2u);
         const auto& head = static_cast<const VXPrintTemplateContainerText&>(*out[0]);
         const auto& foot = static_cast<const VXPrintTemplateContainerText&>(*out[1]);
         // Worked out from the margins 10, 5, 10, 8 set in the loop. The width is 200 - 10 - 10 =
         // 180 and the header begins at the top margin, 5. The footer is 10 high and ends at the
         // bottom margin, so it begins at 100 - 8 - 10 = 82.
         EXPECT_EQ(head.Data.Rect, (SPrintRect{10.0f, 5.0f, 180.0f, 10.0f}));
         EXPECT_EQ(foot.Data.Rect, (SPrintRect{10.0f, 82.0f, 180.0f, 10.0f}));
         EXPECT_EQ(head.TextData.Align, 1028u);
         EXPECT_EQ(foot.TextData.Align, 4100u);
         EXPECT_EQ(PrintU8(head.TextData.Content), "Head");
         EXPECT_EQ(PrintU8(foot.TextData.Content), "Foot");
         EXPECT_EQ(head.Data.DisplayType, VXPrintTemplateContainer::eDisplayAbsolute);
       }},
      {"text grid", {CRKTaskPrint::eChoiceTextGrid, 0, 0, 1, 1}, true,
       [](const PrintContainerList& out) {
         ASSERT_EQ(out.size(), 1u);
         const auto& grid = static_cast<const VXPrintTemplateContainerText&>(*out[0]);
         // The content is layout markup and not plain text, so the flag has to be set for it to be
         // treated as such.
         EXPECT_NE(grid.TextData.Flags & VXPrintTemplateContainerText::eTextContentMarkup, 0u);
         const std::string markup = PrintU8(grid.TextData.Content);
         // Searching backwards from position 0 can match only at the start, so a result of 0 means
         // that the markup begins with this text.
         EXPECT_EQ(markup.rfind("<Grid>\r\n<Grid.ColumnDefinitions>\r\n\t<ColumnDefinition Width='Auto'/>\r\n", 0), 0u);
         EXPECT_NE(markup.find("</Grid.RowDefinitions>\r\n\r\n<Border Grid.Row='0' Grid.Column='0' "), std::string::npos);
         // Four cells come from one text with {n} in it; the numbers run from 1 to 4, and each
         // text has to stand in a block of its own.
         for (const char* cell : {"Cell 1", "Cell 2", "Cell 3", "Cell 4"})
           EXPECT_NE(markup.find(std::string("<TextBlock FontSize='12pt'>") + cell + "</TextBlock>"), std::string::npos);
         EXPECT_EQ(markup.find("{t"), std::string::npos);
         EXPECT_EQ(std::count(markup.begin(), markup.end(), '\n'), 26);
         // The closing tag has 7 characters and the line end 2, which gives the 9 taken from the
         // end; nothing may follow them.
         EXPECT_EQ(markup.substr(markup.size() - 9), "</Grid>\r\n");
         // Placed freely: the choices of ready-made layouts take no cell.
         EXPECT_EQ(grid.Data.DisplayType, VXPrintTemplateContainer::eDisplayAbsolute);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder folder;
    PrintDoc doc;
    PrintGridPage(doc, {});
    // Grid and margins are set before the snapshot, since they belong to the test's preparation
    // and Undo does not remove them.
    doc.Page(1)->Data.Margins = SPrintEdges{10.0f, 5.0f, 10.0f, 8.0f};
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    const size_t count = doc.Page(1)->Containers.size();
    CRKTaskPrint task(true, doc.document);
    PrintContainerList out;
    ASSERT_TRUE(task.AddChosenContainers(out, doc.Page(1), c.choice, c.gridPlaced));
    c.check(out);
    // The output must list exactly what was added: one container for most choices, two for header
    // and footer.
    EXPECT_EQ(doc.Page(1)->Containers.size(), count + out.size());
    EXPECT_EQ(doc.document->Modified, 1);
    ASSERT_TRUE(task.CanUndo());
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
  }
  PrintDoc doc;
  CRKTaskPrint task(true, doc.document);
  PrintContainerList out;
  // The kind 7 is none of the choices, so nothing is added and there is nothing to undo.
  EXPECT_FALSE(task.AddChosenContainers(out, doc.Page(1), {7, 0, 0, 1, 1}, false));
  EXPECT_FALSE(task.CanUndo());
}

// ---- paste

TEST(TaskPrint, PastedContainersGetNewIdsCopyNamesTheSamePageFlagAndTheirOrder) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  PrintDoc doc;
  testsupport::TestFolder folder;
  doc.Named(u"rect1")->Data.Name.Empty();  // copied without a name
  // The rectangle is taken by its index because its name was just emptied, so a search by name
  // would no longer find it.
  const PrintContainerList copied = {doc.Named(u"text1"), doc.Page(1)->Containers[2], doc.Named(u"graphic1")};
  // Placed once and pasted twice: the block stays on the clipboard between the two rounds, and the
  // undo at the end of the first leaves the document ready for the second.
  ASSERT_TRUE(PrintPutOnClipboard(PrintContainerBlock(copied)));

  for (const bool samePage : {true, false}) {
    SCOPED_TRACE(samePage ? "same page, appended" : "other page, not appended");
    const PrintPagePtr target = samePage ? doc.Page(1) : doc.Page(2);
    // The two conditions are tied together, so two rounds cover both pages and both ways of
    // inserting.
    const bool append = samePage;
    const size_t countBefore = target->Containers.size();
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    CRKTaskPrint task(true, doc.document);
    PrintContainerList out;
    // Starts as the opposite of the value expected, so a task that did not set the flag at all
    // would be noticed.
    bool same = !samePage;
    ASSERT_TRUE(task.ClipboardPasteContainer(target, out, same, append));
    EXPECT_EQ(same, samePage);
    ASSERT_EQ(out.size(), 3u);
    ASSERT_EQ(target->Containers.size(), countBefore + 3);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i]->GetObjectType(), copied[i]->GetObjectType());
      // A pasted container must not share its id with the one it was copied from, which is still
      // on page 1; two containers with one id could not be told apart in the undone ids.
      EXPECT_NE(out[i]->Data.Guid, copied[i]->Data.Guid);
      EXPECT_FALSE(out[i]->Data.Guid.IsEmpty());
      EXPECT_EQ(out[i]->Page(), target);
      // Appended on top, else at the bottom, in the order copied either way.
      EXPECT_EQ(target->Containers[append ? countBefore + i : i], out[i]);
    }
    EXPECT_NE(out[0]->Data.Guid, out[1]->Data.Guid);
    EXPECT_EQ(PrintU8(out[0]->Data.Name), "text1 (copy)");
    EXPECT_EQ(PrintU8(out[2]->Data.Name), "graphic1 (copy)");
    // The container copied without a name receives a new one, and the copy text is not attached to
    // it because there was no name to extend. Find gives -1 if the text does not occur.
    EXPECT_FALSE(out[1]->Data.Name.IsEmpty());
    EXPECT_EQ(out[1]->Data.Name.Find(u"(copy)"), -1);
    EXPECT_EQ(doc.document->Modified, 1);
    ASSERT_TRUE(task.CanUndo());
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    EXPECT_EQ(PrintU8(task.GetUndonePageIds()), PrintU8(target->Data.Guid));
  }
}

// One group's values of a container as text; "-" when it has none of them.
using PrintAttrView = std::function<std::string(const VXPrintTemplateContainer&)>;

// Gives the chosen text values of a text container and "-" for any other kind. A target of another
// kind thus reads the same before and after a paste that must not affect it.
std::string PrintTextView(const VXPrintTemplateContainer& c, const std::function<std::string(const VXPrintTemplateContainerText::STextData&)>& f) {
  if (c.GetObjectType() != VXPrintTemplateBase::eObjectContainerText) return "-";
  return f(static_cast<const VXPrintTemplateContainerText&>(c).TextData);
}
// The counterpart for pictures. File and graphic containers both have the image data of their
// common base class, so the cast is valid for these two types and is not reached for others.
std::string PrintImageView(const VXPrintTemplateContainer& c,
                           const std::function<std::string(const VXPrintTemplateContainerImageBase::SImageData&)>& f) {
  const int type = c.GetObjectType();
  if (type != VXPrintTemplateBase::eObjectContainerFile && type != VXPrintTemplateBase::eObjectContainerGraphic) return "-";
  return f(static_cast<const VXPrintTemplateContainerImageBase&>(c).ImageData);
}

// For each group, the expected view of each target is worked out first from the state before the
// paste: the source's view where the group applies, the target's own where it does not. After the
// paste the views are read again and compared as a whole.
TEST(TaskPrint, AttributePasteCopiesEachGroupOnlyOntoContainersOfItsKind) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  using T = CRKTaskPrint;
  struct Group {
    DWORD flag;
    // Selects the container that is copied. Text groups need the text as source and picture groups
    // the graphic; the common groups are spread over both, so frame values are taken from either
    // kind.
    bool fromText;  // else from the graphic
    PrintAttrView view;
  };
  auto f2s = [](float v) { return std::to_string(v); };
  // The views that format numbers hold f2s by reference, so it has to be declared before the table
  // and live as long. A view covers the values of its group, so a paste that misses one of them is
  // noticed.
  const Group groups[] = {
      {T::eAttrSize, true, [&](const VXPrintTemplateContainer& c) { return f2s(c.Data.Rect.Width) + "x" + f2s(c.Data.Rect.Height); }},
      {T::eAttrBorder, true, [](const VXPrintTemplateContainer& c) { return PrintU8(c.Data.Border.Color) + std::to_string(c.Data.Border.Type); }},
      {T::eAttrFill, false, [](const VXPrintTemplateContainer& c) { return PrintU8(c.Data.Fill.Color) + std::to_string(c.Data.Fill.Type); }},
      {T::eAttrOverlay, false, [](const VXPrintTemplateContainer& c) { return PrintU8(c.Data.Overlay.FileName); }},
      {T::eAttrMask, true, [](const VXPrintTemplateContainer& c) { return PrintU8(c.Data.Mask.FileName); }},
      {T::eAttrTextContent, true,
       [](const VXPrintTemplateContainer& c) {
         return PrintTextView(c, [](const auto& t) { return PrintU8(t.Content) + std::to_string(t.Flags); });
       }},
      {T::eAttrTextFont, true,
       [&](const VXPrintTemplateContainer& c) {
         return PrintTextView(c, [&](const auto& t) {
           return PrintU8(t.FontFamily) + f2s(t.FontSize) + std::to_string(t.FontWeight) + std::to_string(t.FontStyle) +
                  std::to_string(t.Angle);
         });
       }},
      {T::eAttrTextAlign, true,
       [](const VXPrintTemplateContainer& c) {
         return PrintTextView(c, [](const auto& t) { return std::to_string(t.Align) + "/" + std::to_string(t.TextAlign); });
       }},
      {T::eAttrTextColor, true,
       [](const VXPrintTemplateContainer& c) { return PrintTextView(c, [](const auto& t) { return PrintU8(t.Color); }); }},
      {T::eAttrImageAlign, false,
       [](const VXPrintTemplateContainer& c) { return PrintImageView(c, [](const auto& i) { return std::to_string(i.Align); }); }},
      {T::eAttrImageOffset, false,
       [&](const VXPrintTemplateContainer& c) {
         return PrintImageView(c, [&](const auto& i) { return f2s(i.OffsetLeft) + "," + f2s(i.OffsetTop); });
       }},
      {T::eAttrImageFit, false,
       [](const VXPrintTemplateContainer& c) { return PrintImageView(c, [](const auto& i) { return std::to_string(i.FitMode); }); }},
      {T::eAttrImageScale, false,
       [&](const VXPrintTemplateContainer& c) { return PrintImageView(c, [&](const auto& i) { return f2s(i.Scale); }); }},
      {T::eAttrImageEffects, false,
       [&](const VXPrintTemplateContainer& c) {
         return PrintImageView(c, [&](const auto& i) {
           return std::to_string(i.Effects.Mask) + f2s(float(i.Effects.SharpenRadius)) + std::to_string(i.Effects.Hue);
         });
       }},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.flag);
    testsupport::TestFolder folder;
    PrintDoc doc;
    // The source: a container of page 1 with every value unlike the targets'.
    auto text = std::static_pointer_cast<VXPrintTemplateContainerText>(doc.Named(u"text1"));
    auto graphic = std::static_pointer_cast<VXPrintTemplateContainerGraphic>(doc.Named(u"graphic1"));
    // Both possible sources get the same frame, fill, overlay and mask values. They are built for
    // each group, whichever of them is then copied.
    for (const PrintContainerPtr& c : PrintContainerList{text, graphic}) {
      c->Data.Rect.Width = 61.0f;
      c->Data.Rect.Height = 17.0f;
      c->Data.Border = SPrintBorder{SPrintBorder::eSolid, u"#ff0000", 2.0f};
      c->Data.Fill.Type = SPrintFill::eSolid;
      c->Data.Fill.Color = u"rgba(1,2,3,1.0)";
      c->Data.Overlay.FileName = u"C:\\o.png";
      c->Data.Mask.FileName = u"C:\\m.png";
    }
    text->TextData.Content = u"{Name}";
    text->TextData.Flags = VXPrintTemplateContainerText::eTextContentMarkup;
    text->TextData.FontFamily = u"Arial";
    text->TextData.FontSize = 20.0f;
    text->TextData.FontWeight = VXPrintTemplateContainerText::eWeightBold;
    text->TextData.FontStyle = VXPrintTemplateContainerText::eStyleItalic;
    text->TextData.Angle = 90;
    text->TextData.Align = VXPrintTemplateContainer::eAlignRight | VXPrintTemplateContainer::eAlignBottom;
    text->TextData.TextAlign = VXPrintTemplateContainerText::eTextCenter;
    text->TextData.Color = u"#00ff00";
    graphic->ImageData.Align = VXPrintTemplateContainer::eAlignLeft | VXPrintTemplateContainer::eAlignTop;
    graphic->ImageData.OffsetLeft = 3.0f;
    graphic->ImageData.OffsetTop = 4.0f;
    graphic->ImageData.FitMode = VXPrintTemplateContainerImageBase::eFillTopLeft;
    graphic->ImageData.Scale = 2.0f;
    graphic->ImageData.Effects.Mask = SPrintImageEffects::eSharpen;
    graphic->ImageData.Effects.SharpenRadius = 2.5;
    graphic->ImageData.Effects.Hue = 30;
    // Both branches are converted to the base pointer, because the conditional operator finds no
    // common type for pointers to two sibling classes.
    const PrintContainerPtr source = g.fromText ? PrintContainerPtr(text) : PrintContainerPtr(graphic);
    ASSERT_TRUE(PrintPutOnClipboard(PrintContainerBlock({source})));
    // Targets of page 2 of every kind; one grid-placed, which takes no size.
    const PrintContainerList targets = {doc.Named(u"text2"), doc.Named(u"file2"), doc.Named(u"graphic2"),
                                   doc.Named(u"rect2"), doc.Named(u"qr2")};
    // Set before the expectations and the snapshot are taken, as it decides whether the size group
    // applies to this target.
    doc.Named(u"qr2")->Data.DisplayType = VXPrintTemplateContainer::eDisplayGridCell;
    std::vector<std::string> expected;
    for (const auto& target : targets) {
      const int s = source->GetObjectType();
      const int t = target->GetObjectType();
      bool applies = true;
      // The group's family is recognised by the range of its flag. This holds as long as the text
      // flags lie together between content and colour and the picture flags come after them; a
      // flag added elsewhere would need its own condition here.
      if (g.flag >= T::eAttrTextContent && g.flag <= T::eAttrTextColor)
        applies = s == t && t == VXPrintTemplateBase::eObjectContainerText;
      if (g.flag >= T::eAttrImageAlign)
        applies = (t == VXPrintTemplateBase::eObjectContainerFile || t == VXPrintTemplateBase::eObjectContainerGraphic) &&
                  (s == VXPrintTemplateBase::eObjectContainerFile || s == VXPrintTemplateBase::eObjectContainerGraphic);
      // The size goes only to targets placed in the same way as the source: the free ones change
      // from 30 x 20 to 61 x 17, while the grid-placed qr2 keeps its size, since its cell
      // determines it.
      if (g.flag == T::eAttrSize) applies = target->Data.DisplayType == source->Data.DisplayType;
      // Evaluated before the paste, while the target still shows its own value; afterwards the old
      // value would be lost.
      expected.push_back(applies ? g.view(*source) : g.view(*target));
    }
    doc.document->Modified = 0;
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    const std::vector<std::string> page2Before = PrintNamesOn(doc.Page(2));
    CRKTaskPrint task(true, doc.document);
    ASSERT_TRUE(task.ClipboardPasteAttr(targets, g.flag));
    std::vector<std::string> got;
    for (const auto& target : targets) got.push_back(g.view(*target));
    EXPECT_EQ(got, expected);
    // The source was never left on a page.
    EXPECT_EQ(PrintNamesOn(doc.Page(2)), page2Before);
    EXPECT_EQ(doc.document->Modified, 1);
    ASSERT_TRUE(task.Undo());
    EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    // All five targets are reported after Undo, including those the group did not apply to.
    EXPECT_EQ(PrintU8(task.GetUndoneContainerIds()), "{text2};{file2};{graphic2};{rect2};{qr2}");
    EXPECT_EQ(doc.document->Modified, 0);
  }
}

// Takes one good block of two records and damages it in one place per case. The container paste
// must refuse every one of them. The attribute paste needs just the first record, so it is
// expected to work where the damage lies behind it.
TEST(TaskPrint, ABlockThatDoesNotHoldWhatItAnnouncesIsRefusedWholeAndThePageStaysAsItWas) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  ASSERT_TRUE(program.framed.program.App().CreateClipboardManagerForTesting());
  PrintDoc source;
  const std::vector<BYTE> good = PrintContainerBlock({source.Named(u"text1"), source.Named(u"rect1")});
  // Length of the first record alone: a block of one container without the four bytes of its
  // count. It is measured rather than written as a number, so it stays right if a record's
  // contents change.
  const size_t firstRecord = PrintContainerBlock({source.Named(u"text1")}).size() - 4;
  // Replaces the count in the first four bytes, lowest byte first: 3 becomes 03 00 00 00. The
  // records behind it stay as they were, so the count no longer fits them.
  auto withCount = [&](uint32_t count) {
    std::vector<BYTE> b = good;
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<BYTE>(count >> (8 * i));
    return b;
  };
  auto withSecondType = [&](uint32_t type) {
    std::vector<BYTE> b = good;
    const size_t at = 4 + firstRecord + 2;  // after the count, the first record and the second's version word
    // Written in the same byte order as the count. Only the type changes, so the record keeps its
    // length and the refusal is due to the type alone.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(type >> (8 * i));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> block;
    bool attrRefused;  // the attribute paste reads only the first record
  };
  // With a count of 3 the two records are whole and the third is missing. Cutting 9 bytes damages
  // the second record and leaves the first readable, while the block that ends 3 bytes short of
  // the first record's end gives neither paste anything to use. A block of 3 bytes is shorter than
  // the count itself.
  const Case cases[] = {
      {"count larger than the block", withCount(3), false},
      {"count beyond any block", withCount(0xFFFFFFFFu), true},
      {"count of 0", withCount(0), true},
      {"second record cut short", std::vector<BYTE>(good.begin(), good.end() - 9), false},
      {"first record cut short", std::vector<BYTE>(good.begin(), good.begin() + 4 + static_cast<long>(firstRecord) - 3), true},
      {"type of the plain container", withSecondType(VXPrintTemplateBase::eObjectContainer), false},
      {"type of the image base", withSecondType(VXPrintTemplateBase::eObjectContainerImage), false},
      {"type outside every kind", withSecondType(4711), false},
      {"no count at all", std::vector<BYTE>(good.begin(), good.begin() + 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder folder;
    PrintDoc doc;
    ASSERT_TRUE(PrintPutOnClipboard(c.block));
    const PrintWritten before = PrintWriteDoc(doc.document, folder);
    const std::vector<std::string> names = PrintNamesOn(doc.Page(2));
    // Both ways of inserting are tried, because the page must stay unchanged wherever the new
    // containers would have gone; the first record may be good and must still not be left on it.
    for (const bool append : {true, false}) {
      CRKTaskPrint task(true, doc.document);
      PrintContainerList out;
      bool same = false;
      EXPECT_FALSE(task.ClipboardPasteContainer(doc.Page(2), out, same, append));
      EXPECT_TRUE(out.empty());
      EXPECT_FALSE(task.CanUndo());
      EXPECT_EQ(PrintNamesOn(doc.Page(2)), names);
    }
    CRKTaskPrint attr(true, doc.document);
    // All bits are set, so each group is asked for. The target is a text like the first record,
    // and the paste succeeds where that record can be read.
    EXPECT_EQ(attr.ClipboardPasteAttr({doc.Named(u"text2")}, 0xFFFFFFFFu), !c.attrRefused);
    if (c.attrRefused) {
      // Compared only for the refused cases; in the others the attribute paste has rightly changed
      // text2.
      EXPECT_EQ(PrintWriteDoc(doc.document, folder), before);
    }
    EXPECT_EQ(PrintNamesOn(doc.Page(2)), names);
    // The container pastes above were refused and must not have set the flag, so a 1 can come only
    // from the attribute paste that went through.
    EXPECT_EQ(doc.document->Modified, c.attrRefused ? 0 : 1);
  }
  // The good block pastes both.
  PrintDoc doc;
  // The undamaged block goes through with both records, which shows that the refusals above were
  // due to the damage and not to the clipboard or the block's form.
  ASSERT_TRUE(PrintPutOnClipboard(good));
  CRKTaskPrint task(true, doc.document);
  PrintContainerList out;
  bool same = false;
  EXPECT_TRUE(task.ClipboardPasteContainer(doc.Page(2), out, same, true));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_FALSE(same);
}

// ---- print jobs

TEST(TaskPrint, APrintJobReachesTheQueueOnlyFromAReadableTemplateWithSettings) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"queue.txt"), 10));
  VXPrintQueue queue(&log);
  // Set to the page count plus one by the chooser, so 0 can only mean that the chooser was not
  // called, even for a job that reports no pages.
  UINT asked = 0;
  // Takes the place of asking the user for a target: it sends the output to image files in the
  // test's folder and answers IDOK. It holds the log, the folder and the counter by reference, so
  // these must live as long as the queue may call it.
  queue.SetTargetChooser([&](CWnd*, UINT pages, std::unique_ptr<VXPERenderContext>& target) {
    asked = pages + 1;
    target = std::make_unique<VXPERenderContext>(&log);
    target->Target = VXPERenderContext::eTargetImageFiles;
    target->OutputFolder = folder.Win(u"out\\").c_str();
    target->FileName = u"job";
    return IDOK;
  });
  // The application borrows the queue and does not own it. It is taken back at the end, before the
  // local queue goes out of scope, so that no pointer to it is left.
  program.framed.program.App().LendPrintQueueForTesting(&queue);
  PrintDoc doc;
  const std::u16string good = folder.Win(u"sheet.rkptx");
  VXPrintTemplateLoader writer(nullptr);
  ASSERT_TRUE(writer.StoreTemplate(good.c_str(), doc.document, true, nullptr, nullptr));
  {
    // The block ends the stream's life, so the unfinished markup is written and the file closed
    // before a task tries to read it.
    std::ofstream bad(folder.Posix("bad.rkptx"), std::ios::binary);
    bad << "<printtemplate><not closed";
  }
  VXPrintEngine::SFileSource files;
  files.Ids = {1, 2};
  struct Case {
    const char* name;
    std::u16string path;
    const VXPrintEngine::SFileSource* settings;
  };
  const Case refused[] = {
      {"missing file", folder.Win(u"none.rkptx"), &files},
      {"no settings", good, nullptr},
      {"unreadable file", folder.Win(u"bad.rkptx"), &files},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    CRKTaskPrint task(true, doc.document);
    EXPECT_FALSE(task.AddPrintJob(c.path.c_str(), c.settings));
    EXPECT_FALSE(task.CanUndo());
    // The kind is set although the job was refused, so a failed task can still be told apart from
    // those of other kinds.
    EXPECT_EQ(task.Kind(), CRKTaskPrint::eKindPrintJob);
  }
  // The refusals happen before the target is chosen: for a template that cannot be printed, the
  // user would not be asked at all.
  EXPECT_EQ(asked, 0u);
  EXPECT_EQ(queue.GetPendingJobCount(), 0u);
  CRKTaskPrint task(true, doc.document);
  EXPECT_TRUE(task.AddPrintJob(good.c_str(), &files));
  // A job that was accepted cannot be taken back through the undo stack, so even the successful
  // task is not undoable.
  EXPECT_FALSE(task.CanUndo());
  EXPECT_NE(asked, 0u);
  EXPECT_EQ(queue.GetPendingJobCount(), 1u);
  // Taken back before the queue is stopped, so the application can no longer reach a queue that
  // has ended its work.
  program.framed.program.App().LendPrintQueueForTesting(nullptr);
  queue.Stop();
}

// ---- the designer's undo stack

TEST(TaskPrint, TheDesignersStackKeepsTenUndoableTasksAndTellsTheRestoredIds) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, PrintTaskStrings());
  ASSERT_TRUE(program.ready);
  PrintDoc doc;
  CPUITaskManager stack(nullptr);
  std::vector<std::string> heard;
  // Writes down one entry for an undone task, with page ids before the bar and container ids after
  // it. The order of the entries shows the order in which the tasks were undone.
  stack.SetUndoneListener([&](const SPrintUndone& undone) { heard.push_back(PrintU8(undone.PageIds) + "|" + PrintU8(undone.ContainerIds)); });
  // With nothing on the stack Undo answers false, and the listener is not told: the list compared
  // at the end has no entry for it.
  EXPECT_FALSE(stack.Undo());
  // Two more than the stack keeps, so the two oldest have to go. The tasks change nothing
  // themselves; recording the container's state is enough to make them undoable.
  for (int i = 0; i < 12; ++i) {
    auto* task = new CRKTaskPrint(true, doc.document);
    ASSERT_TRUE(task->UpdateContainerProperties(doc.Named(u"text1")));
    // The stack takes the task over, and it may drop it at once, so the pointer is not used after
    // this call.
    stack.Add(task);
  }
  // Not undoable: dropped at once.
  auto* failed = new CRKTaskPrint(true, doc.document);
  EXPECT_FALSE(failed->MovePage(doc.Page(1), true));
  stack.Add(failed);
  EXPECT_EQ(stack.UndoQueueLength(), 10u);
  auto* page = new CRKTaskPrint(true, doc.document);
  ASSERT_TRUE(page->RemoveContainer({doc.Named(u"qr1"), doc.Named(u"qr2")}));
  stack.Add(page);
  // The stack was full, so adding the removal pushes out the oldest entry and the length stays at
  // 10.
  EXPECT_EQ(stack.UndoQueueLength(), 10u);
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Undo());
  // The newest task is undone first. The removal reports the two pages it took containers from and
  // no containers; the one below it is an update of text1 and reports that container alone.
  EXPECT_EQ(heard, (std::vector<std::string>{"{page-1};{page-2}|", "|{text1}"}));
  EXPECT_TRUE(doc.Named(u"qr2") != nullptr);
  // The two undone tasks are not kept for a redo: the call answers false and the redo queue is
  // empty.
  EXPECT_FALSE(stack.Redo());
  EXPECT_EQ(stack.RedoQueueLength(), 0u);
}

}  // namespace
