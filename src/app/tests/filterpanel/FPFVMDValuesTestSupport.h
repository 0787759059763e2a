#pragma once
// A catalogue of 10,000 generated files with metadata rows for the value
// and text filters of the filter panel, opened by the filter panel's test
// program (FilterContainerTestSupport.h). Tags (group "Place" 901, "Camera"
// 902, "Numbers" 903):
//   9001 City      file id % 4: 0 Berlin, 1 Paris, 2 Rome, 3 Oslo; files
//                  9001 to 9010 also "Lima"
//   9002 Model     id % 2: 0 "A100", 1 "B200"
//   9003 Serial    one value per file, "S00001" to "S10000"
//   9004 Frame     as Serial, and one more value for file 1: 10001 values
//   9005 Width     id % 100, numeric
//   9010 to 9034   25 tags without values ("Spare 0" to "Spare 24")
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"

namespace valuestest {

constexpr UINT kFiles = 10000;
constexpr UINT kCity = 9001, kModel = 9002, kSerial = 9003, kFrame = 9004, kWidth = 9005, kFirstSpare = 9010;
constexpr UINT kSpares = 25;
constexpr UINT kPlace = 901, kCamera = 902, kNumbers = 903;

inline const char16_t* CityOf(UINT id) {
  static const char16_t* const kCities[] = {u"Berlin", u"Paris", u"Rome", u"Oslo"};
  return kCities[id % 4];
}

// The ids 1 to last for which the predicate holds.
inline std::vector<UINT> Where(UINT last, const std::function<bool(UINT)>& keep) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= last; ++id)
    if (keep(id)) ids.push_back(id);
  return ids;
}

class ValuesTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    engine_ = apptest::OpenFixtureCatalogue(app_.GetLog(), &files_, folder_, u"values", kFiles);
    ASSERT_TRUE(engine_);
    WriteMetadata();
    UseEngine(engine_.get());
  }
  void TearDown() override {
    FilterTest::TearDown();
    engine_.reset();
  }

  // The group of files 1 to last, shown whole: a group this large would
  // pause the display otherwise.
  static void LoadShown(filtertest::Rig& rig, UINT last) {
    rig.Window().GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    Load(rig, filtertest::Range(1, last));
  }

  void Exec(const char16_t* sql) { ASSERT_EQ(engine_->DB().Execute(sql), 0) << plat::ToUtf8(sql); }

  static std::shared_ptr<VXMetabase::STag> Tag(UINT oid, const CString& name, UINT dtype = 2) {
    auto tag = metabasetest::MakeTag(oid, name, name);
    tag->names = {VXLangString(u"en", name.GetString())};
    tag->dtype = dtype;
    return tag;
  }

  void WriteMetadata() {
    Exec(u"BEGIN");
    Exec(u"INSERT INTO md_tag_group (oid, src, id) VALUES (901, 1, 'Place'), (902, 1, 'Camera'), (903, 1, 'Numbers')");
    Exec(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
         u"(9001, 0, 901, 'City', 'City', 0, 2, '', 0, 0, 0), (9002, 0, 902, 'Model', 'Model', 0, 2, '', 0, 0, 0), "
         u"(9003, 0, 902, 'Serial', 'Serial', 0, 2, '', 0, 0, 0), (9004, 0, 902, 'Frame', 'Frame', 0, 2, '', 0, 0, 0), "
         u"(9005, 0, 903, 'Width', 'Width', 0, 100, 'real', 0, 0, 0)");
    Exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
         u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) "
         u"SELECT i, 9001, CASE i % 4 WHEN 0 THEN 'Berlin' WHEN 1 THEN 'Paris' WHEN 2 THEN 'Rome' ELSE 'Oslo' END, 0 "
         u"FROM n UNION ALL SELECT i, 9002, CASE i % 2 WHEN 0 THEN 'A100' ELSE 'B200' END, 0 FROM n "
         u"UNION ALL SELECT i, 9003, printf('S%05d', i), 0 FROM n UNION ALL SELECT i, 9004, printf('S%05d', i), 0 FROM n "
         u"UNION ALL SELECT i, 9005, CAST(i % 100 AS TEXT), 0 FROM n "
         u"UNION ALL SELECT i, 9001, 'Lima', 0 FROM n WHERE i BETWEEN 9001 AND 9010");
    Exec(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) VALUES (1, 9004, 'extra', 0)");
    Exec(u"COMMIT");
    std::vector<std::shared_ptr<VXMetabase::STag>> spares;
    VXMetabase::STagGroup camera = metabasetest::MakeGroup(kCamera, u"Camera", {Tag(kModel, u"Model"),
                                                                                 Tag(kSerial, u"Serial"),
                                                                                 Tag(kFrame, u"Frame")});
    for (UINT i = 0; i < kSpares; ++i) {
      CString name;
      name.Format(u"Spare %u", i);
      auto spare = Tag(kFirstSpare + i, name);
      spare->groupId = camera.id;
      camera.tags[spare->Key(camera.id)] = spare;
    }
    VXMetabase& store = engine_->Metabase();
    store.AddGroupForTesting(metabasetest::MakeGroup(kPlace, u"Place", {Tag(kCity, u"City")}));
    store.AddGroupForTesting(camera);
    store.AddGroupForTesting(metabasetest::MakeGroup(kNumbers, u"Numbers", {Tag(kWidth, u"Width", 100)}));
  }

  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace valuestest
