#pragma once
// CPaGSelfTest, the developer's self-test of the package container, run by
// the main dialog's developer button (shown only in developer mode; it
// takes no part in the user's jobs): files of random bytes whose sizes lie
// around the container's limits (stored as they are, one chunk, several),
// then a folder's files, then one database file, each packed into a package
// of its own in a work folder and verified (every packet extracted and its
// digest checked).
//
// Any thread. Error rule: nothing throws; what failed is answered as texts.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class CPaGSelfTest {
 public:
  // The work folder (folder form) receives the test files and packages and
  // is emptied of them at the end; the log may be null.
  CPaGSelfTest(const CString& workFolder, CTZLLogfile* log) : m_strWork(workFolder), m_pLog(log) {}

  // The sizes of the random test files.
  static std::vector<ULONGLONG> TestSizes();
  // Runs the test on the folder's files (folder form; empty: none) and the
  // database (empty or missing: none); one text per package that could not
  // be made or did not verify, naming it and why.
  std::vector<CString> Run(const CString& folder, const CString& database);

 private:
  // Packs the files into the package and verifies it; false with the reason.
  bool PackAndVerify(const std::vector<CString>& files, const CString& package, CString& why);
  bool WriteRandomFile(const CString& path, ULONGLONG size);

  CString m_strWork;
  CTZLLogfile* m_pLog;
};
