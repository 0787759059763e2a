#pragma once
// Decoded thumbnails in memory, ready to draw, keyed by file, display size
// and whether the relation verb is followed (flags bit 0).
#include <map>
#include <memory>

#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class VXPIP;

class RKENGINE_API CThumbCache {
 public:
  // One prepared thumbnail; no image for a record that did not decode.
  struct RKENGINE_API SThumbCacheEntry {
    SThumbCacheEntry();
    ~SThumbCacheEntry();
    SThumbCacheEntry(const SThumbCacheEntry&) = delete;
    SThumbCacheEntry& operator=(const SThumbCacheEntry&) = delete;
    std::unique_ptr<VXPIP> image;
    ULONGLONG lastUse = 0;
    CSize size;
    DWORD bytes = 0;
    UINT fileId = 0;
  };

  static constexpr DWORD kDefaultMaxCacheSize = 64u * 1024u * 1024u;

  explicit CThumbCache(CRKEngine5* engine);
  virtual ~CThumbCache();
  CThumbCache(const CThumbCache&) = delete;
  CThumbCache& operator=(const CThumbCache&) = delete;

  CRKEngine5* Engine() const { return m_engine; }
  // "%lu/%d/%d/%lu": file, width, height and flags bit 0.
  static CString Key(UINT fileId, const CSize& size, DWORD flags);

  void SetMaxCacheSize(DWORD bytes);
  DWORD GetMaxCacheSize();
  DWORD GetCacheSize();
  UINT GetCacheEntries();
  void Clear();
  // With a size that entry, without every size of the file.
  void Remove(UINT fileId, const CSize* size, DWORD flags);
  // The key is present (a failed decode counts); false when the cache stays busy for 1 s.
  bool IsCached(UINT fileId, const CSize& size, DWORD flags) const;
  // The sizes cached for the file, each once.
  std::vector<CSize> CachedSizes(UINT fileId);

  // An entry of that many accounted bytes, as a prepared thumbnail would leave.
  void InsertForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD bytes);

 private:
  void EraseLocked(std::map<CString, std::unique_ptr<SThumbCacheEntry>>::iterator it);

  CRKEngine5* m_engine;
  mutable VXCriticalSection m_lock;
  std::map<CString, std::unique_ptr<SThumbCacheEntry>> m_entries;
  bool m_thumbnailSettings = true;
  bool m_iccProfile = false;
  int m_sharpen = 100;
  int m_vibrance = 25;
  DWORD m_maxSize = kDefaultMaxCacheSize;
  DWORD m_size = 0;
};
