// The versions a metadata template reaches on the shoot: only the version
// definitions that carry what the template's items change take part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/metabase/VXMDTemplate.h"

namespace {

using SDataItem = VXMDTemplate::SDataItem;

const char16_t kFindTemplateNef[] = u"\\.nef$";
const char16_t kFindTemplateAround[] = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|tif|dng|psd)$";

TEST(RelationFindTemplate, VersionsByTheKindsOfTheItems) {
  relationfindtest::Shoot shoot;
  // Flags within the own folder; metadata by rules with the sub-folders too;
  // a disabled definition and buddy files carry everything and never count.
  SRelationDef flags = relationfindtest::Shoot::Def(eRelationVersion, 10, kFindTemplateNef, kFindTemplateAround, 4);
  flags.Attributes = CRKRelationManager::ePropagateFlag;
  shoot.AddDef(flags);
  SRelationDef rules = relationfindtest::Shoot::Def(eRelationVersion, 10, kFindTemplateNef, kFindTemplateAround, 5);
  rules.Rules = {u"Keywords"};
  shoot.AddDef(rules);
  SRelationDef off = relationfindtest::Shoot::Def(eRelationVersion, 10, kFindTemplateNef, kFindTemplateAround, 6);
  off.Attributes = ~0u;
  off.Flags = 0;
  shoot.AddDef(off);
  SRelationDef buddies = relationfindtest::Shoot::Def(eRelationBuddy, 10, kFindTemplateNef, kFindTemplateAround, 6);
  buddies.Attributes = ~0u;
  shoot.AddDef(buddies);
  shoot.Manager().Open();

  struct Case {
    SDataItem::EType kind;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {SDataItem::eTypeFlag, {3, 4, 2, 6}},
      {SDataItem::eTypeTagValue, {3, 4, 2, 9, 6}},
      {SDataItem::eTypeGeoLocation, {3, 4, 2, 9, 6}},
      {SDataItem::eTypeBookmark, {}},
      {SDataItem::eTypeCategories, {}},
  };
  for (const Case& c : cases) {
    VXMDTemplate tmpl;
    SDataItem item;
    item.Type = c.kind;
    tmpl.SetItem(item);
    std::vector<UINT> related{99};
    ASSERT_TRUE(shoot.Manager().FindRelated(relationfindtest::Shoot::AllFiles(), &tmpl, related, nullptr, 0)) << c.kind;
    EXPECT_EQ(related, c.expected) << c.kind;
  }
  std::vector<UINT> related{99};
  EXPECT_FALSE(shoot.Manager().FindRelated(relationfindtest::Shoot::AllFiles(), nullptr, related, nullptr, 0));
  EXPECT_TRUE(related.empty());
}

}  // namespace
