/*
 * Builds a catalogue whose file states follow from simple rules on the id, so a test can compute
 * the expected result of a filter with Where instead of listing files. The catalogue and the files
 * on disk are written first through a plain connection, which closes before the engine opens the
 * database. The engine then adds metadata, flags, relations and stacks, each step after the store
 * it needs has been created. The category formula comes last, because it names categories by their
 * paths in the opened catalogue.
 */
#pragma once
// A catalogue of sixty files with everything the state and place filters
// look at, on real files in a folder of the test, opened by an engine as a
// program makes it (its log, the file system layer), with the collection,
// relation and metadata stores created.
//
// Files 1 to 60 ("f<id>.jpg"):
//   rating   id % 7: 1 to 5 that rating, 6 rejected ("-1"), 0 none
//   label    id % 3: 1 "Alpha", 2 "Beta", 0 none
//   flag     id % 4: 1 on, 2 off, else none
//   dot      id % 5: 0 red, 1 green, else none
//   pins     red 2, 3, 4; blue 4, 5
//   bookmark id % 6 == 0; protected 1 to 10; pending write-back 7, 14
//   read-only on disk: 12
// Folders (file ids):
//   1 lib\ 1-30   2 lib\sub\ 31-40   3 lib\sub\deep\ 41-45   (medium "M1")
//   4 other\ 46-55 (medium "M2"; 55 is not on disk)
//   5 Q:\Away\ 56-60 (an unmapped drive, serial 4242)
// Relations (definitions vA, vB versions, buddy):
//   20 -> 21, 20 -> 22 automatic (vA); 30 -> 31 by hand (vA);
//   40 -> 41 automatic (vB); 25 -> 26 buddy
// Regular stacks: 50 over 51, 52; 10 over 11.
// Categories:
//   4 Places {1,2,3}        5 Beach (in 4) {4,5}      7 Pier (in 5) {7,8}
//   6 City (in 4) {6}       8 Alias of Beach          9 Either {9}, formula City or Pier
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"

namespace querystatestest {

// Where and the loops that fill the catalogue all run to this number, so expected and stored data
// cover the same ids.
constexpr UINT kStatesFiles = 60;

// The file ids 1 to 60 for which the predicate holds.
inline std::vector<UINT> Where(const std::function<bool(UINT)>& take) {
  // The ids come out in ascending order. For id % 6 == 0 the result is 6, 12 and so on up to 60.
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kStatesFiles; ++id)
    if (take(id)) ids.push_back(id);
  return ids;
}

// An id given twice sets the same bit again, so duplicates do not matter.
inline CBitVector Bits(const std::vector<UINT>& ids) {
  CBitVector set;
  for (UINT id : ids) set.Set(id, 32);
  return set;
}

// Accepts each event and reports success, so the engine has a queue to raise events to while the
// tests look only at filter results.
class QuietQueue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent*) override { return true; }
};

class StatesCatalogue {
 public:
  // The steps depend on each other and cannot be reordered freely. A failing ASSERT in a step
  // returns from that step only, so the constructor goes on and later failures may just follow
  // from the first one.
  StatesCatalogue() : path_(dir_.Win(u"states.rkd5")) {
    log_.Open(dir_.Win(u"states.log"), 50);
    WriteCatalogue();
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    EXPECT_EQ(engine_->DB().Open(path_.c_str(), 1, false, true, true, 10), 0);
    engine_->SetEventQueue(&queue_);
    engine_->Catalog().Open();
    // Ties the engine's own query manager to this engine before a test asks for it through
    // Manager().
    engine_->QueryManager()->SetEngineForTesting(engine_.get());
    WriteMetadata();
    EXPECT_EQ(engine_->CollectionManager().Create(), 10001u);
    WriteFileStates();
    WriteRelations();
    WriteFormula();
    ::SetFileAttributesW(dir_.Win(u"lib\\f12.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  // The read-only mark comes off first because Windows refuses to delete a read-only file. The
  // engine then closes the database while the folder still exists.
  ~StatesCatalogue() {
    ::SetFileAttributesW(dir_.Win(u"lib\\f12.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);
    engine_.reset();
  }

  CRKEngine5& Engine() { return *engine_; }
  CRKQueryManager* Manager() { return engine_->QueryManager(); }
  const testsupport::TestFolder& Folder() const { return dir_; }
  ULONG Serial() const { return serial_; }
  UINT DefA() const { return defA_; }
  UINT DefB() const { return defB_; }

 private:
  // The first matching limit decides, so each one only has to give the upper end: 43 passes 30 and
  // 40 and stops at 45, which is folder 3. The ranges must agree with the folders written below.
  static UINT FolderOf(UINT id) {
    if (id <= 30) return 1;
    if (id <= 40) return 2;
    if (id <= 45) return 3;
    if (id <= 55) return 4;
    return 5;
  }

  void WriteCatalogue() {
    const char* posix[] = {"lib", "lib/sub", "lib/sub/deep", "other"};
    // The directories must exist before the volume is asked for its serial number and before the
    // files are written.
    for (const char* folder : posix) std::filesystem::create_directories(dir_.Posix(folder));
    CRKSQLite db;
    ASSERT_EQ(db.Create(path_.c_str(), 1, true, true, true), 0);
    DWORD serial = 0;
    // The serial number is read from the volume the test runs on, so folders 1 to 4 look like
    // folders of a mounted disk. The fixed 4242 of folder 5 stands apart from it.
    fs_.GetVolumeSerialNumber(CString(dir_.Win(u"lib\\").c_str()), serial);
    serial_ = serial;
    CString serialText;
    // Folders keep the serial number as decimal text. The cast makes the argument match %lu.
    serialText.Format(u"%lu", static_cast<ULONG>(serial));
    struct SFolder {
      std::u16string location;
      const char16_t* medium;
      CString serial;
    };
    const SFolder folders[] = {
        {dir_.Win(u"lib\\"), u"M1", serialText},
        {dir_.Win(u"lib\\sub\\"), u"M1", serialText},
        {dir_.Win(u"lib\\sub\\deep\\"), u"M1", serialText},
        {dir_.Win(u"other\\"), u"M2", serialText},
        {u"Q:\\Away\\", u"M3", u"4242"},
    };
    const char* posixOf[] = {"lib/", "lib/sub/", "lib/sub/deep/", "other/"};
    testsupport::CatalogTables tables(db);
    // Indexed by folder id minus one: file 31 is in folder 2 and goes to members[1].
    std::vector<std::vector<UINT>> members(5);
    for (UINT id = 1; id <= kStatesFiles; ++id) {
      const UINT folder = FolderOf(id);
      CString name;
      name.Format(u"f%u.jpg", id);
      CRKCatFile5 file(name, id, folder);
      ASSERT_EQ(tables.Put(file), 0);
      members[folder - 1].push_back(id);
      // Leaves out file 55 and all of folder 5, so 54 of the 60 catalogued files exist on disk.
      // The bound also keeps posixOf, which has four entries, from being read past its end.
      if (folder <= 4 && id != 55)
        dir_.Write(std::string(posixOf[folder - 1]) + "f" + std::to_string(id) + ".jpg", "x");
    }
    for (UINT f = 0; f < 5; ++f) {
      CRKFolder5 folder(CRKURI(folders[f].location.c_str(), true), f + 1, 0);
      folder.MediaID() = folders[f].medium;
      folder.MediaSerial() = folders[f].serial;
      // Each file already names its folder, and this writes the opposite direction from the same
      // FolderOf result, so the two agree.
      folder.SetFiles(members[f]);
      ASSERT_EQ(tables.Put(folder), 0);
    }
    testsupport::PutSpecialGroups(tables);
    struct SGroup {
      UINT id;
      const char16_t* name;
      UINT parent;
      std::vector<UINT> files;
      std::vector<UINT> children;
      UINT alias;
    };
    // Parent and children are both spelled out and must match: 4 lists 5 and 6, and both name 4 as
    // parent. Category 8 has no files of its own and only points to 5. Category 9 gets its formula
    // later, in WriteFormula.
    const SGroup groups[] = {
        {4, u"Places", 0, {1, 2, 3}, {5, 6}, 0}, {5, u"Beach", 4, {4, 5}, {7}, 0},
        {6, u"City", 4, {6}, {}, 0},             {7, u"Pier", 5, {7, 8}, {}, 0},
        {8, u"Alias of Beach", 0, {}, {}, 5},     {9, u"Either", 0, {9}, {}, 0},
    };
    for (const SGroup& g : groups) {
      CRKGroup5 group = testsupport::CatalogFixtureGroup(g.id, g.name, 0, 0, g.parent);
      for (UINT file : g.files) group.Files().Set(file, 32);
      group.Children() = g.children;
      group.Alias() = g.alias;
      ASSERT_EQ(tables.Put(group), 0);
    }
    // The numbers equal the highest folder, file and category ids written above, so they have to
    // change with them.
    ASSERT_EQ(tables.PutHeader(5, kStatesFiles, 9), 0);
    db.Close();
  }

  // A failure here ends only this helper, so the calling step continues with its next statement.
  void Exec(const CString& sql) { ASSERT_EQ(engine_->DB().Execute(sql.GetString()), 0); }

  // Ratings (tag 100), labels (tag 200) and a value waiting for write-back (tag 300).
  void WriteMetadata() {
    VXMetabase& store = engine_->Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    ASSERT_TRUE(store.Create(&engine_->DB(), u"", u""));
    Exec(u"INSERT INTO md_tag (oid) VALUES (100),(200),(300)");
    // The two slots are tied to the tag ids used in the inserts below, so code that finds a tag by
    // its slot reaches these rows.
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), 100);
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(48), 200);
    for (UINT id = 1; id <= kStatesFiles; ++id) {
      CString sql;
      // "None" is the absence of a row, not an empty value. File 13 leaves 6 and gets '-1', file
      // 12 leaves 5 and gets '5', and file 14 leaves 0 and gets no row.
      const UINT rating = id % 7;
      if (rating == 6) {
        sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,100,'-1')", id);
        Exec(sql);
      } else if (rating != 0) {
        sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,100,'%u')", id, rating);
        Exec(sql);
      }
      if (id % 3 != 0) {
        sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,200,'%s')", id,
                   id % 3 == 1 ? u"Alpha" : u"Beta");
        Exec(sql);
      }
    }
    // The flag of 1 is what sets these rows apart from the others, which are inserted without
    // flags. Both ids are multiples of seven, so neither file has a rating.
    Exec(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,flags) VALUES (7,300,'w',1),(14,300,'w',1)");
  }

  void WriteFileStates() {
    CRKCollectionManager& m = engine_->CollectionManager();
    // The remainders 0 and 3 are left untouched, which gives filters files with no flag at all
    // besides those switched off.
    ASSERT_TRUE(m.SetFlag(Where([](UINT id) { return id % 4 == 1; }), CRKCollectionManager::eTypeFlagOn, false));
    ASSERT_TRUE(m.SetFlag(Where([](UINT id) { return id % 4 == 2; }), CRKCollectionManager::eTypeFlagOff, false));
    ASSERT_TRUE(m.SetDot(Where([](UINT id) { return id % 5 == 0; }), CRKCollectionManager::eTypeDotRed, false));
    ASSERT_TRUE(m.SetDot(Where([](UINT id) { return id % 5 == 1; }), CRKCollectionManager::eTypeDotGreen, false));
    ASSERT_TRUE(m.SetPin({2, 3, 4}, CRKCollectionManager::ePinsRed, false, false));
    // File 4 is in both pin sets, so it shows whether a filter handles a file with two pins.
    ASSERT_TRUE(m.SetPin({4, 5}, CRKCollectionManager::ePinsBlue, false, false));
    ASSERT_TRUE(m.SetBookmark(Where([](UINT id) { return id % 6 == 0; }), true, false));
    ASSERT_TRUE(m.SetProtection(Where([](UINT id) { return id <= 10; }), true, false));
  }

  // AddDef fills in the id of the definition passed to it, so Oid is read only afterwards. Version
  // definitions differ from the buddy one in both attributes and verbs.
  UINT AddDef(ERelationType type, int seq) {
    SRelationDef def;
    def.Name = u"Test";
    def.Type = type;
    def.Flags = SRelationDef::eFlagEnabled;
    def.Seq = seq;
    def.Attributes = type == eRelationVersion ? 0x4000 : 0;
    def.Verbs = type == eRelationVersion ? eVerbThumbnail : eVerbPrint;
    EXPECT_TRUE(engine_->RelationManager().AddDef(def));
    return def.Oid;
  }

  // Writes the row directly instead of letting the manager find related files, so each link and
  // its manual mark (1 by hand, 0 automatic) is exactly as given.
  void Link(UINT master, UINT linked, UINT def, ERelationType type, int manual) {
    CString sql;
    sql.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (%u,%u,%u,%d,%d)", master, linked, def,
               static_cast<int>(type), manual);
    Exec(sql);
  }

  void WriteRelations() {
    CRKRelationManager& r = engine_->RelationManager();
    ASSERT_TRUE(r.Create());
    // Clears the definitions present after Create, so the three added below are the only ones.
    Exec(u"DELETE FROM rel_def");
    defA_ = AddDef(eRelationVersion, 1);
    defB_ = AddDef(eRelationVersion, 5);
    const UINT buddy = AddDef(eRelationBuddy, 2);
    Link(20, 21, defA_, eRelationVersion, 0);
    Link(20, 22, defA_, eRelationVersion, 0);
    Link(30, 31, defA_, eRelationVersion, 1);
    Link(40, 41, defB_, eRelationVersion, 0);
    Link(25, 26, buddy, eRelationBuddy, 0);
    // Comes after the direct inserts, so the links are already in the table when the manager
    // opens.
    r.Open();
    UINT stack = 0;
    // The file on top is named separately and is also part of the list.
    ASSERT_TRUE(r.StackStackFiles({50, 51, 52}, 50, &stack));
    ASSERT_TRUE(r.StackStackFiles({10, 11}, 10, &stack));
  }

  void WriteFormula() {
    CRKCatalog& catalog = engine_->Catalog();
    CRKGroup5 group;
    ASSERT_EQ(catalog.LookupGroup(9, group), 10001u);
    // Each path starts at a top category, with bars between the levels. City holds file 6 and Pier
    // holds 7 and 8, so the formula adds files that the category's own list, {9}, does not have.
    ASSERT_EQ(group.SetExpression(catalog, u"\"Places|City\" or \"Places|Beach|Pier\"").Code, 10001);
    // The expression was set on a local copy of the category, so without this call the catalogue
    // would keep category 9 without a formula.
    ASSERT_EQ(catalog.UpdateGroup(group), 10001u);
  }

  // Declared first because path_ is built from it. Members are destroyed in reverse order, so the
  // folder outlasts everything that uses files in it.
  testsupport::TestFolder dir_;
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  QuietQueue queue_;
  std::unique_ptr<CRKEngine5> engine_;
  ULONG serial_ = 0;
  UINT defA_ = 0;
  UINT defB_ = 0;
};

}  // namespace querystatestest
