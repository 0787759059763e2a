// CRKCodeEditorWW's commands: the engine editor's commands forwarded, the
// host's own (run, pause, end, design mode, sheets, recent files, close,
// help) and the lists its pop-ups show (RKCodeEditorWW.h). The rest of the
// host is in RKCodeEditorWW.cpp and RKCodeEditorWWBE.cpp.
#include <algorithm>

#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"

namespace req = plat::script::req;
namespace cmd = plat::script::cmd;

namespace {

struct SCodeEditorCommandsRow {
  UINT id;
  int command;
};

// The program's command ids and the engine editor's commands they stand for.
constexpr SCodeEditorCommandsRow kCodeEditorCommandsForwarded[] = {
    {57643, cmd::kUndo},             // ID_EDIT_UNDO
    {57644, cmd::kRedo},             // ID_EDIT_REDO
    {57635, cmd::kCut},              // ID_EDIT_CUT
    {57634, cmd::kCopy},             // ID_EDIT_COPY
    {57637, cmd::kPaste},            // ID_EDIT_PASTE
    {57642, cmd::kSelectAll},        // ID_EDIT_SELECT_ALL
    {57636, cmd::kFind},             // ID_EDIT_FIND
    {57641, cmd::kReplace},          // ID_EDIT_REPLACE
    {57640, cmd::kRepeat},           // ID_EDIT_REPEAT
    {46085, cmd::kNew},              // ID_CMD_SCRIPTIDE_FILE_NEW
    {46086, cmd::kOpen},             // ID_CMD_SCRIPTIDE_FILE_OPEN
    {46087, cmd::kClose},            // ID_CMD_SCRIPTIDE_FILE_CLOSE
    {46117, cmd::kClose},            // ID_CMD_SCRIPTIDE_SHEET_CLOSE
    {46088, cmd::kSave},             // ID_CMD_SCRIPTIDE_FILE_SAVE
    {46089, cmd::kSaveAs},           // ID_CMD_SCRIPTIDE_FILE_SAVEAS
    {46090, cmd::kSaveAll},          // ID_CMD_SCRIPTIDE_FILE_SAVEALL
    {46091, cmd::kNewCodeModule},    // ID_CMD_SCRIPTIDE_NEWMODULE_CODE
    {46092, cmd::kNewObjectModule},  // ID_CMD_SCRIPTIDE_NEWMODULE_OBJECT
    {46093, cmd::kNewClassModule},   // ID_CMD_SCRIPTIDE_NEWMODULE_CLASS
    {46095, cmd::kCompleteWord},     // ID_CMD_SCRIPTIDE_COMPLETEWORD
    {46096, cmd::kParameterInfo},    // ID_CMD_SCRIPTIDE_PARAMINFO
    {46097, cmd::kUserDialog},       // ID_CMD_SCRIPTIDE_USERDIALOG
    {46098, cmd::kReferences},       // ID_CMD_SCRIPTIDE_REFERENCES
    {46099, cmd::kProperties},       // ID_CMD_SCRIPTIDE_PROPERTIES
    {46103, cmd::kStepInto},         // ID_CMD_SCRIPTIDE_DEBUG_STEPINO
    {46104, cmd::kStepOver},         // ID_CMD_SCRIPTIDE_DEBUG_STEPOVER
    {46105, cmd::kStepOut},          // ID_CMD_SCRIPTIDE_DEBUG_STEPOUT
    {46106, cmd::kStepToCursor},     // ID_CMD_SCRIPTIDE_DEBUG_STEPTOCURSOR
    {46107, cmd::kToggleBreakpoint}, // ID_CMD_SCRIPTIDE_DEBUG_TOGGLEBREAK
    {46108, cmd::kClearBreakpoints}, // ID_CMD_SCRIPTIDE_DEBUG_CLEARALLBREAKS
    {46109, cmd::kQuickWatch},       // ID_CMD_SCRIPTIDE_DEBUG_QUICKWATCH
    {46110, cmd::kAddWatch},         // ID_CMD_SCRIPTIDE_DEBUG_ADDWATCH
    {46111, cmd::kBrowse},           // ID_CMD_SCRIPTIDE_DEBUG_BROWSE
    {46113, cmd::kSetNext},          // ID_CMD_SCRIPTIDE_DEBUG_SETNEXT
    {46114, cmd::kShowNext},         // ID_CMD_SCRIPTIDE_DEBUG_SHOWNEXT
    {46116, cmd::kOpenUses},         // ID_CMD_SCRIPTIDE_SHEET_OPENUSES
    {46118, cmd::kCloseAll},         // ID_CMD_SCRIPTIDE_SHEET_CLOSEALL
    {46119, cmd::kHelpEditor},       // ID_CMD_SCRIPTIDE_HELP_EDITOR
    {46120, cmd::kHelpLanguage},     // ID_CMD_SCRIPTIDE_HELP_BASIC
    {46121, cmd::kHelpTopic},        // ID_CMD_SCRIPTIDE_HELP_TOPIC
};

// The list entries of the pop-ups: temporary buttons with icon and caption,
// left alone by the idle update.
constexpr DWORD kCodeEditorCommandsEntryFlags = xtpFlagManualUpdate;
constexpr int kCodeEditorCommandsListMax = 10;

// A file's name without its folder and extension, as a list entry shows it.
CString CodeEditorCommandsTitle(const CString& strPath) {
  const int slash = std::max(strPath.ReverseFind(u'\\'), strPath.ReverseFind(u'/'));
  CString name = slash >= 0 ? strPath.Mid(slash + 1) : strPath;
  const int dot = name.ReverseFind(u'.');
  return dot > 0 ? name.Left(dot) : name;
}

void CodeEditorCommandsRemoveRange(CXTPControls& controls, UINT first, UINT last) {
  for (int i = controls.GetCount() - 1; i >= 0; --i) {
    CXTPControl* control = controls.GetAt(i);
    const UINT id = control ? static_cast<UINT>(control->GetID()) : 0;
    if (id >= first && id <= last) controls.Remove(i);
  }
}

CXTPControl* CodeEditorCommandsAddEntry(CXTPControls& controls, UINT id, const CString& strPath, bool bFirst) {
  CXTPControl* entry = controls.Add(xtpControlButton, static_cast<int>(id));
  if (!entry) return nullptr;
  entry->SetBeginGroup(bFirst ? TRUE : FALSE);
  entry->SetCaption(CodeEditorCommandsTitle(strPath).GetString());
  entry->SetTooltip(CString(plat::DisplayPath(strPath.GetString())).GetString());
  entry->SetFlags(kCodeEditorCommandsEntryFlags);
  entry->SetStyle(xtpButtonIconAndCaption);
  return entry;
}

}  // namespace

int CRKCodeEditorWW::ForwardedCommand(UINT nID) {
  for (const SCodeEditorCommandsRow& row : kCodeEditorCommandsForwarded)
    if (row.id == nID) return row.command;
  return -1;
}

bool CRKCodeEditorWW::IsEditorCommandEnabled(int nCommand) const {
  return HasEditor() && Send(req::kEditorCommand, static_cast<WPARAM>(nCommand), 0) != 0;
}

// ---- the engine's commands

void CRKCodeEditorWW::OnForwardedCommand(UINT nID) {
  const int command = ForwardedCommand(nID);
  if (command >= 0 && HasEditor()) Send(req::kEditorCommand, static_cast<WPARAM>(command), 1);
}

void CRKCodeEditorWW::OnUpdateForwardedCommand(CCmdUI* pCmdUI) {
  const int command = ForwardedCommand(pCmdUI->m_nID);
  pCmdUI->Enable(command >= 0 && IsEditorCommandEnabled(command) ? TRUE : FALSE);
}

// ---- the host's own

void CRKCodeEditorWW::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CRKCodeEditorWW::OnCloseIDE() {
  if (CWnd* ide = GetParent()) ide->PostMessage(WM_CLOSE);
}

// A paused run goes on; only without one does the engine start the sheet.
void CRKCodeEditorWW::OnRun() {
  if (!HasEditor()) return;
  if (IsPaused())
    Send(req::kPause, 0, 0);
  else
    Send(req::kEditorCommand, cmd::kRun, 1);
}

void CRKCodeEditorWW::OnUpdateRun(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsEditorCommandEnabled(cmd::kRun) && (!IsRunning() || IsPaused()) ? TRUE : FALSE);
}

void CRKCodeEditorWW::OnPauseCommand() {
  if (HasEditor()) Send(req::kPause, 0, IsPaused() ? 0 : 1);
}

void CRKCodeEditorWW::OnUpdatePause(CCmdUI* pCmdUI) {
  const bool paused = IsPaused();
  pCmdUI->Enable(IsEditorCommandEnabled(cmd::kPause) && (IsRunning() || paused) ? TRUE : FALSE);
  pCmdUI->SetCheck(paused ? 1 : 0);
}

// The script's dialogs wait in loops of their own: they go first.
void CRKCodeEditorWW::OnEnd() {
  if (!HasEditor()) return;
  if (CRKScriptDialogManager* dialogs = CRKScriptDialogManager::GetProgramManager())
    dialogs->CloseDialogs(::GetCurrentThreadId());
  Send(req::kEditorCommand, cmd::kEnd, 1);
}

void CRKCodeEditorWW::OnUpdateEnd(CCmdUI* pCmdUI) { pCmdUI->Enable(IsEditorCommandEnabled(cmd::kEnd) ? TRUE : FALSE); }

void CRKCodeEditorWW::OnDesignMode() {
  if (HasEditor()) ToggleDesignMode();
}

// The switch of the application's scripts gates it: with them off there
// is nothing design mode would hold back.
void CRKCodeEditorWW::OnUpdateDesignMode(CCmdUI* pCmdUI) {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* scripts = settings ? settings->VXPGetProperty(CAppSettings::ePrefAppScript) : nullptr;
  pCmdUI->Enable(HasEditor() && scripts && scripts->GetBool() ? TRUE : FALSE);
  pCmdUI->SetCheck(Send(req::kDesignMode) != 0 ? 1 : 0);
}

void CRKCodeEditorWW::OnSheetNext() {
  const LRESULT count = Send(req::kSheetCount);
  if (count < 2) return;
  const LRESULT next = Send(req::kActiveSheet) + 1;
  Send(req::kActivateSheet, static_cast<WPARAM>(next <= count ? next : 1));
}

void CRKCodeEditorWW::OnUpdateSheetNext(CCmdUI* pCmdUI) { pCmdUI->Enable(Send(req::kSheetCount) > 1 ? TRUE : FALSE); }

void CRKCodeEditorWW::OnSheetList(UINT nID) {
  if (HasEditor()) Send(req::kActivateSheet, nID - (eCmdSheetList1 - 1));
}

void CRKCodeEditorWW::OnUpdateSheetList(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(pCmdUI->m_nID == eCmdSheetList1 - 1 + static_cast<UINT>(Send(req::kActiveSheet)) ? 1 : 0);
}

// Opening may note the file again at the head of the list: the path is
// taken first.
void CRKCodeEditorWW::OnFileList(UINT nID) {
  const size_t index = nID - eCmdFileList1;
  if (!HasEditor() || index >= m_recentFiles.size()) return;
  const CString path = m_recentFiles[index];
  Send(req::kOpenFile, 1, reinterpret_cast<LPARAM>(path.GetString()));
  const LRESULT sheet = Send(req::kFindSheet, 0, reinterpret_cast<LPARAM>(path.GetString()));
  if (sheet > 0 && (sheet & 0xFFFF)) Send(req::kActivateSheet, static_cast<WPARAM>(sheet & 0xFFFF));
}

void CRKCodeEditorWW::OnScriptHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext);
}

// ---- the pop-ups' lists

LRESULT CRKCodeEditorWW::OnInitPopup(WPARAM wParam, LPARAM) {
  auto* popup = reinterpret_cast<CXTPPopupBar*>(wParam);
  if (!popup) return 0;
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp()); app && app->GetAppSettings())
    popup->SetIconSize(app->GetAppSettings()->GetMenuIconSize());
  // Only a menu's pop-up gets the lists, not the kit's other pop-ups.
  CXTPControls* controls = popup->GetControls();
  if (!popup->GetControlPopup() || !controls) return 0;
  if (controls->FindControl(static_cast<int>(eCmdSheetCloseAll)))
    FillSheetList(*controls);
  else if (controls->FindControl(static_cast<int>(eCmdClose)))
    FillRecentFileList(*controls);
  return 0;
}

// An entry's id names its sheet, also when sheets without a file were
// left out before it; sheets past the tenth are not listed.
void CRKCodeEditorWW::FillSheetList(CXTPControls& controls) {
  CodeEditorCommandsRemoveRange(controls, eCmdSheetList1, eCmdSheetList10);
  const int count = static_cast<int>(Send(req::kSheetCount));
  const int active = static_cast<int>(Send(req::kActiveSheet));
  bool first = true;
  for (int sheet = 1; sheet <= count && sheet <= kCodeEditorCommandsListMax; ++sheet) {
    const CString file = SheetFile(sheet);
    if (file.IsEmpty()) continue;
    CXTPControl* entry = CodeEditorCommandsAddEntry(controls, eCmdSheetList1 - 1 + static_cast<UINT>(sheet), file, first);
    if (entry) entry->SetChecked(sheet == active ? TRUE : FALSE);
    first = false;
  }
}

void CRKCodeEditorWW::FillRecentFileList(CXTPControls& controls) {
  CodeEditorCommandsRemoveRange(controls, eCmdFileList1, eCmdFileList10);
  const size_t shown = std::min(m_recentFiles.size(), static_cast<size_t>(kCodeEditorCommandsListMax));
  for (size_t i = 0; i < shown; ++i)
    CodeEditorCommandsAddEntry(controls, eCmdFileList1 + static_cast<UINT>(i), m_recentFiles[i], i == 0);
}
