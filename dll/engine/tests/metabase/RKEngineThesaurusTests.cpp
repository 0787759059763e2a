// The engine's thesaurus through creating, opening and closing a database:
// created with the database and stored empty, opened live in the engine's
// language, closed with the database, and left unwritten by a read-only
// opening.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/metabase/ThesaurusTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using namespace thesaurustest;

class EngineThesaurus : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.Open(dir_.Win(u"engine.log"), 50);
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
    engine_->VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
    // Without the tool the store's tag list stays empty and is not brought up to date.
    engine_->Metabase().SetCreateLoadsToolListForTesting(false);
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir_.Win(u"no-tool\\exiftool").c_str()));
  }
  CString Path() const { return CString(dir_.Win(u"db.rkd5").c_str()); }
  DWORD Open(bool readOnly) { return engine_->Open(Path(), nullptr, 0, readOnly, true, false); }
  std::vector<std::string> SettingsRows() {
    std::vector<std::string> rows;
    for (const std::u16string& row :
         metabasetest::Column(std::u16string(Path().GetString()),
                              u"SELECT \"key\" || '|' || \"user\" || '|' || hex(value) || '|' || stamp FROM dbset "
                              u"WHERE \"key\" LIKE 'thesaurus%' ORDER BY \"key\", \"user\""))
      rows.push_back(plat::ToUtf8(row));
    return rows;
  }
  std::string LogText() { return engineobjecttest::ReadLog(log_, dir_.Posix("engine.log")); }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

TEST_F(EngineThesaurus, CreatingOpeningAndClosingADatabaseCarryTheThesaurus) {
  EXPECT_EQ(engine_->Thesaurus(), nullptr);
  CRKEngine5::SCreateInfo info;
  ASSERT_EQ(engine_->Create(Path(), nullptr, 0, info), 10001u) << LogText();
  VXThesaurus* thesaurus = engine_->Thesaurus();
  ASSERT_NE(thesaurus, nullptr);
  EXPECT_TRUE(thesaurus->Live());
  // The empty thesaurus is stored with the new database, and its histories for the user.
  std::vector<std::string> rows = SettingsRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 11), "thesaurus||");
  EXPECT_EQ(rows[1].substr(0, 18), "thesaurus.history|");
  EXPECT_NE(rows[1].substr(0, 19), "thesaurus.history||");

  ASSERT_EQ(Open(false), 10001u) << LogText();
  EXPECT_EQ(engine_->Thesaurus(), thesaurus);
  EXPECT_EQ(U8(thesaurus->LangID()), "en");
  // Without a seed file the virtual keywords are made anew.
  ASSERT_EQ(thesaurus->Entries().size(), 1u);
  EXPECT_EQ(U8(thesaurus->Entries()[0].ID), "VKW");
  EXPECT_EQ(U8(thesaurus->Entries()[0].Names[0].Value()), "Keywords");
  thesaurus->Entries() = {Entry(Thesaurus::VIRTUAL_KEYWORDS, u"Keywords", {Elem(u"A", u"Animals")}, {12345})};
  ASSERT_TRUE(thesaurus->StoreToDB());
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  EXPECT_TRUE(thesaurus->Entries().empty());
  const std::string text = LogText();
  for (const char* line : {"  Creating Thesaurus", "  Opening Thesaurus", "  Thesaurus closed"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // A read-only opening reads it and writes nothing.
  rows = SettingsRows();
  ASSERT_EQ(Open(true), 10001u) << LogText();
  ASSERT_EQ(thesaurus->Entries().size(), 1u);
  EXPECT_EQ(thesaurus->Entries()[0].MDKeys, std::vector<UINT>({12345}));
  thesaurus->CreateHistory(CString(Thesaurus::VIRTUAL_KEYWORDS));
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  EXPECT_EQ(SettingsRows(), rows);

  // A writable one gives the virtual keywords the tags the store knows (none here) and stores them,
  // after the store's load, which asking for the thesaurus waits for.
  ASSERT_EQ(Open(false), 10001u) << LogText();
  ASSERT_EQ(engine_->Thesaurus(), thesaurus);
  ASSERT_EQ(thesaurus->Entries().size(), 1u);
  EXPECT_TRUE(thesaurus->Entries()[0].MDKeys.empty());
  ASSERT_EQ(engine_->Close(nullptr, 0), 10001u);
  EXPECT_NE(SettingsRows(), rows);
}

}  // namespace
