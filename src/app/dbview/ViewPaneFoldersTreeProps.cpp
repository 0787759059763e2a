// CViewPaneFoldersTreeProps: the templates, the window, the statistics
// worker, the display of the shown node and the refreshes (see
// ViewPaneFoldersTreeProps.h); the edits are in
// ViewPaneFoldersTreePropsEdit.cpp.
#include "src/app/dbview/ViewPaneFoldersTreeProps.h"

#include "base/RKException.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngineFrame.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

using Props = CViewPaneFoldersTreeProps;

constexpr LCID kFolderPropsLocale = 1024;

// One row of the table below: what a property is built from, the container that groups it for
// display, and the rule for its read-only state.
struct SFolderPropsTemplate {
  VXPropertySchema::EType type;
  int id;
  const char16_t* key;
  DWORD flags;
  int container;
  // Read-only always, or only while the database is.
  enum EReadOnly { eAlways, eWhenDbReadOnly } readOnly;
};

// Containers 0, 1 and 2 hold the folder, drive and database rows. Each CProps object builds the
// whole table, and the Fill methods then load a single container from the object that belongs to
// the shown kind.
constexpr SFolderPropsTemplate kFolderPropsTemplates[] = {
    {VXPropertySchema::TypeString, Props::ePropPath, u"objectproperties.folder.path", 0x10000, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeBool, Props::ePropOffline, u"objectproperties.folder.offline", 0x14, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropNeedsRescan, u"objectproperties.folder.needsrefresh", 0x8000, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropName, u"objectproperties.folder.name", 0x10000, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeString, Props::ePropFriendlyName, u"objectproperties.folder.friendlyname", 0x10000, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeString, Props::ePropComment, u"objectproperties.folder.comment", 0x50000, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeString, Props::ePropFiles, u"objectproperties.folder.numberoffiles", 0, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropSize, u"objectproperties.folder.totalsize", 0x804, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropSubFolders, u"objectproperties.folder.subfolders", 0x804, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeDateTime, Props::ePropModified, u"objectproperties.folder.lastmodified", 0, 0,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeInteger, Props::ePropThumbnail, u"objectproperties.folder.thumbnail", 0x2000, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeStringChoice, Props::ePropColorCoded, u"objectproperties.folder.colorcoded", 0, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeColor, Props::ePropTextColor, u"objectproperties.folder.textcolor", 0, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeColor, Props::ePropBackColor, u"objectproperties.folder.backcolor", 0, 0,
     SFolderPropsTemplate::eWhenDbReadOnly},
    {VXPropertySchema::TypeString, Props::ePropDriveName, u"objectproperties.drive.name", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveFileSystem, u"objectproperties.drive.filesystem", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveLabel, u"objectproperties.drive.label", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveSerial, u"objectproperties.drive.serial", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveTotal, u"objectproperties.drive.totalsize", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveUsed, u"objectproperties.drive.used", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDriveFree, u"objectproperties.drive.free", 0, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeInteger, Props::ePropDriveAvailable, u"objectproperties.drive.available", 0x400, 1,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbName, u"objectproperties.db.name", 0x10000, 2,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbSize, u"objectproperties.db.size", 0, 2,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbFolders, u"objectproperties.db.folders", 0, 2,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbFiles, u"objectproperties.db.files", 0, 2,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbCategories, u"objectproperties.db.categories", 0, 2,
     SFolderPropsTemplate::eAlways},
    {VXPropertySchema::TypeString, Props::ePropDbManagedSize, u"objectproperties.db.managedfilesize", 0, 2,
     SFolderPropsTemplate::eAlways},
};

COrvidaApp* FolderPropsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Answers null for a missing engine and for a closed one alike, so callers need one test. They ask
// again on each use and keep no pointer from an earlier call.
CRKEngine5* FolderPropsEngine() {
  COrvidaApp* app = FolderPropsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

const VXNLSLocale& FolderPropsLocale() {
  static const VXNLSLocale locale;
  return locale;
}

template <typename T>
CString FolderPropsNumber(T value) {
  return FolderPropsLocale().Number(value, kFolderPropsLocale, 0, nullptr);
}

CString FolderPropsSize(ULONGLONG bytes, bool whole = false) {
  return FolderPropsLocale().FileSize(static_cast<__int64>(bytes), whole);
}

CString FolderPropsPair(const CString& first, const CString& second) {
  CString text;
  text.Format(u"%s (%s)", first.GetString(), second.GetString());
  return text;
}

// The doubled percent sign prints as one: a size of "50 GB" and a share of 25 give "50 GB (25%)".
CString FolderPropsShare(const CString& size, double percent) {
  CString text;
  text.Format(u"%s (%s%%)", size.GetString(), FolderPropsNumber(percent).GetString());
  return text;
}

// Without a resource manager the id itself is shown, so a row still has some text.
CString FolderPropsString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

// Sets or clears just the given bits and leaves the others: options 5 with option 4 switched off
// become 1. A missing property or template is ignored.
void FolderPropsFlag(VXProperty* property, DWORD option, bool on) {
  if (!property || !property->Template()) return;
  DWORD& options = property->Template()->Properties().Options;
  options = on ? (options | option) : (options & ~option);
}

void FolderPropsReadOnly(VXProperty* property, bool readOnly) {
  if (property && property->Template()) property->Template()->SetReadOnly(readOnly);
}

// A worker copies the period when it is constructed, so a change here affects workers made later
// and not one already running.
std::atomic<DWORD> g_folderPropsPeriod{VXVPFTPStatsDelegate::kPeriod};
std::atomic<bool> g_folderPropsReleased{false};

}  // namespace

// ---- the statistics worker

VXVPFTPStatsDelegate::VXVPFTPStatsDelegate(CViewPaneFoldersTreeProps* pPane, CRKEngine5* pEngine)
    : VXDelegate(u"StatsDelegate"),
      m_pPane(pPane),
      m_pEngine(pEngine),
      m_hWnd(pPane ? pPane->GetSafeHwnd() : nullptr),
      m_dwPeriod(g_folderPropsPeriod.load()) {}

// Both waits are unlimited because the thread uses this object's members; destruction must not go
// on until the thread has ended.
VXVPFTPStatsDelegate::~VXVPFTPStatsDelegate() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

// The matching destructor puts back kPeriod, not the value found here, so these scopes are not
// meant to be nested.
VXVPFTPStatsDelegate::PeriodForTesting::PeriodForTesting(DWORD dwPeriod) { g_folderPropsPeriod = dwPeriod; }
VXVPFTPStatsDelegate::PeriodForTesting::~PeriodForTesting() { g_folderPropsPeriod = kPeriod; }
bool VXVPFTPStatsDelegate::LastReleasedForTesting() { return g_folderPropsReleased.load(); }

// Runs on the worker thread. Each period in which a database is shown it queries the statistics
// and then posts kStatsMessage, on which the pane's WindowProc shows the node again.
DWORD VXVPFTPStatsDelegate::Invoke() {
  g_folderPropsReleased = false;
  // The wait is both the pause between rounds and the stop check: a timeout starts a round, while
  // a signalled kill event, or a failed wait, ends the loop. A stop request therefore does not
  // have to sit out the period.
  while (::WaitForSingleObject(KillEvent(), m_dwPeriod) == WAIT_TIMEOUT) {
    // For any other kind of node, or without an engine, the thread goes straight back to waiting
    // and asks the engine nothing.
    if (!m_pPane || m_pPane->GetShownKind() != CViewPaneFoldersTreeProps::eKindDatabase || !m_pEngine) continue;
    try {
      CRKEngine5::SStats stats;
      // The figures themselves are not passed on: the message carries no data, and FillDatabase
      // asks the engine again on the GUI thread. The message is posted, not sent, because the GUI
      // thread may be waiting for this thread to stop, and a sent message would then block both.
      m_pEngine->GetStats(stats);
      ++m_nRounds;
      ::PostMessageW(m_hWnd, CViewPaneFoldersTreeProps::kStatsMessage, 0, 0);
    } catch (...) {
      // A failed round is logged and the loop goes on, so one error does not end the updates.
      if (CTZLLogfile* log = m_pEngine->Log()) log->AddCurrentException(__LINE__, u"ViewPaneFoldersTreeProps");
    }
  }
  if (m_pEngine) {
    try {
      // Has to run on the worker itself, since the instance to remove is named by the current
      // thread's id. The result is kept for LastReleasedForTesting.
      g_folderPropsReleased = m_pEngine->DB().RemoveInstance(::GetCurrentThreadId());
    } catch (...) {
      // The worker ends in any case; the connection goes with the database.
    }
  }
  return 0;
}

// ---- the templates

CViewPaneFoldersTreeProps::CProps::CProps(bool bReadOnlyDb) {
  // The templates are made with or without a resource manager; without one they come from the
  // table alone, so the Fill methods still find their rows.
  CRKResManager* resources = CRKResManager::Instance();
  for (const SFolderPropsTemplate& row : kFolderPropsTemplates) {
    if (resources)
      resources->AddObjectPropertiesTemplate(this, row.type, row.id, row.key, 0, row.flags, row.container);
    else
      AddTemplate(row.type, row.id, row.container, row.key, 0, row.flags, row.key, u"");
    VXProperty* property = VXPGetProperty(row.id);
    if (!property || !property->Template()) continue;
    // In a writable database just the eAlways rows are locked; in a read-only one every row is.
    // The Fill methods later adjust some folder rows to the folder shown.
    FolderPropsReadOnly(property, row.readOnly == SFolderPropsTemplate::eAlways || bReadOnlyDb);
  }
  FolderPropsFlag(VXPGetProperty(ePropPath), VXPropertyXTPGrid::kOptionMultiline | VXPropertyXTPGrid::kOptionReadOnly,
                  true);
  FolderPropsFlag(VXPGetProperty(ePropComment), VXPropertyXTPGrid::kOptionMultiline, true);
  FolderPropsFlag(VXPGetProperty(ePropDbName), VXPropertyXTPGrid::kOptionMultiline | VXPropertyXTPGrid::kOptionReadOnly,
                  true);
  if (VXProperty* thumb = VXPGetProperty(ePropThumbnail)) {
    // Index -1 stands for no thumbnail. The range 0 to 0 is a placeholder until
    // FillFolderThumbnail sets it from the folder's file count.
    thumb->SetInt(-1);
    if (thumb->Template()) thumb->Template()->SetMinMaxInt(0, 0);
  }
  // A choice that already has a value is left alone; a null one starts with the entry whose data
  // is 0.
  if (VXProperty* mode = VXPGetProperty(ePropColorCoded); mode && mode->IsNull())
    (void)mode->SetStringChoiceFromData(0);
  // A null colour means that none is set, which differs from black, whose value is 0.
  for (int id : {ePropTextColor, ePropBackColor})
    if (VXProperty* color = VXPGetProperty(id)) color->SetNull(true);
  if (VXProperty* available = VXPGetProperty(ePropDriveAvailable)) {
    FolderPropsFlag(available, VXPropertyXTPGrid::kOptionHighlight, true);
    // The free-space row is shown without a caption of its own.
    if (available->Template()) available->Template()->Properties().Name.Empty();
  }
}

// ---- the window

BEGIN_MESSAGE_MAP(CViewPaneFoldersTreeProps, CViewPaneGridBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewPaneFoldersTreeProps::CViewPaneFoldersTreeProps(CDBTreeWnd* pTreeWnd, CViewWndClientBase* pClient)
    : CViewPaneGridBase(pClient, kPaneId, kLayoutKey),
      m_pTreeWnd(pTreeWnd),
      m_folderProps(FolderPropsEngine() && FolderPropsEngine()->IsReadOnly()),
      m_driveProps(FolderPropsEngine() && FolderPropsEngine()->IsReadOnly()),
      m_databaseProps(FolderPropsEngine() && FolderPropsEngine()->IsReadOnly()) {}

// DestroyWindow comes first, so that OnDestroy asks the worker to stop. Resetting the worker then
// waits until its thread has really ended, while the members it reads through the pane pointer
// still exist.
CViewPaneFoldersTreeProps::~CViewPaneFoldersTreeProps() {
  if (m_hWnd) DestroyWindow();
  m_pStatsWorker.reset();
}

int CViewPaneFoldersTreeProps::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneGridBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // Returning -1 makes Windows destroy the new window, so a pane without its grid does not come
  // into being.
  if (!CreateGrid()) return -1;
  m_grid.SetCopyMode(VXPropertyXTPGrid::eCopyCaptionAndValue);
  m_grid.AddValidator(new PGTPGridValidatorFTP(&m_grid, m_folderProps.VXPGetPropertyContainer(eContainerFolder), this));
  // Starts in the empty state: the kind is eKindNone and the grid is hidden, which also keeps the
  // worker idle until a database node is shown.
  ShowNode(nullptr);
  UpdateColors();
  LoadLayout();
  // Made last, because the worker copies the window handle in its constructor and may post to it
  // as soon as it runs.
  m_pStatsWorker = std::make_unique<VXVPFTPStatsDelegate>(this, FolderPropsEngine());
  m_pStatsWorker->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
  return 0;
}

void CViewPaneFoldersTreeProps::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerRefresh);
  if (m_grid.m_hWnd) m_grid.ResetContent();
  // This wait is limited to kStopWait so that closing the window is not held up by a long query;
  // the worker's destructor waits for whatever remains.
  if (m_pStatsWorker) m_pStatsWorker->KillAndWait(kStopWait);
  GetHotKeyManager().Enable(false);
  OnStoreWorkspaceData();
  CViewPaneGridBase::OnDestroy();
}

// Handles the worker's message and the grid's notifications ahead of the message map; everything
// else goes to the base. Grid notifications other than the two below are answered with 0 and have
// no effect.
LRESULT CViewPaneFoldersTreeProps::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStatsMessage) {
    Reshow();
    return 0;
  }
  if (message != XTPWM_PROPERTYGRID_NOTIFY) return CViewPaneGridBase::WindowProc(message, wParam, lParam);
  // Edits are applied for a folder only; the drive and database rows are read-only in the table.
  if (wParam == XTP_PGN_ITEMVALUE_CHANGED && m_nShownKind == eKindFolder) {
    auto* item = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
    if (item && !item->IsCategory()) ApplyFolderEdit(item);
  } else if (wParam == XTP_PGN_INPLACEBUTTONDOWN) {
    // For this notification lParam is the button, not the item, so the row has to be fetched from
    // it.
    const auto* button = reinterpret_cast<CXTPPropertyGridInplaceButton*>(lParam);
    const auto* item = button ? dynamic_cast<VXPropertyXTPGridItem*>(button->GetItem()) : nullptr;
    m_bInPlaceButton = true;
    // The scan command is posted, so it runs after the grid has finished with the button press and
    // not in the middle of it.
    if (item && item->GetID() == ePropNeedsRescan && AfxGetMainWnd())
      AfxGetMainWnd()->PostMessage(WM_COMMAND, 45423, 0);  // ID_CMD_FOLDER_SCANFOLDER
    m_bInPlaceButton = false;
  }
  return 0;
}

// The rescan row is refused for a folder even when FillFolderState has made its template writable:
// it is worked by its button, not by typing. A row without a property or template counts as
// editable.
bool CViewPaneFoldersTreeProps::CanEditRow(VXPropertyXTPGridItem* pItem) {
  if (!pItem) return false;
  if (m_nShownKind == eKindFolder && pItem->GetID() == ePropNeedsRescan) return false;
  const VXProperty* property = pItem->GetProperty();
  return !(property && property->Template() && property->Template()->IsReadOnly());
}

// ---- events and the refresh timer

int CViewPaneFoldersTreeProps::OnAppEvent(const SAppEvent& event) {
  CViewPaneGridBase::OnAppEvent(event);
  if (!m_hWnd) return 0;
  // A shown database is left out because the statistics worker already refreshes it periodically.
  if (event.m_nType == eAppEventEngine && event.m_pEvent && event.m_pEvent->Major() == CRKEngine5::kEventGroup &&
      m_nShownKind != eKindDatabase) {
    const COrvidaApp* app = FolderPropsApp();
    // While a batch runs, engine events just set a flag. However many arrive, the batch's end
    // causes one refresh, and none if the flag was not set.
    if (app && app->GetRunningBatchType() != 0)
      m_bPendingRefresh = true;
    else
      RefreshLater(kRefreshDelay);
  } else if (event.m_nType == eAppEventBatchEnd && m_bPendingRefresh) {
    m_bPendingRefresh = false;
    Reshow();
  }
  return 0;
}

void CViewPaneFoldersTreeProps::RefreshLater(UINT nDelay) {
  // Setting a timer that is already running restarts it, so a burst of events ends in one refresh,
  // nDelay milliseconds after the last of them.
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerRefresh, nDelay, nullptr);
}

void CViewPaneFoldersTreeProps::OnTimer(UINT_PTR nIDEvent) {
  CViewPaneGridBase::OnTimer(nIDEvent);
  // While an in-place button is being handled the timer is left running, so the refresh is not
  // lost but tried again at the next tick. Otherwise it is stopped below, since a window timer
  // repeats until it is killed.
  if (nIDEvent != eTimerRefresh || m_bInPlaceButton) return;
  ::KillTimer(m_hWnd, eTimerRefresh);
  Reshow();
}

// ---- the display

void CViewPaneFoldersTreeProps::ShowNode(const CDBFolderTree::NodePtr& node) {
  // The grid must exist: this is reached from OnCreate after CreateGrid, and also from messages
  // that may come when the grid is gone.
  if (!m_grid.m_hWnd) return;
  // Compared before the next line overwrites the shown kind; afterwards the answer would be true
  // for any node.
  const bool sameKind = node && node->Type == m_nShownKind;
  m_nShownKind = node ? node->Type : eKindNone;
  m_nShownFolderId = node ? node->FolderId : 0;
  m_nShownNodeId = node ? node->Id : 0;
  m_strShownKey = node ? node->GetKey() : CString();
  // Read before a Fill method reloads the grid, which replaces the rows and with them the
  // selection.
  const int index = SelectedRowIndex();
  // Three outcomes: filled shows the grid, neither hides it, and kept leaves the grid and its
  // visibility untouched because the folder could not be read.
  bool filled = false, kept = false;
  try {
    switch (node ? node->Type : eKindNone) {
      // The flag is set after the call in the same statement, so an engine exception leaves it
      // false and the grid is hidden below.
      case eKindDatabase: FillDatabase(), filled = true; break;
      case eKindDrive:
      case eKindMedium: FillDrive(node), filled = true; break;
      case eKindFolder: filled = FillFolder(node), kept = !filled; break;
      default: break;
    }
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(e.GetErrorMessage().c_str()), __LINE__, u"ViewPaneFoldersTreeProps");
  }
  if (kept) return;
  // The row is selected again only within the same kind, because the same index means a different
  // property in another container.
  if (filled && sameKind) SelectRowIndex(index);
  m_grid.ShowWindow(filled ? SW_SHOW : SW_HIDE);
  m_grid.EnableWindow(filled ? TRUE : FALSE);
  // With the grid hidden the pane's own surface shows, and it has to be painted.
  if (!filled) Invalidate();
}

// Numbers of the folder model restart when it is rebuilt: a node found by
// its number counts only while it is still the same drive, medium or root.
void CViewPaneFoldersTreeProps::Reshow() {
  ++m_nReshows;
  const COrvidaApp* app = FolderPropsApp();
  CDBFolderTree* model = app ? app->GetFolderTree() : nullptr;
  CDBFolderTree::NodePtr node;
  // A folder is looked up by its engine id and needs no key comparison; the other kinds go by node
  // number and key. When nothing matches, the node stays null and ShowNode empties the pane.
  if (model && m_nShownKind == eKindFolder)
    node = model->SearchFolder(m_nShownFolderId);
  else if (model && m_nShownKind != eKindNone && model->FindNode(m_nShownNodeId, node) && node &&
           node->GetKey() != m_strShownKey)
    node.reset();
  ShowNode(node);
}

void CViewPaneFoldersTreeProps::FillDatabase() {
  CRKEngine5* engine = FolderPropsEngine();
  if (!engine) return;
  // The result goes into a member, and the rows below are all taken from this one snapshot.
  engine->GetStats(m_stats);
  CProps& props = m_databaseProps;
  props.VXPGetProperty(ePropDbName)->SetString(ShownPath(engine->DB().GetFileName()));
  props.VXPGetProperty(ePropDbSize)->SetString(FolderPropsSize(m_stats.DBFileSize));
  props.VXPGetProperty(ePropDbManagedSize)->SetString(FolderPropsSize(m_stats.TotalFileSize));
  props.VXPGetProperty(ePropDbFolders)->SetString(FolderPropsNumber(static_cast<unsigned int>(m_stats.Folders)));
  props.VXPGetProperty(ePropDbFiles)->SetString(FolderPropsNumber(static_cast<unsigned int>(m_stats.Files)));
  props.VXPGetProperty(ePropDbCategories)->SetString(FolderPropsNumber(static_cast<unsigned int>(m_stats.Groups)));
  m_grid.LoadContainers({props.VXPGetPropertyContainer(eContainerDatabase)});
}

// With 200 total and 50 free, used is 150, which gives 75 and 25 percent. If free exceeds total,
// used is 0 instead of wrapping round to a huge unsigned number.
void CViewPaneFoldersTreeProps::DrivePercents(ULONGLONG nTotal, ULONGLONG nFree, double& dUsed, double& dFree) {
  const ULONGLONG used = nTotal > nFree ? nTotal - nFree : 0;
  // A total of 0, as after a failed query, is divided by 1 instead, so that 0 total and 0 free
  // give 0 percent each.
  const double base = nTotal == 0 ? 1.0 : static_cast<double>(nTotal);
  dUsed = static_cast<double>(used) * 100.0 / base;
  dFree = static_cast<double>(nFree) * 100.0 / base;
}

void CViewPaneFoldersTreeProps::FillDrive(const CDBFolderTree::NodePtr& node) {
  CProps& props = m_driveProps;
  const CDBFolderTree::NodePtr drive = node->GetDrive();
  // A node without a drive above it is taken by its own name.
  const CString name = drive ? drive->Name : node->Name;
  CRKEngine5* engine = FolderPropsEngine();
  VXFileSystem* files = engine ? engine->FileSystem() : nullptr;
  VXFileSystem::SVolumeInfo volume;
  const bool online = files && files->GetVolumeInfo(name, volume);
  // The same property object serves one drive after another, so these rows are cleared first;
  // otherwise an offline drive would show the volume data of the one before.
  for (int id : {ePropDriveFileSystem, ePropDriveLabel, ePropDriveSerial}) props.VXPGetProperty(id)->SetString(u"");
  if (online) {
    ULONGLONG total = 0, free = 0;
    // A failed query counts as 0 bytes and the remaining rows are still filled.
    if (!files->GetDiskBytes(name, total)) total = 0;
    if (!files->GetDiskFreeBytes(name, free)) free = 0;
    double usedPercent = 0, freePercent = 0;
    DrivePercents(total, free, usedPercent, freePercent);
    props.VXPGetProperty(ePropDriveName)->SetString(ShownMountPoint(name));
    props.VXPGetProperty(ePropDriveTotal)->SetString(FolderPropsSize(total, true));
    props.VXPGetProperty(ePropDriveUsed)
        ->SetString(FolderPropsShare(FolderPropsSize(total > free ? total - free : 0), usedPercent));
    props.VXPGetProperty(ePropDriveFree)
        ->SetString(FolderPropsShare(FolderPropsSize(free), freePercent));
    // The row holds the free share in whole percent, with the fraction cut off: 24.9 becomes 24.
    props.VXPGetProperty(ePropDriveAvailable)->SetInt(static_cast<__int64>(freePercent));
    props.VXPGetProperty(ePropDriveFileSystem)->SetString(volume.m_strFileSystemName);
    props.VXPGetProperty(ePropDriveLabel)->SetString(volume.m_strVolumeName);
    props.VXPGetProperty(ePropDriveSerial)->SetString(VXFileSystem::FormatVolumeSerialNumber(volume.m_dwSerialNumber));
  } else {
    props.VXPGetProperty(ePropDriveName)
        ->SetString(FolderPropsPair(ShownMountPoint(name), FolderPropsString(u"VXR_DBCLIENT_FOLDERS_OFFLINE")));
    for (int id : {ePropDriveTotal, ePropDriveUsed, ePropDriveFree}) props.VXPGetProperty(id)->SetString(u"");
    props.VXPGetProperty(ePropDriveAvailable)->SetInt(0);
  }
  // Must follow the block above: a medium shows the label and serial recorded in its node,
  // replacing those of whatever volume is in the drive now. They are therefore shown even when the
  // drive is offline.
  if (node->Type == eKindMedium) {
    props.VXPGetProperty(ePropDriveLabel)->SetString(node->MediumLabel);
    props.VXPGetProperty(ePropDriveSerial)->SetString(VXFileSystem::FormatVolumeSerialNumber(node->MediumSerial));
  }
  m_grid.LoadContainers({props.VXPGetPropertyContainer(eContainerDrive)});
}

// Returns false before any row is touched when there is no open engine or the folder cannot be
// read; ShowNode then keeps what the grid shows.
bool CViewPaneFoldersTreeProps::FillFolder(const CDBFolderTree::NodePtr& node) {
  CRKEngine5* engine = FolderPropsEngine();
  CRKFolder5 folder;
  if (!engine || engine->GetFolder(node->FolderId, &folder) != rk::kEngineSuccess) return false;
  CProps& props = m_folderProps;
  const bool readOnlyDb = engine->IsReadOnly();
  CString path(folder.URI().WindowsPath().c_str());
  VXFileSystem* files = engine->FileSystem();
  // Asked with the path as the record gives it; the trailing backslash is removed afterwards, for
  // display. Without a file system the folder counts as offline.
  const bool offline = !files || !files->DirectoryOnline(path, folder.MediaSerialDW());
  VXFileSystem::RemoveBackslash(path);
  props.VXPGetProperty(ePropPath)->SetString(ShownPath(path));
  props.VXPGetProperty(ePropName)->SetString(ShownName(CString(folder.URI().LastName().c_str())));
  props.VXPGetProperty(ePropFriendlyName)->SetString(ShownName(folder.FriendlyName()));
  props.VXPGetProperty(ePropComment)->SetString(folder.Comment());
  // These three rows can be edited only while the folder is online and the database writable. The
  // state is set on each fill, because the same templates serve the next folder.
  for (int id : {ePropName, ePropFriendlyName, ePropComment})
    FolderPropsReadOnly(props.VXPGetProperty(id), offline || readOnlyDb);
  props.VXPGetProperty(ePropModified)->SetDateTime(COleDateTime(folder.LastUpdate()), nullptr);
  FillFolderCounts(folder, *engine);
  VXProperty* online = props.VXPGetProperty(ePropOffline);
  // The row holds the opposite of what its id suggests: true means the folder is online. It is
  // highlighted when the folder is offline.
  online->SetBool(!offline);
  FolderPropsFlag(online, VXPropertyXTPGrid::kOptionHighlight, offline);
  FillFolderState(folder, readOnlyDb);
  FillFolderThumbnail(folder);
  FillFolderColors(folder, readOnlyDb);
  // The rows are loaded last, once their values, flags and read-only states are all set for this
  // folder.
  m_grid.LoadContainers({props.VXPGetPropertyContainer(eContainerFolder)});
  return true;
}

void CViewPaneFoldersTreeProps::FillFolderCounts(const CRKFolder5& folder, CRKEngine5& engine) {
  CProps& props = m_folderProps;
  std::vector<UINT> all;
  // The last argument takes in the sub-folders. A folder with 12 files of its own and 340 in its
  // whole branch shows "12 (340)".
  engine.GetFolderFiles(folder.Oid(), all, true);
  props.VXPGetProperty(ePropFiles)->SetString(
      FolderPropsPair(FolderPropsNumber(static_cast<unsigned int>(folder.Files().size())),
                      FolderPropsNumber(static_cast<unsigned int>(all.size()))));
  // Own size and branch size are shown as the same kind of pair. The count is a required output of
  // both calls and is not used.
  __int64 own = 0, total = 0, count = 0;
  engine.CalculateFolderFileSize(folder.Oid(), false, own, count, nullptr, nullptr);
  engine.CalculateFolderFileSize(folder.Oid(), true, total, count, nullptr, nullptr);
  props.VXPGetProperty(ePropSize)->SetString(
      FolderPropsPair(FolderPropsSize(static_cast<ULONGLONG>(own)), FolderPropsSize(static_cast<ULONGLONG>(total))));
  // The record's child list holds the direct sub-folders; the engine's
  // GetFolderChildren walks every depth.
  props.VXPGetProperty(ePropSubFolders)->SetString(FolderPropsNumber(static_cast<unsigned int>(folder.Children().size())));
}

void CViewPaneFoldersTreeProps::FillFolderState(const CRKFolder5& folder, bool bReadOnlyDb) {
  VXProperty* rescan = m_folderProps.VXPGetProperty(ePropNeedsRescan);
  const bool pending = (folder.Flags() & CRKFolder5::eFlagPending) != 0;
  // A folder that is not pending is locked in any case; a pending one is locked only if the
  // database is read-only.
  FolderPropsReadOnly(rescan, pending ? bReadOnlyDb : true);
  FolderPropsFlag(rescan, VXPropertyXTPGrid::kOptionHighlight, pending);
  rescan->SetString(FolderPropsString(pending ? u"VXR_IDSCORE_BOOLYES" : u"VXR_IDSCORE_BOOLNO"));
}

// The grid draws no thumbnails yet: the row holds the index into the
// folder's own files, which an edit turns back into the file.
void CViewPaneFoldersTreeProps::FillFolderThumbnail(const CRKFolder5& folder) {
  VXProperty* thumb = m_folderProps.VXPGetProperty(ePropThumbnail);
  // This copy is what the row's index refers to, so index and list have to be set together.
  m_thumbFiles = folder.Files();
  // The row is hidden when the folder has no files of its own, or when its thumbnail is a
  // protected file and protected files are not being shown.
  bool hidden = m_thumbFiles.empty();
  const COrvidaApp* app = FolderPropsApp();
  CRKEngine5* engine = FolderPropsEngine();
  if (!hidden && folder.Thumbnail() != 0 && app && !app->AreProtectedFilesShown() && engine &&
      engine->CollectionManager().GetFileProtection(folder.Thumbnail()))
    hidden = true;
  if (thumb->Template()) {
    thumb->Template()->SetHidden(hidden);
    // Five files allow the indexes 0 to 4; an empty list gives 0 to 0, not a maximum of -1.
    thumb->Template()->SetMinMaxInt(0, m_thumbFiles.empty() ? 0 : static_cast<__int64>(m_thumbFiles.size()) - 1);
  }
  // Thumbnail id 0 means none is set. With files 11, 12 and 13 and thumbnail 12 the index is 1;
  // with no thumbnail, or one that is not among the folder's own files, it stays -1.
  __int64 index = -1;
  for (size_t i = 0; i < m_thumbFiles.size() && folder.Thumbnail() != 0; ++i)
    if (m_thumbFiles[i] == folder.Thumbnail()) index = static_cast<__int64>(i);
  thumb->SetInt(index);
}

void CViewPaneFoldersTreeProps::FillFolderColors(const CRKFolder5& folder, bool bReadOnlyDb) {
  CProps& props = m_folderProps;
  for (int id : {ePropColorCoded, ePropTextColor, ePropBackColor})
    FolderPropsReadOnly(props.VXPGetProperty(id), bReadOnlyDb);
  const DWORD mode = folder.ColorCodeSettings();
  if (mode > 2) return;
  (void)props.VXPGetProperty(ePropColorCoded)->SetStringChoiceFromData(mode);
  VXProperty* text = props.VXPGetProperty(ePropTextColor);
  VXProperty* back = props.VXPGetProperty(ePropBackColor);
  // Both colours are emptied first, so that nothing of the previous folder remains when this one
  // has no colours of its own.
  text->SetNull(true);
  back->SetNull(true);
  // Mode 1 is the one with colours of the folder's own, and each colour has its own flag: with
  // just the text flag set, the text colour is shown and the background stays null.
  if (mode == 1) {
    if (folder.Flags() & eFolderFlagTextColor) text->SetColor(static_cast<DWORD>(folder.TextColor()));
    if (folder.Flags() & eFolderFlagBackColor) back->SetColor(static_cast<DWORD>(folder.BackColor()));
  }
  // Replaces the state the loop above gave the two colour rows: they can be edited in mode 1 of a
  // writable database and are locked otherwise, while the mode row depends on the database alone.
  FolderPropsReadOnly(text, mode != 1 || bReadOnlyDb);
  FolderPropsReadOnly(back, mode != 1 || bReadOnlyDb);
}

