// The automatic stacking dialog from its template on the offscreen
// platform, with the settings store of the test's folder: the defaults
// (rule 0, ten half seconds, no options, no colour) and the slider's label;
// a slider at 0 and the rules without a threshold; the choices remembered
// for the next opening, the colour deleted when its box is cleared; the
// variable history without duplicates and at most twenty long; the
// sub-folders offered only in folder mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgStackingAutoStack.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/ModalScript.h"
#include "ui/CommonCtrls.h"
#include "win32/TextConv.h"

namespace {

using Dlg = CDlgStackingAutoStack;

// Each Run builds a new dialog on the same settings store, so within one test a later opening sees
// what an earlier OK stored. Tests here rely on that order.
class AutoStackDialogTest : public filewndtest::FileWndTest {
 protected:
  // The section is read first and the new dialog appended, so the dialogs already in the table
  // stay. The "{0} s" text is the one the slider label is checked against.
  void MoreResources(testsupport::ResourceFile& file) override {
    file.Set("dialog_table",
             file.Section("dialog_table") +
                 "<dialog resid=\"VXRMDLG_STACKING_AUTOSTACK\"><caption xml:lang=\"x-default\">Auto</caption>"
                 "<ctrl text=\"#l_static_edt\"><c xml:lang=\"x-default\">{0} s</c></ctrl></dialog>");
  }
  // Runs the dialog; the step sees it open and ends it (false: not yet).
  INT_PTR Run(bool folders, const std::function<void(Dlg&)>& step) {
    Dlg dialog(folders, &host_);
    testsupport::ModalScript script;
    // The script must be started before DoModal, which returns only once the dialog has ended.
    // Each step therefore has to send IDOK or IDCANCEL itself.
    script.step = [&] {
      Dlg* open = Dlg::OpenForTesting();
      if (!open) return false;
      step(*open);
      return true;
    };
    script.Start();
    const INT_PTR answer = dialog.DoModal();
    // The getters are read after DoModal, when the controls are gone, so these are the values the
    // dialog object kept. The order must match the fields of Chosen.
    last_ = {dialog.GetRule(), dialog.GetThreshold(), dialog.GetFlags(), dialog.GetColor(), dialog.GetVariable()};
    return answer;
  }
  static void Click(Dlg& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // CheckDlgButton sets the state without sending BN_CLICKED to the dialog, so the click is sent
  // by hand afterwards. The state has to be set first, because the handler may read it.
  static void Check(Dlg& dialog, int id, bool on) {
    dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(dialog, id);
  }
  static CString Text(Dlg& dialog, int id) {
    CString text;
    dialog.GetDlgItemTextW(id, text);
    return text;
  }
  // TBM_SETPOS moves the thumb but does not notify the parent. The WM_HSCROLL that a user's drag
  // would cause is sent separately, with the slider's handle in lParam to say which slider moved.
  static void Slide(Dlg& dialog, int index, int position) {
    CWnd* slider = dialog.GetDlgItem(Dlg::kIDSliders[index]);
    slider->SendMessage(TBM_SETPOS, TRUE, position);
    dialog.SendMessage(WM_HSCROLL, 0, reinterpret_cast<LPARAM>(slider->m_hWnd));
  }
  // Reads the stored list rather than the combo box, under the current user's name, the same key
  // and user the history test writes to.
  static std::vector<CString> History() {
    std::vector<CString> history;
    VXSettingsStore* store = VXSettingsStore::Instance();
    store->Get(u"dialogs.stacking.autostack.var.list", history, nullptr, store->GetUserName());
    return history;
  }
  struct Chosen {
    int rule;
    double threshold;
    DWORD flags;
    COLORREF color;
    CString variable;
  } last_{};
};

TEST_F(AutoStackDialogTest, TheDefaultsTheSliderLabelAndTheRulesWithoutAThreshold) {
  CString label;
  bool recursiveShown = true;
  ASSERT_EQ(Run(false,
                [&](Dlg& d) {
                  // Label and visibility are taken while the dialog is open; after IDOK the
                  // controls no longer exist.
                  label = Text(d, Dlg::kIDSliderLabels[0]);
                  recursiveShown = d.GetDlgItem(Dlg::kIDRecursive)->IsWindowVisible() != FALSE;
                  d.SendMessage(WM_COMMAND, IDOK, 0);
                }),
            IDOK);
  EXPECT_EQ(last_.rule, 0);
  // Ten half seconds: 10 * 0.5 = 5.0.
  EXPECT_EQ(last_.threshold, 5.0);
  EXPECT_EQ(last_.flags, 0u);
  // The first " s" must be the end of the label: in "5 s" it is found at 1, and the length 3 less
  // 2 is 1.
  EXPECT_EQ(label.Find(u" s"), label.GetLength() - 2) << plat::ToUtf8(label.GetString());
  EXPECT_FALSE(recursiveShown) << "only in folder mode";

  // The cases run in order on one store. The distance rule must give 100.0 although the case
  // before it put the time slider at 0, so the two sliders are kept apart.
  const struct {
    const char* name;
    int radio;   // the rule's button
    int slider;  // moved to 0 first (-1: none)
    double threshold;
  } cases[] = {
      {"the time slider at 0", 1202, 0, 0.0},
      {"the distance slider's own positions", 1204, -1, 100.0},
      {"the document id has no threshold", 1205, -1, 0.0},
      {"nor has the variable", 1206, -1, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(false,
                  [&](Dlg& d) {
                    if (c.slider >= 0) Slide(d, c.slider, 0);
                    // CheckDlgButton does not clear the other buttons of a group, so all five are
                    // set and just one ends up checked, whatever the last opening stored.
                    for (int radio = 1202; radio <= 1206; ++radio) d.CheckDlgButton(radio, radio == c.radio);
                    Click(d, c.radio);
                    d.SendMessage(WM_COMMAND, IDOK, 0);
                  }),
              IDOK);
    // The buttons are numbered in rule order from 1202, so 1204 is rule 2 and 1206 is rule 4.
    EXPECT_EQ(last_.rule, c.radio - 1202);
    EXPECT_EQ(last_.threshold, c.threshold);
  }
}

TEST_F(AutoStackDialogTest, TheChoicesComeBackAndAClearedColourIsForgotten) {
  bool recursiveShown = false;
  ASSERT_EQ(Run(true,
                [&](Dlg& d) {
                  recursiveShown = d.GetDlgItem(Dlg::kIDRecursive)->IsWindowVisible() != FALSE;
                  for (int radio = 1202; radio <= 1206; ++radio) d.CheckDlgButton(radio, radio == 1203);
                  // Position 30 on the second slider is 30 * 0.5 = 15.0, the threshold expected
                  // below.
                  Slide(d, 1, 30);
                  Check(d, Dlg::kIDKeep, true);
                  Check(d, Dlg::kIDRecursive, true);
                  Check(d, Dlg::kIDColorBox, true);
                  d.SendMessage(WM_COMMAND, IDOK, 0);
                }),
            IDOK);
  EXPECT_TRUE(recursiveShown);
  EXPECT_EQ(last_.rule, 1);
  EXPECT_EQ(last_.threshold, 15.0);
  // Only keep and colour are expected in the flags, although the recursive box was ticked as well.
  EXPECT_EQ(last_.flags, DWORD{Dlg::eFlagKeep | Dlg::eFlagColor});
  EXPECT_TRUE(VXSettingsStore::Instance()->HasU(u"dialogs.stacking.autostack.color.color"));
  // Opened again: the same choices; the colour box cleared forgets the colour.
  bool rule1 = false, keep = false, color = false;
  ASSERT_EQ(Run(false,
                [&](Dlg& d) {
                  // The restored states are read before the colour box is cleared, since clearing
                  // it changes one of them.
                  rule1 = d.IsDlgButtonChecked(1203) == BST_CHECKED;
                  keep = d.IsDlgButtonChecked(Dlg::kIDKeep) == BST_CHECKED;
                  color = d.IsDlgButtonChecked(Dlg::kIDColorBox) == BST_CHECKED;
                  Check(d, Dlg::kIDColorBox, false);
                  d.SendMessage(WM_COMMAND, IDOK, 0);
                }),
            IDOK);
  EXPECT_TRUE(rule1 && keep && color);
  // No slider was moved in this opening, so 15.0 can only come from the stored position.
  EXPECT_EQ(last_.threshold, 15.0);
  EXPECT_EQ(last_.flags, DWORD{Dlg::eFlagKeep});
  EXPECT_FALSE(VXSettingsStore::Instance()->HasU(u"dialogs.stacking.autostack.color.color"));
  EXPECT_EQ(last_.color, Dlg::kNoColor);
  // Cancel stores nothing.
  ASSERT_EQ(Run(false, [&](Dlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); }), IDCANCEL);
  // The fallback -1 is no rule, so a missing key cannot pass for the stored rule 1.
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32U(u"dialogs.stacking.autostack.lastsel", -1), 1);
}

TEST_F(AutoStackDialogTest, AVariableUsedBeforeMovesToTheFrontAndTheTwentyFirstPushesTheOldestOut) {
  std::vector<CString> twenty;
  // The list runs from newest to oldest: {v1} is at the front and {v20} is the next to be dropped.
  for (int i = 1; i <= 20; ++i) twenty.push_back(CString((u"{v" + plat::FromUtf8(std::to_string(i)) + u"}").c_str()));
  VXSettingsStore* store = VXSettingsStore::Instance();
  ASSERT_TRUE(store->Set(u"dialogs.stacking.autostack.var.list", twenty, nullptr, store->GetUserName()));
  const auto typed = [&](const char16_t* text) {
    return Run(false, [&](Dlg& d) {
      d.SetDlgItemTextW(Dlg::kIDVariable, text);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
  };
  // {v7} is taken out of seventh place and put first, giving {v7}, {v1} to {v6}, {v8} to {v20}.
  // The length stays 20 and {v20} is still last.
  ASSERT_EQ(typed(u"{v7}"), IDOK);
  std::vector<CString> history = History();
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history.front(), CString(u"{v7}"));
  EXPECT_EQ(std::count(history.begin(), history.end(), CString(u"{v7}")), 1);
  EXPECT_EQ(history.back(), CString(u"{v20}"));
  // A new text would make 21 entries, so the last one, {v20}, is dropped and {v19} becomes the
  // end.
  ASSERT_EQ(typed(u"{new}"), IDOK);
  history = History();
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history.front(), CString(u"{new}"));
  EXPECT_EQ(history.back(), CString(u"{v19}")) << "the oldest went";
  EXPECT_EQ(last_.variable, CString(u"{new}"));
}

}  // namespace
