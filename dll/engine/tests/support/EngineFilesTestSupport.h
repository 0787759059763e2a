#pragma once
// A database made by Create and opened as the program opens it, with two
// catalogued folders of real files ("files": a.jpg, b.jpg, c.jpg; "other":
// a.jpg, d.jpg), an event queue that keeps what it is given, helpers that
// give a file every kind of dependent data, and readers of the stored rows
// through a connection of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace filestest {

using Seen = std::vector<catalogtest::SeenEvent>;

class FilesDatabase {
 public:
  FilesDatabase() {
    log_.Open(dir_.Win(u"engine.log"), 50);
    for (const char* name : {"files/a.jpg", "files/b.jpg", "files/c.jpg", "other/a.jpg", "other/d.jpg"}) {
      std::filesystem::create_directories(dir_.Posix(std::filesystem::path(name).parent_path().string()));
      dir_.Write(name, "x");
    }
    MakeEngine();
    CRKEngine5::SCreateInfo info;
    EXPECT_EQ(testsupport::TimedFixture(testsupport::fixturekind::kCatalogue,
                                        [&] { return engine_->Create(Path(), nullptr, 0, info); }),
              10001u);
    Reopen();
    EXPECT_EQ(engine_->AddFolder(CString(dir_.Win(u"files\\").c_str()), folder_), 10001u);
    EXPECT_EQ(engine_->AddFolder(CString(dir_.Win(u"other\\").c_str()), other_), 10001u);
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) Add(name, folder_);
    for (const char16_t* name : {u"a.jpg", u"d.jpg"}) Add(name, other_);
    queue_.Forget();
  }

  // A fresh start of the program on the same file; beforeOpen (when given)
  // sees the engine that is about to open it.
  void Reopen(const std::function<void(CRKEngine5&)>& beforeOpen = {}) {
    if (engine_->IsOpen()) {
      ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
      MakeEngine();
    }
    if (beforeOpen) beforeOpen(*engine_);
    ASSERT_EQ(engine_->Open(Path(), nullptr, 0, false, true, false), 10001u) << LogText();
    engine_->Metabase().IsReady(true);
    engine_->SetEventQueue(&queue_);
  }

  // A fresh engine on the file with only its connection (the test thread's
  // handle waiting at most busyMs for locks), catalogue and transform store:
  // what a change needs before its transaction begins.
  void ReconnectWaiting(DWORD busyMs) {
    if (engine_->IsOpen()) ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
    MakeEngine();
    ASSERT_EQ(engine_->DB().Open(Path().GetString(), 1, false, true, true, 1), 0);
    plat::sq::SetBusyTimeForTesting(engine_->DB(), busyMs);
    engine_->Catalog().Open();
    ASSERT_EQ(engine_->AttachBlobStoresForTesting(false), 0);
    engine_->SetEventQueue(&queue_);
  }

  CRKEngine5& Engine() { return *engine_; }
  CRKCatalog& Catalog() { return engine_->Catalog(); }
  catalogtest::RecordingQueue& Queue() { return queue_; }
  const testsupport::TestFolder& Folder() const { return dir_; }
  CString Path() const { return CString(dir_.Win(u"files.rkd5").c_str()); }
  UINT Files() const { return folder_; }
  UINT Other() const { return other_; }
  // The id of the file of that name in the folder.
  UINT Id(const char16_t* name, UINT folder) { return Catalog().LookupFile(CString(name), folder); }
  std::string LogText() {
    log_.Flush();
    std::error_code ec;
    return std::to_string(std::filesystem::file_size(dir_.Posix("engine.log"), ec)) + " bytes of log";
  }

  // The events of group 10000 with these codes.
  Seen Events(std::initializer_list<UINT> codes) {
    Seen out;
    for (const catalogtest::SeenEvent& e : queue_.Seen())
      if (e.group == 10000 && std::find(codes.begin(), codes.end(), e.code) != codes.end()) out.push_back(e);
    return out;
  }

  // ---- a file's dependent data, each of its own kind
  void GiveThumb(UINT file, BYTE mark) {
    CRKThumb thumb;
    const BYTE data[4] = {mark, 1, 2, 3};
    thumb.Create(8, 6, CRKThumb::eFormatJPEG, sizeof(data), data);
    ASSERT_EQ(engine_->AddThumb(file, thumb), 10001u);
  }
  void GiveTransforms(UINT file) {
    CRKFileTransform5 transforms;
    transforms.Rotate(90.0f, false);
    ASSERT_EQ(engine_->SetFileTransforms(file, &transforms, false), 10001u);
  }
  void GiveHistory(UINT file, int type) {
    const CRKFileHistoryEvent event(file, static_cast<CRKFileHistoryEvent::EType>(type));
    ASSERT_TRUE(engine_->FileHistory()->AppendHistory(&event, true));
  }
  void GiveAnnotation(UINT file) {
    VXAnnoContainer container(nullptr);
    annotest::AddRegion(annotest::PrepareContainer(container), u"Ann");
    ASSERT_TRUE(engine_->AnnoManager().SetContainer(file, container, CRKAnnoManager::eUpdateNone, 0, 0));
  }
  // One attribute set "Info" with a text attribute "Note" (made once).
  void GiveAttribute(UINT file, const char16_t* text) {
    CRKSQLite& db = engine_->DB();
    if (!attributeSet_) {
      ASSERT_EQ(db.Execute(u"INSERT INTO vxsdb_domain (oid,class,name,desc,flags) VALUES (1,10,'Info','',0)"), 0);
      ASSERT_EQ(db.Execute(u"INSERT INTO vxsdb_attribute (oid,domain_oid,name,desc,flags,sort_order,dtype) VALUES "
                           u"(1,1,'Note','',0,0,10)"),
                0);
      ASSERT_TRUE(engine_->SimpleDB().Open());
      attributeSet_ = true;
    }
    CRKSQLite::CStatement row(&db);
    ASSERT_EQ(row.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (?1,1,1,?2)"), 0);
    row.BindInt(1, file);
    row.BindString(2, text);
    ASSERT_EQ(row.Execute(), 0);
  }
  void GiveBookmark(UINT file) { ASSERT_TRUE(engine_->CollectionManager().SetBookmark({file}, true, false)); }
  // A value of tag 1 (a tag "Headline" made once).
  void GiveMetadata(UINT file, const char16_t* text) {
    if (!tag_) {
      ASSERT_EQ(engine_->DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::photoshop')"), 0);
      ASSERT_EQ(engine_->DB().Execute(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, "
                                      u"repeat, flags) VALUES (1, 0, 1, 'Headline', 'Headline', 0, 2, 'string', 0, 1, "
                                      u"0)"),
                0);
      tag_ = true;
    }
    CRKSQLite::CStatement row(&engine_->DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,1,?2,NULL,NULL,0)"),
              0);
    row.BindInt(1, file);
    row.BindString(2, text);
    ASSERT_EQ(row.Execute(), 0);
  }
  void GiveVisualQuery(UINT file) {
    CString sql;
    sql.Format(u"INSERT INTO vxv_core (oid,type,data) VALUES (%u,10,x'0102')", file);
    ASSERT_EQ(engine_->DB().Execute(sql.GetString()), 0);
  }
  void GiveCacheImage(UINT file) {
    const CString path = engine_->CacheManager()->GetFileName(file, false);
    std::filesystem::path posix = plat::ToPosixPath(std::u16string(path.GetString())).value();
    std::filesystem::create_directories(posix.parent_path());
    std::ofstream(posix) << "preview";
  }
  bool HasCacheImage(UINT file) {
    return VXFileSystem::FileExistsStatic(engine_->CacheManager()->GetFileName(file, false));
  }
  void GiveEverything(UINT file) {
    GiveThumb(file, static_cast<BYTE>(file));
    GiveTransforms(file);
    GiveHistory(file, 2);
    GiveAnnotation(file);
    GiveAttribute(file, u"note");
    GiveBookmark(file);
    GiveMetadata(file, u"value");
    GiveVisualQuery(file);
    GiveCacheImage(file);
  }

  // What the database holds for a file, read by a connection of its own:
  // one line per kind of dependent data that has rows.
  std::vector<std::string> Stored(UINT file) {
    engine_->FileHistory()->Flush(false);
    std::vector<std::string> out;
    CRKSQLite other;
    EXPECT_EQ(other.Open(Path().GetString(), 1, true, true, true, 5), 0);
    const struct {
      const char* kind;
      const char16_t* sql;
    } kinds[] = {
        {"file", u"SELECT COUNT(*) FROM b4trkc3 WHERE oid = ?1"},
        {"thumb", u"SELECT COUNT(*) FROM b4trkt3 WHERE oid = ?1"},
        {"transforms", u"SELECT COUNT(*) FROM b4trkc11 WHERE oid = ?1"},
        {"history", u"SELECT COUNT(*) FROM filehist WHERE oid = ?1"},
        {"annotation", u"SELECT COUNT(*) FROM annoc WHERE oid = ?1"},
        {"attribute", u"SELECT COUNT(*) FROM vxsdb_data WHERE obj_oid = ?1"},
        {"metadata", u"SELECT COUNT(*) FROM md_tag_data WHERE oid = ?1"},
        {"visual", u"SELECT COUNT(*) FROM vxv_core WHERE oid = ?1"},
    };
    for (const auto& k : kinds) {
      CRKSQLite::CStatement statement(&other);
      EXPECT_EQ(statement.Prepare(k.sql), 0) << k.kind;
      statement.BindInt(1, file);
      if (statement.Step() == 100 && statement.GetInt(0) > 0) out.push_back(k.kind);
    }
    other.Close();
    CRKCollectionManager::SFileData marks;
    if (engine_->CollectionManager().GetFileData(file, marks, false) && marks.Bookmark) out.push_back("bookmark");
    if (HasCacheImage(file)) out.push_back("cache");
    return out;
  }

 private:
  void MakeEngine() {
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(35)->SetString(u"creator");
    // No tool: an opening then has no tool version to compare, and rebuilds no tag table.
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool").c_str()));
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    engine_->SetWritableForTesting(true);
  }
  void Add(const char16_t* name, UINT folder) {
    CRKCatFile5 file(CString(name), 0, folder);
    ASSERT_EQ(engine_->AddFile(&file), 10001u);
  }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  catalogtest::RecordingQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
  UINT folder_ = 0;
  UINT other_ = 0;
  bool attributeSet_ = false;
  bool tag_ = false;
};

}  // namespace filestest
