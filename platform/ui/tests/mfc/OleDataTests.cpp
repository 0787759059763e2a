// COleDataSource and COleDataObject over the clipboard, headless: what a
// source caches goes on the clipboard in its formats with its bytes (the
// source keeps its own), and a data object attached to the clipboard reads
// each format back as a block of its own, missing formats as none; the
// source's IDataObject hands out copies of its cache while the source lives.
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

// The source's IDataObject, as a shell drop target reads it: a copy of each
// cached format in a block of the receiver's, only as global memory, and
// nothing once the source is gone.
TEST(OleData, ASourcesDataObjectHandsOutCopiesOfItsCacheWhileTheSourceLives) {
  auto* source = new COleDataSource;
  source->CacheGlobalData(CF_HDROP, OleDataBlock("list bytes"));
  EXPECT_EQ(source->GetInterface(&IID_IDropTarget), nullptr);
  auto* data = static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(source->GetInterface(&IID_IDataObject), data) << "one data object per source";
  data->AddRef();

  struct Case {
    const char* what;
    CLIPFORMAT format;
    DWORD tymed;
    HRESULT expected;
  };
  const Case cases[] = {
      {"the cached format", CF_HDROP, TYMED_HGLOBAL, S_OK},
      {"a format not cached", 1, TYMED_HGLOBAL, DV_E_FORMATETC},
      {"another medium", CF_HDROP, TYMED_NULL, DV_E_TYMED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FORMATETC format{c.format, nullptr, DVASPECT_CONTENT, -1, c.tymed};
    EXPECT_EQ(data->QueryGetData(&format), c.expected);
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&format, &medium), c.expected);
    if (c.expected != S_OK) {
      EXPECT_EQ(medium.hGlobal, nullptr);
      continue;
    }
    ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(OleDataBytes(medium.hGlobal), "list bytes");
    // The receiver's own block: changing it leaves the cache as it was.
    std::memset(::GlobalLock(medium.hGlobal), 'x', 4);
    ::GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);
    STGMEDIUM again{};
    ASSERT_EQ(data->GetData(&format, &again), S_OK);
    EXPECT_EQ(OleDataBytes(again.hGlobal), "list bytes");
    ReleaseStgMedium(&again);
  }

  delete source;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  EXPECT_EQ(data->GetData(&format, &medium), E_UNEXPECTED) << "the source is gone";
  data->Release();
}
