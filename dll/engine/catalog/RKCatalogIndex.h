#pragma once
// The catalogue's look-up tables beside its folder and file maps: folders by
// their location, parentless folders by the location of the folder that
// would hold them, and the files a folder lists by name (a folder's names
// are taken in when it is first searched by name, so that opening a
// catalogue does not pay for folders no one searches); every key is the
// text as _wcsicmp compares it (plat::FoldForCompare), so a key finds
// exactly the records the comparison would, and callers still test each
// record they are given.
//
// The catalogue owns one and calls it under its own lock. A record that may
// have changed is marked; Sync brings the marked records' entries in step
// with the maps (and with a record's absence), comparing each with what was
// indexed of it, so marking a record that did not change costs a comparison
// and nothing more. Rebuild starts again from the maps.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRecordPool.h"
#include "engine/core/RKURI.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKCatalogIndex {
 public:
  using FolderMap = std::map<UINT, CRKFolder5>;
  using FileMap = RKRecordMap<CRKCatFile5>;

  // The key of a text: what _wcsicmp compares, up to its first null.
  static std::u16string Key(std::u16string_view text);
  // The location text of the folder that holds the location (as far as its
  // text tells: up to and including the last "/" before its own name); none
  // for a location with no "/" left.
  static std::optional<std::u16string> ParentText(const CRKURI& location);

  void MarkFolder(UINT oid) { m_markedFolders.push_back(oid); }
  void MarkFile(UINT oid) { m_markedFiles.push_back(oid); }
  void Sync(const FolderMap& folders, const FileMap& files);
  void Rebuild(const FolderMap& folders, const FileMap& files);
  void Clear();

  // Ascending ids (valid until the next change of the index); null when none.
  const std::set<UINT>* FoldersAt(const std::u16string& key) const;
  const std::set<UINT>* ParentlessBelow(const std::u16string& key) const;
  const std::set<UINT>& Parentless() const { return m_parentless; }
  // The files the catalogued folder lists under the name's key, in no
  // particular order, and maybe a few whose keys share the key's hash (the
  // caller compares the names); the folder's whole list when it is not
  // indexed. Into ids, emptied first.
  void FilesNamed(const CRKFolder5& folder, std::u16string_view name, const FileMap& files, std::vector<UINT>& ids);

 private:
  struct SFolderEntry {
    std::u16string location;
    bool parentless = false;
    std::u16string key;
    std::optional<std::u16string> parentKey;
    bool named = false;  // its files are in its name table
    // The ids listed as taken in, when named, and the record's list state
    // then: a list changed since by a few files is brought in step by those
    // files alone (CRKFolder5::FilesChangesSince), whatever the list's length.
    std::unordered_set<UINT> files;
    CRKFolder5::SFilesState seen;
    // The listed files by NameHash of their keys, when named. A folder's own
    // table: a scan asks for the names of one folder after another, and a
    // small table of the folder at hand stays in the cache where one table
    // of every file would be read from memory for each name.
    std::unordered_multimap<uint32_t, UINT> byName;
  };
  // A file that a named folder's list names.
  struct SFileEntry {
    bool present = false;       // it has a record, named by the key
    std::u16string key;
    std::vector<UINT> folders;  // those whose indexed list names the file
  };

  void SyncFolder(UINT oid, const CRKFolder5* folder, const FileMap& files);
  void SyncFile(UINT oid, const CRKCatFile5* file);
  void SyncFolderFiles(UINT oid, SFolderEntry& entry, const CRKFolder5& folder, const FileMap& files);
  void ListFile(UINT folderId, UINT fileId, const FileMap* files);
  void UnlistFile(UINT folderId, UINT fileId);
  // The hash of a name's key: a number is found in the table without reading a text.
  static uint32_t NameHash(std::u16string_view key);
  // The folder's entry with its name table filled; null when it is not indexed.
  SFolderEntry* NameFolder(const CRKFolder5& folder, const FileMap& files);

  std::vector<UINT> m_markedFolders;
  std::vector<UINT> m_markedFiles;
  std::unordered_map<UINT, SFolderEntry> m_folders;
  std::unordered_map<std::u16string, std::set<UINT>> m_byLocation;
  std::unordered_map<std::u16string, std::set<UINT>> m_parentlessByParent;
  std::set<UINT> m_parentless;
  std::unordered_map<UINT, SFileEntry> m_files;
};
