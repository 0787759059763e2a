/*
 * Exercises CFile, CFileException and the string-resource functions against real files and
 * registered strings. The AfxFile tests work in a temporary folder, where P gives a path for the
 * host's own calls and W gives the UTF-16 path handed to CFile, so that what CFile did can be
 * confirmed by reading the disk separately. Failures are checked both as exceptions thrown by the
 * constructor and as an exception object filled in by Open. The Resources tests may switch the
 * current resource handle, so their fixture saves and restores it around each test.
 */
#include "win32/Afx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "win32/WinError.h"

using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

class AfxFile : public pathtest::TempFolderTest {};

// Byte i is i * 7 mod 256, so byte 1 is 7 and byte 37 is 259 - 256 = 3. As 7 is odd, the sequence
// runs through all 256 values before it repeats, and data taken from a wrong offset differs unless
// the offset is off by a multiple of 256.
std::vector<char> Pattern(size_t n) {
  std::vector<char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>(i * 7 % 256);
  return v;
}

TEST_F(AfxFile, RoundTripWithSeekLengthAndPosition) {
  std::vector<char> data = Pattern(10000);
  {
    CFile f(W(u"data.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    EXPECT_EQ(f.GetFilePath(), CString(W(u"data.bin")));
    f.Write(data.data(), static_cast<UINT>(data.size()));
    EXPECT_EQ(f.GetLength(), 10000u);
    EXPECT_EQ(f.GetPosition(), 10000u);
    f.SeekToBegin();
    std::vector<char> back(4096);
    EXPECT_EQ(f.Read(back.data(), 4096), 4096u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    // The length is 10000, so -10 from the end lands on 9990. The next read asks for 100 bytes and
    // gets the 10 that are left, and the one after it returns 0 at the end of the file instead of
    // throwing.
    EXPECT_EQ(f.Seek(-10, CFile::end), 9990u);
    EXPECT_EQ(f.Read(back.data(), 100), 10u);
    EXPECT_EQ(f.Read(back.data(), 100), 0u);
    EXPECT_EQ(f.Seek(100, CFile::begin), 100u);
    EXPECT_EQ(f.Seek(50, CFile::current), 150u);
    // The position is 150 before the cut, well inside the new length, so the 5000 expected below
    // shows a real move and not a mere clamp.
    f.SetLength(5000);
    EXPECT_EQ(f.GetLength(), 5000u);
    EXPECT_EQ(f.GetPosition(), 5000u);  // as MFC, the position follows the new end
    f.Flush();
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    f.Close();  // closing twice is harmless
  }
  std::string onDisk = ReadText(P("data.bin"));
  // Must end the test on a mismatch: std::equal below walks the length of onDisk and would run
  // past data if the file were longer than 10000 bytes.
  ASSERT_EQ(onDisk.size(), 5000u);
  EXPECT_TRUE(std::equal(onDisk.begin(), onDisk.end(), data.begin()));

  CFile f;
  // The file was created as data.bin, so on a case-sensitive file system this succeeds only if
  // CFile looks names up without regard to case.
  ASSERT_TRUE(f.Open(W(u"DATA.BIN").c_str(), CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), 5000u);
}

TEST_F(AfxFile, CreateTruncatesUnlessNoTruncate) {
  WriteText(P("f.txt"), "old content");
  {
    CFile f(W(u"f.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    // The 11 old bytes are still there and writing starts at position 0, so the 3 bytes below
    // replace "old" and leave " content" standing.
    EXPECT_EQ(f.GetLength(), 11u);
    f.Write("NEW", 3);
  }
  EXPECT_EQ(ReadText(P("f.txt")), "NEW content");
  { CFile f(W(u"f.txt").c_str(), CFile::modeCreate | CFile::modeWrite); }
  EXPECT_EQ(ReadText(P("f.txt")), "");
}

// The cause tells a missing file from a missing folder: in an existing folder it is fileNotFound,
// while a missing folder gives badPath even with modeCreate, so creating a file does not create
// its folder. The name in the exception is the path as it was passed in.
TEST_F(AfxFile, ConstructorThrowsWithCauseErrorAndName) {
  struct Case {
    std::u16string name;
    UINT flags;
    int cause;
    LONG error;
  } const cases[] = {
      {W(u"missing.txt"), CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {W(uR"(nodir\missing.txt)"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
       ERROR_PATH_NOT_FOUND},
      {uR"(Q:\x.txt)", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    try {
      CFile f(c.name.c_str(), c.flags);
      // Reached only if the constructor did not throw. ADD_FAILURE records that and lets the
      // remaining cases run.
      ADD_FAILURE() << "no exception for " << U8(c.name);
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << U8(c.name);
      EXPECT_EQ(e.m_lOsError, c.error) << U8(c.name);
      EXPECT_EQ(e.m_strFileName, CString(c.name));
    }
  }
}

TEST_F(AfxFile, OpenRefusesReadOnlyFilesAndFoldersForWriting) {
  WriteText(P("ro.txt"), "keep");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  fs::create_directories(P("dir"));
  for (const std::u16string& name : {W(u"ro.txt"), W(u"dir")}) {
    for (UINT flags : {UINT(CFile::modeWrite), UINT(CFile::modeCreate | CFile::modeReadWrite)}) {
      CFile f;
      // A fresh exception object for each attempt, so that a cause or name left by the previous
      // one cannot satisfy the checks.
      CFileException e;
      EXPECT_FALSE(f.Open(name.c_str(), flags, &e)) << U8(name);
      EXPECT_EQ(e.m_cause, CFileException::accessDenied);
      EXPECT_EQ(e.m_lOsError, LONG(ERROR_ACCESS_DENIED));
      EXPECT_EQ(e.m_strFileName, CString(name));
      EXPECT_FALSE(f.IsOpen());
    }
  }
  // modeCreate without modeNoTruncate would have emptied the file, so the unchanged text shows
  // that the refusal came before any truncation.
  EXPECT_EQ(ReadText(P("ro.txt")), "keep");
  CFile f;
  EXPECT_TRUE(f.Open(W(u"ro.txt").c_str(), CFile::modeRead));
}

TEST_F(AfxFile, OperationsTheModeForbidsThrow) {
  WriteText(P("f.txt"), "abc");
  // Both opens share everything: this is about the modes, not about sharing.
  CFile r(W(u"f.txt").c_str(), CFile::modeRead | CFile::shareDenyNone);
  try {
    r.Write("x", 1);
    ADD_FAILURE();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(e.m_strFileName, CString(W(u"f.txt")));
  }
  try {
    // One byte before the beginning is a negative position, and it is refused by Seek itself, not
    // by a later read.
    r.Seek(-1, CFile::begin);
    ADD_FAILURE();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
  CFile w(W(u"f.txt").c_str(), CFile::modeWrite | CFile::shareDenyNone);
  char c;
  EXPECT_THROW(w.Read(&c, 1), CFileException);

  // A CFile without an open file reports invalidFile, which tells it apart from a file that is
  // open in the wrong mode.
  CFile closed;
  try {
    closed.Read(&c, 1);
    ADD_FAILURE();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::invalidFile);
  }
}

// Causes are coarser than error codes: both seek errors become badSeek, and codes without a cause
// of their own, 0 and 99999 among them, fall back to genericException.
TEST(AfxException, OsErrorToExceptionMapping) {
  struct Case {
    LONG error;
    int cause;
  } const cases[] = {
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_INVALID_HANDLE, CFileException::invalidFile},
      {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
      {ERROR_NO_MORE_FILES, CFileException::directoryFull},
      {ERROR_SEEK, CFileException::badSeek},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_INVALID_PARAMETER, CFileException::genericException},
      {0, CFileException::genericException},
      {99999, CFileException::genericException},
  };
  for (const Case& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
}

TEST(AfxException, ErrorMessages) {
  CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, uR"(C:\x\photo.jpg)");
  char16_t buf[256];
  UINT help = 99;
  ASSERT_TRUE(e.GetErrorMessage(buf, 256, &help));
  EXPECT_EQ(U8(buf), R"(C:\x\photo.jpg was not found.)");
  // A buffer of 5 holds 4 characters and the terminator, so the message is cut to "C:\x" and the
  // call still returns true.
  ASSERT_TRUE(e.GetErrorMessage(buf, 5));
  EXPECT_EQ(U8(buf), R"(C:\x)");

  CFileException unnamed(CFileException::accessDenied);
  ASSERT_TRUE(unnamed.GetErrorMessage(buf, 256));
  EXPECT_EQ(U8(buf), "Access to an unnamed file was denied.");
  EXPECT_EQ(unnamed.m_lOsError, -1);

  // Plain overrides nothing, so the call reaches the base class version. It returns false but
  // still empties the buffer, which is why buf[0] is set to another character first.
  struct Plain : CException {};
  Plain p;
  buf[0] = u'x';
  EXPECT_FALSE(p.GetErrorMessage(buf, 256, &help));
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(help, 0u);
}

// ---- String resources ----

class Resources : public ::testing::Test {
 protected:
  // The handle outlasts a test, so without the restore a test that switches modules would make
  // later ones search the wrong table.
  void SetUp() override { saved_ = AfxGetResourceHandle(); }
  void TearDown() override { AfxSetResourceHandle(saved_); }
  HINSTANCE saved_ = nullptr;
};

TEST_F(Resources, LoadStringCutsToTheBuffer) {
  std::u16string text(3000, u'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  plat::RegisterStringResource(AfxGetResourceHandle(), 40001, text);
  std::vector<char16_t> buf(2048, u'#');
  // The size counts the terminator and the result does not: 2048 places take 2047 characters and a
  // zero. With 4 places 3 characters fit, and with 1 only the terminator does.
  EXPECT_EQ(LoadStringW(AfxGetResourceHandle(), 40001, buf.data(), 2048), 2047);
  EXPECT_EQ(buf[2047], 0);
  EXPECT_EQ(std::u16string(buf.data()), text.substr(0, 2047));
  EXPECT_EQ(LoadStringW(nullptr, 40001, buf.data(), 4), 3);  // null: the main module
  EXPECT_EQ(U8(buf.data()), "abc");
  EXPECT_EQ(LoadStringW(nullptr, 40001, buf.data(), 1), 0);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Resources, MissingStringsAndPerModuleTables) {
  char16_t buf[16] = u"junk";
  SetLastError(0);
  EXPECT_EQ(LoadStringW(AfxGetResourceHandle(), 40999, buf, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(buf[0], 0);

  // Only the address matters: it serves as a handle that differs from the main module's. Being
  // static, it is not reused for something else once strings are registered under it.
  static int moduleTag;
  HINSTANCE other = reinterpret_cast<HINSTANCE>(&moduleTag);
  plat::RegisterStringResource(other, 40002, u"other module");
  plat::RegisterStringResource(AfxGetResourceHandle(), 40002, u"main module");
  EXPECT_EQ(LoadStringW(AfxGetResourceHandle(), 40002, buf, 16), 11);
  EXPECT_EQ(U8(buf), "main module");
  AfxSetResourceHandle(other);
  EXPECT_EQ(AfxGetResourceHandle(), other);
  EXPECT_EQ(LoadStringW(AfxGetResourceHandle(), 40002, buf, 16), 12);
  EXPECT_EQ(U8(buf), "other module");
}

TEST_F(Resources, ZeroSizeGivesAReadOnlyPointerThatOutlivesReplacement) {
  plat::RegisterStringResource(nullptr, 40003, u"first text");
  LPCWSTR p = nullptr;
  // With size 0 nothing is copied. The buffer argument is taken as the address of a pointer that
  // receives the location of the text, hence the cast of &p; the returned length, not a
  // terminator, says where the text ends.
  EXPECT_EQ(LoadStringW(nullptr, 40003, reinterpret_cast<LPWSTR>(&p), 0), 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(p, 10), u"first text");
  plat::RegisterStringResource(nullptr, 40003, u"second");
  EXPECT_EQ(std::u16string(p, 10), u"first text");  // still readable
  char16_t buf[16];
  EXPECT_EQ(LoadStringW(nullptr, 40003, buf, 16), 6);
  plat::RegisterStringResource(nullptr, 40003, u"");
  EXPECT_EQ(LoadStringW(nullptr, 40003, buf, 16), 0);
}

}  // namespace
