// Owner-drawn rows through the drawing layer (OwnerDrawSurface.h).
#include "qt/OwnerDrawSurface.h"

#include "qt/GuiQt.h"

namespace plat::ui::qt {

OwnerDrawSurface::~OwnerDrawSurface() { Free(); }

bool OwnerDrawSurface::Fit(int width, int height) {
  if (m_dc && width == m_width && height == m_height) return true;
  Free();
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(m_dc, &bmi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
  if (!m_bitmap) {
    Free();
    return false;
  }
  m_old = SelectObject(m_dc, m_bitmap);
  m_width = width;
  m_height = height;
  return true;
}

void OwnerDrawSurface::Free() {
  if (m_dc && m_old) SelectObject(m_dc, m_old);
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_dc) DeleteDC(m_dc);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_old = nullptr;
  m_bits = nullptr;
  m_width = m_height = 0;
}

void OwnerDrawSurface::DrawItem(QPainter* painter, HWND control, UINT ctlType, int itemId, ULONG_PTR itemData,
                                UINT state, const QRect& rect) {
  if (!m_dc) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ctlType;
  dis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(control, GWLP_ID));
  dis.itemID = static_cast<UINT>(itemId);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = control;
  dis.hDC = m_dc;
  dis.rcItem = RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
  dis.itemData = itemData;
  {
    GuiHandlerScope scope;
    if (HWND owner = ::GetParent(control)) ::SendMessageW(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  Show(painter, rect);
}

void OwnerDrawSurface::Show(QPainter* painter, const QRect& rect) {
  GdiFlush();
  // The drawing layer leaves the alpha byte 0; Qt's RGB32 wants it 0xFF.
  const QImage surface(static_cast<const uchar*>(m_bits), m_width, m_height, m_width * 4, QImage::Format_RGB32);
  QImage part = surface.copy(rect);
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(part.scanLine(y));
    for (int x = 0; x < part.width(); ++x) line[x] |= 0xFF000000u;
  }
  painter->drawImage(rect.topLeft(), part);
}

// ---- drawing over a part Qt painted
void OwnerDrawSurface::DrawOver(QPainter* painter, const QRect& rect, const std::function<void(QPainter*)>& base,
                                const std::function<void(HDC)>& draw) {
  if (!m_dc) return;
  GdiFlush();
  {
    QImage surface(static_cast<uchar*>(m_bits), m_width, m_height, m_width * 4, QImage::Format_RGB32);
    QPainter under(&surface);
    under.setClipRect(rect);
    base(&under);
  }
  {
    GuiHandlerScope scope;
    draw(m_dc);
  }
  Show(painter, rect);
}
// ----

}  // namespace plat::ui::qt
