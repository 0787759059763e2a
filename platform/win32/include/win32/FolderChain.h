#pragma once
// Opening a chain of folders below a folder without following links, for a
// caller that writes files from elsewhere (a package, an archive) and must
// not be led out of the folder it writes into by a link, even one put in
// place while it works. On Windows paths, through the mapping of Paths.h.
#include <string>
#include <string_view>
#include <vector>

#include "win32/Export.h"
#include "win32/WinTypes.h"

// Kept beside the one call that reports it.
#ifndef ERROR_STOPPED_ON_SYMLINK
#define ERROR_STOPPED_ON_SYMLINK 681L
#endif

namespace plat {

class FolderChain;
// Opens the folder that the backslash-separated components of below name
// under folder, each component opened in the one before without following
// a link, and with create makes the missing ones there (each component is
// looked up without regard to case first, as a volume would). folder itself
// is opened as any path is. chain may be null to only check. ERROR_SUCCESS;
// ERROR_STOPPED_ON_SYMLINK for a component that is a symbolic link;
// ERROR_DIRECTORY for one that is a file; ERROR_PATH_NOT_FOUND for a
// missing folder or, without create, a missing component; ERROR_INVALID_NAME
// for a component that is empty, "." or "..", or no Windows name; otherwise
// the system's. Nothing is made on a path through a link, and a failure
// keeps the folders already made (Created() of a failed call is empty).
WIN32P_API DWORD OpenFolderChainNoLinks(std::u16string_view folder, std::u16string_view below, bool create,
                                        FolderChain* chain);

// A folder that OpenFolderChainNoLinks opened, held open for as long as the
// object lives.
class WIN32P_API FolderChain {
 public:
  FolderChain() = default;
  ~FolderChain();
  FolderChain(const FolderChain&) = delete;
  FolderChain& operator=(const FolderChain&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  // A Windows path in folder form that names the held folder itself: a name
  // below it is looked up in that folder, even once a link has taken the
  // place of one of the chain's components by name. Valid while the object
  // lives; empty when nothing is held.
  const std::u16string& HeldPath() const { return m_held; }
  // The folders the opening made, outermost first, in folder form.
  const std::vector<std::u16string>& Created() const { return m_created; }
  // Whether the name in the held folder is a symbolic link (not followed).
  bool HoldsLink(std::u16string_view name) const;
  // Whether the held folder has an entry of exactly this name (a link
  // included, not followed). Unlike a lookup by path it never lists the
  // folder for another case, so asking it costs the same in a folder of any size.
  bool HoldsExactName(std::u16string_view name) const;
  // A new empty file of exactly this name in the held folder (never through
  // a link), closed again: ERROR_FILE_EXISTS when the name is taken.
  DWORD CreateNewFile(std::u16string_view name) const;
  // The same new file, kept open for reading and writing and shared with no
  // one (as CreateFileW with share mode 0 opens it): the file is written
  // through the handle, with no lookup of its name again. INVALID_HANDLE_VALUE
  // with the last error set (ERROR_FILE_EXISTS when the name is taken).
  HANDLE CreateNewFileOpen(std::u16string_view name) const;
  // Renames one entry of the held folder to a name of it that must be free
  // (exactly; another case of it is not looked for): ERROR_ALREADY_EXISTS
  // when it is taken, the rename's own error otherwise.
  DWORD RenameToFreeName(std::u16string_view from, std::u16string_view to) const;

 private:
  friend DWORD OpenFolderChainNoLinks(std::u16string_view, std::u16string_view, bool, FolderChain*);
  int m_fd = -1;
  std::u16string m_held;
  std::vector<std::u16string> m_created;
};


}  // namespace plat
