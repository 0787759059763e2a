#pragma once
// CColorDisplay: a 16 by 16 grid of cells painted with the mouse in one
// brush colour (the left button paints, the right one erases, Ctrl paints
// nothing), the canvas of the colour sketch of a visual query. The owner
// creates it as a bordered child, calls Setup, sets the brush colour and
// size, and reads the painted cells out (GetCells) or keeps them in a
// stream (Store, Load). The end of each stroke is sent to the parent as the
// registered message "CColorDisplayMsg" (wParam 0, lParam the address of a
// pointer to the sending grid).
//
// User-interface thread only.
#include <array>

#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CRKFile;

class CColorDisplay : public CWnd {
 public:
  static constexpr int kCount = 16;
  static constexpr int kCells = kCount * kCount;
  static constexpr COLORREF kEmptyColor = RGB(225, 225, 225);
  // The bytes Store writes: the count, then each cell's colour and set byte.
  static constexpr LONGLONG kStoredBytes = 4 + kCells * 5;
  static const UINT m_RegMsg;

  struct SCell {
    COLORREF color = kEmptyColor;
    RECT rect{};
    bool set = false;
  };
  // One entry of GetCells: set is 0xFF for a painted cell, 0 for an empty one.
  struct SExport {
    DWORD color = kEmptyColor;
    BYTE set = 0;
  };
  enum class EStroke { Paint, Erase };

  CColorDisplay();

  void Setup(COLORREF background);
  void Clear();
  // In cell index order: column by column (column × 16 + row).
  void GetCells(std::array<SExport, kCells>& cells) const;
  void Store(CRKFile& file) const;
  // False, logged, with the grid cleared and nothing read, when the stream
  // holds fewer bytes than a stored grid; the leading count is not used.
  bool Load(CRKFile& file);
  bool HitTest(CPoint point, int& column, int& row) const;
  void PaintAt(CPoint point, EStroke stroke);
  const SCell& Cell(int column, int row) const { return m_cells[Index(column, row)]; }

  int m_nColumns = 0;
  int m_nRows = 0;
  // 0 paints one cell, 1 a block of 3 by 3 around it, any other size nothing.
  int m_nBrushSize = 0;
  COLORREF m_clrBrush = RGB(255, 0, 0);
  COLORREF m_clrBackground = RGB(32, 32, 32);
  COLORREF m_clrGrid = RGB(96, 96, 96);

 protected:
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  LRESULT OnEnableMsg(WPARAM wParam, LPARAM lParam);

 private:
  static int Index(int column, int row) { return column * kCount + row; }
  void EmptyCell(SCell& cell);
  void StrokeEnded();

  std::array<SCell, kCells> m_cells{};

  DECLARE_MESSAGE_MAP()
};
