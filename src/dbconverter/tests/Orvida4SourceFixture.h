#pragma once
// A previous-version database written by the test-support writer into a
// fresh folder, opened the way the converter opens its source, and checked
// when the test ends: the file's bytes are those the writer left, and no
// write-ahead log or shared-memory file appeared beside the rollback-journal
// source. The sink records every skipped record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/dbconverter/Orvida4Tables.h"
#include "sq/RKSQLite.h"
#include "testsupport/Orvida4DatabaseWriter.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace orvida4test {

struct SkippedRecord {
  std::u16string table;
  UINT oid = 0;
  bool operator==(const SkippedRecord& o) const { return table == o.table && oid == o.oid; }
};

inline void PrintTo(const SkippedRecord& r, std::ostream* os) { *os << plat::ToUtf8(r.table) << " " << r.oid; }

class RecordingSink : public COrvida4SkippedRecords {
 public:
  void RecordSkipped(LPCWSTR table, UINT oid, const CString& cause) override {
    lines.push_back({table, oid});
    causes.push_back(cause);
  }
  std::vector<SkippedRecord> lines;
  std::vector<CString> causes;
};

inline std::string Utf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

class SourceFixture : public ::testing::Test {
 protected:
  // Writes the database; the source is opened afterwards by Open.
  void Write(const std::function<void(testsupport::Orvida4DatabaseWriter&)>& fill) {
    {
      testsupport::Orvida4DatabaseWriter writer(Path());
      fill(writer);
    }
    m_written = m_dir.Read(kName);
    ASSERT_FALSE(m_written.empty());
  }
  CRKSQLite& Open() {
    EXPECT_EQ(OpenOrvida4Source(m_source, Path().c_str()), 0) << Utf8(m_source.GetLastErrorMsg());
    return m_source;
  }
  void TearDown() override {
    m_source.Close();
    if (m_written.empty()) return;
    EXPECT_TRUE(m_dir.Read(kName) == m_written) << "the source file changed";
    EXPECT_FALSE(m_dir.Exists(std::string(kName) + "-wal"));
    EXPECT_FALSE(m_dir.Exists(std::string(kName) + "-shm"));
    EXPECT_FALSE(m_dir.Exists(std::string(kName) + "-journal"));
  }
  std::u16string Path() const { return m_dir.Win(u"old.rkd4"); }

  static constexpr const char* kName = "old.rkd4";
  testsupport::TestFolder m_dir;
  CRKSQLite m_source;
  RecordingSink m_sink;
  std::string m_written;
};

}  // namespace orvida4test
