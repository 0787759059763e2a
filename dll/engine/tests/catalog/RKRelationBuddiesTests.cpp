// Buddy files on disk for a master of the shoot: what the name rules find in
// the folders, the XMP sidecar (once or twice, kept back for formats that
// hold their XMP themselves), and the buddies of the buddies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// The listings of an operation answer every lookup as a fresh read of the
// disk would, also after the operation took files away, added some (one
// before any name was looked for) and gave the sidecar another case; also
// for version patterns that name one file, which match names beyond ASCII
// by their case folding, not by their upper case.
TEST(RelationBuddies, KeptListingsAnswerAsTheDiskDoes) {
  struct Case {
    const char* label;
    UINT scope;
    int depth;
    UINT flags;
    const char16_t* versions;
    const char16_t* master = u"\\.nef$";
  };
  const Case cases[] = {
      {"own folder", 4, 1, 0, kRelationBuddiesWithXmp},
      {"with subfolders", 4 | 1, 2, CRKRelationManager::eBuddyRecursive, kRelationBuddiesWithXmp},
      {"sidecar if separate", 4, 1, CRKRelationManager::eBuddySidecarIfSeparate | CRKRelationManager::eBuddyRecursive,
       kRelationBuddiesWithXmp},
      {"a plain start of the name", 4 | 1, 0, CRKRelationManager::eBuddyRecursive, u"^{name}-?[0-9]*\\.(jpg|dng|xmp)$"},
      {"every name a master", 4, 1, CRKRelationManager::eBuddyRecursive, u"^{name}-?[0-9]*\\.(jpg|dng)$", u""},
      {"a master pattern that does not compile", 4, 1, 0, kRelationBuddiesWithXmp, u"(\\.nef$"},
      {"a version pattern naming one file", 4, 1, CRKRelationManager::eBuddyRecursive, u"^{name}\\.jpg$"},
      {"one file named in subfolders too", 4 | 1, 2, CRKRelationManager::eBuddyRecursive, u"^{name}\\.jpg$"},
      {"one file named with an escaped character", 4, 1, CRKRelationManager::eBuddyRecursive, u"^{name}\\+\\.jpg$"},
      {"a version pattern that does not compile", 4, 1, CRKRelationManager::eBuddyRecursive, u"^{name}(\\.jpg$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    relationfindtest::Shoot shoot;
    shoot.Touch(2, u"DSC_0001.WAV");
    shoot.Touch(3, u"DSC_0001-5.JPG");
    // Names that share the master's start or sort beside it, and names
    // beyond ASCII, one of which upper-cases onto the master's start.
    // The same for the names that one file's pattern could name: another
    // case, a sign that upper-cases onto a letter it does not fold to, one
    // beside the escaped character, and one in the subfolder.
    for (const char16_t* name :
         {u"DSC_00010.JPG", u"DSC_0000.JPG", u"DSC_0001\u00c4.JPG", u"D\u017fC_0001.jpg", u"\u00c4SC_0001.jpg",
          u"DSC_001.JPG", u"dsc_0001.jpg", u"\u0131MG_0009.wav", u"DSC_0001+.JPG", u"DSC_0001+.JPG.old"})
      shoot.Touch(2, name);
    shoot.Touch(3, u"DSC_0001.jpg");
    shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, c.master, c.versions, c.scope, c.depth));
    shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.jpg$", u"^{name}\\.wav$", c.scope, c.depth));
    CRKBuddyListings listings;
    const CString early(shoot.FilePath(2, u"DSC_0002.WAV").c_str());
    EXPECT_FALSE(listings.Exists(early));
    const auto same = [&](const char* when) {
      for (UINT file = 1; file <= relationfindtest::Shoot::kFileCount; ++file) {
        std::vector<SBuddy> fresh, kept;
        const bool freshOk = shoot.Manager().GetBuddyFiles(file, fresh, c.flags);
        EXPECT_EQ(shoot.Manager().GetBuddyFiles(file, kept, c.flags, listings), freshOk) << when << " " << file;
        EXPECT_EQ(RelationBuddiesText(kept), RelationBuddiesText(fresh)) << when << " " << file;
      }
      for (UINT folder = 1; folder <= relationfindtest::Shoot::kFolderCount; ++folder)
        for (const char16_t* name : {u"dsc_0001.jpg", u"DSC_0001-2.DNG", u"DSC_0001-3.dng", u"DSC_0001.xmp",
                                     u"DSC_0001.WAV", u"DSC_0001-6.JPG", u"sub"}) {
          const CString path(shoot.FilePath(folder, name).c_str());
          EXPECT_EQ(listings.Exists(path), VXFileSystem::FileExistsStatic(path)) << when << " " << folder;
        }
    };
    shoot.Touch(2, u"DSC_0002.WAV");
    listings.Added(early);
    same("first");
    // What an operation does on disk, and tells the listings.
    const auto remove = [&](UINT folder, const char16_t* name) {
      std::filesystem::remove(*plat::ToPosixPath(shoot.FilePath(folder, name)));
      listings.Removed(CString(shoot.FilePath(folder, name).c_str()));
    };
    const auto add = [&](UINT folder, const char16_t* name) {
      shoot.Touch(folder, name);
      listings.Added(CString(shoot.FilePath(folder, name).c_str()));
    };
    remove(2, u"DSC_0001-2.DNG");
    remove(2, u"DSC_0001.WAV");
    remove(2, u"DSC_0001.xmp");
    add(2, u"DSC_0001-3.DNG");
    add(2, u"DSC_0001.XMP");
    add(3, u"DSC_0001-6.JPG");
    remove(2, u"DSC_00010.JPG");
    add(2, u"dsc_00010.jpg");
    add(2, u"DSC_00011.jpg");
    add(2, u"D\u017fC_0001-7.JPG");
    same("after the changes");
    // A name taken away and put back is there again.
    remove(2, u"DSC_0001.XMP");
    add(2, u"DSC_0001.xmp");
    same("put back");
  }
}

// The masters' ids among the files whose look-up found a buddy other than a sidecar.
std::vector<UINT> RelationBuddiesMasters(relationfindtest::Shoot& shoot, UINT files, CRKBuddyListings* listings) {
  std::vector<UINT> masters;
  for (UINT file = 1; file <= files; ++file) {
    std::vector<SBuddy> buddies;
    if (listings)
      shoot.Manager().GetBuddyFiles(file, buddies, 0, *listings);
    else
      shoot.Manager().GetBuddyFiles(file, buddies, 0);
    if (std::any_of(buddies.begin(), buddies.end(), [](const SBuddy& b) { return !b.Sidecar; }))
      masters.push_back(file);
  }
  return masters;
}

// A master pattern's plain end rules names out before its expression runs,
// and takes them when it is the whole pattern: the listings of an operation
// take the masters a fresh look-up takes, also for a name whose case folding
// alone meets the end (the Kelvin sign folds to "k"), for patterns with more
// before their end, and for patterns whose end is not plain text.
TEST(RelationBuddies, KeptMasterPatternsTakeTheMastersTheirExpressionsTake) {
  struct Case {
    const char16_t* master;
    std::vector<UINT> masters;
  };
  const Case cases[] = {
      {u"\\.nef$", {1, 5, 12}},
      {u"NEF$", {1, 5, 12}},
      {u"\\.NeF$", {1, 5, 12}},
      {u"^DSC_0001\\.NEF$", {1}},
      {u"2\\.nef$", {5}},
      {u"C_000[13]\\.nef$", {1}},
      {u"\\.nek$", {13}},
      {u"\\.ne[fk]$", {1, 5, 12, 13}},
      {u"x|\\.nef$", {1, 5, 12, 14}},
      {u"\\x2enef$", {1, 5, 12}},
      {u"(?i)\\.nef$", {1, 5, 12}},
      {u"\\.nef\\$", {15}},
      {u"\\.nef+$", {1, 5, 12, 16}},
      {u"\\.nef$(", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(catalogtest::Utf8(c.master));
    relationfindtest::Shoot shoot({{12, 2, u"DSC_0004.nef"},
                                   {13, 2, u"DSC_0005.ne\u212a"},
                                   {14, 2, u"xDSC_0006.jpg"},
                                   {15, 2, u"DSC_0007.nef$"},
                                   {16, 2, u"DSC_0008.NEFF"}});
    for (const char16_t* name : {u"DSC_0004.jpg", u"DSC_0005.jpg", u"xDSC_0006.wav", u"DSC_0007.jpg", u"DSC_0008.jpg"})
      shoot.Touch(2, name);
    shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, c.master, u"^{name}\\.(jpg|wav)$", 4));
    CRKBuddyListings listings;
    EXPECT_EQ(RelationBuddiesMasters(shoot, 16, &listings), c.masters);
    EXPECT_EQ(RelationBuddiesMasters(shoot, 16, nullptr), c.masters);
  }
}

// The listings of one operation serve files of two folders that hold the
// same names, a buddy made during the operation in one of them, and rules
// changed while the listings are kept (another scope, other patterns).
TEST(RelationBuddies, KeptListingsServeTwoFoldersAndChangedRules) {
  relationfindtest::Shoot shoot;
  SRelationDef def = relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.jpg$", u"^{name}\\.wav$", 4);
  def.Name = u"Test";
  def.Oid = shoot.AddDef(def);
  CRKBuddyListings listings;
  const auto same = [&](const char* when) {
    for (UINT file = 1; file <= relationfindtest::Shoot::kFileCount; ++file) {
      std::vector<SBuddy> fresh, kept;
      EXPECT_EQ(shoot.Manager().GetBuddyFiles(file, kept, 0, listings), shoot.Manager().GetBuddyFiles(file, fresh, 0))
          << when << " " << file;
      EXPECT_EQ(RelationBuddiesText(kept), RelationBuddiesText(fresh)) << when << " " << file;
    }
  };
  const CString inTwo(shoot.FilePath(2, u"DSC_0001.WAV").c_str());
  const CString inFive(shoot.FilePath(5, u"dsc_0001.wav").c_str());
  same("first");
  EXPECT_FALSE(listings.Exists(inTwo));
  EXPECT_FALSE(listings.Exists(inFive));
  // A buddy made beside the second folder's file is its buddy alone.
  shoot.Touch(5, u"dsc_0001.wav");
  listings.Added(inFive);
  same("made in one folder");
  std::vector<SBuddy> buddies;
  ASSERT_TRUE(shoot.Manager().GetBuddyFiles(11, buddies, 0, listings));
  EXPECT_EQ(RelationBuddiesText(buddies), std::vector<std::string>{"dsc_0001.wav:0@11"});
  ASSERT_TRUE(shoot.Manager().GetBuddyFiles(2, buddies, 0, listings));
  EXPECT_EQ(RelationBuddiesText(buddies), std::vector<std::string>{"DSC_0001.xmp:0S@2"});
  EXPECT_FALSE(listings.Exists(inTwo));
  EXPECT_TRUE(listings.Exists(CString(shoot.FilePath(5, u"DSC_0001.WAV").c_str())));
  // Other rules: subfolders searched, other patterns, on the same listings.
  def.SearchScope = 4 | 1;
  def.Depth = 2;
  def.MasterPattern = u"\\.(nef|jpg)$";
  def.VersionPattern = u"^{name}[-_0-9a-z]*\\.(jpg|dng|wav)$";
  ASSERT_TRUE(shoot.Manager().UpdateDef(def));
  same("other rules");
  def.SearchScope = 4;
  def.MasterPattern = u"\\.nef$";
  def.VersionPattern = u"^{name}\\.jpg$";
  ASSERT_TRUE(shoot.Manager().UpdateDef(def));
  same("own folder again");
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
