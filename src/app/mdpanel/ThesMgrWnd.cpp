// The thesaurus manager window (see ThesMgrWnd.h): the working copy, its
// commands, the clipboard, undo and the commit.
#include "src/app/mdpanel/ThesMgrWnd.h"

#include <algorithm>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/mdpanel/DlgMetapanelThes.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "ui/MessageBox.h"
#include "ui/MenuCmdUI.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"
#include "win32/ScopeExit.h"

namespace {

// The tree's colour settings with their defaults; 0 for a system colour.
struct ThesMgrColorSetting {
  // The ID of the colour's property too: AddColorSettings registers the setting under it and
  // GetColor looks it up by it.
  CThesMgrWnd::EColor id;
  const char16_t* key;
  COLORREF color;
  // The index for GetSysColor, or -1 when the row's own colour counts.
  int system;
};
constexpr ThesMgrColorSetting kThesMgrColorSettings[] = {
    {CThesMgrWnd::eColorElemAlt, u"thesmgr.tree.colors.elemalt", RGB(0, 0, 128), -1},
    {CThesMgrWnd::eColorSyn, u"thesmgr.tree.colors.syn", RGB(0, 128, 0), -1},
    {CThesMgrWnd::eColorSynAlt, u"thesmgr.tree.colors.synalt", RGB(0, 128, 0), -1},
    {CThesMgrWnd::eColorFindBk, u"thesmgr.tree.colors.findbk", COLORREF{}, COLOR_HIGHLIGHT},
    {CThesMgrWnd::eColorFind, u"thesmgr.tree.colors.find", COLORREF{}, COLOR_HIGHLIGHTTEXT},
};

COLORREF ThesMgrDefaultColor(const ThesMgrColorSetting& setting) {
  // The test is for 0 and above because 0 is itself a valid system colour index. The row of
  // eColorSyn has -1 and gives RGB(0, 128, 0); the row of eColorFindBk asks Windows for
  // COLOR_HIGHLIGHT and its empty colour is not read.
  return setting.system >= 0 ? ::GetSysColor(setting.system) : setting.color;
}

// The one answer that lets OnRemove empty the virtual keywords entry. Any other, and the IDNO used
// when there are no resources, leaves the keywords alone.
constexpr int kThesMgrYes = 6;
constexpr UINT kThesMgrStreamGrowth = 1024;
// The smallest block: version, kind, an empty id and an empty language text.
constexpr UINT kThesMgrStringMinBytes = 4;

// Without a current log the message is dropped, so the catch blocks can call this at any time.
void ThesMgrLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, u"ThesMgrWnd");
}

// Null when the application is of another class or has no task manager. Editing works then too,
// only without snapshots: MakeSnapshot returns null and DropSnapshot accepts it.
CRKTaskManager* ThesMgrTasks() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

VXClipboardManager* ThesMgrClipboard() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetClipboardManager() : nullptr;
}

// Both kinds carry the element's own ID in strID, so the commands on the working copy treat a name
// in another language as the element itself.
bool ThesMgrIsElement(int nKind) {
  return nKind == CThesMgrWndTree::eKindElem || nKind == CThesMgrWndTree::eKindElemAlt;
}

bool ThesMgrIsSynonym(int nKind) {
  return nKind == CThesMgrWndTree::eKindSyn || nKind == CThesMgrWndTree::eKindSynAlt;
}

// Windows gives the same number for the same string to whoever registers it, so the tree and the
// message map below agree without a shared constant.
const UINT kThesMgrTreeMessage = ::RegisterWindowMessageW(CThesMgrWndTree::kNotifyMessage);

// The bars' and panes' layout block: for each of the sections "cb" (the
// command bars) and "dp" (the docking panes) its name, its byte count and
// its bytes.
constexpr const char16_t* kThesMgrBarsSection = u"cb";
// The order in the block is fixed: LoadLayout reads "cb" first and "dp" second, as SaveLayout
// writes them.
constexpr const char16_t* kThesMgrPanesSection = u"dp";

// An empty section still gets its name and a count of 0, so that the next section is found where
// the reader expects it. Without command bars the block starts with "cb", 0 and then goes straight
// on to "dp".
void ThesMgrWriteSection(CRKMemFile& stream, const char16_t* name, const std::vector<BYTE>& bytes) {
  stream << CString(name) << static_cast<DWORD>(bytes.size());
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// The section's bytes; false when the block does not hold it whole.
bool ThesMgrReadSection(CRKMemFile& stream, const char16_t* name, std::vector<BYTE>& bytes) {
  CString read;
  stream >> read;
  // A wrong name means the block is not laid out as expected, so the count behind it is not read
  // at all.
  if (read != name) return false;
  const DWORD count = stream.ReadCount(1);
  bytes.resize(count);
  // A section of 0 bytes is whole without a read. A read that gives fewer bytes than announced
  // fails the section, and LoadLayout then drops the block.
  return count == 0 || stream.Read(bytes.data(), count) == count;
}

// Measures in the font selected into the device context, so the caller selects it first. The width
// stays 0 if Windows cannot measure.
int ThesMgrTextWidth(CDC& dc, const CString& text) {
  SIZE size{};
  ::GetTextExtentPoint32W(dc.GetSafeHdc(), text, text.GetLength(), &size);
  return static_cast<int>(size.cx);
}

// The command's display text from the resources; the fallback without one.
CString ThesMgrCommandText(LONG nID, const CString& strFallback = CString()) {
  // No resource manager, an unknown command and an empty text all end in the fallback, which is
  // itself empty unless the caller gives one.
  CString text;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetCommandDisplayText(nID, text, false) || text.IsEmpty()) return strFallback;
  return text;
}

// The tasks of one working copy, taken off the stack.
class ThesMgrOwnTasks : public VXTaskManager::CClearFunctor {
 public:
  // Keeps only a reference, so the functor must not outlive the working copy; RemoveOwnSnapshots
  // uses it as a local.
  explicit ThesMgrOwnTasks(const VXThesaurus& working) : m_working(working) {}
  bool operator()(VXTaskManager*, VXTask* pTask) override {
    const auto* snapshot = dynamic_cast<const CRKTaskThesaurusThesMgrWnd*>(pTask);
    // True keeps a task and false takes it off. Tasks of other classes and snapshots of another
    // manager window's copy stay on the shared stack.
    return !snapshot || !snapshot->RefersTo(m_working);
  }

 private:
  const VXThesaurus& m_working;
};

}  // namespace

// The three lists of the bars have update entries but no ON_COMMAND entry, because OnCmdMsg takes
// their choices before this map is searched.
BEGIN_MESSAGE_MAP(CThesMgrWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_MESSAGE(CThesMgrWnd::kMsgRefresh, OnRefresh)
ON_REGISTERED_MESSAGE(kThesMgrTreeMessage, OnTreeNotify)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_COMMAND(CThesMgrWnd::eCmdFindOpen, OnFindOpen)
ON_COMMAND(CThesMgrWnd::eCmdFindClose, OnFindClose)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindOpen, OnUpdateFindOpen)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindClose, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindPrev, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindNext, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindCancel, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdFindCombo, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdEntryCombo, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdLangCombo, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdImportExport, OnUpdateAlways)
ON_COMMAND(CThesMgrWnd::eCmdAddEntry, OnAddEntry)
ON_COMMAND(CThesMgrWnd::eCmdAddChildEntry, OnAddChildEntry)
ON_COMMAND(CThesMgrWnd::eCmdAddSynonym, OnAddSynonym)
ON_COMMAND(CThesMgrWnd::eCmdEditLangAlt, OnEditLangAlt)
ON_COMMAND(CThesMgrWnd::eCmdRemove, OnRemove)
ON_COMMAND(CThesMgrWnd::eCmdRename, OnRename)
ON_COMMAND(CThesMgrWnd::eCmdUp, OnUp)
ON_COMMAND(CThesMgrWnd::eCmdDown, OnDown)
ON_COMMAND(CThesMgrWnd::eCmdCopy, OnCopy)
ON_COMMAND(CThesMgrWnd::eCmdPaste, OnPaste)
ON_COMMAND(CThesMgrWnd::eCmdPasteSibling, OnPasteSibling)
ON_COMMAND(CThesMgrWnd::eCmdUndo, OnUndo)
ON_COMMAND(CThesMgrWnd::eCmdFindNext, OnFindNext)
ON_COMMAND(CThesMgrWnd::eCmdFindPrev, OnFindPrev)
ON_COMMAND(CThesMgrWnd::eCmdFindCancel, OnFindCancel)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdAddEntry, OnUpdateAddEntry)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdAddChildEntry, OnUpdateAddChildEntry)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdAddSynonym, OnUpdateAddSynonym)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdEditLangAlt, OnUpdateElement)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdRemove, OnUpdateRemove)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdRename, OnUpdateRename)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdUp, OnUpdateMove)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdDown, OnUpdateMove)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdCopy, OnUpdateCopy)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdPaste, OnUpdatePaste)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdPasteSibling, OnUpdatePasteSibling)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdUndo, OnUpdateUndo)
ON_MESSAGE(XTPWM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
ON_COMMAND(CThesMgrWnd::eCmdImport, OnImport)
ON_COMMAND(CThesMgrWnd::eCmdImportDB, OnImportDB)
ON_COMMAND(CThesMgrWnd::eCmdExport, OnExport)
ON_COMMAND(CThesMgrWnd::eCmdExportText, OnExportText)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdImport, OnUpdateImport)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdImportDB, OnUpdateImport)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdExport, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CThesMgrWnd::eCmdExportText, OnUpdateAlways)
END_MESSAGE_MAP()

// ---- construction and the window

CThesMgrWnd::CThesMgrWnd(CRKEngine5* pEngine, const CString& strEntryID, const CString& strLangID)
    : m_pEngine(pEngine), m_strEntryID(strEntryID), m_strLangID(strLangID) {
  // A copy by value: edits stay in the window until CommitChanges. Without an engine or a
  // thesaurus the window starts with an empty copy.
  if (VXThesaurus* live = pEngine ? pEngine->Thesaurus() : nullptr) m_working = *live;
  // The copy never stores itself: only a commit reaches the database.
  m_working.Live() = false;
  // Registered here, before any window exists, so that GetColor finds the settings from the first
  // paint on.
  AddColorSettings();
  m_tree = std::make_unique<CThesMgrWndTree>(this);
  m_pHotKeys = std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance());
  m_pPanes = std::make_unique<COrvidaDockingPaneManager>();
}

// OnDestroy has done this already for a window that was created. The destructor repeats it for an
// object whose window was never made, since the snapshots refer to m_working, which goes right
// after this body.
CThesMgrWnd::~CThesMgrWnd() { RemoveOwnSnapshots(); }

BOOL CThesMgrWnd::Create(const RECT& rect, CWnd* pParent, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, pParent, nID);
}

// The order matters: the bars need the command bars made first, the lists need their bars, and the
// stored layout can be applied only to bars, panes and a tree that exist. A return of -1 makes the
// window's creation fail.
int CThesMgrWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  m_pPanes->InstallDockingPanes(this);
  m_pPanes->SetTheme(kPaneTheme);
  CreatePropertyPane();
  CreateEntryBar();
  CreateToolBar();
  // Must come before CreateSearchBar, which ends by filling its box from this history.
  LoadFindHistory();
  CreateSearchBar();
  // Needs the entry bar of CreateEntryBar; without it the lines would be collected but not shown.
  FillEntryList(m_strEntryID);
  {
    CWaitCursor wait;
    CRect client;
    GetClientRect(&client);
    if (!m_tree->Create(client, this)) return -1;
    m_tree->Reload(false);
    if (const HTREEITEM root = m_tree->GetRootItem()) m_tree->SelectItem(root);
  }
  // The shortcuts come from the context menu and the search bar's menu together, so
  // PreTranslateMessage can offer a key to one table for both.
  m_pHotKeys->LoadAccelFromMenu(std::vector<LONG>{kMenu, kSearchBarMenu}, false);
  LoadLayout();
  // The search bar opens only on its command, whatever the layout says.
  ShowSearchBar(false);
  RecalcLayout();
  return 0;
}

// Null before the command bars are made and for a bar that could not be added. The three combo
// getters pass that null on, so their callers test the result.
CXTPToolBar* CThesMgrWnd::GetBar(UINT nBarID) const {
  CXTPCommandBars* bars = GetCommandBars();
  return bars ? bars->GetToolBar(nBarID) : nullptr;
}

namespace {

// The cast gives null both for a control that is missing and for one of another type, such as the
// plain control a toolbar resource may hold under the same ID.
CXTPControlComboBox* ThesMgrCombo(CXTPToolBar* pBar, UINT nID) {
  return pBar ? dynamic_cast<CXTPControlComboBox*>(pBar->GetControls()->FindControl(static_cast<int>(nID))) : nullptr;
}

}  // namespace

CXTPControlComboBox* CThesMgrWnd::GetEntryCombo() const { return ThesMgrCombo(GetBar(kEntryBarID), eCmdEntryCombo); }

CXTPControlComboBox* CThesMgrWnd::GetLanguageCombo() const {
  return ThesMgrCombo(GetBar(kToolBarID), eCmdLangCombo);
}

CXTPControlComboBox* CThesMgrWnd::GetFindCombo() const { return ThesMgrCombo(GetBar(kSearchBarID), eCmdFindCombo); }

// A bar that does not exist counts as hidden.
bool CThesMgrWnd::IsSearchBarShown() const {
  const CXTPToolBar* bar = GetBar(kSearchBarID);
  return bar && bar->IsVisible();
}

void CThesMgrWnd::CreateEntryBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"EntryBar", xtpBarTop) : nullptr;
  if (!bar) return;
  // GetBar finds the bar by this ID only. Without it GetEntryCombo would return null and
  // FillEntryCombo would do nothing.
  bar->SetBarID(kEntryBarID);
  bar->SetIconSize(CSize(24, 24));
  bar->EnableCustomization(FALSE);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  if (auto* combo =
          static_cast<CXTPControlComboBox*>(bar->GetControls()->Add(xtpControlComboBox, eCmdEntryCombo, nullptr, -1))) {
    combo->SetDropDownListStyle(TRUE);
    combo->SetWidth(kFindComboWidth);
    combo->SetFlags(xtpFlagManualUpdate);
  }
}

// Loads the buttons from the resources and then replaces two of them by controls of another type:
// the import and export button by a split button, the language command by a list.
void CThesMgrWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarID);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  // The import and export button opens its menu, whose commands the
  // resources give when they hold it.
  if (CXTPControl* plain = controls->FindControl(static_cast<int>(eCmdImportExport));
      plain && plain->GetType() != xtpControlSplitButtonPopup) {
    // Taken before the removal, which shifts the controls behind it; the split button is then
    // inserted at the same place.
    const int at = controls->IndexOf(plain);
    // Caption, tooltip and group mark are read while the plain button is still in the bar; it is
    // not touched again after Remove.
    const CString caption = plain->GetCaption(), tip = plain->GetTooltip();
    const BOOL group = plain->GetBeginGroup();
    controls->Remove(plain);
    if (auto* split =
            static_cast<CXTPControlPopup*>(controls->Add(xtpControlSplitButtonPopup, eCmdImportExport, nullptr, at))) {
      split->SetCaption(caption);
      split->SetTooltip(tip);
      split->SetBeginGroup(group);
      CXTPPopupBar* popup = split->GetCommandBar();
      std::vector<LONG> commands;
      if (resources && popup && resources->GetCommandArrayFromMenu(kImportExportMenu, commands, false)) {
        for (const LONG command : commands)
          if (CXTPControl* item = popup->GetControls()->Add(xtpControlButton, static_cast<int>(command)))
            item->SetCaption(ThesMgrCommandText(command));
        resources->SetControlHelp(popup->GetControls());
      }
    }
  }
  // The language list after a group separator: the empty language, then
  // the resource file's languages in their order.
  if (CXTPControl* plain = controls->FindControl(static_cast<int>(eCmdLangCombo))) controls->Remove(plain);
  // The index -1 appends the list at the end of the bar, wherever the plain control stood.
  auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, eCmdLangCombo, nullptr, -1));
  if (!combo) return;
  combo->SetBeginGroup(TRUE);
  combo->SetDropDownListStyle(TRUE);
  combo->SetFlags(xtpFlagManualUpdate);
  const CString tip = resources ? resources->GetString(u"VXR_MDTHESMGRWND_LANG_TIP") : CString();
  combo->SetTooltip(ThesMgrCommandText(static_cast<LONG>(eCmdLangCombo), tip));
  CClientDC dc(this);
  // The widths below must be those of the font the list is drawn in, so it is selected before the
  // first measurement.
  CFont* old = dc.SelectObject(CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal));
  int widest = 0, selected = 0;
  const std::vector<CString> lines = GetLanguageList();
  // The lines go in with the indexes of GetLanguageList, because OnLanguageChosen turns the chosen
  // index back into a language through the same list.
  for (size_t k = 0; k < lines.size(); ++k) {
    combo->AddString(lines[k]);
    widest = std::max(widest, ThesMgrTextWidth(dc, lines[k]));
    if (k > 0 && !m_strLangID.IsEmpty() && lines[k] == m_strLangID) selected = static_cast<int>(k);
  }
  // Room for the longest text, two letters of margin and 32 pixels more: with a widest text of 40
  // and an X of 7 the width is 40 + 14 + 32 = 86.
  combo->SetWidth(widest + 2 * ThesMgrTextWidth(dc, u"X") + 32);
  // GDI wants the former font back in the device context before the context is released at the end
  // of the method.
  dc.SelectObject(old);
  combo->SetCurSel(selected);
}

void CThesMgrWnd::CreateSearchBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"SearchBar", xtpBarBottom) : nullptr;
  if (!bar) return;
  bar->SetBarID(kSearchBarID);
  bar->SetIconSize(CSize(16, 16));
  bar->EnableCustomization(FALSE);
  bar->EnableDocking(xtpFlagAlignBottom | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  CRKResManager* resources = CRKResManager::Instance();
  // Appends a button whose caption is also its tooltip. The order of the calls below is the order
  // in the bar: close, search box, next, previous.
  const auto button = [&](UINT nID) {
    if (CXTPControl* control = controls->Add(xtpControlButton, static_cast<int>(nID), nullptr, -1)) {
      const CString text = ThesMgrCommandText(static_cast<LONG>(nID));
      control->SetCaption(text);
      control->SetTooltip(text);
    }
  };
  button(eCmdFindClose);
  if (auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, eCmdFindCombo, nullptr, -1))) {
    // FALSE makes the box editable, which the search needs: its text is read with GetEditText, not
    // from the selected line.
    combo->SetDropDownListStyle(FALSE);
    combo->SetWidth(kFindComboWidth);
    combo->SetFlags(xtpFlagManualUpdate);
    VXRMCommand command;
    if (resources && resources->GetCommand(static_cast<LONG>(eCmdFindCombo), command))
      combo->SetDescriptionText(command.HelpText());
  }
  button(eCmdFindNext);
  button(eCmdFindPrev);
  // Works from m_findHistory, so the history has to be loaded by now.
  FillFindCombo();
}

void CThesMgrWnd::FillEntryCombo() {
  CXTPControlComboBox* combo = GetEntryCombo();
  if (!combo) return;
  combo->ResetContent();
  for (const CString& line : m_entryLines) combo->AddString(line);
  // An index of -1, for a thesaurus without entries, leaves nothing selected.
  combo->SetCurSel(m_nEntrySelection);
}

void CThesMgrWnd::FillFindCombo() {
  CXTPControlComboBox* combo = GetFindCombo();
  if (!combo) return;
  // RunFind comes here while the user may still be typing, and ResetContent can take the edit's
  // text with it. The text is therefore kept and put back.
  const CString typed = combo->GetEditText();
  combo->ResetContent();
  for (const CString& text : m_findHistory) combo->AddString(text);
  combo->SetEditText(typed);
}

// Hiding also ends the search: the tree loses its search text and the box is emptied, so the bar
// opens blank the next time. Showing gives the box the focus.
void CThesMgrWnd::ShowSearchBar(bool bShow) {
  CXTPToolBar* bar = GetBar(kSearchBarID);
  if (!bar) return;
  if (!bShow) {
    m_tree->SetFindText(CString());
    if (CXTPControlComboBox* combo = GetFindCombo()) combo->SetEditText(u"");
  }
  bar->SetVisible(bShow ? TRUE : FALSE);
  bar->EnableWindow(bShow ? TRUE : FALSE);
  // Has to run before the click below, which needs the combo's place in the bar that has just
  // appeared.
  RecalcLayout();
  // The focus into the search box, as a click on its text does it.
  if (CXTPControlComboBox* combo = bShow ? GetFindCombo() : nullptr) {
    // A point 2 pixels inside the left edge at half height: a field from (30, 4) to (230, 24) is
    // clicked at (32, 14). An empty rectangle means the control has no place yet, and the click is
    // left out.
    const CRect field = combo->GetRect();
    if (!field.IsRectEmpty()) combo->OnClick(CPoint(field.left + 2, field.CenterPoint().y));
  }
}

// The command is a toggle: it closes a bar that is already open.
void CThesMgrWnd::OnFindOpen() { ShowSearchBar(!IsSearchBarShown()); }

void CThesMgrWnd::OnFindClose() { ShowSearchBar(false); }

void CThesMgrWnd::OnUpdateFindOpen(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(IsSearchBarShown() ? 1 : 0);
}

void CThesMgrWnd::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

LRESULT CThesMgrWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (CXTPCommandBars* bars = GetCommandBars()) bars->UpdateCommandBars();
  return 0;
}

// While a label or the search box is being edited, its keys are the
// editor's (Delete deletes a letter, not the keyword); only the function
// keys stay the window's there.
BOOL CThesMgrWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_pHotKeys && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN)) {
    const HWND focus = ::GetFocus();
    // The window itself and the tree do not count as editors; any other window with the focus
    // does, such as the tree's label edit. No focus at all counts as not editing.
    const bool editing = focus && focus != m_hWnd && (!m_tree->GetSafeHwnd() || focus != m_tree->m_hWnd);
    const bool function = pMsg->wParam >= VK_F1 && pMsg->wParam <= VK_F24;
    // With the focus in a label edit, Delete goes on to the base class and so to the edit, while
    // F3 is still tried as a shortcut. TRUE ends the message here, so that the key does not act
    // twice.
    if ((!editing || function) && m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, m_hWnd)) return TRUE;
  }
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

void CThesMgrWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect rest;
  GetClientRect(&rest);
  // A window without an area has nothing to arrange, and the tree keeps its last size.
  if (rest.IsRectEmpty()) return;
  // The first call moves nothing: with reposQuery it only writes into rest the area the bars would
  // leave free. The second call places the bars, and the tree then gets exactly that area.
  RepositionBars(0, 0xFFFF, 0, reposQuery, &rest);
  RepositionBars(0, 0xFFFF, 0);
  if (m_tree->GetSafeHwnd()) m_tree->MoveWindow(&rest);
}

void CThesMgrWnd::ShowContextMenu(LPARAM lPoint) {
  // The two halves are signed 16-bit client coordinates of the tree. Without the casts to short a
  // point left of or above it would turn into a large positive one: 0xFFF6 has to become -10, not
  // 65526.
  CPoint point(static_cast<short>(LOWORD(lPoint)), static_cast<short>(HIWORD(lPoint)));
  m_tree->ClientToScreen(&point);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kMenu, GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, point.x, point.y);
}

// A window that goes without a commit leaves none of its snapshots behind:
// they refer to its working copy.
void CThesMgrWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerFind);
  // Runs first because it reads the bars, the panes and the tree, which still exist here: Windows
  // sends WM_DESTROY to a parent before its children are destroyed.
  SaveLayout();
  if (m_pGrid && m_pGrid->GetSafeHwnd()) {
    // The two sizes are read from the living grid, so this too comes before DestroyWindow.
    StorePropertyLayout(SPropertyLayout{m_pGrid->GetHelpHeight(), m_pGrid->GetViewDivider()});
    // The pane lets go of the grid before the grid goes.
    if (CXTPDockingPane* pane = m_pPanes ? m_pPanes->FindPane(static_cast<int>(kPropertyPaneID)) : nullptr)
      pane->Detach();
    m_pGrid->DestroyWindow();
  }
  RemoveOwnSnapshots();
  CRKCommandBarsSiteBase::OnDestroy();
}

void CThesMgrWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  // A minimized or empty window is left alone, so the children keep the sizes they had.
  if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0) RecalcLayout();
}

void CThesMgrWnd::OnSetFocus(CWnd*) {
  // The window keeps no focus for itself; keys and the tree's own commands work at once after it
  // is activated.
  if (m_tree->GetSafeHwnd()) m_tree->SetFocus();
}

// The tree takes the commands first while it has the focus. The lists of
// the bars tell of a choice by their command, the search box of typing by
// its edit change.
BOOL CThesMgrWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The focus may also be in a child of the tree, such as its label edit; the tree still gets the
  // command first then.
  const HWND focus = ::GetFocus();
  if (m_tree->GetSafeHwnd() && focus && (focus == m_tree->m_hWnd || ::IsChild(m_tree->m_hWnd, focus)) &&
      m_tree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  // A choice arrives either as a plain command or as a changed selection, depending on how the
  // control reports it, and both are treated alike.
  const bool chosen = nCode == CN_COMMAND || nCode == CBN_SELCHANGE;
  if (nID == eCmdEntryCombo && chosen) {
    // A non-null pHandlerInfo is the framework's question whether there is a handler. It gets TRUE
    // as an answer, but the command must not be carried out then.
    if (!pHandlerInfo)
      if (CXTPControlComboBox* combo = GetEntryCombo()) OnEntryChosen(combo->GetCurSel());
    return TRUE;
  }
  if (nID == eCmdLangCombo && chosen) {
    if (!pHandlerInfo)
      if (CXTPControlComboBox* combo = GetLanguageCombo()) OnLanguageChosen(combo->GetCurSel());
    return TRUE;
  }
  // Typing comes as CBN_EDITCHANGE and picking an old search as a choice. Both lead to
  // OnFindTextChanged with the text now in the box.
  if (nID == eCmdFindCombo && (chosen || nCode == CBN_EDITCHANGE)) {
    if (!pHandlerInfo)
      if (CXTPControlComboBox* combo = GetFindCombo()) OnFindTextChanged(combo->GetEditText());
    return TRUE;
  }
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The property's value counts first, then the default from the table. CLR_DEFAULT is left for an
// ID the table does not hold.
COLORREF CThesMgrWnd::GetColor(EColor eColor) const {
  const VXProperty* property = VXPGetProperty(eColor);
  if (property && !property->IsNull()) return static_cast<COLORREF>(property->GetColor());
  for (const ThesMgrColorSetting& setting : kThesMgrColorSettings)
    if (setting.id == eColor) return ThesMgrDefaultColor(setting);
  return CLR_DEFAULT;
}

void CThesMgrWnd::AddColorSettings() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const ThesMgrColorSetting& setting : kThesMgrColorSettings) {
    // The resources describe the property where they can. Without them a bare template is added in
    // which the key serves as the name too, so the settings exist in both cases.
    if (resources)
      resources->AddObjectPropertiesTemplate(this, VXPropertySchema::TypeColor, setting.id, setting.key, 0, 0, 0);
    else
      AddTemplate(VXPropertySchema::TypeColor, setting.id, 0, setting.key, 0, 0, setting.key, u"");
    // Each property starts with its default, so GetColor needs the table only for a property that
    // is missing or null.
    if (VXProperty* property = VXPGetProperty(setting.id)) property->SetColor(ThesMgrDefaultColor(setting));
  }
}

// AddNames and OnAddSynonym split typed text at this separator and OnCopy passes it on for the
// text it puts on the clipboard, so one change here affects adding and copying alike. Without an
// engine it is ";".
CString CThesMgrWnd::KeywordSeparator() const {
  return m_pEngine ? m_pEngine->Metabase().SepChar() : CString(u";");
}

// ---- the lists

void CThesMgrWnd::FillEntryList(const CString& strEntryID) {
  // The lines and the map are rebuilt together: a line's number in the combo is its key in
  // m_entryMap, counted from 0 in the order of the entries.
  m_entryLines.clear();
  m_entryMap.clear();
  m_nEntrySelection = -1;
  for (const VXThesaurus::STEntry& entry : m_working.Entries()) {
    const int line = static_cast<int>(m_entryLines.size());
    m_entryLines.emplace_back(VXLangString::FindByLang(entry.Names, m_strLangID, true, entry.ID.GetString()));
    m_entryMap[line] = entry.ID;
    if (entry.ID == strEntryID) m_nEntrySelection = line;
  }
  // An ID that is empty or not found selects the first line, and an empty thesaurus leaves -1. The
  // method changes only the selection, not m_strEntryID.
  if (m_nEntrySelection < 0 && !m_entryLines.empty()) m_nEntrySelection = 0;
  FillEntryCombo();
}

void CThesMgrWnd::OnEntryChosen(int nLine) {
  const auto found = m_entryMap.find(nLine);
  // A line without an entry, such as the -1 of a combo with no selection, changes nothing.
  if (found == m_entryMap.end()) return;
  m_strEntryID = found->second;
  m_nEntrySelection = nLine;
  // A choice made in the combo has already moved its selection; only a call from elsewhere has to
  // set it.
  if (CXTPControlComboBox* combo = GetEntryCombo(); combo && combo->GetCurSel() != nLine) combo->SetCurSel(nLine);
  // The remembered node belongs to the entry just left and its item handle goes with the reload,
  // so it is forgotten first.
  ClearCurrentNode();
  m_tree->Reload(true);
}

std::vector<CString> CThesMgrWnd::GetLanguageList() const {
  // Index 0 is the empty language. CreateToolBar and OnLanguageChosen both count on that and on
  // the same order at each call.
  std::vector<CString> lines{CString()};
  if (CRKResManager* resources = CRKResManager::Instance())
    for (const SLangDef& language : resources->SupportedLanguages())
      lines.push_back(language.strCode.IsEmpty() ? language.strName : language.strCode);
  return lines;
}

void CThesMgrWnd::OnLanguageChosen(int nLine) {
  const std::vector<CString> lines = GetLanguageList();
  // Catches the -1 of no selection before the cast below would turn it into a huge index.
  if (nLine < 0 || static_cast<size_t>(nLine) >= lines.size()) return;
  m_strLangID = lines[static_cast<size_t>(nLine)];
  if (CXTPControlComboBox* combo = GetLanguageCombo(); combo && combo->GetCurSel() != nLine) combo->SetCurSel(nLine);
  ClearCurrentNode();
  // The working copy follows the window's language. That does not reach the database:
  // CommitChanges sets the metabase's language on the copy it stores.
  m_working.SetLangID(m_strLangID);
  m_tree->Reload(true);
}

void CThesMgrWnd::ClearCurrentNode() {
  // -1 stands for no node, since the kinds of real nodes start at 0; the update handlers test for
  // it the same way.
  m_nCurrentKind = -1;
  m_strCurrentID.Empty();
  m_currentText = VXLangString();
  m_nCurrentSortType = VXThesaurus::eSortAlphabetical;
  // An item handle is good only as long as its item is in the tree, so it must not be kept across
  // a reload.
  m_hCurrentItem = nullptr;
}

void CThesMgrWnd::ReloadTree() {
  // The refresh message is posted and may arrive when the tree has no window.
  if (!m_tree->GetSafeHwnd()) return;
  CWaitCursor wait;
  m_tree->Reload(true);
  // Follows the reload, so that nothing remembered from the old items is left when the grid is
  // filled next.
  ClearCurrentNode();
  // The grid follows the node the reload focused again.
  ShowProperties(m_tree->GetFocusedItem());
}

// The editing commands post this message instead of reloading directly, so the tree is rebuilt
// after their handler has returned and no node pointer is in use.
LRESULT CThesMgrWnd::OnRefresh(WPARAM, LPARAM) {
  ReloadTree();
  return 0;
}

// ---- snapshots

CRKTaskThesaurusThesMgrWnd* CThesMgrWnd::MakeSnapshot() {
  CRKTaskManager* tasks = ThesMgrTasks();
  if (!tasks) return nullptr;
  // The modified flag is handed over with the copy, so the snapshot covers both.
  auto* task = new CRKTaskThesaurusThesMgrWnd(m_working, m_bModified);
  if (!task->Run()) {
    // Not yet given to the manager, so a snapshot that fails to run is still this method's to
    // delete.
    delete task;
    return nullptr;
  }
  // From here on the manager owns the task and it must not be deleted here.
  tasks->Add(task);
  // Add need not leave the task on top. The pointer is returned only if it did, because
  // DropSnapshot can take back the top task only.
  return tasks->GetTopUndo() == task ? task : nullptr;
}

// Takes back a snapshot whose edit did not happen, so that undo has no step without effect. If
// something else has come on top meanwhile, or the pointer is null, the stack stays as it is.
void CThesMgrWnd::DropSnapshot(CRKTaskThesaurusThesMgrWnd* pTask) {
  CRKTaskManager* tasks = ThesMgrTasks();
  if (pTask && tasks && tasks->GetTopUndo() == pTask) tasks->RemoveTopUndo();
}

void CThesMgrWnd::RemoveOwnSnapshots() {
  CRKTaskManager* tasks = ThesMgrTasks();
  if (!tasks) return;
  // The working copy identifies the window: other tasks and those of other manager windows on the
  // shared stack are kept.
  ThesMgrOwnTasks own(m_working);
  tasks->ClearUndoTasks(own);
}

bool CThesMgrWnd::IsOwnSnapshotOnTop() const {
  CRKTaskManager* tasks = ThesMgrTasks();
  const auto* top = tasks ? dynamic_cast<const CRKTaskThesaurusThesMgrWnd*>(tasks->GetTopUndo()) : nullptr;
  // The class alone is not enough, as two manager windows can have snapshots on the same stack.
  return top && top->RefersTo(m_working);
}

size_t CThesMgrWnd::SnapshotsOnStackForTesting() const {
  CRKTaskManager* tasks = ThesMgrTasks();
  if (!tasks) return 0;
  return static_cast<size_t>(std::count_if(tasks->UndoQueue().begin(), tasks->UndoQueue().end(), [&](VXTask* task) {
    const auto* snapshot = dynamic_cast<const CRKTaskThesaurusThesMgrWnd*>(task);
    return snapshot && snapshot->RefersTo(m_working);
  }));
}

// ---- editing

// The element to add below or beside. Beside a top-level element the new
// one goes to the top level itself, named as the top level demands: the
// thesaurus checks a sibling's name only below a parent.
LPCTSTR CThesMgrWnd::PasteReference(const CThesMgrWndTree::SNode& node, bool bAsChild) {
  // Null makes AddElem add at the top level of the entry, which is what an entry node asks for.
  if (!ThesMgrIsElement(node.nKind)) return nullptr;
  VXThesaurus::SElement* element = nullptr;
  // Beside a top-level element "Animals" the result is null, below it the ID of "Animals". An
  // element further down gives its ID in both cases.
  if (!bAsChild && m_working.GetElem(node.strID, element) && element->ParentID.IsEmpty()) return nullptr;
  // The pointer goes into the node's own string, so the node must live until AddElem has returned.
  // The callers therefore pass a local copy.
  return node.strID.GetString();
}

void CThesMgrWnd::OnAddEntry() { AddNames(false); }
void CThesMgrWnd::OnAddChildEntry() { AddNames(true); }

void CThesMgrWnd::AddNames(bool bAsChild) {
  CDlgMetapanelThesAdd dialog(m_pEngine, m_strLangID, this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  // Asked for after the dialog, whose message loop can change the focus or the tree.
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!node) return;
  const CThesMgrWndTree::SNode focused = *node;
  std::vector<CString> parts;
  VXStringHelper::Split(dialog.GetText(), KeywordSeparator(), parts, true);
  // One snapshot for the whole input: a single undo takes back all keywords typed at once. It is
  // made after the early returns, which would otherwise leave it on the stack.
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  const bool reference = ThesMgrIsElement(focused.nKind);
  bool added = false;
  for (const CString& part : parts) {
    // With the separator ";" the input "Cat;;Dog" adds two keywords, not three.
    if (part.IsEmpty()) continue;
    VXThesaurus::SElement element;
    element.Names.emplace_back(dialog.GetLanguage(), part, CString());
    const VXThesaurus::EResult result =
        m_working.AddElem(m_strEntryID, reference ? PasteReference(focused, bAsChild) : nullptr, bAsChild, element, 0);
    if (result == VXThesaurus::Ok) {
      added = m_bModified = true;
      continue;
    }
    // Below an element a name that exists already is passed over. Any other refusal, and a
    // duplicate beside an element, ends the loop, and what was added before stays. With "B"
    // already there, "A;B;C" adds A and C as children, but only A as a sibling.
    if (bAsChild && result == VXThesaurus::DuplicateName) continue;
    break;
  }
  // The snapshot is still needed if even one part went in.
  if (!added) DropSnapshot(snapshot);
  PostMessage(kMsgRefresh);
}

void CThesMgrWnd::OnAddSynonym() {
  CDlgMetapanelThesSynAdd dialog(m_pEngine, m_strLangID, this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!node) return;
  // The copied ID stays valid while the working copy changes. For a synonym node it is the ID of
  // the element the synonym belongs to.
  const CString elemID = node->strID;
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  std::vector<CString> parts;
  VXStringHelper::Split(dialog.GetText(), KeywordSeparator(), parts, true);
  bool added = false;
  for (const CString& part : parts) {
    if (part.IsEmpty()) continue;
    // The first synonym refused ends the loop; those before it are kept and stay undoable.
    if (m_working.AddSynonym(elemID, VXLangString(dialog.GetLanguage(), part), 0) != VXThesaurus::Ok) break;
    added = m_bModified = true;
  }
  if (!added) DropSnapshot(snapshot);
  PostMessage(kMsgRefresh);
}

void CThesMgrWnd::OnEditLangAlt() {
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!node) return;
  // Made before the dialog opens, because the dialog is given the working copy itself and not a
  // copy of the element.
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  CDlgMetapanelThesEditLangAlt dialog(&m_working, node->strID, this);
  if (dialog.DoModal() != IDOK) {
    DropSnapshot(snapshot);
    return;
  }
  // Closing with OK counts as a change, whether or not a text differs from before.
  m_bModified = true;
  PostMessage(kMsgRefresh);
}

// Entries, elements and synonyms are deleted in different ways: after an entry the whole tree is
// reloaded, after an element or synonym only its items are taken out. A deletion that is refused
// or not confirmed leaves tree and undo stack as they were.
void CThesMgrWnd::OnRemove() {
  CWaitCursor wait;
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!node) return;
  // A copy, because the node is read again after its item has left the tree.
  const CThesMgrWndTree::SNode focused = *node;
  const HTREEITEM item = m_tree->GetFocusedItem();
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  bool removed = false;
  if (focused.nKind == CThesMgrWndTree::eKindEntry) {
    // The entry of the virtual keywords is never deleted itself; only its elements go, and only
    // after the question is answered with yes.
    if (focused.strID != VXThesaurus::VIRTUAL_KEYWORDS) {
      removed = m_working.DeleteEntry(focused.strID);
    } else {
      CRKResManager* resources = CRKResManager::Instance();
      const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_DELETEVKW", this,
                                                               CRKResManager::kButtonYes | CRKResManager::kButtonNo)
                                   : IDNO;
      // The answer is tested first, so nothing is deleted without it.
      removed = answer == kThesMgrYes && m_working.DeleteEntryElements(focused.strID);
    }
    if (removed) {
      m_bModified = true;
      // Filled twice on purpose: the first call rebuilds the map without the deleted entry, the
      // window then moves to the first entry left, and the second call selects that one. If no
      // entry is left, m_strEntryID keeps its old value.
      FillEntryList(CString());
      if (!m_entryMap.empty()) m_strEntryID = m_entryMap.begin()->second;
      FillEntryList(m_strEntryID);
      ClearCurrentNode();
      m_tree->Reload(true);
    }
  } else if (ThesMgrIsElement(focused.nKind) || ThesMgrIsSynonym(focused.nKind)) {
    // A synonym has no ID of its own: the element's ID, the language and the text together name
    // it.
    removed = ThesMgrIsElement(focused.nKind)
                  ? m_working.DeleteElem(focused.strID, 0)
                  : m_working.DeleteSynonym(focused.strID, focused.text.LangID(), focused.text.Value(), 0);
    if (removed) {
      m_bModified = true;
      m_tree->RemoveItem(item, true);
      // The element's items in its other languages go with it: nothing
      // else would take them away before the next reload.
      if (ThesMgrIsElement(focused.nKind))
        while (const HTREEITEM other = m_tree->FindElementItem(focused.strID)) m_tree->RemoveItem(other, true);
    }
  }
  // Also reached with a node that is neither entry, element nor synonym, such as a synonym folder:
  // nothing was removed and the snapshot goes.
  if (!removed) DropSnapshot(snapshot);
}

void CThesMgrWnd::OnRename() {
  // Only opens the label for editing. The working copy is changed in OnTreeNotify when the edit
  // ends.
  if (const HTREEITEM item = m_tree->GetFocusedItem()) m_tree->EditLabel(item);
}

void CThesMgrWnd::OnUp() { MoveElem(true); }
void CThesMgrWnd::OnDown() { MoveElem(false); }

// Changes the order in the working copy first and then swaps the items in the tree, which saves a
// reload.
void CThesMgrWnd::MoveElem(bool bUp) {
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!node) return;
  CWaitCursor wait;
  const CString elemID = node->strID;
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  // A move that is refused leaves no snapshot behind and the tree unchanged.
  if (!(bUp ? m_working.MoveElemUp(elemID, 0) : m_working.MoveElemDown(elemID, 0))) {
    DropSnapshot(snapshot);
    return;
  }
  m_bModified = true;
  m_tree->SwapWithSibling(m_tree->GetFocusedItem(), bUp);
  // Searched by ID, since the handle from before the swap need not belong to the moved element any
  // more.
  if (const HTREEITEM moved = m_tree->FindElementItem(elemID)) m_tree->SelectItem(moved);
}

// ---- the clipboard

void CThesMgrWnd::OnCopy() {
  VXClipboardManager* clipboard = ThesMgrClipboard();
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  if (!clipboard || !node) return;
  CWaitCursor wait;
  try {
    CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
    // ReadClipboardNode reads these fields in the same order and refuses another version, so a
    // change of the layout needs a new kClipboardVersion.
    stream << kClipboardVersion << node->nKind << node->strID << node->text;
    CString text;
    // The plain text is for other programs; pasting into the thesaurus uses the block alone. Both
    // are made before the clipboard is opened, so a failure here leaves its contents untouched.
    m_working.ToString(node->strID, KeywordSeparator(), node->text.LangID(), node->text.Value(), text, true, true);
    if (!clipboard->Open(true)) return;
    // Closes the clipboard on an exception too; left open, it would be blocked for every program.
    const auto close = plat::MakeScopeExit([&] { clipboard->Close(); });
    clipboard->SetClipboardData(VXClipboardManager::eFormatThesaurus, stream, VXClipboardManager::eHeaderCopy);
    if (!text.IsEmpty()) clipboard->SetClipboardText(text);
  } catch (...) {
    ThesMgrLog(u"Copying a thesaurus node failed.", __LINE__);
  }
}

// Any program may have put the block there: the header, the version, the
// kind and every length are checked before anything is taken from it.
bool CThesMgrWnd::ReadClipboardNode(int& nKind, CString& strID, VXLangString& text) const {
  VXClipboardManager* clipboard = ThesMgrClipboard();
  if (!clipboard || !clipboard->IsFormatAvailable(VXClipboardManager::eFormatThesaurus)) return false;
  try {
    CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
    DWORD header = 0;
    if (!clipboard->GetClipboardData(VXClipboardManager::eFormatThesaurus, stream, header) ||
        header != VXClipboardManager::eHeaderCopy)
      return false;
    unsigned short version = 0;
    stream >> version;
    // Tested before anything else is read, because the fields behind the version are known for
    // this version only.
    if (version != kClipboardVersion) return false;
    stream >> nKind;
    // Any kind a node can have is accepted here; DoPaste narrows it down to elements.
    if (nKind < CThesMgrWndTree::eKindEntry || nKind > CThesMgrWndTree::eKindSynAlt) return false;
    // The bytes between the stream's position and its end.
    const auto left = [&stream] {
      LONGLONG position = 0;
      stream.GetFilePosition(position);
      return static_cast<LONGLONG>(stream.GetFileSize()) - position;
    };
    // Fewer than four bytes cannot hold the ID and the text, not even empty ones. The results are
    // filled as the reading goes on, so after a false they must not be used.
    if (left() < kThesMgrStringMinBytes) return false;
    stream >> strID >> text;
    // Nothing may follow what the block announced.
    return left() == 0;
  } catch (...) {
    return false;
  }
}

bool CThesMgrWnd::HasClipboardNode() const {
  VXClipboardManager* clipboard = ThesMgrClipboard();
  // Looks only at the format, as the command states ask often. The contents are checked when
  // pasting, so the command can be enabled and still do nothing.
  return clipboard && clipboard->IsFormatAvailable(VXClipboardManager::eFormatThesaurus);
}

void CThesMgrWnd::OnPaste() { DoPaste(false); }
void CThesMgrWnd::OnPasteSibling() { DoPaste(true); }

// The block supplies only the kind and the ID. The element itself comes from the working copy in
// its present state, so one that has been deleted since it was copied cannot be pasted.
void CThesMgrWnd::DoPaste(bool bBeside) {
  const CThesMgrWndTree::SNode* node = m_tree->GetFocusedNode();
  int kind = -1;
  CString copiedID;
  VXLangString copiedText;
  if (!node || !ReadClipboardNode(kind, copiedID, copiedText)) return;
  const CThesMgrWndTree::SNode focused = *node;
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  try {
    VXThesaurus::SElement* source = nullptr;
    // Entries and synonyms can be copied but not pasted: for them, as for an unknown ID, the
    // method ends without a change.
    if (!ThesMgrIsElement(kind) || !m_working.GetElem(copiedID, source)) {
      DropSnapshot(snapshot);
      return;
    }
    // A copy by value, as the source pointer leads into the working copy, which AddElem is about
    // to change.
    VXThesaurus::SElement copy = *source;
    VXThesaurus::ReplaceElemIDs(copy);
    // Without its old ID and parent the copy is placed by the reference alone and not by where the
    // source stands.
    copy.ID.Empty();
    copy.ParentID.Empty();
    // The names as they were before any number was added. Each attempt starts from them, so after
    // "Cat1" comes "Cat2" and not "Cat12".
    const std::vector<VXThesaurus::SValue> names = copy.Names;
    // Points into focused.strID, which lives to the end of the method and so through every
    // attempt.
    const LPCTSTR reference = PasteReference(focused, !bBeside);
    // Captures copy by reference, so each call adds the element with the names the loop has just
    // given it.
    const auto add = [&] { return m_working.AddElem(m_strEntryID, reference, !bBeside, copy, 0); };
    VXThesaurus::EResult result = add();
    // The first attempt uses the plain name; then "Cat" becomes "Cat1", "Cat2" and so on up to
    // kPasteAttempts - 1. The names in all languages get the same number. Another result than a
    // duplicate name ends the loop at once.
    for (int attempt = 1; result == VXThesaurus::DuplicateName && attempt < kPasteAttempts; ++attempt) {
      for (size_t k = 0; k < names.size(); ++k) copy.Names[k].Value().Format(u"%s%d", names[k].Value().GetString(), attempt);
      result = add();
    }
    if (result != VXThesaurus::Ok) {
      DropSnapshot(snapshot);
      return;
    }
    m_bModified = true;
    PostMessage(kMsgRefresh);
  } catch (...) {
    ThesMgrLog(u"CThesMgrWnd::DoPaste failed.", __LINE__);
    // The snapshot goes in this case as well, since the paste was not completed.
    DropSnapshot(snapshot);
  }
}

// ---- undo and commit

void CThesMgrWnd::OnUndo() {
  CRKTaskManager* tasks = ThesMgrTasks();
  // The undo stack is shared, so Undo runs only when the top task is a snapshot of this window's
  // copy. Otherwise it would take back a step made elsewhere.
  if (!tasks || !IsOwnSnapshotOnTop()) return;
  CWaitCursor wait;
  tasks->Undo();
  // The entries come first, as the step may bring one back or take one away; the tree is then
  // reloaded from the restored copy.
  FillEntryList(m_strEntryID);
  ReloadTree();
}

// The store comes first: a database that refuses the copy (locked, full)
// keeps the engine's thesaurus, the undo history and the keyword controls
// as they were, and the host keeps the window open.
bool CThesMgrWnd::CommitChanges() {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (log) log->AddInformal(u"CThesMgrWnd::CommitChanges >", 1, __LINE__, u"ThesMgrWnd");
  // Writes the closing log line on each way out, the early returns and exceptions included.
  const auto leave = plat::MakeScopeExit([log] {
    if (log) log->AddInformal(u"CThesMgrWnd::CommitChanges <", 1, __LINE__, u"ThesMgrWnd");
  });
  // Nothing to store is a success, so the host can close the window.
  if (!m_bModified) return true;
  try {
    VXThesaurus* live = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
    if (!live) return false;
    // A second copy takes the database's settings. If the store fails, m_working still has the
    // window's language, is still not live, and can be edited further.
    VXThesaurus stored(m_working);
    stored.SetLangID(m_pEngine->Metabase().LangID());
    // The working copy has the flag off since the constructor, so it is set again for the copy
    // that is stored and becomes the engine's.
    stored.Live() = true;
    if (!stored.StoreToDB()) return false;
    *live = stored;
    // Clears the whole history and not just this window's snapshots, and only after the store has
    // succeeded.
    if (CRKTaskManager* tasks = ThesMgrTasks()) tasks->Clear();
    m_bModified = false;
    m_pEngine->EQAdd(5000, 200, 0, 0, nullptr, nullptr, 0);
    return true;
  } catch (...) {
    ThesMgrLog(u"CThesMgrWnd::CommitChanges failed.", __LINE__);
    return false;
  }
}

// ---- the tree's notifications

LRESULT CThesMgrWnd::OnTreeNotify(WPARAM wParam, LPARAM lParam) {
  // The result matters for the label edit only: at its start 1 forbids it, at its end 1 accepts
  // the new text and 0 leaves the old one.
  switch (static_cast<int>(wParam)) {
    case CThesMgrWndTree::eNotifyRButton:
    case CThesMgrWndTree::eNotifyContextMenu:
      ShowContextMenu(lParam);
      return 0;
    case CThesMgrWndTree::eNotifySelChanged: {
      const auto* info = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      ShowProperties(info ? info->itemNew.hItem : nullptr);
      return 0;
    }
    case CThesMgrWndTree::eNotifyBeginEdit: {
      const int kind = m_tree->GetFocusedKind();
      // Only elements and synonyms have a name that can be edited; with the focus on an entry or a
      // folder there is a beep instead.
      if (ThesMgrIsElement(kind) || ThesMgrIsSynonym(kind)) return 0;
      ::MessageBeep(MB_OK);
      return 1;
    }
    case CThesMgrWndTree::eNotifyEndEdit: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      const CThesMgrWndTree::SNode* node = m_tree->NodeOf(info->item.hItem);
      // Windows passes a null text when the edit was cancelled. That and an empty name leave
      // everything as it was, without a snapshot.
      if (!info->item.pszText || !*info->item.pszText || !node) return 0;
      const CString newText(info->item.pszText);
      const CThesMgrWndTree::SNode edited = *node;
      CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
      bool renamed = false;
      VXThesaurus::SElement* element = nullptr;
      if (m_working.GetElem(edited.strID, element)) {
        if (ThesMgrIsElement(edited.nKind)) {
          // Only the name in the node's language changes: renaming the German item of an element
          // keeps its English name.
          for (VXThesaurus::SValue& name : element->Names)
            if (name.LangID() == edited.text.LangID()) {
              name.Value() = newText;
              renamed = true;
              break;
            }
        } else if (ThesMgrIsSynonym(edited.nKind)) {
          // The old language and text say which synonym of the element is meant.
          renamed = m_working.RenameSynonym(edited.strID, edited.text, newText, 0) == VXThesaurus::Ok;
        }
      }
      if (!renamed) {
        DropSnapshot(snapshot);
        return 0;
      }
      m_bModified = true;
      return 1;
    }
    default:
      return 0;
  }
}

// ---- search

void CThesMgrWnd::OnFindTextChanged(const CString& strText) {
  // Only the newest text is kept. Setting a timer with the same ID starts it anew, so a fast
  // typist causes one search after the last key and not one for each letter.
  m_strPendingFind = strText;
  ::SetTimer(m_hWnd, kTimerFind, kFindDelay, nullptr);
}

void CThesMgrWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerFind) {
    CRKCommandBarsSiteBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kTimerFind);
  // The timer was stopped just before, so it runs out once for each pause in typing.
  RunFind();
}

void CThesMgrWnd::RunFind() {
  // An Escape from an earlier search would otherwise make ContinueSearch end this one at its first
  // call.
  m_bSearchCancelled = false;
  const CString text = m_strPendingFind;
  if (!text.IsEmpty()) {
    // A text searched before moves to the front instead of appearing twice: from a, b, c a search
    // for b makes b, a, c. The oldest one falls out only if the list is still full after that.
    m_findHistory.erase(std::remove(m_findHistory.begin(), m_findHistory.end(), text), m_findHistory.end());
    if (m_findHistory.size() >= kFindHistoryMax) m_findHistory.pop_back();
    m_findHistory.insert(m_findHistory.begin(), text);
    StoreFindHistory();
    FillFindCombo();
  }
  // An empty text is passed on as well, which ends the marking in the tree, but it does not enter
  // the history.
  m_tree->SetFindText(text);
  if (!m_tree->GetFindText().IsEmpty()) m_tree->FindNextMatch();
}

void CThesMgrWnd::OnFindNext() {
  m_bSearchCancelled = false;
  // Without a search text the command does nothing.
  if (!m_tree->GetFindText().IsEmpty()) m_tree->FindNextMatch();
}

void CThesMgrWnd::OnFindPrev() {
  m_bSearchCancelled = false;
  if (!m_tree->GetFindText().IsEmpty()) m_tree->FindPreviousMatch();
}

void CThesMgrWnd::OnFindCancel() { m_bSearchCancelled = true; }

// Lets the user break off a long search. It takes one key press per call from the thread's queue:
// Escape cancels, another key is swallowed with a beep, and messages of other kinds stay in the
// queue.
bool CThesMgrWnd::ContinueSearch() {
  MSG msg;
  if (::PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    if (msg.wParam == VK_ESCAPE) {
      m_bSearchCancelled = true;
      return false;
    }
    ::MessageBeep(MB_OK);
  }
  // Also false after the cancel command, whose handler sets the same flag.
  return !m_bSearchCancelled;
}

void CThesMgrWnd::LoadFindHistory() {
  m_findHistory.clear();
  VXSettingsStore* settings = VXSettingsStore::Instance();
  if (!settings) return;
  try {
    CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
    if (!settings->GetFileU(kFindHistoryKey, &stream)) return;
    // The file was written into the stream, which leaves the position at its end.
    stream.Rewind();
    const DWORD count = stream.ReadCount(kThesMgrStringMinBytes);
    // Reading stops at kFindHistoryMax texts even if the stored list is longer.
    for (DWORD k = 0; k < count && m_findHistory.size() < kFindHistoryMax; ++k) {
      CString text;
      stream >> text;
      // Each text is taken over once, so the box has no double lines.
      if (std::find(m_findHistory.begin(), m_findHistory.end(), text) == m_findHistory.end())
        m_findHistory.push_back(text);
    }
  } catch (...) {
    ThesMgrLog(u"The search history is unreadable.", __LINE__);
    // Texts read before the error are given up too, so the history is either read whole or empty.
    m_findHistory.clear();
  }
}

void CThesMgrWnd::StoreFindHistory() const {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  if (!settings) return;
  CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
  // The count goes first, as LoadFindHistory expects it.
  stream << static_cast<UINT>(m_findHistory.size());
  for (const CString& text : m_findHistory) stream << text;
  // The store is handed the stream at its start, so that the whole list is written.
  stream.Rewind();
  settings->SetFileU(kFindHistoryKey, &stream);
}

// ---- layout

void CThesMgrWnd::SaveLayout() {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  if (!settings) return;
  try {
    CRKMemFile block(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
    CXTPCommandBars* bars = GetCommandBars();
    // Without command bars the section is written empty, not left out, as the reader asks for
    // both.
    ThesMgrWriteSection(block, kThesMgrBarsSection, bars ? bars->SaveLayoutBlob() : std::vector<BYTE>());
    std::vector<BYTE> panes;
    if (m_pPanes && m_pPanes->GetSite()) {
      std::unique_ptr<CXTPDockingPaneLayout> layout(m_pPanes->CreateLayout());
      m_pPanes->GetLayout(layout.get());
      panes = layout->SaveToBlob();
    }
    ThesMgrWriteSection(block, kThesMgrPanesSection, panes);
    // The tree's state has a key of its own and does not depend on the bars' block.
    if (m_tree->GetSafeHwnd()) {
      CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
      m_tree->StoreLayout(stream);
      stream.Rewind();
      settings->SetFileUM(kTreeStateKey, &stream);
    }
    block.Rewind();
    VXBlob blob(&block);
    // If the new layout cannot be stored, the old one is deleted as well, so the next window
    // starts with its default arrangement and not with an outdated one.
    if (!settings->Set(kLayoutKey, blob, settings->GetMachineName(), settings->GetUserName()))
      settings->DeleteUM(kLayoutKey);
  } catch (...) {
    ThesMgrLog(u"The window's layout could not be stored.", __LINE__);
    settings->DeleteUM(kLayoutKey);
  }
}

CThesMgrWnd::SPropertyLayout CThesMgrWnd::LoadPropertyLayout() {
  SPropertyLayout layout;
  if (VXSettingsStore* settings = VXSettingsStore::Instance()) {
    // A value that was never stored comes back as -1.
    layout.nHelpHeight = settings->GetInt32UM(kPropSplitPosKey, -1);
    layout.dDivider = settings->GetDoubleUM(kPropDivPosKey, -1);
  }
  return layout;
}

void CThesMgrWnd::StorePropertyLayout(const SPropertyLayout& layout) {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  if (!settings) return;
  settings->SetInt32UM(kPropSplitPosKey, layout.nHelpHeight);
  settings->SetDoubleUM(kPropDivPosKey, layout.dDivider);
}

// A block that does not read whole is dropped (logged) and the bars keep
// the arrangement they were made with.
void CThesMgrWnd::LoadLayout() {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  if (!settings) return;
  VXBlob blob;
  if (settings->Get(kLayoutKey, blob, settings->GetMachineName(), settings->GetUserName()) && blob.Size() > 0) {
    try {
      CRKMemFile block(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
      block.Write(blob.Buffer(), blob.Size());
      block.Rewind();
      // Both sections are read before either is applied, so a block cut short in the second one
      // does not change the bars either.
      std::vector<BYTE> barBytes, paneBytes;
      if (ThesMgrReadSection(block, kThesMgrBarsSection, barBytes) &&
          ThesMgrReadSection(block, kThesMgrPanesSection, paneBytes)) {
        CXTPCommandBars* bars = GetCommandBars();
        if (bars && !barBytes.empty()) bars->LoadLayoutBlob(barBytes.data(), barBytes.size());
        if (m_pPanes && m_pPanes->GetSite() && !paneBytes.empty()) {
          std::unique_ptr<CXTPDockingPaneLayout> layout(m_pPanes->CreateLayout());
          // A pane layout is applied only if it both loads and calls itself complete; otherwise
          // the panes stay as they were created.
          if (layout->LoadFromBlob(paneBytes.data(), paneBytes.size()) && layout->IsComplete())
            m_pPanes->SetLayout(layout.get());
        }
      } else {
        ThesMgrLog(u"The window's stored layout is cut short.", __LINE__);
        // Deleted so that the same block does not fail again each time the window opens.
        settings->DeleteUM(kLayoutKey);
      }
    } catch (...) {
      ThesMgrLog(u"The window's stored layout is unreadable.", __LINE__);
      settings->DeleteUM(kLayoutKey);
    }
  }
  CRKMemFile stream(false, kThesMgrStreamGrowth, kThesMgrStreamGrowth);
  // Reached even when the bars' block was missing or dropped. Without a stored state the tree
  // stays as OnCreate has filled it.
  if (!settings->GetFile(kTreeStateKey, &stream, settings->GetMachineName(), settings->GetUserName())) return;
  stream.Rewind();
  m_tree->LoadLayout(stream);
}

// ---- command states

void CThesMgrWnd::OnUpdateAddEntry(CCmdUI* pCmdUI) { pCmdUI->Enable(ThesMgrIsElement(m_tree->GetFocusedKind())); }

void CThesMgrWnd::OnUpdateAddChildEntry(CCmdUI* pCmdUI) {
  const int kind = m_tree->GetFocusedKind();
  // An element's item in another language is left out, unlike in the command that adds beside it.
  pCmdUI->Enable(kind == CThesMgrWndTree::eKindEntry || kind == CThesMgrWndTree::eKindElem);
}

void CThesMgrWnd::OnUpdateAddSynonym(CCmdUI* pCmdUI) {
  const int kind = m_tree->GetFocusedKind();
  // A range of kinds, so it depends on the order of the tree's enumeration: a kind added between
  // these two would be enabled as well.
  pCmdUI->Enable(kind >= CThesMgrWndTree::eKindElem && kind <= CThesMgrWndTree::eKindSynAlt);
}

void CThesMgrWnd::OnUpdateElement(CCmdUI* pCmdUI) { pCmdUI->Enable(ThesMgrIsElement(m_tree->GetFocusedKind())); }

void CThesMgrWnd::OnUpdateRemove(CCmdUI* pCmdUI) {
  const int kind = m_tree->GetFocusedKind();
  // The first test rules out the -1 of a tree without a focused node. A synonym folder is only a
  // heading, with nothing of its own to delete.
  pCmdUI->Enable(kind >= 0 && kind != CThesMgrWndTree::eKindSynFolder);
}

void CThesMgrWnd::OnUpdateRename(CCmdUI* pCmdUI) {
  const int kind = m_tree->GetFocusedKind();
  pCmdUI->Enable(ThesMgrIsElement(kind) || ThesMgrIsSynonym(kind));
}

// Moving means something only in a custom order.
void CThesMgrWnd::OnUpdateMove(CCmdUI* pCmdUI) {
  const HTREEITEM item = m_tree->GetFocusedItem();
  const CThesMgrWndTree::SNode* node = m_tree->NodeOf(item);
  // The order is a property of the parent, an entry or an element, so its node is asked and not
  // the focused one. An item without a parent cannot be moved.
  const CThesMgrWndTree::SNode* parent = item ? m_tree->NodeOf(m_tree->GetParentItem(item)) : nullptr;
  pCmdUI->Enable(node && ThesMgrIsElement(node->nKind) && parent && parent->nSortType == VXThesaurus::eSortCustom);
}

void CThesMgrWnd::OnUpdateCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(m_tree->GetFocusedKind() >= 0); }

void CThesMgrWnd::OnUpdatePaste(CCmdUI* pCmdUI) {
  const int kind = m_tree->GetFocusedKind();
  // Pasting goes below the focused node, which is why an entry will do here but not for pasting
  // beside.
  pCmdUI->Enable((kind == CThesMgrWndTree::eKindEntry || ThesMgrIsElement(kind)) && HasClipboardNode());
}

void CThesMgrWnd::OnUpdatePasteSibling(CCmdUI* pCmdUI) {
  pCmdUI->Enable(ThesMgrIsElement(m_tree->GetFocusedKind()) && HasClipboardNode());
}

// The same test as in OnUndo, so the command is grey whenever the top step belongs to something
// else.
void CThesMgrWnd::OnUpdateUndo(CCmdUI* pCmdUI) { pCmdUI->Enable(IsOwnSnapshotOnTop()); }
