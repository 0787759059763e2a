// The filter forms of the folder and category trees on the offscreen
// platform, on the program's own templates (135 and 142), over a form
// whose tree side records what it was handed: typed texts apply once, 500
// ms after the last key stroke; boxes, a chosen history entry and a mode
// with a text apply at once; hide empty and hide non-empty exclude each
// other; clear empties the text and the boxes and keeps the mode; the
// filter and find histories (front insertion, no duplicates, at most 20,
// deleted on request, read back by a new form, kept under the live
// workspace's keys); a find without a text beeps; the category form's
// flags, its find-history entry re-applying the filter.
#include "src/app/dbview/FVFolderFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/dbview/FVGroupFilter.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "win32/TextConv.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// What a form handed its tree, and when.
struct FilterFormRecord {
  // One apply as the tree would have received it: the tick count at that moment and copies of the
  // filter's text, mode and flags. The copies keep an entry unchanged when the form's filter
  // changes later.
  struct Applied {
    ULONGLONG at;
    CString text;
    int mode;
    DWORD flags;
  };
  std::vector<Applied> applied;
  std::vector<std::pair<CString, bool>> finds;
};

// Stands in for the tree side of either form: ApplyToTree and FindInTree append to the record
// instead of touching a tree, and TakeTreeFilter does nothing, so the form starts from its own
// state. Filter is made public here so that a test can read the current filter when nothing was
// applied.
template <class Form>
class RecordingForm : public Form {
 public:
  explicit RecordingForm(CWnd* parent) : Form(parent) {}
  FilterFormRecord record;
  using Form::Filter;

 protected:
  void TakeTreeFilter() override {}
  void ApplyToTree() override {
    const STreeFilter& f = this->Filter();
    record.applied.push_back({::GetTickCount64(), f.m_strText, f.m_nMode, f.m_dwFlags});
  }
  void FindInTree(const CString& text, bool forward) override { record.finds.emplace_back(text, forward); }
};

// Owns the settings folder, the running program and one form inside the program's host window. A
// test must check ready before anything else, since form is null when the program did not start.
template <class Form>
struct FilterFormRig {
  FilterFormRig() : program(folder) { ready = program.Started() && MakeForm(); }
  ~FilterFormRig() { form.reset(); }
  // A new form over the same settings: a restart as far as the form knows.
  bool MakeForm() {
    // The old form is destroyed before the new one is built, so whatever the new one shows can
    // have come from the settings and not from a form still alive.
    form.reset();
    form = std::make_unique<RecordingForm<Form>>(&program.HostWindow());
    if (!form->CreateInPane(&program.HostWindow())) return false;
    // Called by hand because the form is created straight into the host window, where the test
    // itself drives its start-up.
    form->OnInitialUpdate();
    form->MoveWindow(0, 0, 300, 240);
    return true;
  }
  // A key stroke: the combo's text, then its edit-change notification.
  void Type(UINT combo, const char16_t* text) {
    form->GetDlgItem(static_cast<int>(combo))->SetWindowText(text);
    Notify(combo, CBN_EDITCHANGE);
  }
  // Sends WM_COMMAND as a control does: id in the low word, notification code in the high word,
  // the control's window in lParam. SendMessage returns after the handler has run, so immediate
  // effects can be checked at once. The id must exist on the form, as GetDlgItem's result is used
  // unchecked.
  void Notify(UINT id, WORD code) {
    ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                   reinterpret_cast<LPARAM>(form->GetDlgItem(static_cast<int>(id))->m_hWnd));
  }
  // A click on a box: its state flipped as the button does, then BN_CLICKED.
  void Click(UINT id) {
    // CheckDlgButton changes the state without notifying the parent, hence the separate
    // BN_CLICKED. The state has to change first, because the handler is meant to find the box as
    // it is after the click.
    form->CheckDlgButton(static_cast<int>(id), form->IsDlgButtonChecked(static_cast<int>(id)) ? BST_UNCHECKED : BST_CHECKED);
    Notify(id, BN_CLICKED);
  }
  bool Checked(UINT id) { return form->IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; }
  // A menu-style command: notification code 0 and no control window, unlike Notify.
  void Command(UINT id) { ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Waits for at least n applies in total since the form was made, not n more. A surplus apply
  // also satisfies it, so a test that needs an exact number checks the size of the record as well.
  bool WaitApplied(size_t n) {
    return testsupport::PumpUntil([&] { return form->record.applied.size() >= n; });
  }
  // Pumps until the time has passed, without a fixed sleep.
  void PumpFor(ULONGLONG ms) {
    // Messages are handled while the time runs, so a pending timer can fire during the wait.
    const ULONGLONG until = ::GetTickCount64() + ms;
    testsupport::PumpUntil([&] { return ::GetTickCount64() >= until; });
  }
  // The entries of the combo's drop-down list from top to bottom; the text in its edit box is not
  // among them and is read with Text.
  std::vector<CString> Combo(UINT id) {
    std::vector<CString> out;
    const int n = static_cast<int>(form->SendDlgItemMessageW(static_cast<int>(id), CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      const auto length = form->SendDlgItemMessageW(static_cast<int>(id), CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
      // CB_GETLBTEXTLEN leaves out the terminating null while CB_GETLBTEXT writes it, hence one
      // unit more: "abc" reports 3 and needs 4. Going through c_str below keeps that null out of
      // the result.
      std::u16string text(static_cast<size_t>(length) + 1, u'\0');
      form->SendDlgItemMessageW(static_cast<int>(id), CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text.data()));
      out.push_back(CString(text.c_str()));
    }
    return out;
  }
  // Reads the settings store directly, past the form, so a test can tell what was saved from what
  // the form merely shows. A list with nothing stored comes back empty.
  std::vector<CString> Stored(const char16_t* key) {
    std::vector<CString> out;
    VXSettingsStore::Instance()->GetStringVectorU(CRKWorkspaceManager::MakeSettingsKey(-1, key), out);
    return out;
  }
  CString Text(UINT id) {
    CString text;
    form->GetDlgItem(static_cast<int>(id))->GetWindowText(text);
    return text;
  }

  // The order of these members matters: program is built from folder, and form lives in a window
  // of program. Destruction runs the other way round, so the form goes first and the folder last.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  std::unique_ptr<RecordingForm<Form>> form;
  bool ready = false;
};

using FolderRig = FilterFormRig<CFVFolderFilter>;
using GroupRig = FilterFormRig<CFVGroupFilter>;

std::string FilterFormUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

}  // namespace

TEST(FVFolderFilterTest, TypingAppliesOnceHalfASecondAfterTheLastKey) {
  // The body runs where InFreshProcess is true. The settings store is a single instance for the
  // process, so histories left by another test would otherwise show up in this one.
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Type(CFVFolderFilter::eFilterText, u"ab");
  // Shorter than the pause, so the apply for "ab" is still pending when the next key arrives. With
  // a pause of 500 ms the first key alone would apply at about 500 ms; the second moves that to
  // about 600 ms.
  rig.PumpFor(100);
  rig.Type(CFVFolderFilter::eFilterText, u"abc");
  const ULONGLONG lastKey = ::GetTickCount64();
  ASSERT_TRUE(rig.WaitApplied(1));
  // Whatever else comes in the next second is a second apply.
  rig.PumpFor(1000);
  ASSERT_EQ(rig.form->record.applied.size(), 1u);
  const auto& applied = rig.form->record.applied[0];
  EXPECT_GE(applied.at, lastKey + CFVFolderFilter::kTypingPause);
  EXPECT_EQ(FilterFormUtf8(applied.text), "abc");
  EXPECT_EQ(applied.mode, STreeFilter::eContains);
  EXPECT_EQ(applied.flags, 0u);
  // "ab" is missing because a text enters the history when it is applied, not when it is typed.
  EXPECT_EQ(rig.Combo(CFVFolderFilter::eFilterText), std::vector<CString>{u"abc"});
}

TEST(FVFolderFilterTest, BoxesApplyAtOnceAndTheEmptyPairExcludesEachOther) {
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Click(CFVFolderFilter::eHideOffline);
  ASSERT_TRUE(rig.WaitApplied(1));
  EXPECT_EQ(rig.form->record.applied.back().flags, 0x01u);
  rig.Click(CFVFolderFilter::eHideEmpty);
  ASSERT_TRUE(rig.WaitApplied(2));
  // The flags add up bit by bit: hide offline gives 0x01 and hide empty adds 0x08, which makes
  // 0x09.
  EXPECT_EQ(rig.form->record.applied.back().flags, 0x09u);
  rig.Click(CFVFolderFilter::eHideNonEmpty);
  ASSERT_TRUE(rig.WaitApplied(3));
  EXPECT_FALSE(rig.Checked(CFVFolderFilter::eHideEmpty));
  // Hide non-empty brings 0x20 and takes 0x08 away, while hide offline stays: 0x01 + 0x20 = 0x21.
  // Both the box and the flag of the excluded partner have to go.
  EXPECT_EQ(rig.form->record.applied.back().flags, 0x21u);
  rig.Click(CFVFolderFilter::eHideEmpty);
  ASSERT_TRUE(rig.WaitApplied(4));
  EXPECT_FALSE(rig.Checked(CFVFolderFilter::eHideNonEmpty));
  EXPECT_EQ(rig.form->record.applied.back().flags, 0x09u);
}

TEST(FVFolderFilterTest, AModeStoresAloneWithoutTextAndAppliesWithOne) {
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Command(CFVFolderFilter::eCmdRegExp);
  EXPECT_EQ(rig.form->Filter().m_nMode, STreeFilter::eRegExp);
  // Set without the edit-change notification that Type would send, so the apply that follows comes
  // from the mode command and not from the typing pause.
  rig.form->GetDlgItem(CFVFolderFilter::eFilterText)->SetWindowText(u"^B");
  rig.Command(CFVFolderFilter::eCmdStartsWith);
  ASSERT_TRUE(rig.WaitApplied(1));
  ASSERT_EQ(rig.form->record.applied.size(), 1u) << "the regular-expression choice without a text applied nothing";
  EXPECT_EQ(rig.form->record.applied[0].mode, STreeFilter::eStartsWith);
  EXPECT_EQ(FilterFormUtf8(rig.form->record.applied[0].text), "^B");
}

TEST(FVFolderFilterTest, ClearEmptiesTheTextAndEveryBoxAndKeepsTheMode) {
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  // Hide non-empty is left out because it cannot stand beside hide empty in normal use; it is
  // checked separately further down.
  const UINT boxes[] = {CFVFolderFilter::eHideOffline, CFVFolderFilter::eHideNetwork, CFVFolderFilter::eHideCdDvd,
                        CFVFolderFilter::eHideEmpty,   CFVFolderFilter::eUseComment,  CFVFolderFilter::eShowChildren};
  for (UINT id : boxes) rig.form->CheckDlgButton(static_cast<int>(id), BST_CHECKED);
  rig.form->GetDlgItem(CFVFolderFilter::eFilterText)->SetWindowText(u"x");
  rig.Command(CFVFolderFilter::eCmdEndsWith);
  ASSERT_TRUE(rig.WaitApplied(1));
  // Checked directly, without a click, which bypasses the exclusion: the clear command meets both
  // boxes of the pair checked and has to empty both.
  rig.form->CheckDlgButton(CFVFolderFilter::eHideNonEmpty, BST_CHECKED);
  rig.Command(CFVFolderFilter::eCmdClear);
  ASSERT_TRUE(rig.WaitApplied(2));
  // A reference into the vector, valid as long as no further apply is recorded; growth could move
  // the entries.
  const auto& cleared = rig.form->record.applied.back();
  EXPECT_TRUE(cleared.text.IsEmpty());
  EXPECT_EQ(cleared.flags, 0u);
  EXPECT_EQ(cleared.mode, STreeFilter::eEndsWith);
  EXPECT_TRUE(rig.Text(CFVFolderFilter::eFilterText).IsEmpty());
  for (UINT id : boxes) EXPECT_FALSE(rig.Checked(id)) << id;
  EXPECT_FALSE(rig.Checked(CFVFolderFilter::eHideNonEmpty));
}

// PushHistory takes a list and returns the new one without needing a form, so this test runs
// without a rig or a fresh process.
TEST(FVFolderFilterTest, HistoriesKeepTheLastTwentyDistinctTextsMostRecentFirst) {
  struct Case {
    const char* what;
    std::vector<CString> before;
    CString text;
    std::vector<CString> after;
  };
  std::vector<CString> twenty, twentyAfter;
  // Most recent first: "20", "19" and so on down to "1". Pushing "21" therefore drops "1" at the
  // end and leaves "21", "20" down to "2", still 20 entries.
  for (int i = 20; i >= 1; --i) twenty.push_back(CString(std::to_string(i).c_str()));
  twentyAfter.push_back(u"21");
  twentyAfter.insert(twentyAfter.end(), twenty.begin(), twenty.end() - 1);
  const Case cases[] = {
      {"into an empty history", {}, u"a", {u"a"}},
      {"a new text goes in front", {u"a", u"b"}, u"c", {u"c", u"a", u"b"}},
      {"a text used again moves to the front", {u"a", u"b", u"c"}, u"c", {u"c", u"a", u"b"}},
      {"case counts", {u"abc"}, u"ABC", {u"ABC", u"abc"}},
      {"an empty text is not kept", {u"a"}, u"", {u"a"}},
      {"the 21st text drops the oldest", twenty, u"21", twentyAfter},
  };
  for (const Case& c : cases) EXPECT_EQ(CFVFolderFilter::PushHistory(c.before, c.text), c.after) << c.what;
}

TEST(FVFolderFilterTest, HistoriesAreStoredPerWorkspaceAndComeBackInANewForm) {
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  // The repeated "one" must move to the front instead of appearing twice, which leaves "one",
  // "two".
  for (const char16_t* text : {u"one", u"two", u"one"}) {
    const size_t before = rig.form->record.applied.size();
    rig.form->GetDlgItem(CFVFolderFilter::eFilterText)->SetWindowText(text);
    rig.Notify(CFVFolderFilter::eFilterText, CBN_SELCHANGE);
    ASSERT_TRUE(rig.WaitApplied(before + 1));
  }
  rig.Type(CFVFolderFilter::eFindText, u"needle");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !rig.form->record.finds.empty(); }));
  EXPECT_EQ(FilterFormUtf8(rig.form->record.finds[0].first), "needle");
  EXPECT_TRUE(rig.form->record.finds[0].second) << "forwards";
  const std::vector<CString> filters = {u"one", u"two"}, finds = {u"needle"};
  EXPECT_EQ(rig.Stored(CFVFolderFilter::kHistoryKey), filters);
  EXPECT_EQ(rig.Stored(CFVFolderFilter::kFindHistoryKey), finds);
  EXPECT_TRUE(CRKWorkspaceManager::MakeSettingsKey(-1, CFVFolderFilter::kHistoryKey).Find(u"workspace.") == 0);

  ASSERT_TRUE(rig.MakeForm());
  EXPECT_EQ(rig.Combo(CFVFolderFilter::eFilterText), filters);
  EXPECT_EQ(rig.Combo(CFVFolderFilter::eFindText), finds);

  rig.form->GetDlgItem(CFVFolderFilter::eFilterText)->SetWindowText(u"kept");
  rig.Command(CFVFolderFilter::eCmdDeleteHistory);
  EXPECT_TRUE(rig.Combo(CFVFolderFilter::eFilterText).empty());
  EXPECT_TRUE(rig.Combo(CFVFolderFilter::eFindText).empty());
  EXPECT_EQ(FilterFormUtf8(rig.Text(CFVFolderFilter::eFilterText)), "kept");
  const CString key = CRKWorkspaceManager::MakeSettingsKey(-1, CFVFolderFilter::kHistoryKey);
  const CString findKey = CRKWorkspaceManager::MakeSettingsKey(-1, CFVFolderFilter::kFindHistoryKey);
  VXSettingsStore* store = VXSettingsStore::Instance();
  // The keys themselves must be gone, not merely hold empty lists. The new form made below also
  // shows that the old one did not write its lists back while being destroyed.
  EXPECT_FALSE(store->HasU(key));
  EXPECT_FALSE(store->HasU(findKey));
  ASSERT_TRUE(rig.MakeForm());
  EXPECT_TRUE(rig.Combo(CFVFolderFilter::eFilterText).empty());
}

TEST(FVFolderFilterTest, AFindWithoutTextBeepsAndOneWithTextGoesBothWays) {
  if (!testsupport::InFreshProcess()) return;
  FolderRig rig;
  ASSERT_TRUE(rig.ready);
  // The counter may already stand above zero, so the checks compare with this starting value.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  rig.Notify(CFVFolderFilter::eFindForward, BN_CLICKED);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_TRUE(rig.form->record.finds.empty());
  rig.form->GetDlgItem(CFVFolderFilter::eFindText)->SetWindowText(u"x");
  rig.Notify(CFVFolderFilter::eFindBackward, BN_CLICKED);
  rig.Notify(CFVFolderFilter::eFindForward, BN_CLICKED);
  // Both button finds are recorded by the time Notify returns; no pause applies to them, so
  // nothing is pumped here.
  ASSERT_EQ(rig.form->record.finds.size(), 2u);
  EXPECT_FALSE(rig.form->record.finds[0].second);
  EXPECT_TRUE(rig.form->record.finds[1].second);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
}

TEST(FVGroupFilterTest, TheCategoryFormSetsItsOwnFlagsAndItsFindEntryReapplies) {
  if (!testsupport::InFreshProcess()) return;
  GroupRig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_TRUE(rig.form->GetDlgItem(CFVGroupFilter::kFilterTextId));
  EXPECT_FALSE(rig.form->GetDlgItem(CFVFolderFilter::eHideNonEmpty));
  rig.Click(CFVFolderFilter::eHideEmpty);
  ASSERT_TRUE(rig.WaitApplied(1));
  rig.Click(CFVFolderFilter::eShowChildren);
  ASSERT_TRUE(rig.WaitApplied(2));
  // The same box ids as on the folder form must yield the category tree's own flags. The cast
  // gives both sides the type DWORD for the comparison.
  EXPECT_EQ(rig.form->record.applied.back().flags,
            DWORD(CViewPaneGroupTreeCtrl::eFilterWithFiles | CViewPaneGroupTreeCtrl::eFilterWithDescendants));
  rig.Type(CFVGroupFilter::kFilterTextId, u"Bird");
  ASSERT_TRUE(rig.WaitApplied(3));
  EXPECT_EQ(rig.Stored(CFVGroupFilter::kHistoryKey), std::vector<CString>{u"Bird"});
  // The two forms keep separate filter histories: "Bird" went under the category form's key, and
  // the folder form's list stays untouched.
  EXPECT_TRUE(rig.Stored(CFVFolderFilter::kHistoryKey).empty());
  rig.form->GetDlgItem(CFVFolderFilter::eFindText)->SetWindowText(u"Robin");
  rig.Notify(CFVFolderFilter::eFindText, CBN_SELCHANGE);
  ASSERT_TRUE(rig.WaitApplied(4));
  EXPECT_TRUE(rig.form->record.finds.empty()) << "a chosen find entry filters again instead of finding";
}
