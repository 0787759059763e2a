// The markup helper: its two layouts, drawing, measuring and font sizes.
#include "src/app/markup/MarkupHelper.h"

#include "gdi/XTPMarkup.h"
#include "ui/AfxWin.h"

namespace {

// Attribute values in single quotes, as the program writes all its markup.
constexpr const char16_t* kMarkupHelperPage =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
    u"<Page.Resources>"
    u"<LinearGradientBrush x:Key='Brush' StartPoint='0, 0' EndPoint='0, 1'>"
    u"<LinearGradientBrush.GradientStops>"
    u"<GradientStop Color='#efefef' Offset='0'/>"
    u"<GradientStop Color='#cccccc' Offset='1'/>"
    u"</LinearGradientBrush.GradientStops>"
    u"</LinearGradientBrush>"
    u"</Page.Resources>"
    u"<StackPanel>"
    u"<Grid {gh} {gw}>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition/></Grid.RowDefinitions>"
    u"<Border Grid.Column='0' Background='{StaticResource Brush}' Padding='8,4,4,4'>"
    u"<Image VerticalAlignment='Top' Source='{src}'/>"
    u"</Border>"
    u"<Border Grid.Column='1' Background='{StaticResource Brush}' Padding='4,4,4,4'>"
    u"<TextBlock VerticalAlignment='Top' TextWrapping='Wrap'>{text}</TextBlock>"
    u"</Border>"
    u"</Grid>"
    u"<Rectangle Fill='#888888' Height='1'/>"
    u"<Rectangle Fill='#eeeeee' Height='1'/>"
    u"</StackPanel>"
    u"</Page>";

// The image column takes its picture's width and the text column the rest, where the text wraps.
// No size is written in, so the caller's rectangle or measuring width decides it.
constexpr const char16_t* kMarkupHelperIconText =
    u"<Grid>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition/></Grid.RowDefinitions>"
    u"<Border Grid.Column='0' Padding='2,2,2,2'><Image VerticalAlignment='Top' Source='{src}'/></Border>"
    u"<Border Grid.Column='1' Padding='4,2,2,2'>"
    u"<TextBlock VerticalAlignment='Top' TextWrapping='Wrap'>{text}</TextBlock>"
    u"</Border>"
    u"</Grid>";

// One column only; the border names column 1, which the grid places in it.
constexpr const char16_t* kMarkupHelperTextOnly =
    u"<Grid>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<Grid.RowDefinitions><RowDefinition/></Grid.RowDefinitions>"
    u"<Border Grid.Column='1' Padding='4,2,2,2'>"
    u"<TextBlock VerticalAlignment='Top' TextWrapping='Wrap'>{text}</TextBlock>"
    u"</Border>"
    u"</Grid>";

// The markup heights are unlimited when measuring.
constexpr int kMarkupHelperUnlimited = 0x7FFFFFFF;

// The image is named in the markup by its id in decimal, so 101 becomes "101".
CString MarkupHelperImageId(LONG imageId) {
  CString id;
  id.Format(u"%ld", imageId);
  return id;
}

}  // namespace

// The toolkit made the context, so it goes back through the toolkit's own release function and not
// through delete.
void CMarkupHelper::ContextRelease::operator()(CXTPMarkupContext* context) const { XTPMarkupReleaseContext(context); }

void CMarkupHelper::ElementRelease::operator()(CXTPMarkupUIElement* element) const { XTPMarkupReleaseElement(element); }

// Keeps the last parsed element, so measuring and then drawing the same markup parses it once. The
// helper owns the result, which holds until a different markup is parsed. A failed parse leaves
// null, and the same markup is then parsed again on the next call.
CXTPMarkupUIElement* CMarkupHelper::Parsed(const CString& markup) {
  if (m_parsed && m_parsedMarkup == markup) return m_parsed.get();
  m_parsed.reset(m_context->Parse(markup));
  m_parsedMarkup = markup;
  return m_parsed.get();
}

CMarkupHelper::CMarkupHelper() : m_context(XTPMarkupCreateContext(nullptr, FALSE)) {}

CMarkupHelper::~CMarkupHelper() = default;

// The text goes in as markup, without escaping: inline elements work, and a plain & or < must be
// escaped by the caller. Without a size both attributes are left out and the grid sizes itself.
CString CMarkupHelper::BuildPageMarkup(const CString& text, LONG imageId, std::optional<CSize> size) {
  CString markup(kMarkupHelperPage);
  CString width, height;
  if (size) {
    width.Format(u"Width='%d'", static_cast<int>(size->cx));
    // The two lines below the grid are 1 high each, so a page of height 60 has a grid of 58.
    height.Format(u"Height='%d'", static_cast<int>(size->cy - 2));
  }
  markup.Replace(u"{gw}", width);
  markup.Replace(u"{gh}", height);
  markup.Replace(u"{src}", MarkupHelperImageId(imageId));
  // The text goes in last, so that a placeholder written in it stays text.
  markup.Replace(u"{text}", text);
  return markup;
}

// With kNoImage the layout has no image element and therefore no {src} to fill. As above, the text
// is put in last and unescaped.
CString CMarkupHelper::BuildIconTextMarkup(const CString& text, LONG imageId) {
  CString markup(imageId == kNoImage ? kMarkupHelperTextOnly : kMarkupHelperIconText);
  if (imageId != kNoImage) markup.Replace(u"{src}", MarkupHelperImageId(imageId));
  markup.Replace(u"{text}", text);
  return markup;
}

// False means that the markup did not parse. pError is optional and is written only in that case.
bool CMarkupHelper::Render(CDC* pDC, const CRect& rect, const CString& markup, CString* pError) {
  CXTPMarkupUIElement* element = Parsed(markup);
  if (!element) {
    if (pError) *pError = m_context->GetLastParseError();
    return false;
  }
  XTPMarkupRenderElement(element, pDC ? pDC->GetSafeHdc() : nullptr, &rect);
  return true;
}

// The width limits the wrapping while the height is free. Markup that does not parse measures 0 by
// 0.
CSize CMarkupHelper::Measure(const CString& markup, int width) {
  CXTPMarkupUIElement* element = Parsed(markup);
  return element ? XTPMarkupMeasureElement(element, width, kMarkupHelperUnlimited) : CSize(0, 0);
}

// The keys include their braces. With "{x}" set to "1", "a {x} b {y}" becomes "a 1 b {y}": unknown
// names stay as written. The pattern is read once from left to right, so braces inside a value are
// not replaced again.
CString CMarkupHelper::FillPlaceholders(const CString& pattern, const std::map<CString, CString>& values) {
  CString out;
  int at = 0;
  while (at < pattern.GetLength()) {
    const int open = pattern.Find(u'{', at);
    const int close = open < 0 ? -1 : pattern.Find(u'}', open);
    // An opening brace that is not closed ends the search, and the rest is copied unchanged after
    // the loop.
    if (close < 0) break;
    const auto value = values.find(pattern.Mid(open, close - open + 1));
    // For an unknown name the copy runs through its closing brace; for a known one it stops before
    // the opening brace and the value follows.
    out += pattern.Mid(at, (value == values.end() ? close + 1 : open) - at);
    if (value != values.end()) out += value->second;
    at = close + 1;
  }
  return out + pattern.Mid(at);
}

CString CMarkupHelper::FormatFontSize(double size, CWnd* pWnd) {
  if (!pWnd || !pWnd->GetSafeHwnd()) pWnd = AfxGetMainWnd();
  // Without a usable window the device context is that of the whole screen, so there is still a
  // resolution to read.
  CClientDC dc(pWnd && pWnd->GetSafeHwnd() ? pWnd : nullptr);
  CString text;
  // Scales from 96 dots per inch to the device's: size 12 gives "12.0pt" at 96 and "18.0pt" at
  // 144.
  text.Format(u"%0.1fpt", size * dc.GetDeviceCaps(LOGPIXELSY) / 96.0);
  return text;
}
