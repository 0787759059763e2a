// The thumbnail tip of RKThumbTip.h: its layout from the settings, the
// strip of thumbnails in its private image manager, the markup page and the
// tip window that shows it.
#include "src/app/feedback/RKThumbTip.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Monitors.h"
#include "ui/ToolTips.h"

namespace {

using ThumbTipPM = CRKPaintManager;

// The names in braces are filled in by GetMarkup. The page is a centred grid of thumbnails with
// the footer stacked below it.
constexpr char16_t kThumbTipPage[] =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Border Margin='5,5,5,5'><StackPanel "
    u"Orientation='Vertical'><Grid VerticalAlignment='Center' HorizontalAlignment='Center' "
    u"Background='{gbk}'><Grid.ColumnDefinitions>{cols}</Grid.ColumnDefinitions><Grid.RowDefinitions>{rows}"
    u"</Grid.RowDefinitions>{cells}</Grid>{ftr}</StackPanel></Border></Page>";
// The least tip width when there is a footer text, so that a single thumbnail does not squeeze the
// text into a narrow column.
constexpr int kThumbTipTextWidth = 300;
constexpr COLORREF kThumbTipFrameLight = RGB(0xC0, 0xC0, 0xC0), kThumbTipFrameDark = RGB(0x80, 0x80, 0x80);

COrvidaApp* ThumbTipApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null when the application, its settings or the property is missing; the callers then keep their
// defaults.
const VXProperty* ThumbTipSetting(int id) {
  COrvidaApp* app = ThumbTipApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

COLORREF ThumbTipColor(int id, COLORREF fallback) {
  const VXProperty* p = ThumbTipSetting(id);
  return p && !p->IsNull() ? static_cast<COLORREF>(p->GetColor()) : fallback;
}

// A picture's pixel rows as 32-bit BGRA, top row first, opaque unless its
// mask says otherwise; empty when its pixels are not 24 or 32 bits.
std::vector<uint32_t> ThumbTipPixels(VXPIP& picture) {
  const BITMAPINFO* info = picture.GetDIBBitmapInfo();
  const BYTE* bits = picture.GetDIBBitsPtr();
  const int width = picture.Width(), height = picture.Height();
  if (!info || !bits || width <= 0 || height <= 0) return {};
  const int depth = info->bmiHeader.biBitCount;
  if (depth != 24 && depth != 32) return {};
  // The rows of a bitmap are padded to four bytes: 5 pixels of 24 bits take 15 bytes, so the
  // stride is 16.
  const size_t stride = (size_t(width) * size_t(depth / 8) + 3) / 4 * 4;
  // A positive height means that the last row is stored first; the loop below then reads the rows
  // from the end.
  const bool bottomUp = info->bmiHeader.biHeight > 0;
  VXBlob mask;
  // A 32-bit picture gives its alpha bytes as its mask; one whose alpha
  // bytes are all 0 never had alpha (as the imaging layer reads bitmaps).
  const size_t count = size_t(width) * size_t(height);
  // A mask with too few bytes is not used, since the loop reads one byte per pixel. Without a
  // usable mask the picture counts as opaque.
  const bool masked = picture.GetAlphaMask(mask) && mask.Size() >= count &&
                      std::any_of(mask.Buffer(), mask.Buffer() + count, [](BYTE a) { return a != 0; });
  std::vector<uint32_t> out(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const BYTE* row = bits + size_t(bottomUp ? height - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) {
      const BYTE* p = row + size_t(x) * size_t(depth / 8);
      const size_t at = size_t(y) * size_t(width) + size_t(x);
      const uint32_t alpha = masked ? mask.Buffer()[at] : 0xFFu;
      // The bytes lie in the order blue, green, red. The alpha comes from the mask, so the fourth
      // byte of a 32-bit pixel is not read here.
      out[at] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (alpha << 24);
    }
  }
  return out;
}

// The source pixel over the destination by the source's alpha; the result is opaque.
uint32_t ThumbTipOver(uint32_t source, uint32_t destination) {
  const uint32_t alpha = source >> 24;
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    // Each channel is mixed on its own, and 127 is added to round the division. Source 200 over
    // 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150; alpha 255 gives the source and
    // alpha 0 the destination exactly.
    const uint32_t s = (source >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// The strip the cells are slots of: 32-bit top-down, every pixel opaque.
struct ThumbTipStrip {
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;
  ThumbTipStrip(int w, int h, COLORREF fill) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // The negative height makes the rows run from the top, so the pixel at x, y is bits[y * width
    // + x], as Put relies on.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    // On failure bits stays null, which Put and ComposeImages test. The pixels belong to the
    // bitmap and go with it in the destructor.
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    bits = static_cast<uint32_t*>(raw);
    // A COLORREF keeps red in its lowest byte, while a pixel has blue there, so the channels are
    // put together anew: RGB(0x12, 0x34, 0x56) becomes 0xFF123456.
    const uint32_t pixel = 0xFF000000u | (uint32_t(GetRValue(fill)) << 16) | (uint32_t(GetGValue(fill)) << 8) |
                           GetBValue(fill);
    // The whole strip gets the cell colour, so a slot for which no picture is found looks like an
    // empty cell.
    if (bits) std::fill(bits, bits + size_t(w) * size_t(h), pixel);
  }
  ~ThumbTipStrip() {
    if (bitmap) DeleteObject(bitmap);
  }
  ThumbTipStrip(const ThumbTipStrip&) = delete;
  ThumbTipStrip& operator=(const ThumbTipStrip&) = delete;
  // The picture centred in the slot that starts at x (clipped to the slot),
  // over the cell background where it is transparent: the lock picture has
  // no background of its own.
  void Put(VXPIP& picture, int x, int slotWidth) {
    const std::vector<uint32_t> pixels = ThumbTipPixels(picture);
    if (pixels.empty() || !bits) return;
    const int w = picture.Width(), h = picture.Height();
    // A picture 40 wide in the 60 wide slot at 120 starts at 130. One larger than the slot starts
    // at the slot's edge and loses its right or bottom part, so it cannot run into its neighbour.
    const int left = x + std::max(0, (slotWidth - w) / 2), top = std::max(0, (height - h) / 2);
    for (int y = 0; y < h && top + y < height; ++y)
      for (int c = 0; c < w && c < slotWidth && left + c < x + slotWidth; ++c) {
        uint32_t& target = bits[size_t(top + y) * size_t(width) + size_t(left + c)];
        target = ThumbTipOver(pixels[size_t(y) * size_t(w) + size_t(c)], target);
      }
  }
};

}  // namespace

CRKThumbTip::SLayout::SLayout() : clrCellBorder(ThumbTipPM::LightenColor(RGB(0, 0, 0), 32)) {}

CRKThumbTip::CRKThumbTip()
    : m_imageManager(std::make_unique<CXTPImageManager>()), m_markupContext(XTPMarkupCreateContext(nullptr, FALSE)) {
  // The image numbers in the markup are looked up in this private manager, which is why
  // ComposeImages fills it with whatever a page names.
  if (m_markupContext) m_markupContext->SetImageManager(m_imageManager.get());
  LoadSettings();
}

CRKThumbTip::~CRKThumbTip() {
  // The tip window outlives this part of the object (the base owns it), and
  // its parsed page belongs to the markup context released here.
  if (auto* tip = dynamic_cast<CRKMarkupToolTip*>(GetToolTip())) tip->ReleaseElement();
  XTPMarkupReleaseContext(m_markupContext);
}

void CRKThumbTip::LoadSettings() {
  m_nOwnerKey1 = m_nOwnerKey2 = 0;
  // The thumbnail size and the cell colour are part of the strip's pixels, so a reload of the
  // settings needs new images.
  m_bImagesDirty = true;
  m_layout.nMaxColumns = 4;
  // With 0 the number of rows follows from the number of files.
  m_layout.nFixedRows = 0;
  int side = 60;
  // The side stays 60 when the setting is missing, null, without a selected choice, or has a
  // choice that is not positive.
  if (const VXProperty* size = ThumbTipSetting(CAppSettings::ePrefThumbTipsSize)) {
    VXPropertySchema::SStringChoiceItem item;
    if (!size->IsNull() && size->GetSelectedStringChoice(item) && item.Data > 0) side = int(item.Data);
  }
  m_layout.nThumbWidth = m_layout.nThumbHeight = side;
  m_layout.nMarginX = m_layout.nMarginY = 2;
  m_layout.clrBackground = ThumbTipColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0, 0, 0));
  m_layout.clrCellBackground = m_layout.clrBackground;
  m_layout.clrCellBorder = ThumbTipPM::LightenColor(m_layout.clrBackground, 32);
  m_layout.nCellBorder = 1;
  m_layout.clrFooterText = ThumbTipColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF));
}

void CRKThumbTip::SetDpiAware(bool bDpiAware) {
  if (m_markupContext) m_markupContext->SetDpiAware(bDpiAware ? TRUE : FALSE);
}

void CRKThumbTip::SetMaxTipWidth(int nWidth) {
  CXTPToolTipContext::SetMaxTipWidth(nWidth);
  // A tip window that already exists is told directly, so the new width applies to it as well.
  if (CWnd* tip = GetToolTip(); tip && tip->GetSafeHwnd()) tip->SendMessage(TTM_SETMAXTIPWIDTH, 0, nWidth);
}

void CRKThumbTip::SetFileIds(const std::vector<UINT>& ids) {
  // The images are to be rebuilt anyway, so the list is taken over without a comparison.
  if (m_bImagesDirty) {
    m_fileIds = ids;
    return;
  }
  // The order does not count: after 1, 2, 3 the list 3, 1, 2 changes nothing. The old list is then
  // kept too, because its order is the order of the slots in the strip.
  const bool same = ids.size() == m_fileIds.size() && std::all_of(ids.begin(), ids.end(), [&](UINT id) {
                      return std::find(m_fileIds.begin(), m_fileIds.end(), id) != m_fileIds.end();
                    });
  if (same) return;
  m_fileIds = ids;
  m_bImagesDirty = true;
}

void CRKThumbTip::SetText(const CString& strText, bool bRaw) {
  // Plain text is escaped once, here, so m_strText is ready for the page in both modes, and the
  // comparison below is between stored forms.
  const CString text = bRaw ? strText : VXXML::EscapeString(strText);
  if (text == m_strText && bRaw == m_bRawText) return;
  // This is asked before the members change, since the answer depends on both of them.
  const bool showedImages = FooterShowsImages();
  m_bRawText = bRaw;
  m_strText = text;
  // The footer's pictures are added to the thumbnails' manager as the images are built.
  if (FooterShowsImages() != showedImages) m_bImagesDirty = true;
}

// Only raw text can hold a picture element: in escaped text the opening bracket is no longer there
// to be found.
bool CRKThumbTip::FooterShowsImages() const { return m_bRawText && m_strText.Find(u"<Image") >= 0; }

UINT CRKThumbTip::GetColumnCount() const {
  // One column for an empty list keeps the division in GetRowCount from dividing by zero.
  if (m_fileIds.empty()) return 1;
  return m_layout.nMaxColumns < m_fileIds.size() ? m_layout.nMaxColumns : UINT(m_fileIds.size());
}

UINT CRKThumbTip::GetRowCount() const {
  if (m_layout.nFixedRows) return m_layout.nFixedRows;
  const UINT columns = GetColumnCount();
  // The division rounds up: 9 files in 4 columns give (9 + 3) / 4 = 3 rows. An empty list would
  // give 0 and is raised to 1.
  return std::max<UINT>(1, UINT((m_fileIds.size() + columns - 1) / columns));
}

// A failure is logged and goes no further, so GetMarkup still returns a page, with its text but
// perhaps without pictures.
void CRKThumbTip::BuildImages() {
  try {
    ComposeImages();
  } catch (...) {
    COrvidaApp* app = ThumbTipApp();
    if (app && app->GetLog()) app->GetLog()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CRKThumbTip::ComposeImages() {
  // The flag is cleared before the work, so a build that fails is not tried again at every
  // GetMarkup, only after a change sets the flag anew.
  m_bImagesDirty = false;
  m_imageManager->RemoveAll();
  m_nFirstImageId = kFirstImageId;
  if (FooterShowsImages()) {
    // The footer names the program's own pictures by their ids: they join
    // this manager, and the thumbnails take ids above all that markup can name.
    m_imageManager->AddImages(*XTPImageManager());
    // Starting above the last id of the program's pictures keeps a thumbnail from replacing one
    // that the footer names.
    m_nFirstImageId = std::max(kFirstImageId, int(XTPImageManager()->GetLastImageId(kMarkupLastImageId)) + 1);
  }
  VXPIP* lock = nullptr;
  CRKResManager::Instance()->GetBitmap(CString(u"VXR_BM_PROTECTED_32x32"), lock);
  VXPIP lockImage;
  if (lock) lock->GetSlice(0, lock->ItemWidth(), lockImage);
  const UINT columns = GetColumnCount(), rows = GetRowCount();
  const int tw = m_layout.nThumbWidth, th = m_layout.nThumbHeight;
  // All slots lie side by side in one row, whatever the grid looks like: 5 files in 4 columns need
  // 2 rows, thus 8 slots, and at 60 pixels the strip is 480 wide.
  ThumbTipStrip strip(int(columns * rows) * tw, th, m_layout.clrCellBackground);
  if (!strip.bits) return;
  COrvidaApp* app = ThumbTipApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CThumbCache* cache = engine ? engine->ThumbCache() : nullptr;
  if (cache)
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
      cache->SetMonitor(MonitorFromWindow(main->GetSafeHwnd(), MONITOR_DEFAULTTONEAREST));
  const bool hideProtected = app && !app->AreProtectedFilesShown();
  int x = 0;
  // The offset moves on even when no picture was drawn, so slot i keeps belonging to file i. Files
  // beyond columns times rows, possible with fixed rows, get no slot.
  for (size_t i = 0; i < m_fileIds.size() && i < size_t(columns) * rows; ++i, x += tw) {
    const UINT id = m_fileIds[i];
    VXPIP thumb;
    // Protection is tested before the cache, so while protected files are hidden the lock is drawn
    // and the thumbnail is not even asked for.
    if (hideProtected && engine && engine->CollectionManager().GetFileProtection(id))
      strip.Put(lockImage, x, tw);
    else if (cache && cache->Get(id, CSize(tw, th), thumb, 1, nullptr))
      strip.Put(thumb, x, tw);
  }
  std::vector<UINT> ids(size_t(columns) * rows);
  // Slot i gets the first id plus i, empty slots included. CellsMarkup computes the same number,
  // so the two must change together.
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = UINT(m_nFirstImageId) + UINT(i);
  m_imageManager->SetIcons(strip.bitmap, ids.data(), int(ids.size()), CSize(tw, th));
}

// The cells use m_nFirstImageId, which ComposeImages may move, so the images have to be built
// before this runs; GetMarkup keeps that order.
CString CRKThumbTip::CellsMarkup() const {
  CString cells;
  const UINT columns = GetColumnCount();
  for (size_t i = 0; i < m_fileIds.size(); ++i) {
    CString cell;
    // The cells fill the grid row by row: with 4 columns, file 5 counted from 0 goes to row 1,
    // column 1. The casts match the %ld of the format.
    cell.Format(u"<Border Grid.Row='%ld' Grid.Column='%ld' Background='%s' BorderBrush='%s' BorderThickness='%ld' "
                u"Margin='2,2,2,2'><Image Source='%ld'></Image></Border>",
                LONG(i / columns), LONG(i % columns), ThumbTipPM::HTMLColor(m_layout.clrCellBackground),
                ThumbTipPM::HTMLColor(m_layout.clrCellBorder), LONG(m_layout.nCellBorder), LONG(m_nFirstImageId + LONG(i)));
    cells += cell;
  }
  return cells;
}

const CString& CRKThumbTip::GetMarkup() {
  if (m_bImagesDirty) BuildImages();
  const UINT columns = GetColumnCount(), rows = GetRowCount();
  CString cols, rowDefs;
  for (UINT c = 0; c < columns; ++c)
    cols.AppendFormat(u"<ColumnDefinition Width='%ld'/>", LONG(m_layout.nThumbWidth + 2 * m_layout.nMarginX + 4));
  // Without files the one remaining row has no height, and the tip consists of the footer alone.
  const LONG rowHeight = m_fileIds.empty() ? 0 : LONG(m_layout.nThumbHeight + 2 * m_layout.nMarginY + 4);
  for (UINT r = 0; r < rows; ++r) rowDefs.AppendFormat(u"<RowDefinition Height='%ld'/>", rowHeight);
  // Four columns of 60 with margins of 2 give 4 * 74 + 10 = 306. A single column gives 84, which a
  // footer text raises to 300.
  int width = int(columns) * (m_layout.nThumbWidth + 2 * m_layout.nMarginX + 10) + 10;
  if (!m_strText.IsEmpty()) width = std::max(width, kThumbTipTextWidth);
  // The width must be set before the tip is measured, as GetToolSize takes its limit from it.
  SetMaxTipWidth(width);
  CString footer;
  // Raw text is markup itself and goes in as it is; plain text needs a text block for its colour
  // and its wrapping. Without text the footer stays empty and its placeholder disappears.
  if (!m_strText.IsEmpty() && m_bRawText)
    footer.Format(u"<Border Margin='2,5,2,0'>%s</Border>", m_strText);
  else if (!m_strText.IsEmpty())
    footer.Format(u"<Border Margin='2,5,2,0'><TextBlock Foreground='%s' TextWrapping='Wrap'>%s</TextBlock></Border>",
                  ThumbTipPM::HTMLColor(m_layout.clrFooterText), m_strText);
  m_strMarkup = kThumbTipPage;
  m_strMarkup.Replace(u"{gbk}", ThumbTipPM::HTMLColor(m_layout.clrBackground));
  m_strMarkup.Replace(u"{cols}", cols);
  m_strMarkup.Replace(u"{rows}", rowDefs);
  m_strMarkup.Replace(u"{cells}", CellsMarkup());
  // The footer goes in last, so that a text which happens to contain one of the other placeholders
  // is shown unchanged.
  m_strMarkup.Replace(u"{ftr}", footer);
  // From now on DrawBackground paints the tip in the layout's own colour.
  m_layout.bOwnBackground = true;
  // The reference is to a member that the next call builds anew, so a caller that needs the text
  // for longer has to copy it.
  return m_strMarkup;
}

CWnd* CRKThumbTip::CreateToolTip(CWnd* pOwner) {
  // Only the markup style needs the window that parses pages; the other styles use the toolkit's.
  if (GetStyle() != kMarkupStyle) return CXTPToolTipContext::CreateToolTip(pOwner);
  auto tip = std::make_unique<CRKMarkupToolTip>(this);
  // When the window cannot be made, the smart pointer deletes the object on the way out.
  if (!tip->Create(pOwner, TTS_ALWAYSTIP | TTS_NOPREFIX)) return nullptr;
  // The context keeps the window it shows tips in; this one is its own.
  return tip.release();
}

CRKThumbTip::CRKMarkupToolTip::CRKMarkupToolTip(CRKThumbTip* pOwner)
    : CXTPToolTipContextToolTip(pOwner), m_pOwner(pOwner) {}

CRKThumbTip::CRKMarkupToolTip::~CRKMarkupToolTip() { ReleaseElement(); }

void CRKThumbTip::CRKMarkupToolTip::ReleaseElement() { XTPMarkupReleaseElement(m_pElement); }

// Measuring also parses the page, and the parsed element is kept for DrawEntry, so a tip has to be
// measured before it is drawn. The element of the previous page is released first.
CSize CRKThumbTip::CRKMarkupToolTip::GetToolSize(TOOLITEM* pItem) {
  ReleaseElement();
  // An empty text gives an empty size and leaves nothing to show.
  if (!pItem || pItem->strText.IsEmpty()) return CSize(0, 0);
  CXTPMarkupContext* context = m_pOwner->GetThumbMarkupContext();
  m_pElement = context ? context->Parse(pItem->strText) : nullptr;
  // Text that does not parse as markup is measured by the base class, and DrawEntry then leaves
  // the drawing to it too.
  if (!m_pElement) return CXTPToolTipContextToolTip::GetToolSize(pItem);
  const CRect margin = m_pOwner->GetMargin();
  // The 6 pixels are the 3 on either side that DrawEntry leaves free. With a maximum of 306 and no
  // margins, the page may be 300 wide.
  const int limit = m_pOwner->GetMaxTipWidth() - (margin.left + margin.right + 6);
  // A limit of 0 or less means no limit in width; the height is not limited at all.
  const CSize measured = XTPMarkupMeasureElement(m_pElement, limit > 0 ? limit : INT_MAX, INT_MAX);
  return CSize(measured.cx + margin.left + margin.right + 6, measured.cy + margin.top + margin.bottom + 6);
}

void CRKThumbTip::CRKMarkupToolTip::DrawEntry(CDC* pDC, TOOLITEM* pItem, CRect rc) {
  if (!m_pElement) {
    CXTPToolTipContextToolTip::DrawEntry(pDC, pItem, rc);
    return;
  }
  const CRect margin = m_pOwner->GetMargin();
  // These insets must add up to what GetToolSize added, or the page would be clipped or sit off
  // centre.
  rc.left += margin.left + 3;
  rc.top += margin.top + 3;
  rc.right -= margin.right + 3;
  rc.bottom -= margin.bottom + 3;
  XTPMarkupRenderElement(m_pElement, pDC->GetSafeHdc(), &rc);
}

void CRKThumbTip::CRKMarkupToolTip::DrawBackground(CDC* pDC, TOOLITEM* pItem, CRect rc) {
  // Until GetMarkup has built a page, the background is the base class's.
  if (!m_pOwner->Layout().bOwnBackground) {
    CXTPToolTipContextToolTip::DrawBackground(pDC, pItem, rc);
    return;
  }
  // The fill covers the whole rectangle, so the frame has to be drawn after it.
  pDC->FillSolidRect(&rc, m_pOwner->Layout().clrBackground);
  pDC->Draw3dRect(&rc, kThumbTipFrameLight, kThumbTipFrameDark);
}
