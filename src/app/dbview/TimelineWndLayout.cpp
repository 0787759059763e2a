// CTimelineWnd: the metrics, measuring and laying out nodes, the level
// sizes and the scroll bars (see TimelineWnd.h for the other parts).
#include <algorithm>

#include "base/VXNLSLocale.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/feedback/RKThumbTip.h"
#include "ui/WinUser.h"

namespace {

constexpr int kTimelineLayoutExpanderFillLighten = 50, kTimelineLayoutExpanderShade = 16;
constexpr int kTimelineLayoutIconPadding = 4;
constexpr UINT kTimelineLayoutWrapFlags = DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT;
constexpr UINT kTimelineLayoutLineFlags = DT_SINGLELINE | DT_NOPREFIX;
// The tall bottom edge leaves long wrapped text room to grow; only the height measured from it is
// used.
constexpr int kTimelineLayoutWrapHeight = 32000;
constexpr int kTimelineLayoutMinLineStep = 10;

// One locale for every count: making one reads the user's formats.
const VXNLSLocale& TimelineLayoutLocale() {
  static const VXNLSLocale locale;
  return locale;
}

int TimelineLayoutWrappedHeight(const CString& text, int width, CDC* pDC) {
  // A width of zero or less becomes 1, since padding can eat up a narrow column and word wrapping
  // needs a positive width.
  RECT rect{0, 0, std::max(1, width), kTimelineLayoutWrapHeight};
  return CRKPaintManager::Instance()
      .GetTextWidth(text, CRKPaintManager::FontNormal, kTimelineLayoutWrapFlags, pDC, &rect)
      .cy;
}

}  // namespace

CString CTimelineWnd::CountText(int count) { return TimelineLayoutLocale().Number(count, LOCALE_USER_DEFAULT); }

// ---- nodes

CSize CTimelineWndNode::Measure(CDC* pDC) {
  // The cached size holds until InvalidateSize clears the flag, so a changed text, count or
  // property shows up only after that call.
  if (m_bMeasured) return CSize(m_nWidth, m_nHeight);
  CTimelineWnd* owner = Owner();
  // The zero size is not cached, so a node that gets a level later is still measured properly.
  if (!owner) return CSize(0, 0);
  const CTimelineWnd::SMetrics& m = owner->Metrics();
  CRKPaintManager& paint = CRKPaintManager::Instance();
  CSize label = paint.GetTextWidth(m_strName, CRKPaintManager::FontNormal, kTimelineLayoutLineFlags, pDC);
  int width = label.cx, height = label.cy;
  if (owner->GetBool(CTimelineWnd::ePropShowCounts))
    width += m.padRight + m.padLeft +
             paint.GetTextWidth(CTimelineWnd::CountText(GetCount()), CRKPaintManager::FontNormal, kTimelineLayoutLineFlags, pDC).cx;
  width = m.padLeft + width + m.padRight + 2;
  if (!IsLeafLevel()) width += m.expanderWidth + 2 * m.gap;
  if (m_nIcon >= 0) {
    if (VXPIP* strip = CTimelineWnd::IconStrip()) {
      width += m.gap + strip->ItemWidth();
      height = std::max(height, strip->Height() + kTimelineLayoutIconPadding);
    }
  }
  const int levelSize = m_pLevel ? m_pLevel->m_nSize : 0;
  // The widest room available sets the wrapping width. In a horizontal layout a node can stretch
  // over its children, so its extent from the last Layout counts too. Only the label, count,
  // expander and icon set the node's own width; descriptions and comments wrap and never widen it.
  int wrap = owner->IsVertical() ? std::max(levelSize, width) : std::max({levelSize, width, m_nExtent});
  wrap -= m.padLeft + m.padRight;
  height += m.padTop;
  // The offsets count from the node's top edge. With a label 13 high, a top padding of 2 and a
  // description 26 high, the description starts at 15 and the comment at 41. Resetting them first
  // drops the old values when a text has gone or comments are switched off.
  m_nDescOffset = m_nDescHeight = m_nCommentOffset = m_nCommentHeight = 0;
  if (!m_strDesc.IsEmpty()) {
    m_nDescOffset = height;
    m_nDescHeight = TimelineLayoutWrappedHeight(m_strDesc, wrap, pDC);
    height += m_nDescHeight;
  }
  if (owner->GetBool(CTimelineWnd::ePropShowComments) && !m_strComment.IsEmpty()) {
    m_nCommentOffset = height;
    m_nCommentHeight = TimelineLayoutWrappedHeight(m_strComment, wrap, pDC);
    height += m_nCommentHeight;
  }
  height += m.padBottom;
  m_nWidth = width;
  m_nHeight = height;
  m_bMeasured = true;
  return CSize(width, height);
}

// Places the subtree along the main axis: children follow one another from the parent's start, and
// the parent covers their sum or its own size if that is larger. Thirty days of 20 give their
// month 600. Children of a collapsed node are skipped and keep their earlier positions.
void CTimelineWndNode::Layout(CDC* pDC, int nPosition) {
  Measure(pDC);
  m_nPosition = nPosition;
  const bool vertical = Owner() && Owner()->IsVertical();
  int sum = 0;
  if (IsExpanded()) {
    for (size_t i = 0; i < ChildCount(); ++i) {
      CTimelineWndNode* child = ChildAt(i);
      child->Layout(pDC, nPosition + sum);
      sum += child->m_nExtent;
    }
  }
  m_nExtent = std::max(sum, vertical ? m_nHeight : m_nWidth);
}

// The extent spans the main axis and the level's size the cross axis, so a parent's box runs
// alongside all its laid out children. Without a level the box has no thickness.
CRect CTimelineWndNode::GetRect(int nScrollX, int nScrollY) const {
  const int offset = m_pLevel ? m_pLevel->m_nOffset : 0;
  const int size = m_pLevel ? m_pLevel->m_nSize : 0;
  if (Owner() && !Owner()->IsVertical())
    return CRect(m_nPosition - nScrollX, offset - nScrollY, m_nPosition - nScrollX + m_nExtent, offset - nScrollY + size);
  return CRect(offset - nScrollX, m_nPosition - nScrollY, offset - nScrollX + size, m_nPosition - nScrollY + m_nExtent);
}

// ---- the window

void CTimelineWnd::InitMetrics() {
  m_metrics = SMetrics();
  // The fill has to come first, as both edge colours are derived from it.
  m_clrExpanderFill = CRKPaintManager::LightenColor(GetColor(ePropBkColor), kTimelineLayoutExpanderFillLighten);
  m_clrExpanderLight = CRKPaintManager::LightenColor(m_clrExpanderFill, kTimelineLayoutExpanderShade);
  m_clrExpanderDark = CRKPaintManager::DarkenColor(m_clrExpanderFill, kTimelineLayoutExpanderShade);
  if (m_pThumbTip) m_pThumbTip->LoadSettings();
}

int CTimelineWnd::MainBar() const { return m_bVertical ? SB_VERT : SB_HORZ; }
int CTimelineWnd::CrossBar() const { return m_bVertical ? SB_HORZ : SB_VERT; }

int CTimelineWnd::ClientExtent(bool bMainAxis) const {
  if (!m_hWnd) return 0;
  CRect client;
  GetClientRect(&client);
  // Height is the main axis when vertical and the cross axis when horizontal, so equal flags, both
  // true or both false, mean height.
  return (bMainAxis == m_bVertical) ? client.Height() : client.Width();
}

CPoint CTimelineWnd::ScrollPos() const {
  if (!m_hWnd) return CPoint(0, 0);
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

// A day's own size: one that was never laid out (its month collapsed)
// still has the column's width as its provisional extent.
int CTimelineWnd::LineStep() const {
  for (const auto& level : m_levels)
    if (level->IsLeaf() && !level->m_nodes.empty())
      return std::max(kTimelineLayoutMinLineStep, m_bVertical ? level->m_nodes.front()->m_nHeight : level->m_nodes.front()->m_nWidth);
  return kTimelineLayoutMinLineStep;
}

// Each level's size is the largest of its nodes' sizes across the main
// axis; the nodes are measured again once the sizes are known, so that
// their wrapped texts follow them.
void CTimelineWnd::LayoutLevels(bool bMeasureAll) {
  CClientDC dc(this);
  int total = 0;
  for (const auto& level : m_levels) {
    // Offsets are running sums: sizes 60 and 80 put these levels at 0 and 60 and the next one at
    // 140.
    level->m_nOffset = total;
    int size = 0;
    for (CTimelineWndNode* node : level->m_nodes) {
      if (bMeasureAll) node->InvalidateSize(false);
      const CSize measured = node->Measure(&dc);
      size = std::max<int>(size, m_bVertical ? measured.cx : measured.cy);
    }
    level->m_nSize = size;
    // A provisional extent for nodes that Layout will not reach because an ancestor is collapsed;
    // Layout overwrites it for the others.
    for (CTimelineWndNode* node : level->m_nodes) node->m_nExtent = size;
    total += size;
  }
  m_pRoot->Layout(&dc, 0);
  for (const auto& level : m_levels)
    for (CTimelineWndNode* node : level->m_nodes) {
      // Widths, level sizes and extents are settled by now; this pass only renews the heights and
      // text offsets. Without bMeasureAll, nodes still marked as measured return at once.
      if (bMeasureAll) node->InvalidateSize(false);
      node->Measure(&dc);
    }
}

void CTimelineWnd::SetScrollBars(bool bKeepMain, bool bKeepCross) {
  int total = 0;
  for (const auto& level : m_levels) total += level->m_nSize;
  // The range is inclusive, so an extent of 1000 gives a maximum of 999. With a page of 300,
  // Windows then stops the position at 700, where the last 300 pixels show.
  const int mainMax = std::max(0, m_pRoot->m_nExtent - 1);
  const int mainPos = bKeepMain ? std::clamp(::GetScrollPos(m_hWnd, MainBar()), 0, mainMax) : 0;
  SCROLLINFO main{sizeof(SCROLLINFO), SIF_ALL, 0, mainMax, static_cast<UINT>(std::max(0, ClientExtent(true))), mainPos, 0};
  ::SetScrollInfo(m_hWnd, MainBar(), &main, TRUE);
  const int crossPos = bKeepCross ? std::clamp(::GetScrollPos(m_hWnd, CrossBar()), 0, total) : 0;
  SCROLLINFO cross{sizeof(SCROLLINFO), SIF_ALL, 0, total, static_cast<UINT>(std::max(0, ClientExtent(false))), crossPos, 0};
  ::SetScrollInfo(m_hWnd, CrossBar(), &cross, TRUE);
}

void CTimelineWnd::UpdateLayout(bool bKeepScroll, bool bPaint) {
  if (!m_hWnd || !m_pRoot) return;
  CWaitCursor wait;
  SetHot(nullptr);
  // Must precede SetScrollBars, and the sizes must be laid out before it too, since it takes its
  // ranges from them.
  if (!bKeepScroll) ::SetScrollPos(m_hWnd, MainBar(), 0, FALSE);
  LayoutLevels(true);
  SetScrollBars(bKeepScroll, false);
  if (bPaint) {
    CClientDC dc(this);
    Draw(&dc, true);
  }
}

// The light variant of UpdateLayout: it measures only nodes whose size was invalidated, and keeps
// both scroll positions within the new ranges.
void CTimelineWnd::Relayout() {
  if (!m_hWnd || !m_pRoot) return;
  CWaitCursor wait;
  LayoutLevels(false);
  SetScrollBars(true, true);
  CClientDC dc(this);
  Draw(&dc, true);
}
