// The metadata options the engine answers per extension, and the
// extensions whose files come with a ".thm" file.
#include <gtest/gtest.h>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/RKEngine5.h"

namespace {

// Checks where the metadata options for an extension come from: the engine's own table first, then
// the plug-in manager, then the defaults. The test adds these sources one at a time to a single
// engine, so each step builds on the state left by the one before.
SVXPIMetadataInfo::SOptions FormatsTestOptions(DWORD xmp, DWORD user) {
  SVXPIMetadataInfo::SOptions options;
  options.XMP = xmp;
  options.User = user;
  return options;
}

TEST(RKEngineFormats, TheDatabasesOptionsComeFirstThenThePlugInManagers) {
  vxpimgrtest::PlugInFolder folder;
  folder.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG", 0, "<metadata><xmp>r,w,d</xmp></metadata>"),
                   "<metadata><md format=\"thm\" options=\"r,w\">.CRW</md></metadata>");
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));

  CRKEngine5 engine;
  // Starting from 7 shows that the call overwrites the options even when it returns false.
  SVXPIMetadataInfo::SOptions options = FormatsTestOptions(7, 7);
  // Neither: the defaults.
  EXPECT_FALSE(engine.GetMDOptions(u".jpg", options));
  EXPECT_EQ(options.XMP, 0u);
  EXPECT_EQ(options.User, SVXPIMetadataInfo::kDefaultUser);
  EXPECT_TRUE(engine.GetMDTHMExtensions().empty());

  engine.SetPlugInManager(&manager);
  EXPECT_FALSE(engine.GetMDOptions(u".jpg", options));
  // The value that the format's "r,w,d" yields; the return stays false because it comes from the
  // manager, not from the engine's own table.
  EXPECT_EQ(options.XMP, 0xBu);
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".CRW"});

  // One key has a dot and the other has none. Case is ignored in the lookup but the dot counts:
  // "jpg" finds "JPG", while ".jpg" misses it and falls through to the manager's 0xB.
  engine.SetMDOptionsForTesting({{u"JPG", FormatsTestOptions(0x3, 0x20)}, {u".AVI", FormatsTestOptions(0, 0x100 | 0x400)}});
  const struct {
    const char16_t* extension;
    bool own;
    DWORD xmp;
  } cases[] = {{u"jpg", true, 0x3}, {u"JPG", true, 0x3}, {u".jpg", false, 0xB}, {u".Avi", true, 0}, {u".png", false, 0}};
  for (const auto& c : cases) {
    options = FormatsTestOptions(7, 7);
    EXPECT_EQ(engine.GetMDOptions(c.extension, options), c.own) << CString(c.extension);
    EXPECT_EQ(options.XMP, c.xmp) << CString(c.extension);
  }
  // Both sources feed the list, each extension once, ascending.
  EXPECT_EQ(engine.GetMDTHMExtensions(), (std::vector<CString>{u".AVI", u".CRW"}));
  // Without the manager its .CRW drops out and only the extension from the engine's own table
  // remains.
  engine.SetPlugInManager(nullptr);
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".AVI"});
}

}  // namespace
