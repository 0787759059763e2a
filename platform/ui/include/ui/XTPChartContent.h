#pragma once
// The toolkit's chart content, drawn by our own code through the drawing
// layer: titles, a collection of series of points, the legend, the diagram
// and the appearance (colours of the named appearance and palette). The
// chart control (ui/XTPChartControl.h) shows it in a window; DrawContent
// draws it into any DC (the panel's copy and its export as a picture).
//
// Series: a point has an argument text, two values (value 0 is drawn, value
// 1 is the caller's own) and its label, tool tip and legend texts (by
// default the value text, the argument and its value text, the argument).
// The series' style decides the drawing: bars (vertical, or horizontal on
// a rotated diagram) against a value scale of 1, 2 or 5 steps chosen from
// the largest value, or a pie (a doughnut with a hole) whose slices run
// from the top clockwise in point order. Each point takes the palette's
// colour of its index. Points of a negative value (or one that is not a
// finite number) draw as 0.
//
// Layout: the titles at the top, the legend where its alignments put it
// (outside alignments take its room from the diagram), the diagram in the
// rest. Each drawing keeps its layout, which the hit test and the tool
// tips read; a pie whose values are all 0 draws no slices and hits none.
//
// Ownership: the content owns its titles, series, points and styles from
// the Add and Set calls on. All of it runs on the caller's thread. Error
// rule: Add calls refuse null (answering null), a name the appearance data
// does not hold is refused with FALSE and leaves the colours as they were;
// nothing else fails.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/Export.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CXTPChartContent;
class CXTPChartContainer;

// A font of the chart from a logical font (its height in pixels, negative
// for the character height as GDI takes it).
class UIP_API CXTPChartFont {
 public:
  CXTPChartFont();
  explicit CXTPChartFont(const LOGFONTW* pLogFont);
  void SetLogFont(const LOGFONTW* pLogFont);
  const LOGFONTW& GetLogFont() const { return m_logFont; }
  // A font of the face at the pixel height (the character height).
  static CXTPChartFont Make(LPCWSTR lpszFaceName, int nPixelHeight, BOOL bBold = FALSE);

 private:
  LOGFONTW m_logFont{};
};

class UIP_API CXTPChartTitle {
 public:
  CXTPChartTitle() = default;
  void SetText(LPCWSTR lpszText) { m_strText = lpszText; }
  CString GetText() const { return m_strText; }
  void SetFont(const CXTPChartFont* pFont);
  const CXTPChartFont& GetFont() const { return m_font; }

 private:
  CString m_strText;
  CXTPChartFont m_font = CXTPChartFont::Make(u"Tahoma", 24);
};

class UIP_API CXTPChartTitleCollection {
 public:
  CXTPChartTitle* Add(CXTPChartTitle* pTitle);
  void RemoveAll() { m_titles.clear(); }
  int GetCount() const { return static_cast<int>(m_titles.size()); }
  CXTPChartTitle* GetAt(int nIndex) const;

 private:
  std::vector<std::unique_ptr<CXTPChartTitle>> m_titles;
};

class UIP_API CXTPChartSeriesPoint {
 public:
  CXTPChartSeriesPoint(LPCWSTR lpszArgument, double dValue0, double dValue1 = 0);
  CString GetArgument() const { return m_strArgument; }
  // Value 0 is the one drawn; value 1 is kept for the caller.
  double GetValue(int nIndex) const { return nIndex == 1 ? m_dValue1 : m_dValue0; }
  void SetValueText(LPCWSTR lpszText) { m_strValueText = lpszText; }
  CString GetValueText() const { return m_strValueText; }
  // An empty text stands for the default named at the top of the file.
  void SetLabelText(LPCWSTR lpszText) { m_strLabelText = lpszText; }
  CString GetLabelText() const;
  void SetTooltipText(LPCWSTR lpszText) { m_strTooltipText = lpszText; }
  CString GetTooltipText() const;
  void SetLegendText(LPCWSTR lpszText) { m_strLegendText = lpszText; }
  CString GetLegendText() const;

 private:
  CString m_strArgument;
  double m_dValue0;
  double m_dValue1;
  CString m_strValueText, m_strLabelText, m_strTooltipText, m_strLegendText;
};

class UIP_API CXTPChartSeriesPointCollection {
 public:
  CXTPChartSeriesPoint* Add(CXTPChartSeriesPoint* pPoint);
  void RemoveAll() { m_points.clear(); }
  int GetCount() const { return static_cast<int>(m_points.size()); }
  CXTPChartSeriesPoint* GetAt(int nIndex) const;

 private:
  std::vector<std::unique_ptr<CXTPChartSeriesPoint>> m_points;
};

enum XTPChartBarLabelPosition {
  xtpChartBarLabelTop = 0,
  xtpChartBarLabelCenter = 1,
};

enum XTPChartPieLabelPosition {
  xtpChartPieLabelOutside = 0,
  xtpChartPieLabelInside = 1,
  xtpChartPieLabelRadial = 2,
  xtpChartPieLabelTwoColumns = 3,
};

// The labels of a series' points: shown or not, and their font.
class UIP_API CXTPChartSeriesLabel {
 public:
  void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  BOOL IsVisible() const { return m_bVisible; }
  void SetFont(const CXTPChartFont* pFont);
  const CXTPChartFont& GetFont() const { return m_font; }

 private:
  BOOL m_bVisible = TRUE;
  CXTPChartFont m_font = CXTPChartFont::Make(u"Tahoma", 11);
};

class UIP_API CXTPChartSeriesStyle {
 public:
  virtual ~CXTPChartSeriesStyle() = default;
  CXTPChartSeriesLabel* GetLabel() { return &m_label; }
  const CXTPChartSeriesLabel* GetLabel() const { return &m_label; }
  // Whether the style draws a pie (its diagram has no axes).
  virtual BOOL IsPie() const = 0;

 private:
  CXTPChartSeriesLabel m_label;
};

class UIP_API CXTPChartBarSeriesStyle : public CXTPChartSeriesStyle {
 public:
  BOOL IsPie() const override { return FALSE; }
  void SetLabelPosition(XTPChartBarLabelPosition position) { m_position = position; }
  XTPChartBarLabelPosition GetLabelPosition() const { return m_position; }

 private:
  XTPChartBarLabelPosition m_position = xtpChartBarLabelTop;
};

class UIP_API CXTPChartPieSeriesStyle : public CXTPChartSeriesStyle {
 public:
  BOOL IsPie() const override { return TRUE; }
  void SetLabelPosition(XTPChartPieLabelPosition position) { m_position = position; }
  XTPChartPieLabelPosition GetLabelPosition() const { return m_position; }
  // The hole's radius in percent of the pie's, 0 to 90 (a doughnut above 0).
  void SetHolePercent(int nPercent);
  int GetHolePercent() const { return m_nHolePercent; }

 private:
  XTPChartPieLabelPosition m_position = xtpChartPieLabelOutside;
  int m_nHolePercent = 0;
};

class UIP_API CXTPChartSeries {
 public:
  CXTPChartSeries();
  void SetName(LPCWSTR lpszName) { m_strName = lpszName; }
  CString GetName() const { return m_strName; }
  CXTPChartSeriesPointCollection* GetPoints() { return &m_points; }
  const CXTPChartSeriesPointCollection* GetPoints() const { return &m_points; }
  // Takes the style (null keeps the one before); a new series draws bars.
  void SetStyle(CXTPChartSeriesStyle* pStyle);
  CXTPChartSeriesStyle* GetStyle() const { return m_style.get(); }

 private:
  CString m_strName;
  CXTPChartSeriesPointCollection m_points;
  std::unique_ptr<CXTPChartSeriesStyle> m_style;
};

class UIP_API CXTPChartSeriesCollection {
 public:
  CXTPChartSeries* Add(CXTPChartSeries* pSeries);
  void RemoveAll() { m_series.clear(); }
  int GetCount() const { return static_cast<int>(m_series.size()); }
  CXTPChartSeries* GetAt(int nIndex) const;

 private:
  std::vector<std::unique_ptr<CXTPChartSeries>> m_series;
};

// The bar diagram: rotated, the bars run from the left; the font of the
// argument axis's labels.
class UIP_API CXTPChartDiagram2D {
 public:
  void SetRotated(BOOL bRotated) { m_bRotated = bRotated; }
  BOOL IsRotated() const { return m_bRotated; }
  void SetAxisXLabelFont(const CXTPChartFont* pFont);
  const CXTPChartFont& GetAxisXLabelFont() const { return m_axisXFont; }

 private:
  BOOL m_bRotated = FALSE;
  CXTPChartFont m_axisXFont = CXTPChartFont::Make(u"Tahoma", 11);
};

enum XTPChartLegendAlignment {
  xtpChartLegendNearOutside = 0,
  xtpChartLegendNear = 1,
  xtpChartLegendCenter = 2,
  xtpChartLegendFar = 3,
  xtpChartLegendFarOutside = 4,
};

enum XTPChartLegendDirection {
  xtpChartLegendTopToBottom = 0,
  xtpChartLegendLeftToRight = 1,
};

class UIP_API CXTPChartLegend {
 public:
  void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  BOOL IsVisible() const { return m_bVisible; }
  void SetHorizontalAlignment(XTPChartLegendAlignment alignment) { m_horizontal = alignment; }
  XTPChartLegendAlignment GetHorizontalAlignment() const { return m_horizontal; }
  void SetVerticalAlignment(XTPChartLegendAlignment alignment) { m_vertical = alignment; }
  XTPChartLegendAlignment GetVerticalAlignment() const { return m_vertical; }
  void SetDirection(XTPChartLegendDirection direction) { m_direction = direction; }
  XTPChartLegendDirection GetDirection() const { return m_direction; }
  // 0: as many columns as fit (one when the entries run top to bottom).
  void SetColumnCount(int nCount) { m_nColumnCount = nCount < 0 ? 0 : nCount; }
  int GetColumnCount() const { return m_nColumnCount; }
  void SetFont(const CXTPChartFont* pFont);
  const CXTPChartFont& GetFont() const { return m_font; }

 private:
  BOOL m_bVisible = FALSE;
  XTPChartLegendAlignment m_horizontal = xtpChartLegendFarOutside;
  XTPChartLegendAlignment m_vertical = xtpChartLegendNear;
  XTPChartLegendDirection m_direction = xtpChartLegendTopToBottom;
  int m_nColumnCount = 0;
  CXTPChartFont m_font = CXTPChartFont::Make(u"Tahoma", 11);
};

// A colour pair: a fill and the colour its gradient runs to (the same for a
// plain fill).
struct XTPChartColorPair {
  COLORREF color = RGB(0, 0, 0);
  COLORREF color2 = RGB(0, 0, 0);
};

// The colours of the named appearance and palette, from the committed
// table beside the chart's code (ChartAppearances.tsv).
class UIP_API CXTPChartAppearance {
 public:
  CXTPChartAppearance();
  // FALSE (nothing changed) for a name the table does not hold.
  BOOL LoadAppearance(LPCWSTR lpszName);
  BOOL LoadPalette(LPCWSTR lpszName);
  CString GetAppearanceName() const { return m_strAppearance; }
  CString GetPaletteName() const { return m_strPalette; }

  XTPChartColorPair m_background;        // the whole control, top to bottom
  XTPChartColorPair m_diagram;           // behind the bars or the pie
  COLORREF m_clrAxis = RGB(0, 0, 0);     // axis lines and grid
  COLORREF m_clrText = RGB(0, 0, 0);     // titles and axis labels
  COLORREF m_clrLabel = RGB(0, 0, 0);    // the points' labels
  XTPChartColorPair m_legend;            // the legend's box
  COLORREF m_clrLegendBorder = RGB(0, 0, 0);
  COLORREF m_clrLegendText = RGB(0, 0, 0);
  COLORREF m_clrSliceBorder = RGB(0, 0, 0);  // between slices and around bars
  // The palette's colour of a point index (the palette repeats).
  XTPChartColorPair GetSeriesColor(int nIndex) const;
  int GetPaletteCount() const { return static_cast<int>(m_palette.size()); }

 private:
  CString m_strAppearance;
  CString m_strPalette;
  std::vector<XTPChartColorPair> m_palette;
};

// What the last drawing placed where, in the DC's coordinates.
struct XTPChartPointLayout {
  CRect rcBar;                    // a bar's rectangle (empty for a pie)
  double startAngle = 0;          // a slice: degrees clockwise from the top
  double sweepAngle = 0;
  CRect rcLabel;                  // empty when no label shows
  CString strLabel;
};

struct XTPChartLayout {
  CRect rcBounds;
  CRect rcTitles;
  CRect rcLegend;   // empty without a legend
  CRect rcDiagram;  // the diagram's whole area (axes included)
  CRect rcPlot;     // a bar diagram's plot area inside the axes
  BOOL bPie = FALSE;
  CPoint ptCenter;  // a pie's centre and its radii
  int nRadius = 0;
  int nHoleRadius = 0;
  double dAxisMaximum = 0;  // a bar diagram's scale: its end and its step
  double dAxisStep = 0;
  int nArgumentStride = 1;  // every n-th argument of a bar diagram is labelled
  int nLegendColumns = 0;  // the legend's columns and rows drawn
  int nLegendRows = 0;
  std::vector<CRect> legendEntries;
  std::vector<XTPChartPointLayout> points;
};

class UIP_API CXTPChartContent {
 public:
  CXTPChartContent();
  ~CXTPChartContent();
  CXTPChartContent(const CXTPChartContent&) = delete;
  CXTPChartContent& operator=(const CXTPChartContent&) = delete;

  CXTPChartTitleCollection* GetTitles() { return &m_titles; }
  CXTPChartSeriesCollection* GetSeries() { return &m_series; }
  CXTPChartLegend* GetLegend() { return &m_legend; }
  CXTPChartDiagram2D* GetDiagram() { return &m_diagram; }
  CXTPChartAppearance* GetAppearance() { return &m_appearance; }
  // Texts that start with '<' are drawn as the toolkit's markup while on
  // (in the chart's font; their colours are the markup's own).
  void EnableMarkup(BOOL bEnable = TRUE) { m_bMarkup = bEnable; }
  BOOL IsMarkupEnabled() const { return m_bMarkup; }

  // The window that shows the content hears of changes through
  // OnChartChanged (the control sets itself).
  void SetContainer(CXTPChartContainer* pContainer) { m_pContainer = pContainer; }
  // Tells the container that the content changed (it redraws).
  void OnChartChanged();

  // Lays the content out in the rectangle and draws it into the DC.
  void DrawContent(CDC* pDC, const CRect& rcBounds);
  // The layout of the last DrawContent.
  const XTPChartLayout& GetLayout() const { return m_layout; }
  // The index of the first series' point whose bar or slice holds the
  // point of the last drawing; -1 beside them.
  int HitTest(CPoint point) const;
  CXTPChartSeriesPoint* HitTestPoint(CPoint point) const;
  // The bounds of a point's bar or slice in the last drawing.
  CRect GetPointBounds(int nIndex) const;

 private:
  struct Painter;
  CXTPChartTitleCollection m_titles;
  CXTPChartSeriesCollection m_series;
  CXTPChartLegend m_legend;
  CXTPChartDiagram2D m_diagram;
  CXTPChartAppearance m_appearance;
  BOOL m_bMarkup = TRUE;
  CXTPChartContainer* m_pContainer = nullptr;
  XTPChartLayout m_layout;
  // Text sizes by font, resolution and text: a repainted chart measures
  // nothing again (emptied when it grows past a few thousand).
  std::map<std::u16string, SIZE> m_measured;
};
