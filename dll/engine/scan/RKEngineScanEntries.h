#pragma once
// What a scan keeps of the disk while it runs on its thread.
//
// The entries of the folder whose files a scan is checking, as its read
// found them, for the questions about its files' sidecars: a name that no
// entry of the folder has, in any case, is not asked of the disk, where a
// missing name costs a search of the whole folder for another case of it.
#include <optional>
#include <unordered_set>
#include <string>
#include <utility>

#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "win32/Crt.h"
#include "win32/WinString.h"

class CScanFolderEntries {
 public:
  // Answers for this thread while it lives.
  explicit CScanFolderEntries(const VXFSFolder& tree) : m_tree(tree), m_outer(s_current) { s_current = this; }
  ~CScanFolderEntries() { s_current = m_outer; }
  CScanFolderEntries(const CScanFolderEntries&) = delete;
  CScanFolderEntries& operator=(const CScanFolderEntries&) = delete;

  // False only when the path names an entry of the folder being checked
  // that its read did not find in any case; true asks the disk.
  static bool MayExist(const CString& path) { return !s_current || s_current->MayHold(path); }

 private:
  bool MayHold(const CString& path) const {
    if (!m_tree.EntriesRead()) return true;
    const CString folder = m_tree.URI();
    const std::u16string_view text = path.view();
    if (text.size() <= static_cast<size_t>(folder.GetLength()) || text.substr(0, folder.GetLength()) != folder.view())
      return true;
    const std::u16string_view name = text.substr(folder.GetLength());
    if (name.find(u'\\') != std::u16string_view::npos) return true;
    if (!m_names) {
      m_names.emplace();
      for (const VXFSFile& file : m_tree.Files()) m_names->insert(plat::FoldForCompare(file.Name().view()));
      for (const CString& other : m_tree.OtherEntries()) m_names->insert(plat::FoldForCompare(other.view()));
    }
    return m_names->count(plat::FoldForCompare(name)) > 0;
  }

  static inline thread_local const CScanFolderEntries* s_current = nullptr;
  const VXFSFolder& m_tree;
  const CScanFolderEntries* m_outer;
  mutable std::optional<std::unordered_set<std::u16string>> m_names;
};

