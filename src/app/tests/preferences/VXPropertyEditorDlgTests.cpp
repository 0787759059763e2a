// The property editor dialog run modally on the offscreen platform: what
// reaches the caller's containers and the owner for each way of leaving or
// pressing it, and the layout it keeps in the settings store.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "sq/VXSettingsStore.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/tests/preferences/PropertyGridTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {

using editortest::PressEditorButton;
using editortest::RunEditor;

// The owner: each notice as "code:user value:Name:Count" of the working
// copies it reads through the record's dialog.
class EditorNoticeRecorder : public CWnd {
 public:
  // Filled in the order the messages arrive; the tests compare the whole list, so an extra,
  // missing or reordered notice fails.
  std::vector<std::string> notices;
  // The dialog whose notices count. It has to be set before the dialog runs, because a record from
  // any other dialog is noted as foreign.
  VXPropertyEditorDlg* expected = nullptr;
  // Optional hook, called for the Apply code only and skipped while empty.
  std::function<void(VXPropertyEditorDlg&)> onApply;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The notify message is known by a number asked for at run time, so it is compared here, and
    // everything else goes to the base class.
    if (message != VXPropertyEditorDlg::NotifyMessage()) return CWnd::WindowProc(message, wParam, lParam);
    const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
    // A null record or one from another dialog leaves a text that no test expects, and the
    // record's dialog is not used.
    if (!record || record->pDialog != expected) {
      notices.push_back("foreign record");
      return 0;
    }
    // Ids 1 and 2 are looked up in the first container only, so the dialog under test must have
    // been given the container that holds them in front.
    const VXPropertyContainer* general = record->pDialog->GetEditedContainers().front();
    // With code 0, user value 77, the name Gamma and the count 7 this gives "0:77:Gamma:7".
    notices.push_back(std::to_string(wParam) + ":" + std::to_string(record->userValue) + ":" +
                      gridtest::GridUtf8(general->GetProperty(1)->GetString()) + ":" +
                      std::to_string(general->GetProperty(2)->GetInt()));
    // The hook runs after the notice is recorded and while the message is still being handled, so
    // whatever it does to the grid happens in the middle of the press.
    if (wParam == VXPropertyEditorDlg::kCodeApply && onApply) onApply(*record->pDialog);
    return 0;
  }
};

// A popup without a parent and without the visible style: it is there to receive messages and is
// never shown.
bool EditorTestCreateOwner(CWnd& owner) {
  return owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0) != FALSE;
}

// Opens the row's editor and types into it without committing.
bool EditorTestType(VXPropertyXTPGrid& grid, int id, const char16_t* text) {
  VXPropertyXTPGridItem* row = grid.FindItemByID(id);
  if (!row) return false;
  row->Select();
  // Answers false when the grid refuses to edit the row. On success the editor stays open, so the
  // text sits in the edit control until something ends the edit.
  if (!grid.EditSelectedItem() || !grid.GetInplaceEdit()) return false;
  grid.GetInplaceEdit()->SetWindowText(text);
  return true;
}

bool EditorTestEdit(VXPropertyXTPGrid& grid, int id, const char16_t* text) {
  if (!EditorTestType(grid, id, text)) return false;
  // TRUE commits the typed text to the row; the typing helper alone would leave it pending.
  grid.EndEditItem(TRUE);
  return true;
}

// The answer is in the dialog's client coordinates, so that rectangles from two dialogs can be
// compared wherever each one stands on the screen.
CRect EditorTestChildRect(VXPropertyEditorDlg& dialog, int id) {
  CRect rect;
  if (CWnd* child = dialog.GetDlgItem(id)) {
    child->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  }
  return rect;
}

}  // namespace

TEST(VXPropertyEditorDlg, EachWayOfLeavingOrPressingReachesTheCallerAndTheOwnerAsItShould) {
  // The body runs only where this answers true; otherwise the test returns at once without
  // checking anything itself.
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  // Name has a default, Count has none.
  VXProperty* name = rig.settings.VXPGetProperty(1);
  name->SetString(u"Preset");
  // The default is taken from the property's data as it is now, so the value is first made Preset,
  // and Alpha is put back afterwards.
  name->Template()->SetDefault(name->Data());
  name->SetString(u"Alpha");
  EditorNoticeRecorder owner;
  ASSERT_TRUE(EditorTestCreateOwner(owner));

  struct Case {
    const char* what;
    bool withOwner;
    // Runs on the grid before the buttons are pressed; answering false ends the dialog with
    // IDABORT, which no case expects.
    std::function<bool(VXPropertyXTPGrid&)> act;
    std::vector<int> buttons;
    INT_PTR answer;
    // The caller's own Name and Count once the dialog has closed, as opposed to the working copies
    // that the notices report.
    std::string name;
    int count;
    std::vector<std::string> notices;
  };
  // Both edits are committed one after the other; if the first fails the second is not tried and
  // the run is aborted.
  const auto editBoth = [](VXPropertyXTPGrid& grid) {
    return EditorTestEdit(grid, 1, u"Gamma") && EditorTestEdit(grid, 2, u"13");
  };
  // The notices show the working copies and the last values the caller's containers. In the case
  // with Apply and then Cancel the owner reads Gamma, which means the open edit was committed for
  // it, while the caller still has Alpha. Defaults turns Gamma into Preset but leaves 13, because
  // Count has no default.
  const std::vector<Case> cases = {
      {"edit, Cancel", true, editBoth, {IDCANCEL}, IDCANCEL, "Alpha", 7, {}},
      {"edit, OK", true, editBoth, {IDOK}, IDOK, "Gamma", 13, {}},
      {"typed, OK with the edit open", true, [](VXPropertyXTPGrid& grid) { return EditorTestType(grid, 1, u"Gamma"); },
       {IDOK}, IDOK, "Gamma", 7, {}},
      {"typed, Apply with the edit open, Cancel", true,
       [](VXPropertyXTPGrid& grid) { return EditorTestType(grid, 1, u"Gamma"); },
       {VXPropertyEditorDlg::kIDApply, IDCANCEL}, IDCANCEL, "Alpha", 7, {"0:77:Gamma:7"}},
      {"edit, Defaults, Cancel", true, editBoth, {VXPropertyEditorDlg::kIDDefaults, IDCANCEL}, IDCANCEL, "Alpha", 7,
       {"1:77:Preset:13"}},
      {"edit, Defaults, OK", true, editBoth, {VXPropertyEditorDlg::kIDDefaults, IDOK}, IDOK, "Preset", 13,
       {"1:77:Preset:13"}},
      {"no owner, Apply, OK", false, editBoth, {VXPropertyEditorDlg::kIDApply, IDOK}, IDOK, "Gamma", 13, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The containers are shared by all cases and an OK writes Gamma and 13 into them, so each case
    // has to start from Alpha and 7 again.
    name->SetString(u"Alpha");
    rig.settings.VXPGetProperty(2)->SetInt(7);
    owner.notices.clear();
    // The two flags offer Apply and Defaults, and 77 is the user value that comes back in each
    // notice.
    VXPropertyEditorDlg dialog(u"test.editor", u"Edit the settings", rig.settings.VXPGetPropertyContainers(), true,
                               true, c.withOwner ? &owner : nullptr, 77);
    owner.expected = &dialog;
    std::string caption;
    const INT_PTR answer = RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          // The caption is read inside the action because the window exists only while the dialog
          // runs.
          CString text;
          d.GetWindowText(text);
          caption = gridtest::GridUtf8(text);
          return c.act(*d.GetGrid());
        },
        c.buttons);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(caption, "Edit the settings");
    EXPECT_EQ(gridtest::GridUtf8(name->GetString()), c.name);
    EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), c.count);
    // Colour lies in the second container, which no case edits, so an OK must leave its value
    // alone.
    EXPECT_EQ(gridtest::GridUtf8(rig.settings.VXPGetProperty(5)->GetString()), "Red") << "another container untouched";
    EXPECT_EQ(owner.notices, c.notices);
  }
  owner.DestroyWindow();
}

TEST(VXPropertyEditorDlg, DefaultsRefillTheGridWithTheDefaultsAndKeepItsTopRow) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  // Enough rows that they do not all fit in the view, which makes it possible to scroll row 20 to
  // the top.
  for (int id = 1; id <= 40; ++id) {
    CString caption;
    caption.Format(u"Row %d", id);
    handler.AddTemplate(VXPropertySchema::TypeString, id, 0, caption, 0, 0, u"", u"");
    VXProperty* row = handler.VXPGetProperty(id);
    row->SetString(u"preset");
    // Odd ids get "preset" as their default and even ids get none, so both kinds can be compared
    // after the press.
    if (id % 2) row->Template()->SetDefault(row->Data());
  }
  VXPropertyEditorDlg dialog(u"test.defaults", u"", handler.VXPGetPropertyContainers(), false, true, nullptr);
  // The two start out different, so a run whose action never got that far cannot pass as having
  // kept its top row.
  int topBefore = -1, topAfter = -2;
  std::vector<std::string> values;
  const INT_PTR answer = RunEditor(
      dialog,
      [&](VXPropertyEditorDlg& d) {
        VXPropertyXTPGrid& grid = *d.GetGrid();
        // A row with a default and one without, from the start and from the end of the list, so
        // rows scrolled out of view are covered too.
        for (int id : {1, 2, 39, 40})
          if (!EditorTestEdit(grid, id, u"edited")) return false;
        grid.GetGridView().SetTopIndex(20);
        topBefore = grid.GetGridView().GetTopIndex();
        // Pressed from inside the action rather than through the button list, since the top row
        // and the values must be read before the dialog closes.
        PressEditorButton(d, VXPropertyEditorDlg::kIDDefaults);
        topAfter = grid.GetGridView().GetTopIndex();
        // The rows are looked up afresh by id after the refill instead of being held across it.
        for (int id : {1, 2, 39, 40}) values.push_back(gridtest::GridUtf8(grid.FindItemByID(id)->GetValue()));
        return true;
      },
      {IDCANCEL});
  EXPECT_EQ(answer, IDCANCEL);
  // If the view could not scroll to 20, the comparison that follows would prove little.
  EXPECT_EQ(topBefore, 20) << "the view scrolls that far";
  EXPECT_EQ(topAfter, topBefore);
  EXPECT_EQ(values, std::vector<std::string>({"preset", "edited", "preset", "edited"}))
      << "rows with a default take it, the others keep their edit";
  EXPECT_EQ(gridtest::GridUtf8(handler.VXPGetProperty(2)->GetString()), "preset") << "the caller's untouched";
}

TEST(VXPropertyEditorDlg, OwnerHandlersThatRefillTheGridLeaveNothingBehindWhenItCloses) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  // Its answer does not matter here; what matters is that the grid still holds such an object when
  // the dialog closes. The test keeps no pointer to it.
  struct CountingDelegate : VXPropertyGridDelegateBase {
    bool OnButton(int, VXPropertyXTPGridItem*, VXPropertyGridButtonRecord*) override { return true; }
  };
  EditorNoticeRecorder owner;
  ASSERT_TRUE(EditorTestCreateOwner(owner));
  int refills = 0;
  // This runs inside the Apply notice and reloads the grid from the same working copies, with one
  // more validator each time, while the dialog is still busy with the press.
  owner.onApply = [&](VXPropertyEditorDlg& dialog) {
    VXPropertyXTPGrid* grid = dialog.GetGrid();
    const auto& copies = dialog.GetEditedContainers();
    grid->AddValidator(new VXPropertyXTPGridValidator(grid, copies.front()));
    grid->LoadContainers(std::vector<VXPropertyContainer*>(copies.begin(), copies.end()));
    ++refills;
  };
  {
    // The inner block destroys the dialog while the owner and the settings still live, so whatever
    // its teardown touches is there.
    VXPropertyEditorDlg dialog(u"test.owner", u"", rig.settings.VXPGetPropertyContainers(), true, false, &owner);
    owner.expected = &dialog;
    EXPECT_EQ(RunEditor(
                  dialog,
                  [&](VXPropertyEditorDlg& d) {
                    d.GetGrid()->SetDelegate(new CountingDelegate);
                    // This validator is for the second container, while those added on Apply are
                    // for the first.
                    d.GetGrid()->AddValidator(new VXPropertyXTPGridValidator(d.GetGrid(), d.GetEditedContainers()[1]));
                    return EditorTestEdit(*d.GetGrid(), 1, u"Gamma");
                  },
                  {VXPropertyEditorDlg::kIDApply, VXPropertyEditorDlg::kIDApply, IDOK}),
              IDOK);
  }
  // Two presses of Apply give two refills; OK does not reach the hook.
  EXPECT_EQ(refills, 2);
  // The edit outlives both refills because the grid was reloaded from the working copies that
  // already held it.
  EXPECT_EQ(gridtest::GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Gamma");
  owner.DestroyWindow();
}

TEST(VXPropertyEditorDlg, TheHelpHeightIsHeldBetweenItsBoundsAndKept) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXSettingsStore* store = VXSettingsStore::Instance();
  // The store key is a fixed prefix followed by the name given to the dialog, so each name keeps
  // its own layout.
  const CString key = CString(VXPropertyEditorDlg::kHelpHeightPrefix) + u"test.help";
  struct Case {
    int stored;  // 0: none
    int shown;
  };
  // A stored 500 comes out as 200 and a stored 5 as 20, 120 lies between and is left as it is, and
  // with nothing stored the height is 80.
  for (const Case& c : std::vector<Case>{{500, 200}, {5, 20}, {0, 80}, {120, 120}}) {
    SCOPED_TRACE(c.stored);
    // Each run writes its height as it closes, so the case without a value has to delete what the
    // case before it left behind.
    if (c.stored)
      store->SetInt32UM(key, c.stored);
    else
      store->Delete(key, store->GetMachineName(), store->GetUserName());
    VXPropertyEditorDlg dialog(u"test.help", u"", rig.settings.VXPGetPropertyContainers(), false, false, nullptr);
    int shown = -1;
    RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          shown = d.GetGrid()->GetHelpHeight();
          return true;
        },
        {IDCANCEL});
    EXPECT_EQ(shown, c.shown);
    // The height held in bounds is written back, not the 500 or 5 it was read from. The fallback
    // of -1 matches no case, so a missing value fails.
    EXPECT_EQ(store->GetInt32UM(key, -1), c.shown) << "stored as it closed";
  }
}

TEST(VXPropertyEditorDlg, TheDividerAndTheOpenGroupHeadingsAreKeptAndContainersAlwaysOpen) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Plain", 0, 0, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Width", 0, 0, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 3, 1, u"Tone", 0, 0, u"", u"");
  // Width gets a heading of its own inside the first container, while Plain stays directly under
  // the container.
  handler.VXPGetProperty(2)->Template()->Properties().Group = u"Look";
  handler.VXPGetPropertyContainer(0)->Name() = u"First";
  handler.VXPGetPropertyContainer(1)->Name() = u"Second";
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString headingKey = VXPropertyEditorDlg::HeadingKey(u"test.layout", u"Look");
  const CString dividerKey = CString(VXPropertyEditorDlg::kDividerPrefix) + u"test.layout";
  store->SetDoubleUM(dividerKey, 0.3);

  // Each run: how the rows opened, then the heading set as given and the
  // divider moved before closing.
  struct Run {
    bool expandAtClose;
    double divider;
  };
  // One entry for each run, taken before that run changes anything, so it shows what the run
  // before it left in the store.
  std::vector<std::string> opened;
  std::vector<double> dividers;
  for (const Run& run : std::vector<Run>{{true, 0.7}, {false, 0.4}, {false, 0.4}}) {
    VXPropertyEditorDlg dialog(u"test.layout", u"", handler.VXPGetPropertyContainers(), false, false, nullptr);
    RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          VXPropertyXTPGrid& grid = *d.GetGrid();
          dividers.push_back(grid.GetViewDivider());
          std::string rows;
          for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
            CXTPPropertyGridItem* row = grid.GetGridView().GetItem(i);
            // "+" marks an open row with children, "-" a closed one, and a row without children
            // gets neither. The rows under a closed heading are not in the view and so are missing
            // from the text.
            rows += gridtest::GridUtf8(row->GetCaption()) + (row->HasChilds() ? (row->IsExpanded() ? "+ " : "- ") : " ");
          }
          opened.push_back(rows);
          CXTPPropertyGridItem* heading = grid.FindItemByCaption(u"Look", true, true);
          if (!heading) return false;
          if (run.expandAtClose)
            heading->Expand();
          else
            heading->Collapse();
          grid.SetViewDivider(run.divider);
          return true;
        },
        {IDCANCEL});
    // The key exists only while the heading is open: closing the dialog with it collapsed removes
    // the key again.
    EXPECT_EQ(store->HasUM(headingKey), run.expandAtClose);
  }
  // Look starts closed, is open in the second run because the first left it so, and is closed
  // again in the third. It stands before Plain although Plain was added first, and both containers
  // are open each time.
  EXPECT_EQ(opened, std::vector<std::string>({"First+ Look- Plain Second+ Tone ", "First+ Look+ Width Plain Second+ Tone ",
                                              "First+ Look- Plain Second+ Tone "}));
  // The values are compared exactly, so the divider must come back from the store without any
  // rounding.
  EXPECT_EQ(dividers, std::vector<double>({0.3, 0.7, 0.4}));
}

TEST(VXPropertyEditorDlg, APlacementOfTheRightSizeIsFittedToAPresentMonitorAndAnyOtherIgnored) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString key = CString(VXPropertyEditorDlg::kPlacementPrefix) + u"test.place";
  // Closing the dialog also saves its placement under the same key, so a test placement has to be
  // stored again before each call.
  const auto shownRect = [&] {
    VXPropertyEditorDlg dialog(u"test.place", u"", rig.settings.VXPGetPropertyContainers(), false, false, nullptr);
    CRect rect, work;
    RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          d.GetWindowRect(&rect);
          MONITORINFO info{};
          info.cbSize = sizeof(info);
          // The nearest monitor is asked for, so there is a work area to compare with even if the
          // dialog were outside all of them.
          if (!::GetMonitorInfoW(::MonitorFromWindow(d.m_hWnd, MONITOR_DEFAULTTONEAREST), &info)) return false;
          work = info.rcWork;
          return true;
        },
        {IDCANCEL});
    return std::make_pair(rect, work);
  };
  store->Delete(key, store->GetMachineName(), store->GetUserName());
  // The rectangle without a stored placement is the yardstick for the case whose blob is ignored.
  const CRect unplaced = shownRect().first;
  ASSERT_FALSE(unplaced.IsRectEmpty());
  VXBlob stored;
  ASSERT_TRUE(store->GetBlobUM(key, stored));
  // Three 4-byte numbers, two points of 8 bytes and a rectangle of 16 make up the 44 bytes of a
  // WINDOWPLACEMENT.
  EXPECT_EQ(stored.Size(), 44u) << "kept as it closed";

  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = SW_SHOWNORMAL;
  // Far to the right and below, 500 wide and 450 high, so the position must change while the size
  // can stay.
  placement.rcNormalPosition = RECT{30000, 30000, 30500, 30450};
  VXBlob gone;
  gone.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
  VXBlob shorter;
  // The same bytes less the last one, so only the size tells this blob from a usable placement.
  shorter.Create(43, reinterpret_cast<const BYTE*>(&placement));

  ASSERT_TRUE(store->SetBlobUM(key, shorter));
  EXPECT_EQ(shownRect().first, unplaced) << "43 bytes are no placement";
  ASSERT_TRUE(store->SetBlobUM(key, gone));
  const auto [rect, work] = shownRect();
  // The size is kept and only the position is fitted.
  EXPECT_EQ(rect.Size(), CSize(500, 450));
  EXPECT_TRUE(CRect().IntersectRect(&rect, &work)) << "on the present monitor";
  EXPECT_GE(rect.left, work.left);
  EXPECT_LE(rect.right, work.right);
}

TEST(VXPropertyEditorDlg, WithoutApplyTheButtonsStayFlushRightAndTheDialogKeepsItsMinimumSize) {
  if (!testsupport::InFreshProcess()) return;
  gridtest::GridRig rig;
  ASSERT_TRUE(rig.ready);
  struct Seen {
    CRect ok, cancel, apply, defaults;
    bool applyShown = false, defaultsShown = false;
    CSize shrunk;
  };
  const auto run = [&](bool apply, bool defaults) {
    Seen seen;
    // Each its own name: no placement kept by the other run.
    VXPropertyEditorDlg dialog(apply ? u"test.buttons.with" : u"test.buttons.without", u"",
                               rig.settings.VXPGetPropertyContainers(), apply, defaults, nullptr);
    RunEditor(
        dialog,
        [&](VXPropertyEditorDlg& d) {
          // The places are read before the dialog is resized, because the buttons move with its
          // edges.
          seen.ok = EditorTestChildRect(d, IDOK);
          seen.cancel = EditorTestChildRect(d, IDCANCEL);
          seen.apply = EditorTestChildRect(d, VXPropertyEditorDlg::kIDApply);
          seen.defaults = EditorTestChildRect(d, VXPropertyEditorDlg::kIDDefaults);
          // The button is used without a null check: it must exist even when it is not offered,
          // and is then merely hidden.
          seen.applyShown = d.GetDlgItem(VXPropertyEditorDlg::kIDApply)->IsWindowVisible();
          seen.defaultsShown = d.GetDlgItem(VXPropertyEditorDlg::kIDDefaults)->IsWindowVisible();
          // Asks for far less than the minimum, then measures what the dialog made of it.
          d.MoveWindow(CRect(0, 0, 100, 100), TRUE);
          CRect rect;
          d.GetWindowRect(&rect);
          seen.shrunk = rect.Size();
          return true;
        },
        {IDCANCEL});
    return seen;
  };
  const Seen with = run(true, true);
  const Seen without = run(false, false);
  EXPECT_TRUE(with.applyShown);
  EXPECT_TRUE(with.defaultsShown);
  EXPECT_FALSE(without.applyShown);
  EXPECT_FALSE(without.defaultsShown);
  EXPECT_LT(with.ok.left, with.cancel.left);
  EXPECT_LT(with.cancel.left, with.apply.left);
  // Cancel moves into the place of the missing Apply and OK into that of Cancel. The coordinates
  // can be compared because neither dialog finds a stored placement, so both open at their default
  // size.
  EXPECT_EQ(without.cancel.TopLeft(), with.apply.TopLeft());
  EXPECT_EQ(without.ok.TopLeft(), with.cancel.TopLeft());
  for (const Seen* seen : {&with, &without}) {
    EXPECT_GE(seen->shrunk.cx, 300);
    EXPECT_GE(seen->shrunk.cy, 300);
  }
}
