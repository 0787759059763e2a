// The main dialog on the toolkit's offscreen platform, each test in a
// process of its own, with an engine whose operations are the test's and
// run on the dialog's real worker: the notices' lines in order (those of
// 9, 10 and 11 only at the next redraw, no purged line without purged
// packages), the scan summary's groups, and paths with markup characters
// shown as text; the summary line's kind and text for each outcome and
// operation, the aborted line after Stop even when the engine failed too,
// with Start disabled from Stop to the end; the warning list's limit; the
// rounding of durations; "pack.lastfn" after a pack; Start on the
// protocol tab and by each page's answer, the program's own pages deciding
// Start, giving their values to the job and showing its protocol, and the
// restore page showing the package just packed when its tab is chosen; the
// tab icons' size by the large-screen flag, one image per tab; the about
// item on the system menu and the program's icon on the window; the
// dialog centred on the screen and its placement restored only from a blob
// of the same template size; one size grip, the dialog's, none in a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/DlgPack.h"
#include "src/packandgo/DlgProtocol.h"
#include "src/packandgo/DlgRes.h"
#include "src/packandgo/PaGDelegate.h"
#include "src/packandgo/RKPackAndGoDlg.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WindowCentring.h"
#include "gdi/CommCtrl.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Module.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

std::string DlgTestUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// PreTranslateMessage is made public here so that Pump can call it on the dialog directly, as a
// modal loop would do from inside.
class DialogProbe : public CRKPackAndGoDlg {
 public:
  using CRKPackAndGoDlg::PreTranslateMessage;
};

// A page whose answer to CanStart the test sets.
class PageProbe : public CPAGDlgBase {
 public:
  PageProbe() : CPAGDlgBase(133, u"VXRMDLG_APP_MUTEX") {}
  bool CanStart() override { return m_canStart; }
  // Read again at each CanStart call, so a test can change the answer while the dialog is open;
  // the change shows at the next run of the enable rules.
  bool m_canStart = true;
};

// Holds one dialog and its engine at a time. A test opens them with Open, or with MakeDialog when
// something must be set before the window exists, then drives them by window messages and reads
// the lines back. The engine has to outlive the dialog's window, because destroying the window
// still writes the pages' values into the engine's run settings.
class PackAndGoDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is also set up in the process that only launches the fresh one. There the
    // toolkit and the settings store stay untouched, and TearDown leaves by the same condition.
    if (!testsupport::IsFreshProcess()) return;
    fs::create_directories(m_dir.Posix("run"));
    ::setenv("XDG_RUNTIME_DIR", m_dir.Posix("run").c_str(), 1);
    ASSERT_TRUE(testsupport::StartOffscreenGui("RKPackAndGo5"));
    enginetest::LoadProgramResources();
    // When an ASSERT in SetUp fails, the test's body is skipped but TearDown still runs, which is
    // why TearDown checks m_dialog for null.
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(m_dir.Win(u"settings.pts").c_str(), true, u"settings", true));
  }
  void TearDown() override {
    if (!testsupport::IsFreshProcess()) return;
    // The window goes first, while the engine and the open settings store are still there for
    // whatever the dialog and its pages write on closing; the store closes last.
    if (m_dialog && m_dialog->GetSafeHwnd()) m_dialog->DestroyWindow();
    m_dialog.reset();
    VXSettingsStore::Instance()->Close();
  }

  // With pages, tabs 0 to 2 get probes whose answer the test sets, and tab 3 keeps the dialog's
  // own protocol page. Without, the dialog makes all its pages itself and m_pages stays null.
  DialogProbe& Open(bool withPages = true) {
    MakeDialog();
    for (int tab = 0; tab < 3 && withPages; ++tab) {
      auto page = std::make_unique<PageProbe>();
      // The raw pointer is taken before the move, since the dialog owns the page from the next
      // statement on.
      m_pages[tab] = page.get();
      m_dialog->SetPageForTesting(tab, std::move(page));
    }
    // Creates the window without a modal loop, so control comes back to the test, which then
    // handles the messages itself through Pump.
    EXPECT_TRUE(m_dialog->VXRMDialog::Create(CRKPackAndGoDlg::IDD));
    m_dialog->ShowWindow(SW_SHOW);
    return *m_dialog;
  }
  // The dialog's messages as its modal loop handles them: pre-translated
  // first, which runs the enable rules.
  bool Pump(const std::function<bool()>& done) {
    // Each try empties the whole queue before it asks done, so the condition sees the effect of
    // every message posted up to then. The result is false when the condition did not come true in
    // the time Eventually allows.
    return testsupport::Eventually([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message the dialog has consumed here must not be dispatched as well, or it would be
        // handled twice.
        if (m_dialog && m_dialog->PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      return done();
    });
  }
  // A new dialog and its engine, which posts its notices to it as start-up makes it.
  void MakeDialog() {
    // The dialog comes first because the engine takes its address. On a second call this line
    // deletes the old dialog while its engine still exists, and the next line replaces that
    // engine; callers destroy the old window beforehand.
    m_dialog = std::make_unique<DialogProbe>();
    m_engine = std::make_unique<enginetest::TestEngine>(nullptr, nullptr, m_dialog.get());
    m_dialog->SetEngine(m_engine.get(), nullptr);
  }
  // Sent, not posted: the dialog has handled the notice when this returns, so a test can read the
  // lines straight away.
  void Notice(int notice, int value = 0) {
    ::SendMessageW(m_dialog->GetSafeHwnd(), CRKPaG::NoticeMessage(), notice, value);
  }
  // Starts the job of the tab and waits for its end.
  void RunJob(int tab) {
    // Selecting the tab chooses the operation: 0 packs, 1 restores, 2 verifies. A started job
    // moves the selection to the protocol tab, so it has to be set again for each job.
    m_dialog->GetTabControl().SetCurSel(tab);
    ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(m_dialog->IsRunning());
    // The dialog learns of the job's end through its message queue, so waiting without pumping
    // would never see IsRunning turn false.
    ASSERT_TRUE(Pump([&] { return !m_dialog->IsRunning(); }));
    // The dialog's state can change before the worker thread has gone. Waiting for the thread as
    // well lets tests give the engine bodies that refer to their local variables, and read what
    // those bodies wrote without a lock.
    ASSERT_TRUE(m_dialog->GetDelegate()->WaitForThreadEnd(60000));
  }
  // Copies the texts, so the result stays as it was while later notices add lines. The shown lines
  // may lag behind the protocol lines until the dialog redraws.
  std::vector<std::string> Lines(bool shown = true) const {
    std::vector<std::string> texts;
    for (const SProtocolLine& l : shown ? m_dialog->GetShownLines() : m_dialog->GetProtocolLines())
      texts.push_back(DlgTestUtf8(l.strText));
    return texts;
  }
  // Needs at least one shown line. The reference points into the dialog's own list, so it is good
  // only until that list changes.
  const SProtocolLine& LastLine() const { return m_dialog->GetShownLines().back(); }
  bool StartEnabled() {
    // Runs the enable rules now; otherwise the button would still show the state of their last
    // run. FALSE leaves controls without a rule as they are.
    m_dialog->UpdateDialogControls(m_dialog.get(), FALSE);
    return ::IsWindowEnabled(m_dialog->GetDlgItem(IDOK)->GetSafeHwnd()) != FALSE;
  }

  testsupport::TestFolder m_dir;
  std::unique_ptr<DialogProbe> m_dialog;
  std::unique_ptr<enginetest::TestEngine> m_engine;
  // Borrowed from the dialog, which owns the pages: null after Open(false), and not to be used
  // once the dialog has let them go.
  PageProbe* m_pages[3] = {};
};

// Both functions are static and need no window, so this test does without the fixture and its
// fresh process.
TEST(PackAndGoDialogTexts, WarningListStopsAfterItsLimitAndDurationsRoundToWholeSeconds) {
  // The 52nd entry ends the list and brings the dots with it, even when it is the last warning: 51
  // warnings give 51 entries and no dots, 52 give 52 entries and dots, 53 give the same as 52.
  const struct {
    size_t count;
    size_t listed;
    bool ellipsis;
  } kLists[] = {{1, 1, false}, {51, 51, false}, {52, 52, true}, {53, 52, true}};
  for (const auto& c : kLists) {
    std::vector<CString> warnings(c.count, CString(u"C:\\a&b\\<c>"));
    const std::string list = DlgTestUtf8(CRKPackAndGoDlg::WarningList(warnings));
    size_t entries = 0;
    for (size_t at = list.find("<Bold>-- </Bold>"); at != std::string::npos; at = list.find("<Bold>-- </Bold>", at + 1)) ++entries;
    EXPECT_EQ(entries, c.listed) << c.count;
    const std::string tail = "<LineBreak/>...";
    // The size is compared first because the subtraction is unsigned and would wrap for a list
    // shorter than the tail.
    EXPECT_EQ(list.size() >= tail.size() && list.compare(list.size() - tail.size(), tail.size(), tail) == 0, c.ellipsis)
        << c.count;
    // In the warning list a space follows each backslash and the markup characters are escaped, so
    // C:\a&b\<c> comes out in this form. The notices' lines escape too, but add no spaces.
    EXPECT_TRUE(Has(list, "C:\\ a&amp;b\\ &lt;c&gt;")) << list;
  }
  const COleDateTime start(2026, 5, 1, 10, 0, 0);
  const struct {
    // Halves round up: 0.5 s gives 1000 ms, where rounding to the even second would give 0. 59.49
    // s stays at 59000 ms.
    double seconds;
    ULONGLONG ms;
  } kDurations[] = {{0.4, 0}, {0.5, 1000}, {1.5, 2000}, {59.49, 59000}};
  for (const auto& c : kDurations) {
    COleDateTime end = start;
    // COleDateTime counts in days, hence the division by the 86400 seconds of a day.
    end.m_dt += c.seconds / 86400.0;
    EXPECT_EQ(CRKPackAndGoDlg::RoundedDuration(start, end), c.ms) << c.seconds;
  }
}

TEST_F(PackAndGoDialog, NoticesAddTheirLinesInOrderWithPathsShownAsText) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  const CString odd = u"C:\\R&D <new>\\";
  m_engine->GetRunSummary().m_strPackageFile = odd + u"p.rkpag";
  // The items are given in another order than the summary shows them (folders, settings,
  // databases, files), so the order checked below comes from the grouping and not from this list.
  m_engine->GetRunSettings().m_ScanItems = {{pag::etFolderConfig, 0, odd + u"config"},
                                           {pag::etFileCompanion, 0, odd + u"a.rkd5-wal"},
                                           {pag::etFileDatabase, 0, odd + u"a.rkd5"},
                                           {pag::etFileSettingsDB, 0, odd + u"orvida5.pts"}};
  // The dialog may hold lines before the first notice, so all positions below count from here.
  const size_t before = Lines().size();
  Notice(CRKPaG::eNoticePackageNamed);
  Notice(CRKPaG::eNoticePurging);
  Notice(CRKPaG::eNoticePurged);  // nothing purged: no line
  m_engine->GetRunSummary().m_PurgedFiles = {u"old.rkpag"};
  Notice(CRKPaG::eNoticePurged);
  // Three lines are due by now, but none shows yet; the databases notice that follows brings the
  // redraw that shows them together with its own.
  EXPECT_EQ(Lines().size(), before) << "lines of 9, 10 and 11 wait for the next redraw";
  Notice(CRKPaG::eNoticeDatabases);
  Notice(CRKPaG::eNoticeScanning);
  const std::vector<std::string> lines = Lines();
  // Six notices were sent, and the first purged one added nothing because its list was empty: that
  // leaves five lines.
  ASSERT_EQ(lines.size(), before + 5);
  EXPECT_TRUE(Has(lines[before], "Creating the package C:\\R&amp;D &lt;new&gt;\\p.rkpag")) << lines[before];
  EXPECT_TRUE(Has(lines[before + 1], "Removing old packages")) << lines[before + 1];
  EXPECT_TRUE(Has(lines[before + 2], "1 old packages removed")) << lines[before + 2];
  EXPECT_TRUE(Has(lines[before + 3], "Checking the databases:<LineBreak/>C:\\R&amp;D &lt;new&gt;\\a.rkd5")) << lines[before + 3];
  const std::string& scan = lines[before + 4];
  const size_t folders = scan.find("&#160;&#160;C:\\R&amp;D &lt;new&gt;\\config");
  const size_t settings = scan.find("Settings:<LineBreak/>&#160;&#160;C:\\R&amp;D &lt;new&gt;\\orvida5.pts");
  const size_t databases = scan.find("Databases:<LineBreak/>&#160;&#160;C:\\R&amp;D &lt;new&gt;\\a.rkd5");
  const size_t files = scan.find("Files:<LineBreak/>&#160;&#160;C:\\R&amp;D &lt;new&gt;\\a.rkd5-wal");
  // A group that is missing gives npos, the largest value, so the rising chain together with the
  // last comparison also proves that all four were found.
  EXPECT_TRUE(folders < settings && settings < databases && databases < files && files != std::string::npos) << scan;
  for (const SProtocolLine& line : m_dialog->GetShownLines()) EXPECT_EQ(line.nKind, CRKPackAndGoDlg::eLineStep);
}

TEST_F(PackAndGoDialog, SummaryLineOfEachOutcomeAndOperation) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  // The text of a failed verify depends on the package, which is why a path to a file that is not
  // there is set below. The body returns at once, which the "0 s" of the second case counts on.
  const struct {
    int tab;
    bool succeeds;
    size_t warnings;
    int kind;
    const char* text;
  } kCases[] = {
      {0, true, 0, CRKPackAndGoDlg::eLineCompleted, "The package was created in"},
      {0, true, 2, CRKPackAndGoDlg::eLineWarnings, "created in 0 s with 2 warnings"},
      {0, false, 0, CRKPackAndGoDlg::eLineFailed, "could not be created"},
      {1, true, 0, CRKPackAndGoDlg::eLineCompleted, "The package was restored in"},
      {1, true, 1, CRKPackAndGoDlg::eLineWarnings, "with 1 warnings"},
      {1, false, 0, CRKPackAndGoDlg::eLineFailed, "could not be restored"},
      {2, true, 0, CRKPackAndGoDlg::eLineCompleted, "The package was verified in"},
      {2, false, 0, CRKPackAndGoDlg::eLineFailed, "The package to verify does not exist"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Runs on the dialog's worker thread, so the summary is changed under its lock. Holding c by
    // reference works because RunJob waits for the thread's end within the same round of the loop.
    enginetest::TestEngine::Body body = [&c](enginetest::TestEngine& engine) {
      std::lock_guard<std::mutex> guard(engine.GetRunSummary().m_lock);
      // Replaces the warnings of the case before; a count of 0 empties the list.
      engine.GetRunSummary().m_Warnings.assign(c.warnings, CString(u"C:\\w&x"));
      return c.succeeds;
    };
    // All three operations get the same body, so only the selected tab decides which of them runs
    // and how the summary is worded.
    m_engine->m_pack = m_engine->m_restore = m_engine->m_verify = body;
    m_engine->GetRunSettings().m_strVerifyPackage = m_dir.Win(u"missing.rkpag").c_str();
    RunJob(c.tab);
    EXPECT_EQ(m_dialog->GetOperation(), c.tab);
    EXPECT_EQ(LastLine().nKind, c.kind);
    const std::string last = DlgTestUtf8(LastLine().strText);
    EXPECT_TRUE(Has(last, c.text)) << last;
    // A brace left in the text would be a place of the template that was not filled in.
    EXPECT_FALSE(Has(last, "{")) << last;
    EXPECT_EQ(Has(last, "<Bold>-- </Bold>C:\\ w&amp;x"), c.warnings > 0) << last;
    EXPECT_TRUE(Has(Lines().front(), "The protocol of this job is written to")) << Lines().front();
    EXPECT_EQ(m_dialog->GetTabControl().GetCurSel(), CRKPackAndGoDlg::eTabProtocol);
  }
}

TEST_F(PackAndGoDialog, StopDisablesStartUntilTheEndAndTheSummaryIsTheAbortedLine) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  // Keeps the job running until Stop is asked for and then reports failure, so the end is both
  // aborted and failed; the aborted line has to win.
  m_engine->m_pack = [](enginetest::TestEngine& engine) {
    testsupport::Eventually([&] { return engine.IsAborted(); });
    return false;  // the engine failed as well
  };
  m_dialog->GetTabControl().SetCurSel(0);
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(m_dialog->IsRunning());
  // While a job runs the same button serves as Stop, so it must stay enabled; the second IDOK
  // below asks for the abort instead of starting another job.
  EXPECT_TRUE(StartEnabled());
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(m_dialog->IsAbortRequested());
  EXPECT_FALSE(StartEnabled());
  ASSERT_TRUE(Pump([&] { return !m_dialog->IsRunning(); }));
  EXPECT_EQ(LastLine().nKind, CRKPackAndGoDlg::eLineAborted);
  EXPECT_TRUE(Has(DlgTestUtf8(LastLine().strText), "The job was stopped")) << DlgTestUtf8(LastLine().strText);
  // The body must have finished before TearDown takes the dialog away.
  ASSERT_TRUE(m_dialog->GetDelegate()->WaitForThreadEnd(60000));
}

TEST_F(PackAndGoDialog, APackStoresItsPackageAsTheLastOne) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  const CString package = m_dir.Win(u"new.rkpag").c_str();
  // No file of this name is made: the value stored is the one the engine leaves in its run
  // summary.
  m_engine->m_pack = [&](enginetest::TestEngine& engine) {
    std::lock_guard<std::mutex> guard(engine.GetRunSummary().m_lock);
    engine.GetRunSummary().m_strPackageFile = package;
    return true;
  };
  RunJob(0);
  EXPECT_EQ(DlgTestUtf8(VXSettingsStore::Instance()->GetStringUM(u"pack.lastfn", u"")), DlgTestUtf8(package));
}

TEST_F(PackAndGoDialog, StartFollowsTheSelectedPageAndNeverStartsOnTheProtocolTab) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  const struct {
    int tab;
    bool pageCanStart;
    // In the last case every page would allow a start, and the protocol tab alone keeps the button
    // disabled.
    bool enabled;
  } kCases[] = {{0, true, true}, {0, false, false}, {1, true, true}, {2, false, false}, {2, true, true}, {3, true, false}};
  for (const auto& c : kCases) {
    for (PageProbe* page : m_pages) page->m_canStart = c.pageCanStart;
    m_dialog->GetTabControl().SetCurSel(c.tab);
    EXPECT_EQ(StartEnabled(), c.enabled) << c.tab << " " << c.pageCanStart;
  }
}

TEST_F(PackAndGoDialog, TheProgramsPagesDecideStartGiveTheirValuesToTheJobAndShowItsProtocol) {
  if (!testsupport::InFreshProcess()) return;
  // Stored before the dialog opens, because the restore page takes the state of its use-last box
  // when it is created.
  VXSettingsStore::Instance()->SetInt32UM(u"res.uselast", 1);
  Open(false);
  const auto page = [&](int tab) {
    // The tab item carries the page as a plain number made from a CPAGDlgBase pointer. It has to
    // be cast back to that same type first; only then can dynamic_cast find the page's real class.
    return reinterpret_cast<CPAGDlgBase*>(m_dialog->GetTabControl().GetItem(tab)->GetData());
  };
  ASSERT_NE(dynamic_cast<CDlgPack*>(page(0)), nullptr);
  ASSERT_NE(dynamic_cast<CDlgRes*>(page(1)), nullptr);
  ASSERT_NE(dynamic_cast<CDlgVer*>(page(2)), nullptr);
  auto* protocol = dynamic_cast<CDlgProtocol*>(page(3));
  ASSERT_NE(protocol, nullptr);
  m_dialog->GetTabControl().SetCurSel(0);
  EXPECT_FALSE(StartEnabled());  // no package folder yet
  const CString folder = m_dir.Win(u"packages").c_str();
  page(0)->GetDlgItem(CDlgPack::kPackageFolder)->SetWindowText(folder);
  EXPECT_TRUE(StartEnabled());

  const CString package = m_dir.Win(u"new.rkpag").c_str();
  // The package must exist on disk: the restore page leaves its field alone when the last package
  // is gone.
  m_dir.Write("new.rkpag", "package");
  CString seen;
  m_engine->m_pack = [&](enginetest::TestEngine& engine) {
    // Shows that the page's folder reached the run settings before the worker began. The variable
    // is written on the worker and read only after RunJob has waited for the thread.
    seen = engine.GetRunSettings().m_strPackageFolder;
    std::lock_guard<std::mutex> guard(engine.GetRunSummary().m_lock);
    engine.GetRunSummary().m_strPackageFile = package;
    return true;
  };
  RunJob(0);
  EXPECT_EQ(DlgTestUtf8(seen), DlgTestUtf8(folder));
  // The protocol page holds the lines the dialog shows.
  ASSERT_EQ(protocol->Lines().size(), m_dialog->GetShownLines().size());
  EXPECT_EQ(DlgTestUtf8(protocol->Lines().back().strText), DlgTestUtf8(LastLine().strText));

  // The user chooses the restore tab: the package just packed is proposed.
  m_dialog->GetTabControl().SetCurSel(1);
  // Selecting a tab by code brings no TCN_SELCHANGE, as it does when the user clicks, so the test
  // sends the notification itself.
  NMHDR change{m_dialog->GetTabControl().GetSafeHwnd(), CRKPackAndGoDlg::kTabs, static_cast<UINT>(TCN_SELCHANGE)};
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_NOTIFY, CRKPackAndGoDlg::kTabs, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(DlgTestUtf8(static_cast<CDlgRes*>(page(1))->PackageText()), DlgTestUtf8(package));

  // What the pages hold when the dialog closes reaches the engine, which start-up stores.
  const CString later = m_dir.Win(u"later").c_str();
  // Changed after the last job, so only the closing of the window can carry this value to the
  // engine.
  page(0)->GetDlgItem(CDlgPack::kPackageFolder)->SetWindowText(later);
  m_dialog->DestroyWindow();
  // The dialog object and the engine are still there after DestroyWindow; only the window is gone.
  EXPECT_EQ(DlgTestUtf8(m_engine->GetRunSettings().m_strPackageFolder), DlgTestUtf8(later));
  EXPECT_EQ(DlgTestUtf8(m_engine->GetRunSettings().m_strRestorePackage), DlgTestUtf8(package));
}

TEST_F(PackAndGoDialog, TabIconsAreLargeOnlyOnALargeScreen) {
  if (!testsupport::InFreshProcess()) return;
  for (bool large : {false, true}) {
    // Open would create the window at once, but the screen flag has to be set between making the
    // dialog and creating its window, where the icon size is chosen.
    MakeDialog();
    m_dialog->SetLargeScreenForTesting(large);
    ASSERT_TRUE(m_dialog->VXRMDialog::Create(CRKPackAndGoDlg::IDD));
    const int size = large ? 32 : 16;
    EXPECT_EQ(m_dialog->GetTabIconSize(), size);
    CXTPTabControl& tabs = m_dialog->GetTabControl();
    ASSERT_EQ(tabs.GetItemCount(), 4);
    // The tabs show the strip of that size, each its own picture.
    HIMAGELIST images = tabs.GetImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images, m_dialog->GetTabImages().GetSafeHandle());
    EXPECT_EQ(ImageList_GetImageCount(images), 4);
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    for (int tab = 0; tab < 4; ++tab) {
      // The mask asks for the image index alone, which must equal the tab's own: tab 2 shows
      // picture 2.
      TCITEMW item{};
      item.mask = TCIF_IMAGE;
      ASSERT_TRUE(::SendMessageW(tabs.GetSafeHwnd(), TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item)));
      EXPECT_EQ(item.iImage, tab) << large;
    }
    EXPECT_EQ(tabs.GetPaintManager()->GetButtonMargin(), CRect(0, 2, 0, 2));
    // The next round replaces the dialog object, so its window has to be gone by then.
    m_dialog->DestroyWindow();
  }
}

TEST_F(PackAndGoDialog, TheSystemMenuOpensTheAboutBoxAndTheWindowCarriesTheProgramsIcon) {
  // The about box is answered with OK once it shows.
  testsupport::ScopedEnv about("ORVIDA_DIALOG_ANSWERS", "1");
  // The variable above is set before this call so that the fresh process inherits it. There SetUp
  // starts the toolkit before this body runs, and setting it only in the body would come after
  // that.
  if (!testsupport::InFreshProcess()) return;
  Open();
  // FALSE asks for the window's own menu, with the items the dialog added; TRUE would reset it to
  // the standard one.
  HMENU menu = ::GetSystemMenu(m_dialog->GetSafeHwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  // The checks below address the last two items by position, count - 2 and count - 1.
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(menu, count - 1), CRKPackAndGoDlg::kAboutCommand);
  char16_t text[64] = {};
  GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
  EXPECT_EQ(plat::ToUtf8(text), DlgTestUtf8(CPAGResManager::Instance()->GetString(u"VXR_APP_ABOUT")));
  EXPECT_EQ(plat::ToUtf8(text), "&About Pack and Go...");
  // The item returns once its box has run and been answered.
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, CRKPackAndGoDlg::kAboutCommand, 0);
  // A modal box disables its owner while it runs, so an enabled dialog shows that the box has
  // ended properly.
  EXPECT_TRUE(::IsWindowEnabled(m_dialog->GetSafeHwnd()));
  // The box shows the program's icon beside its text.
  CAboutDlg box;
  // This second box is created without a modal loop, so it stays open while its controls are
  // looked at.
  ASSERT_TRUE(box.VXRMDialog::Create(CAboutDlg::IDD));
  bool iconShown = false;
  // The type of a static control is a value in the low style bits, not a flag, so it is masked
  // before comparing. Other control classes use the same bits for their own styles; the icon query
  // then rules them out.
  for (HWND child = ::GetWindow(box.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::SendMessageW(child, STM_GETICON, 0, 0))
      iconShown = true;
  EXPECT_TRUE(iconShown);
  box.DestroyWindow();

  // LoadIconW returns a shared handle, so the handles can be compared directly to show that the
  // window carries this very icon.
  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(CRKPackAndGoDlg::kIcon));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(m_dialog->GetIcon(TRUE), icon);
  EXPECT_EQ(m_dialog->GetIcon(FALSE), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_dialog->GetSafeHwnd(), WM_QUERYDRAGICON, 0, 0)), icon);
  // Minimised, it paints its icon; restored, its controls again.
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(m_dialog->IsIconic());
  // Makes a pending paint happen now, while the window is still minimised, so that the icon's
  // drawing code really runs.
  m_dialog->UpdateWindow();
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(m_dialog->IsIconic());
}

namespace {

// The direct children of the window that fill the square of a size grip in
// its client area's lower right corner.
int GripsOf(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  // The grip is taken as a square with the side of a vertical scroll bar's width. With a side of
  // 17, for example, it would have to start 17 pixels left of and above the lower right corner and
  // end exactly there.
  const int extent = ::GetSystemMetrics(SM_CXVSCROLL);
  int grips = 0;
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT place{};
    ::GetWindowRect(child, &place);
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&place.left));
    ::ScreenToClient(window, reinterpret_cast<POINT*>(&place.right));
    // Goes by place and visibility, not by window class, so whatever control draws the grip is
    // counted.
    if (::IsWindowVisible(child) && place.left == client.right - extent && place.top == client.bottom - extent &&
        place.right == client.right && place.bottom == client.bottom)
      ++grips;
  }
  return grips;
}

}  // namespace

TEST_F(PackAndGoDialog, OnlyTheDialogCarriesASizeGripNotItsPages) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  EXPECT_EQ(GripsOf(m_dialog->GetSafeHwnd()), 1);
  for (int tab = 0; tab < 3; ++tab) {
    ASSERT_NE(m_pages[tab]->GetSafeHwnd(), nullptr) << tab;
    // The page has to be the selected one: the children of a hidden page do not count as visible,
    // and the result would be 0 whether or not it had a grip.
    m_dialog->GetTabControl().SetCurSel(tab);
    EXPECT_EQ(GripsOf(m_pages[tab]->GetSafeHwnd()), 0) << "page " << tab;
  }
}

TEST_F(PackAndGoDialog, TheDialogOpensCentredAndAStoredPlacementComesBackOnlyFromABlobOfTheSameTemplateSize) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  // Each test has a settings file in a folder of its own, so no placement can be stored yet.
  EXPECT_EQ(testsupport::OffCentreOfPrimaryWorkArea(m_dialog->GetSafeHwnd()), "") << "nothing stored";
  // The size a stored placement is checked against, taken from the dialog itself so that the cases
  // hold whatever the font or scaling makes of the template.
  const CSize size = m_dialog->TemplatePixelSize();
  ASSERT_GT(size.cx, 0);
  const auto storeBlob = [&](int width, int height, const CRect& place) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = place;
    CRKMemFile stream(false, 4096, 4096);
    // The order and the types are the blob's layout: a WORD, the template's width and height, the
    // length of the placement, then its raw bytes. They must match what the dialog reads.
    stream << WORD(1) << width << height << static_cast<int>(sizeof(placement));
    stream.Write(&placement, sizeof(placement));
    VXBlob blob;
    stream.Detach(blob);
    VXSettingsStore* store = VXSettingsStore::Instance();
    // Filed under this machine and this user, which belong to the key as much as the name does.
    ASSERT_TRUE(store->Set(u"pack.dlg.wp", blob, store->GetMachineName(), store->GetUserName()));
  };
  const struct {
    int dw;
    const char* what;
    bool restored;
  } kCases[] = {{1, "another width", false}, {0, "the same size", true}};
  for (const auto& c : kCases) {
    const CRect place(40, 50, 40 + size.cx, 50 + size.cy);
    // The old window goes before the blob is stored, so nothing written on closing can take the
    // blob's place.
    m_dialog->DestroyWindow();
    // The first case differs by a single pixel: for a template 600 wide the blob says 601, and the
    // placement must be ignored although its rectangle is the same as in the second case.
    storeBlob(size.cx + c.dw, size.cy, place);
    MakeDialog();
    ASSERT_TRUE(m_dialog->VXRMDialog::Create(CRKPackAndGoDlg::IDD));
    WINDOWPLACEMENT now{};
    // GetWindowPlacement expects the structure's length to be filled in beforehand.
    now.length = sizeof(now);
    ASSERT_TRUE(GetWindowPlacement(m_dialog->GetSafeHwnd(), &now));
    EXPECT_EQ(CRect(now.rcNormalPosition).TopLeft() == place.TopLeft(), c.restored) << c.what;
    // A blob that is turned down must leave the dialog where it opens with nothing stored, at the
    // centre.
    if (!c.restored) {
      EXPECT_EQ(testsupport::OffCentreOfPrimaryWorkArea(m_dialog->GetSafeHwnd()), "") << c.what;
    }
  }
}

}  // namespace
