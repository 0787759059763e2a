#include <gtest/gtest.h>

#include <sys/stat.h>

#include "MultiMediaTestFiles.h"
#include "audiotag/Mp3Pictures.h"
#include "gdi/ShellIcons.h"
#include "plugincore/VXPILoaderDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/IconTheme.h"
#include "testsupport/MpegFrames.h"
#include "testsupport/OwnProgram.h"
#include "win32/MessageDigest.h"
#include "win32/ScopeExit.h"
#include "win32/ShellImage.h"
#include "win32/SystemInfo.h"

using vxpimmtest::MultiMediaTest;
using vxpimmtest::PictureBytes;

namespace {

// Documents whose thumbnails come from a thumbnailer the tests built,
// installed for PDF files in the data folders of a test icon theme.
class Shell : public MultiMediaTest {
 protected:
  void SetUp() override {
    MultiMediaTest::SetUp();
    theme.emplace(folder.root);
    std::filesystem::create_directories(theme->ThemeFolder("hicolor") + "/../../thumbnailers");
    std::ofstream(theme->ThemeFolder("hicolor") + "/../../thumbnailers/orvida-test.thumbnailer")
        << "[Thumbnailer Entry]\nTryExec=" << testsupport::OwnProgramFolder()
        << "/mm_test_thumbnailer\nExec=" << testsupport::OwnProgramFolder()
        << "/mm_test_thumbnailer %s %i %o\nMimeType=application/pdf;\n";
    cache.emplace("XDG_CACHE_HOME", Posix("cache").c_str());
    plat::InstallThemedFileIcons();
  }
  void TearDown() override {
    cache.reset();
    theme.reset();
    MultiMediaTest::TearDown();
  }
  // A PDF-looking file whose text tells the thumbnailer what to do, with the
  // picture it gives.
  void WriteDocument(const std::string& name, const std::string& mode, int pictureWidth = 77) {
    std::ofstream(Posix(name)) << "%PDF-1.4\n% " << mode << "\n";
    const std::vector<BYTE> png = PictureBytes(folder.root, pictureWidth, 50);
    std::ofstream(Posix(name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The sizes the thumbnailer was run with.
  std::vector<int> Runs(const std::string& name) {
    std::vector<int> sizes;
    std::ifstream in(Posix(name + ".runs"));
    for (int size; in >> size;) sizes.push_back(size);
    return sizes;
  }
  void AddPdfIcon() {
    theme->AddIcon("hicolor", "32x32/mimetypes", "application-pdf.svg",
                   testsupport::ScopedIconTheme::Square(32, 0, 0, 32, "#00ff00"));
  }

  std::optional<testsupport::ScopedIconTheme> theme;
  std::optional<testsupport::ScopedEnv> cache;
};

// The CRC of a PNG chunk (type and data).
uint32_t ShellTestCrc(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The PNG with tEXt chunks put after its header chunk.
std::string ShellTestWithText(const std::vector<BYTE>& png, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::string out(png.begin(), png.begin() + 33);
  for (const auto& [key, value] : texts) {
    const std::string body = "tEXt" + key + std::string(1, '\0') + value;
    const uint32_t length = static_cast<uint32_t>(body.size() - 4), crc = ShellTestCrc(body);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(length >> shift);
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
  }
  out.append(png.begin() + 33, png.end());
  return out;
}

}  // namespace

TEST_F(Shell, RetriedAtTheLargerSizesBeforeTheFactory) {
  WriteDocument("small.pdf", "small-fails");
  VXPIP image;
  ASSERT_TRUE(Load("small.pdf", image, 256));
  EXPECT_EQ(image.Width(), 77);
  EXPECT_EQ(Runs("small.pdf"), (std::vector<int>{256, 1000}));
  EXPECT_EQ(LastError(), std::make_pair(LONG(0), std::string()));
}

TEST_F(Shell, AlwaysFailingGivesTheFactorysIconElseTheShellsError) {
  WriteDocument("fails.pdf", "fail");
  VXPIP none;
  EXPECT_FALSE(Load("fails.pdf", none, 200));
  EXPECT_FALSE(none.HasImage());
  EXPECT_EQ(LastError(), std::make_pair(LONG(8), std::string("Unspecified error")));
  // Every size from 1000 down to 100, then the factory's own try.
  EXPECT_EQ(Runs("fails.pdf"), (std::vector<int>{200, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 200}));

  AddPdfIcon();
  VXPIP icon;
  ASSERT_TRUE(Load("fails.pdf", icon, 200));
  EXPECT_EQ(icon.Width(), 200);
  EXPECT_EQ(icon.Height(), 200);
  EXPECT_EQ(LastError(), std::make_pair(LONG(8), std::string()));
}

TEST_F(Shell, AValidCacheEntryIsUsedWithoutRunningTheThumbnailer) {
  // Not used, an entry leaves the picture to the thumbnailer (77 wide).
  WriteDocument("cached.pdf", "small-fails");
  struct stat info {};
  ASSERT_EQ(::stat(Posix("cached.pdf").c_str(), &info), 0);
  // The test folder's path needs no escapes in a URI.
  const std::string uriText = "file://" + Posix("cached.pdf");
  plat::MessageDigest md5(plat::DigestKind::MD5);
  md5.Update(uriText.data(), uriText.size());
  BYTE digest[16];
  md5.Final(digest);
  std::string hex;
  for (BYTE b : digest) {
    static const char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  const std::string entry = Posix("cache") + "/thumbnails/large/" + hex + ".png";
  std::filesystem::create_directories(Posix("cache") + "/thumbnails/large");
  const std::string valid =
      ShellTestWithText(PictureBytes(folder.root, 91, 60), {{"Thumb::URI", uriText}, {"Thumb::MTime", std::to_string(info.st_mtime)}});
  // A chunk that claims nearly 4 GiB, right after the signature.
  const std::string hostile = valid.substr(0, 8) + std::string("\xFF\xFF\xFF\xF0tEXt", 8) + valid.substr(8, 40);
  struct Case {
    const char* name;
    std::string entry;
    bool used;
  } cases[] = {
      {"stale", ShellTestWithText(PictureBytes(folder.root, 91, 60), {{"Thumb::URI", uriText}, {"Thumb::MTime", std::to_string(info.st_mtime - 5)}}), false},
      {"another file's", ShellTestWithText(PictureBytes(folder.root, 91, 60), {{"Thumb::URI", uriText + "x"}, {"Thumb::MTime", std::to_string(info.st_mtime)}}), false},
      {"hostile", hostile, false},
      {"valid", valid, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(entry, std::ios::binary) << c.entry;
    std::filesystem::remove(Posix("cached.pdf.runs"));
    VXPIP image;
    EXPECT_TRUE(Load("cached.pdf", image, 200));
    EXPECT_EQ(image.Width(), c.used ? 91 : 77);
    EXPECT_EQ(Runs("cached.pdf").empty(), c.used);
  }
}

TEST_F(Shell, TheThumbnailerGetsAFileNameAsItIs) {
  // Blanks, quotes, shell characters and a field of the Exec line.
  const std::string name = "100% %s a;b $(false) 'x' `y`.pdf";
  WriteDocument(name, "small-fails", 66);
  VXPIP image;
  ASSERT_TRUE(Load(name, image, 1000));
  EXPECT_EQ(image.Width(), 66);
  EXPECT_EQ(Runs(name), std::vector<int>{1000});
}

// Names that read as options or hold a line break, blanks or quotes: the
// thumbnailer finds the input (it notes its runs beside it and reads the
// picture from there) only when the path reaches it whole.
TEST_F(Shell, TheThumbnailerGetsAnAwkwardNameAsOneArgument) {
  for (const std::string name : {"-n.pdf", "--help.pdf", "line\nbreak.pdf", "say \"cheese\" .pdf",
                                 "back\\slash\\\" x.pdf"}) {
    SCOPED_TRACE(name);
    WriteDocument(name, "small-fails", 66);
    VXPIFileFormat::SLoadInfo options;
    options.BoxWidth = options.BoxHeight = 1000;
    VXPIP image;
    const std::u16string path = plat::ToWindowsPath(Posix(name)).value_or(u"");
    ASSERT_TRUE(plugIn->LoadFile(CString(path.c_str()), &image, &options, false));
    EXPECT_EQ(image.Width(), 66);
    EXPECT_EQ(Runs(name), std::vector<int>{1000});
  }
}

TEST_F(Shell, AHangingThumbnailerIsEndedAndNotRunAgain) {
  plat::SetThumbnailerTimeLimitForTesting(1500);
  const auto restore = plat::MakeScopeExit([] { plat::SetThumbnailerTimeLimitForTesting(0); });
  WriteDocument("hangs.pdf", "hang");
  VXPIP image;
  EXPECT_FALSE(Load("hangs.pdf", image, 200));
  EXPECT_EQ(Runs("hangs.pdf"), std::vector<int>{200});
  EXPECT_EQ(LastError(),
            std::make_pair(LONG(8), std::string("This operation returned because the timeout period expired.")));
  // A new load tries it again.
  EXPECT_FALSE(Load("hangs.pdf", image, 200));
  EXPECT_EQ(Runs("hangs.pdf"), (std::vector<int>{200, 200}));
}

TEST_F(Shell, AnMP3WithoutCoverGoesToTheShell) {
  testsupport::WriteMpegFrames(Posix("bare.mp3"));
  VXPIP image;
  EXPECT_FALSE(Load("bare.mp3", image));
  // No thumbnailer for audio here: the shell has no extractor for it.
  EXPECT_EQ(LastError(), std::make_pair(LONG(8), std::string("No such interface supported")));
}

TEST_F(Shell, AnAffinityPhotoGoesToTheShell) {
  // The delivered configuration offers the format to this plug-in.
  UINT id = 0;
  CString tag, formatClass;
  ASSERT_TRUE(VXPlugInManager::Instance()->GetFormatTagFromExtension(u".AFPHOTO", id, tag, formatClass));
  EXPECT_EQ(tag, CString(u"AFPHOTO"));
  EXPECT_EQ(VXPlugInManager::Instance()->GetPlugInForExtension(u".AFPHOTO"), plugIn);
  EXPECT_EQ(VXPlugInManager::Instance()->GetPlugInForExtension(u".afphoto"), plugIn);

  // Its thumbnail is the desktop's: here the thumbnailer for what the file's
  // bytes say it is.
  WriteDocument("photo.afphoto", "small-fails", 83);
  VXPIP image;
  ASSERT_TRUE(Load("photo.afphoto", image, 256));
  EXPECT_EQ(image.Width(), 83);
  EXPECT_EQ(Runs("photo.afphoto"), (std::vector<int>{256, 1000}));

  // Without a thumbnailer for it, the shell has no extractor.
  std::ofstream(Posix("bare.afphoto"), std::ios::binary) << std::string("\x00\x01\xFF\xFEpersona", 11);
  VXPIP none;
  EXPECT_FALSE(Load("bare.afphoto", none));
  EXPECT_EQ(LastError(), std::make_pair(LONG(8), std::string("No such interface supported")));
}

// The manager keeps the formats of every start of the process: a
// configuration of the test's own needs a process of its own.
class WicFormats : public MultiMediaTest {
 protected:
  void SetUp() override {}
};

TEST_F(WicFormats, TheWICPathAndFormatsThatDecideNothing) {
  if (!testsupport::InFreshProcess()) return;
  folder.Copy("vxpimm5E.rkpi");
  folder.Configure(vxpimgrtest::Format("MP3", 302, "VXPIMM", ".MP3") +
                   vxpimgrtest::Format("TESTWIC", 300, "VXPIMM", ".PNG", 0, "<wic>ENABLED</wic>") +
                   vxpimgrtest::Format("NOWIC", 301, "VXPIMM", ".GIF", 0, "<wic>DISABLED</wic>"));
  StartManager();
  const std::vector<BYTE> png = PictureBytes(folder.root, 400, 100);
  std::ofstream(Posix("w.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  VXPIP image;
  ASSERT_TRUE(Load("w.png", image, 200));
  EXPECT_EQ(image.Width(), 200);
  EXPECT_EQ(image.Height(), 50);

  // Without WIC a format of class image decides nothing; neither does an
  // extension without format, which leaves no last error.
  VXPIP gif;
  EXPECT_TRUE(gif.Create(20, 20, 24, RGB(1, 2, 3)));
  ASSERT_TRUE(gif.Save(Win("w.gif"), VXPIP::eFormatGIF, false, 90, 0.1, true));
  for (const char* name : {"w.gif", "w.unknown"}) {
    SCOPED_TRACE(name);
    VXPIP nothing;
    EXPECT_FALSE(Load(name, nothing));
    EXPECT_EQ(LastError(), std::make_pair(LONG(0), std::string()));
  }
}

TEST_F(Shell, TheBackgroundLoaderShowsAnMP3Cover) {
  testsupport::WriteMpegFrames(Posix("song.mp3"));
  ASSERT_TRUE(plat::audiotag::AddId3PicturesForTesting(Win("song.mp3").view(),
                                                       {{3, "image/png", PictureBytes(folder.root, 64, 32)}}));
  VXPILoaderDelegate loader;
  ASSERT_NE(loader.BeginInvoke(), nullptr);
  loader.EnqueueFile(Win("song.mp3"), 0, 0);
  EXPECT_TRUE(testsupport::Eventually([&] { return !loader.IsProcessing() && loader.WaitForCompletion(0); }));
  VXPIP shown;
  EXPECT_TRUE(loader.HasFile());
  EXPECT_TRUE(loader.GetFile(&shown, true));
  EXPECT_EQ(shown.Width(), 64);
  loader.Cancel();
  EXPECT_TRUE(loader.KillAndWait(60000));
  loader.EndInvoke();
}
