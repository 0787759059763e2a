#pragma once
// The image cache's background threads: the workers that make the images of
// the cache's work queue, the entry queued last first, and the purge thread
// that deletes once per start the images nobody read within the purge
// interval. The cache (RKWSImageCache.h) owns and stops them.
#include "base/VXDelegate.h"
#include "webservices/RKWSExport.h"
#include "win32/WinTypes.h"

class CRKWSImageCache;

class RKWS_API CRKWSICDelegate : public VXDelegate {
 public:
  explicit CRKWSICDelegate(CRKWSImageCache* cache);
  ~CRKWSICDelegate() override;

  DWORD Invoke() override;
  // Wakes the worker: the queue may hold work.
  void Signal();

 private:
  CRKWSImageCache* m_cache;
  HANDLE m_work;  // manual reset; reset by the worker itself on an empty queue
};

class RKWS_API CRKWSICDelegatePurge : public VXDelegate {
 public:
  explicit CRKWSICDelegatePurge(CRKWSImageCache* cache);
  ~CRKWSICDelegatePurge() override;

  DWORD Invoke() override;

 private:
  CRKWSImageCache* m_cache;
};
