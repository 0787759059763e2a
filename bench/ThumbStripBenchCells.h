#pragma once
// What the benchmarks of the thumbnail strips share: the program they run
// in, the pictures they hand their items, the strip's colours as the Cairo
// anchor takes them, and the cells a strip shows now (their rectangles,
// pictures and labels) as the anchor draws them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "gdi/PangoTextAnchor.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/VXThumbWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

// The GUI, the settings store in a folder of its own, the program's own
// resources, the application's settings and a shown window to host the
// strip; closed in the reverse order.
class ThumbStripBenchProgram {
 public:
  // 0 once ready, else the failed step's exit code (1 to 4).
  int Start(int argc, char** argv, CSize host) {
    if (!StartBenchGui(argc, argv)) return 1;
    if (!FileWndBenchOpenSettings(m_folder)) return 2;
    m_bSettings = true;
    const auto resources =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) return 3;
    m_app.emplace();
    FileWndBenchPrepareApp(*m_app);
    const CRect place(CPoint(0, 0), host);
    return m_host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, place, nullptr, 0) ? 0 : 4;
  }
  ~ThumbStripBenchProgram() {
    if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
    if (m_bSettings) FileWndBenchCloseSettings();
  }
  CWnd& Host() { return m_host; }

 private:
  CWnd m_host;
  testsupport::TestFolder m_folder;
  bool m_bSettings = false;
  std::optional<COrvidaApp> m_app;
};

// A strip whose items take their pictures (one of `pictures` by id) and
// captions from the benchmark, as the thumbnail cache and the engine would.
template <class Strip>
class ThumbStripBenchItems : public Strip {
 public:
  using Strip::Strip;
  std::vector<VXPIP> pictures;
  std::vector<bool> opaque;  // each picture's mark, as the cache keeps it with its entries

 protected:
  void LoadItemImage(typename Strip::SItem& item) override {
    item.m_pImage = std::make_unique<VXPIP>(pictures[item.m_dwFileID % pictures.size()]);
    item.m_bOpaque = opaque[item.m_dwFileID % pictures.size()];
  }
  void RefreshItemInfo(typename Strip::SItem& item) override {
    item.m_dwFlags &= ~DWORD{VXThumbWnd::eFlagReread};
    item.m_strText = (u"IMG_" + plat::FromUtf8(std::to_string(item.m_dwFileID)) + u".jpg").c_str();
  }
};

inline COLORREF ThumbStripBenchColor(int i) { return RGB(40 + i * 25, 200 - i * 20, 60 + (i * 53) % 180); }

inline uint32_t ThumbStripBenchArgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return 0xFF000000u | ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// `count` pictures of side x 3/4 side, each of its own colour, for the
// strip (with their opaque marks) and the same for the anchor.
inline bool ThumbStripBenchPictures(int side, int count, std::vector<VXPIP>& pictures, std::vector<bool>& opaque,
                                    std::vector<plat::gdi::AnchorImage>& images) {
  images.clear();
  for (int i = 0; i < count; ++i) {
    VXPIP picture(nullptr, false);
    if (!picture.Create(side, side * 3 / 4, 24, ThumbStripBenchColor(i))) return false;
    opaque.push_back(picture.IsOpaque());
    pictures.push_back(picture);
    plat::gdi::AnchorImage image;
    image.width = side, image.height = side * 3 / 4;
    image.pixels.assign(static_cast<size_t>(image.width * image.height), ThumbStripBenchArgb(ThumbStripBenchColor(i)));
    images.push_back(std::move(image));
  }
  return true;
}

// The cells the strip shows now; each item's picture is one of `pictures`
// by its id, its label as high as `caption`.
inline std::vector<plat::gdi::AnchorCell> ThumbStripBenchPage(const VXThumbWnd& strip, int pictures, int caption) {
  std::vector<plat::gdi::AnchorCell> cells;
  const int start = strip.GetScrollPos(), end = start + strip.StripLength();
  const uint32_t fill = ThumbStripBenchArgb(strip.GetProperties().Color(VXThumbWnd::ePropCell));
  for (const auto& item : strip.GetItems()) {
    if (item->m_nPosition > end) break;
    if (item->m_nPosition + strip.GetCellSize() < start) continue;
    const CRect cell = strip.GetCellRect(*item);
    CRect picture;
    strip.GetImageRect(*item, picture, false);
    plat::gdi::AnchorCell c;
    c.x = cell.left, c.y = cell.top, c.width = cell.Width(), c.height = cell.Height();
    c.fill = fill;
    c.thumbX = picture.left, c.thumbY = picture.top, c.thumbWidth = picture.Width(), c.thumbHeight = picture.Height();
    c.thumbFill = 0xFF000000u;
    c.thumbImage = static_cast<int>(item->m_dwFileID % static_cast<UINT>(pictures));
    c.text = plat::ToUtf8(item->m_strText.GetString());
    c.textX = cell.left + 4, c.textY = picture.bottom + 4, c.textWidth = cell.Width() - 8, c.textHeight = caption;
    cells.push_back(std::move(c));
  }
  return cells;
}

inline double ThumbStripBenchWorst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
