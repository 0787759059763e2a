// The metadata side pane on the offscreen platform over a real catalogue,
// with a panel that records every call the pane makes of it: each path
// that changes the files or ends the pane (a new selection, another
// container, collapsing, closing, the database closing, the window's end)
// ends the edit and saves a modified panel first; without background
// write-back the save question comes first and No still saves the edit;
// three selections within 200 ms load once; a hidden pane keeps its old
// files and loads the container's current ones when focused; the font
// steps beep at 24 and 6 points and announce event 7 either way; typing
// searches 250 ms after the last key from the first match, Next goes on,
// a failed Next beeps and the following one starts over, and a layout
// without find hides the search bar; a template saved under an existing
// name with Yes joins the stored list beside it; the popup lists at most
// 30 templates; applying the second of them to three files writes its
// rating into the store; the busy overlay shows while the update queue
// holds work for the focused file and goes once the queue reports it done.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/RKPaintManager.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/panes/RKBusyOverlayWnd.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/MessageBox.h"
#include "ui/XTPToolBar.h"

namespace {

using MDPane = CViewPaneFileWndContainerMetadata;
using MetadataPaneCalls = std::vector<std::string>;

// A panel whose edit, modified state, layouts and find answers the test
// sets; every call the pane makes is noted in order.
class MetadataPaneRecordingPanel : public CRKControlContainerWnd {
 public:
  // The base class still gets the language; the calls noted below it, such as SetFiles and
  // WriteBack, stop here and never reach the base.
  void SetLanguage(const CString& strLangID) override {
    CRKControlContainerWnd::SetLanguage(strLangID);
    calls.push_back("language");
  }
  // Keeps only the latest ids and focus, so a test compares them with the last load; how often
  // loads came is read from calls through Count("files"). The base is not called, so no values are
  // read from the catalogue.
  void SetFiles(const std::vector<UINT>& ids, UINT focus, bool) override {
    files = ids;
    this->focus = focus;
    calls.push_back("files");
  }
  void ClearValues() override { calls.push_back("clear"); }
  // Ending an edit in progress makes the typed value a modified one.
  void EndEditing(bool bCancel) override {
    calls.push_back(bCancel ? "end discard" : "end keep");
    // Keeping an edit turns editing into modified, and discarding drops both. A pane that wrote
    // back without first calling EndEditing(false) would find modified still false, and written
    // would show it.
    if (!bCancel && editing) modified = true;
    if (bCancel) modified = false;
    editing = false;
  }
  bool IsModified() const override { return modified; }
  bool WriteBack(int, int) override {
    calls.push_back("write");
    // The hook runs before modified is taken over and cleared, so a test can act in the middle of
    // a write, for instance by asking for a second save.
    if (duringWrite) duringWrite();
    // Tells whether this write had a value to store, not merely that WriteBack was called. A write
    // after a discarded edit leaves it false.
    written = modified;
    modified = false;
    return true;
  }
  void RefreshPanels() override { calls.push_back("refresh"); }
  // A null name stands for the default layout and is noted as "layout default"; any other pointer
  // is noted as "layout named", with the name itself readable only through GetLayoutName.
  bool SelectLayout(LPCWSTR pszName) override {
    layout = pszName ? CString(pszName) : CString(u"Standard");
    calls.push_back("layout " + std::string(pszName ? "named" : "default"));
    return true;
  }
  CString GetLayoutName() const override { return layout; }
  bool SupportsFind() const override { return findable; }
  bool FindFirst(bool, const CString&) override {
    calls.push_back("first");
    return firstFinds;
  }
  bool FindNext(bool, const CString&) override {
    calls.push_back("next");
    return nextFinds;
  }
  void ClearFind() override { calls.push_back("clearfind"); }
  void RecalcLayout(bool) override { calls.push_back("recalc"); }
  int OnAppEvent(const SAppEvent& event) override {
    calls.push_back("event " + std::to_string(event.m_nType));
    return 0;
  }
  // Counts whole entries, so "end keep" and "end discard" are counted apart and "end" alone
  // matches nothing.
  size_t Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  MetadataPaneCalls calls;
  std::vector<UINT> files;
  UINT focus = 0;
  // Set by the test or by the panel's own methods: editing is a value still being typed, modified
  // a finished but unsaved one, written the outcome of the last WriteBack.
  bool editing = false, modified = false, written = false;
  bool findable = true, firstFinds = true, nextFinds = true;
  CString layout;
  std::function<void()> duringWrite;
};

// Lends the application a real engine over a small catalogue and replaces the pane's panel with
// the recording one. The maker and the lent engine are set before a test creates its pane and
// taken back in TearDown, as both outlive a single test.
class MetadataPaneTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    LoadQuestions();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"metadata", 8, 1, [](CRKCatFile5&) {});
    // An assertion that fails here leaves SetUp early, but GoogleTest still runs TearDown, which
    // is why the engine is checked there before it is closed.
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(engine_->Settings()->Attach(&engine_->DB(), u"dbset"));
    ASSERT_TRUE(engine_->MDTemplateManager().Open());
    // Waiting write-back locks the files: no save question unless a test asks.
    engine_->VXPGetProperty(60)->SetInt(1);
    app_.LendEngineForTesting(engine_.get());
    // The pane owns the panel that this maker returns; panel_ only watches the latest one made.
    // The lambda holds this fixture, so the earlier maker has to come back before the fixture
    // goes.
    previous_ = MDPane::SetPanelMakerForTesting([this] {
      auto panel = std::make_unique<MetadataPaneRecordingPanel>();
      panel_ = panel.get();
      return std::unique_ptr<CRKControlContainerWnd>(std::move(panel));
    });
    // What the pane finds when it asks the container by itself. Tests that pass other ids to
    // SetFiles can therefore tell a passed selection from one read here.
    container_.selected = {2, 3};
    container_.focused = 2;
    pane_ = Dock(MDPane::kPaneID);
  }
  void TearDown() override {
    // A change of container is one of the paths that end and save an edit, so the panes let go of
    // theirs while the engine is still lent and open.
    for (auto& window : panes_) window->SetFileWndContainer(nullptr);
    MDPane::SetPanelMakerForTesting(previous_);
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    SidePaneTest::TearDown();
  }
  // The program's resources with the pane's two questions.
  void LoadQuestions() {
    // The stock resources are completed with strips, the object properties and the two messages,
    // written to a file in the test's folder and loaded into the shared resource manager, which is
    // where the pane's texts come from.
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    filewndtest::AddStrips(file, contents);
    file.Set("object_properties_table", filewndtest::ObjectProperties());
    file.Set("message_table",
             "<message_group>"
             "<msg resid=\"VXR_MSG_MDCONTAINER_SAVEBTN\"><m xml:lang=\"x-default\"><cap>Save?</cap>"
             "<ver>Do not ask again</ver></m></msg>"
             "<msg resid=\"VXR_MSG_MDTEMPLATE_DUPLICATENAME\"><m xml:lang=\"x-default\"><cap>Exists.</cap></m></msg>"
             "</message_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "metadata.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
  }
  // Attaches a new pane to the one docking pane of the fixture, without any files. From here on
  // panel_ means this pane's panel, and the calls made while attaching are already in its list.
  MDPane& Place() {
    MDPane& pane = Make<MDPane>();
    EXPECT_TRUE(Attach(pane, pane_, &container_));
    return pane;
  }
  // The pane with the files loaded and an edit in progress.
  MDPane& Editing() {
    MDPane& pane = Place();
    pane.SetFiles(std::vector<UINT>{2, 3}, 2);
    // SetFiles only starts the load delay, so messages are pumped until the panel has its files.
    // Clearing the calls afterwards leaves a test with just what its own action causes.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") == 1; }));
    panel_->calls.clear();
    // Only editing is set, not modified: the save can succeed only if the pane ends the edit
    // itself and keeps the value.
    panel_->editing = true;
    return pane;
  }
  CString Typed(MDPane& pane, const char16_t* text) {
    // The text is set and the notification sent by hand, since the handler is what starts the
    // search delay. The command id is in the low word and the notification code, 5 for an edit
    // change, in the high word.
    pane.GetSearchCombo()->SetEditText(text);
    // The combo's edit-change notification, from the bar that holds it.
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(MDPane::eCmdSearchCombo, 5),
                     reinterpret_cast<LPARAM>(pane.GetSearchBar()->GetSafeHwnd()));
    return text;
  }
  std::vector<CString> StoredTemplateNames() {
    // A manager of its own reads the list again from the engine's store, so a name counts only
    // once it has really been saved. Equal names appear as often as they are stored.
    VXMDTemplateManager reader(engine_.get());
    EXPECT_TRUE(reader.Open());
    std::vector<CString> names;
    for (const VXMDTemplate& tmpl : reader.Templates()) names.push_back(tmpl.Name());
    return names;
  }
  // The template carries a single rating item, so a file's rating is enough to tell which template
  // was applied to it.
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

  // Members go in reverse order, so the engine, which was opened with the addresses of the log and
  // the file system, is destroyed before them.
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  sidepanetest::Container container_;
  CXTPDockingPane* pane_ = nullptr;
  // Not owned, and replaced whenever the maker runs; after a second pane is made it no longer
  // points at the first pane's panel.
  MetadataPaneRecordingPanel* panel_ = nullptr;
  MDPane::PanelMaker previous_;
};

// Where the save came in the calls: the edit ended and the value written
// before what followed.
bool MetadataPaneSavedBefore(const MetadataPaneCalls& calls, const std::string& next) {
  // Each search starts where the one before stopped, so order counts: "end keep", "write", "files"
  // passes for "files", while "write", "end keep", "files" fails because no write follows the
  // ended edit. A missing "end keep" makes the second search run over an empty range.
  const auto end = std::find(calls.begin(), calls.end(), "end keep");
  const auto write = std::find(end, calls.end(), "write");
  if (end == calls.end() || write == calls.end()) return false;
  return next.empty() || std::find(write, calls.end(), next) != calls.end();
}

}  // namespace

TEST_F(MetadataPaneTest, EveryPathThatChangesTheFilesOrEndsThePaneSavesTheEditFirst) {
  // Declared outside the loop because a pane keeps pointing at it until its window is destroyed at
  // the end of its round.
  sidepanetest::Container other;
  other.selected = {5};
  other.focused = 5;
  struct Case {
    const char* path;
    std::function<void(MDPane&)> act;
    const char* next;  // the call the save must come before ("" for none)
  };
  // The first two paths load new files later, so the save must come before "files". The others
  // have no later call to compare with, and an empty next asks only for the ended edit and the
  // write.
  const Case cases[] = {
      {"a new selection", [](MDPane& p) { p.SetFiles(std::vector<UINT>{4}, 4); }, "files"},
      {"the file window's notice", [](MDPane& p) { p.SetFiles(std::vector<UINT>{4}, nullptr, 0); }, "files"},
      {"another container", [&](MDPane& p) { p.SetFileWndContainer(&other); }, ""},
      {"collapsing", [&](MDPane& p) { Act(p, pane_, xtpPaneActionCollapsed); }, ""},
      {"closing", [](MDPane& p) { p.OnPaneClose(); }, ""},
      {"the database closing", [](MDPane& p) { p.OnAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0)); }, ""},
      {"the window's end", [](MDPane& p) { p.DestroyWindow(); }, ""},
  };
  for (const Case& c : cases) {
    MDPane& pane = Editing();
    // Still read after DestroyWindow in the last case: the window is gone then, but the pane
    // object and its panel are not.
    MetadataPaneRecordingPanel& panel = *panel_;
    c.act(pane);
    // Only the load is waited for, as it comes on a timer. For the paths without a next call
    // nothing is pumped, so the save has to be finished when the action returns.
    if (*c.next) {
      EXPECT_TRUE(testsupport::PumpUntil([&] { return panel.Count(c.next) > 0; })) << c.path;
    }
    EXPECT_TRUE(MetadataPaneSavedBefore(panel.calls, c.next)) << c.path;
    EXPECT_TRUE(panel.written) << c.path;
    EXPECT_FALSE(panel.IsModified()) << c.path;
    // The last case has destroyed its window already. The docking pane is shared by all rounds and
    // must be free before the next pane is attached to it.
    if (pane.m_hWnd) pane.DestroyWindow();
    pane_->Detach();
  }
}

TEST_F(MetadataPaneTest, WithoutBackgroundWriteBackTheQuestionComesFirstAndNoStillSavesTheEdit) {
  if (!testsupport::InFreshProcess()) return;
  // No for the first save, Yes for the second.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6");
  // Takes back the setting made in SetUp, so saving a modified panel has to ask first. It is
  // changed before the pane exists.
  engine_->VXPGetProperty(60)->SetInt(0);
  MDPane& pane = Editing();
  pane.SetFiles(std::vector<UINT>{4}, 4);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") > 0; }));
  // The first "end keep" makes the typed value a modified one; the second finds no edit in
  // progress and leaves it so, and the write takes it. A discard after the No would have cleared
  // modified, and written would be false.
  EXPECT_EQ(panel_->calls, (MetadataPaneCalls{"end keep", "end keep", "write", "refresh", "files"}))
      << "No keeps the edit and saves it into the catalogue";
  EXPECT_TRUE(panel_->written);

  panel_->calls.clear();
  // The first round left it true, so it is reset or the second check would pass without a write.
  panel_->written = false;
  panel_->editing = true;
  pane.SetFiles(std::vector<UINT>{5}, 5);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") > 0; }));
  EXPECT_TRUE(MetadataPaneSavedBefore(panel_->calls, "files"));
  EXPECT_TRUE(panel_->written);
}

TEST_F(MetadataPaneTest, ThreeSelectionsWithin200msLoadOnceAndAHiddenPaneLoadsTheCurrentFilesWhenFocused) {
  MDPane& pane = Place();
  using Clock = std::chrono::steady_clock;
  pane.SetFiles(std::vector<UINT>{2}, 2);
  pane.SetFiles(std::vector<UINT>{3}, 3);
  // Taken before the third call, not after it: the delay starts inside SetFiles, so the measured
  // time cannot come out shorter than the delay on account of the clock being read late.
  const Clock::time_point last = Clock::now();
  pane.SetFiles(std::vector<UINT>{4, 5}, 4);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") > 0; }));
  EXPECT_GE(Clock::now() - last, std::chrono::milliseconds(MDPane::kLoadDelay));
  // Each selection restarts the same timer. If the earlier ones had left a load behind, the count
  // below would still be 1 at this moment but grow later.
  EXPECT_FALSE(TimerOf(pane, MDPane::kTimerLoad)) << "no second load is owed";
  EXPECT_EQ(panel_->Count("files"), 1u);
  EXPECT_EQ(panel_->files, (std::vector<UINT>{4, 5}));
  EXPECT_EQ(panel_->focus, 4u);

  Hide();
  // While hidden the pane only marks that something changed. The ids {6} are not kept, as the
  // steps below show.
  pane.SetFiles(std::vector<UINT>{6}, 6);
  EXPECT_TRUE(pane.IsUpdatePending());
  EXPECT_EQ(pane.GetSelectedFileIds(), (std::vector<UINT>{4, 5})) << "a hidden pane keeps its old files";
  EXPECT_FALSE(TimerOf(pane, MDPane::kTimerLoad));
  // Differs both from the old files and from the {6} passed while hidden, so the load can only
  // match if the pane reads the container anew on getting the focus.
  container_.selected = {7, 8};
  container_.focused = 8;
  Show(pane_);
  pane.SetFocus();
  // Two in all: one load from the first half and one for the focus.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") == 2; }));
  EXPECT_EQ(panel_->files, (std::vector<UINT>{7, 8}));
  EXPECT_EQ(panel_->focus, 8u);
  EXPECT_FALSE(pane.IsUpdatePending());
}

TEST_F(MetadataPaneTest, TheFontStepsBeepAtTheirEndsAndAnnounceEvent7EitherWay) {
  // The announcement is listened for at the main frame, so this test needs a real one, known to
  // the application as its main window and marked as created.
  CMainFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  app_.m_pMainWnd = &frame;
  COrvidaApp::s_bMainFrameCreated = true;
  std::vector<int> heard;
  // The listener writes to a local vector, so it is removed before the test body ends.
  frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate,
                                      [&](const SAppEvent& e) { heard.push_back(e.m_nType); });
  MDPane& pane = Place();
  CRKPaintManager& paint = CRKPaintManager::Instance();
  // The paint manager is shared by the whole process; its size is put back at the end so that
  // later tests do not inherit 6 points.
  const int before = paint.GetFontPointSize(CRKPaintManager::FontUser);
  struct Case {
    int start;
    bool increase;
    int expected;
    unsigned beeps;
  };
  // At the limit the size stays and one beep sounds: 24 up gives 24. One step short of it the size
  // moves without a beep: 23 up gives 24, 7 down gives 6.
  const Case cases[] = {{24, true, 24, 1}, {23, true, 24, 0}, {6, false, 6, 1}, {7, false, 6, 0}};
  for (const Case& c : cases) {
    paint.SetFontPointSize(CRKPaintManager::FontUser, c.start);
    paint.SetFontPointSize(CRKPaintManager::FontUserBold, c.start);
    heard.clear();
    // The beep counter only runs on, so each case looks at the difference.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    c.increase ? pane.OnFontIncrease() : pane.OnFontDecrease();
    const std::string name = std::to_string(c.start) + (c.increase ? " up" : " down");
    EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUser), c.expected) << name;
    EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUserBold), c.expected) << name;
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps) << name;
    // Exactly one announcement, also where the size did not change.
    EXPECT_EQ(heard, std::vector<int>{MDPane::kEventFontsChanged}) << name;
  }
  paint.SetFontPointSize(CRKPaintManager::FontUser, before);
  paint.SetFontPointSize(CRKPaintManager::FontUserBold, before);
  frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eIDPlate, nullptr);
  // The pane goes while the frame still stands, and the application forgets the frame before it is
  // destroyed, as it is a local object.
  pane.DestroyWindow();
  app_.m_pMainWnd = nullptr;
  COrvidaApp::s_bMainFrameCreated = false;
  frame.DestroyWindow();
}

TEST_F(MetadataPaneTest, TypingSearchesFromTheFirstMatchAndAFailedNextBeepsAndStartsOver) {
  MDPane& pane = Place();
  pane.ShowSearchBar(true);
  ASSERT_TRUE(pane.IsSearchBarVisible());
  // Drops the calls made while attaching and showing the bar, so the whole list can be compared
  // below.
  panel_->calls.clear();
  using Clock = std::chrono::steady_clock;
  Typed(pane, u"s");
  Typed(pane, u"su");
  const Clock::time_point last = Clock::now();
  // Each key restarts the delay. With "s", "su" and "sun" typed in a row the panel hears a single
  // "first", and only after the delay counted from "sun".
  Typed(pane, u"sun");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("first") > 0; }));
  EXPECT_GE(Clock::now() - last, std::chrono::milliseconds(MDPane::kFindDelay));
  EXPECT_EQ(panel_->calls, MetadataPaneCalls{"first"}) << "one search after the last key";

  // Sent, not posted, so the command has run when the call returns and the last entry can be read
  // at once.
  pane.SendMessage(WM_COMMAND, MDPane::eCmdSearchNext, 0);
  EXPECT_EQ(panel_->calls.back(), "next");
  panel_->nextFinds = false;
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  // This Next still asks for the following match, fails and beeps; the pane then remembers to
  // restart, which the next command shows by calling FindFirst.
  pane.SendMessage(WM_COMMAND, MDPane::eCmdSearchNext, 0);
  EXPECT_EQ(panel_->calls.back(), "next");
  EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, 1u);
  pane.SendMessage(WM_COMMAND, MDPane::eCmdSearchNext, 0);
  EXPECT_EQ(panel_->calls.back(), "first") << "the search starts over";

  // Set before the layout is applied, because the pane asks the panel whether it can search once
  // the new layout is in.
  panel_->findable = false;
  EXPECT_TRUE(pane.ApplyLayout(u"Plain"));
  EXPECT_FALSE(pane.IsSearchBarVisible());
  EXPECT_EQ(panel_->calls.back(), "clearfind");
  EXPECT_TRUE(pane.IsSearchRestart());
  EXPECT_FALSE(pane.IsCommandEnabled(MDPane::eCmdSearchNext));
}

TEST_F(MetadataPaneTest, ATemplateSavedUnderAnExistingNameWithYesKeepsBoth) {
  if (!testsupport::InFreshProcess()) return;
  // The duplicate question: Cancel, then No (another name), then Yes.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,7,6");
  AddRatingTemplate(u"Shoot", 3);
  MDPane& pane = Place();
  // Each name dialog in turn gets the name typed and OK (Cancel where OK is
  // off); what it opened with, whether it offered the stored names and
  // whether OK could be pressed are noted.
  std::vector<CString> opened;
  std::vector<bool> okEnabled, dropDown;
  // Sends Save As and answers the given number of dialogs. The command returns only when the last
  // dialog has closed, so the script must be running before it is sent.
  auto name = [&](const char16_t* typed, size_t dialogs) {
    testsupport::ModalScript script;
    HWND last = nullptr;
    script.step = [&] {
      CDlgRKTextinput* dialog = pane.NameDialogForTesting();
      // The step is called again and again: it waits until a dialog is up, and passes over the one
      // just answered, whose window may still be there, by comparing handles.
      if (!dialog || !textinputtest::IsUp(*dialog) || dialog->GetSafeHwnd() == last) return false;
      last = dialog->GetSafeHwnd();
      textinputtest::Seen seen;
      dropDown.push_back(textinputtest::IsDropDown(*dialog));
      textinputtest::Answer(*dialog, typed, &seen);
      opened.push_back(seen.opened.c_str());
      okEnabled.push_back(seen.okEnabled);
      // Ends the script once enough dialogs were answered. The count is that of opened, so opened
      // must be emptied before each run; left at 1, a run for one dialog would reach 2 and never
      // match.
      return opened.size() == dialogs;
    };
    script.Start();
    pane.SendMessage(WM_COMMAND, MDPane::eCmdTemplateSaveAs, 0);
    script.DestroyWindow();
  };
  name(u"", 1);
  EXPECT_EQ(okEnabled, std::vector<bool>{false}) << "no OK for an empty name";
  EXPECT_EQ(dropDown, std::vector<bool>{true}) << "the stored names are offered";
  EXPECT_EQ(StoredTemplateNames(), std::vector<CString>{u"Shoot"}) << "nothing stored";
  opened.clear();
  okEnabled.clear();
  name(u"Shoot", 1);
  EXPECT_EQ(StoredTemplateNames(), std::vector<CString>{u"Shoot"}) << "Cancel stores nothing";
  opened.clear();
  name(u"Shoot", 2);
  EXPECT_EQ(opened, (std::vector<CString>{u"", u"Shoot"})) << "No asks again with the name entered";
  // Not cleared after the Cancel run, so it holds three entries: one from that run and two from
  // this one.
  EXPECT_EQ(okEnabled, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(StoredTemplateNames(), (std::vector<CString>{u"Shoot", u"Shoot"})) << "Yes keeps both";
  // Called directly, without a dialog, as the dialog does not let an empty name through.
  EXPECT_EQ(pane.SaveTemplateAs(u""), MDPane::eSaveAsAskAgain) << "an empty name";
}

TEST_F(MetadataPaneTest, ThePopupListsAtMost30TemplatesAndTheSecondAppliesToTheChosenFiles) {
  ASSERT_TRUE(app_.StartTaskManagerForTesting());
  sfvtest::PutTags(*engine_, {sfvtest::Tags()[sfvtest::kRating - 1]});
  // Two more than the popup takes. The names are padded, T00 to T31, so that their order by name
  // is also the order of creation, and only T01 gives the rating 4.
  for (int i = 0; i < 32; ++i) {
    char16_t name[] = u"T00";
    name[1] = static_cast<char16_t>(u'0' + i / 10);
    name[2] = static_cast<char16_t>(u'0' + i % 10);
    AddRatingTemplate(name, i == 1 ? 4 : 1);
  }
  MDPane& pane = Place();
  std::unique_ptr<CXTPControlPopup> button(CXTPControlPopup::CreateControlPopup(xtpControlSplitButtonPopup));
  button->SetID(MDPane::eCmdTemplates);
  CXTPPopupBar* popup = button->GetCommandBar();
  popup->GetControls()->Add(xtpControlButton, MDPane::eCmdTemplateSaveAs);
  // A template button left from an earlier opening. If it were kept, the popup would hold 32
  // controls and not 31.
  popup->GetControls()->Add(xtpControlButton, MDPane::eCmdTemplateApply1 + 5);
  pane.SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  CXTPControls* controls = popup->GetControls();
  ASSERT_EQ(controls->GetCount(), 1 + MDPane::kMaxTemplates) << "the template buttons made anew";
  EXPECT_EQ(controls->GetAt(0)->GetID(), static_cast<int>(MDPane::eCmdTemplateSaveAs));
  EXPECT_EQ(controls->GetAt(1)->GetID(), static_cast<int>(MDPane::eCmdTemplateApply1));
  EXPECT_TRUE(controls->GetAt(1)->GetBeginGroup());
  EXPECT_EQ(controls->GetAt(2)->GetCaption(), CString(u"T01"));
  // Save As is at index 0, so template n sits at n + 1: T01 at 2 and the last one listed, T29, at
  // 30.
  EXPECT_EQ(controls->GetAt(MDPane::kMaxTemplates)->GetCaption(), CString(u"T29"));

  pane.SetFiles(std::vector<UINT>{2, 3, 4}, 2);
  // The files are not pumped into the panel first: the command works on the pane's own selection,
  // which SetFiles sets at once. The id of the first template plus 1 names T01.
  pane.SendMessage(WM_COMMAND, MDPane::eCmdTemplateApply1 + 1, 0);
  for (UINT file : {2u, 3u, 4u}) {
    double rating = 0;
    // Without this the rating could come from the value cache and say nothing about the store.
    engine_->Metabase().ValueCacheRemove(file);
    EXPECT_TRUE(engine_->Metabase().GetRating(file, rating)) << "file " << file;
    EXPECT_EQ(rating, 4.0) << "file " << file;
  }
  double untouched = 0;
  engine_->Metabase().GetRating(5, untouched);
  EXPECT_EQ(untouched, 0.0);
  EXPECT_TRUE(pane.OnTemplateApply(-1)) << "an index below 0 is the first";
  // Beyond the 32 stored templates, so nothing is applied.
  EXPECT_FALSE(pane.OnTemplateApply(40));
}

TEST_F(MetadataPaneTest, TheOverlayShowsWhileTheQueueHoldsWorkForTheFocusedFileAndGoesWhenItIsDone) {
  MDPane& pane = Place();
  pane.SetFiles(std::vector<UINT>{2, 3}, 2);
  // Waits for the load and for any overlay it brought to go, so that an overlay seen later comes
  // from the queue entry.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") > 0 && !pane.IsOverlayShown(); }));
  CRKEngineUpdateQueue::SEntry entry(2, CRKEngineUpdateQueue::eMeta);
  ASSERT_EQ(engine_->UpdateQueue().AddEntry(entry), 10001u);
  VXEvent added(SEventID{500, 2}, 1u, 0u, nullptr, nullptr, nullptr, 0, 0);
  pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &added));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return pane.IsOverlayShown(); }));
  EXPECT_TRUE(pane.GetOverlay()->IsShown());

  // As with the adding, the queue is changed first and the pane told afterwards, so the event and
  // the queue's contents agree when the pane handles it.
  ASSERT_EQ(engine_->UpdateQueue().RemoveEntry(2, CRKEngineUpdateQueue::eMeta), 10001u);
  VXEvent done(SEventID{500, 2}, 0u, 0u, nullptr, nullptr, nullptr, 0, 0);
  pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &done));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !pane.IsOverlayShown(); }));
  EXPECT_FALSE(pane.GetOverlay()->IsShown());
}

TEST_F(MetadataPaneTest, TheCommandsFollowTheFilesTheEditAndTheDatabase) {
  MDPane& pane = Place();
  // The container has a selection, but attaching alone gives the pane none.
  EXPECT_FALSE(pane.IsCommandEnabled(MDPane::eCmdExportText)) << "no focused file";
  EXPECT_FALSE(pane.IsCommandEnabled(MDPane::eCmdGeocode)) << "no files";
  EXPECT_FALSE(pane.IsCommandEnabled(MDPane::eCmdSave));
  pane.SetFiles(std::vector<UINT>{2}, 2);
  // Holds at once, before the load delay has passed: the commands follow the pane's own files, not
  // the panel's.
  EXPECT_TRUE(pane.IsCommandEnabled(MDPane::eCmdExportText));
  EXPECT_TRUE(pane.IsCommandEnabled(MDPane::eCmdGeocode));
  panel_->modified = true;
  EXPECT_TRUE(pane.IsCommandEnabled(MDPane::eCmdSave));
  EXPECT_TRUE(pane.IsCommandEnabled(MDPane::eCmdCancel));
  pane.SendMessage(WM_COMMAND, MDPane::eCmdCancel, 0);
  EXPECT_EQ(panel_->calls.back(), "end discard");
  // Cancel reloads the values of the same files; it does not start a load of new ones.
  EXPECT_FALSE(TimerOf(*panel_, CRKControlContainerWnd::kTimerLoad));
  EXPECT_TRUE(TimerOf(*panel_, CRKControlContainerWnd::kTimerReload)) << "the stored values come back";
  EXPECT_FALSE(pane.IsCommandEnabled(MDPane::eCmdSave));

  panel_->modified = true;
  // Asks for a save from within the write. Without a guard in OnSave this would call WriteBack
  // again, which runs the hook again, without end.
  panel_->duringWrite = [&] {
    panel_->modified = true;
    pane.OnSave();
  };
  pane.SendMessage(WM_COMMAND, MDPane::eCmdSave, 0);
  EXPECT_EQ(panel_->Count("write"), 1u) << "a save while one runs returns at once";
  panel_->duringWrite = nullptr;
  panel_->modified = true;
  // Shows that the guard is released when a save finishes.
  pane.OnSave();
  EXPECT_EQ(panel_->Count("write"), 2u) << "the next save runs";
}

TEST_F(MetadataPaneTest, StartingAnEditLoadsTheContainersFilesAndFocusesTheFirstEditableControl) {
  struct MetadataPaneFocusPanel : MetadataPaneRecordingPanel {
    void ActivateFirstControl() override { calls.push_back("activate first"); }
  };
  // Replaces the fixture's maker before the pane is made. The returned one can be dropped, since
  // previous_ already holds what TearDown restores.
  MDPane::SetPanelMakerForTesting([this] {
    auto panel = std::make_unique<MetadataPaneFocusPanel>();
    panel_ = panel.get();
    return std::unique_ptr<CRKControlContainerWnd>(std::move(panel));
  });
  MDPane& pane = Place();
  panel_->calls.clear();
  EXPECT_TRUE(pane.StartEditing());
  // The pane never got files, so it takes the container's at once; the panel receives them only
  // with the load, which is pumped for at the end.
  EXPECT_EQ(pane.GetSelectedFileIds(), (std::vector<UINT>{2, 3}));
  EXPECT_EQ(pane.GetFocusedFileId(), 2u);
  // The control is activated last: a layout chosen after it would come too late for the control
  // that has the focus.
  EXPECT_EQ(panel_->calls, (MetadataPaneCalls{"end keep", "layout named", "activate first"}))
      << "a panel without panels takes the stored layout first";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->Count("files") == 1; }));
}
