// The filter sets of two filter panels over one database of 10,000
// generated files, through their
// tool bar commands, with the dialogs answered by the test:
// - saving adds a set with a new GUID; the other panel's manager follows
//   the group 5300 event with its selection kept;
// - saving over a name asks once and replaces the selected set of that
//   name (else the first), keeping its GUID; the others keep their filters;
// - names that differ in case are two sets;
// - renaming to the same text stores nothing, to another text renames;
// - deleting asks unless Ctrl is held; no keeps the set;
// - loading a set keeps the active query's name, description and GUID;
// - pausing during a run cancels it (code 3) and sends code 5;
// - the save command's real text input: its caption, prompt and initial
//   text, the entered name on OK, nothing on Cancel, the focus given back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/query/RKQueryRLI.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "ui/WinUser.h"

namespace {

class FilterSetsTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    log_.Open(folder_.Win(u"sets.log"), 10);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"sets", kSetsFiles);
    ASSERT_NE(engine_, nullptr);
    UseEngine(engine_.get());
  }
  void TearDown() override {
    FilterTest::TearDown();
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
  }
  CRKQueryManager* Manager() { return engine_->QueryManager(); }

  // The panel answers its name prompts with the text and its questions with the answer.
  void Answer(filtertest::Rig& rig, const CString& name, bool yes = true) {
    rig.Panel()->SetNamePromptForTesting([this, name](const CString& caption, const CString&, CString& text) {
      prompts_.push_back(caption + u":" + text);
      text = name;
      return true;
    });
    rig.Panel()->SetQuestionForTesting([this, yes](const CString& id) {
      questions_.push_back(id);
      return yes;
    });
  }
  static void Command(filtertest::Rig& rig, UINT id) { rig.Panel()->SendMessage(WM_COMMAND, id, 0); }
  static CFVFCFilterManager::CCLB& List(filtertest::Rig& rig) {
    return rig.Panel()->GetFilterManager()->GetForm()->List();
  }
  static std::vector<CString> Names(filtertest::Rig& rig) {
    std::vector<CString> names;
    for (int i = 0; i < List(rig).GetCount(); ++i) {
      CString name;
      List(rig).GetText(i, name);
      names.push_back(name);
    }
    return names;
  }
  static int IndexOf(filtertest::Rig& rig, const CString& guid) {
    for (int i = 0; i < List(rig).GetCount(); ++i)
      if (static_cast<CRKQuery*>(List(rig).GetItemDataPtr(i))->ID() == guid) return i;
    return -1;
  }
  // The stored sets' names, in stored order, and the stored set of an id.
  std::vector<CString> Stored() {
    CRKQueryStack stack;
    Manager()->GetQueries(stack);
    std::vector<CString> names;
    for (const CRKQuery* set : stack) names.push_back(set->Name());
    return names;
  }
  CRKQueryAttr::SParams StoredAttr(const CString& guid) {
    CRKQueryStack stack;
    Manager()->GetQueries(stack);
    for (CRKQuery* set : stack)
      if (set->ID() == guid) return static_cast<CRKQueryAttr*>(set->GetQuery(CRKQueryBase::eQueryAttr))->Params();
    ADD_FAILURE() << "no stored set " << plat::ToUtf8(guid.GetString());
    return {};
  }
  CString StoredId(const CString& name, int nth = 0) {
    CRKQueryStack stack;
    Manager()->GetQueries(stack);
    for (const CRKQuery* set : stack)
      if (set->Name() == name && nth-- == 0) return set->ID();
    return CString();
  }
  static void SetActiveAttr(filtertest::Rig& rig, bool rejected, bool offline) {
    CRKQueryAttr::SParams params;
    params.Rejected = rejected;
    params.Offline = offline;
    static_cast<CRKQueryAttr*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryAttr))->SetParams(params);
    rig.Panel()->LoadPanelsFromQuery();
  }
  // The other panel hears the change of the first as the main frame hands it on.
  static void Tell(filtertest::Rig& from, filtertest::Rig& to, UINT code, const CString& id, UINT hint = 0) {
    Hear(to, code, from.Panel()->GetEventSender(), id, hint);
  }

  // The database of the generated files.
  static constexpr UINT kSetsFiles = 10000;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<CString> prompts_, questions_;
};

}  // namespace

TEST_F(FilterSetsTest, SaveRenameDeleteAndLoadAcrossTwoPanels) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& a = MakeRig(1);
  filtertest::Rig& b = MakeRig(2);
  const CString activeName = a.Panel()->GetActiveQuery()->Name(), activeId = a.Panel()->GetActiveQuery()->ID();

  // A new name adds a set; the other panel follows with its selection kept.
  Answer(a, u"Mountains");
  SetActiveAttr(a, true, false);
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_EQ(Stored(), std::vector<CString>{u"Mountains"});
  const CString mountains = StoredId(u"Mountains");
  EXPECT_NE(mountains, activeId);
  EXPECT_EQ(prompts_, std::vector<CString>{u"VXR_FILTERPANEL_DLG_SAVE_CAPTION:" + activeName});
  EXPECT_EQ(Names(a), (std::vector<CString>{activeName, u"Mountains"}));
  EXPECT_EQ(List(a).GetCurSel(), 0) << "the remembered entry stays selected";
  Tell(a, b, CRKQueryManager::eEventQueryAdded, mountains);
  EXPECT_EQ(Names(b), (std::vector<CString>{activeName, u"Mountains"}));
  List(b).SetCurSel(1);
  Answer(a, u"Beach");
  Command(a, CFilterContainerWnd::eCmdSave);
  const CString beach = StoredId(u"Beach");
  Tell(a, b, CRKQueryManager::eEventQueryAdded, beach);
  EXPECT_EQ(Names(b), (std::vector<CString>{activeName, u"Beach", u"Mountains"}));
  EXPECT_EQ(IndexOf(b, mountains), List(b).GetCurSel()) << "the other panel keeps its selection";

  // A name that differs in case is another set.
  Answer(a, u"beach");
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_NE(StoredId(u"beach"), beach);

  // Saving over a name asks once and keeps the set's GUID.
  questions_.clear();
  SetActiveAttr(a, false, true);
  List(a).SetCurSel(IndexOf(a, beach));
  Answer(a, u"Beach");
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_EQ(questions_, std::vector<CString>{u"VXR_MSG_FILTERPANEL_OVERWRITE"});
  EXPECT_EQ(StoredId(u"Beach"), beach);
  EXPECT_TRUE(StoredAttr(beach).Offline);
  EXPECT_FALSE(StoredAttr(beach).Rejected);
  EXPECT_TRUE(StoredAttr(mountains).Rejected) << "other sets keep their filters";
  // No keeps the stored set as it was.
  Answer(a, u"Beach", false);
  SetActiveAttr(a, true, true);
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_FALSE(StoredAttr(beach).Rejected);

  // Renaming to the same text stores nothing: the panel's own copy, changed
  // in memory, would otherwise reach the store.
  List(a).SetCurSel(IndexOf(a, mountains));
  a.Panel()->GetFilterManager()->GetSelectedFilterSet()->Desc() = u"changed in memory only";
  Answer(a, u"Mountains");
  Command(a, CFilterContainerWnd::eCmdRename);
  {
    CRKQueryStack stack;
    Manager()->GetQueries(stack);
    for (const CRKQuery* set : stack) EXPECT_TRUE(set->Desc().IsEmpty()) << plat::ToUtf8(set->Name().GetString());
  }
  // Another text renames the set under its GUID, and the panel selects it.
  List(a).SetCurSel(IndexOf(a, mountains));
  Answer(a, u"Hills");
  Command(a, CFilterContainerWnd::eCmdRename);
  EXPECT_EQ(StoredId(u"Hills"), mountains);
  EXPECT_EQ(List(a).GetCurSel(), IndexOf(a, mountains));
  Tell(a, b, CRKQueryManager::eEventQueryUpdated, mountains, 1);
  // The manager stores its sets sorted by name, letters of either case together.
  EXPECT_EQ(Names(b), (std::vector<CString>{activeName, u"beach", u"Beach", u"Hills"}));
  EXPECT_EQ(List(b).GetCurSel(), IndexOf(b, mountains));

  // Loading keeps the active query's name, description and GUID.
  a.Panel()->GetActiveQuery()->Desc() = u"mine";
  List(a).SetCurSel(IndexOf(a, mountains));
  Command(a, CFilterContainerWnd::eCmdLoad);
  CRKQuery* active = a.Panel()->GetActiveQuery();
  EXPECT_EQ(active->Name(), activeName);
  EXPECT_EQ(active->Desc(), CString(u"mine"));
  EXPECT_EQ(active->ID(), activeId);
  const auto* loaded = static_cast<const CRKQueryAttr*>(active->GetQuery(CRKQueryBase::eQueryAttr));
  EXPECT_TRUE(loaded->Params().Rejected);
  EXPECT_FALSE(loaded->Params().Offline);

  // Deleting asks; no keeps the set, yes deletes it; with Ctrl nothing is asked.
  questions_.clear();
  List(a).SetCurSel(IndexOf(a, StoredId(u"beach")));
  Answer(a, CString(), false);
  Command(a, CFilterContainerWnd::eCmdDelete);
  EXPECT_EQ(Stored().size(), 3u);
  Answer(a, CString(), true);
  Command(a, CFilterContainerWnd::eCmdDelete);
  EXPECT_EQ(Stored(), (std::vector<CString>{u"Beach", u"Hills"}));
  EXPECT_EQ(questions_, (std::vector<CString>{u"VXR_MSG_FILTERPANEL_DELETE", u"VXR_MSG_FILTERPANEL_DELETE"}));
  questions_.clear();
  a.Panel()->SetCtrlDownForTesting(1);
  List(a).SetCurSel(IndexOf(a, beach));
  Command(a, CFilterContainerWnd::eCmdDelete);
  EXPECT_EQ(Stored(), std::vector<CString>{u"Hills"});
  EXPECT_TRUE(questions_.empty());
  Tell(a, b, CRKQueryManager::eEventQueryDeleted, beach);
  EXPECT_EQ(Names(b), (std::vector<CString>{activeName, u"Hills"}));
}

// Two stored sets may share a name: one save replaces one of them.
TEST_F(FilterSetsTest, SavingOverASharedNameReplacesTheSelectedOneOrTheFirst) {
  if (!testsupport::InFreshProcess()) return;
  for (int i = 0; i < 2; ++i) {
    CRKQuery set(Manager());
    set.Name() = u"Twin";
    ASSERT_TRUE(Manager()->AddQuery(&set, 7));
  }
  const CString first = StoredId(u"Twin", 0), second = StoredId(u"Twin", 1);
  ASSERT_FALSE(first.IsEmpty());
  ASSERT_FALSE(second.IsEmpty());
  filtertest::Rig& a = MakeRig();
  SetActiveAttr(a, true, false);
  List(a).SetCurSel(IndexOf(a, second));
  Answer(a, u"Twin");
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_TRUE(StoredAttr(second).Rejected) << "the selected twin takes the filter";
  EXPECT_FALSE(StoredAttr(first).Rejected) << "the other keeps its own";
  // Nothing of that name selected: the first in stored order.
  SetActiveAttr(a, false, true);
  List(a).SetCurSel(0);
  Command(a, CFilterContainerWnd::eCmdSave);
  EXPECT_TRUE(StoredAttr(first).Offline);
  EXPECT_TRUE(StoredAttr(second).Rejected);
  EXPECT_FALSE(StoredAttr(second).Offline);
}

TEST_F(FilterSetsTest, PausingDuringARunCancelsItAndTellsTheFileWindow) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& a = MakeRig();
  Load(a, filtertest::Range(1, 54));
  SetActiveAttr(a, true, false);
  CFCPAttr* attr = nullptr;
  for (CFilterContainerPanel* panel : a.Panel()->GetPanels())
    if (auto* found = dynamic_cast<CFCPAttr*>(panel)) attr = found;
  ASSERT_NE(attr, nullptr);
  attr->SetEnabled(true);
  ASSERT_TRUE(RunSettles(a));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !a.Window().IsFilterPending(); }));
  a.TakeCodes();
  a.Panel()->GetWorker().HoldBeforeSetForTesting(0);
  Command(a, CFilterContainerWnd::eCmdApply);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return a.Panel()->GetWorker().IsHeldForTesting(); }));
  Command(a, CFilterContainerWnd::eCmdEnable);
  EXPECT_TRUE(a.Panel()->IsPaused());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return a.container->codes.size() >= 3; }));
  EXPECT_EQ(a.TakeCodes(), (std::vector<int>{CFilterContainerWnd::eCodeRunStarted, CFilterContainerWnd::eCodePause,
                                            CFilterContainerWnd::eCodeCancelled}));
  EXPECT_EQ(a.Shown(), filtertest::Range(1, 54)) << "paused, the group shows whole";
}

// One save through the real dialog: the name typed, then the button
// pressed (Cancel where OK is off, as a user can only); one a process: on
// the offscreen platform a second dialog of one process did not get the
// focus its line asks for.
void FilterSetsSaveThroughTheDialog(filtertest::Rig& a, const char16_t* typed, int answer, bool okEnabled,
                                    std::vector<CString> stored, const std::function<std::vector<CString>()>& read) {
  const CString initial = a.Panel()->GetActiveQuery()->Name();
  a.Panel()->SetFocus();
  std::string caption, prompt, text;
  bool ok = !okEnabled;
  testsupport::ModalScript script;
  script.step = [&] {
    // The dialog gives its line the focus as it opens.
    HWND line = ::GetFocus();
    if (!line || CWnd::FromHandle(line)->GetDlgCtrlID() != CDlgRKTextinput::kIDEdit) return false;
    CWnd* dialog = CWnd::FromHandle(::GetParent(line));
    CString got;
    dialog->GetWindowText(got);
    caption = plat::ToUtf8(got.GetString());
    dialog->GetDlgItemTextW(CDlgRKTextinput::kIDPrompt, got);
    prompt = plat::ToUtf8(got.GetString());
    text = plat::ToUtf8(textinputtest::InputText(*dialog));
    textinputtest::Type(*dialog, typed);
    ok = textinputtest::OKEnabled(*dialog);
    textinputtest::Press(*dialog, ok ? answer : IDCANCEL);
    return true;
  };
  script.Start();
  {
    testsupport::Watchdog watchdog("the text input dialog", 60);
    a.Panel()->SendMessage(WM_COMMAND, CFilterContainerWnd::eCmdSave, 0);
  }
  script.DestroyWindow();
  EXPECT_EQ(caption, "Save Filter Set");
  EXPECT_EQ(prompt, "Name of the filter set:");
  EXPECT_EQ(text, plat::ToUtf8(initial.GetString()));
  EXPECT_EQ(ok, okEnabled);
  EXPECT_EQ(read(), stored);
  EXPECT_EQ(::GetFocus(), a.Panel()->m_hWnd) << "the focus comes back";
}

TEST_F(FilterSetsTest, TheSaveDialogsOKStoresTheEnteredName) {
  if (!testsupport::InFreshProcess()) return;
  FilterSetsSaveThroughTheDialog(MakeRig(), u"Lake", IDOK, true, {u"Lake"}, [this] { return Stored(); });
}

TEST_F(FilterSetsTest, TheSaveDialogsCancelStoresNothing) {
  if (!testsupport::InFreshProcess()) return;
  FilterSetsSaveThroughTheDialog(MakeRig(), u"Lake", IDCANCEL, true, {}, [this] { return Stored(); });
}

TEST_F(FilterSetsTest, TheSaveDialogsOKIsOffForAnEmptyName) {
  if (!testsupport::InFreshProcess()) return;
  FilterSetsSaveThroughTheDialog(MakeRig(), u"", IDOK, false, {}, [this] { return Stored(); });
}
