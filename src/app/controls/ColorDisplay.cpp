// The colour sketch grid of ColorDisplay.h: layout, strokes, painting and
// its stored form.
#include "src/app/controls/ColorDisplay.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr COLORREF kColorDisplayGridAfterSetup = RGB(220, 220, 220);
// The spacing of the diagonal cross hatch of an empty cell.
constexpr int kColorDisplayHatch = 8;

bool ColorDisplayCtrlHeld() { return ::GetKeyState(VK_CONTROL) < 0; }

// A diagonal cross hatch of one-pixel lines over the rectangle, aligned to
// the window so neighbouring cells continue each other's lines.
void ColorDisplayHatch(CDC& dc, const CRect& rect, COLORREF color) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      if ((x + y) % kColorDisplayHatch == 0 || ((x - y) % kColorDisplayHatch + kColorDisplayHatch) % kColorDisplayHatch == 0)
        dc.FillSolidRect(x, y, 1, 1, color);
    }
  }
}

}  // namespace

const UINT CColorDisplay::m_RegMsg = ::RegisterWindowMessageW(u"CColorDisplayMsg");

BEGIN_MESSAGE_MAP(CColorDisplay, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_ENABLE, OnEnableMsg)
END_MESSAGE_MAP()

CColorDisplay::CColorDisplay() = default;

void CColorDisplay::Setup(COLORREF background) {
  m_clrBackground = background;
  m_nColumns = m_nRows = kCount;
  m_clrGrid = kColorDisplayGridAfterSetup;
  CRect client(0, 0, 0, 0);
  if (GetSafeHwnd()) GetClientRect(&client);
  const int width = (client.Width() - 2) / m_nColumns, height = (client.Height() - 2) / m_nRows;
  for (int c = 0; c < m_nColumns; ++c) {
    for (int r = 0; r < m_nRows; ++r) m_cells[Index(c, r)].rect = {c * width, r * height, (c + 1) * width, (r + 1) * height};
  }
  if (GetSafeHwnd()) Invalidate();
}

void CColorDisplay::EmptyCell(SCell& cell) {
  cell.set = false;
  cell.color = kEmptyColor;
}

void CColorDisplay::Clear() {
  for (SCell& cell : m_cells) EmptyCell(cell);
  if (GetSafeHwnd()) Invalidate();
}

void CColorDisplay::GetCells(std::array<SExport, kCells>& cells) const {
  for (int i = 0; i < kCells; ++i) cells[i] = {m_cells[i].color, static_cast<BYTE>(m_cells[i].set ? 0xFF : 0)};
}

void CColorDisplay::Store(CRKFile& file) const {
  file << static_cast<int>(kCount);
  for (int r = 0; r < kCount; ++r) {
    for (int c = 0; c < kCount; ++c) {
      const SCell& cell = m_cells[Index(c, r)];
      file << static_cast<unsigned int>(cell.color) << static_cast<unsigned char>(cell.set ? 1 : 0);
    }
  }
}

bool CColorDisplay::Load(CRKFile& file) {
  // A sketch comes from a stored query: a cut one must neither half fill the
  // grid nor leave the owner's stream read out of step.
  LONGLONG position = 0;
  file.GetFilePosition(position);
  if (file.GetFileSize() - position < kStoredBytes) {
    Clear();
    COrvidaApp::LogToProgram(true, u"The colour sketch is not loaded: its stream is cut short.", __LINE__, u"" __FILE__);
    return false;
  }
  int count = 0;
  file >> count;
  for (int r = 0; r < kCount; ++r) {
    for (int c = 0; c < kCount; ++c) {
      unsigned int color = 0;
      unsigned char set = 0;
      file >> color >> set;
      SCell& cell = m_cells[Index(c, r)];
      cell.color = static_cast<COLORREF>(color);
      cell.set = set != 0;
    }
  }
  return true;
}

bool CColorDisplay::HitTest(CPoint point, int& column, int& row) const {
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nColumns; ++c) {
      if (::PtInRect(&m_cells[Index(c, r)].rect, point)) {
        column = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

void CColorDisplay::PaintAt(CPoint point, EStroke stroke) {
  int column = 0, row = 0;
  if (!HitTest(point, column, row)) return;
  if (m_nBrushSize != 0 && m_nBrushSize != 1) return;
  const int radius = m_nBrushSize;
  for (int r = std::max(0, row - radius); r <= std::min(m_nRows - 1, row + radius); ++r) {
    for (int c = std::max(0, column - radius); c <= std::min(m_nColumns - 1, column + radius); ++c) {
      SCell& cell = m_cells[Index(c, r)];
      if (stroke == EStroke::Erase) {
        EmptyCell(cell);
      } else {
        if (cell.set && cell.color == m_clrBrush) continue;
        cell.set = true;
        cell.color = m_clrBrush;
      }
      InvalidateRect(&cell.rect);
    }
  }
}

void CColorDisplay::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, m_clrBackground);
  if (!m_nColumns || !m_nRows) return;
  if (!IsWindowEnabled()) {
    const int width = (client.Width() - 2) / m_nColumns, height = (client.Height() - 2) / m_nRows;
    const CRect frame(0, 0, m_nColumns * width + 1, m_nRows * height + 1);
    dc.Draw3dRect(&frame, CRKPaintManager::DarkenColor(m_clrBackground, 32),
                  CRKPaintManager::LightenColor(m_clrBackground, 32));
    return;
  }
  CRect window;
  GetWindowRect(&window);
  const int width = (window.Width() - 2) / m_nColumns, height = (window.Height() - 2) / m_nRows;
  const int gridWidth = m_nColumns * width, gridHeight = m_nRows * height;
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nColumns; ++c) {
      const SCell& cell = m_cells[Index(c, r)];
      const CRect square(c * width, r * height, (c + 1) * width, (r + 1) * height);
      if (cell.set)
        dc.FillSolidRect(&square, cell.color);
      else
        ColorDisplayHatch(dc, square, m_clrGrid);
      dc.FillSolidRect(square.left, 0, 1, gridHeight, m_clrGrid);
    }
    dc.FillSolidRect(0, r * height, gridWidth, 1, m_clrGrid);
  }
  const CRect frame(0, 0, gridWidth + 1, gridHeight + 1);
  dc.Draw3dRect(&frame, CRKPaintManager::DarkenColor(m_clrGrid, 16), CRKPaintManager::LightenColor(m_clrGrid, 16));
}

void CColorDisplay::OnLButtonDown(UINT nFlags, CPoint point) {
  ::SetCapture(m_hWnd);
  int column = 0, row = 0;
  if (!HitTest(point, column, row)) return;
  if (nFlags & MK_CONTROL) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return;
  }
  PaintAt(point, EStroke::Paint);
}

void CColorDisplay::OnMouseMove(UINT nFlags, CPoint point) {
  int column = 0, row = 0;
  if ((nFlags & MK_CONTROL) || !HitTest(point, column, row)) return;
  if (nFlags & MK_LBUTTON)
    PaintAt(point, EStroke::Paint);
  else if (nFlags & MK_RBUTTON)
    PaintAt(point, EStroke::Erase);
}

void CColorDisplay::OnRButtonDown(UINT, CPoint point) {
  ::SetCapture(m_hWnd);
  int column = 0, row = 0;
  if (!HitTest(point, column, row)) return;
  SCell& cell = m_cells[Index(column, row)];
  EmptyCell(cell);
  InvalidateRect(&cell.rect);
}

void CColorDisplay::StrokeEnded() {
  CWnd* parent = GetParent();
  if (!parent) return;
  CColorDisplay* self = this;
  parent->SendMessage(m_RegMsg, 0, reinterpret_cast<LPARAM>(&self));
}

void CColorDisplay::OnLButtonUp(UINT nFlags, CPoint point) {
  ::ReleaseCapture();
  CWnd::OnLButtonUp(nFlags, point);
  StrokeEnded();
}

void CColorDisplay::OnRButtonUp(UINT nFlags, CPoint point) {
  ::ReleaseCapture();
  CWnd::OnRButtonUp(nFlags, point);
  StrokeEnded();
}

BOOL CColorDisplay::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(::LoadCursorW(nullptr, ColorDisplayCtrlHeld() ? IDC_ARROW : IDC_CROSS));
  return TRUE;
}

LRESULT CColorDisplay::OnEnableMsg(WPARAM, LPARAM) {
  const LRESULT result = Default();
  Invalidate();
  return result;
}
