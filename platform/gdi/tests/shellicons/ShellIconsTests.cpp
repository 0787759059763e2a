/*
 * Runs the themed file icon lookup against a throwaway icon theme and checks the icons it returns
 * pixel by pixel. The fixture fills two themes with plain squares whose colours differ by source,
 * so the colour read at an icon's centre tells which file was picked. One test calls the lookup
 * directly with a path and size flags; the other installs it as the shell's provider and reaches
 * it through SHGetFileInfoW. Icons come back as handles the tests destroy after reading them into
 * plain pixel arrays.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/CommCtrl.h"
#include "gdi/ShellIcons.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "testsupport/IconTheme.h"
#include "testsupport/TestFolder.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using gditest::Px;

namespace {

// An icon's straight colour pixels and mask (1 transparent), read back.
struct ShellIconsTestsParts {
  // Stays 0, with both arrays empty, when the icon could not be read, so check it before calling
  // At or Clear, which do no bounds check.
  int size = 0;
  std::vector<uint32_t> color;
  std::vector<uint32_t> mask;
  uint32_t At(int x, int y) const { return color[static_cast<size_t>(y) * size + x]; }
  bool Clear(int x, int y) const { return mask[static_cast<size_t>(y) * size + x] != 0; }
};

// GetIconInfo hands out bitmaps the caller owns, so both are deleted here; the icon itself stays
// with the caller.
ShellIconsTestsParts ShellIconsTestsRead(HICON icon) {
  ShellIconsTestsParts parts;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return parts;
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  parts.size = bm.bmWidth;
  HDC dc = CreateCompatibleDC(nullptr);
  parts.color = gditest::ReadPixels(dc, info.hbmColor, bm.bmWidth, bm.bmHeight);
  parts.mask = gditest::ReadPixels(dc, info.hbmMask, bm.bmWidth, bm.bmHeight);
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return parts;
}

// A size x size opaque PNG of one colour, written through the imaging SDK.
void ShellIconsTestsPng(const std::string& path, int size, BYTE r, BYTE g, BYTE b) {
  // Three bytes a pixel for the 24-bit load below: a 16 x 16 picture is 768 bytes.
  std::vector<BYTE> rgb;
  for (int k = 0; k < size * size; ++k) rgb.insert(rgb.end(), {r, g, b});
  const auto session = plat::img::NewSession();
  ASSERT_EQ(plat::img::LoadSamples(session, rgb.data(), rgb.size(), size, size, 24), 1);
  ASSERT_EQ(plat::img::SaveFile(session, CString(plat::FromUtf8(path).c_str()), plat::img::kFormatPNG, false), 1);
  plat::img::DestroySession(session);
}

class ShellIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    // Adwaita: a red SVG for JPEG files at 32, a green PNG for any image at 16;
    // hicolor: a blue one for text files and folders.
    theme.AddIcon("Adwaita", "32x32/mimetypes", "image-jpeg.svg",
                  testsupport::ScopedIconTheme::Square(32, 8, 8, 16, "#ff0000"));
    // The PNG is written straight to disk without AddIcon, so its folder has to be made first.
    std::filesystem::create_directories(theme.ThemeFolder("Adwaita") + "/16x16/mimetypes");
    ShellIconsTestsPng(theme.ThemeFolder("Adwaita") + "/16x16/mimetypes/image-x-generic.png", 16, 0, 255, 0);
    for (const char* dir : {"32x32/mimetypes/text-x-generic.svg", "32x32/places/folder.svg"}) {
      const std::string path(dir);
      // Splits at the last slash: "32x32/places/folder.svg" gives "32x32/places" and "folder.svg".
      theme.AddIcon("hicolor", path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1),
                    testsupport::ScopedIconTheme::Square(32, 0, 0, 32, "#0000ff"));
    }
  }
  testsupport::TestFolder folder;
  // Built from folder, so it must be declared after it; it is also destroyed first.
  testsupport::ScopedIconTheme theme{folder};
};

// The small JPG case pits a 32-pixel SVG under the specific name against an exact 16-pixel PNG
// under the generic one: the name wins over the size. Scaled to 16, the red square covers pixels 4
// to 11, so the centre (8, 8) is red and the corner clear.
TEST_F(ShellIcons, TypesFindTheirThemedIconsAtTheAskedSize) {
  const uint32_t red = Px(255, 255, 0, 0), green = Px(255, 0, 255, 0), blue = Px(255, 0, 0, 255);
  const struct {
    const char16_t* path;
    UINT flags;
    int size;
    uint32_t centre;
    bool cornerClear;
  } cases[] = {
      {u"C:\\photos\\a.jpg", 0, 32, red, true},               // SVG at its own size
      {u"C:\\photos\\a.JPG", SHGFI_SMALLICON, 16, red, true},  // nearest size of the first name
      {u"C:\\photos\\a.png", SHGFI_SMALLICON, 16, green, false},  // the generic name's PNG
      {u"C:\\photos\\a.png", 0, 32, green, false},                // scaled up
      {u"notes.txt", 0, 32, blue, false},                         // hicolor after Adwaita
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    HICON icon = plat::ThemedFileIcon(c.path, c.flags);
    ASSERT_NE(icon, nullptr);
    const auto parts = ShellIconsTestsRead(icon);
    ASSERT_EQ(parts.size, c.size);
    EXPECT_EQ(parts.At(c.size / 2, c.size / 2), c.centre);
    EXPECT_FALSE(parts.Clear(c.size / 2, c.size / 2));
    EXPECT_EQ(parts.Clear(0, 0), c.cornerClear);
    if (c.cornerClear) {
      // A clear pixel must have zero alpha too, so mask and colour bitmap agree.
      EXPECT_EQ(parts.At(0, 0) >> 24, 0u);
    }
    EXPECT_TRUE(DestroyIcon(icon));
  }
  // An existing folder gets the folder's icon.
  HICON icon = plat::ThemedFileIcon(folder.Win(), 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ShellIconsTestsRead(icon).At(3, 3), blue);
  DestroyIcon(icon);
  // A type no theme has an icon for.
  SetLastError(0);
  // The error was zeroed just before, so the code checked next comes from this call.
  EXPECT_EQ(plat::ThemedFileIcon(u"C:\\a.mp3", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellIcons, InstalledAsTheShellsProvider) {
  // Static so that the lambda can fill it without a capture; the callback only copies the current
  // providers, which are put back at the end.
  static plat::ShellUiProviders saved;
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& p) { saved = p; });
  plat::InstallThemedFileIcons();
  SHFILEINFOW info{};
  // SHGFI_USEFILEATTRIBUTES makes the shell go by the name alone, so the file need not exist;
  // without SHGFI_SMALLICON the large size, 32, is expected.
  EXPECT_NE(SHGetFileInfoW(u"C:\\x\\b.jpeg", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_ICON), 0u);
  ASSERT_NE(info.hIcon, nullptr);
  EXPECT_EQ(ShellIconsTestsRead(info.hIcon).size, 32);
  EXPECT_TRUE(DestroyIcon(info.hIcon));
  EXPECT_EQ(SHGetFileInfoW(u"C:\\x\\b.mp3", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_ICON), 0u);
  plat::SetShellUiProviders(saved);
}

}  // namespace
