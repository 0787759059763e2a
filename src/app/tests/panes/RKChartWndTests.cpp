// The chart panel on the offscreen platform over a real catalogue with tag
// values: one selected file shows the no-selection text and counts nothing,
// three quick changes of the files give one calculation a second after the
// last; a lens chart's series, points and value texts by the number formats
// 10, 20 and 30 against the worker's items, the pie styles that hide their
// labels; select and add to the selection from a right click on a bar, also
// when a new calculation started after the click; a right click beside the
// series; a bar's files copied as paths and ids; the copied text with its
// quotes doubled; the CSV and picture
// exports read back, and an export into a read-only folder or onto a full
// disk shown as failed with no file left; the layouts' defaults, a damaged
// record, the last selection per workspace; the disabled configuration
// command; and the panel destroyed while it counts a million files.
#include "src/app/panes/RKChartWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/panes/RKChartOverlayWnd.h"
#include "src/app/panes/RKChartWndDelegate.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/panes/ChartTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/Watchdog.h"
#include "ui/MessageBox.h"
#include "ui/PopupMenusTesting.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

typedef CRKChartWnd::CChartLayout ChartPanelLayout;

std::string ChartPanelText(const CString& text) { return plat::ToUtf8(text.GetString()); }

// A file window's container whose selection the test sets; it notes what
// the panel selects.
class ChartPanelContainer : public VXFileWndContainer {
 public:
  ChartPanelContainer() : VXFileWndContainer(1) {}
  void GetSelectedFileIds(std::vector<UINT>& ids, bool) override { ids = selected; }
  UINT GetFocusedFileId() override { return focused; }
  void SelectFiles(const std::vector<UINT>& ids, UINT focus) override {
    selected = ids;
    focused = focus;
    ++selections;
  }
  std::vector<UINT> selected;
  UINT focused = 0;
  int selections = 0;
};

class ChartPanel : public ::testing::Test {
 protected:
  bool Open(UINT fileCount) {
    if (!program_.Started() || !LoadShipped()) return false;
    log_.Open(folder_.Win(u"chart.log"), 10);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"chart", fileCount, 2);
    // The clipboard's file list asks the program's engine.
    program_.App().LendEngineForTesting(engine_.get());
    return engine_ != nullptr;
  }
  void TearDown() override {
    CRKChartWnd::SetSavePathForTesting(nullptr);
    panel_.reset();
    program_.App().LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    log_.Close();
  }
  static bool LoadShipped() { return charttest::LoadShippedResources(); }
  CString AddTag(const char16_t* name, const std::vector<std::pair<UINT, std::u16string>>& rows) {
    return charttest::AddTag(*engine_, name, rows);
  }
  // A layout over the tag, counted by name; the choices as given.
  static ChartPanelLayout Layout(const char16_t* title, const CString& tag, int format, int style, int labels) {
    ChartPanelLayout layout;
    layout.VXPGetProperty(ChartPanelLayout::ePropTitle)->SetString(title);
    layout.VXPGetProperty(ChartPanelLayout::ePropTag)->SetString(tag);
    EXPECT_TRUE(layout.VXPGetProperty(ChartPanelLayout::ePropSortMode)->SetStringChoiceFromData(10));
    EXPECT_TRUE(layout.VXPGetProperty(ChartPanelLayout::ePropNumberFormat)->SetStringChoiceFromData(format));
    EXPECT_TRUE(layout.VXPGetProperty(ChartPanelLayout::ePropStyle)->SetStringChoiceFromData(style));
    EXPECT_TRUE(layout.VXPGetProperty(ChartPanelLayout::ePropLabelStyle)->SetStringChoiceFromData(labels));
    return layout;
  }
  // The layouts as the panel stores them, under the live workspace's key.
  static void StoreLayouts(std::vector<ChartPanelLayout> layouts) {
    CRKMemFile file(false, 4096, 4096);
    file << static_cast<WORD>(1) << static_cast<UINT>(layouts.size());
    for (ChartPanelLayout& layout : layouts) ASSERT_TRUE(layout.Save(&file));
    file.Rewind();
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFile(LayoutsKey().GetString(), &file));
  }
  static CString LayoutsKey() { return CRKWorkspaceManager::MakeSettingsKey(0, CRKChartWnd::kLayoutsKey); }
  bool MakePanel() {
    panel_ = std::make_unique<CRKChartWnd>(engine_.get());
    if (!panel_->Create(nullptr, u"chart", WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 360), &program_.HostWindow(), 77))
      return false;
    panel_->SetFileWndContainer(&container_);
    return true;
  }
  // Chooses the layout and charts the files at once (the timers' work).
  void Chart(int layout, const std::vector<UINT>& ids) {
    panel_->GetCombo()->SetCurSel(layout);
    panel_->SetFiles(ids, ids.front());
    const int before = panel_->CalculationsForTesting();
    panel_->SendMessage(WM_TIMER, CRKChartWnd::kTimerFiles);
    ASSERT_EQ(panel_->CalculationsForTesting(), before + 1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel_->IsBusy(); }));
    panel_->GetChartCtrl().UpdateWindow();
  }
  CXTPChartSeries* Series() {
    CXTPChartSeriesCollection* series = panel_->GetChartCtrl().GetContent()->GetSeries();
    return series->GetCount() ? series->GetAt(0) : nullptr;
  }
  // A right click on the middle of the bucket's bar (-1: beside the series).
  void RightClick(int item) {
    CRKChartWnd::CRKCWChartCtrl& chart = panel_->GetChartCtrl();
    chart.UpdateWindow();
    const CPoint at = item < 0 ? CPoint(2, 2) : chart.GetContent()->GetPointBounds(item).CenterPoint();
    chart.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  }
  // Runs the call, answering the message box it shows; the box's text ("" none).
  std::string AnswerBox(const std::function<void()>& call) {
    std::string text;
    testsupport::ModalScript script;
    script.step = [&] {
      const HWND box = ::GetActiveWindow();
      if (!box || box == program_.HostWindow().m_hWnd) return false;
      char16_t buffer[512] = {};
      ::GetDlgItemTextW(box, IDC_MESSAGEBOX_TEXT, buffer, 512);
      text = plat::ToUtf8(buffer);
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      return true;
    };
    script.Start();
    call();
    return text;
  }
  // Every pixel's colour, row by row.
  static std::vector<COLORREF> Pixels(const VXPIP& image) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        COLORREF color{};
        image.GetPixelColor(CPoint(x, y), color);
        pixels.push_back(color);
      }
    return pixels;
  }

  testsupport::TestFolder folder_;
  panetest::Program program_{folder_};
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  ChartPanelContainer container_;
  std::unique_ptr<CRKChartWnd> panel_;
};

TEST_F(ChartPanel, OneFileCountsNothingAndABurstOfFilesCountsOnceASecondAfterTheLast) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(8));
  ASSERT_TRUE(MakePanel());
  panel_->SetFiles({3}, 3);
  // The timer's run hides the chart and starts nothing.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel_->GetChartCtrl().IsWindowVisible(); }));
  EXPECT_EQ(panel_->CalculationsForTesting(), 0);
  EXPECT_FALSE(panel_->IsBusy());
  EXPECT_EQ(panel_->GetOverlay()->GetState(), CRKChartOverlayWnd::eHidden);
  // The panel's background with the no-selection text across its middle.
  panel_->Invalidate();
  panel_->UpdateWindow();
  CRect client;
  panel_->GetClientRect(&client);
  VXPIP shot;
  ASSERT_TRUE(shot.LoadWindow(panel_.get(), client));
  const COLORREF background = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  COLORREF corner{};
  ASSERT_TRUE(shot.GetPixelColor(CPoint(2, client.bottom - 3), corner));
  EXPECT_EQ(corner, background);
  bool text = false;
  for (int x = 0; x < client.Width() && !text; ++x) {
    COLORREF pixel{};
    text = shot.GetPixelColor(CPoint(x, client.CenterPoint().y), pixel) && pixel != background;
  }
  EXPECT_TRUE(text);

  panel_->SetFiles({1, 2}, 1);
  panel_->SetFiles({1, 2, 3}, 1);
  panel_->SetFiles({1, 2, 3, 4}, 1);
  const auto last = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->CalculationsForTesting() > 0; }));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last);
  EXPECT_GE(waited.count(), 990);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel_->IsBusy(); }));
  EXPECT_EQ(panel_->CalculationsForTesting(), 1);
  EXPECT_TRUE(panel_->GetChartCtrl().IsWindowVisible());
}

TEST_F(ChartPanel, TheSeriesShowsTheWorkersItemsByEachNumberFormat) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(8));
  const CString lens = AddTag(u"Lens", {{1, u"Zoom"}, {2, u"Zoom"}, {3, u"Zoom"}, {4, u"Prime"}});
  StoreLayouts({Layout(u"A counts", lens, 10, 100, 30), Layout(u"B real percent", lens, 20, 100, 30),
                Layout(u"C whole percent", lens, 30, 100, 30), Layout(u"D pie", lens, 10, 300, 30),
                Layout(u"E doughnut", lens, 10, 400, 30), Layout(u"F pie labelled", lens, 10, 310, 30)});
  ASSERT_TRUE(MakePanel());
  VXNLSLocale locale;
  const struct Case {
    int layout;
    std::vector<CString> values;  // Prime, Zoom
  } cases[] = {
      {0, {locale.Number(static_cast<__int64>(1)), locale.Number(static_cast<__int64>(3))}},
      {1, {locale.Percentage(25.0), locale.Percentage(75.0)}},
      {2, {locale.Percentage(static_cast<__int64>(25)), locale.Percentage(static_cast<__int64>(75))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Chart(c.layout, {1, 2, 3, 4});
    CXTPChartSeries* series = Series();
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(ChartPanelText(series->GetName()), ChartPanelText(panel_->GetLayouts()[c.layout].GetString(100)));
    CRKChartWndDelegate& worker = *panel_->GetDelegate();
    VXCriticalSectionLock lock(&worker.ItemLock());
    ASSERT_EQ(series->GetPoints()->GetCount(), static_cast<int>(worker.Items().size()));
    ASSERT_EQ(worker.Items().size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const CXTPChartSeriesPoint* point = series->GetPoints()->GetAt(i);
      EXPECT_EQ(ChartPanelText(point->GetArgument()), ChartPanelText(worker.Items()[i].Name));
      EXPECT_EQ(point->GetValue(0), worker.Items()[i].Amount());
      EXPECT_EQ(ChartPanelText(point->GetValueText()), ChartPanelText(c.values[i]));
      EXPECT_EQ(ChartPanelText(point->GetLabelText()), ChartPanelText(point->GetArgument() + u": " + c.values[i]));
    }
    EXPECT_TRUE(series->GetStyle()->GetLabel()->IsVisible());
  }
  // The pie and doughnut without label variants hide the labels that label style 30 asks for.
  const struct {
    int layout;
    bool labels;
  } pies[] = {{3, false}, {4, false}, {5, true}};
  for (const auto& pie : pies) {
    SCOPED_TRACE(pie.layout);
    Chart(pie.layout, {1, 2, 3, 4});
    ASSERT_NE(Series(), nullptr);
    EXPECT_TRUE(Series()->GetStyle()->IsPie());
    EXPECT_EQ(Series()->GetStyle()->GetLabel()->IsVisible() != FALSE, pie.labels);
  }
  // Another choice in the combo box charts the same files by its layout.
  const int before = panel_->CalculationsForTesting();
  panel_->GetCombo()->SetCurSel(1);
  panel_->SendMessage(WM_COMMAND, MAKEWPARAM(CRKChartWnd::eCmdCombo, 1));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel_->CalculationsForTesting() == before + 1 && !panel_->IsBusy(); }));
  ASSERT_NE(Series(), nullptr);
  EXPECT_EQ(ChartPanelText(Series()->GetName()), "B real percent");
}

TEST_F(ChartPanel, ABarSelectsExactlyItsFilesAlsoWhenANewCalculationStartedAfterTheClick) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::Watchdog watchdog("the chart's selection", 120);
  ASSERT_TRUE(Open(10));
  const CString lens = AddTag(u"Lens", {{2, u"Prime"}, {5, u"Prime"}, {7, u"Prime"}, {1, u"Zoom"}, {3, u"Zoom"}});
  StoreLayouts({Layout(u"Lenses", lens, 10, 100, 0)});
  ASSERT_TRUE(MakePanel());
  Chart(0, {1, 2, 3, 5, 7});
  ASSERT_EQ(panel_->GetBuckets().size(), 2u);
  ASSERT_EQ(ChartPanelText(panel_->GetBuckets()[0].Name), "Prime");

  container_.selected = {9, 5};
  container_.focused = 9;
  {
    plat::ui::PopupMenuAnswerForTesting answer(CRKChartWnd::eCmdSelect);
    RightClick(0);
    ASSERT_EQ(answer.Shown().size(), 1u);
  }
  EXPECT_EQ(panel_->GetChartCtrl().m_nClickedItem, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_.selections == 1; }));
  EXPECT_EQ(container_.selected, (std::vector<UINT>{2, 5, 7}));
  EXPECT_EQ(container_.focused, 2u);

  // The bar's files on the clipboard: their paths as text and their ids.
  VXClipboardManager clipboard(panel_.get());
  {
    plat::ui::PopupMenuAnswerForTesting answer(CRKChartWnd::eCmdCopyFileNames);
    RightClick(0);
  }
  // One round of the queue runs the chosen command.
  testsupport::PumpUntil([] { return true; });
  std::string expected;
  for (UINT id : {2u, 5u, 7u}) {
    CRKURI location;
    ASSERT_EQ(engine_->GetFileURI(id, location), 10001u);
    expected += plat::ToUtf8(plat::DisplayPath(location.WindowsPath())) + "\r\n";
  }
  CString pasted;
  ASSERT_TRUE(clipboard.PasteText(pasted));
  EXPECT_EQ(ChartPanelText(pasted), expected);
  CString database = engine_->GetUniqueIDString();
  std::vector<UINT> copied;
  DWORD header = 0;
  ASSERT_TRUE(clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, copied, header));
  EXPECT_EQ(copied, (std::vector<UINT>{2, 5, 7}));
  EXPECT_EQ(header, static_cast<DWORD>(VXClipboardManager::eHeaderCopy));

  container_.selected = {9, 5};
  {
    plat::ui::PopupMenuAnswerForTesting answer(CRKChartWnd::eCmdSelectAdd);
    RightClick(1);
  }
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_.selections == 2; }));
  EXPECT_EQ(container_.selected, (std::vector<UINT>{1, 3, 5, 9}));
  EXPECT_EQ(container_.focused, 1u);

  // The chosen command waits in the queue while a calculation over other
  // files starts and clears the worker's items: it still takes the bar's.
  {
    plat::ui::PopupMenuAnswerForTesting answer(CRKChartWnd::eCmdSelect);
    RightClick(1);
  }
  panel_->SetFiles({5, 7}, 5);
  panel_->SendMessage(WM_TIMER, CRKChartWnd::kTimerFiles);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_.selections == 3; }));
  EXPECT_EQ(container_.selected, (std::vector<UINT>{1, 3}));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !panel_->IsBusy(); }));

  // Beside the series: a beep, no bucket, the bucket commands off.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  RightClick(-1);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(panel_->GetChartCtrl().m_nClickedItem, -1);
  EXPECT_EQ(apptest::UpdateCommand(*panel_, CRKChartWnd::eCmdSelect).enabled, 0);
}

TEST_F(ChartPanel, CopiesAndExportsWhatTheChartShows) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::Watchdog watchdog("the chart's copies and exports", 120);
  ASSERT_TRUE(Open(6));
  const CString lens = AddTag(u"Lens", {{1, u"  The \"L\" zoom"}, {2, u"  The \"L\" zoom"}, {3, u"Prime"}});
  StoreLayouts({Layout(u"Lenses", lens, 10, 100, 30)});
  ASSERT_TRUE(MakePanel());
  Chart(0, {1, 2, 3});
  // Sorted by name with the stored leading blanks, written without them.
  const std::string data = "\"Name\"\t\"Value\"\r\n\"The \"\"L\"\" zoom\"\t\"2\"\r\n\"Prime\"\t\"1\"\r\n";
  EXPECT_EQ(ChartPanelText(panel_->FormatChartText(u"\t", nullptr)), data);

  panel_->SendMessage(WM_COMMAND, CRKChartWnd::eCmdCopy);
  CString pasted;
  VXClipboardManager clipboard(panel_.get());
  ASSERT_TRUE(clipboard.PasteText(pasted));
  EXPECT_EQ(ChartPanelText(pasted), "\"Lenses\"\r\n" + data);

  // The CSV through its command, the save dialog answered; the folder is remembered.
  const CString csv(folder_.Win(u"chart.csv").c_str());
  CRKChartWnd::SetSavePathForTesting(&csv);
  EXPECT_EQ(AnswerBox([&] { panel_->SendMessage(WM_COMMAND, CRKChartWnd::eCmdExportCSV); }), "");
  CString written;
  ASSERT_TRUE(CRKFile::ReadTextFile(csv.GetString(), written, 0, true));
  const CString separator = VXNLSLocale().DefListSep();
  CString expected = panel_->FormatChartText(separator.GetString(), nullptr);
  EXPECT_EQ(ChartPanelText(written), ChartPanelText(expected));
  EXPECT_EQ(ChartPanelText(VXSettingsStore::Instance()->GetStringUM(CRKChartWnd::kLastFolderKey, u"")),
            ChartPanelText(CString(folder_.Win().c_str()) + u"\\"));

  // The pictures: the lossless ones hold the chart drawn at the panel's size.
  CRect client;
  panel_->GetClientRect(&client);
  VXPIP drawn;
  ASSERT_TRUE(drawn.Create(client.Width(), client.Height(), 32, static_cast<COLORREF>(255)));
  {
    VXPIPDC dc(&drawn, nullptr, true);
    panel_->GetChartCtrl().GetContent()->DrawContent(&dc, client);
    dc.Flush(false);
  }
  const struct {
    UINT command;
    const char16_t* name;
    bool lossless;
  } pictures[] = {{CRKChartWnd::eCmdExportPNG, u"chart.png", true},
                  {CRKChartWnd::eCmdExportBMP, u"chart.bmp", true},
                  {CRKChartWnd::eCmdExportJPG, u"chart.jpg", false}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(plat::ToUtf8(picture.name));
    const CString path(folder_.Win(picture.name).c_str());
    CRKChartWnd::SetSavePathForTesting(&path);
    EXPECT_EQ(AnswerBox([&] { panel_->SendMessage(WM_COMMAND, picture.command); }), "");
    VXPIP read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.Width(), client.Width());
    EXPECT_EQ(read.Height(), client.Height());
    if (picture.lossless) {
      EXPECT_TRUE(Pixels(read) == Pixels(drawn));
    }
  }
}

TEST_F(ChartPanel, AFailedExportIsShownAndLeavesNoFile) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(6));
  const CString lens = AddTag(u"Lens", {{1, u"Zoom"}, {2, u"Prime"}});
  StoreLayouts({Layout(u"Lenses", lens, 10, 100, 30)});
  ASSERT_TRUE(MakePanel());
  Chart(0, {1, 2});
  namespace fs = std::filesystem;
  const fs::path locked = folder_.Posix("locked");
  fs::create_directory(locked);
  // A full disk: the first bytes reach the file, the rest do not.
  {
    const CString path(folder_.Win(u"full.csv").c_str());
    std::string box;
    {
      testsupport::ScopedFileSizeLimit limit(8);
      box = AnswerBox([&] { EXPECT_FALSE(panel_->ExportData(path)); });
    }
    EXPECT_NE(box.find(plat::ToUtf8(path.GetString())), std::string::npos) << box;
    EXPECT_FALSE(fs::exists(folder_.Posix("full.csv")));
    EXPECT_FALSE(fs::exists(folder_.Posix("full.part.csv")));
  }
  if (!testsupport::MountReadOnlyInPlace(locked.string())) GTEST_SKIP() << "no mounts here";
  for (UINT command : {CRKChartWnd::eCmdExportPNG, CRKChartWnd::eCmdExportCSV}) {
    SCOPED_TRACE(command);
    const CString path(folder_.Win(u"locked/chart.out").c_str());
    const std::string box = AnswerBox([&] {
      EXPECT_FALSE(command == CRKChartWnd::eCmdExportCSV ? panel_->ExportData(path)
                                                         : panel_->ExportImage(path, command));
    });
    EXPECT_NE(box.find(plat::ToUtf8(path.GetString())), std::string::npos) << box;
    EXPECT_TRUE(fs::is_empty(locked));
  }
}

TEST_F(ChartPanel, LayoutsAndTheLastChoiceComeBackPerWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(4));
  VXSettingsStore* store = VXSettingsStore::Instance();
  std::vector<ChartPanelLayout> defaults;
  CRKChartWnd::CreateDefaultLayouts(defaults);
  const auto titles = [](const std::vector<ChartPanelLayout>& layouts) {
    std::string text;
    for (const ChartPanelLayout& layout : layouts) text += ChartPanelText(layout.GetString(100)) + "|";
    return text;
  };
  // None stored: the defaults, stored.
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(titles(panel_->GetLayouts()), titles(defaults));
  EXPECT_TRUE(store->Has(LayoutsKey().GetString()));
  EXPECT_EQ(apptest::UpdateCommand(*panel_, CRKChartWnd::eCmdConfigure).enabled, 0);

  // The choice comes back; a choice whose layout is gone gives the first.
  panel_->GetCombo()->SetCurSel(3);
  const CString chosen = panel_->GetCombo()->GetLBText(3);
  panel_->StoreLastSelection();
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(panel_->GetCombo()->GetCurSel(), 3);
  EXPECT_EQ(ChartPanelText(panel_->GetCombo()->GetLBText(3)), ChartPanelText(chosen));
  store->SetStringU(CRKWorkspaceManager::MakeSettingsKey(0, CRKChartWnd::kLastSelKey).GetString(), u"Gone");
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(panel_->GetCombo()->GetCurSel(), 0);

  // A damaged record (a count its bytes do not hold): the defaults, stored.
  StoreLayouts({Layout(u"Mine", u"", 10, 100, 0)});
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(titles(panel_->GetLayouts()), "Mine|");
  CRKMemFile damaged(false, 64, 64);
  damaged << static_cast<WORD>(1) << static_cast<UINT>(5) << static_cast<WORD>(1);
  damaged.Rewind();
  ASSERT_TRUE(store->SetFile(LayoutsKey().GetString(), &damaged));
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(titles(panel_->GetLayouts()), titles(defaults));
  ASSERT_TRUE(MakePanel());
  EXPECT_EQ(titles(panel_->GetLayouts()), titles(defaults));
}

TEST_F(ChartPanel, DestroyedDuringAMillionFilesItEndsItsWorkerAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(4));
  const CString lens = AddTag(u"Lens", {});
  CString fill;
  fill.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
              u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) SELECT i,%u,'Lens ' || (i %% 37),NULL FROM n",
              engine_->Metabase().GetOid(lens));
  ASSERT_EQ(engine_->DB().Execute(fill), 0);
  StoreLayouts({Layout(u"Lenses", lens, 10, 100, 0)});
  ASSERT_TRUE(MakePanel());
  std::vector<UINT> ids(1000000);
  for (UINT i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  panel_->SetFiles(ids, 1);
  panel_->SendMessage(WM_TIMER, CRKChartWnd::kTimerFiles);
  ASSERT_TRUE(panel_->IsBusy());
  // Busy: the overlay says so over the disabled panel, and the commands are off.
  EXPECT_EQ(panel_->GetOverlay()->GetState(), CRKChartOverlayWnd::eUpdating);
  EXPECT_FALSE(panel_->IsWindowEnabled());
  EXPECT_FALSE(panel_->GetChartCtrl().IsWindowVisible());
  EXPECT_EQ(apptest::UpdateCommand(*panel_, CRKChartWnd::eCmdCombo).enabled, 0);
  CRKChartWndDelegate* worker = panel_->GetDelegate();
  ASSERT_TRUE(testsupport::Eventually([&] { return worker->ProgressCallsForTesting() > 0; }));
  const auto begin = std::chrono::steady_clock::now();
  panel_->DestroyWindow();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  EXPECT_LT(elapsed.count(), 300);
  // The run's result is settled before its thread returns, so the thread
  // may still be on its way out: it must end, not keep counting.
  EXPECT_TRUE(worker->WaitForThreadEnd(10000));
  panel_.reset();
}

}  // namespace
