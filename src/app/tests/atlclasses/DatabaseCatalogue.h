#pragma once
// A catalogue for the tests of the Database object and of script
// transactions, lent to an application whose log is open at level 10: the
// catalogue tables written straight (testsupport/CatalogFixture.h) into a
// database the engine created, then opened. Five folders on three levels
// and two roots, listed out of the sorter's order:
//   1 C:\Fixture\ (children 2 Zeta, 3 Alpha), 4 C:\Fixture\Alpha\Inner\,
//   5 C:\Archive\ (a second root);
// 1,000 files IMG_<id>.jpg spread over them in turn, except "sunset.jpg"
// (ids 10 in C:\Archive\ and 24 in C:\Fixture\Alpha\Inner\) and a name of
// forty a's (id 33 in C:\Fixture\Alpha\); categories C4, C5 and C6 holding
// the files whose ids they divide; tags in the metadata store (EXIF Make and
// Model, XMP-dc Subject and Title, IPTC Keywords) and three short codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace databasetest {

constexpr UINT kFiles = 1000;
constexpr UINT kSunsetInArchive = 10;
constexpr UINT kSunsetInInner = 24;
constexpr UINT kFortyAs = 33;

struct FixtureFolder {
  UINT id;
  const char16_t* location;
  UINT parent;
};
inline const std::vector<FixtureFolder>& Folders() {
  static const std::vector<FixtureFolder> folders = {{1, u"file://C:/Fixture/", 0},
                                                     {2, u"file://C:/Fixture/Zeta/", 1},
                                                     {3, u"file://C:/Fixture/Alpha/", 1},
                                                     {4, u"file://C:/Fixture/Alpha/Inner/", 3},
                                                     {5, u"file://C:/Archive/", 0}};
  return folders;
}

inline std::u16string FixtureFileName(UINT id) {
  if (id == kSunsetInArchive || id == kSunsetInInner) return u"sunset.jpg";
  if (id == kFortyAs) return std::u16string(40, u'a') + u".jpg";
  return u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg";
}

// The tables of the layout above on an open connection, in one transaction.
inline bool WriteDatabaseFixture(CRKSQLite& db) {
  CSQLiteTransaction transaction(&db, false, u"WriteDatabaseFixture", __LINE__);
  if (!transaction.BeginTrans()) return false;
  testsupport::CatalogTables tables(db);
  std::vector<CRKFolder5> folders;
  for (const FixtureFolder& f : Folders()) {
    folders.emplace_back(CRKURI(f.location, true), f.id, f.parent);
    folders.back().MediaID() = u"FIXTURE";
    folders.back().MediaSerial() = u"1234";
  }
  for (const FixtureFolder& f : Folders())
    if (f.parent != 0) folders[f.parent - 1].Children().push_back(f.id);
  for (UINT id = 1; id <= kFiles; ++id) {
    const UINT folder = (id - 1) % Folders().size() + 1;
    CRKCatFile5 file(FixtureFileName(id), id, folder);
    file.Properties().Size = 1000 + id;
    folders[folder - 1].InsertFileAt(folders[folder - 1].Files().size(), id);
    if (tables.Put(file) != 0) return false;
  }
  for (const CRKFolder5& folder : folders)
    if (tables.Put(folder) != 0) return false;
  testsupport::PutSpecialGroups(tables);
  for (UINT id = 4; id <= 6; ++id) {
    std::u16string name = u"C";
    name += plat::FromUtf8(std::to_string(id));
    CRKGroup5 group = testsupport::CatalogFixtureGroup(id, name.c_str(), 0, 0);
    for (UINT file = id; file <= kFiles; file += id) group.Files().Set(file, 1024);
    if (tables.Put(group) != 0) return false;
  }
  if (tables.PutHeader(static_cast<UINT>(Folders().size()), kFiles, 6) != 0) return false;
  return transaction.Commit();
}

// The store's tags (rows and maps) and its short codes: "mk" for EXIF Make
// with English and German names, "ti" for Title with a German name only,
// "Ab" for Keywords (an upper-case code, first by code units).
inline void PutMetadata(CRKEngine5& engine) {
  sfvtest::PutTags(engine, {{9001, u"EXIF", u"Make", u"Make", 0},
                            {9002, u"EXIF", u"Model", u"Model", 0},
                            {9003, u"XMP-dc", u"subject", u"Subject", 0},
                            {9004, u"XMP-dc", u"title", u"Title", 0},
                            {9005, u"IPTC", u"Keywords", u"Keywords", 0}});
  struct Code {
    UINT oid;
    const char16_t* name;
    UINT target;
    std::vector<VXLangString> names;
  };
  const Code codes[] = {{9101, u"mk", 9001, {{u"en", u"Camera make"}, {u"de", u"Kamerahersteller"}}},
                        {9102, u"ti", 9004, {{u"de", u"Titel"}}},
                        {9103, u"Ab", 9005, {{u"en", u"Keywords"}}}};
  for (const Code& c : codes) {
    auto alias = std::make_shared<VXMetabase::STag>();
    alias->oid = c.oid;
    alias->tclass = VXMetabase::eClassAlias;
    alias->tag = c.name;
    alias->aliasOid = c.target;
    alias->names = c.names;
    engine.Metabase().AddOwnTagForTesting(alias);
  }
}

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(folder_.Win(u"orvida.log"), 10));
    m_engine = std::make_unique<CRKEngine5>(&log_, nullptr, &files_);
    m_engine->VXPGetProperty(1100)->SetString(CString(folder_.Win(u"cache").c_str()));
    m_engine->VXPGetProperty(CRKEngine5::eOptLangID)->SetString(u"en");
    m_engine->Metabase().SetCreateLoadsToolListForTesting(false);
    m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder_.Win(u"no-tool\\exiftool").c_str()));
    ASSERT_TRUE(Make(u"first", true));
    ASSERT_TRUE(Make(u"second", false));
    ASSERT_EQ(Open(u"first", false), 10001u);
    PutMetadata(*m_engine);
    m_app.LendEngineForTesting(m_engine.get());
  }
  void TearDown() override {
    m_app.LendEngineForTesting(nullptr);
    if (m_engine) m_engine->Close(nullptr, 0);
  }

  // A new database of the name, with the fixture's tables or empty.
  bool Make(const std::u16string& name, bool withFixture) {
    const CString path = Path(name);
    if (m_engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    m_engine->Close(nullptr, 0);
    if (!withFixture) return true;
    CRKSQLite db;
    if (db.Open(path, 1, false, true, true, 10) != 0) return false;
    return WriteDatabaseFixture(db);
  }
  // The open database closed and the named one opened.
  DWORD Open(const std::u16string& name, bool readOnly) {
    m_engine->Close(nullptr, 0);
    return m_engine->Open(Path(name), nullptr, 0, readOnly, true, false);
  }
  CString Path(const std::u16string& name) const { return CString(folder_.Win(name + u".rkd5").c_str()); }
  std::string PosixPath(const std::u16string& name) const { return folder_.Posix(plat::ToUtf8(name) + ".rkd5"); }
  std::string AppLog() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("orvida.log"));
  }
  CRKEngine5& Engine() { return *m_engine; }

  testsupport::TestFolder folder_;
  CRegisteredLibraryForTesting m_library{folder_.Posix("classes.reg")};
  CTZLLogfile log_;
  VXFileSystem files_;
  COrvidaApp m_app;
  std::unique_ptr<CRKEngine5> m_engine;
};

}  // namespace databasetest
