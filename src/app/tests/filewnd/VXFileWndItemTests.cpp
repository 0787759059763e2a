// The file window's items over a real catalogue whose file the real tool
// tagged (title, rating, keywords) and whose metadata the store imported:
// - every content code gives its text for one file, in en-US and UTC, the
//   crop of the raw settings included;
// - a layout of code 0 alone reads no metadata (no rating comes with it),
//   one with the file name does; 3000 x 2000 pixels are 6 megapixels;
// - a markup cell of the file's title "Tom & Jerry <b>" shows that text
//   literally: the page parses and its text block holds the title;
// - decoration opens bold, then italic, and closes in reverse;
// - icon states as a table (flag, pending, rejected with and without
//   "app.ui.rejects.dim"); badges and icons hit-tested from the right edge.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <optional>

#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "base/VXXML.h"
#include "gdi/XTPMarkup.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"

using filewndtest::FileWndTest;

namespace {

// The file id is also the number of names loaded and the number in the name IMG_12.jpg. The tag id
// is the one the SQL below gives to 'title', so change the two together.
constexpr UINT kItemTestFile = 12, kItemTestTitleTag = 120;
// The title, and the crop of the raw development settings.
constexpr const char16_t* kItemTestTitleTagRow =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (10, 1, 'XMP::crs');"
    u"INSERT INTO md_tag_group_etg VALUES (10, 0, 'XMP'), (10, 1, 'XMP-crs');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(120, 0, 2, 'title', 'Title', 0, 2, 'string', 0, 1, 1), "
    u"(86, 0, 10, 'CropAngle', 'CropAngle', 0, 200, 'real', 0, 1, 1), "
    u"(88, 0, 10, 'CropHeight', 'CropHeight', 0, 200, 'real', 0, 1, 1), "
    u"(92, 0, 10, 'CropUnit', 'CropUnit', 0, 101, 'integer', 0, 1, 1), "
    u"(93, 0, 10, 'CropWidth', 'CropWidth', 0, 200, 'real', 0, 1, 1), "
    u"(94, 0, 10, 'HasCrop', 'HasCrop', 0, 2, 'boolean', 0, 1, 1);";

// Turns the window's UTF-16 text into a std::string, so that it can be compared with narrow
// literals and a failed check prints readable text.
std::string ItemTestUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// Fixture with one database per test. SetUp writes a tagged picture, imports it and then
// overwrites parts of its record; a test calls WindowWith for a window with its layout and Item
// for an item in that window. An item keeps a pointer to its window, so it must not be used after
// the next WindowWith call, which destroys that window.
class FileWndItemTest : public FileWndTest {
 public:
  // The order matters: the picture needs its folder, the import needs both the tagged picture and
  // the tag rows, and the engine is lent last, when its data is complete. A failed ASSERT here
  // makes gtest skip the test body but still run TearDown.
  void SetUp() override {
    FileWndTest::SetUp();
    db_.emplace();
    std::vector<std::u16string> names;
    // Names run from IMG_1.jpg to IMG_12.jpg in the order of the ids, which is why file 12 is
    // found under the name IMG_12.jpg.
    for (UINT id = 1; id <= kItemTestFile; ++id) names.push_back(u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg");
    std::filesystem::create_directories(db_->PosixOf(""));
    const std::string tagged = db_->PosixOf("IMG_12.jpg");
    // The real picture is only 30 x 20 pixels. The 3000 x 2000 that the tests expect comes from
    // the record edited further down.
    testsupport::ToolOutput({"vips", "black", tagged, "30", "20", "--bands", "3"});
    // Naming Keywords twice writes two values, which a cell later joins as "boats; sea". The #
    // after CropUnit makes exiftool take 0 as the raw value instead of a display name; the crop
    // text then ends its size with the pixel unit.
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Tom & Jerry <b>",
                             "-XMP-xmp:Rating=3", "-IPTC:Keywords=boats", "-IPTC:Keywords=sea",
                             "-XMP-crs:HasCrop=True", "-XMP-crs:CropWidth=1200", "-XMP-crs:CropHeight=800",
                             "-XMP-crs:CropUnit#=0", "-XMP-crs:CropAngle=1.5", tagged});
    // Besides the files, this loads the SQL for the title and crop tags. It has to come before the
    // import, which stores its values under these tags.
    db_->Load(names, kItemTestTitleTagRow);
    VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
    // Only file 12 is listed for import, so a test that needs metadata has to use that file.
    std::vector<VXMetabase::SFileDef> files{{kItemTestFile, VXMetabase::SFileDef::eImportNew, 9}};
    ASSERT_TRUE(db_->Store().ImportFiles(files, 0, &driver, nullptr));
    // 10001 is the result these engine calls are expected to return on success. It is not a count
    // or an id.
    ASSERT_EQ(db_->Engine().CollectionManager().Create(), 10001u);
    // The record as a scan with a date from the metadata leaves it.
    CRKCatFile5 record = db_->Record(kItemTestFile);
    // The reference points into the local copy of the record. None of the changes below reach the
    // catalogue until UpdateFile is called.
    CRKCatFile5::SData& p = record.Properties();
    // Chosen for easy texts: 3000 x 2000 = 6,000,000 pixels gives "6 MP", and 2,500,000 /
    // 1,048,576 = 2.384 gives "2.38 MB".
    p.Width = 3000, p.Height = 2000, p.Size = 2500000;
    // An afternoon hour and one-digit minutes and seconds show both the 12-hour clock and the
    // padding: 14:07:09 becomes "2:07:09 PM".
    p.DateTime = COleDateTime(2024, 3, 5, 14, 7, 9);
    p.StateFlags |= CRKCatFile5::eStateDateTime;
    p.LastUpdated = COleDateTime(2024, 1, 2, 3, 4, 5);
    // The digits run in sequence, so a swapped field or byte would show in the text. The first
    // three fields print as numbers, the last eight bytes in order with a dash after the second.
    p.Ltid = GUID{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    ASSERT_EQ(db_->Engine().Catalog().UpdateFile(record), 10001u);
    // The application gets a plain pointer to an engine that the database owns. TearDown has to
    // take it back before the database goes.
    app_.LendEngineForTesting(&db_->Engine());
  }
  // Takes things down in reverse: the window first, while its engine still exists, then the
  // application's pointer, then the database that owns the engine. It also works after a SetUp
  // that stopped early, since resetting an empty member does nothing.
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    db_.reset();
    FileWndTest::TearDown();
  }

  // A window whose active layout is the one given.
  VXFileWnd& WindowWith(const VXFileWndLayout& layout) {
    // The old window goes before the new layout list is stored, so no window is open while the
    // list is replaced. References returned by earlier calls are invalid from here on.
    window_.reset();
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions that
    // return void. The stored list has one entry, so index 0 below is the given layout.
    EXPECT_TRUE(VXFileWnd::StoreLayouts({layout}));
    window_ = MakeWindow();
    window_->SelectLayout(0);
    return *window_;
  }
  // The id 7 and the score 42.5 are made up here and come back as the texts "7" and "42.50 %" of
  // codes 1033 and 40. The mode is taken from the window's layout, so that item and window agree
  // on panel or row.
  std::unique_ptr<VXFileWndItem> Item(VXFileWnd& window, UINT file = kItemTestFile) {
    auto item = std::make_unique<VXFileWndItem>(&window, db_->Record(file));
    item->m_nItemId = 7;
    item->m_dScore = 42.5;
    item->m_rcCell = CRect(0, 0, 200, 260);
    item->m_nLayoutMode = window.GetLayout().IsGrid() ? VXFileWndItem::eModeGrid : VXFileWndItem::eModeThumbnail;
    return item;
  }
  // A thumbnail layout of the contents in its first cells, no rating bar.
  static VXFileWndLayout Panel(const std::vector<int>& contents) {
    // Starts from the default thumbnail layout and then overwrites the content of every cell:
    // those beyond the given list get 0, so no default content slips into a test. Contents beyond
    // the last cell are ignored.
    VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
    layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
    for (size_t i = 0; i < layout.cells.size(); ++i) layout.cells[i].nContent = i < contents.size() ? contents[i] : 0;
    return layout;
  }

 protected:
  // Members are built in this order and destroyed in reverse, so the locale and the time zone hold
  // from before SetUp until after the database and window are gone. Texts such as "3,000" and
  // "2:07:09 PM" depend on them.
  testsupport::ScopedUserLocale locale_{"en_US.UTF-8"};
  testsupport::ScopedTimeZone zone_{"UTC"};
  std::optional<wbtest::WriteBackDatabase> db_;
  std::unique_ptr<VXFileWnd> window_;
};

// Each row of the table gets a window of its own, with the code in the first cell and the rest
// empty, and compares the text of that cell. The expected texts are in their escaped form, since
// cell texts go into markup: an inch sign is written as a quote entity.
TEST_F(FileWndItemTest, EveryContentCodeGivesItsText) {
  // A path cell shows the POSIX path.
  const std::string folder = db_->Folder().Posix("files");
  CRKFolder5 record;
  ASSERT_EQ(db_->Engine().GetFolder(1, &record), 10001u);
  // The unit comes from the resources and is escaped as the cell text is, so the test doesn't
  // depend on the wording of the resource.
  const std::string pixels = ItemTestUtf8(VXXML::EscapeString(CRKResManager::Instance()->GetString(u"VXR_IDSCORE_UNITS_PIXEL")));
  struct Case {
    int content;
    UINT tag;
    std::string text;
  };
  // The print sizes follow from 240 pixels per inch: 3000 / 240 = 12.50 and 2000 / 240 = 8.33
  // inches, times 2.54 gives 31.75 and 21.17 cm. Code 65556 takes its value from the cell's tag
  // and gives nothing with tag 0; code 5000 also gives an empty text, and neither makes the load
  // fail.
  const std::vector<Case> cases = {
      {0, 0, ""},
      {40, 0, "42.50 %"},
      {1033, 0, "7"},
      {1034, 0, "IMG_12.jpg"},
      {1035, 0, folder + "/IMG_12.jpg"},
      {1054, 0, "IMG_12"},
      {1074, 0, ".JPG"},
      {1114, 0, "C"},
      {1134, 0, "12"},
      {1144, 0, "01234567-89AB-CDEF-0123-456789ABCDEF"},
      {1164, 0, "2.38 MB"},
      {1184, 0, "3,000 x 2,000"},
      {1185, 0, "12.50&quot; x 8.33&quot;"},
      {1186, 0, "31.75 cm x 21.17 cm"},
      {1224, 0, "6 MP"},
      {1244, 0, "3/5/2024 2:07:09 PM"},
      {1264, 0, "3/5/2024"},
      {1284, 0, "2:07:09 PM"},
      {1304, 0, "1/2/2024 3:04:05 AM"},
      {1324, 0, "?"},
      {1344, 0, "?"},
      {1364, 0, "3/5/2024 2:07 PM"},
      {1384, 0, "3/5/2024"},
      {2058, 0, folder + "/"},
      {2078, 0, "files"},
      {2098, 0, "files"},
      {2118, 0, ItemTestUtf8(record.MediaID())},
      {2138, 0, ItemTestUtf8(record.MediaSerialWindows())},
      {65556, wbtest::kIPTCKeywords, "boats; sea"},
      {65556, 0, ""},
      {65566, 0, "1,200 x 800 " + pixels + ", 1.50\u00B0"},
      {5000, 0, ""},
  };
  for (const Case& c : cases) {
    VXFileWndLayout layout = Panel({c.content});
    layout.cells[0].nTagId = c.tag;
    auto item = Item(WindowWith(layout));
    ASSERT_TRUE(item->LoadCellTexts()) << c.content;
    // Texts are kept by cell position, including those of empty cells, so index 0 below is the
    // first cell of the layout.
    ASSERT_EQ(item->m_cellTexts.size(), 12u);
    EXPECT_EQ(ItemTestUtf8(item->m_cellTexts[0]), c.text) << c.content;
  }
}

// Replaces the fixed date of the record by the current time, so that the two date codes switch
// from figures to the word for today.
TEST_F(FileWndItemTest, TodayIsNamedAndNothingAddedIsAQuestionMark) {
  CRKCatFile5 record = db_->Record(kItemTestFile);
  record.Properties().DateTime = COleDateTime::GetCurrentTime();
  record.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
  ASSERT_EQ(db_->Engine().Catalog().UpdateFile(record), 10001u);
  auto item = Item(WindowWith(Panel({1384, 1364, 1324})));
  ASSERT_TRUE(item->LoadCellTexts());
  EXPECT_EQ(item->m_cellTexts[0], VXXML::EscapeString(CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_TODAY")));
  // The resource has a {0} where the time goes. The time itself isn't known in advance, so the
  // test compares only the part before {0} and then checks that {0} has been replaced.
  CString at = VXXML::EscapeString(CRKResManager::Instance()->GetString(u"VXR_DATETIME_NAME_TODAY_AT"));
  EXPECT_EQ(item->m_cellTexts[1].Left(at.Find(u"{0}")), at.Left(at.Find(u"{0}")));
  EXPECT_EQ(item->m_cellTexts[1].Find(u"{0}"), -1);
  EXPECT_EQ(item->m_cellTexts[2], u"?") << "no history of the file";
}

// Only a code with one of the metadata bits loads the values, and with
// them the rating; the file name's code has one.
TEST_F(FileWndItemTest, OnlyACodeThatAsksForMetadataLoadsIt) {
  // The imported file has rating 3, so a rating of 0 on the item shows that its metadata was not
  // read, and 3 shows that it was. The item's rating thus serves as the probe in all three loads.
  auto nothing = Item(WindowWith(Panel({})));
  ASSERT_TRUE(nothing->LoadCellTexts());
  EXPECT_EQ(nothing->m_dRating, 0.0) << "code 0 alone reads no metadata";
  auto sized = Item(WindowWith(Panel({1184})));
  ASSERT_TRUE(sized->LoadCellTexts());
  EXPECT_EQ(sized->m_dRating, 0.0);
  auto named = Item(WindowWith(Panel({1034})));
  ASSERT_TRUE(named->LoadCellTexts());
  EXPECT_EQ(named->m_dRating, 3.0) << "the file name's code loads the values";
  // The item is built from an existing record and only then given an id that the catalogue doesn't
  // have. Loading must fail and leave the text list empty rather than partly filled.
  auto missing = Item(WindowWith(Panel({1034})), kItemTestFile);
  missing->m_nFileID = 999;
  EXPECT_FALSE(missing->LoadCellTexts());
  EXPECT_TRUE(missing->m_cellTexts.empty());
}

// The title's characters stay text in the page: it parses, and its text
// block shows the title as the tool wrote it.
TEST_F(FileWndItemTest, AMarkupCellShowsTheFilesMetadataLiterally) {
  // The placeholder is built from the key the store itself gives for the tag, so the test doesn't
  // fix its spelling. An empty key would leave a placeholder that names no tag, hence the check.
  const CString key = db_->Store().GetTagKey(kItemTestTitleTag);
  ASSERT_FALSE(key.IsEmpty());
  VXFileWndLayout grid = VXFileWndLayout::New(VXFileWndLayout::eKindGrid);
  grid.cells[0].nContent = VXFileWndCell::kContentMarkup;
  // The cell's template has tags of its own around the placeholder. They must act as markup, while
  // the characters of the title put in their place must not.
  grid.cells[0].strExtra3 = CString(u"<Bold>{File.MD.") + key + u"}</Bold>";
  grid.cells[0].nFlags = VXFileWndCell::eFlagItalic;
  auto item = Item(WindowWith(grid));
  // Layout runs before EnsureMarkup here and in the other markup tests, since the pages are made
  // for the laid out cell.
  item->Layout(nullptr, true);
  item->EnsureMarkup();
  ASSERT_TRUE(item->m_bDataLoaded);
  ASSERT_EQ(item->m_columnMarkups.size(), 20u);
  EXPECT_NE(item->m_columnMarkups[1].Find(u"Width='50'"), -1) << "a column of size 0 is 50 pixels wide";
  // Works on a copy of the page, so the item's own markup stays as it was made. The name added to
  // the text block is what FindName looks for below.
  CString page = item->m_columnMarkups[0];
  page.Replace(u"<TextBlock ", u"<TextBlock Name='cell' ");
  CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
  CXTPMarkupUIElement* root = XTPMarkupParseText(context, page);
  // This is the main check of the escaping: a bare ampersand or an unclosed b tag from the title
  // would make the page invalid, and the parse would return null. The parser's own message is
  // printed with the page.
  ASSERT_NE(root, nullptr) << ItemTestUtf8(page) << " " << ItemTestUtf8(context->GetLastParseError());
  XTPMarkupMeasureElement(root, 500, 500);
  auto* block = dynamic_cast<CXTPMarkupTextBlock*>(root->FindName(u"cell"));
  ASSERT_NE(block, nullptr);
  // The parser has undone the escaping by now, so the text is compared in its plain form. The
  // panel check further down searches the raw markup and therefore needs the escaped form.
  EXPECT_EQ(ItemTestUtf8(block->GetText()), "Tom & Jerry <b>");
  // The element goes before the context it was parsed with; the loop below keeps the same order.
  XTPMarkupReleaseElement(root);
  XTPMarkupReleaseContext(context);

  // The panel's pages parse too, with the title in the first header line.
  VXFileWndLayout panel = Panel({VXFileWndCell::kContentMarkup, 1034});
  panel.cells[0].strExtra3 = CString(u"{File.MD.") + key + u"}";
  auto panelItem = Item(WindowWith(panel));
  panelItem->Layout(nullptr, true);
  panelItem->EnsureMarkup();
  EXPECT_NE(panelItem->m_strHeaderMarkup.Find(u">Tom &amp; Jerry &lt;b&gt;</TextBlock>"), -1)
      << ItemTestUtf8(panelItem->m_strHeaderMarkup);
  // A failed parse is not fatal here, so that the footer is still checked after a bad header. The
  // element is therefore released only if there is one, the context in either case.
  for (const CString& text : {panelItem->m_strHeaderMarkup, panelItem->m_strFooterMarkup}) {
    CXTPMarkupContext* c = XTPMarkupCreateContext(nullptr, FALSE);
    CXTPMarkupUIElement* parsed = XTPMarkupParseText(c, text);
    EXPECT_NE(parsed, nullptr) << ItemTestUtf8(text) << " " << ItemTestUtf8(c->GetLastParseError());
    if (parsed) XTPMarkupReleaseElement(parsed);
    XTPMarkupReleaseContext(c);
  }
}

// The pages' fixed markup is made once for the items of one layout, width
// and colour: each change of a cell's look, of the cell's width or of the
// layout shows in the next item's pages, and going back gives the first
// pages again.
TEST_F(FileWndItemTest, ThePanelPagesFollowEachChangeOfTheLayoutAndTheCell) {
  // The first four cells land in the header and the next ones in the footer: the file name in cell
  // 3 is looked for in the header, the print size in cell 4 in the footer.
  const VXFileWndLayout base = Panel({1184, 1264, 1284, 1034, 1185, 1344});
  // Builds a new window and item for each call and returns copies of both pages, so results can be
  // compared after their item is gone. The width has to be set before Layout, because the pages
  // depend on it.
  const auto pages = [&](const VXFileWndLayout& layout, int cellWidth) {
    auto item = Item(WindowWith(layout));
    item->m_rcCell = CRect(0, 0, cellWidth, 260);
    item->Layout(nullptr, true);
    item->EnsureMarkup();
    EXPECT_TRUE(item->m_bDataLoaded);
    return std::make_pair(item->m_strHeaderMarkup, item->m_strFooterMarkup);
  };
  const auto first = pages(base, 200);
  ASSERT_NE(first.first.Find(u">IMG_12.jpg</TextBlock>"), -1) << ItemTestUtf8(first.first);
  ASSERT_NE(first.second.Find(u">12.50&quot; x 8.33&quot;</TextBlock>"), -1) << ItemTestUtf8(first.second);
  EXPECT_EQ(first.second.Find(u"Grid.Column='0' Grid.Row='3'"), -1) << "the footer leaves out empty cells";

  // Exists only to ask the configuration for the colour attribute that the page should contain.
  // The "own colour" row copies the same flag and colour into a real cell.
  VXFileWndCell red;
  red.nFlags = VXFileWndCell::eFlagOwnColor;
  red.clrText = RGB(255, 0, 0);
  struct Case {
    const char* change;
    std::function<void(VXFileWndLayout&)> apply;
    int cellWidth;
    CString headerHas, footerHas;
  };
  // An empty headerHas or footerHas means that no particular text is looked for on that page. In a
  // panel nWidth acts as the height of the cell's line: 40 in cell 2 gives a header row of height
  // 40, in cell 6 a footer row.
  const Case cases[] = {
      {"alignment", [](VXFileWndLayout& l) { l.cells[3].nAlign = VXFileWndCell::eAlignRight; }, 200,
       u"HorizontalAlignment='Right'", u""},
      {"font size", [](VXFileWndLayout& l) { l.cells[5].nFontSize = 14; }, 200, u"", u"FontSize="},
      {"line height", [](VXFileWndLayout& l) { l.cells[2].nWidth = 40; }, 200, u"<RowDefinition Height='40'>",
       u""},
      {"own colour", [&](VXFileWndLayout& l) { l.cells[1].nFlags = red.nFlags, l.cells[1].clrText = red.clrText; },
       200, VXFileWndConfig::GetForegroundAttribute(red, RGB(0, 0, 0)), u""},
      {"footer line height", [](VXFileWndLayout& l) { l.cells[6].nWidth = 40; }, 200, u"",
       u"<RowDefinition Height='40'>"},
      {"cell width", [](VXFileWndLayout&) {}, 300, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Every case changes a fresh copy of the base layout, so changes don't add up and a failure
    // points to one setting.
    VXFileWndLayout changed = base;
    c.apply(changed);
    const auto now = pages(changed, c.cellWidth);
    // One changed page is enough, as a cell belongs to either the header or the footer. For the
    // width case this is the only check of the new pages.
    EXPECT_TRUE(now.first != first.first || now.second != first.second);
    if (!c.headerHas.IsEmpty()) EXPECT_NE(now.first.Find(c.headerHas), -1) << ItemTestUtf8(now.first);
    if (!c.footerHas.IsEmpty()) EXPECT_NE(now.second.Find(c.footerHas), -1) << ItemTestUtf8(now.second);
    // Asking for the base again after each change shows that nothing of the changed layout was
    // kept under the base's settings.
    const auto again = pages(base, 200);
    EXPECT_EQ(ItemTestUtf8(again.first), ItemTestUtf8(first.first));
    EXPECT_EQ(ItemTestUtf8(again.second), ItemTestUtf8(first.second));
  }
}

// The cell's two extra texts stand outside the tags, and an empty text gives nothing at all, not
// even the brackets. The double space becomes two non-breaking spaces in the underlined row with
// code 1034 and stays as it is in the plain row with code 1184.
TEST(VXFileWndItem, DecorationOpensInFlagOrderAndClosesInReverse) {
  struct Case {
    DWORD flags;
    int content;
    const char16_t *text, *expected;
  };
  const Case cases[] = {
      {0, 1034, u"", u""},
      {VXFileWndCell::eFlagBold | VXFileWndCell::eFlagItalic, 1184, u"x", u"[<Bold><Italic>x</Italic></Bold>]"},
      {VXFileWndCell::eFlagUnderline, 1034, u"a  b", u"[<Underline>a&#160;&#160;b</Underline>]"},
      {0, 1184, u"a  b", u"[a  b]"},
  };
  for (const Case& c : cases) {
    VXFileWndCell cell;
    cell.nFlags = c.flags;
    cell.nContent = c.content;
    cell.strExtra1 = u"[";
    cell.strExtra2 = u"]";
    EXPECT_EQ(VXFileWndItem::DecorateCellText(c.text, cell), c.expected) << ItemTestUtf8(c.expected);
  }
}

// A master with one version, and a collapsed stack of two.
TEST_F(FileWndItemTest, RelationFlagsComeFromTheRelationManager) {
  // Sets up files 1 to 4 and leaves file 5 without relations as the control. The definition has to
  // be added before its Oid is used for the relation, and the stack must exist before it can be
  // collapsed.
  CRKRelationManager& relations = db_->Engine().RelationManager();
  SRelationDef def;
  def.Name = u"Edited versions";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(relations.AddDef(def));
  ASSERT_TRUE(relations.CreateManualRelation(1, std::vector<UINT>{2}, def.Oid));
  UINT stack = 0;
  ASSERT_TRUE(relations.StackStackFiles({3, 4}, 3, &stack));
  ASSERT_TRUE(relations.StackExpand(stack, eRelationStack, false));
  using I = VXFileWndItem;
  struct Case {
    UINT file;
    DWORD flags, state;
    int versions, stackSize;
  };
  // The counts sit on one file of each relation: the master reports 2, itself and its one version,
  // and the stack's top reports 2 members. The version and the lower stack member report 0.
  const Case cases[] = {
      {1, I::eRelFlagMaster, I::eRelHasVersions, 2, 0},
      {2, I::eRelFlagVersion, I::eRelVersion, 0, 0},
      {3, I::eRelFlagStackTop | I::eRelFlagStackCollapsed, I::eRelStackMember, 0, 2},
      {4, I::eRelFlagStackMember, I::eRelStackMember, 0, 0},
      {5, 0, 0, 0, 0},
  };
  VXFileWnd& window = WindowWith(Panel({1034}));
  for (const Case& c : cases) {
    auto item = Item(window, c.file);
    item->Layout(nullptr, true);
    item->UpdateState();
    // The two colour-known bits are masked out, so that a row compares only the flags that
    // describe the file's place in a relation.
    const DWORD known = I::eRelFlagRelationColorKnown | I::eRelFlagStackColorKnown;
    EXPECT_EQ(item->m_nRelationFlags & ~known, c.flags) << c.file;
    EXPECT_EQ(item->m_nRelationState, c.state) << c.file;
    EXPECT_EQ(item->m_nVersionCount, c.versions) << c.file;
    EXPECT_EQ(item->m_nStackSize, c.stackSize) << c.file;
    // Both members carry the id of the stack, not only the top one; files outside it have 0.
    EXPECT_EQ(item->m_nStackID, c.file == 3 || c.file == 4 ? stack : 0u) << c.file;
    EXPECT_FALSE(item->m_bRelationsDirty) << c.file;
  }
}

// ---- icon states

bool ItemTestShown(VXFileWndItem& item, int id) {
  // An icon the item doesn't have counts as not shown. The pointer is read only after FindIcon has
  // succeeded.
  VXFileWndItem::SIcon* icon = nullptr;
  return item.FindIcon(id, icon) && !icon->IsHidden();
}
// Tells only whether the icon is on; being hidden is a separate state, so a check that needs both
// calls both helpers.
bool ItemTestOn(VXFileWndItem& item, int id) {
  VXFileWndItem::SIcon* icon = nullptr;
  return item.FindIcon(id, icon) && icon->IsOn();
}

// Prepares one file for each state and then compares a new item for each row. The flag-on and
// no-flag icons are opposites in the table: a pending or rejected file without a flag still shows
// the no-flag icon.
TEST_F(FileWndItemTest, IconStatesAsOneTable) {
  using I = VXFileWndItem;
  CRKCollectionManager& collections = db_->Engine().CollectionManager();
  ASSERT_TRUE(collections.SetFlag({kItemTestFile}, static_cast<CRKCollectionManager::EType>(11), false));
  CRKCatFile5 pending = db_->Record(3);
  pending.SetPending(true);
  ASSERT_EQ(db_->Engine().Catalog().UpdateFile(pending), 10001u);
  ASSERT_TRUE(collections.SetFlag({5}, static_cast<CRKCollectionManager::EType>(11), false));
  ASSERT_TRUE(db_->Store().SetRating(6, -1.0)) << "rejected";
  struct Case {
    const char* name;
    UINT file;
    bool dimRejects;
    bool flagOn, noFlag, pendingIcon, readOnly, dimmed;
  };
  // Both rejected rows use file 6 and differ only in the setting, so a change in dimming can come
  // from nothing else. The pending file is dimmed as well.
  const Case cases[] = {
      {"flag 11", kItemTestFile, true, true, false, false, false, false},
      {"no flag", 4, true, false, true, false, false, false},
      {"pending", 3, true, false, true, true, false, true},
      {"rejected, dimming on", 6, true, false, true, false, false, true},
      {"rejected, dimming off", 6, false, false, true, false, false, false},
  };
  VXFileWnd& window = WindowWith(Panel({1034}));
  for (const Case& c : cases) {
    // Written for each row before its item updates, so no row depends on what the previous one
    // left behind.
    app_.GetAppSettings()->VXPGetProperty(4100)->SetBool(c.dimRejects);
    auto item = Item(window, c.file);
    item->Layout(nullptr, true);
    item->UpdateState();
    EXPECT_EQ(ItemTestOn(*item, I::eIconFlagOn), c.flagOn) << c.name;
    EXPECT_EQ(ItemTestShown(*item, I::eIconNoFlag), c.noFlag) << c.name;
    EXPECT_FALSE(ItemTestOn(*item, I::eIconNoFlag)) << c.name << ": the no-flag icon is never on";
    EXPECT_EQ(ItemTestOn(*item, I::eIconPending), c.pendingIcon) << c.name;
    EXPECT_EQ(ItemTestShown(*item, I::eIconReadOnly) && ItemTestOn(*item, I::eIconReadOnly), c.readOnly) << c.name;
    if (c.pendingIcon) {
      EXPECT_FALSE(ItemTestShown(*item, I::eIconReadOnly)) << c.name;
    }
    EXPECT_EQ(item->m_bDimmed, c.dimmed) << c.name;
    EXPECT_FALSE(item->m_bStale) << c.name;
  }
}

// A rectangle with a negative left counts from the cell's right edge.
TEST(VXFileWndItem, HitTestsMeasureNegativeCoordinatesFromTheRight) {
  // The item has no window. The cell is 200 pixels wide and its corner is at (100, 100), but the
  // points are given relative to that corner, so x runs from 0 to 199.
  VXFileWndItem item;
  item.m_rcCell = CRect(100, 100, 300, 400);
  item.Layout(nullptr, true);
  item.m_nRelationFlags = VXFileWndItem::eRelFlagStackTop | VXFileWndItem::eRelFlagMaster;
  // The two rectangles are set by hand after Layout, so the test knows exactly where the badges
  // are. One is measured from the right edge, the other from the left.
  item.m_rcStackBadgeHit = CRect(-30, 10, -10, 30);
  item.m_rcVersionBadgeHit = CRect(10, 10, 30, 30);
  // x is 179, which is 20 left of the last pixel 199, so it counts as about -20 and falls between
  // -30 and -10. The next point, x = 21, falls in the other rectangle, and the first badge must
  // lose its hot state.
  item.HitTest(CPoint(200 - 1 - 20, 21));
  EXPECT_TRUE(item.m_bStackBadgeHot);
  EXPECT_FALSE(item.m_bVersionBadgeHot);
  item.HitTest(CPoint(21, 21));
  EXPECT_FALSE(item.m_bStackBadgeHot);
  EXPECT_TRUE(item.m_bVersionBadgeHot);
  // The info icon heads the second column, measured from the right.
  VXFileWndItem::SIcon* info = nullptr;
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconInfo, info));
  EXPECT_LT(info->x, 0);
  // Turns the icon's negative x back into a point in the cell, 199 + x, and moves 2 right and 3
  // down to land inside the icon instead of on its edge.
  item.HitTest(CPoint(200 - 1 + info->x + 2, info->y + 3));
  VXFileWndItem::SIcon* hot = nullptr;
  ASSERT_TRUE(item.FindHotIcon(hot));
  EXPECT_EQ(hot->nGlyph, VXFileWndItem::eIconInfo);
  // Clears icons and badges together; afterwards FindHotIcon has to report that there is none.
  item.ClearHot();
  EXPECT_FALSE(item.FindHotIcon(hot));
  EXPECT_FALSE(item.m_bVersionBadgeHot);
}

// The toggle cycles and slots of the table: flags and dots share one place each.
TEST(VXFileWndItem, IconTableKeepsItsCyclesAndSlots) {
  // Only Layout has run, not UpdateState, so the icons show the states they start with: no-flag
  // visible, flag-on hidden.
  VXFileWndItem item;
  item.Layout(nullptr, true);
  VXFileWndItem::SIcon *flagOn = nullptr, *noFlag = nullptr, *noDot = nullptr, *bookmark = nullptr, *ro = nullptr;
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconFlagOn, flagOn));
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconNoFlag, noFlag));
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconNoDot, noDot));
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconBookmark, bookmark));
  ASSERT_TRUE(item.FindIcon(VXFileWndItem::eIconReadOnly, ro));
  // nNext names the icon that follows in a toggle cycle: no-flag leads to flag-on, and flag-on to
  // flag-off.
  EXPECT_EQ(flagOn->nNext, VXFileWndItem::eIconFlagOff);
  EXPECT_EQ(noFlag->nNext, VXFileWndItem::eIconFlagOn);
  EXPECT_TRUE(noFlag->bLast);
  EXPECT_EQ(noDot->nNext, VXFileWndItem::eIconDotRed);
  // Icons of one cycle take the same place, so they have to be told apart by their hidden state.
  // The places below one another are 18 pixels apart: read-only, flag, dot, bookmark.
  EXPECT_EQ(flagOn->Rect(), noFlag->Rect());
  EXPECT_EQ(noFlag->y, ro->y + 18);
  EXPECT_EQ(noDot->y, noFlag->y + 18);
  EXPECT_EQ(bookmark->y, noDot->y + 18);
  EXPECT_EQ(item.m_stateIcons.size(), 22u);
  EXPECT_TRUE(flagOn->IsHidden());
  EXPECT_FALSE(noFlag->IsHidden());
}

// Items share the icons made for one icon set: a layout gives each item the
// table's own states and the places of its mode, whatever another item or
// its own earlier state showed, and the places follow the mode back and forth.
TEST(VXFileWndItem, EachLayoutStartsFromTheTableOfItsMode) {
  using I = VXFileWndItem;
  // Returns a copy, so a saved icon keeps its values when a later Layout changes the item. If the
  // icon is missing, the check fails and a default icon is returned instead of a null pointer
  // being read.
  const auto iconOf = [](I& item, int id) {
    I::SIcon* icon = nullptr;
    EXPECT_TRUE(item.FindIcon(id, icon)) << id;
    return icon ? *icon : I::SIcon();
  };
  I first, second;
  first.Layout(nullptr, true);
  // The places of the panel mode are remembered before anything is changed; the "panel again" step
  // has to give exactly these.
  const I::SIcon panelNoDot = iconOf(first, I::eIconNoDot);
  const I::SIcon panelInfo = iconOf(first, I::eIconInfo);
  I::SIcon* icon = nullptr;
  // The pointer leads into the first item's own icons. State, highlight and tip are changed
  // through it, to show that neither the second item nor a later Layout of the first one picks
  // them up.
  ASSERT_TRUE(first.FindIcon(I::eIconFlagOn, icon));
  icon->SetOn(10);
  icon->dwFlags |= I::SIcon::eHighlighted;
  ASSERT_TRUE(first.FindIcon(I::eIconMetadataError, icon));
  icon->strTip = u"changed";
  second.Layout(nullptr, true);
  EXPECT_TRUE(iconOf(second, I::eIconFlagOn).IsHidden()) << "another item's state stays its own";
  // 220 is the opacity the icon starts with; SetOn(10) above was called on the first item alone.
  EXPECT_EQ(iconOf(second, I::eIconFlagOn).nAlpha, 220);
  EXPECT_TRUE(iconOf(second, I::eIconMetadataError).strTip.IsEmpty());
  struct Step {
    const char* name;
    int mode;
  };
  // The row mode comes twice, once from the changed state and once after the panel, so that places
  // left over from the other mode would be noticed.
  const Step steps[] = {{"row", I::eModeGrid}, {"panel again", I::eModeThumbnail}, {"row again", I::eModeGrid}};
  for (const Step& step : steps) {
    // A new mode takes effect on the icons with the Layout that follows it.
    first.m_nLayoutMode = step.mode;
    first.Layout(nullptr, true);
    const I::SIcon flagOn = iconOf(first, I::eIconFlagOn), noDot = iconOf(first, I::eIconNoDot),
                   info = iconOf(first, I::eIconInfo), noFlag = iconOf(first, I::eIconNoFlag);
    EXPECT_TRUE(flagOn.IsHidden()) << step.name;
    EXPECT_EQ(flagOn.dwFlags & I::SIcon::eHighlighted, 0u) << step.name;
    EXPECT_EQ(flagOn.nAlpha, 220) << step.name;
    // In a row the dot stands 18 pixels to the right of the flag instead of below it, and the info
    // icon has a positive x, so it is placed from the left edge and not from the right as in a
    // panel.
    if (step.mode == I::eModeGrid) {
      EXPECT_EQ(noDot.y, noFlag.y) << step.name << ": a row's icons stand side by side";
      EXPECT_EQ(noDot.x, noFlag.x + 18) << step.name;
      EXPECT_GT(info.x, 0) << step.name << ": a row's info icon follows the pins";
    } else {
      EXPECT_EQ(noDot.Rect(), panelNoDot.Rect()) << step.name;
      EXPECT_EQ(info.Rect(), panelInfo.Rect()) << step.name;
    }
  }
}

}  // namespace
