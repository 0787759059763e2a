#pragma once
// An engine on a database file of one test with a catalogue of five files
// (1920 x 1080 pixels), the metadata store's tables with the tags the
// annotation code reads, the relation tables and the annotation tables; and
// containers of person regions and shapes built from the annotation classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"

namespace annotest {

constexpr UINT kAnnoKeywordsTag = 20;
constexpr UINT kAnnoRegionsTag = 21;
constexpr UINT kAnnoOrientationTag = 22;
constexpr UINT kAnnoSoftwareTag = 23;
constexpr UINT kAnnoCreatorToolTag = 24;
constexpr UINT kAnnoFileCount = 5;
constexpr const char16_t* kAnnoShapeClassData = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";
constexpr const char16_t* kAnnoPetClassData = u"PET-REGION";

// The tag definitions the annotation code reads; the standard slots follow their keys.
inline const std::vector<sfvtest::TagSpec>& AnnoTags() {
  static const std::vector<sfvtest::TagSpec> tags = {
      {kAnnoKeywordsTag, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject", 0x2},
      {kAnnoRegionsTag, u"MWG::Regions", u"Regions", u"RegionInfo", 0},
      {kAnnoOrientationTag, u"Exif::Main", u"274", u"Orientation", 0},
      {kAnnoSoftwareTag, u"XMP::tiff", u"Software", u"Software", 0},
      {kAnnoCreatorToolTag, u"XMP::xmp", u"CreatorTool", u"CreatorTool", 0},
  };
  return tags;
}

class AnnoDatabase {
 public:
  AnnoDatabase() {
    CRKEngine5& created = db_.CreateFile();
    {
      testsupport::CatalogTables tables(created.DB());
      EXPECT_EQ(tables.PutHeader(1, kAnnoFileCount, 3), 0);
      testsupport::PutSpecialGroups(tables);
      std::vector<UINT> ids;
      for (UINT id = 1; id <= kAnnoFileCount; ++id) ids.push_back(id);
      tables.Put(testsupport::CatalogFixtureFolder(1, u"file://C:/Photos/", u"M1", u"100", ids));
      for (UINT id : ids) {
        CRKCatFile5 file((u"IMG_" + std::u16string(1, static_cast<char16_t>(u'0' + id)) + u".jpg").c_str(), id, 1);
        file.Properties().Width = 1920;
        file.Properties().Height = 1080;
        tables.Put(file);
      }
    }
    CRKEngine5& engine = db_.Reconnect();
    engine.Catalog().Open();
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"en"));
    EXPECT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    sfvtest::PutTags(engine, AnnoTags());
    EXPECT_TRUE(engine.RelationManager().Create());
    engine.RelationManager().Open();
    Manager().Open();
    db_.Queue().Forget();
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  CRKAnnoManager& Manager() { return Engine().AnnoManager(); }
  catalogtest::CatalogDatabase& File() { return db_; }
  std::vector<catalogtest::SeenEvent> Events() { return db_.Queue().Seen(); }
  void ForgetEvents() { db_.Queue().Forget(); }
  void SetOption(int id, bool on) { Engine().VXPGetProperty(id)->SetBool(on); }
  void SetText(int id, const char16_t* text) { Engine().VXPGetProperty(id)->SetString(text); }

  // Versions of the master through an enabled definition with the annotations attribute.
  void LinkVersions(UINT master, std::vector<UINT> versions) {
    SRelationDef def;
    def.Name = u"Annotated versions";
    def.Type = eRelationVersion;
    def.Flags = SRelationDef::eFlagEnabled;
    def.Attributes = CRKAnnoManager::kAnnotationsAttribute;
    def.Verbs = eVerbThumbnail;
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    ASSERT_TRUE(Engine().RelationManager().CreateManualRelation(master, versions, def.Oid));
  }

  // A stored value row of the file, written as an import would have left it.
  void PutValue(UINT file, UINT tag, const CString& text, const CString& raw = {}) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                                u"VALUES (?1, ?2, ?3, ?4, NULL, 0)"),
              0);
    statement.BindInt(1, file);
    statement.BindInt(2, tag);
    statement.BindString(3, text.GetString());
    statement.BindString(4, (raw.IsEmpty() ? text : raw).GetString());
    ASSERT_EQ(statement.Execute(), 0);
    Engine().Metabase().ValueCacheRemove(file);
  }

  // One text column of every row, on a connection of its own.
  std::vector<std::string> Column(const char16_t* sql) {
    CRKSQLite other;
    std::vector<std::string> rows;
    EXPECT_EQ(other.Open(db_.Path().c_str(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(sql), 0) << plat::ToUtf8(sql);
    while (statement.Step() == 100) rows.push_back(plat::ToUtf8(std::u16string(statement.GetString(0).GetString())));
    statement.Finalize();
    other.Close();
    return rows;
  }

  // The hierarchical keywords stored for the file that are not marked deleted, in order.
  std::vector<std::string> Keywords(UINT file) {
    VXMetabase::CTagValues values(&Engine().Metabase());
    Engine().Metabase().ValueCacheRemove(file);
    EXPECT_TRUE(Engine().Metabase().GetFileValues(file, values, nullptr, nullptr, false));
    std::vector<VXMetabase::STagValue> held;
    values.GetValue(kAnnoKeywordsTag, held);
    std::vector<std::string> out;
    for (const VXMetabase::STagValue& v : held) out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())));
    return out;
  }

 private:
  catalogtest::CatalogDatabase db_;
};

// Adds a region of that class data with the tag, at (x, y) with the size, as fractions.
inline VXAnnoObject* AddRegion(VXAnnoLayer* layer, const CString& tag, float x = 0.1f, float y = 0.1f,
                               float w = 0.2f, float h = 0.2f, const char16_t* classData = nullptr) {
  auto* region = new VXAnnoRegion(layer);
  EXPECT_TRUE(region->CreateFace(classData ? classData : CRKAnnoManager::kPersonRegionClassData,
                                 Gdiplus::RectF(x, y, w, h)));
  region->SetTag(tag);
  layer->AddObject(region, nullptr, true);
  return region;
}

inline VXAnnoObject* AddShape(VXAnnoLayer* layer, const CString& tag) {
  VXAnnoObject* shape = VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, kAnnoShapeClassData);
  EXPECT_TRUE(shape);
  shape->SetTag(tag);
  layer->AddObject(shape, nullptr, true);
  return shape;
}

// A container of an image of 1920 x 1080 pixels with one layer of that name.
inline VXAnnoLayer* PrepareContainer(VXAnnoContainer& container, const char16_t* layerName = u"Persons") {
  container.Properties().ImageSize = Gdiplus::SizeF(1920, 1080);
  return container.AddLayer(layerName, nullptr, false);
}

// The stream VXAnnoContainer::Store writes for it.
inline std::vector<BYTE> StoredBytes(const VXAnnoContainer& container) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 4096);
  EXPECT_TRUE(container.Store(&file, nullptr));
  const BYTE* bytes = file.GetBuffer();
  return std::vector<BYTE>(bytes, bytes + file.GetFileSize());
}

// Tags of every object of every layer in order.
inline std::vector<std::string> ObjectTags(const VXAnnoContainer& container) {
  std::vector<std::string> tags;
  for (const VXAnnoLayer* layer : container.Layers())
    for (const VXAnnoObject* object : layer->Objects())
      tags.push_back(plat::ToUtf8(std::u16string(object->GetTag().GetString())));
  return tags;
}

}  // namespace annotest
