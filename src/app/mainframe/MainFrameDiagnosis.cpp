// CMainFrame: the codec report command (the rest of the frame is in
// MainFrame.cpp and its other parts).
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/VXWICDiag.h"
#include "src/app/mainframe/MainFrame.h"
#include "win32/FileApi.h"

namespace {

// The file's Windows path when the engine knows it and it is on disk; else empty.
CString DiagnosisFilePath(UINT fileId) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKURI location;
  if (!fileId || !engine || engine->GetFileURI(fileId, location) != rk::kEngineSuccess) return CString();
  if (location.Type() != CRKURI::eTypeFile) return CString();
  const CString path(location.WindowsPath().c_str());
  const DWORD attributes = ::GetFileAttributesW(path.GetString());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return CString();
  return path;
}

}  // namespace

void CMainFrame::OnWICDiagnosis() {
  // The active file window's focused file is asked for here once the file
  // window exists; until then the report has no file.
  WriteWICDiagnosis(0);
}

CString CMainFrame::WriteWICDiagnosis(UINT nFocusedFileID) {
  BeginWaitCursor();
  const CString report = VXFileSystem::GetTempPathW() + VXWICDiag::kReportName;
  const CString file = DiagnosisFilePath(nFocusedFileID);
  VXWICDiag diag;
  diag.WriteReport(report, file.IsEmpty() ? nullptr : file.GetString());
  EndWaitCursor();
  // Without a program that opens it the user sees nothing; the report stays.
  COrvidaApp::OpenWithDesktop(report);
  return report;
}
