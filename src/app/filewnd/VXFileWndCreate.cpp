// VXFileWnd: creation and tear-down of the window with its tool bar and
// companions, the message routing between them, the configuration and
// layout editing with their live previews, the layout commands, and what
// the window keeps with the workspace (see VXFileWnd.h).
//
// Two neighbours are not there yet and are left out, never imitated: the
// caption bar (control 600) with its command routing, and the busy
// overlay (control 1002). The property editor and the layout editor come
// later too: their commands are disabled, and their live previews are the
// messages they will send.
#include <algorithm>
#include <set>
#include <string>

#include "base/VXProperty.h"
#include "engine/query/RKSortDefinition.h"
#include "gdi/AfxGdi.h"
#include "gui/VXGUIScrollTip.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/filewnd/VXFileWndDropTarget.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"
#include "src/app/filewnd/VXFileWndPreloader.h"
#include "src/app/filewnd/VXFileWndScrollTip.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/ToolTipCtrl.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "ui/XTPToolBar.h"
#include "ui/XTPToolTip.h"

namespace {

constexpr int kFileWndCreateToolTipWidth = 400;
constexpr DWORD kFileWndCreateTipInitial = 100, kFileWndCreateTipAutoPop = 99999, kFileWndCreateTipReshow = 100;
constexpr int kFileWndCreateToolBarIcons = 24;
constexpr int kFileWndCreateSliderWidth = 100, kFileWndCreateSortBoxWidth = 150, kFileWndCreateFindBoxWidth = 200;
// The hot keys of the window beside those of its menu.
constexpr LONG kFileWndCreateExtraKeys[] = {45503, 45552, 45553, 45554, 45555, 45556, 45673};
// The timers the window and its parts run (Parts of the rows, the find bar and the events).
constexpr UINT_PTR kFileWndCreateTimers[] = {20, 17, 16, 3, 4, 2, 5, 19, 21, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The group display's icon for settings 0, 1 and 2.
constexpr int kFileWndCreateGroupIcons[] = {45684, 45686, 45687};

int FileWndCreateDpiY(CWnd* wnd) {
  CClientDC dc(wnd && wnd->m_hWnd ? wnd : nullptr);
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  return dpi > 0 ? dpi : 96;
}

CString FileWndCreateHelpText(UINT id) { return CRKCommandBarsSiteBase::MessageStringOf(id, nullptr); }

CString FileWndCreateDisplayText(UINT id) {
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  if (!resources || !resources->GetCommand(static_cast<LONG>(id), command)) return CString();
  return command.DisplayText(false);
}

// Each missing dialog is said once per process.
void FileWndCreateSayOnce(const char16_t* text) {
  static std::set<std::u16string> said;
  if (said.insert(text).second) COrvidaApp::LogToProgram(false, text, __LINE__, u"VXFileWnd");
}

}  // namespace

// ---- OnCreate

int VXFileWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  m_bCreating = true;
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) {
    m_bCreating = false;
    return -1;
  }
  // Each step on its own: a part that fails leaves the window without it.
  static constexpr struct {
    void (VXFileWnd::*step)();
    int line;
  } kSteps[] = {
      {&VXFileWnd::ReadFindSettings, __LINE__}, {&VXFileWnd::ChooseLayout, __LINE__},
      {&VXFileWnd::SetupThumbTip, __LINE__},    {&VXFileWnd::SetupHotKeys, __LINE__},
      {&VXFileWnd::CreateToolBar, __LINE__},    {&VXFileWnd::CreateCompanions, __LINE__},
      {&VXFileWnd::ApplyLiveLayout, __LINE__},
  };
  for (const auto& entry : kSteps) FileWndGuardedStep(entry.line, [&] { (this->*entry.step)(); });
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedTiles(); });
  m_bCreating = false;
  // Last: the worker sees the window whole.
  FileWndGuardedStep(__LINE__, [&] {
    if (m_pPreloader) m_pPreloader->Start();
  });
  return 0;
}

void VXFileWnd::ReadFindSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  m_nFindMode = static_cast<DWORD>(store->GetInt32U(kKeyFindMode, 1));
  m_nFindOperator = store->GetInt32U(kKeyFindOperator, 20);
}

// No stored id: the list's default layout; an id the list no longer holds:
// its first layout.
void VXFileWnd::ChooseLayout() {
  std::vector<VXFileWndLayout> list;
  LoadLayouts(list);
  const VXProperty* stored = m_settings.VXPGetProperty(CProperties::ePropLayoutId);
  const bool none = !stored || stored->IsNull() || stored->GetString().IsEmpty();
  const CString id = none ? CString() : stored->GetString();
  const auto found = std::find_if(list.begin(), list.end(), [&](const VXFileWndLayout& layout) {
    return none ? (layout.nFlags & VXFileWndLayout::eFlagDefault) != 0 : layout.strId == id;
  });
  m_layout = found != list.end() ? *found : VXFileWndLayout();
  m_nLayoutIndex = found != list.end() ? static_cast<int>(found - list.begin()) : 0;
  if (m_layout.strId.IsEmpty() && !list.empty()) {
    m_layout = list.front();
    m_nLayoutIndex = 0;
  }
}

void VXFileWnd::SetupThumbTip() {
  if (!m_pThumbTip) return;
  m_pThumbTip->LoadSettings();
  m_pThumbTip->SetMargin(CRect(-1, -1, -1, -1));
  m_pThumbTip->SetDelayTime(TTDT_INITIAL, kFileWndCreateTipInitial);
  m_pThumbTip->SetDelayTime(TTDT_AUTOPOP, kFileWndCreateTipAutoPop);
  m_pThumbTip->SetDelayTime(TTDT_RESHOW, kFileWndCreateTipReshow);
  // The info tips' templates come with the tips; until then the default width.
  m_pThumbTip->SetMaxTipWidth(kFileWndCreateToolTipWidth);
}

void VXFileWnd::SetupHotKeys() {
  if (!m_pHotKeys) return;
  m_pHotKeys->LoadAccelFromMenu(static_cast<LONG>(kHotKeysMenu), false);
  for (LONG command : kFileWndCreateExtraKeys) m_pHotKeys->AddAccel(command);
}

void VXFileWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  if (!bars) return;
  CXTPToolBar* bar = bars->Add(u"Toolbar", xtpBarTop);
  if (!bar) return;
  bar->SetBarID(kToolBarId);
  InitToolBar(bar);
  // The display-scale index that would choose 32 is not kept by the
  // application yet: the tool bar takes the size of the normal scale.
  bar->SetIconSize(CSize(kFileWndCreateToolBarIcons, kFileWndCreateToolBarIcons));
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->LoadToolBar(static_cast<LONG>(kToolBarResource), bar);
  // The find bar needs its box and button even where the resources hold
  // no tool bar of the window.
  if (!bar->GetControls()->FindControl(kIdFindStartStop)) {
    InsertFindBox(bar->GetControls());
    bar->GetControls()->Add(xtpControlSplitButtonPopup, kIdFindStartStop);
  }
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  SetupToolBarControls(bar);
  RepositionBars(0, 0xFFFF, 0);
}

void VXFileWnd::SetupToolBarControls(CXTPToolBar* bar) {
  CXTPControls* controls = bar->GetControls();
  if (CXTPControl* groups = controls->FindControl(kCmdGroupDisplay)) {
    const auto mode = std::clamp<__int64>(m_settings.GetInt(CProperties::ePropGroupLevels, 0), 0, 2);
    groups->SetIconId(kFileWndCreateGroupIcons[mode]);
  }
  InsertZoomSlider(bar);
  if (CXTPControl* order = controls->FindControl(kCmdSortOrder))
    order->SetIconId(m_bSortDescending ? kCmdSortOrderDescending : kCmdSortOrder);
  InsertSortPresetBox(bar);
}

void VXFileWnd::InsertZoomSlider(CXTPToolBar* bar) {
  CXTPControls* controls = bar->GetControls();
  CXTPControl* layouts = controls->FindControl(kCmdLayoutSelect);
  auto* slider = new CXTPControlSlider;
  controls->Add(slider, kCmdZoom, nullptr, layouts ? controls->IndexOf(layouts) + 1 : -1);
  slider->SetWidth(kFileWndCreateSliderWidth);
  slider->SetRange(kZoomMin, kZoomMax);
  const CString text = FileWndCreateDisplayText(kCmdZoom);
  slider->SetTooltip(text);
  slider->SetDescriptionText(text);
}

void VXFileWnd::InsertSortPresetBox(CXTPToolBar* bar) {
  auto* box = new CXTPControlComboBox;
  bar->GetControls()->Add(box, kIdSortPresets, nullptr, 0);
  box->SetWidth(kFileWndCreateSortBoxWidth * FileWndCreateDpiY(this) / 96);
  box->SetTooltip(FileWndCreateHelpText(kIdSortPresets));
  const VXProperty* name = m_settings.VXPGetProperty(CProperties::ePropSortName);
  FillSortPresets(name && !name->IsNull() ? name->GetString() : CString());
}

// The find box with the stored history, at the end of the controls so far.
void VXFileWnd::InsertFindBox(CXTPControls* controls) {
  auto* box = new CXTPControlComboBox;
  controls->Add(box, kIdFindBox);
  box->SetDropDownListStyle(FALSE);  // the find text is typed into it
  box->SetWidth(kFileWndCreateFindBoxWidth * FileWndCreateDpiY(this) / 96);
  box->SetTooltip(FileWndCreateHelpText(kIdFindBox));
  std::vector<CString> history;
  VXSettingsStore::Instance()->GetStringVectorU(kKeyFindHistory, history);
  for (const CString& text : history) box->AddString(text);
}

// The find box goes in front of the find button as the bar makes it; the
// split buttons are made as such.
LRESULT VXFileWnd::OnCreateControl(WPARAM, LPARAM lParam) {
  auto* create = reinterpret_cast<XTP_COMMANDBARS_CREATECONTROL*>(lParam);
  if (!create || !create->bToolBar || !create->pCommandBar) return FALSE;
  switch (static_cast<UINT>(create->nID)) {
    case kIdFindStartStop:
      InsertFindBox(create->pCommandBar->GetControls());
      create->controlType = xtpControlSplitButtonPopup;
      return TRUE;
    case kCmdLayoutSelect:
    case kCmdGroupDisplay:
    case kCmdCustomSplit: create->controlType = xtpControlSplitButtonPopup; return TRUE;
    default: return FALSE;
  }
}

// The paint manager of the groups, the grid's header, the scroll tip and
// the drop target.
void VXFileWnd::CreateCompanions() {
  auto caption = std::make_unique<VXFileWndCaption>(m_nViewId, this);
  if (caption->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(), this, VXFileWndCaption::kControlId))
    m_pCaption = std::move(caption);
  m_pGroupPaintManager = std::make_unique<VXFileGroupPaintManager>(this, &m_settings);
  m_header = std::make_unique<VXFileWndHeaderCtrl>();
  m_header->CreateFor(this);
  auto tip = std::make_unique<SSTip>(this, SSTip::ePlaceRight);
  tip->SetColors(m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192)),
                 m_settings.GetColor(CProperties::ePropBackColor, RGB(0, 0, 0)));
  m_pScrollTip = std::move(tip);
  if (m_dropTarget) m_dropTarget->RegisterFor(this);
}

// What a live preview or a layout change runs: the painter takes the
// layout, the rows follow, the window repaints.
void VXFileWnd::ApplyLiveLayout() {
  ApplyLayout(m_layout);
  RecalcLayout(true);
  if (m_hWnd) Invalidate(FALSE);
}

// ---- OnDestroy

void VXFileWnd::OnDestroy() {
  KillWindowTimers();
  FileWndGuardedStep(__LINE__, [&] { StopWorkers(); });
  m_pScrollTip.reset();
  FileWndGuardedStep(__LINE__, [&] { OnStoreWorkspaceData(); });
  if (m_dropTarget) m_dropTarget->Revoke();
  if (CXTPToolBar* bar = GetToolBar()) bar->SetVisible(FALSE);
  CWnd::OnDestroy();
}

void VXFileWnd::KillWindowTimers() {
  for (UINT_PTR id : kFileWndCreateTimers) ::KillTimer(m_hWnd, id);
}

// Both workers look for the stop between their batches (the find's
// statement is also aborted inside one), so the joins end within one batch.
void VXFileWnd::StopWorkers() {
  if (m_pFindDelegate) m_pFindDelegate->Stop();
  if (m_pPreloader) m_pPreloader->Stop();
}

void VXFileWnd::SetPreloaderForTesting(std::unique_ptr<VXFileWndPreloader> preloader) {
  if (m_pPreloader) m_pPreloader->Stop();
  m_pPreloader = std::move(preloader);
}

// ---- message routing

BOOL VXFileWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The paint takes the update region: the next shown file's event asks again.
  if (message == WM_PAINT) m_bEventPaintAsked = false;
  if (m_pScrollTip) {
    MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    m_pScrollTip->RelayMsg(&msg);
  }
  return CRKCommandBarsSiteBase::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL VXFileWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pThumbTip) m_pThumbTip->FilterToolTipMessage(this, pMsg);
  if (m_pHotKeys && m_hWnd && ::GetFocus() == m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message)) {
    CWnd* main = AfxGetMainWnd();
    if (main && m_pHotKeys->TranslateAcceleratorW(main, pMsg, false, false, nullptr)) return TRUE;
  }
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

// ---- the workspace

void VXFileWnd::OnStoreWorkspaceData() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->HasU(kKeyLayouts)) {
    std::vector<VXFileWndLayout> list;
    LoadLayouts(list);
    StoreLayouts(list);
  }
  store->SetInt32U(kKeyFindMode, static_cast<int>(m_nFindMode));
  store->SetInt32U(kKeyFindOperator, m_nFindOperator);
  if (VXProperty* id = m_settings.VXPGetProperty(CProperties::ePropLayoutId)) id->SetString(m_layout.strId);
  m_settings.StoreContainer(CProperties::eContainerView, GetViewKeyId());
  StoreViewState();
}

// ---- configuration

void VXFileWnd::OnConfigure() { Configure(); }

void VXFileWnd::OnUpdateDialogCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void VXFileWnd::OnUpdateConfigure(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsConfiguring()); }

// Apply previews the dialog's copies here; OK leaves them in the settings
// for EndConfigure to keep, Cancel gives the backup back.
void VXFileWnd::Configure() {
  if (IsConfiguring()) return;
  BeginConfigure();
  INT_PTR answer = IDCANCEL;
  {
    VXPropertyEditorDlg dialog(kConfigureSettingsName, CString(), m_settings.VXPGetPropertyContainers(), true, false,
                               this);
    answer = m_configureRunner ? m_configureRunner(dialog) : dialog.DoModal();
  }
  EndConfigure(answer == IDOK);
}

void VXFileWnd::BeginConfigure() { m_pConfigBackup = std::make_unique<CProperties>(m_settings); }

// Apply in the configuration dialog: its working copies previewed.
LRESULT VXFileWnd::OnPropertyEditorPreview(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
  if (wParam != VXPropertyEditorDlg::kCodeApply || !record || !record->pDialog || !IsConfiguring()) return 0;
  m_settings.VXPCopy(record->pDialog->GetEditedContainers());
  ApplyLiveLayout();
  return 0;
}

void VXFileWnd::EndConfigure(bool ok) {
  if (!m_pConfigBackup) return;
  if (ok) {
    ApplyLayout(m_layout);
    m_settings.StoreContainer(CProperties::eContainerColors, GetViewKeyId());
    m_settings.StoreContainer(CProperties::eContainerUI, GetViewKeyId());
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
      app->DispatchAppEvent(SAppEvent(kAppEventSharedSettings, m_nViewId, 0), false);
    if (m_pScrollTip)
      m_pScrollTip->SetColors(m_settings.GetColor(CProperties::ePropTextColor, RGB(192, 192, 192)),
                              m_settings.GetColor(CProperties::ePropBackColor, RGB(0, 0, 0)));
  } else {
    static_cast<VXPropertyHandler&>(m_settings) = *m_pConfigBackup;
  }
  m_pConfigBackup.reset();
  ApplyLiveLayout();
}

// ---- layouts

void VXFileWnd::OnEditLayouts() { EditLayouts(); }

void VXFileWnd::EditLayouts() {
  BeginEditLayouts();
  FileWndCreateSayOnce(u"VXFileWnd: there is no layout editor yet; the layout stays as it was.");
  std::vector<VXFileWndLayout> list;
  LoadLayouts(list);
  EndEditLayouts(false, list, CString());
}

void VXFileWnd::BeginEditLayouts() { m_layoutEdit = m_layout; }

// lParam: the layout as the editor holds it now.
LRESULT VXFileWnd::OnLayoutEditorPreview(WPARAM wParam, LPARAM lParam) {
  const auto* edited = reinterpret_cast<const VXFileWndLayout*>(lParam);
  if (wParam != 0 || !edited) return 0;
  m_layout = *edited;
  ApplyLiveLayout();
  return 0;
}

void VXFileWnd::EndEditLayouts(bool ok, const std::vector<VXFileWndLayout>& list, const CString& chosenId) {
  if (ok) {
    StoreLayouts(list);
    const CString id = chosenId.IsEmpty() ? m_layoutEdit.strId : chosenId;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const VXFileWndLayout& layout) { return layout.strId == id; });
    m_layout = found != list.end() ? *found : (list.empty() ? m_layoutEdit : list.front());
    m_nLayoutIndex = found != list.end() ? static_cast<int>(found - list.begin()) : 0;
  } else {
    m_layout = m_layoutEdit;
  }
  if (VXProperty* id = m_settings.VXPGetProperty(CProperties::ePropLayoutId)) id->SetString(m_layout.strId);
  SelectLayoutSortPreset();
  ApplyLiveLayout();
}

void VXFileWnd::OnUpdateSelectLayout(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(pCmdUI->m_nID == static_cast<UINT>(m_nLayoutIndex) + kCmdLayoutFirst ? 1 : 0);
}

void VXFileWnd::OnLayoutRemember() {
  if (VXProperty* remember = m_settings.VXPGetProperty(CProperties::ePropRememberLayout))
    remember->SetBool(!m_settings.GetBool(CProperties::ePropRememberLayout, true));
}

void VXFileWnd::OnUpdateLayoutRemember(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_settings.GetBool(CProperties::ePropRememberLayout, true) ? 1 : 0);
}

// Without the tool bar's box (a window not yet created) the layout's
// preset is only remembered as the sort's name.
void VXFileWnd::SelectLayoutSortPreset() {
  if (m_layout.strSortPreset.IsEmpty()) return;
  CXTPControlComboBox* box = GetSortPresetList();
  if (!box) {
    ApplySortPreset();
    return;
  }
  int index = -1;
  for (int i = 0; i < box->GetCount() && index < 0; ++i)
    if (box->GetLBText(i) == m_layout.strSortPreset) index = i;
  if (index < 0 || index == box->GetCurSel()) return;
  box->SetCurSel(index);
  VXProperty* name = m_settings.VXPGetProperty(CProperties::ePropSortName);
  const CString before = name && !name->IsNull() ? name->GetString() : CString();
  if (name) name->SetString(m_layout.strSortPreset);
  CRKSortDefinition definition;
  if (!GetSortDefinition(definition)) {
    if (name) name->SetString(before);
    return;
  }
  m_bCustomOrder = (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) != 0;
  if (!m_bCreating) StartTimer(kTimerReload, kReloadDelay);
}

// ---- what the container and tests read

// The caption bar comes with its own class; until then there is none.
CString VXFileWnd::GetCaptionText() const {
  return m_pCaption && m_pCaption->GetSafeHwnd() ? m_pCaption->GetText() : CString();
}

VXFileWnd::SSTip* VXFileWnd::GetSSTip() const { return dynamic_cast<SSTip*>(m_pScrollTip.get()); }

VXFileWndDropTarget* VXFileWnd::GetFileDropTarget() const { return m_dropTarget.get(); }
