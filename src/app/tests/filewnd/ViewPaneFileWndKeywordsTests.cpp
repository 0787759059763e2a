// The keywords side pane on the offscreen platform over a real catalogue,
// with a container that records the calls the pane makes of it: every path
// that moves the pane to other files or ends it (the file window's notice,
// a hidden pane's notice, the database closing, the window's end) ends
// the edit and writes it first, and a hidden pane forgets its files and
// fetches the current ones when shown; a write the database refuses keeps
// the edit and the files and tells the user, and the next pass writes; with
// option bit 8192 the typed keywords join the thesaurus's entry of free
// keywords as one undoable task, without it the thesaurus stays as it was;
// the save question shows until its box is ticked once and never with
// background write-back on, and files that come while it is up wait for
// the edit to be written; an existing template name answered No asks
// again with the name; the font and option edge cases as one table;
// template 2 applied to three files of the catalogue and undone; keyword
// propagation asks first, Cancel changes nothing, OK adds the hierarchy's
// keywords to the file window's selected files only; the thesaurus
// manager opens on the free keywords' entry and its OK rebuilds the container.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/metabase/VXThesaurus.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/ViewPaneFileWndKeywords.h"
#include "src/app/mdpanel/DlgThesMgr.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "ui/MessageBox.h"
#include "ui/XTPTaskDialog.h"

namespace {

using KWPane = CViewPaneFileWndKeywords;
using KeywordsPaneCalls = std::vector<std::string>;

// A container whose edit, modified state, refusal and layout the test
// sets; every call the pane makes is noted in order.
class KeywordsPaneRecordingContainer : public CRKControlContainerWnd {
 public:
  // Builds a layout with a single keywords panel named like the pane's own layout and makes it the
  // working layout. It stays a member, so it lives as long as the container; the tests write its
  // flags through Options() and expect the pane's GetOptions() to see them.
  KeywordsPaneRecordingContainer() : layout_(nullptr) {
    layout_.m_strName = KWPane::kLayoutName;
    auto record = std::make_unique<SPanelRecord>();
    record->strID = record->strName = KWPane::kLayoutName;
    record->nKind = SPanelRecord::eKindKeywords;
    // 0x4D10 is 16384 + 2048 + 1024 + 256 + 16. Bit 8192 is clear, so a test that wants typed
    // keywords to reach the thesaurus has to set it.
    record->nFlags = 0x4D10;
    layout_.m_panels.push_back(std::move(record));
    SetWorkingLayout(&layout_);
  }
  void SetFiles(const std::vector<UINT>& ids, UINT focus, bool) override {
    files = ids;
    this->focus = focus;
    calls.push_back("files");
  }
  void ClearValues() override { calls.push_back("clear"); }
  void EndEditing(bool bCancel) override {
    // Keeping turns an open edit into a modified state, and discarding drops that state. Without
    // an open edit, keeping leaves modified as it was, so keywords held back by a refused write
    // can still be written on a later pass.
    calls.push_back(bCancel ? "end discard" : "end keep");
    if (!bCancel && editing) modified = true;
    if (bCancel) modified = false;
    editing = false;
  }
  bool IsModified() const override { return modified; }
  // A refused write keeps the edit, as the metadata container does.
  bool WriteBack(int, int) override {
    // A refusal is noted under another name, so neither a count of "write" nor
    // KeywordsPaneWroteBefore takes a failed attempt for a real one.
    calls.push_back(refuse ? "write refused" : "write");
    if (refuse) return false;
    // Copied before modified is cleared. A write with nothing to save therefore leaves written
    // false, and a test that finds it true knows that an edit went through.
    written = modified;
    modified = false;
    return true;
  }
  bool SelectLayout(LPCWSTR pszName) override {
    // A null name is noted as "select " with nothing after it.
    calls.push_back("select " + plat::ToUtf8(pszName ? pszName : u""));
    return true;
  }
  bool StoreCurrentLayout(const CString& strName) override {
    calls.push_back("store " + plat::ToUtf8(strName.GetString()));
    return true;
  }
  CString GetLayoutName() const override { return layout_.m_strName; }
  void RecalcLayout(bool) override {}
  // A reference into the one panel record made by the constructor, so tests can set or clear bits
  // directly, without a command and without a noted call.
  DWORD& Options() { return layout_.m_panels.front()->nFlags; }
  size_t Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  KeywordsPaneCalls calls;
  std::vector<UINT> files;
  UINT focus = 0;
  // written tells about the last accepted write alone; a later write without changes sets it back
  // to false.
  bool editing = false, modified = false, written = false, refuse = false;

 private:
  CRKPanelLayout layout_;
};

// The open task dialog among the top-level windows, else null.
HWND KeywordsPaneTaskDialog(HWND any) {
  for (HWND top = ::GetWindow(any, GW_HWNDFIRST); top; top = ::GetWindow(top, GW_HWNDNEXT))
    if (::IsWindowVisible(top) && ::GetDlgItem(top, kTaskDialogMainInstructionId)) return top;
  return nullptr;
}

class KeywordsPaneTest : public sidepanetest::SidePaneTest {
 protected:
  // Prepares the resources, the catalogue, the application and the container maker in that order,
  // then docks the frame. No keywords pane exists yet: each test makes its own through Place() or
  // Editing().
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    LoadQuestions();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"keywords", 8, 1, [](CRKCatFile5&) {});
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(engine_->Settings()->Attach(&engine_->DB(), u"dbset"));
    ASSERT_TRUE(engine_->MDTemplateManager().Open());
    // Waiting write-back locks the files: no save question unless a test asks.
    engine_->VXPGetProperty(60)->SetInt(1);
    // The application gets a plain pointer; the fixture stays the owner and has to take the engine
    // back before closing it.
    app_.LendEngineForTesting(engine_.get());
    ASSERT_TRUE(app_.StartTaskManagerForTesting());
    // The pane owns the container that this maker returns, and box_ just points at it. Each new
    // pane redirects box_ to its own container, so a test that goes through several panes must
    // read box_ again after each Place().
    previous_ = KWPane::SetContainerMakerForTesting([this] {
      auto made = std::make_unique<KeywordsPaneRecordingContainer>();
      box_ = made.get();
      return std::unique_ptr<CRKControlContainerWnd>(std::move(made));
    });
    container_.selected = {2, 3};
    container_.focused = 2;
    pane_ = Dock(KWPane::kPaneID);
  }
  // Takes SetUp apart so that nothing keeps a pointer into the fixture: the panes let go of
  // container_, the maker that captures this is replaced, and the application gives up the engine
  // before it is closed. The base class comes last.
  void TearDown() override {
    for (auto& window : panes_) window->SetFileWndContainer(nullptr);
    KWPane::SetContainerMakerForTesting(previous_);
    app_.LendEngineForTesting(nullptr);
    // The engine is null when SetUp stopped before or at opening the catalogue.
    if (engine_) engine_->Close(nullptr, 0);
    SidePaneTest::TearDown();
  }
  // Loads a resource file holding the strips, the object properties and the questions the pane
  // asks. The captions are the texts that the tests compare with Answers::asked, so the two must
  // change together. The save question is the one entry with a <ver> text, the label of the box
  // that a test ticks.
  void LoadQuestions() {
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    filewndtest::AddStrips(file, contents);
    file.Set("object_properties_table", filewndtest::ObjectProperties());
    file.Set("message_table",
             "<message_group>"
             "<msg resid=\"VXR_MSG_MDCONTAINER_SAVEBTN\"><m xml:lang=\"x-default\"><cap>Save?</cap>"
             "<ver>Do not ask again</ver></m></msg>"
             "<msg resid=\"VXR_MSG_MDTEMPLATE_DUPLICATENAME\"><m xml:lang=\"x-default\"><cap>Exists.</cap></m></msg>"
             "<msg resid=\"VXR_MSG_KWCONTAINER_SAVEFAILED\"><m xml:lang=\"x-default\"><cap>Not saved.</cap></m></msg>"
             "<msg resid=\"VXR_MSG_MDCONTAINER_KWPROPAGATE\"><m xml:lang=\"x-default\"><cap>Propagate?</cap></m></msg>"
             "</message_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "keywords.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
  }
  // Makes a pane and attaches it to the docked frame, after which box_ is that pane's container.
  // It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  KWPane& Place() {
    KWPane& pane = Make<KWPane>();
    EXPECT_TRUE(Attach(pane, pane_, &container_));
    return pane;
  }
  // The pane showing files 2 and 3 with an edit in progress.
  KWPane& Editing() {
    KWPane& pane = Place();
    pane.PassFiles(std::vector<UINT>{2, 3}, 2);
    // Forgets the calls made while the files were passed, so a "files" found later comes from the
    // step under test.
    box_->calls.clear();
    // Sets editing but leaves modified false. The container has something to write only once the
    // pane has called EndEditing(false), so a pane that writes without ending the edit first
    // leaves written false.
    box_->editing = true;
    return pane;
  }
  // Answers each task dialog that comes up: its main instruction noted,
  // the verification box ticked where asked, the button pressed.
  struct Answers {
    // press[k] and tick[k] belong to the k-th dialog noted in asked. The index runs on when the
    // same Answers is used for several runs: with {IDCANCEL, IDOK} the first run is cancelled and
    // the second confirmed.
    std::vector<int> press;
    std::vector<bool> tick;
    std::vector<std::string> asked;
    // Runs while each dialog is up, before its answer.
    std::function<void()> whileUp;
  };
  // run blocks inside a modal dialog, so the answers come from the script's step, which is called
  // while the dialog's message loop runs. The step returns false each time to stay active for
  // further dialogs, until the script window is destroyed after run returns.
  void AnswerTaskDialogs(Answers& answers, const std::function<void()>& run) {
    testsupport::ModalScript script;
    HWND last = nullptr;
    script.step = [&] {
      HWND dialog = KeywordsPaneTaskDialog(script.m_hWnd);
      if (!dialog || dialog == last) return false;
      // Noted before anything is sent to the dialog, so a step that runs again while this one is
      // still busy leaves the same dialog alone.
      last = dialog;
      const size_t k = answers.asked.size();
      answers.asked.push_back(taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId));
      // Setting the check by message does not notify the parent, so the click notice is sent as
      // well, as a user's click would do.
      if (k < answers.tick.size() && answers.tick[k]) {
        ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
      }
      // Runs after the box is ticked and before the button is pressed, while the code that opened
      // the dialog is still waiting for its answer.
      if (answers.whileUp) answers.whileUp();
      // Past the script's answers a dialog is left to the code (a progress dialog).
      if (k < answers.press.size()) ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answers.press[k], BN_CLICKED), 0);
      return false;
    };
    script.Start();
    run();
    script.DestroyWindow();
  }
  // Looks for the keyword below the thesaurus's entry of free keywords and returns null when it is
  // not there. Tests call it again after an Undo rather than keep the element, which the Undo may
  // have removed.
  VXThesaurus::SElement* ThesaurusKeyword(const char16_t* keyword) {
    VXThesaurus::SElement* element = nullptr;
    return engine_->Thesaurus()->GetElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), keyword, element, u"|", true,
                                                 true)
               ? element
               : nullptr;
  }
  CString AddRatingTemplate(const char16_t* name, int rating) {
    VXMDTemplate tmpl;
    tmpl.Name() = name;
    VXMDTemplate::SDataItem item;
    item.Type = VXMDTemplate::SDataItem::eTypeRating;
    item.Number = rating;
    tmpl.SetItem(item);
    EXPECT_TRUE(engine_->MDTemplateManager().SetTemplate(tmpl, true));
    return tmpl.ID();
  }

  // The file's keywords as the store reads them now, sorted.
  std::vector<std::string> StoredKeywords(UINT file) {
    VXMetabase& store = engine_->Metabase();
    // Drops the cached values first, so the read shows what was stored and not what an earlier
    // read left behind.
    store.ValueCacheRemove(file);
    VXMetabase::CTagValues values(&store);
    std::vector<VXMetabase::STagValue> list;
    std::vector<std::string> out;
    // A failed read gives a list with one odd entry, because an empty list would pass the checks
    // that expect a file without keywords.
    if (!store.GetFileValues(file, values, nullptr, nullptr, false)) return {"unreadable"};
    values.GetValue(store.GetTagOid(mbslot::kSubject), list);
    for (const VXMetabase::STagValue& v : list) out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())));
    std::sort(out.begin(), out.end());
    return out;
  }

  CTZLLogfile log_;
  VXFileSystem files_;
  // Declared after log_ and files_, whose addresses it was opened with, so it is destroyed before
  // them.
  std::unique_ptr<CRKEngine5> engine_;
  sidepanetest::Container container_;
  CXTPDockingPane* pane_ = nullptr;
  KeywordsPaneRecordingContainer* box_ = nullptr;
  KWPane::ContainerMaker previous_;
};

// The edit ended and written before the call that followed ("" for none).
bool KeywordsPaneWroteBefore(const KeywordsPaneCalls& calls, const std::string& next) {
  const auto end = std::find(calls.begin(), calls.end(), "end keep");
  const auto write = std::find(end, calls.end(), "write");
  if (end == calls.end() || write == calls.end()) return false;
  return next.empty() || std::find(write, calls.end(), next) != calls.end();
}

}  // namespace

TEST_F(KeywordsPaneTest, EveryPathThatMovesThePaneOnOrEndsItWritesTheEditFirst) {
  struct Case {
    const char* path;
    std::function<void(KWPane&)> act;
    const char* next;  // the call the write must come before ("" for none)
  };
  // The first two cases move a visible pane to other files, so the write must come before the
  // container gets them. The other three hand it no new files here, so it is enough that the edit
  // was ended and then written.
  const Case cases[] = {
      {"the file window's notice", [](KWPane& p) { p.SetFiles(std::vector<UINT>{4}, nullptr, 0); }, "files"},
      {"new files passed", [](KWPane& p) { p.PassFiles(std::vector<UINT>{4, 5}, 4); }, "files"},
      {"a notice while hidden", [this](KWPane& p) {
         Hide();
         p.SetFiles(std::vector<UINT>{6}, nullptr, 0);
       }, ""},
      {"the database closing", [](KWPane& p) { p.OnAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0)); }, ""},
      {"the window's end", [](KWPane& p) { p.DestroyWindow(); }, ""},
  };
  for (const Case& c : cases) {
    KWPane& pane = Editing();
    // Also read after the window has been destroyed in the last case, so the pane object must keep
    // its container beyond the life of its window.
    KeywordsPaneRecordingContainer& box = *box_;
    c.act(pane);
    EXPECT_TRUE(KeywordsPaneWroteBefore(box.calls, c.next)) << c.path;
    EXPECT_TRUE(box.written) << c.path;
    EXPECT_FALSE(box.IsModified()) << c.path;
    // In the last case the window is already gone.
    if (pane.m_hWnd) pane.DestroyWindow();
    // Frees the docking pane for the next case's window; Show brings it back after the case that
    // hid it.
    pane_->Detach();
    Show(pane_);
  }
}

TEST_F(KeywordsPaneTest, AHiddenPaneForgetsItsFilesAndFetchesTheSelectionWhenShown) {
  KWPane& pane = Place();
  pane.SetFiles(std::vector<UINT>{2, 3}, nullptr, 0);
  EXPECT_EQ(box_->files, (std::vector<UINT>{2, 3}));
  Hide();
  // File 6 is not in the selection set below. It must turn up nowhere later, which shows that the
  // hidden pane remembers just that something changed and not the files of the notice.
  pane.SetFiles(std::vector<UINT>{6}, nullptr, 0);
  EXPECT_TRUE(pane.IsPending());
  EXPECT_TRUE(pane.GetFileIds().empty()) << "a hidden pane clears its list";
  // The one call is from the notice before hiding; the hidden pane passed nothing on to the
  // container.
  EXPECT_EQ(box_->Count("files"), 1u);
  container_.selected = {7, 8};
  container_.focused = 8;
  Show(pane_);
  pane.OnPaneShown();
  EXPECT_EQ(pane.GetFileIds(), (std::vector<UINT>{7, 8}));
  EXPECT_EQ(pane.GetFocusedFileId(), 8u);
  EXPECT_EQ(box_->files, (std::vector<UINT>{7, 8}));
  EXPECT_FALSE(pane.IsPending());
}

TEST_F(KeywordsPaneTest, ARefusedWriteKeepsTheEditAndItsFilesTellsTheUserAndTheNextPassWrites) {
  KWPane& pane = Editing();
  box_->refuse = true;
  Answers answers{{IDOK}, {}, {}};
  AnswerTaskDialogs(answers, [&] { pane.SetFiles(std::vector<UINT>{4}, nullptr, 0); });
  EXPECT_EQ(answers.asked, std::vector<std::string>{"Not saved."});
  EXPECT_TRUE(box_->IsModified()) << "the typed keywords are kept";
  EXPECT_EQ(box_->Count("files"), 0u) << "the container stays on the files they were typed for";
  EXPECT_EQ(pane.GetFileIds(), (std::vector<UINT>{2, 3}));
  EXPECT_TRUE(pane.IsPending());

  // The edit was already ended by the first attempt, so the container is now modified without
  // editing. The next pass must write on that state alone.
  box_->refuse = false;
  container_.selected = {4};
  container_.focused = 4;
  pane.OnPaneShown();
  // The calls were not cleared, so the list still holds the first "end keep" and "write refused".
  // The search skips the refusal and needs a real "write" before the first "files" that follows
  // it.
  EXPECT_TRUE(KeywordsPaneWroteBefore(box_->calls, "files"));
  EXPECT_TRUE(box_->written);
  EXPECT_EQ(box_->files, std::vector<UINT>{4});

  // The window's end with a refused write: the user is told as well.
  box_->editing = true;
  box_->refuse = true;
  Answers atEnd{{IDOK}, {}, {}};
  AnswerTaskDialogs(atEnd, [&] { pane.DestroyWindow(); });
  EXPECT_EQ(atEnd.asked, std::vector<std::string>{"Not saved."});
}

TEST_F(KeywordsPaneTest, WithBit8192TypedKeywordsJoinTheThesaurusUndoablyAndWithoutItNothingChanges) {
  // The constants count from 1 and the table from 0, hence the - 1. The tag has to be in the
  // catalogue before its id can be looked up.
  sfvtest::PutTags(*engine_, {sfvtest::Tags()[sfvtest::kSubject - 1]});
  const UINT keywords = engine_->Metabase().GetTagOid(mbslot::kSubject);
  ASSERT_NE(keywords, 0u);
  // The pass without the bit comes first, while the task manager has nothing to undo. A false from
  // Undo then shows that this pass kept no task.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "bit 8192 on" : "bit 8192 off");
    KWPane& pane = Editing();
    if (on) box_->Options() |= KWPane::kOptThesaurus;
    else box_->Options() &= ~KWPane::kOptThesaurus;
    VXMetabase::CTagValues typed(&engine_->Metabase());
    VXMetabase::STagValue value(keywords);
    value.value.Value() = on ? u"Lighthouse" : u"Harbour";
    value.flags = VXMetabase::eValueUpdate;
    typed.AddValue(value, false, false);
    VXMetabase::STagValue notPlain(keywords);
    notPlain.value.Value() = u"Removed";
    // A value flagged as deleted stands beside the typed one in both passes and must not reach the
    // thesaurus, whatever the option says.
    notPlain.flags = VXMetabase::eValueDelete;
    typed.AddValue(notPlain, false, false);
    box_->SetDisplayValues(typed);
    // Moving on to file 4 is what makes the pane end and write the edit, and with it handle the
    // thesaurus.
    pane.PassFiles(std::vector<UINT>{4}, 4);
    ASSERT_TRUE(box_->written);
    EXPECT_EQ(ThesaurusKeyword(u"Removed"), nullptr);
    if (!on) {
      EXPECT_EQ(ThesaurusKeyword(u"Harbour"), nullptr);
      EXPECT_FALSE(app_.GetTaskManager()->Undo()) << "no task was kept";
    } else {
      EXPECT_NE(ThesaurusKeyword(u"Lighthouse"), nullptr);
      ASSERT_TRUE(app_.GetTaskManager()->Undo());
      EXPECT_EQ(ThesaurusKeyword(u"Lighthouse"), nullptr) << "the application's Undo takes it back";
    }
    pane.DestroyWindow();
    pane_->Detach();
  }
}

TEST_F(KeywordsPaneTest, TheSaveQuestionShowsUntilItsBoxIsTickedOnceAndNeverWithBackgroundWriteBack) {
  KWPane& pane = Place();
  const CString key = RKInfoPopupSettingKey(KWPane::kSavePromptKey);
  // Two questions are expected. The third answer would close a question shown by mistake, so the
  // test would fail on the count instead of waiting at an open dialog.
  Answers answers{{IDNO, IDNO, IDNO}, {false, true, false}, {}};
  auto save = [&] {
    // Set anew for each save, because the write before has cleared it.
    box_->modified = true;
    AnswerTaskDialogs(answers, [&] { pane.SendMessage(WM_COMMAND, KWPane::eCmdSave, 0); });
    EXPECT_FALSE(box_->IsModified()) << "saved whatever the answer";
  };
  engine_->VXPGetProperty(60)->SetInt(1);
  save();
  EXPECT_TRUE(answers.asked.empty()) << "background write-back asks nothing";
  engine_->VXPGetProperty(60)->SetInt(0);
  save();
  save();
  EXPECT_EQ(answers.asked.size(), 2u) << "shown until the box was ticked";
  // The default passed here is true, so false can come only from a stored value.
  EXPECT_FALSE(VXSettingsStore::Instance()->GetBoolU(key, true)) << "the ticked box is kept";
  save();
  EXPECT_EQ(answers.asked.size(), 2u) << "not shown again";
}

TEST_F(KeywordsPaneTest, AnExistingTemplateNameAnsweredNoAsksAgainWithTheName) {
  AddRatingTemplate(u"Shoot", 3);
  KWPane& pane = Place();
  std::vector<std::u16string> opened;
  int questions = 0;
  testsupport::ModalScript script;
  HWND lastName = nullptr, lastQuestion = nullptr;
  // Serves two kinds of dialog in turn and remembers the last window of each, so that each is
  // answered once. The course is: name dialog, "Shoot", No, name dialog again, "Shoot", Cancel.
  script.step = [&] {
    if (HWND question = KeywordsPaneTaskDialog(script.m_hWnd); question && question != lastQuestion) {
      lastQuestion = question;
      ++questions;
      ::SendMessageW(question, WM_COMMAND, MAKEWPARAM(questions == 1 ? IDNO : IDCANCEL, BN_CLICKED), 0);
      return false;
    }
    CDlgRKTextinput* dialog = pane.NameDialogForTesting();
    if (!dialog || !textinputtest::IsUp(*dialog) || dialog->GetSafeHwnd() == lastName) return false;
    lastName = dialog->GetSafeHwnd();
    textinputtest::Seen seen;
    textinputtest::Answer(*dialog, u"Shoot", &seen);
    // seen.opened is the text the dialog came up with, before the answer was typed: empty the
    // first time, the refused name the second.
    opened.push_back(seen.opened);
    return false;
  };
  script.Start();
  pane.SendMessage(WM_COMMAND, KWPane::eCmdTemplateSaveAs, 0);
  script.DestroyWindow();
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"", u"Shoot"})) << "No shows the dialog again with the name";
  EXPECT_EQ(questions, 2) << "the second answer cancels";
  // The one template is the one added at the start of the test.
  EXPECT_EQ(engine_->MDTemplateManager().Templates().size(), 1u) << "Cancel stores nothing";
}

TEST_F(KeywordsPaneTest, TheFontAndOptionEdgeCases) {
  KWPane& pane = Place();
  CRKPaintManager& paint = CRKPaintManager::Instance();
  // The paint manager is shared by the whole process, so the size is kept here and put back after
  // the table.
  const int before = paint.GetFontPointSize(CRKPaintManager::FontUser);
  struct FontCase {
    int start;
    UINT command;
    int expected;
    unsigned beeps;
  };
  // Sizes run from 6 to 24. At a limit the command changes nothing and beeps once; one step before
  // it, 23 becomes 24 and 7 becomes 6 without a beep.
  const FontCase fonts[] = {{24, KWPane::eCmdFontIncrease, 24, 1},
                            {23, KWPane::eCmdFontIncrease, 24, 0},
                            {6, KWPane::eCmdFontDecrease, 6, 1},
                            {7, KWPane::eCmdFontDecrease, 6, 0}};
  for (const FontCase& c : fonts) {
    paint.SetFontPointSize(CRKPaintManager::FontUser, c.start);
    paint.SetFontPointSize(CRKPaintManager::FontUserBold, c.start);
    // The counter keeps running across commands, so the difference is what is compared.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    pane.SendMessage(WM_COMMAND, c.command, 0);
    const std::string name = std::to_string(c.start) + (c.command == KWPane::eCmdFontIncrease ? " larger" : " smaller");
    EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUser), c.expected) << name;
    EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUserBold), c.expected) << name;
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps) << name;
  }
  paint.SetFontPointSize(CRKPaintManager::FontUser, before);
  paint.SetFontPointSize(CRKPaintManager::FontUserBold, before);

  struct OptionCase {
    DWORD start;
    UINT command;
    DWORD expected;
  };
  // A command switches its whole group of bits and leaves the others: 32 + 512 + 1024 loses 32 and
  // 512 and keeps 1024, while from 0 the first command sets both 16 and 256.
  const OptionCase options[] = {
      {256, KWPane::eCmdOptCurrent, 0},                     // any bit of the mask set clears the mask
      {0, KWPane::eCmdOptCurrent, 16 | 256},
      {32 | 512 | 1024, KWPane::eCmdOptList, 1024},
      {0, KWPane::eCmdOptThesaurus, KWPane::kOptThesaurus},
      {16384, KWPane::eCmdOptSynonyms, 0},
  };
  for (const OptionCase& c : options) {
    box_->Options() = c.start;
    box_->calls.clear();
    pane.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(pane.GetOptions(), c.expected) << c.command << " on " << c.start;
    // Comparing the whole list also fixes the order: the changed layout is stored first and then
    // selected again, once each.
    EXPECT_EQ(box_->calls, (KeywordsPaneCalls{"store keywords", "select keywords"})) << c.command;
  }
}

TEST_F(KeywordsPaneTest, TheSecondTemplateAppliedToThreeFilesOfTheCatalogueAndUndone) {
  sfvtest::PutTags(*engine_, {sfvtest::Tags()[sfvtest::kRating - 1]});
  AddRatingTemplate(u"A one", 1);
  AddRatingTemplate(u"B four", 4);
  KWPane& pane = Place();
  pane.PassFiles(std::vector<UINT>{2, 3, 4}, 2);
  // The commands for the templates follow one another, so + 1 means the second template, the one
  // with rating 4.
  pane.SendMessage(WM_COMMAND, KWPane::eCmdTemplateApply1 + 1, 0);
  auto rating = [&](UINT file) {
    double value = 0;
    engine_->Metabase().ValueCacheRemove(file);
    engine_->Metabase().GetRating(file, value);
    return value;
  };
  for (UINT file : {2u, 3u, 4u}) EXPECT_EQ(rating(file), 4.0) << "file " << file;
  // File 5 was not passed to the pane and keeps its empty rating.
  EXPECT_EQ(rating(5), 0.0);
  ASSERT_TRUE(app_.GetTaskManager()->Undo());
  // A single Undo has to reset all three files, so the template must be applied to them as one
  // task.
  for (UINT file : {2u, 3u, 4u}) EXPECT_EQ(rating(file), 0.0) << "file " << file << " after Undo";
  EXPECT_FALSE(pane.OnTemplateApply(5)) << "no sixth template";
}

TEST_F(KeywordsPaneTest, PropagationAsksFirstAndAddsTheHierarchysKeywordsToTheSelectedFilesOnly) {
  using sfvtest::Tags;
  sfvtest::PutTags(*engine_, {Tags()[sfvtest::kKeywords - 1], Tags()[sfvtest::kIPTCKeywords - 1],
                              Tags()[sfvtest::kSubject - 1]});
  VXMetabase& store = engine_->Metabase();
  const UINT hierarchical = store.GetTagOid(mbslot::kHierarchicalKeywords);
  ASSERT_NE(hierarchical, 0u);
  // File 4 gets the path too. Its empty result at the end then shows that it was left out, and not
  // that it had nothing to propagate.
  for (UINT id : {2u, 3u, 4u}) {
    VXMetabase::CTagValues values(&store);
    VXMetabase::STagValue path(hierarchical);
    path.value.Value() = u"Places|Europe|Paris";
    values.AddValue(path, false, true);
    values.MarkAllAsUpdated();
    ASSERT_TRUE(store.SetFileValues(id, values, VXMetabase::eSFVReplaceAll, 0));
  }
  // With the last level chosen, "Places|Europe|Paris" adds just "Paris" and neither of the levels
  // above it.
  engine_->VXPGetProperty(160)->SetInt(VXMetabase::eKWHLastLevel);
  KWPane& pane = Place();
  // The focused file is not among the selected ones: it is not added.
  container_.selected = {2, 3};
  container_.focused = 4;
  // Shared by both runs below: the first question takes IDCANCEL, the second IDOK.
  Answers answers{{IDCANCEL, IDOK}, {}, {}};
  AnswerTaskDialogs(answers, [&] { pane.SendMessage(WM_COMMAND, KWPane::eCmdPropagate, 0); });
  ASSERT_EQ(answers.asked, std::vector<std::string>{"Propagate?"});
  for (UINT id : {2u, 3u}) EXPECT_TRUE(StoredKeywords(id).empty()) << "Cancel, file " << id;
  AnswerTaskDialogs(answers, [&] { pane.SendMessage(WM_COMMAND, KWPane::eCmdPropagate, 0); });
  EXPECT_EQ(answers.asked.size(), 2u);
  for (UINT id : {2u, 3u}) EXPECT_EQ(StoredKeywords(id), std::vector<std::string>{"Paris"}) << "file " << id;
  EXPECT_TRUE(StoredKeywords(4).empty());
}

TEST_F(KeywordsPaneTest, FilesThatComeWhileTheSaveQuestionIsUpWaitForTheEditToBeWritten) {
  // With this property at 1, as SetUp leaves it, the save question would not come up.
  engine_->VXPGetProperty(60)->SetInt(0);
  KWPane& pane = Editing();
  box_->modified = true;
  container_.selected = {5};
  container_.focused = 5;
  // The notice arrives while the save command is still waiting inside the question. If the pane
  // took file 5 at once, the keywords typed for files 2 and 3 would be written to the wrong file.
  Answers answers{{IDNO}, {}, {}, [&] { pane.SetFiles(std::vector<UINT>{5}, nullptr, 0); }};
  AnswerTaskDialogs(answers, [&] { pane.SendMessage(WM_COMMAND, KWPane::eCmdSave, 0); });
  ASSERT_EQ(answers.asked, std::vector<std::string>{"Save?"});
  EXPECT_TRUE(KeywordsPaneWroteBefore(box_->calls, "files")) << "the edit is written for its own files first";
  EXPECT_TRUE(box_->written);
  EXPECT_EQ(box_->files, std::vector<UINT>{5}) << "then the new files are taken";
  EXPECT_FALSE(pane.IsPending());
}

TEST_F(KeywordsPaneTest, TheThesaurusManagerOpensOnTheFreeKeywordsAndItsOKRebuildsTheContainer) {
  KWPane& pane = Place();
  EXPECT_TRUE(pane.IsCommandEnabled(KWPane::eCmdThesaurus));
  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    box_->calls.clear();
    CString entry;
    bool openDuring = false;
    testsupport::ModalScript script;
    script.step = [&] {
      CDlgThesMgr* dialog = pane.ThesaurusManagerForTesting();
      // The step can run before the dialog is created, visible or has its manager window; it then
      // returns false and tries again later.
      if (!dialog || !dialog->GetSafeHwnd() || !(dialog->GetStyle() & WS_VISIBLE) || !dialog->GetManager()) return false;
      // Read while the dialog is up, since pressing the button ends it.
      entry = dialog->GetManager()->GetCurrentEntryID();
      openDuring = pane.IsThesaurusManagerOpen();
      ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      // One dialog is expected per round, so the script is finished after its answer.
      return true;
    };
    script.Start();
    pane.SendMessage(WM_COMMAND, KWPane::eCmdThesaurus, 0);
    script.DestroyWindow();
    EXPECT_EQ(entry, CString(VXThesaurus::VIRTUAL_KEYWORDS));
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(pane.IsThesaurusManagerOpen());
    EXPECT_EQ(box_->Count("select keywords"), button == IDOK ? 1u : 0u) << "only OK rebuilds the container";
  }
}
