#pragma once
// A shoot on disk and in the catalogue for detection: NEF masters with JPG,
// TIF and DNG files around them, "_" prefixes, a sub-folder and the parent
// folder, a second tree "jpg\shoot" that a path with variables names, files
// only on disk, and a relation manager on the same database with the
// metadata store's tables. Ids (folder; file):
//   1 R\            10 DSC_0001.PSD
//   2 R\shoot\       1 DSC_0001.NEF  2 DSC_0001.JPG  3 _DSC_0001.TIF  4 DSC_0001-1.DNG
//                    5 DSC_0002.NEF  6 DSC_0002.JPG  7 IMG_0009.JPG   8 DSC_0003.NEF
//                    on disk only: DSC_0001-2.DNG, DSC_0001.xmp
//   3 R\shoot\sub\   9 DSC_0002_A.TIF
//   4 R\jpg\         (none)
//   5 R\jpg\shoot\  11 DSC_0001.JPG
// Every catalogue file has the modification time 2024-05-01 10:00:00 UTC
// plus its id in minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"

namespace relationfindtest {

struct ShootFile {
  UINT id;
  UINT folder;
  const char16_t* name;
};

inline const std::vector<ShootFile>& ShootFiles() {
  static const std::vector<ShootFile> files = {
      {1, 2, u"DSC_0001.NEF"},   {2, 2, u"DSC_0001.JPG"},  {3, 2, u"_DSC_0001.TIF"}, {4, 2, u"DSC_0001-1.DNG"},
      {5, 2, u"DSC_0002.NEF"},   {6, 2, u"DSC_0002.JPG"},  {7, 2, u"IMG_0009.JPG"},  {8, 2, u"DSC_0003.NEF"},
      {9, 3, u"DSC_0002_A.TIF"}, {10, 1, u"DSC_0001.PSD"}, {11, 5, u"DSC_0001.JPG"},
  };
  return files;
}

// The manager's protected detection members, reached from the tests.
class ShootManager : public CRKRelationManager {
 public:
  using CRKRelationManager::CRKRelationManager;
  using CRKRelationManager::FillVersionPattern;
  using CRKRelationManager::FindExternalLinks;
  using CRKRelationManager::GetSearchScope;
  using CRKRelationManager::IsLinkFileName;
};

class Shoot {
 public:
  static constexpr UINT kFolderCount = 5;
  static constexpr UINT kFileCount = 11;

  explicit Shoot(std::initializer_list<ShootFile> extraFiles = {}) {
    const char* relative[kFolderCount] = {"", "shoot", "shoot/sub", "jpg", "jpg/shoot"};
    for (const char* r : relative) std::filesystem::create_directories(disk_.Posix(r));
    CRKEngine5& engine = db_.CreateFile();
    {
      CSQLiteTransaction transaction(&engine.DB(), true, u"Shoot", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans());
      testsupport::CatalogTables tables(engine.DB());
      VXFileSystem::SVolumeInfo volume;
      EXPECT_TRUE(VXFileSystem::GetVolumeInfoStatic(CString(disk_.Win().c_str()), volume));
      CString medium = volume.m_strVolumeName, serial;
      medium.MakeUpper();
      serial.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
      const UINT parents[kFolderCount] = {0, 1, 2, 1, 4};
      std::vector<CRKFolder5> folders;
      for (UINT i = 0; i < kFolderCount; ++i) {
        folders.emplace_back(CRKURI(FolderPath(i + 1), true), i + 1, parents[i]);
        folders.back().MediaID() = medium;
        folders.back().MediaSerial() = serial;
        if (parents[i] != 0) folders[parents[i] - 1].Children().push_back(i + 1);
      }
      std::vector<ShootFile> files = ShootFiles();
      files.insert(files.end(), extraFiles.begin(), extraFiles.end());
      UINT last = 0;
      for (const ShootFile& f : files) {
        CRKCatFile5 record(f.name, f.id, f.folder);
        record.Properties().LastUpdated = static_cast<DATE>(BaseTime()) + f.id / 1440.0;
        folders[f.folder - 1].InsertFileAt(folders[f.folder - 1].Files().size(), f.id);
        EXPECT_EQ(tables.Put(record), 0);
        Touch(f.folder, f.name);
        last = std::max(last, f.id);
      }
      for (const CRKFolder5& folder : folders) EXPECT_EQ(tables.Put(folder), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(kFolderCount, last, 3), 0);
      EXPECT_TRUE(transaction.Commit());
    }
    Touch(2, u"DSC_0001-2.DNG");
    Touch(2, u"DSC_0001.xmp");
    engine.Catalog().Open();
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"de"));
    manager_ = std::make_unique<ShootManager>(&engine);
    EXPECT_TRUE(manager_->Create());
    Exec(u"DELETE FROM rel_def");
    manager_->Open();
    db_.Queue().Forget();
  }

  static COleDateTime BaseTime() { return COleDateTime(2024, 5, 1, 10, 0, 0); }
  // The folder's Windows path in folder form.
  std::u16string FolderPath(UINT folder) const {
    static const char16_t* relative[kFolderCount] = {u"", u"shoot", u"shoot\\sub", u"jpg", u"jpg\\shoot"};
    std::u16string path = disk_.Win(relative[folder - 1]);
    if (path.back() != u'\\') path += u'\\';
    return path;
  }
  std::u16string FilePath(UINT folder, const char16_t* name) const { return FolderPath(folder) + name; }
  void Touch(UINT folder, const char16_t* name) {
    const std::u16string path = FilePath(folder, name);
    const auto posix = plat::ToPosixPath(path);
    ASSERT_TRUE(posix.has_value());
    std::ofstream(*posix, std::ios::binary) << "x";
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  ShootManager& Manager() { return *manager_; }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  const testsupport::TestFolder& Disk() const { return disk_; }

  // A definition added to the table and loaded; its id.
  UINT AddDef(SRelationDef def) {
    if (def.Name.IsEmpty()) def.Name = u"Test";
    EXPECT_TRUE(manager_->AddDef(def));
    db_.Queue().Forget();
    return def.Oid;
  }
  static SRelationDef Def(ERelationType type, int mapType, const char16_t* master, const char16_t* version, UINT scope,
                          int depth = 1) {
    SRelationDef def;
    def.Type = type;
    def.MapType = mapType;
    def.MasterPattern = master;
    def.VersionPattern = version;
    def.SearchScope = scope;
    def.Depth = depth;
    def.Flags = SRelationDef::eFlagEnabled;
    def.ReplaceMasks.push_back({u"^_*", u"", 0});
    return def;
  }

  // The capture date from the metadata of a catalogue file.
  void SetCaptureTime(UINT file, COleDateTime date) {
    CRKCatFile5 record;
    ASSERT_EQ(Engine().Catalog().LookupFile(file, record), 10001u);
    record.Properties().DateTime = static_cast<DATE>(date);
    record.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    ASSERT_EQ(Engine().Catalog().UpdateFile(record), 10001u);
  }
  void Exec(const char16_t* sql) { ASSERT_EQ(Engine().DB().Execute(sql), 0) << catalogtest::Utf8(sql); }
  void Link(UINT master, UINT linked, UINT def, ERelationType type, int manual) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,?4,?5)"), 0);
    statement.BindInt(1, master);
    statement.BindInt(2, linked);
    statement.BindInt(3, def);
    statement.BindInt(4, type);
    statement.BindInt(5, manual);
    ASSERT_EQ(statement.Execute(), 0);
  }
  // The stored links as "master>linked/def/man", ordered.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CRKSQLite::CStatement statement(&Engine().DB());
    EXPECT_EQ(statement.Prepare(u"SELECT moid,loid,def,man FROM rel_rel ORDER BY moid,loid,def,man"), 0);
    for (int step = statement.Step(); step == 100; step = statement.Step())
      rows.push_back(std::to_string(statement.GetInt(0)) + ">" + std::to_string(statement.GetInt(1)) + "/" +
                     std::to_string(statement.GetInt(2)) + "/" + std::to_string(statement.GetInt(3)));
    return rows;
  }
  static std::vector<UINT> AllFiles() {
    std::vector<UINT> ids;
    for (UINT id = 1; id <= kFileCount; ++id) ids.push_back(id);
    return ids;
  }

 private:
  testsupport::TestFolder disk_;
  catalogtest::CatalogDatabase db_;
  std::unique_ptr<ShootManager> manager_;
};

// The links of a map as "master:linked,linked;" (a file on disk by its name).
inline std::string LinksText(const SRelationLinkMap& links) {
  std::string text;
  for (const auto& [master, list] : links) {
    text += std::to_string(master) + ":";
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) text += ",";
      const CString name = VXFileSystem::GetNameExtFromFileName(list[i].Path);
      text += list[i].Oid != 0 ? std::to_string(list[i].Oid) : catalogtest::Utf8(std::u16string(name.GetString()));
    }
    text += ";";
  }
  return text;
}

}  // namespace relationfindtest
