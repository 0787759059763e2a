// The caption bar of a file window on the offscreen platform, over a real
// catalogue of six files in two folders (the first on a folder of the
// test, the second on one the test removed) and a coloured category below
// another:
// - the text and both count lines for a folder, a category path, a
//   collection and a query, all files selected giving one size twice;
// - a filter with two files in collapsed stacks, a filter that needs the
//   full set (no highlight, no tip), filter and find together (the
//   searching colour, the find icon, the filter's tip, a click that
//   switches the filter off), and an offline folder (its icon, no tip, a
//   click that only gives the focus to the file window);
// - the colour bar drawn or not by "filewnd.caption.showcolorbar", the
//   darker background without the focus;
// - ten refresh requests within the bar's delay reading the engine once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OffscreenGui.h"
#include "ui/ToolTips.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"
#include "ui/XTPToolTip.h"

namespace {

using filewndtest::FileWndTest;
typedef VXFileWndCaption Caption;

constexpr UINT kCaptionFiles = 6;
constexpr UINT kCategory = 4, kSubCategory = 6;
constexpr COLORREF kCategoryColour = RGB(0, 200, 0);
constexpr uint32_t kFilterIcon = 0xFFFF0000u, kOfflineIcon = 0xFF00FF00u, kFindIcon = 0xFF0000FFu;

uint32_t CaptionIconColour(int slice) {
  return slice == 0 ? kFilterIcon : slice == 2 ? kOfflineIcon : slice == 3 ? kFindIcon : 0xFF808080u;
}

std::string CaptionUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

class CaptionNamedGroup : public CRKFileGroup {
 public:
  CaptionNamedGroup(const std::u16string& name, UINT oid, const std::vector<UINT>& files) {
    m_strName = CString(name.c_str());
    ID() = static_cast<int>(oid);
    Oid() = oid;
    if (!files.empty()) SetFiles(files, 100.0);
  }
};

// The filter pane of the database view: its state as the test sets it,
// and its panel window, which notes each command it receives.
class CaptionFilterPanel : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    (void)lParam;
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class CaptionFilterPane : public filewndtest::RecordingPane {
 public:
  bool HasActiveFilter() override { return active; }
  bool FilterNeedsFullSet() override { return needsFullSet; }
  CWnd* GetFilterPanelWnd() override { return &panel; }
  bool active = false, needsFullSet = false;
  CaptionFilterPanel panel;
};

class CaptionTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    LoadResources();
    std::filesystem::create_directories(folder_.Posix("online"));
    std::filesystem::create_directories(folder_.Posix("gone"));
    ASSERT_TRUE(MakeCatalogue());
    std::filesystem::remove(folder_.Posix("gone"));
    filewndtest::SortByName(*engine_);
    app_.LendEngineForTesting(engine_.get());
    auto pane = std::make_unique<CaptionFilterPane>();
    filter_ = pane.get();
    host_.panes[VXFileWndPane::ePaneFilter] = std::move(pane);
    ASSERT_TRUE(filter_->panel.CreateEx(0, nullptr, u"Filter", WS_CHILD, CRect(0, 0, 10, 10), &host_, 77));
    window_ = MakeWindow();
    window_->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    if (CXTPToolBar* bar = window_->GetToolBar()) bar->ShowWindow(SW_HIDE);
    window_->RecalcLayout(false);
    ASSERT_NE(Bar(), nullptr);
  }
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  Caption* Bar() const { return window_->GetCaption(); }

  // The window's texts, its caption strings, and the caption's icon strip.
  void LoadResources() {
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    filewndtest::AddStrips(file, contents);
    file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_FILEWND_CAPTION_ICONS\">86</rid>");
    file.Set("bitmap_table", file.Section("bitmap_table") +
                                 "<bitmap resid=\"IDB_FILEWND_CAPTION_ICONS\" itemwidth=\"16\"><bm "
                                 "xml:lang=\"x-default\">caption.png</bm></bitmap>");
    file.pictures.emplace_back("caption.png",
                               testsupport::PngBytes(testsupport::StripPicture(4, 16, 16, CaptionIconColour)));
    file.Set("object_properties_table", filewndtest::ObjectProperties());
    const auto str = [](const char* id, const char* text) {
      return std::string("<str resid=\"") + id + "\"><s xml:lang=\"x-default\">" + text + "</s></str>";
    };
    file.Set("string_table", "<string_group>" + str("FILEWND_SETTINGS_PROPERTYSET_NAME_COLORS", "Look") +
                                 str("FILEWND_CAPTION_FORMAT_NORMAL", "N {0} {1}") +
                                 str("FILEWND_CAPTION_FORMAT_NORMAL_STACKED", "NS {0} {1} {s}") +
                                 str("FILEWND_CAPTION_FORMAT_FILTERED", "F {0}/{1} {2}/{3}") +
                                 str("FILEWND_CAPTION_FORMAT_FILTERED_STACKED", "FS {0}/{1} {2}/{3} {s}") +
                                 str("FILEWND_CAPTION_FILTERTIP", "filter tip") +
                                 str("FILEWND_CAPTION_SEARCHBARTIP", "find tip") + "</string_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "caption.xml").c_str(), error, false))
        << CaptionUtf8(error);
  }

  // Six files: the odd ones in folder 1 (online), the even ones in folder
  // 2 (removed); categories C4 and C5, and "Sub" below C4, coloured.
  bool MakeCatalogue() {
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &files_);
    engine_->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder_.Win(u"no-tool\\exiftool").c_str()));
    const CString path(folder_.Win(u"caption.rkd5").c_str());
    if (engine_->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    engine_->Close(nullptr, 0);
    {
      CRKSQLite db;
      if (db.Open(path.GetString(), 1, false, true, true, 10) != 0) return false;
      if (!testsupport::WriteCatalogFixture(db, kCaptionFiles, 2, 2)) return false;
      testsupport::CatalogTables tables(db);
      const auto uri = [&](const char16_t* name) {
        std::u16string win = folder_.Win(name);
        for (char16_t& c : win)
          if (c == u'\\') c = u'/';
        return u"file://" + win + u"/";
      };
      CRKGroup5 sub = testsupport::CatalogFixtureGroup(kSubCategory, u"Sub", 0x2000, 0, kCategory);
      sub.ColorCodeSettings() = 1;
      sub.BackColor() = kCategoryColour;
      sub.Files().Set(1, 1024);
      if (tables.Put(testsupport::CatalogFixtureFolder(1, uri(u"online").c_str(), u"FIXTURE", u"", {1, 3, 5})) != 0 ||
          tables.Put(testsupport::CatalogFixtureFolder(2, uri(u"gone").c_str(), u"FIXTURE", u"", {2, 4, 6})) != 0 ||
          tables.Put(sub) != 0 || tables.PutHeader(2, kCaptionFiles, kSubCategory) != 0)
        return false;
    }
    return engine_->Open(path, nullptr, 0, false, true, false) == 10001u;
  }

  void Load(CRKFileGroup& group, int kind, bool flat) {
    ASSERT_TRUE(window_->LoadGroup(&group, kind, flat, group.Oid(), false, false));
  }
  void SelectAll() {
    std::vector<UINT> all;
    for (const VXFileWndItem* item : window_->GetItems()) all.push_back(item->m_nFileID);
    window_->SelectFileIds(all, all.front());
  }
  // The tip at the icon's centre; empty for none.
  std::string TipAtIcon() {
    TOOLINFO info{};
    info.cbSize = sizeof(info);
    const INT_PTR hit = Bar()->OnToolHitTest(Bar()->GetIconRect().CenterPoint(), &info);
    std::string text;
    if (hit != -1 && info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
      text = plat::ToUtf8(std::u16string(info.lpszText));
      free(info.lpszText);
    }
    return text;
  }
  void ClickIcon() {
    const CPoint at = Bar()->GetIconRect().CenterPoint();
    Bar()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    Bar()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // The bar as it paints now, and one of its pixels (0xRRGGBB).
  void Grab(const char* name) {
    picture_ = plat::ui::GrabWidgetForTesting(Bar()->GetSafeHwnd(), folder_.Posix(name), &width_, &height_);
    ASSERT_FALSE(picture_.empty());
  }
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ ? picture_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFFu
                                                         : 0xFFFFFFFFu;
  }
  static uint32_t Rgb(COLORREF c) {
    const auto v = static_cast<uint32_t>(c);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<VXFileWnd> window_;
  CaptionFilterPane* filter_ = nullptr;
  std::vector<uint32_t> picture_;
  int width_ = 0, height_ = 0;
};

TEST_F(CaptionTest, TheTextAndCountsOfEachKindOfSet) {
  CaptionNamedGroup online(u"online", 1, {1, 3, 5});
  CaptionNamedGroup category(u"Sub", kSubCategory, {1, 3});
  CaptionNamedGroup trips(u"Trips", 40, {});
  trips.AddChild(new CaptionNamedGroup(u"Summer", 41, {2, 4}), true);
  CaptionNamedGroup found(u"Found", 50, {5, 6});
  struct Case {
    const char* what;
    CRKFileGroup* group;
    int kind;
    bool flat;
    const char* text;  // a part of the text; the whole of it with exact
    bool exact;
    int shown;
    ULONGLONG size;
  };
  const Case cases[] = {
      {"a folder: its path", &online, VXFileWnd::eKindFolder, true, "online", false, 3, 1001 + 1003 + 1005},
      {"a category: its path below its parent", &category, VXFileWnd::eKindCategory, true, "Sub", false, 2, 1001 + 1003},
      {"a collection: its name qualified by its parents", &trips, VXFileWnd::eKindCollection, false, "Trips.Summer",
       true, 2, 1002 + 1004},
      {"a query: the group's name", &found, VXFileWnd::eKindQuery, true, "Found", true, 2, 1005 + 1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(*c.group, c.kind, c.flat);
    SelectAll();
    Bar()->Refresh();
    const std::string text = CaptionUtf8(Bar()->GetText());
    if (c.exact)
      EXPECT_EQ(text, c.text);
    else
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    if (c.kind == VXFileWnd::eKindCategory) EXPECT_NE(text.find("C4"), std::string::npos) << text;
    EXPECT_EQ(Bar()->GetShownCount(), c.shown);
    EXPECT_EQ(Bar()->GetShownSize(), c.size);
    EXPECT_EQ(Bar()->GetSelectedCount(), c.shown);
    EXPECT_EQ(Bar()->GetSelectedSize(), c.size) << "all selected: the same size twice";
    const std::string counts = CaptionUtf8(Bar()->GetCountLine()), selection = CaptionUtf8(Bar()->GetSelectionLine());
    const std::string size = counts.substr(counts.find(' ', 2) + 1);
    EXPECT_EQ(counts, "N " + std::to_string(c.shown) + " " + size);
    EXPECT_EQ(selection, std::to_string(c.shown) + " (" + size + ")");
    EXPECT_EQ(CaptionUtf8(window_->GetCaptionText()), text);
  }
  // One file selected: its own size on the second line.
  Load(online, VXFileWnd::eKindFolder, true);
  window_->SelectFileIds({3}, 3);
  Bar()->Refresh();
  EXPECT_EQ(Bar()->GetSelectedCount(), 1);
  EXPECT_EQ(Bar()->GetSelectedSize(), 1003u);
}

TEST_F(CaptionTest, FilterFindAndOfflineStates) {
  std::vector<CRKCatFile5> records;
  for (UINT id = 1; id <= kCaptionFiles; ++id) {
    records.emplace_back();
    ASSERT_EQ(engine_->GetFile(id, &records.back()), 10001u);
  }
  const auto loadAll = [&](const CBitVector& hidden) {
    auto* group = new CRKFileGroup();
    group->SetFiles(std::vector<UINT>{1, 2, 3, 4, 5, 6}, 100.0);
    window_->LoadForTesting(group, records, VXFileWnd::eKindCollection, 1, hidden);
  };
  CBitVector twoInStacks;
  twoInStacks.Set(5);
  twoInStacks.Set(6);

  // A filter, two files hidden in collapsed stacks.
  filter_->active = true;
  loadAll(twoInStacks);
  Bar()->Refresh();
  EXPECT_TRUE(Bar()->IsFiltered());
  EXPECT_EQ(Bar()->GetTotalCount(), 6);
  EXPECT_EQ(Bar()->GetHiddenCount(), 2);
  const std::string stacked = CaptionUtf8(Bar()->GetCountLine());
  EXPECT_EQ(stacked.rfind("FS 6/6 ", 0), 0u) << stacked;
  EXPECT_EQ(stacked.substr(stacked.size() - 2), " 2") << stacked;
  Grab("filtered.png");
  EXPECT_EQ(Bar()->GetPaintedIcon(), Caption::eIconFilter);
  EXPECT_EQ(TipAtIcon(), "filter tip");

  // The filter's query needs the full set: neither highlight nor tip.
  filter_->needsFullSet = true;
  loadAll(CBitVector());
  Bar()->Refresh();
  EXPECT_FALSE(Bar()->IsHighlighted());
  EXPECT_EQ(CaptionUtf8(Bar()->GetCountLine()).rfind("N 6 ", 0), 0u) << CaptionUtf8(Bar()->GetCountLine());
  Grab("fullset.png");
  EXPECT_EQ(Bar()->GetPaintedIcon(), -1);
  EXPECT_EQ(TipAtIcon(), "");

  // Filter and find together: the find's colour and icon, the filter's tip and click.
  filter_->needsFullSet = false;
  window_->SetFindTextForTesting(u"IMG");
  window_->SetFocus();
  Bar()->Refresh();
  Grab("both.png");
  EXPECT_EQ(Bar()->GetPaintedIcon(), Caption::eIconFind);
  const COLORREF searching = window_->GetSettings().GetColor(Caption::eBackSearching, COLORREF(0));
  const uint32_t top = At(width_ / 2, 2);
  const uint32_t expected = Rgb(CRKPaintManager::LightenColor(searching, 32));
  EXPECT_NEAR(static_cast<int>(top >> 16), static_cast<int>(expected >> 16), 12) << std::hex << top;
  EXPECT_EQ(TipAtIcon(), "filter tip");
  ::SetFocus(nullptr);
  ClickIcon();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !filter_->panel.commands.empty(); }));
  EXPECT_EQ(filter_->panel.commands, std::vector<UINT>{Caption::kCmdFilterEnable});
  EXPECT_EQ(CaptionUtf8(window_->GetFindPattern()), "IMG") << "the find stays";
  EXPECT_EQ(::GetFocus(), window_->GetSafeHwnd());

  // An offline folder: its icon, no tip, a click that only moves the focus.
  filter_->active = false;
  filter_->panel.commands.clear();
  window_->SetFindTextForTesting(u"");
  CaptionNamedGroup gone(u"gone", 2, {2, 4, 6});
  Load(gone, VXFileWnd::eKindFolder, true);
  Bar()->Refresh();
  EXPECT_TRUE(Bar()->IsOffline());
  Grab("offline.png");
  EXPECT_EQ(Bar()->GetPaintedIcon(), Caption::eIconOffline);
  EXPECT_EQ(TipAtIcon(), "");
  ::SetFocus(nullptr);
  ClickIcon();
  EXPECT_TRUE(filter_->panel.commands.empty());
  EXPECT_EQ(::GetFocus(), window_->GetSafeHwnd());
  // The online folder shows no icon.
  CaptionNamedGroup online(u"online", 1, {1, 3, 5});
  Load(online, VXFileWnd::eKindFolder, true);
  Bar()->Refresh();
  EXPECT_FALSE(Bar()->IsOffline());
}

TEST_F(CaptionTest, TheColourBarAndTheBackgroundWithoutTheFocus) {
  CaptionNamedGroup category(u"Sub", kSubCategory, {1, 3});
  Load(category, VXFileWnd::eKindCategory, true);
  window_->SetFocus();
  Bar()->Refresh();
  ASSERT_TRUE(Bar()->IsColourBarShown());
  Grab("bar.png");
  const int x = width_ / 2;
  const auto green = [](uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); };
  const auto red = [](uint32_t pixel) { return static_cast<int>(pixel >> 16); };
  const uint32_t bar = At(x, height_ - 4), above = At(x, height_ - 8);
  EXPECT_GT(green(bar) - red(bar), 20) << "the category's green: " << std::hex << bar;
  EXPECT_LT(std::abs(green(above) - red(above)), 8) << "grey above it: " << std::hex << above;
  EXPECT_EQ(At(x, height_ - 1), 0u) << "the bottom row is black";
  const uint32_t focusedTop = At(x, 2);

  window_->GetSettings().VXPGetProperty(Caption::eShowColorBar)->SetBool(false);
  Bar()->Refresh();
  EXPECT_FALSE(Bar()->IsColourBarShown());
  Grab("nobar.png");
  const uint32_t plain = At(x, height_ - 4);
  EXPECT_LT(std::abs(green(plain) - red(plain)), 8) << "no green without the bar: " << std::hex << plain;

  ::SetFocus(nullptr);
  Grab("unfocused.png");
  const uint32_t unfocusedTop = At(x, 2);
  // Darker by 50 of 255 in each channel.
  const int focusedBlue = static_cast<int>(focusedTop & 0xFF), unfocusedBlue = static_cast<int>(unfocusedTop & 0xFF);
  EXPECT_GT(focusedBlue - unfocusedBlue, 8) << std::hex << focusedTop << " to " << unfocusedTop;
  EXPECT_NEAR(unfocusedBlue, focusedBlue * 205 / 255, 3) << std::hex << focusedTop << " to " << unfocusedTop;
}

// A load's count shows with its first paint; a later change's waits for
// its burst to rest.
TEST_F(CaptionTest, ALoadCountsItsSetAtOnce) {
  CaptionNamedGroup three(u"three", 1, {1, 3, 5}), two(u"two", 2, {2, 4});
  for (CaptionNamedGroup* group : {&three, &two}) {
    const int before = Bar()->GetRefreshCountForTesting();
    Load(*group, VXFileWnd::eKindFolder, true);
    EXPECT_EQ(Bar()->GetRefreshCountForTesting(), before + 1);
    EXPECT_EQ(Bar()->GetShownCount(), group == &three ? 3 : 2);
    EXPECT_FALSE(::KillTimer(Bar()->GetSafeHwnd(), Caption::kTimerRefresh)) << "no recount left waiting";
  }
}

TEST_F(CaptionTest, RequestsWithinTheDelayReadTheEngineOnce) {
  CaptionNamedGroup online(u"online", 1, {1, 3, 5});
  Load(online, VXFileWnd::eKindFolder, true);
  // Any recount the load asked for is dropped: only the requests below count.
  ::KillTimer(Bar()->GetSafeHwnd(), Caption::kTimerRefresh);
  const int before = Bar()->GetRefreshCountForTesting();
  for (int i = 0; i < 10; ++i) window_->UpdateCaption(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Bar()->GetRefreshCountForTesting() > before; }));
  EXPECT_EQ(Bar()->GetRefreshCountForTesting(), before + 1);
  EXPECT_EQ(Bar()->GetShownCount(), 3);
}

}  // namespace
