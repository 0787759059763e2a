#pragma once
// Mounts of a test's own: read-only media, the test's folder mounted again
// over itself, read-only, in a mount namespace of the calling process alone
// (so call them in a fresh process: testsupport/FreshProcess.h). Even the
// superuser cannot write there. False where mounts cannot be made; the test
// then skips.
#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace testsupport {

// A mount namespace of the calling process alone, whose mounts and
// unmounts reach no other process. False where it cannot be had.
inline bool OwnMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Changes below stay in this namespace.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline bool MountReadOnlyInPlace(const std::string& posixFolder) {
  if (!OwnMountNamespace()) return false;
  if (::mount(posixFolder.c_str(), posixFolder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  return ::mount(nullptr, posixFolder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
