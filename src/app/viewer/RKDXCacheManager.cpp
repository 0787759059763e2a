// The Direct2D image cache (RKDXCacheManager.h): the master, the items, the
// lookup protocol, clearing, the device resources and the error texts. The
// purge policy is in RKDXCacheManagerPurge.cpp, the loader in
// RKDXCacheManagerLoaderDelegate.cpp.
#include "src/app/viewer/RKDXCacheManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "com/ComError.h"
#include "gui/MultiMonitor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKDXCacheManagerLoaderDelegate.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Memory.h"
#include "win32/ShellLink.h"
#include "win32/Sync.h"

namespace {

// May be null, so callers that write through it test the pointer first.
CTZLLogfile* DXCacheLog() { return COrvidaApp::CurrentLog(); }

// Zero in a normal run, so Now is the plain tick count. Atomic because the clock may be read on
// one thread while another sets the offset.
std::atomic<LONGLONG> g_dxCacheClockOffset{0};

// Throws the failed call's result as a COM error after logging it, as every
// device and factory call of the cache does.
void DXCacheCheck(HRESULT hr, int line) {
  if (SUCCEEDED(hr)) return;
  if (CTZLLogfile* log = DXCacheLog()) {
    // The line is the caller's __LINE__, so the entry points at the failed call. E_NOINTERFACE,
    // for instance, is logged as "Exception [80004002]".
    CString text;
    text.Format(u"Exception [%x]", static_cast<DWORD>(hr));
    log->AddError(text, line, u"RKDXCacheManager");
  }
  throw _com_error(hr);
}

// Splits a decoder's extension list at commas (double quotes group) into
// upper-case extensions.
void DXCacheSplitExtensions(const CString& list, std::vector<CString>& out) {
  CString part;
  bool quoted = false;
  // Duplicates are looked for in the whole of out, which gathers the extensions of every decoder,
  // so an extension that two decoders share is kept once. The list ".jpg,.jpeg, .JPG" gives
  // ".JPEG" and ".JPG".
  const auto flush = [&] {
    part.Trim();
    part.MakeUpper();
    if (!part.IsEmpty() && std::find(out.begin(), out.end(), part) == out.end()) out.push_back(part);
    part.Empty();
  };
  for (int i = 0; i < list.GetLength(); ++i) {
    const char16_t c = list[i];
    // The quotes themselves are dropped; a comma between them stays part of the extension.
    if (c == u'"')
      quoted = !quoted;
    else if (c == u',' && !quoted)
      flush();
    else
      part += c;
  }
  // The last extension has no comma after it, so it is stored here; after a trailing comma the
  // part is empty and nothing is added.
  flush();
  std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
}

}  // namespace

UINT RKDXCacheManagerMessage() {
  // Windows gives the same number for the same name throughout the session, so the owner window
  // and the cache agree on it without sharing a constant.
  static const UINT message = RegisterWindowMessageW(u"CRKDXCacheManagerMsg");
  return message;
}

// ---- the master

CRKDXCacheManagerMaster& CRKDXCacheManagerMaster::Instance() {
  // Built when the first cache registers itself, before that cache's constructor ends, so it also
  // outlives a cache with static lifetime.
  static CRKDXCacheManagerMaster master;
  return master;
}

void CRKDXCacheManagerMaster::Add(CRKDXCacheManager* cache) {
  CSingleLock guard(&m_lock, TRUE);
  m_caches.push_back(cache);
}

void CRKDXCacheManagerMaster::Remove(CRKDXCacheManager* cache) {
  CSingleLock guard(&m_lock, TRUE);
  const auto found = std::find(m_caches.begin(), m_caches.end(), cache);
  // Removing a cache that is not listed does nothing.
  if (found != m_caches.end()) m_caches.erase(found);
}

// The lock is held throughout, so a cache being destroyed waits in Remove
// until its Purge has returned.
void CRKDXCacheManagerMaster::PurgeAll(int level) {
  CSingleLock guard(&m_lock, TRUE);
  for (CRKDXCacheManager* cache : m_caches) cache->Purge(level);
}

// ---- items

CRKDXCacheManager::SCacheItem::SCacheItem(UINT id, HMONITOR itemMonitor, HWND itemWindow)
    : fileId(id), monitor(itemMonitor), window(itemWindow) {}

// Back in the new state, the item is queued for decoding again by the next Lookup. The count of
// out-of-memory attempts is not cleared, so it carries on over a reset.
void CRKDXCacheManager::SCacheItem::Reset() {
  bitmap = nullptr;
  histogram.reset();
  codecName.Empty();
  state = eStateNew;
  loadTime = 0;
  lastUse = 0;
  width = height = 0;
  colorContextType = WICColorContextUninitialized;
  exifColorSpace = 0;
  previewUsed = false;
  fromCacheImage = false;
}

void CRKDXCacheManager::SCacheItem::Touch() { lastUse = CRKDXCacheManager::Now(); }

bool CRKDXCacheManager::SCacheItem::Lock(DWORD timeout) {
  // On a timeout the flag is left alone, since it then describes the thread that holds the lock.
  if (!lock.Lock(timeout)) return false;
  locked = true;
  return true;
}

void CRKDXCacheManager::SCacheItem::Unlock() {
  if (lock.Unlock()) locked = false;
}

// ---- the cache

CRKDXCacheManager::CRKDXCacheManager(CWnd* owner, bool useEmbeddedPreview, UINT minimumPreviewSize)
    : m_owner(owner),
      m_ownerHwnd(owner ? owner->GetSafeHwnd() : nullptr),
      m_useEmbeddedPreview(useEmbeddedPreview),
      m_minimumPreviewSize(minimumPreviewSize) {
  // From here on the loader of any other cache can purge this one through the master, so the
  // members have to be initialised by now.
  CRKDXCacheManagerMaster::Instance().Add(this);
  // The window belongs to the constructing thread, and that thread's message loop runs the
  // re-creation of a lost device. It must therefore keep dispatching messages while the loader
  // works.
  MakeMessageWindow();
}

// Must run on the thread that made the cache, because Windows lets only the creating thread
// destroy a window.
CRKDXCacheManager::~CRKDXCacheManager() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::~CRKDXCacheManager", __LINE__,
                                  RK_SOURCE_FILE);
  // The order matters: leaving the master first keeps other loaders from purging a half-destroyed
  // cache, Stop then ends the loader thread before the window it posts to goes, and the device
  // goes last, after the bitmaps made on it.
  CRKDXCacheManagerMaster::Instance().Remove(this);
  Stop();
  m_loader.reset();
  if (m_messageWindow) DestroyWindow(m_messageWindow);
  ReleaseDeviceResources();
}

CRKEngine5* CRKDXCacheManager::GetEngine() const {
  // An engine lent through SetEngine wins over the application's. The result is null when none was
  // lent and the running application is not a COrvidaApp.
  if (m_engine) return m_engine;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// A negative offset works through unsigned wrap-around: tick 5000 with offset -2000 gives 3000.
ULONGLONG CRKDXCacheManager::Now() { return GetTickCount64() + ULONGLONG(g_dxCacheClockOffset.load()); }

void CRKDXCacheManager::SetClockOffsetForTesting(LONGLONG milliseconds) { g_dxCacheClockOffset = milliseconds; }

bool CRKDXCacheManager::Start() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::Start", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr, __LINE__);
  // Starting a running cache is a full restart: the old loader thread ends and all items and
  // failed ids are dropped.
  Stop();
  if (!InitD2D()) return false;
  // The loader object survives Stop and is reused, so its context is set again below; the one it
  // got when it was built may belong to a released device.
  if (!m_loader) m_loader = std::make_unique<CRKDXCacheManagerLoaderDelegate>(this, m_imagingFactory, m_loaderContext);
  m_loader->SetLoaderContext(m_loaderContext);
  // Set before the thread begins, since WaitForLoaderContext gives up with null whenever the cache
  // is not running.
  m_running = true;
  m_loader->BeginInvoke(THREAD_PRIORITY_NORMAL);
  return true;
}

bool CRKDXCacheManager::Stop() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::Stop", __LINE__, RK_SOURCE_FILE);
  // Cleared before the event is set, so that a loader woken by it sees the cache stopping and gets
  // null from WaitForLoaderContext.
  m_running = false;
  SetLastError(nullptr, __LINE__);
  // A loader waiting for a new device gives up.
  m_deviceReady.SetEvent();
  // The wait comes before the cache lock is taken. The loader needs that lock in AddToByteEstimate
  // and AddFailedId, so waiting for its end with the lock held could last forever.
  if (m_loader) {
    m_loader->ClearQueue();
    m_loader->KillAndWait(INFINITE);
  }
  CSingleLock guard(&m_lock, TRUE);
  ClearCache();
  m_items.clear();
  m_failedIds.Clear();
  return true;
}

void CRKDXCacheManager::Add(bool atFront, const ItemPtr& item) {
  if (!item) return;
  // Start empties the item list and waits for the old loader thread, so it has to come before both
  // the cache lock and the insertion; later it would throw the new item away.
  if (!m_running) Start();
  CSingleLock guard(&m_lock, TRUE);
  item->Touch();
  // Ids are not checked for duplicates, and Lookup and Remove take the first match. Callers should
  // add an item only after Lookup has answered eLookupNoItem.
  m_items.push_back(item);
  if (m_loader) m_loader->Enqueue(item, atFront);
}

// Callers unlock the item after this returns, so an exception that got through would leave it
// locked.
void CRKDXCacheManager::ResetGuarded(SCacheItem& item) {
  try {
    item.Reset();
  } catch (...) {
    if (CTZLLogfile* log = DXCacheLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
  }
}

bool CRKDXCacheManager::Remove(UINT fileId) {
  CSingleLock guard(&m_lock, TRUE);
  // An empty list counts as success, but an id not found in a filled list gives false, as does an
  // item that stays locked for the whole timeout.
  if (m_items.empty()) return true;
  const auto found =
      std::find_if(m_items.begin(), m_items.end(), [&](const ItemPtr& item) { return item->fileId == fileId; });
  if (found == m_items.end()) return false;
  const ItemPtr item = *found;
  if (!item->Lock(kLockRemove)) return false;
  ResetGuarded(*item);
  item->Unlock();
  m_items.erase(found);
  return true;
}

// Only eLookupLoaded leaves the item locked, and the caller must unlock it after drawing. With
// eLookupBusy, out points to the item but the lock is not held; with eLookupNoItem and
// eLookupFailed, out is null.
int CRKDXCacheManager::Lookup(UINT fileId, CWnd* window, ItemPtr& out, bool moveToFront) {
  CSingleLock guard(&m_lock, TRUE);
  out.reset();
  const auto found =
      std::find_if(m_items.begin(), m_items.end(), [&](const ItemPtr& item) { return item->fileId == fileId; });
  // The failed ids count only while no item has the id; an item in the list answers by its own
  // state.
  if (found == m_items.end()) return m_failedIds.Test(fileId) ? eLookupFailed : eLookupNoItem;
  out = *found;
  SCacheItem& item = *out;
  if (!item.Lock(kLockLookup)) return eLookupBusy;
  switch (item.state) {
    case eStateQueued:
      item.Touch();
      item.Unlock();
      // The item is unlocked before the loader is called, here and at the Enqueue calls below. The
      // loader lock comes before the item lock in the lock order, and taking them the other way
      // round could deadlock with the loader thread.
      if (moveToFront && m_loader) m_loader->MoveToFront(out);
      return eLookupQueued;
    case eStateLoaded: {
      const HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
      if (CMultiMonitor().GetMonitorFromWindow(hwnd) == item.monitor) {
        item.Touch();
        return eLookupLoaded;
      }
      // Converted for another display: made again for the one that asks
      // now (kept for the old monitor, the item would be made for it again
      // and again).
      ResetGuarded(item);
      // The new monitor is stored while the item is still locked and before it is queued, so the
      // loader converts for the display that asks now.
      item.monitor = CMultiMonitor().GetMonitorFromWindow(hwnd);
      if (hwnd) item.window = hwnd;
      item.Touch();
      item.Unlock();
      return m_loader && m_loader->Enqueue(out, false) ? eLookupQueued : eLookupError;
    }
    case eStateMissing: item.Unlock(); return eLookupMissing;
    case eStateNew:
      item.Touch();
      item.Unlock();
      return m_loader && m_loader->Enqueue(out, false) ? eLookupQueued : eLookupError;
    // A failed item ends here and is not queued again; it stays failed until it is reset or
    // removed.
    default: item.Unlock(); return eLookupError;
  }
}

void CRKDXCacheManager::ClearCache() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 50, u"CRKDXCacheManager::ClearCache", __LINE__, RK_SOURCE_FILE);
  CSingleLock guard(&m_lock, TRUE);
  m_byteEstimate = 0;
  // A successful Start adds two to this count, one through Stop and one through
  // RecreateDeviceResources.
  ++m_clears;
  if (m_loader) m_loader->ClearQueue();
  // Gives the number of items reset. An item in use costs its timeout of 5 ms and is passed over.
  const auto resetAll = [&] {
    size_t count = 0;
    for (const ItemPtr& item : m_items)
      if (item->Lock(kLockClearCache)) {
        ResetGuarded(*item);
        ++count;
        item->Unlock();
      }
    return count;
  };
  // One more try for items that were in use, and only one, as the cache lock is held meanwhile.
  // With 10 items held throughout, the call takes about 50 + 100 + 50 = 200 ms. Resetting the
  // others twice does no harm.
  if (resetAll() != m_items.size()) {
    Sleep(100);
    resetAll();
  }
  // Items not taken leave the list as they are; whoever holds them keeps them alive.
  m_items.clear();
  m_failedIds.Clear();
}

// Goes further than the queue: each item whose lock can be taken is reset and removed, loaded ones
// included. Only busy items stay in the list.
void CRKDXCacheManager::ClearPreloadQueue() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 50, u"CRKDXCacheManager::ClearPreloadQueue", __LINE__,
                                  RK_SOURCE_FILE);
  if (m_loader) m_loader->ClearQueue();
  CSingleLock guard(&m_lock, TRUE);
  for (auto it = m_items.begin(); it != m_items.end();) {
    const ItemPtr item = *it;
    if (item->Lock(kLockClearPreloadQueue)) {
      ResetGuarded(*item);
      item->Unlock();
      it = m_items.erase(it);
      continue;
    }
    // Busy: the next Lookup queues it again.
    if (item->state == eStateQueued) item->state = eStateNew;
    ++it;
  }
}

void CRKDXCacheManager::GetStats(SCacheStats& stats) {
  CSingleLock guard(&m_lock, TRUE);
  stats.ids.clear();
  stats.loadedIds.clear();
  stats.lastPurgedIds = m_lastPurgedIds;
  // Sorts the caller's copy; the cache's own list keeps the order of the purge.
  std::sort(stats.lastPurgedIds.begin(), stats.lastPurgedIds.end());
  stats.byteEstimate = m_byteEstimate;
  stats.clears = m_clears;
  PROCESS_MEMORY_COUNTERS counters{};
  // If the query fails, both working set values stay as the caller passed them in.
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    stats.workingSet = counters.WorkingSetSize;
    stats.peakWorkingSet = counters.PeakWorkingSetSize;
  }
  for (const ItemPtr& item : m_items) {
    stats.ids.push_back(item->fileId);
    if (item->state == eStateLoaded) stats.loadedIds.push_back(item->fileId);
  }
  std::sort(stats.ids.begin(), stats.ids.end());
}

void CRKDXCacheManager::SetUseVisualProxy(bool use) {
  // Setting the same value again returns here, so it does not empty the cache.
  if (use == m_useVisualProxy) return;
  CTZLogfileMethodTracker tracker(DXCacheLog(), 50, u"CRKDXCacheManager::SetUseVisualProxy", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock guard(&m_lock, TRUE);
  ClearCache();
  m_useVisualProxy = use;
  if (m_loader) m_loader->ClearQueue();
}

void CRKDXCacheManager::SetCalculateHistogram(bool calculate) {
  if (calculate == m_calculateHistogram) return;
  CTZLogfileMethodTracker tracker(DXCacheLog(), 50, u"CRKDXCacheManager::SetCalculateHistogram", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock guard(&m_lock, TRUE);
  // Set before the cache is emptied, so images decoded from then on get their histogram.
  m_calculateHistogram = calculate;
  // Every image is decoded again with its histogram; switching off keeps them.
  if (calculate) {
    ClearCache();
    if (m_loader) m_loader->ClearQueue();
  }
}

ULONGLONG CRKDXCacheManager::GetByteEstimate() {
  CSingleLock guard(&m_lock, TRUE);
  return m_byteEstimate;
}

void CRKDXCacheManager::AddToByteEstimate(ULONGLONG bytes) {
  CSingleLock guard(&m_lock, TRUE);
  m_byteEstimate += bytes;
}

void CRKDXCacheManager::AddFailedId(UINT fileId) {
  CSingleLock guard(&m_lock, TRUE);
  // The mark outlives the item: once the item is gone, Lookup answers eLookupFailed instead of
  // inviting the caller to add the file again. ClearCache and Stop wipe the marks.
  m_failedIds.Set(fileId, 1024);
}

// ---- device resources

bool CRKDXCacheManager::InitFactories() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::InitFactories", __LINE__, RK_SOURCE_FILE);
  SetLastError(nullptr, __LINE__);
  try {
    IWICImagingFactory* imaging = nullptr;
    DXCacheCheck(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_ALL, IID_IWICImagingFactory,
                                  reinterpret_cast<LPVOID*>(&imaging)),
                 __LINE__);
    // Attach takes over the reference that the creating call returned without adding another, so
    // it is released exactly once. The check before it throws on failure, leaving the member as it
    // was.
    m_imagingFactory.Attach(imaging);
    ID2D1Factory1* d2d = nullptr;
    const D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    DXCacheCheck(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, &options,
                                   reinterpret_cast<void**>(&d2d)),
                 __LINE__);
    m_d2dFactory.Attach(d2d);
    // The decoders are enumerated only while the list is empty; a later call makes new factories
    // but keeps the extensions.
    if (m_decodableExtensions.empty()) {
      IEnumUnknownPtr components;
      DXCacheCheck(m_imagingFactory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateRefresh, &components),
                   __LINE__);
      for (;;) {
        IUnknown* next = nullptr;
        ULONG fetched = 0;
        if (components->Next(1, &next, &fetched) != S_OK || fetched == 0) break;
        IWICBitmapDecoderInfoPtr info;
        // The pointer takes over the reference from Next. When the cast gives null nothing owns
        // that reference, hence the Release by hand.
        info.Attach(dynamic_cast<IWICBitmapDecoderInfo*>(next));
        if (!info) {
          next->Release();
          continue;
        }
        // The first call asks only for the length, the second fills a buffer of that size. A
        // decoder that reports no extensions is skipped.
        UINT length = 0;
        if (FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0) continue;
        std::vector<WCHAR> text(length);
        if (SUCCEEDED(info->GetFileExtensions(length, text.data(), &length)))
          DXCacheSplitExtensions(CString(text.data()), m_decodableExtensions);
      }
    }
    return true;
  } catch (const _com_error& e) {
    SetLastError(&e, __LINE__);
    return false;
  }
}

void CRKDXCacheManager::ReleaseDeviceResources() {
  m_darkBrush = nullptr;
  m_accentBrush = nullptr;
  m_loaderContext = nullptr;
  m_drawingContext = nullptr;
  m_d2dDevice = nullptr;
  m_dxgiDevice = nullptr;
  m_d3dDevice = nullptr;
  m_d3dContext = nullptr;
}

void CRKDXCacheManager::CreateDeviceResources() {
  // Highest level first, as the runtime takes the first one it supports. The fallback call below
  // passes &levels[2] and the count 5, the 7 entries less the first 2 (10_1 down to 9_1), so both
  // numbers depend on this array.
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                      D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                      D3D_FEATURE_LEVEL_9_1};
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                 UINT(std::size(levels)), D3D11_SDK_VERSION, &m_d3dDevice, &m_featureLevel,
                                 &m_d3dContext);
  // A runtime without 11_1 refuses the whole list; 11_0 stays out of the
  // second one too.
  if (hr == E_INVALIDARG)
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &levels[2],
                           5, D3D11_SDK_VERSION, &m_d3dDevice, &m_featureLevel, &m_d3dContext);
  DXCacheCheck(hr, __LINE__);
  m_dxgiDevice = m_d3dDevice;
  // Assigning between the two pointer types queries the Direct3D device for the DXGI interface and
  // leaves null when it has none; Direct2D needs that interface to build its device.
  if (!m_dxgiDevice) DXCacheCheck(E_NOINTERFACE, __LINE__);
  DXCacheCheck(m_d2dFactory->CreateDevice(m_dxgiDevice, &m_d2dDevice), __LINE__);
  DXCacheCheck(m_d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &m_drawingContext), __LINE__);
  // The limit depends on the device, so it is read again at each re-creation.
  m_maxBitmapSize = m_drawingContext->GetMaximumBitmapSize();
  DXCacheCheck(m_d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &m_loaderContext), __LINE__);
  DXCacheCheck(m_drawingContext->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0.01f, 1), &m_darkBrush), __LINE__);
  DXCacheCheck(m_drawingContext->CreateSolidColorBrush(D2D1::ColorF(1, 1, 0, 0.9f), &m_accentBrush), __LINE__);
}

bool CRKDXCacheManager::RecreateDeviceResources() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::RecreateDeviceResources", __LINE__,
                                  RK_SOURCE_FILE);
  SetLastError(nullptr, __LINE__);
  // The factories do not belong to a device and survive its loss, so they are made only when they
  // are missing.
  if (!m_imagingFactory && !InitFactories()) return false;
  CSingleLock guard(&m_lock, TRUE);
  m_recreationThread = GetCurrentThreadId();
  // The cached bitmaps belong to the old device and cannot be drawn on a new one, so they go
  // before it does. If the creation below fails, the cache therefore stays empty.
  ClearCache();
  ReleaseDeviceResources();
  try {
    CreateDeviceResources();
  } catch (const _com_error& e) {
    SetLastError(&e, __LINE__);
    return false;
  }
  // Hands the loader the new context in place of its old one, which belongs to the device just
  // released.
  if (m_loader) m_loader->SetLoaderContext(m_loaderContext);
  if (CTZLLogfile* log = DXCacheLog(); log && log->GetLogLevel() >= 10)
    log->AddFormat(u"RecreateDeviceResources successful. Maxsize: %lu", 10, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>(m_maxBitmapSize));
  return true;
}

bool CRKDXCacheManager::InitD2D() {
  CTZLogfileMethodTracker tracker(DXCacheLog(), 5, u"CRKDXCacheManager::InitD2D", __LINE__, RK_SOURCE_FILE);
  try {
    return RecreateDeviceResources();
  } catch (const _com_error& e) {
    SetLastError(&e, __LINE__);
  } catch (...) {
    // Only logged: the last error code and text are set for COM errors alone.
    if (CTZLLogfile* log = DXCacheLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
  }
  return false;
}

// ---- the loader's report of a lost device

void CRKDXCacheManager::ReportDeviceLost() {
  // Reset before posting. The other way round, the UI thread could finish and set the event first,
  // and this reset would then wipe the signal and leave the loader waiting for its full timeout.
  m_deviceReady.ResetEvent();
  // With no window or a failed post nobody would set the event, so it is set here and the loader
  // does not wait in vain.
  if (!m_messageWindow || !PostMessageW(m_messageWindow, RKDXCacheManagerMessage(), eNotifyDeviceLost, 0))
    m_deviceReady.SetEvent();
}

ID2D1DeviceContextPtr CRKDXCacheManager::WaitForLoaderContext(DWORD timeout) {
  // The event stays set once signalled, so with a working device this returns at once. A set event
  // does not prove success; the loader has to test the context for null.
  if (!m_deviceReady.Lock(timeout) || !m_running) return nullptr;
  CSingleLock guard(&m_lock, TRUE);
  // Returns a counted pointer copied under the cache lock, so the context stays alive even if the
  // UI thread releases the member straight afterwards.
  return m_loaderContext;
}

void CRKDXCacheManager::MakeMessageWindow() {
  // The class is registered once for the process, at the first cache; registering the same name
  // again would fail.
  static const ATOM registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &CRKDXCacheManager::MessageWindowProc;
    windowClass.lpszClassName = u"CRKDXCacheManagerWnd";
    return RegisterClassW(&windowClass);
  }();
  if (!registered) return;
  m_messageWindow = CreateWindowExW(0, u"CRKDXCacheManagerWnd", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                    nullptr);
  // Ties the window to its cache for MessageWindowProc, which gets only the window handle.
  // Messages sent during creation still find null there.
  if (m_messageWindow) SetWindowLongPtrW(m_messageWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK CRKDXCacheManager::MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RKDXCacheManagerMessage() && wParam == eNotifyDeviceLost) {
    auto* cache = reinterpret_cast<CRKDXCacheManager*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (cache) {
      // A notice posted before Stop can arrive after it; then no device is made. The event is set
      // in either case, so a waiting loader always wakes.
      if (cache->m_running) cache->RecreateDeviceResources();
      cache->m_deviceReady.SetEvent();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- errors

void CRKDXCacheManager::FormatError(HRESULT& code, CString& text, const _com_error* error, int line) {
  // No error means clearing: callers pass null at the start of an operation so that an old failure
  // is not taken for a new one. Nothing is logged then.
  if (!error) {
    code = S_OK;
    text.Empty();
    return;
  }
  code = error->Error();
  if (code == WINCODEC_ERR_COMPONENTNOTFOUND) {
    text = u"Unknown or unsupported file format.";
  } else {
    text = error->ErrorMessage();
    // The reason can only be asked of the device that was lost, so the error has to be formatted
    // before ReleaseDeviceResources lets that device go.
    if (code == DXGI_ERROR_DEVICE_REMOVED && m_d3dDevice) {
      try {
        const HRESULT reason = m_d3dDevice->GetDeviceRemovedReason();
        switch (reason) {
          case S_OK: text += u" (GetDeviceRemovedReason returned: S_OK)"; break;
          case DXGI_ERROR_INVALID_CALL: text += u" (GetDeviceRemovedReason returned: DXGI_ERROR_INVALID_CALL)"; break;
          case DXGI_ERROR_DEVICE_REMOVED:
            text += u" (GetDeviceRemovedReason returned: DXGI_ERROR_DEVICE_REMOVED)";
            break;
          case DXGI_ERROR_DEVICE_HUNG: text += u" (GetDeviceRemovedReason returned: DXGI_ERROR_DEVICE_HUNG)"; break;
          case DXGI_ERROR_DEVICE_RESET: text += u" (GetDeviceRemovedReason returned: DXGI_ERROR_DEVICE_RESET)"; break;
          case DXGI_ERROR_DRIVER_INTERNAL_ERROR:
            text += u" (GetDeviceRemovedReason returned: DXGI_ERROR_DRIVER_INTERNAL_ERROR)";
            break;
          default: {
            CString other;
            other.Format(u" (GetDeviceRemovedReason returned: %x)", static_cast<DWORD>(reason));
            text += other;
          }
        }
      } catch (...) {
        if (CTZLLogfile* log = DXCacheLog()) log->AddCurrentException(__LINE__, u"RKDXCacheManager");
      }
    }
  }
  if (CTZLLogfile* log = DXCacheLog()) {
    CString entry;
    entry.Format(u"D2D CacheManager: [%x] %s on line %ld file %s", static_cast<DWORD>(code), text.GetString(),
                 static_cast<LONG>(line), u"RKDXCacheManager");
    log->AddError(entry, line, u"RKDXCacheManager");
  }
}

void CRKDXCacheManager::SetLastError(const _com_error* error, int line) {
  FormatError(m_lastErrorCode, m_lastErrorText, error, line);
}
