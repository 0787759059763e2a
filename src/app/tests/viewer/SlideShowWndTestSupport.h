#pragma once
// What the slide-show window's tests share: a real catalogue of five
// one-colour pictures the test writes (red, green, blue, yellow, cyan, 64 x
// 48), the settings store in the test's folder, an owner window, and a
// show made over stored options (framed, no caption, time 0 unless the
// test sets them), on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace slideshowtest {

using Show = CRKSlideShowWnd;

class SlideShowWndTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("640x480+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    app_.LendEngineForTesting(engine.get());
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};
    for (int i = 0; i < 5; ++i) ids_.push_back(AddPicture(i, colours[i]));
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  }
  void TearDown() override {
    show_.reset();
    app_.m_pMainWnd = nullptr;
    if (owner_.m_hWnd) owner_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
    plat::ui::SetMonitorsForTesting(nullptr);
  }
  UINT AddPicture(int i, COLORREF colour) {
    const std::u16string name = u"slide" + std::u16string(1, char16_t(u'0' + i)) + u".jpg";
    std::vector<BYTE> rgb(size_t(64) * 48 * 3);
    for (size_t p = 0; p < rgb.size(); p += 3)
      rgb[p] = GetRValue(colour), rgb[p + 1] = GetGValue(colour), rgb[p + 2] = GetBValue(colour);
    EXPECT_TRUE(dxcachetest::SavePicture(dir.Win(u"pics\\" + name), 64, 48, rgb, plat::img::kFormatJPEG));
    CRKCatFile5 catFile(CString(name.c_str()), 0, folder);
    EXPECT_EQ(engine->AddFile(&catFile), 10001u);
    return Id(name.c_str());
  }
  // A framed show without caption and transitions unless the test sets
  // them (the options are stored, so the window reads them as it is made).
  Show& Make(DWORD flags = CRKSlideShow::eFlagWrap, std::function<void(CRKSlideShow::SOptions&)> more = nullptr) {
    CRKSlideShow stored;
    stored.m_options.m_dwFlags = flags;
    stored.m_options.m_dwTransitionTime = 0;
    stored.m_options.m_textOverlay.m_nPosition = CRKSlideShow::eCaptionNone;
    if (more) more(stored.m_options);
    // The last window stores its own options as it goes.
    show_.reset();
    stored.SaveSettings();
    show_ = std::make_unique<Show>();
    show_->SetOwner(&owner_);
    EXPECT_TRUE(show_->Create(&owner_, 200));
    return *show_;
  }
  std::vector<UINT> Ids(int count) const { return std::vector<UINT>(ids_.begin(), ids_.begin() + count); }
  void Key(UINT key) { show_->SendMessage(WM_KEYDOWN, key, 0); }
  bool Pump(const std::function<bool()>& condition) { return dxcachetest::PumpUntil(condition); }
  bool AtSlide(int index) {
    return Pump([&] { return show_->GetCurrentIndex() == index; });
  }
  bool Prepared(int index) {
    return Pump([&] {
      CSingleLock lock(&show_->CacheLock(), TRUE);
      return show_->Cache().count(show_->Settings().m_slides[size_t(index)].first) != 0;
    });
  }
  // The colour at the middle of the slide's prepared picture.
  COLORREF MiddleOf(int index) {
    VXPIP copy;
    if (!show_->CopySlide(copy, index)) return COLORREF(0xFFFFFFFF);
    COLORREF colour{};
    copy.GetPixelColor(CPoint(copy.Width() / 2, copy.Height() / 2), colour);
    return colour;
  }

  COrvidaApp app_;
  CWnd owner_;
  std::unique_ptr<Show> show_;
  std::vector<UINT> ids_;
};

inline bool Near(COLORREF a, COLORREF b) {
  const auto d = [](int x, int y) { return std::abs(x - y) <= 40; };
  return d(GetRValue(a), GetRValue(b)) && d(GetGValue(a), GetGValue(b)) && d(GetBValue(a), GetBValue(b));
}

}  // namespace slideshowtest
