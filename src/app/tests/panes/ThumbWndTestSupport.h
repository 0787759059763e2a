#pragma once
// What the thumbnail strip's tests share: the program on the offscreen
// platform with its own resource file (the status and rating icon strips),
// over a real catalogue of files (with the rating and label tags, the
// collections and relations) whose stored thumbnails (80 x 60, each file
// its own colour) the engine's thumbnail cache reads; the engine's events
// handed to the strip as the owner hands them; a host window that notes
// the strip's notifications; the strip's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "src/app/panes/VXThumbWnd.h"
#include "base/VXEvent.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "ui/WidgetTesting.h"
#include "win32/Paths.h"

namespace thumbwndtest {

// The host hears "VXThumbWndMsg"; a sentinel posted after an action
// arrives after every notification the action posted.
class Host : public CWnd {
 public:
  static constexpr UINT kSentinel = WM_APP + 77;
  std::string notes;
  bool sentinel = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXThumbWnd::GetRegisteredMessage()) {
      notes += (notes.empty() ? "" : " ") + std::to_string(wParam);
      return 0;
    }
    if (message == kSentinel) {
      sentinel = true;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The file's thumbnail colour.
inline COLORREF ThumbColor(UINT id) { return RGB(40 + (id * 37) % 200, 60 + (id * 53) % 180, 30 + (id * 71) % 200); }

struct Rig {
  explicit Rig(UINT files = 200) {
    program = std::make_unique<panetest::Program>(folder);
    const auto shipped = plat::ToWindowsPath(testsupport::OwnProgramFolder() +
                                             "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    ready = program->Started() && shipped && CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false);
    EXPECT_TRUE(error.IsEmpty()) << plat::ToUtf8(error.GetString());
    std::vector<std::u16string> names;
    for (UINT id = 1; id <= files; ++id) {
      const std::string name = "IMG_" + std::to_string(id) + ".jpg";
      names.emplace_back(name.begin(), name.end());
    }
    catalogue = std::make_unique<sfvtest::SFVDatabase>(names);
    engine = &catalogue->Engine();
    ready = ready && engine->CollectionManager().Create() == 10001u && engine->RelationManager().Create();
    if (!ready) return;
    engine->RelationManager().Open();
    engine->CreateThumbCacheForTesting();
    program->App().LendEngineForTesting(engine);
    ready = host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0) != FALSE;
  }
  ~Rig() {
    if (strip && strip->GetSafeHwnd()) strip->DestroyWindow();
    strip.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    if (program) program->App().LendEngineForTesting(nullptr);
  }

  // The engine's events since the last call, each handed to the strip in
  // an application event of type 15, as the owner passes them on.
  void HandEvents() {
    const std::vector<catalogtest::SeenEvent> seen = catalogue->Queue().Seen();
    catalogue->Queue().Forget();
    for (const catalogtest::SeenEvent& e : seen) {
      VXEvent event(SEventID{e.group, e.code}, e.data1, e.data2, nullptr, nullptr, nullptr, 100, 0);
      strip->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    }
  }

  // Stores an 80 x 60 thumbnail of its own colour for each file.
  bool StoreThumbs(UINT first, UINT last) {
    for (UINT id = first; id <= last; ++id) {
      VXPIP picture(nullptr, false);
      VXBlob encoded;
      if (!picture.Create(80, 60, 24, ThumbColor(id)) || !picture.SaveToMemory(encoded, VXPIP::eFormatJPG, 0, 95, 0.1, true))
        return false;
      CRKThumb thumb;
      thumb.Create(80, 60, CRKThumb::eFormatJPEG, encoded.Size(), encoded.Buffer());
      thumb.Oid() = id;
      if (engine->SetThumb(thumb) != 10001u) return false;
    }
    return true;
  }

  template <typename Strip = VXThumbWnd>
  Strip& Show(CSize size, const std::vector<UINT>& ids) {
    if (strip && strip->GetSafeHwnd()) strip->DestroyWindow();
    auto made = std::make_unique<Strip>();
    Strip& shown = *made;
    strip = std::move(made);
    // Without the bar the client area is the window: the layouts stay exact.
    shown.GetProperties().VXPGetProperty(VXThumbWnd::ePropScrollBar)->SetBool(false);
    EXPECT_TRUE(shown.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &host, 100));
    shown.SetItems(ids, false);
    return shown;
  }
  void Set(int property, bool on) { strip->GetProperties().VXPGetProperty(property)->SetBool(on); }

  // Every notification the last actions posted, taken.
  std::string Notes() {
    host.sentinel = false;
    ::PostMessageW(host.GetSafeHwnd(), Host::kSentinel, 0, 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return host.sentinel; }));
    std::string notes = host.notes;
    host.notes.clear();
    return notes;
  }

  // What the strip shows now, as 0xRRGGBB by client point.
  struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const {
      return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF : 0xFFFFFFFFu;
    }
  };
  Shot Grab(const char* name) {
    strip->Invalidate(FALSE);
    strip->UpdateWindow();
    Shot shot;
    shot.pixels = plat::ui::GrabWidgetForTesting(strip->GetSafeHwnd(), folder.Posix(std::string(name) + ".png"),
                                                 &shot.width, &shot.height);
    return shot;
  }

  testsupport::TestFolder folder;
  std::unique_ptr<panetest::Program> program;
  std::unique_ptr<sfvtest::SFVDatabase> catalogue;
  CRKEngine5* engine = nullptr;
  Host host;
  std::unique_ptr<VXThumbWnd> strip;
  bool ready = false;
};

inline std::vector<UINT> Ids(UINT first, UINT last) {
  std::vector<UINT> ids;
  for (UINT id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

inline uint32_t Rgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// Within a few steps a channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace thumbwndtest
