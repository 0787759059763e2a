#pragma once
// What the maintenance tests share: a long statement, counting handlers and
// whole-file reads.
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "connection/SqTestDatabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/FileBytes.h"

namespace sqmaint {

// Counts through the rows of a recursive query: millions of virtual-machine
// steps, long enough that only an interrupt ends it early.
inline const char16_t kLongStatement[] =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) "
    u"SELECT count(*) FROM c";
// A statement of a few thousand steps.
inline const char16_t kShortStatement[] =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) SELECT count(*) FROM c";

// A handler's record of its calls; it interrupts from call number stopAt on (0: never).
struct HandlerCalls {
  std::atomic<int> calls{0};
  int stopAt = 0;
};

inline int CountingHandler(DWORD_PTR user) {
  auto* record = reinterpret_cast<HandlerCalls*>(user);
  int n = ++record->calls;
  return record->stopAt > 0 && n >= record->stopAt ? 1 : 0;
}

inline CRKSQLite::SPHData Counting(HandlerCalls& record, int steps = 100) {
  return {CountingHandler, reinterpret_cast<DWORD_PTR>(&record), steps};
}

// Creates the file with the table t, runs the script on it and closes it.
inline void ClosedFileWith(const std::u16string& path, const char16_t* script) {
  CRKSQLite db;
  sqtest::CreateWithTable(db, path);
  ASSERT_EQ(db.Execute(script), 0);
  db.Close();
}

inline std::string FileBytes(const std::string& path) {
  return testsupport::FileBytes(path);
}

}  // namespace sqmaint
