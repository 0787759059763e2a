#pragma once
// Files' paths as a client sees them (rkws::ClientPathText of the Windows
// form of their location), each folder's part converted once and kept by
// folder id: a page of a hundred files in as many folders converted each
// whole location, a Windows-form copy and a display copy a file.
//
// A kept folder part is used only where the file's location begins with
// exactly the folder location it was made from (compared at each use), so
// a renamed or moved folder, or another folder under a reused id, is
// converted anew; the answer is always the whole conversion's. Only a
// location of a drive path ("X:/...") and a name that converts to itself
// (no separator, no escaped or surrogate unit) take the kept part: there
// the whole conversion is the folder's followed by the name. Any other
// location is converted whole.
#include <cstddef>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/RKURI.h"
#include "webservices/RKWSExport.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSFolderPaths {
 public:
  struct SFile {
    UINT folderId = 0;
    const CRKURI* location = nullptr;  // null: no location (an empty path)
    std::u16string_view name;          // the record's name
  };
  // A page's client paths without a text a file: each file's path is its
  // part of text followed by its name (the name empty where the whole
  // path is in text). The names are the files' own views.
  struct SPage {
    struct SPath {
      size_t start = 0;
      size_t length = 0;
      std::u16string_view name;
    };
    std::u16string text;
    std::vector<SPath> paths;

    std::u16string_view Folder(size_t file) const {
      return std::u16string_view(text).substr(paths[file].start, paths[file].length);
    }
    std::u16string Whole(size_t file) const { return std::u16string(Folder(file)) + std::u16string(paths[file].name); }
  };
  // Each file's client path, in order.
  void ClientPaths(const std::vector<SFile>& files, SPage& page);
  // The length of the location's folder part when the location is that
  // part followed by the name and the kept form applies (see above);
  // npos otherwise.
  static size_t FolderPartOf(const std::u16string& location, std::u16string_view name);
  // Whether the client form of the bare name is the name itself.
  static bool NameShownAsIs(std::u16string_view name);
  // The location's extension as CRKURI::ExtPart gives it, as a view of the
  // name where the location ends in it; empty and false where it does not.
  static bool ExtensionOf(const std::u16string& location, std::u16string_view name, std::u16string_view& extension);
  void Clear();
  size_t KeptForTesting() const;

 private:
  struct SKept {
    std::u16string location;  // the folder's, as the files' locations begin
    std::u16string shown;     // its client path
  };
  mutable std::shared_mutex m_lock;
  std::unordered_map<UINT, SKept> m_kept;
};
