#pragma once
// CRKViewerGadgetHistogram (gadget 101): the histogram of the shown image
// as the image window's cache computed it (luminance filled, red, green
// and blue as lines), with a marker of the pixel under the pointer and its
// colour while the pointer moves over the gadget. The cache computes
// histograms only while this gadget is shown (the window's layout switches
// it). UI thread, as every gadget operation but the hover thread's.
#include <array>

#include "base/VXBlob.h"
#include "src/app/viewer/RKViewerGadget.h"

class CRKViewerGadgetHistogram : public CRKViewerGadget {
 public:
  static constexpr int kMinWidth = 264, kMinHeight = 50;
  static constexpr COLORREF kFrame{0x000080}, kBackground{0x202020}, kText{0xDCDCDC};
  static constexpr COLORREF kLuminance{0xC0C0C0}, kRed{0x0000FF}, kGreen{0x00FF00}, kBlue{0xFF0000};
  // The channels in drawing order.
  enum EChannel : int { eLuminance = 0, eRed = 1, eGreen = 2, eBlue = 3 };

  explicit CRKViewerGadgetHistogram(CWnd* owner);

  void GetSize(CSize& size) override;
  void GetRect(CRect& rect) override;
  void SetPos(int x, int y) override;
  void SetSize(int cx, int cy) override;
  void Update() override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseMove(int x, int y) override;
  void Draw(CDC* dc) override;

  bool HasData() const { return m_hasData; }
  double GetMaximum() const { return m_maximum; }
  // 256 counts of the channel (empty without data).
  const VXBlob& Channel(EChannel channel) const { return m_channels[size_t(channel)]; }
  // The plot area, relative to the gadget.
  const CRect& GetPlotRect() const { return m_plot; }
  int GetCursorX() const { return m_cursorX; }
  COLORREF GetCursorColor() const { return m_cursorColor; }

 private:
  void ComputePlotRect();
  void DrawCurves(CDC& dc) const;
  void DrawMarker(CDC& dc) const;
  bool DrawPicture(CDC* dc);

  CRect m_rect{0, 0, 264, 100};
  CRect m_plot;
  double m_maximum = 0;
  bool m_hasData = false;
  std::array<VXBlob, 4> m_channels;
  int m_cursorX = -1;  // in the owner's coordinates
  COLORREF m_cursorColor{0};
  BYTE m_pictureOpacity = 0;  // the opacity the kept picture's mask has
};
