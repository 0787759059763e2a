// CFilterContainerWnd: the tool bar's commands, their states, the saved
// filter sets and the configure menu (see FilterContainerWnd.h).
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "resources/VXRMDialogData.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

namespace {

// The show commands of the panel kinds, in the configure menu's order, with
// the dialog whose caption names the kind.
struct SFilterCommandsKind {
  // Lies between eCmdShowFirst and eCmdShowLast; GetCommandState and OnCmdMsg find the row by it.
  UINT command;
  // The key into m_panelList, so it must be the id under which the kind is stored in the panel
  // list.
  int panelId;
  const char16_t* dialogId;
};
// One row per show command. Ids 1300 to 1304 share a dialog, so only the command's own display
// text tells their menu entries apart. 45953 lies in the show range but has no row, so it is
// routed on to the base class.
constexpr SFilterCommandsKind kFilterCommandsKinds[] = {
    {45935, 100, u"VXRMDLG_FILTERPANEL_RLI"},         {45936, 200, u"VXRMDLG_FILTERPANEL_MD"},
    {45937, 300, u"VXRMDLG_FILTERPANEL_ATTR"},        {45938, 400, u"VXRMDLG_FILTERPANEL_COLS"},
    {45939, 500, u"VXRMDLG_FILTERPANEL_DATETIME"},    {45940, 600, u"VXRMDLG_FILTERPANEL_CATS"},
    {45941, 700, u"VXRMDLG_FILTERPANEL_FOLDERS"},     {45942, 800, u"VXRMDLG_FILTERPANEL_FILENAME"},
    {45943, 900, u"VXRMDLG_FILTERPANEL_FILEFORMAT"},  {45944, 1000, u"VXRMDLG_FILTERPANEL_FILESIZE"},
    {45945, 1100, u"VXRMDLG_FILTERPANEL_DIMS"},       {45946, 1200, u"VXRMDLG_FILTERPANEL_GPS"},
    {45947, 1300, u"VXRMDLG_FILTERPANEL_MDVALUES"},   {45948, 1301, u"VXRMDLG_FILTERPANEL_MDVALUES"},
    {45949, 1302, u"VXRMDLG_FILTERPANEL_MDVALUES"},   {45950, 1303, u"VXRMDLG_FILTERPANEL_MDVALUES"},
    {45951, 1304, u"VXRMDLG_FILTERPANEL_MDVALUES"},   {45952, 2000, u"VXRMDLG_FILTERPANEL_COLOR"},
    {45954, 3000, u"VXRMDLG_FILTERPANEL_ATTRIBUTES"},
};

// Null means the id is no show command; GetCommandState relies on that to disown it.
const SFilterCommandsKind* FilterCommandsKindOf(UINT command) {
  for (const SFilterCommandsKind& kind : kFilterCommandsKinds)
    if (kind.command == command) return &kind;
  return nullptr;
}

// A rename only: the filter managers of the other panels refill their lists.
constexpr UINT kFilterCommandsRenameHint = 1;

}  // namespace

// ---- the saved filter sets

CRKQuery* CFilterContainerWnd::FindSavedSet(const CString& guid) {
  // The pointer returned is the element of the saved sets' stack itself, not a copy; a guid that
  // is not there gives null.
  for (CRKQuery* set : GetSavedFilterSets())
    if (set->ID() == guid) return set;
  return nullptr;
}

void CFilterContainerWnd::RefillManager(const CString* guidToSelect) {
  // Save, rename and delete only mark the sets stale. The reload has to come before Refill, or the
  // manager would list the sets as they were before the change.
  if (m_savedSetsStale) ReloadSavedSets();
  if (m_filterManager) m_filterManager->Refill(guidToSelect);
}

void CFilterContainerWnd::OnLoadFilterSet() {
  CRKQuery* selected = m_filterManager ? m_filterManager->GetSelectedFilterSet() : nullptr;
  // The manager's selection can be the active query itself, which has nothing to load from.
  if (!selected || selected == m_activeQuery.get()) return;
  // Set would bring the saved set's name and description along. They are put back afterwards, so
  // the active query takes over the filters but keeps its own identity.
  const CString name = m_activeQuery->Name(), desc = m_activeQuery->Desc();
  m_activeQuery->Set(selected);
  m_activeQuery->Name() = name;
  m_activeQuery->Desc() = desc;
  LoadPanelsFromQuery();
  // Setting a timer under an id already in use restarts it, so several loads in quick succession
  // end in one run.
  if (IsAutoApplyActive()) ::SetTimer(m_hWnd, kTimerRun, RunDelay(), nullptr);
  if (CRKResManager* resources = CRKResManager::Instance()) {
    CString text = resources->GetString(u"VXR_INFOPOPUP_FILTERPANEL_LOAD");
    text.Replace(u"{0}", selected->Name());
    ShowInfoPopup(u"VXR_INFOPOPUP_FILTERPANEL_LOAD", text);
  }
  RecomputeFilterActive();
}

// Two stored sets may share a name (another program version, two panels
// saving at once): saving over the name replaces one of them, the selected
// one or else the first, after one question; the others keep their filters.
void CFilterContainerWnd::OnSaveFilterSet() {
  CRKQuery* selected = m_filterManager ? m_filterManager->GetSelectedFilterSet() : nullptr;
  if (!selected || !m_engine || !m_engine->QueryManager()) return;
  // Copied now because the guid is needed again after the sets are reloaded, when the selected
  // pointer may no longer hold.
  const CString guid = selected->ID();
  CString text = selected->Name();
  // Comes before the prompt, so it takes effect even when the user then cancels.
  ApplyPanelsToQuery();
  if (!PromptName(u"VXR_FILTERPANEL_DLG_SAVE_CAPTION", u"VXR_FILTERPANEL_DLG_SAVE_PROMPT", text)) return;
  CRKQueryManager* manager = m_engine->QueryManager();
  CRKQueryStack stored;
  manager->GetQueries(stored);
  CRKQuery* target = nullptr;
  for (CRKQuery* set : stored)
    if (set->Name() == text && (!target || set->ID() == guid)) target = set;
  if (target && !Ask(u"VXR_MSG_FILTERPANEL_OVERWRITE")) return;
  // Set only after the last early return, so a cancelled save causes no reload.
  m_savedSetsStale = true;
  if (target) {
    // The stored set keeps its own name and description; only its content comes from the active
    // query.
    const CString name = target->Name(), desc = target->Desc();
    target->Set(m_activeQuery.get());
    target->Name() = name;
    target->Desc() = desc;
    manager->UpdateQuery(target, m_eventSender, CRKQueryManager::eUpdateHintAll);
  } else {
    // No stored set has this name: a copy is added under it with an empty description, and the
    // active query stays untouched.
    CRKQuery added(*m_activeQuery);
    added.Name() = text;
    added.Desc().Empty();
    manager->AddQuery(&added, m_eventSender);
  }
  // Selects the entry that was selected before the save, even when a new set was added.
  RefillManager(&guid);
  RecomputeFilterActive();
}

void CFilterContainerWnd::OnRenameFilterSet() {
  CRKQuery* selected = m_filterManager ? m_filterManager->GetSelectedFilterSet() : nullptr;
  if (!selected || selected == m_activeQuery.get() || !m_engine || !m_engine->QueryManager()) return;
  const CString guid = selected->ID(), name = selected->Name();
  CString text = name;
  // An unchanged name counts as a cancel, so nothing is written and nothing is refilled.
  if (!PromptName(u"VXR_FILTERPANEL_DLG_RENAME_CAPTION", u"VXR_FILTERPANEL_DLG_RENAME_PROMPT", text) || text == name)
    return;
  CRKQuery renamed(*selected);
  // The ID is assigned explicitly so that the update addresses the stored set, whatever the copy
  // constructor does with it.
  renamed.ID() = guid;
  renamed.Name() = text;
  m_savedSetsStale = true;
  m_engine->QueryManager()->UpdateQuery(&renamed, m_eventSender,
                                        static_cast<CRKQueryManager::EUpdateHint>(kFilterCommandsRenameHint));
  RefillManager(&guid);
}

void CFilterContainerWnd::OnDeleteFilterSet() {
  CRKQuery* selected = m_filterManager ? m_filterManager->GetSelectedFilterSet() : nullptr;
  if (!selected || selected == m_activeQuery.get() || !m_engine || !m_engine->QueryManager()) return;
  const CString guid = selected->ID();
  // Holding Ctrl skips the question, as the left operand is tested first.
  if (!IsCtrlDown() && !Ask(u"VXR_MSG_FILTERPANEL_DELETE")) return;
  m_savedSetsStale = true;
  m_engine->QueryManager()->DeleteQuery(guid, m_eventSender);
  // Null because the set that was selected is gone.
  RefillManager(nullptr);
}

void CFilterContainerWnd::OnClearActiveFilter() {
  if (!m_activeQuery) return;
  m_activeQuery->ClearSubQueries();
  LoadPanelsFromQuery();
  RecomputeFilterActive();
  // Uses the timer for resting changes, not kTimerRun as the other commands do, and tests the two
  // switches directly.
  if (!m_paused && m_autoApply) ::SetTimer(m_hWnd, kTimerRunAfterChanges, RunDelay(), nullptr);
}

// ---- pause, invert and auto apply

void CFilterContainerWnd::OnTogglePause() {
  // The run is cancelled while the old state still holds, so the window hears of the cancel before
  // the pause code.
  CancelFilter(true);
  const bool before = m_paused;
  m_paused = !m_paused;
  // The value is the state before the toggle: 0 when the pause begins, 1 when it ends.
  // OnToggleInvert sends the new state instead.
  SendToFileWindow(eCodePause, before ? 1 : 0);
  if (m_filterManager) m_filterManager->UpdateCaption(!m_paused);
  if (!m_paused && IsAutoApplyActive()) ::SetTimer(m_hWnd, kTimerRun, RunDelay(), nullptr);
  RecomputeFilterActive();
}

void CFilterContainerWnd::OnToggleInvert() {
  CancelFilter(true);
  m_inverted = !m_inverted;
  SendToFileWindow(eCodeInvert, m_inverted ? 1 : 0);
  if (!m_paused && IsAutoApplyActive()) ::SetTimer(m_hWnd, kTimerRun, RunDelay(), nullptr);
}

void CFilterContainerWnd::OnToggleAutoApply() {
  m_autoApply = !m_autoApply;
  // Switching on runs at once, without a timer. Switching off leaves a run in progress alone.
  if (m_autoApply && !m_paused && !FilterRequiresOriginals()) RunFilter();
}

// ---- showing and hiding panel kinds

void CFilterContainerWnd::ShowPanel(int panelId, bool show) {
  // Settings are saved before the list changes and before the build timer can replace the panels.
  SaveSettings();
  // An id not in the list is ignored rather than added.
  if (auto found = m_panelList.find(panelId); found != m_panelList.end()) found->second = show;
  SavePanelList();
  ::SetTimer(m_hWnd, kTimerBuild, kShowOneDelayMs, nullptr);
  // By default this waits 500 ms against 100 ms for the build timer, so the rebuild is due before
  // the run.
  if (IsAutoApplyActive()) ::SetTimer(m_hWnd, kTimerRun, RunDelay(), nullptr);
}

// The filter manager is never hidden.
void CFilterContainerWnd::ShowAllPanels(bool show) {
  // Unlike ShowPanel, this starts only the build timer and no run timer.
  SaveSettings();
  for (auto& [panelId, shown] : m_panelList)
    if (panelId != 0) shown = show;
  SavePanelList();
  ::SetTimer(m_hWnd, kTimerBuild, kBuildDelayMs, nullptr);
}

void CFilterContainerWnd::OnInitConfigurePopup(LPARAM lParam) {
  auto* popup = reinterpret_cast<CXTPPopupBar*>(lParam);
  CXTPControlPopup* owner = popup ? popup->GetControlPopup() : nullptr;
  // Other popups pass through here too; only the configure menu's content may be replaced.
  if (!owner || owner->GetID() != static_cast<int>(eCmdConfigure)) return;
  CWaitCursor wait;
  CXTPControls* controls = popup->GetControls();
  // The menu is filled anew each time it opens, so entries do not pile up.
  controls->RemoveAll();
  CRKResManager* resources = CRKResManager::Instance();
  CString text;
  // These three are left out when they have no display text, whereas the panel kinds below are
  // added regardless.
  for (UINT command : {static_cast<UINT>(eCmdClearActive), static_cast<UINT>(eCmdShowAll),
                       static_cast<UINT>(eCmdShowNone)})
    if (resources && resources->GetCommandDisplayText(static_cast<LONG>(command), text, false))
      controls->Add(xtpControlButton, static_cast<int>(command))->SetCaption(text);
  bool first = true;
  for (const SFilterCommandsKind& kind : kFilterCommandsKinds) {
    CString command, caption;
    if (resources) resources->GetCommandDisplayText(static_cast<LONG>(kind.command), command, false);
    // Declared inside the loop so that a failed load leaves the caption empty instead of repeating
    // the previous kind's.
    VXRMDialogData dialog;
    if (resources && resources->DialogLoad(kind.dialogId, dialog)) caption = dialog.Caption();
    CString entry;
    entry.Format(u"%s %s", command.GetString(), caption.GetString());
    CXTPControl* control = controls->Add(xtpControlButton, static_cast<int>(kind.command));
    control->SetCaption(entry);
    // Only the first kind begins a group, which sets the kinds apart from the commands above them.
    control->SetBeginGroup(first ? TRUE : FALSE);
    first = false;
  }
}

// ---- the commands' states and their routing

bool CFilterContainerWnd::GetCommandState(UINT id, bool& enabled, bool& checked) {
  const bool panels = !m_panels.empty(), comparing = FilterRequiresOriginals();
  CRKQuery* selected = m_filterManager ? m_filterManager->GetSelectedFilterSet() : nullptr;
  // The active query's own entry is not a saved set, so load, rename and delete are off for it;
  // save needs just a selection.
  const bool savedSelected = !m_running && selected && selected != m_activeQuery.get();
  checked = false;
  switch (id) {
    case eCmdEnable:
      enabled = m_filterActive && panels;
      checked = m_paused;
      return true;
    case eCmdAuto:
      enabled = !m_paused && m_filterActive && panels && !comparing;
      checked = m_autoApply;
      return true;
    // Stays enabled during a run because the same button then cancels it.
    case eCmdApply: enabled = (!m_paused && !comparing) || m_running; return true;
    case eCmdClear: enabled = m_running; return true;
    case eCmdLoad:
    case eCmdRename:
    case eCmdDelete: enabled = savedSelected; return true;
    case eCmdSave: enabled = !m_running && selected; return true;
    case eCmdConfigure: enabled = !m_running; return true;
    case eCmdClearActive:
    case eCmdShowAll:
    case eCmdShowNone: enabled = true; return true;
    case eCmdInvert:
      // Allowed during a run since OnToggleInvert cancels that run first.
      enabled = (!m_paused && m_filterActive && panels && !comparing) || m_running;
      checked = m_inverted;
      return true;
    default: break;
  }
  if (const SFilterCommandsKind* kind = FilterCommandsKindOf(id)) {
    enabled = true;
    // The index operator adds a missing id as hidden. OnCmdMsg asks for the state first, so
    // ShowPanel then finds an entry to change.
    checked = m_panelList[kind->panelId];
    return true;
  }
  return false;
}

BOOL CFilterContainerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  bool enabled = false, checked = false;
  if (!GetCommandState(nID, enabled, checked))
    return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  // MFC defines this code as an unsigned -1, hence the cast before comparing it with the signed
  // nCode.
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    if (auto* ui = static_cast<CCmdUI*>(pExtra)) {
      ui->Enable(enabled ? TRUE : FALSE);
      ui->SetCheck(checked ? 1 : 0);
    }
    return TRUE;
  }
  // With pHandlerInfo set, MFC only asks whether a handler exists, so the answer is TRUE and
  // nothing runs. Other notification codes give FALSE and routing goes on.
  if (nCode != CN_COMMAND || pHandlerInfo) return pHandlerInfo ? TRUE : FALSE;
  // A disabled command is swallowed, so it neither runs nor reaches another handler.
  if (!enabled) return TRUE;
  switch (nID) {
    case eCmdEnable: OnTogglePause(); break;
    case eCmdAuto: OnToggleAutoApply(); break;
    case eCmdApply:
      if (m_running)
        CancelFilter(true);
      else
        RunFilter();
      break;
    case eCmdClear: CancelFilter(true); break;
    case eCmdLoad: OnLoadFilterSet(); break;
    case eCmdSave: OnSaveFilterSet(); break;
    case eCmdRename: OnRenameFilterSet(); break;
    case eCmdDelete: OnDeleteFilterSet(); break;
    case eCmdClearActive: OnClearActiveFilter(); break;
    case eCmdInvert: OnToggleInvert(); break;
    case eCmdShowAll: ShowAllPanels(true); break;
    case eCmdShowNone: ShowAllPanels(false); break;
    // The button only opens its popup, which OnInitConfigurePopup fills.
    case eCmdConfigure: break;
    default:
      // Here checked is the kind's present state, so a shown panel (true) is asked to hide (false)
      // and the other way round.
      if (const SFilterCommandsKind* kind = FilterCommandsKindOf(nID)) ShowPanel(kind->panelId, !checked);
      break;
  }
  return TRUE;
}
