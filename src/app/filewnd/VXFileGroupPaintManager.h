#pragma once
// VXFileGroupPaintManager: the file window's painter of whole cells over
// the item paint manager: after the base's metrics it computes the cell
// geometry of the layout, takes the frame contrast from the window's
// "filewnd.hladjust" setting, and draws a cell's elements in their order:
// the rating (stars or number by the layout), the colour bar, the header
// markup, the footer markup, the state icon row.
//
// User-interface thread only. Nothing here throws.
#include "src/app/filewnd/VXFileItemPaintManager.h"

class VXPropertyHandler;

class VXFileGroupPaintManager : public VXFileItemPaintManager {
 public:
  static constexpr int kMinFrameContrast = 2, kMaxFrameContrast = 64;
  static constexpr int kLabelBlendId = 25, kHighlightAdjustId = 20;

  // settings: the window's settings handler (not owned; may be null).
  VXFileGroupPaintManager(CWnd* owner, const VXPropertyHandler* settings);

  void RefreshMetrics() override;
  // The choice of "filewnd.hladjust" within 2 to 64; 16 when it has none.
  int GetFrameContrast() override;
  // The cell's elements, in order; drawing states 3 to 5 draw no frames.
  void DrawItemElements(CDC* dc, VXFileWndItem& item, const CRect& cell, COLORREF back, double hoverRating,
                        int drawState);
  int GetCellWidth() const { return m_nCellMetrics[0]; }
  int GetCellHeight() const { return m_nCellMetrics[1]; }

 private:
  double BlendFactor() const;
  const VXPropertyHandler* m_pSettings;
};
