// Pages appended to TIFF files: libvips' own tools read every page back in
// its size, pixels and compression, the page's metadata directory comes
// along, and every refusal leaves the file byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "SaveTestTools.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingMeta.h"
#include "testsupport/TestFolder.h"

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;

namespace {

// Widens char by char, so names must be ASCII.
CString TiffAppendWin(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(std::u16string(name.begin(), name.end())));
}

// Fills the picture with one colour. The red value tells the pages apart, and one sampled pixel is
// enough to identify a page.
bool TiffAppendPicture(Session session, int width, int height, BYTE red) {
  std::vector<BYTE> rgb;
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {red, BYTE(100), BYTE(200)});
  return imaging_test::LoadRgb(session, width, height, rgb);
}

// Trims trailing newlines and spaces so that results compare equal to plain values such as "4".
// Leading spaces stay.
std::string TiffAppendTool(const std::vector<std::string>& arguments) {
  std::string text = testsupport::ToolOutput(arguments);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Builds one file page by page from a fresh session each time, then reads it with libvips' tools
// and exiftool. The position in the table is the page number, so rows can't be reordered without
// changing the expected IFD lines below.
TEST(SdkTiffAppend, PagesJoinTheFileEachInItsOwnSizeAndCompression) {
  TestFolder folder;
  const CString file = TiffAppendWin(folder, "pages.tif");
  const struct {
    int width, height;
    BYTE red;
    int code;
    const char* compression;
  } pages[] = {{37, 23, 10, kFormatTIFF, "none"},
               {20, 50, 20, kFormatTIFFLZW, "lzw"},
               {5, 5, 30, kFormatTIFFPackBits, "packbits"},
               {64, 8, 40, kFormatTIFFDeflate, "deflate"}};
  for (size_t n = 0; n < std::size(pages); ++n) {
    SCOPED_TRACE(n);
    OwnedSession s;
    ASSERT_TRUE(TiffAppendPicture(s, pages[n].width, pages[n].height, pages[n].red));
    // The first page creates the file through an ordinary save; appending needs a TIFF that
    // already exists.
    if (n == 0) {
      ASSERT_EQ(SaveFile(s, file, pages[n].code, false), 1) << save_test::ErrorOf(s);
    } else {
      // The second page brings EXIF of its own, a directory its first points at.
      if (n == 1) {
        // Artist belongs in the page's main directory and LensModel in the Exif directory it
        // points to. Together they show that the pointer still leads to the right place after the
        // page has been moved into the file.
        const Meta exif = NewMeta(MetaKind::EXIF);
        ASSERT_EQ(SetExifText(exif, "Exif.Image.Artist", CString(u"second page")), 1);
        ASSERT_EQ(SetExifText(exif, "Exif.Photo.LensModel", CString(u"in the Exif directory")), 1);
        ASSERT_EQ(SetPictureMeta(s, exif), 1) << save_test::ErrorOf(s);
        // The handle is destroyed before the append, so the page's EXIF has to come from the
        // session by then.
        DestroyMeta(exif);
      }
      ASSERT_EQ(AppendTiffPage(s, file, pages[n].code), 1) << save_test::ErrorOf(s);
    }
  }
  const std::string posix = folder.Posix("pages.tif");
  EXPECT_EQ(TiffAppendTool({"vipsheader", "-f", "n-pages", posix}), "4");
  for (size_t n = 0; n < std::size(pages); ++n) {
    SCOPED_TRACE(n);
    // libvips counts pages from 0 and takes the number as an option after the file name, as in
    // "pages.tif[page=1]".
    const std::string page = posix + "[page=" + std::to_string(n) + "]";
    EXPECT_EQ(TiffAppendTool({"vipsheader", "-f", "width", page}), std::to_string(pages[n].width));
    EXPECT_EQ(TiffAppendTool({"vipsheader", "-f", "height", page}), std::to_string(pages[n].height));
    // Point 2, 2 lies inside the smallest page, 5 x 5. The first page prints "10 100 200".
    EXPECT_EQ(TiffAppendTool({"vips", "getpoint", page, "2", "2"}), std::to_string(pages[n].red) + " 100 200");
  }
  // -a keeps repeated tags, without which a single Compression would be shown, and -G1 names the
  // directory of each.
  const std::string tags =
      TiffAppendTool({"exiftool", "-a", "-G1", "-s", "-Compression", "-Artist", "-LensModel", posix});
  for (const char* line : {"[IFD0]          Compression                     : Uncompressed",
                           "[IFD1]          Compression                     : LZW",
                           "[IFD2]          Compression                     : PackBits",
                           "[IFD3]          Compression                     : Adobe Deflate",
                           "[IFD1]          Artist                          : second page",
                           "[ExifIFD]       LensModel                       : in the Exif directory"})
    EXPECT_NE(tags.find(line), std::string::npos) << line << "\n" << tags;
  // exiftool finds the directories whole: it misses at most tags the test's
  // small EXIF leaves out, never an offset or a directory.
  std::istringstream warnings(TiffAppendTool({"exiftool", "-validate", "-warning", "-a", "-s", "-s", "-s", posix}));
  // A line passes if it reports a missing ExifIFD tag or holds " Warning", as a summary count
  // does; other text fails the test.
  for (std::string line; std::getline(warnings, line);)
    EXPECT_TRUE(line.rfind("Missing required TIFF ExifIFD tag", 0) == 0 || line.find(" Warning") != std::string::npos)
        << line;
}

TEST(SdkTiffAppend, RefusalsLeaveTheFileAsItWas) {
  TestFolder folder;
  OwnedSession s;
  ASSERT_TRUE(TiffAppendPicture(s, 8, 8, 50));
  ASSERT_EQ(SaveFile(s, TiffAppendWin(folder, "a.png"), kFormatPNG, false), 1);
  ASSERT_EQ(SaveFile(s, TiffAppendWin(folder, "b.tif"), kFormatTIFF, false), 1);
  // A big-endian TIFF of one 2 x 1 grey page, as other programs write them.
  std::string motorola("MM\0*\0\0\0\x08", 8);
  // High byte first, as the MM header promises: 258 becomes 01 02. put32 writes its upper half
  // first for the same reason.
  const auto put16 = [&](int v) { motorola += char(v >> 8), motorola += char(v & 0xFF); };
  const auto put32 = [&](uint32_t v) { put16(int(v >> 16)), put16(int(v & 0xFFFF)); };
  // The directory's entry count; it must equal the number of pairs in the loop below.
  put16(6);
  // Tag 273 is the strip offset: 8 header bytes, 2 for the count, 6 entries of 12 and 4 for the
  // next-directory offset make 86, where the two pixels start. Adding an entry moves it by 12.
  for (auto [tag, value] : {std::pair{256, 2}, {257, 1}, {258, 8}, {259, 1}, {262, 1}, {273, 86}}) {
    put16(tag), put16(tag == 273 ? 4 : 3), put32(1);
    if (tag == 273) {
      put32(uint32_t(value));
    } else {
      // A 16-bit value sits in the first half of the four-byte field, so the padding comes after
      // it.
      put16(value), put16(0);
    }
  }
  // A zero offset ends the chain of directories.
  put32(0);
  motorola += std::string("\x10\x20", 2);
  folder.Write("c.tif", motorola);
  // Twenty bytes keep the 8-byte header but can't hold a directory: even one entry needs 2 + 12 +
  // 4 bytes more, 26 in all.
  folder.Write("d.tif", folder.Read("b.tif").substr(0, 20));

  const struct {
    const char* name;
    const char* file;
    int code;
    bool injected;
    const char* error;
  } rows[] = {{"a PNG file", "a.png", kFormatTIFF, false, "pages can be appended only to a TIFF file"},
              {"a code that is no TIFF", "b.tif", kFormatPNG, false, "pages can be appended only to a TIFF file"},
              {"the other byte order", "c.tif", kFormatTIFF, false, "the page's byte order differs from the file's"},
              {"damaged directories", "d.tif", kFormatTIFF, false, "the TIFF file's directories are damaged"},
              {"a write that fails part way", "b.tif", kFormatTIFFLZW, true, "the file could not be written"},
              {"no file", "none.tif", kFormatTIFF, false, "the file to append to cannot be read"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A missing file gives an empty string, which skips the content check below. The folder
    // listing then shows whether the refused append created it.
    const std::string before = folder.Exists(row.file) ? folder.Read(row.file) : std::string();
    const std::vector<std::string> entries = folder.Entries();
    // Armed directly before the append, so that no other save uses up the failure.
    if (row.injected) FailNextSaveForTesting();
    EXPECT_EQ(AppendTiffPage(s, TiffAppendWin(folder, row.file), row.code), 0);
    // The whole message is compared, so rewording an error means changing its row here.
    EXPECT_EQ(save_test::ErrorOf(s), row.error);
    if (!before.empty()) {
      EXPECT_EQ(folder.Read(row.file), before);
    }
    // Catches temporary files left behind as well as files created or removed.
    EXPECT_EQ(folder.Entries(), entries);
  }
}

}  // namespace
