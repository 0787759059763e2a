// The catalogue's look-up tables: entries brought in step one record at a
// time by comparing it with what was indexed of it.
#include "engine/catalog/RKCatalogIndex.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "win32/Crt.h"

std::u16string CRKCatalogIndex::Key(std::u16string_view text) {
  // _wcsicmp reads a text up to its first null.
  const size_t end = text.find(u'\0');
  return plat::FoldForCompare(end == std::u16string_view::npos ? text : text.substr(0, end));
}

std::optional<std::u16string> CRKCatalogIndex::ParentText(const CRKURI& location) {
  const std::u16string path = CRKURI::StripTrailer(location.URIPath());
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return std::nullopt;
  return path.substr(0, slash + 1);
}

uint32_t CRKCatalogIndex::NameHash(std::u16string_view key) {
  const auto hash = static_cast<uint64_t>(std::hash<std::u16string_view>()(key));
  return static_cast<uint32_t>((hash ^ (hash >> 32)) & 0xFFFFFFFFu);
}

void CRKCatalogIndex::Clear() {
  m_markedFolders.clear();
  m_markedFiles.clear();
  m_folders.clear();
  m_byLocation.clear();
  m_parentlessByParent.clear();
  m_parentless.clear();
  m_files.clear();
}

void CRKCatalogIndex::Rebuild(const FolderMap& folders, const FileMap& files) {
  Clear();
  for (const auto& [oid, folder] : folders) SyncFolder(oid, &folder, files);
}

void CRKCatalogIndex::Sync(const FolderMap& folders, const FileMap& files) {
  // A record touched many times in one change is compared once.
  for (std::vector<UINT>* marked : {&m_markedFolders, &m_markedFiles}) {
    std::sort(marked->begin(), marked->end());
    marked->erase(std::unique(marked->begin(), marked->end()), marked->end());
  }
  for (UINT oid : m_markedFolders) {
    auto it = folders.find(oid);
    SyncFolder(oid, it == folders.end() ? nullptr : &it->second, files);
  }
  for (UINT oid : m_markedFiles) {
    auto it = files.find(oid);
    SyncFile(oid, it == files.end() ? nullptr : &it->second);
  }
  m_markedFolders.clear();
  m_markedFiles.clear();
}

namespace {

// Whether two texts are the same, compared as bytes: the comparison of
// char16_t strings walks them a unit at a time, and every record synced
// compares its location or name with what was indexed of it.
bool CatalogIndexSameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

void CatalogIndexTake(std::unordered_map<std::u16string, std::set<UINT>>& table, const std::u16string& key, UINT oid) {
  auto it = table.find(key);
  if (it == table.end()) return;
  it->second.erase(oid);
  if (it->second.empty()) table.erase(it);
}

}  // namespace

void CRKCatalogIndex::SyncFolder(UINT oid, const CRKFolder5* folder, const FileMap& files) {
  auto it = m_folders.find(oid);
  if (!folder) {
    if (it == m_folders.end()) return;
    SFolderEntry& gone = it->second;
    CatalogIndexTake(m_byLocation, gone.key, oid);
    if (gone.parentless) {
      m_parentless.erase(oid);
      if (gone.parentKey) CatalogIndexTake(m_parentlessByParent, *gone.parentKey, oid);
    }
    if (gone.named)
      for (UINT file : gone.files) UnlistFile(oid, file);
    m_folders.erase(it);
    return;
  }
  const bool added = it == m_folders.end();
  if (added) it = m_folders.emplace(oid, SFolderEntry()).first;
  SFolderEntry& entry = it->second;
  const std::u16string& location = folder->URI().AsString();
  const bool parentless = folder->ParentFolder() == 0;
  const bool moved = added || !CatalogIndexSameText(entry.location, location);
  if (moved || parentless != entry.parentless) {
    if (!added && entry.parentless) {
      m_parentless.erase(oid);
      if (entry.parentKey) CatalogIndexTake(m_parentlessByParent, *entry.parentKey, oid);
    }
    if (moved) {
      if (!added) CatalogIndexTake(m_byLocation, entry.key, oid);
      entry.location = location;
      entry.key = Key(location);
      m_byLocation[entry.key].insert(oid);
      const std::optional<std::u16string> parent = ParentText(folder->URI());
      entry.parentKey = parent ? std::optional<std::u16string>(Key(*parent)) : std::nullopt;
    }
    entry.parentless = parentless;
    if (parentless) {
      m_parentless.insert(oid);
      if (entry.parentKey) m_parentlessByParent[*entry.parentKey].insert(oid);
    }
  }
  if (entry.named) SyncFolderFiles(oid, entry, *folder, files);
}

void CRKCatalogIndex::SyncFolderFiles(UINT oid, SFolderEntry& entry, const CRKFolder5& folder,
                                      const FileMap& files) {
  const CRKFolder5::SFilesState now = folder.FilesState();
  if (entry.seen == now) return;
  // A file moved in or away (a move of many files changes its folders once
  // a file): the record tells which.
  const bool told = folder.FilesChangesSince(entry.seen, [&](UINT file, bool added) {
    if (added) {
      ListFile(oid, file, &files);
      entry.files.insert(file);
    } else {
      UnlistFile(oid, file);
      entry.files.erase(file);
    }
  });
  entry.seen = now;
  if (told) return;
  // A list set another way (read, assigned, restored): compared whole.
  const std::vector<UINT>& listed = folder.Files();
  std::unordered_set<UINT> listedNow(listed.begin(), listed.end());
  for (auto it = entry.files.begin(); it != entry.files.end();) {
    if (listedNow.erase(*it)) {
      ++it;
      continue;
    }
    UnlistFile(oid, *it);
    it = entry.files.erase(it);
  }
  // What is left of listedNow is new.
  for (UINT file : listed)
    if (listedNow.erase(file)) {
      ListFile(oid, file, &files);
      entry.files.insert(file);
    }
}

// A file met for the first time takes its key from its record, when it has one.
void CRKCatalogIndex::ListFile(UINT folderId, UINT fileId, const FileMap* files) {
  auto [it, fresh] = m_files.try_emplace(fileId);
  SFileEntry& file = it->second;
  if (fresh && files) {
    auto record = files->find(fileId);
    if (record != files->end()) {
      const CString& name = record->second.Properties().Name;
      file.present = true;
      file.key = Key(std::u16string_view(name.GetString(), name.GetLength()));
    }
  }
  if (std::find(file.folders.begin(), file.folders.end(), folderId) != file.folders.end()) return;
  file.folders.push_back(folderId);
  if (!file.present) return;
  // Only a named folder's list names files here, and its entry goes only after its files were unlisted.
  if (auto folder = m_folders.find(folderId); folder != m_folders.end())
    folder->second.byName.emplace(NameHash(file.key), fileId);
}

void CRKCatalogIndex::UnlistFile(UINT folderId, UINT fileId) {
  auto it = m_files.find(fileId);
  if (it == m_files.end()) return;
  SFileEntry& file = it->second;
  auto listed = std::find(file.folders.begin(), file.folders.end(), folderId);
  if (listed == file.folders.end()) return;
  file.folders.erase(listed);
  auto folder = m_folders.find(folderId);
  if (file.present && folder != m_folders.end()) {
    std::unordered_multimap<uint32_t, UINT>& byName = folder->second.byName;
    auto [first, last] = byName.equal_range(NameHash(file.key));
    for (auto entry = first; entry != last; ++entry)
      if (entry->second == fileId) {
        byName.erase(entry);
        break;
      }
  }
  if (!file.present && file.folders.empty()) m_files.erase(it);
}

void CRKCatalogIndex::SyncFile(UINT oid, const CRKCatFile5* file) {
  // A file no named folder lists is taken in when one is named.
  auto it = m_files.find(oid);
  if (it == m_files.end()) return;
  SFileEntry& entry = it->second;
  const CString* name = file ? &file->Properties().Name : nullptr;
  std::u16string key = name ? Key(std::u16string_view(name->GetString(), name->GetLength())) : std::u16string();
  if (entry.present == (file != nullptr) && CatalogIndexSameText(entry.key, key)) return;
  const std::vector<UINT> folders = entry.folders;
  for (UINT folder : folders) UnlistFile(folder, oid);
  // UnlistFile may have let an absent record's entry go.
  SFileEntry& kept = m_files[oid];
  kept.present = file != nullptr;
  kept.key = std::move(key);
  for (UINT folder : folders) ListFile(folder, oid, nullptr);
  if (!kept.present && kept.folders.empty()) m_files.erase(oid);
}

const std::set<UINT>* CRKCatalogIndex::FoldersAt(const std::u16string& key) const {
  auto it = m_byLocation.find(key);
  return it == m_byLocation.end() ? nullptr : &it->second;
}

const std::set<UINT>* CRKCatalogIndex::ParentlessBelow(const std::u16string& key) const {
  auto it = m_parentlessByParent.find(key);
  return it == m_parentlessByParent.end() ? nullptr : &it->second;
}

CRKCatalogIndex::SFolderEntry* CRKCatalogIndex::NameFolder(const CRKFolder5& folder, const FileMap& files) {
  auto entry = m_folders.find(folder.Oid());
  if (entry == m_folders.end()) return nullptr;
  if (!entry->second.named) {
    entry->second.named = true;
    entry->second.files.clear();
    entry->second.seen = CRKFolder5::SFilesState();
    entry->second.byName.reserve(folder.Files().size());
    entry->second.files.reserve(folder.Files().size());
    SyncFolderFiles(folder.Oid(), entry->second, folder, files);
  }
  return &entry->second;
}

void CRKCatalogIndex::FilesNamed(const CRKFolder5& folder, std::u16string_view name, const FileMap& files,
                                 std::vector<UINT>& ids) {
  ids.clear();
  SFolderEntry* entry = NameFolder(folder, files);
  if (!entry) {
    ids = folder.Files();
    return;
  }
  auto [first, last] = entry->byName.equal_range(NameHash(Key(name)));
  for (auto it = first; it != last; ++it) ids.push_back(it->second);
}
