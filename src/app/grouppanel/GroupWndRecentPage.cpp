// CGroupWndRecent: building the page's markup (templates, category and
// file entries, thumbnails). The window, events and clicks are in
// GroupWndRecent.cpp.
#include <algorithm>
#include <map>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKURI.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndRecent.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// The viewer's name must equal kScrollViewerName, or BuildPage cannot find it to keep the scroll
// position. Braces such as {x:Type Hyperlink} are XAML and not placeholders; {cap1}, {cap2},
// {cats} and {files} receive finished markup.
constexpr const char16_t* kRecentPageTemplate =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
    u"<Page.Resources>"
    u"<Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'>"
    u"<Setter Property='TextDecorations' Value=''/>"
    u"<Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
    u"<Setter Property='Foreground' Value='{hl}'/><Setter Property='Background' Value='{bghl}'/>"
    u"<Setter Property='TextDecorations' Value='Underline'/>"
    u"</Trigger></Style.Triggers></Style>"
    u"<LinearGradientBrush x:Key='CapBrush' StartPoint='0,0' EndPoint='0,1'>"
    u"<GradientStop Color='{bgstart}' Offset='0'/><GradientStop Color='{bg}' Offset='0.01'/>"
    u"<GradientStop Color='{bgend}' Offset='1'/></LinearGradientBrush>"
    u"</Page.Resources>"
    u"<ScrollViewer Name='scrollv1' Margin='0' VerticalScrollBarVisibility='Auto'><StackPanel>"
    u"{cap1}<WrapPanel VerticalAlignment='Top' HorizontalAlignment='Left' Margin='4,4,4,4'>{cats}</WrapPanel>"
    u"{cap2}<WrapPanel VerticalAlignment='Top' HorizontalAlignment='Left' Margin='4,4,4,4'>{files}</WrapPanel>"
    u"</StackPanel></ScrollViewer></Page>";

// Refers to the CapBrush resource of the page template, so it works inside that page and not
// alone. {text} is filled in a second step.
constexpr const char16_t* kRecentCaptionTemplate =
    u"<Border Background='{StaticResource CapBrush}'><TextBlock Foreground='{fg}' FontSize='{fs}' "
    u"Padding='8,4,8,4'>{text}</TextBlock></Border><Border Background='{bgdk}' Height='1px'></Border>";

// OnHyperlinkClick parses the Tag, so its "cat:" prefix must match kRecentTagCategory. The border
// is 1 thick in every state and just changes colour, so entries do not shift when assignments
// change.
constexpr const char16_t* kRecentCategoryTemplate =
    u"<Border BorderThickness='1' BorderBrush='{border}' Margin='2,0,2,0' Padding='4,0,4,0'>"
    u"<TextBlock FontSize='{fs}' TextWrapping='Wrap' Foreground='{fg}'><Hyperlink Foreground='{link}' "
    u"Background='{linkbg}' FontStyle='{style}' MouseRightButtonDown='OnHyperLinkMouseRightButtonDown' "
    u"Tag='cat:{id}' ToolTip='{tip}'>{text}</Hyperlink></TextBlock></Border>";

// The id serves twice: in the Tag for ClickFile, and as the image Source under which
// FillThumbnails stored the picture. The "file:" prefix must match kRecentTagFile.
constexpr const char16_t* kRecentFileTemplate =
    u"<TextBlock FontSize='{fs}' TextWrapping='Wrap' Foreground='{fg}'><Hyperlink Foreground='{fg}' "
    u"MouseRightButtonDown='OnHyperLinkMouseRightButtonDown' Tag='file:{id}' ToolTip='{tip}'>"
    u"<Border BorderThickness='1' BorderBrush='{border}'><Image Width='{size}' Height='{size}' Margin='4,4,4,4' "
    u"Source='{id}'/></Border></Hyperlink>&#160;&#160;</TextBlock>";

// Lightening and darkening of the page's colours.
constexpr LONG kRecentCapStart = 80, kRecentCapEnd = 50, kRecentCapRule = 80, kRecentHoverBack = 25;
constexpr LONG kRecentSomeFrame = 50, kRecentThumbBack = 25, kRecentFileFrame = 25;
constexpr double kRecentCategoryShare = 0.75;
constexpr double kRecentFontSize = 12.0;
// The level of the log line for a missing favourite set.
constexpr int kRecentLogLevel = 50;

CString RecentHtml(COLORREF color) { return CRKPaintManager::HTMLColor(color); }

CString RecentNumber(UINT value) {
  CString text;
  // The cast makes the argument the unsigned long that %lu reads from the variable argument list.
  text.Format(u"%lu", static_cast<ULONG>(value));
  return text;
}

// Escaped for an attribute or a text of the page; blanks never break.
CString RecentEscaped(const CString& text) {
  CString escaped = VXXML::EscapeString(text);
  // Must follow the escaping, which would otherwise turn the ampersand of each inserted entity
  // into text. "A & B" first becomes "A &amp; B", then "A&#160;&amp;&#160;B".
  escaped.Replace(u" ", u"&#160;");
  return escaped;
}

CString RecentText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the text is empty, and the page shows blank captions.
  return resources ? resources->GetString(id) : CString();
}

// The page's own colours.
struct RecentColors {
  COLORREF back, text, highlight;
  CString fontSize;
};

// Read anew on each call, so a rebuild after a settings change picks up the new colours and font
// size.
RecentColors RecentColorsNow(CWnd* pWnd) {
  return {CGroupWnd::ReadColor(CGroupWnd::kColorBack), CGroupWnd::ReadColor(CGroupWnd::kColorText),
          CGroupWnd::ReadColor(CGroupWnd::kColorHighlight), CMarkupHelper::FormatFontSize(kRecentFontSize, pWnd)};
}

// A thumbnail centred on an S x S square of the background.
class RecentThumbSquare {
 public:
  // If the DIB section cannot be created, m_bitmap stays null; callers must check Bitmap() before
  // they use the square.
  RecentThumbSquare(int size, COLORREF back) : m_size(size) {
    m_dc.CreateCompatibleDC(nullptr);
    const BITMAPINFO info = VXPIP::DibInfo32(size, size);
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap) m_old = ::SelectObject(m_dc.GetSafeHdc(), m_bitmap);
    m_dc.FillSolidRect(0, 0, size, size, back);
  }
  ~RecentThumbSquare() {
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context. The context itself, a member, is destroyed after this body.
    if (m_old) ::SelectObject(m_dc.GetSafeHdc(), m_old);
    if (m_bitmap) ::DeleteObject(m_bitmap);
  }
  // Not copyable: two squares holding one handle would both delete it.
  RecentThumbSquare(const RecentThumbSquare&) = delete;
  RecentThumbSquare& operator=(const RecentThumbSquare&) = delete;
  // On a 96 square a 96 x 64 thumbnail goes to 0, 16. One that is larger than the square would get
  // a negative offset, so it starts at 0 and loses its right or bottom part instead.
  void Put(const VXPIP& thumb) {
    thumb.BitBlt(&m_dc, std::max(0, (m_size - thumb.Width()) / 2), std::max(0, (m_size - thumb.Height()) / 2), 0, 0,
                 0, 0);
  }
  // The square still owns the handle, which is deleted together with it.
  HBITMAP Bitmap() const { return m_bitmap; }

 private:
  int m_size;
  CDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

}  // namespace

// Reads the scroll offset from the old page, releases that page, collects entries and thumbnails,
// fills the templates and parses the result. Without an engine the page still appears, with
// captions and no entries.
void CGroupWndRecent::BuildPage(bool bKeepScroll) {
  // -1 stands for no earlier offset and becomes 0 when the position is restored.
  int scroll = -1;
  if (bKeepScroll && m_pMarkup)
    if (auto* viewer = dynamic_cast<CXTPMarkupScrollViewer*>(m_pMarkup->FindName(kScrollViewerName)))
      scroll = viewer->GetVerticalOffset();
  // The offset has to be read before this, and the old page goes before FillThumbnails empties the
  // image manager its pictures come from.
  ReleaseMarkup();
  m_bStale = false;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CGroupWnd* panel = GetPanel();
  // Without a panel the size is 0, for which FillThumbnails makes no pictures.
  const int size = panel ? panel->GetProperties().GetInt(CGroupWnd::CProperties::ePropThumbSize) : 0;
  CString cats, files;
  if (engine) {
    cats = CategoryEntries(*engine);
    FillThumbnails(*engine, size);
    files = FileEntries(*engine, size);
  }
  const RecentColors colors = RecentColorsNow(this);
  // Filled in two steps: colours and font size once for both captions, then {text} separately for
  // {cap1} and {cap2}.
  const CString caption = CMarkupHelper::FillPlaceholders(
      kRecentCaptionTemplate, {{u"{bgdk}", RecentHtml(CRKPaintManager::DarkenColor(colors.back, kRecentCapRule))},
                               {u"{fg}", RecentHtml(colors.text)},
                               {u"{fs}", colors.fontSize}});
  m_strMarkup = CMarkupHelper::FillPlaceholders(
      kRecentPageTemplate,
      {{u"{bgstart}", RecentHtml(CRKPaintManager::LightenColor(colors.back, kRecentCapStart))},
       {u"{bg}", RecentHtml(colors.back)},
       {u"{bgend}", RecentHtml(CRKPaintManager::DarkenColor(colors.back, kRecentCapEnd))},
       {u"{hl}", RecentHtml(colors.highlight)},
       {u"{bghl}", RecentHtml(CRKPaintManager::LightenColor(colors.back, kRecentHoverBack))},
       {u"{cap1}", CMarkupHelper::FillPlaceholders(
                       caption, {{u"{text}", RecentEscaped(RecentText(u"VXR_GROUPPANEL_RECENT_CAPCATS"))}})},
       {u"{cap2}", CMarkupHelper::FillPlaceholders(
                       caption, {{u"{text}", RecentEscaped(RecentText(u"VXR_GROUPPANEL_RECENT_CAPFILES"))}})},
       {u"{cats}", cats},
       {u"{files}", files}});
  // The result may be null, so it is tested here and wherever m_pMarkup is used for painting or
  // messages.
  m_pMarkup = Parse(m_strMarkup);
  if (bKeepScroll)
    if (auto* viewer = m_pMarkup ? dynamic_cast<CXTPMarkupScrollViewer*>(m_pMarkup->FindName(kScrollViewerName)) : nullptr)
      viewer->SetVerticalOffset(std::max(scroll, 0));
}

// Walks the favourite set in its own order and joins the entries. A missing or empty set returns
// before m_nFavoriteSetId is touched, so the id read earlier stays in force for OnAppEvent.
CString CGroupWndRecent::CategoryEntries(CRKEngine5& engine) {
  CRKFavoriteSet set;
  if (engine.GetGroupLRUFavoriteSet(&set) != CRKGroup5::eResultSuccess || set.Favorites().empty()) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddInformal(u"No category favorites found.", kRecentLogLevel, __LINE__, kLogSource);
    return CString();
  }
  m_nFavoriteSetId = set.Oid();
  CGroupWnd* panel = GetPanel();
  const int limit = panel ? panel->GetProperties().GetInt(CGroupWnd::CProperties::ePropRecentGroups) : 0;
  // Determined once for the whole list: the files still in the catalogue, and their number as the
  // total for each frame.
  const CBitVector files = panel ? panel->ExistingFiles(engine) : CBitVector();
  const UINT fileCount = files.Count();
  CString entries;
  int count = 0;
  for (const CRKFavorite& favorite : set.Favorites()) {
    // A favourite may hold several ids; the first one names the category.
    const std::vector<UINT>& ids = favorite.Data().IDs;
    if (ids.empty()) continue;
    const CString entry = CategoryEntry(engine, ids.front(), files, fileCount);
    // An empty entry is a category that could not be resolved; it takes no place in the count, so
    // a later one moves up.
    if (!entry.IsEmpty()) {
      entries += entry;
      ++count;
    }
    // Tested after adding, so one more than the setting is shown: with a limit of 5 the fifth
    // entry passes, and the sixth makes count 6 and ends the loop.
    if (count > limit) break;
  }
  return entries;
}

CString CGroupWndRecent::CategoryEntry(CRKEngine5& engine, UINT nCategoryId, const CBitVector& files, UINT fileCount) {
  CString path;
  CRKGroup5 group;
  if (engine.GetFullGroupName(nCategoryId, path) != CRKGroup5::eResultSuccess ||
      engine.GetGroup(nCategoryId, &group) != CRKGroup5::eResultSuccess)
    return CString();
  const RecentColors colors = RecentColorsNow(this);
  // With no existing file there is nothing to count, and the costlier group calculation is
  // skipped.
  const UINT carrying = fileCount ? CGroupWnd::CountCarrying(engine, group, files) : 0;
  // Zero must be tested first: with no files, carrying and fileCount are both 0, and the second
  // test would highlight every category. With 3 files, 0 gives the background, 3 the highlight,
  // and 1 or 2 the lightened frame.
  const COLORREF border = carrying == 0           ? colors.back
                          : carrying == fileCount ? colors.highlight
                                                  : CRKPaintManager::LightenColor(colors.back, kRecentSomeFrame);
  COLORREF link = colors.text, linkBack = colors.back;
  UINT mode = 0;
  CRKEngineColors::SColorData colorCode;
  // A colour code applies when its mode is not 0, and text and background count separately, so a
  // category may override one and keep the page's colour for the other.
  if (engine.GetGroupColorCodeSettings(nCategoryId, mode, colorCode, false) == CRKGroup5::eResultSuccess && mode != 0) {
    if (colorCode.textcolorvalid) link = colorCode.textcolor;
    if (colorCode.backcolorvalid) linkBack = CRKPaintManager::BlendColors(colorCode.backcolor, colors.back, kRecentCategoryShare);
  }
  // The text shows the category's own name and the tip its full path, which tells apart categories
  // with the same name.
  return CMarkupHelper::FillPlaceholders(kRecentCategoryTemplate,
                                         {{u"{border}", RecentHtml(border)},
                                          {u"{link}", RecentHtml(link)},
                                          {u"{linkbg}", RecentHtml(linkBack)},
                                          {u"{style}", group.IsKeywordChild() ? u"Italic" : u"Normal"},
                                          {u"{id}", RecentNumber(nCategoryId)},
                                          {u"{tip}", RecentEscaped(path)},
                                          {u"{text}", RecentEscaped(group.Name())},
                                          {u"{fs}", colors.fontSize},
                                          {u"{fg}", RecentHtml(colors.text)}});
}

void CGroupWndRecent::FillThumbnails(CRKEngine5& engine, int nSize) {
  // Runs before the checks, so an early return leaves no pictures of a former list or size behind.
  m_pThumbnails->RemoveAll();
  CThumbCache* cache = engine.ThumbCache();
  const CGroupWnd* panel = GetPanel();
  if (!cache || !panel || nSize <= 0) return;
  const COLORREF back = CRKPaintManager::DarkenColor(CGroupWnd::ReadColor(CGroupWnd::kColorBack), kRecentThumbBack);
  for (UINT id : panel->GetRecentFiles()) {
    VXPIP thumb;
    // A file without a cached thumbnail gets no picture here, but FileEntries still lists its
    // link.
    if (!cache->Get(id, CSize(nSize, nSize), thumb, 1, nullptr)) continue;
    RecentThumbSquare square(nSize, back);
    if (!square.Bitmap()) continue;
    square.Put(thumb);
    // Stored under the file id, the same number the file template writes as the image's Source.
    m_pThumbnails->SetIcons(square.Bitmap(), &id, 1, CSize(nSize, nSize));
  }
}

// Follows the order of the panel's recent list, newest first. A file whose location the engine
// cannot give is left out, so each link has a path for its tip.
CString CGroupWndRecent::FileEntries(CRKEngine5& engine, int nSize) {
  const CGroupWnd* panel = GetPanel();
  if (!panel) return CString();
  const RecentColors colors = RecentColorsNow(this);
  const CString tipText = RecentText(u"VXR_GROUPPANEL_THUMBNAIL_TOOLTIP");
  CString entries;
  for (UINT id : panel->GetRecentFiles()) {
    CRKURI location;
    if (engine.GetFileURI(id, location) != CRKGroup5::eResultSuccess) continue;
    // The path goes into the tip unescaped; the filled tip is escaped as a whole below, so text
    // and path are each escaped once.
    const CString tip = CMarkupHelper::FillPlaceholders(tipText, {{u"{0}", ShownPath(location.WindowsPath())}});
    entries += CMarkupHelper::FillPlaceholders(
        kRecentFileTemplate, {{u"{fg}", RecentHtml(colors.text)},
                              {u"{fs}", colors.fontSize},
                              {u"{id}", RecentNumber(id)},
                              {u"{tip}", VXXML::EscapeString(tip)},
                              {u"{border}", RecentHtml(CRKPaintManager::LightenColor(colors.back, kRecentFileFrame))},
                              {u"{size}", RecentNumber(static_cast<UINT>(nSize))}});
  }
  return entries;
}
