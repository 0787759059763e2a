// CViewPaneFileWndContainerMetadata: the metadata side pane's files, its
// edits, layouts, fonts, search and busy overlay, and its window. Its
// commands (templates, export, geocoding, the command map's bodies) are in
// ViewPaneFileWndContainerMetadataCommands.cpp.
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/panes/RKBusyOverlayWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kMetadataPaneSource = u"ViewPaneFileWndContainerMetadata";
constexpr int kMetadataPaneOptPendingLocks = 60;
constexpr UINT kMetadataPaneQueueGroup = 500, kMetadataPaneQueueChanged = 2, kMetadataPaneQueueEmpty = 3;
constexpr int kMetadataPaneNo = 7;
constexpr UINT kMetadataPaneYesNo = CRKResManager::kButtonYes | CRKResManager::kButtonNo;
constexpr int kMetadataPaneComboWidth = 120;
constexpr DWORD kMetadataPaneSearchDocking = 0x60;

// The holder is a function-local static, so it exists from its first use. It is returned by
// reference because SetPanelMakerForTesting moves the old maker out of it and the new one in.
CViewPaneFileWndContainerMetadata::PanelMaker& MetadataPanelMaker() {
  static CViewPaneFileWndContainerMetadata::PanelMaker maker;
  return maker;
}

// Null when there is no application object or when it is of another class. The callers test for
// that and do without the engine or the event dispatch.
COrvidaApp* MetadataPaneApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* MetadataPaneEngine() {
  COrvidaApp* app = MetadataPaneApp();
  return app ? app->GetEngine() : nullptr;
}

CString MetadataPaneText(const char16_t* pszID) {
  // Without a resource manager the text ID itself is the text, so a caption is still readable as
  // an ID.
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

// Files whose metadata waits to be written back count as locked.
bool MetadataPanePendingLocks(CRKEngine5& engine) {
  // A missing option counts as off, which makes ConfirmSave ask and SaveModified write the files
  // itself.
  const VXProperty* option = engine.VXPGetProperty(kMetadataPaneOptPendingLocks);
  return option && option->GetInt() != 0;
}

CMainFrame* MetadataPaneFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The frame's answer, or the setting it reads while there is no frame.
bool MetadataPaneSavePromptOn() {
  const CString key = CViewPaneFileWndContainerMetadata::kSavePromptKey;
  if (CMainFrame* frame = MetadataPaneFrame()) return frame->IsInfoPopupEnabled(key);
  // With nothing stored the default true applies, so the question is on until
  // MetadataPaneSavePromptOff stores false.
  return VXSettingsStore::Instance()->GetBoolU(RKInfoPopupSettingKey(key), true);
}

void MetadataPaneSavePromptOff() {
  const CString key = CViewPaneFileWndContainerMetadata::kSavePromptKey;
  // Writes where MetadataPaneSavePromptOn reads: through the frame when there is one, else under
  // the same settings key. The two must stay in step, or a question turned off would come back.
  if (CMainFrame* frame = MetadataPaneFrame())
    frame->DisableInfoPopup(key);
  else
    VXSettingsStore::Instance()->SetBoolU(RKInfoPopupSettingKey(key), false);
}

// Whether a save runs somewhere in the process.
bool g_bMetadataPaneSaving = false;

}  // namespace

// The two update ranges at the end rely on the numeric order of the command IDs. A new command
// whose ID lies outside both gets no call of OnUpdateCommand until it has an entry of its own.
BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerMetadata, CViewPaneFileWndContainerBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(XTPWM_INITCOMMANDSPOPUP, OnInitCommandsPopup)
ON_CBN_SELCHANGE(CViewPaneFileWndContainerMetadata::eCmdLayoutSelect, OnLayoutSelChange)
ON_CBN_EDITCHANGE(CViewPaneFileWndContainerMetadata::eCmdLayoutSelect, OnLayoutEditChange)
ON_CBN_EDITCHANGE(CViewPaneFileWndContainerMetadata::eCmdSearchCombo, OnSearchTextChanged)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdFontIncrease, OnFontIncrease)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdFontDecrease, OnFontDecrease)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdLayoutEdit, OnCommandLayoutEdit)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdCopy, OnCommandCopy)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdPaste, OnCommandPaste)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdExportText, OnCommandExportText)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdSave, OnSave)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdCancel, OnCommandCancel)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdGeocode, OnCommandGeocode)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdThesaurus, OnCommandThesaurus)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdTemplates, OnCommandPreferences)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdTemplateEdit, OnCommandPreferences)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdTemplateSaveAs, OnTemplateSaveAs)
ON_COMMAND_RANGE(CViewPaneFileWndContainerMetadata::eCmdTemplateApply1,
                 CViewPaneFileWndContainerMetadata::eCmdTemplateApplyLast, OnCommandTemplateApply)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdSearchToggle, OnCommandSearchToggle)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdSearchClose, OnCommandSearchClose)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdSearchPrevious, OnCommandSearchPrevious)
ON_COMMAND(CViewPaneFileWndContainerMetadata::eCmdSearchNext, OnCommandSearchNext)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneFileWndContainerMetadata::eCmdSearchCombo,
                           CViewPaneFileWndContainerMetadata::eCmdSearchNext, OnUpdateCommand)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneFileWndContainerMetadata::eCmdLayoutSelect,
                           CViewPaneFileWndContainerMetadata::eCmdTemplateApplyLast, OnUpdateCommand)
END_MESSAGE_MAP()

CViewPaneFileWndContainerMetadata::PanelMaker CViewPaneFileWndContainerMetadata::SetPanelMakerForTesting(
    PanelMaker maker) {
  // Hands the former maker back so that a test can restore it. The maker is asked in the
  // constructor only, so a pane that exists already keeps its panel.
  PanelMaker previous = std::move(MetadataPanelMaker());
  MetadataPanelMaker() = std::move(maker);
  return previous;
}

CViewPaneFileWndContainerMetadata::CViewPaneFileWndContainerMetadata() : CViewPaneFileWndContainerBase(kPaneID) {
  CRKEngine5* engine = MetadataPaneEngine();
  // A maker that is set wins, even when there is an engine. With neither, m_pPanel stays null,
  // which is why the methods below test it. The object is made here but its window only in
  // OnCreate, so many of them test m_hWnd as well.
  if (MetadataPanelMaker())
    m_pPanel = MetadataPanelMaker()();
  else if (engine)
    m_pPanel = std::make_unique<CRKControlContainerWnd>(0, engine, 0);
  if (m_pPanel) {
    if (engine) m_pPanel->SetMetabase(&engine->Metabase());
    // Without an engine the panel gets an empty language.
    m_pPanel->SetLanguage(engine ? engine->Metabase().LangID() : CString());
  }
  m_pOverlay = std::make_unique<CRKBusyOverlayWnd>(this, MetadataPaneText(u"VXR_MDCONTAINER_OVERLAY_UPDATING"));
}

CViewPaneFileWndContainerMetadata::~CViewPaneFileWndContainerMetadata() {
  *m_alive = false;
  // m_alive was cleared just before, so a method still on the stack that holds a copy of the
  // pointer learns that the pane is gone. The window is destroyed here, while the members still
  // exist, because OnDestroy uses the panel and the overlay timer's state.
  if (m_hWnd) DestroyWindow();
}

// ---- files

void CViewPaneFileWndContainerMetadata::SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file,
                                                  int extra) {
  (void)extra;
  // No file becomes the ID 0, which stands for no focused file throughout this class.
  SetFiles(selected, file ? file->Oid() : 0);
}

void CViewPaneFileWndContainerMetadata::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  // CommitEdits can open a question, and the pane may be destroyed while it is open. The copy of
  // the shared pointer outlives the pane, so the flag can be read afterwards without touching a
  // member.
  const std::shared_ptr<bool> alive = m_alive;
  // Must come before the IDs change hands: what was typed belongs to the files the panel shows
  // now, not to the new ones.
  CommitEdits();
  if (!*alive) return;
  // Stays set until LoadFiles runs. A hidden pane returns on the next line with this note only and
  // does not keep the IDs it was given.
  m_bPendingUpdate = true;
  if (!IsPaneVisible()) return;
  m_selectedFileIds = fileIds;
  m_nFocusedFileId = nFocusFileId;
  m_bSearchRestart = true;
  // Nothing is loaded here. LoadFiles reads the members when the timer fires, so if files 4 and
  // then 9 are passed within the delay, it finds 9.
  StartTimer(kTimerLoad, kLoadDelay);
}

void CViewPaneFileWndContainerMetadata::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  SetFiles(fileIds, nFocusFileId);
}

void CViewPaneFileWndContainerMetadata::AdoptCurrentFiles() {
  std::vector<UINT> ids;
  UINT focus = 0;
  // When the files cannot be fetched, the former selection and focus stay as they are.
  if (!FetchFiles(ids, focus)) return;
  m_selectedFileIds = ids;
  m_nFocusedFileId = focus;
}

void CViewPaneFileWndContainerMetadata::LoadFiles() {
  m_bPendingUpdate = false;
  const CXTPDockingPane* pane = GetPane();
  // A pane without a docking pane around it counts as shown. A docked one must be the selected tab
  // or float; otherwise the panel is emptied below instead of filled.
  const bool shown = !pane || pane->IsSelected() || pane->IsFloating();
  if (m_pPanel && m_pPanel->m_hWnd) {
    // Either a selection or a focused file is enough to fill the panel. With neither, its values
    // are cleared, so that those of the former files do not stay on view.
    if (shown && (!m_selectedFileIds.empty() || m_nFocusedFileId))
      m_pPanel->SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId, false);
    else
      m_pPanel->ClearValues();
  }
  if (shown && m_hWnd) Invalidate();
  const bool busy = ShownFilesBusy();
  // The overlay is touched only on a change, so going from one busy file to another does not show
  // it a second time.
  if (busy != m_bOverlayShown) ShowOverlay(busy);
}

bool CViewPaneFileWndContainerMetadata::IsFileBusy(UINT nFileId, bool bPendingLocks) {
  CRKEngine5* engine = MetadataPaneEngine();
  if (!engine || !nFileId) return false;
  // Work of the first kind makes a file busy whatever the option says. The second kind counts only
  // with bPendingLocks and for a file the engine calls mutable; with the option off it leaves the
  // panel usable.
  if (engine->IsFilePending(nFileId, false)) return true;
  return bPendingLocks && engine->IsFilePending(nFileId, true) && engine->IsFileMutable(nFileId);
}

// The focused file first, then the others in order.
bool CViewPaneFileWndContainerMetadata::ShownFilesBusy() {
  CRKEngine5* engine = MetadataPaneEngine();
  if (!engine) return false;
  // The option is read once and passed down, so one answer covers the whole selection even when it
  // is long.
  const bool locks = MetadataPanePendingLocks(*engine);
  if (IsFileBusy(m_nFocusedFileId, locks)) return true;
  // The focused file is usually part of the selection too and was asked about above, so it is
  // skipped here. The search ends at the first busy file.
  for (UINT id : m_selectedFileIds)
    if (id != m_nFocusedFileId && IsFileBusy(id, locks)) return true;
  return false;
}

void CViewPaneFileWndContainerMetadata::ShowOverlay(bool bShow) {
  // The state is kept even while the overlay has no window. RecalcLayout relies on it to show the
  // overlay again after a change of size.
  m_bOverlayShown = bShow;
  if (m_pOverlay && m_pOverlay->m_hWnd) m_pOverlay->Show(bShow, true);
}

// Timer 3, after the update queue changed: queued work for the focused
// file darkens the panel; once the shown files wait for nothing any more
// the overlay goes, so that finished values are not left hidden until the
// next selection.
void CViewPaneFileWndContainerMetadata::OnOverlayTimer() {
  // A window timer repeats until it is stopped, so stopping it first makes this run once for each
  // start.
  StopTimer(kTimerOverlay);
  CRKEngine5* engine = MetadataPaneEngine();
  if (!engine) return;
  // Showing the overlay needs only queued work for the focused file; hiding it needs that queue
  // empty and none of the shown files busy. If the focused file is done while another selected one
  // is still busy, the overlay stays until a later queue event starts the timer again.
  const bool queued =
      m_nFocusedFileId && engine->UpdateQueue().Pending(m_nFocusedFileId, CRKEngineUpdateQueue::eAll);
  if (!m_bOverlayShown && queued) {
    ShowOverlay(true);
    return;
  }
  if (m_bOverlayShown && !queued && !ShownFilesBusy()) ShowOverlay(false);
}

// ---- edits

void CViewPaneFileWndContainerMetadata::CommitEdits() {
  if (!m_pPanel || !m_pPanel->m_hWnd) return;
  // Ends the open field before IsModified is asked, so that the answer is about the panel after
  // the field was left.
  m_pPanel->EndEditing(false);
  if (!m_pPanel->IsModified()) return;
  const std::shared_ptr<bool> alive = m_alive;
  OnSave();
  // The panels are refreshed only after a save, and only if the pane outlived the question OnSave
  // may ask.
  if (*alive) m_pPanel->RefreshPanels();
}

// Without background write-back nothing carries a save into the files on
// its own: the user is asked first while the question is on, Yes writes
// the files at once and No leaves them waiting for a Write Back command.
// Either way the edit is saved into the catalogue, so no typed value is lost.
bool CViewPaneFileWndContainerMetadata::ConfirmSave() {
  CRKEngine5* engine = MetadataPaneEngine();
  CRKResManager* resources = CRKResManager::Instance();
  // Answers true without asking when there is nobody to ask, when the write-back option is on, or
  // when the user turned the question off. With the option on, that true has no effect, since
  // SaveModified returns before it writes files.
  if (!engine || !resources || MetadataPanePendingLocks(*engine) || !MetadataPaneSavePromptOn()) return true;
  CRKTaskDialogParams params;
  params.m_nVerificationState = 0;
  const int answer = resources->ShowTaskDialog(u"VXR_MSG_MDCONTAINER_SAVEBTN", this, kMetadataPaneYesNo, &params);
  // The tick that turns the question off counts with either answer. From then on the early return
  // above answers true.
  if (params.m_nVerificationState == 1) MetadataPaneSavePromptOff();
  // Every answer other than No counts as Yes, so a dialog that ends in another way also leads to
  // writing the files.
  return answer != kMetadataPaneNo;
}

void CViewPaneFileWndContainerMetadata::OnSave() {
  // The flag is shared by all metadata panes. The question keeps handling messages while it is
  // open, and a timer or a change of selection could start another save; that one returns here
  // instead of opening a second question.
  if (g_bMetadataPaneSaving || !m_pPanel) return;
  g_bMetadataPaneSaving = true;
  // Clears the flag on every way out. It captures nothing of the pane, so it also works when the
  // pane was destroyed during the question.
  auto release = plat::MakeScopeExit([] { g_bMetadataPaneSaving = false; });
  const std::shared_ptr<bool> alive = m_alive;
  const bool writeNow = ConfirmSave();
  // Closed while it asked: the panel and its edit went with the pane.
  if (!*alive) return;
  // Asked again after the question, since the edit may have been dropped or stored while the
  // dialog was open.
  if (!m_pPanel->IsModified()) return;
  m_pPanel->EndEditing(false);
  SaveModified(writeNow);
}

// The panel stores the edit as pending write-back. With background
// write-back the engine's worker writes it; without, a Yes writes the
// panel's files that wait here, at once, and the task tells the user of
// files it could not write.
void CViewPaneFileWndContainerMetadata::SaveModified(bool bWriteNow) {
  // The files are asked of the panel and not taken from m_selectedFileIds. Callers such as
  // OnPaneAction adopt the new selection before SetFiles commits, so by now the members can name
  // other files than those that were edited.
  std::vector<UINT> files = m_pPanel->GetFileIds();
  const UINT focused = m_pPanel->GetFocusedFile();
  // The focused file need not be in the panel's list: files 4 and 5 with focus 9 become 4, 5, 9,
  // while focus 5 adds nothing.
  if (focused && std::find(files.begin(), files.end(), focused) == files.end()) files.push_back(focused);
  // Nothing is written into the files after a failed store, not even for the panels that
  // succeeded; the failure is only logged.
  if (!m_pPanel->WriteBack(0, 0)) {
    COrvidaApp::LogToProgram(false, u"The metadata pane could not write the edited values of every panel.", __LINE__,
                             kMetadataPaneSource);
    return;
  }
  CRKEngine5* engine = MetadataPaneEngine();
  // After a No the values wait in the catalogue. With the option on the files are left to the
  // background worker, and writing them here too would do the work twice.
  if (!bWriteNow || !engine || MetadataPanePendingLocks(*engine)) return;
  VXMetabase& store = engine->Metabase();
  // Keeps only the files the metabase reports as waiting. If of 4, 5 and 9 only 5 waits, the task
  // gets just 5, and with none waiting no task is started.
  std::erase_if(files, [&](UINT id) { return !store.NeedsWriteBackFile(id, nullptr); });
  if (files.empty()) return;
  CRKTaskMetabase writer(true);
  if (!writer.WriteBack(files, this))
    COrvidaApp::LogToProgram(false, u"The metadata pane could not write the saved values into every file.", __LINE__,
                             kMetadataPaneSource);
}

// ---- layouts

CString CViewPaneFileWndContainerMetadata::LayoutKey() const {
  return CRKWorkspaceManager::MakeSettingsKey(0, kLayoutKeySuffix);
}

CString CViewPaneFileWndContainerMetadata::CurrentLayoutName() const {
  return m_pPanel ? m_pPanel->GetLayoutName() : CString();
}

bool CViewPaneFileWndContainerMetadata::ApplyLayout(LPCWSTR pszName) {
  if (!m_pPanel) return false;
  // A null name is allowed and is the last resort of SelectStoredLayout. The result tells whether
  // the layout was found, and the caller falls back on false.
  const bool selected = m_pPanel->SelectLayout(pszName);
  // The new layout may have nothing to search in, and an open search bar would then act on
  // nothing. This runs even when the selection failed, as it goes by what the panel supports now.
  if (!m_pPanel->SupportsFind() && IsSearchBarVisible()) ShowSearchBar(false);
  return selected;
}

void CViewPaneFileWndContainerMetadata::SelectStoredLayout() {
  // Three steps: the stored name, else the default name in the user's language, and if the panel
  // does not know that name, the null layout.
  CString name = VXSettingsStore::Instance()->GetStringU(LayoutKey(), u"");
  if (name.IsEmpty()) name = MetadataPaneText(u"VXR_MDCONTAINER_LAYOUT_DEFAULT_NAME");
  if (!ApplyLayout(name)) ApplyLayout(nullptr);
  CXTPControlComboBox* combo = GetLayoutCombo();
  const int found = combo ? combo->FindStringExact(-1, CurrentLayoutName()) : -1;
  // The combo is set to the layout the panel really took, which after a fallback differs from the
  // stored name. A name that is not in the list leaves the combo as it was.
  if (found >= 0) combo->SetCurSel(found);
}

void CViewPaneFileWndContainerMetadata::FillLayoutCombo() {
  CXTPControlComboBox* combo = GetLayoutCombo();
  if (!combo || !m_pPanel) return;
  CRKControlContainerWnd::CLayouts layouts;
  m_pPanel->LoadLayouts(layouts);
  // The name comes from the panel, not from the combo, whose content is about to be cleared.
  CString current = CurrentLayoutName();
  if (current.IsEmpty()) current = MetadataPaneText(u"FILEWND_LAYOUT_DEFAULTNAME");
  combo->ResetContent();
  for (const auto& layout : layouts) combo->AddString(layout->m_strName);
  const int found = combo->FindStringExact(-1, current);
  // A layout that is no longer in the list leaves the first entry selected. This method moves only
  // the combo; it does not call ApplyLayout.
  combo->SetCurSel(found >= 0 ? found : 0);
}

void CViewPaneFileWndContainerMetadata::OnLayoutEditChange() {
  CXTPControlComboBox* combo = GetLayoutCombo();
  const int chosen = combo ? combo->GetCurSel() : -1;
  // While a name is being typed there may be no matching entry, and then the current layout stays.
  // A match is applied at once but not stored here.
  if (chosen < 0) return;
  ApplyLayout(combo->GetLBText(chosen));
  if (m_hWnd) Invalidate();
}

void CViewPaneFileWndContainerMetadata::OnLayoutSelChange() {
  OnLayoutEditChange();
  CXTPControlComboBox* combo = GetLayoutCombo();
  const int chosen = combo ? combo->GetCurSel() : -1;
  // The choice is stored only once OnCreate has finished. Filling the combo and choosing the first
  // layout must not overwrite the name that was stored earlier.
  if (chosen >= 0 && m_pPanel && m_bLayoutComboReady)
    VXSettingsStore::Instance()->SetStringU(LayoutKey(), combo->GetLBText(chosen));
}

// ---- fonts

void CViewPaneFileWndContainerMetadata::OnFontIncrease() { FontStep(1); }
void CViewPaneFileWndContainerMetadata::OnFontDecrease() { FontStep(-1); }

// Both user fonts follow the normal one's size; at either end the step
// only beeps. Every metadata pane lays itself out again on event 7.
void CViewPaneFileWndContainerMetadata::FontStep(int nStep) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  // Both fonts get this one size, worked out from the normal font, so they cannot drift apart. At
  // kMaxFontPoints a step of 1 gives one point too many: it beeps and leaves both as they were,
  // while a step of -1 still works.
  const int size = paint.GetFontPointSize(CRKPaintManager::FontUser) + nStep;
  if (size > kMaxFontPoints || size < kMinFontPoints) {
    ::MessageBeep(MB_OK);
  } else {
    paint.SetFontPointSize(CRKPaintManager::FontUser, size);
    paint.SetFontPointSize(CRKPaintManager::FontUserBold, size);
  }
  // The event goes out after a refused step as well; the layout is then worked out again with
  // unchanged sizes.
  if (COrvidaApp* app = MetadataPaneApp())
    app->DispatchAppEvent(SAppEvent(kEventFontsChanged, this, 0, 0, nullptr, nullptr, nullptr), false);
}

// ---- search

bool CViewPaneFileWndContainerMetadata::IsSearchBarVisible() const {
  const CXTPToolBar* bar = GetSearchBar();
  return bar && bar->IsVisible();
}

void CViewPaneFileWndContainerMetadata::ShowSearchBar(bool bShow) {
  CXTPToolBar* bar = GetSearchBar();
  if (!bar) return;
  bar->SetVisible(bShow ? TRUE : FALSE);
  // Whether the bar opens or closes, the next search starts over with FindFirst instead of going
  // on from an old hit.
  m_bSearchRestart = true;
  if (!bShow && m_pPanel) m_pPanel->ClearFind();
  if (CXTPCommandBars* bars = GetCommandBars()) bars->RecalcFrameLayout();
  // The focus moves only after the bar was made visible and the frame laid out, because a hidden
  // window cannot take it.
  if (bShow && bar->m_hWnd) bar->SetFocus();
}

void CViewPaneFileWndContainerMetadata::Find(bool bForward) {
  CXTPControlComboBox* combo = GetSearchCombo();
  if (!combo || !m_pPanel) return;
  const CString text = combo->GetEditText();
  // While the flag is set, a search starts with FindFirst; a hit clears it and later calls step on
  // with FindNext. With two hits, the first two calls find them, the third beeps and sets the
  // flag, and the fourth is at the first hit again. A failed FindFirst leaves the flag set.
  if (m_bSearchRestart) {
    if (m_pPanel->FindFirst(bForward, text))
      m_bSearchRestart = false;
    else
      ::MessageBeep(MB_OK);
    return;
  }
  if (m_pPanel->FindNext(bForward, text)) return;
  ::MessageBeep(MB_OK);
  m_bSearchRestart = true;
}

void CViewPaneFileWndContainerMetadata::OnSearchTextChanged() {
  // New text makes old hits worthless, so the search has to start over. It runs from the timer,
  // not on each keystroke.
  m_bSearchRestart = true;
  StartTimer(kTimerFind, kFindDelay);
}

void CViewPaneFileWndContainerMetadata::OnFindTimer() {
  StopTimer(kTimerFind);
  CXTPControlComboBox* combo = GetSearchCombo();
  // An emptied box removes the marks of the last search instead of looking for an empty text.
  if (combo && !combo->GetEditText().IsEmpty())
    Find(true);
  else if (m_pPanel)
    m_pPanel->ClearFind();
}

// ---- side-pane operations

void CViewPaneFileWndContainerMetadata::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  switch (pAction->action) {
    case xtpPaneActionActivated: {
      OnActivated();
      std::vector<UINT> ids;
      UINT focus = 0;
      // Coming back to the pane with the same files does nothing, so an edit in progress is
      // neither committed nor reloaded. A change in either the focus or the selection is enough to
      // load.
      if (FetchFiles(ids, focus) && (focus != m_nFocusedFileId || ids != m_selectedFileIds)) SetFiles(ids, focus);
      break;
    }
    case xtpPaneActionExpanding:
      AdoptCurrentFiles();
      // A copy is passed because SetFiles takes a reference and reads it only after CommitEdits,
      // during which the member, or the whole pane, may change.
      SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId);
      break;
    case xtpPaneActionCollapsed: CommitEdits(); break;
    default: break;
  }
}

void CViewPaneFileWndContainerMetadata::OnPaneShown() {
  // The container is asked only when the selection or the focus is missing. SetFiles runs in
  // either case, since a pane that was hidden may still owe a load.
  if ((m_selectedFileIds.empty() || !m_nFocusedFileId) && GetFileWndContainer()) AdoptCurrentFiles();
  SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId);
}

void CViewPaneFileWndContainerMetadata::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  // Only a state other than zero loads the files again; zero goes to the base class alone.
  if (nState) SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId);
}

// A closed pane keeps its window; what was typed is saved before it goes
// out of sight.
void CViewPaneFileWndContainerMetadata::OnPaneClose() { CommitEdits(); }

// The edit belongs to the files of the container it was made in.
void CViewPaneFileWndContainerMetadata::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  const std::shared_ptr<bool> alive = m_alive;
  // Saved before the base class switches, as the panel still shows the old container's files.
  // Setting the same container again commits nothing. If the pane is destroyed during the
  // question, the switch is skipped.
  if (pContainer != GetFileWndContainer()) CommitEdits();
  if (*alive) CViewPaneFileWndContainerBase::SetFileWndContainer(pContainer);
}

int CViewPaneFileWndContainerMetadata::OnAppEvent(const SAppEvent& event) {
  // Names CRKPaneBase directly, so an override in a class between it and this one would not run
  // for this pane.
  CRKPaneBase::OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
      if (m_pPanel) {
        CRKEngine5* engine = MetadataPaneEngine();
        // The metabase's language is read again, because the settings event may follow a change of
        // it.
        m_pPanel->SetLanguage(engine ? engine->Metabase().LangID() : CString());
      }
      if (m_hWnd) Invalidate();
      break;
    // The engine goes before the windows do: what was typed is written
    // while there is still a database to write it to.
    case eAppEventDatabaseClosing: CommitEdits(); break;
    case kEventLayoutsChanged: FillLayoutCombo(); break;
    case kEventFontsChanged:
      RecalcLayout();
      if (m_pPanel && m_pPanel->m_hWnd) m_pPanel->RecalcLayout(true);
      break;
    case eAppEventEngine: {
      const VXEvent* engine = event.m_pEvent;
      // Only events of the update queue matter here, and only to a visible pane; a hidden one
      // works out its overlay again in LoadFiles.
      if (!engine || engine->Major() != kMetadataPaneQueueGroup || !IsPaneVisible()) break;
      // The queue can report many changes in a row. Each one just starts the timer, and the engine
      // is asked about the files when it fires.
      if (engine->Minor() == kMetadataPaneQueueChanged || engine->Minor() == kMetadataPaneQueueEmpty)
        StartTimer(kTimerOverlay, kOverlayDelay);
      break;
    }
    default: break;
  }
  // The panel gets the event after the pane's own handling. For a closing database this order
  // matters: the edits are committed before the panel hears of it.
  return m_pPanel ? m_pPanel->OnAppEvent(event) : 0;
}

void CViewPaneFileWndContainerMetadata::StoreLayout() {
  if (!m_pPanel) return;
  m_pPanel->StoreState();
  // The layout in use is stored here too, which covers one that was applied by typing its name and
  // never went through OnLayoutSelChange.
  VXSettingsStore::Instance()->SetStringU(LayoutKey(), CurrentLayoutName());
}

void CViewPaneFileWndContainerMetadata::Reload() {
  FillLayoutCombo();
  // RDW_UPDATENOW paints before the call returns instead of waiting for the next paint message.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CViewPaneFileWndContainerMetadata::StartEditing() {
  if ((m_selectedFileIds.empty() || !m_nFocusedFileId) && GetFileWndContainer()) AdoptCurrentFiles();
  SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId);
  // There must be panels before a field can take the focus, so a panel without a layout gets the
  // stored one first. The files' values arrive later, when the load timer fires.
  if (m_pPanel && !m_pPanel->HasPanels()) SelectStoredLayout();
  if (m_pPanel) m_pPanel->FocusFirstEditable();
  return true;
}

// ---- the window

void CViewPaneFileWndContainerMetadata::CreateHosted() {}

int CViewPaneFileWndContainerMetadata::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  // Off until the end of OnCreate, so that OnLayoutSelChange stores nothing while the window is
  // being built.
  m_bLayoutComboReady = false;
  LoadHotKeys();
  CRect none;
  if (m_pOverlay) m_pOverlay->Create(nullptr, u"", WS_CHILD, none, this, kIDOverlay);
  // A panel that cannot be created does not fail the pane: it is logged, and later calls skip the
  // panel because it has no window. The empty rectangle is replaced by RecalcLayout below.
  if (m_pPanel && !m_pPanel->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, none, this, kIDPanel))
    COrvidaApp::LogToProgram(false, u"The metadata panel could not be created.", __LINE__, kMetadataPaneSource);
  CreateToolBar();
  CreateSearchBar();
  // The order matters: CreateToolBar makes the combo that this call fills, and SelectStoredLayout
  // then looks up its entry in the filled list.
  FillLayoutCombo();
  SelectStoredLayout();
  RecalcLayout();
  if (m_pPanel && m_pPanel->m_hWnd) m_pPanel->SetFocus();
  m_bLayoutComboReady = true;
  return 0;
}

void CViewPaneFileWndContainerMetadata::LoadHotKeys() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  m_pPaneHotKeys = std::make_unique<VXRMHotKeyManager>(resources);
  m_pPaneHotKeys->LoadAccelFromMenu(kToolBarMenu, false);
  // Next and Previous are added by ID, as their buttons are made in code by CreateSearchBar and
  // not loaded from a menu.
  m_pPaneHotKeys->AddAccel(eCmdSearchNext);
  m_pPaneHotKeys->AddAccel(eCmdSearchPrevious);
}

void CViewPaneFileWndContainerMetadata::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  // GetToolBar finds the bar by this ID, and the layout combo is reached through it.
  bar->SetBarID(kToolBarID);
  InitToolBar(bar);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(0x41);
  CXTPControls* controls = bar->GetControls();
  auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, eCmdLayoutSelect, nullptr, 0));
  CWindowDC screen(nullptr);
  const int dpi = screen.GetDeviceCaps(LOGPIXELSX);
  if (combo) {
    // The width is meant for 96 dpi and scaled to the screen: at 144 dpi, 120 * 144 / 96 gives
    // 180. A device that reports no resolution is treated as 96.
    combo->SetWidth(kMetadataPaneComboWidth * (dpi > 0 ? dpi : 96) / 96);
    combo->SetDropDownListStyle(FALSE);  // a layout's name is typed into it
  }
  for (UINT id : {UINT(eCmdLayoutEdit), UINT(eCmdTemplates)}) {
    CXTPControl* button = controls->FindControl(static_cast<int>(id));
    // A command missing from the menu is passed over, and one that is a split button already stays
    // as it is.
    if (!button || button->GetType() == xtpControlSplitButtonPopup) continue;
    const int at = controls->IndexOf(button);
    // The texts and the group mark are read before Remove, after which the button must not be used
    // any more. The split button goes in at the same index, so the order on the bar is kept.
    const CString caption = button->GetCaption(), tip = button->GetTooltip(), help = button->GetDescription();
    const BOOL group = button->GetBeginGroup();
    controls->Remove(button);
    CXTPControl* split = controls->Add(xtpControlSplitButtonPopup, static_cast<int>(id), nullptr, at);
    split->SetCaption(caption);
    split->SetTooltip(tip);
    split->SetDescriptionText(help);
    split->SetBeginGroup(group);
  }
}

void CViewPaneFileWndContainerMetadata::CreateSearchBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"SearchBar", xtpBarBottom) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kSearchBarID);
  // Hidden from the start; ShowSearchBar is what makes it appear.
  bar->SetVisible(FALSE);
  bar->SetIconSize(CSize(16, 16));
  bar->EnableCustomization(FALSE);
  bar->EnableDocking(kMetadataPaneSearchDocking);
  CRKResManager* resources = CRKResManager::Instance();
  auto tip = [resources](CXTPControl* control, UINT id) {
    CString text;
    // A command without a display text keeps the tooltip it has. The lambda also takes a null
    // control, so the result of Add can be passed straight in.
    if (control && resources && resources->GetCommandDisplayText(static_cast<LONG>(id), text, false))
      control->SetTooltip(text);
  };
  CXTPControls* controls = bar->GetControls();
  tip(controls->Add(xtpControlButton, eCmdSearchClose), eCmdSearchClose);
  auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, eCmdSearchCombo));
  if (combo) {
    combo->SetWidth(kMetadataPaneComboWidth);
    combo->SetDropDownListStyle(FALSE);  // the search text is typed into it
    CString help;
    if (resources && resources->GetMenuHelp(eCmdSearchCombo, help)) combo->SetDescriptionText(help);
    std::vector<CString> stored;
    if (VXSettingsStore::Instance()->GetStringVectorU(kFindMRUKey, stored))
      for (const CString& text : stored) combo->AddString(text);
  }
  tip(controls->Add(xtpControlButton, eCmdSearchPrevious), eCmdSearchPrevious);
  tip(controls->Add(xtpControlButton, eCmdSearchNext), eCmdSearchNext);
}

CXTPToolBar* CViewPaneFileWndContainerMetadata::GetToolBar() const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(kToolBarID) : nullptr;
}

CXTPToolBar* CViewPaneFileWndContainerMetadata::GetSearchBar() const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(kSearchBarID) : nullptr;
}

CXTPControlComboBox* CViewPaneFileWndContainerMetadata::GetLayoutCombo() const {
  CXTPToolBar* bar = GetToolBar();
  // The search is limited to combo boxes with this ID, which is what makes the static_cast below
  // valid. Before the toolbar exists the result is null, and the callers test for it.
  CXTPControl* control = bar ? bar->GetControls()->FindControl(xtpControlComboBox, eCmdLayoutSelect, FALSE, FALSE) : nullptr;
  return static_cast<CXTPControlComboBox*>(control);
}

CXTPControlComboBox* CViewPaneFileWndContainerMetadata::GetSearchCombo() const {
  CXTPToolBar* bar = GetSearchBar();
  CXTPControl* control = bar ? bar->GetControls()->FindControl(xtpControlComboBox, eCmdSearchCombo, FALSE, FALSE) : nullptr;
  return static_cast<CXTPControlComboBox*>(control);
}

void CViewPaneFileWndContainerMetadata::RecalcLayout() {
  // An overlay that is up is shown again so that it follows the pane's new size; one that is down
  // stays down.
  if (m_pOverlay && m_pOverlay->m_hWnd && m_bOverlayShown) m_pOverlay->Show(true, true);
  LayOutBarsAndChild(m_pPanel.get());
}

void CViewPaneFileWndContainerMetadata::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

BOOL CViewPaneFileWndContainerMetadata::OnEraseBkgnd(CDC* pDC) {
  if (!pDC) return TRUE;
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x30, 0x30, 0x30)));
  // TRUE tells Windows that the background is done, so it does not paint its own over it.
  return TRUE;
}

void CViewPaneFileWndContainerMetadata::OnFocusPending() {
  AdoptCurrentFiles();
  SetFiles(std::vector<UINT>(m_selectedFileIds), m_nFocusedFileId);
}

// A hidden pane owes the files the file window shows now.
void CViewPaneFileWndContainerMetadata::OnSetFocus(CWnd* pOldWnd) {
  // The flag is also set between SetFiles and its timer, so a focus change in that time fetches
  // the files once more. Without a container there is nothing to fetch from.
  if (m_bPendingUpdate && GetFileWndContainer()) OnFocusPending();
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = MetadataPaneApp()) app->AppContext().SetContext(kPaneID);
  // The focus is handed on to the panel, so that typing goes to its fields and not to the pane's
  // bare window.
  if (m_pPanel && m_pPanel->m_hWnd) m_pPanel->SetFocus();
}

void CViewPaneFileWndContainerMetadata::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerFind: OnFindTimer(); break;
    case kTimerLoad:
      // Stopped before loading, as the timer would otherwise fire again and reload the same files
      // over and over.
      StopTimer(kTimerLoad);
      LoadFiles();
      break;
    case kTimerOverlay: OnOverlayTimer(); break;
    default: break;
  }
}

void CViewPaneFileWndContainerMetadata::OnDestroy() {
  // The timers go first, so that no load or search starts while the window is being torn down.
  StopTimer(kTimerLoad);
  StopTimer(kTimerFind);
  StopTimer(kTimerOverlay);
  // WM_DESTROY reaches a parent before its children are destroyed, so the panel still has its
  // window here, which CommitEdits requires. The layout is stored next, and the base class comes
  // last.
  CommitEdits();
  StoreLayout();
  CViewPaneFileWndContainerBase::OnDestroy();
}

// The pane's keys go to the pane while the focus is in it, before the
// frame's own.
BOOL CViewPaneFileWndContainerMetadata::PreTranslateMessage(MSG* pMsg) {
  if (m_pPaneHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message)) {
    const HWND focus = ::GetFocus();
    // The focus may be on the pane itself or on any window inside it, such as a field of the
    // panel. With the focus elsewhere, or for a key the pane does not know, the message goes on to
    // the base class.
    if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) &&
        m_pPaneHotKeys->TranslateAcceleratorW(this, pMsg, false, false, nullptr))
      return TRUE;
  }
  return CViewPaneFileWndContainerBase::PreTranslateMessage(pMsg);
}
