// The chart content's model (ui/XTPChartContent.h): fonts, titles, series
// and their points and styles, the legend, the diagram, and the appearance
// read from the committed table ChartAppearances.tsv. The layout lives in
// ChartLayout.cpp, the drawing in ChartPaint.cpp.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/XTPChartControl.h"
#include "ui/XTPChartContent.h"

// The appearance table as one text, with a row on each line and tabs between the fields. It is
// parsed once into rows, from which CXTPChartAppearance picks its colours by name. The rest of the
// code here keeps the chart's objects: collections own what is added to them, setters ignore null,
// and points fall back from one text to another. A hit on the chart is turned into a point through
// the last layout.
extern const char kChartAppearancesTable[];

namespace {

// One row of the table: kind, name, element (or palette index), colours.
struct ChartContentRow {
  // Views into the table's text, not copies. They stay valid because the table lives as long as
  // the program.
  std::string_view kind, name, element;
  COLORREF color = RGB(0, 0, 0), color2 = RGB(0, 0, 0);
};

// Reads "#RRGGBB"; a text of another length or without the '#' gives black. "#1E90FF" gives red
// 30, green 144 and blue 255. The order matters, since a COLORREF holds red in its lowest byte.
COLORREF ChartContentColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return RGB(0, 0, 0);
  // Copied into a string because strtoul needs a terminating zero, which a view into the table
  // doesn't have.
  const unsigned long v = std::strtoul(std::string(text.substr(1)).c_str(), nullptr, 16);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::vector<std::string_view> ChartContentFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Empty fields are kept, so a line with four tabs has five fields even when some are blank. The
  // part after the last tab is added below.
  for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The table's rows, read once (comment lines start with '#').
const std::vector<ChartContentRow>& ChartContentRows() {
  // Built on the first call and shared by all appearances after that; the language makes this
  // first call happen only once, even from several threads.
  static const std::vector<ChartContentRow> rows = [] {
    std::vector<ChartContentRow> read;
    std::string_view text(kChartAppearancesTable);
    while (!text.empty()) {
      // The last line may lack a line end: find() then gives npos, and both limits hold the cut to
      // the text that is left.
      const size_t end = std::min(text.find('\n'), text.size());
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      if (line.empty() || line[0] == '#') continue;
      const auto f = ChartContentFields(line);
      // Only rows of exactly five fields count; others are skipped without notice.
      if (f.size() != 5) continue;
      read.push_back({f[0], f[1], f[2], ChartContentColor(f[3]), ChartContentColor(f[4])});
    }
    return read;
  }();
  return rows;
}

// The table's names are compared as bytes, so a wide name is narrowed first. Characters outside
// ASCII become '?', and null gives an empty name.
std::string ChartContentAscii(LPCWSTR text) {
  std::string ascii;
  for (; text && *text; ++text) ascii += *text < 0x80 ? static_cast<char>(*text) : '?';
  return ascii;
}

LOGFONTW ChartContentLogFont(LPCWSTR face, int pixelHeight, BOOL bold) {
  LOGFONTW logFont{};
  // A negative height asks for the height of the characters themselves, without the internal
  // leading a positive one would include.
  logFont.lfHeight = -pixelHeight;
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  // Copies at most LF_FACESIZE - 1 characters; the structure starts zeroed, so the name stays
  // terminated even when it is cut.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) logFont.lfFaceName[i] = face[i];
  return logFont;
}

// The shared bounds check of the collections' GetAt methods: null for an index outside the list.
// The collection stays the owner.
template <typename Owned>
Owned* ChartContentAt(const std::vector<std::unique_ptr<Owned>>& items, int index) {
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index].get() : nullptr;
}

}  // namespace

// ---- fonts, titles, labels, the legend and the diagram

CXTPChartFont::CXTPChartFont() : m_logFont(ChartContentLogFont(u"Tahoma", 11, FALSE)) {}

// Sets the default font first, so a null pointer leaves Tahoma at 11 pixels.
CXTPChartFont::CXTPChartFont(const LOGFONTW* pLogFont) : CXTPChartFont() { SetLogFont(pLogFont); }

void CXTPChartFont::SetLogFont(const LOGFONTW* pLogFont) {
  if (pLogFont) m_logFont = *pLogFont;
}

CXTPChartFont CXTPChartFont::Make(LPCWSTR lpszFaceName, int nPixelHeight, BOOL bBold) {
  const LOGFONTW logFont = ChartContentLogFont(lpszFaceName, nPixelHeight, bBold);
  return CXTPChartFont(&logFont);
}

void CXTPChartTitle::SetFont(const CXTPChartFont* pFont) {
  if (pFont) m_font = *pFont;
}

void CXTPChartSeriesLabel::SetFont(const CXTPChartFont* pFont) {
  if (pFont) m_font = *pFont;
}

void CXTPChartLegend::SetFont(const CXTPChartFont* pFont) {
  if (pFont) m_font = *pFont;
}

void CXTPChartDiagram2D::SetAxisXLabelFont(const CXTPChartFont* pFont) {
  if (pFont) m_axisXFont = *pFont;
}

// Limited to 0 to 90, so 120 becomes 90 and a ring always remains around the hole.
void CXTPChartPieSeriesStyle::SetHolePercent(int nPercent) { m_nHolePercent = std::clamp(nPercent, 0, 90); }

// ---- collections

CXTPChartTitle* CXTPChartTitleCollection::Add(CXTPChartTitle* pTitle) {
  if (!pTitle) return nullptr;
  // The collection takes ownership and deletes the title itself. The returned pointer is only for
  // further setup, and the same title must not be added twice.
  m_titles.emplace_back(pTitle);
  return pTitle;
}

CXTPChartTitle* CXTPChartTitleCollection::GetAt(int nIndex) const { return ChartContentAt(m_titles, nIndex); }

CXTPChartSeriesPoint::CXTPChartSeriesPoint(LPCWSTR lpszArgument, double dValue0, double dValue1)
    : m_strArgument(lpszArgument), m_dValue0(dValue0), m_dValue1(dValue1) {}

CString CXTPChartSeriesPoint::GetLabelText() const {
  // Falls back to the value's text. The tooltip and the legend below have their own fallbacks, so
  // setting one text leaves the others as they are.
  return m_strLabelText.IsEmpty() ? m_strValueText : m_strLabelText;
}

CString CXTPChartSeriesPoint::GetTooltipText() const {
  if (!m_strTooltipText.IsEmpty()) return m_strTooltipText;
  // With the argument "src" and the value text "12 KB" the tooltip reads "src: 12 KB"; without a
  // value text it is just the argument.
  return m_strValueText.IsEmpty() ? m_strArgument : m_strArgument + u": " + m_strValueText;
}

CString CXTPChartSeriesPoint::GetLegendText() const {
  return m_strLegendText.IsEmpty() ? m_strArgument : m_strLegendText;
}

CXTPChartSeriesPoint* CXTPChartSeriesPointCollection::Add(CXTPChartSeriesPoint* pPoint) {
  if (!pPoint) return nullptr;
  m_points.emplace_back(pPoint);
  return pPoint;
}

CXTPChartSeriesPoint* CXTPChartSeriesPointCollection::GetAt(int nIndex) const {
  return ChartContentAt(m_points, nIndex);
}

// Starts with a bar style, and SetStyle ignores null, so the layout can use the style without
// checking for one.
CXTPChartSeries::CXTPChartSeries() : m_style(std::make_unique<CXTPChartBarSeriesStyle>()) {}

void CXTPChartSeries::SetStyle(CXTPChartSeriesStyle* pStyle) {
  // Takes ownership and deletes the style before it; pointers to the old style are invalid
  // afterwards.
  if (pStyle) m_style.reset(pStyle);
}

CXTPChartSeries* CXTPChartSeriesCollection::Add(CXTPChartSeries* pSeries) {
  if (!pSeries) return nullptr;
  m_series.emplace_back(pSeries);
  return pSeries;
}

CXTPChartSeries* CXTPChartSeriesCollection::GetAt(int nIndex) const { return ChartContentAt(m_series, nIndex); }

// ---- the appearance

CXTPChartAppearance::CXTPChartAppearance() {
  LoadAppearance(u"CHART_APPEARANCE_NATURE");
  LoadPalette(u"CHART_PALETTE_RAINBOW");
}

BOOL CXTPChartAppearance::LoadAppearance(LPCWSTR lpszName) {
  const std::string name = ChartContentAscii(lpszName);
  struct Slot {
    std::string_view element;
    XTPChartColorPair* pair;
    COLORREF* single;
  };
  // Maps each element name to the member it sets: a pair takes both colours of the row, a single
  // colour takes only the first.
  const Slot slots[] = {
      {"background", &m_background, nullptr}, {"diagram", &m_diagram, nullptr},
      {"axis", nullptr, &m_clrAxis},          {"text", nullptr, &m_clrText},
      {"label", nullptr, &m_clrLabel},        {"legend", &m_legend, nullptr},
      {"legendborder", nullptr, &m_clrLegendBorder}, {"legendtext", nullptr, &m_clrLegendText},
      {"sliceborder", nullptr, &m_clrSliceBorder},
  };
  // The rows are gathered before anything is written, so an unknown name returns FALSE and leaves
  // the appearance as it was. Elements the named appearance doesn't list keep their former
  // colours.
  std::vector<const ChartContentRow*> rows;
  for (const ChartContentRow& row : ChartContentRows())
    if (row.kind == "appearance" && row.name == name) rows.push_back(&row);
  if (rows.empty()) return FALSE;
  for (const ChartContentRow* row : rows) {
    for (const Slot& slot : slots) {
      if (slot.element != row->element) continue;
      if (slot.pair) *slot.pair = {row->color, row->color2};
      if (slot.single) *slot.single = row->color;
    }
  }
  m_strAppearance = lpszName;
  return TRUE;
}

BOOL CXTPChartAppearance::LoadPalette(LPCWSTR lpszName) {
  const std::string name = ChartContentAscii(lpszName);
  std::vector<XTPChartColorPair> palette;
  // The colours are taken in the order of the table's rows; the index field is not read. The old
  // palette is replaced only if at least one row was found.
  for (const ChartContentRow& row : ChartContentRows())
    if (row.kind == "palette" && row.name == name) palette.push_back({row.color, row.color2});
  if (palette.empty()) return FALSE;
  m_palette = std::move(palette);
  m_strPalette = lpszName;
  return TRUE;
}

XTPChartColorPair CXTPChartAppearance::GetSeriesColor(int nIndex) const {
  // The negative index has to be caught first, as the remainder below is taken unsigned. Past the
  // end the colours start again: in a palette of 8, index 10 gets colour 2.
  if (m_palette.empty() || nIndex < 0) return {};
  return m_palette[nIndex % m_palette.size()];
}

// ---- the content

CXTPChartContent::CXTPChartContent() = default;

CXTPChartContent::~CXTPChartContent() = default;

void CXTPChartContent::OnChartChanged() {
  // Does nothing without a container. CXTPChartControl sets itself as the container when it is
  // built and clears it when it is destroyed.
  if (m_pContainer) m_pContainer->OnChartChanged();
}

CXTPChartSeriesPoint* CXTPChartContent::HitTestPoint(CPoint point) const {
  const int index = HitTest(point);
  CXTPChartSeries* series = m_series.GetAt(0);
  // The index comes from the last layout, while the points are the series' current ones. If points
  // have gone since then, GetAt returns null rather than a wrong object.
  return index >= 0 && series ? series->GetPoints()->GetAt(index) : nullptr;
}
