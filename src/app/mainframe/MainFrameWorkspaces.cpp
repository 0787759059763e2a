// CMainFrame: the workspaces: storing the live arrangement, switching to a
// named workspace, the workspace menu, and what the new and delete commands
// do with their dialogs' answers. The manager is RKWorkspaceManager.*.
#include "resources/VXRMCommand.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

// A menu item of the command with the resource file's description as its
// tool tip and description; false when the resource file does not know it.
bool WorkspacesDescribe(CXTPControl& item, UINT nID) {
  VXRMCommand command;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetCommand(static_cast<LONG>(nID), command)) return false;
  item.SetTooltip(command.HelpText());
  item.SetDescriptionText(command.HelpText());
  return true;
}

void WorkspacesAddCommand(CXTPControls& items, UINT nID, bool bBeginGroup) {
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  if (!resources || !resources->GetCommand(static_cast<LONG>(nID), command)) return;
  CXTPControl* item = items.Add(xtpControlButton, static_cast<int>(nID));
  CString text;
  resources->GetCommandDisplayText(static_cast<LONG>(nID), text, false);
  item->SetCaption(text);
  WorkspacesDescribe(*item, nID);
  if (bBeginGroup) item->SetBeginGroup(TRUE);
}

}  // namespace

void CMainFrame::StoreWorkspaceData() {
  CWaitCursor wait;
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->DispatchAppEvent(SAppEvent(eAppEventStoreWorkspace, 0, 0), false);
  // The script editor stores its placement here once it exists.
}

void CMainFrame::OnViewWorkspace(UINT nID) {
  StoreWorkspaceData();
  std::vector<CString> names;
  m_workspaceManager.GetWorkspaces(names);
  const size_t index = nID - kCmdWorkspaceFirst;
  if (nID >= kCmdWorkspaceFirst && index < names.size()) SwitchWorkspace(names[index]);
}

void CMainFrame::SwitchWorkspace(const CString& strName) {
  ShowBusyOverlay(true);
  const bool viewShown = m_bDatabaseViewShown;
  if (viewShown) DestroyDBView();
  m_workspaceManager.ActivateWorkspace(strName);
  // The view reads the live keys just copied; storing its old state first
  // would overwrite them.
  if (viewShown) SwitchViews(true, false);
  ShowBusyOverlay(false);
}

void CMainFrame::LoadWorkspaces() {
  Log(false, u"CMainFrame::LoadWorkspaces", __LINE__);
  CWaitCursor wait;
  std::vector<CString> names;
  m_workspaceManager.GetWorkspaces(names);
  CXTPCommandBars* bars = GetCommandBars();
  CXTPMenuBar* menuBar = bars ? bars->GetMenuBar() : nullptr;
  if (!menuBar || !menuBar->GetControls()) return;
  CXTPControl* placeholder =
      menuBar->GetControls()->FindControl(xtpControlButton, static_cast<int>(kCmdWorkspaceFirst), TRUE, TRUE);
  CXTPControls* items = placeholder ? placeholder->GetControls() : nullptr;
  if (!items || !items->GetPopupBar()) return;
  items->RemoveAll();
  UINT id = kCmdWorkspaceFirst;
  for (const CString& name : names) {
    if (id > kCmdWorkspaceLast) break;
    CXTPControl* item = items->Add(xtpControlButton, static_cast<int>(id));
    CString caption;
    caption.Format(u"&%d %s", static_cast<int>(id - kCmdWorkspaceFirst + 1), name.GetString());
    item->SetCaption(caption);
    WorkspacesDescribe(*item, id);
    ++id;
  }
  WorkspacesAddCommand(*items, kCmdWorkspaceNew, true);
  WorkspacesAddCommand(*items, kCmdWorkspaceDelete, false);
}

void CMainFrame::NewWorkspaceFromLive(const CString& strName) {
  StoreWorkspaceData();
  if (strName != m_workspaceManager.GetKeyName())
    m_workspaceManager.CreateWorkspace(strName, CRKWorkspaceManager::kActiveName);
  LoadWorkspaces();
}

void CMainFrame::DeleteWorkspaces(const std::vector<CString>& names) {
  for (const CString& name : names) m_workspaceManager.DeleteWorkspace(name);
  std::vector<CString> left;
  m_workspaceManager.GetWorkspaces(left);
  if (!left.empty()) {
    LoadWorkspaces();
    OnViewWorkspace(kCmdWorkspaceFirst);
    return;
  }
  CRKResManager* resources = CRKResManager::Instance();
  const CString name = resources ? resources->GetString(CRKWorkspaceManager::kDefaultNameID) : CString();
  m_workspaceManager.CreateWorkspace(name, nullptr);
  m_workspaceManager.ActivateWorkspace(name);
  LoadWorkspaces();
  SwitchWorkspace(name);
  StoreWorkspaceData();
}
