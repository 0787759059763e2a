// The category export over a real catalogue: a category tree of three
// levels with a formula, a data-driven root with two levels, a keyword
// root, a system category with exportable children, colours, flags and
// files in two folders on two volumes. It covers:
// - the written file, compared with the committed expected file (the test
//   folder's path put in its place), and accepted by xmllint;
// - which categories are written in which case, as a table;
// - a cancelled export and one whose target cannot be replaced leave the
//   older file byte for byte and nothing beside it;
// - a category name holding U+0001 gives a file xmllint accepts, and the
//   run counts the changed category;
// - with a window and no preset the option dialog asks, its choice is
//   stored and run; the completion message counts the visited categories
//   (the root included) and says when texts lost units;
// - the preset's stored form round trip;
// - the schema's encodings (separators, colours, serials), as tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/importexport/RKCategorySchema.h"
#include "src/app/importexport/RKIEGroupsExport.h"
#include "src/app/tests/importexport/GroupsCatalogueTest.h"
#include "src/app/tests/tasks/GroupTasksTestSupport.h"
#include "src/app/importexport/DlgImpExpGroupsExport.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "base/RKMemFile.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

using groupscataloguetest::GroupsPreset;

class GroupsExportTest : public groupscataloguetest::GroupsCatalogueTest {
 public:
  void SetUp() override { GroupsCatalogueTest::SetUp(); }
  CRKIEGroupsExport& module_ = exporter_;
};
using groupscataloguetest::CancellingManager;


std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(GroupsExportTest, TheWrittenFileIsTheExpectedOneAndXmllintAcceptsIt) {
  ASSERT_TRUE(Export({engine_->GetAllGroupOid(), keywords_, system_},
                     GroupsPreset::ExportFiles | GroupsPreset::ExportSubCategories, "all.rkcsx"));
  ExpectXmllintAccepts(dir_.Posix("all.rkcsx"));
  std::string written = dir_.Read("all.rkcsx");
  written = ReplaceAll(written, plat::ToUtf8(dir_.Win()), "{dir}");
  const std::string expected = testsupport::FileBytes(std::string(IMPORTEXPORT_TEST_DATA) + "/categories.rkcsx");
  EXPECT_EQ(written, expected);
}

// The written categories' names in file order, and whether the file has
// the folders and files sections, as xmllint reads it.
struct Written {
  std::vector<std::string> names;
  bool folders = false;
  bool files = false;
  std::string text;
};

// Through the platform's DOM, as the category import reads the file.
Written ReadWritten(const std::string& path) {
  Written result;
  result.text = testsupport::FileBytes(path);
  IXMLDOMDocument2Ptr document;
  CString error;
  EXPECT_TRUE(VXXML::LoadDocument(CString(plat::FromUtf8(path).c_str()), document, error)) << plat::ToUtf8(error.view());
  if (!document) return result;
  IXMLDOMNodeListPtr cats = document->selectNodes(_bstr_t(u"category_schema/categories/cat"));
  for (LONG i = 0; cats && i < cats->Getlength(); ++i) {
    CString name;
    VXXML::GetChildNode(IXMLDOMElementPtr(cats->Getitem(i)), u"name", name);
    result.names.push_back(plat::ToUtf8(name.view()));
  }
  const auto present = [&](const char16_t* section) {
    IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(section));
    return nodes && nodes->Getlength() == 1;
  };
  result.folders = present(u"category_schema/folders");
  result.files = present(u"category_schema/files");
  return result;
}

TEST_F(GroupsExportTest, WhatIsWrittenFollowsTheChoiceAndTheOptions) {
  using Names = std::vector<std::string>;
  const Names top = {"Unassigned Files", "Uncategorized Files", "Places", "Europe", "Rome <old>", "Recent", "By keyword"};
  struct Case {
    const char* what;
    std::vector<UINT> chosen;
    DWORD options;
    Names names;
    bool sections;
  };
  const std::vector<Case> cases = {
      {"the root with its sub-categories: every exportable top-level tree", {1}, GroupsPreset::ExportSubCategories, top,
       false},
      {"the root alone writes nothing", {1}, 0, {}, false},
      {"a chosen sub-category of a chosen category is written once", {rome_, places_},
       GroupsPreset::ExportSubCategories, {"Places", "Europe", "Rome <old>"}, false},
      {"without sub-categories only the chosen ones", {rome_, places_}, 0, {"Places", "Rome <old>"}, false},
      {"a data-driven root without its generated children", {camera_}, GroupsPreset::ExportSubCategories, {"By keyword"},
       false},
      {"a keyword root: not written, its hand-made keyword child is", {keywords_}, GroupsPreset::ExportSubCategories,
       {"Holiday"}, false},
      {"a system category: not written, its children are", {system_}, GroupsPreset::ExportSubCategories, {"To do"}, false},
      {"file assignments on and no assigned files: empty sections", {europe_}, GroupsPreset::ExportFiles, {"Europe"}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "case" + std::to_string(n++) + ".rkcsx";
    ASSERT_TRUE(Export(c.chosen, c.options, name)) << c.what;
    ExpectXmllintAccepts(dir_.Posix(name));
    const Written written = ReadWritten(dir_.Posix(name));
    EXPECT_EQ(written.names, c.names) << c.what;
    EXPECT_EQ(written.folders, c.sections) << c.what << "\n" << written.text;
    EXPECT_EQ(written.files, c.sections) << c.what << "\n" << written.text;
  }
  // The root and the category that was never written count as visited.
  ASSERT_TRUE(Export({1, system_}, GroupsPreset::ExportSubCategories, "count.rkcsx"));
  EXPECT_EQ(ReadWritten(dir_.Posix("count.rkcsx")).names.size(), top.size() + 1);
  EXPECT_EQ(module_.VisitedCount(), top.size() + 3) << "the root, Workflow and every written one";
}

TEST_F(GroupsExportTest, ACategoryWithoutDescriptionHasOnlyItsSetProperties) {
  const UINT plain = Add(u"Plain", 0);
  Change(plain, [](CRKGroup5& g) { g.SortSequence() = -1; });
  ASSERT_TRUE(Export({plain}, GroupsPreset::ExportFiles, "plain.rkcsx"));
  const std::string text = dir_.Read("plain.rkcsx");
  const std::string cat = text.substr(text.find("<cat "), text.find("</cat>") - text.find("<cat "));
  EXPECT_EQ(cat, "<cat oid='" + std::to_string(plain) + "'>\r\n\t\t\t<parent>0</parent>\r\n\t\t\t<name>Plain</name>\r\n\t\t");
}

// A cancel during the export and a target that cannot be replaced both keep
// last week's file as it was, with nothing left beside it.
TEST_F(GroupsExportTest, ACancelledOrFailedExportKeepsTheOlderFile) {
  struct Case {
    const char* what;
    int cancelAfter;
    bool readOnly;
  };
  for (const Case& c : {Case{"cancelled after the first category", 0, false},
                        Case{"cancelled before the folders", 7, false},
                        Case{"the target cannot be replaced", -1, true}}) {
    const std::string name = std::string("old-") + std::to_string(c.cancelAfter) + ".rkcsx";
    dir_.Write(name, "last week's categories");
    if (c.readOnly) ASSERT_EQ(::chmod(dir_.Posix(name).c_str(), 0444), 0);
    const std::vector<std::string> entries = dir_.Entries();
    CancellingManager manager;
    manager.cancelAfter = c.cancelAfter;
    EXPECT_FALSE(Export({1}, GroupsPreset::ExportFiles | GroupsPreset::ExportSubCategories, name, &manager)) << c.what;
    EXPECT_EQ(dir_.Read(name), "last week's categories") << c.what;
    EXPECT_EQ(dir_.Entries(), entries) << c.what << ": nothing left beside it";
  }
}

TEST_F(GroupsExportTest, ANameXmlCannotCarryIsWrittenWithoutTheUnitAndCounted) {
  const UINT odd = Add(u"Bell\u0001Ring", 0);
  Change(odd, [](CRKGroup5& g) {
    g.Description() = u"lone \xD800 surrogate";
  });
  ASSERT_TRUE(Export({odd, places_}, 0, "odd.rkcsx"));
  ExpectXmllintAccepts(dir_.Posix("odd.rkcsx"));
  EXPECT_EQ(ReadWritten(dir_.Posix("odd.rkcsx")).names, (std::vector<std::string>{"BellRing", "Places"}));
  EXPECT_NE(dir_.Read("odd.rkcsx").find("<desc>lone  surrogate</desc>"), std::string::npos);
  EXPECT_EQ(module_.ChangedTextCount(), 1u) << "one category lost units";
}

// The steps of a run with a window: whatever modal loop is up.
struct GroupsRunSeen {
  std::string caption, content, footer;
};

TEST_F(GroupsExportTest, WithAWindowAndNoPresetTheDialogAsksAndTheMessageCounts) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  // A name the file cannot carry whole: only the root's tree reaches it.
  Add(u"Tab\u0007Bell", 0);
  struct Case {
    const char* what;
    std::vector<UINT> chosen;
    std::string counts;
    bool footer;
  };
  // Visited: the root, Unassigned, Uncategorized, Places, Europe, Rome, Recent, By keyword, the odd one.
  for (const Case& c : {Case{"the root's tree", {1}, "9 categories and 3 files", true},
                        Case{"Rome alone", {rome_}, "1 categories and 3 files", false}}) {
    SCOPED_TRACE(c.what);
    const std::string target = dir_.Posix(std::string("asked-") + std::to_string(c.chosen.front()));
    GroupsRunSeen seen;
    size_t next = 0;
    std::vector<dialogscript::Action> steps{
        [&] {
          auto* dialog = dynamic_cast<CDlgImpExpGroupsExport*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
          if (!dialog || !::GetDlgItem(dialog->m_hWnd, CDlgImpExpGroupsExport::kIDFile)) return false;
          dialog->SetDlgItemTextW(CDlgImpExpGroupsExport::kIDFile, plat::FromUtf8(target).c_str());
          dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return true;
        },
        [&] {
          const HWND message = ::GetActiveWindow();
          if (!dialogscript::MessageUp()) return false;
          seen.footer = taskdialogtest::ItemText(message, kTaskDialogFooterId);
          return dialogscript::AnswerMessage(&seen.caption, &seen.content)();
        }};
    testsupport::ModalScript script;
    script.step = [&] {
      if (next < steps.size() && steps[next]()) ++next;
      return next == steps.size();
    };
    script.Start();
    testsupport::Watchdog watchdog("a category export through its option dialog", 120);
    SExecutionContext context;
    context.type = exctCategory;
    for (const UINT id : c.chosen) context.ids.push_back(id);
    EXPECT_TRUE(module_.Run(manager_.get(), &owner, nullptr, nullptr, &context, u""));
    script.DestroyWindow();
    EXPECT_EQ(seen.caption, "The categories were exported.");
    EXPECT_NE(seen.content.find(c.counts), std::string::npos) << seen.content;
    EXPECT_EQ(seen.footer.find("left out") != std::string::npos, c.footer) << seen.footer;
    ExpectXmllintAccepts(target + ".rkcsx");
    std::unique_ptr<CRKImportExport::SPreset> stored(manager_->GetPreset(CRKIEGroupsExport::kModuleId, u""));
    auto* own = dynamic_cast<GroupsPreset*>(stored.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(plat::ToUtf8(own->File.view()), plat::ToUtf8(dir_.Win(u"asked-" + plat::FromUtf8(std::to_string(c.chosen.front())))) + ".rkcsx")
        << "the dialog's choice is stored";
  }
  owner.DestroyWindow();
}

TEST_F(GroupsExportTest, ThePresetReadsBackAsStored) {
  std::unique_ptr<CRKImportExport::SPreset> made(module_.CreatePreset());
  auto& preset = dynamic_cast<GroupsPreset&>(*made);
  EXPECT_EQ(preset.Options, 0x3u) << "a new preset exports files and sub-categories";
  EXPECT_EQ(plat::ToUtf8(preset.strModule.view()), "AECADFB6-F569-413C-BF73-BD5FEE8DF134");
  preset.strName = u"Weekly";
  preset.File = u"C:\\out\\cats.rkcsx";
  preset.Options = 0x81;
  CRKMemFile file(true, 1024, 1024);
  ASSERT_TRUE(preset.Store(&file));
  file.Rewind();
  std::unique_ptr<CRKImportExport::SPreset> back(module_.CreatePreset());
  ASSERT_TRUE(back->Load(&file));
  auto& read = dynamic_cast<GroupsPreset&>(*back);
  EXPECT_EQ(read.strName, preset.strName);
  EXPECT_EQ(read.File, preset.File);
  EXPECT_EQ(read.Options, 0x81u);
  LONGLONG position = 0;
  file.GetFilePosition(position);
  EXPECT_EQ(position, file.GetFileSize()) << "every byte read";
}

TEST(CategorySchema, SeparatorsColoursSerialsAndBoundsAsTheFileCarriesThem) {
  struct Separator {
    std::u16string text;
    std::u16string escaped;
  };
  for (const Separator& c : {Separator{u" ", u"{space}"}, Separator{u"\t", u"{tab}"}, Separator{u"a\r\nb", u"a{cr}{lf}b"},
                             Separator{u"{x}", u"{x}"}}) {
    EXPECT_EQ(RKCategorySchema::EscapeSeparator(CString(c.text.c_str())), CString(c.escaped.c_str()));
    EXPECT_EQ(RKCategorySchema::UnescapeSeparator(CString(c.escaped.c_str())), CString(c.text.c_str()));
  }
  EXPECT_EQ(RKCategorySchema::UnescapeSeparator(u"{tab}x"), CString(u"\tx"));
  EXPECT_EQ(RKCategorySchema::FormatColor(RGB(0x40, 0x80, 0xFF)), CString(u"#4080ff"));
  struct Serial {
    const char16_t* text;
    DWORD value;
  };
  for (const Serial& c : {Serial{u"A1-B2C", 0x00A10B2Cu}, Serial{u"123456", 123456u}, Serial{u"ffff-FFFF", 0xFFFFFFFFu},
                          Serial{u"", 0u}}) {
    EXPECT_EQ(RKCategorySchema::ParseMediaSerial(c.text), c.value) << plat::ToUtf8(std::u16string(c.text));
  }
  EXPECT_EQ(VXFileSystem::FormatVolumeSerialNumber(0x00A10B2Cu), CString(u"A1-B2C"));
  struct Bound {
    double value;
    __int64 whole;
  };
  for (const Bound& c : {Bound{2.5, 2}, Bound{7.9, 7}, Bound{-2.5, -2}, Bound{-0.4, 0}}) {
    EXPECT_EQ(RKCategorySchema::WholeBound(c.value), c.whole) << c.value;
  }
  for (DWORD mode = 1; mode <= 3; ++mode)
    EXPECT_EQ(RKCategorySchema::ParseColorCoding(RKCategorySchema::FormatColorCoding(mode)), mode);
  EXPECT_EQ(RKCategorySchema::ParseColorCoding(u"other"), 0u);
}

}  // namespace
