// The release's version resource of a deliverable library: compiled into
// each one (see the top-level CMakeLists.txt), it registers the block under
// the library's own module handle when the library loads, so that the
// version calls read it from the library's file as they read the program's.
#include "win32/Resource.h"
#include "win32/Version.h"

// The first byte of the library's image, placed by the linker: its address
// is the library's module handle.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

// 5.8.0.3, the version of ORVIDA5 and of every deliverable of the release.
constexpr DWORD kModuleVersionMS = (5u << 16) | 8u;
constexpr DWORD kModuleVersionLS = (0u << 16) | 3u;

struct ModuleVersionRegistration {
  ModuleVersionRegistration() {
    plat::RegisterResource(reinterpret_cast<HMODULE>(const_cast<char*>(__ehdr_start)), VS_VERSION_INFO, RT_VERSION,
                           plat::FixedVersionBlock(kModuleVersionMS, kModuleVersionLS));
  }
};
const ModuleVersionRegistration kModuleVersionAtLoad;

}  // namespace
