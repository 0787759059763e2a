// The Direct2D image cache and its loader over files the test writes: the
// lookup codes through each file's load (loaded, failed by extension,
// missing), the bitmap against an independent decode, the orientation
// table (stored rotation over EXIF orientation; cache images unturned), the
// stored crop, the histogram counted from the bitmap as it is shown, the
// purge through the memory counters' hook and the master,
// the item locks, the settings that empty the cache, a device lost at the
// next bitmap and made again on the UI thread, and the limit on decodes that
// run out of memory, and a file the catalogue's update found unreadable
// left alone until it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "DXCacheTestSupport.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "imaging/VXPIP.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Memory.h"
#include "win32/ShellLink.h"
#include "win32/Sync.h"

namespace {

using dxcachetest::DXCacheFiles;
using dxcachetest::Notices;
using Cache = CRKDXCacheManager;

std::vector<BYTE> DXCacheTestAt(const std::vector<BYTE>& pixels, UINT width, UINT x, UINT y) {
  const BYTE* p = &pixels[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(DXCacheFiles, EachFileThroughItsLoad) {
  struct Case {
    const char16_t* name;
    int answer;
    UINT bitmapWidth, bitmapHeight;  // for answer 2
    UINT sourceWidth, sourceHeight;
    bool fromCacheImage;
    WICColorContextType context;  // without a profile the EXIF colour space (sRGB here) stands in
  };
  // The PNG has a cache image: the engine's, imported as it would have made it.
  ASSERT_TRUE(engine->CacheManager()->ImportCacheImage(CString(dir.Win(u"pics\\alpha.png").c_str()), Id(u"alpha.png"), 0));
  const Case cases[] = {
      {u"turned.jpg", Cache::eLookupLoaded, 40, 60, 60, 40, false, WICColorContextExifColorSpace},
      {u"alpha.png", Cache::eLookupLoaded, 30, 20, 30, 20, true, WICColorContextExifColorSpace},
      {u"adobe.jpg", Cache::eLookupLoaded, 32, 16, 32, 16, false, WICColorContextProfile},
      {u"notes.xyz", Cache::eLookupError, 0, 0, 0, 0, false, WICColorContextUninitialized},
      {u"gone.jpg", Cache::eLookupMissing, 0, 0, 0, 0, false, WICColorContextUninitialized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    const UINT id = Id(c.name);
    Cache::ItemPtr item;
    EXPECT_EQ(cache->Lookup(id, nullptr, item, false), Cache::eLookupNoItem);
    ASSERT_EQ(Load(id, item), c.answer);
    EXPECT_TRUE(Noticed(Cache::eNotifyLoaded, LPARAM(id)));
    if (c.answer != Cache::eLookupLoaded) continue;
    ASSERT_TRUE(item->bitmap);
    EXPECT_EQ(item->bitmap->GetPixelSize().width, c.bitmapWidth);
    EXPECT_EQ(item->bitmap->GetPixelSize().height, c.bitmapHeight);
    EXPECT_EQ(item->width, c.sourceWidth);
    EXPECT_EQ(item->height, c.sourceHeight);
    EXPECT_EQ(item->fromCacheImage, c.fromCacheImage);
    EXPECT_EQ(item->colorContextType, c.context);
    EXPECT_FALSE(item->codecName.IsEmpty());
    item->Unlock();
  }
  // The failed file is remembered: listed it answers 7, removed 3, and
  // after ClearCache nothing is known of it.
  const UINT failed = Id(u"notes.xyz");
  Cache::ItemPtr item;
  EXPECT_TRUE(cache->Remove(failed));
  EXPECT_EQ(cache->Lookup(failed, nullptr, item, false), Cache::eLookupFailed);
  EXPECT_FALSE(item);
  cache->ClearCache();
  EXPECT_EQ(cache->Lookup(failed, nullptr, item, false), Cache::eLookupNoItem);
  EXPECT_TRUE(cache->Remove(failed));  // an empty cache
  ASSERT_EQ(Load(Id(u"adobe.jpg"), item), Cache::eLookupLoaded);
  item->Unlock();
  EXPECT_FALSE(cache->Remove(failed));  // an id the cache does not hold
}

// A file the catalogue's update could not read is not decoded again (and
// its failure not said again) while it stays as it was; once it changed,
// it is.
TEST_F(DXCacheFiles, AFileTheUpdateFoundUnreadableIsDecodedAgainOnlyOnceItChanged) {
  const std::string whole = testsupport::FileBytes(dir.Posix("pics/turned.jpg"));
  const struct {
    const char16_t* name;
    std::string bytes;
  } files[] = {{u"truncated.jpg", whole.substr(0, whole.size() / 2)}, {u"empty.jpg", ""}};
  for (const auto& file : files) {
    SCOPED_TRACE(plat::ToUtf8(file.name));
    dir.Write("pics/" + plat::ToUtf8(file.name), file.bytes);
    CRKCatFile5 record(CString(file.name), 0, folder);
    ASSERT_EQ(engine->AddFile(&record), 10001u);
    // As the update leaves it: marked, with the size and time it read.
    VXFSFile disk;
    const CString path(dir.Win(u"pics\\" + std::u16string(file.name)).c_str());
    ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(path, disk));
    record.Properties().Size = disk.Size();
    record.Properties().LastUpdated = static_cast<DATE>(disk.UTCLastModified());
    record.SetFailed(true);
    ASSERT_EQ(engine->SetFile(&record, true, 0), 10001u);
    ASSERT_TRUE(engine->IsFileKnownUnreadable(record.Oid()));

    Cache::ItemPtr item;
    ASSERT_EQ(Load(record.Oid(), item), Cache::eLookupError);
    EXPECT_EQ(cache->GetLoader()->GetLastErrorCode(), S_OK) << "decoded";
    EXPECT_EQ(item->state, Cache::eStateFailed);

    // Written again: decoded again, and its failure is the decoder's.
    dir.Write("pics/" + plat::ToUtf8(file.name), file.bytes + "more");
    cache->ClearCache();
    ASSERT_EQ(Load(record.Oid(), item), Cache::eLookupError);
    EXPECT_NE(cache->GetLoader()->GetLastErrorCode(), S_OK) << "not decoded";
  }
}

TEST_F(DXCacheFiles, TheBitmapIsTheDecodedSourceTurnedUpright) {
  Cache::ItemPtr item;
  ASSERT_EQ(Load(Id(u"turned.jpg"), item), Cache::eLookupLoaded);
  const std::vector<BYTE> drawn = Drawn(item->bitmap);
  item->Unlock();
  // The same file through the imaging component alone.
  IWICImagingFactoryPtr factory;
  ASSERT_EQ(plat::img::CreateWicImagingFactory(&factory), S_OK);
  IWICBitmapDecoderPtr decoder;
  ASSERT_EQ(factory->CreateDecoderFromFilename(CString(dir.Win(u"pics\\turned.jpg").c_str()), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnLoad, &decoder),
            S_OK);
  IWICBitmapFrameDecodePtr frame;
  ASSERT_EQ(decoder->GetFrame(0, &frame), S_OK);
  IWICFormatConverterPtr converter;
  ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
  ASSERT_EQ(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeCustom),
            S_OK);
  IWICBitmapFlipRotatorPtr turned;
  ASSERT_EQ(factory->CreateBitmapFlipRotator(&turned), S_OK);
  ASSERT_EQ(turned->Initialize(converter, WICBitmapTransformRotate90), S_OK);
  std::vector<BYTE> expected(size_t(40) * 60 * 4);
  ASSERT_EQ(turned->CopyPixels(nullptr, 40 * 4, UINT(expected.size()), expected.data()), S_OK);
  for (const auto& [x, y] : {std::pair{1u, 1u}, std::pair{38u, 2u}, std::pair{3u, 57u}, std::pair{36u, 50u}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(DXCacheTestAt(drawn, 40, x, y), DXCacheTestAt(expected, 40, x, y));
  }
  // Green (the file's top-left quarter) is now top-right, as orientation 6 says.
  const std::vector<BYTE> corner = DXCacheTestAt(drawn, 40, 38, 2);
  EXPECT_GT(corner[1], 150);
  EXPECT_LT(corner[2], 60);
}

TEST_F(DXCacheFiles, StoredTransformsWinOverTheExifOrientation) {
  CRKFileTransform5 stored;
  stored.Rotate(270.0f, false);
  ASSERT_EQ(engine->SetFileTransforms(Id(u"stored.jpg"), &stored, false), 10001u);
  CRKFileTransform5 crop;
  CRKFileTransform5::STransform frame;
  frame.m_eType = CRKFileTransform5::STransform::eCrop;
  frame.m_fX1 = 0.1f, frame.m_fY1 = 0.1f, frame.m_fX2 = 0.9f, frame.m_fY2 = 0.9f;
  crop.Crop(frame);
  ASSERT_EQ(engine->SetFileTransforms(Id(u"wide.jpg"), &crop, false), 10001u);
  // The cache image of a turned file is upright already.
  ASSERT_TRUE(engine->CacheManager()->ImportCacheImage(CString(dir.Win(u"pics\\turned.jpg").c_str()),
                                                       Id(u"cached.png"), 0));
  struct Case {
    const char16_t* name;
    UINT width, height;
    UINT greenX, greenY;  // a pixel of the file's top-left quarter after the turn
  };
  const Case cases[] = {
      {u"turned.jpg", 40, 60, 38, 2},   // EXIF 6 alone: a quarter turn clockwise
      {u"stored.jpg", 40, 60, 2, 57},   // a stored 270 in place of EXIF 6, not both
      {u"cached.png", 60, 40, 2, 2},    // a cache image: no orientation
      {u"wide.jpg", 800, 400, 2, 2},    // the crop (0.1, 0.1, 0.9, 0.9)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    Cache::ItemPtr item;
    ASSERT_EQ(Load(Id(c.name), item), Cache::eLookupLoaded);
    EXPECT_EQ(item->bitmap->GetPixelSize().width, c.width);
    EXPECT_EQ(item->bitmap->GetPixelSize().height, c.height);
    const std::vector<BYTE> drawn = Drawn(item->bitmap);
    item->Unlock();
    const std::vector<BYTE> green = DXCacheTestAt(drawn, c.width, c.greenX, c.greenY);
    EXPECT_GT(green[1], 150);
    EXPECT_LT(green[2], 60);
  }
}

// Forty loaded items aged 7 seconds: at a memory load of 92 % a purge of
// level 4 runs passes 0 to 3 only, which release nothing of that age, and
// the working set above 2.5 GiB lets the second phase release half the
// loaded items; at a normal load level 4 reaches pass 4 (5 s) and releases
// the rest. A purge that releases nothing posts nothing and keeps the last
// ids; one loader's bitmap purges every cache of the master.
TEST_F(DXCacheFiles, PurgesUnderMemoryPressureThroughTheMaster) {
  std::vector<UINT> ids;
  for (int i = 1; i <= 40; ++i) {
    const std::u16string name = u"p" + plat::FromUtf8(std::to_string(i)) + u".jpg";
    ASSERT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + name), 8, 8, dxcachetest::Quarters(8, 8),
                                         plat::img::kFormatJPEG));
    CRKCatFile5 file(CString(name.c_str()), 0, folder);
    ASSERT_EQ(engine->AddFile(&file), 10001u);
    ids.push_back(Id(name.c_str()));
  }
  for (UINT id : ids) {
    Cache::ItemPtr item;
    ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
    item->Unlock();
  }
  Cache::SCacheStats stats;
  cache->GetStats(stats);
  ASSERT_EQ(stats.loadedIds, ids);
  EXPECT_EQ(stats.byteEstimate, 40u * (8 * 8 * 4 + 1024));
  Notices::Seen().clear();
  // All of one age: each was used just now.
  for (UINT id : ids) {
    Cache::ItemPtr item;
    ASSERT_EQ(cache->Lookup(id, nullptr, item, false), Cache::eLookupLoaded);
    item->Unlock();
  }
  CRKDXCacheManager::SetClockOffsetForTesting(7000);
  {
    MemoryStatusScopeForTesting pressure(92, SIZE_T(0xA0000001));
    cache->Purge(4);
  }
  cache->GetStats(stats);
  const std::vector<UINT> firstHalf(ids.begin(), ids.begin() + 20), secondHalf(ids.begin() + 20, ids.end());
  EXPECT_EQ(stats.lastPurgedIds, firstHalf);
  EXPECT_EQ(stats.loadedIds, secondHalf);
  EXPECT_EQ(stats.byteEstimate, 20u * (8 * 8 * 4 + 1024));
  EXPECT_TRUE(Noticed(Cache::eNotifyPurged, 20));

  {
    MemoryStatusScopeForTesting calm(50, kMachineWorkingSet);
    cache->Purge(0);  // 7 s is young for pass 0
  }
  cache->GetStats(stats);
  EXPECT_EQ(stats.lastPurgedIds, firstHalf);
  EXPECT_EQ(stats.loadedIds, secondHalf);

  // A second cache's load purges the first through the master.
  MemoryStatusScopeForTesting calm(50, kMachineWorkingSet);
  CRKDXCacheManager::SetClockOffsetForTesting(70000);
  CRKDXCacheManager other(nullptr, false, 0);
  other.SetEngine(engine.get());
  Cache::ItemPtr item;
  other.Add(false, std::make_shared<Cache::SCacheItem>(Id(u"turned.jpg"), nullptr, nullptr));
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    const int answer = other.Lookup(Id(u"turned.jpg"), nullptr, item, false);
    if (answer == Cache::eLookupLoaded) item->Unlock();
    return answer == Cache::eLookupLoaded;
  }));
  cache->GetStats(stats);
  EXPECT_TRUE(stats.loadedIds.empty());
  EXPECT_EQ(stats.lastPurgedIds, secondHalf);
  EXPECT_TRUE(Noticed(Cache::eNotifyPurged, 20));
}

TEST_F(DXCacheFiles, ItemLocksKeepPaintingAndPurgingApart) {
  const UINT id = Id(u"turned.jpg");
  Cache::ItemPtr item;
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
  // The UI thread holds the item and may look it up again at once.
  Cache::ItemPtr again;
  EXPECT_EQ(cache->Lookup(id, nullptr, again, false), Cache::eLookupLoaded);
  EXPECT_EQ(again, item);
  // Purge skips the held item, however old.
  CRKDXCacheManager::SetClockOffsetForTesting(120000);
  cache->Purge(4);
  EXPECT_TRUE(item->bitmap);
  Cache::SCacheStats stats;
  cache->GetStats(stats);
  EXPECT_EQ(stats.loadedIds, std::vector<UINT>{id});
  again->Unlock();
  item->Unlock();

  // Held by another thread (as the loader holds an item it decodes): busy at once.
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    item->Lock(INFINITE);
    held = true;
    while (!release) std::this_thread::yield();
    item->Unlock();
  });
  while (!held) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cache->Lookup(id, nullptr, again, false), Cache::eLookupBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  cache->Purge(4);
  cache->GetStats(stats);
  EXPECT_EQ(stats.loadedIds, std::vector<UINT>{id});
  release = true;
  holder.join();
}

// The histogram counts the bitmap as it is shown: turned upright, cropped by
// the stored crop, a large one through its grid of at most 512 pixels along
// the longer side, each grid pixel once.
TEST_F(DXCacheFiles, TheHistogramCountsTheBitmapAsShown) {
  CRKFileTransform5 crop;
  CRKFileTransform5::STransform frame;
  frame.m_eType = CRKFileTransform5::STransform::eCrop;
  frame.m_fX1 = 0.0f, frame.m_fY1 = 0.0f, frame.m_fX2 = 0.5f, frame.m_fY2 = 0.5f;
  crop.Crop(frame);
  ASSERT_EQ(engine->SetFileTransforms(Id(u"stored.jpg"), &crop, false), 10001u);
  cache->SetCalculateHistogram(true);
  struct Case {
    const char16_t* name;
    UINT grid;  // the pixels counted
  };
  const Case cases[] = {
      {u"turned.jpg", 40 * 60},   // EXIF 6: all of it, turned
      {u"stored.jpg", 30 * 20},   // the crop keeps the green quarter alone
      {u"wide.jpg", 512 * 256},   // 1000 x 500 through the grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    Cache::ItemPtr item;
    ASSERT_EQ(Load(Id(c.name), item), Cache::eLookupLoaded);
    ASSERT_TRUE(item->histogram);
    const std::vector<BYTE> drawn = Drawn(item->bitmap);
    const VXBlob* blobs[4] = {&item->histogram->red, &item->histogram->green, &item->histogram->blue,
                              &item->histogram->luminance};
    std::array<std::array<UINT, 256>, 4> kept{};
    std::array<const UINT*, 4> counts{};
    for (size_t ch = 0; ch < 4; ++ch) {
      const UINT* from = reinterpret_cast<const UINT*>(blobs[ch]->Buffer());
      std::copy(from, from + 256, kept[ch].begin());
      counts[ch] = kept[ch].data();
    }
    item->Unlock();
    ASSERT_FALSE(drawn.empty());
    // Shares of each bin against the drawn pixels' own (red, green, blue = bytes 2, 1, 0).
    const double pixels = double(drawn.size() / 4);
    for (size_t ch = 0; ch < 3; ++ch) {
      std::array<UINT, 256> expected{};
      for (size_t i = 0; i < drawn.size(); i += 4) ++expected[drawn[i + 2 - ch]];
      const double total = std::accumulate(counts[ch], counts[ch] + 256, 0.0);
      ASSERT_GT(total, 0.0);
      for (int bin = 0; bin < 256; ++bin)
        EXPECT_NEAR(counts[ch][bin] / total, expected[size_t(bin)] / pixels, 0.02) << "channel " << ch << " bin " << bin;
    }
    // The channel with the highest peak keeps its counts as they were: the grid, once.
    const auto peak = [&](size_t ch) { return *std::max_element(counts[ch], counts[ch] + 256); };
    size_t fullest = 0;
    for (size_t ch = 1; ch < 4; ++ch)
      if (peak(ch) > peak(fullest)) fullest = ch;
    EXPECT_EQ(std::accumulate(counts[fullest], counts[fullest] + 256, 0u), c.grid);
  }
}

TEST_F(DXCacheFiles, SettingsThatEmptyTheCacheAndOneThatKeepsIt) {
  const UINT id = Id(u"turned.jpg");
  const auto listed = [&] {
    Cache::SCacheStats stats;
    cache->GetStats(stats);
    return stats.ids;
  };
  Cache::ItemPtr item;
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
  EXPECT_FALSE(item->histogram);
  item->Unlock();
  cache->SetCalculateHistogram(true);
  EXPECT_TRUE(listed().empty());
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
  ASSERT_TRUE(item->histogram);
  const UINT* green = reinterpret_cast<const UINT*>(item->histogram->green.Buffer());
  EXPECT_GT(*std::max_element(green, green + 256), 0u);
  item->Unlock();
  cache->SetCalculateHistogram(false);
  EXPECT_EQ(listed(), std::vector<UINT>{id});
  cache->SetUseVisualProxy(true);
  EXPECT_TRUE(listed().empty());
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
  item->Unlock();
  cache->SetUseVisualProxy(false);
  EXPECT_TRUE(listed().empty());
}

// A device lost before the next bitmap: the loader asks the UI thread, which
// makes the device again (emptying the cache) while the window goes on
// drawing; the bitmap is then made on the new device.
TEST_F(DXCacheFiles, ALostDeviceIsMadeAgainOnTheUIThread) {
  ID3D11DevicePtr lost = cache->GetD3DDevice();
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(lost));
  const UINT id = Id(u"turned.jpg");
  cache->Add(false, std::make_shared<Cache::SCacheItem>(id, nullptr, nullptr));
  Cache::ItemPtr item;
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    // The window's frame on whatever drawing context the cache has now.
    ID2D1DeviceContextPtr context = cache->GetDrawingContext();
    context->BeginDraw();
    context->EndDraw();
    return cache->GetD3DDevice() != lost.GetInterfacePtr();
  }));
  EXPECT_EQ(cache->LastRecreationThreadForTesting(), GetCurrentThreadId());
  EXPECT_EQ(cache->GetD3DDevice()->GetDeviceRemovedReason(), S_OK);
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);
  EXPECT_EQ(Drawn(item->bitmap).size(), size_t(40) * 60 * 4);
  item->Unlock();
  // Start makes the device anew too.
  ID3D11DevicePtr before = cache->GetD3DDevice();
  ASSERT_TRUE(cache->Start());
  EXPECT_NE(cache->GetD3DDevice(), before.GetInterfacePtr());
}

// ---- a decoder that always runs out of memory

class DXCacheTestStarvedFactory final : public IWICImagingFactory {
 public:
  DXCacheTestStarvedFactory() { plat::img::CreateWicImagingFactory(&m_real); }
  HRESULT CreateDecoderFromFilename(LPCWSTR, const GUID*, DWORD, WICDecodeOptions, IWICBitmapDecoder** out) override {
    ++Calls();
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  HRESULT CreateComponentEnumerator(DWORD t, DWORD o, IEnumUnknown** out) override {
    return m_real->CreateComponentEnumerator(t, o, out);
  }
  HRESULT CreateFormatConverter(IWICFormatConverter** out) override { return m_real->CreateFormatConverter(out); }
  HRESULT CreateBitmapScaler(IWICBitmapScaler** out) override { return m_real->CreateBitmapScaler(out); }
  HRESULT CreateBitmapFlipRotator(IWICBitmapFlipRotator** out) override { return m_real->CreateBitmapFlipRotator(out); }
  HRESULT CreateBitmapClipper(IWICBitmapClipper** out) override { return m_real->CreateBitmapClipper(out); }
  HRESULT CreateColorContext(IWICColorContext** out) override { return m_real->CreateColorContext(out); }
  HRESULT CreateColorTransformer(IWICColorTransform** out) override { return m_real->CreateColorTransformer(out); }
  HRESULT CreateBitmapFromMemory(UINT w, UINT h, REFWICPixelFormatGUID f, UINT s, UINT n, const BYTE* p,
                                 IWICBitmap** out) override {
    return m_real->CreateBitmapFromMemory(w, h, f, s, n, p, out);
  }
  HRESULT CreateBitmapFromHBITMAP(HBITMAP b, HPALETTE p, WICBitmapAlphaChannelOption o, IWICBitmap** out) override {
    return m_real->CreateBitmapFromHBITMAP(b, p, o, out);
  }
  static std::atomic<int>& Calls() {
    static std::atomic<int> calls{0};
    return calls;
  }
  static HRESULT Make(REFIID, LPVOID* ppv) {
    auto* factory = new DXCacheTestStarvedFactory;
    factory->AddRef();
    *ppv = static_cast<IWICImagingFactory*>(factory);
    return S_OK;
  }
  static HRESULT MakeReal(REFIID, LPVOID* ppv) {
    IWICImagingFactory* factory = nullptr;
    const HRESULT hr = plat::img::CreateWicImagingFactory(&factory);
    *ppv = factory;
    return hr;
  }

 private:
  IWICImagingFactoryPtr m_real;
};

TEST_F(DXCacheFiles, ADecodeThatRunsOutOfMemoryFailsAfterThreeAttempts) {
  plat::RegisterComClass(CLSID_WICImagingFactory, &DXCacheTestStarvedFactory::Make);
  DXCacheTestStarvedFactory::Calls() = 0;
  CRKDXCacheManager starved(nullptr, false, 0);
  starved.SetEngine(engine.get());
  const bool started = starved.Start();
  plat::RegisterComClass(CLSID_WICImagingFactory, &DXCacheTestStarvedFactory::MakeReal);
  ASSERT_TRUE(started);
  const UINT id = Id(u"turned.jpg");
  starved.Add(false, std::make_shared<Cache::SCacheItem>(id, nullptr, nullptr));
  Cache::ItemPtr item;
  int answer = 0;
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    answer = starved.Lookup(id, nullptr, item, false);
    return answer != Cache::eLookupQueued && answer != Cache::eLookupBusy;
  }));
  EXPECT_EQ(answer, Cache::eLookupError);
  EXPECT_EQ(item->state, Cache::eStateFailed);
  EXPECT_EQ(DXCacheTestStarvedFactory::Calls().load(), CRKDXCacheManagerLoaderDelegate::kOutOfMemoryAttempts);
  EXPECT_EQ(starved.GetLoader()->GetLastErrorCode(), E_OUTOFMEMORY);
  EXPECT_TRUE(starved.Remove(id));
  EXPECT_EQ(starved.Lookup(id, nullptr, item, false), Cache::eLookupFailed);
}

}  // namespace

namespace {

// ---- colour: the display profile of the monitor that shows the window

// The Adobe RGB file, (64, 160, 64) in its own space, made for a display
// in sRGB and for one in Adobe RGB itself: in sRGB the red falls out of
// the gamut (Adobe RGB's green is greener) while green stays; on the wide
// display the values stay what the file holds.
TEST_F(DXCacheFiles, ColoursAreMadeForTheDisplaysProfile) {
  IWICImagingFactoryPtr factory;
  ASSERT_EQ(plat::img::CreateWicImagingFactory(&factory), S_OK);
  const auto profileFile = [&](UINT space, const std::string& name) {
    IWICColorContextPtr context;
    factory->CreateColorContext(&context);
    context->InitializeFromExifColorSpace(space);
    UINT size = 0;
    context->GetProfileBytes(0, nullptr, &size);
    std::vector<BYTE> bytes(size);
    context->GetProfileBytes(size, bytes.data(), &size);
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.Posix(name);
  };
  struct Case {
    const char* display;
    UINT space;
    int red, green, blue;  // expected, each within the tolerance
    int redTolerance;
  };
  const Case cases[] = {{"srgb.icc", 1, 0, 162, 52, 20}, {"adobe.icc", 2, 64, 160, 64, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const std::string monitors = "1920x1080+0+0=" + profileFile(c.space, c.display);
    testsupport::ScopedEnv env("ORVIDA_MONITORS", monitors.c_str());
    VXPIP::ReloadICCProfilesForTesting();
    cache->ClearCache();
    Cache::ItemPtr item;
    ASSERT_EQ(Load(Id(u"adobe.jpg"), item), Cache::eLookupLoaded);
    EXPECT_EQ(item->colorContextType, WICColorContextProfile);
    const std::vector<BYTE> pixel = DXCacheTestAt(Drawn(item->bitmap), 32, 16, 8);
    item->Unlock();
    EXPECT_NEAR(pixel[2], c.red, c.redTolerance);
    EXPECT_NEAR(pixel[1], c.green, 12);
    EXPECT_NEAR(pixel[0], c.blue, 12);
  }
  VXPIP::ReloadICCProfilesForTesting();
}

// The EXIF colour space a file without profile declares: Adobe RGB only for
// EXIF 2.21 and later with the Adobe RGB white point and primaries.
TEST_F(DXCacheFiles, ExifColourSpaceNeedsVersion221AndAdobePrimaries) {
  struct Case {
    const char* version;
    UINT space;
  };
  const Case cases[] = {{"0220", 1}, {"0221", 2}, {"0231", 2}, {"0300", 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string name = "exif" + std::to_string(++n) + ".jpg";
    const std::u16string wide = plat::FromUtf8(name);
    ASSERT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + wide), 16, 16, dxcachetest::Quarters(16, 16),
                                         plat::img::kFormatJPEG));
    ASSERT_TRUE(dxcachetest::RunQuiet(std::string("exiftool -overwrite_original -ExifVersion=") + c.version +
                                      " -ColorSpace#=65535 -WhitePoint='0.313 0.329'"
                                      " -PrimaryChromaticities='0.64 0.33 0.21 0.71 0.15 0.06'"
                                      " -YCbCrCoefficients='0.299 0.587 0.114' " +
                                      dir.Posix("pics/" + name)));
    CRKCatFile5 file(CString(wide.c_str()), 0, folder);
    ASSERT_EQ(engine->AddFile(&file), 10001u);
    Cache::ItemPtr item;
    ASSERT_EQ(Load(Id(wide.c_str()), item), Cache::eLookupLoaded);
    EXPECT_EQ(item->colorContextType, WICColorContextExifColorSpace);
    EXPECT_EQ(item->exifColorSpace, c.space);
    item->Unlock();
  }
}

}  // namespace

namespace {

// A queued item another thread holds (as an image window or the loader
// would) cannot be taken within 100 ms: ClearPreloadQueue leaves it listed
// and sets it back to 0, so the next Lookup queues it again; the loader,
// which was waiting for it, does not decode it.
TEST_F(DXCacheFiles, ClearPreloadQueueSetsABusyQueuedItemBackToNew) {
  const UINT id = Id(u"turned.jpg");
  bool established = false;
  for (int attempt = 0; attempt < 20 && !established; ++attempt) {
    cache->ClearCache();
    auto item = std::make_shared<Cache::SCacheItem>(id, nullptr, nullptr);
    std::atomic<bool> go{false}, held{false}, release{false};
    std::thread holder([&] {
      while (!go) std::this_thread::yield();
      item->Lock(INFINITE);
      held = true;
      while (!release) std::this_thread::yield();
      item->Unlock();
    });
    // The loader is busy with another file first, so the holder takes the item before it.
    cache->Add(false, std::make_shared<Cache::SCacheItem>(Id(u"wide.jpg"), nullptr, nullptr));
    cache->Add(false, item);
    go = true;
    while (!held) std::this_thread::yield();
    established = item->state == Cache::eStateQueued;
    if (established) {
      cache->ClearPreloadQueue();
      EXPECT_EQ(item->state, Cache::eStateNew);
      Cache::SCacheStats stats;
      cache->GetStats(stats);
      EXPECT_NE(std::find(stats.ids.begin(), stats.ids.end(), id), stats.ids.end());
    }
    release = true;
    holder.join();
  }
  ASSERT_TRUE(established);
  // The next Lookup queues the item again, and it loads.
  Cache::ItemPtr again;
  ASSERT_EQ(Load(id, again), Cache::eLookupLoaded);
  again->Unlock();
}

}  // namespace

namespace {

// A bitmap made for one display and asked for by a window on another is
// made again for that one: the item is reset and queued (4).
TEST_F(DXCacheFiles, ABitmapForAnotherMonitorIsMadeAgain) {
  testsupport::ScopedEnv monitors("ORVIDA_MONITORS", "1920x1080+0+0;1280x1024+1920+0");
  const UINT id = Id(u"turned.jpg");
  Cache::ItemPtr item;
  ASSERT_EQ(Load(id, item), Cache::eLookupLoaded);  // for the primary monitor (no window)
  item->Unlock();
  const HWND second = testsupport::MakeTestWindow(2000, 100, 300, 200);
  ASSERT_TRUE(second);
  CWnd window;
  window.Attach(second);
  EXPECT_EQ(cache->Lookup(id, &window, item, false), Cache::eLookupQueued);
  EXPECT_FALSE(item->bitmap && item->state == Cache::eStateLoaded);
  int answer = 0;
  ASSERT_TRUE(dxcachetest::PumpUntil([&] {
    answer = cache->Lookup(id, &window, item, false);
    return answer == Cache::eLookupLoaded;
  }));
  EXPECT_EQ(item->monitor, MonitorFromWindow(second, MONITOR_DEFAULTTONEAREST));
  item->Unlock();
  // The primary monitor's window now gets it made again in turn.
  EXPECT_EQ(cache->Lookup(id, nullptr, item, false), Cache::eLookupQueued);
  window.Detach();
  DestroyWindow(second);
}

}  // namespace
