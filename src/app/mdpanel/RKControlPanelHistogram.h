#pragma once
// CRKControlPanelHistogram: the colour histogram of the single chosen file,
// computed from its 400 x 400 preview (or, without one, its thumbnail).
// Mode 0 draws the luminance, 1 red, green and blue merged into each other,
// 2 all four with the colours outlined. With several files it shows the
// several-values text and loads no image; an image that cannot be had
// shows an empty histogram, never the previous file's.
//
// User-interface thread only. Error rule: nothing here fails; a missing
// layout record keeps mode 0.
#include "base/VXBlob.h"
#include "src/app/mdpanel/RKControlPanel.h"

class VXPIP;

class CRKControlPanelHistogram : public CRKControlPanel {
 public:
  static constexpr int kImageSize = 400;
  static constexpr int kBins = 256;

  using CRKControlPanel::CRKControlPanel;

  int GetMode() const { return m_nMode; }
  void SetMode(int nMode) { m_nMode = nMode; }
  bool HasHistogram() const { return m_bHasHistogram; }
  double GetMaximum(int nChannel) const { return m_dMax[nChannel]; }
  const CRect& GetPlotRect() const { return m_rcPlot; }
  // The histogram of the image (channel counts and maxima by the mode).
  void ComputeFrom(const VXPIP& image);
  // The plot's scale: the largest count the mode draws, at least 1.
  double ScaleMaximum() const;

  void RecalcLayout() override;
  CSize GetIdealSize() override;
  bool CanFocus() override { return false; }
  void LoadValues(bool bKeepEditStates) override;
  bool StoreValues() override;
  bool IsSearchable() override { return false; }
  void Draw(CDC* pDC) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The count of bin i of the channel (0 when the buffer is short).
  UINT Count(int nChannel, int nBin) const;
  void DrawChannel(CDC* pDC, int nChannel, double dStep, double dScale);
  bool LoadImage(UINT nFile, VXPIP& image);

  VXBlob m_histograms[4];
  double m_dMax[4] = {};
  bool m_bHasHistogram = false;
  int m_nMode = 0;
  CRect m_rcPlot;
};
