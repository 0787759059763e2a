// CViewPaneFileWndContainerHistory: the history side pane's fills, its
// entries and purges, its settings and its report.
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dialogs/DlgHistoryEdit.h"
#include "src/app/dialogs/DlgHistoryPurge.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/AfxRes.h"
#include "ui/Mouse.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kHistoryPaneSource = u"ViewPaneFileWndContainerHistory";
constexpr DWORD kHistoryRanges[] = {1, 2, 7, 30, 90, 366};
constexpr int kHistoryTaskYes = 6;
constexpr UINT kHistoryTaskYesNo = 12;
constexpr UINT kHistoryEngineGroup = 10000, kHistoryFirstCode = 900, kHistoryLastCode = 903;

CRKEngine5* HistoryEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CRKFileHistory* HistoryOfEngine() {
  CRKEngine5* engine = HistoryEngine();
  return engine ? engine->FileHistory() : nullptr;
}

void HistoryLog(const CString& text, int line) { COrvidaApp::LogToProgram(false, text, line, kHistoryPaneSource); }

CString HistoryText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString(pszID);
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerHistory, CViewPaneFileWndContainerBase)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_COMMAND(CViewPaneFileWndContainerHistory::eCmdEdit, OnHistoryEdit)
ON_COMMAND(CViewPaneFileWndContainerHistory::eCmdAdd, OnHistoryAdd)
ON_COMMAND(CViewPaneFileWndContainerHistory::eCmdDelete, OnHistoryDelete)
ON_COMMAND(CViewPaneFileWndContainerHistory::eCmdPurge, OnHistoryPurge)
ON_COMMAND(CViewPaneFileWndContainerHistory::eCmdConfigure, OnHistoryConfigure)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneFileWndContainerHistory::eCmdEdit, CViewPaneFileWndContainerHistory::eCmdConfigure,
                           OnUpdateHistoryCommand)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_NOTIFY(XTP_NM_REPORT_LBUTTONDBLCLICK, CViewPaneFileWndContainerHistory::kIDReport, OnReportDoubleClick)
END_MESSAGE_MAP()

CViewPaneFileWndContainerHistory::CViewPaneFileWndContainerHistory() : CViewPaneFileWndContainerBase(kPaneID) {
  AddTemplates();
  LoadSettings();
}

CViewPaneFileWndContainerHistory::~CViewPaneFileWndContainerHistory() {
  if (m_report.m_hWnd) m_report.DestroyWindow();
}

// ---- settings

// The two choices start at data 0, then take their templates' default.
void CViewPaneFileWndContainerHistory::AddTemplates() {
  struct SEntry {
    int id;
    VXPropertySchema::EType type;
    const char16_t* key;
  };
  const SEntry entries[] = {
      {ePropFormat, VXPropertySchema::TypeStringChoice, u"filewnd.panels.history.format"},
      {ePropTimeRange, VXPropertySchema::TypeStringChoice, u"filewnd.panels.history.timerange"},
      {ePropHideViewed, VXPropertySchema::TypeBool, u"filewnd.panels.history.hideviewed"},
  };
  CRKResManager* resources = CRKResManager::Instance();
  for (const SEntry& entry : entries) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, 0, 0);
    } else {
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      AddTemplate(entry.type, entry.id, 0, missing, 0, 0, missing, missing);
    }
  }
  if (VXProperty* hide = VXPGetProperty(ePropHideViewed)) hide->SetBool(false);
  AddInternalTemplate(VXPropertySchema::TypeBlob, ePropReportState, 0, 0);
}

CString CViewPaneFileWndContainerHistory::SettingsKey() const {
  return CRKWorkspaceManager::MakeSettingsKey(0, kSettingsSuffix);
}

bool CViewPaneFileWndContainerHistory::LoadSettings() {
  VXPropertyContainer* container = VXPGetPropertyContainer(0);
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  return container && store && store->GetU(SettingsKey(), *container, VXPGetSchemaContainer());
}

bool CViewPaneFileWndContainerHistory::StoreSettings() {
  const VXPropertyContainer* container = VXPGetPropertyContainer(0);
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  return container && store && store->SetU(SettingsKey(), *container);
}

DWORD CViewPaneFileWndContainerHistory::ChoiceData(int nProperty) const {
  VXPropertySchema::SStringChoiceItem item;
  const VXProperty* property = VXPGetProperty(nProperty);
  return property && property->GetSelectedStringChoice(item) ? item.Data : 0;
}

// ---- the report's column state

void CViewPaneFileWndContainerHistory::SaveReportState() {
  VXProperty* property = VXPGetProperty(ePropReportState);
  if (!property || !m_report.m_hWnd) return;
  const std::vector<BYTE> bytes = m_report.SaveStateBlob();
  VXBlob blob;
  blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  property->SetBlob(blob);
}

// The control reads the whole blob before it changes a column: a damaged
// one leaves the columns as they were made.
bool CViewPaneFileWndContainerHistory::RestoreReportState() {
  const VXProperty* property = VXPGetProperty(ePropReportState);
  if (!property || !m_report.m_hWnd) return false;
  VXBlob blob;
  property->GetBlob(blob);
  if (blob.Size() == 0) return false;
  if (m_report.LoadStateBlob(blob.Buffer(), blob.Size())) return true;
  HistoryLog(u"The history pane's stored column state cannot be read; the columns keep their widths.", __LINE__);
  return false;
}

// ---- filling

void CViewPaneFileWndContainerHistory::FillHistory(const std::vector<UINT>& fileIds, UINT nFocusFileId,
                                                    bool bKeepFocus, bool bImmediate) {
  if (!IsPaneVisible()) {
    m_nFocusedFileId = 0;
    m_selectedFileIds.clear();
    m_bPendingUpdate = true;
    return;
  }
  m_nFocusedFileId = nFocusFileId;
  m_selectedFileIds = fileIds;
  m_bKeepFocus = bKeepFocus;
  m_bPendingUpdate = false;
  if (!bImmediate) {
    StartTimer(kTimer1, kFillDelay);
    return;
  }
  ++m_nFills;
  if (m_nFocusedFileId &&
      std::find(m_selectedFileIds.begin(), m_selectedFileIds.end(), m_nFocusedFileId) == m_selectedFileIds.end())
    m_selectedFileIds.push_back(m_nFocusedFileId);
  const __int64 keptRow = m_bKeepFocus ? FocusedRowId() : 0;
  SaveReportState();
  m_report.ResetContent(FALSE);
  m_events.clear();
  if (m_nFocusedFileId == 0 || !m_report.m_hWnd) {
    if (m_report.m_hWnd) m_report.Populate();
    if (m_hWnd) Invalidate();
    return;
  }
  m_report.BeginUpdate();
  COleDateTime limit;
  const bool limited = LowerLimit(limit);
  CRKFileHistory* history = HistoryOfEngine();
  std::vector<CRKFileHistoryEvent> read;
  if (history && history->GetHistory(m_nFocusedFileId, read, false, limited ? &limit : nullptr)) {
    const bool hideViewed = VXPGetProperty(ePropHideViewed) && VXPGetProperty(ePropHideViewed)->GetBool();
    for (CRKFileHistoryEvent& event : read)
      if (!hideViewed || event.Data().type != CRKFileHistoryEvent::eViewed) m_events.push_back(std::move(event));
  }
  std::map<__int64, CString> users;
  for (size_t i = 0; i < m_events.size(); ++i) AddEventRecord(i, users);
  m_report.Populate();
  m_report.EndUpdate();
  if (keptRow) FocusRowOf(keptRow);
  RestoreReportState();
  Invalidate();
}

__int64 CViewPaneFileWndContainerHistory::FocusedRowId() {
  const CRKFileHistoryEvent* event = m_report.m_hWnd ? EventOf(m_report.GetFocusedRow()) : nullptr;
  return event ? event->Data().rowid : 0;
}

// Today at midnight less the days of the chosen range; no limit for a
// range outside the list.
bool CViewPaneFileWndContainerHistory::LowerLimit(COleDateTime& limit) const {
  const DWORD days = ChoiceData(ePropTimeRange);
  if (std::find(std::begin(kHistoryRanges), std::end(kHistoryRanges), days) == std::end(kHistoryRanges)) return false;
  const COleDateTime now = COleDateTime::GetCurrentTime();
  limit = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0) -
          COleDateTimeSpan(static_cast<LONG>(days), 0, 0, 0);
  return true;
}

void CViewPaneFileWndContainerHistory::AddEventRecord(size_t nIndex, std::map<__int64, CString>& users) {
  const CRKFileHistoryEvent::SData& data = m_events[nIndex].Data();
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x30, 0x30, 0x30));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(0xE0, 0xE0, 0xE0));
  auto* record = new CXTPReportRecord();
  auto* kind = new CXTPReportRecordItem();
  kind->SetItemData(static_cast<DWORD_PTR>(nIndex));
  auto* time = new CXTPReportRecordItemDateTime(data.ts);
  time->SetCaption(VXNLSLocale::TimeStamp(data.ts, u"{date} {time}"));
  CString name;
  int image = 0;
  if (!CDlgHistoryEdit::GetEventName(data.type, name, image)) name = HistoryText(u"VXR_FILEHISTORY_EVENTNAME_UNKNOWN");
  auto* event = new CXTPReportRecordItemText(name);
  if (data.type == CRKFileHistoryEvent::eUserDefined && !data.title.IsEmpty()) {
    event->SetCaption(data.title);
    event->SetTooltip(data.tdata);
  }
  auto* user = new CXTPReportRecordItemText(UserName(data.userid, users));
  for (CXTPReportRecordItem* item : {kind, static_cast<CXTPReportRecordItem*>(time), static_cast<CXTPReportRecordItem*>(event),
                                     static_cast<CXTPReportRecordItem*>(user)}) {
    item->SetBackgroundColor(back);
    item->SetTextColor(text);
    record->AddItem(item);
  }
  m_report.AddRecord(record);
}

// Asked once per user and fill; empty for a user the engine lacks.
CString CViewPaneFileWndContainerHistory::UserName(__int64 nUserId, std::map<__int64, CString>& users) const {
  const auto found = users.find(nUserId);
  if (found != users.end()) return found->second;
  CRKEngine5::SUserInfo info;
  CRKEngine5* engine = HistoryEngine();
  const CString name = engine && engine->GetUser(nUserId, info) ? info.name : CString();
  users[nUserId] = name;
  return name;
}

const CRKFileHistoryEvent* CViewPaneFileWndContainerHistory::EventOf(CXTPReportRow* pRow) const {
  if (!pRow || !pRow->GetRecord() || !pRow->GetRecord()->GetItem(0)) return nullptr;
  const size_t index = pRow->GetRecord()->GetItem(0)->GetItemData();
  return index < m_events.size() ? &m_events[index] : nullptr;
}

void CViewPaneFileWndContainerHistory::FocusRowOf(__int64 nRowId) {
  CXTPReportRows* rows = m_report.GetRows();
  for (int i = 0; i < rows->GetCount(); ++i) {
    const CRKFileHistoryEvent* event = EventOf(rows->GetAt(i));
    if (event && event->Data().rowid == nRowId) return FocusRowAt(i);
  }
}

void CViewPaneFileWndContainerHistory::FocusRowAt(int nIndex) {
  CXTPReportRows* rows = m_report.GetRows();
  if (rows->GetCount() == 0) return;
  CXTPReportRow* row = rows->GetAt(std::min(nIndex, rows->GetCount() - 1));
  m_report.SetFocusedRow(row);
  m_report.EnsureVisible(row);
}

void CViewPaneFileWndContainerHistory::AdoptAndFill() {
  std::vector<UINT> ids;
  UINT focus = 0;
  if (FetchFiles(ids, focus)) FillHistory(ids, focus, false, true);
}

// ---- entries and purges

bool CViewPaneFileWndContainerHistory::AddEntry(const CRKFileHistoryEvent& event, bool bAllFiles) {
  if (m_nFocusedFileId == 0) return false;
  const bool all = bAllFiles && m_selectedFileIds.size() > 1;
  const bool stored = AppendAll(event, all ? m_selectedFileIds : std::vector<UINT>{m_nFocusedFileId});
  FillHistory(m_selectedFileIds, m_nFocusedFileId, true, true);
  return stored;
}

// One transaction: the first failure leaves it to roll back at its end.
bool CViewPaneFileWndContainerHistory::AppendAll(CRKFileHistoryEvent event, const std::vector<UINT>& fileIds) {
  CRKEngine5* engine = HistoryEngine();
  CRKFileHistory* history = HistoryOfEngine();
  if (!engine || !history) return false;
  CSQLiteTransaction transaction(&engine->DB(), false, u"CViewPaneFileWndContainerHistory::AppendAll", __LINE__);
  if (!transaction.BeginTrans()) return false;
  for (size_t i = 0; i < fileIds.size(); ++i) {
    event.Data().oid = fileIds[i];
    if ((m_appendHook && !m_appendHook(i)) || !history->AppendHistory(&event, true)) {
      HistoryLog(u"A history entry could not be stored; no file keeps it.", __LINE__);
      return false;
    }
  }
  return transaction.Commit();
}

bool CViewPaneFileWndContainerHistory::EditEntry(const CRKFileHistoryEvent& event) {
  CRKFileHistory* history = HistoryOfEngine();
  const bool stored = history && history->UpdateHistory(&event);
  FillHistory(m_selectedFileIds, m_nFocusedFileId, true, true);
  return stored;
}

bool CViewPaneFileWndContainerHistory::DeleteFocused() {
  CXTPReportRow* row = m_report.m_hWnd ? m_report.GetFocusedRow() : nullptr;
  const CRKFileHistoryEvent* event = EventOf(row);
  CRKFileHistory* history = HistoryOfEngine();
  if (!event || event->Data().type != CRKFileHistoryEvent::eUserDefined || !history) return false;
  const int index = row->GetIndex();
  const CRKFileHistoryEvent doomed = *event;
  const bool deleted = history->DeleteHistory(&doomed);
  FillHistory(m_selectedFileIds, m_nFocusedFileId, false, true);
  FocusRowAt(index);
  return deleted;
}

bool CViewPaneFileWndContainerHistory::Purge(bool bAllFiles, int nRange, const COleDateTime& date,
                                             bool bKeepUserEntries) {
  bool purged = false;
  if (bAllFiles && m_selectedFileIds.size() > 1) {
    CRKEngine5* engine = HistoryEngine();
    if (!engine) return false;
    CSQLiteTransaction transaction(&engine->DB(), false, u"CViewPaneFileWndContainerHistory::Purge", __LINE__);
    purged = transaction.BeginTrans();
    for (size_t i = 0; purged && i < m_selectedFileIds.size(); ++i)
      purged = PurgeFile(m_selectedFileIds[i], nRange, date, bKeepUserEntries);
    purged = purged && transaction.Commit();
  } else {
    purged = PurgeFile(m_nFocusedFileId, nRange, date, bKeepUserEntries);
  }
  FillHistory(m_selectedFileIds, m_nFocusedFileId, false, true);
  return purged;
}

bool CViewPaneFileWndContainerHistory::PurgeFile(UINT nFileId, int nRange, const COleDateTime& date,
                                                 bool bKeepUserEntries) {
  CRKFileHistory* history = HistoryOfEngine();
  if (!history || nFileId == 0) return false;
  COleDateTime limit;
  if (nRange == ePurgeBeforeDate)
    limit = date;
  else if (nRange == 30 || nRange == 90 || nRange == 365)
    limit = COleDateTime::GetCurrentTime() - COleDateTimeSpan(nRange, 0, 0, 0);
  else if (nRange != ePurgeEverything)
    return false;
  const ULONG mask = bKeepUserEntries ? CRKFileHistory::ePurgeKeepAdded
                                      : CRKFileHistory::ePurgeKeepAdded | CRKFileHistory::ePurgeUserDefined;
  return history->PurgeHistory(nFileId, mask, nRange == ePurgeEverything ? nullptr : &limit);
}

// An entry needs a file: without a focused one it would belong to no file.
bool CViewPaneFileWndContainerHistory::IsCommandEnabled(UINT nID) {
  switch (nID) {
    case eCmdAdd: return m_nFocusedFileId != 0;
    case eCmdDelete: {
      const CRKFileHistoryEvent* event = m_report.m_hWnd ? EventOf(m_report.GetFocusedRow()) : nullptr;
      return event && event->Data().type == CRKFileHistoryEvent::eUserDefined;
    }
    case ID_EDIT_COPY: return m_report.m_hWnd && m_report.CanCopy();
    default: return true;
  }
}

// ---- side-pane operations

void CViewPaneFileWndContainerHistory::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  FillHistory(fileIds, nFocusFileId, false, false);
}

void CViewPaneFileWndContainerHistory::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  if (pAction->action == xtpPaneActionActivated) {
    OnActivated();
    std::vector<UINT> ids;
    UINT focus = 0;
    if (FetchFiles(ids, focus) && (ids != m_selectedFileIds || focus != m_nFocusedFileId))
      FillHistory(ids, focus, false, true);
  } else if (pAction->action == xtpPaneActionExpanding) {
    AdoptAndFill();
  }
}

void CViewPaneFileWndContainerHistory::OnPaneShown() {
  if (m_selectedFileIds.empty() && GetFileWndContainer()) AdoptAndFill();
}

void CViewPaneFileWndContainerHistory::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  if (nState) AdoptAndFill();
}

int CViewPaneFileWndContainerHistory::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      RecalcLayout();
      RedrawNow();
      break;
    case eAppEventEngine:
      if (event.m_pEvent && event.m_pEvent->Major() == kHistoryEngineGroup &&
          event.m_pEvent->Minor() >= kHistoryFirstCode && event.m_pEvent->Minor() <= kHistoryLastCode &&
          std::find(m_selectedFileIds.begin(), m_selectedFileIds.end(), event.m_pEvent->Data1()) !=
              m_selectedFileIds.end())
        StartTimer(kTimer1, kFillDelay);
      break;
    default: break;
  }
  return 0;
}

void CViewPaneFileWndContainerHistory::StoreLayout() {
  SaveReportState();
  StoreSettings();
}

void CViewPaneFileWndContainerHistory::Reload() {
  RecalcLayout();
  FillHistory(m_selectedFileIds, m_nFocusedFileId, true, true);
}

void CViewPaneFileWndContainerHistory::RecalcLayout() {
  LayOutBarsAndChild(&m_report);
}

// ---- the window

void CViewPaneFileWndContainerHistory::CreateHosted() {
  if (m_report.m_hWnd) return;
  if (!m_report.Create(WS_CHILD | WS_VISIBLE, CRect(), this, kIDReport)) {
    HistoryLog(u"The history pane's report could not be created.", __LINE__);
    return;
  }
  AddColumns();
  RestoreReportState();
  RecalcLayout();
  if (CRKResManager* resources = CRKResManager::Instance()) {
    m_pHotKeys = std::make_unique<VXRMHotKeyManager>(resources);
    m_pHotKeys->LoadAccelFromMenu(kContextMenuID, false);
  }
}

// The pane's keys go to the pane while the focus is in it, before the
// frame's own.
BOOL CViewPaneFileWndContainerHistory::PreTranslateMessage(MSG* pMsg) {
  if (m_pHotKeys && m_hWnd && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message)) {
    const HWND focus = ::GetFocus();
    if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) &&
        m_pHotKeys->TranslateAcceleratorW(this, pMsg, false, false, nullptr))
      return TRUE;
  }
  return CViewPaneFileWndContainerBase::PreTranslateMessage(pMsg);
}

bool CViewPaneFileWndContainerHistory::HasContextMenu(UINT nButton) { return nButton == kButtonContextMenu; }

// Below the pane's caption, where the caption button stands.
void CViewPaneFileWndContainerHistory::ShowContextMenu(UINT nButton) {
  if (nButton != kButtonContextMenu || !m_hWnd) return;
  CRect window;
  GetWindowRect(&window);
  ++m_nContextMenus;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kContextMenuID, window.left, window.top, GetCommandBars(), 0);
}

void CViewPaneFileWndContainerHistory::OnReportDoubleClick(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  OnHistoryEdit();
}

void CViewPaneFileWndContainerHistory::AddColumns() {
  struct SColumn {
    const char16_t* captionID;
    const char16_t* tipID;
    int width;
  };
  const SColumn columns[] = {
      {nullptr, nullptr, 24},
      {u"VXR_FILEHISTORY_COLNAME_DATE", u"VXR_FILEHISTORY_COLNAME_DATE_TIP", 50},
      {u"VXR_FILEHISTORY_COLNAME_EVENT", u"VXR_FILEHISTORY_COLNAME_EVENT_TIP", 200},
      {u"VXR_FILEHISTORY_COLNAME_USER", u"VXR_FILEHISTORY_COLNAME_USER_TIP", 120},
  };
  for (int i = 0; i < 4; ++i) {
    const CString caption = columns[i].captionID ? HistoryText(columns[i].captionID) : CString();
    auto* column = new CXTPReportColumn(i, caption, columns[i].width, i == 3);
    if (columns[i].tipID) column->SetTooltip(HistoryText(columns[i].tipID));
    column->SetAllowDrag(FALSE);
    m_report.AddColumn(column);
  }
}

void CViewPaneFileWndContainerHistory::OnFocusPending() { AdoptAndFill(); }

void CViewPaneFileWndContainerHistory::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate();
}

void CViewPaneFileWndContainerHistory::OnSetFocus(CWnd* pOldWnd) {
  if (m_bPendingUpdate) AdoptAndFill();
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (m_report.m_hWnd) m_report.SetFocus();
}

void CViewPaneFileWndContainerHistory::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer1) return;
  StopTimer(kTimer1);
  FillHistory(m_selectedFileIds, m_nFocusedFileId, m_bKeepFocus, true);
}

void CViewPaneFileWndContainerHistory::OnDestroy() {
  StopTimer(kTimer1);
  CViewPaneFileWndContainerBase::OnDestroy();
}

// The focus comes back to the pane whatever the answer.
void CViewPaneFileWndContainerHistory::OnHistoryAdd() {
  if (!IsCommandEnabled(eCmdAdd)) return;
  CRKFileHistoryEvent entry(m_nFocusedFileId, CRKFileHistoryEvent::eUserDefined);
  CDlgHistoryEdit dialog(&entry, true, m_selectedFileIds.size() > 1, true, this);
  if (dialog.DoModal() == IDOK) {
    CWaitCursor wait;
    AddEntry(entry, dialog.IsAllFiles());
  }
  if (m_hWnd) SetFocus();
}

// Only a user entry's date, title and text can change.
void CViewPaneFileWndContainerHistory::OnHistoryEdit() {
  const CRKFileHistoryEvent* focused = m_report.m_hWnd ? EventOf(m_report.GetFocusedRow()) : nullptr;
  if (!focused) return;
  CRKFileHistoryEvent edited = *focused;
  const bool own = edited.Data().type == CRKFileHistoryEvent::eUserDefined;
  CDlgHistoryEdit dialog(&edited, own, false, own, this);
  if (dialog.DoModal() == IDOK) {
    CWaitCursor wait;
    EditEntry(edited);
  }
  if (m_hWnd) SetFocus();
}

void CViewPaneFileWndContainerHistory::OnHistoryPurge() {
  CDlgHistoryPurge dialog(m_selectedFileIds.size() > 1, this);
  if (dialog.DoModal() == IDOK) {
    CWaitCursor wait;
    Purge(dialog.m_bAllFiles, dialog.m_nRange, dialog.m_date, dialog.m_bKeepUserEntries);
  }
  if (m_hWnd) SetFocus();
}

void CViewPaneFileWndContainerHistory::OnHistoryConfigure() {
  VXPropertyEditorDlg dialog(u"filewnd.panels.history.conf", HistoryText(u"VXR_FILEHISTORY_CONFIGUREDIALOGCAPTION"),
                             VXPGetPropertyContainers(), false, false, this);
  dialog.DoModal();
  RecalcLayout();
  FillHistory(m_selectedFileIds, m_nFocusedFileId, true, true);
  if (!m_hWnd) return;
  SetFocus();
  if (CWnd* owner = GetParent()) owner->Invalidate();
}

void CViewPaneFileWndContainerHistory::OnHistoryDelete() {
  if (!VXGUIKeyboard::CTRLPressed()) {
    CRKResManager* resources = CRKResManager::Instance();
    if (!resources ||
        resources->ShowTaskDialog(u"VXR_MSG_FILEWND_HIST_DELEVENT", this, kHistoryTaskYesNo) != kHistoryTaskYes)
      return;
  }
  CWaitCursor wait;
  DeleteFocused();
}

void CViewPaneFileWndContainerHistory::OnUpdateHistoryCommand(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID));
}

void CViewPaneFileWndContainerHistory::OnEditCopy() {
  if (m_report.m_hWnd) m_report.Copy();
}

void CViewPaneFileWndContainerHistory::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(IsCommandEnabled(ID_EDIT_COPY)); }
