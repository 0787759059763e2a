// The categories of a conversion run: the tree with its fields and files,
// the records left out, the progress, and the formulas turned into text the
// target's parser takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "testsupport/Orvida4DatabaseWriter.h"

using namespace convertertest;
using testsupport::Orvida4CategoryRecord;
using testsupport::Orvida4FormulaItem;

namespace {

// A tree link is stored on both sides, as `parent` in the child and as an id in the parent's
// `children`, and nothing here keeps the two in step. The caller has to pass matching ids, or
// mismatched ones on purpose, as the loop case does. Fields not passed in keep the record's
// defaults.
Orvida4CategoryRecord GroupsRecord(UINT id, const char16_t* name, UINT parent = 0, std::vector<UINT> children = {}) {
  Orvida4CategoryRecord r;
  r.id = id;
  r.name = name;
  r.parent = parent;
  r.children = std::move(children);
  return r;
}

// What `value` means depends on `kind`: the old id for a category or folder item, the number
// itself for a rating. `flags` matters here for category items, where 1 gives the form without
// recursion and 2 the distinct form. The texts t1 to t4 are left to the caller.
Orvida4FormulaItem GroupsItem(LONG kind, UINT value = 0, LONG flags = 0) {
  Orvida4FormulaItem item;
  item.kind = kind;
  item.value = value;
  item.flags = flags;
  return item;
}

std::string GroupsReplace(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains `what` is not
  // replaced again and the loop ends. `what` must not be empty, since an empty string is found at
  // every position.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// The source holds a good branch (10, 11, 12) and one small tree for each reason to leave
// something out. The test then compares three views of the run: the warnings, the protocol lines,
// and the categories read back from the target through the old-to-new id maps.
TEST_F(ConverterRun, TheCategoryTreeConvertsWithItsFieldsAndFilesAndLeavesOutWhatIsNotTheUsers) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    w.AddFile(OldFile(1, 1, u"one.jpg"));
    w.AddFile(OldFile(2, 1, u"two.jpg"));
    w.AddFile(OldFile(3, 77, u"lost.jpg"));  // its folder is not in the source
    w.AddSettings({});

    auto top = GroupsRecord(10, u"Top", 0, {11});
    // The old bits do not carry over one to one. The target is expected to hold 0x2, 0x4, 0x8,
    // 0x10 and 0x40 unchanged, while 0x1, 0x20 and 0x100 are gone from the flags; 0x2000 and a
    // colour code setting of 1 appear instead.
    top.flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100;
    top.colour = 0x123456;
    top.sortSequence = 5;
    top.description = u"the top";
    top.shortcut = u"T";
    // Files 1 and 2 are expected to remain. File 3 is dropped with its unknown folder, and 99 is
    // an id no file record has.
    top.files = {1, 2, 3, 99};
    w.AddCategory(top);
    auto middle = GroupsRecord(11, u"Middle", 10, {12, 13});
    middle.flags = 0x4;
    middle.colour = 0x654321;  // without the colour-code bit: not taken
    w.AddCategory(middle);
    auto bottom = GroupsRecord(12, u"Bottom", 11);
    bottom.version = 3;  // before the sort sequence was stored
    // The 9 must not reach the target: for a version 3 record the expected committed value is -1,
    // the same as for categories that set no sequence.
    bottom.sortSequence = 9;
    w.AddCategory(bottom);
    // The two names differ in one letter's case. The first is left out without a warning and the
    // second converts like a user's category, so the name has to be compared with case.
    w.AddCategory(GroupsRecord(20, u"@Interactive"));
    w.AddCategory(GroupsRecord(21, u"@interactive"));
    auto dataDriven = GroupsRecord(30, u"By camera", 0, {31});
    // This text is what sets the record apart from an ordinary parent. The category is skipped
    // with a warning that names it, and its child 31 goes with it without a warning of its own.
    dataDriven.dataText1 = u"Camera";
    w.AddCategory(dataDriven);
    w.AddCategory(GroupsRecord(31, u"Under the data-driven one", 30));
    // This category is recognised by its id, as its name and fields are ordinary. It and its child
    // 40 disappear without a warning.
    w.AddCategory(GroupsRecord(0xFFFFEFFF, u"Internal", 0, {40}));
    w.AddCategory(GroupsRecord(40, u"Under the internal one", 0xFFFFEFFF));
    // A name its parent already has: left out with what is below it.
    w.AddCategory(GroupsRecord(13, u"Bottom", 11, {14}));
    w.AddCategory(GroupsRecord(14, u"Under the second one", 13));
    // A child that lists its own parent as its child.
    w.AddCategory(GroupsRecord(60, u"Loop", 0, {61}));
    // Both categories still convert, with 61 below 60. Meeting 60 a second time gives one warning
    // and ends the descent there, otherwise the walk would go round for ever.
    w.AddCategory(GroupsRecord(61, u"Inner", 60, {60}));
  });
  // The sort sequences as the run committed them: the diagnosis after the
  // commit gives every category a sort sequence that is not negative.
  std::map<UINT, int> committedSortSequences;
  // The check has to be registered before Convert(), because it runs inside the conversion,
  // between the commit and the diagnosis. Read after the run, the sequences expected to be -1
  // would already have been changed.
  CheckCommittedBeforeDiagnosis([&] {
    for (const auto& [oldId, newId] : m_run->CategoryMap()) {
      CRKGroup5 group;
      // A category that cannot be read gets no entry, so the later `at()` throws and fails the
      // test instead of comparing with a default of 0.
      if (m_engine->GetGroup(newId, &group) == kOk) committedSortSequences[oldId] = group.SortSequence();
    }
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  // This counts the records in the source, including those left out: 13 were written, though six
  // end up in the category map.
  EXPECT_EQ(m_run->Counts().categories, 13u);
  // The list is compared whole and in order, so a new warning anywhere in the run breaks it. The
  // second "Bottom" gives none. Files 1 and 2 were not created on disk, hence the off-line warning
  // for two.
  EXPECT_EQ(Texts(m_run->Warnings()),
            (std::vector<std::string>{
                "1 file(s) skipped because their folder was not converted.",
                "Skipping data-driven category 'By camera'. Cannot import this type of category.",
                "Category 'Loop' [60] is listed more than once in the category tree.", OfflineWarning(2)}))
      << Protocol();
  const std::map<UINT, UINT> converted = m_run->CategoryMap();
  std::vector<UINT> oldIds;
  for (const auto& [oldId, newId] : converted) oldIds.push_back(oldId);
  // The ids come out ascending because the map is ordered by old id, so the expected list must be
  // sorted too.
  EXPECT_EQ(oldIds, (std::vector<UINT>{10, 11, 12, 21, 60, 61})) << Protocol();
  for (const char* line : {"-- Converting categories.", "\tTop", "\tMiddle", "\tBottom", "\t@interactive"})
    EXPECT_TRUE(HasLine(line)) << line << "\n" << Protocol();
  // Categories 12 and 13 both write their line: the name is logged before the clash with the
  // sibling is found, so a line in the protocol does not prove that a category was converted.
  EXPECT_EQ(std::count(m_lines.begin(), m_lines.end(), "\tBottom"), 2) << Protocol();
  for (const char* line : {"\t@Interactive", "\tBy camera", "\tInternal", "\tUnder the internal one",
                           "\tUnder the second one"})
    EXPECT_FALSE(HasLine(line)) << line << "\n" << Protocol();

  OpenTarget();
  struct Expected {
    UINT oldId;
    UINT oldParent;  // 0 at the top
    const char* name;
    DWORD flags;
    COLORREF backColour;
    DWORD colourCode;
    int sortSequence;
    std::vector<UINT> oldFiles;
  };
  // The white back colour with colour code 0 is what a category without a taken colour shows. For
  // "Middle" this proves that its stored 0x654321 was ignored.
  const std::vector<Expected> expected = {
      {10, 0, "Top", 0x2000 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40, COLORREF(0x123456), 1, 5, {1, 2}},
      {11, 10, "Middle", 0x4, COLORREF(0xFFFFFF), 0, -1, {}},
      {12, 11, "Bottom", 0, COLORREF(0xFFFFFF), 0, -1, {}},
      {21, 0, "@interactive", 0, COLORREF(0xFFFFFF), 0, -1, {}},
      {61, 60, "Inner", 0, COLORREF(0xFFFFFF), 0, -1, {}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    CRKGroup5 group;
    ASSERT_EQ(m_engine->GetGroup(converted.at(e.oldId), &group), kOk);
    EXPECT_EQ(RunUtf8(group.Name()), e.name);
    EXPECT_EQ(group.Parent(), e.oldParent == 0 ? 0u : converted.at(e.oldParent));
    EXPECT_EQ(group.Flags(), e.flags);
    EXPECT_EQ(group.BackColor(), e.backColour);
    EXPECT_EQ(group.ColorCodeSettings(), e.colourCode);
    EXPECT_EQ(committedSortSequences.at(e.oldId), e.sortSequence);
    std::vector<UINT> files;
    // The group holds new file ids, so membership is tested through the file map and reported as
    // old ids, which the expected lists use.
    for (const auto& [oldId, newId] : m_run->FileMap())
      if (group.Files().Test(newId)) files.push_back(oldId);
    EXPECT_EQ(files, e.oldFiles);
  }
  CRKGroup5 top;
  ASSERT_EQ(m_engine->GetGroup(converted.at(10), &top), kOk);
  EXPECT_EQ(RunUtf8(top.Description()), "the top");
  EXPECT_EQ(RunUtf8(top.Shortcut()), "T");
}

// Old file ids far apart take the file map itself rather than a table by id.
TEST_F(ConverterRun, CategoriesKeepTheirFilesWhenTheOldFileIdsLieFarApart) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddFolder(OldFolder(1, u"pics", 0, {}));
    for (const UINT id : {2u, 40u, 3000000u})
      w.AddFile(OldFile(id, 1, plat::FromUtf8("f" + std::to_string(id) + ".jpg")));
    w.AddSettings({});
    auto wide = GroupsRecord(10, u"Wide");
    // 3000001 lies just past the largest old file id, so it also tests a lookup beyond the end of
    // the known ids. It must be dropped without disturbing the other three.
    wide.files = {2, 40, 3000000, 3000001};  // the last was never a file
    w.AddCategory(wide);
    auto narrow = GroupsRecord(11, u"Narrow");
    narrow.files = {40};
    w.AddCategory(narrow);
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  OpenTarget();
  for (const auto& [oldCategory, oldFiles] :
       std::vector<std::pair<UINT, std::vector<UINT>>>{{10, {2, 40, 3000000}}, {11, {40}}}) {
    SCOPED_TRACE(oldCategory);
    CRKGroup5 group;
    ASSERT_EQ(m_engine->GetGroup(m_run->CategoryMap().at(oldCategory), &group), kOk);
    std::vector<UINT> files;
    for (const auto& [oldId, newId] : m_run->FileMap())
      if (group.Files().Test(newId)) files.push_back(oldId);
    EXPECT_EQ(files, oldFiles);
  }
}

TEST_F(ConverterRun, CategoriesReportTheirProgressEveryTenAndAtTheEnd) {
  WriteSource([&](Orvida4DatabaseWriter& w) {
    w.AddSettings({});
    // The names must differ, because a second category of the same name under one parent is left
    // out and the map would then hold fewer than 25.
    for (UINT id = 1; id <= 25; ++id)
      w.AddCategory(GroupsRecord(id, CString(plat::FromUtf8("C" + std::to_string(id)).c_str())));
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  EXPECT_EQ(m_run->CategoryMap().size(), 25u);
  // The first pair announces 25 units, the others give positions. As 25 is not a multiple of ten,
  // the closing {6, 25} shows that the end is reported in its own right.
  EXPECT_EQ(ReportsOfStep(7), (std::vector<RunReport>{{5, 25}, {6, 0}, {6, 10}, {6, 20}, {6, 25}}));
}

// Each case becomes a category whose items form one formula. Its text is checked twice, in the
// protocol line and as the target writes it back from the parsed expression, so both the
// conversion and the parser have to agree with the table.
TEST_F(ConverterRun, FormulasOfEveryItemKindConvertToTextTheTargetParserTakes) {
  enum : LONG {
    kGroup = 2, kFolder = 4, kFolderTree = 8, kSelection = 32, kAnd = 256, kOr = 512, kNot = 1024,
    kOpen = 4096, kClose = 8192, kText = 0x8000, kUncategorized = 0x10000, kRating = 0x40000, kLabel = 0x80000,
  };
  auto text = [](const char16_t* t1) {
    Orvida4FormulaItem item = GroupsItem(kText);
    item.t1 = t1;
    return item;
  };
  // The two texts must equal the medium's label and serial given to folder 1 below; with "A" and
  // "B" the token ends in <A.B>.
  auto filtered = [](const char16_t* t2, const char16_t* t3) {
    Orvida4FormulaItem item = GroupsItem(kFolder, 1);
    item.t2 = t2;
    item.t3 = t3;
    return item;
  };
  auto label = [] {
    Orvida4FormulaItem item = GroupsItem(kLabel);
    item.t4 = u"Red";
    return item;
  };
  // {A} stands for the full name of category A, {F} for the location of folder F.
  struct Case {
    const char* name;
    std::vector<Orvida4FormulaItem> items;
    std::string formula;  // empty: none is set
    std::vector<std::string> warnings;
  };
  // Items are joined without spaces, so blanks appear just where a text item supplies them. In the
  // last two cases a name that would break the quoting or the brackets is left out of the text:
  // "quoted name" keeps a dangling AND and "bracket in brackets" keeps nothing, and the parser
  // refuses both with 15003.
  const std::vector<Case> cases = {
      {"category, and, folder tree", {GroupsItem(kGroup, 1), GroupsItem(kAnd), GroupsItem(kFolderTree, 1)},
       "\"{A}\"AND\"@RFolder[{F}]\"", {}},
      {"without recursion", {GroupsItem(kGroup, 1, 1)}, "\"@CatNoRecurse[@All|{A}]\"", {}},
      {"distinct", {GroupsItem(kGroup, 1, 2)}, "\"@CatDistinct[@All|{A}]\"", {}},
      {"folder with a filter", {filtered(u"A", u"B")}, "\"@Folder[{F}<A.B>]\"", {}},
      {"rating or label", {GroupsItem(kRating, 3), GroupsItem(kOr), label()}, "\"@Rating[3]\"OR\"@Label[Red]\"", {}},
      {"brackets, not, uncategorised",
       {GroupsItem(kOpen), GroupsItem(kGroup, 1), GroupsItem(kOr), GroupsItem(kUncategorized), GroupsItem(kClose),
        GroupsItem(kNot), GroupsItem(kRating, 5)},
       "(\"{A}\"OR\"@UnCategorized\")NOT\"@Rating[5]\"", {}},
      {"literal text", {GroupsItem(kGroup, 1), text(u" "), GroupsItem(kOr), text(u" "), GroupsItem(kUncategorized)},
       "\"{A}\" OR \"@UnCategorized\"", {}},
      {"selection alone", {GroupsItem(kSelection)}, "",
       {"Persistent selections no longer supported. Removed from category 'selection alone'"}},
      {"missing category", {GroupsItem(kGroup, 777)}, "",
       {"Category 'missing category' not found while parsing a category expression. This category was not imported "
        "for some reason. Skipping."}},
      {"missing folder", {GroupsItem(kFolder, 888)}, "", {"Folder [888] not found in target database. Skipping."}},
      {"quoted name", {GroupsItem(kGroup, 1), GroupsItem(kAnd), GroupsItem(kGroup, 2)}, "",
       {"Parsing category expression for category 'quoted name' failed with: 15003. Expression is: '\"{A}\"AND'"}},
      {"bracket in brackets", {GroupsItem(kGroup, 3, 1)}, "",
       {"Parsing category expression for category 'bracket in brackets' failed with: 15003. Expression is: ''"}},
  };
  WriteSource([&](Orvida4DatabaseWriter& w) {
    auto folder = OldFolder(1, u"pics", 0, {});
    folder.mediaLabel = u"A";  // the medium's id and serial the filtered token names
    folder.mediaSerial = u"B";
    w.AddFolder(folder);
    w.AddSettings({});
    w.AddCategory(GroupsRecord(1, u"A"));
    w.AddCategory(GroupsRecord(2, u"Q\" OR \"B"));
    w.AddCategory(GroupsRecord(3, u"Br]acket"));
    // Ids 1 to 3 are the operands the formulas refer to. The twelve cases follow from 100 to 111
    // in table order, and the checking loop counts the same way, so both loops must start at the
    // same id and step once per case.
    UINT id = 100;
    for (const Case& c : cases) {
      auto r = GroupsRecord(id++, CString(plat::FromUtf8(c.name).c_str()));
      r.items = c.items;
      w.AddCategory(r);
    }
  });
  Convert();
  ASSERT_FALSE(m_run->IsFailed()) << Protocol() << LogErrors();
  const std::map<UINT, UINT> converted = m_run->CategoryMap();
  const std::vector<std::string> warnings = Texts(m_run->Warnings());

  OpenTarget();
  CString fullName;
  ASSERT_EQ(m_engine->GetFullGroupName(converted.at(1), fullName), kOk);
  CRKFolder5 folder;
  ASSERT_EQ(m_engine->Catalog().LookupFolder(m_run->FolderMap().at(1), folder), kOk);
  const std::string location = plat::ToUtf8(folder.URI().AsString());
  // The placeholders can be filled in only now, because the full name and the folder's location
  // are read from the converted target.
  auto resolve = [&](std::string t) { return GroupsReplace(GroupsReplace(t, "{A}", RunUtf8(fullName)), "{F}", location); };

  UINT id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKGroup5 group;
    ASSERT_EQ(m_engine->GetGroup(converted.at(id++), &group), kOk);
    if (c.formula.empty()) {
      // The category itself must still exist without its formula. The protocol is searched by the
      // start of the line, since any text after the name and colon would mean that a formula was
      // logged.
      EXPECT_TRUE(group.InfixExpr().empty());
      EXPECT_FALSE(std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string& l) { return l.rfind("\t" + std::string(c.name) + ": ", 0) == 0; }))
          << Protocol();
    } else {
      EXPECT_TRUE(HasLine("\t" + std::string(c.name) + ": " + resolve(c.formula))) << Protocol();
      EXPECT_FALSE(group.InfixExpr().empty()) << "the parser refused it";
      EXPECT_EQ(RunUtf8(group.Expression(m_engine->Catalog())), resolve(c.formula));
    }
    for (const std::string& warning : c.warnings)
      EXPECT_EQ(std::count(warnings.begin(), warnings.end(), resolve(warning)), 1) << resolve(warning);
  }
  // Nothing but the cases' own warnings.
  size_t expectedWarnings = 0;
  // The sum is five. No off-line warning is added to it, because this source has a folder but no
  // files.
  for (const Case& c : cases) expectedWarnings += c.warnings.size();
  EXPECT_EQ(warnings.size(), expectedWarnings) << Protocol();
}
