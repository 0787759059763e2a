// VXPrintPreviewWnd: painting through the off-screen bitmap, the mapping of
// the layout onto the client area, and the pages: rendered once into their
// bitmaps, copied after, grey once Escape stopped the render (see
// VXPrintPreviewWnd.h).
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/Icm.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintPreviewWnd.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace {

constexpr int kPreviewWndPaintShadowX = 7, kPreviewWndPaintShadowY = 5;
// Render flags a preview page never carries: the designer's aids and "no images".
constexpr DWORD kPreviewWndPaintClearedFlags = 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x80;

}  // namespace

void VXPrintPreviewWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // One bitmap for every paint of this size: a scroll step allocates nothing.
  if (!m_paintBuffer || m_paintBuffer->Rect() != client) {
    m_paintBuffer.reset();
    m_paintBuffer = std::make_unique<VXGUIOffScreenDC>(&dc, client);
  }
  Draw(m_paintBuffer->DC());
  m_paintBuffer->BitBlt(&dc, 0, 0, client.Width(), client.Height(), 0, 0);
}

void VXPrintPreviewWnd::PrepareDC(CDC* dc) {
  const HDC hdc = dc->GetSafeHdc();
  if (m_softProof) ::SetICMMode(hdc, ICM_ON);
  // Pages drawn at another size than they were rendered are filtered.
  ::SetStretchBltMode(hdc, HALFTONE);
  CRect client;
  GetClientRect(&client);
  if (m_fitToWindow) {
    // The whole layout inside the client area, its aspect kept by the
    // isotropic mapping; the layout's size on the device centres it.
    m_viewportExtent = CSize(std::max(1, client.Width()), std::max(1, client.Height()));
    MapLayout(hdc, CPoint(0, 0));
    POINT scaled{m_layoutWidth, m_layoutHeight};
    ::LPtoDP(hdc, &scaled, 1);
    m_scaledWidth = scaled.x;
    m_scaledHeight = scaled.y;
    m_viewportOrigin = CPoint((client.Width() - m_scaledWidth) / 2, (client.Height() - m_scaledHeight) / 2);
  } else {
    m_scaledWidth = m_layoutWidth * m_zoom / 100;
    m_scaledHeight = m_layoutHeight * m_zoom / 100;
    m_viewportExtent = CSize(std::max(1, m_scaledWidth), std::max(1, m_scaledHeight));
    m_viewportOrigin.x = m_scaledWidth < client.Width() ? (client.Width() - m_scaledWidth) / 2 : -m_scrollX;
    m_viewportOrigin.y = m_scaledHeight < client.Height() ? (client.Height() - m_scaledHeight) / 2 : -m_scrollY;
  }
  MapLayout(hdc, m_viewportOrigin);
}

void VXPrintPreviewWnd::MapLayout(HDC hdc, CPoint origin) const {
  ::SetMapMode(hdc, MM_ISOTROPIC);
  // The window before the viewport: the isotropic rule shrinks the viewport
  // against the window it has.
  ::SetWindowExtEx(hdc, m_layoutWidth, m_layoutHeight, nullptr);
  ::SetWindowOrgEx(hdc, 0, 0, nullptr);
  ::SetViewportExtEx(hdc, m_viewportExtent.cx, m_viewportExtent.cy, nullptr);
  ::SetViewportOrgEx(hdc, origin.x, origin.y, nullptr);
}

CRect VXPrintPreviewWnd::LayoutToClient(const CRect& rect) const {
  // The mapping of the last PrepareDC, made again on a DC of its own.
  CRect mapped = rect;
  const HDC hdc = ::CreateCompatibleDC(nullptr);
  if (!hdc) return mapped;
  MapLayout(hdc, m_viewportOrigin);
  ::LPtoDP(hdc, reinterpret_cast<POINT*>(&mapped), 2);
  ::DeleteDC(hdc);
  return mapped;
}

bool VXPrintPreviewWnd::EscapePending() const {
  MSG msg;
  return ::PeekMessageW(&msg, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE;
}

void VXPrintPreviewWnd::Draw(CDC* dc) {
  const int state = ::SaveDC(dc->GetSafeHdc());
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, m_background);
  if (m_engine && m_context) {
    PrepareDC(dc);
    const int count = GetPagesPerScreen();
    for (int i = 0; i < count; ++i) {
      SPreviewPage& slot = m_slots[static_cast<size_t>(i)];
      if (!slot.Bitmap && !slot.Placeholder && !m_drawingAborted && EscapePending()) {
        m_drawingAborted = true;
        m_engine->ImageCacheClear();
        for (SPreviewPage& rest : m_slots)
          if (!rest.Bitmap) rest.Placeholder = true;
        Invalidate(FALSE);
        break;
      }
      DrawPage(dc, slot);
    }
    if (m_engine->IsRendering()) m_engine->FinishRender(m_context.get());
    DrawOverlay(dc);
  }
  ::RestoreDC(dc->GetSafeHdc(), state);
}

void VXPrintPreviewWnd::DrawOverlay(CDC* dc) {
  const int state = ::SaveDC(dc->GetSafeHdc());
  ::RestoreDC(dc->GetSafeHdc(), state);
}

void VXPrintPreviewWnd::RenderSlot(CDC* dc, SPreviewPage& slot) {
  VXPERenderContext& context = *m_context;
  const int width = slot.Rect.Width(), height = slot.Rect.Height();
  context.RenderRect = CRect(0, 0, width, height);
  context.Flags = (context.Flags | VXPERenderContext::eFlagColorManaged) & ~kPreviewWndPaintClearedFlags;
  context.Flags |= m_extraRenderFlags;
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  ::SetICMMode(memory.GetSafeHdc(), ICM_ON);
  auto bitmap = std::make_unique<CBitmap>();
  if (!bitmap->CreateCompatibleBitmap(dc, width, height)) return;
  CBitmap* old = memory.SelectObject(bitmap.get());
  memory.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  slot.Bitmap = std::move(bitmap);
  context.DC = &memory;
  // The context never keeps the memory DC past this page.
  struct ContextDcRelease {
    VXPERenderContext& context;
    ~ContextDcRelease() { context.DC = nullptr; }
  } release{context};
  if (!m_engine->IsRendering()) {
    context.PageFrom = static_cast<UINT>(m_firstPage + 1);
    context.PageTo = static_cast<UINT>(m_firstPage + 1 + m_rows * m_columns);
    m_engine->BeginRender(&context);
  }
  const auto& pages = m_engine->GetPages();
  const size_t index = static_cast<size_t>(m_firstPage + slot.Index);
  if (index < pages.size()) m_engine->RenderPage(&context, pages[index]);
  memory.SelectObject(old);
}

void VXPrintPreviewWnd::DrawPage(CDC* dc, SPreviewPage& slot) {
  const int state = ::SaveDC(dc->GetSafeHdc());
  try {
    // In layout pixels: PrepareDC mapped them onto the client area.
    const CRect& page = slot.Rect;
    CRect shadow = slot.Rect;
    shadow.OffsetRect(kPreviewWndPaintShadowX, kPreviewWndPaintShadowY);
    dc->FillSolidRect(&shadow, CRKPaintManager::BlendColors(m_background, RGB(0, 0, 0), 0.75));
    if (slot.Placeholder) {
      dc->FillSolidRect(&page, kPlaceholderColor);
    } else {
      if (!slot.Bitmap && !m_drawingAborted) RenderSlot(dc, slot);
      if (slot.Bitmap) {
        CDC source;
        if (source.CreateCompatibleDC(dc)) {
          CBitmap* old = source.SelectObject(slot.Bitmap.get());
          dc->StretchBlt(page.left, page.top, page.Width(), page.Height(), &source, 0, 0, slot.Rect.Width(),
                         slot.Rect.Height(), SRCCOPY);
          source.SelectObject(old);
        }
      }
    }
    CBrush frame(RGB(0, 0, 0));
    dc->FrameRect(&page, &frame);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  ::RestoreDC(dc->GetSafeHdc(), state);
  OnPageDrawn(dc, slot);
}
