#pragma once
// The Direct2D image cache: decoded files as bitmaps of one Direct2D device,
// made by the cache's loader thread (RKDXCacheManagerLoaderDelegate.h) on the
// loader context and drawn by the owner window on the drawing context of the
// same device without a copy. The process-wide master lists every cache, so
// any loader can purge them all when memory runs short.
//
// Threads: the owner window's UI thread calls everything but the loader's
// part; the loader thread adds to the byte estimate, purges every cache
// through the master and reports a lost device. Locks are taken in the
// order cache lock, loader lock, item lock; item locks are taken with the
// fixed timeouts below, so a UI call never waits longer than its timeout,
// and Purge skips an item whose locked flag is set. The master lock is taken
// alone: no cache lock is held while the master's list is walked.
//
// A lost device is never re-created on the loader thread: the loader marks
// it lost and posts eNotifyDeviceLost; the cache's own message window on the
// UI thread that made the cache re-creates the device resources (emptying
// the cache) under the cache lock, and the loader waits for the new loader
// context before it makes its next bitmap.
//
// Error rule: calls give bool (or a lookup code) and keep the last failure's
// HRESULT and text (GetLastErrorCode, GetLastErrorText), logged as
// "D2D CacheManager: [%x] %s on line %ld file %s"; no call throws.
#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "gdi/D2D1.h"
#include "gdi/D3D11.h"
#include "imgsdk/Wincodec.h"
#include "ui/Monitors.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"

class CWnd;
class CRKDXCacheManagerLoaderDelegate;
class CRKEngine5;
class _com_error;

class CRKDXCacheManager {
 public:
  // Lookup's answers.
  enum ELookup : int {
    eLookupNoItem = 1,   // the caller may add one
    eLookupLoaded = 2,   // the item comes locked; the caller unlocks it
    eLookupFailed = 3,   // no item, and the file is in the failed ids
    eLookupQueued = 4,   // queued or being decoded
    eLookupBusy = 5,     // the item's lock was not taken within 50 ms
    eLookupMissing = 6,  // the file is missing
    eLookupError = 7,    // failed, or could not be queued
  };
  // An item's states.
  enum EState : int { eStateNew = 0, eStateLoaded = 2, eStateFailed = 3, eStateQueued = 4, eStateMissing = 6 };
  // wParam of "CRKDXCacheManagerMsg" to the owner window.
  enum ENotify : int {
    eNotifyLoaded = 0,              // lParam: the file id; the item is loaded, failed or missing
    eNotifyMakingCacheImage = 1,    // the engine makes a cache image (a slow step)
    eNotifyPurged = 2,              // lParam: the number of ids released
    eNotifyDeviceLost = 3,          // to the cache's own window: re-create the device
  };
  // The item lock timeouts of each operation, in milliseconds.
  static constexpr DWORD kLockLookup = 50;
  static constexpr DWORD kLockClearCache = 5;
  static constexpr DWORD kLockMoveToFront = 5;
  static constexpr DWORD kLockClearPreloadQueue = 100;
  static constexpr DWORD kLockEnqueue = 500;
  static constexpr DWORD kLockPurge = 500;
  static constexpr DWORD kLockLoader = 1000;
  static constexpr DWORD kLockRemove = 1000;

  // The counts of an image's channels, 256 unsigned 32-bit counts each.
  struct SHistogram {
    VXBlob red, green, blue, luminance;
  };

  struct SCacheItem {
    SCacheItem(UINT fileId, HMONITOR monitor, HWND window);
    SCacheItem(const SCacheItem&) = delete;
    SCacheItem& operator=(const SCacheItem&) = delete;
    // Releases the bitmap and the histogram and clears what the load gave
    // (the id, path, monitor, window and the lock survive).
    void Reset();
    void Touch();
    // The lock with the timeout; sets the locked flag when taken.
    bool Lock(DWORD timeout);
    void Unlock();

    UINT fileId;
    CString path;
    bool fromCacheImage = false;
    int state = eStateNew;
    DWORD loadTime = 0;
    ULONGLONG lastUse = 0;
    HMONITOR monitor;
    HWND window;
    ID2D1Bitmap1Ptr bitmap;
    std::unique_ptr<SHistogram> histogram;
    UINT width = 0, height = 0;
    WICColorContextType colorContextType = WICColorContextUninitialized;
    UINT exifColorSpace = 0;
    CString codecName;
    bool previewUsed = false;
    // Decodes that ran out of memory in a row; the third fails the item.
    int outOfMemoryAttempts = 0;
    // Re-entrant for its owner thread, with timed waits, as an unnamed mutex is.
    CCriticalSection lock;
    std::atomic<bool> locked{false};
  };
  using ItemPtr = std::shared_ptr<SCacheItem>;

  struct SCacheStats {
    std::vector<UINT> ids;           // every item, ascending
    std::vector<UINT> loadedIds;     // items in state 2, in list order
    std::vector<UINT> lastPurgedIds;  // ascending
    ULONGLONG byteEstimate = 0;
    UINT clears = 0;  // ClearCache calls since the cache was made
    SIZE_T workingSet = 0, peakWorkingSet = 0;
  };

  CRKDXCacheManager(CWnd* owner, bool useEmbeddedPreview, UINT minimumPreviewSize);
  ~CRKDXCacheManager();
  CRKDXCacheManager(const CRKDXCacheManager&) = delete;
  CRKDXCacheManager& operator=(const CRKDXCacheManager&) = delete;

  bool Start();
  bool Stop();
  void Add(bool atFront, const ItemPtr& item);
  bool Remove(UINT fileId);
  // window: the image window asking (its monitor decides whether a loaded
  // bitmap still fits), or null.
  int Lookup(UINT fileId, CWnd* window, ItemPtr& item, bool moveToFront);
  void ClearCache();
  void ClearPreloadQueue();
  void Purge(int level);
  void GetStats(SCacheStats& stats);
  void SetUseVisualProxy(bool use);
  void SetCalculateHistogram(bool calculate);
  bool InitFactories();
  bool InitD2D();
  // UI thread only (the cache's own window runs it for the loader).
  bool RecreateDeviceResources();
  void SetLastError(const _com_error* error, int line);
  void FormatError(HRESULT& code, CString& text, const _com_error* error, int line);

  // ---- for the window and the loader
  ID2D1DeviceContext* GetDrawingContext() const { return m_drawingContext; }
  ID2D1DeviceContext* GetLoaderContext() const { return m_loaderContext; }
  IDXGIDevice* GetDXGIDevice() const { return m_dxgiDevice; }
  ID3D11Device* GetD3DDevice() const { return m_d3dDevice; }
  ID3D11DeviceContext* GetD3DContext() const { return m_d3dContext; }
  ID2D1SolidColorBrush* GetAccentBrush() const { return m_accentBrush; }
  IWICImagingFactory* GetImagingFactory() const { return m_imagingFactory; }
  D3D_FEATURE_LEVEL GetFeatureLevel() const { return m_featureLevel; }
  UINT GetMaxBitmapSize() const { return m_maxBitmapSize; }
  bool IsRunning() const { return m_running; }
  CRKDXCacheManagerLoaderDelegate* GetLoader() const { return m_loader.get(); }
  HWND GetOwnerHwnd() const { return m_ownerHwnd; }
  bool GetUseVisualProxy() const { return m_useVisualProxy; }
  bool GetUseEmbeddedPreview() const { return m_useEmbeddedPreview; }
  UINT GetMinimumPreviewSize() const { return m_minimumPreviewSize; }
  bool GetCalculateHistogram() const { return m_calculateHistogram; }
  ULONGLONG GetByteEstimate();
  HRESULT GetLastErrorCode() const { return m_lastErrorCode; }
  CString GetLastErrorText() const { return m_lastErrorText; }
  // The engine files are chosen through (the application's, or one lent by a test).
  CRKEngine5* GetEngine() const;
  void SetEngine(CRKEngine5* engine) { m_engine = engine; }

  // ---- the loader's part
  void AddToByteEstimate(ULONGLONG bytes);
  void AddFailedId(UINT fileId);
  // Marks the device lost and asks the UI thread to re-create it.
  void ReportDeviceLost();
  // The loader context once the device works again; null when the cache
  // stops first or the re-creation fails.
  ID2D1DeviceContextPtr WaitForLoaderContext(DWORD timeout);
  // The thread id of the last re-creation of the device resources.
  DWORD LastRecreationThreadForTesting() const { return m_recreationThread; }
  // The tick count Purge takes as now, as an offset on GetTickCount64.
  static void SetClockOffsetForTesting(LONGLONG milliseconds);
  static ULONGLONG Now();

 private:
  void ReleaseDeviceResources();
  void CreateDeviceResources();
  // Resets the item under a handler that logs what it throws.
  void ResetGuarded(SCacheItem& item);
  bool ItemLocked(const ItemPtr& item, DWORD timeout);
  void PurgePhaseOne(int passes, ULONGLONG now, std::vector<UINT>& released, UINT& loaded);
  void PurgePhaseTwo(ULONGLONG now, UINT loaded, std::vector<UINT>& released);
  void MakeMessageWindow();
  static LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  IWICImagingFactoryPtr m_imagingFactory;
  ID2D1Factory1Ptr m_d2dFactory;
  std::vector<CString> m_decodableExtensions;
  IDXGIDevicePtr m_dxgiDevice;
  ID3D11DevicePtr m_d3dDevice;
  ID3D11DeviceContextPtr m_d3dContext;
  ID2D1DevicePtr m_d2dDevice;
  ID2D1DeviceContextPtr m_drawingContext;
  ID2D1DeviceContextPtr m_loaderContext;
  ID2D1SolidColorBrushPtr m_darkBrush;
  ID2D1SolidColorBrushPtr m_accentBrush;
  D3D_FEATURE_LEVEL m_featureLevel = D3D_FEATURE_LEVEL_9_1;
  UINT m_maxBitmapSize = 0;
  std::atomic<bool> m_running{false};
  CWnd* m_owner;
  HWND m_ownerHwnd;
  std::unique_ptr<CRKDXCacheManagerLoaderDelegate> m_loader;
  CString m_lastErrorText;
  HRESULT m_lastErrorCode = S_OK;
  bool m_useVisualProxy = false;
  bool m_useEmbeddedPreview;
  UINT m_minimumPreviewSize;
  bool m_calculateHistogram = false;
  std::list<ItemPtr> m_items;
  CBitVector m_failedIds;
  CCriticalSection m_lock;
  std::vector<UINT> m_lastPurgedIds;
  ULONGLONG m_byteEstimate = 0;
  UINT m_clears = 0;
  CRKEngine5* m_engine = nullptr;
  // The window on the UI thread that re-creates a lost device.
  HWND m_messageWindow = nullptr;
  CEvent m_deviceReady{TRUE, TRUE};
  std::atomic<DWORD> m_recreationThread{0};

  friend class CRKDXCacheManagerLoaderDelegate;
  friend class CRKDXCacheManagerMaster;
  const std::vector<CString>& DecodableExtensions() const { return m_decodableExtensions; }
};

// The list of every cache of the process, in the order they were made.
class CRKDXCacheManagerMaster {
 public:
  static CRKDXCacheManagerMaster& Instance();
  void Add(CRKDXCacheManager* cache);
  // Removes the first entry of the cache.
  void Remove(CRKDXCacheManager* cache);
  // Purge(level) of every cache in list order.
  void PurgeAll(int level);

 private:
  CRKDXCacheManagerMaster() = default;
  CCriticalSection m_lock;
  std::vector<CRKDXCacheManager*> m_caches;
};

// The registered message of the cache's notices.
UINT RKDXCacheManagerMessage();
