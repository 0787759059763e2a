// The pool's blocks: page regions, each counting its live nodes and the
// scope that still fills it.
#include "engine/catalog/RKRecordPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "win32/VirtualMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RECORD_POOL_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define RECORD_POOL_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define RECORD_POOL_POISON(address, bytes) ((void)(address), (void)(bytes))
#define RECORD_POOL_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {

// The first block of a scope is small (a small table loads into a small
// block); each next one twice the last, up to the largest.
constexpr size_t kRecordPoolFirstBlock = 64 << 10;
constexpr size_t kRecordPoolLargestBlock = 16 << 20;
// Larger allocations (a map's are nodes) come from the heap.
constexpr size_t kRecordPoolLargestNode = 4096;
constexpr size_t kRecordPoolPrefix = sizeof(void*);

std::atomic<size_t> g_recordPoolBlocks{0};

thread_local CRKRecordPool* t_recordPool = nullptr;

size_t RecordPoolRound(size_t bytes) { return (bytes + kRecordPoolPrefix - 1) / kRecordPoolPrefix * kRecordPoolPrefix; }

}  // namespace

// A block's head. refs: its live nodes, plus one while its scope fills it.
struct CRKRecordPool::SBlock {
  std::atomic<size_t> refs{1};
  size_t bytes = 0;

  static SBlock* Make(size_t bytes) {
    void* region = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!region) throw std::bad_alloc();
    g_recordPoolBlocks.fetch_add(1, std::memory_order_relaxed);
    RECORD_POOL_POISON(static_cast<BYTE*>(region) + sizeof(SBlock), bytes - sizeof(SBlock));
    SBlock* block = new (region) SBlock();
    block->bytes = bytes;
    return block;
  }
  void Release() noexcept {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The address checker's marks outlive the pages: the next region there starts clean.
    RECORD_POOL_UNPOISON(this, bytes);
    this->~SBlock();
    g_recordPoolBlocks.fetch_sub(1, std::memory_order_relaxed);
    VirtualFree(this, 0, MEM_RELEASE);
  }
};

CRKRecordPool::CRKRecordPool() : m_outer(t_recordPool), m_nextBlockBytes(kRecordPoolFirstBlock) { t_recordPool = this; }

CRKRecordPool::~CRKRecordPool() {
  t_recordPool = m_outer;
  if (m_block) m_block->Release();
}

void CRKRecordPool::Grow(size_t bytes) {
  const size_t head = RecordPoolRound(sizeof(SBlock));
  const size_t size = std::max(m_nextBlockBytes, head + bytes);
  SBlock* block = SBlock::Make(size);
  if (m_block) m_block->Release();
  m_block = block;
  m_next = reinterpret_cast<BYTE*>(block) + head;
  m_end = reinterpret_cast<BYTE*>(block) + size;
  m_nextBlockBytes = std::min(kRecordPoolLargestBlock, m_nextBlockBytes * 2);
}

void* CRKRecordPool::Allocate(size_t bytes) {
  const size_t whole = kRecordPoolPrefix + RecordPoolRound(std::max<size_t>(bytes, 1));
  CRKRecordPool* pool = t_recordPool;
  if (!pool || bytes > kRecordPoolLargestNode) {
    void* heap = ::operator new(whole);
    std::memset(heap, 0, kRecordPoolPrefix);
    return static_cast<BYTE*>(heap) + kRecordPoolPrefix;
  }
  if (static_cast<size_t>(pool->m_end - pool->m_next) < whole) pool->Grow(whole);
  BYTE* taken = pool->m_next;
  pool->m_next += whole;
  RECORD_POOL_UNPOISON(taken, whole);
  pool->m_block->refs.fetch_add(1, std::memory_order_relaxed);
  SBlock* owner = pool->m_block;
  std::memcpy(taken, &owner, kRecordPoolPrefix);
  return taken + kRecordPoolPrefix;
}

void CRKRecordPool::Free(void* memory, size_t bytes) noexcept {
  if (!memory) return;
  BYTE* whole = static_cast<BYTE*>(memory) - kRecordPoolPrefix;
  SBlock* owner = nullptr;
  std::memcpy(&owner, whole, kRecordPoolPrefix);
  if (!owner) {
    ::operator delete(whole);
    return;
  }
  // The room is not used again: under the address checker a use after this is caught.
  RECORD_POOL_POISON(whole, kRecordPoolPrefix + RecordPoolRound(std::max<size_t>(bytes, 1)));
  owner->Release();
}

size_t CRKRecordPool::BlocksForTesting() { return g_recordPoolBlocks.load(std::memory_order_relaxed); }
