#pragma once
// CDashboardRendererImage: the camera dashboard as a markup page of the
// focused file's camera values (exposure time, aperture and ISO in large
// type; exposure program, metering, light source and flash as icons; focal
// length with its 35 mm equivalent, flash compensation, lens, model and
// maker) over a shaded panel, with an exposure-compensation scale from -3
// to +3 EV and its bar drawn beside the page's icons.
//
// The icons are slices of four strips of the shared resources' bitmaps
// folder (cam_dashboard_*.png, 24 pixels a slice), registered at
// construction in the renderer's own image manager under base + the EXIF
// value: 2000 exposure program, 1000 metering mode, 3000 light source,
// 4000 flash. A value without a slice shows its base's icon.
//
// Everything runs on the user-interface thread. The camera values come from
// the metadata store of the application's engine on every SetFiles.
//
// Error rule: nothing throws; a strip that cannot be read leaves its icons
// out (the page shows no picture for them), a page that does not parse
// draws nothing while the panel and the scale are still drawn, a file the
// store has no values of shows empty texts and the bases' icons.
#include <memory>
#include <vector>

#include "src/app/dashboard/DashboardRenderer.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPImageManager;
class CXTPMarkupContext;

class CDashboardRendererImage : public CDashboardRenderer {
 public:
  // The icon strips' bases; an icon's id is its base + the EXIF value.
  enum : UINT { kMeteringBase = 1000, kProgramBase = 2000, kLightBase = 3000, kFlashBase = 4000 };
  static constexpr int kSliceWidth = 24;

  // The size from the main window's screen (300 x 150 at 96 DPI), the strips
  // loaded from the bitmaps folder of the application's shared resources.
  CDashboardRendererImage();
  ~CDashboardRendererImage() override;
  CDashboardRendererImage(const CDashboardRendererImage&) = delete;
  CDashboardRendererImage& operator=(const CDashboardRendererImage&) = delete;

  // The page's size and the margins around it.
  CSize GetSize() const override;
  // What the margins take of a width and a height, both sides together:
  // a page as wide as an area less this fills it whole once drawn there.
  CSize GetMarginsSize() const { return CSize(2 * m_nMarginX, 2 * m_nMarginY); }
  void SetSize(CSize size) override;
  void SetFiles(const std::vector<unsigned int>& ids, unsigned int focused) override;
  void Render(CDC* pDC, const CRect& rect, int nUnused) override;

  // What the user of the renderer sets: the text drawn without files, and
  // the ISO from which the ISO text turns red (-1: never).
  void SetEmptyText(const CString& text) { m_strEmptyText = text; }
  void SetISOThreshold(int threshold) { m_nISOThreshold = threshold; }

  // ---- what SetFiles read, for the owner's tips and for tests
  unsigned int GetFocusedId() const { return m_nFocusedId; }
  double GetExposureCompValue() const { return m_dExposureComp; }
  int GetFlashCategory() const { return m_values.flashCategory; }
  // The page as Render fills it, font sizes and icon ids included.
  CString GetPageMarkup() const;
  // The scale's rectangle where Render draws into a rectangle of that size.
  CRect GetScaleRect(const CRect& rect) const;
  CXTPImageManager* GetImageManager() const { return m_images.get(); }
  // ----

  // The icon id the page names for a value of a strip: base + value when
  // the strip has a slice for the value, else the base.
  static UINT IconId(UINT base, int value);
  // 1 for a flash that fired, 2 for one that fired with red-eye reduction, else 0.
  static int FlashCategory(int flash);
  // "-2/3" as -0.667, "+0.7" as 0.7, read in the "C" locale.
  static double ParseExposureComp(const CString& text);

 private:
  struct SCameraValues {
    CString make, model, lens, exposureTime, fNumber, iso, focalLength, focalLength35, exposureComp, flash,
        flashComp;
    int exposureProgram = -1, meteringMode = 0, lightSource = -1, whiteBalance = -1, flashCategory = 0;
  };

  void LoadStrips();
  void ClearValues();
  void ReadValues();
  void Measure();
  // The scale's rows and the page's size from the sample texts.
  void MeasureSamples();
  // The text parsed and measured without limits; 0 by 0 when it does not parse.
  CSize MeasureMarkup(CString markup) const;
  CString FillPage() const;
  void DrawPanel(CDC& dc, const CRect& area, CRect& panel) const;
  // The scale's rectangle for the panel: left and right moved 80 pixels
  // right, top and bottom as Measure set them.
  CRect ScaleOf(const CRect& panel) const;
  // The width of the ticks with their gaps.
  int ScaleSpan() const;
  void DrawScale(CDC& dc, const CRect& panel) const;
  void DrawScaleLabels(CDC& dc, const CRect& scale) const;
  void DrawTicks(CDC& dc, CRect& tick) const;

  std::unique_ptr<CXTPImageManager> m_images;
  std::unique_ptr<CXTPMarkupContext> m_context;  // draws from m_images
  std::vector<unsigned int> m_ids;
  unsigned int m_nFocusedId = 0;
  COLORREF m_clrBackground = static_cast<COLORREF>(0x0C0C0C);
  CString m_strEmptyText;
  int m_nISOThreshold = -1;
  int m_nMarginX = 4, m_nMarginY = 4;
  CSize m_pageSize;
  CRect m_rcScale;
  int m_nTickCount = 19, m_nTickWidth = 2, m_nTickGap = 3;
  SCameraValues m_values;
  // The width and font sizes the samples were last measured for.
  CString m_measuredFor;
  double m_dExposureComp = 0.0;
};
