// The category properties pane over the category tree's real catalogue
// (ViewPaneGroupTreeCtrlTestSupport.h) with a system category, a
// data-driven child, three plain categories and one level on the keywords
// root added, on the offscreen platform with the shipped resource file:
// the rows each kind of category shows, shows read-only and hides (one
// table), and everything read-only over a read-only database; edits typed
// into the grid as one table of (property, text, selection) with what the
// engine holds afterwards and after an undo; an alias chain refused with
// its message and no undo record; a refused name shown with the engine's
// error; sealed over three categories with a
// store refused by the database on the second (the walk stops, the
// message names it, every category read back); the keyword level's start
// and length and separators with the refused forms named and nothing
// written; the sealing hint for a first formula; the alias chosen in the
// category selector from its row's button, the category itself refused;
// no in-place buttons while their dialogs are not built.
#include "src/app/dbview/ViewPaneGroupTreeProps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dialogs/DlgGroupSelector.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"

namespace {

using namespace grouptreeviewtest;
using Props = CViewPaneGroupTreeProps;

std::string PropsUtf8(const CString& text) { return Utf8(text); }

// The visible rows of the grid, as ids, and those of them read-only.
struct PropsRows {
  std::set<int> shown, readOnly;
  bool operator==(const PropsRows&) const = default;
};

std::string PropsText(const std::set<int>& ids) {
  std::string out;
  for (int id : ids) out += std::to_string(id) + " ";
  return out;
}

struct PropsIds {
  UINT system = 0, canon = 0, p1 = 0, p2 = 0, p3 = 0;
};

// The tree's rig with the pane beside the tree and the program's undo stack.
struct PropsRig : Rig {
  explicit PropsRig(bool withPane = true) {
    ready = ready && program.App().StartTaskManagerForTesting() && AddMore();
    if (!ready) return;
    Reread();
    if (withPane) ready = MakePane();
  }
  ~PropsRig() {
    if (pane && pane->GetSafeHwnd()) pane->DestroyWindow();
  }

  bool AddMore() {
    more.system = db.Add(u"System", 0, {}, CRKGroup5::eFlagSystem);
    more.canon = db.Add(u"Canon", db.ids.camera, {}, CRKGroup5::eFlagDDChild);
    more.p1 = db.Add(u"P1", 0);
    more.p2 = db.Add(u"P2", 0);
    more.p3 = db.Add(u"P3", 0);
    VXDataGrouper::SData definition;
    VXDataGrouperManager* manager = db.Engine().DataGrouperManager();
    if (!manager) return false;
    if (!manager->GetGroupData(db.ids.keywords, definition) || definition.levels.empty()) {
      definition.levels.assign(1, VXDataGrouper::SLevel());
      definition.levels.front().flags = VXDataGrouper::SLevel::eEnabled;
    }
    definition.levels.front().hiersep = {u"|"};
    definition.levels.front().autogroupstart = 1;
    definition.levels.front().autogrouplen = 1;
    return db.failure.empty() && manager->SetGroupData(db.ids.keywords, definition);
  }
  void Reread() {
    db.Model().LoadFromDB();
    tree.Reload(false);
  }
  bool MakePane() {
    pane = std::make_unique<Props>(&tree, nullptr);
    return pane->CreateEx(0, nullptr, u"props", WS_CHILD | WS_VISIBLE, CRect(0, 300, 400, 700), &host,
                          static_cast<UINT>(Props::kPaneId)) != FALSE;
  }
  // The categories selected, the last one focused, and the pane showing it.
  bool Show(const std::vector<UINT>& ids) {
    tree.SelectGroups(ids);
    if (ids.size() > 1) tree.FocusItem(tree.FindItemById(ids.back()));
    const auto node = tree.GetFocusedNode();
    pane->ShowCategory(node);
    return node && node->CategoryId == ids.back();
  }
  PropsRows Rows() {
    PropsRows rows;
    VXPropertyXTPGrid& grid = pane->Grid();
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
      // The property rows: categories and the schemas' group headings left out.
      const auto* row = dynamic_cast<VXPropertyXTPGridItem*>(grid.GetGridView().GetItem(i));
      if (!row || !row->GetProperty()) continue;
      rows.shown.insert(static_cast<int>(row->GetID()));
      if (row->GetReadOnly()) rows.readOnly.insert(static_cast<int>(row->GetID()));
    }
    return rows;
  }
  std::string Value(int id) {
    VXPropertyXTPGridItem* row = pane->Grid().FindItemByID(id);
    return row ? PropsUtf8(row->GetValue()) : "(no row)";
  }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) {
    VXPropertyXTPGridItem* row = pane->Grid().FindItemByID(id);
    if (!row) return false;
    row->Select();
    if (!pane->Grid().EditSelectedItem()) return false;
    pane->Grid().GetInplaceEdit()->SetWindowText(text);
    pane->Grid().EndEditItem(TRUE);
    return true;
  }
  CRKGroup5 Stored(UINT id) {
    CRKGroup5 record;
    db.Engine().GetGroup(id, &record);
    return record;
  }
  CString FullName(UINT id) {
    CString name;
    db.Engine().GetFullGroupName(id, name);
    return name;
  }
  VXDataGrouper::SLevel Level() {
    VXDataGrouper::SData definition;
    db.Engine().DataGrouperManager()->GetGroupData(db.ids.keywords, definition);
    return definition.levels.empty() ? VXDataGrouper::SLevel() : definition.levels.front();
  }
  CRKTaskManager& Tasks() { return *program.App().GetTaskManager(); }
  bool RefuseStores(UINT id) {
    CString trigger;
    trigger.Format(u"CREATE TRIGGER refuse_props BEFORE UPDATE ON b4trkc4 WHEN NEW.oid = %u "
                   u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   id);
    return db.Engine().DB().Execute(trigger.GetString()) == 0;
  }

  PropsIds more;
  std::unique_ptr<Props> pane;
};

}  // namespace

TEST(ViewPaneGroupTreeProps, EachKindOfCategoryShowsHidesAndLocksTheRowsOfItsKind) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const Ids& ids = rig.db.ids;
  struct Case {
    const char* what;
    UINT id;
    PropsRows rows;
  };
  const Case cases[] = {
      {"a plain category", rig.more.p1, {{10, 20, 30, 40, 50, 60, 61, 80, 85, 88, 90, 100}, {60, 61, 88}}},
      {"the target of an alias lists it in 35 instead of 30",
       ids.birds,
       {{10, 20, 35, 40, 50, 60, 61, 80, 85, 88, 90, 100}, {35, 60, 61, 88}}},
      {"an alias hides the formula, data-driven, calculation and assign rows",
       ids.alias,
       {{10, 20, 30, 40, 50, 60, 61}, {60, 61}}},
      {"a formula category hides the colours", ids.formula, {{10, 20, 30, 40, 80, 85, 88, 90, 100}, {88}}},
      {"a system category shows its name and description read-only", rig.more.system, {{10, 20}, {10, 20}}},
      {"a data-driven root", ids.camera, {{10, 20, 50, 60, 61, 85, 88}, {60, 61, 88}}},
      {"a data-driven child shows its colours alone", rig.more.canon, {{50, 60, 61}, {60, 61}}},
      {"a keyword category is data-driven and may be coloured", ids.sunset, {{50, 60, 61}, {60, 61}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.Show({c.id})) << c.what;
    const PropsRows rows = rig.Rows();
    EXPECT_EQ(PropsText(rows.shown), PropsText(c.rows.shown)) << c.what;
    EXPECT_EQ(PropsText(rows.readOnly), PropsText(c.rows.readOnly)) << c.what;
  }
  ASSERT_TRUE(rig.Show({ids.keywords}));
  const PropsRows root = rig.Rows();
  for (int id : {500, 1000, 1100, 1400}) {
    EXPECT_TRUE(root.shown.count(id)) << "the keywords root shows its first level's row " << id;
    EXPECT_FALSE(root.readOnly.count(id)) << id;
  }
  EXPECT_EQ(rig.Value(Props::ePropLevelStartLength), "1,1");
  EXPECT_EQ(rig.Value(Props::ePropLevelHierSeps), "|");

  ASSERT_TRUE(rig.Show({ids.birds}));
  EXPECT_EQ(rig.Value(Props::ePropAliasList), PropsUtf8(rig.FullName(ids.alias)));
  ASSERT_TRUE(rig.Show({ids.alias}));
  EXPECT_EQ(rig.Value(Props::ePropAlias), PropsUtf8(rig.FullName(ids.birds)));
  ASSERT_TRUE(rig.Show({ids.formula}));
  EXPECT_EQ(rig.Value(Props::ePropFormula), "\"Animals\"");
  ASSERT_TRUE(rig.Show({ids.camera}));
  EXPECT_EQ(rig.Value(Props::ePropDataDriven), "Yes");
  for (int id : {Props::ePropAlias, Props::ePropFormula, Props::ePropDataDriven}) {
    ASSERT_TRUE(rig.Show({id == Props::ePropDataDriven ? ids.camera : rig.more.p1}));
    VXPropertyXTPGridItem* row = rig.pane->Grid().FindItemByID(id);
    ASSERT_TRUE(row) << id;
    // The category selector is there; the formula and data-driven dialogs are not built.
    EXPECT_EQ(row->GetInplaceButtons()->GetCount(), id == Props::ePropAlias ? 1 : 0) << id;
  }

  rig.pane->ShowCategory(nullptr);
  EXPECT_FALSE(rig.pane->Grid().IsWindowVisible()) << "nothing focused hides the grid";
}

TEST(ViewPaneGroupTreeProps, AReadOnlyDatabaseShowsEveryRowReadOnly) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig(false);
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const CString path(rig.folder.Win(u"categories.rkd5").c_str());
  rig.db.Engine().Close(nullptr, 0);
  ASSERT_EQ(rig.db.Engine().Open(path, nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(rig.db.Engine().IsReadOnly());
  rig.Reread();
  ASSERT_TRUE(rig.MakePane());
  for (UINT id : {rig.more.p1, rig.db.ids.birds, rig.db.ids.keywords}) {
    ASSERT_TRUE(rig.Show({id})) << id;
    const PropsRows rows = rig.Rows();
    EXPECT_FALSE(rows.shown.empty()) << id;
    EXPECT_EQ(PropsText(rows.readOnly), PropsText(rows.shown)) << "category " << id;
  }
}

TEST(ViewPaneGroupTreeProps, EditsLandInTheEngineAsTypedAndUndoGivesBackWhatWasStored) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const PropsIds& more = rig.more;
  const std::u16string birds(rig.FullName(rig.db.ids.birds).GetString());
  struct Case {
    const char* what;
    int property;
    std::u16string text;
    std::vector<UINT> selection;
    // What the engine holds of each selected category, as text.
    std::function<std::string(const CRKGroup5&)> stored;
    std::vector<std::string> after, before;
  };
  const auto name = [](const CRKGroup5& g) { return PropsUtf8(g.Name()); };
  const auto desc = [](const CRKGroup5& g) { return PropsUtf8(g.Description()); };
  const auto alias = [](const CRKGroup5& g) { return std::to_string(g.Alias()); };
  const auto sealed = [](const CRKGroup5& g) { return std::string(g.IsSealed() ? "sealed" : "open"); };
  const auto mode = [](const CRKGroup5& g) { return std::to_string(g.ColorCodeSettings()); };
  const auto text = [](const CRKGroup5& g) {
    return (g.Flags() & Props::eFlagTextColor) ? std::to_string(static_cast<DWORD>(g.TextColor())) : "none";
  };
  const auto back = [](const CRKGroup5& g) {
    return (g.Flags() & Props::eFlagBackColor) ? std::to_string(static_cast<DWORD>(g.BackColor())) : "none";
  };
  const auto nocalc = [](const CRKGroup5& g) { return std::string(g.Flags() & 0x10 ? "own" : "all"); };
  const auto assign = [](const CRKGroup5& g) { return std::to_string(g.Flags() & 0xC); };
  const auto formula = [&rig](const CRKGroup5& g) { return PropsUtf8(g.Expression(rig.db.Engine().Catalog())); };
  const std::string birdsId = std::to_string(rig.db.ids.birds);
  const Case cases[] = {
      {"renaming", Props::ePropName, u"P1 renamed", {more.p1}, name, {"P1 renamed"}, {"P1"}},
      {"a description", Props::ePropComment, u"Holiday <2026>", {more.p1}, desc, {"Holiday <2026>"}, {""}},
      {"an alias by full name", Props::ePropAlias, birds, {more.p2}, alias, {birdsId}, {"0"}},
      {"sealed over three", Props::ePropSealed, u"Yes", {more.p1, more.p2, more.p3}, sealed,
       {"sealed", "sealed", "sealed"}, {"open", "open", "open"}},
      {"colour coding 1 over two", Props::ePropColorCoded, u"Own colours", {more.p2, more.p3}, mode, {"1", "1"},
       {"0", "0"}},
      {"colour coding 3", Props::ePropColorCoded, u"Own colours, not for files", {more.p3}, mode, {"3"}, {"1"}},
      {"colour coding 2", Props::ePropColorCoded, u"The parent's colours", {more.p3}, mode, {"2"}, {"3"}},
      {"colour coding 0", Props::ePropColorCoded, u"None", {more.p2}, mode, {"0"}, {"1"}},
      {"colour coding 1 again", Props::ePropColorCoded, u"Own colours", {more.p2}, mode, {"1"}, {"0"}},
      {"a text colour", Props::ePropTextColor, u"#102030", {more.p2}, text,
       {std::to_string(static_cast<DWORD>(RGB(0x10, 0x20, 0x30)))}, {"none"}},
      {"a back colour", Props::ePropBackColor, u"#A0B0C0", {more.p2}, back,
       {std::to_string(static_cast<DWORD>(RGB(0xA0, 0xB0, 0xC0)))}, {"none"}},
      {"no text colour", Props::ePropTextColor, u"", {more.p2}, text, {"none"},
       {std::to_string(static_cast<DWORD>(RGB(0x10, 0x20, 0x30)))}},
      {"no back colour", Props::ePropBackColor, u"", {more.p2}, back, {"none"},
       {std::to_string(static_cast<DWORD>(RGB(0xA0, 0xB0, 0xC0)))}},
      {"own files only", Props::ePropNoCalc, u"Yes", {more.p1, more.p3}, nocalc, {"own", "own"}, {"all", "all"}},
      {"the assign action", Props::ePropAssignAction, u"Remove it from the other categories of the parent",
       {more.p3}, assign, {"8"}, {"0"}},
      {"a formula", Props::ePropFormula, u"\"Animals\"", {more.p1}, formula, {"\"Animals\""}, {""}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.Show(c.selection)) << c.what;
    // The stack holds at most ten tasks: each case counts from an empty one.
    rig.Tasks().Clear();
    const DWORD queued = rig.Tasks().UndoQueueLength();
    ASSERT_TRUE(rig.Edit(c.property, c.text.c_str())) << c.what;
    std::vector<std::string> after, before;
    for (UINT id : c.selection) after.push_back(c.stored(rig.Stored(id)));
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued + (c.property == Props::ePropColorCoded ||
                                                               c.property == Props::ePropSealed ||
                                                               c.property == Props::ePropNoCalc
                                                           ? c.selection.size()
                                                           : 1))
        << c.what << ": one undo record per category written";
    while (rig.Tasks().UndoQueueLength() > queued) ASSERT_TRUE(rig.Tasks().Undo()) << c.what;
    for (UINT id : c.selection) before.push_back(c.stored(rig.Stored(id)));
    EXPECT_EQ(before, c.before) << c.what << ", undone";
    // The next case starts from the change again.
    rig.Reread();
    ASSERT_TRUE(rig.Show(c.selection)) << c.what;
    ASSERT_TRUE(rig.Edit(c.property, c.text.c_str())) << c.what;
    rig.Reread();
  }
}

TEST(ViewPaneGroupTreeProps, AFormulaThatDoesNotParseIsRefusedInTheGridAndNothingIsWritten) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Show({rig.more.p1}));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  for (const char16_t* text : {u"\"No such category\"", u"\"Animals\" AND (", u"\"P1\""}) {
    ASSERT_TRUE(rig.Edit(Props::ePropFormula, text));
    EXPECT_EQ(PropsUtf8(rig.Stored(rig.more.p1).Expression(rig.db.Engine().Catalog())), "")
        << PropsUtf8(CString(text));
    EXPECT_EQ(rig.Value(Props::ePropFormula), "") << "the grid keeps the stored formula";
  }
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued);
}

TEST(ViewPaneGroupTreeProps, AnAliasChainIsRefusedWithItsMessageAndTheUndoRecordGone) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Show({rig.more.p1}));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  testsupport::ModalScript script;
  std::vector<std::string> shown;
  dbviewtest::AnswerTaskDialogs(script, shown);
  ASSERT_TRUE(rig.Edit(Props::ePropAlias, rig.FullName(rig.db.ids.alias).GetString()));
  EXPECT_EQ(shown, std::vector<std::string>{"This alias cannot be set."});
  EXPECT_EQ(rig.Stored(rig.more.p1).Alias(), 0u);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued) << "the undo record of the refused write is gone";
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Value(Props::ePropAlias).empty(); }))
      << "the grid shows what is stored again";

  ASSERT_TRUE(rig.Edit(Props::ePropAlias, u"Nowhere|at all"));
  EXPECT_EQ(rig.Stored(rig.more.p1).Alias(), 0u) << "an unknown name changes nothing";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued);
  EXPECT_EQ(shown.size(), 1u) << "an unknown name only beeps";
}

TEST(ViewPaneGroupTreeProps, ARefusedStoreStopsTheSealingWalkAndTheMessageNamesTheCategory) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const PropsIds& more = rig.more;
  ASSERT_TRUE(rig.RefuseStores(more.p2));
  // The selection's order is the tree's: P1, P2, P3.
  ASSERT_TRUE(rig.Show({more.p1, more.p2, more.p3}));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  testsupport::ModalScript script;
  std::vector<std::string> shown;
  dbviewtest::AnswerTaskDialogs(script, shown);
  ASSERT_TRUE(rig.Edit(Props::ePropSealed, u"Yes"));
  EXPECT_EQ(std::vector<bool>({rig.Stored(more.p1).IsSealed(), rig.Stored(more.p2).IsSealed(),
                               rig.Stored(more.p3).IsSealed()}),
            std::vector<bool>({true, false, false}))
      << "the walk stops at the refusal";
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued + 1) << "only the first category's record stays";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown.front().find(PropsUtf8(rig.FullName(more.p2))), std::string::npos) << shown.front();

  // The colour coding's walk stops too; the back colour's goes on.
  shown.clear();
  dbviewtest::AnswerTaskDialogs(script, shown);
  ASSERT_TRUE(rig.Show({more.p1, more.p2, more.p3}));
  ASSERT_TRUE(rig.Edit(Props::ePropColorCoded, u"Own colours"));
  EXPECT_EQ(std::vector<DWORD>({rig.Stored(more.p1).ColorCodeSettings(), rig.Stored(more.p2).ColorCodeSettings(),
                                rig.Stored(more.p3).ColorCodeSettings()}),
            std::vector<DWORD>({1, 0, 0}));
  rig.Reread();
  ASSERT_TRUE(rig.Show({more.p2, more.p3, more.p1}));
  dbviewtest::AnswerTaskDialogs(script, shown);
  ASSERT_TRUE(rig.Edit(Props::ePropBackColor, u"#010203"));
  EXPECT_EQ(std::vector<bool>({(rig.Stored(more.p1).Flags() & Props::eFlagBackColor) != 0,
                               (rig.Stored(more.p2).Flags() & Props::eFlagBackColor) != 0,
                               (rig.Stored(more.p3).Flags() & Props::eFlagBackColor) != 0}),
            std::vector<bool>({true, false, true}));
  EXPECT_EQ(shown.size(), 2u) << "each refused walk says so once";
}

TEST(ViewPaneGroupTreeProps, TheKeywordLevelTakesTwoNumbersAndSeparatorsAndRefusesOtherForms) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Show({rig.db.ids.keywords}));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  ASSERT_TRUE(rig.Edit(Props::ePropLevelStartLength, u"2,4"));
  EXPECT_EQ(rig.Level().autogroupstart, 2);
  EXPECT_EQ(rig.Level().autogrouplen, 4);
  EXPECT_TRUE(rig.db.Engine().DataGrouperManager()->IsGroupPending(rig.db.ids.keywords));
  ASSERT_TRUE(rig.Edit(Props::ePropLevelHierSeps, u"~;;|"));
  EXPECT_EQ(rig.Level().hiersep, (std::vector<CString>{u";", u"|"}));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Value(Props::ePropLevelHierSeps) == "~;;|"; }))
      << rig.Value(Props::ePropLevelHierSeps);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued + 2);

  struct Case {
    int property;
    const char16_t* text;
    const char* message;
  };
  const Case refused[] = {
      {Props::ePropLevelStartLength, u"3", "Type the start and the length as two numbers separated by a comma, such as 1,1."},
      {Props::ePropLevelStartLength, u"1,2,3", "Type the start and the length as two numbers separated by a comma, such as 1,1."},
      {Props::ePropLevelStartLength, u"a,b", "Type the start and the length as two numbers separated by a comma, such as 1,1."},
      {Props::ePropLevelHierSeps, u"", "Type at least one separator; separate several with a semicolon, and write ~; for a semicolon itself."},
      {Props::ePropLevelHierSeps, u";;", "Type at least one separator; separate several with a semicolon, and write ~; for a semicolon itself."},
  };
  for (const Case& c : refused) {
    testsupport::ModalScript script;
    std::vector<std::string> shown;
    dbviewtest::AnswerTaskDialogs(script, shown);
    const std::string before = rig.Value(c.property);
    ASSERT_TRUE(rig.Edit(c.property, c.text));
    EXPECT_EQ(shown, std::vector<std::string>{c.message}) << PropsUtf8(CString(c.text));
    EXPECT_EQ(rig.Value(c.property), before) << "the grid keeps the stored text for " << PropsUtf8(CString(c.text));
  }
  EXPECT_EQ(rig.Level().autogroupstart, 2);
  EXPECT_EQ(rig.Level().autogrouplen, 4);
  EXPECT_EQ(rig.Level().hiersep, (std::vector<CString>{u";", u"|"}));
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued + 2) << "nothing refused was written";

  ASSERT_TRUE(rig.Tasks().Undo());
  ASSERT_TRUE(rig.Tasks().Undo());
  EXPECT_EQ(rig.Level().autogroupstart, 1);
  EXPECT_EQ(rig.Level().hiersep, (std::vector<CString>{u"|"}));
}

TEST(ViewPaneGroupTreeProps, EngineChangesOfTheShownCategoryReloadIt) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Show({rig.more.p1}));
  CRKGroup5 record = rig.Stored(rig.more.p1);
  record.Description() = u"From elsewhere";
  ASSERT_EQ(rig.db.Engine().SetGroup(&record, 64, 0), 10001u);
  VXEvent event(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupChanged}, rig.more.p1, 64, nullptr, nullptr,
                nullptr, 0, 0);
  const SAppEvent app(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event);
  rig.pane->OnAppEvent(app);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Value(Props::ePropComment) == "From elsewhere"; }));
}

TEST(ViewPaneGroupTreeProps, AFirstFormulaThatParsesShowsTheSealingHint) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CMainFrame frame;
  rig.program.App().SetFirstRunForTesting(false);
  ASSERT_TRUE(frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  rig.program.App().m_pMainWnd = &frame;
  CRKInfoPopupManager* popups = frame.GetInfoPopupManager();
  ASSERT_TRUE(popups);
  ASSERT_TRUE(rig.Show({rig.more.p1}));
  ASSERT_TRUE(rig.Edit(Props::ePropFormula, u"\"No such\""));
  EXPECT_FALSE(popups->WasShown(u"VXR_INFOPOPUP_CATEGORIES_SEALHINT")) << "not for a text that does not parse";
  ASSERT_TRUE(rig.Edit(Props::ePropFormula, u"\"Animals\""));
  EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_CATEGORIES_SEALHINT"));
  rig.program.App().m_pMainWnd = &rig.program.HostWindow();
  frame.DestroyWindow();
}

TEST(ViewPaneGroupTreeProps, ARefusedNameShowsTheEnginesErrorAndTheGridTheStoredName) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.Show({rig.more.p1}));
  const DWORD queued = rig.Tasks().UndoQueueLength();
  testsupport::ModalScript script;
  std::vector<std::string> shown;
  dbviewtest::AnswerTaskDialogs(script, shown);
  ASSERT_TRUE(rig.Edit(Props::ePropName, u"P2"));
  EXPECT_EQ(PropsUtf8(rig.Stored(rig.more.p1).Name()), "P1") << "a sibling has the name";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown.front().find("10124"), std::string::npos) << shown.front();
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), queued);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Value(Props::ePropName) == "P1"; })) << rig.Value(Props::ePropName);
}

TEST(ViewPaneGroupTreeProps, TheAliasButtonTakesTheCategoryChosenInTheSelectorAndRefusesTheCategoryItself) {
  if (!testsupport::InFreshProcess()) return;
  PropsRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const UINT p1 = rig.more.p1;
  struct Case {
    const char* what;
    UINT chosen;
    UINT alias;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"the category itself", p1, 0, {"A category cannot be an alias of itself."}},
      {"an alias of an alias", rig.db.ids.alias, 0, {"This alias cannot be set."}},
      {"a top-level category as the target", rig.more.p2, rig.more.p2, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.Show({p1})) << c.what;
    rig.Tasks().Clear();
    VXPropertyXTPGridItem* row = rig.pane->Grid().FindItemByID(Props::ePropAlias);
    ASSERT_TRUE(row && row->GetInplaceButtons()->GetCount() == 1) << c.what;
    std::vector<std::string> shown;
    testsupport::ModalScript selector, message;
    selector.step = [&] {
      HWND hwnd = dbviewtest::FindShownDialog(CDlgGroupSelector::kIDTree);
      auto* dialog = hwnd ? dynamic_cast<CDlgGroupSelector*>(CWnd::FromHandle(hwnd)) : nullptr;
      CRKGroupTreeCtrl* tree = dialog ? dialog->GetTree() : nullptr;
      HTREEITEM item = tree && tree->GetSafeHwnd() ? tree->FindItemById(c.chosen) : nullptr;
      if (!item) return false;
      tree->SelectItem(item);
      if (!c.messages.empty()) dbviewtest::AnswerTaskDialogs(message, shown);
      dialog->OnOK();
      return true;
    };
    selector.Start();
    row->OnInplaceButtonDown(row->GetInplaceButtons()->GetAt(0));
    EXPECT_EQ(shown, c.messages) << c.what;
    EXPECT_EQ(rig.Stored(p1).Alias(), c.alias) << c.what;
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), c.alias ? 1u : 0u) << c.what;
    if (c.alias) {
      EXPECT_EQ(rig.Value(Props::ePropAlias), PropsUtf8(rig.FullName(c.alias)));
      ASSERT_TRUE(rig.Tasks().Undo());
      EXPECT_EQ(rig.Stored(p1).Alias(), 0u) << "undone";
    }
  }
}
