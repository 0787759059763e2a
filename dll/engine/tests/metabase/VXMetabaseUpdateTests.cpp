// The check for a changed tool and the rebuilding of the tag tables from
// the real tool's tag list.
#include <gtest/gtest.h>

#include <string>

#include "dll/engine/tests/metabase/MetabaseLoadTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"

namespace {

using namespace metabasetest;

CString UpdateToolVersion() {
  CString version(plat::FromUtf8(testsupport::ToolOutput({"exiftool", "-ver"})).c_str());
  return version.Trim();
}

TEST(VXMetabaseUpdate, NeedsUpdateComparesTheRecordedVersionWithTheToolsAsText) {
  LoadDatabase db;
  const CString installed = UpdateToolVersion();
  ASSERT_FALSE(installed.IsEmpty());
  struct Case {
    CString recorded;
    bool needed;
  };
  for (const Case& c : {Case{installed, false}, Case{u" " + installed + u" ", true}, Case{u"12.56", true}}) {
    CRKSQLite::CStatement statement(&db.DB());
    ASSERT_EQ(statement.Prepare(u"INSERT OR REPLACE INTO md_system (sname,tvalue,nvalue) VALUES ('etversion',?1,NULL)"),
              0);
    statement.BindString(1, c.recorded.GetString());
    ASSERT_EQ(statement.Execute(), 0);
    statement.Finalize();
    ASSERT_TRUE(db.Store().Open(&db.DB(), u"en", u"en", false));
    EXPECT_EQ(db.Store().NeedsUpdate(), c.needed) << "'" << Utf8(c.recorded) << "'";
  }
  // Without a driver (closed) nothing is asked.
  ASSERT_TRUE(db.Store().Close());
  EXPECT_FALSE(db.Store().NeedsUpdate());
  const std::string log = db.LogText();
  EXPECT_EQ(Occurrences(log, "Metabase: Version installed ExifTool differs from recorded version. Update required."), 2u)
      << log;
}

TEST(VXMetabaseUpdate, CreateEndsWithTheToolsListLoadedAndTheConfigurationDateReset) {
  StoreDatabase db;
  CRKEngine5& engine = db.CreateFile();
  testsupport::TestFolder config;
  engine.VXPGetProperty(CRKEngine5::eOptConfigFolder)->SetString(CString(config.Win().c_str()) + u"\\");
  engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
  VXMetabase& store = engine.Metabase();
  ASSERT_TRUE(store.Create(&engine.DB(), u"en", u"en"));
  EXPECT_TRUE(store.IsReady(false));
  EXPECT_GT(Number(db.Path(), u"SELECT COUNT(*) FROM md_tag"), 5000);
  EXPECT_EQ(Column(db.Path(), u"SELECT tvalue FROM md_system WHERE sname = 'etversion'"),
            (std::vector<std::u16string>{UpdateToolVersion().GetString()}));
  // The tables are loaded: tags by key, standard slots, the tool's lists.
  EXPECT_NE(store.GetOid(u"Exif::Main\\271\\Make\\0"), 0u);
  EXPECT_GT(store.Groups().size(), 100u);
  EXPECT_FALSE(store.CategorySet(VXMetabase::eCatEXIF).IsEmpty());
  EXPECT_TRUE(store.IsSupportedExtension(u"jpg", true));
  // No configuration file: the date stays where the rebuild put it, so the
  // next reading of a configuration applies its rules.
  EXPECT_EQ(store.SystemInfo().cfgFileDate, COleDateTime(2000, 1, 1, 0, 0, 0));
  EXPECT_EQ(store.SystemInfo().cfgFileDate.GetStatus(), COleDateTime::valid);
  EXPECT_FALSE(store.NeedsUpdate());
  store.Close();
}

}  // namespace
