#pragma once
// A database for template tests: a catalogue of a few files, the metadata
// store's tables with two tags in memory (a list tag and a single-valued
// one), the settings store, the collections, and the template manager
// opened on it. Tag ids differ per database so that tag keys are what
// carries a template from one to another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"

namespace mdtemplatetest {

using SDataItem = VXMDTemplate::SDataItem;

constexpr UINT kMDTemplateListFlag = 0x2;

struct TemplateTags {
  UINT keywords;  // list tag XMP-dc\subject\Subject
  UINT title;     // single-valued XMP-dc\title\Title
};

class TemplateDatabase {
 public:
  // Tag ids start at firstTag; fileCount files in one folder.
  explicit TemplateDatabase(UINT firstTag = 10, UINT fileCount = 6) : tags_{firstTag, firstTag + 1} {
    CRKEngine5& created = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(created.DB(), fileCount, 1));
    CRKEngine5& engine = db_.Reconnect();
    engine.Catalog().Open();
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"de"));
    engine.Metabase().AddGroupForTesting(metabasetest::MakeGroup(
        1, u"XMP-dc",
        {metabasetest::MakeTag(tags_.keywords, u"subject", u"Subject", 0, kMDTemplateListFlag),
         metabasetest::MakeTag(tags_.title, u"title", u"Title", 0, 0)}));
    EXPECT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    EXPECT_EQ(engine.CollectionManager().Create(), 10001u);
    EXPECT_TRUE(engine.MDTemplateManager().Open());
    db_.Queue().Forget();
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  VXMDTemplateManager& Manager() { return Engine().MDTemplateManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  const testsupport::TestFolder& Folder() const { return db_.Folder(); }
  const TemplateTags& Tags() const { return tags_; }

  // A plain category below the parent (0: the top level); its id.
  UINT AddGroup(const char16_t* name, UINT parent = 0) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u);
    return group.Oid();
  }
  // How many template change events were raised since the last look.
  size_t TakeChangeEvents() {
    size_t n = 0;
    for (const catalogtest::SeenEvent& e : Queue().Seen())
      if (e.group == VXMDTemplateManager::kEventGroup && e.code == VXMDTemplateManager::kEventChanged) ++n;
    Queue().Forget();
    return n;
  }

 private:
  catalogtest::CatalogDatabase db_;
  TemplateTags tags_;
};

inline SDataItem MakeItem(SDataItem::EType type, int number = 0) {
  SDataItem item;
  item.Type = type;
  item.Number = number;
  return item;
}

inline SDataItem TagItem(UINT tag, UINT mode, std::vector<VXLangString> values, const char16_t* separator = u";") {
  SDataItem item;
  item.Type = SDataItem::eTypeTagValue;
  item.TagOid = tag;
  item.Mode = mode;
  item.Separator = separator;
  item.Values = std::move(values);
  return item;
}

inline VXLangString Lang(const char16_t* lang, const char16_t* text) {
  VXLangString value;
  value.LangID() = lang;
  value.Value() = text;
  return value;
}

inline VXMDTemplate Named(const char16_t* name, const char16_t* id = nullptr) {
  VXMDTemplate tmpl(id);
  tmpl.Name() = name;
  return tmpl;
}

inline std::vector<std::string> NamesOf(const VXMDTemplateManager::CTemplates& templates) {
  std::vector<std::string> names;
  for (const VXMDTemplate& tmpl : templates) names.push_back(metabasetest::Utf8(tmpl.Name()));
  return names;
}

}  // namespace mdtemplatetest
