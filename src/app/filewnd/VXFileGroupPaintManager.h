#pragma once
// VXFileGroupPaintManager: the file window's painter of whole cells over
// the item paint manager: after the base's metrics it computes the cell
// geometry of the layout for the window's width (lowering the layout's
// thumbnails a row until the cells fit), takes the frame contrast from the
// window's "filewnd.hladjust" setting, and draws a cell's elements in their
// order: the rating (stars or number by the layout), the colour bar, the
// header markup, the footer markup, the state icon row.
//
// A layout may come from an imported file: every size read from it is
// clamped (at least one cell a row, no cell larger than kMaxCellSide), so
// no layout divides by zero or asks for a cell nobody can allocate.
//
// User-interface thread only. Nothing here throws.
#include "src/app/filewnd/VXFileItemPaintManager.h"

class VXPropertyHandler;
class VXPIP;

class VXFileGroupPaintManager : public VXFileItemPaintManager {
 public:
  static constexpr int kMinFrameContrast = 2, kMaxFrameContrast = 64;
  static constexpr int kLabelBlendId = 25, kHighlightAdjustId = 20;
  static constexpr int kMaxCellSide = 4096, kMaxPerRow = 256;

  // settings: the window's settings handler (not owned; may be null).
  VXFileGroupPaintManager(CWnd* owner, const VXPropertyHandler* settings);

  void SetLayout(const VXFileWndLayout& layout) override;
  void RefreshMetrics() override;
  // The window's client width the cells are fitted into, then the metrics
  // again; 0 (no window yet) keeps the smallest box.
  void SetClientWidth(int width);
  int GetClientWidth() const { return m_nClientWidth; }
  // The choice of "filewnd.hladjust" within 2 to 64; 16 when it has none.
  int GetFrameContrast() override;
  // The cell's elements, in order; drawing states 3 to 5 draw no frames.
  void DrawItemElements(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, double hoverRating,
                        int drawState);
  int GetCellWidth() const { return m_nCellMetrics[0]; }
  int GetCellHeight() const { return m_nCellMetrics[1]; }
  // What the window has for a thumbnail panel: its thumbnail, else the
  // file's shell icon; a protected file while protected files are hidden
  // shows the placeholder instead of either.
  struct SPanelImage {
    const VXPIP* pImage = nullptr;
    HICON hIcon = nullptr;
    bool bProtectedHidden = false;
  };
  static constexpr LONG kBitmapRejectMark = 115;
  static constexpr const char16_t* kProtectedBitmap = u"VXR_BM_PROTECTED_32x32";
  // The thumbnail box of the panel, its image (the thumbnail, dimmed by 50
  // for a dimmed file, with the rejected mark of a rejected one; or the
  // placeholder; or the shell icon, crossed for a dimmed file), then the
  // version and stack count badges at the image's top left. Sets the
  // item's thumbnail and badge rectangles (cell coordinates).
  void DrawPanelImage(CDC* dc, VXFileWndItem& item, const CRect& cell, const SPanelImage& what);
  // The group's header bar: gradient, button, name, frame; then the count
  // text "%s (%s)" right-aligned at the header's right margin.
  void DrawGroupHeader(CDC* dc, const CRect& bar, const CString& name, const CString& count, int countWidth,
                       bool expandable, bool expanded, bool highlighted);
  int GetThumbWidth() const { return m_nThumbWidth; }
  int GetThumbHeight() const { return m_nThumbHeight; }
  int GetMinCellWidth() const { return m_nMinCellWidth; }
  int GetGridRowHeight() const { return m_nGridRowHeight; }
  void SetGridRowHeight(int height) { m_nGridRowHeight = height; }
  // The layout's thumbnails a row after the fitting.
  int GetPerRow() const { return m_layout.nSize; }

  // Group header metrics.
  CRect m_rcHeaderMargins;  // left, top, right, bottom
  int m_nButtonGap = 0, m_nHeaderPadding = 0;
  int m_nButtonWidth = 0, m_nButtonHeight = 0, m_nButtonScale = 0;
  int m_nIndentStep = 0, m_nIconColumnSlots = 0;

 private:
  double BlendFactor() const;
  CRect ThumbBox(const CRect& cell) const;
  void DrawCountBadges(CDC* dc, VXFileWndItem& item, const CRect& cell, const CRect& image);
  COLORREF SettingColor(const char16_t* key, COLORREF fallback) const;
  void RecalcHeaderMetrics();
  void RecalcGeometry();
  // The smallest thumbnail the layout's rating and colour bars need, and
  // the width of the icon columns beside it.
  int MinThumbSide() const;
  int IconColumnsWidth() const;
  void FitThumbBox(int minSide, int iconColumns);
  void RecalcCellSize(int iconColumns);

  const VXPropertyHandler* m_pSettings;
  int m_nClientWidth = 0;
  int m_nLayoutSize = 4;  // the layout's own thumbnails a row or row height
  int m_nThumbWidth = 0, m_nThumbHeight = 0, m_nMinCellWidth = 0, m_nGridRowHeight = 0;
};
