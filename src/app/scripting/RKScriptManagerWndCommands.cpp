// CRKScriptManagerWnd's commands: new script and properties through the
// script properties dialog, rename (source, then descriptor, undone when
// the second fails), delete to the trash, open in the editor, the scripts
// folder, run, stop, help, the double click and the drag. The window and
// its tree are in RKScriptManagerWnd.cpp.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dialogs/DlgScriptsProperties.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManagerWnd.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

// Carries out the panel's script commands on the tree item that is selected when they run, and
// enables most of them by tests on that same item. Handlers hold a shared pointer to the item or
// its script across dialogs, runs and reloads, because a rebuild of the tree replaces the item map
// beneath them. Changes to the library go through the script manager and opening a script goes
// through the main frame; both are looked up at each use, and a null one skips that step. Handlers
// that change the library end in ReloadScripts, after which older tree handles must not be used.
constexpr UINT kScriptCmdsYesNo = CRKResManager::kButtonYes | CRKResManager::kButtonNo;
constexpr int kScriptCmdsDragIcon = 11;

// Null when the application object is of another class or has no manager yet, so callers test the
// result each time instead of keeping it.
CRKScriptManager* ScriptCmdsManager() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetScriptManager() : nullptr;
}

CMainFrame* ScriptCmdsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// Without a resource manager the answer is IDCANCEL, which no caller takes for a Yes: callers that
// need consent compare with IDYES.
int ScriptCmdsAsk(const char16_t* id, CWnd* parent, UINT buttons, CRKTaskDialogParams* params) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(id, parent, buttons, params) : IDCANCEL;
}

void ScriptCmdsLogError(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

// The path with the extension replaced (the extension keeps its dot).
CString ScriptCmdsWithExtension(const CString& path, const char16_t* extension) {
  // The dot counts only after the last backslash. In "C:\a.b\run" the dot is at 4 and the slash at
  // 6, so nothing is cut and ".baix" gives "C:\a.b\run.baix". With neither character both are -1
  // and the extension is appended.
  const int dot = path.ReverseFind(u'.');
  const int slash = path.ReverseFind(u'\\');
  return (dot > slash ? path.Left(dot) : path) + extension;
}

// The whole content of a database or application script that CreateMissingScript writes.
const char16_t kScriptCmdsNewSource[] = u"Sub Main\r\n\r\nEnd Sub\r\n";

}  // namespace

// ---- enabling

bool CRKScriptManagerWnd::IsSelectedUserScript() const {
  const PTreeItem item = GetSelectedItem();
  return item && item->Type == STI_USER_SCRIPT && item->Script;
}

// Any selected item will do, roots and folders included, because OnNewScript only takes its
// defaults from it.
void CRKScriptManagerWnd::OnUpdateNew(CCmdUI* pCmdUI) { pCmdUI->Enable(GetSelectedItem() != nullptr); }
void CRKScriptManagerWnd::OnUpdateUserScript(CCmdUI* pCmdUI) { pCmdUI->Enable(IsSelectedUserScript()); }
void CRKScriptManagerWnd::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CRKScriptManagerWnd::OnUpdateEdit(CCmdUI* pCmdUI) {
  const PTreeItem item = GetSelectedItem();
  pCmdUI->Enable(item && item->IsScript());
}

void CRKScriptManagerWnd::OnUpdateRun(CCmdUI* pCmdUI) {
  const PTreeItem item = GetSelectedItem();
  // The same conditions as in OnRunScript, which tests them again because a double click reaches
  // it without passing through this update.
  pCmdUI->Enable(item && item->IsSystemOrUserScript() && item->Script && !RKIsScriptRunning());
}

void CRKScriptManagerWnd::OnUpdateStop(CCmdUI* pCmdUI) {
  CMainFrame* frame = ScriptCmdsFrame();
  pCmdUI->Enable(frame && frame->IsScriptRunning());
}

// ---- new script and properties

void CRKScriptManagerWnd::OnNewScript() {
  const PTreeItem selected = GetSelectedItem();
  if (!selected) return;
  // A fresh record, not the selected one: cancelling the dialog leaves the library and the tree as
  // they were.
  auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
  script->Flags = CRKScriptManager::SIF_USER;
  if (selected->IsSystemOrUserScript() && selected->Script) {
    script->Category = selected->Script->Category;
    script->Author = selected->Script->Author;
    script->Copyright = selected->Script->Copyright;
  } else if (selected->Type == STI_SYSTEM_FOLDER || selected->Type == STI_USER_FOLDER) {
    script->Category = selected->Text;
  }
  CDlgScriptsProperties dialog(true, this, script);
  if (dialog.DoModal() != IDOK) return;
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->CreateScript(script, dialog.m_bCreateFolder);
  ApplyDialogResult(script, dialog.m_bMenusChanged);
}

void CRKScriptManagerWnd::OnEditProperties() {
  const PTreeItem selected = GetSelectedItem();
  if (!selected || selected->Type != STI_USER_SCRIPT || !selected->Script) return;
  // The dialog and UpdateScriptInfo work on the record the tree item holds, not on a copy. This
  // pointer keeps it alive when ApplyDialogResult rebuilds the tree.
  const CRKScriptManager::PScriptInfo script = selected->Script;
  CDlgScriptsProperties dialog(false, this, script);
  if (dialog.DoModal() != IDOK) return;
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->UpdateScriptInfo(script);
  ApplyDialogResult(script, dialog.m_bMenusChanged);
}

void CRKScriptManagerWnd::ApplyDialogResult(const CRKScriptManager::PScriptInfo& script, bool bMenusChanged) {
  // Read after the manager's call, so that a path set there is the one selected. The local copy
  // must also outlive the dispatch below, since the event carries a raw pointer to its text.
  const CString descriptor = script->DescriptorFile;
  ReloadScripts(&descriptor);
  if (m_pTree->m_hWnd) m_pTree->SetFocus();
  if (!bMenusChanged) return;
  // Sent after the reload, so that receivers find the library already read again. The number tells
  // them whether the script is a plug-in (1) or not (0).
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->DispatchAppEvent(SAppEvent(eAppEventScripts, nullptr, eAppEventScriptsWindowChanged,
                                    script->IsPlugIn() ? 1 : 0, descriptor.GetString(), nullptr, nullptr),
                          false);
}

// ---- rename

void CRKScriptManagerWnd::OnRename() {
  if (!IsSelectedUserScript()) return;
  // A tree view must have the focus before label editing can start.
  m_pTree->SetFocus();
  m_pTree->EditLabel(m_pTree->GetSelectedItem());
}

// The source goes first; when the descriptor then cannot follow, the
// source gets its old name back: a descriptor naming a source that is not
// there would drop the script from the library without a word.
bool CRKScriptManagerWnd::RenameScript(HTREEITEM hItem, const CString& strText) {
  const PTreeItem data = GetItem(hItem);
  CString name = strText;
  name.Trim();
  // An empty or unchanged name ends here without a message. The comparison follows the trim, so "
  // Old " typed over "Old" counts as unchanged.
  if (!data || !data->IsSystemOrUserScript() || !data->Script || name.IsEmpty() ||
      name.str() == data->Script->Name.str())
    return false;
  const CRKScriptManager::PScriptInfo script = data->Script;
  // Folder and extension are kept and only the name between them changes: "C:\S\Old.bas" renamed
  // to "New" gives "C:\S\New.bas" and the descriptor "C:\S\New.baix". The extension is taken only
  // from a dot behind the last backslash.
  const int slash = script->SourceFile.ReverseFind(u'\\');
  const int dot = script->SourceFile.ReverseFind(u'.');
  const CString extension = dot > slash ? script->SourceFile.Mid(dot) : CString();
  const CString source = script->SourceFile.Left(slash + 1) + name + extension;
  const CString descriptor = ScriptCmdsWithExtension(source, u".baix");
  // Two tests, since a script's name need not match its file name: first the target files on disk,
  // then the names in the library. Names clash only within the same kind, so a user script may
  // bear the name of a system script.
  bool taken = VXFileSystem::FileExistsStatic(source) || VXFileSystem::FileExistsStatic(descriptor);
  if (CRKScriptManager* scripts = ScriptCmdsManager())
    for (const CRKScriptManager::PScriptInfo& other : scripts->Scripts())
      if (other && other != script && other->Name.str() == name.str() &&
          (other->Flags & (CRKScriptManager::SIF_SYSTEM | CRKScriptManager::SIF_USER)) ==
              (script->Flags & (CRKScriptManager::SIF_SYSTEM | CRKScriptManager::SIF_USER)))
        taken = true;
  if (taken) {
    ScriptCmdsAsk(u"VXR_MSG_SCRIPTS_REN_DUPLICATE_NAME", this, CRKResManager::kButtonOK, nullptr);
    return false;
  }
  if (!VXFileSystem::RenameFile(script->SourceFile, source, true)) {
    ShowRenameFailure(script->SourceFile);
    return false;
  }
  // The record still holds the old paths here, which is what lets the undo below rename the source
  // back to script->SourceFile.
  if (!VXFileSystem::RenameFile(script->DescriptorFile, descriptor, true)) {
    if (!VXFileSystem::RenameFile(source, script->SourceFile, true))
      ScriptCmdsLogError(u"The script source could not get its old name back: " + source, __LINE__);
    ShowRenameFailure(script->DescriptorFile);
    return false;
  }
  // The record changes only once both files have their new names, so every earlier return leaves
  // it as it was. UpdateScriptInfo must come before the reload, which reads the library again.
  script->Name = name;
  script->SourceFile = source;
  script->DescriptorFile = descriptor;
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->UpdateScriptInfo(script);
  ReloadScripts(&descriptor);
  return true;
}

// Logs first, so that a trace remains even if the message cannot be shown.
void CRKScriptManagerWnd::ShowRenameFailure(const CString& strFile) {
  ScriptCmdsLogError(u"The script file could not be renamed: " + strFile, __LINE__);
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", ShownPath(strFile));
  ScriptCmdsAsk(u"VXR_MSG_SCRIPTS_REN_FAILED", this, CRKResManager::kButtonOK, &params);
}

// ---- delete

void CRKScriptManagerWnd::OnDeleteScript() {
  if (!IsSelectedUserScript()) return;
  // The shared pointer keeps the record alive through the question and the reload.
  const CRKScriptManager::PScriptInfo script = GetSelectedItem()->Script;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", script->Name);
  // Only a Yes deletes: a message that could not be shown is no consent.
  if (ScriptCmdsAsk(u"VXR_MSG_SCRIPTS_DEL_SCRIPT", this, kScriptCmdsYesNo, &params) != IDYES) return;
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->DeleteScript(script);
  const CString descriptor = script->DescriptorFile;
  ReloadScripts(&descriptor);
}

// ---- the editor

void CRKScriptManagerWnd::OnEditCommand() { ::SetTimer(m_hWnd, eTimerEdit, kEditDelay, nullptr); }

// The timer is periodic and must be killed first, or it would fire again while the prompts below
// are open. The selection is read now, not when the command was given.
void CRKScriptManagerWnd::OnEditScript() {
  ::KillTimer(m_hWnd, eTimerEdit);
  const PTreeItem item = GetSelectedItem();
  if (!item || !item->IsScript() || !item->Script) return;
  CRKBusyScope busy(true, true, false);
  CMainFrame* frame = ScriptCmdsFrame();
  switch (item->Type) {
    case STI_SYSTEM_SCRIPT:
      if (frame && frame->IsInfoPopupEnabled(kSystemScriptPrompt)) {
        CRKTaskDialogParams params;
        params.m_dwFlags |= CRKTaskDialogParams::kVerification;
        ScriptCmdsAsk(u"VXR_MSG_SCRIPTS_SYSSCRIPTPROMPT", this, CRKResManager::kButtonOK, &params);
        // The prompt stays away in future only if the user ticked its check box.
        if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kSystemScriptPrompt);
      }
      OpenInEditor(item->Script->SourceFile);
      break;
    case STI_USER_SCRIPT: OpenInEditor(item->Script->SourceFile); break;
    case STI_DATABASE_SCRIPT: {
      COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      const CString path = RKGetDatabaseScriptFileName(app ? app->GetEngine() : nullptr);
      // No path means there is no database script to open.
      if (path.IsEmpty()) return;
      if (!VXFileSystem::FileExistsStatic(path)) {
        if (!CreateMissingScript(u"VXR_MSG_SCRIPTS_DBSCRIPTPROMPT", path)) return;
        // Only a script created just now is switched on; an existing file leaves the setting
        // alone.
        if (app) app->EnableDBScript(true);
      }
      OpenInEditor(path);
      break;
    }
    case STI_APP_SCRIPT: {
      const CString path = RKGetAppScriptFileName();
      if (!VXFileSystem::FileExistsStatic(path) && !CreateMissingScript(u"VXR_MSG_SCRIPTS_APPSCRIPTPROMPT", path))
        return;
      OpenInEditor(path);
      break;
    }
    default: break;
  }
}

// False also when the write fails, so callers open the editor only on a file that exists.
bool CRKScriptManagerWnd::CreateMissingScript(const char16_t* pszPromptID, const CString& strPath) {
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", ShownPath(strPath));
  if (ScriptCmdsAsk(pszPromptID, this, kScriptCmdsYesNo, &params) != IDYES) return false;
  return RKWriteScriptSource(strPath, CString(kScriptCmdsNewSource));
}

void CRKScriptManagerWnd::OpenInEditor(const CString& strPath) {
  if (CMainFrame* frame = ScriptCmdsFrame()) frame->OpenScriptIDE(&strPath, true);
}

// ---- folder, run, stop, help

// The desktop's application for folders shows the user scripts' folder.
void CRKScriptManagerWnd::OnOpenFolder() {
  CRKBusyScope busy(true, true, false);
  CWnd* main = AfxGetMainWnd();
  const CString folder = CRKScriptManager::UserFolder();
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(main ? main->GetSafeHwnd() : nullptr, u"open", folder.GetString(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute reports success with a value above 32; lower ones are error codes. A missing file
  // association, 31, is logged in hexadecimal as 1f.
  if (result <= 32) {
    CString text;
    text.Format(u"Failed to open script folder. hinst code: %x", static_cast<unsigned>(result));
    ScriptCmdsLogError(text, __LINE__);
  }
}

void CRKScriptManagerWnd::OnRunScript() {
  const PTreeItem item = GetSelectedItem();
  if (!item || !item->IsSystemOrUserScript() || !item->Script || RKIsScriptRunning()) return;
  // The record stays alive through the run, whatever the run reloads.
  const CRKScriptManager::PScriptInfo script = item->Script;
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->RunScript(script);
}

void CRKScriptManagerWnd::OnStopScript() {
  if (CRKScriptManager* scripts = ScriptCmdsManager()) scripts->StopScript();
}

void CRKScriptManagerWnd::OnScriptHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext);
}

void CRKScriptManagerWnd::OnItemDoubleClick(HTREEITEM hItem, bool bShift, bool bAlt) {
  const PTreeItem item = GetItem(hItem);
  if (!item || !item->IsSystemOrUserScript()) return;
  // The commands below work on the selection, not on a handle, so the clicked item has to be
  // selected first.
  m_pTree->SelectItem(hItem);
  // Alt is tested before Shift, so both together open the editor.
  if (bAlt) {
    OnEditCommand();
  } else if (!bShift) {
    OnRunScript();
  } else if (item->Type == STI_USER_SCRIPT) {
    OnEditProperties();
  } else {
    ::MessageBeep(MB_OK);
  }
}

// ---- dragging

std::unique_ptr<VXDataSource> CRKScriptManagerWnd::MakeDragSource(HTREEITEM hItem) const {
  const PTreeItem item = GetItem(hItem);
  if (!item || !item->IsSystemOrUserScript() || !item->Script) return nullptr;
  auto source = std::make_unique<VXDataSource>();
  source->m_data.m_nKind = VXDragDropData::eKindScripts;
  source->m_data.m_arrPaths.push_back(item->Script->SourceFile);
  source->SetDragImageFromStrip(kScriptCmdsDragIcon, m_pTree.get(), m_pTree->GetBkColor());
  // The database's id goes along only when one is open; otherwise the null pointer marks the data
  // as coming from none. If the data cannot be set, the half-built source is freed and the caller
  // gets null.
  GUID database{};
  const bool open = RKOpenDatabaseId(database);
  if (!source->SetGlobalData(VXDataSource::eFormatPrivate, open ? &database : nullptr)) return nullptr;
  return source;
}
