#pragma once
// The templates property sheets make windows from: the bytes of a built or
// rewritten template in a global memory block, which CDialog's indirect
// creation reads.
#include <cstring>
#include <vector>

#include "ui/DialogTemplate.h"
#include "win32/GlobalMemory.h"

namespace plat::ui::detail {

// The block holding the bytes (the caller frees it), or null.
inline HGLOBAL PropertySheetTemplateBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* at = block ? ::GlobalLock(block) : nullptr;
  if (!at) {
    ::GlobalFree(block);
    return nullptr;
  }
  std::memcpy(at, bytes.data(), bytes.size());
  ::GlobalUnlock(block);
  return block;
}

}  // namespace plat::ui::detail
