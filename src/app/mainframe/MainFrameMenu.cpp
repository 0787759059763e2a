// CMainFrame: what the frame adds to the resource menus of its menu bar at
// run time: the script commands of five menu groups, the language list with
// the current language, the metadata-template list, and the help and
// shortcut texts of every control made from a menu. BuildMainMenu itself
// lives in MainFrame.cpp.
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/ControlMDTemplates.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

// The controls that carry their own sub-menu.
constexpr XTPControlType kFrameMenuOwnSubMenu = xtpControlSplitButtonPopup;

const CRKScriptManager* MainFrameMenuScripts() {
  const auto* app = dynamic_cast<const COrvidaApp*>(AfxGetApp());
  return app ? app->GetScriptManager() : nullptr;
}

}  // namespace

CString CMainFrame::RKScriptShortcutText(const CString& strHotKey) {
  CString text;
  text.Format(u"F8 + %s", strHotKey.GetString());
  return text;
}

// The script manager's commands of the group go before the placeholder
// (caption, id, the script's description as tool tip and description,
// RKScriptShortcutText for a hot key, the first one beginning a group); a
// group without commands keeps nothing. Removing the placeholder takes its
// group's start with it, so no separator stays behind.
void CMainFrame::InsertScriptCommands(int nGroup, CXTPCommandBars* pCommandBars, UINT nPlaceholderID) {
  if (!pCommandBars) return;
  CXTPControl* placeholder = pCommandBars->FindControl(xtpControlButton, nPlaceholderID, TRUE, TRUE);
  if (!placeholder || !placeholder->GetControls()) return;
  CXTPControls* controls = placeholder->GetControls();
  const CRKScriptManager* scripts = MainFrameMenuScripts();
  const auto group = scripts ? scripts->Menus().find(nGroup) : CRKScriptManager::MenuMap::const_iterator();
  if (scripts && group != scripts->Menus().end()) {
    bool first = true;
    for (const CRKScriptManager::SMenuCommand& command : group->second) {
      CXTPControl* button = controls->Add(xtpControlButton, static_cast<int>(command.CommandId), nullptr,
                                          controls->IndexOf(placeholder));
      button->SetCaption(command.Name);
      button->SetTooltip(command.Script->Description);
      button->SetDescriptionText(command.Script->Description);
      if (!command.HotKey.IsEmpty()) button->SetShortcutText(RKScriptShortcutText(command.HotKey));
      if (first) button->SetBeginGroup(TRUE);
      first = false;
    }
  }
  controls->Remove(placeholder);
}

LRESULT CMainFrame::OnBeforeCreateControlMessage(WPARAM, LPARAM lParam) {
  auto* create = reinterpret_cast<XTP_COMMANDBARS_CREATECONTROL*>(lParam);
  return create && OnBeforeCreateControl(create) ? TRUE : FALSE;
}

LRESULT CMainFrame::OnAfterCreateControlMessage(WPARAM, LPARAM lParam) {
  if (auto* create = reinterpret_cast<XTP_COMMANDBARS_CREATECONTROL*>(lParam)) OnAfterCreateControl(create);
  return 0;
}

BOOL CMainFrame::OnBeforeCreateControl(XTP_COMMANDBARS_CREATECONTROL* lpCreateControl) {
  if (lpCreateControl->nID != static_cast<int>(kCmdSetLanguage) &&
      lpCreateControl->nID != static_cast<int>(kCmdMDTemplates))
    return FALSE;
  lpCreateControl->controlType = kFrameMenuOwnSubMenu;
  return TRUE;
}

void CMainFrame::OnAfterCreateControl(XTP_COMMANDBARS_CREATECONTROL* lpCreateControl) {
  CXTPControl* control = lpCreateControl->pControl;
  CRKResManager* resources = CRKResManager::Instance();
  if (!control || !resources) return;
  auto* popup = dynamic_cast<CXTPControlPopup*>(control);
  if (lpCreateControl->nID == static_cast<int>(kCmdSetLanguage)) {
    control->SetFlags(xtpFlagManualUpdate);
    if (popup) AddLanguageItems(popup);
    return;
  }
  if (lpCreateControl->nID == static_cast<int>(kCmdMDTemplates)) {
    control->SetFlags(xtpFlagManualUpdate);
    if (popup) popup->GetCommandBar()->GetControls()->Add(new CControlMDTemplates, static_cast<int>(kCmdMDTemplates));
    return;
  }
  VXRMCommand command;
  if (!resources->GetCommand(control->GetID(), command)) return;
  if (control->GetTooltip().IsEmpty()) control->SetTooltip(command.HelpText());
  if (control->GetDescription().IsEmpty()) control->SetDescriptionText(command.HelpText());
  CString hotKey = command.HotKey().GetDisplayName();
  if (hotKey.IsEmpty()) {
    const CRKScriptManager* scripts = MainFrameMenuScripts();
    const CRKScriptManager::SMenuCommand* script = scripts ? scripts->FindCommand(control->GetID()) : nullptr;
    if (!script || script->HotKey.IsEmpty()) return;
    hotKey = RKScriptShortcutText(script->HotKey);
  }
  control->SetKeyboardTip(hotKey);
  control->SetShortcutText(hotKey);
}

// One item per language of the resource file, counting up from the first
// language command; the current language's command is remembered for the
// update handler's check.
void CMainFrame::AddLanguageItems(CXTPControl* pControl) {
  CRKResManager& resources = *CRKResManager::Instance();
  CXTPControls* items = static_cast<CXTPControlPopup*>(pControl)->GetCommandBar()->GetControls();
  UINT id = kCmdLanguageFirst;
  for (const SLangDef& language : resources.SupportedLanguages()) {
    if (id > kCmdLanguageLast) break;
    CXTPControl* item = items->Add(xtpControlButton, static_cast<int>(id));
    item->SetCaption(language.strName);
    VXRMCommand command;
    if (resources.GetCommand(static_cast<LONG>(id), command)) {
      item->SetTooltip(command.HelpText());
      item->SetDescriptionText(command.HelpText());
    }
    if (language.strCode == resources.GetLanguage()) m_nCurrentLanguageCommand = static_cast<int>(id);
    ++id;
  }
}
