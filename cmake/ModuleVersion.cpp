// The release's version record of a deliverable: compiled into each one
// (see the top-level CMakeLists.txt), it lies in the file's own section,
// where the version calls find it whether the file is loaded or not.
#include "win32/Version.h"

namespace {

// 5.8.0.3, the version of ORVIDA5 and of every deliverable of the release.
__attribute__((section("orvida_version"), used)) const plat::VersionSectionRecord kModuleVersionRecord = {
    {'O', 'R', 'V', 'V', 'E', 'R', '0', '1'}, (5u << 16) | 8u, (0u << 16) | 3u};

}  // namespace
