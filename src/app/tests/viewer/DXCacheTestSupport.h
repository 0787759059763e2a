#pragma once
// What the image cache's tests share: picture files the test writes in a
// catalogued folder of its own (a JPEG turned by EXIF orientation 6, a PNG
// with alpha, a JPEG in Adobe RGB, a file of an extension no decoder lists,
// a catalogued file that is missing, a 1000 x 500 JPEG), an engine over
// them whose plug-in manager knows JPEG files (so they stand for
// themselves), an owner window that records the cache's notices, and a
// cache over all of it. Headless: the cache draws nothing on a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/ImagingSdk.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKDXCacheManagerLoaderDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace dxcachetest {

// width x height RGB samples: red on the left half, blue on the right, and
// the top-left quarter green, so a turn shows where it went.
inline std::vector<BYTE> Quarters(int width, int height) {
  std::vector<BYTE> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &rgb[(size_t(y) * width + x) * 3];
      const bool left = x < width / 2, top = y < height / 2;
      p[0] = left && !top ? 220 : 0;
      p[1] = left && top ? 200 : 0;
      p[2] = left ? 0 : 210;
    }
  return rgb;
}

inline bool SavePicture(const std::u16string& path, int width, int height, const std::vector<BYTE>& rgb, int format,
                        const std::vector<BYTE>* alpha = nullptr, const std::vector<BYTE>* icc = nullptr) {
  const plat::img::Session session = plat::img::NewSession();
  bool ok = plat::img::LoadSamples(session, rgb.data(), rgb.size(), width, height, 24) == 1;
  if (ok && alpha) ok = plat::img::SetAlphaMask(session, alpha->data(), alpha->size()) == 1;
  if (ok && icc) ok = plat::img::SetICCProfile(session, icc->data(), icc->size()) == 1;
  ok = ok && plat::img::SaveFile(session, CString(path.c_str()), format, false) == 1;
  plat::img::DestroySession(session);
  return ok;
}

inline bool RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The file at posixPath as make writes it. make runs once a process for
// each key and its file's bytes are kept; later calls write those bytes:
// the encodes (a 4000 x 3000 JPEG) and the metadata tool's start cost more
// than the rest of a set-up. Each test still has files of its own to change.
inline bool KeptPicture(const std::string& key, const std::string& posixPath, const std::function<bool()>& make) {
  static std::map<std::string, std::string> kept;
  if (const auto found = kept.find(key); found != kept.end()) {
    std::ofstream out(posixPath, std::ios::binary | std::ios::trunc);
    out.write(found->second.data(), static_cast<std::streamsize>(found->second.size()));
    return static_cast<bool>(out.flush());
  }
  if (!make()) return false;
  std::string bytes = testsupport::FileBytes(posixPath);
  if (bytes.empty()) return false;
  kept.emplace(key, std::move(bytes));
  return true;
}

// A JPEG of Quarters in the test's folder "pics", kept for its size.
inline bool SaveQuarters(const testsupport::TestFolder& dir, const std::u16string& name, int width, int height) {
  const std::string posix = dir.Posix("pics/" + plat::ToUtf8(name));
  return KeptPicture("quarters " + std::to_string(width) + "x" + std::to_string(height) + ".jpg", posix, [&] {
    return SavePicture(dir.Win(u"pics\\" + name), width, height, Quarters(width, height), plat::img::kFormatJPEG);
  });
}

// The profile an EXIF colour space 2 stands for, from the imaging component.
inline std::vector<BYTE> AdobeProfile() {
  IWICImagingFactoryPtr factory;
  plat::img::CreateWicImagingFactory(&factory);
  IWICColorContextPtr context;
  factory->CreateColorContext(&context);
  context->InitializeFromExifColorSpace(2);
  UINT size = 0;
  context->GetProfileBytes(0, nullptr, &size);
  std::vector<BYTE> bytes(size);
  context->GetProfileBytes(size, bytes.data(), &size);
  return bytes;
}

// The owner's notices: (wParam, lParam) of every "CRKDXCacheManagerMsg".
struct Notices {
  static std::vector<std::pair<WPARAM, LPARAM>>& Seen() {
    static std::vector<std::pair<WPARAM, LPARAM>> seen;
    return seen;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == RKDXCacheManagerMessage()) Seen().emplace_back(wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

// The binary's one GUI on the offscreen platform, started by the first
// fixture that needs it (a second start in a process fails).
inline bool ViewerGui() {
  static const bool gui = testsupport::StartOffscreenGui("app_viewer_tests");
  return gui;
}

// Handles the thread's messages until the condition holds.
template <typename Condition>
bool PumpUntil(Condition&& condition) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return condition();
  });
}

class DXCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Posix("pics"));
    const auto pic = [&](const char16_t* name) { return dir.Win(u"pics\\" + std::u16string(name)); };
    ASSERT_TRUE(KeptPicture("turned.jpg", dir.Posix("pics/turned.jpg"), [&] {
      return SavePicture(pic(u"turned.jpg"), 60, 40, Quarters(60, 40), plat::img::kFormatJPEG) &&
             RunQuiet("exiftool -overwrite_original -Orientation#=6 " + dir.Posix("pics/turned.jpg"));
    }));
    std::filesystem::copy_file(dir.Posix("pics/turned.jpg"), dir.Posix("pics/stored.jpg"));
    ASSERT_TRUE(KeptPicture("alpha.png", dir.Posix("pics/alpha.png"), [&] {
      std::vector<BYTE> alpha(size_t(30) * 20, 128);
      return SavePicture(pic(u"alpha.png"), 30, 20, Quarters(30, 20), plat::img::kFormatPNG, &alpha);
    }));
    ASSERT_TRUE(KeptPicture("adobe.jpg", dir.Posix("pics/adobe.jpg"), [&] {
      const std::vector<BYTE> adobe = AdobeProfile();
      std::vector<BYTE> flat(size_t(32) * 16 * 3);
      for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 64, flat[i + 1] = 160, flat[i + 2] = 64;
      return SavePicture(pic(u"adobe.jpg"), 32, 16, flat, plat::img::kFormatJPEG, nullptr, &adobe);
    }));
    dir.Write("pics/notes.xyz", "not a picture");
    ASSERT_TRUE(SaveQuarters(dir, u"wide.jpg", 1000, 500));
    ASSERT_TRUE(KeptPicture("cached.png", dir.Posix("pics/cached.png"), [&] {
      return SavePicture(pic(u"cached.png"), 60, 40, Quarters(60, 40), plat::img::kFormatPNG);
    }));
    OpenEngine();
    const HWND window = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, &Notices::Proc);
    ASSERT_TRUE(window);
    owner.Attach(window);
    Notices::Seen().clear();
    cache = std::make_unique<CRKDXCacheManager>(&owner, false, 0);
    cache->SetEngine(engine.get());
    ASSERT_TRUE(cache->Start()) << plat::ToUtf8(cache->GetLastErrorText().GetString());
  }
  void TearDown() override {
    cache.reset();
    CRKDXCacheManager::SetClockOffsetForTesting(0);
    if (const HWND window = owner.Detach()) DestroyWindow(window);
    if (engine) {
      engine->SetPlugInManager(nullptr);
      engine->Close(nullptr, 0);
    }
  }

  void OpenEngine() {
    engine = std::make_unique<CRKEngine5>(&log, nullptr, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(dir.Win(u"cache").c_str()));
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir.Win(u"no-tool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    engine->SetWritableForTesting(true);
    const CString path(dir.Win(u"viewer.rkd5").c_str());
    ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
    if (!engine->IsOpen()) {
      ASSERT_EQ(engine->Open(path, nullptr, 0, false, true, false), 10001u);
    }
    ASSERT_EQ(engine->AddFolder(CString(dir.Win(u"pics\\").c_str()), folder), 10001u);
    for (const char16_t* name : {u"turned.jpg", u"alpha.png", u"adobe.jpg", u"notes.xyz", u"gone.jpg", u"wide.jpg",
                                 u"stored.jpg", u"cached.png"}) {
      CRKCatFile5 file(CString(name), 0, folder);
      ASSERT_EQ(engine->AddFile(&file), 10001u);
    }
    ASSERT_TRUE(engine->CacheManager() || engine->InitCacheManager());
    plugIns.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG"));
    ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
    engine->SetPlugInManager(&manager);
    engine->VXPGetProperty(690)->SetInt(1);
  }

  UINT Id(const char16_t* name) { return engine->Catalog().LookupFile(CString(name), folder); }

  // Adds the file when it has no item and waits for its load to end; the
  // lookup's answer (2: the item comes locked).
  int Load(UINT id, CRKDXCacheManager::ItemPtr& item) {
    if (cache->Lookup(id, nullptr, item, false) == CRKDXCacheManager::eLookupNoItem)
      cache->Add(false, std::make_shared<CRKDXCacheManager::SCacheItem>(id, nullptr, nullptr));
    int answer = 0;
    PumpUntil([&] {
      answer = cache->Lookup(id, nullptr, item, false);
      return answer != CRKDXCacheManager::eLookupQueued && answer != CRKDXCacheManager::eLookupBusy;
    });
    return answer;
  }
  bool Noticed(WPARAM code, LPARAM value) {
    return PumpUntil([&] {
      for (const auto& seen : Notices::Seen())
        if (seen.first == code && seen.second == value) return true;
      return false;
    });
  }

  // The bitmap's pixels as the drawing context draws them at 1:1.
  std::vector<BYTE> Drawn(ID2D1Bitmap1* bitmap) {
    ID2D1DeviceContext* context = cache->GetDrawingContext();
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    const D2D1_BITMAP_PROPERTIES1 props =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CPU_READ));
    ID2D1Bitmap1Ptr target;
    EXPECT_EQ(context->CreateBitmap(size, nullptr, 0, &props, &target), S_OK);
    if (!target) return {};
    context->SetTarget(target);
    context->BeginDraw();
    context->Clear(D2D1::ColorF(0, 0, 0, 0));
    context->DrawBitmap(bitmap, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    EXPECT_EQ(context->EndDraw(), S_OK);
    context->SetTarget(nullptr);
    D2D1_MAPPED_RECT mapped{};
    EXPECT_EQ(target->Map(D2D1_MAP_OPTIONS_READ, &mapped), S_OK);
    std::vector<BYTE> out(size_t(size.width) * size.height * 4);
    for (UINT32 y = 0; mapped.bits && y < size.height; ++y)
      std::memcpy(&out[size_t(y) * size.width * 4], mapped.bits + size_t(y) * mapped.pitch, size.width * 4);
    target->Unmap();
    return out;
  }

  testsupport::TestFolder dir;
  CTZLLogfile log;
  VXFileSystem fs;
  vxpimgrtest::PlugInFolder plugIns;
  vxpimgrtest::TestManager manager;
  std::unique_ptr<CRKEngine5> engine;
  UINT folder = 0;
  CWnd owner;
  std::unique_ptr<CRKDXCacheManager> cache;
};

}  // namespace dxcachetest
