// The keyword input line of the keywords window over a real catalogue and
// thesaurus, on the offscreen platform: applying typed text split at the
// separators, Enter in text mode with an empty edit, Escape closing the
// list before it empties the edit, the candidates' ranks and order as the
// worker lists them from the thesaurus, auto-complete off, and the worker
// restarted once after thesaurus events, seeing what changed meanwhile.
#include <gtest/gtest.h>

#include "base/VXEvent.h"
#include "gui/VXAutoCompleteListBox.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "ui/MessageBox.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tests/mdpanel/KeywordsTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {

using containertest::Strings;
using CInnerEdit = CRKControlKWCurrentEditor::CInnerEdit;

// The thesaurus of the rank cases: "Rome" with the synonym "ROME", and
// paths whose leaves and middles hold the typed words.
void KWEditorFillThesaurus(VXThesaurus& thesaurus) {
  const auto add = [&](const CString& path) {
    ASSERT_EQ(thesaurus.AddElemFromPath(VXThesaurus::VIRTUAL_KEYWORDS, path, u"|", u"en", 0), VXThesaurus::Ok) << kwtest::Utf8(path);
  };
  for (const char16_t* path : {u"Rome", u"Places|Europe|Oslo", u"Zoo|Sea", u"Boat|Sea", u"Ark|Seaside"}) add(path);
  VXThesaurus::SElement* rome = nullptr;
  bool synonym = false;
  ASSERT_TRUE(thesaurus.LookupKeyword(u"Rome", rome, synonym, true, false, u"en", u"|", true, true, false));
  ASSERT_EQ(thesaurus.AddSynonym(rome->ID, VXLangString(u"en", u"ROME"), 0), VXThesaurus::Ok);
}

// Auto-complete on, the worker started and through its run.
bool KWEditorAutoComplete(kwtest::Rig& rig) {
  rig.PanelFlags(CRKControlKWCurrentEditor::kPanelAutoComplete, 0);
  CInnerEdit* edit = rig.Wnd().GetEditor()->GetEdit();
  const ULONG finished = edit->GetWorker()->FinishedRuns();
  edit->RestartWorker();
  return testsupport::Eventually([&] { return edit->GetWorker()->FinishedRuns() > finished; });
}

void KWEditorThesaurusEvent(CRKControlKWCurrentEditor& editor, UINT code) {
  VXEvent event;
  event.Major() = CRKControlKWCurrentEditor::kThesaurusEventGroup;
  event.Minor() = code;
  editor.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
}

}  // namespace

// Applying splits the text at the separators; in text mode an empty edit
// removes every keyword on Enter and leaves text mode; a read-only
// database applies nothing.
TEST(KeywordInputLine, ApplyAssignsTheTypedKeywordsOrClearsInTextMode) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.ready);
  kwtest::PutKeywords(rig.program, 1, {u"Sea"});
  kwtest::PutKeywords(rig.program, 2, {u"Sea"});
  kwtest::PutKeywords(rig.program, 3, {u"Sea"});
  ASSERT_TRUE(rig.Start());
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWCurrentEditor& editor = *wnd.GetEditor();
  ASSERT_NE(editor.GetEdit()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(editor.GetEdit()->GetDlgCtrlID(), static_cast<int>(CRKControlKWCurrentEditor::kIDEdit));

  rig.container->SetReadOnly(true);
  editor.SetReadOnly(true);
  editor.SetText(u"x");
  editor.Apply();
  EXPECT_EQ(kwtest::Shown(rig.Current()), (Strings{"Sea"})) << "read-only";
  EXPECT_FALSE(editor.GetEdit()->IsWindowEnabled());
  rig.container->SetReadOnly(false);
  editor.SetReadOnly(false);

  editor.SetText(u"  a; b;;c ");
  editor.Apply();
  EXPECT_EQ(kwtest::Shown(rig.Current()), (Strings{"Sea", "a+", "b+", "c+"}));
  EXPECT_TRUE(editor.GetText().IsEmpty());

  wnd.ToggleTextMode();
  ASSERT_TRUE(editor.IsTextMode());
  EXPECT_NE(editor.GetEdit()->GetStyle() & ES_MULTILINE, 0u) << "the edit is made multi-line";
  editor.GetEdit()->SetWindowText(u"");
  editor.GetEdit()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(kwtest::Shown(rig.Current()), (Strings{"Sea-", "a+-", "b+-", "c+-"})) << "every keyword removed";
  EXPECT_FALSE(wnd.IsTextMode());
  EXPECT_EQ(editor.GetEdit()->GetStyle() & ES_MULTILINE, 0u);
}

// Escape with the list shown only hides it; the next empties the edit and
// gives the focus to the current keywords; in text mode it leaves text
// mode once the posted request comes.
TEST(KeywordInputLine, EscapeClosesTheListBeforeItEmptiesTheEdit) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  KWEditorFillThesaurus(rig.thesaurus);
  ASSERT_TRUE(KWEditorAutoComplete(rig));
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CInnerEdit* edit = wnd.GetEditor()->GetEdit();
  edit->SetFocus();
  edit->SetWindowText(u"sea");
  edit->UpdateList(u"sea");
  edit->ShowControl(true);
  ASSERT_TRUE(edit->ListVisible());
  edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(kwtest::Utf8(wnd.GetEditor()->GetText()), "sea") << "the first Escape closes the list only";
  edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(wnd.GetEditor()->GetText().IsEmpty());
  EXPECT_EQ(::GetFocus(), rig.Current().GetSafeHwnd());

  wnd.ToggleTextMode();
  edit = wnd.GetEditor()->GetEdit();
  edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(wnd.GetEditor()->GetText().IsEmpty());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !wnd.IsTextMode(); }));
}

// The worker lists every path of the thesaurus; the ranks put an exact
// top-level name (0) before its synonym of the same text (1), a middle
// part's element (2) before the path it is only part of (6), and rank
// before text: a rank-2 path under Z before a rank-4 path under A. The
// list shows them in that order and selects the last rank-0 entry.
TEST(KeywordInputLine, CandidatesAreRankedBeforeTheyAreOrdered) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  KWEditorFillThesaurus(rig.thesaurus);
  ASSERT_TRUE(KWEditorAutoComplete(rig));
  CInnerEdit* edit = rig.Wnd().GetEditor()->GetEdit();
  const struct Case {
    const char16_t* word;
    std::vector<std::pair<int, std::string>> ranked;
    int selected;
  } cases[] = {
      {u"rome", {{0, "Rome"}, {1, "ROME"}}, 0},
      {u"europe", {{2, "Places|Europe"}, {6, "Places|Europe|Oslo"}}, 0},
      {u"sea", {{2, "Boat|Sea"}, {2, "Zoo|Sea"}, {4, "Ark|Seaside"}}, 0},
      {u"lutetia", {{7, "Lutetia"}}, 0},
      {u"nowhere", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kwtest::Utf8(c.word));
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [rank, path] : edit->RankedPaths(c.word)) ranked.emplace_back(rank, kwtest::Utf8(path));
    EXPECT_EQ(ranked, c.ranked);
    edit->UpdateList(c.word);
    ASSERT_NE(edit->List(), nullptr);
    ASSERT_EQ(edit->List()->GetCount(), static_cast<int>(c.ranked.size()));
    for (int k = 0; k < edit->List()->GetCount(); ++k) {
      CString text;
      edit->List()->GetText(k, text);
      EXPECT_EQ(kwtest::Utf8(text), c.ranked[static_cast<size_t>(k)].second);
    }
    if (!c.ranked.empty()) EXPECT_EQ(edit->List()->GetCurSel(), c.selected);
  }
}

// Without the panel's auto-complete flag no worker starts with the edit
// and no list opens; a thesaurus event then restarts nothing.
TEST(KeywordInputLine, WithoutAutoCompleteNoListOpensAndNoWorkerRuns) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  rig.PanelFlags(0, CRKControlKWCurrentEditor::kPanelAutoComplete);
  CRKControlKWCurrentEditor& editor = *rig.Wnd().GetEditor();
  // The edit made again sees the flag as it is made.
  editor.CreateEdit(false);
  CInnerEdit* edit = editor.GetEdit();
  EXPECT_EQ(edit->GetWorker()->StartedRuns(), 0u);
  edit->SetWindowText(u"Paris");
  edit->UpdateControl();
  EXPECT_EQ(edit->List(), nullptr);
  EXPECT_FALSE(edit->ListVisible());
  KWEditorThesaurusEvent(editor, 100);
  EXPECT_FALSE(kwtest::TimerArmed(edit->GetSafeHwnd(), CRKControlKWCurrentEditor::kTimerRestart));
}

// Thesaurus events close together restart the worker once, 250 ms after
// the last; an element added meanwhile is among the next candidates.
TEST(KeywordInputLine, ThesaurusEventsRestartTheWorkerOnceAndItSeesTheChange) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(KWEditorAutoComplete(rig));
  CRKControlKWCurrentEditor& editor = *rig.Wnd().GetEditor();
  CInnerEdit* edit = editor.GetEdit();
  const ULONG started = edit->GetWorker()->StartedRuns();
  EXPECT_TRUE(edit->RankedPaths(u"lisbon").empty());
  for (UINT code : {100u, 110u, 200u}) KWEditorThesaurusEvent(editor, code);
  KWEditorThesaurusEvent(editor, 4);  // the history stored: no path changed
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(edit->GetSafeHwnd(), CRKControlKWCurrentEditor::kTimerRestart, &timer));
  EXPECT_EQ(timer.elapse, CRKControlKWCurrentEditor::kRestartDelay);
  ASSERT_EQ(rig.thesaurus.AddElemFromPath(VXThesaurus::VIRTUAL_KEYWORDS, u"Lisbon", u"|", u"en", 0), VXThesaurus::Ok);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return edit->GetWorker()->FinishedRuns() > started; }));
  EXPECT_EQ(edit->GetWorker()->StartedRuns(), started + 1) << "one restart for the three events";
  EXPECT_FALSE(kwtest::TimerArmed(edit->GetSafeHwnd(), CRKControlKWCurrentEditor::kTimerRestart));
  const auto ranked = edit->RankedPaths(u"lisbon");
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(kwtest::Utf8(ranked[0].second), "Lisbon");
}

// The edit's own commands: select all and copy reach the clipboard; the
// query needs text; paste special stays disabled (its dialog is not part
// of the program yet) and beeps without text on the clipboard, leaving
// the edit as it was.
TEST(KeywordInputLine, TheEditsCommandsAndPasteSpecialWithoutText) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CInnerEdit* edit = rig.Wnd().GetEditor()->GetEdit();
  VXClipboardManager* clipboard = rig.program.framed.program.App().GetClipboardManager();
  const auto enabled = [&](UINT command) {
    struct Probe : CCmdUI {
      void Enable(BOOL bOn) override { on = bOn != FALSE; }
      bool on = true;
    } probe;
    probe.m_nID = command;
    probe.DoUpdate(edit, FALSE);
    return probe.on;
  };
  EXPECT_FALSE(enabled(CRKControlKWCurrentEditor::kCmdQuery)) << "an empty edit";
  edit->SetWindowText(u"Boat; Sea");
  EXPECT_TRUE(enabled(CRKControlKWCurrentEditor::kCmdQuery));
  // Through the keywords window, as the frame's commands come: the part with the focus takes it.
  edit->SetFocus();
  edit->SetSel(0, 0);
  EXPECT_TRUE(rig.Wnd().OnCmdMsg(CRKControlKWCurrentEditor::kCmdSelectAll, CN_COMMAND, nullptr, nullptr));
  int start = -1, end = -1;
  edit->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 9);
  edit->SendMessage(WM_COMMAND, CRKControlKWCurrentEditor::kCmdCopy, 0);
  CString text;
  ASSERT_TRUE(clipboard->PasteText(text));
  EXPECT_EQ(kwtest::Utf8(text), "Boat; Sea");

  EXPECT_FALSE(enabled(CRKControlKWCurrentEditor::kCmdPasteSpecial));
  ASSERT_TRUE(clipboard->Clear(false));
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  edit->SendMessage(WM_COMMAND, CRKControlKWCurrentEditor::kCmdPasteSpecial, 0);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(kwtest::Utf8(rig.Wnd().GetEditor()->GetText()), "Boat; Sea");
}

// The tips: the edit-mode icon's tells whether the database can be
// changed, each button has its own; elsewhere there is none.
TEST(KeywordInputLine, TheIconAndTheButtonsHaveTheirTips) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrentEditor& editor = *rig.Wnd().GetEditor();
  CRect apply;
  editor.GetApplyButton().GetWindowRect(&apply);
  editor.ScreenToClient(&apply);
  ASSERT_FALSE(apply.IsRectEmpty());
  CRKResManager* resources = CRKResManager::Instance();
  const auto tip = [&](CPoint point) {
    TOOLINFO info{};
    if (editor.OnToolHitTest(point, &info) < 0) return std::string("none");
    const std::string text = info.lpszText ? kwtest::Utf8(CString(info.lpszText)) : std::string();
    free(info.lpszText);
    return text;
  };
  EXPECT_EQ(tip(CPoint(5, 5)), kwtest::Utf8(resources->GetString(CRKControlKWCurrentEditor::kTipInactive)));
  EXPECT_EQ(tip(apply.CenterPoint()), kwtest::Utf8(resources->GetString(CRKControlKWCurrentEditor::kTipApply)));
  EXPECT_EQ(tip(CPoint(CRKControlKWCurrentEditor::kIconWidth + 20, 5)), "none") << "over the edit";
  rig.container->SetReadOnly(true);
  EXPECT_EQ(tip(CPoint(5, 5)), kwtest::Utf8(resources->GetString(CRKControlKWCurrentEditor::kTipReadOnly)));
}

// The edit-mode icon switches the keywords section's edit mode on and off;
// switched off, the changes made meanwhile go and the files' keywords come
// back. In a read-only database it beeps and changes nothing.
TEST(KeywordInputLine, TheEditModeIconSwitchesTheEditModeAndOffDiscards) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.ready);
  for (UINT file = 1; file <= 3; ++file) kwtest::PutKeywords(rig.program, file, {u"Sea"});
  ASSERT_TRUE(rig.Start());
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWCurrentEditor& editor = *wnd.GetEditor();
  CRKControlKeywords& keywords = *rig.Panel()->GetKeywords();
  const auto click = [&] {
    editor.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    editor.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  click();
  EXPECT_EQ(keywords.GetEditState(), CRKControlBase::eEditChanged);
  EXPECT_TRUE(editor.IsIconPressed());
  wnd.AddKeywords(u"Boat", false, nullptr);
  EXPECT_EQ(kwtest::Shown(rig.Current()), (Strings{"Sea", "Boat+"}));
  click();
  EXPECT_EQ(keywords.GetEditState(), CRKControlBase::eEditUnchanged);
  EXPECT_FALSE(editor.IsIconPressed());
  EXPECT_EQ(kwtest::Shown(rig.Current()), (Strings{"Sea"})) << "the pending keyword went";

  rig.container->SetReadOnly(true);
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  click();
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(keywords.GetEditState(), CRKControlBase::eEditUnchanged);
}
