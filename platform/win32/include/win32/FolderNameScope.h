#pragma once
// While a scope lives on a thread, the case-insensitive resolution of a name
// that does not exist with its exact case (MapWindowsPath, ToPosixPath and
// every file call taking a Windows path, see win32/Paths.h) answers from an
// index of the folder's names in place of a listing of the whole folder per
// name: an operation creating many files in one folder looks up each missing
// target name in constant time instead of reading the folder again for it.
//
// - The answers are those of a listing at the moment of the look-up: each
//   folder is listed once, on its first look-up in the scope, and the
//   kernel's change notifications of that folder keep its index current
//   whoever changes it (this thread, another thread, another process).
// - Scopes nest: an inner scope on a thread that already has one shares the
//   outer one's index. Other threads keep listing folders unless they open
//   scopes of their own; a scope belongs to the thread that opened it.
// - A folder that cannot be watched (the user's watch or instance limit) is
//   listed per look-up as outside a scope.
#include <memory>

#include "win32/Export.h"

namespace plat {

namespace detail {
class FolderNameIndex;
}  // namespace detail

class WIN32P_API FolderNameScope {
 public:
  FolderNameScope();
  ~FolderNameScope();
  FolderNameScope(const FolderNameScope&) = delete;
  FolderNameScope& operator=(const FolderNameScope&) = delete;

 private:
  // Null when an outer scope of the thread holds the index.
  std::unique_ptr<detail::FolderNameIndex> m_index;
};

}  // namespace plat
