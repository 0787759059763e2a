#pragma once
// The loader thread of one Direct2D image cache ("CRKDXCacheManagerLoaderDelegate"):
// it takes items from its queue, chooses the file that stands for each (the
// file itself, its visual proxy or the engine's cache image), decodes it
// through the imaging component, converts it to the profile of the display
// that shows the owner window, turns it upright, fits it into the device's
// largest bitmap, applies the file's stored transforms, counts its
// histogram when asked, and makes the bitmap on the cache's loader context.
// Every bitmap is preceded by a purge of every cache of the process.
//
// Threads: the UI thread enqueues, moves to the front and clears under the
// loader lock; the worker holds the loader lock only to take the front item
// and holds the item's lock for the whole decode. Results reach the UI only
// by posted messages.
//
// Error rule: a failed imaging or Direct2D call is thrown as a COM error,
// caught by InnerLoad and kept as the loader's last error; the item then
// fails (state 3, its id in the cache's failed ids). A decode that runs out
// of memory goes back to the front of the queue, at most three times.
#include <deque>

#include "base/VXDelegate.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "win32/AfxMt.h"

class CRKDXCacheManagerLoaderDelegate : public VXDelegate {
 public:
  // Decodes that run out of memory before the item fails.
  static constexpr int kOutOfMemoryAttempts = 3;

  CRKDXCacheManagerLoaderDelegate(CRKDXCacheManager* cache, IWICImagingFactory* factory,
                                  ID2D1DeviceContext* loaderContext);
  ~CRKDXCacheManagerLoaderDelegate() override;

  bool Enqueue(const CRKDXCacheManager::ItemPtr& item, bool atFront);
  bool MoveToFront(const CRKDXCacheManager::ItemPtr& item);
  void ClearQueue();
  DWORD Invoke() override;
  float GetAverageLoadTime();
  HRESULT GetLastErrorCode() const { return m_lastErrorCode; }
  CString GetLastErrorText() const { return m_lastErrorText; }
  void SetLastError(const _com_error* error, int line);
  // The cache hands every new loader context over (after Start and after a
  // re-created device).
  void SetLoaderContext(ID2D1DeviceContext* context);
  void SetApplyStoredTransforms(bool apply) { m_applyStoredTransforms = apply; }

  // ---- the steps, public for their tests
  void InnerLoad(const CRKDXCacheManager::ItemPtr& item);
  CString GetFileToLoad(CRKDXCacheManager::SCacheItem& item);
  HRESULT CreateDeviceBitmap(IWICBitmapSource* source, CRKDXCacheManager::SCacheItem& item);
  bool ApplyTransforms(CRKDXCacheManager::SCacheItem& item, IWICBitmapSourcePtr& source);
  void ApplyOrientation(USHORT orientation, IWICBitmapSourcePtr& source);
  USHORT GetOrientation(IWICBitmapFrameDecode* frame);
  UINT GetExifColorSpace(IWICBitmapFrameDecode* frame);
  // The histogram through a scaler of its own, which pulls the source again.
  void CalculateHistogram(CRKDXCacheManager::SCacheItem& item, IWICBitmapSource* source);
  // The device bitmap, and when the cache asks for one the histogram counted
  // from the pixels as they pass into it.
  HRESULT CreateCountedBitmap(IWICBitmapSource* source, CRKDXCacheManager::SCacheItem& item);

 private:
  // Purges every cache, hard when memory is short; whether it was.
  bool PurgeBeforeBitmap();
  void Decode(CRKDXCacheManager::SCacheItem& item);
  IWICBitmapSourcePtr ManageColour(CRKDXCacheManager::SCacheItem& item, IWICBitmapFrameDecode* frame,
                                   IWICBitmapSource* source);
  IWICBitmapSourcePtr FitIntoMaximum(IWICBitmapSourcePtr source);
  void Fail(CRKDXCacheManager::SCacheItem& item, int state);
  void FinishLoad(CRKDXCacheManager::SCacheItem& item);
  ID2D1DeviceContextPtr CurrentContext();

  CCriticalSection m_lock;
  CEvent m_work{FALSE, TRUE};
  CString m_lastErrorText;
  HRESULT m_lastErrorCode = S_OK;
  CRKDXCacheManager* m_cache;
  bool m_applyStoredTransforms = true;
  IWICImagingFactoryPtr m_factory;
  ID2D1DeviceContextPtr m_loaderContext;
  UINT m_maxBitmapSize = 0;
  std::deque<CRKDXCacheManager::ItemPtr> m_queue;
  DWORD m_totalLoadTime = 0;
  DWORD m_loadCount = 0;
  float m_averageLoadTime = 0.0f;
};
