#pragma once
// A metadata store on a database file of one test, the tool's real tag list
// (read from the installed tool once per test program), and small helpers
// that read the store's tables through a connection of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/ToolOutput.h"
#include "win32/SystemTime.h"
#include "win32/TextConv.h"
#include "xml/XmlDom.h"

namespace metabasetest {

// The list as the tool prints it for the import: every tag with its
// flags and names in all languages, MWG tags included.
inline const std::string& RealTagList() {
  static const std::string list = testsupport::ToolOutput({"exiftool", "-f", "-t", "-l", "-listx", "-use", "MWG"});
  return list;
}

inline CString RealTagListText() { return CString(plat::FromUtf8(RealTagList()).c_str()); }

// A database with the store's tables, the engine and its store on it.
class StoreDatabase : public catalogtest::CatalogDatabase {
 public:
  VXMetabase& Create() {
    CRKEngine5& engine = CreateFile();
    // Tables without the tool's list: the tests put in what they need.
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"en"));
    return engine.Metabase();
  }
  VXMetabase& Store() { return Engine().Metabase(); }
};

// The catalogue's folder (1 unless told) at a test's folder, on that
// folder's volume, holding the files; false when the volume cannot be read.
inline bool PutFolderOnItsVolume(testsupport::CatalogTables& tables, const std::u16string& folder,
                                 std::vector<UINT> files, UINT id = 1) {
  VXFileSystem::SVolumeInfo volume;
  if (!VXFileSystem::GetVolumeInfoStatic(CString(folder.c_str()), volume)) return false;
  CString serial;
  serial.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
  CString medium = volume.m_strVolumeName;
  medium.MakeUpper();
  return tables.Put(testsupport::CatalogFixtureFolder(id, CRKURI(folder, true).AsString().c_str(), medium.GetString(),
                                                      serial.GetString(), std::move(files))) == 0;
}

// Parses a text as an XML document; its root element.
inline IXMLDOMElementPtr XmlRoot(const char16_t* text) {
  IXMLDOMDocumentPtr document;
  EXPECT_EQ(IXMLDOMDocument::CreateInstance(&document), S_OK);
  EXPECT_TRUE(document->loadXML(_bstr_t(text)));
  return document->GetdocumentElement();
}

// The first column of every row of the query on a connection of its own.
inline std::vector<std::u16string> Column(const std::u16string& path, const char16_t* sql) {
  CRKSQLite db;
  std::vector<std::u16string> rows;
  if (db.Open(path.c_str(), 1, true, true, true, 10) != 0) return rows;
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return rows;
  while (statement.Step() == 100) rows.emplace_back(statement.GetString(0).GetString());
  statement.Finalize();
  db.Close();
  return rows;
}

inline __int64 Number(const std::u16string& path, const char16_t* sql) {
  const std::vector<std::u16string> rows = Column(path, sql);
  return rows.empty() ? -1 : std::stoll(plat::ToUtf8(rows.front()));
}

// The progress callback that keeps (code, first number) of every event.
inline int RecordProgress(VXEvent* event, DWORD_PTR user) {
  reinterpret_cast<std::vector<std::pair<UINT, UINT>>*>(user)->emplace_back(event->Minor(), event->Data1());
  return 1;
}

// The real list imported once per test program into a database of its
// own, with the progress events of that import. Tests only read it.
struct RealListImport {
  StoreDatabase db;
  std::vector<std::pair<UINT, UINT>> seen;
  bool imported = false;

  static RealListImport& Get() {
    static RealListImport import;
    static const bool done = [] {
      if (RealTagList().empty()) return false;
      VXMetabase& store = import.db.Create();
      import.db.Engine().SetOpenerForTesting(&RecordProgress, reinterpret_cast<DWORD_PTR>(&import.seen));
      import.imported = store.ParseData(RealTagListText(), u"12.57", COleDateTime(2023, 2, 3, 4, 5, 6),
                                        COleDateTime(2023, 1, 1, 0, 0, 0));
      store.UpdateTagMap();
      return true;
    }();
    (void)done;
    return import;
  }
};

}  // namespace metabasetest
