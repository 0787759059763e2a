#pragma once
// What the file window benches share: the names of their files, a host
// window standing in for the container, and the cells a page shows as the
// bare Cairo anchor draws them (gdi/PangoTextAnchor.h).
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/PangoTextAnchor.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

inline std::u16string FileWndBenchName(UINT id) { return u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg"; }

class FileWndBenchHost : public CWnd, public VXFileWndContainerBase {
 public:
  void SetLocked(bool value) override { locked = value; }
  bool IsLocked() const override { return locked; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  bool locked = false;
};

inline double FileWndBenchWorst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline uint32_t FileWndBenchArgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return 0xFF000000u | ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The cells the window shows from the top row on, as the anchor draws them.
// thumbImage: the anchor's picture drawn at each thumbnail's place (-1 none).
inline std::vector<plat::gdi::AnchorCell> FileWndBenchPage(const VXFileWnd& window, uint32_t back, int thumbImage = -1) {
  std::vector<plat::gdi::AnchorCell> cells;
  const auto& rows = window.GetRows();
  const CRect content = window.GetContentRect();
  const int top = window.GetTopRow();
  const int topY = rows[top].y;
  for (int r = top; r < static_cast<int>(rows.size()); ++r) {
    if (rows[r].y - topY + rows[r].nHeight > content.Height()) break;
    int first = 0, end = 0;
    if (!window.RowItemRange(r, first, end)) continue;
    for (int i = first; i < end; ++i) {
      const VXFileWndItem* item = rows[r].pGroup->m_items[i];
      CRect cell = item->m_rcCell;
      cell.OffsetRect(0, content.top - topY);
      const CRect thumb = window.ThumbRect(cell);
      plat::gdi::AnchorCell c;
      c.x = cell.left, c.y = cell.top, c.width = cell.Width(), c.height = cell.Height();
      c.fill = back;
      c.thumbX = thumb.left, c.thumbY = thumb.top, c.thumbWidth = thumb.Width(), c.thumbHeight = thumb.Height();
      c.thumbFill = 0xFF282828u;
      c.thumbImage = thumbImage;
      c.text = plat::ToUtf8(item->m_file.Properties().Name.GetString());
      c.textX = cell.left + 2, c.textY = cell.bottom - 16, c.textWidth = cell.Width() - 4, c.textHeight = 16;
      cells.push_back(std::move(c));
    }
  }
  return cells;
}

}  // namespace
