// COleDataSource and COleDataObject over the clipboard, headless: what a
// source caches goes on the clipboard in its formats with its bytes (the
// source keeps its own), and a data object attached to the clipboard reads
// each format back as a block of its own, missing formats as none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/AfxOle.h"
#include "ui/Clipboard.h"
#include "ui/DropFiles.h"

namespace {

HGLOBAL OleDataBlock(const std::string& bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  return block;
}

std::string OleDataBytes(HGLOBAL block) {
  std::string bytes(::GlobalSize(block), '\0');
  std::memcpy(bytes.data(), ::GlobalLock(block), bytes.size());
  ::GlobalUnlock(block);
  return bytes;
}

}  // namespace

TEST(OleData, ASourceOnTheClipboardReadsBackThroughADataObject) {
  const UINT privateFormat = RegisterClipboardFormatW(u"Orvida Ole Items");
  const std::string privateBytes("\x00\x01\xfe", 3);
  COleDataSource source;
  source.CacheGlobalData(CF_HDROP, plat::ui::MakeDropFiles({u"C:\\a.jpg", u"D:\\b c.png"}));
  source.CacheGlobalData(static_cast<CLIPFORMAT>(privateFormat), OleDataBlock("replaced"));
  source.CacheGlobalData(static_cast<CLIPFORMAT>(privateFormat), OleDataBlock(privateBytes));
  ASSERT_EQ(source.CachedFormats().size(), 2u);
  ASSERT_TRUE(source.SetClipboard());
  EXPECT_EQ(source.CachedFormats().size(), 2u);

  COleDataObject data;
  EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
  ASSERT_TRUE(data.AttachClipboard());
  EXPECT_TRUE(data.IsDataAvailable(CF_HDROP));
  EXPECT_FALSE(data.IsDataAvailable(CF_UNICODETEXT));
  EXPECT_EQ(data.GetGlobalData(CF_UNICODETEXT), nullptr);
  HGLOBAL files = data.GetGlobalData(CF_HDROP);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0), 2u);
  ::GlobalFree(files);
  HGLOBAL bytes = data.GetGlobalData(static_cast<CLIPFORMAT>(privateFormat));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(OleDataBytes(bytes), privateBytes);
  ::GlobalFree(bytes);

  // The data object holds a copy: emptying the clipboard leaves it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_TRUE(data.IsDataAvailable(CF_HDROP));
}
