// The data-driven categories dialog over a real catalogue whose metadata
// the real ExifTool wrote (GroupDataTestSupport.h), on the offscreen
// platform, its rows edited through the grid's own in-place editor: the
// edge cases of setting up a level as one table in one dialog run; OK with
// a refused text still in the editor keeps the dialog open and names the
// level and the property; a valid setup kept by OK computes in the
// catalogue the hierarchy the preview shows.
#include "src/app/dialogs/DlgGroupData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "src/app/dialogs/DlgGroupDataPreview.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/tests/mdpanel/TagSelectorTestSupport.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/grouppanel/GroupDataTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

using GDRig = groupdatatest::Rig;
using GDLevel = VXDataGrouper::SLevel;
using Dlg = CDlgGroupData;

// Goes through a u16string, so grid text can be compared with narrow literals and printed in
// failure messages.
std::string GDUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// The row's text as the grid shows it.
std::string GDShown(Dlg& dlg, int id) {
  // A missing row gives a readable placeholder instead of a null access, so a comparison with the
  // expected text fails and shows why.
  VXPropertyXTPGridItem* item = dlg.GetGrid().FindItemByID(id);
  return item ? GDUtf8(item->GetValue()) : "(no row)";
}

// The text typed into the row's in-place editor and committed as Enter
// commits it; true when the row took it.
bool GDType(Dlg& dlg, int id, const CString& text) {
  // The answer comes from reading the row back after the commit: a refused text leaves the former
  // value, which differs from the typed one. Typing what the row already holds therefore returns
  // true either way, so callers that test a refusal must type something new. A missing row or one
  // that can't be edited also gives false.
  VXPropertyXTPGridItem* item = dlg.GetGrid().FindItemByID(id);
  if (!item) return false;
  item->Select();
  if (!dlg.GetGrid().EditSelectedItem()) return false;
  CXTPPropertyGridInplaceEdit* edit = dlg.GetGrid().GetInplaceEdit();
  if (!edit) return false;
  edit->SetWindowText(text);
  // TRUE commits the typed text, which is when the row accepts or refuses it; FALSE would drop it,
  // as the OK test does on purpose.
  dlg.GetGrid().EndEditItem(TRUE);
  return item->GetValue() == text;
}

// The text of a bool or a choice as the grid writes it.
CString GDBoolText(Dlg& dlg, int id, bool value) {
  // The value is set on a copy and formatted by the grid's own ValueText, so the caller gets the
  // exact wording to type while the level's property keeps its value.
  VXProperty probe(*dlg.GetLevelProperty(id));
  probe.SetBool(value);
  return VXPropertyXTPGrid::ValueText(probe);
}
// Looks the choice up by its data value, so the tests need not repeat the wording the row expects.
CString GDChoiceText(Dlg& dlg, int id, DWORD data) {
  VXPropertySchema::SStringChoiceItem item;
  dlg.GetLevelProperty(id)->Template()->GetStringChoice(data, item);
  return item.Text;
}

// Another level shown and this one again: the grid's values are kept in
// the level on the way.
void GDStore(Dlg& dlg) {
  // Level 0 goes 0, 1, 0 and any other level goes by way of 0, so the list needs at least two
  // levels. SetCurSel sends no selection notification, hence the call of OnLevelChanged after each
  // one. Without this round trip, edits such as the substring numbers may not be in GetData() yet
  // when a check reads them.
  const int level = dlg.GetSelectedLevel();
  dlg.GetLevelList().SetCurSel(level == 0 ? 1 : 0);
  dlg.OnLevelChanged();
  dlg.GetLevelList().SetCurSel(level);
  dlg.OnLevelChanged();
}

// A control that does not exist counts as disabled.
bool GDEnabled(Dlg& dlg, int id) {
  CWnd* control = dlg.GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

// The tag browser, driven from its own modal loop: the tag chosen, OK.
void GDBrowseTag(Dlg& dlg, UINT tag) {
  // The script has to be started before OnBrowse, which returns only when the tag browser has
  // closed. The step fills the list of tags offered, so it must outlive the browser.
  testsupport::ModalScript chooser;
  std::vector<UINT> listed;
  chooser.step = tagseltest::ChooseStep(CString(), [tag](UINT listedTag) { return listedTag == tag; }, &listed);
  chooser.Start();
  dlg.OnBrowse(dlg.GetGrid().FindItemByID(Dlg::ePropTag));
  chooser.DestroyWindow();
  // Reports a tag that was not offered here, by number, rather than leaving it to show up as a
  // puzzling mismatch later. The failure is not fatal: the caller carries on.
  if (std::find(listed.begin(), listed.end(), tag) == listed.end())
    ADD_FAILURE() << "tag " << tag << " is not among the " << listed.size() << " tags listed";
}

// Runs the dialog on the category; the step sees it once its grid is up
// and answers whether it is done (it ends the dialog itself).
INT_PTR GDRun(Dlg& dlg, const std::function<bool()>& step) {
  // DoModal blocks until the dialog ends, so the script is started first and does its work from
  // inside the modal loop. A step that returns true without ending the dialog would leave DoModal
  // waiting.
  testsupport::ModalScript script;
  script.step = [&] {
    // The window can exist before its grid has rows. Returning false until the tag row is there
    // makes the script try again later, so the steps may use the grid's rows without waiting
    // themselves.
    if (!dlg.GetSafeHwnd() || !dlg.GetGrid().GetSafeHwnd() || !dlg.GetGrid().FindItemByID(Dlg::ePropTag))
      return false;
    return step();
  };
  script.Start();
  const INT_PTR answer = dlg.DoModal();
  script.DestroyWindow();
  return answer;
}

TEST(DlgGroupData, SettingUpALevelAsTheUserDoes) {
  // This check stands before InFreshProcess, so it runs whatever that answers; everything after it
  // runs only when it answers true.
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  GDRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const UINT camera = rig.db.camera;
  // The key must not be empty, because an empty tag row would then pass for one that shows the
  // camera tag.
  const CString cameraKey = rig.db.Engine().Metabase().GetTagKey(camera);
  ASSERT_FALSE(cameraKey.IsEmpty());
  Dlg dlg(rig.db.byData, &rig.Host());
  // Looks up the selected level anew at each call, so it follows a switch of levels. It reads the
  // dialog's working data, not the grid: the tag and the enabled state are checked straight after
  // an edit, while other properties need GDStore first.
  auto level = [&dlg]() -> const GDLevel& { return dlg.GetData().levels[static_cast<size_t>(dlg.GetSelectedLevel())]; };

  struct Case {
    const char* name;
    std::function<void()> check;
  };
  // The cases run in this order in one dialog and each starts from what the one before left. The
  // tag chosen in the third, for example, is still expected when the levels are switched in the
  // fifth, so moving or removing a case can break later ones.
  const std::vector<Case> cases = {
      {"a new category opens with six disabled levels, OK and TEST disabled",
       [&] {
         // A fatal assertion inside the lambda leaves only this case; the loop goes on with the
         // next one.
         ASSERT_EQ(dlg.GetData().levels.size(), 6u);
         for (const GDLevel& l : dlg.GetData().levels) EXPECT_FALSE(l.IsEnabled());
         EXPECT_EQ(dlg.GetLevelList().GetCount(), 6);
         CString first;
         dlg.GetLevelList().GetLBText(0, first);
         EXPECT_EQ(GDUtf8(first), "Level 1");
         EXPECT_FALSE(GDEnabled(dlg, IDOK));
         EXPECT_FALSE(GDEnabled(dlg, Dlg::kIDTest));
         EXPECT_EQ(GDShown(dlg, Dlg::ePropOtherName), "Other");
       }},
      {"enabling without a tag is undone with a beep",
       [&] {
         // The beep count keeps running from case to case, so each check compares it with a value
         // taken just before the edit.
         const unsigned beeps = plat::ui::MessageBeepsForTesting();
         GDType(dlg, Dlg::ePropEnabled, GDBoolText(dlg, Dlg::ePropEnabled, true));
         EXPECT_FALSE(dlg.GetBoolProperty(Dlg::ePropEnabled));
         EXPECT_FALSE(level().IsEnabled());
         EXPECT_GT(plat::ui::MessageBeepsForTesting(), beeps);
         EXPECT_FALSE(GDEnabled(dlg, IDOK));
       }},
      {"choosing a tag through the browse button enables the level",
       [&] {
         GDBrowseTag(dlg, camera);
         EXPECT_EQ(level().tag, camera);
         EXPECT_TRUE(level().IsEnabled());
         EXPECT_TRUE(dlg.GetBoolProperty(Dlg::ePropEnabled));
         EXPECT_EQ(GDShown(dlg, Dlg::ePropTag), GDUtf8(cameraKey));
         EXPECT_TRUE(GDEnabled(dlg, IDOK));
         EXPECT_TRUE(GDEnabled(dlg, Dlg::kIDTest));
       }},
      {"clearing the tag text disables it",
       [&] {
         EXPECT_TRUE(GDType(dlg, Dlg::ePropTag, u""));
         EXPECT_FALSE(level().IsEnabled());
         EXPECT_EQ(level().tag, 0u);
         EXPECT_FALSE(dlg.GetBoolProperty(Dlg::ePropEnabled));
         EXPECT_FALSE(GDEnabled(dlg, IDOK));
         // Chooses the tag again, so the following cases start with an enabled level.
         GDBrowseTag(dlg, camera);
         EXPECT_TRUE(GDEnabled(dlg, IDOK));
       }},
      {"a level's edits are kept across switching levels",
       [&] {
         EXPECT_TRUE(GDType(dlg, Dlg::ePropOtherName, u"No camera"));
         dlg.GetLevelList().SetCurSel(1);
         dlg.OnLevelChanged();
         EXPECT_EQ(dlg.GetSelectedLevel(), 1);
         EXPECT_EQ(GDShown(dlg, Dlg::ePropOtherName), "Other");
         EXPECT_EQ(GDShown(dlg, Dlg::ePropTag), "");
         dlg.GetLevelList().SetCurSel(0);
         dlg.OnLevelChanged();
         EXPECT_EQ(GDShown(dlg, Dlg::ePropOtherName), "No camera");
         EXPECT_EQ(GDShown(dlg, Dlg::ePropTag), GDUtf8(cameraKey));
         EXPECT_EQ(GDUtf8(dlg.GetData().levels[0].othername), "No camera");
         EXPECT_TRUE(dlg.GetData().levels[0].IsEnabled());
       }},
      {"substring start and length: two numbers, nothing else",
       [&] {
         struct Text {
           const char16_t* text;
           bool taken;
         };
         // The refused texts all follow "1,10", so each must leave "1,10" in the row and add
         // exactly one beep. "2,4" comes last because its numbers are the ones checked in the
         // level after the loop.
         for (const Text t : {Text{u"1,10", true}, Text{u"5", false}, Text{u"1,2,3", false}, Text{u"a,b", false},
                              Text{u"2,4", true}}) {
           SCOPED_TRACE(plat::ToUtf8(t.text));
           const std::string before = GDShown(dlg, Dlg::ePropSubStringStartLength);
           const unsigned beeps = plat::ui::MessageBeepsForTesting();
           EXPECT_EQ(GDType(dlg, Dlg::ePropSubStringStartLength, t.text), t.taken);
           EXPECT_EQ(GDShown(dlg, Dlg::ePropSubStringStartLength), t.taken ? plat::ToUtf8(t.text) : before);
           EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + (t.taken ? 0u : 1u));
         }
         GDStore(dlg);
         EXPECT_EQ(level().substrstart, 2);
         EXPECT_EQ(level().substrlen, 4);
       }},
      {"two pairs joined by ; give two ranges; a single word is refused",
       [&] {
         EXPECT_TRUE(GDType(dlg, Dlg::ePropRanges, u"1,5;10,20"));
         const unsigned beeps = plat::ui::MessageBeepsForTesting();
         // One bad part refuses the whole text: the ranges stored below are still the two from the
         // line before, not just 1 to 5.
         EXPECT_FALSE(GDType(dlg, Dlg::ePropRanges, u"1,5;x"));
         EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
         GDStore(dlg);
         EXPECT_EQ(level().range, (std::vector<std::pair<double, double>>{{1, 5}, {10, 20}}));
         // The row has been filled again from the stored numbers by now, so this checks the way
         // back from ranges to text as well.
         EXPECT_EQ(GDShown(dlg, Dlg::ePropRanges), "1,5;10,20");
       }},
      {"a tab among the word separators is shown as {tab} and stored as a tab",
       [&] {
         EXPECT_NE(GDShown(dlg, Dlg::ePropNormalizeSeps).find("{tab}"), std::string::npos)
             << "the engine's default list holds a tab";
         // A semicolon separates the entries, so a semicolon that is itself an entry is written as
         // ~;~. The text gives three separators: tab, hyphen and semicolon. A plain split at every
         // semicolon would give four pieces.
         EXPECT_TRUE(GDType(dlg, Dlg::ePropNormalizeSeps, u"{tab};-;~;~"));
         GDStore(dlg);
         EXPECT_EQ(level().normsep, (std::vector<CString>{u"\t", u"-", u";"}));
         EXPECT_EQ(GDShown(dlg, Dlg::ePropNormalizeSeps), "{tab};-;~;~");
         const unsigned beeps = plat::ui::MessageBeepsForTesting();
         EXPECT_FALSE(GDType(dlg, Dlg::ePropNormalizeSeps, u"  ")) << "an empty list is refused";
         EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
       }},
      {"variable mode switches the automatic recalculation off",
       [&] {
         // Despite its name, this property is true while automatic recalculation is on: once it
         // turns false, eNoAutoRecalc is set in the stored flags.
         EXPECT_TRUE(dlg.GetBoolProperty(Dlg::ePropManual));
         EXPECT_TRUE(GDType(dlg, Dlg::ePropMode, GDChoiceText(dlg, Dlg::ePropMode, Dlg::kModeVariable)));
         EXPECT_FALSE(dlg.GetBoolProperty(Dlg::ePropManual));
         // The property and the row's text are checked separately, since the change comes from
         // another row and the grid has to show it too.
         EXPECT_EQ(GDShown(dlg, Dlg::ePropManual), GDUtf8(GDBoolText(dlg, Dlg::ePropManual, false)));
         GDStore(dlg);
         EXPECT_TRUE(dlg.GetData().flags & VXDataGrouper::SData::eNoAutoRecalc);
         EXPECT_TRUE(level().flags & GDLevel::eVariable);
         EXPECT_FALSE(level().IsEnabled()) << "a variable level without a variable is not enabled";
       }},
      {"DEFAULTS restores TrimBlanks and Other, everything else off, and the engine's separators",
       [&] {
         // Changes two more settings first, so that the defaults have something to undo besides
         // what the earlier cases left.
         EXPECT_TRUE(GDType(dlg, Dlg::ePropTokenize, GDBoolText(dlg, Dlg::ePropTokenize, true)));
         EXPECT_TRUE(GDType(dlg, Dlg::ePropHierarchySeps, u"x"));
         dlg.OnDefaults();
         // A freshly cleared level supplies the expected values, so the dialog's defaults are held
         // to the engine's without listing them here. There is no GDStore after OnDefaults: both
         // the level and the grid must already be up to date.
         GDLevel clear;
         clear.Clear();
         EXPECT_EQ(level().flags, GDLevel::kDefaultFlags);
         EXPECT_EQ(level().flags, clear.flags);
         EXPECT_EQ(level().normsep, clear.normsep);
         EXPECT_EQ(level().tokensep, clear.tokensep);
         EXPECT_EQ(level().hiersep, clear.hiersep);
         EXPECT_EQ(level().substrstart, clear.substrstart);
         EXPECT_EQ(level().tag, 0u);
         EXPECT_TRUE(dlg.GetBoolProperty(Dlg::ePropTrimBlanks));
         EXPECT_TRUE(dlg.GetBoolProperty(Dlg::ePropOther));
         for (int id : {Dlg::ePropEnabled, Dlg::ePropTokenize, Dlg::ePropSubString, Dlg::ePropHierarchies,
                        Dlg::ePropAutoGroup, Dlg::ePropUseRaw})
           EXPECT_FALSE(dlg.GetBoolProperty(id)) << id;
         EXPECT_EQ(GDShown(dlg, Dlg::ePropHierarchySeps), GDUtf8(CDlgGroupData::JoinList(clear.hiersep, true)));
         EXPECT_EQ(GDShown(dlg, Dlg::ePropMode), GDUtf8(GDChoiceText(dlg, Dlg::ePropMode, 0)));
         EXPECT_FALSE(GDEnabled(dlg, IDOK)) << "the one enabled level was reset";
       }},
  };
  // All cases run within a single step, and EndDialog then lets DoModal return.
  const INT_PTR answer = GDRun(dlg, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      c.check();
    }
    dlg.EndDialog(IDCANCEL);
    return true;
  });
  EXPECT_EQ(answer, IDCANCEL);
  VXDataGrouper::SData stored;
  EXPECT_FALSE(rig.db.Engine().DataGrouperManager()->GetGroupData(rig.db.byData, stored)) << "Cancel keeps nothing";
}

// OK with "5" still in the editor: the message names the level and the
// property and the dialog stays; the same with a text that reached the
// row without the rules (set on the property itself); once valid, OK closes.
TEST(DlgGroupData, OkWithARefusedTextNamesTheLevelAndKeepsTheDialog) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  // One answer for each of the two refused OKs below; the third OK is valid and needs none.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  GDRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  Dlg dlg(rig.db.byData, &rig.Host());
  std::string said;
  const INT_PTR answer = GDRun(dlg, [&] {
    // Gives the level a tag, so the texts set below are what stands in the way of OK.
    GDBrowseTag(dlg, rig.db.camera);
    VXPropertyXTPGridItem* item = dlg.GetGrid().FindItemByID(Dlg::ePropSubStringStartLength);
    item->Select();
    EXPECT_TRUE(dlg.GetGrid().EditSelectedItem());
    // The edit is deliberately not ended: OnOK has to deal with a text that is still only in the
    // editor.
    dlg.GetGrid().GetInplaceEdit()->SetWindowText(u"5");
    said = appevents::Said(rig.folder, [&] { dlg.OnOK(); });
    EXPECT_TRUE(dlg.GetSafeHwnd() && dlg.IsWindowVisible()) << "the dialog stays open";
    // Drops the "5", so the second OK can complain only about the other property.
    dlg.GetGrid().EndEditItem(FALSE);
    // The semicolon makes this invalid, as the pair is written with a comma. Setting it on the
    // property goes round the check the editor makes, so only OK itself can catch it.
    dlg.GetLevelProperty(Dlg::ePropAutoGroupStartLength)->SetString(u"1;2");
    said += appevents::Said(rig.folder, [&] { dlg.OnOK(); });
    EXPECT_TRUE(dlg.GetSafeHwnd() && dlg.IsWindowVisible());
    dlg.GetLevelProperty(Dlg::ePropAutoGroupStartLength)->SetString(u"1,3");
    dlg.OnOK();
    return true;
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_NE(said.find("Level 1: the value of \"Start and length\" is not valid."), std::string::npos) << said;
  EXPECT_NE(said.find("Level 1: the value of \"Group by start and length\" is not valid."), std::string::npos)
      << said;
  EXPECT_EQ(dlg.GetData().levels[0].autogrouplen, 3);
  EXPECT_EQ(dlg.GetData().levels[0].tag, rig.db.camera);
}

// Camera, then year (the date's first four characters), then city: the
// definition kept by OK and written by the category task gives the
// catalogue the categories, and the files, the preview shows.
TEST(DlgGroupData, ASetupKeptByOkGivesTheCatalogueThePreviewsHierarchy) {
  ASSERT_FALSE(groupdatatest::SharedGroupDataFiles().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  GDRig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  ASSERT_TRUE(rig.program.App().StartTaskManagerForTesting());
  Dlg dlg(rig.db.byData, &rig.Host());
  std::string previewed;
  const INT_PTR answer = GDRun(dlg, [&] {
    const UINT tags[] = {rig.db.camera, rig.db.date, rig.db.city};
    for (int i = 0; i < 3; ++i) {
      // Moving on to the next level also stores the grid's values of the one being left, which is
      // how the year's substring settings reach the data.
      dlg.GetLevelList().SetCurSel(i);
      dlg.OnLevelChanged();
      GDBrowseTag(dlg, tags[i]);
      if (i == 1) {
        EXPECT_TRUE(GDType(dlg, Dlg::ePropSubString, GDBoolText(dlg, Dlg::ePropSubString, true)));
        // Start 1, length 4: a date that begins with 2021 is grouped under "2021". Positions count
        // from one.
        EXPECT_TRUE(GDType(dlg, Dlg::ePropSubStringStartLength, u"1,4"));
      }
    }
    // TEST: the preview of the working levels, closed once it is done.
    testsupport::ModalScript closer;
    // Runs in the preview's modal loop, inside that of the dialog. It waits until the preview is
    // open, its run is over and it has a result, and renders that result before closing the
    // preview.
    closer.step = [&] {
      CDlgGroupDataPreview* preview = CDlgGroupDataPreview::RunningForTesting();
      if (!preview || preview->IsRunning() || !preview->GetResult()) return false;
      previewed = groupdatatest::Render(*preview->GetResult());
      preview->OnCancel();
      return true;
    };
    closer.Start();
    dlg.OnTest();
    closer.DestroyWindow();
    dlg.OnOK();
    return true;
  });
  ASSERT_EQ(answer, IDOK);
  // An empty preview would match a catalogue without categories, and the comparison at the end
  // would prove nothing.
  ASSERT_FALSE(previewed.empty());
  CRKTaskGroup task(true);
  // The definition has to be written before the refresh, which computes the categories from it.
  ASSERT_TRUE(task.UpdateDDDef(rig.db.byData, dlg.GetData()));
  ASSERT_TRUE(task.RefreshDD(rig.db.byData, &rig.Host()));

  // The catalogue's categories below the root, rendered as the preview is.
  CRKEngine5& engine = rig.db.Engine();
  // A std::function, because the lambda calls itself by name. It writes each category as name and
  // file count with its children in braces, such as "2021 (2){Oslo (1) Paris (1)}", the form the
  // preview's text has.
  std::function<std::string(UINT)> render = [&](UINT parent) {
    CRKGroup5 record;
    if (engine.GetGroup(parent, &record) != 10001u) return std::string("(unreadable)");
    std::vector<std::string> parts;
    for (UINT child : record.Children()) {
      CRKGroup5 sub;
      std::vector<UINT> files;
      // A child that can't be read is left out, so the text comes out shorter and the comparison
      // with the preview fails.
      if (engine.GetGroup(child, &sub) != 10001u || engine.GetGroupFiles(child, files) != 10001u) continue;
      std::string part = GDUtf8(sub.Name()) + " (" + std::to_string(files.size()) + ")";
      const std::string below = render(child);
      if (!below.empty()) part += "{" + below + "}";
      parts.push_back(part);
    }
    // Sorted by text at each level, so the order in which the catalogue keeps the children does
    // not matter.
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
  };
  EXPECT_EQ(render(rig.db.byData), previewed);
  // What the files say: A100 holds files 3, 6, 9, 12 (two of 2021, two of 2022).
  EXPECT_NE(previewed.find("A100 (4){2021 (2){"), std::string::npos) << previewed;
  EXPECT_NE(previewed.find("Other (1)"), std::string::npos) << "file 13 has no camera: " << previewed;
}

}  // namespace
