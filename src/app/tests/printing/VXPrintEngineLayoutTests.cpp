// The print engine's layout over a catalogue the test writes (40 files in a
// root folder and its three sub-folders, spread in turn):
// - one table of layouts, each page compared as (section, position, printed
//   number, group index, files): groups sharing pages under the default
//   flow, the odd flow's filler pages, a static document with every page
//   hidden, every template page once, a folder with its sub-folders, three
//   files on pages of two file containers, a back cover;
// - every file of a consuming layout lands once on the pages and in the
//   used-file set, and ids the catalogue does not hold are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintEngineGroup.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using LayoutDoc = VXPrintTemplateDocument;

// A template built section by section: pages with a number of consuming
// file containers and a hidden expression.
struct LayoutTemplate {
  std::shared_ptr<LayoutDoc> doc = std::make_shared<LayoutDoc>();
  // One counter serves pages and containers, so no page name or container GUID repeats within a
  // template. A first page of four containers is "page 1" with "c2" to "c5", and the next page is
  // "page 6". Container names restart at "Picture 1" on each page.
  int guid = 0;
  explicit LayoutTemplate(int type) { doc->Props.DocumentType = type; }
  // Calls chain because the builder itself is returned. A lambda that returns the chain by value
  // copies the shared pointer, so the finished document outlives the temporary builder.
  LayoutTemplate& Page(int section, int fileContainers, const char16_t* hidden = u"", DWORD flags = 0) {
    auto page = std::make_shared<VXPrintTemplatePage>(doc);
    page->Data.Section = section;
    page->Data.Hidden = hidden;
    page->Data.Flags = flags;
    page->Data.Name = plat::FromUtf8("page " + std::to_string(++guid)).c_str();
    for (int i = 0; i < fileContainers; ++i) {
      auto c = std::make_shared<VXPrintTemplateContainerFile>(page);
      c->Data.Guid = plat::FromUtf8("c" + std::to_string(++guid)).c_str();
      c->Data.Name = plat::FromUtf8("Picture " + std::to_string(i + 1)).c_str();
      // The expected rows rest on one file per container with this flag: ten files on a page of
      // four give pages of 4, 4 and 2.
      c->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
      // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
      // returning void.
      EXPECT_TRUE(page->AddContainer(c, true));
    }
    // The order of the Page calls is the order of the pages within their section.
    doc->Props.Sections[section].Pages.push_back(page);
    return *this;
  }
  LayoutTemplate& Flow(int section, int flow) {
    doc->Props.Sections[section].Flow = flow;
    return *this;
  }
};

struct PageRow {
  UINT section, position, printed, group;
  std::vector<UINT> files;
  // Compares every field, and the files in order, so a right set of files in the wrong sequence
  // still fails.
  bool operator==(const PageRow&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints rows such as {2,1,1,1,[5 9 ]}
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PageRow& r) {
  os << "{" << r.section << "," << r.position << "," << r.printed << "," << r.group << ",[";
  for (UINT f : r.files) os << f << " ";
  return os << "]}";
}

// Ids first, first + step, ... (count of them).
std::vector<UINT> Every(UINT first, UINT step, UINT count) {
  // Every(34, 4, 2) gives 34 and 38, the last two of the ten files in folder 2.
  std::vector<UINT> ids;
  for (UINT i = 0; i < count; ++i) ids.push_back(first + i * step);
  return ids;
}

class PrintLayoutTest : public ::testing::Test {
 public:
  // The 40 files are dealt to the four folders in turn: folder 1 holds 1, 5, 9 and so on, folder 2
  // holds 2, 6, 10, up to ten files each. The expected ids below depend on this spread.
  void SetUp() override {
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Prints", 40, 4);
    ASSERT_NE(engine_, nullptr);
    // The print engines in these tests are built with a log and no catalogue, so they reach this
    // one through the application.
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    // Taken back before the catalogue engine is destroyed, so the application is not left with a
    // dangling pointer.
    app_.LendEngineForTesting(nullptr);
    engine_.reset();
  }

  static std::vector<PageRow> Rows(const VXPrintEngine& engine) {
    std::vector<PageRow> rows;
    for (const auto& p : engine.GetPages())
      rows.push_back({p->SectionType, p->Position, p->PrintedNumber, p->GroupIndex, p->Files});
    return rows;
  }

  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  // Declared last and so destroyed first, ahead of the log and file system it was opened with,
  // even if TearDown did not reset it.
  std::unique_ptr<CRKEngine5> engine_;
};

// For folders, mode 0 takes the listed folders alone and mode 1 their sub-folders as well.
VXPrintEngine::SFileSource Source(UINT type, std::vector<UINT> ids, UINT mode = 0) {
  VXPrintEngine::SFileSource source;
  source.SourceType = type;
  source.Ids = std::move(ids);
  source.Mode = mode;
  return source;
}

TEST_F(PrintLayoutTest, TableOfLayouts) {
  constexpr UINT kFolders = VXPrintEngine::eSourceFolders;
  constexpr UINT kFiles = VXPrintEngine::eSourceFiles;
  // Joins the files of a page shared by two groups: 34 and 38 from folder 2, then 3 and 7 from
  // folder 3.
  const auto cat = [](std::vector<UINT> a, const std::vector<UINT>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::function<LayoutTemplate()> build;
    VXPrintEngine::SFileSource source;
    bool allPages;
    std::vector<PageRow> expected;
    // An empty list means the groups are not compared, not that none are expected.
    std::vector<std::string> groups;  // "level name", when checked
  };
  // In the first case the ids are given as 3, 2 but the groups come out as F2, F3. Their 20 files
  // fill five pages of four without a break, and all five rows keep group index 1, even the last
  // two, which hold only files of F3.
  const std::vector<Case> cases = {
      {"default flow shares pages across groups",
       [] { return LayoutTemplate(LayoutDoc::eDocumentDynamic).Page(LayoutDoc::eSectionGroupPage, 4); },
       Source(kFolders, {3, 2}),
       false,
       {{2, 1, 1, 1, Every(2, 4, 4)},
        {2, 2, 2, 1, Every(18, 4, 4)},
        {2, 3, 3, 1, cat(Every(34, 4, 2), Every(3, 4, 2))},
        {2, 4, 4, 1, Every(11, 4, 4)},
        {2, 5, 5, 1, Every(27, 4, 4)}},
       {"0 F2", "0 F3"}},
      {"odd flow inserts a filler before an odd start",
       [] {
         // F2 needs three pages, so F3 would start on page 4. An empty page takes that place and
         // F3 starts on 5. F3 ends on 7 and is followed by a filler too; each filler carries the
         // index of the group before it.
         return LayoutTemplate(LayoutDoc::eDocumentDynamic)
             .Page(LayoutDoc::eSectionGroupPage, 4)
             .Flow(LayoutDoc::eSectionGroupPage, LayoutDoc::eFlowOdd);
       },
       Source(kFolders, {2, 3}),
       false,
       {{2, 1, 1, 1, Every(2, 4, 4)},
        {2, 2, 2, 1, Every(18, 4, 4)},
        {2, 3, 3, 1, Every(34, 4, 2)},
        {2, 4, 4, 1, {}},
        {2, 5, 5, 2, Every(3, 4, 4)},
        {2, 6, 6, 2, Every(19, 4, 4)},
        {2, 7, 7, 2, Every(35, 4, 2)},
        {2, 8, 8, 2, {}}},
       {}},
      {"a static document with every page hidden",
       [] {
         // A hidden page takes no position. With the first one gone, the second is tested as page
         // 1, which is odd, and is hidden as well; had the first counted, the second would be page
         // 2 and stay.
         return LayoutTemplate(LayoutDoc::eDocumentStatic)
             .Page(LayoutDoc::eSectionPages, 1, u"true")
             .Page(LayoutDoc::eSectionPages, 0, u"{Print.Page.Odd}");
       },
       Source(kFiles, {1, 2}),
       false,
       {},
       {}},
      {"every template page once",
       [] {
         // With all pages asked for, the two pages hidden by "true" appear too and no file is
         // placed, although three are given.
         return LayoutTemplate(LayoutDoc::eDocumentDynamic)
             .Page(LayoutDoc::eSectionFrontCover, 0)
             .Page(LayoutDoc::eSectionGroupHeader, 0, u"true")
             .Page(LayoutDoc::eSectionGroupPage, 2)
             .Page(LayoutDoc::eSectionGroupPage, 1, u"true")
             .Page(LayoutDoc::eSectionGroupFooter, 0)
             .Page(LayoutDoc::eSectionBackCover, 0);
       },
       Source(kFiles, {1, 2, 3}),
       true,
       {{0, 1, 1, 0, {}}, {1, 2, 2, 1, {}}, {2, 3, 3, 1, {}}, {2, 4, 4, 1, {}}, {3, 5, 5, 1, {}}, {4, 6, 0, 0, {}}},
       {"0 "}},
      {"a folder before its sub-folders in folder order",
       [] { return LayoutTemplate(LayoutDoc::eDocumentDynamic).Page(LayoutDoc::eSectionGroupHeader, 0); },
       Source(kFolders, {1}, 1),
       false,
       {{1, 1, 1, 1, {}}, {1, 2, 2, 2, {}}, {1, 3, 3, 3, {}}, {1, 4, 4, 4, {}}},
       {"0 Fixture", "1 F2", "1 F3", "1 F4"}},
      {"three files on pages of two file containers",
       [] { return LayoutTemplate(LayoutDoc::eDocumentDynamic).Page(LayoutDoc::eSectionGroupPage, 2); },
       Source(kFiles, {5, 9, 13}),
       false,
       {{2, 1, 1, 1, {5, 9}}, {2, 2, 2, 1, {13}}},
       {"0 "}},
      // The footer's expression reads its own page, not the page before it.
      {"a footer hidden on an odd page of its own",
       [] {
         // Five files fill pages 1 and 2, so the footer would be page 3 and is hidden. Tested
         // against page 2 it would wrongly stay.
         return LayoutTemplate(LayoutDoc::eDocumentDynamic)
             .Page(LayoutDoc::eSectionGroupPage, 4)
             .Page(LayoutDoc::eSectionGroupFooter, 0, u"{Print.Page.Odd}");
       },
       Source(kFiles, {1, 2, 3, 4, 5}),
       false,
       {{2, 1, 1, 1, {1, 2, 3, 4}}, {2, 2, 2, 1, {5}}},
       {}},
      {"a footer shown on an even page of its own",
       [] {
         // Four files fill page 1 alone, so the footer is page 2, even, and stays.
         return LayoutTemplate(LayoutDoc::eDocumentDynamic)
             .Page(LayoutDoc::eSectionGroupPage, 4)
             .Page(LayoutDoc::eSectionGroupFooter, 0, u"{Print.Page.Odd}");
       },
       Source(kFiles, {1, 2, 3, 4}),
       false,
       {{2, 1, 1, 1, {1, 2, 3, 4}}, {3, 2, 2, 1, {}}},
       {}},
      {"a back cover prints number 0",
       [] {
         // The cover keeps its position, 2, but has printed number 0 and group index 0, as it
         // belongs to no group.
         return LayoutTemplate(LayoutDoc::eDocumentDynamic)
             .Page(LayoutDoc::eSectionGroupPage, 4)
             .Page(LayoutDoc::eSectionBackCover, 0);
       },
       Source(kFiles, {1, 2}),
       false,
       {{2, 1, 1, 1, {1, 2}}, {4, 2, 0, 0, {}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXPrintEngine engine(&log_, nullptr);
    engine.LoadTemplate(c.build().doc);
    // Success does not mean there are pages: the hidden static document passes here with an empty
    // layout. A failure ends the whole test, so later cases do not run.
    ASSERT_TRUE(engine.CreateLayout(c.source, c.allPages));
    EXPECT_EQ(Rows(engine), c.expected);
    if (!c.groups.empty()) {
      std::vector<std::string> groups;
      // Files picked by id form one group without a name, which reads "0 " with the trailing
      // space.
      for (const auto& g : engine.GetGroups())
        groups.push_back(std::to_string(g->Level) + " " + plat::ToUtf8(g->Name.GetString()));
      EXPECT_EQ(groups, c.groups);
    }
  }
}

TEST_F(PrintLayoutTest, TheLastContainerOfAShortPageGetsNoFile) {
  VXPrintEngine engine(&log_, nullptr);
  engine.LoadTemplate(LayoutTemplate(LayoutDoc::eDocumentDynamic).Page(LayoutDoc::eSectionGroupPage, 2).doc);
  ASSERT_TRUE(engine.CreateLayout(Source(VXPrintEngine::eSourceFiles, {5, 9, 13}), false));
  ASSERT_EQ(engine.GetPages().size(), 2u);
  VXPrintPage& last = *engine.GetPages().back();
  const auto& containers = last.TemplatePage->Containers;
  // Three files on two containers a page leave 13 alone on the last page. The cursor is put back
  // to the start so that the calls below begin at that file.
  last.ResetFileCursor();
  EXPECT_EQ(last.GetNextFile(containers[0].get(), true), 13u) << "a peek leaves the cursor";
  EXPECT_EQ(last.GetNextFile(containers[0].get(), false), 13u);
  // The page's only file has been taken, so the second container gets 0, which stands for no file.
  EXPECT_EQ(last.GetNextFile(containers[1].get(), false), 0u);
}

TEST_F(PrintLayoutTest, EveryFileOnceAndStaleIdsLeftOut) {
  VXPrintEngine engine(&log_, nullptr);
  engine.LoadTemplate(LayoutTemplate(LayoutDoc::eDocumentDynamic)
                          .Page(LayoutDoc::eSectionGroupHeader, 0)
                          .Page(LayoutDoc::eSectionGroupPage, 4)
                          .Page(LayoutDoc::eSectionGroupPage, 3)
                          .Page(LayoutDoc::eSectionGroupFooter, 1)
                          .doc);
  ASSERT_TRUE(engine.CreateLayout(Source(VXPrintEngine::eSourceFolders, {1}, 1), false));
  std::vector<UINT> placed;
  for (const auto& page : engine.GetPages()) placed.insert(placed.end(), page->Files.begin(), page->Files.end());
  // Pages follow the folders, so the ids do not arrive in ascending order. Sorting keeps
  // duplicates, and a file placed twice would therefore break the comparison, which the used-file
  // set alone could not show.
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, Every(1, 1, 40));
  std::vector<UINT> used;
  engine.GetUsedFiles().Convert(used);
  EXPECT_EQ(used, Every(1, 1, 40));

  // Ids gone from the catalogue since the selection (and no id at all) stay off the pages.
  ASSERT_TRUE(engine.CreateLayout(Source(VXPrintEngine::eSourceFiles, {7, 0, 41, 8, 4000}), false));
  // The same engine is laid out again, and the count shows that the earlier pages are gone. Only 7
  // and 8 are in the catalogue, whose ids end at 40, so one group page is enough.
  ASSERT_EQ(engine.GetPages().size(), 3u) << "header, group page, footer";
  EXPECT_EQ(engine.GetPages()[1]->Files, (std::vector<UINT>{7, 8}));
  used.clear();
  engine.GetUsedFiles().Convert(used);
  EXPECT_EQ(used, (std::vector<UINT>{7, 8}));
}

TEST_F(PrintLayoutTest, NoGroupGivesNoLayout) {
  VXPrintEngine engine(&log_, nullptr);
  engine.LoadTemplate(LayoutTemplate(LayoutDoc::eDocumentDynamic).Page(LayoutDoc::eSectionGroupPage, 1).doc);
  // Folder 999 is not in the catalogue. The second source has valid file ids, so only its type,
  // which is neither folders nor files, can make it fail.
  for (const auto& source : {Source(VXPrintEngine::eSourceFolders, {999}), Source(77, {1, 2})}) {
    EXPECT_FALSE(engine.CreateLayout(source, false));
    EXPECT_TRUE(engine.GetPages().empty());
  }
}

}  // namespace
