#pragma once
// The program around the metadata panel's tag rows, edits and check lists
// for their tests on the offscreen platform: the GUI, a settings database,
// the application object with its settings, and a resource file the test
// writes with the state icon strip (bitmap 89), each slice in a colour of
// its own, and a shown host window for parents.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/Monitors.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

namespace mdpaneltest {

constexpr int kSliceSide = 16;
constexpr int kSliceCount = 17;
// The markup pictures 149-182, the hint's (153) among them, all in one colour.
constexpr int kMarkupCount = 35;
constexpr uint32_t kHintArgb = 0xFFE02020u;
constexpr COLORREF kHintColor = RGB(0xE0, 0x20, 0x20);

// Slice i of the state icon strip: a colour no other slice has.
inline uint32_t SliceArgb(int slice) {
  return 0xFF000000u | (static_cast<uint32_t>(slice * 15) << 16) | (static_cast<uint32_t>(250 - slice * 12) << 8) |
         static_cast<uint32_t>(40 + slice * 11);
}
inline COLORREF SliceColor(int slice) {
  const uint32_t argb = SliceArgb(slice);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The colour that alpha-blending the source over the destination gives.
inline COLORREF Blended(COLORREF source, COLORREF destination, int alpha) {
  const auto mix = [&](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
  return RGB(mix(GetRValue(source), GetRValue(destination)), mix(GetGValue(source), GetGValue(destination)),
             mix(GetBValue(source), GetBValue(destination)));
}

inline bool Near(COLORREF a, COLORREF b, int tolerance = 3) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class Program {
 public:
  explicit Program(const testsupport::TestFolder& folder) : config_("XDG_CONFIG_HOME", folder.Posix("config").c_str()) {
    plat::ui::SetMonitorsForTesting("1280x800+0+0");
    started_ = testsupport::StartOffscreenGui("app_mdpanel_tests") &&
               VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true);
    app_.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10);
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    std::vector<std::pair<std::string, long long>> ids;
    for (const auto& [id, number] : contents.globalIDs) ids.emplace_back(id, number);
    ids.emplace_back("IDB_MDPANEL_STATE_16", 89);
    ids.emplace_back("IDB_MARKUP_MIN", 51);
    file.Set("id_map", testsupport::ResourceIDSection("", ids));
    file.Set("bitmap_table", file.Section("bitmap_table") +
                                 "<bitmap resid=\"IDB_MDPANEL_STATE_16\" itemwidth=\"16\">"
                                 "<bm xml:lang=\"x-default\">state.png</bm></bitmap>"
                                 "<bitmap resid=\"IDB_MARKUP_MIN\" itemwidth=\"16\">"
                                 "<bm xml:lang=\"x-default\">markup.png</bm></bitmap>");
    file.pictures.emplace_back("state.png", testsupport::PngBytes(testsupport::StripPicture(
                                                kSliceCount, kSliceSide, kSliceSide, SliceArgb)));
    file.pictures.emplace_back("markup.png", testsupport::PngBytes(testsupport::StripPicture(
                                                 kMarkupCount, kSliceSide, kSliceSide, [](int) { return kHintArgb; })));
    const std::u16string resources = file.WriteTo(folder, "orvida5res.xml");
    CString error;
    started_ = started_ && CRKResManager::Instance()->Load(resources.c_str(), error, false);
    app_.SetFirstRunForTesting(false);
    started_ = started_ && app_.CreateAppSettingsForTesting();
    started_ = started_ && host_.CreateEx(0, nullptr, u"metadata panel test", WS_OVERLAPPED | WS_VISIBLE,
                                          CRect(20, 20, 620, 520), nullptr, 0);
    if (started_) AfxSetMainWnd(&host_);
  }
  ~Program() {
    if (AfxGetMainWnd() == &host_) AfxSetMainWnd(nullptr);
    if (host_.GetSafeHwnd()) host_.DestroyWindow();
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
  }
  bool Started() const { return started_; }
  COrvidaApp& App() { return app_; }
  CWnd& Host() { return host_; }

 private:
  testsupport::ScopedEnv config_;
  COrvidaApp app_;
  CWnd host_;
  bool started_ = false;
};

// What the window shows now, as colours by point.
class Grab {
 public:
  Grab(HWND hwnd, const std::string& png) { pixels_ = plat::ui::GrabWidgetForTesting(hwnd, png, &width_, &height_); }
  bool Valid() const { return !pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return RGB(0, 0, 0);
    const uint32_t argb = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }

 private:
  std::vector<uint32_t> pixels_;
  int width_ = 0, height_ = 0;
};

}  // namespace mdpaneltest
