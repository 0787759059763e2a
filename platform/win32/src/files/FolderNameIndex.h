#pragma once
// Inside the layer: the index of folder names a FolderNameScope holds
// (win32/FolderNameScope.h says what it answers and for how long).
#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

class FolderNameIndex;

// The index of the calling thread's scope; null outside one.
FolderNameIndex* CurrentFolderNameIndex();

// The entry of the folder equal to the name ignoring case (_wcsicmp), the
// smallest by bytes when several are; names that are not UTF-8 never match.
// The inner optional is empty when no entry matches; the outer one when the
// index cannot answer for the folder (it cannot be listed or watched), and
// the caller lists it. complete (when given) is set when no entry matches
// and the folder's file system changes only through this machine: the name
// is then missing from the disk, and needs no look of its own.
// kEventsJustRead: the caller looked in the index a moment before within
// the same call, and takes the folder as the events read then left it.
enum FolderEvents { kReadEvents, kEventsJustRead };
std::optional<std::optional<std::string>> FindInFolderNameIndex(FolderNameIndex& index, std::string_view folder,
                                                                std::u16string_view name, bool* complete = nullptr,
                                                                FolderEvents events = kReadEvents);

// Whether the last look of the index in the folder failed since it was
// missing (a hint for the order of looks, never an answer).
bool FolderFoundMissingInIndex(const FolderNameIndex& index, std::string_view folder);

}  // namespace plat::detail
