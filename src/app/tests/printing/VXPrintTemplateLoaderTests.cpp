// The template file written and read back, over a real catalogue:
// - a static and a dynamic document with every container class, fill,
//   overlay, mask, border, image effect, the QR alignment and texts with
//   "]]>", line breaks and non-ASCII characters: store, load and store again
//   give the committed file's bytes twice, and the loaded document equals
//   the first field by field;
// - the core information alone, without the pages;
// - the progress a store reports, for four pages and for none, and a store
//   that cannot write;
// - a chain of `extends` that returns to itself, or runs too deep, ends the
//   load at once with its message; container templates do not chain;
// - a static template of another database: its file containers are found
//   again by path and medium in the open catalogue (never on the disk, which
//   does not hold the fixture's folder), or keep their id with a warning.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/printing/PrintTemplateFileTestSupport.h"
#include "testsupport/Watchdog.h"

namespace {

using namespace printfiletest;

// The same identifier is spelled out again as narrow text in the last test, once as a case's
// database and once in the expected <database-id> element. All of them have to change together, or
// the case for the open database turns into one for a foreign database.
constexpr const char16_t* kLoaderTestsDatabase = u"{5A1E0000-0000-4000-8000-000000000001}";

// A catalogue of IMG_1.jpg .. IMG_3.jpg in C:\Fixture\ (medium serial 1234)
// lent to the application, under a fixed identity.
struct LoaderCatalogue {
  explicit LoaderCatalogue(const testsupport::TestFolder& folder)
      : engine(apptest::OpenFixtureCatalogue(&log, &files, folder, u"print", 3)) {
    // A constructor cannot return a failure, so a catalogue that did not open leaves engine null
    // and lends nothing. Each test therefore asserts that engine is not null before it goes on.
    if (!engine) return;
    // The identifier ends up in stored files, so it has to be the same on every run for a
    // comparison with committed bytes to hold.
    engine->SetUniqueIDStringForTesting(kLoaderTestsDatabase);
    app.LendEngineForTesting(engine.get());
  }
  // The application gets its pointer taken back before the engine closes, so it never holds a
  // closed or destroyed engine. The null check covers a catalogue that failed to open.
  ~LoaderCatalogue() {
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  // The order of these members matters. The constructor passes the addresses of log and files to
  // the engine's opening, so both must be built before engine. Destruction runs in reverse, so the
  // engine goes while the log, the file system and the application still exist.
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  std::unique_ptr<CRKEngine5> engine;
};

std::string LoaderFixture(const std::string& name) {
  return testsupport::FileBytes(testsupport::OwnProgramFolder() + "/testdata/printing/" + name);
}

}  // namespace

TEST(VXPrintTemplateLoader, DocumentsRoundTripToTheCommittedBytesAndTheSameFields) {
  testsupport::TestFolder folder;
  LoaderCatalogue catalogue(folder);
  ASSERT_NE(catalogue.engine, nullptr);
  const struct {
    const char* fixture;
    std::function<std::shared_ptr<Doc>()> make;
  } cases[] = {{"static.rkptx", MakeStaticDocument}, {"dynamic.rkptx", MakeDynamicDocument}};
  for (const auto& c : cases) {
    StepLog log(folder, c.fixture);
    VXPrintTemplateLoader loader(&log.log);
    const auto first = c.make();
    // Two separate names keep the first output intact while the loaded document is stored, so that
    // both can be compared afterwards.
    const std::u16string stored = folder.Win(u"first.rkptx"), again = folder.Win(u"again.rkptx");
    ASSERT_TRUE(loader.StoreTemplate(stored.c_str(), first, true, nullptr, nullptr)) << c.fixture;
    auto loaded = std::make_shared<Doc>();
    ASSERT_TRUE(loader.LoadTemplate(stored.c_str(), loaded)) << c.fixture << log.Text();
    // A load gives every document the open database's identifier.
    first->Props.DatabaseId = kLoaderTestsDatabase;
    ExpectSameDocument(*first, *loaded, c.fixture);
    EXPECT_TRUE(loader.IsSameDatabase()) << c.fixture;
    ASSERT_TRUE(loader.StoreTemplate(again.c_str(), loaded, true, nullptr, nullptr)) << c.fixture;
    const std::string bytes = folder.Read("first.rkptx");
    // This comparison catches a setting that the load drops or the second store writes
    // differently. It cannot see a change of format that affects both stores alike; the comparison
    // with the committed file does that.
    EXPECT_EQ(bytes, folder.Read("again.rkptx")) << c.fixture;
    EXPECT_EQ(bytes, LoaderFixture(c.fixture)) << c.fixture << " as written now:\n" << bytes;
    EXPECT_EQ(testsupport::LogLinesWith(log.Text(), "", true), 0u) << c.fixture;
  }
}

TEST(VXPrintTemplateLoader, TheCoreInformationIsReadWithoutThePages) {
  testsupport::TestFolder folder;
  LoaderCatalogue catalogue(folder);
  ASSERT_NE(catalogue.engine, nullptr);
  VXPrintTemplateLoader loader(nullptr);
  ASSERT_TRUE(loader.StoreTemplate(folder.Win(u"core.rkptx").c_str(), MakeStaticDocument(), false, nullptr, nullptr));
  auto core = std::make_shared<Doc>();
  ASSERT_TRUE(loader.LoadTemplateCoreInfo(folder.Win(u"core.rkptx").c_str(), core));
  // The document that was stored was a temporary, so the expected values come from a second one
  // built by the same function.
  const auto full = MakeStaticDocument();
  EXPECT_TRUE(core->Props.Names == full->Props.Names);
  EXPECT_TRUE(core->Props.Descriptions == full->Props.Descriptions);
  EXPECT_TRUE(core->Props.Groups == full->Props.Groups);
  EXPECT_TRUE(core->Props.PreviewImages == full->Props.PreviewImages);
  EXPECT_EQ(core->Props.Flags, DWORD(Doc::eFlagSystemTemplate));
  EXPECT_EQ(printtest::Utf8(core->Props.DatabaseId), printtest::Utf8(kLoaderTestsDatabase));
  EXPECT_EQ(printtest::Utf8(core->FilePath), printtest::Utf8(CString(folder.Win(u"core.rkptx").c_str())));
  // The expected value is that of freshly constructed properties, which shows that the core load
  // left the field at its default.
  EXPECT_EQ(core->Props.Unit, Doc::SProperties().Unit) << "the unit is no core information";
  std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
  core->GetAllPages(pages);
  EXPECT_TRUE(pages.empty());
}

TEST(VXPrintTemplateLoader, AStoreReportsZeroEachPageAndAHundredTwice) {
  testsupport::TestFolder folder;
  const struct {
    int pages;
    // The expected calls are 0 at the start, one after each page, and a closing 100. The page
    // values are cut to whole numbers: three pages give 100 / 3 = 33, 200 / 3 = 66 and 300 / 3 =
    // 100, and then the closing 100 follows. Without pages there is no page report, so 100 comes
    // only once.
    std::vector<int> expected;
  } cases[] = {{4, {0, 25, 50, 75, 100, 100}}, {0, {0, 100}}, {3, {0, 33, 66, 100, 100}}};
  for (const auto& c : cases) {
    auto doc = std::make_shared<Doc>();
    doc->Props.DocumentType = Doc::eDocumentDynamic;
    doc->Props.Names = {VXLangString(u"en", u"Pages")};
    // Even indexes go to the front cover and odd ones to the group pages, so the percentage has to
    // count across sections instead of starting again in each.
    for (int i = 0; i < c.pages; ++i) AddPage(doc, i % 2 ? Doc::eSectionGroupPage : Doc::eSectionFrontCover, u"p");
    std::vector<int> heard;
    VXPrintTemplateLoader loader(nullptr);
    // The lambda captures nothing, which lets it convert to a plain function pointer. The vector
    // reaches it through the untyped value argument, so the address passed to the store must be
    // that of a std::vector<int>.
    const auto hear = [](int percent, void* value) { static_cast<std::vector<int>*>(value)->push_back(percent); };
    EXPECT_TRUE(loader.StoreTemplate(folder.Win(u"pages.rkptx").c_str(), doc, true, hear, &heard));
    EXPECT_EQ(heard, c.expected) << c.pages << " pages";
  }
}

TEST(VXPrintTemplateLoader, AStoreIntoAFolderThatIsNotThereFailsAndSaysSo) {
  testsupport::TestFolder folder;
  StepLog log(folder, "store");
  std::vector<int> heard;
  VXPrintTemplateLoader loader(&log.log);
  const auto hear = [](int percent, void* value) { static_cast<std::vector<int>*>(value)->push_back(percent); };
  const std::u16string path = folder.Win(u"missing\\t.rkptx");
  EXPECT_FALSE(loader.StoreTemplate(path.c_str(), MakeDynamicDocument(), true, hear, &heard));
  EXPECT_EQ(heard.front(), 0);
  // A failed store still ends its reports with 100, so a listener that waits for the end is not
  // left hanging.
  EXPECT_EQ(heard.back(), 100);
  // The store does not create the missing parent folder on its way to the failure.
  EXPECT_FALSE(folder.Exists("missing"));
  EXPECT_EQ(testsupport::LogLinesWith(log.Text(), "Failed to create file '", true), 1u);
}

TEST(VXPrintTemplateLoader, ExtendsThatComeBackOrRunTooDeepEndTheLoadAtOnce) {
  testsupport::TestFolder folder;
  // The one-second check below runs only once the load has returned. A load that follows a cycle
  // forever never gets there, so the watchdog has to end it.
  testsupport::Watchdog watchdog("a load following extends", 60);
  std::string deep;
  // Page d0 extends d1, and so on up to d69, which extends d70. The last page exists and extends
  // nothing, so the chain is finite and complete, and only its length can make the load fail.
  for (int i = 0; i < 70; ++i)
    deep += "<page name=\"d" + std::to_string(i) + "\" extends=\"d" + std::to_string(i + 1) + "\"/>";
  deep += "<page name=\"d70\"/>";
  const struct {
    const char* what;
    std::string pages;
    // The name is that of the first target met a second time; the starting page does not count as
    // met. From A the load follows B, then A, then B again, so the message names B and not A. In
    // the long chain d1 to d64 are followed, which is 64 steps, and d65 is the one refused.
    const char* message;
  } cases[] = {
      {"a page that extends itself", "<page name=\"P\" extends=\"P\"/>", "Extends: cycle through 'P'."},
      {"two pages that extend each other", "<page name=\"A\" extends=\"B\"/><page name=\"B\" extends=\"A\"/>",
       "Extends: cycle through 'B'."},
      {"a cycle reached through a third page",
       "<page name=\"A\" extends=\"B\"/><page name=\"B\" extends=\"C\"/><page name=\"C\" extends=\"B\"/>",
       "Extends: cycle through 'B'."},
      {"a page that extends a container extending it",
       "<page name=\"A\" extends=\"T\"/><page name=\"X\"><containers><container name=\"T\" extends=\"A\" "
       "type=\"rect\"/></containers></page>",
       "Extends: cycle through 'T'."},
      {"a chain of 70 pages", deep, "Extends: chain through 'd65' is too long."},
  };
  for (const auto& c : cases) {
    folder.Write("cycle.rkptx", SmallTemplate(c.pages));
    StepLog log(folder, "cycle");
    VXPrintTemplateLoader loader(&log.log);
    auto doc = std::make_shared<Doc>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loader.LoadTemplate(folder.Win(u"cycle.rkptx").c_str(), doc)) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
    // Exactly one line is expected although several pages may lie on the same cycle, because the
    // load stops at the first one it finds.
    EXPECT_EQ(testsupport::LogLinesWith(log.Text(), c.message, true), 1u) << c.what << "\n" << log.Text();
  }
}

TEST(VXPrintTemplateLoader, ContainerTemplatesThatExtendEachOtherEachStartFromTheOtherOnce) {
  testsupport::TestFolder folder;
  folder.Write("pair.rkptx",
               SmallTemplate(PageWith(
                   "<container name=\"A\" extends=\"B\" type=\"rect\"><display type=\"absolute\"><rect><left>1</left>"
                   "<top>1</top><width>10</width><height>10</height></rect></display>"
                   "<fill type=\"solid\"><color>#a00000</color></fill></container>"
                   "<container name=\"B\" extends=\"A\" type=\"rect\"><display type=\"absolute\"><rect><left>2</left>"
                   "<top>2</top><width>20</width><height>20</height></rect></display>"
                   "<border type=\"solid\"><width>1</width><color>#0000b0</color></border></container>")));
  testsupport::Watchdog watchdog("a load of container templates", 60);
  VXPrintTemplateLoader loader(nullptr);
  auto doc = std::make_shared<Doc>();
  ASSERT_TRUE(loader.LoadTemplate(folder.Win(u"pair.rkptx").c_str(), doc));
  const auto& containers = doc->Props.Sections[Doc::eSectionPages].Pages.at(0)->Containers;
  ASSERT_EQ(containers.size(), 2u);
  // Each takes the other's own settings, then its own: nothing further is followed.
  for (const auto& c : containers) {
    // Only A states a fill and only B states a border. Finding both on both containers shows that
    // the settings were taken in each direction, whichever container comes first in the file.
    EXPECT_EQ(printtest::Utf8(c->Data.Fill.Color), "#a00000") << printtest::Utf8(c->Data.Name);
    EXPECT_EQ(c->Data.Border.Type, SPrintBorder::eSolid) << printtest::Utf8(c->Data.Name);
  }
  // Both containers state a width, and each keeps its own: 10 for A and 20 for B. Settings taken
  // from the other are overridden by the container's own.
  EXPECT_EQ(containers[0]->Data.Rect.Width, 10.0f);
  EXPECT_EQ(containers[1]->Data.Rect.Width, 20.0f);
}

TEST(VXPrintTemplateLoader, FileContainersOfAnotherDatabaseAreFoundAgainInTheCatalogueOnly) {
  testsupport::TestFolder folder;
  LoaderCatalogue catalogue(folder);
  ASSERT_NE(catalogue.engine, nullptr);
  const auto file = [](const char* oid, const std::string& relocation) {
    return "<container name=\"F" + std::string(oid) + "\" type=\"file\"><display type=\"gridcell\"><grid-row>1</grid-row>"
           "<grid-col>1</grid-col></display><oid>" + oid + "</oid>" + relocation + "<image/></container>";
  };
  // Only the first container matches the catalogue in both path and medium. The second has a wrong
  // serial, the third a folder the catalogue does not know, and the fourth no serial at all,
  // although its path exists.
  const std::string pages = PageWith(
      file("77", "<filename>C:\\Fixture\\IMG_2.jpg</filename><media-serial>1234</media-serial>") +
      file("78", "<filename>C:\\Fixture\\IMG_3.jpg</filename><media-serial>99</media-serial>") +
      file("79", "<filename>C:\\Elsewhere\\IMG_1.jpg</filename><media-serial>1234</media-serial>") +
      file("80", "<filename>C:\\Fixture\\IMG_1.jpg</filename>"));
  const struct {
    const char* what;
    const char* databaseId;
    // For a foreign database 77 becomes 2, the catalogue's id of IMG_2.jpg, and the other three
    // keep what the file says. For the open database the ids are taken as they stand without a
    // search, so even 78 to 80 count as no failure.
    std::vector<DWORD> ids;
    UINT relocated, failures;
  } cases[] = {
      {"another database", "{another}", {2, 78, 79, 80}, 1, 3},
      {"the open database", "{5A1E0000-0000-4000-8000-000000000001}", {77, 78, 79, 80}, 0, 0},
  };
  for (const auto& c : cases) {
    std::string text = SmallTemplate(pages);
    // The number 7 is the length of "{small}", the identifier that SmallTemplate writes. If that
    // text were absent, find would return npos and replace would throw.
    text.replace(text.find("{small}"), 7, c.databaseId);
    folder.Write("other.rkptx", text);
    StepLog log(folder, "other");
    // A new loader for each case makes the two counters read below belong to this load alone.
    VXPrintTemplateLoader loader(&log.log);
    auto doc = std::make_shared<Doc>();
    ASSERT_TRUE(loader.LoadTemplate(folder.Win(u"other.rkptx").c_str(), doc)) << c.what;
    std::vector<DWORD> ids;
    // The cast to a file container is unchecked and holds because the page is built from
    // containers of type "file" only.
    for (const auto& container : doc->Props.Sections[Doc::eSectionPages].Pages.at(0)->Containers)
      ids.push_back(static_cast<const VXPrintTemplateContainerFile&>(*container).FileId);
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(loader.GetRelocated(), c.relocated) << c.what;
    EXPECT_EQ(loader.GetRelocationFailures(), c.failures) << c.what;
    // Whichever database wrote it, the document now belongs to the open one.
    EXPECT_EQ(printtest::Utf8(doc->Props.DatabaseId), printtest::Utf8(kLoaderTestsDatabase)) << c.what;
    // The flag is 1 only if no container needed relocating. One successful relocation is enough to
    // clear it: the first case has 1 + 3 = 4 and expects 0, the second 0 + 0 and expects 1.
    EXPECT_EQ(doc->Props.BelongsToDatabase, c.relocated + c.failures == 0 ? 1 : 0) << c.what;
    ASSERT_TRUE(loader.StoreTemplate(folder.Win(u"again.rkptx").c_str(), doc, false, nullptr, nullptr)) << c.what;
    EXPECT_NE(folder.Read("again.rkptx").find("<database-id>{5A1E0000-0000-4000-8000-000000000001}</database-id>"),
              std::string::npos)
        << c.what;
    const std::string logText = log.Text();
    // Each failing container has a message of its own, so the three counts add up to 3 for the
    // foreign database and to 0 for the open one. The path in the message for 78 has no drive
    // letter and uses forward slashes, unlike the <filename> in the template.
    EXPECT_EQ(testsupport::LogLinesWith(logText, "Cannot relocate file [78] because '/Fixture/IMG_3.jpg' does not exist") +
                  testsupport::LogLinesWith(logText, "Cannot relocate file [79] because") +
                  testsupport::LogLinesWith(logText, "Cannot relocate file [80] because no <filename> and/or <media-serial>"),
              c.failures)
        << c.what << "\n" << logText;
  }
}
