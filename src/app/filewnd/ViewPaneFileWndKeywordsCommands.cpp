// CViewPaneFileWndKeywords: the commands of the keywords pane's tool bar:
// save, reload, copy and paste, templates, the thesaurus manager, keyword
// propagation and the option toggles (the rest of the pane is in
// ViewPaneFileWndKeywords.cpp).
#include <iterator>
#include <memory>

#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndKeywords.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/DlgThesMgr.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/Clipboard.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kKeywordsCommandsSource = u"ViewPaneFileWndKeywordsCommands";
// These match the Win32 results IDYES (6) and IDCANCEL (2), so answers of the resource manager's
// task dialogs can be compared with them directly.
constexpr int kKeywordsCommandsYes = 6, kKeywordsCommandsCancel = 2;
constexpr int kKeywordsCommandsTemplatePage = 9;

COrvidaApp* KeywordsCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null when the running application is not a COrvidaApp or has no engine. Callers test for it
// before touching the metabase or the templates.
CRKEngine5* KeywordsCommandsEngine() {
  COrvidaApp* app = KeywordsCommandsApp();
  return app ? app->GetEngine() : nullptr;
}

// Without a resource manager the string ID itself becomes the text, so a dialog still gets a
// caption and a prompt.
CString KeywordsCommandsText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

// A task that ran goes to the task manager; one that did not is deleted
// (its messages are its own).
template <class Task>
bool KeywordsCommandsHandOver(std::unique_ptr<Task> task, bool bRan, const char16_t* pszWhat, int line) {
  // Ownership moves to the manager only through release() below. On the early return the
  // unique_ptr still holds the task and deletes it, which also covers a task that ran while there
  // is no manager.
  CRKTaskManager* manager = KeywordsCommandsApp() ? KeywordsCommandsApp()->GetTaskManager() : nullptr;
  if (!bRan || !manager) {
    CString text;
    text.Format(u"The keywords pane's %s did not run.", pszWhat);
    COrvidaApp::LogToProgram(false, text, line, kKeywordsCommandsSource);
    return false;
  }
  manager->Add(task.release());
  return true;
}

// The save question's switch: the frame's popups, or the setting while
// there is no frame.
bool KeywordsCommandsSavePromptOn() {
  const CString key = CViewPaneFileWndKeywords::kSavePromptKey;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) return frame->IsInfoPopupEnabled(key);
  return CRKInfoPopupManager().IsPopupEnabled(key);
}

// Makes the same choice between frame and setting, with the same key, as the query above. Both
// must stay in step, or a prompt switched off here would still be reported as on.
void KeywordsCommandsSavePromptOff() {
  const CString key = CViewPaneFileWndKeywords::kSavePromptKey;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
    frame->DisableInfoPopup(key);
  else
    CRKInfoPopupManager().EnablePopup(key, false);
}

}  // namespace

// A missing engine counts as read-only, so the commands that test this are refused without a
// separate null check.
bool CViewPaneFileWndKeywords::IsWritable() const {
  const CRKEngine5* engine = KeywordsCommandsEngine();
  return engine && !engine->IsReadOnly();
}

bool CViewPaneFileWndKeywords::IsCommandEnabled(UINT nID) {
  // The template IDs form one run, 45778 to 45807, and are tested as a range because the switch
  // has no case for them.
  if (nID >= eCmdTemplateApply1 && nID <= eCmdTemplateApplyLast) return IsWritable();
  switch (nID) {
    case eCmdPaste: return ::IsClipboardFormatAvailable(CRKControlContainerWnd::kClipboardFormat) != FALSE;
    case eCmdSave:
    // Save and reload have work to do only while the container holds unsaved edits, so both go
    // grey again after a successful commit.
    case eCmdReload: return m_pContainer && m_pContainer->IsModified();
    case eCmdTemplates:
    case eCmdThesaurus:
    case eCmdPropagate:
    // Of the option toggles only the thesaurus one depends on a writable database. The others fall
    // to the default and stay enabled for read-only databases.
    case eCmdOptThesaurus: return IsWritable();
    default: return true;
  }
}

bool CViewPaneFileWndKeywords::IsCommandChecked(UINT nID) const {
  const DWORD options = GetOptions();
  // The list option is shown inverted: with an options word of 0 it is checked, with bit 32 set it
  // is not. The general mask test below would give the opposite, so this case must come first.
  if (nID == eCmdOptList) return !(options & 32);
  // Bit 16 alone decides the check mark, although the command toggles bits 16 and 256 together.
  if (nID == eCmdOptCurrent) return (options & 16) != 0;
  const DWORD mask = OptionMask(nID);
  // A mask of 0 marks a command that is no option. Without the first test it would count as
  // checked, since (options & 0) == 0 always holds.
  return mask && (options & mask) == mask;
}

void CViewPaneFileWndKeywords::OnUpdateCommand(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID));
  // The check state is set for option commands only; plain buttons such as save keep theirs
  // untouched.
  if (OptionMask(pCmdUI->m_nID)) pCmdUI->SetCheck(IsCommandChecked(pCmdUI->m_nID) ? 1 : 0);
}

void CViewPaneFileWndKeywords::OnCommandCopy() {
  if (m_pContainer) m_pContainer->CopyValues();
}

void CViewPaneFileWndKeywords::OnCommandPaste() {
  // The clipboard is asked again at this moment, because its content can change after the button
  // was last updated.
  if (m_pContainer && IsCommandEnabled(eCmdPaste)) m_pContainer->PasteValues();
}

// The edit is dropped; the container reloads the stored values 200 ms later.
void CViewPaneFileWndKeywords::OnCommandReload() {
  if (!m_pContainer || !m_pContainer->IsModified()) return;
  m_pContainer->EndEditing(true);
  // Both timers belong to the container's window, so without a window there is nothing to
  // schedule. A pending load is cancelled first, leaving the delayed reload as the one that
  // fetches the values.
  if (!m_pContainer->m_hWnd) return;
  ::KillTimer(m_pContainer->m_hWnd, CRKControlContainerWnd::kTimerLoad);
  ::SetTimer(m_pContainer->m_hWnd, CRKControlContainerWnd::kTimerReload, kReloadDelay, nullptr);
}

void CViewPaneFileWndKeywords::OnCommandPreferences() {
  if (!IsWritable()) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowPreferences(kKeywordsCommandsTemplatePage);
}

void CViewPaneFileWndKeywords::OnCommandSplit() {}

void CViewPaneFileWndKeywords::OnCommandOption(UINT nID) {
  if (IsCommandEnabled(nID)) ToggleOption(OptionMask(nID));
}

// Without background write-back the question comes first while it is on:
// Yes writes the saved keywords into the files at once, No leaves them
// waiting for write-back. Either way they are saved into the catalogue.
void CViewPaneFileWndKeywords::OnSave() {
  if (m_bCommitting) return;
  CRKEngine5* engine = KeywordsCommandsEngine();
  CRKResManager* resources = CRKResManager::Instance();
  // The local copy keeps the flag readable even when the pane is destroyed inside a modal loop.
  // After each such loop it must be tested before any member is touched.
  const std::shared_ptr<bool> alive = m_alive;
  bool writeNow = false;
  const VXProperty* locks = engine ? engine->VXPGetProperty(60) : nullptr;
  // A missing, null or zero property lets the question through. Any other value skips it, and
  // writeNow stays false.
  if (engine && resources && !(locks && !locks->IsNull() && locks->GetInt() != 0) && KeywordsCommandsSavePromptOn()) {
    CRKTaskDialogParams params;
    params.m_dwFlags = CRKTaskDialogParams::kVerification;
    params.m_nVerificationState = 0;
    // The question runs a modal loop that can deliver another save command; the flag makes the
    // nested call return at once.
    m_bCommitting = true;
    const int answer = resources->ShowTaskDialog(u"VXR_MSG_MDCONTAINER_SAVEBTN", this,
                                                 CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
    if (!*alive) return;
    m_bCommitting = false;
    if (params.m_nVerificationState == 1) KeywordsCommandsSavePromptOff();
    // Any answer but Yes, closing the dialog included, leaves writeNow false; the save into the
    // catalogue still goes on.
    writeNow = answer == kKeywordsCommandsYes;
  }
  // Tested after the question, since the container may have been saved or emptied while the dialog
  // was open.
  if (!m_pContainer || !m_pContainer->IsModified()) return;
  // Files and focus are copied before the commit, because OnFocusPending below can move the
  // container to other files. The write-back must reach the files whose keywords were just saved.
  std::vector<UINT> files = m_pContainer->GetFileIds();
  const UINT focused = m_pContainer->GetFocusedFile();
  if (!CommitEdits() || !*alive) return;
  // Files that came while the question was up are taken now.
  if (IsPending() && IsPaneVisible()) OnFocusPending();
  if (!*alive || !writeNow || !engine) return;
  // A focus of 0 means no file. With files 4 and 7 and focus 9 the list becomes 4, 7, 9; if 7
  // needs no write-back, the next step leaves 4 and 9.
  if (focused && std::find(files.begin(), files.end(), focused) == files.end()) files.push_back(focused);
  std::erase_if(files, [&](UINT id) { return !engine->Metabase().NeedsWriteBackFile(id, nullptr); });
  CRKTaskMetabase writer(true);
  if (!files.empty() && !writer.WriteBack(files, this))
    COrvidaApp::LogToProgram(false, u"The keywords pane could not write the saved keywords into every file.",
                             __LINE__, kKeywordsCommandsSource);
}

// ---- templates

bool CViewPaneFileWndKeywords::OnTemplateApply(int nIndex) {
  CRKEngine5* engine = KeywordsCommandsEngine();
  if (!engine || !IsWritable()) return false;
  CString id;
  {
    VXMDTemplateManager& manager = engine->MDTemplateManager();
    // The lock covers only the lookup. The ID is copied out, so the task runs without the lock and
    // without a reference into a list that may change.
    VXCriticalSectionLock lock(&manager.Lock());
    const VXMDTemplateManager::CTemplates& templates = manager.Templates();
    // A negative index becomes 0. With three templates, index 2 is the last valid one and 3
    // returns false, as does any index on an empty list.
    const size_t index = nIndex < 0 ? 0 : static_cast<size_t>(nIndex);
    if (index >= templates.size()) return false;
    id = std::next(templates.begin(), static_cast<std::ptrdiff_t>(index))->ID();
  }
  auto task = std::make_unique<CRKTaskMDTemplate>();
  const bool applied = task->ApplyTemplate(id, m_fileIds);
  return KeywordsCommandsHandOver(std::move(task), applied, u"template", __LINE__);
}

// The offset from the first ID is the position in the manager's list, the same order
// FillTemplatePopup numbers its buttons in: 45780 gives index 2, the third template.
void CViewPaneFileWndKeywords::OnCommandTemplateApply(UINT nID) { OnTemplateApply(static_cast<int>(nID - eCmdTemplateApply1)); }

// Asks for a name until one is stored or the user cancels; an existing
// name asks first: Yes keeps both templates, No asks again with the name.
void CViewPaneFileWndKeywords::OnTemplateSaveAs() {
  CRKEngine5* engine = KeywordsCommandsEngine();
  CRKResManager* resources = CRKResManager::Instance();
  if (!engine) return;
  VXMDTemplateManager& manager = engine->MDTemplateManager();
  const CString caption = KeywordsCommandsText(u"VXR_MDTEMPLATEMANAGER_SAVEAS_DLGCAPTION");
  const CString prompt = KeywordsCommandsText(u"VXR_MDTEMPLATEMANAGER_SAVEAS_PROMPT");
  const std::shared_ptr<bool> alive = m_alive;
  CString entered;
  for (;;) {
    // The names are read afresh in each round, as templates can be added or removed while a dialog
    // is open. The lock is released before the dialog appears.
    std::vector<CString> names;
    bool exists = false;
    {
      VXCriticalSectionLock lock(&manager.Lock());
      for (const VXMDTemplate& known : manager.Templates()) names.push_back(known.Name());
    }
    CDlgRKTextinput dialog(caption, prompt, entered, 1, 0, this);
    dialog.SetProposals(names, -1);
    // The pointer refers to a dialog on the stack, so it is valid only while DoModal runs and is
    // cleared right after. If the pane has gone meanwhile, the return comes first, because the
    // member no longer exists.
    m_pNameDialog = &dialog;
    const INT_PTR answer = dialog.DoModal();
    if (!*alive) return;
    m_pNameDialog = nullptr;
    if (answer != IDOK) return;
    entered = dialog.GetText();
    // An empty name is not an error: the dialog simply opens again, and only cancelling leaves the
    // loop.
    if (entered.IsEmpty()) continue;
    for (const CString& name : names) exists = exists || name == entered;
    if (exists) {
      const int asked = resources ? resources->ShowTaskDialog(u"VXR_MSG_MDTEMPLATE_DUPLICATENAME", this,
                                                              CRKResManager::kButtonYes | CRKResManager::kButtonNo |
                                                                  CRKResManager::kButtonCancel)
                                  : kKeywordsCommandsCancel;
      if (!*alive || asked == kKeywordsCommandsCancel) return;
      if (asked != kKeywordsCommandsYes) continue;
    }
    // The new GUID gives the template its own identity, which keeps it apart from another one with
    // the same name.
    CString guid;
    if (!VXGUID::GenerateGUID(guid)) return;
    VXMDTemplate tmpl(guid.GetString());
    tmpl.Name() = entered;
    // Without a container the template is stored with its name but no values from the pane.
    if (m_pContainer) {
      if (m_pContainer->m_hWnd) ::KillTimer(m_pContainer->m_hWnd, CRKControlContainerWnd::kTimerLoad);
      m_pContainer->AddValuesToTemplate(tmpl);
    }
    // The manager replaces a template of the same name; Yes keeps both.
    {
      VXCriticalSectionLock lock(&manager.Lock());
      VXMDTemplateManager::CTemplates& templates = manager.Templates();
      // upper_bound needs the list sorted and keeps it so; a template that compares equal to
      // existing ones goes in behind them. The lock ends with this block, before the manager
      // stores.
      templates.insert(std::upper_bound(templates.begin(), templates.end(), tmpl), tmpl);
    }
    if (!manager.Store(true))
      COrvidaApp::LogToProgram(false, u"The keywords pane could not store the new template.", __LINE__,
                               kKeywordsCommandsSource);
    return;
  }
}

LRESULT CViewPaneFileWndKeywords::OnInitCommandsPopup(WPARAM wParam, LPARAM) {
  auto* popup = reinterpret_cast<CXTPPopupBar*>(wParam);
  if (!popup) return 0;
  COrvidaApp* app = KeywordsCommandsApp();
  if (const CAppSettings* settings = app ? app->GetAppSettings() : nullptr) popup->SetIconSize(settings->GetMenuIconSize());
  const CXTPControlPopup* owner = popup->GetControlPopup();
  // Each popup gets the icon size, but only the one opened by the templates button has its content
  // rebuilt.
  if (owner && owner->GetID() == static_cast<int>(eCmdTemplates)) FillTemplatePopup(popup);
  return 0;
}

void CViewPaneFileWndKeywords::FillTemplatePopup(CXTPPopupBar* pPopup) {
  CXTPControls* controls = pPopup ? pPopup->GetControls() : nullptr;
  if (!controls) return;
  // Runs backwards because Remove shifts the later controls down: after removing index 2, the
  // former index 3 would be skipped by a forward loop. Controls outside the template range stay.
  for (int i = controls->GetCount() - 1; i >= 0; --i) {
    const int id = controls->GetAt(i)->GetID();
    if (id >= static_cast<int>(eCmdTemplateApply1) && id <= static_cast<int>(eCmdTemplateApplyLast)) controls->Remove(i);
  }
  CRKEngine5* engine = KeywordsCommandsEngine();
  if (!engine) return;
  CRKResManager* resources = CRKResManager::Instance();
  VXMDTemplateManager& manager = engine->MDTemplateManager();
  // Held until the method returns, since the loop walks the manager's own list by iterator.
  VXCriticalSectionLock lock(&manager.Lock());
  int n = 0;
  // At most 30 templates get a button, which keeps the IDs within 45778 to 45807. Later ones are
  // not listed.
  for (auto it = manager.Templates().begin(); it != manager.Templates().end() && n < kMaxTemplates; ++it, ++n) {
    const int id = static_cast<int>(eCmdTemplateApply1) + n;
    CXTPControl* button = controls->Add(xtpControlButton, id);
    if (!button) break;
    CString caption;
    // The name is passed as an argument, so a percent sign in it is not read as a format.
    caption.Format(u"%s", it->Name().GetString());
    button->SetCaption(caption);
    button->SetBeginGroup(n == 0);
    CString text;
    if (resources && resources->GetCommandDisplayText(id, text, false)) button->SetTooltip(text);
    if (resources && resources->GetMenuHelp(id, text)) button->SetDescriptionText(text);
  }
}

// ---- thesaurus and propagation

void CViewPaneFileWndKeywords::OnCommandThesaurus() {
  if (IsWritable()) OnThesaurusManager();
}

void CViewPaneFileWndKeywords::OnThesaurusManager() {
  // The modal loop below can deliver the command again; the set pointer keeps a second manager
  // from opening.
  if (m_pThesMgr) return;
  CRKEngine5* engine = KeywordsCommandsEngine();
  // The container's display language wins, then the database's language; without either the dialog
  // gets an empty one.
  const CString language = m_pContainer ? m_pContainer->GetDisplayLanguage()
                                        : (engine ? engine->Metabase().LangID() : CString());
  const std::shared_ptr<bool> alive = m_alive;
  CDlgThesMgr dialog(CString(VXThesaurus::VIRTUAL_KEYWORDS), language, this);
  m_pThesMgr = &dialog;
  const INT_PTR answer = dialog.DoModal();
  if (!*alive) return;
  m_pThesMgr = nullptr;
  // The keywords the container offers come from the thesaurus just changed.
  if (answer == IDOK && m_pContainer) m_pContainer->SelectLayout(m_pContainer->GetLayoutName());
}

void CViewPaneFileWndKeywords::OnCommandPropagate() {
  if (IsWritable()) OnPropagate();
}

bool CViewPaneFileWndKeywords::OnPropagate() {
  CRKResManager* resources = CRKResManager::Instance();
  const std::shared_ptr<bool> alive = m_alive;
  const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_MDCONTAINER_KWPROPAGATE", this,
                                                           CRKResManager::kButtonOK | CRKResManager::kButtonCancel)
                               : kKeywordsCommandsCancel;
  // Without a resource manager the question cannot be asked, which counts as Cancel, so nothing is
  // propagated unconfirmed.
  if (!*alive || answer == kKeywordsCommandsCancel) return false;
  // The selection is read after the confirmation and from the file window, not from m_fileIds, so
  // it is the selection at that moment that gets the keywords. No file window or no selection ends
  // with false.
  VXFileWndContainerBase* container = GetFileWndContainer();
  std::vector<UINT> ids;
  if (container) container->GetSelectedFileIds(ids, false);
  if (ids.empty()) return false;
  auto task = std::make_unique<CRKTaskMetabase>(true);
  const bool ran = task->PropagateKeywords(ids, this);
  return KeywordsCommandsHandOver(std::move(task), ran, u"keyword propagation", __LINE__);
}
