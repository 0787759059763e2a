// CViewPaneFileWndKeywords: the keywords side pane's files, commits, busy
// overlay, options, fonts and window. Its commands (templates, the
// thesaurus manager, propagation, the command map's bodies) are in
// ViewPaneFileWndKeywordsCommands.cpp.
#include "src/app/filewnd/ViewPaneFileWndKeywords.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/metabase/VXThesaurus.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/panes/RKBusyOverlayWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"

namespace {

// Shows the keywords of the selected files in a hosted control container and writes the user's
// edits back. Files arrive through PassFiles, which first commits what was typed for the files
// before and then loads the new ones; if it cannot, the pane is marked pending and a later pass
// tries again. Pane actions, state changes and the focus lead there too. A flag keeps a second
// commit from starting inside a running one, and a shared alive flag tells a method that the pane
// was destroyed during a call. Options live in the container's layout record, not in the pane.
constexpr const char16_t* kKeywordsPaneSource = u"ViewPaneFileWndKeywords";
constexpr int kKeywordsPaneOptPendingLocks = 60;
constexpr UINT kKeywordsPaneQueueGroup = 500, kKeywordsPaneQueueChanged = 2;
constexpr DWORD kKeywordsPaneDocking = 65;
// Values that are no plain keywords of their own.
constexpr UINT kKeywordsPaneNotPlain = 0x4 | 0x1000;

// The maker is made on first use and starts empty, in which case the constructor builds the real
// container.
CViewPaneFileWndKeywords::ContainerMaker& KeywordsPaneMaker() {
  static CViewPaneFileWndKeywords::ContainerMaker maker;
  return maker;
}

COrvidaApp* KeywordsPaneApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* KeywordsPaneEngine() {
  COrvidaApp* app = KeywordsPaneApp();
  return app ? app->GetEngine() : nullptr;
}

// Without a resource manager the id itself serves as the text.
CString KeywordsPaneText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

// An option that is absent or null counts as off.
bool KeywordsPanePendingLocks(CRKEngine5& engine) {
  const VXProperty* option = engine.VXPGetProperty(kKeywordsPaneOptPendingLocks);
  return option && !option->IsNull() && option->GetInt() != 0;
}

void KeywordsPaneLog(const CString& text, int line) { COrvidaApp::LogToProgram(false, text, line, kKeywordsPaneSource); }

}  // namespace

// The range entries take each id between their two ends, so a command id added inside a range goes
// to that range's handler as well. Keep the order of the enum in mind when adding one.
BEGIN_MESSAGE_MAP(CViewPaneFileWndKeywords, CViewPaneFileWndContainerBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(XTPWM_INITCOMMANDSPOPUP, OnInitCommandsPopup)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdCopy, OnCommandCopy)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdPaste, OnCommandPaste)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdSave, OnSave)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdReload, OnCommandReload)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdTemplates, OnCommandPreferences)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdTemplateEdit, OnCommandPreferences)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdTemplateSaveAs, OnTemplateSaveAs)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdThesaurus, OnCommandThesaurus)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdOptions, OnCommandSplit)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdPropagate, OnCommandPropagate)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdFontIncrease, OnFontIncrease)
ON_COMMAND(CViewPaneFileWndKeywords::eCmdFontDecrease, OnFontDecrease)
ON_COMMAND_RANGE(CViewPaneFileWndKeywords::eCmdTemplateApply1, CViewPaneFileWndKeywords::eCmdTemplateApplyLast,
                 OnCommandTemplateApply)
ON_COMMAND_RANGE(CViewPaneFileWndKeywords::eCmdOptCurrent, CViewPaneFileWndKeywords::eCmdOptFavorites,
                 OnCommandOption)
ON_COMMAND_RANGE(CViewPaneFileWndKeywords::eCmdOptHierarchy, CViewPaneFileWndKeywords::eCmdOptSynonyms,
                 OnCommandOption)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneFileWndKeywords::eCmdFontIncrease, CViewPaneFileWndKeywords::eCmdOptFavorites,
                           OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneFileWndKeywords::eCmdOptHierarchy, CViewPaneFileWndKeywords::eCmdPropagate,
                           OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CViewPaneFileWndKeywords::eCmdCopy, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(CViewPaneFileWndKeywords::eCmdPaste, OnUpdateCommand)
END_MESSAGE_MAP()

CViewPaneFileWndKeywords::ContainerMaker CViewPaneFileWndKeywords::SetContainerMakerForTesting(ContainerMaker maker) {
  ContainerMaker previous = std::move(KeywordsPaneMaker());
  KeywordsPaneMaker() = std::move(maker);
  return previous;
}

// One set bit of the mask is enough to count as on, and then all its bits are cleared; otherwise
// all are set. With mask 272 (16 | 256), options 16 become 0 and options 32 become 304.
DWORD CViewPaneFileWndKeywords::ToggledOptions(DWORD nOptions, DWORD nMask) {
  return (nOptions & nMask) ? (nOptions & ~nMask) : (nOptions | nMask);
}

// The current and list options own two bits each, which ToggledOptions switches as a pair. An id
// that is no option gives mask 0, which toggles nothing.
DWORD CViewPaneFileWndKeywords::OptionMask(UINT nID) {
  switch (nID) {
    case eCmdOptCurrent: return 16 | 256;
    case eCmdOptList: return 32 | 512;
    case eCmdOptFavorites: return 1024;
    case eCmdOptHierarchy: return 2048;
    case eCmdOptHistory: return 4096;
    case eCmdOptThesaurus: return kOptThesaurus;
    case eCmdOptSynonyms: return 16384;
    default: return 0;
  }
}

// 0 stands for a step out of range. The limits themselves are allowed: a step that lands on
// kMaxFontPoints returns it, one more step up returns 0.
int CViewPaneFileWndKeywords::SteppedFontSize(int nCurrent, int nStep) {
  const int size = nCurrent + nStep;
  return size > kMaxFontPoints || size < kMinFontPoints ? 0 : size;
}

// With neither a maker nor an engine the pane has no container, and a maker may answer null too.
// The pane then lives on as a bare window, which is why later code tests the pointer before using
// it.
CViewPaneFileWndKeywords::CViewPaneFileWndKeywords() : CViewPaneFileWndContainerBase(kFocusContext) {
  CRKEngine5* engine = KeywordsPaneEngine();
  m_pOverlay = std::make_unique<CRKBusyOverlayWnd>(this, KeywordsPaneText(u"VXR_MDCONTAINER_OVERLAY_UPDATING"));
  if (KeywordsPaneMaker())
    m_pContainer = KeywordsPaneMaker()();
  else if (engine)
    m_pContainer = std::make_unique<CRKControlContainerWnd>(0, engine, kContainerKind);
  if (m_pContainer && engine) m_pContainer->SetLanguage(engine->Metabase().LangID());
}

// The alive flag is cleared first, so a method still on the stack that holds a copy sees that the
// pane is gone. The window is destroyed here, while the members still exist, because OnDestroy
// uses them.
CViewPaneFileWndKeywords::~CViewPaneFileWndKeywords() {
  *m_alive = false;
  if (m_hWnd) DestroyWindow();
}

// ---- files and edits

void CViewPaneFileWndKeywords::SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) {
  (void)extra;
  PassFiles(selected, file ? file->Oid() : 0);
}

void CViewPaneFileWndKeywords::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  // A question of a commit is up: the files wait for its end.
  if (m_bCommitting) {
    SetPending(true);
    return;
  }
  // The local copy keeps the flag itself in memory even if the pane is deleted during the commit.
  // After a false flag no member may be touched.
  const std::shared_ptr<bool> alive = m_alive;
  const bool committed = CommitEdits();
  if (!*alive) return;
  if (!committed) {
    // The edit stays with the files it was typed for; the next pass tries again.
    SetPending(true);
    return;
  }
  // This test comes after the commit, so edits are written even when the pane has just been
  // hidden. The ids are dropped and the pane is marked pending, which makes the next PassIfChanged
  // pass the files again.
  if (!IsPaneVisible()) {
    SetPending(true);
    m_fileIds.clear();
    m_nFocusedFileId = 0;
    return;
  }
  m_fileIds = fileIds;
  m_nFocusedFileId = nFocusFileId;
  SetPending(false);
  const CXTPDockingPane* pane = GetPane();
  // A pane that sits in no docking pane counts as shown. Behind another tab the container is
  // cleared instead of loaded, which saves reading values nobody sees.
  const bool shown = !pane || pane->IsSelected() || pane->IsFloating();
  if (m_pContainer && m_pContainer->m_hWnd) {
    if (shown && (!m_fileIds.empty() || m_nFocusedFileId))
      m_pContainer->SetFiles(m_fileIds, m_nFocusedFileId, false);
    else
      m_pContainer->ClearValues();
  }
  if (shown && m_hWnd) Invalidate();
  // The layout is redone only when the busy state changes, as the overlay appears or goes with it.
  const bool busy = ShownFilesBusy();
  if (busy != m_bBusy) {
    m_bBusy = busy;
    RecalcLayout();
  }
}

// True means that new files may be loaded: there was nothing to write, or the write worked. It is
// also the answer while another commit is running, so PassFiles tests m_bCommitting itself before
// it calls.
bool CViewPaneFileWndKeywords::CommitEdits() {
  if (!m_pContainer || !m_pContainer->m_hWnd || m_bCommitting) return true;
  // The edit is ended before the container is asked whether it was modified; the other way round,
  // the answer would not take account of what ending the edit changes.
  m_pContainer->EndEditing(false);
  if (!m_pContainer->IsModified()) return true;
  // From here until the write is done, a pass of files that comes in only marks the pane pending.
  m_bCommitting = true;
  const std::shared_ptr<bool> alive = m_alive;
  // The new keywords are read before the write: a written container
  // forgets which of its values were typed.
  std::vector<CString> keywords;
  CRKEngine5* engine = KeywordsPaneEngine();
  // With the thesaurus option off the list stays empty, and nothing is added after the write.
  if (engine && (GetOptions() & kOptThesaurus)) {
    VXMetabase::CTagValues values(&engine->Metabase());
    m_pContainer->CollectValues(values);
    std::vector<VXMetabase::STagValue> typed;
    const UINT tag = engine->Metabase().GetTagOid(mbslot::kSubject);
    // Only the subject tag is read, and only when the container holds updates. A value with flag
    // 0x4 or 0x1000 is left out: flags 0x1 pass, flags 0x5 do not.
    if (values.HasUpdates() && tag && values.GetValue(tag, typed))
      for (const VXMetabase::STagValue& v : typed)
        if (!(v.flags & kKeywordsPaneNotPlain) && !v.value.Value().IsEmpty()) keywords.push_back(v.value.Value());
  }
  const bool written = m_pContainer->WriteBack(0, 0);
  // If the pane went away during the write, only locals may be used from here on, so the result is
  // returned without resetting the flag.
  if (!*alive) return written;
  m_bCommitting = false;
  if (!written) {
    KeywordsPaneLog(u"The keywords pane could not save the edited keywords; they are kept.", __LINE__);
    if (CRKResManager* resources = CRKResManager::Instance()) {
      // The message runs its own message loop, in which the focus can move to other files. The
      // flag is raised again for that time, so such a change stays pending and does not start a
      // second commit with a second message.
      m_bCommitting = true;
      // A pane that is going cannot own the message: the main window does.
      resources->ShowTaskDialog(u"VXR_MSG_KWCONTAINER_SAVEFAILED", m_bDestroying ? nullptr : this,
                                CRKResManager::kButtonOK);
      if (!*alive) return false;
      m_bCommitting = false;
    }
    // PassFiles reads false as a sign to keep the present files in the container, so the typed
    // keywords are not replaced.
    return false;
  }
  // The thesaurus comes after a successful write, so a failed save leaves it as it was.
  if (!keywords.empty()) AddNewKeywordsToThesaurus(keywords);
  return true;
}

void CViewPaneFileWndKeywords::AddNewKeywordsToThesaurus(const std::vector<CString>& keywords) {
  CRKEngine5* engine = KeywordsPaneEngine();
  COrvidaApp* app = KeywordsPaneApp();
  if (!engine || !app) return;
  // The keywords are filed under the language the container displays; the database's language is
  // used only without a container.
  const CString language = m_pContainer ? m_pContainer->GetDisplayLanguage() : engine->Metabase().LangID();
  const CString separator = engine->Metabase().PathSepChar();
  auto task = std::make_unique<CRKTaskThesaurus>();
  const bool added = task->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), keywords, separator.GetString(),
                                           language.GetString(), 1);
  // The manager takes over the released task. Without a manager the task is deleted here along
  // with its unique_ptr.
  if (CRKTaskManager* manager = app->GetTaskManager(); added && manager)
    manager->Add(task.release());
  else if (!added)
    KeywordsPaneLog(u"The keywords pane could not add the new keywords to the thesaurus.", __LINE__);
}

// File 0 is never busy, nor is any file without an engine. What the second query reports counts
// only with the option on and for a file that can be changed; otherwise such a file would hold the
// pane busy for work that does not concern its edits.
bool CViewPaneFileWndKeywords::IsFileBusy(UINT nFileId, bool bPendingLocks) const {
  CRKEngine5* engine = KeywordsPaneEngine();
  if (!engine || !nFileId) return false;
  if (engine->IsFilePending(nFileId, false)) return true;
  return bPendingLocks && engine->IsFilePending(nFileId, true) && engine->IsFileMutable(nFileId);
}

bool CViewPaneFileWndKeywords::ShownFilesBusy() const {
  CRKEngine5* engine = KeywordsPaneEngine();
  if (!engine) return false;
  // The option is read once for the whole selection. The focused file is asked first and skipped
  // in the loop, as it may be among the selected ones too.
  const bool locks = KeywordsPanePendingLocks(*engine);
  if (IsFileBusy(m_nFocusedFileId, locks)) return true;
  return std::any_of(m_fileIds.begin(), m_fileIds.end(),
                     [&](UINT id) { return id != m_nFocusedFileId && IsFileBusy(id, locks); });
}

// Timer 3, after the update queue changed: work queued for the focused
// file makes the pane busy until the next files are passed.
void CViewPaneFileWndKeywords::OnOverlayTimer() {
  StopTimer(kTimerOverlay);
  CRKEngine5* engine = KeywordsPaneEngine();
  // A pane that is already busy needs no query, and without a focused file there is nothing to ask
  // the queue about.
  if (m_bBusy || !m_nFocusedFileId || !engine) return;
  if (!engine->UpdateQueue().Pending(m_nFocusedFileId, CRKEngineUpdateQueue::eAll)) return;
  m_bBusy = true;
  RecalcLayout();
}

void CViewPaneFileWndKeywords::PassIfChanged(bool bWithFocused) {
  VXFileWndContainerBase* container = GetFileWndContainer();
  if (!container) return;
  std::vector<UINT> ids;
  container->GetSelectedFileIds(ids, bWithFocused);
  const UINT focus = container->GetFocusedFileId();
  // The ids are compared in order, so the same files in another order count as a change. A pending
  // pane passes even unchanged files, because it is still owed a load or another try at a failed
  // commit.
  if (ids != m_fileIds || focus != m_nFocusedFileId || IsPending()) PassFiles(ids, focus);
}

// ---- options

DWORD CViewPaneFileWndKeywords::GetOptions() const {
  // The flags are read from the working layout each time, so there is no second copy to keep in
  // step. Without a container, a layout or the panel's record the answer is 0, all options off.
  CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  return layout && layout->FindPanel(kLayoutName, record) ? record->nFlags : 0;
}

void CViewPaneFileWndKeywords::ToggleOption(DWORD nMask) {
  CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (!layout || !layout->FindPanel(kLayoutName, record)) return;
  // The record is changed through the pointer that FindPanel gave, so it has to be changed before
  // the layout is stored. Selecting the layout afterwards brings the new flags into the container,
  // and this is done even when the store failed.
  record->nFlags = ToggledOptions(record->nFlags, nMask);
  if (!m_pContainer->StoreCurrentLayout(kLayoutName))
    KeywordsPaneLog(u"The keywords pane could not store its options.", __LINE__);
  m_pContainer->SelectLayout(kLayoutName);
}

// The stored list of a new database holds no keywords layout yet: the
// container's own (the default keywords panel) is stored under the name.
bool CViewPaneFileWndKeywords::SelectKeywordsLayout() {
  if (!m_pContainer) return false;
  if (m_pContainer->SelectLayout(kLayoutName)) return true;
  // The second selection is tried only if the store worked, since without it there is still no
  // layout of that name.
  return m_pContainer->StoreCurrentLayout(kLayoutName) && m_pContainer->SelectLayout(kLayoutName);
}

// ---- fonts

void CViewPaneFileWndKeywords::OnFontIncrease() { FontStep(1); }
void CViewPaneFileWndKeywords::OnFontDecrease() { FontStep(-1); }

void CViewPaneFileWndKeywords::FontStep(int nStep) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  // The step is taken from the plain user font, and the bold one is then set to the same size, so
  // the two stay equal. At a limit nothing is changed and no event is sent.
  const int size = SteppedFontSize(paint.GetFontPointSize(CRKPaintManager::FontUser), nStep);
  if (!size) {
    ::MessageBeep(MB_OK);
    return;
  }
  paint.SetFontPointSize(CRKPaintManager::FontUser, size);
  paint.SetFontPointSize(CRKPaintManager::FontUserBold, size);
  // The pane does not lay itself out here; it does so in OnAppEvent, in the case for the event
  // sent now.
  if (COrvidaApp* app = KeywordsPaneApp())
    app->DispatchAppEvent(SAppEvent(kEventFontsChanged, this, 0, 0, nullptr, nullptr, nullptr), false);
}

// ---- side-pane operations

void CViewPaneFileWndKeywords::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  if (pAction->action == xtpPaneActionActivated) {
    OnActivated();
    PassIfChanged(false);
  } else if (pAction->action == xtpPaneActionExpanding) {
    PassIfChanged(false);
  }
}

void CViewPaneFileWndKeywords::OnPaneShown() { PassIfChanged(false); }

void CViewPaneFileWndKeywords::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  // State 0 passes no files; only a state that is set brings the selection in.
  if (nState) PassIfChanged(true);
}

// The base sees the event first, then the cases below, and the container last, whose answer is
// returned. That order matters when the database closes: the edits are committed before the
// container hears of it.
int CViewPaneFileWndKeywords::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
      if (CRKEngine5* engine = KeywordsPaneEngine(); engine && m_pContainer)
        m_pContainer->SetLanguage(engine->Metabase().LangID());
      if (m_hWnd) Invalidate();
      break;
    // The engine goes before the windows do: what was typed is written
    // while there is a database to write it to.
    case eAppEventDatabaseClosing: CommitEdits(); break;
    case kEventFontsChanged: {
      const CXTPDockingPane* pane = GetPane();
      // A pane behind another tab, or one still owed files, skips the new layout for the changed
      // font.
      if ((!pane || pane->IsSelected()) && !IsPending()) {
        RecalcLayout();
        if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->RecalcLayout(true);
      }
      break;
    }
    case eAppEventEngine: {
      const VXEvent* engine = event.m_pEvent;
      // Only a queue change whose first value is 1 matters, and only while the pane is visible.
      // The queue is not asked at once but after kOverlayDelay, so brief work can be over before
      // the overlay would appear.
      if (engine && engine->Major() == kKeywordsPaneQueueGroup && engine->Minor() == kKeywordsPaneQueueChanged &&
          engine->Data1() == 1 && IsPaneVisible())
        StartTimer(kTimerOverlay, kOverlayDelay);
      break;
    }
    default: break;
  }
  return m_pContainer ? m_pContainer->OnAppEvent(event) : 0;
}

void CViewPaneFileWndKeywords::StoreLayout() {
  if (m_pContainer) m_pContainer->StoreState();
}

void CViewPaneFileWndKeywords::Reload() {
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Owed files are fetched and passed first, so the user types into the values of the right files.
// When FetchFiles has none, the container keeps what it shows and only the focus moves.
bool CViewPaneFileWndKeywords::StartEditing() {
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus)) PassFiles(ids, focus);
  if (m_pContainer && m_pContainer->m_hWnd) {
    m_pContainer->SetFocus();
    m_pContainer->FocusFirstEditable();
  }
  return true;
}

// ---- the window

int CViewPaneFileWndKeywords::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Only a failure of the base ends the creation. A container or layout that fails is logged, and
  // the pane opens without it.
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  if (CRKResManager* resources = CRKResManager::Instance()) {
    // The keys come from the same menu as the toolbar, so both offer the same commands. Without a
    // resource manager the pointer stays null, and PreTranslateMessage tests for that.
    m_pPaneHotKeys = std::make_unique<VXRMHotKeyManager>(resources);
    m_pPaneHotKeys->LoadAccelFromMenu(kToolBarMenu, false);
  }
  CRect none;
  if (m_pOverlay) m_pOverlay->Create(nullptr, u"", WS_CHILD, none, this, kIDOverlay);
  if (m_pContainer && !m_pContainer->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, none, this, kIDContainer))
    KeywordsPaneLog(u"The keywords container could not be created.", __LINE__);
  CreateToolBar();
  if (m_pContainer && !SelectKeywordsLayout()) KeywordsPaneLog(u"The keywords layout could not be selected.", __LINE__);
  // The children get their real places here, so this has to follow the making of the toolbar and
  // the container.
  RecalcLayout();
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
  return 0;
}

void CViewPaneFileWndKeywords::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  // GetToolBar finds the bar by this id.
  bar->SetBarID(kToolBarID);
  InitToolBar(bar);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(kKeywordsPaneDocking);
  CXTPControls* controls = bar->GetControls();
  // The options and the templates open their menus from split buttons.
  for (const auto& [id, menu] : {std::pair{UINT(eCmdOptions), kOptionsMenu}, std::pair{UINT(eCmdTemplates), kTemplateMenu}}) {
    CXTPControl* button = controls->FindControl(static_cast<int>(id));
    // A command missing from the toolbar is skipped, and a button that already is a split button
    // is kept.
    if (!button || button->GetType() == xtpControlSplitButtonPopup) continue;
    // The index, texts and group mark are read before Remove, as the button cannot be relied on
    // afterwards. The index puts the new button in the old one's place.
    const int at = controls->IndexOf(button);
    const CString caption = button->GetCaption(), tip = button->GetTooltip(), help = button->GetDescription();
    const BOOL group = button->GetBeginGroup();
    controls->Remove(button);
    auto* split = static_cast<CXTPControlPopup*>(controls->Add(xtpControlSplitButtonPopup, static_cast<int>(id), nullptr, at));
    if (!split) continue;
    split->SetCaption(caption);
    split->SetTooltip(tip);
    split->SetDescriptionText(help);
    split->SetBeginGroup(group);
    CXTPPopupBar* popup = split->GetCommandBar();
    std::vector<LONG> commands;
    // If the menu cannot be read, the split button stays in the bar with its texts but with an
    // empty menu.
    if (!resources || !popup || !resources->GetCommandArrayFromMenu(menu, commands, false)) continue;
    for (LONG command : commands) {
      CString text;
      CXTPControl* item = popup->GetControls()->Add(xtpControlButton, static_cast<int>(command));
      if (item && resources->GetCommandDisplayText(command, text, false)) item->SetCaption(text);
    }
    resources->SetControlHelp(popup->GetControls());
  }
}

CXTPToolBar* CViewPaneFileWndKeywords::GetToolBar() const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(kToolBarID) : nullptr;
}

// This is where m_bBusy takes visible effect, so code that changes the flag has to call this
// afterwards, as PassFiles and OnOverlayTimer do.
void CViewPaneFileWndKeywords::RecalcLayout() {
  if (m_pOverlay && m_pOverlay->m_hWnd) m_pOverlay->Show(m_bBusy, true);
  LayOutBarsAndChild(m_pContainer.get());
}

void CViewPaneFileWndKeywords::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  // The layout waits for a timer, so dragging an edge does not lay out all controls at each size
  // message.
  StartTimer(kTimerLayout, kLayoutDelay);
}

BOOL CViewPaneFileWndKeywords::OnEraseBkgnd(CDC* pDC) {
  // TRUE tells Windows that the background is done, so it does not paint its own brush over it and
  // cause flicker.
  if (!pDC) return TRUE;
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x30, 0x30, 0x30)));
  return TRUE;
}

void CViewPaneFileWndKeywords::OnFocusPending() {
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus)) PassFiles(ids, focus);
}

void CViewPaneFileWndKeywords::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  // Owed files are passed before the focus moves into the container, or the user could start
  // typing over the values of the files before.
  if (IsPending() && GetFileWndContainer()) OnFocusPending();
  if (COrvidaApp* app = KeywordsPaneApp()) app->AppContext().SetContext(kFocusContext);
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

void CViewPaneFileWndKeywords::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerLayout:
      StopTimer(kTimerLayout);
      RecalcLayout();
      break;
    case kTimerOverlay: OnOverlayTimer(); break;
    default: break;
  }
}

void CViewPaneFileWndKeywords::OnDestroy() {
  // Both timers stop first, so neither starts a layout or a busy check while the pane is being
  // taken down.
  StopTimer(kTimerLayout);
  StopTimer(kTimerOverlay);
  // The flag has to be set before the commit, which reads it to choose the owner of its message.
  m_bDestroying = true;
  // A window gets its destroy message before its children do, so the container still has its
  // window and the edits and its state can be stored. The base handler therefore comes last.
  CommitEdits();
  m_pPaneHotKeys.reset();
  StoreLayout();
  CViewPaneFileWndContainerBase::OnDestroy();
}

// The pane's keys go to the pane while the focus is in it, before the
// frame's own.
BOOL CViewPaneFileWndKeywords::PreTranslateMessage(MSG* pMsg) {
  if (m_pPaneHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message)) {
    const HWND focus = ::GetFocus();
    // IsChild is false for the window itself, so the pane's own handle is compared separately.
    if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) &&
        m_pPaneHotKeys->TranslateAcceleratorW(this, pMsg, false, false, nullptr))
      return TRUE;
  }
  return CViewPaneFileWndContainerBase::PreTranslateMessage(pMsg);
}

// The container's own commands (its controls' menus) first.
BOOL CViewPaneFileWndKeywords::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A command the container handles stops here; the pane's own command map sees only what the
  // container declined.
  CWnd* container = m_pContainer.get();
  if (container && container->m_hWnd && container->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
