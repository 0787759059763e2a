// CSplitterWnd and CXTPSplitterWnd: the static splitter's cells, its
// layout by the rows' and columns' ideal sizes, and the drag of its bars.
#include <algorithm>

#include "ui/XTPSplitter.h"

// Rows and columns are kept as tracks with an ideal and a minimum size, and Share turns these into
// a start and a current size on each axis. RecalcLayout runs Share and moves the panes to the
// result; changing a track's ideal or minimum shows nothing until it runs again. A drag starts in
// OnLButtonDown, which notes the bars hit, and takes effect only in OnLButtonUp, which stores new
// ideals and lays out anew.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)
IMPLEMENT_DYNAMIC(CXTPSplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kSplitterBar = RGB(218, 223, 232);
constexpr int kSplitterMaxCells = 16;

}  // namespace

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() {
  // The window has to go while m_views still exists, because PostNcDestroy clears it.
  if (m_hWnd) DestroyWindow();
}

void CSplitterWnd::PostNcDestroy() {
  // The panes went with the window; their objects go with it too.
  m_views.clear();
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (m_hWnd || !pParentWnd || nRows < 1 || nCols < 1 || nRows > kSplitterMaxCells || nCols > kSplitterMaxCells)
    return FALSE;
  m_rows.assign(static_cast<size_t>(nRows), Track{});
  m_cols.assign(static_cast<size_t>(nCols), Track{});
  return CreateEx(0, nullptr, u"", dwStyle | WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() || !pViewClass ||
      !pViewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)) || GetPane(row, col))
    return FALSE;
  // The unique_ptr deletes the view if Create fails; only a created view passes to m_views. The
  // cast relies on the IsDerivedFrom test above.
  std::unique_ptr<CObject> made(pViewClass->CreateObject());
  if (!made) return FALSE;
  auto* view = static_cast<CWnd*>(made.get());
  if (!view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), sizeInit), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), pContext))
    return FALSE;
  made.release();
  m_views.emplace_back(view);
  // The size belongs to the whole row and column, so the last view created in them decides:
  // heights of 100 and then 60 in one row leave an ideal of 60.
  m_rows[static_cast<size_t>(row)].ideal = sizeInit.cy;
  m_cols[static_cast<size_t>(col)].ideal = sizeInit.cx;
  return TRUE;
}

namespace {

// One row's or column's sizes, set and read alike.
template <class Track>
void SplitterSetTrack(std::vector<Track>& tracks, int at, int ideal, int min) {
  if (at < 0 || at >= static_cast<int>(tracks.size())) return;
  tracks[static_cast<size_t>(at)].ideal = ideal;
  tracks[static_cast<size_t>(at)].min = min;
}

template <class Track>
void SplitterGetTrack(const std::vector<Track>& tracks, int at, int& cur, int& min) {
  // An index out of range leaves the caller's variables as they were.
  if (at < 0 || at >= static_cast<int>(tracks.size())) return;
  cur = tracks[static_cast<size_t>(at)].cur;
  min = tracks[static_cast<size_t>(at)].min;
}

}  // namespace

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) { SplitterSetTrack(m_rows, row, cyIdeal, cyMin); }
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const { SplitterGetTrack(m_rows, row, cyCur, cyMin); }
void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) { SplitterSetTrack(m_cols, col, cxIdeal, cxMin); }
void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  SplitterGetTrack(m_cols, col, cxCur, cxMin);
}

// Panes are found by child id, not through m_views, so any child with the cell's id counts if it
// has a permanent CWnd. A cell without one gives null.
CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount()) return nullptr;
  HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
  return pane ? CWnd::FromHandlePermanent(pane) : nullptr;
}

// The last track takes what is left, whatever its ideal and minimum. With room 300, gap 5 and
// ideals 100 and 80 before it, the starts are 0, 105 and 190, and the last gets 110. Another track
// whose ideal is below its minimum collapses to 0 instead of growing to the minimum, but its gap
// stays, so its bar can still be dragged.
void CSplitterWnd::Share(std::vector<Track>& tracks, int room, int gap) {
  int at = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    t.start = at;
    const int left = std::max(0, room - at);
    if (i + 1 == tracks.size())
      t.cur = left;
    else
      t.cur = t.ideal < 0 || t.ideal < t.min ? 0 : std::min(t.ideal, left);
    at += t.cur + (i + 1 < tracks.size() ? gap : 0);
  }
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  Share(m_rows, client.Height(), m_cySplitterGap);
  Share(m_cols, client.Width(), m_cxSplitterGap);
  for (int r = 0; r < GetRowCount(); ++r)
    for (int c = 0; c < GetColumnCount(); ++c)
      if (CWnd* pane = GetPane(r, c)) {
        const Track& row = m_rows[static_cast<size_t>(r)];
        const Track& col = m_cols[static_cast<size_t>(c)];
        pane->MoveWindow(col.start, row.start, col.cur, row.cur, TRUE);
      }
  Invalidate(FALSE);
}

// The bar is the gap after the row. The last row has none and gives an empty rectangle, which no
// point hits.
CRect CSplitterWnd::GetRowBarRect(int row) const {
  if (row < 0 || row + 1 >= GetRowCount()) return CRect();
  CRect client;
  GetClientRect(&client);
  const Track& t = m_rows[static_cast<size_t>(row)];
  return CRect(client.left, t.start + t.cur, client.right, t.start + t.cur + m_cySplitterGap);
}

CRect CSplitterWnd::GetColumnBarRect(int col) const {
  if (col < 0 || col + 1 >= GetColumnCount()) return CRect();
  CRect client;
  GetClientRect(&client);
  const Track& t = m_cols[static_cast<size_t>(col)];
  return CRect(t.start + t.cur, client.top, t.start + t.cur + m_cxSplitterGap, client.bottom);
}

void CSplitterWnd::TrackRowSize(int y, int row) {
  if (row < 0 || row + 1 >= GetRowCount()) return;
  Track& t = m_rows[static_cast<size_t>(row)];
  // With the row starting at 105, a bar dropped at 185 makes the ideal 80. A drop above the start
  // gives 0, and one that leaves less than the minimum makes Share collapse the row.
  t.ideal = std::max(0, y - t.start);
}

void CSplitterWnd::TrackColumnSize(int x, int col) {
  if (col < 0 || col + 1 >= GetColumnCount()) return;
  Track& t = m_cols[static_cast<size_t>(col)];
  t.ideal = std::max(0, x - t.start);
}

void CSplitterWnd::HitBars(CPoint point, int& row, int& col) const {
  // Both are set where two bars cross, and a drag from there moves both.
  row = col = -1;
  for (int r = 0; r + 1 < GetRowCount(); ++r)
    if (GetRowBarRect(r).PtInRect(point)) row = r;
  for (int c = 0; c + 1 < GetColumnCount(); ++c)
    if (GetColumnBarRect(c).PtInRect(point)) col = c;
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

BOOL CSplitterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  for (int r = 0; r + 1 < GetRowCount(); ++r) dc.FillSolidRect(GetRowBarRect(r), kSplitterBar);
  for (int c = 0; c + 1 < GetColumnCount(); ++c) dc.FillSolidRect(GetColumnBarRect(c), kSplitterBar);
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  HitBars(point, m_trackRow, m_trackCol);
  if (m_trackRow < 0 && m_trackCol < 0) return;
  // The press point's offset into the bar stays under the pointer.
  m_trackAt = point;
  // With the bar's top at 100, a press at 103 stores 3, and a release at 153 puts the top at 150.
  // Without the offset the bar would jump by those 3 pixels.
  if (m_trackRow >= 0) m_trackAt.y = point.y - GetRowBarRect(m_trackRow).top;
  if (m_trackCol >= 0) m_trackAt.x = point.x - GetColumnBarRect(m_trackCol).left;
  ::SetCapture(m_hWnd);
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point) {
  if (m_trackRow < 0 && m_trackCol < 0) return;
  if (m_trackRow >= 0) TrackRowSize(point.y - m_trackAt.y, m_trackRow);
  if (m_trackCol >= 0) TrackColumnSize(point.x - m_trackAt.x, m_trackCol);
  // Cleared after the sizes are stored but before ReleaseCapture, which sends WM_CAPTURECHANGED
  // back to this window.
  m_trackRow = m_trackCol = -1;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  RecalcLayout();
}

void CSplitterWnd::OnCaptureChanged(CWnd*) {
  // Another window took the pointer: the drag ends where it was.
  m_trackRow = m_trackCol = -1;
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint at;
  ::GetCursorPos(&at);
  ScreenToClient(&at);
  // Locals, not m_trackRow and m_trackCol, so that moving the pointer over a bar starts no drag.
  int row = -1, col = -1;
  HitBars(at, row, col);
  if (row < 0 && col < 0) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  ::SetCursor(::LoadCursorW(nullptr, row >= 0 && col >= 0 ? IDC_SIZEALL : row >= 0 ? IDC_SIZENS : IDC_SIZEWE));
  return TRUE;
}
