// The database client's tabs on the offscreen platform, over a catalogue of
// 300 generated files in four folders of which two are exact duplicates:
// the four fixed tabs with their ids and captions; a Result tab's life as
// one table (three opened, numbered and captioned, the middle one closed
// back to its source, all but one closed, the last closed, numbering
// starting again at 1 and 5001); a Result tab whose source went first
// closing to the last tab; the switch commands wrapping, the close
// commands beeping on a fixed tab and a Result tab's close button; the
// selected tab coming back through the client layout; the go-to operations
// and commands reaching the fixed clients; the duplicate search with and
// without a selection; the visual search run again with the choices stored
// last; the Media & Folders tab drawn red in a read-only database while
// another is selected; the thumbnail-tips toggle, relation management only
// in a writable database, application events reaching every client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "imaging/VXPIP.h"
#include "src/app/dialogs/DlgSearchVisualQuery.h"
#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/CommonCtrls.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPTaskDialog.h"
#include "ui/XTPToolTip.h"
#include "gdi/CommCtrl.h"
#include "win32/TextConv.h"

namespace {

using A = CViewWndDatabaseClient;
using dbviewtest::Str;

// The tests name files by id, the highest being 250, so the catalogue has to hold at least that
// many files or the second copy below would not exist.
constexpr UINT kClientFiles = 300, kClientFolders = 4;
// Files 10 and 250 are copies of each other: one checksum, one size.
constexpr UINT kCopyA = 10, kCopyB = 250;

// Builds one message entry whose caption is what MessageRecorder later reads from the dialog. Both
// arguments go into the markup unescaped, so they must not hold characters such as < or &.
std::string ClientTestMessage(const char* id, const char* text) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + text + "</cap></m></msg>";
}

dbviewtest::MoreResources ClientTestResources() {
  dbviewtest::MoreResources more;
  more.strings = Str("VXR_VIEW_DBVIEW_TABNAME_MEDIAFOLDERS", "Media") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_MEDIAFOLDERS_TIP", "The media and their folders") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_CATEGORIES", "Categories") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_TIMELINE", "Timeline") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_COLLECTIONS", "Collections") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_RESULT", "Result") +
                 Str("VXR_VIEW_DBVIEW_TABNAME_RESULT_TIP", "Found");
  // Three different texts let the duplicate search test tell from the wording alone which message
  // came up.
  more.messages = ClientTestMessage("VXR_MSG_QUERY_NOSELECTION", "Select files") +
                  ClientTestMessage("VXR_MSG_QUERY_DUPE", "Copies among them") +
                  ClientTestMessage("VXR_MSG_QUERY_EMPTY_RESULT", "Nothing found");
  // The tabs' seven pictures, each in its own colour.
  more.ids = "<rid resid=\"IDB_DBVIEW_TABS\">21</rid>";
  // The item width must agree with the 16 pixels passed to ResourceStripPng below: the strip is
  // cut into cells of this width, and the picture test counts seven of them plus an empty one.
  more.bitmaps = "<bitmap resid=\"IDB_DBVIEW_TABS\" itemwidth=\"16\"><bm xml:lang=\"x-default\">tabs.png</bm></bitmap>";
  more.pictures.emplace_back("tabs.png", testsupport::ResourceStripPng(7, 16));
  return more;
}

// Runs for each generated file and leaves all but two as they are. Giving files 10 and 250 the
// same CRC and size is what makes the duplicate search match them; file 5 keeps its own values and
// serves as the file without a copy.
void ClientTestCopies(CRKCatFile5& file) {
  if (file.Oid() != kCopyA && file.Oid() != kCopyB) return;
  file.Properties().CRC = 777777;
  file.Properties().Size = 5000;
}

// A fixed tab's client that has a selection and a focused file of its own
// and records what the database client asks of it.
class RecordingClient : public CViewWndClientBase {
 public:
  using CViewWndClientBase::CViewWndClientBase;
  // Returns true even when the selection is empty. That tells the area the client can report a
  // selection and that nothing is selected, which leads to the "Select files" message instead of a
  // disabled command.
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override {
    fileIds = selection;
    return true;
  }
  UINT GetFocusedFileId() override { return focused; }
  // Logs the id only when exactly one file is passed; none or several both give "files 0".
  // Selecting file 7 with focus 7 logs "files 7 focus 7".
  void SelectFiles(const std::vector<UINT>& fileIds, UINT focus) override {
    calls.push_back("files " + std::to_string(fileIds.size() == 1 ? fileIds[0] : 0) + " focus " +
                    std::to_string(focus));
  }
  void ReloadFileWnd(bool deferred) override { calls.push_back(deferred ? "reload later" : "reload"); }
  // The flag is the reverse of the one in GotoCategory and GotoCollection's SelectCollection: here
  // false means reload. The log evens this out, so " reload" at the end means the same in each
  // entry.
  void SelectFolder(UINT folder, bool noReload) override {
    calls.push_back("folder " + std::to_string(folder) + (noReload ? "" : " reload"));
  }
  void GotoCategory(UINT category, bool reload) override {
    calls.push_back("category " + std::to_string(category) + (reload ? " reload" : ""));
  }
  void SelectCollection(UINT collection, bool reload) override {
    calls.push_back("collection " + std::to_string(collection) + (reload ? " reload" : ""));
  }
  // Logs the request and answers with the value the test has set. False plays a file the timeline
  // does not hold, upon which the area beeps and leaves the source client's selection alone.
  bool GotoFile(UINT file) override {
    calls.push_back("timeline " + std::to_string(file));
    return inTimeline;
  }
  // The base class handles the event first, so the client behaves as a real one would; the type is
  // then kept in order of arrival, and a second delivery would show as a second entry.
  void OnAppEvent(SAppEvent& event) override {
    CViewWndClientBase::OnAppEvent(event);
    events.push_back(event.m_nType);
  }

  // The test sets selection, focused and inTimeline; the client fills calls and events. Nothing
  // here clears the two logs, so a test that wants an empty one makes a new area and with it new
  // clients.
  std::vector<UINT> selection;
  UINT focused = 0;
  bool inTimeline = false;
  std::vector<std::string> calls;
  std::vector<int> events;
};

// Needs a valid window handle: the result of FromHandle is used unchecked. MessageRecorder tests
// its handle before calling.
std::string ClientTestWindowText(HWND hwnd) {
  CString text;
  CWnd::FromHandle(hwnd)->GetWindowText(text);
  return plat::ToUtf8(text.GetString());
}

// Answers the next task dialog while it lives and keeps its main text.
struct MessageRecorder {
  // The step captures this, so a recorder has to stay at its address while the script runs. It
  // must also exist before the command is sent, because a modal dialog keeps that call from
  // returning until it is answered.
  MessageRecorder() {
    script.step = [this] {
      HWND dialog = ::GetActiveWindow();
      HWND text = dialog ? ::GetDlgItem(dialog, kTaskDialogMainInstructionId) : nullptr;
      // A window without the task dialog's main text control, or no active window at all, is left
      // alone and reported as not handled.
      if (!text) return false;
      // The text is read before OK is pressed, since the press ends the dialog and its controls go
      // with it.
      shown.push_back(ClientTestWindowText(text));
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    };
    script.Start();
  }
  testsupport::ModalScript script;
  std::vector<std::string> shown;
};

// Holds one program, one catalogue and at most one area. Each test starts with InFreshProcess and
// returns at once where that is false; Ready then guards against a start that failed. The order of
// the members matters too: they are destroyed from last to first, so the area goes before the hook
// and the list it was built with, and the engine before the log and file system it was opened
// with.
class DatabaseClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside the fresh process nothing is built, so the pointers stay null there and TearDown has
    // to cope with that.
    if (!testsupport::IsFreshProcess()) return;
    // The program comes first because the engine is lent to its application object, and the views
    // find the catalogue through that.
    program_ = std::make_unique<dbviewtest::Program>(folder_, CSize(1000, 700), ClientTestResources());
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"tabs", kClientFiles, kClientFolders,
                                            ClientTestCopies);
    if (engine_) program_->App().LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    // The order is the reverse of SetUp: the area, whose clients may still read the catalogue,
    // goes first, then the application lets go of its pointer, and only then is the engine closed.
    area_.reset();
    if (program_) program_->App().LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
  }
  bool Ready() const { return program_ && program_->Started() && engine_; }

  // A new area filling the main window, with recording clients in the
  // fixed tabs.
  A& NewArea() {
    // The old area owns the clients that clients_ points to, so both are dropped together before a
    // new area fills the list again. References obtained earlier from NewArea or Fixed are invalid
    // after this call.
    area_.reset();
    clients_.clear();
    area_ = std::make_unique<A>();
    CRect client;
    program_->HostWindow().GetClientRect(&client);
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void; a
    // failed Create is reported and the test goes on.
    EXPECT_TRUE(area_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program_->HostWindow(), 1, nullptr));
    return *area_;
  }
  // The index is the order in which the hook made the clients, which is also the order of the
  // tabs: 0 Media, 1 Categories, 2 Timeline, 3 Collections. An index beyond the list throws.
  RecordingClient& Fixed(int index) { return *clients_.at(static_cast<size_t>(index)); }
  int Selected() const { return area_->GetTabControl()->GetCurSel(); }
  // A missing tab gives "(none)", so a comparison fails with a readable text instead of using a
  // null item.
  std::string Caption(int index) const {
    const CXTPTabManagerItem* item = area_->GetTabControl()->GetItem(index);
    return item ? plat::ToUtf8(item->GetCaption().GetString()) : std::string("(none)");
  }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const auto& result : area_->GetResults()) numbers.push_back(result->GetNumber());
    return numbers;
  }
  // The name ends up in the tab's caption: "Sunsets" as number 1 gives "Result 'Sunsets' [1]",
  // while an empty name gives just "Result [1]".
  CRKQuery Query(const char16_t* name) {
    CRKQuery query(engine_->QueryManager());
    query.Name() = name;
    return query;
  }
  // Sent and not posted, so the handler, including any dialog it opens, has finished when this
  // returns and the tests can check its effects on the next line.
  void Command(UINT id) { area_->SendMessage(WM_COMMAND, id, 0); }

  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<RecordingClient*> clients_;
  // Replaces the area's own fixed clients with recording ones. The area owns each client; clients_
  // keeps a plain pointer for Fixed. The index argument is ignored, so Fixed relies on the clients
  // being asked for in tab order.
  A::FixedClientsForTesting fixed_{[this](A* owner, int) -> std::unique_ptr<CViewWndClientBase> {
    auto client = std::make_unique<RecordingClient>(owner);
    clients_.push_back(client.get());
    return client;
  }};
  std::unique_ptr<A> area_;
};

TEST_F(DatabaseClientTest, TheFourFixedTabsComeFirstWithTheirIdsAndCaptions) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  ASSERT_EQ(area.GetClientCount(), 4);
  // The ids do not follow the positions: Timeline is the third tab with id 203 and Collections the
  // fourth with 202. Code that computes an id as 200 plus the index would mix up these two.
  const std::vector<std::pair<int, std::string>> tabs = {
      {200, "Media"}, {201, "Categories"}, {203, "Timeline"}, {202, "Collections"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(area.GetClient(i)->GetDlgCtrlID(), tabs[static_cast<size_t>(i)].first) << i;
    EXPECT_EQ(Caption(i), tabs[static_cast<size_t>(i)].second) << i;
    EXPECT_EQ(area.ResultOfTab(i), nullptr) << i;
  }
  EXPECT_EQ(Selected(), 0);
  // Only the selected tab's client is loaded at the start; the others wait until they are selected
  // or prepared.
  EXPECT_TRUE(Fixed(0).IsClientLoaded());
  EXPECT_FALSE(Fixed(1).IsClientLoaded());
  // Preparing a client loads it and leaves the selection where it was.
  area.PrepareClient(&Fixed(3));
  EXPECT_TRUE(Fixed(3).IsClientLoaded());
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(area.GetNextResultId(), A::kFirstResultId);
}

TEST_F(DatabaseClientTest, AResultTabsLifeFromOpeningToTheLastClosing) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  std::vector<CViewWndClientResults*> opened;
  // Selects the source tab first, because the active client passed on the next line becomes the
  // tab's source, the place to which closing it returns. Pointers in opened are not removed when a
  // tab closes, so only those of tabs still open may be used.
  const auto openFrom = [&](int tab, const char16_t* name) {
    area.SelectTab(tab);
    opened.push_back(area.OpenResultTab(area.GetActiveClient(), Query(name), A::kKindDupes, true));
    ASSERT_NE(opened.back(), nullptr);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string shown;  // the caption of the selected tab
    std::vector<int> numbers;
    int nextId;
  };
  // The steps build on each other in one area and cannot be reordered. Three tabs take ids 5001 to
  // 5003, so the next is 5004, and it stays 5004 while any Result tab remains: the freed number 2
  // is not given out again. Only closing the last one resets it to 5001. Closing the first moves
  // the selection from Timeline to Categories although that tab was not the selected one.
  const Step steps[] = {
      {"a named query opened from Categories", [&] { openFrom(1, u"Sunsets"); }, "Result 'Sunsets' [1]", {1}, 5002},
      {"an unnamed one from Timeline", [&] { openFrom(2, u""); }, "Result [2]", {1, 2}, 5003},
      {"a third from Collections", [&] { openFrom(3, u""); }, "Result [3]", {1, 2, 3}, 5004},
      {"the middle one closed goes back to Timeline", [&] { EXPECT_TRUE(area.CloseResultTabByNumber(2)); },
       "Timeline", {1, 3}, 5004},
      {"an unknown number closes nothing", [&] { EXPECT_FALSE(area.CloseResultTabByNumber(2)); }, "Timeline",
       {1, 3}, 5004},
      {"all but the third: the first's source, Categories, comes back",
       [&] { area.CloseResultTabs(nullptr, opened[2]); }, "Categories", {3}, 5004},
      {"the last closed goes back to Collections", [&] { area.CloseResultTab(area.GetTabControl()->GetItem(4)); },
       "Collections", {}, 5001},
      {"the next is number 1 again", [&] { openFrom(0, u""); }, "Result [1]", {1}, 5002},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(Caption(Selected()), step.shown);
    EXPECT_EQ(Numbers(), step.numbers);
    EXPECT_EQ(area.GetNextResultId(), step.nextId);
    // Four fixed tabs plus one for each open number; with 1 and 3 open that is six.
    EXPECT_EQ(area.GetClientCount(), 4 + static_cast<int>(step.numbers.size()));
    EXPECT_TRUE(area.GetActiveClient() && area.GetActiveClient()->IsActiveClient());
  }
  ASSERT_EQ(area.GetResults().size(), 1u);
  const CViewWndClientResults& last = *area.GetResults()[0];
  // The reset numbering shows in the tab itself: it has the first id again, and its source is 200,
  // the Media tab it was opened from.
  EXPECT_EQ(last.GetDlgCtrlID(), 5001);
  EXPECT_EQ(last.GetSourceId(), 200);
  EXPECT_EQ(last.GetKind(), A::kKindDupes);
}

TEST_F(DatabaseClientTest, AResultTabWhoseSourceClosedFirstClosesToTheLastTab) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  CViewWndClientResults* first = area.OpenResultTab(area.GetClient(0), Query(u""), A::kKindDupes, true);
  ASSERT_NE(first, nullptr);
  // The second is opened from the first, which then goes.
  CViewWndClientResults* second = area.OpenResultTab(first, Query(u""), A::kKindDupes, false);
  ASSERT_NE(second, nullptr);
  // A Result tab can itself be a source, and it is remembered by id. Here that id, 5001, soon
  // belongs to no tab.
  EXPECT_EQ(second->GetSourceId(), 5001);
  area.CloseResultTabs(first, nullptr);
  EXPECT_EQ(Selected(), 0) << "the first went back to its own source";
  // With the first gone, the second has moved from index 5 to index 4. Its source 5001 can no
  // longer be found when it closes, so the selection falls to the last tab left, index 3.
  area.SelectTab(4);
  area.CloseResultTabs(second, nullptr);
  EXPECT_EQ(Selected(), 3);
  EXPECT_TRUE(Fixed(3).IsActiveClient());
  EXPECT_EQ(area.GetNextResultId(), A::kFirstResultId);
}

TEST_F(DatabaseClientTest, SwitchingWrapsAndTheCloseCommandsBeepOnAFixedTab) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdResultClose).enabled, 0) << "no Result tab yet";
  ASSERT_NE(area.OpenResultTab(area.GetClient(0), Query(u""), A::kKindDupes, true), nullptr);
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdResultClose).enabled, 1);
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdResultCloseAllButThis).enabled, 0) << "it needs two";
  struct Case {
    UINT command;
    int from, to;
  };
  // One Result tab is open, so the indexes run from 0 to 4: next from 4 wraps to 0 and previous
  // from 0 wraps to 4. The commands naming a tab go to it directly, wherever they start.
  const Case cases[] = {
      {A::kCmdSwitchNext, 4, 0}, {A::kCmdSwitchPrev, 0, 4},        {A::kCmdSwitchNext, 1, 2},
      {A::kCmdSwitchPrev, 3, 2}, {A::kCmdSwitchFolders, 3, 0},     {A::kCmdSwitchCategories, 0, 1},
      {A::kCmdSwitchTimeline, 0, 2}, {A::kCmdSwitchCollections, 0, 3},
  };
  for (const Case& c : cases) {
    area.SelectTab(c.from);
    Command(c.command);
    EXPECT_EQ(Selected(), c.to) << c.command << " from " << c.from;
  }
  // The close commands on a fixed tab (selected or right-clicked) beep and close nothing.
  area.SelectTab(1);
  RECT tab{};
  // The message answers zero while the tab has no rectangle to give; the click below needs a real
  // one to aim at its centre.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return ::SendMessageW(area.GetTabControl()->m_hWnd, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab)) != 0;
  }));
  area.GetTabControl()->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON,
                                    MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  for (UINT command : {A::kCmdResultClose, A::kCmdResultCloseThis, A::kCmdResultCloseAllButThis}) {
    // The counter runs on through the whole process, so each command is measured against the value
    // just before it.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    Command(command);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1) << command;
    EXPECT_EQ(area.GetResults().size(), 1u) << command;
  }
  // A right click on the Result tab makes it the one the commands mean.
  ASSERT_NE(::SendMessageW(area.GetTabControl()->m_hWnd, TCM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&tab)), 0);
  area.GetTabControl()->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON,
                                    MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  // The Result tab was opened from client 0, so closing it selects tab 0 and not tab 1, which was
  // selected earlier.
  Command(A::kCmdResultCloseThis);
  EXPECT_TRUE(area.GetResults().empty());
  EXPECT_EQ(Selected(), 0) << "back to the source";
  // A tab's close button closes a Result tab and leaves a fixed one.
  ASSERT_NE(area.OpenResultTab(area.GetClient(2), Query(u""), A::kKindDupes, true), nullptr);
  EXPECT_TRUE(area.GetTabControl()->GetItem(4)->IsClosable());
  EXPECT_FALSE(area.GetTabControl()->GetItem(0)->IsClosable());
  // The message carries the tab's index. For the fixed tab 0 the count stays at 5; for index 4,
  // the Result tab, it drops to 4 and its source, Timeline, is selected.
  area.GetTabControl()->SendMessage(TCM_TOOLKIT_CLOSEITEM, 0, 0);
  EXPECT_EQ(area.GetClientCount(), 5);
  area.GetTabControl()->SendMessage(TCM_TOOLKIT_CLOSEITEM, 4, 0);
  EXPECT_EQ(area.GetClientCount(), 4);
  EXPECT_EQ(Selected(), 2);
}

TEST_F(DatabaseClientTest, TheSelectedTabComesBackThroughTheClientLayout) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  NewArea().SelectTab(2);
  // This event makes the area write its layout to the settings store; the second area below can
  // only learn the selection from there.
  SAppEvent store(eAppEventStoreWorkspace, 0, 0);
  area_->OnAppEvent(store);
  CRKMemFile file(false, 64, 64);
  ASSERT_TRUE(VXSettingsStore::Instance()->GetFileU(A::ClientLayoutKey(), &file));
  // Back to the start before reading, as the position would otherwise be wherever filling the file
  // left it.
  file.Rewind();
  WORD version = 0;
  int index = -1;
  // The read order and the types are the stored format: a WORD for the version, then an int for
  // the tab index. Changing either side alone would make the index unreadable.
  file >> version >> index;
  EXPECT_EQ(version, 0x0140);
  EXPECT_EQ(index, 2);
  // The first area is destroyed here and the new one gets new clients, so whatever is loaded below
  // was loaded by restoring the layout.
  A& again = NewArea();
  EXPECT_EQ(again.GetTabControl()->GetCurSel(), 2);
  EXPECT_TRUE(Fixed(2).IsActiveClient());
  EXPECT_TRUE(Fixed(2).IsClientLoaded());
  // The restored area goes straight to tab 2; passing through tab 0 first would have loaded the
  // Media client for nothing.
  EXPECT_FALSE(Fixed(0).IsClientLoaded());
}

TEST_F(DatabaseClientTest, TheGoToOperationsReachTheirTabsClient) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  const UINT file = 7;
  // Asked of the engine and not written as a number, so the last case does not depend on how the
  // fixture spreads its files over the folders.
  const UINT folder = engine_->GetFileFolder(file);
  ASSERT_NE(folder, 0u);
  struct Case {
    const char* what;
    std::function<void(A&)> act;
    int tab;
    std::vector<std::string> calls;  // of the tab's client
  };
  // The lists are compared whole, so order counts: the container is chosen before the file, as the
  // file can only be selected once its folder or collection is shown. A file id of 0 means no
  // file, and then no selection call follows.
  const Case cases[] = {
      {"a folder with a file", [](A& a) { a.GotoFolder(3, 7); }, 0, {"folder 3 reload", "files 7 focus 7"}},
      {"a folder alone", [](A& a) { a.GotoFolder(3, 0); }, 0, {"folder 3"}},
      {"a category", [](A& a) { a.GotoCategory(5, 0); }, 1, {"category 5 reload"}},
      {"a collection with a file", [](A& a) { a.GotoCollection(6, 7); }, 3, {"collection 6", "files 7 focus 7"}},
      {"the focused file's folder", [this](A&) { Command(A::kCmdGotoFolder); }, 0,
       {"folder " + std::to_string(folder) + " reload", "files 7 focus 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new area for each case gives empty call logs, so the expected list is the complete one.
    A& area = NewArea();
    // Tab 2 is the target of none of the cases, so the check of the selected tab proves a move. It
    // also holds focused file 7, which kCmdGotoFolder takes from the active client.
    area.SelectTab(2);
    Fixed(2).focused = file;
    c.act(area);
    EXPECT_EQ(Selected(), c.tab);
    EXPECT_EQ(Fixed(c.tab).calls, c.calls);
  }
}

// The Timeline tab is selected in both cases. What differs is the tab left behind: it is reloaded
// either way, but file 9 is selected in it again only if the timeline has the file; otherwise
// there is one beep.
TEST_F(DatabaseClientTest, GoingToTheTimelineSelectsTheFileOrBeeps) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  for (bool inTimeline : {true, false}) {
    SCOPED_TRACE(inTimeline ? "a file in the timeline" : "a file outside it");
    A& area = NewArea();
    area.SelectTab(1);
    Fixed(1).focused = 9;
    Fixed(2).inTimeline = inTimeline;
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    Command(A::kCmdGotoTimeline);
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Fixed(2).calls, (std::vector<std::string>{"timeline 9"}));
    const std::vector<std::string> source =
        inTimeline ? std::vector<std::string>{"reload", "files 9 focus 9"} : std::vector<std::string>{"reload"};
    EXPECT_EQ(Fixed(1).calls, source);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + (inTimeline ? 0 : 1));
  }
}

TEST_F(DatabaseClientTest, TheDuplicateSearchOpensItsResultOrSaysWhyNot) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  struct Case {
    const char* what;
    std::vector<UINT> selection;
    std::vector<std::string> messages;
    std::string tab;  // the caption of the new tab; empty: none opened
    std::vector<UINT> matches;
  };
  // Selecting file 10 finds 250 and not 10 itself. Selecting both brings up a message first, and
  // the result again holds only 250, so one of the two is left out as the original. The second tab
  // is number 2 because the first is still open.
  const Case cases[] = {
      {"one of the copies", {kCopyA}, {}, "Result [1]", {kCopyB}},
      {"both copies", {kCopyA, kCopyB}, {"Copies among them"}, "Result [2]", {kCopyB}},
      {"a file of its own", {5}, {"Nothing found"}, "", {}},
      {"no selection", {}, {"Select files"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area.SelectTab(0);
    Fixed(0).selection = c.selection;
    const size_t tabs = area.GetResults().size();
    // A new recorder for each case, so messages hold only what this search showed; an empty list
    // proves that no dialog came up.
    MessageRecorder messages;
    Command(A::kCmdSearchDupes);
    EXPECT_EQ(messages.shown, c.messages);
    if (c.tab.empty()) {
      EXPECT_EQ(area.GetResults().size(), tabs);
      EXPECT_EQ(Selected(), 0);
      continue;
    }
    // ASSERT, since back() on an empty list below would be undefined.
    ASSERT_EQ(area.GetResults().size(), tabs + 1);
    EXPECT_EQ(Caption(Selected()), c.tab);
    const CViewWndClientResults& result = *area.GetResults().back();
    EXPECT_EQ(result.GetKind(), A::kKindDupes);
    EXPECT_EQ(result.GetSourceId(), 200);
    CBitVector found;
    result.GetQuery().Result().GetMatches(found);
    std::vector<UINT> ids;
    found.Convert(ids);
    EXPECT_EQ(ids, c.matches);
  }
}

TEST_F(DatabaseClientTest, InAReadOnlyDatabaseTheMediaTabIsRedWhileAnotherIsSelected) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  // The pixels of the first tab in the read-only colour, as the screen shows it.
  const auto redPixels = [&] {
    RECT tab{};
    HWND tabs = area_->GetTabControl()->m_hWnd;
    // With no rectangle the result is -1, which fails both the check for more than 100 and the
    // check for 0.
    if (!::SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab))) return -1;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tabs, folder_.Posix("tabs.png"), &width, &height);
    int count = 0;
    // The tab's rectangle is cut to the grabbed picture, so the index y * width + x stays inside
    // it. The mask drops the top byte and leaves the colour alone.
    for (int y = tab.top; y < tab.bottom && y < height; ++y)
      for (int x = tab.left; x < tab.right && x < width; ++x)
        count += (pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) == 0xC00000;
    return count;
  };
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    // The application lets go of the engine before it is closed, and gets the new one only after
    // it has opened. The catalogue is the one SetUp created under the same name, opened again with
    // the wanted access.
    program_->App().LendEngineForTesting(nullptr);
    engine_->Close(nullptr, 0);
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"tabs", readOnly);
    ASSERT_TRUE(engine_);
    ASSERT_EQ(engine_->IsReadOnly(), readOnly);
    program_->App().LendEngineForTesting(engine_.get());
    A& area = NewArea();
    area.SelectTab(1);
    const int shown = redPixels();
    if (readOnly)
      EXPECT_GT(shown, 100);
    else
      EXPECT_EQ(shown, 0);
    area.SelectTab(0);
    EXPECT_EQ(redPixels(), 0) << "the selected tab shows the standard colours";
  }
}

TEST_F(DatabaseClientTest, TheTabsShowTheirPicturesGreyWhenAskedAndTheirTipsInTheSettingsLook) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  CAppSettings* settings = program_->App().GetAppSettings();
  ASSERT_NE(settings, nullptr);
  // Set before the area is made, so the tips pick up this colour when they are created; the check
  // at the end expects it back.
  settings->VXPGetProperty(CAppSettings::ePrefToolTipBackground)->SetColor(RGB(250, 240, 200));
  A& area = NewArea();
  A::CVWDCTab& tabs = *area.GetTabControl();
  area.OpenResultTab(&Fixed(0), Query(u"found"), 0, false);
  // An empty cell 0, then the strip's seven pictures at its height.
  HIMAGELIST images = tabs.GetImageList();
  ASSERT_NE(images, nullptr);
  // Cell 0 is empty, so the strip's first picture is image 1 and its seventh image 7, eight in
  // all.
  EXPECT_EQ(ImageList_GetImageCount(images), 8);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
  EXPECT_EQ(CSize(cx, cy), CSize(16, 16));
  // Where each tab shows the colour of its picture (image n: the strip's n-th).
  const auto shownAt = [&](int tab, int image) {
    RECT rect{};
    EXPECT_TRUE(::SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&rect)));
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = plat::ui::GrabWidgetForTesting(tabs.m_hWnd, folder_.Posix("tabs.png"), &width, &height);
    // The places are indexes into the whole grabbed picture and not into the tab, so they can be
    // applied to a later grab of the same control, as the grey check does.
    std::vector<size_t> at;
    for (int y = rect.top; y < rect.bottom && y < height; ++y)
      for (int x = rect.left; x < rect.right && x < width; ++x) {
        const size_t i = static_cast<size_t>(y * width + x);
        // Image n has the colour of picture n - 1 because of the empty cell 0. A negative image
        // takes any pixel that is not zero; the grey check passes -1 only to get the pixels.
        if (image < 0 ? pixels[i] : (pixels[i] & 0xFFFFFF) == (testsupport::ResourcePictureColour(image - 1) & 0xFFFFFF))
          at.push_back(i);
      }
    return std::make_pair(at, pixels);
  };
  const std::vector<std::pair<int, int>> tabImages = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, A::kImageResult}};
  for (const auto& [tab, image] : tabImages) {
    EXPECT_GT(shownAt(tab, image).first.size(), 100u) << "tab " << tab;
    // The other half of the proof: the colour of a different picture must be absent, picture 2 for
    // the first tab and picture 1 for the rest.
    EXPECT_TRUE(shownAt(tab, image == 1 ? 2 : 1).first.empty()) << "tab " << tab;
  }
  // Grey icons: the same places of the first tab turn grey.
  const std::vector<size_t> coloured = shownAt(0, 1).first;
  settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons)->SetBool(true);
  SAppEvent changed(eAppEventSettingsChanged, 0, 0);
  area.OnAppEvent(changed);
  // Still eight after the change: the list was made anew or replaced in place, and the image
  // numbers of the tabs stay valid.
  EXPECT_EQ(ImageList_GetImageCount(tabs.GetImageList()), 8);
  const std::vector<uint32_t> grey = shownAt(0, -1).second;
  // Without any places the loop below would pass having checked nothing.
  ASSERT_FALSE(coloured.empty());
  for (size_t i : coloured) {
    const uint32_t p = grey[i];
    // Grey means equal red, green and blue, whatever the brightness.
    ASSERT_TRUE(((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF)) << std::hex << p;
  }
  // The tips: the settings' look, 300 pixels wide, each tab's own text.
  CXTPToolTipContext* tips = tabs.GetToolTipContext();
  EXPECT_EQ(tips->GetTipBkColor(), RGB(250, 240, 200));
  EXPECT_EQ(tips->GetMaxTipWidth(), A::kTabTipWidth);
  RECT first{};
  ::SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  TOOLINFO info{};
  info.cbSize = sizeof info;
  // The point is the centre of the first tab, and 0 is the answer for a hit there. The text handed
  // back belongs to the caller, which is why it is freed below.
  EXPECT_EQ(tabs.OnToolHitTest(CRect(first).CenterPoint(), &info), 0);
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_EQ(std::u16string(info.lpszText), u"The media and their folders");
  std::free(info.lpszText);
}

TEST_F(DatabaseClientTest, TheVisualSearchRunsAgainWithTheChoicesStoredLast) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  CRKQueryManager& manager = *engine_->QueryManager();
  // File 1 is the one searched with, and files 2 to 6 give it something to match. Their left
  // halves differ only in blue, from 20 for file 1 to 120 for file 6, and the right halves are the
  // same.
  for (UINT file = 1; file <= 6; ++file) {
    VXPIP pip;
    visualtest::Draw(pip, 64, 48, [file](int x, int) { return x < 32 ? RGB(255, 0, file * 20) : RGB(0, 0, 255); });
    CRKQueryManager::SVisualQueryData data;
    ASSERT_TRUE(manager.VisualQueryDataCalculate(&pip, data));
    ASSERT_TRUE(manager.VisualQueryDataStore(file, data));
  }
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
  A& area = NewArea();
  struct Case {
    const char* what;
    std::function<void()> store;
    int mode;
    UINT flags;
    int results;
    float weight;
  };
  // The order matters, since the stored values carry over: the first case needs an untouched
  // store, and the third overwrites everything the second wrote. Stored are slider positions, not
  // the values themselves: position 1 means 10 results and position 6 weight 4. Positions such as
  // 40 or -1 fall back to the same defaults as nothing stored.
  const Case cases[] = {
      {"nothing stored", [] {}, CRKQueryMatch::eModeSimilar, 0, 5, 1.0f},
      {"colour only, 10 results, weight 4, the orientation",
       [&] {
         store->Set(CDlgSearchVisualQuery::kKeyMode, 0, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyResults, 1, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyWeight, 6, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyOrientation, true, machine, user);
       },
       CRKQueryMatch::eModeDominantColor, CRKQueryMatch::eFlagOrientation, 10, 4.0f},
      {"positions off the sliders count as the defaults",
       [&] {
         store->Set(CDlgSearchVisualQuery::kKeyMode, 3, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyResults, 40, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyWeight, -1, machine, user);
         store->Set(CDlgSearchVisualQuery::kKeyOrientation, false, machine, user);
       },
       CRKQueryMatch::eModeSimilar, 0, 5, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.store();
    area.SelectTab(0);
    Fixed(0).selection = {1};
    const size_t tabs = area.GetResults().size();
    MessageRecorder messages;
    Command(A::kCmdSearchVisualQueryRerun);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(area.GetResults().size(), tabs + 1);
    const CViewWndClientResults& result = *area.GetResults().back();
    EXPECT_EQ(result.GetKind(), A::kKindVisual);
    // The result's query can consist of several parts; this picks the match part by its type, and
    // the cast gives null if it is something else.
    const auto* match = dynamic_cast<const CRKQueryMatch*>(result.GetQuery().GetQuery(CRKQueryBase::eQueryMatch));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->Params().Mode, c.mode);
    EXPECT_EQ(match->Params().Flags, c.flags);
    EXPECT_EQ(match->Params().MaxResults, c.results);
    EXPECT_FLOAT_EQ(match->Params().StructureWeight, c.weight);
  }
  // Without a selection nothing runs.
  Fixed(0).selection.clear();
  MessageRecorder messages;
  Command(A::kCmdSearchVisualQueryRerun);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Select files"}));
  // Three tabs from the three cases; the run without a selection added none.
  EXPECT_EQ(area.GetResults().size(), 3u);
}

TEST_F(DatabaseClientTest, TheViewsTogglesAndRelationsFollowTheirStateAndEventsReachEveryClient) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Ready());
  A& area = NewArea();
  VXProperty* tips = program_->Setting(CAppSettings::ePrefThumbTips);
  ASSERT_NE(tips, nullptr);
  // The toggle is checked against the value found here, so the test holds whichever way the
  // setting starts.
  const bool before = tips->GetBool();
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdShowThumbTips).checked, before ? 1 : 0);
  Command(A::kCmdShowThumbTips);
  EXPECT_EQ(tips->GetBool(), !before);
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdShowThumbTips).checked, before ? 0 : 1);
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdRelationManage).enabled, 1) << "a writable database";
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdShowProtectedFiles).enabled, 1);
  // The searches need a client that can tell its selection.
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdSearchDupes).enabled, 1);
  ASSERT_NE(area.OpenResultTab(area.GetClient(0), Query(u""), A::kKindDupes, true), nullptr);
  // The Media client reports true for its empty selection and kept the command enabled; the
  // selected Result tab does not, so the same command is now off.
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdSearchDupes).enabled, 0) << "a Result tab with nothing selected";

  // Every fixed client hears an application event, whichever tab is selected.
  SAppEvent changed(eAppEventSettingsChanged, 0, 0);
  area.OnAppEvent(changed);
  // Exactly one entry for each client: the event neither misses a tab that was never loaded nor
  // arrives twice.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Fixed(i).events, (std::vector<int>{eAppEventSettingsChanged})) << i;
  // The Result tab's file window reads the engine from a thread of its own.
  area.CloseResultTabs(nullptr, nullptr);
  // The Result tabs are closed by now, so no file window still reads the engine when it is closed.
  // The area itself stays open across the change.
  program_->App().LendEngineForTesting(nullptr);
  engine_->Close(nullptr, 0);
  engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"tabs", true);
  ASSERT_TRUE(engine_);
  program_->App().LendEngineForTesting(engine_.get());
  // It is the same area as before, so the command's state comes from the engine lent at this
  // moment and not from one remembered when the area was made.
  EXPECT_EQ(apptest::UpdateCommand(area, A::kCmdRelationManage).enabled, 0) << "a read-only database";
}

}  // namespace
