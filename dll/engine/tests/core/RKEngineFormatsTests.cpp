// The metadata options the engine answers per extension, and the
// extensions whose files come with a ".thm" file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPIConfigFormat.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"

namespace {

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
  SVXPIMetadataInfo::SOptions options = FormatsTestOptions(7, 7);
  // Neither: the defaults.
  EXPECT_FALSE(engine.GetMDOptions(u".jpg", options));
  EXPECT_EQ(options.XMP, 0u);
  EXPECT_EQ(options.User, SVXPIMetadataInfo::kDefaultUser);
  EXPECT_TRUE(engine.GetMDTHMExtensions().empty());

  engine.SetPlugInManager(&manager);
  EXPECT_FALSE(engine.GetMDOptions(u".jpg", options));
  EXPECT_EQ(options.XMP, 0xBu);
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".CRW"});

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
  engine.SetPlugInManager(nullptr);
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".AVI"});
}

// An engine on a database file with its settings, and a plug-in manager of
// two formats: JPEG (id 1, .JPG) and a raw format (id 2, .NEF) whose options
// mark .NEF for the thumbnail list.
class FormatsSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG") + vxpimgrtest::Format("NEF", 2, "", ".NEF"),
                     "<metadata><md format=\"thm\" options=\"r,w\">.NEF</md></metadata>");
    ASSERT_TRUE(manager.Startup(&folder.log, folder.Win(), nullptr));
    ASSERT_EQ(engine.DB().Create(dir.Win(u"formats.rkd5").c_str(), 1, true, true, true), 0);
    ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    engine.SetPlugInManager(&manager);
  }
  // The stored value's bytes.
  std::vector<BYTE> Stream(LPCWSTR key) {
    VXBlob blob;
    if (!engine.Settings()->GetBlob(key, blob)) return {};
    return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
  }
  bool Enabled(UINT id) const {
    for (const SVXPIConfigFormat& format : manager.Formats())
      if (format.Id == id) return (format.Flags & SVXPIConfigFormat::Enabled) != 0;
    return false;
  }
  bool AlphaOff(UINT id) const {
    for (const SVXPIConfigFormat& format : manager.Formats())
      if (format.Id == id) return (format.Flags & SVXPIConfigFormat::AlphaOff) != 0;
    return false;
  }

  testsupport::TestFolder dir;
  vxpimgrtest::PlugInFolder folder;
  vxpimgrtest::TestManager manager;
  CRKEngine5 engine;
};

// Little-endian words as the streams hold them.
std::vector<BYTE> FormatsBytes(std::initializer_list<std::pair<int, uint32_t>> words) {
  std::vector<BYTE> bytes;
  for (const auto& [size, value] : words)
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  return bytes;
}

TEST_F(FormatsSettingsTest, UserFormatIDsCountUpPerDatabase) {
  unsigned id = 0;
  for (unsigned expected : {100000u, 100001u, 100002u}) {
    ASSERT_TRUE(engine.GetNextUserFileFormatID(id));
    EXPECT_EQ(id, expected);
  }
}

TEST_F(FormatsSettingsTest, DisabledListsAreStoredAndReachThePlugInManager) {
  std::vector<unsigned> ids;
  EXPECT_FALSE(engine.GetDisabledFormats(ids)) << "nothing stored yet";
  EXPECT_FALSE(engine.GetDisabledAlphaChannelFormats(ids));

  ASSERT_TRUE(engine.SetDisabledFormats({2}));
  EXPECT_EQ(Stream(u"userfileformats.disabled"), FormatsBytes({{2, 1}, {4, 1}, {4, 2}}));
  EXPECT_TRUE(Enabled(1));
  EXPECT_FALSE(Enabled(2));
  ASSERT_TRUE(engine.GetDisabledFormats(ids));
  EXPECT_EQ(ids, std::vector<unsigned>{2});
  // An empty list enables every format and is stored as such.
  ASSERT_TRUE(engine.SetDisabledFormats({}));
  EXPECT_EQ(Stream(u"userfileformats.disabled"), FormatsBytes({{2, 1}, {4, 0}}));
  EXPECT_TRUE(Enabled(2));
  ASSERT_TRUE(engine.GetDisabledFormats(ids));
  EXPECT_TRUE(ids.empty());

  ASSERT_TRUE(engine.SetDisabledAlphaChannelFormats({1, 2}));
  EXPECT_EQ(Stream(u"userfileformats.disabled.alpha"), FormatsBytes({{2, 1}, {4, 2}, {4, 1}, {4, 2}}));
  EXPECT_TRUE(AlphaOff(1));
  EXPECT_TRUE(AlphaOff(2));
  ASSERT_TRUE(engine.GetDisabledAlphaChannelFormats(ids));
  EXPECT_EQ(ids, (std::vector<unsigned>{1, 2}));

  // Without the database's settings nothing is stored and the manager is left alone.
  engine.Settings()->Close();
  EXPECT_FALSE(engine.SetDisabledFormats({1}));
  EXPECT_TRUE(Enabled(1));
}

TEST_F(FormatsSettingsTest, UserFormatsTravelWithTheDatabase) {
  std::vector<SVXPIConfigFormat> formats;
  ASSERT_TRUE(engine.GetUserFileFormats(formats)) << "none stored is no error";
  EXPECT_TRUE(formats.empty());
  SVXPIConfigFormat own;
  own.Id = 100000;
  own.Tag = u"OWN";
  own.Class = u"image";
  own.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::Read | SVXPIConfigFormat::UserFormat;
  own.Extensions = {u".OWN"};
  ASSERT_TRUE(engine.SetUserFileFormats({own}));
  VXPIConfigFormatList inManager;
  ASSERT_TRUE(manager.GetUserFormats(inManager));
  ASSERT_EQ(inManager.size(), 1u);
  EXPECT_EQ(inManager[0].Tag, u"OWN");

  // The stream: version, count, then the record as the format writes it.
  CRKMemFile record(false, 4096, 4096);
  own.Store(&record);
  std::vector<BYTE> expected = FormatsBytes({{2, 1}, {4, 1}});
  expected.insert(expected.end(), record.GetBuffer(), record.GetBuffer() + record.GetFileSize());
  EXPECT_EQ(Stream(u"userfileformats.formats"), expected);
  ASSERT_TRUE(engine.GetUserFileFormats(formats));
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].Id, 100000u);
  EXPECT_EQ(formats[0].Extensions, std::vector<CString>{u".OWN"});
}

TEST_F(FormatsSettingsTest, MetadataOptionsOfBothSidesFeedTheDerivedLists) {
  // The database marks JPG for the thumbnail list and NEF, which the
  // manager marks too, for leaving out of scans.
  ASSERT_TRUE(engine.SetMDOptions({{u".JPG", FormatsTestOptions(0x3, 0x100)}, {u".NEF", FormatsTestOptions(0, 0x400)}}));
  EXPECT_EQ(engine.GetMDTHMExtensions(), (std::vector<CString>{u".JPG", u".NEF"}));
  std::vector<CString> extensions = {u".jpg", u".nef", u".png", u".NEF"};
  engine.MDRemoveExcludedExtensions(extensions, true);
  EXPECT_EQ(extensions, (std::vector<CString>{u".jpg", u".png"}));
  extensions = {u"nef", u"jpg"};
  engine.MDRemoveExcludedExtensions(extensions, false);
  EXPECT_EQ(extensions, std::vector<CString>{u"jpg"});

  // The stream: version, count, then per entry its version, the extension
  // and the options as they write themselves.
  std::vector<BYTE> expected = FormatsBytes({{2, 1}, {4, 2}});
  for (const auto& [extension, options] :
       {std::pair<const char16_t*, SVXPIMetadataInfo::SOptions>{u".JPG", FormatsTestOptions(0x3, 0x100)},
        {u".NEF", FormatsTestOptions(0, 0x400)}}) {
    CRKMemFile entry(false, 4096, 4096);
    entry << WORD(1) << CString(extension);
    options.Store(&entry);
    expected.insert(expected.end(), entry.GetBuffer(), entry.GetBuffer() + entry.GetFileSize());
  }
  EXPECT_EQ(Stream(u"mdoptions.options"), expected);

  // Loaded anew from the settings: found under the upper-cased key.
  engine.SetMDOptionsForTesting({});
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".NEF"});
  ASSERT_TRUE(engine.LoadMDOptionsForTesting());
  SVXPIMetadataInfo::SOptions options;
  EXPECT_TRUE(engine.GetMDOptions(u".jpg", options));
  EXPECT_EQ(options.User, 0x100u);
  EXPECT_EQ(engine.GetMDTHMExtensions(), (std::vector<CString>{u".JPG", u".NEF"}));

  // A write that fails still takes the options into the engine.
  engine.Settings()->Close();
  EXPECT_FALSE(engine.SetMDOptions({}));
  EXPECT_EQ(engine.GetMDTHMExtensions(), std::vector<CString>{u".NEF"});
}

}  // namespace

namespace {

TEST(RKEngineFormatsOfFiles, EachExtensionAmongTheFilesIsAskedOnceAndMerged) {
  engineobjecttest::EngineDatabase db;
  CRKEngine5& engine = db.Engine();
  SVXPIMetadataInfo::SOptions options;
  engine.GetMDOptions(std::vector<unsigned>{}, options);
  EXPECT_EQ(options.XMP, 0u);
  EXPECT_EQ(options.User, 0u) << "no file: nothing merged in";

  // Files 1 to 4 are JPEG files; 99 is none of the catalogue's.
  engine.SetMDOptionsForTesting({{u".JPG", FormatsTestOptions(0x3, 0x20)}, {u".NEF", FormatsTestOptions(0x10, 0x400)}});
  engine.GetMDOptions(std::vector<unsigned>{1, 2, 99, 4}, options);
  EXPECT_EQ(options.XMP, 0x3u);
  EXPECT_EQ(options.User, 0x20u);
}

}  // namespace
