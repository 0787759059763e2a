/*
 * Builds a ready database for template tests, lets a test change it and reads the results back.
 * The constructor of ApplyDatabase does the whole setup in a fixed order, and its accessors then
 * hand out the parts of that one engine. A test makes a template with Template, works through
 * Manager, and compares the stored rows from Texts or the ids from Members. Versions is called in
 * between when a test needs linked files.
 */
#pragma once
// Templates applied on a real catalogue and store: the files and tags of the
// value-store tests, place text tags in their standard slots, the settings
// store, collections, relations without definitions and the template
// manager, all opened on one database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/MDTemplateTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/catalog/RKRelationManager.h"

namespace mdapplytest {

using mdtemplatetest::SDataItem;

// Place texts, each under its standard slot.
enum : UINT { kCity = 40, kState, kCountry, kPlace, kCountryCode };

// The place tags come on top of the value-store tests' own, so the ids from 40 to 44 must stay
// unused in that list.
inline std::vector<sfvtest::TagSpec> ApplyTags() {
  std::vector<sfvtest::TagSpec> tags = sfvtest::Tags();
  tags.push_back({kCity, u"XMP::photoshop", u"City", u"City", 0});
  tags.push_back({kState, u"XMP::photoshop", u"State", u"State", 0});
  tags.push_back({kCountry, u"XMP::photoshop", u"Country", u"Country", 0});
  tags.push_back({kPlace, u"XMP::iptcCore", u"Location", u"Location", 0});
  tags.push_back({kCountryCode, u"XMP::iptcCore", u"CountryCode", u"CountryCode", 0});
  return tags;
}

// Numbering starts at 1: a count of 3 gives f1.jpg, f2.jpg and f3.jpg, and 0 gives an empty list.
inline std::vector<std::u16string> ApplyNames(UINT count) {
  std::vector<std::u16string> names;
  for (UINT n = 1; n <= count; ++n) names.push_back(u"f" + plat::FromUtf8(std::to_string(n)) + u".jpg");
  return names;
}

class ApplyDatabase {
 public:
  explicit ApplyDatabase(UINT files = 3) : db_(ApplyNames(files), ApplyTags()) {
    CRKEngine5& engine = Engine();
    EXPECT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    EXPECT_EQ(engine.CollectionManager().Create(), 10001u);
    EXPECT_TRUE(engine.RelationManager().Create());
    // The table is emptied before the manager opens, so Open meets no definitions and a test has
    // just those it adds.
    EXPECT_EQ(engine.DB().Execute(u"DELETE FROM rel_def"), 0);
    engine.RelationManager().Open();
    // The slots do not follow the order of the enum: 209 takes kCountry (42), while 211 takes
    // kState (41).
    const std::pair<int, UINT> places[] = {{208, kCity}, {211, kState}, {209, kCountry}, {210, kPlace}, {133, kCountryCode}};
    for (const auto& [slot, tag] : places)
      engine.Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(slot), tag);
    EXPECT_TRUE(engine.MDTemplateManager().Open());
    // Comes last, so that a test starts with a queue that has forgotten the setup.
    Queue().Forget();
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  sfvtest::SFVDatabase& Values() { return db_; }
  VXMDTemplateManager& Manager() { return Engine().MDTemplateManager(); }
  CRKCollectionManager& Collections() { return Engine().CollectionManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  const testsupport::TestFolder& Folder() const { return db_.Folder(); }
  void Option(int id, __int64 value) { Engine().VXPGetProperty(id)->SetInt(value); }

  // "tag|text" of the file's stored rows of the tags, as a second connection reads them.
  std::vector<std::string> Texts(UINT file, std::initializer_list<UINT> tags) {
    std::vector<std::string> out;
    for (const std::string& row : db_.Rows(file)) {
      const size_t bar = row.find('|');
      const UINT tag = static_cast<UINT>(std::stoul(row.substr(0, bar)));
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) continue;
      // Cuts at the second bar: "40|Oslo|x" becomes "40|Oslo". A row without a second bar is kept
      // whole, as find then returns npos. The result follows the order of the rows, not that of
      // the tags asked for.
      out.push_back(row.substr(0, row.find('|', bar + 1)));
    }
    return out;
  }
  std::vector<UINT> Members(int collection) {
    std::vector<UINT> oids;
    EXPECT_TRUE(Collections().GetCollectionOids(collection, oids)) << collection;
    return oids;
  }
  // A version definition propagating the attributes, linking master to versions.
  void Versions(UINT attributes, UINT master, const std::vector<UINT>& versions) {
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Attributes = attributes;
    // Must precede the inserts, which take def.Oid as it stands after this call. A failed ASSERT
    // leaves only this method; the calling test runs on.
    ASSERT_TRUE(Engine().RelationManager().AddDef(def));
    for (UINT version : versions) {
      CRKSQLite::CStatement statement(&Engine().DB());
      ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)"), 0);
      statement.BindInt(1, master);
      statement.BindInt(2, version);
      statement.BindInt(3, def.Oid);
      ASSERT_EQ(statement.Execute(), 0);
    }
    // The links were written by SQL, past the manager, so it is opened again after the last one.
    Engine().RelationManager().Open();
  }

 private:
  sfvtest::SFVDatabase db_;
};

inline VXMDTemplate Template(std::initializer_list<SDataItem> items, const char16_t* name = u"T") {
  VXMDTemplate tmpl = mdtemplatetest::Named(name);
  for (const SDataItem& item : items) tmpl.SetItem(item);
  return tmpl;
}

}  // namespace mdapplytest
