// The histogram section of the metadata panel (see RKControlPanelHistogram.h).
#include "src/app/mdpanel/RKControlPanelHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/caches/RKCacheManager.h"
#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Monitors.h"

namespace {

using HistogramPM = CRKPaintManager;
// Indexed by channel, in the order of m_histograms and m_dMax: 0 luminance, 1 red, 2 green, 3
// blue.
constexpr COLORREF kHistogramColors[4] = {RGB(192, 192, 192), RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlPanelHistogram, CRKControlPanel)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CRKControlPanelHistogram::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKControlPanel::OnCreate(lpCreateStruct) == -1) return -1;
  SetMenuButton(false);
  CRKControlContainerWnd* container = GetContainer();
  CRKPanelLayout* layout = container ? container->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  // The section's saved options hold the mode as a plain number. It is read once, at creation.
  if (layout && layout->FindPanel(GetName(), record)) m_nMode = static_cast<int>(record->nOptions);
  return 0;
}

void CRKControlPanelHistogram::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKControlPanel::OnLButtonDown(nFlags, point);
  SetFocus();
}

void CRKControlPanelHistogram::RecalcLayout() {
  CRKControlPanel::RecalcLayout();
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  // Leaves a margin of 4 on each side and keeps clear of the caption. Without a window the
  // rectangle comes out inverted, which counts as empty, so Draw leaves the plot out.
  client.DeflateRect(4, 4);
  client.top += GetCaptionHeight();
  m_rcPlot = client;
}

CSize CRKControlPanelHistogram::GetIdealSize() {
  CSize size = CRKControlPanel::GetIdealSize();
  if (IsCollapsed()) return size;
  int pixels = 100;
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
    CClientDC dc(main);
    // About one inch of plot, but never more than 100 pixels: 96 dots per inch give 96, 144 give
    // 100.
    pixels = std::min(dc.GetDeviceCaps(LOGPIXELSY), 100);
  }
  size.cx = std::max<LONG>(size.cx, 264);
  // The 8 is the margin RecalcLayout takes off above and below. With 96 pixels and a caption of 20
  // the least height is 124.
  size.cy = std::max<LONG>(size.cy, pixels + GetCaptionHeight() + 8);
  return size;
}

// Writes nothing, as the section only shows figures derived from the image, and answers true
// whatever IsModified says.
bool CRKControlPanelHistogram::StoreValues() {
  IsModified();
  return true;
}

bool CRKControlPanelHistogram::LoadImage(UINT nFile, VXPIP& image) {
  CRKControlContainerWnd* container = GetContainer();
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  if (!engine) return false;
  // The preview is asked for with the monitor the section is on. Without a window the handle is
  // null.
  HMONITOR monitor = GetSafeHwnd() ? ::MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTONEAREST) : nullptr;
  // A missing cache manager and a preview it cannot deliver both fall through to the thumbnail
  // below.
  if (CRKCacheManager* cache = engine->CacheManager();
      cache && cache->GetCacheImage(nFile, &image, 0, monitor, CSize(kImageSize, kImageSize), nullptr, 0, 0, nullptr))
    return true;
  CThumbCache* thumbs = engine->ThumbCache();
  return thumbs && thumbs->Get(nFile, image, 0);
}

void CRKControlPanelHistogram::ComputeFrom(const VXPIP& image) {
  for (VXBlob& blob : m_histograms) blob.Clear();
  std::fill(std::begin(m_dMax), std::end(m_dMax), 0.0);
  // Luminance is the fourth argument but has index 0 here. Swapping the buffers would draw
  // channels in the wrong colours.
  m_bHasHistogram = image.GetImageHistogram(m_histograms[1], m_histograms[2], m_histograms[3], &m_histograms[0], false);
  if (!m_bHasHistogram) return;
  // In mode 0 the colour maxima stay 0, so after a change from mode 0 to another mode the
  // histogram has to be computed again before ScaleMaximum covers the colours.
  const int channels = m_nMode == 0 ? 1 : 4;
  for (int k = 0; k < channels; ++k)
    for (int i = 0; i < kBins; ++i) m_dMax[k] = std::max(m_dMax[k], static_cast<double>(Count(k, i)));
}

void CRKControlPanelHistogram::LoadValues(bool bKeepEditStates) {
  if (!bKeepEditStates) ResetEditStates();
  // Whatever follows, the last file's histogram is gone.
  m_bHasHistogram = false;
  for (VXBlob& blob : m_histograms) blob.Clear();
  std::fill(std::begin(m_dMax), std::end(m_dMax), 0.0);
  CRKControlContainerWnd* container = GetContainer();
  // Exactly one file, and values on display: with none or several no image is loaded and the
  // cleared state stands.
  if (container && container->GetFileIds().size() == 1 && container->GetDisplayValues()) {
    VXPIP image;
    if (LoadImage(container->GetFileIds().front(), image) && image.Width() > 0) ComputeFrom(image);
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
}

UINT CRKControlPanelHistogram::Count(int nChannel, int nBin) const {
  const VXBlob& blob = m_histograms[nChannel];
  // Counts are 4 bytes each, so bin 255 needs a buffer of 1024 bytes. A shorter or cleared blob
  // reads as 0 instead of past its end.
  if (blob.Size() < static_cast<UINT>((nBin + 1) * 4)) return 0;
  UINT count = 0;
  // Copied byte by byte because the buffer need not be aligned for a UINT.
  std::memcpy(&count, blob.Buffer() + nBin * 4, 4);
  return count;
}

double CRKControlPanelHistogram::ScaleMaximum() const {
  // Outside mode 0 the channels share one scale, so their heights can be compared: maxima of 500,
  // 800, 300 and 200 give 500 in mode 0 and 800 otherwise.
  const double largest = m_nMode == 0 ? m_dMax[0] : *std::max_element(std::begin(m_dMax), std::end(m_dMax));
  // An image without counts would give 0, and Draw divides by this value.
  return std::max(largest, 1.0);
}

void CRKControlPanelHistogram::DrawChannel(CDC* pDC, int nChannel, double dStep, double dScale) {
  // One point for each bin plus a corner on the base line at either end, which closes the filled
  // shape.
  POINT points[kBins + 2];
  const int bottom = m_rcPlot.bottom - 6, left = m_rcPlot.left + 5;
  points[0] = {left, bottom};
  for (int i = 0; i < kBins; ++i) {
    // Draw's scale takes the largest count exactly to top + 4: with top 24, bottom 124 and a
    // maximum of 900 the scale is 0.1, so 900 lands on 118 - 90 = 28. The limit holds anything
    // higher inside the frame.
    const double y = std::max<double>(m_rcPlot.top + 4, bottom - Count(nChannel, i) * dScale);
    points[i + 1] = {static_cast<LONG>(std::lround(left + i * dStep)), static_cast<LONG>(std::lround(y))};
  }
  points[kBins + 1] = {points[kBins].x, bottom};
  const COLORREF colour = kHistogramColors[nChannel];
  CPen pen(PS_SOLID, 1, nChannel == 0 ? colour : HistogramPM::LightenColor(colour, 50));
  CBrush brush(colour);
  CPen* oldPen = pDC->SelectObject(&pen);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  // The colours are ORed onto what is there, so red and green fills overlap with at least (200,
  // 200, 0). Luminance overwrites, and therefore has to be drawn first.
  const int oldMode = pDC->SetROP2(nChannel > 0 ? R2_MERGEPEN : R2_COPYPEN);
  pDC->Polygon(points, kBins + 2);
  // One point fewer than the polygon, so the curve is traced without the closing run along the
  // base line.
  if (m_nMode == 2 && nChannel > 0) pDC->Polyline(points, kBins + 1);
  // SetROP2 answers 0 when it fails, and 0 is no drawing mode to go back to.
  pDC->SetROP2(oldMode ? oldMode : R2_COPYPEN);
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
}

void CRKControlPanelHistogram::Draw(CDC* pDC) {
  if (IsCollapsed()) return;
  CRKControlContainerWnd* container = GetContainer();
  const COLORREF back = container ? container->GetPalette().crControlBackground : RGB(255, 255, 255);
  const COLORREF frame = container ? container->GetPalette().crControlText : RGB(0, 0, 0);
  CRect client;
  GetClientRect(&client);
  client.top = GetCaptionHeight();
  pDC->FillSolidRect(&client, back);
  if (m_bHasHistogram && !m_rcPlot.IsRectEmpty()) {
    const COLORREF top = HistogramPM::LightenColor(back, 32);
    // The last row gets f = 1, the plain background. The lower limit of 1 keeps a plot one pixel
    // high from dividing by zero.
    const int height = std::max(1, m_rcPlot.Height() - 1);
    for (int y = m_rcPlot.top; y < m_rcPlot.bottom; ++y) {
      const double f = static_cast<double>(y - m_rcPlot.top) / height;
      const auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * f + 0.5); };
      pDC->FillSolidRect(m_rcPlot.left, y, m_rcPlot.Width(), 1,
                         RGB(mix(GetRValue(top), GetRValue(back)), mix(GetGValue(top), GetGValue(back)),
                             mix(GetBValue(top), GetBValue(back))));
    }
    CRect inner(m_rcPlot.left + 3, m_rcPlot.top + 4, m_rcPlot.right - 3, m_rcPlot.bottom - 4);
    CBrush frameBrush(frame);
    pDC->FrameRect(&inner, &frameBrush);
    // The 10 is what DrawChannel leaves free: 5 on the left and 5 on the right, and in the height
    // 4 above and 6 below. A plot 256 wide gives 246 / 256, about 0.96 pixels a bin.
    const double step = (m_rcPlot.Width() - 10) / static_cast<double>(kBins);
    const double scale = (m_rcPlot.Height() - 10) / ScaleMaximum();
    for (int k = 0; k < 4; ++k) {
      // Mode 0 keeps only channel 0, mode 1 drops it, and mode 2 draws all four. The rising order
      // puts luminance underneath.
      if (m_histograms[k].Size() == 0 || (k == 0 && m_nMode == 1) || (k > 0 && m_nMode == 0)) continue;
      DrawChannel(pDC, k, step, scale);
    }
    pDC->Draw3dRect(&m_rcPlot, HistogramPM::LightenColor(back, 64), HistogramPM::DarkenColor(back, 32));
    CBrush black(RGB(0, 0, 0));
    pDC->FrameRect(&m_rcPlot, &black);
  } else if (container && container->GetFileIds().size() > 1) {
    CRKResManager* resources = CRKResManager::Instance();
    const CString text = resources ? resources->GetString(u"VXR_MDCONTAINER_PANEL_MULTIVAL") : CString();
    HistogramPM::Instance().DrawTextW(pDC, HistogramPM::FontNormal, client, text, frame,
                                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}
