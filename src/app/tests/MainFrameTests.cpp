// The main frame on the offscreen platform, with a settings database and a
// resource file the test writes: the status bar's eleven panes in their
// order with widths, paddings, visibility and tool tips, and the ready text
// for the framework's idle message; the window placement on a 1920 by 1080
// desktop (nothing stored, minimized, maximized, a short blob, a monitor
// that is gone, one that is still there); the stored bars and panes across
// two processes, a damaged pane layout and the reset; the edit fonts and
// the command bars' icon sizes; the first-run assistant's answers; the
// menu bar, shortcuts, icons and tool tips from the program's own resources;
// the activity panes' classes, their four workers started by timer 2's work
// and stopped when the frame goes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "gdi/XTPMarkup.h"
#include "gui/VXGUIWndHelper.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/StatusBarPanes.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ThreadNames.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxRes.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPTaskDialog.h"
#include "ui/XTPToolBar.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kMainFrameTestStep = WM_APP + 61;
constexpr UINT kMainFrameTestPane = 7001;
constexpr char kMainFrameTestPhase[] = "ORVIDA_MAINFRAME_TEST_PHASE";
constexpr char kMainFrameTestFolder[] = "ORVIDA_MAINFRAME_TEST_FOLDER";

std::string MainFrameTestString(const char* id, const char* text) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
}

// Tool tips that name their pane, so that a pane in the wrong place shows.
std::u16string MainFrameTestResources(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
  file.Set("string_table",
           "<string_group>" + MainFrameTestString("VXR_MAINFRAME_STATUSBAR_READYMSG", "Ready (test)") +
               MainFrameTestString("VXR_MAINFRAME_STATUSBAR_PROGRESSPANE", "tip 503") +
               MainFrameTestString("VXR_MAINFRAME_DB_PROTFILES_STATUSBAR_TIP", "tip 512") +
               MainFrameTestString("VXR_MAINFRAME_STATUSBAR_BUSYMSG", "tip 506") +
               MainFrameTestString("VXR_MAINFRAME_STATUSBAR_BUSYMSGDATA", "tip 507") +
               MainFrameTestString("VXR_MAINFRAME_STATUSBAR_BUSYMSGSCRIPT", "tip 505") +
               MainFrameTestString("VXR_MAINFRAME_STATUSBAR_ENGINEMONITOR", "tip 508") +
               MainFrameTestString("VXR_PRINTUI_MAINFRAME_STATUSBAR_QUEUEMON", "tip 514") +
               MainFrameTestString("VXR_MAINFRAME_DB_READONLY_STATUSBAR_TIP", "tip 511") +
               MainFrameTestString("VXR_MAINFRAME_DB_READONLY_STATUSBAR", "text 511") + "</string_group>");
  file.Set("message_table",
           "<message_group><msg resid=\"VXR_MSG_ASSIST_FIRSTRUN\"><m xml:lang=\"x-default\"><cap>Welcome</cap>"
           "<button btnid=\"1001\">New</button><button btnid=\"1002\">Convert</button>"
           "<button btnid=\"1003\">Help</button><button btnid=\"1004\">Look</button></m></msg></message_group>");
  return file.WriteTo(folder, "orvida5res.xml");
}

// One process's program around the frame: the GUI, the settings database
// and the resource file in the folder, the log beside them.
class MainFrameTestProgram {
 public:
  // The settings database in the folder unless another is named; the
  // test's resource file unless another is named.
  explicit MainFrameTestProgram(const testsupport::TestFolder& folder, std::u16string settings = {},
                                std::u16string resources = {})
      : folder_(folder) {
    if (settings.empty()) settings = folder.Win(u"settings.vxs");
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    started_ = testsupport::StartOffscreenGui("app_mainframe_tests") &&
               VXSettingsStore::Instance()->Open(settings.c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    CString error;
    if (resources.empty()) resources = MainFrameTestResources(folder);
    started_ = started_ && CRKResManager::Instance()->Load(resources.c_str(), error, false);
    app_.SetFirstRunForTesting(false);
  }
  ~MainFrameTestProgram() {
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  bool Started() const { return started_; }
  COrvidaApp& App() { return app_; }
  // The log is UTF-16LE after its byte-order mark.
  std::string LogText() const {
    return testsupport::LogTextOf(folder_.Read("log.txt"));
  }

 private:
  const testsupport::TestFolder& folder_;
  COrvidaApp app_;
  bool started_ = false;
};

bool MainFrameTestCreate(CMainFrame& frame, CRect rect = CRect(0, 0, 0, 0)) {
  return frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, rect) != FALSE;
}

void MainFrameTestStorePlacement(const WINDOWPLACEMENT& placement, UINT size = sizeof(WINDOWPLACEMENT)) {
  std::vector<BYTE> bytes(size);
  std::memcpy(bytes.data(), &placement, std::min<size_t>(size, sizeof placement));
  VXBlob blob;
  blob.Create(size, bytes.data());
  ASSERT_TRUE(VXSettingsStore::Instance()->SetBlobUM(CMainFrame::kKeyPlacement, blob));
}

bool MainFrameTestHasKey(const char16_t* key) {
  VXBlob blob;
  return VXSettingsStore::Instance()->GetBlobUM(key, blob);
}

// Whether the pane's container lies in the right half of the frame's client area.
bool MainFrameTestPaneOnTheRight(CMainFrame& frame, const CXTPDockingPane& pane) {
  if (!pane.GetParentContainer()) return false;
  CRect client, container;
  frame.GetClientRect(&client);
  pane.GetParentContainer()->GetWindowRect(&container);
  frame.ScreenToClient(&container);
  return container.left > client.CenterPoint().x;
}

}  // namespace

TEST(MainFrame, TheStatusBarHasElevenPanesInOrderAndTheReadyText) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(MainFrameTestCreate(frame));
  struct Case {
    UINT id;
    int width;
    CRect padding;
    bool visible;
    const char* tip;
  };
  const Case cases[] = {
      {0, 0, CRect(8, 0, 4, 0), true, ""},           {509, 0, CRect(4, 0, 4, 0), true, ""},
      {510, 0, CRect(0, 0, 0, 0), true, ""},         {503, 168, CRect(4, 0, 4, 0), false, ""},
      {512, 24, CRect(4, 0, 4, 0), true, "tip 512"}, {506, 24, CRect(4, 0, 4, 0), false, "tip 506"},
      {507, 24, CRect(4, 0, 4, 0), false, "tip 507"}, {505, 32, CRect(8, 0, 4, 8), false, "tip 505"},
      {508, 220, CRect(4, 0, 4, 0), false, "tip 508"}, {514, 220, CRect(4, 0, 4, 0), false, "tip 514"},
      {511, 0, CRect(4, 0, 4, 0), false, "tip 511"},
  };
  CRKStatusBar* bar = frame.GetStatusBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetPaneCount(), 11);
  for (int i = 0; i < 11; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    const CXTPStatusBarPane* pane = bar->GetPane(i);
    EXPECT_EQ(pane->GetID(), c.id);
    EXPECT_EQ(pane->GetWidth(), c.width);
    EXPECT_EQ(pane->GetPadding(), c.padding);
    EXPECT_EQ(pane->IsVisible() != FALSE, c.visible);
    EXPECT_EQ(plat::ToUtf8(pane->GetTooltip().view()), c.tip);
  }
  EXPECT_NE(bar->GetPane(0)->GetStyle() & SBPS_STRETCH, 0u);
  EXPECT_EQ(plat::ToUtf8(bar->FindPane(503)->GetCaption().view()), "tip 503");
  EXPECT_EQ(plat::ToUtf8(bar->FindPane(511)->GetText().view()), "text 511");
  // The idle text shows from the start, before any menu was used.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return plat::ToUtf8(bar->GetPaneText(0).view()) == "Ready (test)"; }))
      << plat::ToUtf8(bar->GetPaneText(0).view());
  frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(u"Scanning"));
  frame.SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(plat::ToUtf8(bar->GetPaneText(0).view()), "Ready (test)");
  frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(u"Scanning"));
  EXPECT_EQ(plat::ToUtf8(bar->GetPaneText(0).view()), "Scanning");
}

TEST(MainFrame, ThePlacementOpensOnAMonitorThatExistsAndNeverMinimized) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    const char* monitors;
    std::optional<UINT> showCmd;  // none: nothing stored
    UINT size;
    CRect stored;
    CRect expected;
    bool maximized;
  };
  const CRect normal(100, 80, 900, 680);
  const Case cases[] = {
      {"nothing stored", "1920x1080+0+0", std::nullopt, 44, {}, CRect(40, 40, 1880, 1040), false},
      {"stored normal", "1920x1080+0+0", SW_SHOWNORMAL, 44, normal, normal, false},
      {"stored minimized", "1920x1080+0+0", SW_SHOWMINIMIZED, 44, normal, normal, false},
      {"stored maximized", "1920x1080+0+0", SW_SHOWMAXIMIZED, 44, normal, normal, true},
      {"a blob of 43 bytes", "1920x1080+0+0", SW_SHOWNORMAL, 43, normal, CRect(5, 6, 305, 206), false},
      {"on a second monitor that is gone", "1920x1080+0+0", SW_SHOWNORMAL, 44, CRect(2100, 100, 2900, 700),
       CRect(1120, 100, 1920, 700), false},
      {"on a second monitor that is there", "1920x1080+0+0;1280x1024+1920+0", SW_SHOWNORMAL, 44,
       CRect(2100, 100, 2900, 700), CRect(2100, 100, 2900, 700), false},
  };
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ui::SetMonitorsForTesting(c.monitors);
    VXSettingsStore::Instance()->DeleteUM(CMainFrame::kKeyPlacement);
    if (c.showCmd) {
      WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT), WPF_RESTORETOMAXIMIZED, *c.showCmd};
      placement.rcNormalPosition = c.stored;
      MainFrameTestStorePlacement(placement, c.size);
    }
    CMainFrame frame;
    ASSERT_TRUE(MainFrameTestCreate(frame, CRect(5, 6, 305, 206)));
    WINDOWPLACEMENT now{sizeof(WINDOWPLACEMENT)};
    ASSERT_TRUE(::GetWindowPlacement(frame.m_hWnd, &now));
    EXPECT_EQ(CRect(now.rcNormalPosition), c.expected);
    EXPECT_FALSE(::IsIconic(frame.m_hWnd));
    EXPECT_EQ(::IsZoomed(frame.m_hWnd) != FALSE, c.maximized);
    frame.DestroyWindow();
  }
}

// The first process moves a tool bar and docks a pane elsewhere and stores
// the layout; the second makes the same bars and panes and finds them
// where the first left them.
TEST(MainFrame, MovedBarsAndDockedPanesComeBackInTheNextProcess) {
  if (!testsupport::IsFreshProcess()) {
    testsupport::TestFolder folder;
    ::setenv(kMainFrameTestFolder, folder.Posix().c_str(), 1);
    for (const char* phase : {"store", "load"}) {
      ::setenv(kMainFrameTestPhase, phase, 1);
      testsupport::InFreshProcess();
    }
    ::unsetenv(kMainFrameTestPhase);
    ::unsetenv(kMainFrameTestFolder);
    return;
  }
  const std::string phase = ::getenv(kMainFrameTestPhase) ? ::getenv(kMainFrameTestPhase) : "";
  // Both processes share the first one's settings database.
  const auto settings = plat::ToWindowsPath(std::string(::getenv(kMainFrameTestFolder)) + "/settings.vxs");
  ASSERT_TRUE(settings);
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder, *settings);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(MainFrameTestCreate(frame));
  CXTPToolBar* bar = frame.GetCommandBars()->Add(u"Test bar", xtpBarTop);
  ASSERT_NE(bar, nullptr);
  CXTPDockingPane* pane =
      frame.GetDockingPaneManager()->CreatePane(kMainFrameTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft);
  ASSERT_NE(pane, nullptr);
  if (phase == "store") {
    ASSERT_TRUE(bar->SetPosition(xtpBarLeft));
    ASSERT_TRUE(frame.GetDockingPaneManager()->DockPane(pane, xtpPaneDockRight));
    frame.StoreLayout();
    EXPECT_TRUE(MainFrameTestHasKey(CMainFrame::kKeyBars));
    EXPECT_TRUE(MainFrameTestHasKey(CMainFrame::kKeyPanes));
    frame.DestroyWindow();
    return;
  }
  ASSERT_EQ(phase, "load");
  frame.MoveWindow(0, 0, 1000, 700);
  frame.LoadLayout();
  EXPECT_EQ(bar->GetPosition(), xtpBarLeft);
  EXPECT_TRUE(MainFrameTestPaneOnTheRight(frame, *pane)) << "the pane is docked on the right";
  frame.DestroyWindow();
}

TEST(MainFrame, ADamagedPaneLayoutGivesTheDefaultAndResetsTheStoredKeys) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(MainFrameTestCreate(frame, CRect(0, 0, 1000, 700)));
  CXTPDockingPane* pane =
      frame.GetDockingPaneManager()->CreatePane(kMainFrameTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft);
  ASSERT_NE(pane, nullptr);
  const BYTE damaged[] = {'n', 'o', ' ', 'l', 'a', 'y', 'o', 'u', 't'};
  VXBlob blob;
  blob.Create(sizeof damaged, damaged);
  VXSettingsStore& store = *VXSettingsStore::Instance();
  ASSERT_TRUE(store.SetBlobUM(CMainFrame::kKeyPanes, blob));
  ASSERT_TRUE(store.SetBlobUM(CMainFrame::kKeyPlacement, blob));
  frame.LoadLayout();
  for (const char16_t* key : {CMainFrame::kKeyPlacement, CMainFrame::kKeyBars, CMainFrame::kKeyPanes})
    EXPECT_FALSE(MainFrameTestHasKey(key)) << plat::ToUtf8(key);
  EXPECT_FALSE(MainFrameTestPaneOnTheRight(frame, *pane)) << "the pane stays where it was made";
  EXPECT_NE(program.LogText().find("The stored layout of the main window cannot be read"), std::string::npos);

  frame.StoreLayout();
  ASSERT_TRUE(store.SetBlobUM(CMainFrame::kKeyPlacement, blob));
  frame.ResetLayout();
  for (const char16_t* key : {CMainFrame::kKeyPlacement, CMainFrame::kKeyBars, CMainFrame::kKeyPanes})
    EXPECT_FALSE(MainFrameTestHasKey(key)) << plat::ToUtf8(key);
  frame.DestroyWindow();
}

TEST(MainFrame, TheEditFontSizeSetsOnlyTheTwoUserFonts) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const int userBefore = paint.GetFontPointSize(CRKPaintManager::FontUser);
  const int normalBefore = paint.GetFontPointSize(CRKPaintManager::FontNormal);
  ASSERT_NE(userBefore, 11);
  {
    ASSERT_TRUE(VXSettingsStore::Instance()->SetInt32UM(u"app.editfontsize", 0));
    CMainFrame frame;
    ASSERT_TRUE(MainFrameTestCreate(frame));
    EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUser), userBefore);
  }
  ASSERT_TRUE(VXSettingsStore::Instance()->SetInt32UM(u"app.editfontsize", 11));
  CMainFrame frame;
  ASSERT_TRUE(MainFrameTestCreate(frame));
  EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUser), 11);
  EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontUserBold), 11);
  EXPECT_EQ(paint.GetFontPointSize(CRKPaintManager::FontNormal), normalBefore);
}

TEST(MainFrame, TheMenuSizeGivesTheCommandBarsIconSizes) {
  struct Case {
    int menuSize;
    BOOL large;
    CSize largeIcons, popupIcons;
  };
  const Case cases[] = {
      {24, TRUE, CSize(24, 24), CSize(16, 16)},
      {16, FALSE, CSize(16, 16), CSize(16, 16)},
      {32, TRUE, CSize(32, 32), CSize(16, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuSize);
    CXTPCommandBarsOptions options;
    CMainFrame::ApplyIconSizes(options, c.menuSize);
    EXPECT_EQ(options.bLargeIcons, c.large);
    EXPECT_EQ(options.szIcons, CSize(16, 16));
    EXPECT_EQ(options.szLargeIcons, c.largeIcons);
    EXPECT_EQ(options.szPopupIcons, c.popupIcons);
  }
}

namespace {

// Answers the task dialogs one after another with the given buttons.
class MainFrameTestAnswers : public CWnd {
 public:
  std::vector<int> answers;
  int shown = 0;

  void Start() {
    CreateEx(0, nullptr, u"assistant answers", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    PostMessage(kMainFrameTestStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kMainFrameTestStep) return CWnd::WindowProc(message, wParam, lParam);
    HWND dialog = ::GetActiveWindow();
    if (dialog && ::GetDlgItem(dialog, kTaskDialogMainInstructionId) && shown < static_cast<int>(answers.size())) {
      const int press = answers[shown++];
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    }
    // Until the last answer is given: the queue must drain afterwards.
    if (shown < static_cast<int>(answers.size())) PostMessage(kMainFrameTestStep);
    return 0;
  }
};

// Records the commands from the first one on that reach it; with
// recordOnly they stop there (a command whose work opens a dialog).
class MainFrameTestProbe : public CMainFrame {
 public:
  std::vector<UINT> commands;
  UINT first = 45000;
  bool recordOnly = false;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nCode == CN_COMMAND && !pHandlerInfo && nID >= first) {
      commands.push_back(nID);
      if (recordOnly) return TRUE;
    }
    return CMainFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

}  // namespace

TEST(MainFrame, TheFirstRunAssistantRepeatsUntilOneOfItsAnswers) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  program.App().SetFirstRunForTesting(true);
  // The converter's command runs too: no program of the build starts from here.
  program.App().SetProgramFolderForTesting(CString(folder.Win(u"no-programs\\").c_str()));
  struct Case {
    std::vector<int> answers;
    std::vector<UINT> commands;
  };
  const Case cases[] = {
      {{IDCANCEL, 1003, 1001}, {CMainFrame::kCmdNewDatabase}},
      {{1002}, {CMainFrame::kCmdDbConverter}},
      {{IDOK, 1004}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.size());
    MainFrameTestAnswers answers;
    answers.answers = c.answers;
    answers.Start();
    MainFrameTestProbe frame;
    {
      testsupport::Watchdog watchdog("the first-run assistant", 120);
      ASSERT_TRUE(MainFrameTestCreate(frame));
    }
    EXPECT_EQ(answers.shown, static_cast<int>(c.answers.size()));
    // The command is posted: it arrives once the queue is handled.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.commands.size() >= c.commands.size(); }));
    EXPECT_EQ(frame.commands, c.commands);
    answers.DestroyWindow();
    frame.DestroyWindow();
  }
}

namespace {

// The key as the frame's key-down with Ctrl held; whether the frame took it.
bool MainFrameTestCtrlKey(CMainFrame& frame, WPARAM key) {
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  MSG msg{frame.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
  const bool taken = frame.PreTranslateMessage(&msg) != FALSE;
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  return taken;
}

UINT MainFrameTestCommand(const char16_t* id) {
  VXRMCommand command;
  return CRKResManager::Instance()->GetCommand(CString(id), command) ? static_cast<UINT>(command.ID()) : 0;
}

std::vector<std::string> MainFrameTestCaptions(const CXTPControls& controls) {
  std::vector<std::string> captions;
  for (int i = 0; i < controls.GetCount(); ++i) captions.push_back(plat::ToUtf8(controls.GetAt(i)->GetCaption().view()));
  return captions;
}

}  // namespace

// The program's own resource file with the strips the build drew: the
// welcome menu without the resource-manager menu and the script
// placeholders, its commands' tool tips and icons, the frame's shortcuts
// reaching their commands with the focus in the frame, a docked pane or a
// floating one, and the exit command closing the frame.
TEST(MainFrame, TheMenuBarShortcutsAndIconsComeFromTheProgramsResources) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  const std::optional<std::u16string> resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(resources);
  MainFrameTestProgram program(folder, {}, *resources);
  ASSERT_TRUE(program.Started());
  MainFrameTestProbe frame;
  frame.first = 1;
  ASSERT_TRUE(MainFrameTestCreate(frame));
  CXTPCommandBars* bars = frame.GetCommandBars();
  ASSERT_NE(bars, nullptr);
  ASSERT_NE(bars->GetMenuBar(), nullptr);
  const CXTPControls& top = *bars->GetMenuBar()->GetControls();
  EXPECT_EQ(MainFrameTestCaptions(top), (std::vector<std::string>{"&File", "&Tools", "&Help"}));
  ASSERT_EQ(top.GetCount(), 3);
  const auto* tools = dynamic_cast<const CXTPControlPopup*>(top.GetAt(1));
  ASSERT_TRUE(tools && tools->GetCommandBar());
  EXPECT_EQ(MainFrameTestCaptions(*tools->GetCommandBar()->GetControls()), std::vector<std::string>{"&Preferences...\tCtrl+Shift+P"})
      << "the resource-manager menu and the script placeholder are gone";
  for (UINT placeholder = 45228; placeholder <= 45233; ++placeholder)
    EXPECT_EQ(bars->FindControl(xtpControlError, placeholder, FALSE, TRUE), nullptr) << placeholder;

  const UINT open = MainFrameTestCommand(u"ID_DATABASE_OPEN");
  ASSERT_NE(open, 0u);
  CXTPControl* openControl = bars->FindControl(xtpControlError, open, FALSE, TRUE);
  ASSERT_NE(openControl, nullptr);
  EXPECT_EQ(plat::ToUtf8(openControl->GetTooltip().view()).rfind("Opens an existing database.", 0), 0u)
      << plat::ToUtf8(openControl->GetTooltip().view());
  EXPECT_FALSE(bars->FindControl(xtpControlError, MainFrameTestCommand(u"ID_DATABASE_OPEN_RO"), FALSE, TRUE)
                   ->IsVisible())
      << "a hideable command shows only in the expanded menu";
  EXPECT_EQ(XTPImageManager()->GetIconWidths(open), (std::vector<int>{16, 24, 32}));
  // The program's icon is both window icons.
  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(frame.SendMessage(WM_GETICON, ICON_BIG)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(frame.SendMessage(WM_GETICON, ICON_SMALL)), icon);

  struct Key {
    WPARAM key;
    const char16_t* command;
  };
  // The keys' commands would open their dialogs: only their arrival counts.
  frame.recordOnly = true;
  for (const Key& k : {Key{'O', u"ID_DATABASE_OPEN"}, Key{'N', u"ID_DATABASE_NEW"}}) {
    SCOPED_TRACE(plat::ToUtf8(k.command));
    frame.commands.clear();
    EXPECT_TRUE(MainFrameTestCtrlKey(frame, k.key));
    EXPECT_EQ(frame.commands, std::vector<UINT>{MainFrameTestCommand(k.command)});
  }

  // With the focus in a docked pane, a window within it, a floating pane
  // and a window within that, the shortcuts reach their commands; the
  // docked ones are inside the frame's windows, the floating pane's frame
  // is a pop-up of its own (the frame's own hot keys leave it alone).
  CXTPDockingPaneManager* panes = frame.GetDockingPaneManager();
  ASSERT_TRUE(panes && panes->m_hWnd);
  CWnd docked, dockedInner, floating, floatingInner;
  ASSERT_TRUE(docked.CreateEx(0, nullptr, u"docked", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 0));
  ASSERT_TRUE(dockedInner.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &docked, 1));
  ASSERT_TRUE(floating.CreateEx(0, nullptr, u"floating", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 0));
  ASSERT_TRUE(floatingInner.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &floating, 1));
  CXTPDockingPane* dockedPane = panes->CreatePane(0x7F01, CRect(0, 0, 200, 200), xtpPaneDockLeft);
  CXTPDockingPane* floatingPane = panes->CreatePane(0x7F02, CRect(0, 0, 200, 200), xtpPaneDockRight);
  ASSERT_TRUE(dockedPane && floatingPane);
  dockedPane->Attach(&docked);
  floatingPane->Attach(&floating);
  ASSERT_TRUE(panes->FloatPane(floatingPane, CRect(300, 300, 600, 500)));
  ASSERT_TRUE(floatingPane->IsFloating());
  ASSERT_FALSE(dockedPane->IsFloating());
  struct Place {
    const char* what;
    CWnd* focus;
    bool inside;
  };
  frame.recordOnly = true;
  for (const Place& p : {Place{"a docked pane", &docked, true},
                         Place{"a window in a docked pane", &dockedInner, true},
                         Place{"a floating pane", &floating, false},
                         Place{"a window in a floating pane", &floatingInner, false}}) {
    SCOPED_TRACE(p.what);
    p.focus->SetFocus();
    ASSERT_EQ(::GetFocus(), p.focus->m_hWnd);
    EXPECT_EQ(VXGUIWndHelper::HasFocusRecurse(&frame), p.inside);
    EXPECT_EQ(VXGUIWndHelper::HasFocusRecurse(floatingPane->GetParentContainer()->GetMiniWnd()), !p.inside);
    frame.commands.clear();
    EXPECT_TRUE(MainFrameTestCtrlKey(frame, 'O'));
    EXPECT_EQ(frame.commands, std::vector<UINT>{open});
  }
  frame.recordOnly = false;

  frame.SendMessage(WM_COMMAND, ID_APP_EXIT);
  EXPECT_EQ(frame.m_hWnd, nullptr) << "the exit command closes the frame";
}

namespace {

// The window's rectangle in the frame's client coordinates.
CRect MainFrameTestPlace(CMainFrame& frame, CWnd& window) {
  CRect rect;
  window.GetWindowRect(&rect);
  frame.ScreenToClient(&rect);
  return rect;
}

}  // namespace

TEST(MainFrame, TheShownViewTakesWhatTheBarsLeaveAndNothingMovesWhileMinimizedOrEmpty) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(MainFrameTestCreate(frame, CRect(0, 0, 1000, 700)));
  frame.ShowWindow(SW_SHOWNORMAL);
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_CHILD | WS_VISIBLE, CRect(1, 1, 2, 2), &frame,
                            CMainFrame::kIDWelcomeView));
  frame.SetActiveViewForTesting(&view);
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  ASSERT_NE(menuBar, nullptr);
  // The view lies between the menu bar and the status bar, as wide as the
  // client area; a new size of the frame takes it along.
  for (const CSize size : {CSize(1000, 700), CSize(640, 480)}) {
    SCOPED_TRACE(size.cx);
    frame.MoveWindow(0, 0, size.cx, size.cy);
    frame.RecalcLayout();
    CRect client;
    frame.GetClientRect(&client);
    const CRect placed = MainFrameTestPlace(frame, view);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right, client.right);
    // The ID plate takes its strip right below the bars, the view the rest.
    ASSERT_NE(frame.GetIDPlate(), nullptr);
    const CRect plate = MainFrameTestPlace(frame, *frame.GetIDPlate());
    EXPECT_EQ(plate.top, MainFrameTestPlace(frame, *menuBar).bottom);
    EXPECT_EQ(plate.right, client.right);
    EXPECT_EQ(placed.top, plate.bottom);
    EXPECT_GT(placed.top, 0);
    EXPECT_EQ(placed.bottom, MainFrameTestPlace(frame, *frame.GetStatusBar()).top);
    EXPECT_LT(placed.bottom, client.bottom);
  }
  // Minimized, the view stays where it is; restored, it is laid out again.
  // (An empty client area cannot be had here: the frame keeps a least size.)
  const CRect elsewhere(5, 5, 50, 50);
  frame.ShowWindow(SW_SHOWMINIMIZED);
  view.MoveWindow(&elsewhere);
  frame.RecalcLayout();
  EXPECT_EQ(MainFrameTestPlace(frame, view), elsewhere);
  frame.ShowWindow(SW_RESTORE);
  frame.RecalcLayout();
  EXPECT_GT(MainFrameTestPlace(frame, view).top, MainFrameTestPlace(frame, *menuBar).bottom);
  frame.SetActiveViewForTesting(nullptr);
  view.DestroyWindow();
  frame.DestroyWindow();
}

TEST(MainFrame, TheActivityPanesHaveTheirClassesAndClosingStopsTheirWorkers) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  MainFrameTestProgram program(folder);
  ASSERT_TRUE(program.Started());
  {
    CMainFrame frame;
    ASSERT_TRUE(MainFrameTestCreate(frame));
    CXTPStatusBar* bar = frame.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(dynamic_cast<CStatusBarBusyPane*>(bar->FindPane(CMainFrame::kPaneBusy)), nullptr);
    EXPECT_NE(dynamic_cast<CStatusBarBusyPane*>(bar->FindPane(CMainFrame::kPaneBusyData)), nullptr);
    EXPECT_NE(dynamic_cast<CStatusBarBusyPane*>(bar->FindPane(CMainFrame::kPaneBusyScript)), nullptr);
    EXPECT_NE(dynamic_cast<CStatusBarEngineMonitor*>(bar->FindPane(CMainFrame::kPaneEngineMonitor)), nullptr);
    EXPECT_NE(dynamic_cast<CStatusBarPrintQueuePane*>(bar->FindPane(CMainFrame::kPanePrintQueue)), nullptr);
    EXPECT_FALSE(bar->FindPane(CMainFrame::kPanePrintQueue)->IsVisible());
    // Timer 2's work: the four workers start once.
    frame.OnActivityTimer(CMainFrame::kTimerStatusWorkers);
    frame.OnActivityTimer(CMainFrame::kTimerStatusWorkers);
    for (int i = 0; i < 3; ++i) ASSERT_NE(frame.GetBusyWorker(i), nullptr) << i;
    ASSERT_NE(frame.GetPrintQueueWorker(), nullptr);
    EXPECT_TRUE(testsupport::Eventually([] {
      return testsupport::ThreadsNamed("CStatusBarBusyP") == 3 && testsupport::ThreadsNamed("CStatusBarPrint") == 1;
    }));
    // The frame's busy count rising from 0 sets the general pane's event.
    frame.SetBusy(true, false);
    EXPECT_TRUE(frame.GetBusyWorker(0)->IsBusy());
    EXPECT_TRUE(testsupport::Eventually([&] { return frame.GetBusyWorker(0)->RepaintCount() >= 2; }));
  }
  // The frame waited for their workers' ends; the system may take a moment
  // more to take the threads themselves away.
  EXPECT_TRUE(testsupport::Eventually([] {
    return testsupport::ThreadsNamed("CStatusBarBusyP") == 0 && testsupport::ThreadsNamed("CStatusBarPrint") == 0;
  }));
}
