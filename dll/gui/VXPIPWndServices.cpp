// VXPIPWnd's services for its owner: pixel colours, the histogram, the
// clipboard and saving, the settings setters and the status-bar values. The
// rest of the window lives in VXPIPWnd.cpp, VXPIPWndNavigation.cpp and
// VXPIPWndTools.cpp.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndGadget.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "ui/Mouse.h"

// Takes a client point and reads the displayed image, not the source. On an early false the colour
// is 0.
bool VXPIPWnd::GetPixelColor(CPoint point, COLORREF& color) const {
  color = COLORREF(0);
  if (!m_pDisplay->HasImage() || !m_RenderRect.PtInRect(point)) return false;
  CPoint image = ClientToImage(point);
  // The last client pixel may round onto the image's far edge.
  image.x = std::clamp<LONG>(image.x, 0, m_pDisplay->Width() - 1);
  // At scale 2 a 100-pixel image is 200 client pixels high; the last one gives 199 / 2 = 99.5,
  // which rounds to 100 and is limited to 99.
  image.y = std::clamp<LONG>(image.y, 0, m_pDisplay->Height() - 1);
  return m_pDisplay->GetPixelColor(image, color);
}

// Fills the items row by row, so row 1, column 2 is item 7. Neighbours are client pixels, so in a
// magnified view several items can show the same image pixel. The result is true even when items
// lie outside the image; those have valid false and colour 0.
bool VXPIPWnd::GetPixelColorMatrix(CPoint point, SColorMatrixItem (&items)[25]) const {
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) {
      SColorMatrixItem& item = items[row * 5 + column];
      item.valid = GetPixelColor(CPoint(point.x - 1 + column, point.y - 1 + row), item.color);
    }
  return true;
}

// Computes the histogram on the first request and then serves the stored one until
// m_bHistogramValid is cleared, which a change of image needs. If the computation fails the flag
// stays false and the next call tries again. The pointers refer to this window's members: they are
// set without an image too, and the caller must not free them.
void VXPIPWnd::GetHistogram(VXBlob*& red, VXBlob*& green, VXBlob*& blue, VXBlob*& luminance) {
  if (!m_bHistogramValid && m_pDisplay->HasImage())
    m_bHistogramValid =
        m_pDisplay->GetImageHistogram(m_Histogram[0], m_Histogram[1], m_Histogram[2], &m_Histogram[3], false);
  red = &m_Histogram[0];
  green = &m_Histogram[1];
  blue = &m_Histogram[2];
  luminance = &m_Histogram[3];
}

// Copies the source or the displayed image; false means there was no such image or the copy
// failed. The wait cursor lasts until the method returns.
bool VXPIPWnd::CopyToClipboard(bool bFromSource) {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::CopyToClipboard", __LINE__, u"VXPIPWnd");
  VXPIP* image = bFromSource ? m_pSource : m_pDisplay;
  if (!image) return false;
  CWaitCursor wait;
  return image->CopyToClipboard(false);
}

bool VXPIPWnd::SaveImage(bool bFromSource, const CString& path, VXPIP::EFormat format, bool flag, int quality,
                         double value, bool jpegFlag) {
  CTZLogfileMethodTracker track(m_pLog, 5, u"VXPIPWnd::SaveImage", __LINE__, u"VXPIPWnd");
  VXPIP* image = bFromSource ? m_pSource : m_pDisplay;
  // A missing image gives false without calling Save.
  return image && image->Save(path, format, flag, quality, value, jpegFlag);
}

// ---- settings

void VXPIPWnd::ShowGrid(bool bShow) {
  m_Config.showGrid = bShow;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::SetLoupeScale(double scale) { m_Config.loupeScale = LimitLoupeScale(scale); }

// Limits the size without a message: a value outside the range becomes the nearer bound.
void VXPIPWnd::SetLoupeSize(int size) { m_Config.loupeSize = std::clamp(size, kLoupeSizeMin, kLoupeSizeMax); }

void VXPIPWnd::SetShowHistogram(EGadgetPosition position) {
  m_Config.histogramPosition = position;
  // The gadgets are laid out again before the repaint, so that the paint finds them at their new
  // places.
  LayoutGadgets(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::SetShowNavigator(EGadgetPosition position) {
  m_Config.navigatorPosition = position;
  LayoutGadgets(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void VXPIPWnd::SetShowTextOverlay(bool bShow) {
  m_Config.showTextOverlay = bShow;
  // The text overlay's place and visibility follow the flag.
  LayoutGadgets(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Text given while the overlay is off is dropped, not kept for later: call
// SetShowTextOverlay(true) first.
void VXPIPWnd::SetTextOverlayText(const CString& text) {
  if (!m_Config.showTextOverlay) return;
  // The cast relies on this id belonging to a text overlay gadget. Without one the text is
  // skipped.
  if (auto* overlay = static_cast<VXPIPWndGadgetTextOverlay*>(GetGadget(GadgetTextOverlay))) overlay->SetText(text, true);
  LayoutGadgets(false);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// A hidden bar is also disabled, so it takes no input. The height is computed last, once the flag
// and the bar's visibility are up to date.
void VXPIPWnd::SetShowStatusBar(bool bShow) {
  m_bShowStatusBar = bShow;
  if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) {
    m_pStatusBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    m_pStatusBar->EnableWindow(bShow);
  }
  m_nStatusBarHeight = CalcStatusBar();
}

// ---- status-bar values: without the status bar each does nothing.

void VXPIPWnd::SetStatusBarText(const CString& text, UINT format) {
  if (m_pStatusBar) m_pStatusBar->SetText(text, format);
}

// Returns an empty string when there is no status bar.
CString VXPIPWnd::GetStatusBarText() const { return m_pStatusBar ? m_pStatusBar->GetText() : CString(); }

void VXPIPWnd::SetBookmark(bool bSet) {
  if (m_pStatusBar) m_pStatusBar->SetBookmark(bSet);
}

void VXPIPWnd::SetLabel(int label, COLORREF color) {
  if (m_pStatusBar) m_pStatusBar->SetLabel(label, color);
}

void VXPIPWnd::SetRank(int rank) {
  if (m_pStatusBar) m_pStatusBar->SetRank(rank);
}

void VXPIPWnd::ShowBookmarkPanel(bool bShow) {
  if (m_pStatusBar) m_pStatusBar->ShowBookmarkPanel(bShow);
}

void VXPIPWnd::ShowLabelPanel(bool bShow) {
  if (m_pStatusBar) m_pStatusBar->ShowLabelPanel(bShow);
}

// The gadget stays owned by m_Gadgets, so the pointer is good only while it is in that list. An
// unknown id gives null, which callers must check.
VXPIPWndGadget* VXPIPWnd::GetGadget(UINT id) const {
  for (const auto& gadget : m_Gadgets)
    if (gadget->ID() == id) return gadget.get();
  return nullptr;
}
