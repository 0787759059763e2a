#pragma once
// Write-back on a real catalogue, store, relations and update queue: JPEG
// files the test makes in a folder of its own, the tags rating, label and
// keywords are written through (with the tool's group names), the store
// loaded as a program start loads it with the real tool, and readers of
// the files through a separate tool call.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace wbtest {

enum : UINT { kRating = 44, kLabel = 48, kIPTCKeywords = 56, kHierarchical = 85, kSubject = 107 };

constexpr const char16_t* kWriteBackTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::xmp'), (2, 1, 'XMP::dc'), (3, 1, 'XMP::Lightroom'), "
    u"(4, 1, 'IPTC::ApplicationRecord'), (9, 1, 'XMP::xmpMM'), (99, 1, 'Extra');"
    u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'XMP'), (1, 1, 'XMP-xmp'), (2, 1, 'XMP-dc'), (3, 1, 'XMP-lr'), "
    u"(4, 1, 'IPTC'), (9, 1, 'XMP-xmpMM');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(99, 0, 99, 'Error', 'Error', 0, 2, 'string', 0, 1, 0), "
    u"(44, 0, 1, 'Rating', 'Rating', 0, 200, 'real', 0, 1, 1), "
    u"(48, 0, 1, 'Label', 'Label', 0, 2, 'string', 0, 1, 1), "
    u"(56, 0, 4, '25', 'Keywords', 0, 2, 'string', 0, 1, 3), "
    u"(78, 0, 9, 'DocumentID', 'DocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(79, 0, 9, 'OriginalDocumentID', 'OriginalDocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(85, 0, 3, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 3), "
    u"(107, 0, 2, 'subject', 'Subject', 0, 2, 'string', 0, 1, 3);";

// A JPEG that takes XMP in the file, IPTC and EXIF made where missing.
inline SVXPIMetadataInfo::SOptions JpegOptions(DWORD user = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF) {
  SVXPIMetadataInfo::SOptions options;
  options.IPTC = options.EXIF = options.XMP =
      SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite | SVXPIMetadataInfo::MDDefaultWrite;
  options.User = user;
  return options;
}

class WriteBackDatabase {
 public:
  WriteBackDatabase() : path_(dir_.Win(u"writeback.db")) {
    engine_ = std::make_unique<CRKEngine5>(nullptr, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Create(path_.c_str(), 1, true, true, true), 0);
    EXPECT_EQ(engine_->AttachBlobStoresForTesting(true), 0);
    engine_->SetEventQueue(&queue_);
    // Tables without the tool's list: the tests put in what they need.
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine_->Metabase().Create(&engine_->DB(), u"en", u"en"));
    store_ = &engine_->Metabase();
    Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
    Engine().SetMDOptionsForTesting({{u".JPG", JpegOptions()}});
  }

  // The files (relative names in the test's folder "files", made by the
  // caller or here as JPEGs when missing) as catalogue files 1, 2, ...; the
  // store loaded, relations, update queue and file history opened. More
  // tags, when given, are statements run after the common ones.
  void Load(const std::vector<std::u16string>& names, const std::u16string& moreTags = {}) {
    std::filesystem::create_directories(folder_.Posix("files"));
    LoadFolders({{folder_.Win(u"files"), folder_.Posix("files"), names}}, moreTags);
  }

  // A catalogue folder: its paths and the names of its files.
  struct SFolder {
    std::u16string win;
    std::string posix;
    std::vector<std::u16string> names;
  };
  // As Load, over folders anywhere (catalogue folders 1, 2, ... on their
  // volumes), the files numbered on from one folder to the next.
  void LoadFolders(const std::vector<SFolder>& folders, const std::u16string& moreTags = {}) {
    ASSERT_EQ(DB().Execute(kWriteBackTags), 0);
    if (!moreTags.empty()) ASSERT_EQ(DB().Execute(moreTags.c_str()), 0);
    paths_.clear();
    {
      testsupport::CatalogTables tables(DB());
      UINT fileCount = 0;
      for (const SFolder& folder : folders) fileCount += static_cast<UINT>(folder.names.size());
      ASSERT_EQ(tables.PutHeader(static_cast<UINT>(folders.size()), std::max<UINT>(20, fileCount), 3), 0);
      testsupport::PutSpecialGroups(tables);
      UINT id = 0;
      for (size_t k = 0; k < folders.size(); ++k) {
        const SFolder& folder = folders[k];
        const UINT folderId = static_cast<UINT>(k + 1);
        std::vector<UINT> ids;
        for (const std::u16string& name : folder.names) {
          ids.push_back(++id);
          const std::string posix = folder.posix + "/" + plat::PosixNameOf(name);
          if (!std::filesystem::exists(posix)) MakeJpegAt(posix);
          paths_.push_back(posix);
          CRKCatFile5 record(name, id, folderId);
          record.Properties().Format = 1;
          tables.Put(record);
        }
        ASSERT_TRUE(metabasetest::PutFolderOnItsVolume(tables, folder.win, ids, folderId));
      }
    }
    Engine().Catalog().Open();
    ASSERT_TRUE(store_->Open(&DB(), u"en", u"en", false));
    ASSERT_TRUE(Engine().RelationManager().Create());
    ASSERT_EQ(DB().Execute(u"DELETE FROM rel_def"), 0);
    Engine().RelationManager().Open();
    ASSERT_EQ(Engine().UpdateQueue().Start(), 10001u);
    Engine().SetWritableForTesting(true);
    ASSERT_EQ(Engine().OpenFileHistoryForTesting(), 10001u);
    ASSERT_EQ(Engine().FileHistory()->Create(), 10001u);
    queue_.Forget();
  }

  static void MakeJpegAt(const std::string& posix) {
    testsupport::ToolOutput({"vips", "black", posix, "8", "8", "--bands", "3"});
    ASSERT_TRUE(std::filesystem::exists(posix)) << posix;
  }

  CRKEngine5& Engine() { return *engine_; }
  CRKSQLite& DB() { return Engine().DB(); }
  // The database file, for connections of a test's own.
  const std::u16string& Path() const { return path_; }
  VXMetabase& Store() { return *store_; }
  catalogtest::RecordingQueue& Queue() { return queue_; }
  const testsupport::TestFolder& Folder() const { return folder_; }
  // Names are Windows forms: a Linux name's as the catalogue keeps it (plat::WindowsNameOf).
  std::string Posix(UINT id) const { return paths_[id - 1]; }
  std::string PosixOf(const std::string& relative) const { return folder_.Posix("files/" + relative); }

  // One tag of a file as a separate tool call prints it ("-b").
  static std::string Read(const std::string& posix, const std::string& tag) {
    return testsupport::ToolOutput({"exiftool", "-b", "-" + tag, posix});
  }
  // The tool's verdict on a file: its counts of errors, warnings and minor warnings.
  static std::vector<int> Validation(const std::string& posix) {
    std::istringstream in(testsupport::ToolOutput({"exiftool", "-validate", "-b", posix}));
    std::vector<int> counts;
    for (int n = 0; in >> n;) counts.push_back(n);
    return counts;
  }
  // Empty when none of the file's counts rose above those before; else the
  // tool's warnings on it.
  static std::string WorseValidation(const std::vector<int>& before, const std::string& posix) {
    const std::vector<int> after = Validation(posix);
    bool worse = after.size() != before.size();
    for (size_t k = 0; !worse && k < after.size(); ++k) worse = after[k] > before[k];
    return worse ? testsupport::ToolOutput({"exiftool", "-validate", "-warning", "-a", posix}) : std::string();
  }
  __int64 Number(const std::u16string& sql) { return metabasetest::Number(path_, sql.c_str()); }
  std::vector<std::u16string> Column(const std::u16string& sql) { return metabasetest::Column(path_, sql.c_str()); }
  static std::u16string Id(UINT id) { return plat::FromUtf8(std::to_string(id)); }
  __int64 PendingRows(UINT id) {
    return Number(u"SELECT (SELECT COUNT(*) FROM md_tag_data_wb WHERE oid = " + Id(id) +
                  u") + (SELECT COUNT(*) FROM md_tag_data WHERE (flags & 7) <> 0 AND oid = " + Id(id) + u")");
  }
  // "type data" of the file's update-queue entries, by type.
  std::vector<std::string> QueueEntries(UINT id) {
    std::vector<std::string> out;
    for (const std::u16string& row : metabasetest::Column(
             path_, (u"SELECT type || ' ' || flags FROM updqueue WHERE oid = " + Id(id) + u" ORDER BY type").c_str()))
      out.push_back(plat::ToUtf8(row));
    return out;
  }
  CRKCatFile5 Record(UINT id) {
    CRKCatFile5 file;
    EXPECT_EQ(Engine().Catalog().LookupFile(id, file), 10001u) << id;
    return file;
  }
  // Rows of type 2 in the file history, the buffer written first.
  __int64 HistoryUpdates(UINT id) {
    Engine().FileHistory()->Flush(false);
    return Number(u"SELECT COUNT(*) FROM filehist WHERE type = 2 AND oid = " + Id(id));
  }
  size_t EventCount(UINT code, UINT data1) {
    size_t n = 0;
    for (const catalogtest::SeenEvent& e : Queue().Seen())
      if (e.group == 10000 && e.code == code && e.data1 == data1) ++n;
    return n;
  }

  // Rating, label and keyword edits that wait for write-back.
  void Edit(UINT id, double rating, const CString& label, const std::vector<CString>& keywords) {
    ASSERT_TRUE(store_->SetRating(id, rating));
    if (!label.IsEmpty()) ASSERT_TRUE(store_->SetLabel(id, label));
    if (!keywords.empty()) ASSERT_TRUE(store_->SetKeywords(id, keywords, true, false, nullptr));
  }

  // A version definition naming the rule sets, linking the master to the versions.
  void Versions(UINT attributes, const std::vector<CString>& rules, UINT master, const std::vector<UINT>& versions) {
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Attributes = attributes;
    def.Rules = rules;
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    for (UINT version : versions) {
      CRKSQLite::CStatement statement(&DB());
      ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)"), 0);
      statement.BindInt(1, master);
      statement.BindInt(2, version);
      statement.BindInt(3, def.Oid);
      ASSERT_EQ(statement.Execute(), 0);
    }
    Engine().RelationManager().Open();
  }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  VXFileSystem fs_;
  catalogtest::RecordingQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder folder_;
  std::vector<std::string> paths_;
};

}  // namespace wbtest
