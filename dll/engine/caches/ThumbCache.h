#pragma once
// Decoded thumbnails in memory, ready to draw, keyed by file, display size
// and whether the relation verb is followed (flags bit 0).
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKEngine5;
class CRKThumb;
class VXPIP;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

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
    // Every pixel of the image opaque, found once when it was prepared, so
    // that its draws need not read its mask.
    bool opaque = false;
    // No record stored for absentSource (and no quick thumbnail of it) when
    // the key was asked: a paint of a file without thumbnail answers at once.
    // It holds while the file's thumbnail verb is still absentVerb; a
    // thumbnail stored for the file or for absentSource drops it.
    bool absent = false;
    UINT absentSource = 0;
    UINT absentVerb = 0;
    // Given when the entry is inserted and never again to another entry of
    // any cache: a copy made from the image (a window's ready form of it)
    // is the entry's own while the key still holds this stamp.
    ULONGLONG stamp = 0;
  };

  static constexpr DWORD kDefaultMaxCacheSize = 64u * 1024u * 1024u;
  static constexpr size_t kMaxEntries = 500;

  explicit CThumbCache(CRKEngine5* engine);
  virtual ~CThumbCache();
  // The source is read under its own lock; the copy keeps a lock of its own
  // and a deep copy of every entry.
  CThumbCache(const CThumbCache& other);
  CThumbCache& operator=(const CThumbCache& other);

  CRKEngine5* Engine() const { return m_engine; }
  // "%lu/%d/%d/%lu": file, width, height and flags bit 0.
  static CString Key(UINT fileId, const CSize& size, DWORD flags);

  // Any change of these empties the cache, so that every entry was prepared with the current settings.
  void SetMonitor(HMONITOR monitor);
  HMONITOR GetMonitor() const;
  void EnableThumbnailSettings(bool on);
  bool ThumbnailSettingsEnabled() const;
  void EnableICCProfile(bool on);
  bool ICCProfileEnabled() const;
  // 0 to 200 and 0 to 100; values outside are clamped.
  void SetSharpen(int level);
  int GetSharpen() const;
  void SetVibrance(int level);
  int GetVibrance() const;
  // Sharpening (scaled by factor), vibrance and the monitor profile, as enabled.
  void ApplyThumbnailSettings(VXPIP* image, double factor);

  // Nothing is evicted until the next insertion.
  void SetMaxCacheSize(DWORD bytes);
  DWORD GetMaxCacheSize() const;
  DWORD GetCacheSize() const;
  UINT GetCacheEntries() const;
  void Clear();
  // With a size that entry, without every size of the file (and every kept
  // absence of a record of it, whichever file showed it).
  void Remove(UINT fileId, const CSize* size, DWORD flags);
  // The key is present (a failed decode counts); false when the cache stays busy for 1 s.
  bool IsCached(UINT fileId, const CSize& size, DWORD flags) const;
  // Clears out, then sets the bit of every file whose key is present; nothing when busy for 1 s.
  void IsCached(const std::vector<UINT>& fileIds, CBitVector& out, const CSize& size, DWORD flags) const;

  // True only when a prepared image was copied into image; busy (may be
  // null) is set when the cache stayed locked. A key without stored record
  // is kept as absent, so that the next ask reads nothing.
  bool Get(UINT fileId, const CSize& size, VXPIP& image, DWORD flags, bool* busy);
  bool Get(UINT fileId, VXPIP& image, DWORD flags);
  // The prepared image of the key handed to use under the cache's lock,
  // without a copy (a paint draws it where it is), with whether every pixel
  // of it is opaque; false, use not called, when the key holds no image yet
  // or the cache stayed locked. use must not keep the image beyond its call.
  // stamp (may be null) gets the entry's stamp before use is called.
  bool UseCached(UINT fileId, const CSize& size, DWORD flags,
                 const std::function<void(const VXPIP& image, bool opaque)>& use, ULONGLONG* stamp = nullptr);
  // Prepares the stored thumbnails of the files not cached yet, in one read.
  bool Prefetch(const std::vector<UINT>& fileIds, const CSize& size, DWORD flags);
  // Prepares the record (transforms of transformFileId when apply) and
  // caches it under the record's file; a record that does not decode is
  // cached as a negative entry and gives false.
  bool Add(const CRKThumb& thumb, UINT transformFileId, const CSize& size, bool apply, DWORD flags);
  // Prepares every cached size of the file again from its stored thumbnail.
  void Update(UINT fileId, DWORD flags);
  // One strip of cells, one per file; a file without thumbnail leaves its cell black.
  bool GetImageList(const std::vector<UINT>& fileIds, VXPIP* strip, const CSize& cell, DWORD flags);
  // The sizes cached for the file, each once.
  std::vector<CSize> CachedSizes(UINT fileId);

  // An entry of that many accounted bytes, as a prepared thumbnail would leave.
  void InsertForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD bytes);
  // Stamps an entry as drawn now.
  void TouchForTesting(UINT fileId, const CSize& size, DWORD flags, ULONGLONG tick);
  // The sum of the entries' accounted bytes (the current size should equal it).
  DWORD SumOfEntriesForTesting() const;
  // Whether the key is cached; its bytes and (a positive entry) a copy of its image.
  bool EntryForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD* bytes, VXPIP* image) const;
  VXCriticalSection& LockForTesting() const { return m_lock; }
  // Runs in Get between the insertion of a loaded thumbnail and its copy to the caller.
  void SetAfterAddForTesting(std::function<void()> hook) { m_afterAddHook = std::move(hook); }
  // Every file Prefetch was asked for since the cache was made, in the order
  // asked (a file asked twice is there twice).
  std::vector<UINT> PrefetchRequestsForTesting() const;

 private:
  // Key's parts as numbers: a paint looks up every cell it draws, and a
  // formatted key cost each lookup an allocation and a format.
  struct SEntryKey {
    UINT fileId = 0;
    LONG width = 0, height = 0;
    DWORD relation = 0;
    auto operator<=>(const SEntryKey&) const = default;
  };
  static SEntryKey EntryKey(UINT fileId, const CSize& size, DWORD flags) {
    return SEntryKey{fileId, size.cx, size.cy, flags & 1};
  }
  using CEntryMap = std::map<SEntryKey, std::unique_ptr<SThumbCacheEntry>>;
  void EraseLocked(CEntryMap::iterator it);
  // Replaces an entry under the key; over the budget or above 500 entries
  // the least recently used fifth goes first.
  void InsertLocked(const SEntryKey& key, std::unique_ptr<SThumbCacheEntry> entry);
  void ShrinkLocked();
  // Under the lock: the background squares, grown to at least the size.
  VXPIP& CheckerboardLocked(int width, int height);
  // The thumbnail laid over the squares, as a 32-bit image.
  bool OverCheckerboard(VXPIP& image);
  struct SSettings {
    bool thumbnailSettings = true;
    bool iccProfile = false;
    int sharpen = 0;
    int vibrance = 0;
    VXBlob monitorProfile;
  };
  SSettings SettingsSnapshot() const;
  void ApplySettings(VXPIP& image, double factor, const SSettings& settings);
  // The quick thumbnail of a pending file without stored record; pending
  // tells whether the file waits for its update (false when unknown).
  bool QuickThumb(UINT fileId, const CSize& size, CRKThumb& thumb, bool& pending);
  // The source file of a key's thumbnail and the file's thumbnail verb.
  UINT ThumbSource(UINT fileId, DWORD flags, UINT& verbFile);
  // Keeps the key as absent unless the cache changed since generation was read.
  void KeepAbsence(const SEntryKey& key, UINT fileId, const CSize& size, UINT source, UINT verbFile,
                   ULONGLONG generation);

  CRKEngine5* m_engine;
  mutable VXCriticalSection m_lock;
  CEntryMap m_entries;
  // Counts the removals and updates: an absence read while a thumbnail was
  // being stored is not kept.
  ULONGLONG m_generation = 0;
  bool m_thumbnailSettings = true;
  bool m_iccProfile = false;
  int m_sharpen = 100;
  int m_vibrance = 25;
  DWORD m_maxSize = kDefaultMaxCacheSize;
  DWORD m_size = 0;
  HMONITOR m_monitor = nullptr;
  VXBlob m_monitorProfile;
  std::unique_ptr<VXPIP> m_checkerboard;
  std::function<void()> m_afterAddHook;
  mutable VXCriticalSection m_requestsLock;
  std::vector<UINT> m_prefetchRequests;
};
