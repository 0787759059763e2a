// Icon files through LoadImageW, written by the tests: the entry chosen for
// each size (exact, nearest larger, largest) from BMP entries of three
// depths and a PNG entry, stretched to the size asked for, with masks and
// alpha; files found without regard to case; truncated and lying files (a
// table of cut and patched bytes) give no icon for the entries they break,
// read nothing outside the file (the sanitizer watches the exact-size
// buffer the file is read into) and keep the sound entries; icons put into
// image lists at their size or stretched to it; a module's icon resource
// holding an icon file, chosen as a file's entries are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/CommCtrl.h"
#include "testsupport/IconPixels.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/WinCtrls.h"
#include "win32/Resource.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

using gditest::Px;
using testsupport::IcoEntry;
using testsupport::IcoLayout;
using testsupport::Picture;
using testsupport::TestFolder;

namespace {

// Four clearly different colours, one for each entry of the four-size file, so that the centre
// pixel of a loaded icon tells which entry it was made from.
constexpr uint32_t kIconFileRed = Px(255, 200, 0, 0), kIconFileGreen = Px(255, 0, 180, 0);
constexpr uint32_t kIconFileBlue = Px(255, 0, 0, 160), kIconFileYellow = Px(255, 250, 220, 0);

// A picture of one colour whose top-left pixel is transparent.
Picture IconFileTestsPicture(int size, uint32_t pixel) {
  // The mask has one flag per pixel, row by row from the top, so index 0 is the top-left corner.
  // The centre stays opaque, which lets one icon check both mask states.
  Picture p = Picture::Filled(size, size, pixel);
  p.transparent.assign(p.pixels.size(), false);
  p.transparent[0] = true;
  return p;
}

std::vector<uint8_t> IconFileTestsFourSizes() {
  return testsupport::IcoOfFourSizes({kIconFileRed, kIconFileGreen, kIconFileBlue, kIconFileYellow});
}

// Size, centre and corner pixels and their masks.
struct IconFileTestsIcon {
  int width = 0, height = 0;
  uint32_t centre = 0, corner = 0, cornerMask = 0, centreMask = 0;
};

// Reduces an icon to the few values the tests compare. The centre comes without an alpha byte, so
// it is compared with colour & 0xFFFFFF, while the corner keeps its alpha for the PNG test.
IconFileTestsIcon IconFileTestsRead(HICON icon) {
  const testsupport::IconPixels pixels = testsupport::ReadIconPixels(icon);
  IconFileTestsIcon out;
  // A width of 0 means there are no pixels to index. The zeroed result then fails the caller's
  // size check.
  if (pixels.width == 0) return out;
  out.width = pixels.width;
  out.height = pixels.height;
  out.centre = pixels.Centre();
  out.corner = pixels.At(0, 0);
  out.cornerMask = pixels.Transparent(0, 0) ? 0xFFFFFF : 0;
  out.centreMask = pixels.Transparent(pixels.width / 2, pixels.height / 2) ? 0xFFFFFF : 0;
  return out;
}

// With LR_LOADFROMFILE the name is a path and no module is needed. The caller owns the icon
// returned.
HICON IconFileTestsLoad(const std::u16string& path, int size, UINT flags = LR_LOADFROMFILE | LR_COPYFROMRESOURCE) {
  return static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, flags));
}

TEST(IconFiles, EachSizeTakesTheExactEntryElseTheNearestLargerElseTheLargestStretched) {
  TestFolder folder;
  // Written as App.ICO and opened as app.ico, so each load below also depends on the lookup that
  // ignores case.
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("App.ICO"), IconFileTestsFourSizes()));
  const struct Case {
    int size;
    uint32_t colour;
  } cases[] = {{16, kIconFileRed},     {24, kIconFileGreen},  {32, kIconFileGreen},  {48, kIconFileBlue},
               {64, kIconFileYellow},  {128, kIconFileYellow}, {256, kIconFileYellow}, {300, kIconFileYellow},
               {8, kIconFileRed}};
  // Size 24 has no entry of its own and takes green, the entry also used for 32, shrunk to 24.
  // Size 300 is above them all and takes yellow, enlarged; size 8 takes red, the smallest.
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    HICON icon = IconFileTestsLoad(folder.Win(u"app.ico"), c.size);
    ASSERT_NE(icon, nullptr);
    const IconFileTestsIcon read = IconFileTestsRead(icon);
    EXPECT_EQ(read.width, c.size);
    EXPECT_EQ(read.height, c.size);
    EXPECT_EQ(read.centre, c.colour & 0xFFFFFF);
    // The transparent corner keeps its mask at every size, stretched or not.
    EXPECT_EQ(read.cornerMask, 0xFFFFFFu);
    EXPECT_EQ(read.centreMask, 0u);
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is stale after the first call, so a second destroy has to fail.
    EXPECT_FALSE(DestroyIcon(icon));
  }
}

// Both entries are 32 x 32 and differ in depth and colour, so green can only come from the 32-bit
// one. Trying both orders rules out a choice that simply takes the first or the last match.
TEST(IconFiles, OfTwoEntriesOfTheExactSizeTheDeeperWinsInEitherOrder) {
  const IcoEntry shallow{IconFileTestsPicture(32, kIconFileBlue), 8, false};
  const IcoEntry deep{IconFileTestsPicture(32, kIconFileGreen), 32, false};
  TestFolder folder;
  for (const auto& entries : {std::vector<IcoEntry>{shallow, deep}, std::vector<IcoEntry>{deep, shallow}}) {
    ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("two.ico"), testsupport::IcoBytes(entries)));
    HICON icon = IconFileTestsLoad(folder.Win(u"two.ico"), 32);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(IconFileTestsRead(icon).centre, kIconFileGreen & 0xFFFFFF) << "deep entry " << (entries[0].bits == 32 ? 0 : 1);
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

TEST(IconFiles, DefaultSizeIsTheSystemsAndSizeZeroTheFirstEntrysOwn) {
  TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("app.ico"), IconFileTestsFourSizes()));
  HICON system = IconFileTestsLoad(folder.Win(u"app.ico"), 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  // Without LR_DEFAULTSIZE a size of 0 means the entry's own size, here the 16 of the first entry,
  // and not the system's icon size.
  HICON own = IconFileTestsLoad(folder.Win(u"app.ico"), 0, LR_LOADFROMFILE);
  EXPECT_EQ(IconFileTestsRead(system).width, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(IconFileTestsRead(own).width, 16);
  EXPECT_TRUE(DestroyIcon(system));
  EXPECT_TRUE(DestroyIcon(own));
}

TEST(IconFiles, BmpEntriesOfEveryDepthReadTheirColoursAndMasks) {
  // Left half one colour, right half another, the top-left pixel transparent;
  // 12 pixels wide, so the 1- and 4-bit rows end inside a byte and are padded.
  testsupport::Picture two = IconFileTestsPicture(12, kIconFileRed);
  for (int y = 0; y < 12; ++y)
    for (int x = 6; x < 12; ++x) two.At(x, y) = kIconFileBlue;
  TestFolder folder;
  // Rows are padded to 4 bytes: 12 pixels take 12 bits at 1 bit, padded to 4 bytes, and 6 bytes at
  // 4 bits, padded to 8. At 8, 24 and 32 bits the rows are 12, 36 and 48 bytes and need no
  // padding.
  for (int bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("depth.ico"), testsupport::IcoBytes({{two, bits, false}})));
    HICON icon = IconFileTestsLoad(folder.Win(u"depth.ico"), 12);
    ASSERT_NE(icon, nullptr);
    const testsupport::IconPixels pixels = testsupport::ReadIconPixels(icon);
    ASSERT_EQ(pixels.width, 12);
    // Columns 5 and 6 lie on either side of the colour change, so a row start or a pixel read one
    // place off shows up. The alpha byte is masked away because only the colours are compared
    // across depths.
    for (int y : {1, 6, 11}) {
      EXPECT_EQ(pixels.At(5, y) & 0xFFFFFF, kIconFileRed & 0xFFFFFF) << y;
      EXPECT_EQ(pixels.At(6, y) & 0xFFFFFF, kIconFileBlue & 0xFFFFFF) << y;
      EXPECT_EQ(pixels.At(11, y) & 0xFFFFFF, kIconFileBlue & 0xFFFFFF) << y;
    }
    // BMP rows are stored bottom up. A mask read the wrong way up would put the transparent pixel
    // at (0, 11), and one read from the low bit first would put it at x = 7.
    EXPECT_TRUE(pixels.Transparent(0, 0));
    EXPECT_FALSE(pixels.Transparent(1, 0));
    EXPECT_FALSE(pixels.Transparent(11, 11));
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

TEST(IconFiles, PngEntriesKeepTheirStraightColoursAndAlpha) {
  TestFolder folder;
  Picture half = Picture::Filled(32, 32, Px(0x80, 10, 20, 30));
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("half.ico"), testsupport::IcoBytes({{half, 32, true}})));
  HICON icon = IconFileTestsLoad(folder.Win(u"half.ico"), 32);
  ASSERT_NE(icon, nullptr);
  // Straight colours: Cairo's pre-multiplication is undone within rounding.
  const uint32_t corner = IconFileTestsRead(icon).corner;
  EXPECT_EQ(corner >> 24, 0x80u);
  // At alpha 0x80 the value 10 is pre-multiplied to about 5, and 5 * 255 / 128 is 9.96, so a step
  // of 1 either way is allowed.
  EXPECT_NEAR(static_cast<int>((corner >> 16) & 0xFF), 10, 1);
  EXPECT_NEAR(static_cast<int>((corner >> 8) & 0xFF), 20, 1);
  EXPECT_NEAR(static_cast<int>(corner & 0xFF), 30, 1);
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(IconFiles, MissingFilesOtherTypesAndFilesWithoutLoadFromFileAreRefused) {
  TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("app.ico"), IconFileTestsFourSizes()));
  folder.Write("text.ico", "not an icon at all, only words");
  // Cleared once only: the three error codes checked below differ from each other, so none can be
  // left over from the call before.
  SetLastError(0);
  EXPECT_EQ(IconFileTestsLoad(folder.Win(u"gone.ico"), 16), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(IconFileTestsLoad(folder.Win(u"text.ico"), 16), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // The file is a sound icon file; what is refused is asking for a bitmap from it.
  EXPECT_EQ(LoadImageW(nullptr, folder.Win(u"app.ico").c_str(), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Without LR_LOADFROMFILE the path is taken as a resource name, so the existing file must not be
  // found.
  EXPECT_EQ(IconFileTestsLoad(folder.Win(u"app.ico"), 16, 0), nullptr);
}

TEST(IconFiles, AModulesIconResourceIsReadAsItsIconFile) {
  constexpr UINT kIconFileResource = 9128;
  // The resource holds the bytes of a whole icon file, directory and images together, registered
  // for the null module that LoadImageW is given below.
  plat::RegisterResource(nullptr, kIconFileResource, RT_GROUP_ICON, IconFileTestsFourSizes());
  struct Case {
    int size;
    UINT flags;
    int width;
    uint32_t centre;
  };
  for (const Case& c : {Case{0, LR_DEFAULTSIZE, GetSystemMetrics(SM_CXICON), kIconFileGreen & 0xFFFFFF},
                        Case{16, 0, 16, kIconFileRed & 0xFFFFFF}}) {
    SCOPED_TRACE(c.size);
    auto icon = static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(kIconFileResource), IMAGE_ICON, c.size, c.size, c.flags));
    ASSERT_NE(icon, nullptr);
    const IconFileTestsIcon read = IconFileTestsRead(icon);
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.centre, c.centre);
    EXPECT_TRUE(DestroyIcon(icon));
  }
  SetLastError(0);
  // The next id is not registered here, so it stands for a missing resource. Registering something
  // under it would break this check.
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(kIconFileResource + 1), IMAGE_ICON, 16, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// A file of a 16 x 16 BMP entry (0) and a 32 x 32 PNG entry (1), then cut
// or patched; which of the two sizes still loads.
TEST(IconFiles, TruncatedAndLyingFilesGiveNoIconForTheEntriesTheyBreak) {
  // Entry 0 is BMP and red, entry 1 is PNG and green, so size and colour both tell which entry was
  // loaded.
  const std::vector<uint8_t> sound = testsupport::IcoBytes(
      {{IconFileTestsPicture(16, kIconFileRed), 32, false}, {IconFileTestsPicture(32, kIconFileGreen), 32, true}});
  // The images follow the 6-byte header and two 16-byte directory records, so entry 0 starts at
  // 38. It takes 40 bytes of header, 1024 of pixels and 64 of mask (16 rows of 16 bits, padded to
  // 4 bytes), so entry 1 starts at 38 + 1128 = 1166.
  const uint32_t offset0 = 6 + 2 * 16, offset1 = offset0 + (40 + 16 * 16 * 4 + 4 * 16);
  using Bytes = std::vector<uint8_t>;
  // Each call patches a fresh copy of the sound file, so the cases do not build on one another.
  auto patched = [&](size_t at, uint32_t value, int width) {
    Bytes b = sound;
    testsupport::PatchLittleEndian(b, at, value, width);
    return b;
  };
  auto cut = [&](size_t size) { return Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size)); };
  // An entry is chosen by its directory record, and if its image is broken the load fails: there
  // is no falling back to the other entry stretched. The offsets added to offset0 are fields of
  // the BMP header: 4 width, 8 height, 14 depth, 16 compression, 32 colours used. The height
  // counts colour and mask rows together, so a sound 16-pixel entry says 32. A colour table of
  // 2^31 entries of 4 bytes takes 2^33 bytes, which is 0 in 32 bits and would pass for no table.
  const struct Case {
    const char* what;
    Bytes bytes;
    bool loads16, loads32;
  } cases[] = {
      {"the sound file", sound, true, true},
      {"three bytes", cut(3), false, false},
      {"the header only", cut(6), false, false},
      {"half the directory", cut(6 + 16 + 8), false, false},
      {"a count far beyond the directory", patched(IcoLayout::kCount, 4000, 2), false, false},
      {"a count of 0", patched(IcoLayout::kCount, 0, 2), false, false},
      {"a type that is no icon's", patched(2, 2, 2), false, false},
      {"the first entry's offset past the end", patched(IcoLayout::Offset(0), 0x7FFFFFF0, 4), false, true},
      {"the first entry's offset and size wrapping round", 
       [&] { Bytes b = patched(IcoLayout::Offset(0), 0xFFFFFFF0, 4);
             // 0xFFFFFFF0 + 0x20 is 0x100000010, which is 0x10 in 32 bits and would look like an
             // end inside the file. The bounds check must not wrap.
             testsupport::PatchLittleEndian(b, IcoLayout::Bytes(0), 0x20, 4); return b; }(), false, true},
      {"the PNG entry's size past the end", patched(IcoLayout::Bytes(1), 0xFFFFFF00, 4), true, false},
      {"the PNG entry cut off by the file's end", cut(offset1 + 60), true, false},
      {"the BMP entry's header cut by its size", patched(IcoLayout::Bytes(0), 20, 4), false, true},
      {"the BMP entry's rows cut by its size", patched(IcoLayout::Bytes(0), 40 + 100, 4), false, true},
      {"the BMP entry wider in the directory", patched(IcoLayout::Width(0), 20, 1), false, true},
      {"the BMP header's height not doubled", patched(offset0 + 8, 16, 4), false, true},
      {"the BMP header's width another", patched(offset0 + 4, 17, 4), false, true},
      {"a BMP depth of 7 bits", patched(offset0 + 14, 7, 2), false, true},
      {"compressed BMP rows", patched(offset0 + 16, 1, 4), false, true},
      {"a BMP header size pushing the rows out", patched(offset0, 0x40000000, 4), false, true},
      {"a colour table of 2^31 entries before 32-bit rows", patched(offset0 + 32, 0x80000000, 4), false, true},
      {"the PNG entry taller in the directory", patched(IcoLayout::Height(1), 48, 1), true, false},
      {"the PNG entry's pixels damaged", [&] { Bytes b = sound; b[offset1 + 60] ^= 0xFF; return b; }(), true, false},
  };
  TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("bad.ico"), c.bytes));
    HICON icon16 = IconFileTestsLoad(folder.Win(u"bad.ico"), 16);
    HICON icon32 = IconFileTestsLoad(folder.Win(u"bad.ico"), 32);
    // EXPECT and not ASSERT, so that a failing case still reports both sizes and the cases after
    // it run.
    EXPECT_EQ(icon16 != nullptr, c.loads16);
    EXPECT_EQ(icon32 != nullptr, c.loads32);
    if (icon16) {
      // The colour shows that the icon comes from the intact entry, not from the other one
      // stretched to this size.
      EXPECT_EQ(IconFileTestsRead(icon16).centre, kIconFileRed & 0xFFFFFF);
      DestroyIcon(icon16);
    }
    if (icon32) {
      EXPECT_EQ(IconFileTestsRead(icon32).centre, kIconFileGreen & 0xFFFFFF);
      DestroyIcon(icon32);
    }
  }
}

TEST(IconFiles, PaletteIndexesBeyondTheColourTableReadAsBlack) {
  // An 8-bit entry with a table of two colours; its centre pixel (8, 8),
  // stored in the eighth row from the bottom, is patched to index 200.
  Picture two = Picture::Filled(16, 16, kIconFileRed);
  for (int x = 8; x < 16; ++x)
    for (int y = 0; y < 16; ++y) two.At(x, y) = kIconFileBlue;
  std::vector<uint8_t> bytes = testsupport::IcoBytes({{two, 8, false}});
  // File header, one directory record, BMP header and two colours of 4 bytes make 70. Row 8 from
  // the top is the eighth from the bottom, with seven rows of 16 bytes before it, so the centre is
  // at 70 + 7 * 16 + 8 = 190.
  const size_t rows = 6 + 16 + 40 + 2 * 4;
  // Checks the computed place before patching it: the right half is blue, the second colour, so
  // its index is 1. If the writer's layout changed, the test would stop here and not damage some
  // other byte.
  ASSERT_EQ(bytes.at(rows + 7 * 16 + 8), 1);
  bytes.at(rows + 7 * 16 + 8) = 200;
  TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("pal.ico"), bytes));
  HICON icon = IconFileTestsLoad(folder.Win(u"pal.ico"), 16);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconFileTestsRead(icon).centre, 0u);
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(IconFiles, IconsJoinImageListsAtTheListsSize) {
  TestFolder folder;
  ASSERT_TRUE(testsupport::WriteBytes(folder.Posix("app.ico"), IconFileTestsFourSizes()));
  HICON small = IconFileTestsLoad(folder.Win(u"app.ico"), 16);
  HICON large = IconFileTestsLoad(folder.Win(u"app.ico"), 48);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1);
  // Index -1 appends and returns the new index, while an existing index replaces that image and
  // returns the same index.
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, small), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, large), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, large), 0);
  // With two images index 2 is one past the end. It is refused and does not append; only -1 does
  // that.
  EXPECT_EQ(ImageList_ReplaceIcon(list, 2, small), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, nullptr), -1);
  ASSERT_EQ(ImageList_GetImageCount(list), 2);
  for (int i = 0; i < 2; ++i) {
    HICON back = ImageList_GetIcon(list, i, ILD_NORMAL);
    const IconFileTestsIcon read = IconFileTestsRead(back);
    EXPECT_EQ(read.width, 16);
    // Both images are blue: the red one put in first was replaced by the 48-pixel icon, which the
    // list shrank to 16.
    EXPECT_EQ(read.centre, kIconFileBlue & 0xFFFFFF);
    EXPECT_EQ(read.cornerMask, 0xFFFFFFu);
    DestroyIcon(back);
  }
  ImageList_Destroy(list);
  DestroyIcon(small);
  DestroyIcon(large);
}

}  // namespace
