// The converter's dialog on the toolkit's offscreen platform, each test in a
// process of its own with its own temporary folder: Start waits for both
// paths and the cache controls follow their check box; a conversion of a
// writer-made source started from the dialog adds its entries in order and
// leaves the bars at their ends; while it runs the inputs and Close are
// disabled and the close box changes nothing; Abort ends it with the
// aborted entry; the outcome entries with their runtimes (a clock hook);
// the estimate's texts and its spacing (a tick hook); paths with markup
// characters show as text; the protocol view scrolls to its newest entry;
// the protocol file of one program run holds both conversions between one
// opening and one closing line, also when it cannot be made at all; the
// paths and the check box come back at the next opening, the window's
// placement only when stored with the template's pixel size now; the about box's
// block with its year and version; the links open the application log and
// the protocol file through the desktop's default application for text
// (the test's recorder), the diagnosis link beeps until the run has written
// its diagnosis log and then opens that; the system menu's about item
// opens the about box, the window carries icon 128 (also as its drag
// icon), and Help and F1 reach the application's help.
#include <gtest/gtest.h>

#include <deque>

#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/dbconverter/AboutDlg.h"
#include "src/dbconverter/ConverterDelegate.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/RKDBConverterDlg.h"
#include "src/dbconverter/tests/ConverterRunFixture.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WindowCentring.h"
#include "ui/AfxRes.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/WidgetTesting.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/WinApp.h"

namespace {

namespace fs = std::filesystem;
using convertertest::RunUtf8;

class DialogProbe : public CRKDBConverterDlg {
 public:
  using CRKDBConverterDlg::CRKDBConverterDlg;
  using CRKDBConverterDlg::PreTranslateMessage;
};

class ConverterDialog : public convertertest::ConverterRun {
 public:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    fs::create_directories(m_dir.Posix("tmp"));
    ::setenv("TMPDIR", m_dir.Posix("tmp").c_str(), 1);
    RegisterConverterStringResources();
    // Before anything asks the desktop: it reads its folders once.
    m_desktop = std::make_unique<testsupport::DesktopTextHandler>(m_dir);
    ASSERT_TRUE(testsupport::StartOffscreenGui("RKDBConverter5"));
    convertertest::ConverterRun::SetUp();
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(m_dir.Win(u"settings.pts").c_str(), true, u"settings", true));
  }
  void TearDown() override {
    if (!testsupport::IsFreshProcess()) return;
    m_dialog.reset();
    m_desktop.reset();
    VXSettingsStore::Instance()->Close();
    convertertest::ConverterRun::TearDown();
  }

  DialogProbe& Open() {
    m_dialog = std::make_unique<DialogProbe>();
    m_dialog->UseEngineForTesting(m_engine.get(), &m_log);
    EXPECT_TRUE(m_dialog->Create(CRKDBConverterDlg::IDD));
    m_dialog->ShowWindow(SW_SHOW);
    return *m_dialog;
  }
  // The dialog's messages as its modal loop handles them: pre-translated
  // first, which applies the enable rules.
  bool Pump(const std::function<bool()>& done) {
    return testsupport::Eventually([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (m_dialog && m_dialog->PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      return done();
    });
  }
  // Every message posted so far has been handled.
  void Settle() {
    bool seen = false;
    HWND probe = testsupport::MakeTestWindow(0, 0, 1, 1, nullptr, &DefWindowProcW);
    PostMessageW(probe, WM_NULL, 0, 0);
    // The probe's message comes after everything posted before it.
    EXPECT_TRUE(Pump([&] {
      MSG msg;
      seen = seen || !PeekMessageW(&msg, probe, 0, 0, PM_NOREMOVE);
      return seen;
    }));
    DestroyWindow(probe);
  }
  bool Enabled(int id) { return IsWindowEnabled(m_dialog->GetDlgItem(id)->GetSafeHwnd()) != FALSE; }
  std::string Text(int id) {
    CString text;
    m_dialog->GetDlgItemTextW(id, text);
    return RunUtf8(text);
  }
  void SetText(int id, const std::u16string& text) { m_dialog->SetDlgItemTextW(id, text.c_str()); }
  void Report(WPARAM kind, LPARAM value) {
    ::SendMessageW(m_dialog->GetSafeHwnd(), CDBConverter::ReportMessage(), kind, value);
  }
  // Starts from the dialog and waits for the run's end.
  void StartAndWait() {
    ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(m_dialog->IsRunning());
    ASSERT_TRUE(Pump([&] { return !m_dialog->IsRunning(); })) << LogErrors();
    ASSERT_TRUE(m_dialog->GetDelegate()->WaitForThreadEnd(60000));
  }
  std::vector<std::string> EntryTexts() const {
    std::vector<std::string> texts;
    for (const SProtocolEntry& e : m_dialog->GetEntries()) texts.push_back(RunUtf8(e.text));
    return texts;
  }
  std::string LastEntry() const { return EntryTexts().empty() ? std::string() : EntryTexts().back(); }
  // The protocol file as text (its byte-order mark checked and dropped).
  std::string ProtocolFileText() {
    const std::string bytes = m_dir.Read("tmp/orvida-" + std::to_string(::getuid()) + "/OrvidaDBConverter.txt");
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() < 2) return {};
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    return plat::ToUtf8(text);
  }
  static size_t Count(const std::string& all, const std::string& part) {
    size_t n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
  }

  // A click on a hyperlink of the tag, handled by the dialog's link handler
  // as a click in its protocol view is; the caller waits for what it does.
  void ClickLink(const char16_t* tag) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Links", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 440, 140),
                               nullptr, 0));
    CMarkupStatic links;
    links.AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                     CreateMarkupClassDelegate(static_cast<CRKDBConverterDlg*>(m_dialog.get()),
                                               &CRKDBConverterDlg::OnProtocolLinkClick));
    ASSERT_TRUE(links.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 60), &owner, 100));
    links.SetMarkup(CString(u"<TextBlock><Hyperlink Tag='") + tag + u"'>WWWWWWWW</Hyperlink></TextBlock>");
    links.UpdateWindow();
    POINT at{6, 6};
    ::ClientToScreen(links.m_hWnd, &at);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(links.m_hWnd, {2, 1, 1, at, 1000}));
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(links.m_hWnd, {3, 1, 0, at, 1050}));
    // The click is handled once it has opened a file or beeped.
    ASSERT_TRUE(Pump([&] { return m_desktop->Opened() || plat::ui::MessageBeepsForTesting() != beeps; }));
    links.DestroyWindow();
    owner.DestroyWindow();
  }

  std::unique_ptr<testsupport::DesktopTextHandler> m_desktop;
  std::unique_ptr<DialogProbe> m_dialog;
};

TEST_F(ConverterDialog, StartWaitsForBothPathsAndTheCacheControlsFollowTheirBox) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  struct Case {
    const char16_t* source;
    const char16_t* target;
    bool cacheTicked;
    bool start;
    bool cache;
  } cases[] = {
      {u"", u"", false, false, false},
      {u"C:\\a.rkd4", u"", false, false, false},
      {u"", u"C:\\b.rkd5", true, false, true},
      {u"C:\\a.rkd4", u"C:\\b.rkd5", false, true, false},
      {u"C:\\a.rkd4", u"C:\\b.rkd5", true, true, true},
  };
  for (const Case& c : cases) {
    SetText(CRKDBConverterDlg::kSource, c.source);
    SetText(CRKDBConverterDlg::kTarget, c.target);
    m_dialog->CheckDlgButton(CRKDBConverterDlg::kConvertCache, c.cacheTicked ? BST_CHECKED : BST_UNCHECKED);
    PostMessageW(m_dialog->GetSafeHwnd(), WM_NULL, 0, 0);
    Settle();
    const std::string what = RunUtf8(c.source) + " | " + RunUtf8(c.target) + (c.cacheTicked ? " | ticked" : "");
    EXPECT_EQ(Enabled(IDOK), c.start) << what;
    EXPECT_EQ(Enabled(CRKDBConverterDlg::kCache), c.cache) << what;
    EXPECT_EQ(Enabled(CRKDBConverterDlg::kBrowseCache), c.cache) << what;
    EXPECT_TRUE(Enabled(IDCANCEL)) << what;
  }
}

TEST_F(ConverterDialog, AConversionFromTheDialogAddsItsEntriesInOrder) {
  if (!testsupport::InFreshProcess()) return;
  WriteSmallSource();
  Open();
  ASSERT_EQ(EntryTexts().size(), 1u);
  EXPECT_NE(EntryTexts()[0].find("Application Logfile:"), std::string::npos);
  SetText(CRKDBConverterDlg::kSource, Source());
  SetText(CRKDBConverterDlg::kTarget, m_target);
  StartAndWait();
  const std::vector<std::string> entries = EntryTexts();
  const std::vector<std::string> beginnings = {
      "<Bold>Conversion Protocol:</Bold>", "<Bold>Conversion started.</Bold>", "<Bold>Opening source database: </Bold>",
      "<Bold>Opening target database: </Bold>", "<Bold>Processing folders and files.</Bold><LineBreak/>1 folders and 1 files.",
      "<Bold>Converting thumbnails.</Bold>", "<Bold>Converting file transformations.</Bold>",
      "<Bold>Processing Categories.</Bold>", "<Bold>Processing Attributes.</Bold>",
      "<Bold>Importing Metadata from files.</Bold>", "<Bold>Refreshing File Relations</Bold>",
      "<Bold>Extracting Visual Query Data</Bold>", "<Bold>Running diagnosis on target database.</Bold>",
      "Closing source and target databases.",
      "<Bold><Run Foreground='#00aa00'>Successfully completed.</Run></Bold>"};
  std::string shown;
  for (const std::string& entry : entries) shown += entry.substr(0, 80) + "\n";
  ASSERT_EQ(entries.size(), beginnings.size()) << LogErrors() << shown;
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i].rfind(beginnings[i], 0), 0u) << i << ": " << entries[i];
  // The protocol names the source by its POSIX path.
  EXPECT_NE(entries[2].find(RunUtf8(CString(plat::DisplayPath(Source()).c_str()))), std::string::npos) << entries[2];
  EXPECT_EQ(entries.back().find("protfile"), std::string::npos) << "no warnings, no link";
  EXPECT_EQ(Text(IDOK), "&Start");
  CProgressCtrl* total = static_cast<CProgressCtrl*>(m_dialog->GetDlgItem(CRKDBConverterDlg::kTotalProgress));
  int low = 0, high = 0;
  total->GetRange(low, high);
  EXPECT_EQ(high, CRKDBConverterDlg::kTotalSteps);
  EXPECT_EQ(total->GetPos(), CRKDBConverterDlg::kTotalSteps);
  CProgressCtrl* step = static_cast<CProgressCtrl*>(m_dialog->GetDlgItem(CRKDBConverterDlg::kStepProgress));
  EXPECT_EQ(step->GetStyle() & PBS_MARQUEE, 0u);
  EXPECT_EQ(step->GetPos(), 0);
}

TEST_F(ConverterDialog, WhileRunningTheInputsAndCloseAreDisabledAndAbortEndsTheRun) {
  if (!testsupport::InFreshProcess()) return;
  WriteSmallSource();
  Open();
  SetText(CRKDBConverterDlg::kSource, Source());
  SetText(CRKDBConverterDlg::kTarget, m_target);
  std::atomic<bool> atStep{false};
  std::atomic<bool> release{false};
  m_dialog->GetDelegate()->GetConverter().SetStepHookForTesting([&](int step) {
    if (step != CDBConverter::eStepFoldersAndFiles) return;
    atStep = true;
    testsupport::Eventually([&] { return release.load(); });
  });
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Pump([&] { return atStep.load(); }));
  PostMessageW(m_dialog->GetSafeHwnd(), WM_CLOSE, 0, 0);
  Settle();
  EXPECT_TRUE(IsWindow(m_dialog->GetSafeHwnd()));
  EXPECT_TRUE(IsWindowVisible(m_dialog->GetSafeHwnd()));
  for (int id : {int(CRKDBConverterDlg::kSource), int(CRKDBConverterDlg::kBrowseSource), int(CRKDBConverterDlg::kTarget),
                 int(CRKDBConverterDlg::kBrowseTarget), int(CRKDBConverterDlg::kConvertCache),
                 int(CRKDBConverterDlg::kCache), int(CRKDBConverterDlg::kBrowseCache), IDCANCEL})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(IDOK));
  EXPECT_EQ(Text(IDOK), "A&bort");
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(Enabled(IDOK)) << "disabled at once";
  release = true;
  ASSERT_TRUE(Pump([&] { return !m_dialog->IsRunning(); }));
  EXPECT_NE(LastEntry().find("Aborted by user."), std::string::npos) << LastEntry();
  EXPECT_EQ(Text(IDOK), "&Start");
  EXPECT_TRUE(Enabled(IDOK));
}

TEST_F(ConverterDialog, TheOutcomeEntriesShowTheirRuntimeAndLinks) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    bool missingSource;
    int hours;
    int minutes;
    int seconds;
    const char* expected;
  } cases[] = {
      {"completed, 1 h 5 min 7 s", false, 1, 5, 7, "Total runtime: 01:05:07"},
      {"completed, 26 hours", false, 26, 0, 0, "Total runtime: 26:00:00"},
      {"failed, 1 h 5 min 7 s", true, 1, 5, 7, "Total runtime: 01:05:07"},
  };
  WriteSmallSource();
  Open();
  SetText(CRKDBConverterDlg::kTarget, m_target);
  for (const Case& c : cases) {
    std::deque<COleDateTime> clock = {COleDateTime(2026, 3, 1, 10, 0, 0),
                                      COleDateTime(2026, 3, 1, 10, 0, 0) + COleDateTimeSpan(0, c.hours, c.minutes, c.seconds)};
    m_dialog->SetClockForTesting([&] {
      const COleDateTime now = clock.front();
      if (clock.size() > 1) clock.pop_front();
      return now;
    });
    CreateTarget(u"new.rkd5");
    SetText(CRKDBConverterDlg::kSource, c.missingSource ? m_dir.Win(u"missing.rkd4") : Source());
    StartAndWait();
    const std::string last = LastEntry();
    EXPECT_NE(last.find(c.expected), std::string::npos) << c.what << ": " << last;
    EXPECT_NE(last.find(c.missingSource ? "Completed with errors." : "Successfully completed."), std::string::npos)
        << c.what;
    if (c.missingSource) {
      const auto entries = EntryTexts();
      EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.find("Errors found, conversion aborted.") != std::string::npos &&
               e.find("<Bold>Error: Source database file not found or accessible.</Bold>") != std::string::npos;
      })) << c.what;
    }
  }
  m_dialog->SetClockForTesting(nullptr);
}

TEST_F(ConverterDialog, TheEstimateReadsTheStepBarAtMostEveryTwoSeconds) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  CRKDBConverterDlg::ResetEstimateForTesting();
  ULONGLONG now = 100000;
  m_dialog->SetTickCountForTesting([&] { return now; });
  struct Case {
    const char* what;
    ULONGLONG at;
    WPARAM kind;
    LPARAM value;
    const char* label;
  } cases[] = {
      {"a step begins, the bar at 0", 100000, CDBConverter::eReportStep, 0, "This step (estimating...):"},
      {"the marquee", 102000, CDBConverter::eReportRunning, 100, "This step:"},
      {"the units, before the first", 104000, CDBConverter::eReportUnits, 1000, "This step (estimating...):"},
      {"below 5 %", 106000, CDBConverter::eReportPosition, 49, "This step (estimating...):"},
      {"half way after 10 s", 110000, CDBConverter::eReportPosition, 500, "This step (less than 15 seconds remaining):"},
      {"within 2 s of the last change", 111000, CDBConverter::eReportPosition, 999, "This step (less than 15 seconds remaining):"},
      {"less than 2 s left", 112000, CDBConverter::eReportPosition, 999, "This step:"},
  };
  for (const Case& c : cases) {
    now = c.at;
    Report(c.kind, c.value);
    CProgressCtrl* bar = static_cast<CProgressCtrl*>(m_dialog->GetDlgItem(CRKDBConverterDlg::kStepProgress));
    int low = 0, high = 0;
    bar->GetRange(low, high);
    EXPECT_EQ(Text(CRKDBConverterDlg::kStepLabel), c.label)
        << c.what << ": " << bar->GetPos() << " of " << low << " to " << high;
  }
}

TEST_F(ConverterDialog, PathsWithMarkupCharactersShowAsText) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  SetText(CRKDBConverterDlg::kSource, u"C:\\a&b\\<x>.rkd4");
  SetText(CRKDBConverterDlg::kTarget, m_target);
  StartAndWait();
  const auto entries = EntryTexts();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_NE(entries[2].find("/a&amp;b/&lt;x&gt;.rkd4"), std::string::npos) << entries[2];
  CXTPMarkupUIElement* root = m_dialog->GetProtocolView().GetElement();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->FindName(u"scrollv1"), nullptr) << "the page parsed as markup";
}

TEST_F(ConverterDialog, TheProtocolViewShowsItsNewestEntry) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  for (int i = 0; i < 40; ++i) {
    Report(CDBConverter::eReportStep, 15);
    auto* viewer =
        dynamic_cast<CXTPMarkupScrollViewer*>(m_dialog->GetProtocolView().GetElement()->FindName(u"scrollv1"));
    ASSERT_NE(viewer, nullptr);
    if (i > 10) {
      EXPECT_GT(viewer->GetVerticalOffset(), 0) << i;
    }
  }
  SProtocolEntry empty;
  EXPECT_NE(RunUtf8(ProtocolBoxMarkup(empty)).find("Background='#e4e7ff'"), std::string::npos);
}

TEST_F(ConverterDialog, OneProtocolFileHoldsEveryConversionOfTheProgramRun) {
  if (!testsupport::InFreshProcess()) return;
  WriteSmallSource();
  Open();
  SetText(CRKDBConverterDlg::kSource, Source());
  SetText(CRKDBConverterDlg::kTarget, m_target);
  StartAndWait();
  CreateTarget(u"new.rkd5");
  StartAndWait();
  m_dialog->DestroyWindow();
  m_dialog.reset();
  const std::string text = ProtocolFileText();
  EXPECT_EQ(Count(text, "Orvida Database Converter started.\r\n"), 1u);
  EXPECT_EQ(text.rfind("Orvida Database Converter started.\r\n", 0), 0u);
  const std::string closing = "Orvida database converter closed.\r\n";
  ASSERT_GE(text.size(), closing.size());
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
  EXPECT_EQ(Count(text, "--- Conversion started.\r\n"), 2u) << text;
  EXPECT_EQ(Count(text, "--- Conversion completed.\r\n"), 2u) << text;
}

TEST_F(ConverterDialog, AProtocolFileThatCannotBeMadeLeavesTheDialogWorking) {
  if (!testsupport::InFreshProcess()) return;
  WriteSmallSource();
  // A folder of the protocol file's name: neither deleted nor replaced by a
  // file, whoever the test runs as.
  const std::string blocked = m_dir.Posix("tmp/orvida-" + std::to_string(::getuid()) + "/OrvidaDBConverter.txt");
  fs::create_directories(blocked);
  Open();
  SetText(CRKDBConverterDlg::kSource, Source());
  SetText(CRKDBConverterDlg::kTarget, m_target);
  StartAndWait();
  EXPECT_NE(LastEntry().find("Successfully completed."), std::string::npos) << LastEntry();
  m_dialog->DestroyWindow();
  m_dialog.reset();
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_TRUE(fs::is_empty(blocked));
  // Without a protocol file the diagnosis report still lands in the
  // temporary folder, not as "_diag" in the working folder.
  EXPECT_TRUE(fs::exists(m_dir.Posix("tmp/orvida-" + std::to_string(::getuid()) + "/OrvidaDBConverter_diag.txt")));
}

TEST_F(ConverterDialog, ThePathsAndTheBoxComeBackAtTheNextOpening) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  SetText(CRKDBConverterDlg::kSource, u"C:\\old\\a.rkd4");
  SetText(CRKDBConverterDlg::kTarget, u"/new/b.rkd5");
  SetText(CRKDBConverterDlg::kCache, u"C:\\cache\\");
  m_dialog->CheckDlgButton(CRKDBConverterDlg::kConvertCache, BST_CHECKED);
  m_dialog->DestroyWindow();
  Open();
  // Typed in either form, shown again in the POSIX form.
  EXPECT_EQ(Text(CRKDBConverterDlg::kSource), "/old/a.rkd4");
  EXPECT_EQ(Text(CRKDBConverterDlg::kTarget), "/new/b.rkd5");
  EXPECT_EQ(Text(CRKDBConverterDlg::kCache), "/cache/");
  EXPECT_EQ(m_dialog->IsDlgButtonChecked(CRKDBConverterDlg::kConvertCache), static_cast<UINT>(BST_CHECKED));
}

// The blob as the layout has it: version, the template's pixel size, the
// record's length and the record.
TEST_F(ConverterDialog, APlacementOfTheSameTemplateSizeIsRestoredAndOfAnotherIgnored) {
  if (!testsupport::InFreshProcess()) return;
  Open();
  const CSize size = m_dialog->TemplatePixelSize();
  WINDOWPLACEMENT opened{};
  opened.length = sizeof(opened);
  ASSERT_TRUE(GetWindowPlacement(m_dialog->GetSafeHwnd(), &opened));
  EXPECT_EQ(testsupport::OffCentreOfPrimaryWorkArea(m_dialog->GetSafeHwnd()), "") << "nothing stored";
  m_dialog->DestroyWindow();
  struct Case {
    const char* what;
    int width;
    bool restored;
  } cases[] = {{"the same size", size.cx, true}, {"another width", size.cx + 1, false}};
  for (const Case& c : cases) {
    WINDOWPLACEMENT stored = opened;
    stored.showCmd = SW_SHOWNORMAL;
    stored.rcNormalPosition = {40, 50, 40 + opened.rcNormalPosition.right - opened.rcNormalPosition.left,
                               50 + 30 + opened.rcNormalPosition.bottom - opened.rcNormalPosition.top};
    std::string bytes;
    auto put = [&](const void* data, size_t n) { bytes.append(static_cast<const char*>(data), n); };
    const uint16_t version = 1;
    const int32_t height = size.cy, length = sizeof(stored), width = c.width;
    put(&version, 2);
    put(&width, 4);
    put(&height, 4);
    put(&length, 4);
    put(&stored, sizeof(stored));
    VXBlob blob;
    blob.Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    VXSettingsStore* store = VXSettingsStore::Instance();
    ASSERT_TRUE(store->Set(u"rkdbconverter.wp", blob, store->GetMachineName(), store->GetUserName()));
    Open();
    WINDOWPLACEMENT now{};
    now.length = sizeof(now);
    ASSERT_TRUE(GetWindowPlacement(m_dialog->GetSafeHwnd(), &now));
    EXPECT_EQ(now.rcNormalPosition.left == 40 && now.rcNormalPosition.top == 50, c.restored) << c.what;
    EXPECT_EQ(now.rcNormalPosition.bottom - now.rcNormalPosition.top,
              stored.rcNormalPosition.bottom - stored.rcNormalPosition.top - (c.restored ? 0 : 30))
        << c.what;
    if (!c.restored) {
      EXPECT_EQ(testsupport::OffCentreOfPrimaryWorkArea(m_dialog->GetSafeHwnd()), "") << c.what;
    }
    m_dialog->DestroyWindow();
  }
}

}  // namespace

namespace {

TEST_F(ConverterDialog, TheLinksOpenTheirFilesAndTheDiagnosisLinkBeepsUntilItsLogExists) {
  if (!testsupport::InFreshProcess()) return;
  WriteSmallSource();
  Open();
  const std::string temp = m_dir.Posix("tmp/orvida-" + std::to_string(::getuid()));
  // The program's start-up would have opened it.
  m_dir.Write("tmp/orvida-" + std::to_string(::getuid()) + "/OrvidaDBConverterLog.txt", "log");
  struct Case {
    const char16_t* tag;
    std::string opened;  // empty: a beep
  };
  const Case before[] = {
      {u"logfile", temp + "/OrvidaDBConverterLog.txt"},
      {u"protfile", temp + "/OrvidaDBConverter.txt"},
      {u"diagfile", ""},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(plat::ToUtf8(c.tag));
    m_desktop->Forget();
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    ClickLink(c.tag);
    EXPECT_EQ(m_desktop->Opened(), !c.opened.empty());
    if (!c.opened.empty()) {
      EXPECT_EQ(m_desktop->OpenedFile(), c.opened);
      EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps);
    }
  }
  SetText(CRKDBConverterDlg::kSource, Source());
  SetText(CRKDBConverterDlg::kTarget, m_target);
  StartAndWait();
  const CString diagnosis = m_dialog->GetDelegate()->GetConverter().DiagnosisLogPath();
  ASSERT_FALSE(diagnosis.IsEmpty());
  m_desktop->Forget();
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  ClickLink(u"diagfile");
  ASSERT_TRUE(m_desktop->Opened());
  EXPECT_EQ(m_desktop->OpenedFile(), plat::ToPosixPath(diagnosis.GetString()).value_or("?"));
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps);
}

namespace {

// An application whose help counts the requests that reach it.
class DialogHelpProbeApp : public CWinApp {
 public:
  DialogHelpProbeApp() { EnableHtmlHelp(); }
  void HtmlHelp(DWORD_PTR, UINT) override { ++requests; }
  int requests = 0;
};

}  // namespace

TEST_F(ConverterDialog, TheSystemMenuOpensTheAboutBoxAndTheWindowCarriesTheProgramsIcon) {
  // The about box is answered with OK once it shows.
  testsupport::ScopedEnv about("ORVIDA_DIALOG_ANSWERS", "1");
  if (!testsupport::InFreshProcess()) return;
  DialogHelpProbeApp app;
  Open();
  HMENU menu = ::GetSystemMenu(m_dialog->GetSafeHwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(menu, count - 1), CRKDBConverterDlg::kAboutCommand);
  char16_t text[32] = {};
  GetMenuStringW(menu, count - 1, text, 32, MF_BYPOSITION);
  EXPECT_EQ(plat::ToUtf8(text), "&About...");
  // The about item ends only once its box has run and been answered.
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, CRKDBConverterDlg::kAboutCommand, 0);
  EXPECT_TRUE(::IsWindowEnabled(m_dialog->GetSafeHwnd()));

  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(CRKDBConverterDlg::kIcon));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(m_dialog->GetIcon(TRUE), icon);
  EXPECT_EQ(m_dialog->GetIcon(FALSE), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_dialog->GetSafeHwnd(), WM_QUERYDRAGICON, 0, 0)), icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
  EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetrics(SM_CXICON));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // Minimised, it paints its icon; restored, its controls again.
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(m_dialog->IsIconic());
  m_dialog->UpdateWindow();
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(m_dialog->IsIconic());

  // Help: the button and F1.
  ::SendMessageW(m_dialog->GetSafeHwnd(), WM_COMMAND, ID_HELP, 0);
  MSG f1{m_dialog->GetDlgItem(CRKDBConverterDlg::kSource)->GetSafeHwnd(), WM_KEYDOWN, VK_F1, 0, 0, {}};
  EXPECT_TRUE(m_dialog->PreTranslateMessage(&f1));
  EXPECT_EQ(app.requests, 2);
}

TEST(ConverterAboutBox, ItsBlockReadsTheTitleTheYearAndTheVersionWhenThereIsOne) {
  struct Case {
    int year;
    const char16_t* version;
    const char* text;
  } cases[] = {
      {2026, u"5.8.3", "Orvida 5 Database Converter.\nCopyright (c) 2026 Quelltar. All rights reserved.\n\nVersion 5.8.3"},
      {2031, u"", "Orvida 5 Database Converter.\nCopyright (c) 2031 Quelltar. All rights reserved.\n\n"},
  };
  for (const Case& c : cases) {
    CXTPMarkupContext context;
    CXTPMarkupUIElement* root = context.Parse(CAboutDlg::AboutMarkup(c.year, c.version));
    ASSERT_NE(root, nullptr) << RunUtf8(context.GetLastParseError());
    auto* block = dynamic_cast<CXTPMarkupTextBlock*>(root);
    ASSERT_NE(block, nullptr);
    CXTPMarkupDrawingContext measuring;
    block->Measure(&measuring, CSize(400, 400));
    EXPECT_EQ(RunUtf8(block->GetText()), c.text) << c.year;
    root->Release();
  }
}

}  // namespace
