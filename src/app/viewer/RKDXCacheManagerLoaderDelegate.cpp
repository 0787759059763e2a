// The loader thread of the Direct2D image cache (RKDXCacheManagerLoaderDelegate.h).
#include "src/app/viewer/RKDXCacheManagerLoaderDelegate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "com/ComError.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gui/MultiMonitor.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"
#include "win32/Memory.h"
#include "win32/Sync.h"

namespace {

using Item = CRKDXCacheManager::SCacheItem;

// Decodes queued images on a thread of its own and turns each into a Direct2D bitmap, with a
// histogram if the cache asks for one. Invoke takes one item per wake, locks it, removes it from
// the queue and runs InnerLoad, which chooses a file and calls Decode. Decode links WIC sources
// into a chain that mostly does its work when the device bitmap pulls the pixels, so the histogram
// can be counted in the same pass. Failures below InnerLoad travel as _com_error and end there as
// an item state or a new place in the queue. m_lock guards the queue, the load averages and the
// device context, while each item has its own lock.
CTZLLogfile* LoaderLog() { return COrvidaApp::CurrentLog(); }

// Passing this working set or reaching the memory load below is enough by itself for
// PurgeBeforeBitmap to call memory short.
constexpr ULONGLONG kLoaderHardWorkingSet = 0xA0000000ull;  // 2.5 GiB
constexpr DWORD kLoaderHardMemoryLoad = 92;
// How long a decode waits for the UI thread to make a lost device again.
constexpr DWORD kLoaderDeviceWait = 30000;

// Throws a failed imaging call's result as a COM error after logging it.
void LoaderCheck(HRESULT hr, int line) {
  if (SUCCEEDED(hr)) return;
  if (CTZLLogfile* log = LoaderLog()) {
    CString text;
    text.Format(u"Exception [%x]", static_cast<DWORD>(hr));
    log->AddError(text, line, u"RKDXCacheManager");
  }
  throw _com_error(hr);
}

void LoaderWarning(const CString& text, int line) {
  if (CTZLLogfile* log = LoaderLog()) log->AddWarning(text, 1, line, u"RKDXCacheManager");
}

// Four bytes per pixel plus a flat 1024: 4000 x 3000 gives 48,001,024. The width is widened first,
// so the product is formed in 64 bits.
ULONGLONG LoaderItemBytes(const Item& item) { return ULONGLONG(item.width) * item.height * 4 + 1024; }

// Rounds both values half up to four decimals before comparing: 0.31296 becomes 3130 and equals
// 0.313, while 0.3127 becomes 3127 and does not.
bool LoaderEqualAt4Decimals(double a, double b) {
  return std::floor(a * 10000 + 0.5) / 10000 == std::floor(b * 10000 + 0.5) / 10000;
}

// A vector of unsigned rationals as doubles; empty when the value is none.
std::vector<double> LoaderRationals(IWICMetadataQueryReader* reader, const char16_t* name) {
  PROPVARIANT value;
  PropVariantInit(&value);
  std::vector<double> out;
  // A missing name or another value type leaves the vector empty, which callers notice by its
  // size.
  if (SUCCEEDED(reader->GetMetadataByName(name, &value)) && value.vt == (VT_VECTOR | VT_UI8))
    for (ULONG i = 0; i < value.cauh.cElems; ++i) {
      // WIC packs an unsigned rational into 64 bits, numerator low and denominator high: 64 over
      // 100 gives 0.64. A zero denominator gives 0.0 instead of a division by zero.
      const ULARGE_INTEGER r = value.cauh.pElems[i];
      out.push_back(r.u.HighPart ? double(r.u.LowPart) / r.u.HighPart : 0.0);
    }
  // Frees the array the reader allocated. It has to run when the type did not match as well, since
  // that value may own memory too.
  PropVariantClear(&value);
  return out;
}

// Lets a factory call fill a fresh smart pointer and throws if it fails, so callers get a usable
// object or an exception. The line logged is the one in here, not the caller's.
template <typename Ptr, typename Maker>
Ptr LoaderMake(Maker maker) {
  Ptr made;
  LoaderCheck(maker(&made), __LINE__);
  return made;
}

// The grid a histogram counts: at most 512 pixels along the longer side,
// the other in proportion.
void LoaderHistogramGrid(UINT width, UINT height, UINT& w, UINT& h) {
  // Expects both sides to be above zero, as it divides by the longer. 6000 x 4000 gives 512 x 341,
  // and 300 x 200 stays 300 x 200 because the grid is not made larger than the image. A 10000 x 5
  // strip would round down to no rows, so the shorter side is held at 1.
  const UINT longer = std::max(width, height), shorter = std::min(width, height);
  const UINT fitted = std::max(1u, UINT(512.0f / float(longer) * float(shorter)));
  w = width >= height ? std::min(512u, width) : std::min(fitted, width);
  h = width >= height ? std::min(fitted, height) : std::min(512u, height);
}

using LoaderCounts = std::array<UINT*, 4>;

// The luminance weights' products of every sample value, summed in the
// order g, r, b they give the same doubles as multiplying each time.
struct LoaderLuminanceWeights {
  double r[256], g[256], b[256];
  LoaderLuminanceWeights() {
    for (int v = 0; v < 256; ++v) r[v] = v * 0.299, g[v] = v * 0.587, b[v] = v * 0.114;
  }
};
const LoaderLuminanceWeights kLoaderLuminance;

// One pixel of 4 bytes in blue, green, red order into red, green, blue and luminance.
inline void LoaderCountPixel(const LoaderCounts& counts, const BYTE* pixel) {
  // The fourth byte is not read, so premultiplied colours are counted as they stand.
  const BYTE b = pixel[0], g = pixel[1], r = pixel[2];
  ++counts[0][r];
  ++counts[1][g];
  ++counts[2][b];
  // The sum is cut, not rounded: red 30, green 20, blue 10 gives 11.74 + 8.97 + 1.14 = 21.85 and
  // counts in 21. The remainder keeps the index inside the 256 counters.
  ++counts[3][UINT(kLoaderLuminance.g[g] + kLoaderLuminance.r[r] + kLoaderLuminance.b[b]) % 256];
}

// The item's four channels of 256 counts, made when missing, all zero.
LoaderCounts LoaderEmptyHistogram(Item& item) {
  // An existing histogram keeps its buffers. 1024 bytes hold 256 counters of four bytes.
  if (!item.histogram) {
    item.histogram = std::make_unique<CRKDXCacheManager::SHistogram>();
    for (VXBlob* blob : {&item.histogram->red, &item.histogram->green, &item.histogram->blue,
                         &item.histogram->luminance})
      blob->Create(1024);
  }
  LoaderCounts counts{};
  VXBlob* blobs[4] = {&item.histogram->red, &item.histogram->green, &item.histogram->blue,
                      &item.histogram->luminance};
  for (int c = 0; c < 4; ++c) {
    // Cleared on each call, so a second count for the same item does not add to the first.
    blobs[c]->Fill(0);
    counts[size_t(c)] = reinterpret_cast<UINT*>(blobs[c]->Buffer());
  }
  // The pointers lead into the item's own buffers and are good as long as its histogram lives.
  return counts;
}

// Every channel's peak reaches the same height.
void LoaderLevelPeaks(const LoaderCounts& counts) {
  // Scales each channel by the highest peak over its own. With peaks of 200, 400, 100 and 300, a
  // red count of 50 becomes 50 * 400 / 200 = 100.
  UINT peaks[4] = {0, 0, 0, 0}, highest = 0;
  for (int c = 0; c < 4; ++c) {
    peaks[c] = *std::max_element(counts[size_t(c)], counts[size_t(c)] + 256);
    highest = std::max(highest, peaks[c]);
  }
  // The product is 64 bits wide because a 512 x 512 grid can put 262,144 into one counter, and the
  // square of that does not fit 32 bits. The lower limit of 1 stops a channel without counts from
  // dividing by zero.
  for (int c = 0; c < 4; ++c)
    for (int v = 0; v < 256; ++v)
      counts[size_t(c)][v] = UINT(ULONGLONG(counts[size_t(c)][v]) * highest / std::max(peaks[c], 1u));
}

// Hands another source's pixels on unchanged and counts the histogram's
// grid of them on their way into the device bitmap, so that the histogram
// costs no second pull of the decode chain. Counts whatever rectangles are
// asked for, each grid pixel once (a bitmap made again after a lost device
// asks for them all again).
class LoaderCountingSource final : public IWICBitmapSource {
 public:
  explicit LoaderCountingSource(IWICBitmapSource* inner) : m_inner(inner) {
    WICPixelFormatGUID format{};
    // If the size or the format can't be had, the object still passes pixels through but stays
    // uncountable, and CreateCountedBitmap counts in a separate pass.
    if (FAILED(inner->GetSize(&m_width, &m_height)) || FAILED(inner->GetPixelFormat(&format))) return;
    // LoaderCountPixel needs four bytes per pixel beginning with blue, green, red, so other
    // layouts are not counted here.
    m_countable = m_width && m_height &&
                  (format == GUID_WICPixelFormat32bppPBGRA || format == GUID_WICPixelFormat32bppBGRA ||
                   format == GUID_WICPixelFormat32bppBGR);
    if (!m_countable) return;
    UINT w = 0, h = 0;
    LoaderHistogramGrid(m_width, m_height, w, h);
    // The centre of each grid cell's share of the source.
    for (UINT x = 0; x < w; ++x) m_columns.push_back(UINT((2 * ULONGLONG(x) + 1) * m_width / (2 * ULONGLONG(w))));
    // With 4000 rows and a grid of 341, the first row is 5 and the last 3994. The grid is no
    // larger than the image, so the positions rise strictly, which the binary searches in Count
    // rely on.
    for (UINT y = 0; y < h; ++y) m_rows.push_back(UINT((2 * ULONGLONG(y) + 1) * m_height / (2 * ULONGLONG(h))));
    // One mark per grid pixel, row after row, kept so that overlapping requests don't count a
    // pixel twice.
    m_seen.assign(size_t(w) * h, 0);
  }

  HRESULT GetSize(UINT* width, UINT* height) override { return m_inner->GetSize(width, height); }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override { return m_inner->GetPixelFormat(format); }
  HRESULT GetResolution(double* dpiX, double* dpiY) override { return m_inner->GetResolution(dpiX, dpiY); }
  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
    const HRESULT hr = m_inner->CopyPixels(rect, stride, bufferSize, buffer);
    // Counting waits for success, since a failed copy may leave the buffer partly filled. A null
    // rectangle means the whole image in WIC and is spelled out for Count. The inner result is
    // returned whatever the count does.
    if (SUCCEEDED(hr) && buffer && m_countable) Count(rect ? *rect : WICRect{0, 0, INT(m_width), INT(m_height)}, stride, buffer);
    return hr;
  }

  // Whether every grid pixel has passed.
  bool Complete() const { return m_countable && m_counted == m_seen.size(); }
  // The raw counts into the item's histogram.
  void Store(Item& item) const {
    // Clears what the item held, so the counts replace an earlier histogram.
    const LoaderCounts counts = LoaderEmptyHistogram(item);
    for (size_t c = 0; c < 4; ++c) std::copy(m_counts[c].begin(), m_counts[c].end(), counts[c]);
    // Levelling touches the item's copy and leaves m_counts raw, so Count could go on adding to
    // it.
    LoaderLevelPeaks(counts);
  }

 private:
  // The buffer holds just the requested area, with its top left pixel first, while m_columns and
  // m_rows are positions in the full image.
  void Count(const WICRect& area, UINT stride, const BYTE* buffer) {
    const LoaderCounts counts{m_counts[0].data(), m_counts[1].data(), m_counts[2].data(), m_counts[3].data()};
    const bool whole = area.X == 0 && area.Y == 0 && UINT(area.Width) == m_width && UINT(area.Height) == m_height;
    // A full request after the grid is complete, as when the bitmap is made a second time, has
    // nothing to add.
    if (whole && m_counted == m_seen.size()) return;
    // This path skips the marks, so it is open just while nothing has been counted. A full request
    // after a partial one goes through the marked path below.
    if (whole && m_counted == 0) {
      // All at once, as a bitmap is made: no grid pixel was counted before.
      for (const UINT row : m_rows) {
        const BYTE* line = buffer + size_t(row) * stride;
        for (const UINT column : m_columns) LoaderCountPixel(counts, line + size_t(column) * 4);
      }
      std::fill(m_seen.begin(), m_seen.end(), BYTE(1));
      m_counted = m_seen.size();
      return;
    }
    // Both edges are exclusive: an area with Y 1000 and height 1000 takes the grid rows from 1000
    // to 1999.
    const UINT right = UINT(area.X + area.Width), bottom = UINT(area.Y + area.Height);
    const auto firstColumn = std::lower_bound(m_columns.begin(), m_columns.end(), UINT(area.X));
    for (auto row = std::lower_bound(m_rows.begin(), m_rows.end(), UINT(area.Y)); row != m_rows.end() && *row < bottom;
         ++row) {
      // Image row less the area's top gives the row in the buffer: image row 1005 in an area that
      // begins at 1000 is buffer row 5.
      const BYTE* line = buffer + size_t(*row - UINT(area.Y)) * stride;
      BYTE* seen = m_seen.data() + size_t(row - m_rows.begin()) * m_columns.size();
      for (auto column = firstColumn; column != m_columns.end() && *column < right; ++column) {
        BYTE& cell = seen[column - m_columns.begin()];
        // Already counted for an earlier rectangle.
        if (cell) continue;
        cell = 1;
        ++m_counted;
        LoaderCountPixel(counts, line + size_t(*column - UINT(area.X)) * 4);
      }
    }
  }

  IWICBitmapSourcePtr m_inner;
  UINT m_width = 0, m_height = 0;
  // Complete tests this as well: without a grid, m_counted and the size of m_seen are both 0 and
  // would pass for a finished count.
  bool m_countable = false;
  std::vector<UINT> m_columns, m_rows;
  std::vector<BYTE> m_seen;
  size_t m_counted = 0;
  std::array<std::array<UINT, 256>, 4> m_counts{};
};

}  // namespace

CRKDXCacheManagerLoaderDelegate::CRKDXCacheManagerLoaderDelegate(CRKDXCacheManager* cache, IWICImagingFactory* factory,
                                                                 ID2D1DeviceContext* loaderContext)
    : VXDelegate(u"CRKDXCacheManagerLoaderDelegate"), m_cache(cache), m_factory(factory) {
  // Goes through the setter so that the context and its maximum bitmap size are set together.
  SetLoaderContext(loaderContext);
}

CRKDXCacheManagerLoaderDelegate::~CRKDXCacheManagerLoaderDelegate() {
  // Invoke uses the queue, the lock and the cache, so the thread has to be gone before these are
  // taken down. It looks at the kill event between items, so a decode under way runs to its end
  // first.
  KillAndWait(INFINITE);
  CSingleLock guard(&m_lock, TRUE);
  m_queue.clear();
}

// Accepts null, which leaves the loader without a context. CreateDeviceBitmap then treats the
// device as lost.
void CRKDXCacheManagerLoaderDelegate::SetLoaderContext(ID2D1DeviceContext* context) {
  CSingleLock guard(&m_lock, TRUE);
  m_loaderContext = context;
  m_maxBitmapSize = context ? context->GetMaximumBitmapSize() : 0;
}

ID2D1DeviceContextPtr CRKDXCacheManagerLoaderDelegate::CurrentContext() {
  CSingleLock guard(&m_lock, TRUE);
  // Hands out a smart pointer made under the lock, so the caller's context stays alive if
  // SetLoaderContext replaces it a moment later.
  return m_loaderContext;
}

float CRKDXCacheManagerLoaderDelegate::GetAverageLoadTime() {
  CSingleLock guard(&m_lock, TRUE);
  return m_averageLoadTime;
}

bool CRKDXCacheManagerLoaderDelegate::Enqueue(const CRKDXCacheManager::ItemPtr& item, bool atFront) {
  CSingleLock guard(&m_lock, TRUE);
  // When the item can't be locked nothing is queued and the caller gets false. InnerLoad calls
  // this for a retry while its own thread holds the item lock, so the retry depends on the same
  // thread being let in again.
  if (!item || !item->Lock(CRKDXCacheManager::kLockEnqueue)) return false;
  // No search for duplicates is made, so an item enqueued twice stands in the queue twice.
  if (atFront)
    m_queue.push_front(item);
  else
    m_queue.push_back(item);
  item->state = CRKDXCacheManager::eStateQueued;
  item->Unlock();
  m_work.SetEvent();
  return true;
}

bool CRKDXCacheManagerLoaderDelegate::MoveToFront(const CRKDXCacheManager::ItemPtr& item) {
  CSingleLock guard(&m_lock, TRUE);
  // True here means that nothing is waiting to be overtaken. It doesn't prove that the item is
  // queued.
  if (m_queue.empty()) return true;
  if (!item || !item->Lock(CRKDXCacheManager::kLockMoveToFront)) return false;
  const UINT id = item->fileId;
  item->Unlock();
  // Entries are matched by file id, so another object for the same file at the front counts as
  // done.
  if (m_queue.front()->fileId == id) return true;
  for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
    Item& queued = **it;
    // An entry whose lock can't be had is passed over, so the result can be false though the file
    // is in the queue.
    if (!queued.Lock(CRKDXCacheManager::kLockMoveToFront)) continue;
    const bool match = queued.fileId == id, stillQueued = queued.state == CRKDXCacheManager::eStateQueued;
    queued.Unlock();
    if (!match) continue;
    // The file was found but its state has moved on, so there is no waiting load to bring forward.
    if (!stillQueued) return false;
    m_queue.erase(it);
    // The object passed in takes the place of the entry found, which may be a different object
    // with the same id. Erasing makes the iterator invalid, and the loop is left before it is used
    // again.
    m_queue.push_front(item);
    item->state = CRKDXCacheManager::eStateQueued;
    m_work.SetEvent();
    return true;
  }
  return false;
}

void CRKDXCacheManagerLoaderDelegate::ClearQueue() {
  CTZLogfileMethodTracker tracker(LoaderLog(), 50, u"CRKDXCacheManagerLoaderDelegate::ClearQueue", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock guard(&m_lock, TRUE);
  // Drops the waiting entries without changing their states. A load already taken off the queue
  // goes on to its end.
  m_queue.clear();
  // The totals go together with the average, so the next load starts the measurement afresh.
  m_totalLoadTime = m_loadCount = 0;
  m_averageLoadTime = 0.0f;
  m_work.ResetEvent();
}

// The item lock is taken outside the loader lock, so a UI thread that
// enqueues never waits for the loader's 1000 ms; an item the UI cleared
// from the queue meanwhile is not decoded.
DWORD CRKDXCacheManagerLoaderDelegate::Invoke() {
  const HANDLE events[2] = {KillEvent(), m_work};
  for (;;) {
    // If both events are set, the wait reports the lower index, so the kill event goes before
    // waiting work.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    // Reset before the queue is read: an Enqueue after this point sets the event again and its
    // wake is not lost.
    m_work.ResetEvent();
    CRKDXCacheManager::ItemPtr item;
    {
      CSingleLock guard(&m_lock, TRUE);
      if (m_queue.empty()) continue;
      // The entry stays in the queue until its lock is held, so a failed lock loses nothing.
      item = m_queue.front();
    }
    if (!item->Lock(CRKDXCacheManager::kLockLoader)) {
      // Another thread holds the item. It keeps its place, and the event set at the foot of the
      // loop brings the loader back after this pause.
      Sleep(50);
    } else {
      bool queued = false;
      {
        CSingleLock guard(&m_lock, TRUE);
        // The queue may have changed while the item lock was awaited, so the item is looked up
        // again instead of taking whatever is at the front now.
        const auto found = std::find(m_queue.begin(), m_queue.end(), item);
        if (found != m_queue.end()) {
          m_queue.erase(found);
          queued = true;
        }
      }
      if (queued) {
        if (m_cache->IsRunning()) InnerLoad(item);
        FinishLoad(*item);
      }
      // Released before the message is posted, so the window can lock the item when it handles the
      // notice.
      item->Unlock();
      const HWND owner = m_cache->GetOwnerHwnd();
      // An item put back after running out of memory is queued again and sends no notice. The pass
      // that settles it does.
      if (queued && item->state != CRKDXCacheManager::eStateQueued && owner && IsWindow(owner))
        PostMessageW(owner, RKDXCacheManagerMessage(), CRKDXCacheManager::eNotifyLoaded, LPARAM(item->fileId));
    }
    CSingleLock guard(&m_lock, TRUE);
    // One item is handled per wake. Setting the event again keeps the thread going through a
    // longer queue and still lets it see the kill event between items.
    if (!m_queue.empty()) m_work.SetEvent();
  }
}

void CRKDXCacheManagerLoaderDelegate::FinishLoad(Item& item) {
  // Items that failed hold no bitmap and add nothing to the estimate.
  if (item.state == CRKDXCacheManager::eStateLoaded) m_cache->AddToByteEstimate(LoaderItemBytes(item));
  CSingleLock guard(&m_lock, TRUE);
  // Failed loads are counted too, with whatever time the item holds.
  m_totalLoadTime += item.loadTime;
  ++m_loadCount;
  // Two loads of 100 and 200 ms give 150. The totals go back to zero after the eleventh load, so
  // the twelfth sets the average by itself: 400 ms gives 400.
  m_averageLoadTime = float(m_totalLoadTime) / float(m_loadCount);
  // The average keeps its value while the next ten loads count again.
  if (m_loadCount > 10) m_totalLoadTime = m_loadCount = 0;
}

void CRKDXCacheManagerLoaderDelegate::SetLastError(const _com_error* error, int line) {
  m_cache->FormatError(m_lastErrorCode, m_lastErrorText, error, line);
}

// ---- choosing the file

CString CRKDXCacheManagerLoaderDelegate::GetFileToLoad(Item& item) {
  // Assumed until the original file is chosen below. Decode reads it to decide whether the EXIF
  // orientation still has to be applied.
  item.fromCacheImage = true;
  CRKEngine5* engine = m_cache->GetEngine();
  if (!engine) return CString();
  try {
    const VXProperty* option = engine->VXPGetProperty(600);
    // True when the property exists and holds 0. A missing property gives false.
    const bool flag = option && option->GetInt() == 0;
    UINT fileId = item.fileId;
    // Just the local id changes to the proxy's. Failures, notices and stored transforms still go
    // by the item's own id.
    if (m_cache->GetUseVisualProxy())
      if (const UINT proxy = engine->RelationManager().GetVerbFile(fileId, eVerbThumbnail)) fileId = proxy;
    CRKCacheManager* cache = engine->CacheManager();
    if (!cache) return CString();
    // The catalogue's update found it unreadable and said so; as long as
    // the file stays as it was, neither its decode nor a cache image made
    // of it would fare better, and each session would say it again.
    if (engine->IsFileKnownUnreadable(fileId)) return CString();
    // Gives a path when the cache knows a name and the file is on disk, and an empty string
    // otherwise, which InnerLoad takes as a failure.
    const auto cacheImage = [&]() -> CString {
      CString path;
      if (cache->GetCacheImageFileName(fileId, path, 0, flag) && VXFileSystem::FileExistsStatic(path)) return path;
      return CString();
    };
    switch (cache->CheckCacheImage(fileId, 0, flag)) {
      // An older cache image is shown like a current one and not made again here.
      case CRKCacheManager::eCacheImageCurrent:
      case CRKCacheManager::eCacheImageOlder: return cacheImage();
      case CRKCacheManager::eCacheImageMissing: {
        // Told before the work starts, because this thread is busy until the cache image is made.
        const HWND owner = m_cache->GetOwnerHwnd();
        if (owner && IsWindow(owner))
          PostMessageW(owner, RKDXCacheManagerMessage(), CRKDXCacheManager::eNotifyMakingCacheImage, 0);
        // On a 64-bit build the cast keeps the low 32 bits of the address, so the number can mark
        // this cache but can't be turned back into a pointer.
        if (!cache->CreateCacheImage(fileId, flag, nullptr, true, DWORD(reinterpret_cast<uintptr_t>(m_cache))))
          return CString();
        return cacheImage();
      }
      case CRKCacheManager::eCacheImageNotNeeded: {
        CRKURI location;
        if (engine->GetFileURI(fileId, location) != 10001u) return CString();
        // The original may still need turning, unlike a cache image.
        item.fromCacheImage = false;
        return CString(location.WindowsPath().c_str());
      }
      default: return CString();
    }
  } catch (...) {
    // Whatever the engine throws is logged and becomes an empty path, so it fails this one item
    // and does not leave Invoke.
    if (CTZLLogfile* log = LoaderLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
    return CString();
  }
}

// ---- decoding

void CRKDXCacheManagerLoaderDelegate::Fail(Item& item, int state) {
  // The id is noted first and the state set last, so that nothing Reset clears is needed
  // afterwards or lost.
  m_cache->AddFailedId(item.fileId);
  item.Reset();
  item.state = state;
}

void CRKDXCacheManagerLoaderDelegate::InnerLoad(const CRKDXCacheManager::ItemPtr& shared) {
  Item& item = *shared;
  CTZLogfileMethodTracker tracker(LoaderLog(), 50, u"CRKDXCacheManagerLoaderDelegate::InnerLoad", __LINE__,
                                  RK_SOURCE_FILE);
  // Clears the error of the previous load, so what is stored after this belongs to the present
  // item.
  SetLastError(nullptr, __LINE__);
  item.Reset();
  item.Touch();
  // The display the bitmap is made for; Lookup compares it with its window's.
  if (!item.monitor) item.monitor = CMultiMonitor().GetMonitorFromWindow(item.window);
  item.path = GetFileToLoad(item);
  if (item.path.IsEmpty()) return Fail(item, CRKDXCacheManager::eStateFailed);
  // Keeps a file that has gone apart from one for which no path could be found.
  if (!VXFileSystem::FileExistsStatic(item.path)) return Fail(item, CRKDXCacheManager::eStateMissing);
  CString extension = VXFileSystem::GetExtFromFileName(item.path);
  // The comparison below is case-sensitive, so "jpg" has to become "JPG". The list must be sorted
  // in the same order as Compare, or the binary search misses entries.
  extension.MakeUpper();
  const std::vector<CString>& decodable = m_cache->DecodableExtensions();
  if (!std::binary_search(decodable.begin(), decodable.end(), extension,
                          [](const CString& a, const CString& b) { return a.Compare(b) < 0; }))
    return Fail(item, CRKDXCacheManager::eStateFailed);
  if (CTZLLogfile* log = LoaderLog(); log && log->GetLogLevel() >= 10) log->AddInformal(item.path, 2, __LINE__, RK_SOURCE_FILE);
  try {
    Decode(item);
    // A success ends the run of failures, so the limit counts attempts in a row.
    item.outOfMemoryAttempts = 0;
    return;
  } catch (const _com_error& e) {
    SetLastError(&e, __LINE__);
    // Reached when the second try after a lost device fails as well. The item fails, and the UI
    // thread is told again.
    if (e.Error() == D2DERR_RECREATE_TARGET) m_cache->ReportDeviceLost();
    // Out of memory: the item is tried again first, but not for ever.
    if (e.Error() == E_OUTOFMEMORY && ++item.outOfMemoryAttempts < kOutOfMemoryAttempts) {
      // With a limit of 3, the first two failures come here and the third fails the item. Reset
      // has to leave outOfMemoryAttempts alone, or the retries would have no end.
      item.Reset();
      Enqueue(shared, true);
      return;
    }
  } catch (...) {
    if (CTZLLogfile* log = LoaderLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
  }
  // A later request for this item gets its full number of attempts again.
  item.outOfMemoryAttempts = 0;
  Fail(item, CRKDXCacheManager::eStateFailed);
}

// Order matters: colour, fitting, pixel format, turning, bitmap. Most steps just wrap the source
// before them, so damaged pixel data may first show up when the bitmap is made. The time taken
// covers that as well.
void CRKDXCacheManagerLoaderDelegate::Decode(Item& item) {
  const ULONGLONG start = GetTickCount64();
  IWICBitmapDecoderPtr decoder;
  const HRESULT opened = m_factory->CreateDecoderFromFilename(item.path, nullptr, GENERIC_READ,
                                                              WICDecodeMetadataCacheOnLoad, &decoder);
  if (FAILED(opened)) {
    CString text;
    text.Format(u"Load failed for '%s'. [%x] '%s'", item.path.GetString(), static_cast<DWORD>(opened),
                _com_error(opened).ErrorMessage().GetString());
    LoaderWarning(text, __LINE__);
    throw _com_error(opened);
  }
  IWICBitmapDecoderInfoPtr info;
  WCHAR name[256];
  UINT length = 0;
  // The codec's name is for information, so failing to get it does not stop the load.
  if (SUCCEEDED(decoder->GetDecoderInfo(&info)) && SUCCEEDED(info->GetFriendlyName(256, name, &length)))
    item.codecName = name;

  IWICBitmapSourcePtr preview;
  // A minimum of 0 switches the size test off. With a minimum of 800, a 640 x 480 preview is
  // dropped for the full frame and a 1024 x 768 one is kept.
  if (m_cache->GetUseEmbeddedPreview() && SUCCEEDED(decoder->GetPreview(&preview)) && preview &&
      m_cache->GetMinimumPreviewSize() > 0) {
    UINT w = 0, h = 0;
    preview->GetSize(&w, &h);
    if (std::max(w, h) < m_cache->GetMinimumPreviewSize()) preview = nullptr;
  }
  item.previewUsed = m_cache->GetUseEmbeddedPreview() && preview;
  // Stays 1 for a preview, which is therefore not turned by EXIF.
  USHORT orientation = 1;
  IWICBitmapFrameDecodePtr frame;
  IWICBitmapSourcePtr source = preview;
  if (!preview) {
    LoaderCheck(decoder->GetFrame(0, &frame), __LINE__);
    source = frame;
    orientation = GetOrientation(frame);
  }
  source = ManageColour(item, frame, source);
  // Taken before fitting and turning: a 6000 x 4000 photo with orientation 6 keeps these numbers
  // though its bitmap stands upright. LoaderItemBytes works from them.
  LoaderCheck(source->GetSize(&item.width, &item.height), __LINE__);
  source = FitIntoMaximum(source);
  if (!source) LoaderCheck(WINCODEC_ERR_INTERNALERROR, __LINE__);

  IWICFormatConverterPtr converter =
      LoaderMake<IWICFormatConverterPtr>([&](IWICFormatConverter** out) { return m_factory->CreateFormatConverter(out); });
  // Premultiplied BGRA is a format Direct2D takes for bitmaps, and one that LoaderCountingSource
  // can count.
  LoaderCheck(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              __LINE__);
  UINT width = 0, height = 0;
  LoaderCheck(converter->GetSize(&width, &height), __LINE__);
  IWICBitmapSourcePtr current = converter;
  // Cache images are upright already.
  if (orientation != 1 && !item.fromCacheImage && width && height) ApplyOrientation(orientation, current);
  // Stored transforms work on the converter, in place of the EXIF orientation.
  IWICBitmapSourcePtr unturned = converter;
  // ApplyTransforms gets the converter and not the turned source, or a photo would be turned by
  // EXIF and by its stored steps. On true it has already made the bitmap.
  const bool transformed = m_applyStoredTransforms && width && height && ApplyTransforms(item, unturned);
  if (!transformed) LoaderCheck(CreateCountedBitmap(current, item), __LINE__);
  item.loadTime = DWORD(GetTickCount64() - start);
  // Set last, so an exception on the way can't leave an item marked as loaded without its bitmap.
  item.state = CRKDXCacheManager::eStateLoaded;
}

// Builds a transform from the image's colours to the display's. Each failure returns the source as
// it came, so the image is shown without colour management and not refused.
IWICBitmapSourcePtr CRKDXCacheManagerLoaderDelegate::ManageColour(Item& item, IWICBitmapFrameDecode* frame,
                                                                 IWICBitmapSource* source) {
  IWICColorContextPtr embedded, from, display;
  item.colorContextType = WICColorContextUninitialized;
  if (FAILED(m_factory->CreateColorContext(&embedded))) return source;
  UINT count = 0;
  // GetColorContexts wants an array of pointers, and this is an array of one. Only the first
  // context is asked for.
  IWICColorContext* one = embedded;
  // A preview has no frame and no contexts of its own here: it is taken as sRGB.
  if (frame && FAILED(frame->GetColorContexts(1, &one, &count))) return source;
  // Without an embedded profile the EXIF colour space number stands in: 1 for sRGB, or 2 if the
  // metadata bears it out.
  if (count == 0) {
    if (FAILED(m_factory->CreateColorContext(&from)) ||
        FAILED(from->InitializeFromExifColorSpace(frame ? GetExifColorSpace(frame) : 1)))
      return source;
  } else {
    from = embedded;
  }
  // Recorded before the display profile is sought, so the item tells its source colour type even
  // if no transform comes about.
  from->GetType(&item.colorContextType);
  if (item.colorContextType == WICColorContextExifColorSpace) from->GetExifColorSpace(&item.exifColorSpace);
  if (!item.monitor) item.monitor = CMultiMonitor().GetMonitorFromWindow(item.window);
  VXBlob profile;
  // The stored monitor handle may be out of date after a change of displays, so the window's
  // present monitor is tried once more.
  if (!VXPIP::GetDisplayProfile(item.monitor, profile)) {
    item.monitor = CMultiMonitor().GetMonitorFromWindow(item.window);
    VXPIP::GetDisplayProfile(item.monitor, profile);
  }
  if (profile.Size() == 0 || FAILED(m_factory->CreateColorContext(&display)) ||
      FAILED(display->InitializeFromMemory(profile.Buffer(), profile.Size())))
    return source;
  IWICColorTransformPtr transform;
  // The output is not premultiplied. The converter in Decode does that afterwards.
  if (FAILED(m_factory->CreateColorTransformer(&transform)) ||
      FAILED(transform->Initialize(source, from, display, GUID_WICPixelFormat32bppBGRA)))
    return source;
  return IWICBitmapSourcePtr(static_cast<IWICBitmapSource*>(transform.GetInterfacePtr()));
}

IWICBitmapSourcePtr CRKDXCacheManagerLoaderDelegate::FitIntoMaximum(IWICBitmapSourcePtr source) {
  UINT width = 0, height = 0;
  LoaderCheck(source->GetSize(&width, &height), __LINE__);
  const UINT maximum = CurrentContext() ? CurrentContext()->GetMaximumBitmapSize() : m_maxBitmapSize;
  const UINT longer = std::max(width, height), shorter = std::min(width, height);
  // An image exactly at the maximum still goes through the scaler, at its own size. A zero size is
  // returned as it is, which keeps the division below from a zero.
  if (longer < maximum || longer == 0) return source;
  // With a maximum of 16384, 32768 x 8192 becomes 16384 x 4096.
  const UINT fitted = UINT(float(maximum) / float(longer) * float(shorter));
  IWICBitmapScalerPtr scaler =
      LoaderMake<IWICBitmapScalerPtr>([&](IWICBitmapScaler** out) { return m_factory->CreateBitmapScaler(out); });
  LoaderCheck(scaler->Initialize(source, width >= height ? maximum : fitted, width >= height ? fitted : maximum,
                                 WICBitmapInterpolationModeFant),
              __LINE__);
  return IWICBitmapSourcePtr(static_cast<IWICBitmapSource*>(scaler.GetInterfacePtr()));
}

// Yields 1, meaning no turn, whenever the metadata can't be read. A value read is not checked for
// range, as ApplyOrientation ignores what it doesn't know.
USHORT CRKDXCacheManagerLoaderDelegate::GetOrientation(IWICBitmapFrameDecode* frame) {
  IWICMetadataQueryReaderPtr reader;
  const HRESULT hr = frame ? frame->GetMetadataQueryReader(&reader) : E_POINTER;
  if (FAILED(hr)) {
    CString text;
    text.Format(u"D2D CacheManager: Failed to get MD reader: %x", static_cast<DWORD>(hr));
    LoaderWarning(text, __LINE__);
    return 1;
  }
  USHORT orientation = 1;
  // The general photo property is asked first, then EXIF tag 274 by its path in a JPEG. The first
  // 16-bit value found wins.
  for (const char16_t* name : {u"System.Photo.Orientation", u"/app1/ifd/{ushort=274}"}) {
    PROPVARIANT value;
    PropVariantInit(&value);
    const bool read = SUCCEEDED(reader->GetMetadataByName(name, &value)) && value.vt == VT_UI2;
    if (read) orientation = value.uiVal;
    PropVariantClear(&value);
    if (read) break;
  }
  if (CTZLLogfile* log = LoaderLog(); orientation != 1 && log && log->GetLogLevel() >= 50)
    log->AddFormat(u"D2D CacheManager: EXIF orientation: %d", 50, __LINE__, RK_SOURCE_FILE, int(orientation));
  return orientation;
}

void CRKDXCacheManagerLoaderDelegate::ApplyOrientation(USHORT orientation, IWICBitmapSourcePtr& source) {
  using Steps = std::vector<WICBitmapTransformOptions>;
  // Steps run from left to right, and each wraps the result of the one before. The order counts: 5
  // mirrors and then turns by 270 degrees, and the same two steps swapped would give the picture
  // of 7.
  Steps steps;
  switch (orientation) {
    case 2: steps = {WICBitmapTransformFlipHorizontal}; break;
    case 3: steps = {WICBitmapTransformRotate180}; break;
    case 4: steps = {WICBitmapTransformFlipVertical}; break;
    case 5: steps = {WICBitmapTransformFlipHorizontal, WICBitmapTransformRotate270}; break;
    case 6: steps = {WICBitmapTransformRotate90}; break;
    case 7: steps = {WICBitmapTransformFlipHorizontal, WICBitmapTransformRotate90}; break;
    case 8: steps = {WICBitmapTransformRotate270}; break;
    // 1 and values outside 2 to 8 leave the source as it is.
    default: return;
  }
  for (WICBitmapTransformOptions step : steps) {
    IWICBitmapFlipRotatorPtr rotator = LoaderMake<IWICBitmapFlipRotatorPtr>(
        [&](IWICBitmapFlipRotator** out) { return m_factory->CreateBitmapFlipRotator(out); });
    LoaderCheck(rotator->Initialize(source, step), __LINE__);
    source = IWICBitmapSourcePtr(static_cast<IWICBitmapSource*>(rotator.GetInterfacePtr()));
  }
}

// Answers 2 just when version, colour space tag, white point, primaries and coefficients all
// agree, and 1 (sRGB) at the first thing missing or different.
UINT CRKDXCacheManagerLoaderDelegate::GetExifColorSpace(IWICBitmapFrameDecode* frame) {
  IWICMetadataQueryReaderPtr reader;
  if (!frame || FAILED(frame->GetMetadataQueryReader(&reader))) return 1;
  PROPVARIANT value;
  PropVariantInit(&value);
  // EXIF 2.21 or later: "0221", "0230" pass, "0300" does not.
  bool version = false;
  if (SUCCEEDED(reader->GetMetadataByName(u"/ifd/exif/{ushort=36864}", &value)) && value.vt == VT_BLOB &&
      value.blob.cbSize >= 4) {
    const BYTE* v = value.blob.pBlobData;
    // A character that is no digit counts as -100, more than the other digit can make up for:
    // "022x" gives a minor of 20 - 100 = -80 and fails.
    const auto digit = [](BYTE c) { return c >= '0' && c <= '9' ? int(c - '0') : -100; };
    const int major = digit(v[0]) * 10 + digit(v[1]), minor = digit(v[2]) * 10 + digit(v[3]);
    version = major >= 2 && minor >= 21 && major < 3;
  }
  PropVariantClear(&value);
  if (!version) return 1;
  // The tag must be there and differ from 1, which is sRGB. The cleared value can be used again
  // because PropVariantClear leaves it empty.
  const bool space = SUCCEEDED(reader->GetMetadataByName(u"/ifd/exif/{ushort=40961}", &value)) &&
                     value.vt == VT_UI2 && value.uiVal != 1;
  PropVariantClear(&value);
  if (!space) return 1;
  const std::vector<double> white = LoaderRationals(reader, u"/ifd/{ushort=318}");
  const std::vector<double> primaries = LoaderRationals(reader, u"/ifd/{ushort=319}");
  const std::vector<double> coefficients = LoaderRationals(reader, u"/ifd/{ushort=529}");
  // The three coefficients have to be present, but their values are not compared.
  if (white.size() != 2 || primaries.size() != 6 || coefficients.size() != 3) return 1;
  static constexpr double kAdobePrimaries[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
  if (!LoaderEqualAt4Decimals(white[0], 0.313) || !LoaderEqualAt4Decimals(white[1], 0.329)) return 1;
  for (int i = 0; i < 6; ++i)
    if (!LoaderEqualAt4Decimals(primaries[size_t(i)], kAdobePrimaries[i])) return 1;
  return 2;
}

// False means that no stored transform is enabled and the source is unchanged, so Decode makes the
// bitmap itself. True means the bitmap has been made here.
bool CRKDXCacheManagerLoaderDelegate::ApplyTransforms(Item& item, IWICBitmapSourcePtr& source) {
  CTZLogfileMethodTracker tracker(LoaderLog(), 50, u"CRKDXCacheManagerLoaderDelegate::ApplyTransforms", __LINE__,
                                  RK_SOURCE_FILE);
  CRKEngine5* engine = m_cache->GetEngine();
  CRKFileTransform5 transforms;
  if (!engine || engine->GetFileTransforms(item.fileId, &transforms) != 10001u || !transforms.HasEnabled())
    return false;
  CRKFileTransform5::TransformList::const_iterator crop;
  if (transforms.GetCrop(crop) && crop->IsEnabled()) {
    // A crop frame at an angle needs the image layer's whole transform,
    // which this loader does not run: the file fails rather than showing uncropped.
    if (crop->m_fAngle != 0.0f) LoaderCheck(WINCODEC_ERR_UNKNOWNIMAGEFORMAT, __LINE__);
    UINT width = 0, height = 0;
    LoaderCheck(source->GetSize(&width, &height), __LINE__);
    // The frame is kept as fractions of the unturned image, so cropping comes before the turns.
    // For 0.25 to 0.75 of 4000 pixels, left is 1000 and the width 3000 - 1000 = 2000.
    const INT left = INT(crop->m_fX1 * float(width)), top = INT(crop->m_fY1 * float(height));
    const WICRect rect{left, top, INT(crop->m_fX2 * float(width)) - left, INT(crop->m_fY2 * float(height)) - top};
    IWICBitmapClipperPtr clipper =
        LoaderMake<IWICBitmapClipperPtr>([&](IWICBitmapClipper** out) { return m_factory->CreateBitmapClipper(out); });
    LoaderCheck(clipper->Initialize(source, &rect), __LINE__);
    source = IWICBitmapSourcePtr(static_cast<IWICBitmapSource*>(clipper.GetInterfacePtr()));
  }
  for (const CRKFileTransform5::STransform& step : transforms.Transforms()) {
    if (!step.IsEnabled()) continue;
    WICBitmapTransformOptions option = WICBitmapTransformRotate0;
    if (step.m_eType == CRKFileTransform5::STransform::eRotate) {
      // The fraction is cut off, so 90.7 counts as 90. Negative angles map to their positive twin,
      // -90 to 270, and an angle such as 45 matches nothing and is skipped.
      const int angle = int(step.m_fAngle);
      if (angle == 90 || angle == -270) option = WICBitmapTransformRotate90;
      if (angle == 180 || angle == -180) option = WICBitmapTransformRotate180;
      if (angle == 270 || angle == -90) option = WICBitmapTransformRotate270;
    } else if (step.m_eType == CRKFileTransform5::STransform::eMirror) {
      option = WICBitmapTransformFlipHorizontal;
    } else if (step.m_eType == CRKFileTransform5::STransform::eFlip) {
      option = WICBitmapTransformFlipVertical;
    }
    // Covers step types other than rotate, mirror and flip as well as angles that match nothing.
    if (option == WICBitmapTransformRotate0) continue;
    IWICBitmapFlipRotatorPtr rotator = LoaderMake<IWICBitmapFlipRotatorPtr>(
        [&](IWICBitmapFlipRotator** out) { return m_factory->CreateBitmapFlipRotator(out); });
    LoaderCheck(rotator->Initialize(source, option), __LINE__);
    source = IWICBitmapSourcePtr(static_cast<IWICBitmapSource*>(rotator.GetInterfacePtr()));
  }
  LoaderCheck(CreateCountedBitmap(source, item), __LINE__);
  return true;
}

// The slow way round: it pulls the source a second time through a nearest-neighbour scaler.
// Exceptions end here, so an image whose histogram fails is still shown.
void CRKDXCacheManagerLoaderDelegate::CalculateHistogram(Item& item, IWICBitmapSource* source) {
  try {
    const LoaderCounts counts = LoaderEmptyHistogram(item);
    UINT width = 0, height = 0;
    LoaderCheck(source->GetSize(&width, &height), __LINE__);
    if (!width || !height) return;
    UINT w = 0, h = 0;
    LoaderHistogramGrid(width, height, w, h);
    IWICBitmapScalerPtr scaler =
        LoaderMake<IWICBitmapScalerPtr>([&](IWICBitmapScaler** out) { return m_factory->CreateBitmapScaler(out); });
    LoaderCheck(scaler->Initialize(source, w, h, WICBitmapInterpolationModeNearestNeighbor), __LINE__);
    // 32 bits per pixel: a width of 512 gives 2048 bytes per row. The source has to be in the
    // four-byte format the converter in Decode delivers.
    const UINT stride = (w * 32 + 7) / 8;
    std::vector<BYTE> pixels(size_t(stride) * h);
    LoaderCheck(scaler->CopyPixels(nullptr, stride, UINT(pixels.size()), pixels.data()), __LINE__);
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) LoaderCountPixel(counts, &pixels[i]);
    LoaderLevelPeaks(counts);
  } catch (...) {
    if (CTZLLogfile* log = LoaderLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
  }
}

HRESULT CRKDXCacheManagerLoaderDelegate::CreateCountedBitmap(IWICBitmapSource* source, Item& item) {
  if (!m_cache->GetCalculateHistogram()) return CreateDeviceBitmap(source, item);
  auto* counting = new LoaderCountingSource(source);
  // Keeps the counting source alive until its counts are stored. The plain pointer is needed
  // because Complete and Store are not part of the WIC interface.
  const IWICBitmapSourcePtr held(counting);
  const HRESULT hr = CreateDeviceBitmap(counting, item);
  if (FAILED(hr)) return hr;
  // A bitmap made without asking for every pixel: counted the long way.
  if (counting->Complete())
    counting->Store(item);
  else
    CalculateHistogram(item, source);
  return hr;
}

bool CRKDXCacheManagerLoaderDelegate::PurgeBeforeBitmap() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx refuses a structure whose length is not set. If either query fails, its
  // zeros read as memory not being short.
  status.dwLength = sizeof status;
  PROCESS_MEMORY_COUNTERS counters{};
  GlobalMemoryStatusEx(&status);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  const bool memoryShort = status.dwMemoryLoad >= kLoaderHardMemoryLoad || counters.WorkingSetSize > kLoaderHardWorkingSet;
  // Runs before each device bitmap. The returned flag tells CreateDeviceBitmap that level 4, the
  // last of its own steps, has already been used.
  CRKDXCacheManagerMaster::Instance().PurgeAll(memoryShort ? 4 : 0);
  return memoryShort;
}

// Returns the result instead of throwing. The tests below follow one another, so a retry that
// fails in a new way can still enter a later one.
HRESULT CRKDXCacheManagerLoaderDelegate::CreateDeviceBitmap(IWICBitmapSource* source, Item& item) {
  const bool memoryShort = PurgeBeforeBitmap();
  ID2D1DeviceContextPtr context = CurrentContext();
  // Holds the context by reference and so picks up the new one after the wait below. A missing
  // context reports a lost device and takes the same road.
  const auto make = [&] {
    item.bitmap = nullptr;
    return context ? context->CreateBitmapFromWicBitmap(source, nullptr, &item.bitmap) : D2DERR_RECREATE_TARGET;
  };
  HRESULT hr = make();
  const auto logFailure = [&](const char16_t* format) {
    CString text;
    text.Format(format, static_cast<DWORD>(hr));
    if (CTZLLogfile* log = LoaderLog()) log->AddError(text, __LINE__, u"RKDXCacheManager");
  };
  if (FAILED(hr)) logFailure(u"CreateBitmapFromWicBitmap (1) failed with %X");
  if (hr == D2DERR_RECREATE_TARGET) {
    // The UI thread makes the device again; this thread waits for its context.
    m_cache->ReportDeviceLost();
    // If no context comes back, the next try reports the lost device again, and InnerLoad fails
    // the item.
    context = m_cache->WaitForLoaderContext(kLoaderDeviceWait);
    hr = make();
    if (FAILED(hr)) logFailure(u"CreateBitmapFromWicBitmap (2) failed with %X");
  }
  // Tried once more after a light purge. If that try runs out of memory, the steps below take
  // over.
  if (hr == WINCODEC_ERR_BADIMAGE) {
    CRKDXCacheManagerMaster::Instance().PurgeAll(1);
    hr = make();
  }
  // Pointless when memory was already short, since the level 4 purge has been done before the
  // first try.
  if (hr == E_OUTOFMEMORY && !memoryShort) {
    CString text;
    text.Format(u"Out of memory while loading file (%lu in cache).", static_cast<ULONG>(m_cache->GetByteEstimate()));
    LoaderWarning(text, __LINE__);
    static constexpr struct {
      int level;
      const char16_t* next;
    } kSteps[] = {{1, u"Out of memory while loading file (2)."},
                  {3, u"Out of memory while loading file (3)."},
                  {4, u"Out of memory while loading file (LAST)."}};
    for (const auto& step : kSteps) {
      // Purges in rising levels and tries after each. The text is logged when that try has failed
      // too, so "(2)" follows the purge at level 1.
      CRKDXCacheManagerMaster::Instance().PurgeAll(step.level);
      hr = make();
      // Success ends the steps, and so does a different error, which more free memory may not
      // cure.
      if (hr != E_OUTOFMEMORY) break;
      LoaderWarning(step.next, __LINE__);
    }
  }
  // If memory is still short, the caller's check throws and InnerLoad may queue the item again.
  return hr;
}
