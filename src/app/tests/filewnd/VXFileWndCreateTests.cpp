// The file window as its container creates it, configures it and keeps it
// with the workspace: the tool bar with the find box, the sort preset box,
// the zoom slider and the split buttons, the header, the scroll tip and the
// drop target in place; the layout chosen at creation (a first start takes
// the default layout, a stored id no longer listed the first one); what the
// workspace stores and a new window reads back; the closing window's
// workers leave within the batch they are in; the configuration's live
// preview repaints, Cancel restores the backup and OK stores the shared
// containers; the layout editor's live preview and its OK and Cancel; the
// layout commands' states.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/VXProperty.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"
#include "src/app/filewnd/VXFileWndPreloader.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/SurfacePixels.h"
#include "testsupport/Watchdog.h"
#include "ui/DragDrop.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

using filewndtest::FileWndTest;

namespace {

// The commands of the window's tool bar and keys, with the menus that hold them.
std::u16string FileWndCreateResources(const testsupport::TestFolder& folder) {
  // Starts from a complete resource file and replaces the sections the tool bar depends on. The
  // ids, the command texts and the menus must name the same commands, since the menus refer to
  // them by name and the tests by number.
  testsupport::ResourceFileContents contents;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
  filewndtest::AddStrips(file, contents);
  // Feeds both the id map and the command table below, so a command added here gets its number and
  // its texts together. It joins the tool bar only through the menu table or the window's own
  // code.
  const std::vector<std::pair<std::string, long long>> commands = {
      {"ID_FILEWND_LAYOUT_SELECT", 45666}, {"ID_FILEWND_GROUPDISPLAY", 45684}, {"ID_FILEWND_SORTORDER", 45671},
      {"ID_FILEWND_FIND", 45693},          {"ID_FILEWND_CUSTOMSPLIT", 45673},  {"ID_FILEWND_ZOOM", 45683},
      {"ID_FILEWND_FINDBOX", 45692},       {"ID_FILEWND_SORTPRESETS", 45721},  {"ID_FILEWND_CONFIGURE", 45669}};
  std::vector<std::pair<std::string, long long>> ids;
  // The id map is set as one section, so the ids of the complete file are carried over before the
  // file window's own are added.
  for (const auto& [id, number] : contents.globalIDs) ids.emplace_back(id, number);
  ids.emplace_back("IDB_FILEWND_BADGES_16", 78);
  ids.emplace_back("IDB_FILEWND_ICONS_16", 84);
  ids.emplace_back("IDR_FILEWND_TOOLBAR", 40113);
  ids.emplace_back("IDR_FILEWND_KEYS", 40091);
  for (const auto& entry : commands) ids.push_back(entry);
  file.Set("id_map", testsupport::ResourceIDSection("", ids));
  // Each command gets its id as its name and "Help of" plus its id as its help text. The tooltip
  // checks can thus tell which of the two a control shows.
  std::string table = "<base_id>32000</base_id><command_group bmid=\"IDB_TOOLBAR\">";
  for (const auto& [id, number] : commands)
    table += "<cmd resid=\"" + id + "\"><c xml:lang=\"x-default\" helptext=\"Help of " + id + "\">" + id + "</c></cmd>";
  file.Set("command_table", table + "</command_group>");
  // The tool bar's menu lists five commands. The zoom, the find box and the sort presets aren't
  // among them: the window inserts these itself, which makes the eight controls the first test
  // counts.
  file.Set("menu_table",
           "<menu resid=\"IDR_FILEWND_TOOLBAR\"><name><n xml:lang=\"x-default\">Tools</n></name>"
           "<item>ID_FILEWND_LAYOUT_SELECT</item><item>ID_FILEWND_GROUPDISPLAY</item><item>ID_FILEWND_SORTORDER</item>"
           "<separator/><item>ID_FILEWND_FIND</item><item>ID_FILEWND_CUSTOMSPLIT</item></menu>"
           "<menu resid=\"IDR_FILEWND_KEYS\"><name><n xml:lang=\"x-default\">Keys</n></name>"
           "<item>ID_FILEWND_CONFIGURE</item></menu>");
  file.Set("object_properties_table", filewndtest::ObjectProperties());
  return file.WriteTo(folder, "orvida5res-create.xml");
}

// The preloader with its stop event in sight.
struct FileWndCreatePreloader : VXFileWndPreloader {
  using VXFileWndPreloader::VXFileWndPreloader;
  // The handle stays the preloader's own; a caller may wait on it but not close it, and must be
  // done before the preloader goes.
  HANDLE StopEvent() const { return KillEvent(); }
};

// Adds the resources and an emptied settings store to the base fixture. Both must be in place
// before a window is made, because creation builds the tool bar from the one and reads its layout
// and find mode from the other.
class FileWndCreateTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(FileWndCreateResources(folder_).c_str(), error, false))
        << plat::ToUtf8(error.GetString());
    // Clears the keys under the window's prefix, so a test starts without layouts or a look stored
    // by an earlier one.
    VXSettingsStore::Instance()->DeleteU(u"filewnd.%");
  }
  // The ids in the bar's order, so comparing the list checks the placing of the controls as well
  // as their presence.
  static std::vector<int> ControlIds(CXTPToolBar* bar) {
    std::vector<int> ids;
    for (int i = 0; i < bar->GetControls()->GetCount(); ++i) ids.push_back(bar->GetControls()->GetAt(i)->GetID());
    return ids;
  }
  // With nothing stored, this gives the built-in list. The tests take ids and indices from it
  // instead of assuming them.
  static std::vector<VXFileWndLayout> Layouts() {
    std::vector<VXFileWndLayout> list;
    VXFileWnd::LoadLayouts(list);
    return list;
  }
};

TEST_F(FileWndCreateTest, TheWindowComesUpWithItsToolBarHeaderScrollTipAndDropTarget) {
  auto window = MakeWindow();
  CXTPToolBar* bar = window->GetToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetBarID(), VXFileWnd::kToolBarId);
  // The sort presets first, the zoom after the layouts, the find box in front of the find button.
  EXPECT_EQ(ControlIds(bar), (std::vector<int>{45721, 45666, 45683, 45684, 45671, 45692, 45693, 45673}));
  CXTPControls* controls = bar->GetControls();
  for (int id : {45666, 45684, 45693, 45673})
    EXPECT_EQ(controls->FindControl(id)->GetType(), xtpControlSplitButtonPopup) << id;
  // The casts here and below check the control's class: FindControl finds by id alone, and a plain
  // button under the same id would come out null.
  auto* slider = dynamic_cast<CXTPControlSlider*>(controls->FindControl(45683));
  ASSERT_NE(slider, nullptr);
  int low = 0, high = 0;
  slider->GetRange(low, high);
  // Inserted with 5 to 100, the slider takes the layout's range at the
  // window's first layout: one thumbnail a row to the most a row holds.
  ASSERT_NE(window->GetGroupPaintManager(), nullptr);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, window->GetGroupPaintManager()->GetMostPerRow());
  // The slider shows the command's name, while the find box below shows its help text.
  EXPECT_EQ(slider->GetTooltip(), CString(u"ID_FILEWND_ZOOM"));
  EXPECT_NE(dynamic_cast<CXTPControlComboBox*>(controls->FindControl(45721)), nullptr);
  auto* find = dynamic_cast<CXTPControlComboBox*>(controls->FindControl(45692));
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->GetTooltip(), CString(u"Help of ID_FILEWND_FINDBOX"));
  // The group display's icon follows its setting; ascending order shows the ascending one.
  const int groupIcons[] = {45684, 45686, 45687};
  // The setting is used as an index: 0 groups gives 45684, 1 gives 45686 and 2 gives 45687. It has
  // to stay within 0 to 2 for this table.
  EXPECT_EQ(controls->FindControl(45684)->GetIconId(),
            groupIcons[window->GetSettings().GetInt(VXFileWnd::CProperties::ePropGroupLevels, 0)]);
  EXPECT_EQ(controls->FindControl(45671)->GetIconId(), 45671);

  ASSERT_NE(window->GetHeader(), nullptr);
  EXPECT_EQ(window->GetHeader()->GetDlgCtrlID(), 501);
  EXPECT_EQ(::GetParent(window->GetHeader()->m_hWnd), window->m_hWnd);
  ASSERT_NE(window->GetSSTip(), nullptr);
  EXPECT_NE(plat::ui::WindowDropTargetOf(window->m_hWnd), nullptr);
  EXPECT_NE(window->GetGroupPaintManager(), nullptr);
  EXPECT_TRUE(window->GetCaptionText().IsEmpty());  // no caption bar yet

  // DestroyWindow clears m_hWnd, so the handle is kept to ask afterwards whether the drop target
  // was withdrawn with the window.
  const HWND hwnd = window->m_hWnd;
  window->DestroyWindow();
  EXPECT_EQ(plat::ui::WindowDropTargetOf(hwnd), nullptr);
}

TEST_F(FileWndCreateTest, TheLayoutAtCreationFollowsTheStoredId) {
  const std::vector<VXFileWndLayout> list = Layouts();
  ASSERT_GE(list.size(), 3u);
  // Finds the first layout that carries the default flag; the loop's condition ends the search
  // there. The flag may sit at any index, so the default isn't assumed to be the first.
  int defaultIndex = -1;
  for (size_t i = 0; i < list.size() && defaultIndex < 0; ++i)
    if (list[i].nFlags & VXFileWndLayout::eFlagDefault) defaultIndex = static_cast<int>(i);
  ASSERT_GE(defaultIndex, 0);
  // An unknown id and a missing one lead to different places: the first falls back to index 0, the
  // second to the flagged default.
  struct Case {
    const char* what;
    CString storedId;
    int expected;
  } cases[] = {
      {"no stored id", CString(), defaultIndex},
      {"an id no longer listed", CString(u"00000000-0000-0000-0000-000000000000"), 0},
      {"the third layout's id", list[2].strId, 2},
  };
  for (const Case& c : cases) {
    // The false leaves the window object without its window. The stored id must be set in that
    // gap, since Create is what chooses the layout.
    auto window = MakeWindow(3, false);
    VXProperty* id = window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropLayoutId);
    // An empty string in the table stands for no id at all, which is a null property and not one
    // holding an empty text.
    if (c.storedId.IsEmpty())
      id->SetNull(true);
    else
      id->SetString(c.storedId);
    ASSERT_TRUE(window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 100)) << c.what;
    EXPECT_EQ(window->GetLayoutIndex(), c.expected) << c.what;
    // Index and layout are checked apart, so a right index with another layout's data still fails.
    EXPECT_EQ(window->GetLayout().strId, list[c.expected].strId) << c.what;
  }
}

TEST_F(FileWndCreateTest, TheWorkspaceKeepsLayoutSortGroupsAndFindModeForTheNextWindow) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // Holds by the clearing in SetUp, and is needed for the later check that closing the window
  // wrote the list.
  ASSERT_FALSE(store->HasU(VXFileWnd::kKeyLayouts));
  const std::vector<VXFileWndLayout> list = Layouts();
  ASSERT_GE(list.size(), 2u);
  {
    // The find mode as the find bar left it at the last close, read at creation.
    store->SetInt32U(VXFileWnd::kKeyFindMode, 3);
    store->SetInt32U(VXFileWnd::kKeyFindOperator, 7);
    // The number given here is used again for the restored window below, which is how that one
    // finds what this one stored.
    auto window = MakeWindow(4);
    window->SelectLayout(1);
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)->SetString(u"By date");
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(2);
    // Changes the store behind the window's back. The window still holds the 3 and 7 it read at
    // creation, and writes them back on closing. Finding 3 and 7 afterwards therefore proves the
    // write; had closing written nothing, 1 and 20 would remain.
    store->SetInt32U(VXFileWnd::kKeyFindMode, 1);
    store->SetInt32U(VXFileWnd::kKeyFindOperator, 20);
    window->DestroyWindow();
  }
  // Written once: a list stored meanwhile is not replaced by the built-in one.
  EXPECT_TRUE(store->HasU(VXFileWnd::kKeyLayouts));
  EXPECT_EQ(store->GetInt32U(VXFileWnd::kKeyFindMode, 0), 3);
  EXPECT_EQ(store->GetInt32U(VXFileWnd::kKeyFindOperator, 0), 7);

  // Made after the first window is gone, so everything it shows has come through the store.
  auto restored = MakeWindow(4);
  EXPECT_EQ(restored->GetLayout().strId, list[1].strId);
  EXPECT_EQ(restored->GetLayoutIndex(), 1);
  EXPECT_EQ(restored->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropSortName)->GetString(),
            CString(u"By date"));
  EXPECT_EQ(restored->GetSettings().GetInt(VXFileWnd::CProperties::ePropGroupLevels, 0), 2);
}

TEST_F(FileWndCreateTest, TheBuiltInLayoutsAreWrittenOnlyWhenTheStoreHasNone) {
  std::vector<VXFileWndLayout> list = Layouts();
  ASSERT_FALSE(list.empty());
  // One layout under a new name differs from the built-in list in both length and text, so writing
  // the built-in list over it couldn't go unnoticed.
  list.resize(1);
  list.front().strName = u"Kept";
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  auto window = MakeWindow();
  // Asks for the store directly, without closing the window; this is the step that would write the
  // built-in layouts if there were none.
  window->OnStoreWorkspaceData();
  const std::vector<VXFileWndLayout> stored = Layouts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().strName, CString(u"Kept"));
}

// A prefetch held in its batch, as a slow network read holds it, until the
// window asks its worker to stop.
TEST_F(FileWndCreateTest, AClosingWindowWaitsOnlyForThePreloadersBatchInHand) {
  // Atomic because the preloader's worker counts up while the test's thread reads.
  std::atomic<int> batches{0};
  // Manual-reset events that start unset. Once set they stay set, so it doesn't matter whether the
  // wait or the signal comes first. The struct is declared before the window and so destroyed
  // after it, which keeps the handles open while the worker may use them.
  struct Events {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Events() {
      CloseHandle(entered);
      CloseHandle(release);
    }
  } events;
  // Runs on the worker's thread. It reports that a batch has begun, then blocks until released,
  // with 60 seconds as the limit should the release never come.
  auto preloader = std::make_unique<FileWndCreatePreloader>([&](const std::vector<UINT>&, const CSize&) {
    ++batches;
    SetEvent(events.entered);
    WaitForSingleObject(events.release, 60000);
    return true;
  });
  // Taken before the pointer moves into the window, which owns the preloader from then on. It is
  // read again after DestroyWindow, while the window object is still in scope.
  FileWndCreatePreloader* worker = preloader.get();
  auto window = MakeWindow(3, false);
  // Has to precede Create, so the window comes up with this preloader in place.
  window->SetPreloaderForTesting(std::move(preloader));
  ASSERT_TRUE(window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 100));
  std::vector<UINT> ids;
  for (UINT id = 1; id <= 100; ++id) ids.push_back(id);
  ASSERT_TRUE(worker->SetQueue(ids));
  // The window may close only once a batch is really in hand; closing earlier could stop the
  // worker before it took any, and the counts below would differ.
  ASSERT_EQ(WaitForSingleObject(events.entered, 60000), WAIT_OBJECT_0);
  // The read ends only once the stop was asked for.
  std::thread reader([&] {
    WaitForSingleObject(worker->StopEvent(), 60000);
    SetEvent(events.release);
  });
  // DestroyWindow waits for the worker on this thread. If that wait didn't end, the test would
  // hang, and the watchdog bounds it at 120 seconds.
  testsupport::Watchdog watchdog("the closing window", 120);
  window->DestroyWindow();
  reader.join();
  // The stop came during the first batch, and the worker left without taking a second.
  EXPECT_EQ(batches.load(), 1);
  // The batch in hand took 10 of the 100 ids; the other 90 are still queued because nobody worked
  // them off on closing.
  EXPECT_EQ(worker->QueuedForTesting(), 90u);
}

TEST_F(FileWndCreateTest, ThePreviewRepaintsInItsColourAndCancelRestoresTheBackup) {
  auto window = MakeWindow();
  Fill(*window, 3);
  const COLORREF before = window->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, RGB(0, 0, 0));
  // From here on previews are accepted, and the settings as they are now are what a Cancel brings
  // back.
  window->BeginConfigure();
  // A copy: changing its colour leaves the window as it is until the copy is applied through the
  // editor.
  VXFileWnd::CProperties edited(window->GetSettings());
  edited.VXPGetProperty(VXFileWnd::CProperties::ePropBackColor)->SetColor(static_cast<DWORD>(RGB(0, 200, 0)));
  // Defaults is no preview.
  {
    VXPropertyEditorDlg dialog(u"test.filewnd", u"", edited.VXPGetPropertyContainers(), true, true, window.get());
    editortest::RunEditor(dialog, {}, {VXPropertyEditorDlg::kIDDefaults, IDCANCEL});
  }
  EXPECT_EQ(window->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), before);
  editortest::ApplyThroughEditor(*window, edited.VXPGetPropertyContainers());
  // Paints the pending area at once, so the pixel read next shows the new colour and not the last
  // painted one.
  window->UpdateWindow();
  CRect content = window->GetContentRect();
  // Two pixels in from the content's far corner, which three cells leave to the background.
  const POINT corner{content.right - 2, content.bottom - 2};
  EXPECT_EQ(testsupport::SurfacePixel(window->m_hWnd, corner), testsupport::SurfaceRgb(RGB(0, 200, 0)));

  window->EndConfigure(false);
  EXPECT_FALSE(window->IsConfiguring());
  EXPECT_EQ(window->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), before);
  window->UpdateWindow();
  EXPECT_EQ(testsupport::SurfacePixel(window->m_hWnd, corner), testsupport::SurfaceRgb(before));
  // Neither store holds the previewed look.
  EXPECT_FALSE(VXSettingsStore::Instance()->HasU(VXFileWnd::CProperties::kKeyColors));
  // Loads from the store alone, so it would show a preview that had been written there by mistake.
  VXFileWnd::CProperties fresh;
  fresh.LoadContainers(window->GetViewKeyId());
  EXPECT_EQ(fresh.GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), before);
  // No preview outside the configuration.
  editortest::ApplyThroughEditor(*window, edited.VXPGetPropertyContainers());
  EXPECT_EQ(window->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), before);
}

TEST_F(FileWndCreateTest, TheConfigureCommandOpensTheEditorWhoseApplyPreviewsAndWhoseAnswerDecides) {
  auto window = MakeWindow();
  Fill(*window, 3);
  // Reads the window's settings anew at each call, so it can be used while the editor is open as
  // well as after it.
  const auto back = [&] { return window->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)); };
  const COLORREF before = back();
  const COLORREF green = RGB(0, 200, 0);
  // If the window were green to begin with, neither the preview nor the restoring could be told
  // from no change.
  ASSERT_NE(before, green);
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdConfigure).enabled, 1);
  // Cancel has to come first. It leaves the window in its starting colour, while OK leaves it
  // green, and before would no longer describe the start of a following round.
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    COLORREF previewed = before;
    bool configuring = false;
    // Stands in for the editor's modal run. It captures locals of this round by reference, which
    // holds because SendMessage below returns only after the command and the runner are done.
    window->SetConfigureRunnerForTesting([&](VXPropertyEditorDlg& dialog) {
      return editortest::RunEditor(
          dialog,
          [&](VXPropertyEditorDlg& d) {
            // The settings are spread over several containers, and GetProperty gives null for
            // those without the colour, so only the one that holds it is changed.
            for (VXPropertyContainer* copy : d.GetEditedContainers())
              if (VXProperty* color = copy->GetProperty(VXFileWnd::CProperties::ePropBackColor))
                color->SetColor(static_cast<DWORD>(green));
            editortest::PressEditorButton(d, VXPropertyEditorDlg::kIDApply);
            // Read while the editor is still open. After the answer, a Cancel would already have
            // taken the preview back.
            previewed = back();
            configuring = window->IsConfiguring();
            return true;
          },
          {answer});
    });
    window->SendMessage(WM_COMMAND, VXFileWnd::kCmdConfigure, 0);
    EXPECT_EQ(previewed, green) << "Apply previews";
    EXPECT_TRUE(configuring);
    EXPECT_FALSE(window->IsConfiguring());
    EXPECT_EQ(back(), answer == IDOK ? green : before);
  }
}

TEST_F(FileWndCreateTest, OkStoresTheSharedLookForEveryWindow) {
  auto window = MakeWindow();
  window->BeginConfigure();
  VXFileWnd::CProperties edited(window->GetSettings());
  edited.VXPGetProperty(VXFileWnd::CProperties::ePropBackColor)->SetColor(static_cast<DWORD>(RGB(10, 20, 30)));
  editortest::ApplyThroughEditor(*window, edited.VXPGetPropertyContainers());
  window->EndConfigure(true);
  // Built from the store and not from the window, so the colour it finds must have been written by
  // OK. A window opened later loads its look in the same way.
  VXFileWnd::CProperties fresh;
  fresh.LoadContainers(window->GetViewKeyId());
  EXPECT_EQ(fresh.GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), RGB(10, 20, 30));
  EXPECT_TRUE(VXSettingsStore::Instance()->HasU(VXFileWnd::CProperties::kKeyUI));
}

// The main frame hands the application's events to the view it shows,
// whose file windows hear them; here the two windows stand for those.
TEST_F(FileWndCreateTest, OkInOneWindowReloadsTheOthersSharedLookWithoutReloadingTheirItems) {
  CMainFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  // The event travels by way of the application's main window, so the frame and its flag are set
  // before OK. Both are put back at the end, before the frame is destroyed.
  app_.m_pMainWnd = &frame;
  COrvidaApp::s_bMainFrameCreated = true;
  auto first = MakeWindow(3);
  auto second = MakeWindow(5);
  // One cell: its row leaves the content's bottom to the background.
  Fill(*second, 1);
  // The item pointers themselves are kept. Finding the same ones afterwards shows that the items
  // weren't built anew, which equal file ids alone wouldn't show.
  const std::vector<VXFileWndItem*> items = second->GetItems();
  const int reloads = host_.reloads;
  std::vector<int> heard;
  const auto views = {CMainFrame::EAppEventPlace::eDatabaseView, CMainFrame::EAppEventPlace::eWelcomeView};
  // Both views get the same listener, so the event is heard whichever of them the frame is
  // showing.
  for (CMainFrame::EAppEventPlace place : views)
    frame.SetAppEventListenerForTesting(place, [&](const SAppEvent& event) {
      heard.push_back(event.m_nType);
      first->OnAppEvent(event);
      second->OnAppEvent(event);
    });
  first->BeginConfigure();
  VXFileWnd::CProperties edited(first->GetSettings());
  edited.VXPGetProperty(VXFileWnd::CProperties::ePropBackColor)->SetColor(static_cast<DWORD>(RGB(0, 0, 200)));
  editortest::ApplyThroughEditor(*first, edited.VXPGetPropertyContainers());
  // A preview is the first window's alone.
  EXPECT_NE(second->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), RGB(0, 0, 200));
  first->EndConfigure(true);
  // The listeners refer to the two windows, so they are taken off before the windows are released.
  for (CMainFrame::EAppEventPlace place : views) frame.SetAppEventListenerForTesting(place, {});
  // With a listener on each view, a count of 1 means that the event was sent once and to one view
  // only.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), VXFileWnd::kAppEventSharedSettings), 1);
  EXPECT_EQ(second->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, COLORREF(0)), RGB(0, 0, 200));
  EXPECT_EQ(second->GetItems(), items);
  EXPECT_EQ(host_.reloads, reloads);
  second->UpdateWindow();
  const CRect content = second->GetContentRect();
  EXPECT_EQ(testsupport::SurfacePixel(second->m_hWnd, POINT{content.right - 2, content.bottom - 2}),
            testsupport::SurfaceRgb(RGB(0, 0, 200)));
  // The windows go while the application still has its frame; the pointer, the flag and the frame
  // follow.
  first.reset();
  second.reset();
  app_.m_pMainWnd = nullptr;
  COrvidaApp::s_bMainFrameCreated = false;
  frame.DestroyWindow();
}

TEST_F(FileWndCreateTest, TheLayoutEditorPreviewsAndItsAnswerKeepsOrRestoresTheLayout) {
  const std::vector<VXFileWndLayout> list = Layouts();
  ASSERT_GE(list.size(), 3u);
  auto window = MakeWindow();
  window->SelectLayout(0);
  window->BeginEditLayouts();
  // A copy with a size 3 above the stored one, so the preview and the restored layout can be told
  // apart by nSize.
  VXFileWndLayout edited = list[0];
  edited.nSize += 3;
  // The layout goes by address in the LPARAM. SendMessage is synchronous, so a local is enough.
  window->SendMessage(WM_APP + 2, 0, reinterpret_cast<LPARAM>(&edited));
  EXPECT_EQ(window->GetLayout().nSize, edited.nSize);
  // Cancel brings back the layout shown at BeginEditLayouts; the list and the empty choice passed
  // with it decide nothing.
  window->EndEditLayouts(false, list, CString());
  EXPECT_EQ(window->GetLayout().nSize, list[0].nSize);

  window->BeginEditLayouts();
  // OK with a choice selects that layout in the window and also stores its id in the settings,
  // which the next creation reads. Both are checked.
  window->EndEditLayouts(true, list, list[2].strId);
  EXPECT_EQ(window->GetLayoutIndex(), 2);
  EXPECT_EQ(window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropLayoutId)->GetString(), list[2].strId);
  // OK without a choice keeps the layout that was shown.
  window->BeginEditLayouts();
  window->EndEditLayouts(true, list, CString());
  EXPECT_EQ(window->GetLayoutIndex(), 2);
}

TEST_F(FileWndCreateTest, TheLayoutCommandsShowTheirState) {
  auto window = MakeWindow();
  window->SelectLayout(1);
  // A layout's command is kCmdLayoutFirst plus its index, so index 1 is checked and index 0 is
  // not.
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdLayoutFirst + 1).checked, 1);
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdLayoutFirst).checked, 0);
  // The layout editor is not there yet.
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdConfigure).enabled, 1);
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdLayoutConfigure).enabled, 0);
  // The starting value is read and not assumed, and the checks after it compare with its opposite.
  // The test holds whichever way the setting starts.
  const bool remember = window->GetSettings().GetBool(VXFileWnd::CProperties::ePropRememberLayout, true);
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdLayoutRemember).checked, remember ? 1 : 0);
  window->SendMessage(WM_COMMAND, VXFileWnd::kCmdLayoutRemember, 0);
  EXPECT_EQ(window->GetSettings().GetBool(VXFileWnd::CProperties::ePropRememberLayout, true), !remember);
  EXPECT_EQ(apptest::UpdateCommand(*window, VXFileWnd::kCmdLayoutRemember).checked, remember ? 0 : 1);
}

}  // namespace
