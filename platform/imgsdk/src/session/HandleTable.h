#pragma once
// A locked table of objects under non-zero 32-bit handles: sessions and the
// metadata objects. A wrapped counter skips ids in use; lookups hand out a
// reference of their own, so removing an object never pulls it from under a
// call that found it.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win32/WinTypes.h"

namespace plat::img::session {

template <typename T>
class HandleTable {
 public:
  std::shared_ptr<T> Find(ULONG id) {
    if (id == 0) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : it->second;
  }
  ULONG Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Every id but 0 in use would need 2^32 objects: memory runs out first.
    while (m_next == 0 || m_objects.count(m_next)) ++m_next;
    const ULONG id = m_next++;
    m_objects.emplace(id, std::move(object));
    return id;
  }
  bool Remove(ULONG id) {
    std::shared_ptr<T> object;  // released after the lock
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_objects.find(id);
    if (it == m_objects.end()) return false;
    object = std::move(it->second);
    m_objects.erase(it);
    return true;
  }
  void SetNext(ULONG next) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_next = next;
  }

 private:
  std::mutex m_lock;
  std::unordered_map<ULONG, std::shared_ptr<T>> m_objects;
  ULONG m_next = 1;
};

}  // namespace plat::img::session
