// CPaGSelfTest: the developer's self-test of the package container (PaGSelfTest.h).
#include "src/packandgo/PaGSelfTest.h"

#include <random>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/packandgo/VXPackage.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kSelfTestCreator = u"Pack and Go self-test";

// The plain files of a folder (folder form), in the order the folder lists them.
std::vector<CString> SelfTestFilesOf(const CString& folder) {
  // The folder must end in a backslash, since the search pattern and the answered paths are made
  // by plain joining. Subfolders are left out, not entered. A folder that cannot be searched gives
  // an empty list, the same as one without files.
  std::vector<CString> files;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(folder + u"*", &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return files;
}

}  // namespace

// Each limit is tested just below, at and just above, where an off-by-one would show. The size 0
// covers the empty file, and 5 * chunk + 7 gives five full chunks and a rest of 7 bytes.
std::vector<ULONGLONG> CPaGSelfTest::TestSizes() {
  const ULONGLONG store = VXPackage::kStoreUpTo, chunk = VXPackage::kInputBufferSize;
  return {0, 1, store - 1, store, store + 1, chunk - 1, chunk, chunk + 1, 2 * chunk, 2 * chunk + 1, 5 * chunk + 7};
}

// One failed package does not end the run: its text is collected and the next one is tried.
std::vector<CString> CPaGSelfTest::Run(const CString& folder, const CString& database) {
  std::vector<CString> failures, made;
  VXFileSystem::CreateDirectoryW(m_strWork);
  const auto check = [&](const std::vector<CString>& files, const CString& name) {
    const CString package = m_strWork + name;
    // Noted before packing, so that a package left half written by a failure is deleted at the end
    // too.
    made.push_back(package);
    CString why;
    if (!PackAndVerify(files, package, why)) failures.push_back(package + u": " + why);
  };
  int index = 0;
  for (const ULONGLONG size : TestSizes()) {
    CString file, package;
    // The file and its package share a number, as in selftest3.bin and selftest3.rkpag. The second
    // Format raises it, before the continue below can skip the rest, so no name is used twice.
    file.Format(u"%sselftest%d.bin", m_strWork.GetString(), index);
    package.Format(u"selftest%d.rkpag", index++);
    made.push_back(file);
    if (!WriteRandomFile(file, size)) {
      failures.push_back(file + u": the test file could not be written");
      continue;
    }
    check({file}, package);
  }
  if (!folder.IsEmpty()) check(SelfTestFilesOf(folder), u"selftest-folder.rkpag");
  if (!database.IsEmpty() && VXFileSystem::FileExistsStatic(database)) check({database}, u"selftest-database.rkpag");
  // The list holds just the test's own files and packages; the caller's folder files and database
  // are packed but never entered in it, so they stay.
  for (const CString& path : made) VXFileSystem::DeleteFileW(path, false);
  return failures;
}

bool CPaGSelfTest::PackAndVerify(const std::vector<CString>& files, const CString& package, CString& why) {
  {
    // The writer lives in a block of its own, so it is closed and destroyed before the reader
    // opens the same package.
    VXPackage writer(m_pLog);
    if (!writer.Create(package, kSelfTestCreator, nullptr)) {
      why = writer.GetErrorText();
      return false;
    }
    for (const CString& file : files) {
      const int slash = file.ReverseFind(u'\\');
      // The packet is named by the file name without its folder: in C:\Data\a.bin the last
      // backslash is at 7, and Mid(8) gives a.bin. Without a backslash ReverseFind gives -1, and
      // Mid(0) keeps the whole text.
      if (!writer.AppendFile(file, file.Mid(slash + 1), 0, nullptr)) {
        why = file + u" " + writer.GetErrorText();
        writer.Close();
        return false;
      }
    }
    writer.Close();
  }
  VXPackage reader(m_pLog);
  // The packet count is compared as well, because a package that lacks a file could still verify
  // in all it holds.
  if (reader.Open(package, true) && reader.Verify() && reader.GetPackets().size() == files.size()) {
    reader.Close();
    return true;
  }
  why.Format(u"verification failed (%lu) %s", reader.GetErrorCode(), reader.GetErrorText().GetString());
  reader.Close();
  return false;
}

bool CPaGSelfTest::WriteRandomFile(const CString& path, ULONGLONG size) {
  std::mt19937 random{std::random_device{}()};
  std::vector<BYTE> block(64 * 1024);
  CRKFile file;
  if (!file.Create(std::u16string(path.GetString()), 0, 0)) return false;
  try {
    // Written in blocks of at most 64 KB: 150000 bytes go out as 65536, 65536 and 18928. For size
    // 0 the loop does not run and the created file stays empty.
    for (ULONGLONG left = size; left > 0;) {
      const UINT bytes = static_cast<UINT>(left < block.size() ? left : block.size());
      for (UINT i = 0; i < bytes; ++i) block[i] = static_cast<BYTE>(random());
      file.Write(block.data(), bytes);
      left -= bytes;
    }
    // Closed inside the try, so an exception at closing counts as a failed write.
    file.Close();
  } catch (...) {
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
  return true;
}
