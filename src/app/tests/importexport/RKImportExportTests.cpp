// The import/export module base and its preset record: a preset's stored
// bytes against the layout written out piece by piece, read back whole and
// refused by the stream at every cut; the names a user may give a preset
// as one table (letters and digits of any script, the fixed punctuation);
// the preset order (module first, the unnamed default before named ones);
// copying the base fields; the built-in modules' table as a module's
// GetInfo takes it; the files each kind of context stands for, over a
// catalogue the test writes, as one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKImportExport.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

ietest::Bytes ImportExportTestsStored(const ietest::Preset& preset) {
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(preset.Store(&file));
  return ietest::StoredBytes(file);
}

}  // namespace

TEST(RKImportExportPreset, StoresItsBaseFieldsThenItsOwnAndReadsThemBackUntilTheDataEnds) {
  ietest::Preset preset;
  preset.Reset();
  preset.strModule = ietest::kModuleId;
  preset.strName = u"Web 1200";
  preset.strAuxText = u"for the club";
  preset.dwAuxValue = 7;
  preset.width = 1200;
  ietest::Writer expected;
  expected.Word(0x0501).Text(ietest::kModuleId).Text(u"Web 1200").Text(u"for the club").Dword(7);
  expected.Word(1).Text(u"C:\\Export\\").Dword(1200);
  const ietest::Bytes stored = ImportExportTestsStored(preset);
  ASSERT_EQ(stored, expected.bytes);

  CRKMemFile file(false, 4096, 4096);
  file.Attach(stored.data(), static_cast<UINT>(stored.size()));
  ietest::Preset back;
  ASSERT_TRUE(back.Load(&file));
  EXPECT_EQ(ImportExportTestsStored(back), stored);

  // Every cut: the stream's exception, which the manager turns into a
  // preset list read up to the cut.
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    CRKMemFile shorter(false, 4096, 4096);
    shorter.Attach(stored.data(), static_cast<UINT>(cut));
    ietest::Preset partial;
    EXPECT_THROW(partial.Load(&shorter), CRKException) << "cut at " << cut;
  }
}

TEST(RKImportExportPreset, NamesOfLettersAndDigitsOfAnyScriptAndTheFixedPunctuationAreValid) {
  struct Case {
    std::u16string name;
    bool valid;
  };
  const Case cases[] = {
      {u"Set 1", true},
      {u"A&B (2)", true},
      {u"x/y", true},
      {u"100% [web], small_+.-", true},
      {u"K\u00F6ln 2", true},
      {u"\u6771\u4EAC\u306E\u5199\u771F", true},  // Japanese: letters of their own script
      {u"\u0645\u0635\u0631 \u0663", true},       // Arabic letters and an Arabic-Indic digit
      {u"", false},
      {u"a:b", false},
      {u"a*b", false},
      {u"a\\b", false},
      {u"tab\there", false},
      {u"\u00A7 1", false},  // a section sign is neither letter nor digit
      {u"smile \U0001F600", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CRKImportExport::SPreset::IsValidName(CString(c.name.c_str())), c.valid) << plat::ToUtf8(c.name);
}

TEST(RKImportExportPreset, SortsByModuleFirstAndTheUnnamedDefaultBeforeNamedOnes) {
  struct Case {
    const char16_t *moduleA, *nameA, *moduleB, *nameB;
    bool less;
  };
  const Case cases[] = {
      {u"B", u"a", u"A", u"z", false},                                 // the module decides before the name
      {u"A", u"z", u"B", u"a", true},  {u"A", u"", u"A", u"a", true},  // the unnamed default first
      {u"A", u"a", u"A", u"b", true},  {u"A", u"b", u"A", u"a", false},
      {u"A", u"a", u"A", u"a", false}, {u"a", u"x", u"B", u"x", false},  // module ids compare case-sensitively
  };
  for (const Case& c : cases) {
    std::unique_ptr<ietest::Preset> a(ietest::NewPreset(c.moduleA, c.nameA)), b(ietest::NewPreset(c.moduleB, c.nameB));
    EXPECT_EQ(a->Less(*b), c.less) << plat::ToUtf8(c.moduleA) << "/" << plat::ToUtf8(c.nameA) << " before "
                                   << plat::ToUtf8(c.moduleB) << "/" << plat::ToUtf8(c.nameB);
  }
}

TEST(RKImportExportPreset, AssignCopiesTheBaseFieldsAndCloneTheWholeRecord) {
  std::unique_ptr<ietest::Preset> source(ietest::NewPreset(ietest::kModuleId, u"Club", 640));
  source->strAuxText = u"second";
  source->dwAuxValue = 9;
  ietest::Preset target;
  target.Reset();
  target.Assign(*source);
  EXPECT_EQ(target.strModule, CString(ietest::kModuleId));
  EXPECT_EQ(target.strName, CString(u"Club"));
  EXPECT_EQ(target.strAuxText, CString(u"second"));
  EXPECT_EQ(target.dwAuxValue, 9u);
  EXPECT_EQ(target.width, 1200) << "the module's own fields are not the base's to copy";
  target.Assign(target);
  EXPECT_EQ(target.strName, CString(u"Club"));

  std::unique_ptr<CRKImportExport::SPreset> clone(source->Clone());
  EXPECT_EQ(ImportExportTestsStored(dynamic_cast<ietest::Preset&>(*clone)), ImportExportTestsStored(*source));
}

namespace {

// A built-in module as its GetInfo fills the record from the table.
class ImportExportTestsBuiltIn : public ietest::Module {
 public:
  explicit ImportExportTestsBuiltIn(EBuiltIn which) : which_(which) {}
  bool GetInfo() override {
    SetBuiltInInfo(which_);
    return true;
  }

 private:
  EBuiltIn which_;
};

}  // namespace

TEST(RKImportExport, BuiltInModulesTakeTheirIdsFlagsKindsAndIconsFromTheTable) {
  using E = CRKImportExport::EBuiltIn;
  struct Case {
    E which;
    const char16_t* id;
    DWORD flags, kind;
    int icon;
    std::vector<std::u16string> extensions;
  };
  const Case cases[] = {
      {E::ePrinting, u"BEA34F9F-23C7-449A-B4A4-7F8C665AF25B", 0x1E006, 0, 147, {}},
      {E::eEMail, u"1EB0B2F6-54F3-4326-BE13-FA7CAB0C1FB6", 0x1E006, 0, 146, {}},
      {E::eGroupsImport, u"A4D37A1C-D4DD-4BF9-B3E5-C00F77E6592E", 0x21001, 4, 143, {u".RKCS", u".RKCSX"}},
      {E::eGroupsExport, u"AECADFB6-F569-413C-BF73-BD5FEE8DF134", 0x08002, 4, 142, {}},
      {E::eTextExport, u"02982B5C-9D97-4847-989B-8795CB963D84", 0x1E006, 0, 141, {}},
      {E::eImageExport, u"BA12C882-D45A-4C22-9D9F-0A21292F5B3B", 0x1E006, 0, 144, {}},
  };
  for (const Case& c : cases) {
    ImportExportTestsBuiltIn module(c.which);
    ASSERT_TRUE(module.GetInfo());
    const CRKImportExport::SInfo& info = module.Info();
    SCOPED_TRACE(plat::ToUtf8(c.id));
    EXPECT_EQ(info.id, CString(c.id));
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.icon, c.icon);
    std::vector<std::u16string> extensions;
    for (const CString& e : info.extensions) extensions.emplace_back(e.GetString());
    EXPECT_EQ(extensions, c.extensions);
    EXPECT_FALSE(info.version.IsEmpty());
    EXPECT_NE(info.copyright.Find(u"Orvida"), -1);
  }
}

// A catalogue of twelve files in the root folder 1 and its sub-folders 2
// and 3 (file n in folder (n - 1) % 3 + 1), the categories 4 (4, 8, 12) and
// 5 (5, 10), and files 3 and 9 in the bookmarks collection, 9 and 11 in the
// red dot's.
TEST(RKImportExport, ResolveFileIdsGivesTheFilesOfEachKindOfContextOnceEach) {
  testsupport::TestFolder dir;
  COrvidaApp app;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &fs, dir, u"scopes", 12, 3, {}, 2);
  ASSERT_NE(engine, nullptr);
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(engine->CollectionManager().CollectionAddFiles(CRKCollectionManager::eTypeBookmarks, {3, 9}, true));
  ASSERT_TRUE(engine->CollectionManager().CollectionAddFiles(CRKCollectionManager::eTypeDotRed, {11, 9}, true));
  struct Case {
    const char* what;
    LONG type;
    std::vector<DWORD> ids;
    LONG recursive;
    int includeSubItems;
    std::vector<UINT> files;
  };
  const Case cases[] = {
      {"the whole catalogue", exctDB, {}, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"folders without sub-items, in their order", exctFolder, {2, 1}, 0, 0, {2, 5, 8, 11, 1, 4, 7, 10}},
      {"a sub-folder, then its parent with sub-items: each file once, where first seen",
       exctFolder,
       {2, 1},
       0,
       1,
       {2, 5, 8, 11, 1, 3, 4, 6, 7, 9, 10, 12}},
      {"the parent first, the context asking for sub-items",
       exctFolder,
       {1, 3},
       1,
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"a folder the catalogue lacks adds nothing", exctFolder, {77, 3}, 0, 0, {3, 6, 9, 12}},
      {"categories: their union, ascending", exctCategory, {5, 4, 99}, 0, 0, {4, 5, 8, 10, 12}},
      {"categories with the root: every file", exctCategory, {5, 1}, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"collections: their union, ascending",
       exctCollection,
       {CRKCollectionManager::eTypeDotRed, CRKCollectionManager::eTypeBookmarks},
       0,
       0,
       {3, 9, 11}},
      {"files as picked, repeats kept", exctFile, {9, 3, 9}, 0, 0, {9, 3, 9}},
      {"files from outside are no catalogue files", exctHDROP, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SExecutionContext context;
    context.type = c.type;
    context.ids = c.ids;
    context.recursive = c.recursive;
    if (c.type == exctHDROP) context.strings = {u"C:\\Drop\\a.jpg"};
    std::vector<UINT> files{42};
    EXPECT_TRUE(CRKImportExport::ResolveFileIds(nullptr, context, files, c.includeSubItems));
    EXPECT_EQ(files, c.files);
  }
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
}
