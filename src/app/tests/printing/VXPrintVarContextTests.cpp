// The print variables through the engine's own expansion, over a catalogue
// the test writes (40 files in four folders):
// - one table of texts, each expanded on a page of a real layout with a
//   current file: no group, a running file number from a page's first file
//   number, the template's type and property variables, a group's name and
//   level, the page and group selectors, a container name found only on the
//   group footer;
// - template property variables take ids from 50015 and go with the next
//   template; a clone takes the variables but no page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using VarDoc = VXPrintTemplateDocument;

std::shared_ptr<VXPrintTemplatePage> VarPage(const std::shared_ptr<VarDoc>& doc, int section, int files,
                                             const char16_t* name = nullptr, UINT fixedFile = 0) {
  auto page = std::make_shared<VXPrintTemplatePage>(doc);
  page->Data.Section = section;
  static int guid = 0;
  for (int i = 0; i < files; ++i) {
    auto c = std::make_shared<VXPrintTemplateContainerFile>(page);
    c->Data.Guid = plat::FromUtf8("v" + std::to_string(++guid)).c_str();
    c->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
    EXPECT_TRUE(page->AddContainer(c, true));
  }
  if (name) {
    auto c = std::make_shared<VXPrintTemplateContainerFile>(page);
    c->Data.Guid = plat::FromUtf8("v" + std::to_string(++guid)).c_str();
    c->Data.Name = name;
    c->Data.RenderFileId = fixedFile;
    EXPECT_TRUE(page->AddContainer(c, true));
  }
  doc->Props.Sections[section].Pages.push_back(page);
  return page;
}

class PrintVarTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Prints", 40, 4);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    app_.LendEngineForTesting(nullptr);
    engine_.reset();
  }
  static std::string Expand(VXPrintEngine& engine, const char16_t* text) {
    CString out;
    EXPECT_TRUE(engine.ExpandVariables(text, out, true, false)) << plat::ToUtf8(text);
    return plat::ToUtf8(out.GetString());
  }

  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

TEST_F(PrintVarTest, TableOfExpansions) {
  // A dynamic template of three-up group pages over folder F2 and its
  // files 2, 6, ..., 38, with a footer naming a fixed picture.
  auto dynamic = std::make_shared<VarDoc>();
  dynamic->Props.DocumentType = VarDoc::eDocumentDynamic;
  dynamic->Props.Properties[u"client"] = u"Ann";
  VarPage(dynamic, VarDoc::eSectionGroupPage, 3);
  VarPage(dynamic, VarDoc::eSectionGroupFooter, 0, u"Cover Shot", 12);
  auto flat = std::make_shared<VarDoc>();
  VarPage(flat, VarDoc::eSectionPages, 1);

  struct Case {
    const char* name;
    std::shared_ptr<VarDoc> doc;
    VXPrintEngine::SFileSource source;
    size_t page;      // 0-based in the layout
    size_t fileSlot;  // the current file: this place on the page, 1-based; 0 none
    const char16_t* text;
    std::string expected;
  };
  VXPrintEngine::SFileSource folder;
  folder.SourceType = VXPrintEngine::eSourceFolders;
  folder.Ids = {1};
  folder.Mode = 1;
  VXPrintEngine::SFileSource none;
  const std::vector<Case> cases = {
      {"a page without group", flat, none, 0, 0, u"{Print.Group.Index}|{Print.Group.Name}|{Print.Group.Level}",
       "0||1"},
      {"a static document", flat, none, 0, 0, u"{Print.Template.Type} {Print.Section.TypeName}|", "standard |"},
      {"the second file of a page whose first is the seventh", dynamic, folder, 2, 2,
       u"{Print.File.Index} {Print.File.PageIndex} {Print.Document.PageNumber}", "8 2 3"},
      {"a dynamic template's property", dynamic, folder, 0, 1, u"{Print.Template.Type} {Print.Property.client}",
       "dynamic Ann"},
      {"a sub-folder's group", dynamic, folder, 6, 1,
       u"{Print.Group.Index} {Print.Group.Name} {Print.Group.Level} {Print.Section.TypeName}", "2 F2 1 group-page"},
      {"the previous file of a page's first is none", dynamic, folder, 0, 1, u"[{Print.Page:previous.File.NameExt}]",
       "[]"},
      {"the previous and next file", dynamic, folder, 0, 2,
       u"{Print.Page:previous.File.NameExt} {Print.Page:last.File.NameExt} {Print.Group:2.File.NameExt}",
       "IMG_1.jpg IMG_9.jpg IMG_5.jpg"},
      {"a name past the selector's end is no value", dynamic, folder, 0, 1, u"[{Print.Page:first}]", "[]"},
      {"a container named only on the footer", dynamic, folder, 0, 1,
       u"{Print.ContainerName:Cover Shot.File.NameExt}", "IMG_12.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXPrintEngine engine(&log_, nullptr);
    engine.LoadTemplate(c.doc);
    ASSERT_TRUE(engine.CreateLayout(c.source, false));
    ASSERT_LT(c.page, engine.GetPages().size());
    const auto page = engine.GetPages()[c.page];
    engine.GetPrintVariables()->SetPage(page, page->PrintedNumber, nullptr);
    if (c.fileSlot) {
      page->ResetFileCursor();
      for (size_t i = 0; i < c.fileSlot; ++i) page->GetNextFile(page->TemplatePage->Containers[0].get(), false);
      engine.SetCurrentFile(page->Files[c.fileSlot - 1], static_cast<UINT>(c.fileSlot));
    }
    EXPECT_EQ(Expand(engine, c.text), c.expected);
  }
}

TEST_F(PrintVarTest, PropertiesGoWithTheirTemplate) {
  auto first = std::make_shared<VarDoc>();
  first->Props.Properties[u"client"] = u"Ann";
  first->Props.Properties[u"event"] = u"Wedding";
  VXPrintEngine engine(&log_, first);
  VXPrintVarContext* vars = engine.GetPrintVariables();
  ASSERT_NE(vars, nullptr);
  for (auto [id, name] : {std::pair{50015, "Print.Property.client"}, std::pair{50016, "Print.Property.event"}}) {
    const VXProperty* p = vars->VXPGetProperty(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(plat::ToUtf8(p->Template()->Properties().Name.GetString()), name);
  }
  EXPECT_EQ(Expand(engine, u"{Print.Property.event} for {Print.Property.client}"), "Wedding for Ann");

  std::unique_ptr<CRKVarParserContext> clone(vars->Clone());
  EXPECT_NE(clone->VXPGetProperty(50016), nullptr) << "a clone takes the variables";

  engine.LoadTemplate(std::make_shared<VarDoc>());
  EXPECT_EQ(vars->VXPGetProperty(50015), nullptr);
  EXPECT_EQ(vars->VXPGetProperty(50016), nullptr);
  EXPECT_EQ(Expand(engine, u"[{Print.Property.client}]"), "[]");
}

}  // namespace
