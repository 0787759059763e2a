// The main frame's engine callback against the real engine, on the
// offscreen platform: opening a database of 1,000 files moves the status
// bar's progress pane from 0 to 100 with each step's text and hides it at
// the end; a database protected by a password prompts in a masked edit,
// prompts again with a warning beep after a wrong password, opens with the
// right one, and gives up with 10010 when Cancel is chosen, and the typed
// password leaves its dialog once with no copy kept there; open steps
// without a text of their own only move the position; a folder read
// without a progress dialog answers 1 and is not forwarded; with the
// frame's progress dialog the scan shows its counts at most once a second
// and Cancel turns the next answers into 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "src/app/application/RKPWDlg.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/Watchdog.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"
#include "win32/Paths.h"

namespace {


// Every open step's text names its code, so a text out of place shows.
std::string EngineCallbackStrings() {
  std::string strings;
  const char* steps[] = {"INIT", "CATALOG", "HISTORY", "METABASE", "TAGS", "SETTINGS", "TIMELINE", "XMP",
                         "SECONDARY", "MBWAIT", "QUEUES", "PENDINGFOLDERS", "SHAPECACHE", "RELMAN", "COLMAN",
                         "FLDSWEEPER", "QUERYMAN", "ETUPDATE", "UPDATEKEYWORDS", "PORTABILITY", "FINALSTEPS"};
  for (const char* step : steps)
    strings += appevents::String((std::string("VXR_MAINFRAME_STATUSBAR_DBOPEN_") + step).c_str(),
                                 (std::string("open ") + step).c_str());
  return strings;
}

std::string EngineCallbackMessages() {
  return "<msg resid=\"VXR_MSG_OPENDB_PASSWORD\"><m xml:lang=\"x-default\"><cap>The database is protected</cap>"
         "<cont>Its password:</cont></m></msg>";
}

// The window the frame owns with a password edit: the prompt.
HWND EngineCallbackPrompt(HWND frame) {
  for (HWND w = ::GetWindow(frame, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (w != frame && ::GetWindow(w, GW_OWNER) == frame && ::GetDlgItem(w, CRKPWDlg::kPasswordEditID)) return w;
  return nullptr;
}

struct EngineCallbackPane {
  bool visible;
  int position;
  std::string text;
};

EngineCallbackPane EngineCallbackPaneNow(CMainFrame& frame) {
  auto* pane = dynamic_cast<CXTPStatusBarProgressPane*>(frame.GetStatusBar()->FindPane(CMainFrame::kPaneProgress));
  if (!pane) return {false, -1, ""};
  return {pane->IsVisible() != FALSE, pane->GetPos(), plat::ToUtf8(frame.GetStatusBar()->GetPaneText(0).view())};
}

}  // namespace

TEST(EngineCallback, OpeningAThousandFilesMovesTheProgressPaneWithEachStepsText) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed(EngineCallbackStrings());
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &fs, framed.folder);
  const std::u16string path = framed.folder.Win(u"thousand.rkd5");
  ASSERT_EQ(engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  {
    CRKSQLite db;
    ASSERT_EQ(db.Open(path.c_str(), 1, false, true, true, 10), 0);
    ASSERT_TRUE(testsupport::WriteCatalogFixture(db, 1000, 10, 0));
  }
  // What the frame shows each time an engine event reached its views.
  struct Seen {
    UINT group, code;
    EngineCallbackPane pane;
  };
  std::vector<Seen> seen;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventEngine && e.m_pEvent)
      seen.push_back({e.m_pEvent->Major(), e.m_pEvent->Minor(), EngineCallbackPaneNow(frame)});
  });
  ASSERT_EQ(engine->Open(CString(path.c_str()), &CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(&frame), false,
                         true, false),
            10001u);
  engine->Close(nullptr, 0);
  std::vector<Seen> open;
  for (const Seen& s : seen)
    if (s.group >= 100 && s.group <= 102) open.push_back(s);
  ASSERT_GE(open.size(), 3u);
  EXPECT_EQ(open.front().group, 100u);
  EXPECT_TRUE(open.front().pane.visible);
  EXPECT_EQ(open.front().pane.position, 0);
  EXPECT_EQ(open.back().group, 102u);
  EXPECT_FALSE(open.back().pane.visible);
  int highest = 0;
  std::vector<std::string> texts;
  for (const Seen& s : open) {
    if (s.group != 101) continue;
    SCOPED_TRACE(s.code);
    EXPECT_TRUE(s.pane.visible);
    highest = std::max(highest, s.pane.position);
    texts.push_back(s.pane.text);
  }
  EXPECT_EQ(highest, 100);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "open INIT");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "open CATALOG"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "open FINALSTEPS"), texts.end());
}

TEST(EngineCallback, AProtectedDatabaseAsksUntilTheRightPasswordAndCancelGivesUp) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed(EngineCallbackStrings(), EngineCallbackMessages());
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOW);
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &fs, framed.folder);
  const std::u16string path = framed.folder.Win(u"protected.rkd5");
  CRKEngine5::SCreateInfo info;
  info.Password = u"s3cret";
  ASSERT_EQ(engine->Create(CString(path.c_str()), nullptr, 0, info), 10001u);

  struct Case {
    const char* what;
    std::vector<const char16_t*> answers;  // null: Cancel
    DWORD result;
  };
  const Case cases[] = {
      {"two wrong passwords, then the right one", {u"wrong", u"S3CRET", u"s3cret"}, 10001u},
      {"Cancel at once", {nullptr}, 10010u},
      {"a wrong password, then Cancel", {u"wrong", nullptr}, 10010u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t prompts = 0;
    std::vector<unsigned> beepsAtPrompt;
    bool masked = true, visible = true;
    testsupport::ModalScript script;
    script.step = [&] {
      HWND prompt = EngineCallbackPrompt(frame.m_hWnd);
      HWND edit = prompt ? ::GetDlgItem(prompt, CRKPWDlg::kPasswordEditID) : nullptr;
      // Each prompt once: the one just answered, with its text, may not have gone yet.
      if (!edit || ::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) != 0 || prompts >= c.answers.size()) return false;
      char16_t cls[16] = {};
      ::GetClassNameW(edit, cls, 16);
      masked = masked && std::u16string(cls) == u"EDIT" && (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD) &&
               (::GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      visible = visible && ::IsWindowVisible(prompt) && ::IsWindowVisible(edit);
      beepsAtPrompt.push_back(plat::ui::MessageBeepsForTesting());
      const char16_t* answer = c.answers[prompts++];
      if (answer) ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer));
      ::SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(answer ? IDOK : IDCANCEL, BN_CLICKED), 0);
      return prompts == c.answers.size();
    };
    const unsigned beepsBefore = plat::ui::MessageBeepsForTesting();
    script.Start();
    testsupport::Watchdog watchdog("the password prompts", 60);
    const DWORD result = engine->Open(CString(path.c_str()), &CMainFrame::EngineCallback,
                                      reinterpret_cast<DWORD_PTR>(&frame), false, true, false);
    engine->Close(nullptr, 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(prompts, c.answers.size());
    EXPECT_TRUE(masked);
    EXPECT_TRUE(visible);
    // The first prompt comes without a beep, every later one after a warning beep.
    ASSERT_EQ(beepsAtPrompt.size(), c.answers.size());
    for (size_t i = 0; i < beepsAtPrompt.size(); ++i) EXPECT_EQ(beepsAtPrompt[i] - beepsBefore, i) << i;
  }
  EXPECT_EQ(program.LogText().find("s3cret"), std::string::npos);
}

TEST(EngineCallback, ThePasswordLeavesItsDialogOnceAndTheDialogKeepsNoCopy) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed({}, EngineCallbackMessages());
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOW);
  CRKPWDlg dialog(&frame, CRKResManager::Instance());
  dialog.ShowInputBox();
  testsupport::ModalScript script;
  script.step = [&] {
    HWND edit = dialog.m_hWnd ? ::GetDlgItem(dialog.m_hWnd, CRKPWDlg::kPasswordEditID) : nullptr;
    if (!edit) return false;
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"typed secret"));
    dialog.ClickButton(IDOK);
    return true;
  };
  script.Start();
  testsupport::Watchdog watchdog("the password dialog", 120);
  ASSERT_EQ(CRKResManager::Instance()->TaskDialog(u"VXR_MSG_OPENDB_PASSWORD",
                                                  CRKResManager::kButtonOK | CRKResManager::kButtonCancel, &dialog,
                                                  nullptr, true, false, 0),
            IDOK);
  EXPECT_EQ(plat::ToUtf8(dialog.TakePassword().view()), "typed secret");
  EXPECT_TRUE(dialog.GetInputBoxText().IsEmpty());
  EXPECT_TRUE(dialog.TakePassword().IsEmpty());
}

TEST(EngineCallback, StepsWithoutATextMoveOnlyThePositionAndAFolderReadAloneIsNotForwarded) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed(EngineCallbackStrings());
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  int forwarded = 0;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent&) { ++forwarded; });
  const auto call = [&](UINT group, UINT code, UINT first) {
    VXEvent event(SEventID{group, code}, first, 0u, u"C:\\Pictures\\", nullptr, nullptr, 100, 0);
    return CMainFrame::EngineCallback(&event, reinterpret_cast<DWORD_PTR>(&frame));
  };
  EXPECT_EQ(call(100, 0, 0), 1);
  EXPECT_EQ(call(101, 100, 5), 1);
  EXPECT_EQ(EngineCallbackPaneNow(frame).text, "open INIT");
  for (UINT code : {113u, 122u, 150u, 199u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(call(101, code, 40 + code % 50), 1);
    const EngineCallbackPane pane = EngineCallbackPaneNow(frame);
    EXPECT_EQ(pane.position, static_cast<int>(40 + code % 50));
    EXPECT_EQ(pane.text, "open INIT");
  }
  const int before = forwarded;
  EXPECT_EQ(call(122, 0, 3), 1);
  EXPECT_EQ(call(123, 0, 3), 1);
  EXPECT_EQ(forwarded, before);
  EXPECT_EQ(call(102, 0, 0), 1);
  EXPECT_FALSE(EngineCallbackPaneNow(frame).visible);
  EXPECT_EQ(forwarded, before + 1);
}

// The scan's steps with the frame's progress dialog open: the folder read
// shows its folder and counts, the scan's progress comes at most once a
// second, and once Cancel was pressed the scan's and processing's steps
// answer 0, which makes the engine stop.
TEST(EngineCallback, WithTheProgressDialogTheScanShowsItsCountsAndCancelStopsIt) {
  if (!testsupport::InFreshProcess()) return;
  const std::string strings =
      appevents::String("VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_FOOTER", "{folders} folders, {files} files") +
      appevents::String("VXR_MAINFRAME_PROGRESSDLG_PROCESSFOLDERS_FOOTER", "{files} of {totalfiles}");
  appevents::Framed framed(strings);
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOW);
  ASSERT_TRUE(frame.ShowProgressDialog(true, false, 500, true));
  CRKProgressDialog* dialog = frame.GetProgressDialog();
  ASSERT_NE(dialog, nullptr);
  const auto call = [&](UINT group, UINT first, UINT second) {
    VXEvent event(SEventID{group, 0}, first, second, u"C:\\Pictures\\2024\\", nullptr, nullptr, 100, 0);
    return CMainFrame::EngineCallback(&event, reinterpret_cast<DWORD_PTR>(&frame));
  };
  const auto footer = [&] { return plat::ToUtf8(dialog->GetShownFooter().view()); };
  EXPECT_EQ(call(120, 0, 0), 1);
  EXPECT_TRUE(dialog->IsMarquee());
  EXPECT_EQ(call(122, 1, 5), 1);
  EXPECT_EQ(footer(), "1 folders, 5 files");
  EXPECT_EQ(call(123, 1, 9), 1);
  EXPECT_EQ(footer(), "1 folders, 9 files");
  // A second step within the second after changes nothing; one that comes
  // later on a slow machine may show its counts.
  const ULONGLONG shown = ::GetTickCount64();
  EXPECT_EQ(call(123, 1, 12), 1);
  if (::GetTickCount64() - shown <= 1000) EXPECT_EQ(footer(), "1 folders, 9 files");
  dialog->ClickButton(IDCANCEL);
  ASSERT_TRUE(dialog->m_bCancelled);
  EXPECT_EQ(call(122, 2, 14), 0);
  EXPECT_EQ(call(121, 0, 0), 1);
  EXPECT_EQ(call(125, 3, 0), 1);
  EXPECT_EQ(dialog->GetRangeMax(), 3);
  EXPECT_EQ(call(128, 0, 0), 0);
  EXPECT_EQ(dialog->GetPos(), 1);
  EXPECT_EQ(call(126, 0, 0), 1);
  EXPECT_EQ(frame.GetBusyCount(), 0);
  frame.CloseProgressDialog();
}

namespace {

// The step of a real scan that presses the dialog's Cancel: the 20th folder
// read. The engine's events pass on to the frame's callback.
struct EngineCallbackScan {
  CMainFrame* frame = nullptr;
  CRKProgressDialog* dialog = nullptr;
  int foldersRead = 0;
  bool cancelled = false;
  int answersAfterCancel = 0;
  int nonZeroAfterCancel = 0;
  int filesFoundAfterCancel = 0;
  std::vector<ULONGLONG> scanUpdates;  // when a scan progress step changed the footer
};

int EngineCallbackScanStep(VXEvent* event, DWORD_PTR value) {
  auto& scan = *reinterpret_cast<EngineCallbackScan*>(value);
  if (event->Major() == 122 && ++scan.foldersRead == 20) {
    scan.dialog->ClickButton(IDCANCEL);
    scan.cancelled = true;
  }
  const CString before = scan.dialog->GetShownFooter();
  const int answer = CMainFrame::EngineCallback(event, reinterpret_cast<DWORD_PTR>(scan.frame));
  if (scan.cancelled && (event->Major() == 122 || event->Major() == 123)) {
    ++scan.answersAfterCancel;
    if (answer != 0) ++scan.nonZeroAfterCancel;
  }
  if (scan.cancelled && event->Major() == 123) ++scan.filesFoundAfterCancel;
  if (event->Major() == 123 && scan.dialog->GetShownFooter() != before) scan.scanUpdates.push_back(::GetTickCount64());
  return answer;
}

}  // namespace

// A real scan of 60 folders with the frame's progress dialog open: the scan
// progress changes the footer at most once a second, and Cancel pressed at
// the 20th folder makes every later answer 0, so the engine reads no file
// of the rest.
TEST(EngineCallback, ARealScanWithTheProgressDialogStopsWhenCancelIsPressed) {
  if (!testsupport::InFreshProcess()) return;
  const std::string strings =
      appevents::String("VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_FOOTER", "{folders} folders, {files} files") +
      appevents::String("VXR_MAINFRAME_PROGRESSDLG_PROCESSFOLDERS_FOOTER", "{files} of {totalfiles}");
  appevents::Framed framed(strings);
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  vxpimgrtest::PlugInFolder plugins;
  plugins.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG"));
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&plugins.log, plugins.Win(), nullptr));
  CTZLLogfile log;
  VXFileSystem fs;
  auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
  engine->VXPGetProperty(1100)->SetString(CString(framed.folder.Win(u"cache").c_str()));
  // No metadata tool: the scan alone is under test.
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(framed.folder.Win(u"no-tool\\exiftool").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  const CString path(framed.folder.Win(u"scan.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  ASSERT_EQ(engine->Open(path, nullptr, 0, false, true, false), 10001u);
  VXPIP pattern;
  ASSERT_TRUE(vxpiptest::MakePattern(pattern, 16, 16));
  VXBlob blob;
  ASSERT_TRUE(pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true));
  const std::string jpeg(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
  for (int f = 0; f < 60; ++f) {
    const std::string folder = framed.folder.Posix("tree/f" + std::to_string(f));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 5; ++i) std::ofstream(folder + "/p" + std::to_string(i) + ".jpg", std::ios::binary) << jpeg;
  }

  frame.ShowWindow(SW_SHOW);
  ASSERT_TRUE(frame.ShowProgressDialog(true, false, 500, true));
  EngineCallbackScan scan;
  scan.frame = &frame;
  scan.dialog = frame.GetProgressDialog();
  ASSERT_NE(scan.dialog, nullptr);
  const DWORD scanned = engine->ScanFolders(std::vector<CString>{CString(framed.folder.Win(u"tree").c_str())}, true,
                                            nullptr, nullptr, &EngineCallbackScanStep, reinterpret_cast<DWORD_PTR>(&scan));
  EXPECT_TRUE(scanned == 10001u || scanned == 10010u) << scanned;
  EXPECT_TRUE(scan.dialog->m_bCancelled);
  EXPECT_EQ(scan.nonZeroAfterCancel, 0);
  // The folders after the cancelled one are passed over unread: none of
  // their files is found, and none is catalogued.
  EXPECT_EQ(scan.filesFoundAfterCancel, 0);
  EXPECT_LE(engine->Catalog().NumberOfFiles(), 19u * 5u);
  for (size_t i = 1; i < scan.scanUpdates.size(); ++i)
    EXPECT_GE(scan.scanUpdates[i] - scan.scanUpdates[i - 1], 1000u);
  frame.CloseProgressDialog();
  engine->Close(nullptr, 0);
}
