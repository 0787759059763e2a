#pragma once
// A catalogue for the tests of the tag objects: JPEG files the test makes,
// tagged with the real metadata tool and imported through the store, with
// keywords (repeatable), a title and a creation date (one value each), the
// short codes "Title" and "Keywords", names and descriptions of their own,
// lent to an application whose log is open at level 10.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/TagData.h"
#include "src/app/atlclasses/TagInfo.h"
#include "src/app/atlclasses/TagValues.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/ToolOutput.h"

namespace tagdatatest {

enum : UINT { kTitle = 120, kCreateDate = 121, kNoData = 122 };

// Title and date hold one value; the Dublin Core group has a name of its own.
constexpr const char16_t* kTagDataTags =
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(120, 0, 2, 'title', 'Title', 0, 2, 'lang-alt', 0, 1, 1), "
    u"(121, 0, 1, 'CreateDate', 'CreateDate', 0, 520, 'date', 0, 1, 1), "
    u"(122, 0, 2, 'rights', 'Rights', 0, 2, 'lang-alt', 0, 1, 1);"
    u"INSERT INTO md_tag_group_name VALUES (2, 'en', 'Dublin Core');";

constexpr const char16_t* kTagDataShortCodes =
    u"<tagdef><table name='Orvida::Own'><desc lang='en'>Own tags</desc>"
    u" <tag id='T1' name='Title' class='alias' tag='image'><mapto>XMP::dc\\title\\Title\\0</mapto></tag>"
    u" <tag id='T2' name='Keywords' class='alias' tag='image'><mapto>XMP::dc\\subject\\Subject\\0</mapto></tag>"
    u"</table></tagdef>";

// The catalogue is built by Build (SetUp's, unless a test sets a zone first
// in a fresh process: nothing may change the environment once the engine's
// threads run).
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (buildInSetUp_) Build();
  }
  void Build() {
    db_.emplace();
    // The files' bytes as the tools made them for the process's first
    // catalogue: each later test writes its own copies without a tool's start.
    static std::vector<std::string> made;
    if (!made.empty()) {
      std::filesystem::create_directories(db_->PosixOf(""));
      for (const auto& [name, bytes] : {std::pair{"tagged.jpg", made[0]}, std::pair{"plain.jpg", made[1]}})
        std::ofstream(db_->PosixOf(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    // File 1 carries a title and two keywords, file 2 nothing of its own.
    db_->Load({u"tagged.jpg", u"plain.jpg"}, kTagDataTags);
    if (HasFatalFailure()) return;
    if (made.empty()) {
      Tag(1, {"XMP-dc:Title=Harbour at dawn", "XMP-dc:Subject=boat", "XMP-dc:Subject=sea"});
      std::vector<std::string> bytes = {testsupport::FileBytes(db_->Posix(1)), testsupport::FileBytes(db_->Posix(2))};
      if (!bytes[0].empty() && !bytes[1].empty()) made = std::move(bytes);
    }
    Import({1, 2});
    // Of what the tool reports, file 1 keeps its keywords (two lists) and its title.
    ASSERT_EQ(db_->DB().Execute(u"DELETE FROM md_tag_data WHERE oid = 1 AND tag_oid NOT IN (56, 107, 120)"), 0);
    db_->Store().ValueCacheRemove(1u);
    db_->Store().SetConfigChangedForTesting(true);
    ASSERT_TRUE(db_->Store().LoadTagDef(metabasetest::XmlRoot(kTagDataShortCodes)));
    db_->Store().UpdateTagMap();
    ASSERT_TRUE(app_.GetLog()->Open(log_.Win(u"orvida.log"), 10));
    app_.LendEngineForTesting(&db_->Engine());
  }
  void TearDown() override { app_.LendEngineForTesting(nullptr); }

  // Assignments of the metadata tool written into the file.
  void Tag(UINT file, std::initializer_list<std::string> assignments) {
    std::vector<std::string> args{"exiftool", "-q", "-overwrite_original"};
    for (const std::string& a : assignments) args.push_back("-" + a);
    args.push_back(db_->Posix(file));
    testsupport::ToolOutput(args);
  }
  // The files' metadata read by the store through the real tool.
  void Import(const std::vector<UINT>& files) {
    std::vector<VXMetabase::SFileDef> defs;
    for (const UINT id : files) defs.push_back({id, 0, VXMetabase::SFileDef::eStatusNoLocation});
    ASSERT_TRUE(db_->Store().ImportFiles(defs, 0, nullptr, nullptr));
  }
  // A TagData object of the file as the File object hands it out.
  static _com_ptr_t<ITagData> Data(UINT file) {
    _com_ptr_t<IFile> object;
    object.Attach(RKNewScriptObject<CFileScript>(file));
    ITagData* data = nullptr;
    EXPECT_EQ(object->TagData(&data), S_OK);
    _com_ptr_t<ITagData> held;
    held.Attach(data);
    return held;
  }
  static _com_ptr_t<ITagValues> Values(ITagData* data, const char16_t* key) {
    ITagValues* values = nullptr;
    EXPECT_EQ(data->Values(apptest::Bstr(key), &values), S_OK) << plat::ToUtf8(key);
    _com_ptr_t<ITagValues> held;
    held.Attach(values);
    return held;
  }
  static CTagValues& Object(ITagValues* values) {
    CTagValues* object = nullptr;
    EXPECT_EQ(RKGetScriptObject(values, IID_ITagValues, &object), S_OK);
    return *object;
  }
  // The value texts of a TagValues object in list order, "-" before a deleted one.
  static std::vector<std::string> Listed(ITagValues* values) {
    std::vector<std::string> listed;
    for (const VXMetabase::STagValue& v : Object(values).Record().values) {
      const bool raw = (v.flags & VXMetabase::eValueUseRaw) != 0;
      listed.push_back(std::string((v.flags & VXMetabase::eValueDelete) ? "-" : "") + (raw ? "raw:" : "") +
                       plat::ToUtf8((raw ? v.raw : v.value).Value().GetString()));
    }
    return listed;
  }
  // The file's stored texts of a tag, in the database's order of texts.
  std::vector<std::string> Stored(UINT file, UINT tag) {
    std::vector<std::string> rows;
    for (const std::u16string& text :
         db_->Column(u"SELECT tdata FROM md_tag_data WHERE oid = " + wbtest::WriteBackDatabase::Id(file) +
                    u" AND tag_oid = " + wbtest::WriteBackDatabase::Id(tag) + u" ORDER BY tdata"))
      rows.push_back(plat::ToUtf8(text));
    return rows;
  }
  std::string AppLog() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(log_.Posix("orvida.log"));
  }

  bool buildInSetUp_ = true;
  std::optional<wbtest::WriteBackDatabase> db_;
  testsupport::TestFolder log_;
  CRegisteredLibraryForTesting library_{log_.Posix("classes.reg")};
  COrvidaApp app_;
};

}  // namespace tagdatatest
