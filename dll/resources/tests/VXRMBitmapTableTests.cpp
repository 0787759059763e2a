// Bitmap strips and icons on generated resource files with the pictures the
// tests write beside them: the strips' items, item widths (explicit, hex,
// 0, the image height), scales and transparent colours as a table; the
// strips cut into exactly their pictures (each picture's centre colour);
// the picture list of commands in their order, passing over commands
// without a picture, sized by the widest and tallest; the icons in seven
// sizes from the nearest entries; the loader's errors as a table; a load
// that keeps the bitmaps; the lookups' usage history and log; a bitmap that
// cannot be converted answering false.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResourceLoaderRun.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMBitmapTable.h"
#include "resources/VXResManager.h"
#include "testsupport/IconPixels.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

using testsupport::ResourcePictureColour;

namespace {

constexpr uint32_t kBitmapTestsMagenta = 0xFFFF00FF;

// A strip of `count` square pictures, each a colour of ResourcePictureColour,
// with a magenta frame row at the top so a transparent colour has pixels.
std::vector<uint8_t> BitmapTestsFramedStrip(int count, int size) {
  testsupport::Picture p = testsupport::StripPicture(count, size, size, ResourcePictureColour);
  for (int x = 0; x < p.width; ++x) p.At(x, 0) = kBitmapTestsMagenta;
  return testsupport::PngBytes(p);
}

std::string BitmapTestsEntry(const std::string& resid, const std::string& attributes, const std::string& file) {
  return "<bitmap resid=\"" + resid + "\"" + attributes + "><bm xml:lang=\"x-default\">" + file + "</bm></bitmap>";
}

// The bitmaps every test loads: an 8-picture strip, the 160 x 16 strip of
// 10 pictures read with three item widths, a strip at scale 150, one with a
// transparent colour (and scale 200, only recorded), and the transparent
// colour's other forms.
const char* const kBitmapTestsTable[][3] = {
    {"IDB_EIGHT", "", "eight.png"},
    {"IDB_TEN", "", "pics\\ten.png"},
    {"IDB_TEN_20", " itemwidth=\"20\"", "pics\\ten.png"},
    {"IDB_TEN_24", " itemwidth=\"[[w]]\"", "pics\\ten.png"},
    {"IDB_HEX", " itemwidth=\"0x10\"", "eight.png"},
    {"IDB_ZERO", " itemwidth=\"0\"", "eight.png"},
    {"IDB_WORD", " itemwidth=\"wide\" scale=\"big\"", "eight.png"},
    {"IDB_SCALED", " scale=\"150\"", "eight.png"},
    {"IDB_DOUBLE", " scale=\"200\"", "eight.png"},
    {"IDB_TRANS", " transcolor=\"255,0,255\" scale=\"200\"", "framed.png"},
    {"IDB_RED", " transcolor=\"300,0,0\"", "eight.png"},
    {"IDB_TWO", " transcolor=\"255,0\"", "eight.png"},
};

// Commands of one group on IDB_EIGHT (running positions 0, 1, ...), one
// with a position beyond its strip, one on the scaled strip and one
// without a strip.
std::string BitmapTestsCommands() {
  auto cmd = [](const std::string& attributes, const std::string& caption) {
    return "<cmd " + attributes + "><c xml:lang=\"x-default\">" + caption + "</c></cmd>";
  };
  return "<base_id>32000</base_id><command_group bmid=\"IDB_EIGHT\">" + cmd("resid=\"ID_ZERO\"", "Zero") +
         cmd("resid=\"ID_THREE\" bmidx=\"3\"", "Three") + cmd("resid=\"ID_SEVEN\" bmidx=\"7\"", "Seven") +
         cmd("resid=\"ID_BEYOND\" bmidx=\"8\"", "Beyond") + cmd("resid=\"ID_NONE\" bmidx=\"-1\"", "None") +
         cmd("resid=\"ID_SCALED\" bmid=\"IDB_SCALED\" bmidx=\"2\"", "Scaled") +
         cmd("resid=\"ID_TEN\" bmid=\"IDB_TEN\" bmidx=\"10\"", "Ten") +
         cmd("resid=\"ID_PLAIN\" bmid=\"\" bmidx=\"4\"", "Plain") + "</command_group>";
}

testsupport::ResourceFile BitmapTestsFile() {
  testsupport::ResourceFile file = resourcetest::SmallResourceFile({});
  file.Set("const_table", "<const name=\"w\">24</const>");
  std::string bitmaps;
  for (const auto& row : kBitmapTestsTable) bitmaps += BitmapTestsEntry(row[0], row[1], row[2]);
  // Left out in every language the files have: no error, no item.
  bitmaps += "<bitmap resid=\"IDB_FRENCH\"><bm xml:lang=\"fr\">gone.png</bm></bitmap>";
  file.Set("bitmap_table", bitmaps);
  file.Set("icon_table", "<icon resid=\"IDI_APP\"><i xml:lang=\"x-default\">App.ico</i></icon>"
                         "<icon resid=\"IDI_FRENCH\"><i xml:lang=\"fr\">gone.ico</i></icon>");
  file.Set("command_table", BitmapTestsCommands());
  file.pictures = {{"eight.png", testsupport::ResourceStripPng(8, 16)},
                   {"pics/ten.png", testsupport::ResourceStripPng(10, 16)},
                   {"framed.png", BitmapTestsFramedStrip(8, 16)},
                   {"app.ico", testsupport::IcoOfFourSizes({ResourcePictureColour(0), ResourcePictureColour(1),
                                                            ResourcePictureColour(2), ResourcePictureColour(3)})}};
  return file;
}

// A manager loaded from the file in a fresh folder, with its log.
struct BitmapTestsLoad {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  resourcetest::HistoryManager manager;
  bool loaded = false;
  CString error;

  explicit BitmapTestsLoad(const testsupport::ResourceFile& file) {
    EXPECT_TRUE(log.Open(folder.Win(u"res.log"), 10));
    manager.SetLogfile(&log);
    loaded = manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false);
  }
  LONG Number(const char16_t* resid) const { return manager.Bitmaps().MapResID(resid); }
  LONG Command(const char16_t* resid) const { return manager.CommandIDs().MapStrID(resid, nullptr); }
};

// The centre colour of every image of the list, and the images' size.
std::vector<uint32_t> BitmapTestsCentres(HIMAGELIST list, int& width, int& height) {
  std::vector<uint32_t> out;
  for (int i = 0; i < ImageList_GetImageCount(list); ++i) {
    HICON icon = ImageList_GetIcon(list, i, ILD_NORMAL);
    const testsupport::IconPixels pixels = testsupport::ReadIconPixels(icon);
    width = pixels.width;
    height = pixels.height;
    out.push_back(pixels.width ? pixels.Centre() : 0xDEAD);
    DestroyIcon(icon);
  }
  return out;
}

uint32_t BitmapTestsRgb(int picture) { return ResourcePictureColour(picture) & 0xFFFFFF; }

TEST(RMBitmapTable, StripsTakeTheirItemWidthsScalesAndTransparentColours) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const struct Case {
    const char16_t* resid;
    int width, height, itemWidth, scale;
    bool transparent;
    COLORREF colour;
    const char16_t* file;
  } cases[] = {
      {u"IDB_EIGHT", 128, 16, 16, 100, false, COLORREF(0), u"eight.png"},
      {u"IDB_TEN", 160, 16, 16, 100, false, COLORREF(0), u"pics\\ten.png"},
      {u"IDB_TEN_20", 160, 16, 20, 100, false, COLORREF(0), u"pics\\ten.png"},
      {u"IDB_TEN_24", 160, 16, 24, 100, false, COLORREF(0), u"pics\\ten.png"},
      {u"IDB_HEX", 128, 16, 16, 100, false, COLORREF(0), u"eight.png"},
      {u"IDB_ZERO", 128, 16, 0, 100, false, COLORREF(0), u"eight.png"},
      {u"IDB_WORD", 128, 16, 16, 100, false, COLORREF(0), u"eight.png"},
      {u"IDB_SCALED", 192, 24, 24, 150, false, COLORREF(0), u"eight.png"},
      {u"IDB_DOUBLE", 256, 32, 32, 200, false, COLORREF(0), u"eight.png"},
      {u"IDB_TRANS", 128, 16, 16, 200, true, COLORREF(0xFF00FF), u"framed.png"},
      {u"IDB_RED", 128, 16, 16, 100, true, COLORREF(0x0000FF), u"eight.png"},
      {u"IDB_TWO", 128, 16, 16, 100, false, COLORREF(0), u"eight.png"},
  };
  const CString folder = CString(load.folder.Win().c_str()) + u"\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(resourcetest::Utf8(c.resid));
    const LONG number = load.Number(c.resid);
    ASSERT_GT(number, 0);
    const VXRMBitmapTable::SBitmapItem* item = load.manager.Bitmaps().Bitmaps().at(number);
    EXPECT_EQ(item->ResID, CString(c.resid));
    EXPECT_EQ(item->FileName, folder + c.file);
    EXPECT_EQ(item->Scale, c.scale);
    EXPECT_EQ(item->Image->Width(), c.width);
    EXPECT_EQ(item->Image->Height(), c.height);
    int itemWidth = -5;
    EXPECT_TRUE(load.manager.GetBitmapItemWidth(number, itemWidth));
    EXPECT_EQ(itemWidth, c.itemWidth);
    COLORREF colour = COLORREF(0);
    short index = 0;
    EXPECT_EQ(item->Image->GetTransparentColorInfo(colour, index), c.transparent);
    if (c.transparent) EXPECT_EQ(colour, c.colour);
    CString name;
    EXPECT_TRUE(load.manager.GetBitmapFileName(number, name));
    EXPECT_EQ(name, item->FileName);
  }
  // The bitmap without its language is not in the table, yet numbered.
  EXPECT_EQ(load.Number(u"IDB_FRENCH"), -1);
  EXPECT_EQ(load.manager.Bitmaps().Bitmaps().size(), std::size(cases));
}

TEST(RMBitmapTable, ImageListsCutExactlyTheStripsPictures) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const struct Case {
    const char16_t* resid;
    int pictures, size;
  } cases[] = {{u"IDB_EIGHT", 8, 16}, {u"IDB_TEN", 10, 16}, {u"IDB_TEN_20", 8, 20},
               {u"IDB_TEN_24", 6, 24}, {u"IDB_SCALED", 8, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(resourcetest::Utf8(c.resid));
    CImageList list;
    ASSERT_TRUE(load.manager.CreateImageList(c.resid, list));
    int width = 0, height = 0;
    const std::vector<uint32_t> centres = BitmapTestsCentres(list, width, height);
    ASSERT_EQ(centres.size(), static_cast<size_t>(c.pictures));
    EXPECT_EQ(width, c.size);
    EXPECT_EQ(height, std::min(c.size, load.manager.Bitmaps().Bitmaps().at(load.Number(c.resid))->Image->Height()));
    // Square pictures of the strip's own width: picture i's centre is
    // colour i; wider items centre further right on the 16-pixel pictures.
    for (int i = 0; i < c.pictures; ++i) {
      const int picture = c.size == 24 && c.pictures == 6 ? (i * 24 + 12) / 16 : c.size == 20 ? (i * 20 + 10) / 16 : i;
      EXPECT_EQ(centres[size_t(i)], BitmapTestsRgb(picture)) << "picture " << i;
    }
    // By number the same list.
    CImageList again;
    ASSERT_TRUE(load.manager.CreateImageList(load.Number(c.resid), again));
    EXPECT_EQ(ImageList_GetImageCount(again), c.pictures);
  }
  // No strip under the number or the string id, and a strip without item
  // width: false, the list's old image list gone.
  for (LONG number : {LONG(0), LONG(-1), load.Number(u"IDB_ZERO")}) {
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32, 1, 1));
    EXPECT_FALSE(load.manager.CreateImageList(number, list)) << number;
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
  }
  CImageList unknown;
  EXPECT_FALSE(load.manager.CreateImageList(u"IDB_UNKNOWN", unknown));
}

TEST(RMBitmapTable, CutPicturesKeepTheirStraightColoursAndAlpha) {
  // Half-transparent pictures come out as written, not pre-multiplied.
  const uint32_t half[] = {0x80C86432, 0x40204080};
  testsupport::TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(
      folder.Posix("half.png"), testsupport::PngBytes(testsupport::StripPicture(2, 16, 16, [&](int i) { return half[i]; }))));
  VXRMBitmapTable table;
  ASSERT_TRUE(table.Add(3, u"IDB_HALF", folder.Win(u"half.png").c_str(), -1, 100));
  CImageList list;
  ASSERT_TRUE(table.GetImageList(3, list));
  ASSERT_EQ(list.GetImageCount(), 2);
  for (int i = 0; i < 2; ++i) {
    HICON icon = ImageList_GetIcon(list, i, ILD_NORMAL);
    const testsupport::IconPixels pixels = testsupport::ReadIconPixels(icon);
    ASSERT_EQ(pixels.width, 16);
    EXPECT_EQ(pixels.At(8, 8), half[i]) << "picture " << i;
    DestroyIcon(icon);
  }
}

TEST(RMBitmapTable, CommandsAreLinkedToTheirStripsAndPositionsBeyondItEndAtMinusOne) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const struct Case {
    const char16_t* resid;
    const char16_t* bitmap;  // null: none
    LONG index;
  } cases[] = {{u"ID_ZERO", u"IDB_EIGHT", 0},  {u"ID_THREE", u"IDB_EIGHT", 3},   {u"ID_SEVEN", u"IDB_EIGHT", 7},
               {u"ID_BEYOND", u"IDB_EIGHT", -1}, {u"ID_NONE", u"IDB_EIGHT", -1}, {u"ID_SCALED", u"IDB_SCALED", 2},
               {u"ID_TEN", u"IDB_TEN", -1},     {u"ID_PLAIN", nullptr, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(resourcetest::Utf8(c.resid));
    VXRMCommand command;
    ASSERT_TRUE(load.manager.GetCommand(c.resid, command));
    EXPECT_EQ(command.BitmapID(), c.bitmap ? load.Number(c.bitmap) : 0);
    EXPECT_EQ(command.BitmapIndex(), c.index);
  }
}

TEST(RMBitmapTable, ThePictureListOfCommandsHoldsOnePicturePerCommandWithAPicture) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  load.manager.SetTranslatorMode(true);
  const std::vector<LONG> numbers = {load.Command(u"ID_SEVEN"), load.Command(u"ID_PLAIN"), load.Command(u"ID_ZERO"),
                                     load.Command(u"ID_NONE"),  load.Command(u"ID_SCALED"), load.Command(u"ID_THREE")};
  CImageList list;
  ASSERT_TRUE(load.manager.GetImageList(numbers, list));
  int width = 0, height = 0;
  // The scaled strip's picture 2 is 24 x 24, so every picture is: the
  // others are stretched, their centres keep their colours.
  EXPECT_EQ(BitmapTestsCentres(list, width, height),
            (std::vector<uint32_t>{BitmapTestsRgb(7), BitmapTestsRgb(0), BitmapTestsRgb(2), BitmapTestsRgb(3)}));
  EXPECT_EQ(width, 24);
  EXPECT_EQ(height, 24);
  // Every command was recorded, and the strip of each command with a
  // position, a strip looked up again moving to the end.
  EXPECT_EQ(load.manager.History(VXResManager::SHistItem::eCommand).size(), numbers.size());
  bool plainLogged = resourcetest::LogText(load.log, load.folder, "res.log").find("RM: Failed to access bitmap 0") !=
                     std::string::npos;
  EXPECT_TRUE(plainLogged);
  std::vector<LONG> strips;
  for (const auto& entry : load.manager.History(VXResManager::SHistItem::eBitmap)) strips.push_back(entry.nID);
  EXPECT_EQ(strips, (std::vector<LONG>{0, load.Number(u"IDB_SCALED"), load.Number(u"IDB_EIGHT")}));

  // One number that no command has: false and no list, also for a list held before.
  std::vector<LONG> withUnknown = numbers;
  withUnknown.insert(withUnknown.begin() + 2, 4242);
  EXPECT_FALSE(load.manager.GetImageList(withUnknown, list));
  EXPECT_EQ(list.GetSafeHandle(), nullptr);
  // Only commands without pictures: nothing to size a list by.
  EXPECT_FALSE(load.manager.GetImageList({load.Command(u"ID_NONE")}, list));
}

TEST(RMBitmapTable, IconsComeInSevenSizesFromTheNearestEntries) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  const LONG number = load.manager.Icons().MapResID(u"IDI_APP");
  ASSERT_GT(number, 0);
  EXPECT_EQ(load.manager.Icons().MapResID(u"IDI_FRENCH"), -1);
  const int system = GetSystemMetrics(SM_CXICON);
  // The 24 slot takes the 32 entry, the 128 slot the 256 (PNG) entry.
  const struct Case {
    VXRMIconTable::EIconSize size;
    int pixels, entry;
  } cases[] = {{VXRMIconTable::eIconSize16, 16, 0},   {VXRMIconTable::eIconSize24, 24, 1},
               {VXRMIconTable::eIconSize32, 32, 1},   {VXRMIconTable::eIconSize48, 48, 2},
               {VXRMIconTable::eIconSize128, 128, 3}, {VXRMIconTable::eIconSize256, 256, 3},
               {VXRMIconTable::eIconSizeSystem, system, system == 32 ? 1 : 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    HICON icon = nullptr;
    ASSERT_TRUE(load.manager.GetIcon(number, c.size, icon));
    const testsupport::IconPixels pixels = testsupport::ReadIconPixels(icon);
    EXPECT_EQ(pixels.width, c.pixels);
    EXPECT_EQ(pixels.height, c.pixels);
    EXPECT_EQ(pixels.Centre(), BitmapTestsRgb(c.entry));
    EXPECT_TRUE(pixels.Transparent(0, 0));
  }
  HICON icon = reinterpret_cast<HICON>(1);
  EXPECT_FALSE(load.manager.GetIcon(number + 1000, VXRMIconTable::eIconSize16, icon));
  EXPECT_EQ(icon, nullptr);
  EXPECT_FALSE(load.manager.GetIcon(number, static_cast<VXRMIconTable::EIconSize>(7), icon));
  EXPECT_EQ(icon, nullptr);
}

TEST(RMBitmapTable, AnIconFileWithSomeSizesBrokenKeepsTheOthersNull) {
  // A 16 entry that is sound and a 32 entry whose bytes run past the end:
  // the 16 slot loads, the slots the 32 entry would fill stay null.
  testsupport::Picture small = testsupport::Picture::Filled(16, 16, ResourcePictureColour(5));
  testsupport::Picture large = testsupport::Picture::Filled(32, 32, ResourcePictureColour(6));
  std::vector<uint8_t> bytes = testsupport::IcoBytes({{small, 32, false}, {large, 32, true}});
  testsupport::PatchLittleEndian(bytes, testsupport::IcoLayout::Bytes(1), 0x00FFFFFF, 4);
  testsupport::TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("half.ico"), bytes));
  VXRMIconTable table;
  ASSERT_TRUE(table.Add(7, u"IDI_HALF", folder.Win(u"half.ico").c_str()));
  const VXRMIconTable::SIconItem* item = table.Icons().at(7);
  EXPECT_NE(item->Handles[VXRMIconTable::eIconSize16], nullptr);
  for (int slot : {1, 2})  // 24 and 32 take the broken 32 entry
    EXPECT_EQ(item->Handles[slot], nullptr) << slot;
  // 48 and up take the largest entry, the broken one too.
  EXPECT_EQ(item->Handles[VXRMIconTable::eIconSize48], nullptr);
  // A second item under the number: still true, the first item stays.
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("other.ico"), testsupport::IcoBytes({{small, 32, false}})));
  EXPECT_TRUE(table.Add(7, u"IDI_OTHER", folder.Win(u"other.ico").c_str()));
  EXPECT_EQ(table.Icons().at(7)->ResID, CString(u"IDI_HALF"));
  EXPECT_EQ(table.MapResID(u"IDI_OTHER"), -1);
  // No size at all: false and no item.
  folder.Write("none.ico", "no icon");
  EXPECT_FALSE(table.Add(8, u"IDI_NONE", folder.Win(u"none.ico").c_str()));
  EXPECT_EQ(table.Icons().count(8), 0u);
}

TEST(RMBitmapTable, LoaderFaultsFailTheLoadWithTheirMessage) {
  auto withBitmaps = [](const std::string& bitmaps, const std::string& commands = "") {
    testsupport::ResourceFile file = resourcetest::SmallResourceFile({});
    file.Set("const_table", "<const name=\"dir\">pics</const>");
    if (!commands.empty())
      file.Set("command_table", "<base_id>32000</base_id><command_group>" + commands + "</command_group>");
    file.Set("bitmap_table", bitmaps);
    file.pictures = {{"eight.png", testsupport::ResourceStripPng(8, 16)}, {"text.png", {'n', 'o', ' ', 'P', 'N', 'G'}}};
    return file;
  };
  auto withIcons = [](const std::string& icons) {
    testsupport::ResourceFile file = resourcetest::SmallResourceFile({});
    file.Set("icon_table", icons);
    file.pictures = {{"bad.ico", {0, 0, 1, 0, 9, 0}}};
    return file;
  };
  auto cmd = [](const std::string& attributes) {
    return "<cmd resid=\"ID_X\" " + attributes + "><c xml:lang=\"x-default\">X</c></cmd>";
  };
  const std::string eight = BitmapTestsEntry("IDB_EIGHT", "", "eight.png");
  const struct Case {
    const char* what;
    testsupport::ResourceFile file;
    const char* error;  // empty: the load succeeds
  } cases[] = {
      {"a bitmap without resid", withBitmaps(eight + "<bitmap><bm xml:lang=\"x-default\">eight.png</bm></bitmap>"),
       "Missing resid for <bitmap> element"},
      {"an icon without resid", withIcons("<icon><i xml:lang=\"x-default\">bad.ico</i></icon>"),
       "Missing resid for <icon> element"},
      {"a missing strip", withBitmaps(BitmapTestsEntry("IDB_GONE", "", "[[dir]]\\gone.png")),
       "Failed to load bitmap ressource pics\\gone.png"},
      {"a strip that is no image", withBitmaps(BitmapTestsEntry("IDB_TEXT", "", "text.png")),
       "Failed to load bitmap ressource text.png"},
      {"a missing icon file", withIcons("<icon resid=\"IDI_GONE\"><i xml:lang=\"x-default\">gone.ico</i></icon>"),
       "Failed to load icon ressource gone.ico"},
      {"an icon file that is no icon", withIcons("<icon resid=\"IDI_BAD\"><i xml:lang=\"x-default\">bad.ico</i></icon>"),
       "Failed to load icon ressource bad.ico"},
      {"a command's strip that is no bitmap", withBitmaps(eight, cmd("bmid=\"IDB_NONE\"")),
       "Invalid bitmap IDB_NONE index for command 32000, 'ID_X' 'X'"},
      {"a command's strip left out for its language",
       withBitmaps(eight + "<bitmap resid=\"IDB_FR\"><bm xml:lang=\"fr\">eight.png</bm></bitmap>", cmd("bmid=\"IDB_FR\"")),
       "Invalid bitmap IDB_FR for command 32000, 'ID_X' 'X'"},
      {"a command on a strip without item width",
       withBitmaps(BitmapTestsEntry("IDB_ZERO", " itemwidth=\"0\"", "eight.png"), cmd("bmid=\"IDB_ZERO\"")),
       "Bitmap IDB_ZERO has no item width for command 32000, 'ID_X' 'X'"},
      {"a command without position on a strip without item width",
       withBitmaps(BitmapTestsEntry("IDB_ZERO", " itemwidth=\"0\"", "eight.png"), cmd("bmid=\"IDB_ZERO\" bmidx=\"-1\"")),
       ""},
      {"a command beyond its strip", withBitmaps(eight, cmd("bmid=\"IDB_EIGHT\" bmidx=\"8\"")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapTestsLoad load(c.file);
    EXPECT_EQ(load.loaded, std::string(c.error).empty());
    EXPECT_EQ(resourcetest::Utf8(load.error), c.error);
  }
}

TEST(RMBitmapTable, KeepingTheBitmapsKeepsTheirImagesWhileIdsAndIconsAreReadAgain) {
  testsupport::TestFolder folder;
  testsupport::ResourceFile file = BitmapTestsFile();
  const std::u16string path = file.WriteTo(folder, "res.xml");
  VXResManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  const LONG eight = manager.Bitmaps().MapResID(u"IDB_EIGHT");
  const VXPIP* image = manager.Bitmaps().Bitmaps().at(eight)->Image;
  const LONG icon = manager.Icons().MapResID(u"IDI_APP");
  HICON before = nullptr;
  ASSERT_TRUE(manager.GetIcon(icon, VXRMIconTable::eIconSize16, before));

  // New pictures on disk: the kept strip does not see them, the icons do.
  const uint32_t grey = 0xFF808080;
  testsupport::WriteBytes(folder.Posix("eight.png"),
                          testsupport::PngBytes(testsupport::StripPicture(8, 16, 16, [&](int) { return grey; })));
  testsupport::WriteBytes(folder.Posix("app.ico"), testsupport::IcoOfFourSizes({grey, grey, grey, grey}));
  ASSERT_TRUE(manager.Load(path.c_str(), error, true)) << resourcetest::Utf8(error);
  EXPECT_EQ(manager.Bitmaps().Bitmaps().at(eight)->Image, image);
  CImageList list;
  ASSERT_TRUE(manager.CreateImageList(u"IDB_EIGHT", list));
  int width = 0, height = 0;
  EXPECT_EQ(BitmapTestsCentres(list, width, height)[3], BitmapTestsRgb(3));
  HICON after = nullptr;
  ASSERT_TRUE(manager.GetIcon(icon, VXRMIconTable::eIconSize16, after));
  EXPECT_EQ(testsupport::ReadIconPixels(after).Centre(), grey & 0xFFFFFF);
  // The commands were linked to the kept strips through the ids read again.
  VXRMCommand command;
  ASSERT_TRUE(manager.GetCommand(u"ID_THREE", command));
  EXPECT_EQ(command.BitmapID(), eight);

  // Without the flag the strip is read again.
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  ASSERT_TRUE(manager.CreateImageList(u"IDB_EIGHT", list));
  EXPECT_EQ(BitmapTestsCentres(list, width, height)[3], grey & 0xFFFFFF);
}

TEST(RMBitmapTable, LookupsRecordTheirBitmapUseAndLogTheirFailures) {
  BitmapTestsLoad load(BitmapTestsFile());
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  load.manager.SetTranslatorMode(true);
  const LONG eight = load.Number(u"IDB_EIGHT");
  VXPIP* image = nullptr;
  EXPECT_TRUE(load.manager.GetBitmap(eight, image));
  EXPECT_EQ(image, load.manager.Bitmaps().Bitmaps().at(eight)->Image);
  CBitmap bitmap;
  EXPECT_TRUE(load.manager.GetBitmap(u"IDB_EIGHT", bitmap));
  BITMAP bm{};
  EXPECT_EQ(bitmap.GetBitmap(&bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 128);
  EXPECT_FALSE(load.manager.GetBitmap(u"IDB_UNKNOWN", image));
  EXPECT_EQ(image, nullptr);
  EXPECT_FALSE(load.manager.GetBitmap(LONG(4711), bitmap));
  CString name = u"old";
  EXPECT_FALSE(load.manager.GetBitmapFileName(4712, name));
  EXPECT_TRUE(name.IsEmpty());
  int width = 0;
  EXPECT_FALSE(load.manager.GetBitmapItemWidth(4713, width));
  const std::string logged = resourcetest::LogText(load.log, load.folder, "res.log");
  for (const char* line : {"RM: Failed to access bitmap -1", "RM: Failed to access bitmap 4711",
                           "RM: Failed to access bitmap 4712"})
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  EXPECT_EQ(logged.find("RM: Failed to access bitmap 4713"), std::string::npos);
  std::vector<std::string> history;
  for (const auto& entry : load.manager.History(VXResManager::SHistItem::eBitmap))
    history.push_back(entry.nID ? std::to_string(entry.nID) : resourcetest::Utf8(entry.strText));
  EXPECT_EQ(history, (std::vector<std::string>{"IDB_EIGHT", std::to_string(eight), "IDB_UNKNOWN", "-1", "4711",
                                               "4712", "4713"}));
}

TEST(RMBitmapTable, TheTableItselfKeepsFirstItemsAndAnswersFalseForAFailedConversion) {
  testsupport::TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("a.png"), testsupport::ResourceStripPng(4, 16)));
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("b.png"), testsupport::ResourceStripPng(2, 16)));
  const CString a = folder.Win(u"a.png").c_str(), b = folder.Win(u"b.png").c_str();
  VXRMBitmapTable table;
  ASSERT_TRUE(table.Add(5, u"IDB_A", a, -1, 100));
  EXPECT_TRUE(table.Add(5, u"IDB_B", b, -1, 100));
  EXPECT_TRUE(table.Add(9, u"IDB_A", b, 8, 100));
  EXPECT_FALSE(table.Add(6, u"IDB_GONE", folder.Win(u"gone.png").c_str(), -1, 100));
  EXPECT_EQ(table.Bitmaps().size(), 2u);
  EXPECT_EQ(table.Bitmaps().at(5)->FileName, a);
  // The first number in ascending order with the id.
  EXPECT_EQ(table.MapResID(u"IDB_A"), 5);
  EXPECT_EQ(table.MapResID(u"IDB_B"), -1);
  CBitmap bitmap;
  EXPECT_TRUE(table.GetBitmap(5, bitmap));
  // An image that can no longer be converted: false, not an empty bitmap
  // reported as made.
  table.Bitmaps().at(9)->Image->Unload();
  EXPECT_FALSE(table.GetBitmap(9, bitmap));
  EXPECT_FALSE(table.GetBitmap(6, bitmap));
  table.Clear();
  EXPECT_TRUE(table.Bitmaps().empty());
  VXPIP* image = reinterpret_cast<VXPIP*>(1);
  EXPECT_FALSE(table.GetBitmap(5, image));
  EXPECT_EQ(image, nullptr);
}

}  // namespace
