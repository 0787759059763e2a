// COrvidaApp's own commands: the recent databases, the log's commands, the
// quick-start guide and the script services. The links are in
// OrvidaAppLinks.cpp, the protected files in OrvidaAppProtection.cpp, the
// restart command in OrvidaApp.cpp.
#include <ctime>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxDlgs.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "script/BasicEdit.h"

namespace {

// The four log levels of the technical-support menu, in its order.
constexpr int kCommandsLogLevels[] = {2, 5, 10, 50};

int CommandsLogLevelOf(UINT nID) {
  return kCommandsLogLevels[nID - COrvidaApp::kCmdLogLevelFirst];
}

}  // namespace

// ---- recent databases

BOOL COrvidaApp::OnOpenRecentFile(UINT nID) {
  const int count = m_pRecentFileList ? m_pRecentFileList->GetSize() : 0;
  const int index = static_cast<int>(nID) - static_cast<int>(kCmdRecentFileFirst);
  if (index < 0 || index >= count || (*m_pRecentFileList)[index].IsEmpty()) {
    ::MessageBeep(MB_OK);
    return TRUE;
  }
  const CString path = (*m_pRecentFileList)[index];
  if (!VXFileSystem::FileExistsStatic(path)) {
    ::MessageBeep(MB_OK);
    m_pRecentFileList->Remove(index);
    return TRUE;
  }
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  const VXProperty* readOnly = m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefReadOnlyDB) : nullptr;
  if (frame) frame->LoadDatabase(path, readOnly && readOnly->GetBool(), false, false);
  return TRUE;
}

void COrvidaApp::OnRecentFileCommand(UINT nID) { OnOpenRecentFile(nID); }

// The framework's rule: an entry's command is there while the entry is.
void COrvidaApp::OnUpdateRecentFile(CCmdUI* pCmdUI) {
  const int index = static_cast<int>(pCmdUI->m_nID) - static_cast<int>(kCmdRecentFileFirst);
  const bool listed = m_pRecentFileList && index >= 0 && index < m_pRecentFileList->GetSize() &&
                      !(*m_pRecentFileList)[index].IsEmpty();
  pCmdUI->Enable(listed ? TRUE : FALSE);
}

// ---- the log

void COrvidaApp::OnLogLevel(UINT nID) {
  const int level = CommandsLogLevelOf(nID);
  m_log->SetLogLevel(level);
  WriteProfileInt(u"Settings", u"LogLevel", level);
}

void COrvidaApp::OnUpdateLogLevel(CCmdUI* pCmdUI) {
  const bool open = m_log->Enabled();
  pCmdUI->Enable(open ? TRUE : FALSE);
  pCmdUI->SetCheck(open && m_log->GetLogLevel() == CommandsLogLevelOf(pCmdUI->m_nID) ? 1 : 0);
}

void COrvidaApp::OnUpdateLogCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_log->Enabled() ? TRUE : FALSE); }

void COrvidaApp::OnViewLog() {
  if (!m_log->Enabled()) return;
  CRKBusyScope busy(true, true, false);
  if (!OpenWithDesktop(CString(m_log->GetFilename().c_str())))
    m_log->AddWarning(u"No program could show the log", 1, __LINE__, RK_SOURCE_FILE);
}

void COrvidaApp::OnCopyLog() {
  if (!m_log->Enabled()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  CString name;
  name.Format(u"orvida_log%04d%02d%02d.txt", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const CString title = m_resManager->GetString(u"VXR_ID_TECHSUPPORT_COPYLOG_DLGCAPTION");
  const CString filter = m_resManager->GetString(u"VXR_ID_TECHSUPPORT_FILTER");
  CFileDialog dialog(FALSE, u".txt", name.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     filter.IsEmpty() ? nullptr : filter.GetString(), m_pMainWnd);
  dialog.m_ofn.lpstrTitle = title.GetString();
  if (dialog.DoModal() != IDOK) return;
  CRKBusyScope busy(true, true, false);
  if (!m_log->Copy(dialog.GetPathName().GetString()))
    m_log->AddFormat(u"The log could not be copied to %s", 0, __LINE__, RK_SOURCE_FILE, dialog.GetPathName());
}

// ---- the quick-start guide

CString COrvidaApp::GetTutorialPath() const {
  CString path;
  path.Format(u"%sdocs\\orvida_qsg_%s.pdf", GetProgramFolder().GetString(), m_strLanguage.GetString());
  if (VXFileSystem::FileExistsStatic(path)) return path;
  path.Format(u"%sdocs\\orvida_qsg_%s.pdf", GetProgramFolder().GetString(), u"en");
  return path;
}

void COrvidaApp::OnHelpTutorial() {
  const CString path = GetTutorialPath();
  m_log->AddFormat(u"Opening QSG from %s", 2, __LINE__, RK_SOURCE_FILE, path);
  OpenURL(path);
}

// ---- the script services
// Each service loads its script as a module through the editor control of
// the main frame's script IDE window (opened hidden when it is not shown)
// and keeps it: the application script as the application's, the database
// script in its driver. Disabling only lets
// the module go. A missing script file is no failure.

IDispatch* COrvidaApp::LoadScriptModule(const CString& strFile) {
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  if (!frame || !frame->GetSafeHwnd()) return nullptr;
  if (!frame->IsScriptIDEVisible()) frame->OpenScriptIDE(nullptr, false);
  auto* host = dynamic_cast<CRKCodeEditorWW*>(frame->GetScriptHost());
  CRKCodeEditorWWBE* editor = host ? host->GetEditorControl() : nullptr;
  if (!editor || !editor->GetSafeHwnd()) return nullptr;
  const LRESULT loaded = editor->Send(plat::script::req::kLoadModule, 0, reinterpret_cast<LPARAM>(strFile.GetString()));
  return loaded == 0 || loaded == -1 ? nullptr : reinterpret_cast<IDispatch*>(loaded);
}

bool COrvidaApp::EnableAppScript(bool bEnable) {
  CTZLogfileMethodTracker tracker(m_log.get(), 1, u"COrvidaApp::EnableAppScript", __LINE__, RK_SOURCE_FILE);
  if (!m_pMainWnd || !m_pMainWnd->GetSafeHwnd()) return false;
  try {
    DisconnectAppScript();
    const CString file = RKGetAppScriptFileName();
    if (!bEnable || !m_pApplicationObject || !VXFileSystem::FileExistsStatic(file)) return true;
    // The engine connects the module's handlers to the Application object,
    // its event class for this file.
    m_pAppScript = LoadScriptModule(file);
    if (!m_pAppScript) {
      CString text;
      text.Format(u"Scripting: No application script found (%s)", file.GetString());
      m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
      return false;
    }
    m_log->AddFormat(u"Scripting: Application script loaded successfully from %s", 2, __LINE__, RK_SOURCE_FILE, file);
    return true;
  } catch (...) {
    m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool COrvidaApp::EnableDBScript(bool bEnable) {
  CTZLogfileMethodTracker tracker(m_log.get(), 1, u"COrvidaApp::EnableDBScript", __LINE__, RK_SOURCE_FILE);
  if (!bEnable) {
    LoadDBScript(nullptr);
    return true;
  }
  // A test's object stands for the script file.
  if (m_pDBScriptStandIn) {
    LoadDBScript(m_pDBScriptStandIn);
    return true;
  }
  try {
    LoadDBScript(nullptr);
    const CString file = RKGetDatabaseScriptFileName(GetEngine());
    if (file.IsEmpty() || !VXFileSystem::FileExistsStatic(file)) return true;
    IDispatch* module = LoadScriptModule(file);
    if (!module) {
      CString text;
      text.Format(u"Scripting: Failed to load database script from %s", file.GetString());
      m_log->AddError(text, __LINE__, RK_SOURCE_FILE);
      return false;
    }
    LoadDBScript(module);
    module->Release();
    m_log->AddFormat(u"Scripting: Database script loaded successfully from %s", 2, __LINE__, RK_SOURCE_FILE, file);
    return true;
  } catch (...) {
    m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool COrvidaApp::EnableDBScriptEvents(bool bEnable) {
  return NoScriptEngine(u"COrvidaApp::EnableDBScriptEvents", bEnable);
}

bool COrvidaApp::NoScriptEngine(const char16_t* service, bool bEnable) {
  m_log->AddFormat(u"%s(%s): Scripting: no script editor window is available", 1, __LINE__, RK_SOURCE_FILE, service,
                   bEnable ? u"true" : u"false");
  return false;
}
