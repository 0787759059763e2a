#pragma once
// Memory for the nodes of the catalogue's record maps. Opening a catalogue
// makes a million nodes in one go: taken one by one from the heap, each
// costs an allocation and every page of them a fault of its own (and a
// second thread's heap grows a page at a time). Inside a CRKRecordPool scope
// a thread takes its nodes one after another from large page regions instead.
//
// Rules: an allocation remembers where it came from (the 8 bytes before
// it), so any thread frees any node through the allocator, pooled or not,
// and maps of the type swap, extract and merge nodes freely (the allocator
// has no state). A block goes back once the scope that filled it has ended
// and its last node is freed; the room of a pooled node freed before that
// is not used again, so a scope is for a bulk of nodes that live together
// (a table's load), not for changes one by one. Outside a scope the
// allocator is the heap's. A scope belongs to the thread that made it and
// ends on it; scopes nest.
#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <utility>

#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKRecordPool {
 public:
  CRKRecordPool();
  CRKRecordPool(const CRKRecordPool&) = delete;
  CRKRecordPool& operator=(const CRKRecordPool&) = delete;
  ~CRKRecordPool();

  // bytes from the thread's scope when it has one, else from the heap;
  // std::bad_alloc when there is no memory.
  static void* Allocate(size_t bytes);
  // What Allocate gave for those bytes (null: nothing).
  static void Free(void* memory, size_t bytes) noexcept;
  // The blocks the scopes of the process hold now (for tests).
  static size_t BlocksForTesting();

 private:
  struct SBlock;
  void Grow(size_t bytes);

  CRKRecordPool* m_outer;
  SBlock* m_block = nullptr;
  BYTE* m_next = nullptr;
  BYTE* m_end = nullptr;
  size_t m_nextBlockBytes;
};

template <typename T>
struct CRKRecordPoolAllocator {
  using value_type = T;
  // The 8 bytes before each allocation keep it aligned for no more than this.
  static_assert(alignof(T) <= alignof(void*));

  CRKRecordPoolAllocator() noexcept = default;
  template <typename U>
  CRKRecordPoolAllocator(const CRKRecordPoolAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(CRKRecordPool::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { CRKRecordPool::Free(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const CRKRecordPoolAllocator<U>&) const noexcept {
    return true;
  }
};

// A map of records by id whose nodes a load takes from a pool.
template <typename Record>
using RKRecordMap = std::map<UINT, Record, std::less<UINT>, CRKRecordPoolAllocator<std::pair<const UINT, Record>>>;
