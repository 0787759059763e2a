// The main frame's folder scans into a real database on the offscreen
// platform, its notes answered through the program's answer list: the
// caller's flags decide the recursion (bit 2 over bit 4, 0 the engine's
// option, which stays as it was); a scan without recursion loads its
// folders only up to the first with sub-folders, warns once and scans them
// all; the keep-offline note comes once per run, and never again once its
// box is left checked; with the loader overlay on, 200 pending entries
// bring neither overlay nor note and 201 arm the overlay's timer; an empty
// list does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "imaging/VXPIP.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/WinUser.h"

namespace {

using Options = CRKEngine5::SScanFolderOptions;

// Both messages carry a "Do not show again" box. The parameter sets how the keep-offline box
// starts, and since the answer list only picks a button, that is also how it is left. The
// background note's box starts clear in either case.
std::string MainFrameScanMessages(bool noteChecked) {
  std::string messages = std::string("<msg resid=\"VXR_MSG_APP_RESCAN_KEEP_OFFLINE\"><m xml:lang=\"x-default\">") +
                         "<cap>VXR_MSG_APP_RESCAN_KEEP_OFFLINE</cap><ver checked=\"" + (noteChecked ? "1" : "0") +
                         "\">Do not show again</ver></m></msg>";
  messages += "<msg resid=\"VXR_MSG_APP_INFO_BACKGROUNDPROCESSING\"><m xml:lang=\"x-default\">"
              "<cap>VXR_MSG_APP_INFO_BACKGROUNDPROCESSING</cap><ver checked=\"0\">Do not show again</ver></m></msg>";
  return messages;
}

// A database with a JPEG format in the engine, open in the engine the
// frame uses, and folders of pictures the test writes.
struct Scanning {
  // Each step adds its outcome to ready, and the && chain skips a database or picture step once an
  // earlier one has failed. A test has to assert ready before it scans.
  explicit Scanning(bool noteChecked = false)
      : framed(appevents::String("VXR_INFOPOPUP_RESCAN_SUBFOLDERWARNING", "Sub-folders are left out"),
               MainFrameScanMessages(noteChecked)) {
    plugins.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG .JPEG"));
    ready = framed.ready && manager.Startup(&log, plugins.Win(), nullptr);
    engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(framed.folder.Win(u"cache").c_str()));
    // No metadata tool: the scan alone is under test.
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(framed.folder.Win(u"no-tool\\exiftool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path(framed.folder.Win(u"scan.rkd5").c_str());
    // 10001 is the result these tests take as success, from the engine and from its update queue
    // alike. The database is created first and then opened as a separate step.
    ready = ready && engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u &&
            engine->Open(path, nullptr, 0, false, true, false) == 10001u;
    VXPIP pattern;
    VXBlob blob;
    // One 8 by 8 pattern is encoded to JPEG in memory, and its bytes are reused for each picture
    // file. The pictures are thus identical in content and are told apart by path alone.
    ready = ready && vxpiptest::MakePattern(pattern, 8, 8) &&
            pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true);
    jpeg.assign(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    framed.program.App().LendEngineForTesting(engine.get());
    // Scans run without the loader overlay unless a test turns it on.
    SetOverlay(false);
  }
  // The order matters: the dialog and the window go while the engine is still lent and open, then
  // the program gives the engine back, and only then is it closed. The program inside framed is
  // destroyed after the engine and must not keep a pointer to it.
  ~Scanning() {
    framed.frame.CloseProgressDialog();
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    engine->Close(nullptr, 0);
  }
  // A picture at the path below the test's folder, its folders made.
  CString Picture(const std::string& relative) {
    const std::filesystem::path file = framed.folder.Posix(relative);
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before a scan can read it.
    std::ofstream(file, std::ios::binary) << jpeg;
    return Win(relative);
  }
  CString Win(const std::string& relative) const {
    return CString(framed.folder.Win(plat::FromUtf8(relative)).c_str());
  }
  // An id of 0 means that the database has no file at this path.
  bool Catalogued(const std::string& relative) const { return engine->GetFile(Win(relative), 0) != 0; }
  // Bits are set first and cleared second, so a bit given in both arguments ends up clear. Bits in
  // neither keep their value.
  void SetEngineFlags(DWORD set, DWORD clear) {
    Options options = engine->GetScanFolderOptions();
    options.flags = (options.flags | set) & ~clear;
    engine->SetScanFolderOptions(options);
  }
  void SetOverlay(bool on) {
    framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefUseLoaderOverlay)->SetBool(on);
  }
  // Calls the frame directly, without a menu command, and returns the messages shown meanwhile. An
  // empty string means the scan asked and said nothing.
  std::string Scan(const std::vector<CString>& folders, int flags) {
    return appevents::Said(framed.folder, [&] { framed.frame.ScanFolders(folders, flags); });
  }
  // Gives the last path component of each folder the frame examined for sub-folders, in the
  // frame's order, so that tests can compare short names.
  std::vector<std::string> Checked() const {
    std::vector<std::string> out;
    for (const CString& path : framed.frame.ScanCheckedFoldersForTesting())
      out.push_back(plat::ToUtf8(VXFileSystem::GetNameExtFromFileName(path).view()));
    return out;
  }

  // The log outlives the plug-in manager, which logs its shutdown.
  CTZLLogfile log;
  VXFileSystem fs;
  appevents::Framed framed;
  vxpimgrtest::PlugInFolder plugins;
  vxpimgrtest::TestManager manager;
  // Declared after the log, the file system and the plug-in manager, whose addresses it is given,
  // so it is destroyed before them.
  std::unique_ptr<CRKEngine5> engine;
  std::string jpeg;
  bool ready = false;
};

// On false, elapse keeps the caller's value; a test that starts it at 0 then also fails its check
// of the interval.
bool MainFrameScanTimerArmed(CMainFrame& frame, UINT_PTR id, UINT* elapse = nullptr) {
  plat::ui::WindowTimerStateForTesting timer;
  if (!plat::ui::WindowTimerForTesting(frame.m_hWnd, id, &timer)) return false;
  if (elapse) *elapse = timer.elapse;
  return true;
}

}  // namespace

TEST(MainFrameScan, TheCallersFlagsDecideTheRecursionAndTheEnginesOptionStays) {
  // Set before the call below, so that the process in which the test body runs already has the
  // answers in its environment.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Scanning scanning;
  ASSERT_TRUE(scanning.ready);
  struct Case {
    const char* name;
    // Bit 2 asks for recursion and bit 4 forbids it. 6 carries both, and recursion wins; 0 carries
    // neither and leaves the choice to the engine's option.
    int flags;
    bool engineRecurses;
    bool subfolderScanned;
  } cases[] = {
      {"recurse and do-not-recurse", 6, false, true},
      {"recurse", 2, false, true},
      {"do not recurse", 4, true, false},
      {"none, the engine recurses", 0, true, true},
      {"none, the engine does not", 0, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, t0 to t4, so a file catalogued by an earlier case cannot
    // make a later one pass.
    const std::string top = "t" + std::to_string(n++);
    scanning.Picture(top + "/a.jpg");
    scanning.Picture(top + "/sub/b.jpg");
    // In the three cases with caller's flags the engine's option is set to the opposite of the
    // expected outcome, so the result can only come from the flags.
    if (c.engineRecurses)
      scanning.SetEngineFlags(Options::eSubFolders, 0);
    else
      scanning.SetEngineFlags(0, Options::eSubFolders);
    const Options before = scanning.engine->GetScanFolderOptions();
    // The list of examined folders starts anew with each scan: "do not recurse" fills it, and the
    // case after it expects it empty.
    scanning.Scan({scanning.Win(top)}, c.flags);
    EXPECT_TRUE(scanning.Catalogued(top + "/a.jpg"));
    EXPECT_EQ(scanning.Catalogued(top + "/sub/b.jpg"), c.subfolderScanned);
    // Only a scan without recursion looks for sub-folders.
    EXPECT_EQ(scanning.Checked().empty(), c.subfolderScanned);
    EXPECT_TRUE(scanning.engine->GetScanFolderOptions() == before);
    // The frame may have no dialog object at all or one without a window; both count as closed.
    EXPECT_EQ(scanning.framed.frame.GetProgressDialog() && scanning.framed.frame.GetProgressDialog()->GetSafeHwnd(),
              false);
  }
}

TEST(MainFrameScan, ANonRecursiveScanLoadsFoldersUpToTheFirstWithSubfoldersWarnsOnceAndScansAll) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Scanning scanning;
  ASSERT_TRUE(scanning.ready);
  scanning.Picture("one/a.jpg");
  scanning.Picture("two/b.jpg");
  scanning.Picture("two/inner/c.jpg");
  scanning.Picture("three/d.jpg");
  scanning.Picture("three/deeper/e.jpg");
  CRKInfoPopupManager* popups = scanning.framed.frame.GetInfoPopupManager();
  ASSERT_NE(popups, nullptr);
  // The warning must not have been shown yet, or the check after the scan would prove nothing.
  ASSERT_FALSE(popups->WasShown(u"VXR_INFOPOPUP_RESCAN_SUBFOLDERWARNING"));
  scanning.Scan({scanning.Win("one"), scanning.Win("two"), scanning.Win("three")}, CMainFrame::kScanDoNotRecurse);
  // "one" has no sub-folder, so the search goes on; "two" has "inner", which settles the question.
  // "three" is not examined, although it has a sub-folder too.
  EXPECT_EQ(scanning.Checked(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(popups->WasShown(u"VXR_INFOPOPUP_RESCAN_SUBFOLDERWARNING"));
  // Stopping the search does not shorten the scan: "three" is missing from the list above, yet its
  // picture is catalogued.
  for (const char* file : {"one/a.jpg", "two/b.jpg", "three/d.jpg"}) EXPECT_TRUE(scanning.Catalogued(file)) << file;
  EXPECT_FALSE(scanning.Catalogued("two/inner/c.jpg"));
}

TEST(MainFrameScan, TheKeepOfflineNoteComesOncePerRunAndAnEmptyListDoesNothing) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Scanning scanning;
  ASSERT_TRUE(scanning.ready);
  // With recursion on in the engine and flags of 0, the sub-folder warning stays out of these
  // scans. The cleared offline option is what brings the keep-offline note.
  scanning.SetEngineFlags(Options::eSubFolders, Options::eRemoveOffline);
  scanning.Picture("a/a.jpg");
  // An empty list must not use up the note either: it still appears at the first real scan below.
  EXPECT_EQ(scanning.Scan({}, 0), "");
  EXPECT_EQ(scanning.Scan({}, 0), "");
  const std::string first = scanning.Scan({scanning.Win("a")}, 0);
  EXPECT_NE(first.find(": VXR_MSG_APP_RESCAN_KEEP_OFFLINE -> 1\n"), std::string::npos) << first;
  // The background note comes once too.
  EXPECT_NE(first.find(": VXR_MSG_APP_INFO_BACKGROUNDPROCESSING -> 1\n"), std::string::npos) << first;
  // Both notes have now been shown in this run, so the same scan is silent.
  EXPECT_EQ(scanning.Scan({scanning.Win("a")}, 0), "");
  // The next run asks again: the box was left clear.
  scanning.framed.frame.GetInfoPopupManager()->ForgetShown();
  EXPECT_NE(scanning.Scan({scanning.Win("a")}, 0).find(": VXR_MSG_APP_RESCAN_KEEP_OFFLINE -> 1\n"), std::string::npos);
  // With the engine's keep-offline option set there is no note.
  scanning.framed.frame.GetInfoPopupManager()->ForgetShown();
  scanning.SetEngineFlags(Options::eRemoveOffline, 0);
  // Only the keep-offline text is searched for, because forgetting what was shown may bring back
  // the background note as well.
  EXPECT_EQ(scanning.Scan({scanning.Win("a")}, 0).find("KEEP_OFFLINE"), std::string::npos);
}

TEST(MainFrameScan, TheKeepOfflineNoteLeftCheckedNeverComesAgain) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Scanning scanning(true);
  ASSERT_TRUE(scanning.ready);
  scanning.SetEngineFlags(Options::eSubFolders, Options::eRemoveOffline);
  scanning.Picture("a/a.jpg");
  // A box that starts checked does not suppress the note the first time; it takes effect once the
  // note has been answered.
  EXPECT_NE(scanning.Scan({scanning.Win("a")}, 0).find(": VXR_MSG_APP_RESCAN_KEEP_OFFLINE -> 1\n"), std::string::npos);
  EXPECT_FALSE(scanning.framed.frame.IsInfoPopupEnabled(u"mainfrm.keepoffline"));
  // This clears only the memory of what was shown in this run. The note stays away afterwards
  // because of the choice kept under the key checked above.
  scanning.framed.frame.GetInfoPopupManager()->ForgetShown();
  EXPECT_EQ(scanning.Scan({scanning.Win("a")}, 0).find("KEEP_OFFLINE"), std::string::npos);
}

TEST(MainFrameScan, WithTheLoaderOverlayOnlyMoreThan200PendingEntriesArmItsTimer) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Scanning scanning;
  ASSERT_TRUE(scanning.ready);
  scanning.SetOverlay(true);
  // A folder without pictures adds nothing to the update queue, so the number of pending entries
  // stays the one the test puts there.
  std::filesystem::create_directories(scanning.framed.folder.Posix("empty"));
  std::vector<UINT> ids;
  for (UINT id = 1; id <= 200; ++id) ids.push_back(id);
  CRKEngineUpdateQueue& queue = scanning.engine->UpdateQueue();
  ASSERT_EQ(queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, 0, 0), 10001u);
  CRKEngineUpdateQueue::SStats stats;
  ASSERT_TRUE(queue.GetStats(stats));
  // The limit is tested to the exact entry, so the starting count is confirmed first.
  ASSERT_EQ(stats.entries, 200u);
  // With 200 entries the limit is reached but not exceeded: no note is shown, and the timer
  // checked next stays off.
  EXPECT_EQ(scanning.Scan({scanning.Win("empty")}, CMainFrame::kScanRecurse), "");
  EXPECT_FALSE(MainFrameScanTimerArmed(scanning.framed.frame, CMainFrame::kTimerLoaderShow));

  // One more id makes 201, the smallest count that arms the timer. This relies on the first scan
  // having left the 200 entries in the queue.
  ASSERT_EQ(queue.AddEntries({201}, CRKEngineUpdateQueue::eCore, 0, 0), 10001u);
  EXPECT_EQ(scanning.Scan({scanning.Win("empty")}, CMainFrame::kScanRecurse), "");
  UINT elapse = 0;
  EXPECT_TRUE(MainFrameScanTimerArmed(scanning.framed.frame, CMainFrame::kTimerLoaderShow, &elapse));
  EXPECT_EQ(elapse, 100u);
}
