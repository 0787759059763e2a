#pragma once
// The names of a folder's files alone, for callers that need nothing else of
// a listing: FindFirstFileW gives every entry with its attributes, sizes and
// times, which asks the file system for the status of each entry.
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "win32/Export.h"

namespace plat {

// The names of the entries a listing of the folder's "*.*" gives that are not
// folders (a link counts as what it leads to), in the listing's order. The
// entry types of the folder itself tell files from folders: an entry's
// status is asked only where its type leaves that open (a link, or a file
// system that gives no types). False, with no names, when the folder cannot
// be listed (missing, not a folder, unreadable). The names lie back to back
// in one text, for callers that keep many listings: each name as its start
// and length in the text, in the listing's order.
struct FolderFileNames {
  std::u16string text;
  std::vector<std::pair<uint32_t, uint32_t>> names;
  std::u16string_view Name(size_t at) const {
    return std::u16string_view(text).substr(names[at].first, names[at].second);
  }
};
WIN32P_API bool ListFolderFileNames(std::u16string_view windowsFolder, FolderFileNames& out);

}  // namespace plat
