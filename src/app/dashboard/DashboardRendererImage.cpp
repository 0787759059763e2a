// The camera dashboard of DashboardRendererImage.h: its strips, the camera
// values of the focused file, the page and the exposure scale.
#include "src/app/dashboard/DashboardRendererImage.h"

#include <algorithm>
#include <clocale>
#include <iterator>
#include <utility>

#include "base/VXLangString.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "ui/AfxWin.h"
#include "win32/Crt.h"

namespace {

// ---- the icon strips: each row registers the slice for the EXIF value
struct DashboardSlice {
  int value;
  int slice;
};

struct DashboardStrip {
  const char16_t* file;
  UINT base;
  const DashboardSlice* rows;
  size_t count;
};

constexpr DashboardSlice kDashboardProgram[] = {{0, 0}, {1, 3}, {2, 0}, {3, 2}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 9}};
constexpr DashboardSlice kDashboardMeter[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 7}, {6, 5}, {255, 0}};
constexpr DashboardSlice kDashboardLight[] = {{0, 0},  {1, 1},  {2, 2},  {3, 3},  {4, 4},  {9, 5},  {10, 6}, {11, 7},
                                              {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}, {17, 0}, {18, 0}, {19, 0},
                                              {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {255, 0}};
constexpr DashboardSlice kDashboardFlash[] = {{0, 0},  {1, 1},  {5, 1},  {7, 1},  {8, 0},  {9, 1},  {13, 1},
                                              {15, 1}, {16, 0}, {20, 0}, {24, 0}, {25, 1}, {29, 1}, {31, 1},
                                              {32, 0}, {48, 2}, {65, 2}, {69, 2}, {71, 2}, {73, 2}, {77, 2},
                                              {79, 2}, {80, 2}, {88, 0}, {89, 2}, {93, 2}, {95, 2}};

constexpr DashboardStrip kDashboardStrips[] = {
    {u"cam_dashboard_programmode.png", CDashboardRendererImage::kProgramBase, kDashboardProgram, std::size(kDashboardProgram)},
    {u"cam_dashboard_meter.png", CDashboardRendererImage::kMeteringBase, kDashboardMeter, std::size(kDashboardMeter)},
    {u"cam_dashboard_wb.png", CDashboardRendererImage::kLightBase, kDashboardLight, std::size(kDashboardLight)},
    {u"cam_dashboard_flash.png", CDashboardRendererImage::kFlashBase, kDashboardFlash, std::size(kDashboardFlash)},
};

// A flash that fired with red-eye reduction has no slice under 4000 + its
// category: it shows the red-eye slice, registered for this flash value.
constexpr int kDashboardRedEyeFlash = 69;

constexpr int kDashboardFiredFlashes[] = {1, 5, 7, 9, 13, 15, 25, 29, 31};
constexpr int kDashboardRedEyeFlashes[] = {69, 71, 73, 77, 79, 89, 93, 95};

// ---- colours
constexpr COLORREF kDashboardPanel = static_cast<COLORREF>(0xDCDCDC);
constexpr COLORREF kDashboardInk = static_cast<COLORREF>(0x202020);
constexpr COLORREF kDashboardISOWarning = static_cast<COLORREF>(0x0000C8);
constexpr COLORREF kDashboardBlack = static_cast<COLORREF>(0);
// The scale starts this far right of the panel's left edge, beside the icons.
constexpr int kDashboardScaleIndent = 80;
// Pixels of bar per EV.
constexpr int kDashboardBarPerEV = 15;

// ---- the page
constexpr const char16_t* kDashboardFirstRowSample =
    u"<TextBlock HorizontalAlignment='Left' VerticalAlignment='Center' FontSize='{fs18}' Foreground='#000000'>"
    u"<Bold>8</Bold> <Italic>f</Italic> 4</TextBlock>";

constexpr const char16_t* kDashboardPage =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' VerticalAlignment='Top' HorizontalAlignment='Left'>"
    u"<StackPanel>"
    u"<Grid Width='{panelwidth}' HorizontalAlignment='Center' VerticalAlignment='Top'>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='32'/><ColumnDefinition Width='Auto'/>"
    u"<ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Border Grid.Column='0'><Image Source='{i_pmode}' Margin='4,4,0,0'/></Border>"
    u"<Border Grid.Column='1' Padding='4,0,0,0'><TextBlock HorizontalAlignment='Left' VerticalAlignment='Center' "
    u"FontSize='{fs18}' Foreground='#000000'><Bold>{speed}</Bold> <Italic>f</Italic> {fnumber}</TextBlock></Border>"
    u"<Border Grid.Column='2' Padding='4,0,8,0'><TextBlock HorizontalAlignment='Right' VerticalAlignment='Center' "
    u"FontSize='{fs14}' Foreground='{fgiso}'>ISO {iso}</TextBlock></Border>"
    u"</Grid>"
    u"<Grid Width='{panelwidth}' HorizontalAlignment='Center' VerticalAlignment='Center'>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='32'/><ColumnDefinition Width='32'/>"
    u"<ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition Height='50'/></Grid.RowDefinitions>"
    u"<Image Grid.Column='0' Source='{i_mmode}' HorizontalAlignment='Center' VerticalAlignment='Center' Margin='4,0,0,0'/>"
    u"<Image Grid.Column='1' Source='{i_lmode}' HorizontalAlignment='Center' VerticalAlignment='Center'/>"
    u"<TextBlock Grid.Column='2'/>"
    u"</Grid>"
    u"<Grid Width='{panelwidth}' HorizontalAlignment='Center' VerticalAlignment='Center'>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='32'/>"
    u"<ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition Height='Auto'/></Grid.RowDefinitions>"
    u"<Border Grid.Row='0' Grid.Column='0' Padding='8,0,0,0'><TextBlock VerticalAlignment='Center' "
    u"HorizontalAlignment='Left' Foreground='#000000' FontSize='{fs12}'><Bold>{focal}</Bold> (<Run "
    u"FontSize='{fs11}'>{focal35}</Run><Run BaselineAlignment='Subscript' FontSize='{fs6}'>35mm</Run>)</TextBlock>"
    u"</Border>"
    u"<Image Grid.Row='0' Grid.Column='1' Source='{i_fmode}' HorizontalAlignment='Center' VerticalAlignment='Center' "
    u"Margin='4,0,0,0'/>"
    u"<TextBlock Grid.Row='0' Grid.Column='2' VerticalAlignment='Center' HorizontalAlignment='Left' "
    u"Foreground='#000000' FontSize='{fs12}'>{flashev}</TextBlock>"
    u"<Border Grid.Row='1' Grid.Column='0' Padding='8,0,4,0'><TextBlock TextWrapping='Wrap' VerticalAlignment='Center' "
    u"HorizontalAlignment='Left' Foreground='#303030' FontSize='{fs8}'>{lens}</TextBlock></Border>"
    u"<TextBlock Grid.Row='1' Grid.Column='1' Foreground='#000000'/>"
    u"<Border Grid.Row='1' Grid.Column='2' Padding='0,0,8,0'><TextBlock VerticalAlignment='Center' "
    u"HorizontalAlignment='Left' Foreground='#303030' FontSize='{fs7}' TextTrimming='CharacterEllipsis'>"
    u"{model} {make}</TextBlock></Border>"
    u"</Grid>"
    u"</StackPanel></Page>";

using DashboardValues = std::vector<std::pair<const char16_t*, CString>>;

// Every "{name}" of the list replaced in one pass, so that a camera text
// holding a placeholder's name stays as it is.
CString DashboardFill(const CString& text, const DashboardValues& values) {
  std::u16string out;
  const std::u16string& in = text.str();
  for (size_t at = 0; at < in.size();) {
    const auto found = in[at] != u'{' ? values.end() : std::find_if(values.begin(), values.end(), [&](const auto& v) {
      return in.compare(at, std::char_traits<char16_t>::length(v.first), v.first) == 0;
    });
    if (found == values.end()) {
      out += in[at++];
      continue;
    }
    out += found->second.str();
    at += std::char_traits<char16_t>::length(found->first);
  }
  return CString(out.c_str());
}

DashboardValues DashboardFontSizes() {
  const auto points = [](double size) { return CMarkupHelper::FormatFontSize(size, nullptr); };
  return {{u"{fs18}", points(18)}, {u"{fs14}", points(14)}, {u"{fs12}", points(12)}, {u"{fs11}", points(11)},
          {u"{fs6}", points(6)},   {u"{fs8}", points(8)},   {u"{fs7}", points(8)}};
}

CString DashboardNumber(LONG value) {
  CString text;
  text.Format(u"%ld", value);
  return text;
}

COrvidaApp* DashboardApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

const DashboardStrip* DashboardStripOf(UINT base) {
  for (const DashboardStrip& strip : kDashboardStrips)
    if (strip.base == base) return &strip;
  return nullptr;
}

// Each row's slice of the strip file under base + value, normal state.
void DashboardRegister(CXTPImageManager& images, const CString& path, const DashboardStrip& strip) {
  VXPIP picture;
  CBitmap bitmap;
  if (!picture.Load(path) || !picture.GetBitmap(bitmap, nullptr, 32)) return;
  const CSize slice(CDashboardRendererImage::kSliceWidth, picture.Height());
  for (size_t i = 0; i < strip.count; ++i) {
    // Slices before the row's are skipped (id 0), so the one cut is the row's.
    std::vector<UINT> ids(static_cast<size_t>(strip.rows[i].slice) + 1, 0);
    ids.back() = strip.base + static_cast<UINT>(strip.rows[i].value);
    images.SetIcons(static_cast<HBITMAP>(bitmap.GetSafeHandle()), ids.data(), static_cast<int>(ids.size()), slice,
                    xtpImageNormal);
  }
}

CString DashboardText(const VXMetabase::CTagValues& values, bool (VXMetabase::CTagValues::*get)(VXLangString&) const) {
  VXLangString value;
  return (values.*get)(value) ? value.Value() : CString();
}

template <size_t N>
bool DashboardAmong(const int (&list)[N], int value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

}  // namespace

CDashboardRendererImage::CDashboardRendererImage()
    : m_images(std::make_unique<CXTPImageManager>()), m_context(std::make_unique<CXTPMarkupContext>()) {
  CWnd* main = AfxGetMainWnd();
  CClientDC screen(main && main->GetSafeHwnd() ? main : nullptr);
  m_nWidth = screen.GetDeviceCaps(LOGPIXELSX) * 300 / 96;
  m_nHeight = screen.GetDeviceCaps(LOGPIXELSY) * 150 / 96;
  m_context->SetImageManager(m_images.get());
  LoadStrips();
  Measure();
}

CDashboardRendererImage::~CDashboardRendererImage() = default;

CSize CDashboardRendererImage::GetSize() const {
  return CSize(m_pageSize.cx + 2 * m_nMarginX, m_pageSize.cy + 2 * m_nMarginY);
}

void CDashboardRendererImage::SetSize(CSize size) {
  CDashboardRenderer::SetSize(size);
  Measure();
}

void CDashboardRendererImage::LoadStrips() {
  COrvidaApp* app = DashboardApp();
  if (!app) return;
  const CString folder = app->GetAppDataFolder() + u"resources\\bitmaps\\";
  for (const DashboardStrip& strip : kDashboardStrips) DashboardRegister(*m_images, folder + strip.file, strip);
}

// ---- values

UINT CDashboardRendererImage::IconId(UINT base, int value) {
  const DashboardStrip* strip = DashboardStripOf(base);
  if (!strip) return base;
  const auto* end = strip->rows + strip->count;
  return std::find_if(strip->rows, end, [&](const DashboardSlice& s) { return s.value == value; }) != end
             ? base + static_cast<UINT>(value)
             : base;
}

int CDashboardRendererImage::FlashCategory(int flash) {
  if (DashboardAmong(kDashboardFiredFlashes, flash)) return 1;
  return DashboardAmong(kDashboardRedEyeFlashes, flash) ? 2 : 0;
}

double CDashboardRendererImage::ParseExposureComp(const CString& text) {
  // Camera values are written with a point whatever the user's locale.
  static const _locale_t numbers = _create_locale(LC_ALL, "C");
  const int slash = text.GetLength() > 1 ? text.Find(u'/', 1) : -1;
  if (slash < 0) return _wtof_l(text.GetString(), numbers);
  const double numerator = _wtof_l(text.Left(slash).GetString(), numbers);
  const double denominator = _wtof_l(text.Mid(slash + 1).GetString(), numbers);
  return denominator > 1e-11 ? numerator / denominator : numerator;
}

void CDashboardRendererImage::SetFiles(const std::vector<unsigned int>& ids, unsigned int focused) {
  m_ids = ids;
  m_nFocusedId = focused != 0 ? focused : (ids.size() == 1 ? ids.front() : 0);
  ClearValues();
  ReadValues();
  m_dExposureComp = ParseExposureComp(m_values.exposureComp);
  Measure();
}

void CDashboardRendererImage::ClearValues() {
  m_values = SCameraValues();
  m_dExposureComp = 0.0;
}

void CDashboardRendererImage::ReadValues() {
  COrvidaApp* app = DashboardApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (m_nFocusedId == 0 || !engine || !engine->IsOpen()) return;
  using Values = VXMetabase::CTagValues;
  Values read(&engine->Metabase());
  if (!engine->Metabase().GetFileValues(m_nFocusedId, read, nullptr, nullptr, true)) return;
  SCameraValues& v = m_values;
  v.make = DashboardText(read, &Values::GetMake);
  v.model = DashboardText(read, &Values::GetModel);
  v.lens = DashboardText(read, &Values::GetLensInfo);
  v.exposureTime = DashboardText(read, &Values::GetExposureTime);
  v.fNumber = DashboardText(read, &Values::GetFNumber);
  v.iso = DashboardText(read, &Values::GetISO);
  v.focalLength = DashboardText(read, &Values::GetFocalLength);
  v.focalLength35 = DashboardText(read, &Values::GetFocalLengthIn35mmFormat);
  v.exposureComp = DashboardText(read, &Values::GetExposureComp);
  v.flash = DashboardText(read, static_cast<bool (Values::*)(VXLangString&) const>(&Values::GetFlashMode));
  v.flashComp = DashboardText(read, &Values::GetFlashExposureComp);
  // A key the store does not give keeps its cleared value.
  const auto key = [&](bool (Values::*get)(int&) const, int& out) {
    if (int k = 0; (read.*get)(k)) out = k;
  };
  key(&Values::GetExposureProgram, v.exposureProgram);
  key(&Values::GetMeteringMode, v.meteringMode);
  key(&Values::GetLightSource, v.lightSource);
  key(&Values::GetWhiteBalance, v.whiteBalance);
  int flash = -1;
  key(static_cast<bool (Values::*)(int&) const>(&Values::GetFlashMode), flash);
  v.flashCategory = FlashCategory(flash);
}

// ---- the page

CSize CDashboardRendererImage::MeasureMarkup(CString markup) const {
  CXTPMarkupUIElement* element = m_context->Parse(DashboardFill(markup, DashboardFontSizes()).GetString());
  if (!element) return CSize(0, 0);
  const CSize size = XTPMarkupMeasureElement(element, 0x7FFFFFFF, 0x7FFFFFFF);
  XTPMarkupReleaseElement(element);
  return size;
}

void CDashboardRendererImage::Measure() {
  m_nTickWidth = 2;
  m_nTickGap = 3;
  m_nTickCount = 19;
  // What is measured are samples, whatever the file: only the panel's width
  // and the font sizes change them, so stepping through files measures once.
  CString key;
  key.Format(u"%d", m_nWidth);
  for (const auto& size : DashboardFontSizes()) key += CString(u" ") + size.second;
  if (key != m_measuredFor) MeasureSamples();
  m_measuredFor = key;
  m_nWidth = std::max<int>(m_nWidth, m_pageSize.cx);
  m_nHeight = std::max<int>(m_nHeight, m_pageSize.cy);
}

void CDashboardRendererImage::MeasureSamples() {
  const int firstRow = MeasureMarkup(kDashboardFirstRowSample).cy;
  m_rcScale = CRect(0, firstRow + 4, 0, firstRow + 44);
  const DashboardValues sample = {
      {u"{panelwidth}", DashboardNumber(m_nWidth)},
      {u"{speed}", u"8/8888"},
      {u"{fnumber}", u"88.8"},
      {u"{iso}", u"888,888"},
      {u"{fgiso}", u"#000000"},
      // The bases' icons stand in for every icon: they are as tall as the
      // ones drawn, so the rows measured hold them (an id without a
      // picture measures 0 and would let the last row fall off the panel).
      {u"{i_pmode}", DashboardNumber(kProgramBase)},
      {u"{i_mmode}", DashboardNumber(kMeteringBase)},
      {u"{i_lmode}", DashboardNumber(kLightBase)},
      {u"{i_fmode}", DashboardNumber(kFlashBase)},
      {u"{focal}", u"8888"},
      {u"{focal35}", u"8888"},
      {u"{flashev}", u"+8.8"},
      {u"{lens}", u"AF-S NIKKOR 70-200mm f/2.8G ED VR III"},
      {u"{make}", u"Maker"},
      {u"{model}", u"Model"},
  };
  m_pageSize = MeasureMarkup(DashboardFill(kDashboardPage, sample));
}

CString CDashboardRendererImage::GetPageMarkup() const { return DashboardFill(FillPage(), DashboardFontSizes()); }

CString CDashboardRendererImage::FillPage() const {
  const SCameraValues& v = m_values;
  const bool warn = m_nISOThreshold >= 0 && _wtol(v.iso.GetString()) >= m_nISOThreshold;
  const auto icon = [](UINT id) { return DashboardNumber(static_cast<LONG>(id)); };
  const UINT flashIcon = v.flashCategory == 2 ? kFlashBase + kDashboardRedEyeFlash : IconId(kFlashBase, v.flashCategory);
  const DashboardValues values = {
      {u"{panelwidth}", DashboardNumber(m_nWidth)},
      {u"{speed}", VXXML::EscapeString(v.exposureTime)},
      {u"{fnumber}", VXXML::EscapeString(v.fNumber)},
      {u"{iso}", VXXML::EscapeString(v.iso)},
      {u"{fgiso}", CRKPaintManager::HTMLColor(warn ? kDashboardISOWarning : kDashboardBlack)},
      {u"{i_pmode}", icon(IconId(kProgramBase, v.exposureProgram))},
      {u"{i_mmode}", icon(IconId(kMeteringBase, v.meteringMode))},
      {u"{i_lmode}", icon(IconId(kLightBase, v.lightSource))},
      {u"{i_fmode}", icon(flashIcon)},
      {u"{focal}", VXXML::EscapeString(v.focalLength)},
      {u"{focal35}", VXXML::EscapeString(v.focalLength35)},
      {u"{flashev}", VXXML::EscapeString(v.flashComp)},
      {u"{lens}", VXXML::EscapeString(v.lens)},
      {u"{make}", VXXML::EscapeString(v.make)},
      {u"{model}", VXXML::EscapeString(v.model)},
  };
  return DashboardFill(kDashboardPage, values);
}

// ---- drawing

void CDashboardRendererImage::Render(CDC* pDC, const CRect& rect, int /*nUnused*/) {
  if (!pDC || rect.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(pDC, rect);
  CDC& dc = offscreen;
  CRect panel;
  DrawPanel(dc, CRect(0, 0, rect.Width(), rect.Height()), panel);
  if (m_ids.empty()) {
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, panel, m_strEmptyText.GetString(),
                                          kDashboardInk, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  } else {
    if (CXTPMarkupUIElement* page = m_context->Parse(GetPageMarkup().GetString())) {
      // Drawn in the font it was measured in: the page's empty texts take
      // the DC's font, and another one would push the last row out.
      HGDIOBJ font = ::SelectObject(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
      XTPMarkupRenderElement(page, dc.m_hDC, &panel);
      ::SelectObject(dc.m_hDC, font);
      XTPMarkupReleaseElement(page);
    }
    DrawScale(dc, panel);
  }
  offscreen.BitBlt(pDC, rect.left, rect.top, 0, 0, 0, 0);
}

void CDashboardRendererImage::DrawPanel(CDC& dc, const CRect& area, CRect& panel) const {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  CRect whole = area;
  paint.GradientFill(&dc, &whole, CRKPaintManager::DarkenColor(m_clrBackground, 32),
                     CRKPaintManager::LightenColor(m_clrBackground, 32), FALSE);
  panel = area;
  panel.DeflateRect(m_nMarginX, m_nMarginY);
  paint.GradientFill(&dc, &panel, kDashboardPanel, CRKPaintManager::DarkenColor(kDashboardPanel, 32), FALSE);
  dc.Draw3dRect(&panel, CRKPaintManager::DarkenColor(kDashboardPanel, 64),
                CRKPaintManager::LightenColor(kDashboardPanel, 32));
}

CRect CDashboardRendererImage::GetScaleRect(const CRect& rect) const {
  CRect panel(0, 0, rect.Width(), rect.Height());
  panel.DeflateRect(m_nMarginX, m_nMarginY);
  return ScaleOf(panel);
}

CRect CDashboardRendererImage::ScaleOf(const CRect& panel) const {
  return CRect(panel.left + kDashboardScaleIndent, m_rcScale.top, panel.right + kDashboardScaleIndent, m_rcScale.bottom);
}

int CDashboardRendererImage::ScaleSpan() const { return m_nTickCount * m_nTickWidth + (m_nTickCount - 1) * m_nTickGap; }

void CDashboardRendererImage::DrawScale(CDC& dc, const CRect& panel) const {
  const CRect s = ScaleOf(panel);
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  CRect tick(s.left, s.top + (metrics ? metrics->tmHeight : 0) + 2, s.left + m_nTickWidth, s.bottom - 4);
  DrawScaleLabels(dc, s);
  DrawTicks(dc, tick);
  const CRect text(m_nMarginX + tick.right - 3, s.top, s.right, tick.bottom - 4);
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, text, m_values.exposureComp.GetString(),
                                        kDashboardInk, DT_SINGLELINE | DT_BOTTOM);
  const int middle = s.left + ScaleSpan() / 2;
  const int end = middle + static_cast<int>(kDashboardBarPerEV * std::clamp(m_dExposureComp, -3.0, 3.0));
  const CRect bar(std::min(middle, end), tick.top + 8, std::max(middle, end), tick.top + 12);
  dc.FillSolidRect(&bar, kDashboardInk);
}

void CDashboardRendererImage::DrawScaleLabels(CDC& dc, const CRect& s) const {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const COLORREF light = CRKPaintManager::LightenColor(kDashboardInk, 100);
  const CRect labels(s.left, s.top, s.left + ScaleSpan(), s.bottom);
  paint.DrawTextW(&dc, CRKPaintManager::FontNormal, labels, u"-3", light, DT_SINGLELINE);
  paint.DrawTextW(&dc, CRKPaintManager::FontNormal, labels, u"+3", light, DT_SINGLELINE | DT_RIGHT);
  CRect zero = labels;
  zero.OffsetRect(1, 0);
  paint.DrawTextW(&dc, CRKPaintManager::FontNormal, zero, u"0", light, DT_SINGLELINE | DT_CENTER);
}

// Every third tick is a major one, the middle one 2 pixels taller; the
// tick rectangle ends one step past the last tick.
void CDashboardRendererImage::DrawTicks(CDC& dc, CRect& tick) const {
  const COLORREF light = CRKPaintManager::LightenColor(kDashboardInk, 100);
  for (int k = 0; k < m_nTickCount; ++k, tick.OffsetRect(m_nTickWidth + m_nTickGap, 0)) {
    CRect mark = tick;
    if (k % 3 == 0) {
      if (k == m_nTickCount / 2) mark.top -= 2;
      dc.FillSolidRect(&mark, kDashboardInk);
    } else {
      mark.DeflateRect(0, 2);
      dc.FillSolidRect(&mark, light);
    }
  }
}
