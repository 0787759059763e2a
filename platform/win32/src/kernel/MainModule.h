#pragma once
// Inside the layer: the handle meaning "the main module" (the classic image
// base; never a real pointer), which the resources and module names share.
#include <cstdint>

#include "win32/WinTypes.h"

namespace plat::detail {

inline HINSTANCE MainModule() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

}  // namespace plat::detail
