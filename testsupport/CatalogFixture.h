#pragma once
// Catalogue tables written straight in their stored forms, for the tests
// and benchmarks that open a catalogue: the header record, folders, files
// and categories, each one blob per record under its id, on an open
// connection. It writes what a catalogue of that shape would have stored,
// without going through the catalogue.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/FixtureTimer.h"
#include "win32/TextConv.h"

namespace testsupport {

// The five tables of a catalogue, attached (made when missing) on the connection.
struct CatalogTables {
  CRKBlobStore header, folders, files, groups, fifth;

  explicit CatalogTables(CRKSQLite& db) {
    header.Attach(u"b4trkc1", true, &db);
    folders.Attach(u"b4trkc2", true, &db);
    files.Attach(u"b4trkc3", true, &db);
    groups.Attach(u"b4trkc4", true, &db);
    fifth.Attach(u"b4trkc10", true, &db);
  }

  // The 278 header bytes: "RKCF", version 0x0500, the three last ids.
  static std::string HeaderBytes(UINT lastFolder, UINT lastFile, UINT lastGroup) {
    std::string bytes(278, '\0');
    std::memcpy(bytes.data(), "RKCF", 4);
    const WORD version = 0x0500;
    std::memcpy(bytes.data() + 4, &version, 2);
    std::memcpy(bytes.data() + 6, &lastFolder, 4);
    std::memcpy(bytes.data() + 10, &lastFile, 4);
    std::memcpy(bytes.data() + 14, &lastGroup, 4);
    return bytes;
  }
  int PutHeader(UINT lastFolder, UINT lastFile, UINT lastGroup) {
    const std::string bytes = HeaderBytes(lastFolder, lastFile, lastGroup);
    return header.Set(1, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  }

  template <typename Record>
  static int Put(CRKBlobStore& store, const Record& record) {
    CRKMemFile file(false, 4096, 4096);
    file << record;
    return store.Set(record.Oid(), file);
  }
  int Put(const CRKCatFile5& file) { return Put(files, file); }
  int Put(const CRKFolder5& folder) { return Put(folders, folder); }
  int Put(const CRKGroup5& group) { return Put(groups, group); }

  // A blob that no record reader accepts.
  int PutDamaged(CRKBlobStore& store, UINT oid) {
    const BYTE bytes[] = {0x60, 0x00, 0x01};
    return store.Set(oid, bytes, sizeof(bytes));
  }
};

inline CRKGroup5 CatalogFixtureGroup(UINT oid, const char16_t* name, DWORD flags, int sortSequence, UINT parent = 0) {
  CRKGroup5 group(oid);
  group.Name() = name;
  group.Flags() = flags;
  group.SortSequence() = sortSequence;
  group.Parent() = parent;
  return group;
}

// A folder as a scan stores it: no parent (opening connects it), its first
// file as thumbnail.
inline CRKFolder5 CatalogFixtureFolder(UINT id, const char16_t* location, const char16_t* medium,
                                       const char16_t* serial, std::vector<UINT> files) {
  CRKFolder5 folder(CRKURI(location, true), id, 0);
  folder.MediaID() = medium;
  folder.MediaSerial() = serial;
  folder.Thumbnail() = files.empty() ? 0 : files.front();
  folder.SetFiles(std::move(files));
  return folder;
}

// The three special categories as a new catalogue stores them.
inline void PutSpecialGroups(CatalogTables& tables) {
  tables.Put(CatalogFixtureGroup(1, u"@All", 0x60, -1));
  tables.Put(CatalogFixtureGroup(2, u"@Builder", 0x460, -2));
  tables.Put(CatalogFixtureGroup(3, u"@Keywords", 0x860, -3));
}

// A catalogue of the given numbers of files and folders (at least one
// folder), in one transaction: folders file://C:/Fixture/Fnnn/ below the
// root folder file://C:/Fixture/ (id 1), the files spread over them in
// turn, named IMG_<id>.jpg, with a size, a checksum and portrait or
// landscape sides; the three special categories, then further top-level
// categories Cnnn (ids from 4) holding every file whose id they divide; and
// a header holding the highest ids. shape, when given, changes each file's
// record before it is written; root, when given, where the folders lie.
// Where the folders lie: the root folder's URI (ending in "/"), the
// medium's serial the folders name, and their last update (UTC, 0: never).
// A catalogue of real folders names no serial (any volume's folder is
// online) and a last update after the disk's last change.
struct CatalogFixtureRoot {
  std::u16string location = u"file://C:/Fixture/";
  std::u16string serial = u"1234";
  DATE updated = 0;
};

inline bool WriteCatalogFixture(CRKSQLite& db, UINT fileCount, UINT folderCount, UINT groupCount = 0,
                                const std::function<void(CRKCatFile5&)>& shape = {},
                                const CatalogFixtureRoot& root = {}) {
  FixtureTimer timer(fixturekind::kCatalogueRows);
  if (folderCount == 0) folderCount = 1;
  CSQLiteTransaction transaction(&db, true, u"WriteCatalogFixture", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CatalogTables tables(db);
  std::vector<CRKFolder5> folders;
  folders.reserve(folderCount);
  for (UINT id = 1; id <= folderCount; ++id) {
    const std::u16string location =
        id == 1 ? root.location : root.location + u"F" + plat::FromUtf8(std::to_string(id)) + u"/";
    folders.emplace_back(CRKURI(location, true), id, id == 1 ? 0 : 1);
    folders.back().LastUpdate() = root.updated;
    folders.back().MediaID() = u"FIXTURE";
    folders.back().MediaSerial() = root.serial;
    if (id != 1) folders.front().Children().push_back(id);
  }
  std::vector<std::vector<UINT>> folderFiles(folderCount);
  for (UINT id = 1; id <= fileCount; ++id) {
    CRKCatFile5 file(u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", id, (id - 1) % folderCount + 1);
    auto& p = file.Properties();
    p.Size = 1000 + id;
    p.CRC = id % 97;
    p.Format = 1 + id % 3;
    p.Width = id % 2 ? 4000 : 3000;
    p.Height = id % 2 ? 3000 : 4000;
    if (shape) shape(file);
    folderFiles[p.FolderId - 1].push_back(id);
    if (tables.Put(file) != 0) return false;
  }
  // Each folder's list set whole: a record's own insert looks for the id first.
  for (CRKFolder5& folder : folders) {
    folder.SetFiles(std::move(folderFiles[folder.Oid() - 1]));
    if (tables.Put(folder) != 0) return false;
  }
  PutSpecialGroups(tables);
  for (UINT id = 4; id < 4 + groupCount; ++id) {
    // Appended, not joined to the literal: GCC 12 at -O3 warns (-Wrestrict) on that, falsely.
    std::u16string name = u"C";
    name += plat::FromUtf8(std::to_string(id));
    CRKGroup5 group = CatalogFixtureGroup(id, name.c_str(), 0, 0);
    for (UINT file = id; file <= fileCount; file += id) group.Files().Set(file, 1024);
    if (tables.Put(group) != 0) return false;
  }
  if (tables.PutHeader(folderCount, fileCount, 3 + groupCount) != 0) return false;
  return transaction.Commit();
}

}  // namespace testsupport
