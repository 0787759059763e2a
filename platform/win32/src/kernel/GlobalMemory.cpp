#include "win32/GlobalMemory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win32/WinError.h"

namespace {

struct GlobalBlock {
  void* data = nullptr;  // null for a discarded (empty moveable) block
  SIZE_T size = 0;
  UINT locks = 0;
  bool moveable = false;
};

// Never destroyed: blocks may still be freed by other libraries' static
// destructors at exit.
struct GlobalTable {
  std::mutex lock;
  std::unordered_map<HGLOBAL, GlobalBlock> blocks;
  // Moveable handles are serial * 8 + 4: no allocator address is 4 mod 8,
  // so they never meet a fixed block's handle, and serials are not reused.
  uintptr_t nextSerial = 1;
};

GlobalTable& TheGlobalTable() {
  static GlobalTable* table = new GlobalTable;
  return *table;
}

HGLOBAL NextMoveableHandle(GlobalTable& table) {
  return reinterpret_cast<HGLOBAL>(table.nextSerial++ * 8 + 4);
}

// The live block of a handle, or null with ERROR_INVALID_HANDLE; under the table's lock.
GlobalBlock* LiveGlobalBlock(GlobalTable& table, HGLOBAL hMem) {
  auto it = table.blocks.find(hMem);
  if (it != table.blocks.end()) return &it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if ((uFlags & ~static_cast<UINT>(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  if (dwBytes > 0 || !moveable) {
    // A fixed block of 0 bytes still needs an address of its own to be its handle.
    const size_t bytes = dwBytes > 0 ? dwBytes : 1;
    data = (uFlags & GMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // Owned here until the table holds it, should the table fail to grow.
  std::unique_ptr<void, decltype(&std::free)> owned(data, &std::free);
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  const HGLOBAL handle = moveable ? NextMoveableHandle(table) : static_cast<HGLOBAL>(data);
  table.blocks[handle] = GlobalBlock{data, dwBytes, 0, moveable};
  owned.release();
  return handle;
}

LPVOID GlobalLock(HGLOBAL hMem) {
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  GlobalBlock* block = LiveGlobalBlock(table, hMem);
  if (!block) return nullptr;
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  // Windows counts up to 255 and then stops counting.
  if (block->moveable && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  GlobalBlock* block = LiveGlobalBlock(table, hMem);
  if (!block) return FALSE;
  if (!block->moveable) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  if (pMem)
    for (const auto& [handle, block] : table.blocks)
      if (block.data == pMem) return handle;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  GlobalBlock* block = LiveGlobalBlock(table, hMem);
  if (!block) return 0;
  return block->size;
}

UINT GlobalFlags(HGLOBAL hMem) {
  GlobalTable& table = TheGlobalTable();
  std::lock_guard<std::mutex> guard(table.lock);
  GlobalBlock* block = LiveGlobalBlock(table, hMem);
  if (!block) return GMEM_INVALID_HANDLE;
  return block->locks | (block->data ? 0u : static_cast<UINT>(GMEM_DISCARDED));
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  void* data = nullptr;
  {
    GlobalTable& table = TheGlobalTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.blocks.find(hMem);
    // Not ours (or freed already): handing it to the allocator could free a
    // block twice, so it is refused instead.
    if (it == table.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    data = it->second.data;
    table.blocks.erase(it);
  }
  std::free(data);
  return nullptr;
}
