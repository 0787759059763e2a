// Damaged stored queries: a list count beyond the bytes of its record fails
// the filter's load without allocating for it, and a stored set of queries
// whose count or one record does not load fails as a whole, keeps the
// caller's list and the stored value, and logs where it broke.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/query/QueryManagerSearchTestSupport.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/AddressSpaceLimit.h"
#include "testsupport/FreshProcess.h"
#include "win32/OleDateTime.h"
#include "win32/WinError.h"

namespace {

using QueryStoredFormsData = std::vector<BYTE>;

QueryStoredFormsData QueryStoredFormsContents(CRKMemFile& file) {
  const LONGLONG size = file.GetFileSize();
  QueryStoredFormsData bytes(static_cast<size_t>(size));
  file.Rewind();
  if (size > 0) file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

QueryStoredFormsData QueryStoredFormsBytes(const std::function<void(CRKFile&)>& write) {
  CRKMemFile file(false, 4096, 4096);
  write(file);
  return QueryStoredFormsContents(file);
}

void QueryStoredFormsFill(CRKMemFile& file, const QueryStoredFormsData& bytes) {
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
}

constexpr unsigned int kQueryStoredFormsHugeCount = 0xFFFFFFFF;

// Some bytes after a damaged count, fewer than one element of most lists.
void QueryStoredFormsTail(CRKFile& file) {
  for (int i = 0; i < 28; ++i) file << static_cast<BYTE>('A');
}

TEST(RKQueryStoredForms, ListCountsBeyondTheRecordFailItsLoadWithoutAllocatingForThem) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  CRKQuery query(nullptr);
  using Q = CRKQueryBase;
  const COleDateTime stamp(2024, 5, 6, 7, 8, 9);
  // Each record: the filter's head (none for a result set), the fields
  // before the damaged count, the count 0xFFFFFFFF and a few bytes.
  const struct Case {
    const char* what;
    int filter;
    std::function<void(CRKFile&)> fields;
  } cases[] = {
      {"metadata groups", Q::eQueryMetadata, [](CRKFile& f) { f << static_cast<WORD>(2) << 20 << 1 << true; }},
      {"metadata tags", Q::eQueryMetadata,
       [](CRKFile& f) { f << static_cast<WORD>(2) << 20 << 1 << true << 1u << 7u; }},
      {"metadata values", Q::eQueryMDValues0, [](CRKFile& f) { f << static_cast<WORD>(1) << 0 << 5u << false; }},
      {"dates", Q::eQueryDateTime, [](CRKFile& f) { f << static_cast<WORD>(1) << 0 << 2000; }},
      {"attribute conditions", Q::eQueryAttributes, [](CRKFile& f) { f << static_cast<WORD>(1) << 0; }},
      {"collections", Q::eQueryCols, [](CRKFile& f) { f << static_cast<WORD>(2) << 1; }},
      {"categories", Q::eQueryCats, [](CRKFile& f) { f << static_cast<WORD>(1) << 1; }},
      {"folders", Q::eQueryFolders, [](CRKFile& f) { f << static_cast<WORD>(1); }},
      {"result set keys", 0, [&](CRKFile& f) { f << static_cast<WORD>(1) << stamp; }},
      {"result set entries", 0, [&](CRKFile& f) { f << static_cast<WORD>(1) << stamp << 1u << 0u; }},
  };
  const auto record = [&](const Case& c) {
    return QueryStoredFormsBytes([&](CRKFile& f) {
      if (c.filter != 0) f << static_cast<WORD>(1) << c.filter << 1 << stamp;
      c.fields(f);
      f << kQueryStoredFormsHugeCount;
      QueryStoredFormsTail(f);
    });
  };
  // The metadata text filter whose group count asks for 16 GiB in 65 bytes.
  ASSERT_EQ(record(cases[0]).size(), 65u);
  for (const Case& c : cases) {
    CRKMemFile file(false, 4096, 4096);
    QueryStoredFormsFill(file, record(c));
    DWORD code = 0;
    DWORD system = 0;
    try {
      if (c.filter != 0)
        query.GetQuery(static_cast<Q::EQueryID>(c.filter))->Load(&file);
      else
        Q::CResultSet().Load(&file);
    } catch (const CRKException& e) {
      code = e.GetCode();
      system = e.GetSystemCode();
    }
    EXPECT_EQ(code, static_cast<DWORD>(RKERR_FILE_READ)) << c.what;
    EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF)) << c.what;
  }
  // A query record counting more filter records or results than it holds.
  const QueryStoredFormsData queryRecord = QueryStoredFormsBytes([](CRKFile& f) {
    f << static_cast<WORD>(1) << CString(u"ID") << CString(u"Name") << CString() << 0 << 5u << false
      << kQueryStoredFormsHugeCount;
    QueryStoredFormsTail(f);
  });
  CRKMemFile file(false, 4096, 4096);
  QueryStoredFormsFill(file, queryRecord);
  EXPECT_FALSE(query.Load(&file, true));
}

// A stored set of one whole query, with the count and bytes it is stored with.
QueryStoredFormsData QueryStoredFormsSet(CRKQueryManager& manager, unsigned int count, size_t keep) {
  CRKQuery query(&manager);
  query.Name() = u"Stored";
  QueryStoredFormsData bytes = QueryStoredFormsBytes([&](CRKFile& f) {
    f << static_cast<WORD>(1) << count;
    EXPECT_TRUE(query.Store(&f, false));
    EXPECT_TRUE(query.Store(&f, false));
  });
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

QueryStoredFormsData QueryStoredFormsStored(querysearchtest::SearchDatabase& db) {
  CRKMemFile file(false, 8192, 4096);
  EXPECT_TRUE(db.Engine().Settings()->GetFile(u"filter.defs", &file));
  return QueryStoredFormsContents(file);
}

TEST(RKQueryStoredForms, AStoredSetThatDoesNotLoadFailsAndKeepsTheListAndTheStoredValue) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::LimitAddressSpace();
  querysearchtest::SearchDatabase db;
  CRKQueryManager& manager = db.Manager();
  const QueryStoredFormsData whole = QueryStoredFormsSet(manager, 2, static_cast<size_t>(-1));
  const size_t firstEnd = 6 + (whole.size() - 6) / 2;
  const auto from = [](size_t offset) { return "from offset " + std::to_string(offset) + " on"; };
  const struct {
    const char* what;
    QueryStoredFormsData stored;
    std::string broke;  // where the log says it broke
  } cases[] = {
      {"the second record cut", QueryStoredFormsSet(manager, 2, whole.size() - 3), from(firstEnd)},
      {"a count beyond the records", QueryStoredFormsSet(manager, 3, whole.size()), from(whole.size())},
      {"a count of 0xFFFFFFFF and nothing after it", {1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, from(2)},
  };
  for (const auto& c : cases) {
    CRKMemFile value(false, 4096, 4096);
    QueryStoredFormsFill(value, c.stored);
    ASSERT_TRUE(db.Engine().Settings()->SetFile(u"filter.defs", &value)) << c.what;

    const size_t logBefore = db.LogText().size();
    auto* kept = new CRKQuery(&manager);
    kept->Name() = u"Kept";
    CRKQueryStack list;
    list.push_back(kept);
    // (A set taken as loaded would be built on: no later case then.)
    ASSERT_FALSE(manager.GetQueries(list)) << c.what;
    ASSERT_EQ(list.size(), 1u) << c.what;
    EXPECT_EQ(list[0], kept) << c.what;
    EXPECT_EQ(kept->Name(), CString(u"Kept")) << c.what;

    const std::string log = db.LogText().substr(logBefore);
    EXPECT_NE(log.find("filter.defs"), std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find(c.broke), std::string::npos) << c.what << "\n" << log;

    // Nothing is built on a set that did not load: the stored value stays.
    CRKQuery added(&manager);
    added.Name() = u"Added";
    EXPECT_FALSE(manager.AddQuery(&added, 0)) << c.what;
    EXPECT_FALSE(manager.DeleteQuery(u"NO-SUCH-ID", 0)) << c.what;
    EXPECT_EQ(QueryStoredFormsStored(db), c.stored) << c.what;
  }

  // The whole set still loads.
  CRKMemFile value(false, 4096, 4096);
  QueryStoredFormsFill(value, whole);
  ASSERT_TRUE(db.Engine().Settings()->SetFile(u"filter.defs", &value));
  CRKQueryStack stack;
  ASSERT_TRUE(manager.GetQueries(stack));
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0]->Name(), CString(u"Stored"));
}

}  // namespace
