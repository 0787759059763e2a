// The clipboard joined to the desktop's through Qt's clipboard, on the
// offscreen platform: what the program places and closes is offered as
// text, file URLs through the drive table (a path it cannot map left out),
// HTML and the program's own type of a registered format, and the program
// reads its own data back exactly; what another program places (plain mime
// data) becomes the clipboard's text, CF_HDROP of the local files only with
// Windows paths, and the registered format's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qt/DropFileList.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/Clipboard.h"
#include "ui/ClipboardHtml.h"
#include "ui/DropFiles.h"
#include "win32/Paths.h"

using plat::ui::DesktopClipboardForTesting;
using uiqttest::GuiProcess;

namespace {

HGLOBAL DesktopClipboardBlock(const void* data, size_t size) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(::GlobalLock(block), data, size);
  ::GlobalUnlock(block);
  return block;
}

std::string DesktopClipboardBytes(UINT format) {
  HANDLE block = GetClipboardData(format);
  if (!block) return "<none>";
  std::string bytes(::GlobalSize(block), '\0');
  std::memcpy(bytes.data(), ::GlobalLock(block), bytes.size());
  ::GlobalUnlock(block);
  return bytes;
}

std::string DesktopClipboardType(const DesktopClipboardForTesting& read, const std::string& type) {
  auto it = std::find_if(read.types.begin(), read.types.end(), [&](const auto& entry) { return entry.first == type; });
  return it == read.types.end() ? "<none>" : it->second;
}

const std::u16string kDesktopClipboardText = u"Gr\u00fc\u00dfe \U0001F600";
const std::string kDesktopClipboardUtf8 = "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80";
const std::string kDesktopClipboardPrivate("\x01\x00\xff\x42", 4);

}  // namespace

TEST_F(GuiProcess, WhatTheProgramPlacesIsOfferedToTheDesktopInItsTypes) {
  if (!StartGuiProcess()) return;
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data"));
  const UINT privateFormat = RegisterClipboardFormatW(u"Orvida Folder Items");
  const UINT htmlFormat = RegisterClipboardFormatW(u"HTML Format");
  const std::string html = plat::ui::MakeHtmlFormat("<b>bold</b>");
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_UNICODETEXT, DesktopClipboardBlock(kDesktopClipboardText.c_str(), (kDesktopClipboardText.size() + 1) * 2));
  SetClipboardData(CF_HDROP, plat::ui::MakeDropFiles({u"C:\\home\\ann\\a b.jpg", u"D:\\Video\\c.mov", u"Q:\\unmapped\\x.jpg"}));
  SetClipboardData(htmlFormat, DesktopClipboardBlock(html.data(), html.size()));
  SetClipboardData(privateFormat, DesktopClipboardBlock(kDesktopClipboardPrivate.data(), kDesktopClipboardPrivate.size()));
  ASSERT_TRUE(CloseClipboard());

  const DesktopClipboardForTesting read = plat::ui::ReadDesktopClipboardForTesting();
  EXPECT_EQ(read.text, kDesktopClipboardUtf8);
  EXPECT_EQ(read.urls, (std::vector<std::string>{"file:///home/ann/a b.jpg", "file:///mnt/data/Video/c.mov"}));
  EXPECT_NE(DesktopClipboardType(read, "text/html").find("<b>bold</b>"), std::string::npos);
  EXPECT_EQ(DesktopClipboardType(read, "application/x-orvida.Orvida Folder Items"), kDesktopClipboardPrivate);

  // The program's own offer does not come back mapped: it reads exactly what it placed.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(CountClipboardFormats(), 4);
  EXPECT_EQ(uiqttest::DropFileList(GetClipboardData(CF_HDROP)),
            (std::vector<std::u16string>{u"C:\\home\\ann\\a b.jpg", u"D:\\Video\\c.mov", u"Q:\\unmapped\\x.jpg"}));
  EXPECT_EQ(DesktopClipboardBytes(privateFormat), kDesktopClipboardPrivate);
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(GuiProcess, WhatAnotherProgramPlacesIsTheClipboardsWithWindowsPaths) {
  if (!StartGuiProcess()) return;
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"D:=/mnt/data"));
  const UINT privateFormat = RegisterClipboardFormatW(u"Orvida Folder Items");
  DesktopClipboardForTesting placed;
  placed.text = kDesktopClipboardUtf8;
  placed.urls = {"file:///mnt/data/Photos/b%20c.png", "file:///home/x.jpg", "http://127.0.0.1/a.jpg",
                 "file://otherhost/share/z.jpg"};
  placed.types = {{"application/x-orvida.Orvida Folder Items", kDesktopClipboardPrivate}};
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(DesktopClipboardBytes(CF_UNICODETEXT),
            std::string(reinterpret_cast<const char*>(kDesktopClipboardText.c_str()), (kDesktopClipboardText.size() + 1) * 2));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(uiqttest::DropFileList(GetClipboardData(CF_HDROP)), (std::vector<std::u16string>{u"D:\\Photos\\b c.png", u"C:\\home\\x.jpg"}));
  EXPECT_EQ(DesktopClipboardBytes(privateFormat), kDesktopClipboardPrivate);
  EXPECT_TRUE(CloseClipboard());

  // Only remote or foreign addresses: no file list at all.
  placed = {};
  placed.urls = {"http://127.0.0.1/a.jpg", "file://otherhost/share/z.jpg"};
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(GuiProcess, PrivateFormatsTravelAsTypesOfTheirNumberAndHtmlWithoutFragmentOffsetsAsHtml) {
  if (!StartGuiProcess()) return;
  const UINT htmlFormat = RegisterClipboardFormatW(u"HTML Format");
  // As the program writes it: StartHTML and EndHTML only.
  const std::string html = "Version:0.9\r\nStartHTML:00000051\r\nEndHTML:00000063\r\n<i>plain</i>";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(0x0201, DesktopClipboardBlock(kDesktopClipboardPrivate.data(), kDesktopClipboardPrivate.size()));
  SetClipboardData(0x02FF, DesktopClipboardBlock("z", 1));
  SetClipboardData(htmlFormat, DesktopClipboardBlock(html.data(), html.size()));
  ASSERT_TRUE(CloseClipboard());
  const DesktopClipboardForTesting read = plat::ui::ReadDesktopClipboardForTesting();
  EXPECT_EQ(DesktopClipboardType(read, "application/x-orvida-format.513"), kDesktopClipboardPrivate);
  EXPECT_EQ(DesktopClipboardType(read, "application/x-orvida-format.767"), "z");
  EXPECT_NE(DesktopClipboardType(read, "text/html").find("<i>plain</i>"), std::string::npos);

  // From another program: only decimal numbers of the private range are taken.
  DesktopClipboardForTesting placed;
  placed.types = {{"application/x-orvida-format.514", kDesktopClipboardPrivate},
                  {"application/x-orvida-format.768", "out of range"},
                  {"application/x-orvida-format.5x4", "no number"},
                  {"application/x-orvida-format.", "no number at all"}};
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(DesktopClipboardBytes(0x0202), kDesktopClipboardPrivate);
  EXPECT_EQ(CountClipboardFormats(), 1);
  EXPECT_TRUE(CloseClipboard());
}

// A picture goes to the desktop as PNG, and another program's PNG comes
// back as a 24-bit DIB of the same pixels.
TEST_F(GuiProcess, APictureTravelsToTheDesktopAsPngAndComesBackAsADib) {
  if (!StartGuiProcess()) return;
  // 3 x 2 pixels, bottom row first, each row padded to 12 bytes.
  std::string dib(40, '\0');
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = char(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 3);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 24;
  const std::string pixels("\x00\x00\xFF" "\x00\xFF\x00" "\xFF\x00\x00" "\x00\x00\x00"
                           "\x10\x20\x30" "\xFF\xFF\xFF" "\x80\x80\x80" "\x00\x00\x00", 24);
  dib += pixels;
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_DIB, DesktopClipboardBlock(dib.data(), dib.size()));
  ASSERT_TRUE(CloseClipboard());
  const std::string png = DesktopClipboardType(plat::ui::ReadDesktopClipboardForTesting(), "image/png");
  ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1A\n"), 0) << png.substr(0, 16);
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x03\0\0\0\x02", 8)) << "3 x 2";

  DesktopClipboardForTesting placed;
  placed.types = {{"image/png", png}};
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const std::string back = DesktopClipboardBytes(CF_DIB);
  EXPECT_TRUE(CloseClipboard());
  ASSERT_EQ(back.size(), dib.size());
  EXPECT_EQ(back.substr(4, 8), dib.substr(4, 8));
  EXPECT_EQ(back[14], 24);
  // The padding of each row may hold anything.
  for (size_t row = 0; row < 2; ++row) EXPECT_EQ(back.substr(40 + row * 12, 9), dib.substr(40 + row * 12, 9)) << row;

  // Text alone is no picture.
  placed = {};
  placed.text = "words";
  plat::ui::PlaceOnDesktopClipboardForTesting(placed);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
}
