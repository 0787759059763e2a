#pragma once
// What the tests of the engine's database checks share: databases made
// through the engine as the main program makes them, damage done to them from outside
// (an index whose pages no longer match its definition, a page of the file
// overwritten), and the protocol read back as lines with the durations
// masked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/FileBytes.h"
#include "win32/TextConv.h"

namespace databasetest {

using Lines = std::vector<std::string>;

// A new database through the engine, closed again; its unique id text.
inline std::u16string CreateEngineDatabase(const std::u16string& path, const std::u16string& cacheFolder,
                                           const std::u16string& noTool) {
  CTZLLogfile log;
  VXFileSystem fileSystem;
  CRKEngine5 engine(&log, nullptr, &fileSystem);
  engine.VXPGetProperty(CRKEngine5::eOptCacheFolder)->SetString(CString(cacheFolder.c_str()));
  engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(noTool.c_str()));
  engine.Metabase().SetCreateLoadsToolListForTesting(false);
  engine.SetWritableForTesting(true);
  CRKEngine5::SCreateInfo info;
  EXPECT_EQ(engine.Create(CString(path.c_str()), nullptr, 0, info), 10001u);
  const std::u16string id = engine.GetUniqueIDString().GetString();
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
  return id;
}

// Runs the statements on a connection of the test's own; the file alone holds the data afterwards.
inline void ExecuteOn(const std::u16string& path, const char16_t* sql) {
  CRKSQLite db;
  ASSERT_EQ(db.Open(path.c_str(), 1, false, true, true, 5), 0);
  CString error;
  ASSERT_EQ(db.Execute(sql, false, &error), 0) << plat::ToUtf8(error.GetString());
  db.Close();
}

// A table with an index that claims every row while its pages hold none:
// the database system's own check finds it, rebuilding the index mends it.
inline void MismatchAnIndex(const std::u16string& path) {
  ExecuteOn(path,
            u"CREATE TABLE damagetest (a INTEGER); INSERT INTO damagetest VALUES (1), (2); "
            u"CREATE INDEX damagetest_a ON damagetest(a) WHERE a < 0; PRAGMA writable_schema = ON; "
            u"UPDATE sqlite_master SET sql = 'CREATE INDEX damagetest_a ON damagetest(a)' WHERE name = 'damagetest_a'; "
            u"PRAGMA writable_schema = OFF;");
}

// The page of the file that a table or index of the schema starts on.
inline int RootPageOf(const std::u16string& path, const char16_t* name) {
  CRKSQLite db;
  EXPECT_EQ(db.Open(path.c_str(), 1, true, true, true, 5), 0);
  CRKSQLite::CStatement statement(&db);
  EXPECT_EQ(statement.Prepare(u"SELECT rootpage FROM sqlite_master WHERE name = ?1"), 0);
  statement.BindString(1, name);
  const int page = statement.Step() == 100 ? static_cast<int>(statement.GetInt(0)) : 0;
  statement.Finalize();
  db.Close();
  return page;
}

// Overwrites one page of a closed database file with bytes that are no page.
inline void OverwritePage(const std::string& posixPath, int page) {
  ASSERT_GT(page, 1);
  std::fstream file(posixPath, std::ios::in | std::ios::out | std::ios::binary);
  char header[100] = {};
  file.read(header, sizeof(header));
  int pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  if (pageSize == 1) pageSize = 65536;
  ASSERT_GE(pageSize, 512);
  file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
  const std::string junk(static_cast<size_t>(pageSize), '\x5A');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  ASSERT_TRUE(file.good());
}

// A UTF-16 file without byte-order mark as lines, each duration as "Duration", the
// empty line after it kept.
inline std::vector<std::string> ProtocolLines(const std::string& posixPath) {
  const std::string bytes = testsupport::FileBytes(posixPath);
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  const std::string utf8 = plat::ToUtf8(text);
  std::vector<std::string> lines;
  const std::regex duration("^Duration: \\d\\d:\\d\\d:\\d\\d $");
  for (size_t from = 0; from < utf8.size();) {
    const size_t end = utf8.find("\r\n", from);
    std::string line = utf8.substr(from, end == std::string::npos ? std::string::npos : end - from);
    lines.push_back(std::regex_match(line, duration) ? "Duration" : line);
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return lines;
}

}  // namespace databasetest
