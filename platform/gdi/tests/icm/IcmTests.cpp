// ICC profiles of display DCs and the system's colour folder; the colour
// management of DCs, checked against LittleCMS's own tool.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/Icm.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "ui/Monitors.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

namespace {

// GoogleTest builds a new fixture for each test, so each has its own folder and no files carry
// over.
class IcmTest : public ::testing::Test {
 protected:
  // The monitor table outlives a test, so it is withdrawn here, which also happens when a fatal
  // assertion ends the test early.
  void TearDown() override { plat::ui::SetMonitorsForTesting(nullptr); }
  testsupport::TestFolder folder;
};

// A failed query gives "(none)" and leaves the thread's last error in place, so a caller can read
// it right after.
std::u16string IcmTestProfileOf(HDC dc) {
  char16_t name[1024] = {};
  DWORD size = 1024;
  return GetICMProfileW(dc, &size, name) ? std::u16string(name) : std::u16string(u"(none)");
}

TEST_F(IcmTest, DisplayDCsGiveTheirMonitorsProfile) {
  folder.Write("one.icc", "profile one");
  folder.Write("two.icc", "profile two");
  // Each monitor is its size and position, then optionally "=" and a profile, with semicolons
  // between them. The third has no profile and the fourth names a file that was not written.
  const std::string table = "1920x1080+0+0=" + folder.Posix("one.icc") + ";1280x1024+1920+0=" + folder.Posix("two.icc") +
                            ";800x600+3200+0;800x600+4000+0=" + folder.Posix("gone.icc");
  plat::ui::SetMonitorsForTesting(table.c_str());
  HDC screen = GetDC(nullptr);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC second = CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY2", nullptr, nullptr);
  // The driver's name is accepted in lower case too; the missing profile belongs to the monitor,
  // not to the spelling.
  HDC third = CreateDCW(u"display", u"\\\\.\\DISPLAY3", nullptr, nullptr);
  HDC fourth = CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY4", nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(IcmTestProfileOf(screen), folder.Win(u"one.icc"));
  EXPECT_EQ(IcmTestProfileOf(display), folder.Win(u"one.icc"));
  EXPECT_EQ(IcmTestProfileOf(second), folder.Win(u"two.icc"));
  EXPECT_EQ(IcmTestProfileOf(third), u"(none)");
  // Has to follow the query directly, as a later call may replace the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(IcmTestProfileOf(fourth), u"(none)");  // the file is gone
  // A memory DC does not take over the profile of the screen DC it was made from.
  EXPECT_EQ(IcmTestProfileOf(memory), u"(none)");
  // A device of no monitor has no DC.
  EXPECT_EQ(CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY9", nullptr, nullptr), nullptr);

  // The buffer's size counts characters with the zero.
  const DWORD length = DWORD(folder.Win(u"two.icc").size() + 1);
  DWORD size = 0;
  // Without a buffer the call reports the length needed, and it does so again for a buffer one
  // character short.
  EXPECT_FALSE(GetICMProfileW(second, &size, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, length);
  // Filled with a letter, so that the zero found at the end must have been written by the call.
  std::u16string buffer(length, u'x');
  size = length - 1;
  EXPECT_FALSE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(size, length);
  size = length;
  EXPECT_TRUE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(buffer.back(), u'\0');

  for (HDC dc : {second, third, fourth, display, memory}) DeleteDC(dc);
  // This DC came from GetDC and is released; the others were created and are deleted.
  ReleaseDC(nullptr, screen);
  size = 10;
  // The second DC was deleted in the loop above, so its handle is no longer valid.
  EXPECT_FALSE(GetICMProfileW(second, &size, buffer.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(IcmTest, TheColourFolderIsTheFirstDataFolderThatHoldsOne) {
  std::filesystem::create_directories(folder.Posix() / "b/color/icc");
  // The search has to pass over a folder that does not exist and an entry that is not an absolute
  // path. The slash after the last entry must not show up doubled in the result.
  const std::string dirs = folder.Posix("a") + ":relative:" + folder.Posix("b") + "/";
  testsupport::ScopedEnv data("XDG_DATA_DIRS", dirs.c_str());
  char16_t buffer[260] = {};
  DWORD size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  const std::u16string expected = folder.Win(u"b\\color\\icc");
  EXPECT_EQ(std::u16string(buffer), expected);
  // Sizes count bytes.
  EXPECT_EQ(size, DWORD((expected.size() + 1) * 2));
  // Four bytes hold one character and the zero. The call replaces the size with the one needed, so
  // it has to be set again before a later call.
  size = 4;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, DWORD((expected.size() + 1) * 2));
  EXPECT_FALSE(GetColorDirectoryW(u"otherhost", buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

  testsupport::ScopedEnv none("XDG_DATA_DIRS", folder.Posix("a").c_str());
  size = sizeof buffer;
  // With no listed folder that holds profiles, the answer falls back to the one under /usr/share,
  // given as a Windows path.
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"C:\\usr\\share\\color\\icc");
}

}  // namespace

namespace {

// transicc's colours of sRGB in the profile, perceptual, rounded.
std::vector<uint32_t> IcmTestTransicc(const testsupport::TestFolder& folder, const std::string& profile,
                                      const std::vector<COLORREF>& colours) {
  // One line of red, green and blue for each colour. The tool answers in the same order, so result
  // i belongs to colour i.
  std::string input;
  for (COLORREF c : colours)
    input += std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " + std::to_string(GetBValue(c)) +
             "\n";
  folder.Write("colours.txt", input);
  std::istringstream lines(testsupport::ToolOutput({"transicc", "-n", "-s", "-t0", "-i*sRGB", "-o" + profile},
                                                   folder.Posix("colours.txt")));
  std::vector<uint32_t> out;
  double r = 0, g = 0, b = 0;
  // Reading stops at the first text that is not three numbers, so a tool that failed gives a
  // shorter result; the caller checks the size before it indexes.
  while (lines >> r >> g >> b)
    out.push_back(gditest::Px(0, uint32_t(std::lround(r)), uint32_t(std::lround(g)), uint32_t(std::lround(b))));
  return out;
}

// Compares the three low bytes and ignores the top one. Each may differ by 1, for rounding:
// 0x00C86432 and 0xFFC96431 are near, 0x00C86432 and 0x00CA6432 are not.
bool IcmTestNear(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
  return true;
}

}  // namespace

// With colour management on, fills, pens and markup colours come out as
// LittleCMS's own tool maps them into the output profile; off, as asked;
// a profile that does not read or is none leaves the DC's as it was.
TEST_F(IcmTest, ColoursDrawnWithColourManagementOnAreTheOutputProfiles) {
  const std::string clay = "/usr/share/color/argyll/ref/ClayRGB1998.icm";
  const std::u16string clayWin = *plat::ToWindowsPath(clay);
  const COLORREF fill = RGB(200, 100, 50), line = RGB(50, 150, 250);
  const auto expected = IcmTestTransicc(folder, clay, {fill, line});
  ASSERT_EQ(expected.size(), 2u);
  // If the profile left this colour alone, the checks below would pass without any colour
  // management.
  ASSERT_NE(expected[0], gditest::Px(0, 200, 100, 50)) << "the profile changes the colour";

  gditest::Canvas canvas(20, 4, gditest::Px(0, 255, 255, 255));
  HDC dc = canvas.dc();
  // A query returns the mode and does not change it; a new DC starts with it off.
  EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_OFF);
  EXPECT_EQ(IcmTestProfileOf(dc), u"(none)");  // a memory DC
  // A copy, because the parameter is a pointer to characters that are not const.
  std::u16string path = clayWin;
  ASSERT_TRUE(SetICMProfileW(dc, reinterpret_cast<LPWSTR>(path.data())));
  EXPECT_EQ(IcmTestProfileOf(dc), clayWin);
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, line);
  const HGDIOBJ oldPen = SelectObject(dc, pen);
  // The fill takes rows 0 and 1, the line row 3. At 0 the fill is 10 wide, at 10 it is 6 wide,
  // which leaves columns 16 to 19 for the markup box.
  auto draw = [&](int x) {
    const RECT r{x, 0, x + (x ? 6 : 10), 2};
    FillRect(dc, &r, brush);
    const POINT points[2] = {{x, 3}, {x + 9, 3}};
    Polyline(dc, points, 2);
  };
  draw(0);  // off: as asked
  // Returns the mode that was in force before.
  EXPECT_EQ(SetICMMode(dc, ICM_ON), ICM_OFF);
  EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_ON);
  draw(10);
  // Markup colours too: a box of the fill's colour beside the others.
  {
    // #C86432 is 200, 100, 50, the colour of the fill, so the same expected value serves for both.
    CXTPMarkupContext* markup = XTPMarkupCreateContext(nullptr, FALSE);
    CXTPMarkupUIElement* box = XTPMarkupParseText(
        markup, reinterpret_cast<LPCWSTR>(u"<Border Background='#C86432' Width='4' Height='4'/>"));
    ASSERT_NE(box, nullptr);
    const RECT at{16, 0, 20, 4};
    XTPMarkupRenderElement(box, dc, &at);
    XTPMarkupReleaseElement(box);
    XTPMarkupReleaseContext(markup);
  }
  // Pixel (x, y) is at y * 20 + x: 0 and 60 are the fill and line drawn with the mode off, 15 and
  // 75 those drawn with it on, and 38 lies in the markup box. The first pair shows that turning
  // the mode on leaves earlier pixels alone.
  auto pixels = canvas.Pixels();
  EXPECT_TRUE(IcmTestNear(pixels[18 + 20], expected[0])) << std::hex << pixels[38] << " " << expected[0];
  EXPECT_EQ(pixels[0] & 0xFFFFFF, gditest::Px(0, 200, 100, 50));
  EXPECT_EQ(pixels[60] & 0xFFFFFF, gditest::Px(0, 50, 150, 250));
  EXPECT_TRUE(IcmTestNear(pixels[15], expected[0])) << std::hex << pixels[15] << " " << expected[0];
  EXPECT_TRUE(IcmTestNear(pixels[75], expected[1])) << std::hex << pixels[75] << " " << expected[1];

  // Failures leave the profile as it was.
  folder.Write("nothing.icc", "no profile at all");
  struct Bad {
    std::u16string file;
    DWORD error;
  };
  for (Bad bad : {Bad{folder.Win(u"missing.icc"), DWORD(ERROR_FILE_NOT_FOUND)},
                  Bad{folder.Win(u"nothing.icc"), DWORD(ERROR_INVALID_DATA)}}) {
    // Cleared first, so the error read below comes from this call.
    SetLastError(0);
    EXPECT_FALSE(SetICMProfileW(dc, reinterpret_cast<LPWSTR>(bad.file.data())));
    EXPECT_EQ(GetLastError(), bad.error);
  }
  EXPECT_EQ(IcmTestProfileOf(dc), clayWin);
  SetLastError(0);
  // The valid modes are not zero, so 0 means failure. The mode stays on, as the next change shows
  // by returning ICM_ON.
  EXPECT_EQ(SetICMMode(dc, 7), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetICMMode(dc, ICM_OFF), ICM_ON);
  // The pen has to be out of the DC before it is deleted. The brush was passed to FillRect and not
  // selected, so it needs no such step.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(brush);
}
