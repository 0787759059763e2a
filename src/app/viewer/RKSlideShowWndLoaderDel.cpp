// CRKSlideShowWndLoaderDel: the slide show's worker: which slide to prepare,
// preparing it, and trimming the cache under memory pressure.
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"

#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/query/RKVarParser.h"
#include "gdi/GdiPlus.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/settings/RKVarParserContextSlideShow.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "ui/AfxWin.h"
#include "win32/Memory.h"
#include "win32/MulDiv.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kLoaderDelSource = u"RKSlideShowWnd";
// Milliseconds. Each round starts with this sleep, outside the cache lock, so back-to-back rounds
// leave the window gaps in which to take the lock.
constexpr DWORD kLoaderDelRoundSleep = 50;
// Only the time-out of the first wait. When it expires without work, Invoke just waits again with
// the same value.
constexpr DWORD kLoaderDelFirstWait = 500;
// The cache keeps at least this many entries more than the purge's floor.
constexpr size_t kLoaderDelKeptEntries = 5;

// One observer for the whole process: a second PreparedForTesting replaces the first one's
// function, and destroying either clears it.
std::function<void(int)>& LoaderDelPreparedObserver() {
  static std::function<void(int)> observer;
  return observer;
}

// The caption's page: the template's expanded text in one centred,
// wrapping text block.
constexpr const char16_t* kLoaderDelCaptionPage =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>  "
    u"<TextBlock TextWrapping='Wrap' FontFamily='{font}' FontSize='{fontsize}' FontWeight='{fontweight}' "
    u"Foreground='{textcolor}' VerticalAlignment='Center' HorizontalAlignment='Center' "
    u"TextAlignment='Center'>{text}</TextBlock></Page>";

// A COLORREF keeps red in its low byte, the reverse of the markup's order, so the bytes are
// written from low to high: 0x000080FF becomes "#FF8000".
CString LoaderDelHtmlColor(COLORREF color) {
  CString text;
  const DWORD c = DWORD(color);
  text.Format(u"#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF), unsigned((c >> 16) & 0xFF));
  return text;
}

// The ampersand has to be replaced first, or the "&" of the entities added afterwards would be
// escaped again. "A&B's" gives "A&amp;B&apos;s". Double quotes may stay, because the page's
// attributes are delimited by apostrophes.
CString LoaderDelAttribute(const CString& value) {
  CString text = value;
  text.Replace(u"&", u"&amp;");
  text.Replace(u"'", u"&apos;");
  text.Replace(u"<", u"&lt;");
  return text;
}

}  // namespace

CRKSlideShowWndLoaderDel::PreparedForTesting::PreparedForTesting(std::function<void(int)> observer) {
  LoaderDelPreparedObserver() = std::move(observer);
}

CRKSlideShowWndLoaderDel::PreparedForTesting::~PreparedForTesting() { LoaderDelPreparedObserver() = nullptr; }

CRKSlideShowWndLoaderDel::CRKSlideShowWndLoaderDel(CRKSlideShowWnd* pWnd)
    : VXDelegate(CString(u"CRKSlideShowWndLoaderDel")), m_pWnd(pWnd) {
  ResetSize();
}

CRKSlideShowWndLoaderDel::~CRKSlideShowWndLoaderDel() {
  // The worker uses m_work, m_pVarContext and m_options, so it must have ended before these
  // members are destroyed.
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

void CRKSlideShowWndLoaderDel::LogException(int line) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kLoaderDelSource);
}

// Slides are composed at m_screen, so what was cached at an earlier size no longer fits once this
// has picked up a new one. Without a window handle the client rectangle is not queried.
void CRKSlideShowWndLoaderDel::ResetSize() {
  m_nLastIndex = 0;
  m_bForward = true;
  CRect client;
  if (m_pWnd && m_pWnd->m_hWnd) m_pWnd->GetClientRect(&client);
  m_screen = client.Size();
}

// ---- the slide to prepare

CRKSlideShowWndLoaderDel::SPick CRKSlideShowWndLoaderDel::PickSlide(int count, int current, bool forward,
                                                                    const std::function<bool(int)>& prepared) {
  // The default pick, index -1, is also the answer for an empty list or a current index out of
  // range, so a round then finds nothing to do.
  SPick pick;
  if (count <= 0 || current < 0 || current >= count) return pick;
  // Capped at the count so that the wrapped part never reaches the current slide again: with 3
  // slides and current 1, the search passes 1, 2 and 0 and stops.
  const int ahead = std::min(count, kWrapAhead);
  const int step = forward ? 1 : -1;
  // This part runs to the end of the list without a limit, beginning with the current slide
  // itself, which therefore gets prepared before any other.
  for (int i = current; i >= 0 && i < count; i += step) {
    if (!prepared(i)) return SPick{i, pick.passed};
    ++pick.passed;
  }
  // Slides passed before the wrap count towards the limit too. With 10 slides, all prepared, and
  // current 8 going forward, it passes 8 and 9, then 0, 1 and 2, and stops at five with index -1.
  // From current 2 it has already passed eight and this loop does not run.
  for (int i = forward ? 0 : count - 1; i >= 0 && i < count && pick.passed < ahead; i += step) {
    if (!prepared(i)) return SPick{i, pick.passed};
    ++pick.passed;
  }
  return pick;
}

// ---- the worker

DWORD CRKSlideShowWndLoaderDel::Invoke() {
  // The kill event comes first because the wait reports the lowest signalled index: when both are
  // set, ending wins over more work.
  const HANDLE events[2] = {KillEvent(), m_work.m_hObject};
  DWORD wait = kLoaderDelFirstWait;
  for (;;) {
    const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, wait);
    if (woken == WAIT_OBJECT_0 || IsKilled()) break;
    // A time-out brings no round of its own. Only m_work starts one, and as it is a manual-reset
    // event it stays set, and keeps the rounds coming, until Round resets it.
    if (woken != WAIT_OBJECT_0 + 1) continue;
    wait = Round();
  }
  // The variable context holds the engine's file context: it goes with the
  // worker that used it.
  m_pVarContext.reset();
  return 0;
}

// A query that fails leaves its value at 0, which counts as no pressure. Both structures must
// carry their size before the call, or Windows rejects them.
CRKSlideShowWndLoaderDel::SMemory CRKSlideShowWndLoaderDel::ReadMemory() {
  SMemory memory;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (::GlobalMemoryStatusEx(&status)) memory.load = status.dwMemoryLoad;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
    memory.workingSet = counters.WorkingSetSize;
  return memory;
}

// PurgeCache calls this while it already holds the cache lock, so that lock must be one the same
// thread can take again. The comparisons are strict: a load of exactly 85 is not yet pressure.
bool CRKSlideShowWndLoaderDel::UnderPressure(const SMemory& memory) {
  CSingleLock lock(&m_pWnd->CacheLock(), TRUE);
  return m_pWnd->CacheSize() > kMemoryLimit || memory.load > kMemoryLoadLimit || memory.workingSet > kMemoryLimit;
}

DWORD CRKSlideShowWndLoaderDel::Round() {
  ::Sleep(kLoaderDelRoundSleep);
  const SMemory memory = ReadMemory();
  SPick pick;
  UINT fileId = 0;
  {
    // Everything needed from the window is copied out in this block, the file id included, so that
    // the slow preparation below runs without the lock and the window can go on drawing from the
    // cache.
    CSingleLock lock(&m_pWnd->CacheLock(), TRUE);
    m_options = m_pWnd->Settings().m_options;
    const int current = m_pWnd->GetCurrentIndex();
    // Going from slide 3 to 4 sets forward, from 4 to 3 backward. An unchanged index keeps the
    // last direction, so the rounds that follow one slide change all search the same way.
    if (current != m_nLastIndex) {
      m_bForward = current >= m_nLastIndex;
      m_nLastIndex = current;
    }
    const auto& slides = m_pWnd->Settings().m_slides;
    const auto& cache = m_pWnd->Cache();
    // An entry counts as prepared by its key alone, even when its picture is empty, so a file that
    // could not be fetched is not tried again while its entry stays.
    pick = PickSlide(int(slides.size()), current, m_bForward,
                     [&](int i) { return cache.count(slides[size_t(i)].first) != 0; });
    if (pick.index >= 0) fileId = slides[size_t(pick.index)].first;
  }
  const bool pressure = UnderPressure(memory);
  // Under pressure the worker still prepares near slides and gives up only on distant ones: with
  // five prepared slides passed it makes one more, with six it purges and stops.
  if (pick.index < 0 || (pressure && pick.passed > int(kLoaderDelKeptEntries))) {
    if (pressure) PurgeCache();
    // The event is manual-reset: left set, it would send Invoke straight into another round with
    // nothing to do. After this the worker sleeps until Wake or the kill event.
    m_work.ResetEvent();
    return INFINITE;
  }
  if (pressure) PurgeCache();
  // Half of a slide's display time, used as the next wait's time-out. As m_work is still set on
  // this path, that wait normally ends at once.
  const DWORD retry = m_options.m_dwSlideTime / 2;
  auto slide = std::make_unique<VXPIP>();
  try {
    // The empty picture is inserted like any other. Without an entry for it, PickSlide would
    // choose the same file in every round and never get past it.
    if (!PrepareSlide(pick.index, fileId, m_options, *slide)) slide = std::make_unique<VXPIP>();
  } catch (...) {
    LogException(__LINE__);
    return retry;
  }
  Insert(fileId, std::move(slide), pick.index);
  return retry;
}

// Takes ownership of the slide. The cache lock is held only for the exchange and the bookkeeping,
// and the observer is called after it is released, on the calling thread.
void CRKSlideShowWndLoaderDel::Insert(UINT fileId, std::unique_ptr<VXPIP> slide, int index) {
  {
    CSingleLock lock(&m_pWnd->CacheLock(), TRUE);
    // Measured before the move below, after which the slide pointer is empty. An empty picture
    // counts as 0 bytes.
    const ULONGLONG used = slide->HasImage() ? slide->GetMemoryUsed() : 0;
    auto& holder = m_pWnd->Cache()[fileId];
    // A replaced picture's bytes come off first: with 100 in total, 30 replaced by 50 gives 120.
    // The total is unsigned, so the subtraction is limited to what is there and cannot wrap round
    // to a huge number.
    if (holder && holder->HasImage()) m_pWnd->CacheSize() -= std::min(m_pWnd->CacheSize(), holder->GetMemoryUsed());
    holder = std::move(slide);
    m_pWnd->CacheSize() += used;
  }
  if (const auto& observer = LoaderDelPreparedObserver()) observer(index);
}

// ---- preparing one slide

// The options' sharpen preset sharpens the picture the cache reduces to the
// screen; the worker's own unsharp mask follows only a further resize.
bool CRKSlideShowWndLoaderDel::FetchPicture(UINT fileId, const CRKSlideShow::SOptions& options, VXPIP& picture) {
  // False here makes Round cache an empty picture for the file.
  CRKEngine5* engine = m_pWnd->GetEngine();
  if (!engine) return false;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // While protected files are not shown, a badge stands in for the picture. This returns before
  // the cache and the history are touched, so no view is recorded for such a file.
  if (app && !app->AreProtectedFilesShown() && engine->CollectionManager().GetFileProtection(fileId)) {
    VXPIP* badge = nullptr;
    CRKResManager* resources = CRKResManager::Instance();
    if (!resources || !resources->GetBitmap(CString(u"VXR_BM_PROTECTED_64x64"), badge) || !badge) return false;
    // A badge bitmap may hold several items side by side. The first one is cut out, or the whole
    // bitmap if it states no item width.
    const int width = badge->ItemWidth() > 0 ? badge->ItemWidth() : badge->Width();
    return badge->GetSlice(0, width, picture);
  }
  CRKCacheManager* cache = engine->CacheManager();
  if (!cache) return false;
  // Temporary creation is requested only if the property exists and is 0. A missing property
  // leaves the flag off.
  const VXProperty* option = engine->VXPGetProperty(600);
  const DWORD flags = CRKCacheManager::eFlagProfile | CRKCacheManager::eFlagSharpen |
                      (option && option->GetInt() == 0 ? CRKCacheManager::eFlagCreateTemporary : 0u);
  const CRKCacheManager::SSharpenParams sharpen = options.SharpenParams();
  if (!cache->GetCacheImage(fileId, &picture, flags, m_pWnd->GetMonitor(), m_screen, nullptr, 0, 1, &sharpen))
    return false;
  if (CRKFileHistory* history = engine->FileHistory()) {
    // The view is recorded when the picture is prepared, ahead of its display, and again if the
    // slide is prepared anew after a purge.
    const CRKFileHistoryEvent viewed(fileId, CRKFileHistoryEvent::eViewed);
    history->AppendHistory(&viewed, true);
  }
  return true;
}

void CRKSlideShowWndLoaderDel::SizePicture(VXPIP& picture, LONG scaleMode) const {
  const int W = picture.Width(), H = picture.Height(), w = m_screen.cx, h = m_screen.cy;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
  int width = W, height = H;
  if (scaleMode == 0) {
    // At most the screen in each dimension; the picture keeps its
    // proportions (the preview comes at most at screen size already).
    const double factor = std::min({1.0, double(w) / W, double(h) / H});
    // A 4000 by 1000 picture on a 1000 by 800 screen has the factor 0.25 and becomes 1000 by 250.
    // The lower bound of 1 keeps a very thin picture from shrinking to nothing.
    width = std::max(1, int(W * factor));
    height = std::max(1, int(H * factor));
  } else {
    // Grows a box from the picture's size until it covers the screen. 800 by 300 on 1600 by 1000
    // first becomes 1600 by 600, then 2666 by 1000.
    double cw = W, ch = H;
    if (W < w) cw = w, ch = double(H) * w / W;
    if (ch < h) cw = cw * h / ch, ch = h;
    // Mode 2 takes the covering box, and Compose crops what overhangs. As the box never gets
    // smaller than the picture, the minimum used by the other modes comes out at the picture's own
    // size, and they leave here without a resize.
    width = scaleMode == 2 ? int(cw) : std::min(W, int(cw));
    height = scaleMode == 2 ? int(ch) : std::min(H, int(ch));
  }
  if (width == W && height == H) return;
  if (picture.Resize(width, height, VXPIP::eResampleSmooth, true)) picture.UnsharpMask(1.0, 100, 4, false);
}

// The order matters: annotations are drawn at the final size, and the caption, added by Compose,
// lies on top of them. The result is swapped in only at the end, so the caller's picture is
// untouched on false or on an exception.
bool CRKSlideShowWndLoaderDel::PrepareSlide(int index, UINT fileId, const CRKSlideShow::SOptions& options,
                                            VXPIP& slide) {
  VXPIP picture;
  picture.Set16BitPrecision(false, false);
  if (!FetchPicture(fileId, options, picture)) return false;
  SizePicture(picture, options.m_nScaleMode);
  if (options.Has(CRKSlideShow::eFlagAnnotations)) DrawAnnotations(fileId, picture);
  Compose(picture, options, index, fileId);
  slide.Swap(picture);
  return true;
}

// The file's annotations over the sized picture, scaled from the size they
// were drawn on, at the picture's resolution (72 dpi at least).
void CRKSlideShowWndLoaderDel::DrawAnnotations(UINT fileId, VXPIP& picture) const {
  CRKEngine5* engine = m_pWnd->GetEngine();
  if (!engine || !picture.HasImage()) return;
  CRKAnnoContainer container(nullptr);
  if (!engine->AnnoManager().GetContainer(fileId, container, 0)) return;
  const double cw = container.Properties().ImageSize.Width, ch = container.Properties().ImageSize.Height;
  if (cw <= 0 || ch <= 0) return;
  // The smaller ratio keeps the annotations inside the picture: drawn on 4000 by 3000 and shown at
  // 1000 by 750, they are scaled by 0.25.
  const float scale = float(std::min(picture.Width() / cw, picture.Height() / ch));
  const float dpi = float(std::max(72, picture.ImageInfo().m_nXResolution));
  container.Properties().Dpi = Gdiplus::PointF(dpi, dpi);
  VXPIPDC dc(&picture, nullptr, true);
  {
    // The inner block ends the Graphics object, and with it any drawing it still holds back,
    // before the DC is flushed into the picture.
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.ScaleTransform(scale, scale);
    container.Draw(&graphics);
  }
  dc.Flush(false);
}

void CRKSlideShowWndLoaderDel::Compose(VXPIP& picture, const CRKSlideShow::SOptions& options, int index,
                                       UINT fileId) {
  const int w = m_screen.cx, h = m_screen.cy;
  VXPIP composed;
  // On a failure here the picture stays as it was sized, without background or caption, and
  // PrepareSlide still reports success.
  if (w <= 0 || h <= 0 || !composed.Create(w, h, 24, options.m_crBackground)) return;
  // A negative offset means the picture overhangs the screen and is cropped evenly: 1600 wide on
  // 1000 gives dx -300, so 1000 columns are copied from source column 300 to column 0.
  const int dx = (w - picture.Width()) / 2, dy = (h - picture.Height()) / 2;
  const HDC hdc = composed.GetPIPDC();
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  picture.BitBlt(&dc, std::max(dx, 0), std::max(dy, 0), std::min(picture.Width(), w), std::min(picture.Height(), h),
                 std::max(-dx, 0), std::max(-dy, 0));
  if (options.m_textOverlay.m_nPosition != CRKSlideShow::eCaptionNone) {
    const CString markup = BuildCaption(index, fileId, options, dc.GetDeviceCaps(LOGPIXELSY));
    DrawCaption(dc, CRect(0, 0, w, h), markup, options);
  }
  // A CDC deletes the handle it still holds when it is destroyed. This one belongs to the composed
  // picture, so it is detached first and then given back.
  dc.Detach();
  composed.ReleasePIPDC(hdc);
  picture.Swap(composed);
}

// ---- the caption

CString CRKSlideShowWndLoaderDel::BuildCaption(int index, UINT fileId, const CRKSlideShow::SOptions& options,
                                               int dpiY) {
  // Created on first use and kept for later slides. Invoke drops it when the worker ends.
  if (!m_pVarContext)
    m_pVarContext = std::make_unique<CRKVarContext>(
        m_pWnd->GetEngine(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp | CRKVarContext::eContextSlideShow);
  if (auto* show =
          dynamic_cast<CRKVarParserContextSlideShow*>(m_pVarContext->GetContext(CRKVarContext::eContextSlideShow))) {
    show->SetSlideShow(m_pWnd);
    // The variables count slides from 1, the list from 0.
    show->SetCurrentSlide(index + 1);
  }
  m_pVarContext->SetFile(fileId, true);
  const CRKSlideShow::STextOverlay& overlay = options.m_textOverlay;
  // The expanded text is escaped for the markup: a file name may hold "<"
  // or "&".
  CString text;
  if (!m_pVarContext->m_parser->Parse(overlay.m_strTemplate, text, true, true, false)) text.Empty();
  // The pair goes first, or its carriage return would be left behind. The breaks are put in after
  // the expansion, so that their own angle brackets are not escaped.
  text.Replace(u"\r\n", u"<LineBreak/>");
  text.Replace(u"\n", u"<LineBreak/>");
  CString size;
  // A negative lfHeight is a character height in pixels: -16 at 96 dpi gives 12pt. A resolution of
  // 0 is replaced by 96 to avoid dividing by it.
  size.Format(u"%dpt", MulDiv(-overlay.m_font.lfHeight, 72, dpiY > 0 ? dpiY : 96));
  // The text goes in as it is, because escaping it here would destroy the line breaks; the font
  // name is plain text and is escaped.
  return CMarkupHelper::FillPlaceholders(
      kLoaderDelCaptionPage, {{u"{font}", LoaderDelAttribute(CString(overlay.m_font.lfFaceName))},
                              {u"{fontsize}", size},
                              {u"{fontweight}", overlay.m_font.lfWeight < 700 ? u"Normal" : u"Bold"},
                              {u"{textcolor}", LoaderDelHtmlColor(overlay.m_crText)},
                              {u"{text}", text}});
}

void CRKSlideShowWndLoaderDel::DrawCaption(CDC& dc, const CRect& rect, const CString& markup,
                                           const CRKSlideShow::SOptions& options) {
  const CRKSlideShow::STextOverlay& overlay = options.m_textOverlay;
  const int W = rect.Width();
  // The width is a percentage of the rectangle, the height in pixels: 50 on a 1920 wide screen
  // gives a 960 wide band starting at 480.
  const int bandWidth = std::min(W, W * overlay.m_nWidth / 100);
  CRect band(rect.left + (W - bandWidth) / 2, rect.top, 0, 0);
  band.right = band.left + bandWidth;
  if (overlay.m_nPosition == CRKSlideShow::eCaptionTop) {
    band.bottom = rect.top + overlay.m_nHeight;
  } else if (overlay.m_nPosition == CRKSlideShow::eCaptionBottom) {
    band.top = rect.bottom - overlay.m_nHeight;
    band.bottom = rect.bottom;
  } else {
    // Any other position takes the full height, and the page's centred alignment puts the text in
    // the middle.
    band.bottom = rect.bottom;
  }
  if (band.Width() <= 0 || band.Height() <= 0) return;
  VXPIP fill;
  // If the fill cannot be created, the text is still drawn, just without its band.
  if (fill.Create(band.Width(), band.Height(), 24, overlay.m_crBackground))
    fill.AlphaBlend(&dc, band.left, band.top, overlay.m_nAlpha, false);
  CMarkupHelper helper;
  helper.Render(&dc, band, markup);
}

// ---- trimming the cache

int CRKSlideShowWndLoaderDel::PurgeRange(int from, int to, int step, int target, int& removed) {
  const auto& slides = m_pWnd->Settings().m_slides;
  auto& cache = m_pWnd->Cache();
  for (int i = from; (step > 0 ? i < to : i > to) && cache.size() > kLoaderDelKeptEntries; i += step) {
    if (i < 0 || i >= int(slides.size())) continue;
    const auto found = cache.find(slides[size_t(i)].first);
    // Entries with an empty picture stay: removing them would free next to nothing and make the
    // worker fetch those files again.
    if (found != cache.end() && found->second && found->second->HasImage()) {
      m_pWnd->CacheSize() -= std::min(m_pWnd->CacheSize(), found->second->GetMemoryUsed());
      cache.erase(found);
      ++removed;
    }
    const SMemory memory = ReadMemory();
    // Stops early only when all of the limits are met and the target is reached, so the target is
    // the least to remove, not the most.
    if (memory.load < kMemoryLoadLimit && memory.workingSet < kMemoryLimit && removed >= target &&
        m_pWnd->CacheSize() < kMemoryLimit)
      break;
  }
  return removed;
}

void CRKSlideShowWndLoaderDel::PurgeCache() {
  try {
    CSingleLock lock(&m_pWnd->CacheLock(), TRUE);
    CRKEngine5* engine = m_pWnd->GetEngine();
    // The engine's second, level 1 release follows only if the first did not bring the load down.
    if (engine && ReadMemory().load > kMemoryLoadLimit) {
      engine->ReleaseMemory(0);
      if (ReadMemory().load > kMemoryLoadLimit) engine->ReleaseMemory(1);
    }
    const int n = m_pWnd->GetSlideCount(), current = m_pWnd->GetCurrentIndex();
    int removedBehind = 0, removedAhead = 0;
    // Near the end going forward, the search will soon wrap to the start, so the first five slides
    // are spared: with 20 slides and current 17, slides 5 to 16 are candidates.
    const int behindStart = m_bForward && current >= n - 5 ? 5 : 0;
    PurgeRange(behindStart, current, 1, int(m_pWnd->Cache().size() / 3), removedBehind);
    if (UnderPressure(ReadMemory())) {
      int start = n > 0 ? n - 1 : 0;
      // The mirror case: going backward near the start, the last five are spared, so with 20
      // slides the pass begins at 14. It runs down to just above the current slide.
      if (!m_bForward && current <= 5) start -= 5;
      PurgeRange(start, current, -1, int(m_pWnd->Cache().size() / 4), removedAhead);
    }
    if (CTZLLogfile* log = COrvidaApp::CurrentLog(); log && log->GetLogLevel() >= 10)
      log->AddFormat(u"    %lu cache items deleted. Memory load reduced to : %lu%%", 10, __LINE__, kLoaderDelSource,
                     DWORD(removedBehind + removedAhead), ReadMemory().load);
  } catch (...) {
    LogException(__LINE__);
  }
}
