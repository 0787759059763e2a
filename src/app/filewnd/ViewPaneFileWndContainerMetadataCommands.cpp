// CViewPaneFileWndContainerMetadata: the commands of the metadata side
// pane's tool bar and search bar, its templates, the text export and
// geocoding (the rest of the pane is in ViewPaneFileWndContainerMetadata.cpp).
#include <algorithm>
#include <iterator>
#include <memory>

#include "base/VXGUID.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/DlgThesMgr.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/AfxDlgs.h"
#include "ui/Clipboard.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kMetadataCommandsSource = u"ViewPaneFileWndContainerMetadataCommands";
constexpr int kMetadataCommandsYes = 6, kMetadataCommandsCancel = 2;
constexpr UINT kMetadataCommandsYesNoCancel =
    CRKResManager::kButtonYes | CRKResManager::kButtonNo | CRKResManager::kButtonCancel;
constexpr int kMetadataCommandsTemplatePage = 9;

COrvidaApp* MetadataCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* MetadataCommandsEngine() {
  COrvidaApp* app = MetadataCommandsApp();
  return app ? app->GetEngine() : nullptr;
}

CString MetadataCommandsText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

void MetadataCommandsLog(const CString& text, int line) {
  COrvidaApp::LogToProgram(false, text, line, kMetadataCommandsSource);
}

// A task that started goes to the task manager; one that did not is deleted.
template <class Task>
bool MetadataCommandsHandOver(std::unique_ptr<Task> task, bool bStarted, const char16_t* pszWhat, int line) {
  CRKTaskManager* manager = MetadataCommandsApp() ? MetadataCommandsApp()->GetTaskManager() : nullptr;
  if (!bStarted || !manager) {
    CString text;
    text.Format(u"The metadata pane's %s did not run.", pszWhat);
    MetadataCommandsLog(text, line);
    return false;
  }
  manager->Add(task.release());
  return true;
}

}  // namespace

bool CViewPaneFileWndContainerMetadata::IsWritable() const {
  const CRKEngine5* engine = MetadataCommandsEngine();
  return engine && !engine->IsReadOnly();
}

bool CViewPaneFileWndContainerMetadata::IsCommandEnabled(UINT nID) {
  if (nID >= eCmdTemplateApply1 && nID <= eCmdTemplateApplyLast) return IsWritable();
  const bool modified = m_pPanel && m_pPanel->IsModified();
  switch (nID) {
    case eCmdPaste: return ::IsClipboardFormatAvailable(CRKControlContainerWnd::kClipboardFormat) != FALSE;
    case eCmdThesaurus: return IsWritable();
    case eCmdLayoutEdit: return m_pPanel != nullptr;
    case eCmdExportText: return m_nFocusedFileId != 0;
    case eCmdSave:
    case eCmdCancel: return modified;
    case eCmdGeocode: return IsWritable() && !m_selectedFileIds.empty();
    case eCmdTemplates: return IsWritable();
    // A template holds the panel's values; without a panel it would hold none.
    case eCmdTemplateSaveAs: return m_pPanel != nullptr;
    case eCmdSearchToggle: return (m_pPanel && m_pPanel->SupportsFind()) || IsSearchBarVisible();
    case eCmdSearchPrevious:
    case eCmdSearchNext: return IsSearchBarVisible();
    default: return true;
  }
}

void CViewPaneFileWndContainerMetadata::OnUpdateCommand(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID));
  if (pCmdUI->m_nID == eCmdSearchToggle) pCmdUI->SetCheck(IsSearchBarVisible() ? 1 : 0);
}

void CViewPaneFileWndContainerMetadata::OnCommandCopy() {
  if (m_pPanel) m_pPanel->CopyValues();
}

void CViewPaneFileWndContainerMetadata::OnCommandPaste() {
  if (m_pPanel && IsCommandEnabled(eCmdPaste)) m_pPanel->PasteValues();
}

// The panel drops the edit and reloads the stored values 200 ms later.
void CViewPaneFileWndContainerMetadata::OnCommandCancel() {
  if (!m_pPanel || !m_pPanel->IsModified()) return;
  m_pPanel->EndEditing(true);
  if (!m_pPanel->m_hWnd) return;
  ::KillTimer(m_pPanel->m_hWnd, CRKControlContainerWnd::kTimerLoad);
  ::SetTimer(m_pPanel->m_hWnd, CRKControlContainerWnd::kTimerReload, kLoadDelay, nullptr);
}

// The layout editor over the stored layouts; only OK stores its list. The
// layout shown before stays, or the default one when its name is gone.
void CViewPaneFileWndContainerMetadata::OnCommandLayoutEdit() {
  if (!m_pPanel) return;
  CommitEdits();
  if (!m_pPanel) return;
  CRKControlContainerWnd::CLayouts layouts;
  m_pPanel->LoadLayouts(layouts);
  const CString current = CurrentLayoutName();
  bool stored = false;
  {
    CPSMDPanelLayout editor(CRKResManager::Instance(), layouts);
    m_pLayoutEditor = &editor;
    const auto alive = m_alive;
    const INT_PTR answer = editor.DoModal();
    // The program may have closed the pane while the editor ran.
    if (!*alive) return;
    m_pLayoutEditor = nullptr;
    if (answer == IDOK && m_pPanel) stored = m_pPanel->SaveLayouts(editor.GetLayouts());
  }
  if (!m_pPanel) return;
  if (!ApplyLayout(current)) ApplyLayout(nullptr);
  FillLayoutCombo();
  if (stored)
    if (COrvidaApp* app = MetadataCommandsApp()) app->DispatchAppEvent(SAppEvent(kEventLayoutsChanged, 0, 0), false);
}

// The thesaurus manager on the freely entered keywords; after OK the panel
// is built again, so that its keyword lists follow the changed thesaurus.
void CViewPaneFileWndContainerMetadata::OnCommandThesaurus() {
  if (!IsWritable() || !m_pPanel) return;
  CDlgThesMgr dialog(CString(VXThesaurus::VIRTUAL_KEYWORDS), m_pPanel->GetDisplayLanguage(), this);
  const auto alive = m_alive;
  const INT_PTR answer = dialog.DoModal();
  if (*alive && answer == IDOK && m_pPanel) ApplyLayout(CurrentLayoutName());
}

void CViewPaneFileWndContainerMetadata::OnCommandPreferences() {
  if (!IsWritable()) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowPreferences(kMetadataCommandsTemplatePage);
}

// ---- search bar

void CViewPaneFileWndContainerMetadata::OnCommandSearchToggle() {
  if (!IsCommandEnabled(eCmdSearchToggle)) return;
  ShowSearchBar(!IsSearchBarVisible());
  RecalcLayout();
}

void CViewPaneFileWndContainerMetadata::OnCommandSearchClose() { ShowSearchBar(false); }

void CViewPaneFileWndContainerMetadata::OnCommandSearchPrevious() {
  if (IsSearchBarVisible()) Find(false);
}

void CViewPaneFileWndContainerMetadata::OnCommandSearchNext() {
  if (IsSearchBarVisible()) Find(true);
}

// ---- export and geocoding

void CViewPaneFileWndContainerMetadata::OnCommandExportText() {
  CRKEngine5* engine = MetadataCommandsEngine();
  if (!engine || !m_nFocusedFileId) return;
  CRKURI location;
  CString name;
  if (engine->GetFileURI(m_nFocusedFileId, location) == CRKResManager::kErrorSuccess)
    name = CString(location.NamePart().c_str());
  const CString extension = MetadataCommandsText(u"VXR_MDCONTAINER_IMPEXPTEXT_DEFEXT");
  const CString filter = MetadataCommandsText(u"VXR_MDCONTAINER_IMPEXPTEXT_FILTER");
  const CString title = MetadataCommandsText(u"VXR_MDCONTAINER_IMPEXPTEXT_EXPCAPTION");
  CFileDialog dialog(FALSE, extension.GetString(), name.GetString(), OFN_OVERWRITEPROMPT, filter.GetString(), this);
  dialog.m_ofn.lpstrTitle = title.GetString();
  CString folder = VXSettingsStore::Instance()->GetStringU(kExportFolderKey, u"");
  if (folder.IsEmpty() && MetadataCommandsApp()) folder = MetadataCommandsApp()->GetDocumentsFolder();
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  VXSettingsStore::Instance()->SetStringU(kExportFolderKey, VXFileSystem::GetPathFromFileName(path));
  auto task = std::make_unique<CRKTaskMetabase>();
  const bool exported = task->ExportToFile(m_nFocusedFileId, path);
  MetadataCommandsHandOver(std::move(task), exported, u"text export", __LINE__);
}

void CViewPaneFileWndContainerMetadata::OnCommandGeocode() {
  if (!IsCommandEnabled(eCmdGeocode)) return;
  auto task = std::make_unique<CRKTaskMetabase>();
  const bool started = task->Geocode(m_selectedFileIds, this);
  MetadataCommandsHandOver(std::move(task), started, u"geocoding", __LINE__);
}

// ---- templates

bool CViewPaneFileWndContainerMetadata::OnTemplateApply(int nIndex) {
  CRKEngine5* engine = MetadataCommandsEngine();
  if (!engine) return false;
  CString id;
  {
    VXMDTemplateManager& manager = engine->MDTemplateManager();
    VXCriticalSectionLock lock(&manager.Lock());
    const VXMDTemplateManager::CTemplates& templates = manager.Templates();
    const size_t index = nIndex < 0 ? 0 : static_cast<size_t>(nIndex);
    if (index >= templates.size()) return false;
    id = std::next(templates.begin(), static_cast<std::ptrdiff_t>(index))->ID();
  }
  auto task = std::make_unique<CRKTaskMDTemplate>();
  const bool applied = task->ApplyTemplate(id, m_selectedFileIds);
  return MetadataCommandsHandOver(std::move(task), applied, u"template", __LINE__);
}

void CViewPaneFileWndContainerMetadata::OnCommandTemplateApply(UINT nID) {
  if (IsWritable()) OnTemplateApply(static_cast<int>(nID - eCmdTemplateApply1));
}

CViewPaneFileWndContainerMetadata::ESaveAs CViewPaneFileWndContainerMetadata::SaveTemplateAs(const CString& strName) {
  CRKEngine5* engine = MetadataCommandsEngine();
  if (!engine) return eSaveAsFailed;
  if (strName.IsEmpty()) return eSaveAsAskAgain;
  VXMDTemplateManager& manager = engine->MDTemplateManager();
  bool exists = false;
  {
    VXCriticalSectionLock lock(&manager.Lock());
    for (const VXMDTemplate& known : manager.Templates()) exists = exists || known.Name() == strName;
  }
  if (exists) {
    CRKResManager* resources = CRKResManager::Instance();
    const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_MDTEMPLATE_DUPLICATENAME", this,
                                                             kMetadataCommandsYesNoCancel)
                                 : kMetadataCommandsCancel;
    if (answer == kMetadataCommandsCancel) return eSaveAsCancelled;
    if (answer != kMetadataCommandsYes) return eSaveAsAskAgain;
  }
  CString guid;
  if (!VXGUID::GenerateGUID(guid)) return eSaveAsFailed;
  VXMDTemplate tmpl(guid.GetString());
  tmpl.Name() = strName;
  if (m_pPanel) {
    if (m_pPanel->m_hWnd) ::KillTimer(m_pPanel->m_hWnd, CRKControlContainerWnd::kTimerLoad);
    m_pPanel->AddValuesToTemplate(tmpl);
  }
  // The manager replaces a template of the same name; the user asked to
  // keep both, so the new one joins the list beside it.
  {
    VXCriticalSectionLock lock(&manager.Lock());
    VXMDTemplateManager::CTemplates& templates = manager.Templates();
    templates.insert(std::upper_bound(templates.begin(), templates.end(), tmpl), tmpl);
  }
  return manager.Store(true) ? eSaveAsStored : eSaveAsFailed;
}

// The keyboard goes back to where it was after each question.
void CViewPaneFileWndContainerMetadata::OnTemplateSaveAs() {
  CRKEngine5* engine = MetadataCommandsEngine();
  if (!engine) return;
  std::vector<CString> names;
  {
    VXMDTemplateManager& manager = engine->MDTemplateManager();
    VXCriticalSectionLock lock(&manager.Lock());
    for (const VXMDTemplate& known : manager.Templates()) names.push_back(known.Name());
  }
  const CString caption = MetadataCommandsText(u"VXR_MDTEMPLATEMANAGER_SAVEAS_DLGCAPTION");
  const CString prompt = MetadataCommandsText(u"VXR_MDTEMPLATEMANAGER_SAVEAS_PROMPT");
  CString entered;
  for (;;) {
    // The existing names are proposals; the dialog gives the focus back.
    CDlgRKTextinput dialog(caption, prompt, entered, 1, 0, this);
    dialog.SetProposals(names, -1);
    m_pNameDialog = &dialog;
    const INT_PTR answer = dialog.DoModal();
    m_pNameDialog = nullptr;
    if (answer != IDOK) return;
    entered = dialog.GetText();
    if (SaveTemplateAs(entered) != eSaveAsAskAgain) return;
  }
}

LRESULT CViewPaneFileWndContainerMetadata::OnInitCommandsPopup(WPARAM wParam, LPARAM) {
  auto* popup = reinterpret_cast<CXTPPopupBar*>(wParam);
  if (!popup) return 0;
  COrvidaApp* app = MetadataCommandsApp();
  if (const CAppSettings* settings = app ? app->GetAppSettings() : nullptr) popup->SetIconSize(settings->GetMenuIconSize());
  const CXTPControlPopup* owner = popup->GetControlPopup();
  if (owner && owner->GetID() == static_cast<int>(eCmdTemplates)) FillTemplatePopup(popup);
  return 0;
}

void CViewPaneFileWndContainerMetadata::FillTemplatePopup(CXTPPopupBar* pPopup) {
  CXTPControls* controls = pPopup ? pPopup->GetControls() : nullptr;
  CRKEngine5* engine = MetadataCommandsEngine();
  if (!controls) return;
  for (int i = controls->GetCount() - 1; i >= 0; --i) {
    const int id = controls->GetAt(i)->GetID();
    if (id >= static_cast<int>(eCmdTemplateApply1) && id <= static_cast<int>(eCmdTemplateApplyLast)) controls->Remove(i);
  }
  if (!engine) return;
  CRKResManager* resources = CRKResManager::Instance();
  VXMDTemplateManager& manager = engine->MDTemplateManager();
  VXCriticalSectionLock lock(&manager.Lock());
  int n = 0;
  for (const VXMDTemplate& tmpl : manager.Templates()) {
    if (n == kMaxTemplates) break;
    const int id = static_cast<int>(eCmdTemplateApply1) + n;
    CXTPControl* button = controls->Add(xtpControlButton, id);
    if (!button) break;
    button->SetCaption(tmpl.Name());
    button->SetBeginGroup(n == 0);
    CString text;
    if (resources && resources->GetCommandDisplayText(id, text, false)) button->SetTooltip(text);
    if (resources && resources->GetMenuHelp(id, text)) button->SetDescriptionText(text);
    ++n;
  }
}
