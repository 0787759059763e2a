// DROPFILES blocks: the bytes a list of paths makes, DragQueryFileW over
// them, the ANSI form other programs may hand in, and a table of blocks
// that do not hold together, each refused whole (no files), never read past
// its end.
#include "ui/DropFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/TextConv.h"

namespace {

std::vector<BYTE> DropFilesBytesOf(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  const auto* data = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> bytes(data, data + size);
  GlobalUnlock(block);
  return bytes;
}

// A block with the header's offset and wide flag, then the bytes given.
std::vector<BYTE> DropFilesBlock(DWORD pFiles, BOOL wide, const std::vector<BYTE>& list) {
  std::vector<BYTE> bytes(20, 0);
  std::memcpy(bytes.data(), &pFiles, 4);
  std::memcpy(bytes.data() + 16, &wide, 4);
  bytes.insert(bytes.end(), list.begin(), list.end());
  return bytes;
}

}  // namespace

TEST(DropFiles, APathListMakesWindowsBlockAndReadsBack) {
  HGLOBAL block = plat::ui::MakeDropFiles({u"C:\\a.jpg", u"D:\\\u00e9"});
  ASSERT_NE(block, nullptr);
  const std::vector<BYTE> expected = {
      20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,                       // the header
      'C', 0, ':', 0, '\\', 0, 'a', 0, '.', 0, 'j', 0, 'p', 0, 'g', 0, 0, 0,              // C:\a.jpg
      'D', 0, ':', 0, '\\', 0, 0xE9, 0, 0, 0,                                              // D:\é
      0, 0};                                                                                // the list's end
  EXPECT_EQ(DropFilesBytesOf(block), expected);
  EXPECT_EQ(DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileW(block, 0, nullptr, 0), 8u);
  char16_t path[16] = {};
  EXPECT_EQ(DragQueryFileW(block, 1, path, 16), 4u);
  EXPECT_EQ(std::u16string(path), u"D:\\\u00e9");
  // Cut to the buffer, with its NUL.
  EXPECT_EQ(DragQueryFileW(block, 0, path, 3), 2u);
  EXPECT_EQ(std::u16string(path), u"C:");
  EXPECT_EQ(DragQueryFileW(block, 2, path, 16), 0u);
  GlobalFree(block);
  HGLOBAL none = plat::ui::MakeDropFiles({});
  EXPECT_EQ(DragQueryFileW(none, 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(none);
}

TEST(DropFiles, AnAnsiListReadsThroughTheCodePage) {
  const std::vector<BYTE> bytes = DropFilesBlock(20, FALSE, {'C', ':', '\\', 0xE9, 0, 'x', 0, 0});
  const auto paths = plat::ui::ReadDropFiles(bytes.data(), bytes.size());
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (std::vector<std::u16string>{u"C:\\\u00e9", u"x"}));
}

TEST(DropFiles, BlocksThatDoNotHoldTogetherGiveNoFiles) {
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"shorter than the header", std::vector<BYTE>(19, 0)},
      {"the list past the block", DropFilesBlock(40, TRUE, {'a', 0, 0, 0, 0, 0})},
      {"the list inside the header", DropFilesBlock(4, TRUE, {'a', 0, 0, 0, 0, 0})},
      {"the list far past the block", DropFilesBlock(0xFFFFFFF0u, TRUE, {0, 0})},
      {"a wide path without its NUL", DropFilesBlock(20, TRUE, {'a', 0, 'b', 0})},
      {"a wide list without its end", DropFilesBlock(20, TRUE, {'a', 0, 0, 0})},
      {"a wide list of an odd length", DropFilesBlock(20, TRUE, {'a', 0, 0, 0, 0})},
      {"an ANSI path without its NUL", DropFilesBlock(20, FALSE, {'a', 'b'})},
      {"an ANSI list without its end", DropFilesBlock(20, FALSE, {'a', 0})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(plat::ui::ReadDropFiles(c.bytes.data(), c.bytes.size())) << c.name;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), c.bytes.data(), c.bytes.size());
    GlobalUnlock(block);
    EXPECT_EQ(DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0), 0u) << c.name;
    GlobalFree(block);
  }
  EXPECT_FALSE(plat::ui::ReadDropFiles(nullptr, 40));
}
