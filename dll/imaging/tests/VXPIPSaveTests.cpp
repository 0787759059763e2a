/*
 * Saves a small test pattern in every format of one table, to files and to memory, and loads it
 * back to compare format code, depth, size and pixels. The same table drives the check of
 * MapFormat and GetExtensionForFormat, so a new format needs a row there. Other tests cover what a
 * save must not do: change the picture in memory, damage the old file when it fails, or drop
 * metadata. PSD depth and metadata are read by outside tools, so an error shared by Save and Load
 * can't hide there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "imaging/VXPIP.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

// Reaches the protected format mapping.
class VXPIPSaveTestsPIP : public VXPIP {
 public:
  using VXPIP::MapFormat;
};

// One format value with what it maps to and what its file loads as. In row 302 the mapping gives
// code 12 and 24 bits, but the PNG comes back as code 11.
struct VXPIPSaveTestsRow {
  int format;
  int code;
  int bits;
  const char16_t* extension;
  // What the saved file loads as: palettes come back as true colour (GIF's
  // with its transparency mask), an 8-bit JPEG as grey, and PNG reports no
  // interlaced code.
  int reloadedCode;
  int reloadedBits;
  int maxError;  // per channel, against the picture saved
};

// Lossy rows allow a bounded error; the rest must come back exactly (the
// pattern's 24 colours fit every palette).
constexpr int kJPEGError = 24;
// Both table tests walk these rows, so each entry is checked for its mapping and by a real save
// and load.
const VXPIPSaveTestsRow kVXPIPSaveTestsRows[] = {
    {1, 4, 24, u".jpg", 4, 24, kJPEGError},
    {2, 5, 24, u".jpg", 5, 24, kJPEGError},
    {3, 4, 24, u".jpg", 4, 24, kJPEGError},
    {10, 4, 8, u".jpg", 4, 8, kJPEGError},
    {11, 5, 8, u".jpg", 5, 8, kJPEGError},
    {12, 4, 8, u".jpg", 4, 8, kJPEGError},
    {100, 18, 8, u".tif", 18, 24, 0},
    {101, 27, 8, u".tif", 27, 24, 0},
    {102, 24, 8, u".tif", 24, 24, 0},
    {113, 18, 24, u".tif", 18, 24, 0},
    {114, 18, 24, u".tif", 18, 24, 0},
    {115, 27, 24, u".tif", 27, 24, 0},
    {116, 27, 24, u".tif", 27, 24, 0},
    {117, 24, 24, u".tif", 24, 24, 0},
    {118, 24, 24, u".tif", 24, 24, 0},
    {119, 54, 24, u".tif", 54, 24, 0},
    {120, 54, 24, u".tif", 54, 24, 0},
    {130, 18, 32, u".tif", 18, 32, 0},
    {131, 18, 32, u".tif", 18, 32, 0},
    {132, 27, 32, u".tif", 27, 32, 0},
    {133, 27, 32, u".tif", 27, 32, 0},
    {134, 24, 32, u".tif", 24, 32, 0},
    {135, 24, 32, u".tif", 24, 32, 0},
    {136, 54, 32, u".tif", 54, 32, 0},
    {137, 54, 32, u".tif", 54, 32, 0},
    {150, 18, 32, u".tif", 18, 32, 0},
    {151, 24, 32, u".tif", 24, 32, 0},
    {152, 54, 32, u".tif", 54, 32, 0},
    {200, 66, 8, u".gif", 66, 32, 0},
    {201, 67, 8, u".gif", 67, 32, 0},
    {300, 11, 8, u".png", 11, 24, 0},
    {301, 11, 24, u".png", 11, 24, 0},
    {302, 12, 24, u".png", 11, 24, 0},
    {303, 11, 48, u".png", 11, 48, 0},
    {304, 12, 48, u".png", 11, 48, 0},
    {400, 31, 8, u".psd", 31, 24, 0},
    {401, 31, 24, u".psd", 31, 24, 0},
    {500, 17, 8, u".tga", 17, 24, 0},
    {501, 16, 8, u".tga", 16, 24, 0},
    {502, 17, 24, u".tga", 17, 24, 0},
    {503, 16, 24, u".tga", 16, 24, 0},
    {600, 2, 24, u".bmp", 2, 24, 0},
    {700, 56, 24, u".jp2", 56, 24, kJPEGError},
};

TEST(VXPIPSave, EveryFormatMapsToItsCodeDepthAndExtension) {
  // Holds no picture: the mapping depends on the format value alone.
  VXPIPSaveTestsPIP pip;
  for (const VXPIPSaveTestsRow& row : kVXPIPSaveTestsRows) {
    SCOPED_TRACE(row.format);
    int code = 0, bits = 0;
    ASSERT_TRUE(pip.MapFormat(VXPIP::EFormat(row.format), code, bits));
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(bits, row.bits);
    CString extension;
    ASSERT_TRUE(VXPIP::GetExtensionForFormat(VXPIP::EFormat(row.format), extension));
    EXPECT_EQ(extension, row.extension);
  }
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNone);
  // Values beside the table's.
  for (int format : {0, 4, 5, 13, 99, 103, 121, 138, 149, 153, 202, 305, 402, 504, 601, 701}) {
    SCOPED_TRACE(format);
    int code = -7, bits = -7;
    EXPECT_FALSE(pip.MapFormat(VXPIP::EFormat(format), code, bits));
    EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
    // The function has to leave its output alone on failure. It is static, so the return value is
    // the only sign of an error.
    CString extension = u"kept";
    EXPECT_FALSE(VXPIP::GetExtensionForFormat(VXPIP::EFormat(format), extension));
    EXPECT_EQ(extension, u"kept");
  }
  CString png;
  ASSERT_TRUE(VXPIP::GetExtensionForFormat(VXPIP::eFormatPNG48, png));
  EXPECT_EQ(png, u".png");
}

// Builds names such as f302.png. The number keeps formats with the same extension from overwriting
// each other. Widening char by char is right only for ASCII stems.
std::u16string VXPIPSaveTestsName(const char* stem, int number, const CString& extension) {
  const std::string text = stem + std::to_string(number);
  return std::u16string(text.begin(), text.end()) + extension.GetString();
}

TEST(VXPIPSave, EveryFormatSavesAndReloads) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  // Full chroma: 4:2:0 smears the pattern's sharp colour edges. The copies
  // that reach other depths must keep it too.
  picture.SetJPEGChromaSubsampling(1, 1, 1, 1, 1, 1);
  // The reference for the check after every save that the source picture still has its own pixels.
  const VXPIP before(picture);
  VXPIP grey(picture);
  ASSERT_TRUE(grey.GrayScale());
  for (const VXPIPSaveTestsRow& row : kVXPIPSaveTestsRows) {
    SCOPED_TRACE(row.format);
    CString extension;
    ASSERT_TRUE(VXPIP::GetExtensionForFormat(VXPIP::EFormat(row.format), extension));
    const CString file = folder.Win(VXPIPSaveTestsName("f", row.format, extension)).c_str();
    // All rows save the same object, so a conversion that leaked into it would spoil the rows that
    // follow.
    ASSERT_TRUE(picture.Save(file, VXPIP::EFormat(row.format), false, 95, 0.1, true));
    // The depth was reached on a copy.
    EXPECT_EQ(picture.BPP(), 24);
    EXPECT_EQ(vxpiptest::MaxDifference(picture, before), 0);

    VXPIP reloaded;
    ASSERT_TRUE(reloaded.Load(file)) << plat::ToUtf8(reloaded.GetLastErrorMessage().GetString());
    EXPECT_EQ(reloaded.ImageInfo().m_nFormat, row.reloadedCode);
    EXPECT_EQ(reloaded.BPP(), row.reloadedBits);
    EXPECT_EQ(reloaded.Width(), picture.Width());
    EXPECT_EQ(reloaded.Height(), picture.Height());
    EXPECT_EQ(reloaded.ImageInfo().m_strFileName, file);
    // Only the 8-bit JPEG rows load at 8 bits, and they have lost their colour, so they are held
    // against the grey copy. Palette rows load at 24 or 32 bits and are compared with the colour
    // picture.
    EXPECT_LE(vxpiptest::MaxDifference(reloaded, row.reloadedBits == 8 ? grey : picture), row.maxError);
  }
}

TEST(VXPIPSave, DepthOfASaveIsReachedOnACopy) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  // bits 0 and the picture's own save it as it is; others convert a copy.
  const struct {
    BYTE bits;
    int reloaded;
  } cases[] = {{0, 24}, {24, 24}, {48, 48}, {32, 32}, {8, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const CString file = folder.Win(VXPIPSaveTestsName("d", c.bits, u".png")).c_str();
    // This overload takes the SDK's format code and a depth in place of an EFormat value, so
    // depths can be tried that differ from the picture's own.
    ASSERT_TRUE(picture.Save(file, plat::img::kFormatPNG, c.bits, false, 90, 0.1, true));
    EXPECT_EQ(picture.BPP(), 24);
    VXPIP reloaded;
    ASSERT_TRUE(reloaded.Load(file));
    EXPECT_EQ(reloaded.BPP(), c.reloaded);
    // The 8-bit case is exact too, because the pattern has fewer colours than a palette has
    // entries.
    EXPECT_EQ(vxpiptest::MaxDifference(reloaded, picture), 0);
  }
  // A deep picture saved at 24 bits keeps its own 48.
  VXPIP deep(picture);
  ASSERT_TRUE(deep.IncreaseBPP(48));
  const CString file = folder.Win(u"deep.png").c_str();
  ASSERT_TRUE(deep.Save(file, plat::img::kFormatPNG, 24, false, 90, 0.1, true));
  EXPECT_EQ(deep.BPP(), 48);
  VXPIP reloaded;
  ASSERT_TRUE(reloaded.Load(file));
  EXPECT_EQ(reloaded.BPP(), 24);
  // Going up to 48 bits and back down to 24 must return the very same pixels, so the original
  // picture serves as the reference.
  EXPECT_EQ(vxpiptest::MaxDifference(reloaded, picture), 0);
}

TEST(VXPIPSave, SaveWithoutPictureOrFormatFails) {
  testsupport::TestFolder folder;
  VXPIP empty;
  EXPECT_FALSE(empty.Save(folder.Win(u"a.png").c_str(), VXPIP::eFormatPNG, false, 90, 0.1, true));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  // 4 lies in the gap after the JPEG values, so the picture is fine and only the format is wrong.
  EXPECT_FALSE(picture.Save(folder.Win(u"a.png").c_str(), VXPIP::EFormat(4), false, 90, 0.1, true));
  EXPECT_EQ(picture.GetLastError(), VXPIP::eErrorArgument);
  VXBlob out;
  // Starts with three bytes, so the size check shows that a failed save empties the buffer and
  // doesn't leave old content to be taken for a picture.
  out.Create(3);
  EXPECT_FALSE(picture.SaveToMemory(out, VXPIP::EFormat(4), 24, 90, 0.1, true));
  EXPECT_EQ(out.Size(), 0u);
  // Neither refused save may leave a file behind, not even an empty one.
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(VXPIPSave, FailedSaveLeavesTheOriginalByteIdentical) {
  testsupport::TestFolder folder;
  // Declared before the pictures that are given its address, so it is destroyed after them.
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"test.log"), 10));
  VXPIP picture(&log);
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  const CString file = folder.Win(u"photo.tif").c_str();
  ASSERT_TRUE(picture.Save(file, VXPIP::eFormatTIFLZW, false, 90, 0.1, true));
  ::chmod(folder.Posix("photo.tif").c_str(), 0640);
  const std::string original = folder.Read("photo.tif");
  ASSERT_FALSE(original.empty());

  VXPIP other(&log);
  // Differs from the first picture in size and colour, so a save that did reach the file would
  // change its bytes.
  ASSERT_TRUE(other.Create(20, 10, 24, RGB(9, 8, 7)));
  for (int bits : {0, 48}) {  // on the picture itself and on a copy
    SCOPED_TRACE(bits);
    // Armed again in each round, because it covers a single save.
    plat::img::FailNextSaveForTesting();
    EXPECT_FALSE(other.Save(file, plat::img::kFormatTIFF, BYTE(bits), false, 90, 0.1, true));
    EXPECT_EQ(folder.Read("photo.tif"), original);
    // The full listing also shows that no temporary file stays behind. The log is in it because it
    // was opened in the same folder.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"photo.tif", "test.log"}));
  }
  EXPECT_NE(vxpiptest::LogText(log, folder, "test.log").find("VXPIP::Save failed with "), std::string::npos);
  // A save that succeeds replaces it and keeps its permissions.
  ASSERT_TRUE(other.Save(file, VXPIP::eFormatTIFLZW, false, 90, 0.1, true));
  EXPECT_NE(folder.Read("photo.tif"), original);
  struct stat st {};
  ASSERT_EQ(::stat(folder.Posix("photo.tif").c_str(), &st), 0);
  // The mode was set to 0640 before the saves. A new file under the common umask 022 would get
  // 0644, so this value has to be carried over from the replaced file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(VXPIPSave, SaveToMemoryLoadsBack) {
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  const struct {
    VXPIP::EFormat format;
    BYTE bits;
    const char* hint;
    // The depth expected after loading. The hint beside it is null in two cases, where the format
    // has to be recognised from the bytes themselves.
    int reloaded;
  } cases[] = {{VXPIP::eFormatPNG, 24, "PNG", 24}, {VXPIP::eFormatPNG48, 48, "PNG", 48},
               {VXPIP::eFormatTIF32, 32, nullptr, 32}, {VXPIP::eFormatBMP, 24, nullptr, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    VXBlob bytes;
    ASSERT_TRUE(picture.SaveToMemory(bytes, c.format, c.bits, 90, 0.1, true));
    EXPECT_EQ(picture.BPP(), 24);
    VXPIP reloaded;
    ASSERT_TRUE(reloaded.LoadData(bytes, 0, 0, 0, VXPIP::eResampleBilinear, c.hint));
    EXPECT_EQ(reloaded.BPP(), c.reloaded);
    // Data from memory has no file behind it, so the name stays empty.
    EXPECT_EQ(reloaded.ImageInfo().m_strFileName, u"");
    EXPECT_EQ(vxpiptest::MaxDifference(reloaded, picture), 0);
  }
}

// A PSD of the 8-bit and 24-bit formats holds 8 bits per channel, in a file
// and in memory alike; readers that take only 8-bit PSDs (PIL) open it.
TEST(VXPIPSave, PSDHoldsEightBitsPerChannel) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  // PIL is optional: if the import fails nothing is printed, and the check with it is left out.
  // exiftool is needed in any case.
  const bool withPIL = !testsupport::ToolOutput({"python3", "-c", "import PIL; print(1)"}).empty();
  for (VXPIP::EFormat format : {VXPIP::eFormatPSD8, VXPIP::eFormatPSD}) {
    SCOPED_TRACE(format);
    const std::string name = "p" + std::to_string(int(format)) + ".psd";
    const std::string memoryName = "m" + std::to_string(int(format)) + ".psd";
    ASSERT_TRUE(
        picture.Save(folder.Win(std::u16string(name.begin(), name.end())).c_str(), format, false, 90, 0.1, true));
    VXBlob memory;
    int code = 0, bits = 0;
    // SaveToMemory takes the depth as an argument, so it is looked up here to get the one a file
    // save of this format uses.
    ASSERT_TRUE(VXPIPSaveTestsPIP().MapFormat(format, code, bits));
    ASSERT_TRUE(picture.SaveToMemory(memory, format, BYTE(bits), 90, 0.1, true));
    // Written out so that the outside tools can open the memory version in the same way as the
    // saved file.
    folder.Write(memoryName, std::string(reinterpret_cast<const char*>(memory.Buffer()), memory.Size()));
    for (const std::string& file : {name, memoryName}) {
      SCOPED_TRACE(file);
      const std::string path = folder.Posix(file);
      // -s3 prints the bare value without a tag name, which leaves just the number and a newline.
      EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-s3", "-BitDepth", path}), "8\n");
      if (withPIL) {
        EXPECT_EQ(
            testsupport::ToolOutput(
                {"python3", "-c", "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).size)", path}),
            "(96, 64)\n");
      }
    }
    VXPIP reloaded;
    ASSERT_TRUE(reloaded.Load(folder.Win(std::u16string(name.begin(), name.end())).c_str()))
        << plat::ToUtf8(reloaded.GetLastErrorMessage().GetString());
    EXPECT_EQ(reloaded.BPP(), 24);
    EXPECT_EQ(vxpiptest::MaxDifference(reloaded, picture), 0);
  }
}

// The EXIF, IPTC and XMP a file came with survive a re-save over it.
TEST(VXPIPSave, MetadataIsKeptThroughAReSave) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(vxpiptest::MakePattern(picture));
  const CString file = folder.Win(u"tagged.jpg").c_str();
  ASSERT_TRUE(picture.Save(file, VXPIP::eFormatJPG, false, 90, 0.1, true));
  const std::string path = folder.Posix("tagged.jpg");
  // One tag for each of the three metadata blocks, so the loss of a single block shows.
  // -overwrite_original keeps exiftool from leaving a backup file beside the picture.
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-IPTC:Keywords=Birch",
                           "-XMP-dc:Creator=Bob", path});
  const std::vector<std::string> query = {"exiftool", "-s3", "-EXIF:Artist", "-IPTC:Keywords", "-XMP-dc:Creator", path};
  // Makes sure the tags are there before the re-save, so a later difference can only come from
  // loading and saving.
  ASSERT_EQ(testsupport::ToolOutput(query), "Ann\nBirch\nBob\n");

  VXPIP loaded;
  ASSERT_TRUE(loaded.Load(file));
  ASSERT_TRUE(loaded.Save(file, VXPIP::eFormatJPG, false, 90, 0.1, true));
  EXPECT_EQ(testsupport::ToolOutput(query), "Ann\nBirch\nBob\n");
}

}  // namespace

namespace {

// Separate objects load and save at once, each in its own session.
TEST(VXPIPSaveThreads, ObjectsSaveAndReloadOnSeveralThreads) {
  testsupport::TestFolder folder;
  constexpr int kThreads = 4;
  // A plain array, because each bool is a memory location of its own that one thread may write
  // alone. The packed bits of a std::vector<bool> would make these writes a data race.
  bool ok[kThreads] = {};
  std::vector<std::thread> threads;
  // t is captured by value since the loop goes on changing it. The rest is captured by reference
  // and has to outlive the threads.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      VXPIP picture;
      // The height is 16 + t, from 16 to 19, so a reload that picked up another thread's picture
      // would show. Returning early leaves this thread's entry false.
      if (!vxpiptest::MakePattern(picture, 32, 16 + t)) return;
      bool good = true;
      for (VXPIP::EFormat format : {VXPIP::eFormatPNG, VXPIP::eFormatTIFLZW, VXPIP::eFormatJPG}) {
        CString extension;
        VXPIP::GetExtensionForFormat(format, extension);
        const CString file = folder.Win(VXPIPSaveTestsName("t", t, extension)).c_str();
        VXPIP reloaded;
        // After the first failure the && chain skips the remaining saves and loads, and good stays
        // false.
        good = good && picture.Save(file, format, false, 95, 0.1, true) && reloaded.Load(file) &&
               reloaded.Height() == 16 + t;
      }
      ok[t] = good;
    });
  // Every thread must be joined before ok is read, and before the folder and the array they refer
  // to go out of scope. The assertions then run on the main thread.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << t;
}

}  // namespace
