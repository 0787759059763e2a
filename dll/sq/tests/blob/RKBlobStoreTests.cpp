/*
 * Checks a blob store that keeps byte strings under unsigned ids in a SQLite table, each with a
 * time stamp. The fixture makes a new database file for each test and attaches the store to the
 * table "blobs". Blobs go in through Set and come back through Get or a walk with Iterate, and a
 * second connection confirms what really reached the file. Rows the tests need in a special state,
 * such as a NULL blob or an old stamp, are written with plain SQL. Output arguments are often
 * filled beforehand to show whether a call touched them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"

namespace {

using BlobBytes = std::vector<BYTE>;

// Expected for an id without a blob, and from Attach when the table is absent and may not be made.
constexpr int kBlobNotFound = 12;  // SQLITE_NOTFOUND
constexpr int kBlobMismatch = 20;  // SQLITE_MISMATCH
// Iterate returns false both at the end and on an error; GetLastResult tells the two apart, and
// this is the normal end.
constexpr int kBlobDone = 101;     // SQLITE_DONE
constexpr int kBlobRow = 100;      // SQLITE_ROW

// Contents that tell ids apart, of lengths 0 to 256.
BlobBytes BlobStoreBytesFor(UINT oid) {
  // Id 5 gives the five bytes 155, 162, 169, 176, 183; id 256 gives 256 bytes and id 257 none. The
  // contents follow from the id alone, so a check can compute them again instead of keeping them.
  BlobBytes bytes(oid % 257);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(oid * 31 + i * 7);
  return bytes;
}

BlobBytes BlobStoreContents(CRKMemFile& file) {
  // The length is the file's size, not its allocation, so spare room behind the written bytes does
  // not show up in a comparison.
  const BYTE* p = file.GetBuffer();
  return BlobBytes(p, p + file.GetFileSize());
}

LONGLONG BlobStorePosition(CRKMemFile& file) {
  // Starts at a value no real position has, so a call that sets nothing cannot pass for position
  // 0.
  LONGLONG pos = -1;
  file.GetFilePosition(pos);
  return pos;
}

void BlobStoreFill(CRKMemFile& file, const BlobBytes& bytes) {
  // Create leaves an open file of size 0, which is all an empty blob needs. Otherwise the position
  // ends up behind the written bytes.
  file.Create(u"", false, 0, 0);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

class BlobStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so the tests may rely on an attached
  // store.
  void SetUp() override {
    ASSERT_EQ(db_.Create(Path(), 1, true, true, false), 0);
    ASSERT_EQ(store_.Attach(u"blobs", true, &db_), 0);
  }

  LPCWSTR Path() const { return path_.c_str(); }

  // A second connection on the file, as another part of the program sees it.
  void OpenOther(CRKSQLite& other) const { ASSERT_EQ(other.Open(Path(), 1, false, true, true, 5), 0); }

  // What a second connection finds under the id: the bytes, or none.
  bool OtherSees(UINT oid, BlobBytes& bytes, LPCWSTR table = u"\"blobs\"") const {
    // A new connection for each call has no cached pages from the store's own, so it sees only
    // what was committed to the file.
    CRKSQLite other;
    EXPECT_EQ(other.Open(Path(), 1, true, true, true, 5), 0);
    CRKSQLite::CStatement statement(&other);
    // The table name is pasted into the SQL as it stands, so callers pass it already quoted.
    EXPECT_EQ(statement.Prepare(CString(u"SELECT bdata FROM ") + table + u" WHERE oid = ?1"), 0);
    statement.BindInt(1, oid);
    if (statement.Execute() != kBlobRow) return false;
    VXBlob blob;
    if (!statement.GetBlob(0, blob)) return false;
    bytes.assign(blob.Buffer(), blob.Buffer() + blob.Size());
    return true;
  }

  // The order of these members matters. path_ is built from folder_, and destruction runs
  // backwards: the store goes first, then the connection, and the folder last, when the database
  // is no longer in use.
  testsupport::TestFolder folder_;
  std::u16string path_ = folder_.Win(u"store.db");
  CRKSQLite db_;
  CRKBlobStore store_;
};

TEST_F(BlobStoreTest, AttachFindsOrMakesTheTable) {
  EXPECT_TRUE(store_.IsAttached());
  EXPECT_EQ(store_.GetTableName(), u"blobs");

  CRKBlobStore missing;
  // With creation switched off, a missing table is reported and must not be made as a side effect.
  EXPECT_EQ(missing.Attach(u"nothing", false, &db_), kBlobNotFound);
  EXPECT_FALSE(missing.IsAttached());
  EXPECT_FALSE(db_.TableExists(u"nothing"));
  EXPECT_NE(missing.Attach(u"", true, &db_), 0);
  EXPECT_NE(missing.Attach(u"x", true, nullptr), 0);
  EXPECT_FALSE(missing.IsAttached());

  // A connection given at construction serves an Attach without one.
  CRKBlobStore later(&db_);
  EXPECT_FALSE(later.IsAttached());
  EXPECT_EQ(later.Attach(u"blobs", false, nullptr), 0);
  EXPECT_TRUE(later.IsAttached());
  EXPECT_EQ(later.Close(), 0);
  EXPECT_FALSE(later.IsAttached());

  // The table has the three columns, and another connection sees it.
  CRKSQLite other;
  OpenOther(other);
  CRKSQLite::CStatement statement(&other);
  // SQLite resolves column names while preparing, so a missing ts or bdata fails here without any
  // row in the table.
  EXPECT_EQ(statement.Prepare(u"SELECT oid, ts, bdata FROM blobs"), 0);
  CRKBlobStore again;
  // Creation is off, so this succeeds only if the other connection finds the table in the file.
  EXPECT_EQ(again.Attach(u"blobs", false, &other), 0);
}

TEST_F(BlobStoreTest, AnUnattachedStoreRefusesEveryCall) {
  CRKBlobStore store;
  CRKMemFile file(false, 0, 0);
  BYTE byte = 0;
  // This count and the ids below are markers: refused calls must leave them alone, as the last two
  // checks verify.
  __int64 count = 7;
  std::vector<UINT> ids{1}, found;
  EXPECT_NE(store.Set(1, file), 0);
  EXPECT_NE(store.Set(1, &byte, 1), 0);
  EXPECT_NE(store.Get(1, file), 0);
  EXPECT_NE(store.Get(1, &byte, 1), 0);
  BlobBytes bytes;
  EXPECT_NE(store.Get(1, bytes), 0);
  EXPECT_NE(store.Get(ids, file, found), 0);
  EXPECT_NE(store.Delete(1), 0);
  EXPECT_NE(store.DeleteAll(), 0);
  EXPECT_FALSE(store.HasOid(1));
  EXPECT_NE(store.GetOids(ids), 0);
  EXPECT_NE(store.GetCount(count), 0);
  CRKSQLite::CStatement walk(&db_);
  UINT oid = 0;
  EXPECT_FALSE(store.Iterate(true, walk, oid, file));
  EXPECT_NE(store.GetLastResult(), 0);
  // A refused walk must not look like a finished one, or a caller would take an unattached store
  // for an empty one.
  EXPECT_NE(store.GetLastResult(), kBlobDone);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(ids, std::vector<UINT>{1});
}

TEST_F(BlobStoreTest, MissingIds) {
  CRKMemFile file;
  BlobStoreFill(file, {9, 8, 7});
  // Every output holds known values beforehand, so a partial write on a failed Get would show.
  BYTE buffer[3] = {1, 2, 3};
  double time = -1;
  EXPECT_EQ(store_.Get(5, file, &time), kBlobNotFound);
  EXPECT_EQ(store_.Get(5, buffer, 3, &time), kBlobNotFound);
  EXPECT_EQ(BlobStoreContents(file), (BlobBytes{9, 8, 7}));  // left as it was
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(time, -1);
  BlobBytes bytes{4};
  EXPECT_EQ(store_.Get(5, bytes), kBlobNotFound);
  EXPECT_EQ(bytes, BlobBytes{4});
  EXPECT_EQ(store_.Delete(5), kBlobNotFound);
  EXPECT_FALSE(store_.HasOid(5));
  // When none of the ids exists, the list form fails as a whole and keeps the old list.
  std::vector<UINT> found{42};
  EXPECT_EQ(store_.Get(std::vector<UINT>{5, 6}, file, found), kBlobNotFound);
  EXPECT_EQ(found, std::vector<UINT>{42});

  __int64 count = -1;
  EXPECT_EQ(store_.GetCount(count), 0);
  EXPECT_EQ(count, 0);
  // Listing an empty table is a success, so here the old content must go, unlike after a failed
  // Get.
  std::vector<UINT> oids{3};
  EXPECT_EQ(store_.GetOids(oids), 0);
  EXPECT_TRUE(oids.empty());
  // Deleting everything from an empty table succeeds, while deleting a single missing id is
  // reported.
  EXPECT_EQ(store_.DeleteAll(), 0);
}

TEST_F(BlobStoreTest, SetWritesTheFilesBytesAndReplaces) {
  // The written bytes of a file whose allocation is far larger.
  CRKMemFile source(false, 8192, 4096);
  const BlobBytes first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  source.Write(first.data(), 10);
  // The position in the middle shows that Set takes the whole file from its start and not just the
  // rest.
  source.Seek(4, CRKFile::eSeekBegin);
  // The largest 32-bit id would come back as -1 or be refused if it were treated as signed
  // anywhere on the way.
  EXPECT_EQ(store_.Set(0xFFFFFFFFu, source), 0);
  // The caller's file is as it was.
  EXPECT_EQ(source.GetFileSize(), 10);
  EXPECT_EQ(BlobStorePosition(source), 4);
  EXPECT_EQ(BlobStoreContents(source), first);

  BlobBytes seen;
  ASSERT_TRUE(OtherSees(0xFFFFFFFFu, seen));
  EXPECT_EQ(seen, first);

  // A file with other contents, positioned in the middle, holds exactly the blob.
  CRKMemFile target;
  BlobStoreFill(target, BlobBytes(300, 0xEE));
  // Get has to cut 300 bytes down to 10 and move the position from 150 to 0; neither would happen
  // by merely writing over the start.
  target.Seek(150, CRKFile::eSeekBegin);
  EXPECT_EQ(store_.Get(0xFFFFFFFFu, target), 0);
  EXPECT_EQ(target.GetFileSize(), 10);
  EXPECT_EQ(BlobStorePosition(target), 0);
  EXPECT_EQ(BlobStoreContents(target), first);
  // A vector, longer before, holds exactly the blob too.
  BlobBytes bytes(300, 0xEE);
  EXPECT_EQ(store_.Get(0xFFFFFFFFu, bytes), 0);
  EXPECT_EQ(bytes, first);

  // Replacing, shorter, through the bytes form.
  const BlobBytes second = {42, 43, 44};
  // Three bytes over ten: nothing of the first blob's tail may remain, and the count below must
  // stay at 1.
  EXPECT_EQ(store_.Set(0xFFFFFFFFu, second.data(), 3), 0);
  ASSERT_TRUE(OtherSees(0xFFFFFFFFu, seen));
  EXPECT_EQ(seen, second);
  EXPECT_EQ(store_.Get(0xFFFFFFFFu, target), 0);
  EXPECT_EQ(BlobStoreContents(target), second);
  EXPECT_EQ(store_.Get(0xFFFFFFFFu, bytes), 0);
  EXPECT_EQ(bytes, second);
  __int64 count = 0;
  EXPECT_EQ(store_.GetCount(count), 0);
  EXPECT_EQ(count, 1);
  std::vector<UINT> oids;
  EXPECT_EQ(store_.GetOids(oids), 0);
  EXPECT_EQ(oids, std::vector<UINT>{0xFFFFFFFFu});

  // A closed file is no blob to write.
  CRKMemFile closed;
  // The refused Set must also leave the stored blob alone, which the next Get confirms.
  EXPECT_NE(store_.Set(0xFFFFFFFFu, closed), 0);
  EXPECT_EQ(store_.Get(0xFFFFFFFFu, target), 0);
  EXPECT_EQ(BlobStoreContents(target), second);

  EXPECT_EQ(store_.Delete(0xFFFFFFFFu), 0);
  EXPECT_FALSE(store_.HasOid(0xFFFFFFFFu));
  EXPECT_FALSE(OtherSees(0xFFFFFFFFu, seen));
  EXPECT_EQ(store_.Delete(0xFFFFFFFFu), kBlobNotFound);
}

TEST_F(BlobStoreTest, TheBufferMustHaveTheBlobsLength) {
  const BlobBytes blob = {10, 20, 30, 40};
  ASSERT_EQ(store_.Set(7, blob.data(), 4), 0);
  struct Case {
    UINT bytes;
    int result;
  };
  // The exact length, one less, one more and zero: only the exact one may copy.
  for (const Case c : {Case{4, 0}, Case{3, kBlobMismatch}, Case{5, kBlobMismatch}, Case{0, kBlobMismatch}}) {
    BYTE buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    double time = -1;
    EXPECT_EQ(store_.Get(7, buffer, c.bytes, &time), c.result) << c.bytes;
    if (c.result == 0) {
      EXPECT_EQ(BlobBytes(buffer, buffer + 4), blob);
      EXPECT_GT(time, 0);
    } else {
      // All eight bytes are compared, so a copy of only the part that fits would be noticed too.
      EXPECT_EQ(BlobBytes(buffer, buffer + 8), BlobBytes(8, 0xEE)) << c.bytes;
    }
    // The first byte behind the four-byte blob must stay untouched even when the copy succeeds.
    EXPECT_EQ(buffer[4], 0xEE);
  }
}

TEST_F(BlobStoreTest, EmptyBlobsAreBlobsAndNullIsNone) {
  CRKMemFile empty(false, 0, 0);
  EXPECT_EQ(store_.Set(1, empty), 0);
  // A null pointer with length 0 still stores an empty blob and not NULL, so id 2 must behave
  // exactly like id 1.
  EXPECT_EQ(store_.Set(2, nullptr, 0), 0);
  for (UINT oid : {1u, 2u}) {
    CRKMemFile file;
    BlobStoreFill(file, {1, 2, 3});
    EXPECT_EQ(store_.Get(oid, file), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetFileSize(), 0);
    // Length 0 matches an empty blob, so no buffer is needed.
    EXPECT_EQ(store_.Get(oid, nullptr, 0), 0);
    BlobBytes bytes{1, 2};
    EXPECT_EQ(store_.Get(oid, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(store_.HasOid(oid));
    BlobBytes seen{9};
    EXPECT_TRUE(OtherSees(oid, seen));
    EXPECT_TRUE(seen.empty());
  }

  // A row whose column is NULL, written by other means, holds no blob.
  {
    CRKSQLite other;
    OpenOther(other);
    // The store's own calls above write empty blobs instead of NULL, so this row needs plain SQL.
    ASSERT_EQ(other.Execute(u"INSERT INTO blobs (oid, ts, bdata) VALUES (3, 45000.0, NULL)"), 0);
  }
  CRKMemFile file;
  BlobStoreFill(file, {5});
  EXPECT_EQ(store_.Get(3, file), kBlobNotFound);
  EXPECT_EQ(BlobStoreContents(file), BlobBytes{5});
  BlobBytes bytes{5};
  EXPECT_EQ(store_.Get(3, bytes), kBlobNotFound);
  EXPECT_EQ(bytes, BlobBytes{5});
  EXPECT_FALSE(store_.HasOid(3));
  __int64 count = 0;
  EXPECT_EQ(store_.GetCount(count), 0);
  // Three rows but two blobs: the count, the id list and the walk must agree in leaving out the
  // NULL row.
  EXPECT_EQ(count, 2);
  std::vector<UINT> oids;
  EXPECT_EQ(store_.GetOids(oids), 0);
  EXPECT_EQ(oids, (std::vector<UINT>{1, 2}));
  CRKSQLite::CStatement walk(&db_);
  UINT oid = 0;
  std::vector<UINT> walked;
  // The pattern for a walk: true on the first call starts it, false on later calls moves it on,
  // and the caller's statement holds the place between them.
  for (bool first = true; store_.Iterate(first, walk, oid, file); first = false) walked.push_back(oid);
  EXPECT_EQ(walked, (std::vector<UINT>{1, 2}));
  EXPECT_EQ(store_.GetLastResult(), kBlobDone);
}

TEST_F(BlobStoreTest, TimeStamps) {
  // Taken before the Set, so it is a lower bound for the stamp.
  const double before = COleDateTime::GetCurrentTime();
  const BYTE a[2] = {1, 2};
  ASSERT_EQ(store_.Set(1, a, 2), 0);
  double time = 0;
  CRKMemFile file;
  ASSERT_EQ(store_.Get(1, file, &time), 0);
  // Now, to the second; a minute either side is generous.
  const double minute = 1.0 / (24 * 60);
  EXPECT_GE(time, before - minute);
  EXPECT_LE(time, static_cast<double>(COleDateTime::GetCurrentTime()) + minute);

  // A known old stamp, set from elsewhere.
  {
    CRKSQLite other;
    OpenOther(other);
    // 40000.5 is exact in binary, so the later comparison can demand equality; it also lies far
    // before "now".
    ASSERT_EQ(other.Execute(u"UPDATE blobs SET ts = 40000.5 WHERE oid = 1"), 0);
  }
  // touch false replaces the bytes and keeps the stamp.
  const BYTE b[3] = {3, 4, 5};
  ASSERT_EQ(store_.Set(1, b, 3, false), 0);
  BYTE back[3] = {};
  ASSERT_EQ(store_.Get(1, back, 3, &time), 0);
  EXPECT_EQ(time, 40000.5);
  EXPECT_EQ(BlobBytes(back, back + 3), BlobBytes(b, b + 3));
  // touch true makes it now again.
  ASSERT_EQ(store_.Set(1, b, 3, true), 0);
  ASSERT_EQ(store_.Get(1, file, &time), 0);
  // The old stamp of 40000.5 would fail this, so passing it proves that the stamp was renewed.
  EXPECT_GE(time, before - minute);

  // A new blob without touch has no stamp to keep: it is stamped now.
  ASSERT_EQ(store_.Set(2, a, 2, false), 0);
  ASSERT_EQ(store_.Get(2, file, &time), 0);
  EXPECT_GE(time, before - minute);
}

TEST_F(BlobStoreTest, ATableNameIsOnlyAName) {
  // This table must outlive the attaches below; one of the names contains a DROP for it.
  ASSERT_EQ(db_.Execute(u"CREATE TABLE victim (x)"), 0);
  // The names hold a quote inside, a quote followed by SQL, a quote that sets the name apart from
  // the fixture's "blobs" only at its end, and nothing but quotes.
  const char16_t* names[] = {u"we\"ird", u"x\" (a); DROP TABLE victim; --", u"blobs\"", u"\"\""};
  std::vector<CRKBlobStore> stores(std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    ASSERT_EQ(stores[i].Attach(names[i], true, &db_), 0) << i;
    EXPECT_EQ(stores[i].GetTableName(), names[i]);
    EXPECT_TRUE(db_.TableExists(names[i]));
    // Each table gets its own byte, 1 to 4, under the same id, so a store that reads another's
    // table returns the wrong number.
    const BYTE byte = static_cast<BYTE>(i + 1);
    EXPECT_EQ(stores[i].Set(1, &byte, 1), 0);
  }
  EXPECT_TRUE(db_.TableExists(u"victim"));
  // Each store reads its own table, never the one of a similar name.
  for (size_t i = 0; i < std::size(names); ++i) {
    BYTE byte = 0;
    EXPECT_EQ(stores[i].Get(1, &byte, 1), 0);
    EXPECT_EQ(byte, i + 1);
    __int64 count = 0;
    EXPECT_EQ(stores[i].GetCount(count), 0);
    EXPECT_EQ(count, 1);
  }
  // The fixture's "blobs" received nothing, although one of the names differs from it by a single
  // quote.
  EXPECT_FALSE(store_.HasOid(1));
  BlobBytes seen;
  // Inside a quoted SQL name a quote is doubled, so we"ird is written "we""ird".
  ASSERT_TRUE(OtherSees(1, seen, u"\"we\"\"ird\""));
  EXPECT_EQ(seen, BlobBytes{1});
}

TEST_F(BlobStoreTest, IterateDeliversEveryBlobOnce) {
  constexpr UINT kCount = 10000;
  {
    // One transaction for all the inserts, since otherwise each of the 10000 would be committed on
    // its own.
    CSQLiteTransaction transaction(&db_, false);
    ASSERT_TRUE(transaction.BeginTrans());
    // Ids spread beyond 2^31, written out of order.
    for (UINT i = 0; i < kCount; ++i) {
      // 7919 has no factor in common with 10000, so each index from 0 to 9999 comes up exactly
      // once, out of order. For i = 1 the id is 7919 * 429497 + 1 = 3401186744, above 2^31; the
      // largest, 4294540504, still fits in 32 bits.
      const UINT oid = (i * 7919u) % kCount * 429497u + 1;
      const BlobBytes bytes = BlobStoreBytesFor(oid);
      ASSERT_EQ(store_.Set(oid, bytes.data(), static_cast<UINT>(bytes.size())), 0);
    }
    ASSERT_TRUE(transaction.Commit());
  }
  std::vector<bool> seen(kCount);
  CRKSQLite::CStatement walk(&db_);
  CRKMemFile file;
  UINT oid = 0;
  UINT delivered = 0;
  for (bool first = true; store_.Iterate(first, walk, oid, file); first = false) {
    ++delivered;
    // Undoes the formula that made the id. The bound on the index must hold before it is used on
    // "seen".
    ASSERT_EQ((oid - 1) % 429497u, 0u) << oid;
    const UINT index = (oid - 1) / 429497u;
    ASSERT_LT(index, kCount);
    EXPECT_FALSE(seen[index]) << oid;
    seen[index] = true;
    ASSERT_EQ(BlobStoreContents(file), BlobStoreBytesFor(oid)) << oid;
    // The same file is reused for blobs of different lengths, and each must arrive rewound.
    ASSERT_EQ(BlobStorePosition(file), 0);
  }
  EXPECT_EQ(store_.GetLastResult(), kBlobDone);
  EXPECT_EQ(delivered, kCount);

  // Several ids at once: those that exist, in the order asked, one after the other.
  const std::vector<UINT> asked = {429497u * 5 + 1, 2, 429497u * 3 + 1, 429497u * 5 + 1};
  std::vector<UINT> found;
  ASSERT_EQ(store_.Get(asked, file, found), 0);
  EXPECT_EQ(found, (std::vector<UINT>{asked[0], asked[2], asked[3]}));
  BlobBytes expected;
  for (UINT id : found) {
    const BlobBytes b = BlobStoreBytesFor(id);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(BlobStoreContents(file), expected);
  EXPECT_EQ(BlobStorePosition(file), 0);

  EXPECT_EQ(store_.DeleteAll(), 0);
  __int64 count = -1;
  EXPECT_EQ(store_.GetCount(count), 0);
  EXPECT_EQ(count, 0);
  // On an empty table the very first call already returns false, with the normal end as its
  // result.
  EXPECT_FALSE(store_.Iterate(true, walk, oid, file));
  EXPECT_EQ(store_.GetLastResult(), kBlobDone);
}

TEST_F(BlobStoreTest, IterateInPlaceGivesTheBytesOfEveryBlobAndSkipsNull) {
  // SQLite's largest page is 65536 bytes, so 70000 bytes cannot fit in one page whatever the page
  // size.
  const BlobBytes large(70000, 0xA5);  // beyond one page: the row's overflow pages
  ASSERT_EQ(store_.Set(4, BlobStoreBytesFor(4).data(), static_cast<UINT>(BlobStoreBytesFor(4).size())), 0);
  ASSERT_EQ(store_.Set(2, nullptr, 0), 0);
  ASSERT_EQ(store_.Set(9, large.data(), static_cast<UINT>(large.size())), 0);
  {
    CRKSQLite other;
    OpenOther(other);
    ASSERT_EQ(other.Execute(u"INSERT INTO blobs (oid, ts, bdata) VALUES (6, 45000.0, NULL)"), 0);
  }
  CRKSQLite::CStatement walk(&db_);
  UINT oid = 0;
  const BYTE* data = nullptr;
  UINT bytes = 0;
  std::vector<std::pair<UINT, BlobBytes>> walked;
  for (bool first = true; store_.Iterate(first, walk, oid, data, bytes); first = false) {
    // An empty blob comes as a null pointer with length 0; the range built from it below is still
    // a valid empty one.
    if (bytes == 0) EXPECT_EQ(data, nullptr) << oid;
    // The bytes are copied before the next step, since SQLite's pointers to column data last only
    // until then.
    walked.emplace_back(oid, BlobBytes(data, data + bytes));
  }
  EXPECT_EQ(store_.GetLastResult(), kBlobDone);
  // Stored in the order 4, 2, 9 but expected by ascending id, without the NULL row 6.
  const std::vector<std::pair<UINT, BlobBytes>> expected = {{2, {}}, {4, BlobStoreBytesFor(4)}, {9, large}};
  EXPECT_EQ(walked, expected);
  // The memory-file walk on the same statement delivers the same.
  CRKMemFile file;
  std::vector<std::pair<UINT, BlobBytes>> filed;
  // Passing true again restarts the statement that the first walk ran to its end.
  for (bool first = true; store_.Iterate(first, walk, oid, file); first = false)
    filed.emplace_back(oid, BlobStoreContents(file));
  EXPECT_EQ(filed, expected);
}

// Under ThreadSanitizer too (the suite's name ends in Threads).
using BlobStoreThreads = BlobStoreTest;

TEST_F(BlobStoreThreads, OneStoreServesTwoThreads) {
  constexpr UINT kPerThread = 400;
  // One counter for each thread, so the threads share no counter and the checks wait until both
  // have been joined.
  std::vector<int> failures(2);
  auto work = [&](int t) {
    // Thread 0 writes ids from 0 and thread 1 from 100000, 400 each, so the ranges never meet. 400
    // ids in a row also cover every length from 0 to 256.
    const UINT base = static_cast<UINT>(t) * 100000;
    for (UINT i = 0; i < kPerThread; ++i) {
      const BlobBytes bytes = BlobStoreBytesFor(base + i);
      if (store_.Set(base + i, bytes.data(), static_cast<UINT>(bytes.size())) != 0) ++failures[t];
      CRKMemFile file;
      if (store_.Get(base + i, file) != 0 || BlobStoreContents(file) != bytes) ++failures[t];
      // The other thread's blobs, when there, are whole.
      const UINT theirs = static_cast<UINT>(1 - t) * 100000 + i;
      const int result = store_.Get(theirs, file);
      // The other thread may not have got that far, so "not found" is fine. A blob that is found
      // must be complete, and any other result counts as a failure.
      if (result == 0 ? BlobStoreContents(file) != BlobStoreBytesFor(theirs) : result != kBlobNotFound) ++failures[t];
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures, (std::vector<int>{0, 0}));
  __int64 count = 0;
  EXPECT_EQ(store_.GetCount(count), 0);
  EXPECT_EQ(count, 2 * kPerThread);
  BlobBytes seen;
  // The last id of the second thread, 100399, has 169 bytes, so this does not compare two empty
  // blobs.
  ASSERT_TRUE(OtherSees(100000 + kPerThread - 1, seen));
  EXPECT_EQ(seen, BlobStoreBytesFor(100000 + kPerThread - 1));
}

// Reads a big-endian number from the file's bytes.
uint32_t BlobStoreBigEndian(const std::string& bytes, size_t at, int width) {
  // The bytes 01 02 with width 2 give 258. at() throws for an offset past the end instead of
  // reading there.
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<BYTE>(bytes.at(at + i));
  return v;
}

TEST_F(BlobStoreTest, ADamagedPageStopsIterateWithItsError) {
  constexpr UINT kCount = 3000;
  {
    CSQLiteTransaction transaction(&db_, false);
    ASSERT_TRUE(transaction.BeginTrans());
    // 3000 rows of 200 bytes are about 600000 bytes, far more than one page of any size holds, so
    // the table's tree gets more than one level.
    const BlobBytes bytes(200, 0x5A);
    for (UINT oid = 1; oid <= kCount; ++oid) ASSERT_EQ(store_.Set(oid, bytes.data(), 200), 0);
    ASSERT_TRUE(transaction.Commit());
  }
  CRKSQLite::CStatement query(&db_);
  ASSERT_EQ(query.Prepare(u"SELECT (SELECT rootpage FROM sqlite_schema WHERE name = 'blobs'),"
                          u" (SELECT page_size FROM pragma_page_size)"),
            0);
  ASSERT_EQ(query.Execute(), kBlobRow);
  const uint32_t root = static_cast<uint32_t>(query.GetInt(0));
  const size_t pageSize = static_cast<size_t>(query.GetInt(1));
  // The statement is finalised before its connection closes. Store and connection are then closed
  // before the file is read and changed, so no cached page can hide the damage.
  query.Finalize();
  store_.Close();
  db_.Close();

  // The table's root is an interior page (type 5) over its leaves; a leaf
  // from the middle of the table gets garbage.
  const std::string path = folder_.Posix("store.db");
  const std::string file = folder_.Read("store.db");
  ASSERT_EQ(file.size() % pageSize, 0u);
  // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize.
  const size_t rootAt = (root - 1) * pageSize;
  ASSERT_EQ(static_cast<BYTE>(file.at(rootAt)), 5);
  // The cell count is the two-byte number at offset 3 of the page header.
  const uint32_t cells = BlobStoreBigEndian(file, rootAt + 3, 2);
  ASSERT_GE(cells, 2u);
  // An interior page's header takes 12 bytes, followed by one two-byte offset for each cell. With
  // 20 cells the middle one is entry 10, found at rootAt + 32. The offset it holds counts from the
  // start of the page.
  const uint32_t cellAt = BlobStoreBigEndian(file, rootAt + 12 + 2 * (cells / 2), 2);
  // An interior cell begins with the four-byte number of its child page.
  const uint32_t leaf = BlobStoreBigEndian(file, rootAt + cellAt, 4);
  // Page 1 holds the schema; damage there would already break the opening instead of the walk.
  ASSERT_GT(leaf, 1u);
  ASSERT_LE(leaf * pageSize, file.size());
  {
    std::string garbage(pageSize, '\0');
    // The first byte comes out as 17 ^ 0xA7 = 182, which is none of SQLite's page types (2, 5, 10
    // and 13), so the page cannot be read as a leaf.
    for (size_t i = 0; i < pageSize; ++i) garbage[i] = static_cast<char>((i * 131 + 17) ^ 0xA7);
    // Opening for both input and output keeps the rest of the file; output alone would truncate
    // it. The block closes the stream before the database is opened again.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>((leaf - 1) * pageSize));
    out.write(garbage.data(), static_cast<std::streamsize>(pageSize));
    ASSERT_TRUE(out.good());
  }

  CRKSQLite reopened;
  ASSERT_EQ(reopened.Open(Path(), 1, false, true, true, 5), 0);
  CRKBlobStore store;
  // Attaching still works because the schema is intact; the damage shows only when the walk
  // reaches the leaf.
  ASSERT_EQ(store.Attach(u"blobs", false, &reopened), 0);
  CRKSQLite::CStatement walk(&reopened);
  CRKMemFile blob;
  UINT oid = 0;
  UINT delivered = 0;
  for (bool first = true; store.Iterate(first, walk, oid, blob); first = false) ++delivered;
  EXPECT_NE(store.GetLastResult(), kBlobDone);
  EXPECT_NE(store.GetLastResult(), kBlobRow);
  EXPECT_NE(store.GetLastResult(), 0);
  EXPECT_EQ(store.GetLastResult(), 11);  // SQLITE_CORRUPT
  // The leaves before the damaged one are delivered and the walk stops there, so the number lies
  // strictly between none and all.
  EXPECT_GT(delivered, 0u);
  EXPECT_LT(delivered, kCount);
}

}  // namespace
