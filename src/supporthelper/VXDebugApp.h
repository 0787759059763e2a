#pragma once
// CVXDebugApp, the crash-report helper's application object. The crash
// handler of the main program starts this program after writing its dump
// into the user's private temporary folder; InitInstance does all the work:
// it packs the dump and the log found there into one uniquely named ZIP
// report in the same folder, shows the dialog that offers the report to the
// user, and deletes the report when the dialog closes. The report holds
// private data (folder and file names), so it never outlives the dialog.
//
// Everything runs on the main thread. InitInstance always answers FALSE: no
// message loop runs after the dialog.
//
// Error rule: every failure before the dialog (no dump, the archive not
// made, a file not added, the archive not closed) ends the program
// silently; a partly written report is deleted.
#include <vector>

#include "win32/Version.h"
#include "win32/WinApp.h"
#include "win32/WinString.h"

class CVXDebugApp : public CWinApp {
 public:
  CVXDebugApp();

  BOOL InitInstance() override;

  // The files packed, in their order: the dump, then the log.
  const std::vector<CString>& GetFiles() const { return m_files; }
  // The report's full path; empty until it is named.
  const CString& GetReportPath() const { return m_reportPath; }

  // "_<major>_<minor>_<sum of the two low words>_" of a fixed file version
  // (5.8.0.3 gives "_5_8_3_").
  static CString VersionText(const VS_FIXEDFILEINFO& version);

  // The names the main program gives its dump and its log; file names are
  // case-sensitive here, so they must match letter for letter.
  static constexpr const char16_t* kDumpName = u"orvida5.dmp";
  static constexpr const char16_t* kLogName = u"Orvida5_LOG.TXT";

 private:
  // ---- the work, in its order
  bool ListFiles();
  bool FindDump();
  bool NameReport();
  bool WriteReport();
  bool InitialiseFramework();
  bool ShowReport();
  // ----

  std::vector<CString> m_files;
  CString m_reportPath;
};
