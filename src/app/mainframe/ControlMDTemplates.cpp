// CControlMDTemplates: the metadata-template items of the menu, made anew
// at every showing of their pop-up.
#include "src/app/mainframe/ControlMDTemplates.h"

#include "base/VXCriticalSection.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPCommandBars.h"

// Rebuilds the generated entries of a pop-up each time this control is measured: the old entries
// go, the control shows itself, new entries are appended and the control hides. Removal recognises
// the old entries by their command ids and their place after this control, so the adding methods
// must keep to that id range. The templates come from the open engine; without one, just the
// manage item appears.
IMPLEMENT_DYNCREATE(CControlMDTemplates, CXTPControlButton)

namespace {

CRKEngine5* ControlMDTemplatesEngine() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

}  // namespace

void CControlMDTemplates::OnCalcDynamicSize(DWORD) {
  if (!GetControls() || !GetControls()->GetPopupBar()) return;
  // This comes before the customise-mode return, so in that mode the pop-up shows the control
  // without generated entries.
  RemoveGeneratedItems();
  SetVisible(TRUE);
  // In the kit's customise mode the control itself shows, so it can be moved.
  if (GetParent() && GetParent()->GetCommandBars() && GetParent()->GetCommandBars()->IsCustomizeMode()) return;
  BeginWaitCursor();
  CRKEngine5* engine = ControlMDTemplatesEngine();
  // No open engine counts as not read-only: the manage item is then enabled, and AddTemplateItems
  // finds no engine and adds nothing.
  const bool readOnly = engine && engine->IsReadOnly();
  AddManageItem(readOnly);
  if (!readOnly) AddTemplateItems();
  EndWaitCursor();
  SetVisible(FALSE);
}

CXTPControl* CControlMDTemplates::Clone() const {
  auto* copy = new CControlMDTemplates;
  CopyTo(copy);
  return copy;
}

// The items of the previous showing; other controls after this one stay.
void CControlMDTemplates::RemoveGeneratedItems() {
  CXTPControls* controls = GetControls();
  // Runs from the end down, so that a removal does not shift the indexes still to be visited.
  for (int i = controls->GetCount() - 1; i > controls->IndexOf(this); --i) {
    const int id = controls->GetAt(i)->GetID();
    if (id >= static_cast<int>(kCmdManage) && id <= static_cast<int>(kCmdLastTemplate)) controls->Remove(i);
  }
}

void CControlMDTemplates::AddManageItem(bool bReadOnly) {
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  const bool known = resources && resources->GetCommand(static_cast<LONG>(kCmdManage), command);
  CXTPControl* item = GetControls()->Add(xtpControlButton, static_cast<int>(kCmdManage));
  if (known) {
    item->SetCaption(command.DisplayText(true));
    item->SetDescriptionText(command.HelpText());
    item->SetTooltip(command.HelpText());
  }
  item->SetFlags(xtpFlagManualUpdate);
  item->SetEnabled(bReadOnly ? FALSE : TRUE);
}

void CControlMDTemplates::AddTemplateItems() {
  CRKEngine5* engine = ControlMDTemplatesEngine();
  if (!engine) return;
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  const CString help = resources && resources->GetCommand(static_cast<LONG>(kCmdFirstTemplate), command)
                           ? command.HelpText()
                           : CString();
  VXMDTemplateManager& templates = engine->MDTemplateManager();
  VXCriticalSectionLock lock(&templates.Lock());
  UINT id = kCmdFirstTemplate;
  for (const VXMDTemplate& entry : templates.Templates()) {
    // Ids 45014 to 45043 give 30 places. A 31st item would get 45044, which RemoveGeneratedItems
    // does not clear, and would pile up at each showing.
    if (id > kCmdLastTemplate) break;
    CXTPControl* item = GetControls()->Add(xtpControlButton, static_cast<int>(id));
    item->SetCaption(entry.Name());
    item->SetDescriptionText(help);
    item->SetTooltip(help);
    item->SetFlags(xtpFlagManualUpdate);
    item->SetBeginGroup(id == kCmdFirstTemplate);
    ++id;
  }
}
