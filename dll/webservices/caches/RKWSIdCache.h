#pragma once
// The shape the folder, category and relation caches share: a web cache
// that keeps, by object id, a read-only record read from the engine on first
// use, until Stop. A record is made once, filled outside the lock and then
// published; it never changes afterwards, so a reader that holds its shared
// pointer needs no lock and keeps a valid record after Stop.
//
// The lock guards the map only and is never held across a load: two threads
// that miss the same id may both load it; the record published first stays
// and both are handed that one. Readers share the lock (a hundred request
// threads read a page's records at once) and the map hashes its ids. GetRecord and AddStatistics run on any
// thread, Start and Stop on the service's.
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

template <typename TData>
class RKWS_API CRKWSIdCache : public CRKWSCacheBase {
 public:
  using SData = TData;

  // Only logs its method tracking.
  bool Start() override {
    const CString method = m_className + u"::Start";
    CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, method.GetString(), __LINE__, RK_SOURCE_FILE);
    return true;
  }
  // Empties the map; records already handed out stay valid.
  bool Stop() override {
    const CString method = m_className + u"::Stop";
    CTZLogfileMethodTracker tracker(Owner->LogFile(), 5, method.GetString(), __LINE__, RK_SOURCE_FILE);
    Clear();
    return true;
  }
  // Appends the object node {name: {"entries", "memoryUsage"}}; the memory
  // figure is an estimate, a fixed number of bytes per record.
  void AddStatistics(std::shared_ptr<VXJSONNode> parent) override {
    if (!parent) return;
    auto node = std::make_shared<VXJSONNode>(m_statisticsName, VXJSONNode::TypeObject);
    std::shared_lock lock(m_cs);
    const UINT entries = static_cast<UINT>(m_map.size());
    node->AddElement(std::make_shared<VXJSONNode>(u"entries", entries));
    node->AddElement(std::make_shared<VXJSONNode>(u"memoryUsage", entries * m_bytesPerEntry));
    parent->AddElement(node);
  }

  // How many loads GetRecord started.
  ULONG LoadsForTesting() const { return m_loads.load(); }

 protected:
  CRKWSIdCache(COrvidaWebServices* owner, LPCTSTR className, LPCTSTR statisticsName, UINT bytesPerEntry)
      : CRKWSCacheBase(owner, 0),
        m_className(className),
        m_statisticsName(statisticsName),
        m_bytesPerEntry(bytesPerEntry) {}

  // The record of the id; on a miss load (id) runs without the lock and the
  // record it published (or one published before it) is answered, empty
  // only when there is none.
  template <typename Load>
  std::shared_ptr<const TData> GetRecord(UINT id, Load load) {
    if (auto found = Find(id)) return found;
    m_loads.fetch_add(1);
    load(id);
    return Find(id);
  }
  // GetRecord for each id, in their order, with one taking of the lock for
  // the ids already held (and one more for those loaded): a page's records
  // do not queue for it once each.
  template <typename Load>
  void GetRecords(const std::vector<UINT>& ids, std::vector<std::shared_ptr<const TData>>& records, Load load) {
    GetPageRecords(ids, records, [&](const std::vector<UINT>& missing) {
      for (UINT id : missing) load(id);
    });
  }
  // GetRecords with one load for all the ids missed: loadAll (ids) runs
  // without the lock, and may ask for a page's records at once.
  template <typename LoadAll>
  void GetPageRecords(const std::vector<UINT>& ids, std::vector<std::shared_ptr<const TData>>& records,
                      LoadAll loadAll) {
    records.assign(ids.size(), nullptr);
    std::vector<size_t> missing;
    {
      std::shared_lock lock(m_cs);
      for (size_t i = 0; i < ids.size(); ++i) {
        const auto found = m_map.find(ids[i]);
        if (found != m_map.end())
          records[i] = found->second;
        else
          missing.push_back(i);
      }
    }
    if (missing.empty()) return;
    std::vector<UINT> missed;
    missed.reserve(missing.size());
    for (size_t i : missing) missed.push_back(ids[i]);
    m_loads.fetch_add(static_cast<ULONG>(missed.size()));
    loadAll(missed);
    std::shared_lock lock(m_cs);
    for (size_t i : missing) {
      const auto found = m_map.find(ids[i]);
      if (found != m_map.end()) records[i] = found->second;
    }
  }
  // Keeps the record unless one was published for the id before.
  void Publish(UINT id, std::shared_ptr<const TData> record) {
    std::unique_lock lock(m_cs);
    m_map.emplace(id, std::move(record));
  }
  void Forget(UINT id) {
    std::unique_lock lock(m_cs);
    m_map.erase(id);
  }
  void Clear() {
    std::unique_lock lock(m_cs);
    m_map.clear();
  }

 private:
  std::shared_ptr<const TData> Find(UINT id) {
    std::shared_lock lock(m_cs);
    const auto found = m_map.find(id);
    return found == m_map.end() ? nullptr : found->second;
  }

  const CString m_className;
  const CString m_statisticsName;
  const UINT m_bytesPerEntry;
  std::shared_mutex m_cs;
  std::unordered_map<UINT, std::shared_ptr<const TData>> m_map;
  std::atomic<ULONG> m_loads{0};
};
