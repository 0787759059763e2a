// The metadata text filter through the filter panel of a real file window
// container, over the catalogue of FPFVMDValuesTestSupport.h, the group
// loaded being files 1 to 400:
// - the scopes 0, 1 and 2 and the operators as one table of the files the
//   file window keeps, a number range among them; a range upside down or a
//   word for a numeric operator shows invalid and leaves the filter off;
// - a twenty-first recent text pushes out the last one;
// - a filter of scope 1 loaded into a form whose panel was never expanded
//   fills the groups and checks the filter's;
// - a tag added again through the tag selector is listed once; removing the
//   last tag selects the new last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/query/RKQueryMetadata.h"
#include "src/app/filterpanel/FPFVMetadata.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/tests/mdpanel/TagSelectorTestSupport.h"
#include "src/app/tests/filterpanel/FPFVMDValuesTestSupport.h"
#include "testsupport/ModalScript.h"

namespace {

// Each test switches the metadata panel on, sets the form's controls or the query's parameters
// directly, and then reads the other end: the query, the files shown, the lists or the settings
// store. Text and scope go from the controls through the form into the active query, and a filter
// run turns that into the files of the window. ShowMetadataPanel has the panels built anew, so
// panel and form pointers are taken only after it. Control changes made in code are not announced
// to the form, so a test marks the panel modified or calls the form's handler itself.
constexpr UINT kMetadataGroupFiles = 400;
// ID_FILTERPANEL_PANELID_METADATA
constexpr UINT kMetadataPanelCommand = 45936;

class FPFVMetadataTest : public valuestest::ValuesTest {
 protected:
  static CFCPMetadata* Panel(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* metadata = dynamic_cast<CFCPMetadata*>(panel)) return metadata;
    return nullptr;
  }
  // The metadata panel is not among the panels a new container shows: its
  // command in the panel menu switches it on, and the panels are built anew.
  static void ShowMetadataPanel(filtertest::Rig& rig) {
    rig.Panel()->SendMessage(WM_COMMAND, kMetadataPanelCommand, 0);
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // ask HasFatalFailure() before they use Panel(rig).
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Panel(rig) && Panel(rig)->GetMetadataForm(); }));
  }
  // The cast is unchecked and relies on the eQueryMetadata slot holding a CRKQueryMetadata.
  // Callers fetch the pointer anew for each use instead of keeping it.
  CRKQueryMetadata* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryMetadata*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryMetadata));
  }
  // Finds the entry by its item data, so the order of the combo does not matter. Without a match
  // the selection stays as it was. SetCurSel sends no CBN_SELCHANGE.
  static void Choose(CComboBox& box, int data) {
    for (int i = 0; i < box.GetCount(); ++i)
      if (static_cast<int>(box.GetItemData(i)) == data) box.SetCurSel(i);
  }
  // A group that is not listed is passed over silently, so a wrong id shows up only in the files
  // kept.
  static void CheckGroup(CFPFVMetadata& form, UINT group, bool on) {
    CRKCheckListBoxBase& list = form.GetGroupList();
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetItemData(i) == group) list.SetCheck(i, on ? BST_CHECKED : BST_UNCHECKED);
  }
  static std::vector<CString> Texts(CFPFVMetadata& form) { return form.RecentTexts(); }
};

}  // namespace

TEST_F(FPFVMetadataTest, ScopesAndOperatorsKeepTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const auto city = [](UINT id) { return std::u16string(valuestest::CityOf(id)); };
  const auto all = filtertest::Range(1, kMetadataGroupFiles);
  using M = CRKQueryMetadata;
  using B = CRKQueryBase;
  // Groups and tags are set in every row, whatever the scope, so a row can show that a scope
  // ignores them. The width rows follow id % 100 over four full hundreds: ">= 95" keeps 5 x 4 = 20
  // files, "10..12" counts both ends and keeps 12, and "< 2" keeps 8, namely 1, 100, 101, 200,
  // 201, 300, 301 and 400. Refused rows expect the whole group.
  struct Case {
    const char* name;
    int op, scope;
    std::vector<UINT> groups, tags;
    const char16_t* text;
    bool invalid;
    std::vector<UINT> kept;
  } cases[] = {
      {"all tags: contains 'ari'", B::eOpContains, M::eScopeAllTags, {}, {}, u"ari", false,
       valuestest::Where(kMetadataGroupFiles, [&](UINT id) { return city(id) == u"Paris"; })},
      {"all tags, the groups ignored: equals 'Rome'", B::eOpEquals, M::eScopeAllTags, {valuestest::kCamera}, {},
       u"Rome", false, valuestest::Where(kMetadataGroupFiles, [&](UINT id) { return city(id) == u"Rome"; })},
      {"group Camera: equals 'Rome' finds nothing", B::eOpEquals, M::eScopeGroups, {valuestest::kCamera}, {}, u"Rome",
       false, {}},
      {"group Place: begins with 'Ro'", B::eOpBeginsWith, M::eScopeGroups, {valuestest::kPlace}, {}, u"Ro", false,
       valuestest::Where(kMetadataGroupFiles, [&](UINT id) { return city(id) == u"Rome"; })},
      {"tag Model: not equals 'A100'", B::eOpNotEquals, M::eScopeTags, {}, {valuestest::kModel}, u"A100", false,
       valuestest::Where(kMetadataGroupFiles, [](UINT id) { return id % 2 == 1; })},
      {"tag Width: >= 95", B::eOpGreaterOrEqual, M::eScopeTags, {}, {valuestest::kWidth}, u"95", false,
       valuestest::Where(kMetadataGroupFiles, [](UINT id) { return id % 100 >= 95; })},
      {"tag Width: < 2", B::eOpLess, M::eScopeTags, {}, {valuestest::kWidth}, u"2", false,
       valuestest::Where(kMetadataGroupFiles, [](UINT id) { return id % 100 < 2; })},
      {"tag Width: between 10..12", B::eOpBetween, M::eScopeTags, {}, {valuestest::kWidth}, u"10..12", false,
       valuestest::Where(kMetadataGroupFiles, [](UINT id) { return id % 100 >= 10 && id % 100 <= 12; })},
      {"tag Width: a range upside down is refused", B::eOpBetween, M::eScopeTags, {}, {valuestest::kWidth}, u"12..10",
       true, all},
      {"tag Width: a word for a number is refused", B::eOpLess, M::eScopeTags, {}, {valuestest::kWidth}, u"ten", true,
       all},
  };
  filtertest::Rig& rig = MakeRig();
  ShowMetadataPanel(rig);
  if (HasFatalFailure()) return;
  LoadShown(rig, kMetadataGroupFiles);
  CFCPMetadata* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  panel->SetExpanded(true);
  CFPFVMetadata* form = panel->GetMetadataForm();
  ASSERT_NE(form, nullptr);
  panel->SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run of the row before must be over before the controls change, or its end could be taken
    // for the end of this row's run.
    ASSERT_TRUE(RunSettles(rig));
    CComboBox operators;
    // The wrapper only borrows the form's control. Detach comes before it goes out of scope,
    // because an attached wrapper would destroy the window with itself.
    operators.Attach(form->GetDlgItem(CFPFVMetadata::eOperator)->GetSafeHwnd());
    Choose(operators, c.op);
    operators.Detach();
    CComboBox scopes;
    scopes.Attach(form->GetDlgItem(CFPFVMetadata::eScope)->GetSafeHwnd());
    Choose(scopes, c.scope);
    scopes.Detach();
    // All three groups are set, on or off, so that no check is left over from the row before; the
    // tag list is emptied below for the same reason.
    for (UINT group : {valuestest::kPlace, valuestest::kCamera, valuestest::kNumbers})
      CheckGroup(*form, group, std::find(c.groups.begin(), c.groups.end(), group) != c.groups.end());
    form->GetTagList().ResetContent();
    form->AddTags(c.tags);
    form->GetPatternCombo().SetWindowText(c.text);
    // Takes away the codes gathered so far, so that an eCodeRunEnded found below belongs to this
    // row.
    rig.TakeCodes();
    // A refused text must not replace the pattern in the query. After the row "10..12", both
    // "12..10" and "ten" leave "10..12" standing there, while the form shows itself invalid.
    const CString before = Filter(rig)->Params().Pattern;
    // Stands in for the notices the controls would send on user input; it sets off the form's
    // transfer to the query and, for a valid text, the run.
    panel->SetModified(true);
    // A refused text leaves nothing to run: applied then, the group shows unfiltered.
    if (c.invalid) {
      // The filter has to be off before RunFilter, or the run would still use the pattern accepted
      // earlier.
      ASSERT_TRUE(testsupport::PumpUntil(
          [&] { return !rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryMetadata)->Enabled(); }));
      rig.Panel()->RunFilter();
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
    EXPECT_EQ(form->IsShownInvalid(), c.invalid);
    EXPECT_EQ(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryMetadata)->Enabled(), !c.invalid);
    EXPECT_EQ(Filter(rig)->Params().Pattern, c.invalid ? before : CString(c.text));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

TEST_F(FPFVMetadataTest, ATwentyFirstRecentTextPushesOutTheLast) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  ShowMetadataPanel(rig);
  if (HasFatalFailure()) return;
  CFPFVMetadata* form = Panel(rig)->GetMetadataForm();
  ASSERT_NE(form, nullptr);
  std::vector<CString> expected;
  for (int i = 1; i <= 21; ++i) {
    CString text;
    text.Format(u"text %d", i);
    form->GetPatternCombo().SetWindowText(text);
    // Calls the handler of the typing pause directly, so each text is recorded at once and none is
    // skipped by a later one.
    form->OnTimer(CFPFVMetadata::kTimer);
    // The newest text stands at the end, and a full list gives up its last entry, not its oldest.
    // After twenty texts, "text 21" replaces "text 20", which leaves 1 to 19 and then 21; hence
    // index 18 holds "text 19".
    if (expected.size() == CFPFVMetadata::kRecentTexts) expected.pop_back();
    expected.push_back(text);
  }
  EXPECT_EQ(Texts(*form), expected);
  EXPECT_EQ(expected.back(), CString(u"text 21"));
  EXPECT_EQ(expected[18], CString(u"text 19"));
  // The same text again, in other case, moves to the end once.
  form->GetPatternCombo().SetWindowText(u"TEXT 5");
  // The match ignores case: "text 5" leaves its place and "TEXT 5" is appended, so the size stays
  // at the limit and nothing else is pushed out. The count below compares exactly and must find no
  // old spelling.
  form->OnTimer(CFPFVMetadata::kTimer);
  const std::vector<CString> again = Texts(*form);
  EXPECT_EQ(again.size(), CFPFVMetadata::kRecentTexts);
  EXPECT_EQ(again.back(), CString(u"TEXT 5"));
  EXPECT_EQ(std::count(again.begin(), again.end(), CString(u"text 5")), 0);
  // Stored with the form, read by the next.
  const CString key = form->RecentTextsKey();
  // Key and texts are copied before rigs_.clear(), which ends the form; after that the form
  // pointer must not be used.
  const std::vector<CString> kept = Texts(*form);
  rigs_.clear();
  std::vector<CString> stored;
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->GetStringVectorU(key, stored));
  EXPECT_EQ(stored, kept);
}

TEST_F(FPFVMetadataTest, AScopeOneFilterLoadedIntoACollapsedFormFillsAndChecksTheGroups) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  ShowMetadataPanel(rig);
  if (HasFatalFailure()) return;
  CFCPMetadata* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->IsCollapsed());
  CFPFVMetadata* form = panel->GetMetadataForm();
  ASSERT_NE(form, nullptr);
  CRKQueryMetadata::SParams params;
  params.ScopeKind = CRKQueryMetadata::eScopeGroups;
  params.Groups = {valuestest::kCamera, valuestest::kNumbers};
  params.Pattern = u"x";
  Filter(rig)->SetParams(params);
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_TRUE(panel->IsCollapsed());
  // Filling the groups may be left pending, but a filter that names groups needs the items there
  // to check them, so loading has to fill the list even while the panel stays collapsed.
  EXPECT_FALSE(form->IsGroupFillPending());
  CRKCheckListBoxBase& groups = form->GetGroupList();
  // All three groups are listed, not just the two in the filter; Place has to appear unchecked.
  ASSERT_EQ(groups.GetCount(), 3);
  std::vector<std::pair<std::u16string, int>> shown;
  for (int i = 0; i < groups.GetCount(); ++i) {
    CString name;
    groups.GetText(i, name);
    shown.emplace_back(name.GetString(), groups.GetCheck(i));
  }
  EXPECT_EQ(shown, (std::vector<std::pair<std::u16string, int>>{
                       {u"Camera", BST_CHECKED}, {u"Numbers", BST_CHECKED}, {u"Place", BST_UNCHECKED}}));
  EXPECT_TRUE(groups.IsWindowVisible());
  EXPECT_TRUE(groups.IsWindowEnabled());
  EXPECT_FALSE(form->GetTagList().IsWindowVisible());
  // Written back as loaded.
  Filter(rig)->SetParams(CRKQueryMetadata::SParams());
  // The query holds default parameters at this point, so the groups and scope found below can come
  // only from the form.
  form->ApplyToQuery();
  EXPECT_EQ(Filter(rig)->Params().Groups, params.Groups);
  EXPECT_EQ(Filter(rig)->Params().ScopeKind, CRKQueryMetadata::eScopeGroups);
}

TEST_F(FPFVMetadataTest, TagsAddedThroughTheSelectorAreListedOnceAndRemovingTheLastSelectsTheNewLast) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  ShowMetadataPanel(rig);
  if (HasFatalFailure()) return;
  CFPFVMetadata* form = Panel(rig)->GetMetadataForm();
  ASSERT_NE(form, nullptr);
  // In the selector: type a part of the names, choose what it lists, OK.
  const auto addThrough = [&](const char16_t* part) {
    // OnAddTags returns only once the selector has closed, so the script is started before it and
    // works while the dialog runs. The step returns false until the selector exists and is then
    // tried again. The choose function is made once, outside the step, so that repeated tries go
    // on with the same object.
    testsupport::ModalScript script;
    const std::function<bool()> choose = tagseltest::ChooseStep(part, [](UINT) { return true; });
    script.step = [&] {
      CDlgMetabaseTagSelector* selector = CDlgMetabaseTagSelector::RunningForTesting();
      if (!selector) return false;
      EXPECT_TRUE(selector->IsMultipleSelection());
      return choose();
    };
    script.Start();
    form->OnAddTags();
    script.DestroyWindow();
  };
  // "MOD" and "model" both lead to the Model tag, so the second pass adds nothing; "wid" adds
  // Width. Two entries remain, in the order they were added.
  addThrough(u"MOD");
  addThrough(u"model");
  addThrough(u"wid");
  CListBox& tags = form->GetTagList();
  ASSERT_EQ(tags.GetCount(), 2);
  std::vector<UINT> ids;
  for (int i = 0; i < tags.GetCount(); ++i) ids.push_back(static_cast<UINT>(tags.GetItemData(i)));
  EXPECT_EQ(ids, (std::vector<UINT>{valuestest::kModel, valuestest::kWidth}));
  tags.SetCurSel(1);
  form->OnRemoveTag();
  EXPECT_EQ(tags.GetCount(), 1);
  EXPECT_EQ(tags.GetCurSel(), 0);
  // Without a selection there is nothing to remove, and the remaining tag must stay.
  tags.SetCurSel(-1);
  form->OnRemoveTag();
  EXPECT_EQ(tags.GetCount(), 1);
}
