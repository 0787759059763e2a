// The pack, restore, verify and protocol pages on the toolkit's offscreen
// platform, each test in a process of its own, against a real engine's run
// settings and the program's resource file:
// - the pack page shows the folder, flags, purge mode and only the
//   databases that exist, adds a database once whatever its letter case,
//   selects by position after a removal, enables its options by the list,
//   cannot start without a folder, says its cache message once per
//   switching on, and applies exactly its flags, the mode (-1 for a mode no
//   item carries) and the databases in list order, keeping other items;
// - the restore and verify pages take the last pack's package by their
//   use-last box, keep their field when that package is gone, give up
//   use-last when a package is chosen, beep when nothing was packed yet,
//   need a target folder only for a restore into one, and apply their
//   packages and flags;
// - the protocol page draws nothing but its page for no lines, shows a
//   line's text as written, scrolls to the newest line, and its links open
//   the protocol file and the log through a desktop of the test's own and
//   show the package and the restore folder in a stand-in file manager on a
//   session bus of the test's own; other links do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/DlgPack.h"
#include "src/packandgo/DlgProtocol.h"
#include "src/packandgo/DlgRes.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileManagerBus.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

std::string PagesUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// Answers what a modal loop shows: the step runs at each tick of a thread
// timer, inside the modal loop the click starts, until it has answered.
// The timer's period is how often it looks, not a wait for anything.
class PagesModalAnswer {
 public:
  explicit PagesModalAnswer(std::function<bool()> step) {
    s_step = std::move(step);
    s_answered = 0;
    m_timer = ::SetTimer(nullptr, 0, 20, &Tick);
  }
  ~PagesModalAnswer() {
    ::KillTimer(nullptr, m_timer);
    s_step = nullptr;
  }
  PagesModalAnswer(const PagesModalAnswer&) = delete;
  PagesModalAnswer& operator=(const PagesModalAnswer&) = delete;
  static int Answered() { return s_answered; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (s_step && s_step()) ++s_answered;
  }
  inline static std::function<bool()> s_step;
  inline static int s_answered = 0;
  UINT_PTR m_timer = 0;
};

// The message box that shows now among the top-level windows, answered
// with OK; its text kept.
// The answer is sent, not posted: the box's loop ends with this tick, so no
// later tick sees the box again.
bool PagesAnswerMessageBox(HWND topLevel, std::vector<std::string>& texts) {
  for (HWND box = ::GetWindow(topLevel, GW_HWNDFIRST); box; box = ::GetWindow(box, GW_HWNDNEXT)) {
    HWND text = ::IsWindowVisible(box) ? ::GetDlgItem(box, IDC_MESSAGEBOX_TEXT) : nullptr;
    if (!text) continue;
    CString shown;
    CWnd::FromHandle(text)->GetWindowText(shown);
    texts.push_back(plat::ToUtf8(shown.GetString()));
    ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  }
  return false;
}

class PackAndGoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    fs::create_directories(m_dir.Posix("run"));
    ::setenv("XDG_RUNTIME_DIR", m_dir.Posix("run").c_str(), 1);
    // Before anything asks the desktop: it reads its folders once.
    m_desktop = std::make_unique<testsupport::DesktopTextHandler>(m_desktopDir);
    ASSERT_TRUE(testsupport::StartOffscreenGui("RKPackAndGo5"));
    enginetest::LoadProgramResources();
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(m_dir.Win(u"settings.pts").c_str(), true, u"settings", true));
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"Pages", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(20, 20, 820, 620),
                                 nullptr, 0));
  }
  void TearDown() override {
    if (!testsupport::IsFreshProcess()) return;
    if (m_page && m_page->GetSafeHwnd()) m_page->DestroyWindow();
    m_page.reset();
    if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
    VXSettingsStore::Instance()->Close();
    m_desktop.reset();
  }

  template <class Page, class... Args>
  Page& Open(Args&&... args) {
    if (m_page && m_page->GetSafeHwnd()) m_page->DestroyWindow();
    auto page = std::make_unique<Page>(std::forward<Args>(args)...);
    Page& made = *page;
    m_page = std::move(page);
    EXPECT_TRUE(made.Create(Page::IDD, &m_owner));
    ::SetWindowPos(made.GetSafeHwnd(), nullptr, 0, 0, 760, 500, SWP_NOZORDER | SWP_SHOWWINDOW);
    return made;
  }
  CWnd& Item(int id) { return *m_page->GetDlgItem(id); }
  CString Text(int id) {
    CString text;
    Item(id).GetWindowText(text);
    return text;
  }
  void SetText(int id, const CString& text) { Item(id).SetWindowText(text); }
  bool Checked(int id) { return ::SendMessageW(Item(id).GetSafeHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Click(int id) { ::SendMessageW(Item(id).GetSafeHwnd(), BM_CLICK, 0, 0); }
  bool Enabled(int id) {
    m_page->UpdateDialogControls(m_page.get(), FALSE);
    return ::IsWindowEnabled(Item(id).GetSafeHwnd()) != FALSE;
  }
  // A click that opens a file dialog, answered with the path.
  void ChooseFile(int button, const std::string& posixPath) {
    const std::u16string typed = plat::FromUtf8(posixPath);
    // Once: the dialog answered may still be there at the next tick.
    bool done = false;
    PagesModalAnswer answer([&] { return !done && (done = plat::ui::AnswerFileDialogForTesting(typed, true)); });
    Click(button);
    EXPECT_EQ(PagesModalAnswer::Answered(), 1);
  }
  std::u16string Made(const std::string& name) {
    m_dir.Write(name, "data");
    return m_dir.Win(plat::FromUtf8(name));
  }
  static void SetLastPackage(const std::u16string& path) {
    VXSettingsStore::Instance()->SetStringUM(CPAGDlgBase::kLastPackageKey, path.c_str());
  }

  testsupport::TestFolder m_dir;
  testsupport::TestFolder m_desktopDir;
  std::unique_ptr<testsupport::DesktopTextHandler> m_desktop;
  CWnd m_owner;
  CRKPaG m_engine{nullptr, nullptr, nullptr};
  std::unique_ptr<CPAGDlgBase> m_page;
};

}  // namespace

TEST_F(PackAndGoPages, PackPageShowsTheRunSettingsAndAppliesExactlyWhatItOwns) {
  if (!testsupport::InFreshProcess()) return;
  const std::u16string a = Made("a.rkd5"), b = Made("b.rkd5"), c = Made("c.rkd5");
  const std::u16string gone = m_dir.Win(u"gone.rkd5");
  CRKPaG::SRunSettings& settings = m_engine.GetRunSettings();
  settings.m_strPackageFolder = m_dir.Win(u"packages").c_str();
  settings.m_dwFlags = pag::eRunPurgeOldPackages | pag::eRunDiagnoseDatabases | pag::eRunKeepNewerFiles;
  settings.m_nPurgeMode = 20;
  settings.m_ScanItems = {{pag::etFolderConfig, 0, u"C:\\config\\"},
                          {pag::etFileDatabase, 0, a.c_str()},
                          {pag::etFileDatabase, 0, gone.c_str()},
                          {pag::etFileCompanion, 0, u"C:\\companion.txt"},
                          {pag::etFileDatabase, 0, b.c_str()}};
  CDlgPack& page = Open<CDlgPack>(&m_engine);
  // The field shows the folder as the person's other programs name it.
  EXPECT_EQ(plat::ToUtf8(Text(CDlgPack::kPackageFolder).view()), m_dir.Posix("packages"));
  EXPECT_TRUE(Checked(CDlgPack::kPurge));
  EXPECT_TRUE(Checked(CDlgPack::kDiagnose));
  EXPECT_FALSE(Checked(CDlgPack::kCompact));
  EXPECT_FALSE(Checked(CDlgPack::kCaches));
  auto* combo = static_cast<CComboBox*>(&Item(CDlgPack::kPurgeMode));
  ASSERT_GE(combo->GetCurSel(), 0);
  EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), 20u);
  EXPECT_GE(combo->GetCount(), 10);
  EXPECT_EQ(page.Databases(), (std::vector<CString>{a.c_str(), b.c_str()}));
  EXPECT_EQ(static_cast<CListBox&>(Item(CDlgPack::kDatabases)).GetCurSel(), 0);

  // The same database in other letters stays one line; a new one is added and selected.
  std::u16string upper = b;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char16_t ch) { return ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch; });
  page.AddDatabase(upper.c_str());
  ChooseFile(CDlgPack::kAddDatabase, m_dir.Posix("b.rkd5"));
  ChooseFile(CDlgPack::kAddDatabase, m_dir.Posix("c.rkd5"));
  EXPECT_EQ(page.Databases(), (std::vector<CString>{a.c_str(), b.c_str(), c.c_str()}));
  EXPECT_EQ(static_cast<CListBox&>(Item(CDlgPack::kDatabases)).GetCurSel(), 2);

  Click(CDlgPack::kPurge);
  Click(CDlgPack::kCompact);
  EXPECT_FALSE(Enabled(CDlgPack::kPurgeMode));
  settings.m_dwFlags |= pag::eRunRestoreToTargetFolder;  // not the page's: it stays
  page.ApplyToEngine();
  EXPECT_EQ(settings.m_dwFlags, DWORD(pag::eRunDiagnoseDatabases | pag::eRunCompactDatabases | pag::eRunKeepNewerFiles |
                                      pag::eRunRestoreToTargetFolder));
  EXPECT_EQ(settings.m_nPurgeMode, 20);
  const std::vector<pag::SScanItem> expected = {{pag::etFolderConfig, 0, u"C:\\config\\"},
                                                {pag::etFileCompanion, 0, u"C:\\companion.txt"},
                                                {pag::etFileDatabase, 0, a.c_str()},
                                                {pag::etFileDatabase, 0, b.c_str()},
                                                {pag::etFileDatabase, 0, c.c_str()}};
  EXPECT_EQ(settings.m_ScanItems, expected);

  // A mode no item carries: no selection, and -1 applied.
  settings.m_nPurgeMode = 7;
  Open<CDlgPack>(&m_engine);
  EXPECT_EQ(static_cast<CComboBox&>(Item(CDlgPack::kPurgeMode)).GetCurSel(), -1);
  m_page->ApplyToEngine();
  EXPECT_EQ(settings.m_nPurgeMode, -1);
}

TEST_F(PackAndGoPages, PackPageRemovesBySelectionAndItsOptionsFollowTheListAndTheFolder) {
  if (!testsupport::InFreshProcess()) return;
  const std::u16string a = Made("a.rkd5"), b = Made("b.rkd5"), c = Made("c.rkd5");
  CRKPaG::SRunSettings& settings = m_engine.GetRunSettings();
  for (const std::u16string& path : {a, b, c}) settings.m_ScanItems.push_back({pag::etFileDatabase, 0, path.c_str()});
  CDlgPack& page = Open<CDlgPack>(&m_engine);
  auto& list = static_cast<CListBox&>(Item(CDlgPack::kDatabases));
  EXPECT_FALSE(page.CanStart());  // no folder
  SetText(CDlgPack::kPackageFolder, m_dir.Win(u"packages").c_str());
  EXPECT_TRUE(page.CanStart());
  struct Step {
    int select;  // -1: as it is
    std::vector<CString> left;
    int selected;
  };
  const Step steps[] = {{2, {a.c_str(), b.c_str()}, 1}, {0, {b.c_str()}, 0}, {-1, {}, -1}};
  for (const Step& s : steps) {
    if (s.select >= 0) list.SetCurSel(s.select);
    Click(CDlgPack::kRemoveDatabase);
    EXPECT_EQ(page.Databases(), s.left) << s.select;
    EXPECT_EQ(list.GetCurSel(), s.selected) << s.select;
  }
  for (int id :
       {int(CDlgPack::kDiagnose), int(CDlgPack::kCompact), int(CDlgPack::kCaches), int(CDlgPack::kRemoveDatabase)})
    EXPECT_FALSE(Enabled(id)) << id;
  page.AddDatabase(a.c_str());
  for (int id :
       {int(CDlgPack::kDiagnose), int(CDlgPack::kCompact), int(CDlgPack::kCaches), int(CDlgPack::kRemoveDatabase)})
    EXPECT_TRUE(Enabled(id)) << id;
  list.SetCurSel(-1);
  EXPECT_FALSE(Enabled(CDlgPack::kRemoveDatabase));
  page.ApplyToEngine();
  EXPECT_EQ(settings.m_ScanItems, (std::vector<pag::SScanItem>{{pag::etFileDatabase, 0, a.c_str()}}));
}

TEST_F(PackAndGoPages, PackPageSaysItsCacheMessageOncePerSwitchingOn) {
  if (!testsupport::InFreshProcess()) return;
  Made("a.rkd5");
  m_engine.GetRunSettings().m_ScanItems = {{pag::etFileDatabase, 0, m_dir.Win(u"a.rkd5").c_str()}};
  Open<CDlgPack>(&m_engine);
  std::vector<std::string> shown;
  PagesModalAnswer answer([&] { return PagesAnswerMessageBox(m_owner.GetSafeHwnd(), shown); });
  for (int i = 0; i < 4; ++i) Click(CDlgPack::kCaches);  // on, off, on, off
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], PagesUtf8(CPAGResManager::Instance()->GetString(u"VXR_PACK_CACHE_INFO")));
  EXPECT_FALSE(Checked(CDlgPack::kCaches));
}

TEST_F(PackAndGoPages, RestorePageTakesTheLastPackageAndNeedsATargetFolderOnlyToRestoreIntoOne) {
  if (!testsupport::InFreshProcess()) return;
  const std::u16string last = Made("last.rkpag"), chosen = Made("chosen.rkpag"), newer = Made("newer.rkpag");
  CRKPaG::SRunSettings& settings = m_engine.GetRunSettings();
  settings.m_strRestorePackage = m_dir.Win(u"before.rkpag").c_str();
  settings.m_dwFlags = pag::eRunRestoreToTargetFolder;
  SetLastPackage(last);
  VXSettingsStore::Instance()->SetInt32UM(u"res.uselast", 1);
  CDlgRes& page = Open<CDlgRes>(&m_engine);
  EXPECT_TRUE(Checked(CDlgRes::kUseLast));
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), last);
  EXPECT_TRUE(Checked(CDlgRes::kRestoreToTarget));
  EXPECT_FALSE(Checked(CDlgRes::kRestoreRecorded));
  EXPECT_FALSE(Checked(CDlgRes::kKeepNewer));
  // Into a target folder: not without one; to the recorded places: so.
  EXPECT_TRUE(Enabled(CDlgRes::kTargetFolder));
  EXPECT_FALSE(page.CanStart());
  Click(CDlgRes::kRestoreRecorded);
  EXPECT_TRUE(page.CanStart());
  EXPECT_FALSE(Enabled(CDlgRes::kTargetFolder));
  EXPECT_FALSE(Enabled(CDlgRes::kBrowseTarget));
  Click(CDlgRes::kRestoreToTarget);
  SetText(CDlgRes::kTargetFolder, m_dir.Win(u"target").c_str());
  EXPECT_TRUE(page.CanStart());

  // A newer pack shows when the tab is chosen; a gone one leaves the field.
  SetLastPackage(newer);
  page.OnPageActivated();
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), newer);
  fs::remove(m_dir.Posix("newer.rkpag"));
  SetText(CDlgRes::kPackage, chosen.c_str());
  page.OnPageActivated();
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), chosen);

  ChooseFile(CDlgRes::kBrowsePackage, m_dir.Posix("chosen.rkpag"));
  EXPECT_FALSE(Checked(CDlgRes::kUseLast));
  Click(CDlgRes::kKeepNewer);
  page.ApplyToEngine();
  EXPECT_EQ(std::u16string(settings.m_strRestorePackage.GetString()), chosen);
  EXPECT_EQ(std::u16string(settings.m_strTargetFolder.GetString()), m_dir.Win(u"target"));
  EXPECT_EQ(settings.m_dwFlags, DWORD(pag::eRunRestoreToTargetFolder | pag::eRunKeepNewerFiles));

  // At the start a gone last package shows all the same; the box is kept.
  Click(CDlgRes::kUseLast);
  Open<CDlgRes>(&m_engine);  // the page before went and stored its box
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(u"res.uselast", 0), 1);
  EXPECT_EQ(std::u16string(static_cast<CDlgRes&>(*m_page).PackageText().GetString()), newer);
  Click(CDlgRes::kUseLast);
  m_page->DestroyWindow();
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(u"res.uselast", 1), 0);
}

TEST_F(PackAndGoPages, VerifyPageBeepsWhenNothingWasPackedAndAppliesItsPackage) {
  if (!testsupport::InFreshProcess()) return;
  const std::u16string package = Made("check.rkpag"), last = Made("last.rkpag");
  m_engine.GetRunSettings().m_strVerifyPackage = package.c_str();
  CDlgVer& page = Open<CDlgVer>(&m_engine);
  EXPECT_FALSE(Checked(CDlgVer::kUseLast));
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), package);
  // Nothing packed yet: a beep, and the field as it was.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  Click(CDlgVer::kUseLast);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), package);
  Click(CDlgVer::kUseLast);
  SetLastPackage(last);
  Click(CDlgVer::kUseLast);
  EXPECT_EQ(std::u16string(page.PackageText().GetString()), last);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  SetText(CDlgVer::kPackage, u"");
  EXPECT_FALSE(page.CanStart());
  SetText(CDlgVer::kPackage, package.c_str());
  EXPECT_TRUE(page.CanStart());
  page.ApplyToEngine();
  EXPECT_EQ(std::u16string(m_engine.GetRunSettings().m_strVerifyPackage.GetString()), package);
  m_page->DestroyWindow();
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(u"ver.uselast", 0), 1);
}

namespace {

// The scroll viewer of the protocol page's view.
CXTPMarkupScrollViewer* PagesProtocolViewer(CDlgProtocol& page) {
  CXTPMarkupUIElement* root = page.View().GetElement();
  return root ? dynamic_cast<CXTPMarkupScrollViewer*>(root->FindName(u"scrollv1")) : nullptr;
}

}  // namespace

TEST_F(PackAndGoPages, ProtocolPageShowsEachLineAsWrittenInItsColoursAndScrollsToTheNewest) {
  if (!testsupport::InFreshProcess()) return;
  CDlgProtocol& page = Open<CDlgProtocol>(&m_engine, nullptr, CString());
  // No lines: nothing but the near-white page.
  page.View().UpdateWindow();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(page.View().GetSafeHwnd(), m_dir.Posix("empty.png"), &width, &height);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFCFCFCu), static_cast<long>(pixels.size()));

  struct Case {
    int kind;
    const char* text;
    const char* background;
  };
  const Case cases[] = {{0, "#000000", "#ffffff"}, {1, "#ff0000", "#fff0f0"}, {2, "#002000", "#c0ffc0"},
                        {3, "#002000", "#ffd0d0"}, {4, "#002000", "#ffe0e0"}, {9, "#000000", "#ffffff"}};
  for (const Case& c : cases) {
    // A name may hold the templates' own places: it shows as written.
    const SProtocolLine line{c.kind, CString(), u"C:\\{bg}\\{fg}\\{data}.rkpag"};
    const std::string box = PagesUtf8(CDlgProtocol::LineMarkup(line));
    EXPECT_NE(box.find(std::string("Background='") + c.background + "'"), std::string::npos) << c.kind;
    EXPECT_NE(box.find(std::string("Foreground='") + c.text + "'"), std::string::npos) << c.kind;
    EXPECT_NE(box.find(">C:\\{bg}\\{fg}\\{data}.rkpag</TextBlock>"), std::string::npos) << box;
  }

  for (int i = 0; i < 60; ++i) page.Lines().push_back({0, CString(), u"A step of a long protocol"});
  page.RefreshProtocol();
  CXTPMarkupScrollViewer* viewer = PagesProtocolViewer(page);
  ASSERT_NE(viewer, nullptr);
  const int scrolled = viewer->GetVerticalOffset();
  EXPECT_GT(scrolled, 0);
  page.Lines().push_back({1, CString(), u"The newest line"});
  page.RefreshProtocol();
  viewer = PagesProtocolViewer(page);
  ASSERT_NE(viewer, nullptr);
  EXPECT_GT(viewer->GetVerticalOffset(), scrolled);
  // It is the end: nothing further to scroll.
  const int end = viewer->GetVerticalOffset();
  viewer->SetVerticalOffset(end + 1000);
  EXPECT_EQ(viewer->GetVerticalOffset(), end);
}

TEST_F(PackAndGoPages, ProtocolLinksOpenTheFilesAndShowThePackageAndTheRestoreFolder) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder busDir;
  testsupport::FileManagerBus fileManager(busDir);
  ASSERT_TRUE(fileManager.Start()) << fileManager.Errors();
  m_dir.Write("OrvidaPackAndGo.txt", "protocol");
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(m_dir.Win(u"OrvidaPackAndGoLog.txt"), 1));
  const std::u16string package = Made("Orvida5 & Co's.rkpag");
  fs::create_directories(m_dir.Posix("restored"));
  m_engine.GetRunSummary().m_strPackageFile = package.c_str();
  m_engine.GetRunSummary().m_strRestoreRoot = (m_dir.Win(u"restored") + u"\\").c_str();
  CDlgProtocol& page = Open<CDlgProtocol>(&m_engine, &log, CString(m_dir.Win(u"OrvidaPackAndGo.txt").c_str()));
  // A click on the line's link, handled as the view's input is: from the
  // thread's queue, which is emptied before the click returns.
  unsigned long time = 1000;
  const auto click = [&](const char16_t* link) {
    page.Lines() = {{0, CString(), CString(link) + u"WWWWWWWWWWWW</Hyperlink>"}};
    page.RefreshProtocol();
    page.View().UpdateWindow();
    POINT at{14, 12};
    ::ClientToScreen(page.View().GetSafeHwnd(), &at);
    time += 1000;  // far apart: no double click
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(page.View().GetSafeHwnd(), {2, 1, 1, at, time}));
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(page.View().GetSafeHwnd(), {3, 1, 0, at, time + 50}));
    ASSERT_TRUE(testsupport::PumpUntil([] { return true; }));
  };
  // The file manager hears of the package, then of the restore folder.
  click(u"<Hyperlink Tag='pagfile'>");
  click(u"<Hyperlink Tag='targetfolder'>");
  EXPECT_EQ(fileManager.ShownItems(),
            (std::vector<std::string>{m_dir.Posix("Orvida5 & Co's.rkpag"), m_dir.Posix("restored")}));
  // Without a tag, or with another: nothing.
  click(u"<Hyperlink>");
  click(u"<Hyperlink Tag='diagfile'>");
  EXPECT_EQ(fileManager.ShownItems().size(), 2u);
  struct Case {
    const char16_t* link;
    std::string opened;
  };
  const Case opens[] = {{u"<Hyperlink Tag='protfile'>", m_dir.Posix("OrvidaPackAndGo.txt")},
                        {u"<Hyperlink Tag='logfile'>", m_dir.Posix("OrvidaPackAndGoLog.txt")}};
  int starts = 0;
  for (const Case& c : opens) {
    SCOPED_TRACE(plat::ToUtf8(c.link));
    m_desktop->Forget();
    click(c.link);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_desktop->Opened(); }));
    EXPECT_EQ(m_desktop->OpenedFile(), c.opened);
    ++starts;
  }
  // Each open started the desktop's program once; the clicks that did nothing started none.
  const std::string runs = m_desktopDir.Read("runs");
  EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), starts);
  EXPECT_EQ(fileManager.ShownItems().size(), 2u);
  log.Close();
}
