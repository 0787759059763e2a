#pragma once
// MFC's static splitter and the toolkit's splitter over it: a window of
// rows x columns of panes (views made by run-time class) with bars between
// them that the pointer drags. Each row has an ideal and a minimum height
// (each column an ideal and a minimum width); every row but the last gets
// its ideal height when there is room for it (none when the ideal is below
// the minimum: the row is hidden), the last row takes what is left, and
// the same across the columns. A drag of a bar sets the ideal size of the
// row above it or the column left of it (both at a crossing) and lays the
// panes out again when the button goes up; RecalcLayout keeps the ideal
// sizes that were set.
//
// Ownership: the splitter owns the panes it made with CreateView and
// deletes them after its window has gone. Threads: the GUI thread only.
// Error rule: calls answer FALSE (or null) for a row or column outside the
// splitter and change nothing.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/Export.h"

struct CCreateContext;

class UIP_API CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // The splitter as a child of the parent with nRows x nCols empty panes
  // (at most 16 each).
  virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                            UINT nID = AFX_IDW_PANE_FIRST);
  // The pane at the cell: an object of the class (a CWnd), made as a
  // visible child of the splitter with the cell's id; sizeInit becomes the
  // row's ideal height and the column's ideal width.
  virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  // The pane's window (the child of the cell's id), or null.
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  // Lays the panes out in the client area by the ideal sizes.
  virtual void RecalcLayout();
  // A drag of the bar below the row to y (a drag of the bar right of the
  // column to x), in the splitter's client coordinates.
  virtual void TrackRowSize(int y, int row);
  virtual void TrackColumnSize(int x, int col);
  // The bars' rectangles between the rows and between the columns, from
  // the last layout (the splitter's client coordinates).
  CRect GetRowBarRect(int row) const;
  CRect GetColumnBarRect(int col) const;

  // The bar's thickness.
  int m_cxSplitterGap = 6;
  int m_cySplitterGap = 6;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnCaptureChanged(CWnd* pWnd);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  struct Track {
    int ideal = -1;
    int min = 0;
    int cur = 0;
    int start = 0;
  };
  static void Share(std::vector<Track>& tracks, int room, int gap);
  // The bar under the point: the row above it and the column left of it
  // (-1 for none).
  void HitBars(CPoint point, int& row, int& col) const;
  std::vector<Track> m_rows;
  std::vector<Track> m_cols;
  std::vector<std::unique_ptr<CWnd>> m_views;
  int m_trackRow = -1;
  int m_trackCol = -1;
  CPoint m_trackAt;
};

// The toolkit's splitter: MFC's static splitter drawn in our one theme.
class UIP_API CXTPSplitterWnd : public CSplitterWnd {
  DECLARE_DYNAMIC(CXTPSplitterWnd)
};
