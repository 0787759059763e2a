// The Category object over a category tree made through the engine: names,
// the tree (parent, children of a category and of "@All", full names), the
// alias and the flag properties; every put against the record the engine
// holds and the one read back from the file after the database is opened
// again (assign actions, colour flags, a system colour, seal refused,
// an empty description); the refusals on a read-only database; a deleted
// category; the method tracker's entries; the pointer checks; both
// interfaces' member tables in slot order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/TypeInfo.h"
#include "src/app/tests/atlclasses/CategoryCatalogue.h"
#include "ui/OleCtl.h"
#include "ui/WinUser.h"

namespace {

using categorytest::Catalogue;

class CategoryObject : public Catalogue {};

std::string CategoryTestText(BSTR text) { return plat::ToUtf8(filescripttest::Take(text)); }

TEST_F(CategoryObject, TheTreeAndTheNamesAreTheEnginesOfNow) {
  _com_ptr_t<ICategory> related;
  ASSERT_EQ(Category(top)->Parent(&related), S_OK);
  EXPECT_EQ(IdOf(related), 0u) << "a top-level category has no parent";
  ASSERT_EQ(Category(CRKGroup5::kRootId)->Parent(&related), S_OK);
  EXPECT_EQ(IdOf(related), 0u) << "nor has the root";
  ASSERT_EQ(Category(leaf)->Parent(&related), S_OK);
  EXPECT_EQ(IdOf(related), child);

  _com_ptr_t<ICategories> children;
  ASSERT_EQ(Category(CRKGroup5::kRootId)->Children(&children), S_OK);
  std::vector<UINT> topLevel;
  ASSERT_EQ(Engine().GetTopLevelGroups(topLevel), 10001u);
  EXPECT_EQ(IdsOf(children), topLevel);
  for (UINT id : {top, other, number, alias, places, locked, keywords})
    EXPECT_NE(std::find(topLevel.begin(), topLevel.end(), id), topLevel.end()) << id;
  EXPECT_EQ(std::find(topLevel.begin(), topLevel.end(), CRKGroup5::kRootId), topLevel.end());
  ASSERT_EQ(Category(top)->Children(&children), S_OK);
  EXPECT_EQ(IdsOf(children), (std::vector<UINT>{child, sibling}));
  ASSERT_EQ(Category(leaf)->Children(&children), S_OK);
  EXPECT_TRUE(IdsOf(children).empty());

  const struct {
    UINT id;
    const char* qualified;
    const char* name;
  } names[] = {{top, "Top", "Top"}, {child, "Top|Child", "Child"}, {leaf, "Top|Child|Leaf", "Leaf"},
               {paris, "Places|Paris", "Paris"}};
  for (const auto& n : names) {
    BSTR text = nullptr;
    ASSERT_EQ(Category(n.id)->get_QualifiedName(&text), S_OK) << n.qualified;
    EXPECT_EQ(CategoryTestText(text), n.qualified);
    ASSERT_EQ(Category(n.id)->get_Name(&text), S_OK) << n.name;
    EXPECT_EQ(CategoryTestText(text), n.name);
  }

  // The object follows a rename made elsewhere.
  _com_ptr_t<ICategory> held = Category(sibling);
  ASSERT_EQ(Engine().RenameGroup(sibling, u"Renamed"), 10001u);
  BSTR text = nullptr;
  ASSERT_EQ(held->get_QualifiedName(&text), S_OK);
  EXPECT_EQ(CategoryTestText(text), "Top|Renamed");

  ASSERT_EQ(Category(alias)->get_Alias(&related), S_OK);
  EXPECT_EQ(IdOf(related), child);
  ASSERT_EQ(Category(child)->get_Alias(&related), S_OK);
  EXPECT_EQ(IdOf(related), 0u);
}

TEST_F(CategoryObject, EachFlagPropertyAnswersForItsKindOfCategory) {
  using Get = HRESULT (ICategory::*)(VARIANT_BOOL*);
  // The engine's own roots are system categories and "@Keywords" is a
  // data-driven root whose children are system and data-driven too.
  const struct {
    const char* member;
    Get get;
    std::vector<UINT> holders;
  } flags[] = {
      {"IsSystem", &ICategory::get_IsSystem, {locked, keywords, builder, sunset}},
      {"IsDataDriven", &ICategory::get_IsDataDriven, {places, paris, automatic, keywords, sunset}},
      {"IsDataDrivenRoot", &ICategory::get_IsDataDrivenRoot, {places, keywords}},
      {"IsDataDrivenChild", &ICategory::get_IsDataDrivenChild, {paris, automatic, sunset}},
      {"IsDataDrivenAuto", &ICategory::get_IsDataDrivenAuto, {automatic}},
      {"IsKeywordRoot", &ICategory::get_IsKeywordRoot, {keywords}},
      {"IsKeywordChild", &ICategory::get_IsKeywordChild, {sunset}},
      {"IsBuilderRoot", &ICategory::get_IsBuilderRoot, {builder}},
      {"IsAlias", &ICategory::get_IsAlias, {alias}},
  };
  const std::vector<UINT> everyKind = {top, child, alias, places, paris, automatic, locked, keywords, builder, sunset};
  for (const auto& f : flags) {
    for (UINT id : everyKind) {
      VARIANT_BOOL value = 7;
      ASSERT_EQ((Category(id).GetInterfacePtr()->*f.get)(&value), S_OK) << f.member << " " << id;
      const bool holds = std::find(f.holders.begin(), f.holders.end(), id) != f.holders.end();
      EXPECT_EQ(value, holds ? VARIANT_TRUE : VARIANT_FALSE) << f.member << " of " << plat::ToUtf8(Group(id).Name().GetString());
    }
  }
}

// Each row: a put on a fresh category, then what its get, the engine's
// record and the record read from the file after opening it again hold.
TEST_F(CategoryObject, PutsChangeTheStoredRecordAndNothingElse) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const DWORD systemHighlight = 0x80000000u | COLOR_HIGHLIGHT;
  const DWORD textValid = CCategory::eFlagTextColorValid, backValid = CCategory::eFlagBackColorValid;
  struct Row {
    const char* what;
    DWORD flagsBefore;
    std::function<HRESULT(ICategory*)> put;
    std::function<void(const CRKGroup5&)> check;
  };
  const DWORD exclusive = CRKGroup5::eFlagExclusive, siblings = CRKGroup5::eFlagExclusiveSiblings;
  const std::vector<Row> rows = {
      {"AssignAction 12 gives none", exclusive,
       [](ICategory* c) { return c->put_AssignAction(static_cast<CategoryAssignActions>(12)); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.Flags() & (exclusive | siblings), 0u); }},
      {"AssignAction 8 after 4 leaves the sibling action", 0,
       [](ICategory* c) {
         const HRESULT first = c->put_AssignAction(caaAll);
         return FAILED(first) ? first : c->put_AssignAction(caaSibling);
       },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.Flags() & (exclusive | siblings), siblings); }},
      {"TextColorValid 1 clears", textValid, [](ICategory* c) { return c->put_TextColorValid(1); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.Flags() & textValid, 0u); }},
      {"TextColorValid -1 sets", 0, [](ICategory* c) { return c->put_TextColorValid(VARIANT_TRUE); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.Flags() & textValid, textValid); }},
      {"BackgroundColorValid 1 clears", backValid, [](ICategory* c) { return c->put_BackgroundColorValid(1); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.Flags() & backValid, 0u); }},
      {"DirectAssignmentsOnly 1 sets", 0, [](ICategory* c) { return c->put_DirectAssignmentsOnly(1); },
       [&](const CRKGroup5& r) { EXPECT_TRUE(r.Flags() & CRKGroup5::eFlagNoChildFiles); }},
      {"IsSealed 1 sets", 0, [](ICategory* c) { return c->put_IsSealed(1); },
       [&](const CRKGroup5& r) { EXPECT_TRUE(r.IsSealed()); }},
      {"IsSealed 0 clears", CRKGroup5::eFlagSealed, [](ICategory* c) { return c->put_IsSealed(0); },
       [&](const CRKGroup5& r) { EXPECT_FALSE(r.IsSealed()); }},
      {"TextColor keeps a system colour as given and marks it set", 0,
       [&](ICategory* c) { return c->put_TextColor(systemHighlight); },
       [&](const CRKGroup5& r) {
         EXPECT_EQ(static_cast<DWORD>(r.TextColor()), systemHighlight);
         EXPECT_EQ(r.Flags() & (textValid | backValid), textValid);
       }},
      {"BackgroundColor of a system colour is its colour now", 0,
       [&](ICategory* c) { return c->put_BackgroundColor(systemHighlight); },
       [&](const CRKGroup5& r) {
         EXPECT_EQ(r.BackColor(), highlight);
         EXPECT_EQ(static_cast<DWORD>(r.TextColor()), 0u);
         EXPECT_EQ(r.Flags() & (textValid | backValid), backValid);
       }},
      {"BackgroundColor that is no colour keeps the old one, marked set", 0,
       [&](ICategory* c) { return c->put_BackgroundColor(0x03000000u); },
       [&](const CRKGroup5& r) {
         EXPECT_EQ(static_cast<DWORD>(r.BackColor()), 0xFFFFFFu);
         EXPECT_EQ(r.Flags() & backValid, backValid);
       }},
      {"ColorCodeSettings stored as given", 0,
       [](ICategory* c) { return c->put_ColorCodeSettings(static_cast<CategoryColorCodeSettings>(9)); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.ColorCodeSettings(), 9u); }},
      {"SortSequence stored as given", 0, [](ICategory* c) { return c->put_SortSequence(-42); },
       [&](const CRKGroup5& r) { EXPECT_EQ(r.SortSequence(), -42); }},
      {"Description", 0, [](ICategory* c) { return c->put_Description(apptest::Bstr(u"Summer 2026")); },
       [&](const CRKGroup5& r) { EXPECT_EQ(plat::ToUtf8(r.Description().GetString()), "Summer 2026"); }},
      {"Name through the task", 0, [](ICategory* c) { return c->put_Name(apptest::Bstr(u"Fresh")); },
       [&](const CRKGroup5& r) { EXPECT_EQ(plat::ToUtf8(r.Name().GetString()), "Fresh"); }},
  };
  std::vector<UINT> made;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const UINT id = Add(other, (u"row" + plat::FromUtf8(std::to_string(i))).c_str(), row.flagsBefore);
    made.push_back(id);
    SCOPED_TRACE(row.what);
    ASSERT_EQ(row.put(Category(id)), S_OK) << ErrorText();
    row.check(Group(id));
  }
  Reopen(false);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(std::string(rows[i].what) + " read from the file");
    rows[i].check(Group(made[i]));
  }
  // The gets read what the puts stored.
  CategoryAssignActions action = caaNone;
  ASSERT_EQ(Category(made[1])->get_AssignAction(&action), S_OK);
  EXPECT_EQ(action, caaSibling);
  ULONG colour = 0;
  ASSERT_EQ(Category(made[9])->get_BackgroundColor(&colour), S_OK);
  EXPECT_EQ(colour, static_cast<ULONG>(highlight));
  ASSERT_EQ(Category(made[8])->get_TextColor(&colour), S_OK);
  EXPECT_EQ(colour, systemHighlight);
  VARIANT_BOOL valid = 0;
  ASSERT_EQ(Category(made[8])->get_TextColorValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  ASSERT_EQ(Category(made[9])->get_BackgroundColorValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  INT sequence = 0;
  ASSERT_EQ(Category(made[12])->get_SortSequence(&sequence), S_OK);
  EXPECT_EQ(sequence, -42);
}

TEST_F(CategoryObject, RefusedPutsLeaveTheCategoryAsItWas) {
  // Sealing what the engine and the data grouper own.
  for (UINT id : {paris, places, locked}) {
    SCOPED_TRACE(plat::ToUtf8(Group(id).Name().GetString()));
    const DWORD before = Group(id).Flags();
    EXPECT_EQ(Category(id)->put_IsSealed(VARIANT_TRUE), E_FAIL);
    const std::string text = ErrorText();
    EXPECT_EQ(text.rfind("[10008] '", 0), 0u) << text;
    EXPECT_EQ(Group(id).Flags(), before);
  }
  // Empty texts: no error information, nothing stored.
  CRKGroup5 described = Group(top);
  described.Description() = u"Kept";
  ASSERT_EQ(Engine().SetGroup(&described, 64, 0), 10001u);
  const struct {
    const char* what;
    std::function<HRESULT()> put;
  } empties[] = {
      {"empty description", [&] { return Category(top)->put_Description(apptest::Bstr(u"")); }},
      {"null description", [&] { return Category(top)->put_Description(nullptr); }},
      {"empty name", [&] { return Category(top)->put_Name(apptest::Bstr(u"")); }},
      {"null name", [&] { return Category(top)->put_Name(nullptr); }},
  };
  for (const auto& e : empties) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(e.put(), E_INVALIDARG) << e.what;
    EXPECT_FALSE(filescripttest::TakeThreadError().present) << e.what;
  }
  EXPECT_EQ(plat::ToUtf8(Group(top).Description().GetString()), "Kept");
  EXPECT_EQ(plat::ToUtf8(Group(top).Name().GetString()), "Top");
  // A sibling's name is the engine's refusal, through the task.
  EXPECT_EQ(Category(sibling)->put_Name(apptest::Bstr(u"Child")), E_FAIL);
  EXPECT_EQ(ErrorText().rfind("[10124] '", 0), 0u);
  EXPECT_EQ(plat::ToUtf8(Group(sibling).Name().GetString()), "Sibling");
}

TEST_F(CategoryObject, OnAReadOnlyDatabaseGetsWorkAndPutsReportTheirForm) {
  Reopen(true);
  BSTR text = nullptr;
  ASSERT_EQ(Category(child)->get_Name(&text), S_OK);
  EXPECT_EQ(CategoryTestText(text), "Child");
  ASSERT_EQ(Category(child)->get_QualifiedName(&text), S_OK);
  EXPECT_EQ(CategoryTestText(text), "Top|Child");
  CategoryAssignActions action = caaAll;
  EXPECT_EQ(Category(child)->get_AssignAction(&action), S_OK);
  EXPECT_EQ(action, caaNone);
  INT sequence = 5;
  EXPECT_EQ(Category(child)->get_SortSequence(&sequence), S_OK);
  VARIANT_BOOL flag = 5;
  EXPECT_EQ(Category(child)->get_IsSealed(&flag), S_OK);
  EXPECT_EQ(Category(child)->get_DirectAssignmentsOnly(&flag), S_OK);
  _com_ptr_t<ICategory> parent;
  EXPECT_EQ(Category(child)->Parent(&parent), S_OK);
  EXPECT_EQ(IdOf(parent), top);
  ULONG colour = 0;
  CategoryColorCodeSettings coding = cccsInherit;
  _com_ptr_t<ICategories> children;
  _com_ptr_t<IFiles> files;
  const struct {
    const char* member;
    std::function<HRESULT(ICategory*)> get;
  } gets[] = {
      {"Description", [&](ICategory* c) { return c->get_Description(&text); }},
      {"TextColor", [&](ICategory* c) { return c->get_TextColor(&colour); }},
      {"BackgroundColor", [&](ICategory* c) { return c->get_BackgroundColor(&colour); }},
      {"TextColorValid", [&](ICategory* c) { return c->get_TextColorValid(&flag); }},
      {"ColorCodeSettings", [&](ICategory* c) { return c->get_ColorCodeSettings(&coding); }},
      {"IsSystem", [&](ICategory* c) { return c->get_IsSystem(&flag); }},
      {"IsAlias", [&](ICategory* c) { return c->get_IsAlias(&flag); }},
      {"Alias", [&](ICategory* c) { return c->get_Alias(&parent); }},
      {"Children", [&](ICategory* c) { return c->Children(&children); }},
      {"Formula", [&](ICategory* c) { return c->get_Formula(&text); }},
      {"Files", [&](ICategory* c) { return c->Files(&files); }},
      {"DirectFiles", [&](ICategory* c) { return c->DirectFiles(&files); }},
  };
  text = nullptr;
  for (const auto& g : gets) {
    EXPECT_EQ(g.get(Category(child)), S_OK) << g.member;
    if (text != nullptr) SysFreeString(text);
    text = nullptr;
  }

  const struct {
    const char* member;
    std::function<HRESULT(ICategory*)> put;
    const char* number;
  } puts[] = {
      {"Description", [](ICategory* c) { return c->put_Description(apptest::Bstr(u"x")); }, "[45010] '"},
      {"ColorCodeSettings", [](ICategory* c) { return c->put_ColorCodeSettings(cccsEnabled); }, "[45010] '"},
      {"TextColor", [](ICategory* c) { return c->put_TextColor(255); }, "[45010] '"},
      {"BackgroundColor", [](ICategory* c) { return c->put_BackgroundColor(255); }, "[45010] '"},
      {"TextColorValid", [](ICategory* c) { return c->put_TextColorValid(VARIANT_TRUE); }, "[45010] '"},
      {"BackgroundColorValid", [](ICategory* c) { return c->put_BackgroundColorValid(VARIANT_TRUE); }, "[45010] '"},
      {"Name", [](ICategory* c) { return c->put_Name(apptest::Bstr(u"x")); }, "[10501] '"},
      {"AssignAction", [](ICategory* c) { return c->put_AssignAction(caaAll); }, "[10501] '"},
      {"DirectAssignmentsOnly", [](ICategory* c) { return c->put_DirectAssignmentsOnly(VARIANT_TRUE); }, "[10501] '"},
      {"SortSequence", [](ICategory* c) { return c->put_SortSequence(3); }, "[10501] '"},
      {"IsSealed", [](ICategory* c) { return c->put_IsSealed(VARIANT_TRUE); }, "[10501] '"},
  };
  const CRKGroup5 before = Group(child);
  for (const auto& p : puts) {
    EXPECT_EQ(p.put(Category(child)), E_FAIL) << p.member;
    const filescripttest::ThreadError error = filescripttest::TakeThreadError();
    EXPECT_EQ(plat::ToUtf8(error.description).rfind(p.number, 0), 0u) << p.member << ": " << plat::ToUtf8(error.description);
    EXPECT_EQ(error.helpContext, 46000u) << p.member;
  }
  const CRKGroup5 after = Group(child);
  EXPECT_EQ(after.Flags(), before.Flags());
  EXPECT_EQ(after.Name(), before.Name());
  EXPECT_EQ(after.Description(), before.Description());
  EXPECT_EQ(after.SortSequence(), before.SortSequence());
}

// The look-up's own text ("[10020] '...'") for every member that needs the
// record, the flag gets too (never a plain false); the full name and the
// rename report the engine's and the task's code.
TEST_F(CategoryObject, ADeletedCategoryFailsWithTheLookupsText) {
  _com_ptr_t<ICategory> gone = Category(sibling);
  ASSERT_EQ(Engine().RemoveGroup(sibling), 10001u);
  BSTR text = nullptr;
  VARIANT_BOOL flag = 0;
  ULONG colour = 0;
  INT sequence = 0;
  _com_ptr_t<ICategory> related;
  _com_ptr_t<ICategories> children;
  const struct {
    const char* member;
    std::function<HRESULT()> call;
  } members[] = {
      {"Name", [&] { return gone->get_Name(&text); }},
      {"Description", [&] { return gone->get_Description(&text); }},
      {"QualifiedName", [&] { return gone->get_QualifiedName(&text); }},
      {"IsAlias", [&] { return gone->get_IsAlias(&flag); }},
      {"IsSystem", [&] { return gone->get_IsSystem(&flag); }},
      {"IsSealed", [&] { return gone->get_IsSealed(&flag); }},
      {"TextColor", [&] { return gone->get_TextColor(&colour); }},
      {"SortSequence", [&] { return gone->get_SortSequence(&sequence); }},
      {"Parent", [&] { return gone->Parent(&related); }},
      {"Alias", [&] { return gone->get_Alias(&related); }},
      {"Children", [&] { return gone->Children(&children); }},
      {"put Description", [&] { return gone->put_Description(apptest::Bstr(u"x")); }},
      {"put SortSequence", [&] { return gone->put_SortSequence(1); }},
      {"put Name", [&] { return gone->put_Name(apptest::Bstr(u"x")); }},
  };
  for (const auto& m : members) {
    flag = 3;
    EXPECT_EQ(m.call(), E_FAIL) << m.member;
    const std::string error = ErrorText();
    EXPECT_EQ(error.rfind("[10020] '", 0), 0u) << m.member << ": " << error;
  }
  EXPECT_EQ(flag, 3) << "the out value is written only after the look-up";
  EXPECT_EQ(related.GetInterfacePtr(), nullptr);
  EXPECT_EQ(Engine().GetGroup(sibling, nullptr), 10020u) << "nothing was stored for it";
}

TEST_F(CategoryObject, TrackedPutsLogTheirEntry) {
  ASSERT_EQ(Category(top)->put_SortSequence(2), S_OK);
  ASSERT_EQ(Category(top)->put_TextColor(1), S_OK);
  ASSERT_EQ(Category(top)->put_AssignAction(caaAll), S_OK);
  const std::string log = AppLog();
  for (const char* name : {"CCategory::put_SortSequence", "CCategory::put_TextColor", "CCategory::put_AssignAction"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
}

TEST_F(CategoryObject, NullAndUnwritableOutPointersAreRefused) {
  _com_ptr_t<ICategory> c = Category(top);
  auto bstr = [](void* p) { return static_cast<BSTR*>(p); };
  auto vb = [](void* p) { return static_cast<VARIANT_BOOL*>(p); };
  filescripttest::ExpectPointersRefused(
      {
          {"Name", [&](void* p) { return c->get_Name(bstr(p)); }},
          {"Description", [&](void* p) { return c->get_Description(bstr(p)); }},
          {"QualifiedName", [&](void* p) { return c->get_QualifiedName(bstr(p)); }},
          {"Parent", [&](void* p) { return c->Parent(static_cast<ICategory**>(p)); }},
          {"Children", [&](void* p) { return c->Children(static_cast<ICategories**>(p)); }},
          {"Alias", [&](void* p) { return c->get_Alias(static_cast<ICategory**>(p)); }},
          {"TextColor", [&](void* p) { return c->get_TextColor(static_cast<ULONG*>(p)); }},
          {"SortSequence", [&](void* p) { return c->get_SortSequence(static_cast<INT*>(p)); }},
          {"AssignAction", [&](void* p) { return c->get_AssignAction(static_cast<CategoryAssignActions*>(p)); }},
          {"IsAlias", [&](void* p) { return c->get_IsAlias(vb(p)); }},
          {"IsDataDriven", [&](void* p) { return c->get_IsDataDriven(vb(p)); }},
          {"Formula", [&](void* p) { return c->get_Formula(bstr(p)); }},
          {"Files", [&](void* p) { return c->Files(static_cast<IFiles**>(p)); }},
          {"DirectFiles", [&](void* p) { return c->DirectFiles(static_cast<IFiles**>(p)); }},
      },
      IID_ICategory);
}

// What other programs and scripts bind to: each interface's members in
// slot order with their dispatch ids, kinds and parameter counts.
TEST_F(CategoryObject, TheMemberTablesKeepTheirSlotsAndIds) {
  struct Slot {
    const char16_t* name;
    MEMBERID id;
    INVOKEKIND kind;
    SHORT params;
  };
  const INVOKEKIND M = INVOKE_FUNC, G = INVOKE_PROPERTYGET, P = INVOKE_PROPERTYPUT;
  const std::vector<Slot> category = {
      {u"__GetThis", 1, M, 1}, {u"Name", 2, G, 1}, {u"Name", 2, P, 1}, {u"Description", 3, G, 1},
      {u"Description", 3, P, 1}, {u"Parent", 4, M, 1}, {u"Children", 5, M, 1}, {u"Files", 6, M, 1},
      {u"QualifiedName", 7, G, 1}, {u"AssignFile", 8, M, 1}, {u"UnassignFile", 9, M, 2}, {u"HasFile", 10, M, 2},
      {u"HasFileReference", 11, M, 2}, {u"Formula", 12, G, 1}, {u"SetFormula", 13, M, 3},
      {u"ColorCodeSettings", 14, G, 1}, {u"ColorCodeSettings", 14, P, 1}, {u"TextColor", 15, G, 1},
      {u"TextColor", 15, P, 1}, {u"BackgroundColor", 16, G, 1}, {u"BackgroundColor", 16, P, 1},
      {u"DirectFiles", 17, M, 1}, {u"UnassignAll", 18, M, 0}, {u"DeleteChildren", 19, M, 0},
      {u"AssignFiles", 20, M, 1}, {u"UnassignFiles", 22, M, 1}, {u"AssignAction", 24, G, 1},
      {u"AssignAction", 24, P, 1}, {u"DirectAssignmentsOnly", 25, G, 1}, {u"DirectAssignmentsOnly", 25, P, 1},
      {u"SortSequence", 26, G, 1}, {u"SortSequence", 26, P, 1}, {u"IsSystem", 27, G, 1}, {u"IsSealed", 28, G, 1},
      {u"IsSealed", 28, P, 1}, {u"IsDataDriven", 29, G, 1}, {u"IsDataDrivenRoot", 30, G, 1},
      {u"IsDataDrivenChild", 31, G, 1}, {u"IsDataDrivenAuto", 32, G, 1}, {u"IsKeywordRoot", 33, G, 1},
      {u"IsKeywordChild", 34, G, 1}, {u"IsBuilderRoot", 35, G, 1}, {u"IsAlias", 36, G, 1}, {u"Alias", 37, G, 1},
      {u"Refresh", 38, M, 0}, {u"RefreshAll", 39, M, 0}, {u"TextColorValid", 40, G, 1},
      {u"TextColorValid", 40, P, 1}, {u"BackgroundColorValid", 41, G, 1}, {u"BackgroundColorValid", 41, P, 1},
  };
  const std::vector<Slot> categories = {
      {u"__GetThis", 1, M, 1}, {u"Count", 2, G, 1}, {u"Item", 0, M, 2}, {u"__NewEnum", -4, M, 1}};
  const auto expectSlots = [](IDispatch* object, const std::vector<Slot>& slots, const char* which) {
    _com_ptr_t<ITypeInfo> info;
    ASSERT_EQ(object->GetTypeInfo(0, 1033, &info), S_OK) << which;
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->cFuncs, slots.size()) << which;
    info->ReleaseTypeAttr(attr);
    for (UINT n = 0; n < slots.size(); ++n) {
      const Slot& s = slots[n];
      const std::string label = std::string(which) + "." + plat::ToUtf8(s.name);
      FUNCDESC* f = nullptr;
      ASSERT_EQ(info->GetFuncDesc(n, &f), S_OK) << label;
      BSTR name = nullptr;
      info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
      EXPECT_EQ(std::u16string(name ? name : u""), s.name) << label;
      SysFreeString(name);
      EXPECT_EQ(f->memid, s.id) << label;
      EXPECT_EQ(f->invkind, s.kind) << label;
      EXPECT_EQ(f->cParams, s.params) << label;
      EXPECT_EQ(f->oVft, SHORT((n + 7) * sizeof(void*))) << label;
      info->ReleaseFuncDesc(f);
    }
  };
  expectSlots(Category(top), category, "ICategory");
  expectSlots(List({top}), categories, "ICategories");
}

}  // namespace
