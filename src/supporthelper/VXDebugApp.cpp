// CVXDebugApp: the report made from the dump and the log, shown, and
// deleted afterwards (VXDebugApp.h).
#include "src/supporthelper/VXDebugApp.h"

#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXZip.h"
#include "src/supporthelper/VXDebugDlg.h"
#include "ui/CommonCtrls.h"
#include "win32/FileApi.h"
#include "win32/Module.h"

CVXDebugApp::CVXDebugApp() = default;

BOOL CVXDebugApp::InitInstance() {
  using Step = bool (CVXDebugApp::*)();
  static constexpr Step kSteps[] = {
      &CVXDebugApp::ListFiles,           &CVXDebugApp::FindDump,   &CVXDebugApp::NameReport,
      &CVXDebugApp::WriteReport,         &CVXDebugApp::InitialiseFramework,
      &CVXDebugApp::ShowReport,
  };
  for (Step step : kSteps)
    if (!(this->*step)()) break;
  return FALSE;
}

CString CVXDebugApp::VersionText(const VS_FIXEDFILEINFO& version) {
  CString text;
  text.Format(u"_%lu_%lu_%lu_", static_cast<ULONG>(version.dwFileVersionMS >> 16),
              static_cast<ULONG>(version.dwFileVersionMS & 0xFFFF),
              static_cast<ULONG>((version.dwFileVersionLS >> 16) + (version.dwFileVersionLS & 0xFFFF)));
  return text;
}

bool CVXDebugApp::ListFiles() {
  CString folder = VXFileSystem::GetTempPathW();
  VXFileSystem::AppendBackslash(folder);
  m_files = {folder + kDumpName, folder + kLogName};
  return true;
}

// Without a dump there was no crash to report.
bool CVXDebugApp::FindDump() { return VXFileSystem::FileExistsStatic(m_files.front()); }

bool CVXDebugApp::NameReport() {
  VXFSFileVersionInfo info;
  CString version;
  if (VXFileSystem::GetVersionInfo(VXFileSystem::GetModuleFileNameW(::GetModuleHandleW(nullptr)), info))
    version = VersionText(info.m_FixedInfo);
  CString guid;
  if (!VXGUID::GenerateGUID(guid, true, false)) return false;
  CString folder = VXFileSystem::GetTempPathW();
  VXFileSystem::AppendBackslash(folder);
  m_reportPath = folder + u"rk5dbg" + version + guid + u".zip";
  return true;
}

// Each file under its bare name; a report that is not whole does not stay.
bool CVXDebugApp::WriteReport() {
  VXZip zip;
  if (!zip.CreateZIP(m_reportPath)) return false;
  for (const CString& file : m_files) {
    if (zip.AddFile(file, VXFileSystem::GetNameExtFromFileName(file))) continue;
    zip.CloseZIP();
    ::DeleteFileW(m_reportPath);
    return false;
  }
  if (zip.CloseZIP()) return true;
  ::DeleteFileW(m_reportPath);
  return false;
}

bool CVXDebugApp::InitialiseFramework() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  SetRegistryKey(u"Quelltar");
  SetProfileName(u"VXDebug\\5");
  return true;
}

// The report goes with the dialog, however the dialog ended.
bool CVXDebugApp::ShowReport() {
  {
    CVXDebugDlg dialog(m_reportPath);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }
  ::DeleteFileW(m_reportPath);
  return true;
}
