// VXFileWnd::SSTip: the scroll tip's page, size, place and drawing (see
// VXFileWndScrollTip.h).
#include "src/app/filewnd/VXFileWndScrollTip.h"

#include <algorithm>

#include "base/VXXML.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Turns two texts into a markup page and shows it as a tip over the file window. SetText fills
// this template, parses it, measures it, then sizes and places the tip; Draw later lays out and
// renders the parsed page in the rectangle it is given. The order matters: Resize needs the page's
// measure, and Place needs the size that Resize sets. The names in braces are the placeholders
// BuildPage fills.
constexpr const char16_t* kScrollTipPage =
    u"<Page MaxWidth='{maxwidth}'><StackPanel Margin='0' HorizontalAlignment='{textalign}' "
    u"VerticalAlignment='Center'><TextBlock TextWrapping='Wrap' Foreground='{textcolor}' "
    u"TextAlignment='{textalign}' FontSize='{fs11}' Padding='8,4,8,4'>{a}</TextBlock><TextBlock "
    u"TextWrapping='Wrap' Foreground='{textcolor}' TextAlignment='{textalign}' "
    u"Padding='8,0,8,4'>{b}</TextBlock></StackPanel></Page>";
constexpr int kScrollTipMinMaxWidth = 10, kScrollTipWidthPad = 4, kScrollTipHeightPad = 8;
constexpr LONG kScrollTipLighten = 32;

CRect ScrollTipOwnerClient(const CWnd* owner) {
  CRect client;
  // Without a window the rectangle stays empty, so callers go on with zero width and height.
  if (owner && owner->m_hWnd) owner->GetClientRect(&client);
  return client;
}

}  // namespace

VXFileWnd::SSTip::SSTip(VXFileWnd* owner, int placement)
    : VXGUIScrollTip(owner, placement == ePlaceRight ? kindVertical : kindHorizontal),
      m_pOwner(owner),
      m_nPlacement(placement) {}

VXFileWnd::SSTip::~SSTip() {
  if (m_pPage) XTPMarkupReleaseElement(m_pPage);
}

// Two thirds of the owner's width, so that the tip never hides the rows.
int VXFileWnd::SSTip::MaxPageWidth() const {
  // A client 900 wide gives 600; without a window the product is 0 and the minimum of 10 applies.
  return std::max(kScrollTipMinMaxWidth, static_cast<int>(ScrollTipOwnerClient(m_pOwner).Width()) * 2 / 3);
}

CString VXFileWnd::SSTip::BuildPage(const CString& first, const CString& second) const {
  CString maxWidth;
  maxWidth.Format(u"%d", MaxPageWidth());
  // The two texts are escaped here; every value goes in once, as it is.
  CRKTaskDialogParams values;
  values.SetParam(u"{maxwidth}", maxWidth, true);
  values.SetParam(u"{textcolor}", CRKPaintManager::HTMLColor(m_TextColor), true);
  values.SetParam(u"{textalign}", m_nPlacement == ePlaceRight ? u"Right" : u"Center", true);
  values.SetParam(u"{a}", VXXML::EscapeString(first), true);
  values.SetParam(u"{b}", VXXML::EscapeString(second), true);
  values.SetParam(u"{fs11}", CMarkupHelper::FormatFontSize(11, m_pOwner), true);
  return values.Substitute(kScrollTipPage);
}

void VXFileWnd::SSTip::SetText(const CString& first, const CString& second) {
  m_strPage = BuildPage(first, second);
  ParsePage();
  // Measured without DPI scaling, as the page's sizes are already scaled.
  CMarkupHelper measure;
  // A null page counts as 0 by 0, which Resize still turns into a tip of the minimum height.
  Resize(m_pPage ? measure.Measure(m_strPage, MaxPageWidth()) : CSize(0, 0));
  Place();
  if (m_pOwner && m_pOwner->m_hWnd) {
    m_pOwner->Invalidate(FALSE);
    m_pOwner->UpdateWindow();
  }
  if (CWnd* tip = GetWnd(); tip && tip->m_hWnd) tip->Invalidate(FALSE);
}

void VXFileWnd::SSTip::SetText(const CString& text, bool bResize) {
  (void)bResize;
  // Only the first line break splits: of three lines, the second text gets the last two with their
  // break.
  const int lineEnd = text.Find(u'\n');
  if (lineEnd < 0)
    SetText(text, CString());
  else
    SetText(text.Left(lineEnd), text.Mid(lineEnd + 1));
}

void VXFileWnd::SSTip::ParsePage() {
  // The old reference is given back before its pointer is overwritten. SetText and Draw both check
  // for a null page.
  if (m_pPage) XTPMarkupReleaseElement(m_pPage);
  m_pPage = Parse(m_strPage);
}

void VXFileWnd::SSTip::Resize(CSize measured) {
  int width = measured.cx + kScrollTipWidthPad;
  // With a last width of 300, a new width of 220 is 80 less, under 100, so 300 stays; 200 is
  // exactly 100 less, so the tip shrinks to 200.
  if (width < m_nLastWidth && m_nLastWidth - width < m_nLastWidth / 3) width = m_nLastWidth;
  m_nLastWidth = width;
  const int height = std::max(kMinHeight, static_cast<int>(measured.cy) + kScrollTipHeightPad);
  SetSize(CSize(width, height));
}

void VXFileWnd::SSTip::Place() {
  const CRect client = ScrollTipOwnerClient(m_pOwner);
  // In a client 900 wide, a tip 220 wide starts at x 672 on the right (900 - 220 - 8), or at x 340
  // when centred at the bottom.
  if (m_nPlacement == ePlaceRight)
    SetAnchor(CPoint(client.right - m_Size.cx - kEdgeGap, client.top + (client.Height() - m_Size.cy) / 2));
  else
    SetAnchor(CPoint(client.left + (client.Width() - m_Size.cx) / 2, client.bottom - m_Size.cy - kEdgeGap));
}

void VXFileWnd::SSTip::Draw(CDC* pDC, const CRect& rect) {
  if (!pDC) return;
  CRect fill = rect;
  CRKPaintManager::Instance().GradientFill(pDC, &fill, CRKPaintManager::LightenColor(m_BkColor, kScrollTipLighten),
                                           m_BkColor, FALSE);
  if (!m_pPage) return;
  CXTPMarkupDrawingContext dc(pDC->GetSafeHdc());
  // The layout is redone at each draw because the rectangle comes from the caller.
  m_pPage->Measure(&dc, CSize(rect.Width(), rect.Height()));
  m_pPage->Arrange(rect);
  m_pPage->Render(&dc);
}
