// Buddy files on disk for a master of the shoot: what the name rules find in
// the folders, the XMP sidecar (once or twice, kept back for formats that
// hold their XMP themselves), and the buddies of the buddies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

// Each buddy as "name:oid@master", with "S" after the id for the sidecar entry; sorted.
std::vector<std::string> RelationBuddiesText(const std::vector<SBuddy>& buddies) {
  std::vector<std::string> text;
  for (const SBuddy& b : buddies) {
    const CString name(VXFileSystem::GetNameExtFromFileName(CString(b.Location.WindowsPath().c_str())));
    text.push_back(catalogtest::Utf8(std::u16string(name.GetString())) + ":" + std::to_string(b.Oid) +
                   (b.Sidecar ? "S" : "") + "@" + std::to_string(b.Master));
  }
  std::sort(text.begin(), text.end());
  return text;
}

const char16_t kRelationBuddiesWithXmp[] = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|dng|xmp)$";
const char16_t kRelationBuddiesNoXmp[] = u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(jpg|dng)$";

TEST(RelationBuddies, SidecarOnceUnlessTheCatalogueHoldsIt) {
  for (bool catalogued : {false, true}) {
    relationfindtest::Shoot shoot =
        catalogued ? relationfindtest::Shoot({{12, 2, u"DSC_0001.xmp"}}) : relationfindtest::Shoot();
    shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.nef$", kRelationBuddiesWithXmp, 4));
    std::vector<SBuddy> buddies{SBuddy{}};
    ASSERT_TRUE(shoot.Manager().GetBuddyFiles(1, buddies, 0));
    std::vector<std::string> expected{"DSC_0001-1.DNG:4@1", "DSC_0001-2.DNG:0@1", "DSC_0001.JPG:2@1"};
    if (catalogued) {
      expected.push_back("DSC_0001.xmp:0S@1");
      expected.push_back("DSC_0001.xmp:12@1");
    } else {
      expected.push_back("DSC_0001.xmp:0@1");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RelationBuddiesText(buddies), expected) << catalogued;
  }
}

TEST(RelationBuddies, SidecarOfFormatsThatWriteTheirOwnXmp) {
  struct Case {
    const char* label;
    UINT flags;
    bool options;
    DWORD user;
    bool sidecar;
  };
  const Case cases[] = {
      {"AlwaysWithoutFlag", 0, true, 0, true},
      {"KeptBack", CRKRelationManager::eBuddySidecarIfSeparate, true, 0, false},
      {"FavoursTheSidecar", CRKRelationManager::eBuddySidecarIfSeparate, true, 0x20, true},
      {"ForcesTheSidecar", CRKRelationManager::eBuddySidecarIfSeparate, true, 0x10, true},
      {"NoOptions", CRKRelationManager::eBuddySidecarIfSeparate, false, 0, true},
  };
  for (const Case& c : cases) {
    relationfindtest::Shoot shoot;
    shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.nef$", kRelationBuddiesNoXmp, 4));
    std::map<CString, SVXPIMetadataInfo::SOptions> options;
    if (c.options) {
      SVXPIMetadataInfo::SOptions nef;
      nef.XMP = SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite | SVXPIMetadataInfo::MDDefaultWrite;
      nef.User = c.user;
      options[u".NEF"] = nef;
    }
    shoot.Engine().SetMDOptionsForTesting(options);
    std::vector<SBuddy> buddies;
    ASSERT_TRUE(shoot.Manager().GetBuddyFiles(1, buddies, c.flags)) << c.label;
    const bool found = std::any_of(buddies.begin(), buddies.end(), [](const SBuddy& b) { return b.Sidecar; });
    EXPECT_EQ(found, c.sidecar) << c.label;
    EXPECT_EQ(buddies.size(), c.sidecar ? 4u : 3u) << c.label;
  }
}

TEST(RelationBuddies, BuddiesOfBuddiesWithFlagTwo) {
  relationfindtest::Shoot shoot;
  shoot.Touch(2, u"DSC_0001.WAV");
  shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.nef$", kRelationBuddiesNoXmp, 4));
  shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.jpg$", u"^{name}\\.wav$", 4));
  std::vector<SBuddy> buddies;
  ASSERT_TRUE(shoot.Manager().GetBuddyFiles(1, buddies, 0));
  EXPECT_EQ(RelationBuddiesText(buddies), (std::vector<std::string>{"DSC_0001-1.DNG:4@1", "DSC_0001-2.DNG:0@1",
                                                                    "DSC_0001.JPG:2@1", "DSC_0001.xmp:0S@1"}));
  ASSERT_TRUE(shoot.Manager().GetBuddyFiles(1, buddies, CRKRelationManager::eBuddyRecursive));
  EXPECT_EQ(RelationBuddiesText(buddies),
            (std::vector<std::string>{"DSC_0001-1.DNG:4@1", "DSC_0001-2.DNG:0@1", "DSC_0001.JPG:2@1",
                                      "DSC_0001.WAV:0@2", "DSC_0001.xmp:0S@1"}));
  // A file the catalogue lacks has no buddies to look for.
  EXPECT_FALSE(shoot.Manager().GetBuddyFiles(99, buddies, 0));
  EXPECT_TRUE(buddies.empty());
}

TEST(RelationBuddies, EqualByIdElseByLocation) {
  SBuddy a{1, 7, CRKURI(u"C:\\a\\X.JPG", false), false};
  SBuddy b{2, 7, CRKURI(u"C:\\b\\Y.JPG", false), false};
  SBuddy onDisk{1, 0, CRKURI(u"C:\\a\\x.jpg", false), true};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == onDisk);
  EXPECT_TRUE(onDisk == a);
  EXPECT_FALSE(onDisk == b);
}

}  // namespace
