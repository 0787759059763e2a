#pragma once
// The groupings of files by the values of one metadata tag, or by one of
// four pseudo-tags (camera, GPS data, dimensions, file extension), computed
// once per tag and option and shared between the request threads. The cache
// remembers which groupings were asked for and keeps that usage list per
// database in the service's server store, so that the next start builds
// them again before the first request.
//
// Records are built completely before they are published and never changed
// afterwards; callers hold them through std::shared_ptr<const SData>.
//
// Locks: the cache lock guards the map and the usage list and is never held
// while a grouping is built. One metadata-tag build at a time runs under the
// tag lock, one pseudo-tag build at a time under the special-tag lock; a
// build takes the cache lock only to publish, so a build lock is always
// taken before the cache lock. The server store is used only under the
// service's server-store lock.
//
// Error rule: a grouping that cannot be built is answered with an empty
// pointer (a failed query is logged); no call throws.
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "engine/metabase/VXMetabase.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSGroupCache : public CRKWSCacheBase {
 public:
  // Ordered by the tag name (ordinal, with case), then by the option.
  struct RKWS_API SGroupCacheKey {
    CString TagName;
    DWORD Option = 0;
    bool operator<(const SGroupCacheKey& other) const;
    bool operator==(const SGroupCacheKey& other) const = default;
  };

  struct RKWS_API SData {
    // The files of the named values (exact names; unknown names are
    // skipped): their union, or with all the files of the first name
    // narrowed by every later value found (a first name not found leaves
    // the set empty). The set is emptied first.
    void GetValueFiles(const std::vector<CString>& names, CBitVector* out, bool all) const;
    // The files of every value; the set is emptied first.
    void GetAllFiles(CBitVector* out) const;
    // ByValue from Items in order; for equal names the first item is kept.
    void BuildByValue();

    UINT TagId = 0;  // 0 for a pseudo-tag
    std::vector<VXMetabase::SGroupResultItem> Items;
    // Value text (ordinal order) -> position of its item in Items.
    std::map<CString, size_t> ByValue;
  };
  using DataPtr = std::shared_ptr<const SData>;

  enum ESpecialTag : int { eSpecialCamera = 1, eSpecialGPS = 2, eSpecialDimensions = 3, eSpecialExtension = 4 };
  // The usage list keeps at most this many keys between runs.
  static constexpr size_t kStoredUsageKeys = 10;

  explicit CRKWSGroupCache(COrvidaWebServices* owner);
  ~CRKWSGroupCache() override;

  // Reads the stored usage list and builds every grouping in it; true.
  bool Start() override;
  // Empties the map and stores the most recently used keys (nothing when
  // none was used, so the list stored before stays); true.
  bool Stop() override;
  // Appends "groups" with "entries" and "memoryUsage".
  void AddStatistics(std::shared_ptr<VXJSONNode> parent) override;

  // The grouping of the tag (a metadata tag key or a pseudo-tag name) with
  // the option's sort and value bits; empty when the tag is unknown or the
  // grouping cannot be built. A key asked for moves to the end of the usage
  // list.
  DataPtr GetData(const CString& tagName, DWORD option);
  // Builds, publishes and returns the pseudo-tag's grouping; GetData calls
  // it with the special-tag lock held.
  DataPtr HandleSpecialTag(int code, DWORD option);

  // "name|option", and back: the text before the first "|" is the name, the
  // leading digits after it the option (0 without digits or without "|").
  static CString UsageKey(const SGroupCacheKey& key);
  static SGroupCacheKey ParseUsageKey(const CString& text);
  // The camera text with the known doubled or long make names shortened.
  static CString NormalizeCameraName(const CString& camera);
  // The special code of a pseudo-tag name (exact); 0 for any other text.
  static int SpecialTagCode(const CString& tagName);

  std::vector<CString> UsageListForTesting();
  size_t EntriesForTesting();

 private:
  CString StoreKey() const;
  // Under the cache lock: the key moves to (or joins) the end of the list.
  void NoteUsage(const SGroupCacheKey& key);
  // The stored record of the key; null when there is none. Notes its usage.
  DataPtr Find(const SGroupCacheKey& key);
  // Stores the record unless one is there already and answers the stored one.
  DataPtr Publish(const SGroupCacheKey& key, std::shared_ptr<SData> record);
  DataPtr BuildTagGrouping(const SGroupCacheKey& key);
  bool GroupByCamera(SData& record);
  bool GroupByGPS(SData& record);
  bool GroupByDimensions(SData& record);
  bool GroupByExtension(SData& record);
  void LoadStoredUsage(std::vector<CString>& stored);

  VXCriticalSection m_csCache;
  VXCriticalSection m_csSpecial;
  VXCriticalSection m_csTag;
  std::map<SGroupCacheKey, DataPtr> m_map;
  std::vector<CString> m_usage;  // usage keys, least recently used first, each once
};
