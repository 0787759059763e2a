// The shared-memory record channel: its edge cases with the writer and a
// reader in two processes, a reader that waits in another process, the
// self-test at every size, areas damaged on purpose, and objects that only
// their user can open.
#include "webservices/monitor/RKWSIPC.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// A channel name no other test or run shares.
CString IPCTestName(const char* what) {
  static std::atomic<int> serial{0};
  return CString(plat::FromUtf8(std::string("OrvIPCTest-") + what + "-" + std::to_string(::getpid()) + "-" +
                                std::to_string(serial++))
                     .c_str());
}

// The records as lines "type value1 value2 length text", for comparing in one go.
std::string IPCTestRecords(const std::vector<CRKWSIPC::SRecord>& records) {
  std::string out;
  for (const CRKWSIPC::SRecord& r : records) {
    out += std::to_string(r.Type) + " " + std::to_string(r.Value1) + " " + std::to_string(r.Value2) + " " +
           std::to_string(r.Length) + " " + (r.Text ? plat::ToUtf8(r.Text) : std::string("(none)")) + "\n";
  }
  return out;
}

bool IPCTestEventSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// A text of n characters.
std::u16string IPCTestText(size_t n, char16_t c = u'x') { return std::u16string(n, c); }

struct IPCTestWrite {
  DWORD type;
  std::u16string text;
  bool noText;  // null instead of the text
  DWORD value1;
  bool accepted;
};

std::vector<IPCTestWrite> IPCTestNumberedWrites(int n, size_t characters) {
  std::vector<IPCTestWrite> writes;
  for (int i = 0; i < n; ++i)
    writes.push_back({1, IPCTestText(characters, static_cast<char16_t>(u'a' + i)), false, static_cast<DWORD>(i), true});
  return writes;
}

// The entries of /dev/shm that hold the objects of a channel (a mapping, a mutex, an event).
std::vector<std::string> IPCTestSharedObjects(const CString& name) {
  const std::string n = wstest::Utf8(name);
  const std::string ends[] = {"-map-" + n, "-mtx-" + n + "Mtx", "-evt-" + n + "EvAvail"};
  std::vector<std::string> found;
  if (DIR* dir = ::opendir("/dev/shm")) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      for (const std::string& end : ends)
        if (file.size() > end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0)
          found.push_back("/dev/shm/" + file);
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

// Each row: the writing object (this process) makes a channel of `size`
// bytes and writes; a reading object in a child process opens the name (or
// another one), may try to write, and reads.
TEST(RKWSIPC, EdgeCasesBetweenTwoProcesses) {
  struct Case {
    const char* what;
    DWORD size;
    std::vector<IPCTestWrite> writes;
    bool eventSetBefore;  // the writer sets the event by hand before the reader comes
    bool openAnotherName;
    bool readerWrites;
    bool emptying;
    std::string expected;  // what the reader reports
  };
  // A record of 92 bytes: 20 of head, 36 characters with the terminator.
  const std::u16string fits = IPCTestText(35);
  const Case cases[] = {
      {"a record of exactly S - 8 bytes is accepted", 100, {{5, fits, false, 1, true}}, false, false, false, false,
       "open 1 read 1 event 1\n5 1 2 72 " + plat::ToUtf8(fits) + "\n"},
      {"one byte more is refused", 99, {{5, fits, false, 1, false}}, false, false, false, false,
       "open 1 read 0 event 0\n"},
      // Records of 42 bytes in an area of 192: each make-room step drops the two oldest.
      {"a full channel drops the oldest first and keeps the newest in order", 200,
       IPCTestNumberedWrites(10, 10), false, false, false, false,
       "open 1 read 1 event 1\n"
       "1 6 2 22 gggggggggg\n1 7 2 22 hhhhhhhhhh\n1 8 2 22 iiiiiiiiii\n1 9 2 22 jjjjjjjjjj\n"},
      {"reading with emptying from an empty channel answers false and resets the event", 400, {}, true, false, false,
       true, "open 1 read 0 event 0\n"},
      {"a record without text is read back without text", 400,
       {{7, u"", true, 1, true}, {8, u"", false, 3, true}}, false, false, false, true,
       "open 1 read 1 event 0\n7 1 2 0 (none)\n8 3 2 0 (none)\n"},
      {"opening a name nobody made fails with the error in the log", 400, {}, false, true, false, false,
       "open 0 read 0 event 0\nlogged 1\n"},
      {"an opened channel refuses to write", 400, {{1, u"mine", false, 1, true}}, false, false, true, false,
       "open 1 write 0 read 1 event 1\n1 1 2 10 mine\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TestFolder dir;
    const CString name = IPCTestName("edge");
    CRKWSIPC writer(name, c.size, nullptr);
    ASSERT_TRUE(writer.Create());
    EXPECT_TRUE(writer.IsOpen());
    for (const IPCTestWrite& w : c.writes)
      EXPECT_EQ(writer.Write(w.type, w.noText ? nullptr : w.text.c_str(), w.value1, 2), w.accepted);
    if (c.eventSetBefore) SetEvent(writer.EventRecordsAvailable());

    testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
      wstest::ServiceLog log(dir, u"reader.log");
      const CString openName = c.openAnotherName ? name + u"-nobody" : name;
      CRKWSIPC reader(openName, c.size, log.Log());
      const bool opened = reader.Open();
      out = std::string("open ") + (opened ? "1" : "0");
      if (c.readerWrites) out += std::string(" write ") + (reader.Write(9, u"theirs", 1, 2) ? "1" : "0");
      std::vector<CRKWSIPC::SRecord> records;
      const bool read = reader.Read(records, c.emptying);
      out += std::string(" read ") + (read ? "1" : "0") + " event " +
             (IPCTestEventSet(reader.EventRecordsAvailable()) ? "1" : "0") + "\n" + IPCTestRecords(records);
      if (c.openAnotherName) {
        const std::string expected = "Failed to open file mapping for " + wstest::Utf8(openName) + " with 2";
        out += std::string("logged ") + (log.Text().find(expected) != std::string::npos ? "1" : "0") + "\n";
      }
      return 0;
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, c.expected);
  }
}

TEST(RKWSIPC, ReaderInAnotherProcessWakesForARecordAndWhenTheWriterGoes) {
  const CString name = IPCTestName("wake");
  const std::u16string readyName = plat::FromUtf8(wstest::Utf8(name) + "-ready");
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  ASSERT_NE(ready, nullptr);
  auto writer = std::make_unique<CRKWSIPC>(name, 1024, nullptr);
  ASSERT_TRUE(writer->Create());
  // Collected after the writer went: the child waits for its farewell.
  const testsupport::RunningChild running = testsupport::StartChild([&](std::string& out) {
    HANDLE readerReady = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    CRKWSIPC reader(name, 1024, nullptr);
    if (!readerReady || !reader.Open()) return 1;
    SetEvent(readerReady);
    // The first record, then the writer's farewell pulse.
    if (WaitForSingleObject(reader.EventRecordsAvailable(), testsupport::kHangMilliseconds) != WAIT_OBJECT_0) return 2;
    std::vector<CRKWSIPC::SRecord> records;
    reader.Read(records, true);
    out = IPCTestRecords(records);
    SetEvent(readerReady);
    if (WaitForSingleObject(reader.EventRecordsAvailable(), testsupport::kHangMilliseconds) != WAIT_OBJECT_0) return 3;
    return 0;
  });
  ASSERT_EQ(WaitForSingleObject(ready, testsupport::kHangMilliseconds), WAIT_OBJECT_0);
  ResetEvent(ready);
  EXPECT_TRUE(writer->Write(3, u"hello", 4, 5));
  ASSERT_EQ(WaitForSingleObject(ready, testsupport::kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_FALSE(IPCTestEventSet(writer->EventRecordsAvailable()));  // the reader emptied it
  writer.reset();
  const testsupport::ChildResult child = testsupport::FinishChild(running);
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out, "3 4 5 12 hello\n");
  CloseHandle(ready);
  // Both ends are gone: the name is free (the forked child's copies of this
  // process's descriptors kept it from removing the objects itself; they
  // count as left behind now and are removed here).
  CRKWSIPC after(name, 1024, nullptr);
  EXPECT_FALSE(after.Open());
}

// Under AddressSanitizer in the test build: a fault in the make-room step or
// the reads at any size ends the test.
TEST(RKWSIPC, SelfTestRunsAtEverySizeAndLeavesNoObjects) {
  CRKWSIPC::Test();
  CString name;
  name.Format(u"RKWSIPC.Test.%lu", static_cast<ULONG>(GetCurrentProcessId()));
  EXPECT_TRUE(IPCTestSharedObjects(name).empty());
}

TEST(RKWSIPC, SameProcessReaderSeesRecordsUntilEmptiedAndRewind) {
  const CString name = IPCTestName("local");
  CRKWSIPC writer(name, 400, nullptr);
  CRKWSIPC reader(name, 400, nullptr);
  EXPECT_FALSE(writer.Rewind());  // not open yet
  ASSERT_TRUE(writer.Create());
  ASSERT_TRUE(reader.Open());
  CRKWSIPC::SRecord record;
  record.Create(2, u"ab", 3, 4);
  EXPECT_EQ(record.Length, 6u);
  EXPECT_EQ(record.Size(), 26u);
  CRKWSIPC::SRecord copy = record;
  record.Clear();
  EXPECT_EQ(record.Text, nullptr);
  EXPECT_EQ(record.Type, 0u);
  ASSERT_TRUE(writer.Write(copy));
  std::vector<CRKWSIPC::SRecord> records;
  EXPECT_TRUE(reader.Read(records, false));
  EXPECT_TRUE(reader.Read(records, false));
  EXPECT_EQ(IPCTestRecords(records), "2 3 4 6 ab\n");
  EXPECT_TRUE(writer.Rewind());
  EXPECT_FALSE(IPCTestEventSet(reader.EventRecordsAvailable()));
  EXPECT_FALSE(reader.Read(records, false));
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(reader.Close());
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Read(records, false));
}

// The area is outside input: a header or a length overwritten in the
// mapping never makes the reader leave it (the channel is one page, so a
// read past it would fault), and the damaged channel is emptied, ready for
// the next record.
TEST(RKWSIPC, DamagedAreaIsReadWithinTheMappingAndEmptied) {
  struct Case {
    const char* what;
    size_t offset;  // of the 32-bit word overwritten
    DWORD value;
    std::string expected;  // the records read from the damaged area
    bool emptied;
  };
  // Three records of 30 bytes (text "aaaa"): heads at 8, 38 and 68; lengths 12 bytes in.
  const Case cases[] = {
      {"a count too high", 0, 10, "1 0 2 10 aaaa\n1 1 2 10 bbbb\n1 2 2 10 cccc\n", true},
      {"a length past the end", 38 + 12, 0x7FFFFFF0, "1 0 2 10 aaaa\n", true},
      {"a negative-looking length", 8 + 12, 0xFFFFFFFE, "", true},
      {"an odd length", 68 + 12, 11, "1 0 2 10 aaaa\n1 1 2 10 bbbb\n", true},
      {"used bytes past the area", 4, 0xFFFFFFFF, "1 0 2 10 aaaa\n1 1 2 10 bbbb\n1 2 2 10 cccc\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CString name = IPCTestName("damage");
    CRKWSIPC writer(name, 4096, nullptr);
    ASSERT_TRUE(writer.Create());
    for (const IPCTestWrite& w : IPCTestNumberedWrites(3, 4)) ASSERT_TRUE(writer.Write(w.type, w.text.c_str(), w.value1, 2));

    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.GetString());
    ASSERT_NE(mapping, nullptr);
    auto* area = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    ASSERT_NE(area, nullptr);
    std::memcpy(area + c.offset, &c.value, 4);  // little-endian, as the channel stores it

    CRKWSIPC reader(name, 4096, nullptr);
    ASSERT_TRUE(reader.Open());
    std::vector<CRKWSIPC::SRecord> records;
    EXPECT_EQ(reader.Read(records, false), !c.expected.empty());
    EXPECT_EQ(IPCTestRecords(records), c.expected);
    DWORD header[2];
    std::memcpy(header, area, sizeof header);
    if (c.emptied) {
      EXPECT_EQ(header[0], 0u);
      EXPECT_EQ(header[1], 0u);
      EXPECT_FALSE(IPCTestEventSet(reader.EventRecordsAvailable()));
    }
    // The writer goes on from a sound area.
    EXPECT_TRUE(writer.Write(4, u"next", 5, 6));
    EXPECT_TRUE(reader.Read(records, true));
    EXPECT_EQ(IPCTestRecords(records), "4 5 6 10 next\n");
    EXPECT_TRUE(UnmapViewOfFile(area));
    EXPECT_TRUE(CloseHandle(mapping));
  }
}

TEST(RKWSIPC, ObjectsAreTheCreatingUsersAlone) {
  const CString name = IPCTestName("private");
  CRKWSIPC writer(name, 400, nullptr);
  ASSERT_TRUE(writer.Create());
  const std::vector<std::string> objects = IPCTestSharedObjects(name);
  ASSERT_EQ(objects.size(), 3u);
  for (const std::string& path : objects) {
    SCOPED_TRACE(path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  if (!testsupport::CanBecomeNobody()) GTEST_SKIP() << "not run as root: no child can become another user to try the channel";
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    if (!testsupport::BecomeNobody()) return 1;
    CRKWSIPC reader(name, 400, nullptr);
    if (reader.Open()) return 2;
    for (const std::string& path : objects) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0 || errno != EACCES) {
        out = path;
        return 3;
      }
    }
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0) << child.out;
}
