// The disk stream: opening, sharing, buffering that keeps the unbuffered
// behaviour, scrambling, checksums, byte-order marks, text files and the
// static file helpers, on real files in a temporary folder.
#include "base/RKFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#include "StreamTestSupport.h"
#include "base/CCITT32.h"
#include "base/RKException.h"
#include "testsupport/FileFaults.h"
#include "testsupport/TestFolder.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace {

// The bytes combined with the scramble byte (scrambling and unscrambling are one operation).
std::string Xored(std::string s) {
  for (char& c : s) c = static_cast<char>(static_cast<BYTE>(c) ^ CRKFile::kScrambleByte);
  return s;
}

TEST(RKFile, WritesAndReadsAFile) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"a.bin");
  CRKFile f;
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Name().empty());
  // Taken before Create, so the stream's time stamp cannot be earlier than it.
  const __int64 before = ::_time64(nullptr);
  f.Create(path, false, 0, 0);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Name(), path);
  EXPECT_GE(f.LastWrite(), before);
  f << 0x01020304 << CString(u"hi");
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  // Four bytes for the int, then the wide marker, the count 2 and two units: 16 bytes. The length
  // is given to std::string because the text contains NULs.
  EXPECT_EQ(dir.Read("a.bin"), std::string("\x04\x03\x02\x01\xFF\xFF\xFF\xFF\x02\0\0\0h\0i\0", 16));

  // This form of Open answers false on failure, as does the three-argument Create below, while the
  // four-argument forms throw.
  ASSERT_TRUE(f.Open(path, true, 0));
  EXPECT_TRUE(f.IsReadOnly());
  int v = 0;
  CString s;
  f >> v >> s;
  EXPECT_EQ(v, 0x01020304);
  EXPECT_EQ(s, CString(u"hi"));
  BYTE b;
  EXPECT_EQ(f.Read(&b, 1), 0u);  // the end is no error
  f.Close();

  EXPECT_FALSE(f.Open(dir.Win(u"missing.bin"), true, 0));
  EXPECT_FALSE(f.Create(dir.Win(u"no\\such\\folder.bin"), 0, 0));
  f.Close();  // after a failed open
}

// ThrownCode runs a call and returns the code of its exception, or 0 if there was none, and fills
// system with the platform's error. The stream's code says which operation failed, and the
// system's code why: a missing file and a missing folder are told apart.
TEST(RKFile, FailuresCarryTheirCodes) {
  testsupport::TestFolder dir;
  CRKFile f;
  DWORD system = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Open(dir.Win(u"missing.bin"), false, false, 0); }, &system),
            RKERR_FILE_OPEN);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Create(dir.Win(u"none\\x.bin"), false, 0, 0); }, &system),
            RKERR_FILE_CREATE);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // Every reading, writing and positioning operation of a closed stream.
  CRKFile closed;
  int v = 0;
  LONGLONG pos = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.Write(&v, 4); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.Read(&v, 4); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed >> v; }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.Seek(0, CRKFile::eSeekBegin); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.GetFilePosition(pos); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.GetFileSize(); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.SetEndOfFile(); }), RKERR_FILE_NOTOPEN);
  // Flush is the exception among the calls above: on a closed stream it returns quietly instead of
  // throwing.
  EXPECT_EQ(streamtest::ThrownCode([&] { closed.Flush(); }), 0u);

  // Read-only: writing throws before anything else, even for 0 bytes.
  dir.Write("r.bin", "abcd");
  f.Open(dir.Win(u"r.bin"), true, false, 0);
  // The read-only check comes before any look at the length. On the writable file below, the same
  // call simply returns 0.
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Write(&v, 0); }), RKERR_FILE_READONLY);
  EXPECT_EQ(streamtest::ThrownCode([&] { f << 1; }), RKERR_FILE_READONLY);
  // Writing a mark reports the read-only file by answering false, where the other writes throw.
  EXPECT_FALSE(f.WriteEncodingBOM(CRKFile::eEncodingUTF8));
  f.Flush();
  f.Close();
  EXPECT_EQ(dir.Read("r.bin"), "abcd");

  // A writable file writes 0 bytes as nothing.
  f.Create(dir.Win(u"w.bin"), false, 0, 0);
  EXPECT_EQ(f.Write(&v, 0), 0u);
  // A position before the start is refused and the position stays.
  f << 7;
  // Ten back from position 4 would be -6. The stream must remain usable at 4 after the exception.
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Seek(-10, CRKFile::eSeekCurrent); }), RKERR_FILE_SEEK);
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 4);
  f.Seek(0, static_cast<CRKFile::ESeekDir>(9));  // not a direction: no move
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 4);
  f.Close();
  EXPECT_EQ(dir.Read("w.bin").size(), 4u);
}

TEST(RKFile, CreateNewMakesOnlyAFileThatIsNotThereAndNeverFollowsALink) {
  testsupport::TestFolder dir;
  dir.Write("old.bin", "old");
  dir.Write("target.bin", "target");
  std::filesystem::create_symlink(dir.Posix("target.bin"), dir.Posix("link.bin"));
  std::filesystem::create_symlink(dir.Posix("nowhere.bin"), dir.Posix("dangling.bin"));
  CRKFile f;
  // Each of these names is already taken: by a file, by a link to a file and by a link to nothing.
  // The last is the subtle one, since a create that followed the link would find no file and make
  // nowhere.bin.
  for (const char16_t* name : {u"old.bin", u"link.bin", u"dangling.bin"}) {
    DWORD system = 0;
    EXPECT_EQ(streamtest::ThrownCode([&] { f.CreateNew(dir.Win(name), 0, 0); }, &system), RKERR_FILE_CREATE);
    // A link counts as an existing file even when its target is missing.
    EXPECT_EQ(system, static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(dir.Read("old.bin"), "old");
  EXPECT_EQ(dir.Read("target.bin"), "target");
  EXPECT_FALSE(dir.Exists("nowhere.bin"));

  f.CreateNew(dir.Win(u"new.bin"), 0, 0);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_FALSE(f.IsReadOnly());
  f << 0x01020304;
  // A stream from CreateNew can be read as well as written, so the value is checked before
  // closing.
  f.Seek(0, CRKFile::eSeekBegin);
  int v = 0;
  f >> v;
  EXPECT_EQ(v, 0x01020304);
  f.Close();
  EXPECT_EQ(dir.Read("new.bin"), std::string("\x04\x03\x02\x01", 4));
}

// The share flags say what others may do while a stream has the file open, and an open succeeds
// only if it fits with what is already held. The test goes through exclusive, reading and writable
// opens in turn, closing the earlier ones where the next step needs the file free.
TEST(RKFile, SharingConflictsAreReportedAsInUse) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"shared.bin");
  CRKFile writer, other, reader1, reader2;
  writer.Create(path, false, 0, 0);  // exclusive
  DWORD system = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { other.Open(path, true, false, 0); }, &system), RKERR_FILE_SHARING);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(streamtest::ThrownCode([&] { other.Create(path, false, FILE_SHARE_READ, 0); }), RKERR_FILE_SHARING);
  // The form that answers a bool refuses the conflict too, but without telling the reason.
  EXPECT_FALSE(other.Open(path, true, 0));
  writer.Close();

  // Read-only opens share; a writable open is exclusive.
  reader1.Open(path, true, false, 0);
  reader2.Open(path, true, false, 0);
  // Two readers stand side by side, yet a writable open wants the file alone and fails until both
  // are closed.
  EXPECT_EQ(streamtest::ThrownCode([&] { other.Open(path, false, false, 0); }), RKERR_FILE_SHARING);
  reader1.Close();
  reader2.Close();
  other.Open(path, false, false, 0);
  EXPECT_EQ(streamtest::ThrownCode([&] { reader1.Open(path, true, false, 0); }), RKERR_FILE_SHARING);
  other.Close();

  // A read-only open shares reading only, so it does not open beside a
  // writer, even one that shares reading.
  writer.Create(path, false, FILE_SHARE_READ, 0);
  EXPECT_EQ(streamtest::ThrownCode([&] { reader1.Open(path, true, false, 0); }), RKERR_FILE_SHARING);
}

// The sharing rule must hold between processes and not only between streams of one process, so a
// child process tries the open while the parent holds the file.
TEST(RKFile, AnotherProcessHoldingTheFileIsASharingViolation) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"held.bin");
  CRKFile holder;
  holder.Create(path, false, 0, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, because a check that failed in it would not count
  // in the parent's result. Leaving with _exit runs neither destructors, including that of its
  // copy of the holder, nor exit handlers in the child.
  if (child == 0) {
    CRKFile f;
    const DWORD code = streamtest::ThrownCode([&] { f.Open(path, true, false, 0); });
    ::_exit(code == RKERR_FILE_SHARING ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended normally, so that is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The argument true asks for deletion at the end. Close and the destructor both carry it out;
// after Abort, or with false, the file remains and the test has to delete it itself.
TEST(RKFile, TemporaryFilesDeleteThemselvesOnCloseNotOnAbort) {
  std::u16string name;
  {
    CRKFile f;
    f.CreateTempFile(true);
    // The name is copied because it is needed after the stream is closed or destroyed.
    name = f.Name();
    EXPECT_NE(name.find(u"RKT"), std::u16string::npos);
    f << 1;
    EXPECT_TRUE(CRKFile::FileExists(name));
    f.Close();
    EXPECT_FALSE(CRKFile::FileExists(name));
  }
  {
    CRKFile f;
    f.CreateTempFile(true);
    name = f.Name();
    f << 1;
  }
  EXPECT_FALSE(CRKFile::FileExists(name));
  {
    CRKFile f;
    f.CreateTempFile(true);
    name = f.Name();
    f << 1;
    f.Abort();
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_TRUE(CRKFile::FileExists(name));
  EXPECT_TRUE(CRKFile::DeleteFileW(name, false));
  {
    CRKFile f;
    f.CreateTempFile(false);
    name = f.Name();
  }
  EXPECT_TRUE(CRKFile::FileExists(name));
  EXPECT_TRUE(CRKFile::DeleteFileW(name, false));
}

// The sum runs over the bytes as the caller sees them: before scrambling when writing, after
// unscrambling when reading. Reading the same file with the other setting therefore gives another
// sum.
TEST(RKFile, ScramblingAndTheChecksum) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"s.bin");
  CRKFile f;
  f.Create(path, true, 0, 0);
  f.BeginCheckSum();
  f.Write("123456789", 9);
  const DWORD sum = f.WriteCheckSum();
  // The well-known CRC-32 check value for the digits 1 to 9.
  EXPECT_EQ(sum, 0xCBF43926u);
  f.Close();
  // On the disk every byte is combined with the scramble byte; the checksum follows little-endian.
  EXPECT_EQ(dir.Read("s.bin"), Xored(std::string("123456789\x26\x39\xF4\xCB", 13)));

  // Scrambled reading gives the plain bytes and the writer's checksum.
  f.Open(path, true, true, 0);
  f.BeginCheckSum();
  // One byte longer than what is read, so that a NUL ends the text for EXPECT_STREQ.
  char digits[10] = {};
  EXPECT_EQ(f.Read(digits, 9), 9u);
  EXPECT_STREQ(digits, "123456789");
  EXPECT_EQ(f.EndCheckSum(), sum);
  DWORD stored = 0;
  // The stored sum is scrambled like the data before it, so it has to be read in the same mode. It
  // is read after the sum was ended and does not enter it.
  f >> stored;
  EXPECT_EQ(stored, sum);
  f.Close();

  // Unscrambled reading gives the combined bytes, and checksums those.
  f.Open(path, true, false, 0);
  f.BeginCheckSum();
  char raw[9];
  EXPECT_EQ(f.Read(raw, 9), 9u);
  const std::string combined = Xored("123456789");
  EXPECT_EQ(std::string(raw, 9), combined);
  EXPECT_EQ(f.EndCheckSum(), CCCITT32::CalcBlockCRC(combined.data(), 0, 9));
  // The checksum state survives closing.
  f.Close();
  EXPECT_EQ(f.GetCheckSum(), CCCITT32::CalcBlockCRC(combined.data(), 0, 9));

  // The caller's data is never changed by scrambling, also for large writes.
  std::string big(200000, 'x');
  f.Create(path, true, 0, 0);
  f.Write(big.data(), static_cast<UINT>(big.size()));
  f.Close();
  // Scrambling has to happen in a copy: the string passed to Write must still be plain after the
  // stream has put the combined bytes on the disk.
  EXPECT_EQ(big, std::string(200000, 'x'));
  EXPECT_EQ(dir.Read("s.bin"), Xored(big));
}

// Where two byte strings first differ ("" when they are equal), without printing them whole.
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(i);
}

// Random writes, reads, seeks and truncations against a model of the file:
// the buffered stream must answer exactly as an unbuffered one.
TEST(RKFile, BufferingKeepsPositionsSizesAndContents) {
  testsupport::TestFolder dir;
  for (bool scrambled : {false, true}) {
    // Runs once with the file exclusive and once shared for reading and writing, and both must
    // match the model.
    for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
      const std::u16string path = dir.Win(u"model.bin");
      CRKFile f;
      f.Create(path, scrambled, share, 0);
      std::string model;  // the bytes on the disk: scrambled where written, zeros in gaps
      size_t pos = 0;
      // Turns plain bytes into the form they have in the file; without scrambling they stay as
      // they are.
      auto onDisk = [&](const std::string& plain) { return scrambled ? Xored(plain) : plain; };
      // The seed is 0 to 3, one for each combination. The four runs differ, but each repeats
      // exactly, so a failing step can be reached again.
      std::mt19937 rng(scrambled * 2 + (share != 0));
      for (int step = 0; step < 3000; ++step) {
        // Out of 100 steps about 35 write, 30 read, 15 seek, 5 set the end of the file, 2 flush
        // and 13 compare position and size.
        const int op = static_cast<int>(rng() % 100);
        if (op < 35) {
          // One size in seven is 70000 to 139999 bytes; the others are below 300. Small accesses
          // can gather in the buffer, and large ones then have to keep their order with what is
          // waiting there.
          const size_t n = rng() % 7 == 0 ? 70000 + rng() % 70000 : rng() % 300;
          std::string data(n, '\0');
          for (char& c : data) c = static_cast<char>(rng());
          ASSERT_EQ(f.Write(data.data(), static_cast<UINT>(n)), n);
          if (model.size() < pos + n) model.resize(pos + n, '\0');
          model.replace(pos, n, onDisk(data));
          pos += n;
        } else if (op < 65) {
          const size_t n = rng() % 7 == 0 ? 70000 + rng() % 70000 : rng() % 300;
          std::string got(n, '\0');
          const UINT r = f.Read(got.data(), static_cast<UINT>(n));
          // Nothing is expected at or beyond the end, otherwise no more than the rest: with 100
          // bytes in the file, position 90 and n = 50, it is 10.
          const size_t expected = pos < model.size() ? std::min(n, model.size() - pos) : 0;
          ASSERT_EQ(r, expected) << "step " << step;
          if (r != 0) {
            // The comparison is made in the file's form, which also covers gaps: their raw zeros
            // come out of a scrambled stream as the scramble byte, and onDisk turns them back into
            // zeros.
            ASSERT_EQ(Difference(onDisk(got.substr(0, r)), model.substr(pos, r)), "") << "step " << step;
          }
          pos += r;
        } else if (op < 80) {
          // 0, 1 and 2 stand for the start, the current position and the end, and must agree with
          // the bases chosen below.
          const int dirn = static_cast<int>(rng() % 3);
          // Somewhere up to 100 bytes beyond the end, now and then before the start.
          const LONGLONG target = rng() % 10 == 0 ? -1 - static_cast<LONGLONG>(rng() % 50)
                                                  : static_cast<LONGLONG>(rng() % (model.size() + 100));
          const LONGLONG base = dirn == 0 ? 0 : dirn == 1 ? static_cast<LONGLONG>(pos) : LONGLONG(model.size());
          // The offset is worked back from the wanted target: at position 50, a target of 30
          // relative to the current position gives -20.
          const LONGLONG off = target - base;
          if (target < 0) {
            // The model's position is left alone here, so if the refused seek moved the stream, a
            // later step would show the difference.
            ASSERT_EQ(streamtest::ThrownCode([&] { f.Seek(off, static_cast<CRKFile::ESeekDir>(dirn)); }),
                      RKERR_FILE_SEEK);
          } else {
            f.Seek(off, static_cast<CRKFile::ESeekDir>(dirn));
            pos = static_cast<size_t>(target);
          }
        } else if (op < 85) {
          // Cuts or extends the file to the current position, which may lie beyond the end; bytes
          // gained this way are zeros.
          f.SetEndOfFile();
          model.resize(pos, '\0');
        } else if (op < 87) {
          // Only after a flush must the file itself equal the model, since between flushes written
          // bytes may still be in the stream's buffer.
          f.Flush();
          ASSERT_EQ(Difference(dir.Read("model.bin"), model), "") << "step " << step;
        } else {
          LONGLONG p = -1;
          f.GetFilePosition(p);
          ASSERT_EQ(p, static_cast<LONGLONG>(pos)) << "step " << step;
          ASSERT_EQ(f.GetFileSize(), static_cast<LONGLONG>(model.size())) << "step " << step;
        }
      }
      f.Close();
      ASSERT_EQ(Difference(dir.Read("model.bin"), model), "");
    }
  }
}

TEST(RKFile, PendingBytesReachTheFileAtFlushAndAbort) {
  testsupport::TestFolder dir;
  CRKFile f;
  f.Create(dir.Win(u"p.bin"), false, FILE_SHARE_READ, 0);
  f << 1 << 2 << 3;
  LONGLONG pos = 0;
  // Position and size count pending bytes: three ints give 12 before any flush was asked for.
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(f.GetFileSize(), 12);
  f.Flush();
  EXPECT_EQ(dir.Read("p.bin"), std::string("\1\0\0\0\2\0\0\0\3\0\0\0", 12));
  // Another reader through the platform (one that shares writing) sees them too.
  DWORD crc = 0;
  EXPECT_TRUE(CRKFile::GetFileCRC(dir.Win(u"p.bin"), crc));
  EXPECT_EQ(crc, CCCITT32::CalcBlockCRC("\1\0\0\0\2\0\0\0\3\0\0\0", 0, 12));

  // Abort skips only the flush to the disk, never the written bytes.
  f << 4;
  // The 4 was written after the flush, so a file of 16 bytes proves that Abort still handed it
  // over.
  f.Abort();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(dir.Read("p.bin").size(), 16u);
}

TEST(RKFile, ACloseThatFindsTheDiskFullKeepsFailingUntilAbort) {
  // /dev/full takes no byte, so the buffered ones can never be written: no
  // later call may report them written, and the file stays open.
  const std::u16string full = u"C:\\dev\\full";
  CRKFile f;
  f.Open(full, false, false, 0);
  // These 26 bytes are few enough to wait in the buffer, so the failure comes from Close and not
  // from the writing itself.
  f << 1 << CString(u"pending");
  DWORD system = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }, &system), RKERR_FILE_DISKFULL);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(f.IsOpen());
  // The refused bytes must stay pending. If the first attempt dropped them, this second Close
  // would succeed and hide the loss; the same holds for Flush and Commit.
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), RKERR_FILE_DISKFULL);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Flush(); }), RKERR_FILE_DISKFULL);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Commit(); }), RKERR_FILE_DISKFULL);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), RKERR_FILE_DISKFULL);
  EXPECT_TRUE(f.IsOpen());
  // Abort gives the bytes up; then there is nothing left to close.
  f.Abort();
  EXPECT_FALSE(f.IsOpen());
  // Closing a stream that is not open is allowed and throws nothing.
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), 0u);

  // Nor does the destructor throw for them.
  EXPECT_NO_THROW({
    CRKFile g;
    g.Open(full, false, false, 0);
    g << 1;
  });
}

TEST(RKFile, BytesAFullDiskRefusedAreWrittenOnceThereIsRoom) {
  // A file size limit takes the first 4096 bytes and refuses the rest, until
  // it is lifted: the rest then follows, exactly once, scrambled as asked.
  std::string data(6000, '\0');
  // Adding i / 256 shifts the pattern from one 256-byte block to the next (byte 0 is 0, byte 256
  // is 1), so a block left out or written twice shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "scrambled" : "plain");
    testsupport::TestFolder dir;
    CRKFile f;
    f.Create(dir.Win(u"f.bin"), scrambled, 0, 0);
    // The 6000 bytes fit into the buffer, which leaves writing them to the Close under the limit.
    f.Write(data.data(), static_cast<UINT>(data.size()));
    {
      // The limit holds while this object lives and is lifted at the end of the block, before the
      // last Close.
      testsupport::ScopedFileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), RKERR_FILE_DISKFULL);
      // The first attempt got 4096 bytes into the file. This one has to go on behind them, and
      // must fail again without repeating any.
      EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), RKERR_FILE_DISKFULL);
    }
    EXPECT_EQ(dir.Read("f.bin").size(), 4096u);
    LONGLONG pos = 0;
    f.GetFilePosition(pos);
    // For the caller nothing has changed: position and size are still 6000, although the file
    // holds only 4096 bytes so far.
    EXPECT_EQ(pos, static_cast<LONGLONG>(data.size()));
    EXPECT_EQ(f.GetFileSize(), static_cast<LONGLONG>(data.size()));
    // Writes the remaining 1904 bytes. In the scrambled run they must have been combined exactly
    // once, since a second time would turn them back into plain bytes.
    EXPECT_EQ(streamtest::ThrownCode([&] { f.Close(); }), 0u);
    EXPECT_FALSE(f.IsOpen());
    // Compared inside EXPECT_TRUE so that a failure does not print both 6000-byte strings.
    EXPECT_TRUE(dir.Read("f.bin") == (scrambled ? Xored(data) : data));
  }
}

TEST(RKFile, SetEndOfFileTruncatesAndExtends) {
  testsupport::TestFolder dir;
  CRKFile f;
  f.Create(dir.Win(u"t.bin"), false, 0, 0);
  f.Write("abcdefgh", 8);
  // Cutting at 3 leaves abc. The later extension to 6 must fill up with zeros and not bring back
  // the old d, e and f.
  f.Seek(3, CRKFile::eSeekBegin);
  f.SetEndOfFile();
  EXPECT_EQ(f.GetFileSize(), 3);
  f.Seek(6, CRKFile::eSeekBegin);
  EXPECT_EQ(f.GetFileSize(), 3);  // a position beyond the end does not extend the file
  f.SetEndOfFile();
  EXPECT_EQ(f.GetFileSize(), 6);
  f.Close();
  EXPECT_EQ(dir.Read("t.bin"), std::string("abc\0\0\0", 6));
}

TEST(RKFile, TextOutputAndByteOrderMarks) {
  testsupport::TestFolder dir;
  CRKFile f;
  f.Create(dir.Win(u"t.txt"), false, 0, 0);
  f.WriteString(CString(u"A"));
  f.WriteString(std::u16string(u"B"));
  f.WriteString(u"C");
  f.WriteString(std::string("D"));
  f.WriteCRLF();
  f.Close();
  // WriteString puts out bare characters with no marker or length, unlike the typed operators. The
  // three wide forms take two bytes per character, the std::string one, and WriteCRLF two 16-bit
  // units: 6 + 1 + 4 = 11 bytes.
  EXPECT_EQ(dir.Read("t.txt"), std::string("A\0B\0C\0D\r\0\n\0", 11));

  struct Case {
    CRKFile::EFileEncoding encoding;
    std::string bom;
  } cases[] = {
      {CRKFile::eEncodingANSI, ""},
      {CRKFile::eEncodingUTF8, "\xEF\xBB\xBF"},
      {CRKFile::eEncodingUTF16LE, "\xFF\xFE"},
      {CRKFile::eEncodingUTF16BE, "\xFE\xFF"},
      {CRKFile::eEncodingUTF32LE, std::string("\xFF\xFE\0\0", 4)},
      {CRKFile::eEncodingUTF32BE, std::string("\0\0\xFE\xFF", 4)},
      {static_cast<CRKFile::EFileEncoding>(6), ""},
  };
  // ANSI and the number 6 write no bytes, yet the call still answers true; false is kept for a
  // stream that cannot be written.
  for (const Case& c : cases) {
    f.Create(dir.Win(u"bom.txt"), false, 0, 0);
    EXPECT_TRUE(f.WriteEncodingBOM(c.encoding));
    f.Close();
    EXPECT_EQ(dir.Read("bom.txt"), c.bom) << c.encoding;
  }
  EXPECT_FALSE(f.WriteEncodingBOM(CRKFile::eEncodingUTF8));  // closed
}

TEST(RKFile, GetEncodingReadsTheMarkAndKeepsThePosition) {
  testsupport::TestFolder dir;
  struct Case {
    std::string content;
    CRKFile::EFileEncoding encoding;
    int bom;
  } cases[] = {
      {std::string("\xFF\xFE\0\0", 4), CRKFile::eEncodingUTF32LE, 4},
      {std::string("\0\0\xFE\xFF", 4), CRKFile::eEncodingUTF32BE, 4},
      {std::string("\xFF\xFE" "A\0", 4), CRKFile::eEncodingUTF16LE, 2},
      {std::string("\xFE\xFF\0A", 4), CRKFile::eEncodingUTF16BE, 2},
      {"\xFF\xFE", CRKFile::eEncodingUTF16LE, 2},
      {"\xEF\xBB\xBF" "A", CRKFile::eEncodingUTF8, 3},
      {"\xEF\xBB\xBF", CRKFile::eEncodingUTF8, 3},
      {"\xFF\xFE" "A", CRKFile::eEncodingUTF16LE, 2},
      {"\xEF\xBB", CRKFile::eEncodingUTF16BE, 0},
      {"x", CRKFile::eEncodingUTF16BE, 0},
      {"", CRKFile::eEncodingUTF16BE, 0},
      {"plain text", CRKFile::eEncodingUTF16BE, 0},
  };
  // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the longer one has to
  // win. Files shorter than four bytes must work too: FF FE alone is UTF-16LE, while the cut EF BB
  // is no mark and gives the fallback with a length of 0.
  for (const Case& c : cases) {
    dir.Write("e.txt", c.content);
    CRKFile f;
    f.Open(dir.Win(u"e.txt"), true, false, 0);
    // Starting from 1 shows that the mark is looked for at the start of the file wherever the
    // stream stands, and that the position is put back afterwards.
    if (!c.content.empty()) f.Seek(1, CRKFile::eSeekBegin);
    CRKFile::EFileEncoding encoding = CRKFile::eEncodingANSI;
    int bom = -1;
    // The default is UTF-16BE here, so that "no mark" is told apart from a mark.
    const CRKFile::EFileEncoding fallback = c.bom ? CRKFile::eEncodingANSI : CRKFile::eEncodingUTF16BE;
    EXPECT_TRUE(f.GetEncoding(encoding, bom, fallback));
    EXPECT_EQ(encoding, c.encoding) << c.content;
    EXPECT_EQ(bom, c.bom) << c.content;
    LONGLONG pos = -1;
    f.GetFilePosition(pos);
    EXPECT_EQ(pos, c.content.empty() ? 0 : 1);
  }
  CRKFile closed;
  CRKFile::EFileEncoding encoding = CRKFile::eEncodingUTF8;
  int bom = 5;
  // Both outputs are set even on failure: the fallback replaces UTF-8, and 0 replaces the 5.
  EXPECT_FALSE(closed.GetEncoding(encoding, bom, CRKFile::eEncodingANSI));
  EXPECT_EQ(encoding, CRKFile::eEncodingANSI);
  EXPECT_EQ(bom, 0);
}

TEST(RKFile, ReadTextFileDecodesEveryMarkedEncoding) {
  testsupport::TestFolder dir;
  // One ASCII letter, one accented letter and one character outside the BMP: 1, 2 and 4 bytes in
  // UTF-8, but 1, 1 and 2 units in UTF-16.
  const std::u16string expected = u"A\u00E9\U0001F600";
  struct Case {
    const char* what;
    std::string content;
    bool defaultUTF8;
    std::u16string text;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF" "A\xC3\xA9\xF0\x9F\x98\x80", false, expected},
      {"UTF-8 by default", "A\xC3\xA9\xF0\x9F\x98\x80", true, expected},
      {"ANSI by default", "A\xE9\x80", false, u"A\u00E9\u20AC"},
      {"UTF-16LE", std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10), false, expected},
      {"UTF-16BE", std::string("\xFE\xFF\0A\0\xE9\xD8\x3D\xDE\x00", 10), false, expected},
      {"UTF-32LE", std::string("\xFF\xFE\0\0" "A\0\0\0\xE9\0\0\0\x00\xF6\x01\x00", 16), false, expected},
      {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0A\0\0\0\xE9\x00\x01\xF6\x00", 16), false, expected},
      {"UTF-32LE beyond Unicode", std::string("\xFF\xFE\0\0\0\0\x11\0" "B\0\0\0", 12), false, u"\uFFFDB"},
      {"cut at NUL", std::string("\xFF\xFE" "A\0\0\0B\0", 8), false, u"A"},
  };
  // A mark decides the encoding, and defaultUTF8 counts only without one. The UTF-32LE bytes 00 00
  // 11 00 are the value 110000, just past the last code point 10FFFF, so U+FFFD takes its place
  // and decoding goes on with the B.
  for (const Case& c : cases) {
    dir.Write("t.txt", c.content);
    CString text(u"old");
    // A byte limit of 0 means no limit, and the old text must be replaced.
    EXPECT_TRUE(CRKFile::ReadTextFile(dir.Win(u"t.txt").c_str(), text, 0, c.defaultUTF8)) << c.what;
    EXPECT_EQ(text.str(), c.text) << c.what;
  }

  // maxBytes counts the bytes after the mark: 10 bytes are 5 UTF-16 characters.
  dir.Write("long.txt", std::string("\xFF\xFE" "a\0b\0c\0d\0e\0f\0g\0", 16));
  CString text;
  // The file has 14 bytes behind its mark, so f and g are left out.
  EXPECT_TRUE(CRKFile::ReadTextFile(dir.Win(u"long.txt").c_str(), text, 10, false));
  EXPECT_EQ(text, CString(u"abcde"));

  // A failed read empties the text instead of leaving the abcde from before.
  EXPECT_FALSE(CRKFile::ReadTextFile(dir.Win(u"missing.txt").c_str(), text, 0, true));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(RKFile, AFileThatIsOnlyAByteOrderMarkIsAnEmptyTextOfItsEncoding) {
  testsupport::TestFolder dir;
  const struct {
    const char* what;
    std::string content;
    CRKFile::EFileEncoding encoding;
    int bom;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF", CRKFile::eEncodingUTF8, 3},
      {"UTF-16LE", "\xFF\xFE", CRKFile::eEncodingUTF16LE, 2},
      {"UTF-16BE", "\xFE\xFF", CRKFile::eEncodingUTF16BE, 2},
      {"UTF-32LE", std::string("\xFF\xFE\0\0", 4), CRKFile::eEncodingUTF32LE, 4},
      {"UTF-32BE", std::string("\0\0\xFE\xFF", 4), CRKFile::eEncodingUTF32BE, 4},
  };
  for (const auto& c : cases) {
    dir.Write("bom.txt", c.content);
    // Tried with both defaults, because the mark has to win over either of them even when no text
    // follows it.
    for (const CRKFile::EFileEncoding fallback : {CRKFile::eEncodingANSI, CRKFile::eEncodingUTF8}) {
      CRKFile f;
      f.Open(dir.Win(u"bom.txt"), true, false, 0);
      CRKFile::EFileEncoding encoding = CRKFile::eEncodingANSI;
      int bom = -1;
      EXPECT_TRUE(f.GetEncoding(encoding, bom, fallback)) << c.what;
      EXPECT_EQ(encoding, c.encoding) << c.what;
      EXPECT_EQ(bom, c.bom) << c.what;
      f.Close();

      CString text(u"old");
      EXPECT_TRUE(CRKFile::ReadTextFile(dir.Win(u"bom.txt").c_str(), text, 0,
                                        fallback == CRKFile::eEncodingUTF8))
          << c.what;
      // A mark decoded as a character would leave one U+FEFF here, which may print as nothing, so
      // the message gives the length.
      EXPECT_TRUE(text.IsEmpty()) << c.what << ": " << text.GetLength() << " characters";
    }
  }
}

TEST(RKFile, WriteTextFileWritesTheEncodingAndReadsBack) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"w.txt");
  EXPECT_TRUE(CRKFile::WriteTextFile(path.c_str(), CString(u"Ab"), CRKFile::eEncodingUTF16LE, true));
  EXPECT_EQ(dir.Read("w.txt"), std::string("\xFF\xFE" "A\0b\0", 6));
  EXPECT_TRUE(CRKFile::WriteTextFile(path.c_str(), CString(u"\u00E9"), CRKFile::eEncodingUTF8, true));
  EXPECT_EQ(dir.Read("w.txt"), "\xEF\xBB\xBF\xC3\xA9");
  // The last argument asks for a mark, but ANSI has none, so the file holds just the two converted
  // characters.
  EXPECT_TRUE(CRKFile::WriteTextFile(path.c_str(), CString(u"\u00E9\u20AC"), CRKFile::eEncodingANSI, true));
  EXPECT_EQ(dir.Read("w.txt"), "\xE9\x80");
  EXPECT_TRUE(CRKFile::WriteTextFile(path.c_str(), CString(u"Ab"), CRKFile::eEncodingUTF16LE, false));
  EXPECT_EQ(dir.Read("w.txt"), std::string("A\0b\0", 4));

  const CString text(u"x\u00E9\U0001F600");
  // ANSI is not in this list because the code page has no character for U+1F600 and the text could
  // not come back unchanged.
  for (auto encoding : {CRKFile::eEncodingUTF8, CRKFile::eEncodingUTF16LE, CRKFile::eEncodingUTF16BE,
                        CRKFile::eEncodingUTF32LE, CRKFile::eEncodingUTF32BE}) {
    EXPECT_TRUE(CRKFile::WriteTextFile(path.c_str(), text, encoding, true));
    CString back;
    // With a default other than UTF-8, the UTF-8 file is decoded correctly only because its mark
    // was written.
    EXPECT_TRUE(CRKFile::ReadTextFile(path.c_str(), back, 0, false));
    EXPECT_EQ(back, text) << encoding;
  }
  EXPECT_FALSE(CRKFile::WriteTextFile(dir.Win(u"none\\w.txt").c_str(), text, CRKFile::eEncodingUTF8, true));
}

// The steps build on one another: b.txt holds old, then new, then third, and in the end becomes
// c.txt. Moving a step changes what the later ones must expect.
TEST(RKFile, StaticFileHelpers) {
  testsupport::TestFolder dir;
  const std::u16string a = dir.Win(u"a.txt"), b = dir.Win(u"b.txt"), c = dir.Win(u"c.txt");
  dir.Write("a.txt", "new");
  EXPECT_TRUE(CRKFile::FileExists(a));
  EXPECT_FALSE(CRKFile::FileExists(b));

  // IsFileReadOnly answers what its name says.
  EXPECT_FALSE(CRKFile::IsFileReadOnly(a));
  EXPECT_TRUE(CRKFile::SetReadOnly(a, true));
  EXPECT_TRUE(CRKFile::IsFileReadOnly(a));
  EXPECT_FALSE(CRKFile::IsFileReadOnly(b));  // missing
  EXPECT_TRUE(CRKFile::SetReadOnly(a, false));
  EXPECT_FALSE(CRKFile::IsFileReadOnly(a));
  EXPECT_FALSE(CRKFile::SetReadOnly(b, true));

  // Copying: an existing target is kept when asked, replaced otherwise, and
  // survives a copy that cannot happen.
  dir.Write("b.txt", "old");
  EXPECT_FALSE(CRKFile::CopyFileW(a, b, true));
  EXPECT_EQ(dir.Read("b.txt"), "old");
  // Replacing is allowed here, so a missing source has to be noticed before the existing target is
  // touched.
  EXPECT_FALSE(CRKFile::CopyFileW(dir.Win(u"missing.txt"), b, false));
  EXPECT_EQ(dir.Read("b.txt"), "old");
  EXPECT_TRUE(CRKFile::CopyFileW(a, b, false));
  EXPECT_EQ(dir.Read("b.txt"), "new");

  // Renaming likewise.
  dir.Write("c.txt", "third");
  EXPECT_FALSE(CRKFile::RenameFile(c, b, true));
  EXPECT_EQ(dir.Read("b.txt"), "new");
  EXPECT_FALSE(CRKFile::RenameFile(dir.Win(u"missing.txt"), b, false));
  EXPECT_EQ(dir.Read("b.txt"), "new");
  EXPECT_TRUE(CRKFile::RenameFile(c, b, false));
  EXPECT_EQ(dir.Read("b.txt"), "third");
  EXPECT_FALSE(dir.Exists("c.txt"));
  // The true is no obstacle this time: c.txt was renamed away above, so the target name is free.
  EXPECT_TRUE(CRKFile::RenameFile(b, c, true));
  EXPECT_TRUE(dir.Exists("c.txt"));

  // Deleting a read-only file needs keepReadOnly false.
  CRKFile::SetReadOnly(c, true);
  EXPECT_FALSE(CRKFile::DeleteFileW(c, true));
  EXPECT_TRUE(dir.Exists("c.txt"));
  EXPECT_TRUE(CRKFile::DeleteFileW(c, false));
  EXPECT_FALSE(dir.Exists("c.txt"));
  // The file is gone by now, and deleting a missing one answers false.
  EXPECT_FALSE(CRKFile::DeleteFileW(c, false));
}

TEST(RKFile, GetFileCRCIsTheCrcOfTheWholeFile) {
  testsupport::TestFolder dir;
  // Starts at a value that is none of the expected results, so a call that stores nothing is
  // noticed.
  DWORD crc = 1;
  dir.Write("d.txt", "123456789");
  EXPECT_TRUE(CRKFile::GetFileCRC(dir.Win(u"d.txt"), crc));
  EXPECT_EQ(crc, 0xCBF43926u);

  // An odd length is no multiple of an even block size, so reading in such blocks ends with a
  // partial one that must be counted at its real length.
  std::string big(200001, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  dir.Write("big.bin", big);
  EXPECT_TRUE(CRKFile::GetFileCRC(dir.Win(u"big.bin"), crc));
  EXPECT_EQ(crc, CCCITT32::CalcBlockCRC(big.data(), 0, static_cast<DWORD>(big.size())));

  dir.Write("empty.bin", "");
  EXPECT_TRUE(CRKFile::GetFileCRC(dir.Win(u"empty.bin"), crc));
  // The CRC of no bytes is 0, the same value that a failure stores, so only the returned bool
  // tells an empty file from an unreadable one.
  EXPECT_EQ(crc, 0u);

  crc = 1;
  EXPECT_FALSE(CRKFile::GetFileCRC(dir.Win(u"missing.bin"), crc));
  EXPECT_EQ(crc, 0u);
  crc = 1;
  EXPECT_FALSE(CRKFile::GetFileCRC(dir.Win(), crc));  // a folder
  EXPECT_EQ(crc, 0u);
  // A file that opens but cannot be read (the process's own memory at offset
  // 0 answers EIO): a failed read gives no checksum, not the CRC of nothing.
  crc = 1;
  EXPECT_FALSE(CRKFile::GetFileCRC(u"C:\\proc\\self\\mem", crc));
  EXPECT_EQ(crc, 0u);
}

TEST(RKFile, CommitHandsBufferedBytesToTheSystem) {
  testsupport::TestFolder dir;
  CRKFile f;
  f.Create(dir.Win(u"log.txt"), false, FILE_SHARE_READ, 0);
  f << 1 << 2.5 << CString(u"entry");
  EXPECT_EQ(dir.Read("log.txt").size(), 0u);  // still in the stream's buffer
  f.Commit();
  // Another reader sees every byte without a Flush or Close.
  EXPECT_EQ(dir.Read("log.txt").size(), 4u + 8u + 8u + 10u);
  f.Close();
}

}  // namespace
