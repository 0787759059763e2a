#pragma once
// A chain of folders below a folder, opened one component at a time without
// following links: each component is opened relative to the descriptor of
// the one before it (openat with O_NOFOLLOW and O_DIRECTORY) and, when asked,
// a missing one is made there (mkdirat). No link among the components is
// ever followed, and the descriptor handed back names the folder reached
// even when a link later takes the place of one of the components by name.
//
// Error rule: an invalid descriptor with the reason in errno; none throws.
#include <sys/types.h>

#include <string>
#include <vector>

#include "posix/Fd.h"

namespace posix {

// Opens the folder reached from the folder dirfd (itself opened however the
// caller chose) through the components in order. With create, a missing
// component is made with mode and its index is added to *created (which may
// be null). The reasons: ELOOP for a component that is a link, ENOTDIR for
// one that is no folder, ENOENT for a missing one without create, EINVAL for
// a component that is empty, "." or ".." or holds a '/'; otherwise the
// system's. No components gives a duplicate of dirfd.
UniqueFd OpenFolderChain(int dirfd, const std::vector<std::string>& components, bool create, mode_t mode,
                         std::vector<size_t>* created);

}  // namespace posix
