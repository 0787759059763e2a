#pragma once
// A dynamic_cast between the interfaces of one object, remembered per class.
// The interfaces share IUnknown as a virtual base, so a cast across them
// walks the whole class hierarchy, comparing type names (a library's type
// information is not merged with the program's): scripts pay that on every
// object argument. Where one interface lies from another depends only on the
// object's class, which the virtual table of the part cast from names, so
// each thread keeps the last few classes' answers and casts only new ones.
// A freed library's tables may be another's at the same address later: the
// answers are forgotten when a library goes.
#include <cstddef>
#include <cstdint>

#include "win32/Module.h"

namespace plat::com {

// dynamic_cast<To*>(from), the same answer for every object.
template <class To, class From>
To* ObjectCast(From* from) {
  if (from == nullptr) return nullptr;
  struct Known {
    const void* table = nullptr;
    std::ptrdiff_t offset = 0;
    bool found = false;
  };
  constexpr std::size_t kKnown = 16;
  thread_local Known known[kKnown];
  thread_local unsigned freedSeen = 0;
  if (const unsigned freed = plat::LibrariesFreed(); freed != freedSeen) {
    for (Known& forget : known) forget = Known{};
    freedSeen = freed;
  }
  const void* table = *reinterpret_cast<const void* const*>(from);
  Known& entry = known[(reinterpret_cast<std::uintptr_t>(table) >> 4) % kKnown];
  char* const at = reinterpret_cast<char*>(from);
  if (entry.table == table) return entry.found ? reinterpret_cast<To*>(at + entry.offset) : nullptr;
  To* to = dynamic_cast<To*>(from);
  entry.table = table;
  entry.found = to != nullptr;
  entry.offset = to != nullptr ? reinterpret_cast<char*>(to) - at : 0;
  return to;
}

}  // namespace plat::com
