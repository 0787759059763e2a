// CViewWndDatabaseClient: the go-to operations, the commands of the area's
// own map and the searches that open Result tabs. A search needs the
// selection of the selected tab's client, runs a query task on a new query
// of the engine and opens a Result tab with what it found; a run that
// fails or finds nothing opens none. The searches that ask through a
// dialog first (visual query, sketch, GPS distance) come with their
// dialogs: until then their commands are not in the map and show disabled;
// the run-again of the visual query reads the dialog's stored choices.
#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dialogs/DlgSearchVisualQuery.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksQuery.h"
#include "ui/CommonCtrls.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"

namespace {

// The cast gives null when there is no application object or it is of another class, so the
// helpers and handlers here test the result before they use it.
COrvidaApp* DatabaseClientApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null stands for a missing application as well as for an application without an engine, so one
// test by the caller covers both.
CRKEngine5* DatabaseClientEngine() {
  COrvidaApp* app = DatabaseClientApp();
  return app ? app->GetEngine() : nullptr;
}

void DatabaseClientBeep() { ::MessageBeep(MB_OK); }

// The tab under a point of the tab control, or -1.
int DatabaseClientTabAt(const CViewWndDatabaseClient::CVWDCTab* tabs, CPoint point) {
  // Before the tab control has its window there is nothing to send the message to, so the answer
  // is the same -1 that TCM_HITTEST gives for a point outside every tab.
  if (!tabs || !tabs->m_hWnd) return -1;
  TCHITTESTINFO hit{};
  // TCM_HITTEST takes the point in the tab control's own client coordinates, so callers must not
  // pass screen coordinates.
  hit.pt = point;
  return static_cast<int>(::SendMessageW(tabs->m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

VXProperty* DatabaseClientSetting(int id) {
  COrvidaApp* app = DatabaseClientApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

}  // namespace

// ---- the go-to operations

void CViewWndDatabaseClient::GotoFolder(UINT nFolderId, UINT nFileId) {
  CWaitCursor wait;
  // The tab is selected before the client is asked for anything, because a client that was never
  // shown loads when its tab is first selected.
  SelectTab(eTabFolders);
  if (CViewWndClientBase* folders = GetClient(eTabFolders)) {
    // The second argument is true only when no file is asked for: folder 12 with file 0 passes
    // true, folder 12 with file 7 passes false and then selects file 7 below.
    folders->SelectFolder(nFolderId, nFileId == 0);
    if (nFileId) folders->SelectFiles({nFileId}, nFileId);
  }
  Invalidate();
}

void CViewWndDatabaseClient::GotoCategory(UINT nCategoryId, UINT nFileId) {
  CWaitCursor wait;
  SelectTab(eTabCategories);
  if (CViewWndClientBase* categories = GetClient(eTabCategories)) {
    categories->GotoCategory(nCategoryId, true);
    if (nFileId) categories->SelectFiles({nFileId}, nFileId);
  }
  Invalidate();
}

void CViewWndDatabaseClient::GotoCollection(UINT nCollectionId, UINT nFileId) {
  CWaitCursor wait;
  SelectTab(eTabCollections);
  if (CViewWndClientBase* collections = GetClient(eTabCollections)) {
    collections->SelectCollection(nCollectionId, false);
    if (nFileId) collections->SelectFiles({nFileId}, nFileId);
  }
  Invalidate();
}

void CViewWndDatabaseClient::GetSelectedCategories(std::vector<UINT>& categoryIds) {
  // The list is emptied before the client is looked up, so a caller that reuses a vector gets no
  // ids left from an earlier call when there is no client.
  categoryIds.clear();
  CViewWndClientBase* categories = GetClient(eTabCategories);
  if (!categories) return;
  // Unlike the go-to operations this must leave the user's tab selected, so the client is loaded
  // through PrepareClient, which brings the earlier tab back.
  PrepareClient(categories);
  categories->GetSelectedCategories(categoryIds);
}

UINT CViewWndDatabaseClient::GetSelectedCollection() {
  CViewWndClientBase* collections = GetClient(eTabCollections);
  // 0 serves as the answer for no collection.
  if (!collections) return 0;
  PrepareClient(collections);
  return collections->GetSelectedCollection();
}

void CViewWndDatabaseClient::GetSelectedCollections(std::vector<UINT>& collectionIds) {
  collectionIds.clear();
  CViewWndClientBase* collections = GetClient(eTabCollections);
  if (!collections) return;
  PrepareClient(collections);
  collections->GetSelectedCollections(collectionIds);
}

// ---- the commands

void CViewWndDatabaseClient::OnUpdateEnable(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CViewWndDatabaseClient::OnGotoFolder() {
  CViewWndClientBase* active = GetActiveClient();
  CRKEngine5* engine = DatabaseClientEngine();
  // The file is read before the tab changes, since afterwards the active client is the folders
  // client and its focused file may be another one.
  const UINT file = active ? active->GetFocusedFileId() : 0;
  if (!file || !engine) return;
  SelectTab(eTabFolders);
  CViewWndClientBase* folders = GetClient(eTabFolders);
  if (!folders) return;
  // The folder comes first, so that its files are the ones listed when the file is selected in the
  // next call.
  folders->SelectFolder(engine->GetFileFolder(file), false);
  folders->SelectFiles({file}, file);
}

void CViewWndDatabaseClient::OnGotoTimeline() {
  CViewWndClientBase* active = GetActiveClient();
  CViewWndClientBase* timeline = GetClient(eTabTimeline);
  const UINT file = active ? active->GetFocusedFileId() : 0;
  if (!timeline || !file) return;
  SelectTab(eTabTimeline);
  active->ReloadFileWnd(false);
  if (timeline->GotoFile(file))
    active->SelectFiles({file}, file);
  else
    DatabaseClientBeep();
}

void CViewWndDatabaseClient::OnUpdateResultsExist(CCmdUI* pCmdUI) { pCmdUI->Enable(m_results.empty() ? FALSE : TRUE); }

// Closing all but one has an effect only when another Result tab is there, hence two rather than
// one.
void CViewWndDatabaseClient::OnUpdateTwoResultsExist(CCmdUI* pCmdUI) { pCmdUI->Enable(m_results.size() >= 2 ? TRUE : FALSE); }

void CViewWndDatabaseClient::OnResultClose() {
  CViewWndClientResults* result = m_pTabs ? ResultOfTab(m_pTabs->GetCurSel()) : nullptr;
  // A fixed tab gives null here. The return matters beyond the beep: CloseResultTabs with two null
  // pointers closes every Result tab.
  if (!result) return DatabaseClientBeep();
  CloseResultTabs(result, nullptr);
}

void CViewWndDatabaseClient::OnResultCloseThis() {
  // The tab is the one under the last right click, which need not be the selected one;
  // OnResultClose takes the selected tab instead.
  CViewWndClientResults* result = ResultOfTab(DatabaseClientTabAt(m_pTabs.get(), m_lastRightClick));
  if (!result) return DatabaseClientBeep();
  CloseResultTabs(result, nullptr);
}

void CViewWndDatabaseClient::OnResultCloseAll() { CloseResultTabs(nullptr, nullptr); }

void CViewWndDatabaseClient::OnResultCloseAllButThis() {
  CViewWndClientResults* keep = ResultOfTab(DatabaseClientTabAt(m_pTabs.get(), m_lastRightClick));
  // Without this return a click beside the Result tabs would pass a null keep, and all of them
  // would close.
  if (!keep) return DatabaseClientBeep();
  CloseResultTabs(nullptr, keep);
}

void CViewWndDatabaseClient::OnSwitchTab(UINT nID) {
  const int count = GetClientCount();
  // With no tabs the remainders below would divide by zero.
  if (count == 0) return;
  // With no tab selected the control answers -1, which counts as tab 0 here, so the next command
  // then goes to tab 1.
  const int current = std::max(0, m_pTabs->GetCurSel());
  switch (nID) {
    case kCmdSwitchNext: return SelectTab((current + 1) % count);
    // Adding the count keeps the dividend from going negative: with 5 tabs, going back from tab 0
    // gives (0 + 5 - 1) % 5 = 4, the last tab.
    case kCmdSwitchPrev: return SelectTab((current + count - 1) % count);
    // This relies on the four switch ids being consecutive and in tab order: 45096 - 45094 = 2,
    // which is eTabTimeline.
    default: return SelectTab(static_cast<int>(nID - kCmdSwitchFolders));
  }
}

void CViewWndDatabaseClient::OnSwitchFileWindow() {
  CViewWndClientBase* active = GetActiveClient();
  VXFileWnd* fileWnd = active ? active->GetFileWnd() : nullptr;
  // The focus moves only to a file window that exists as a window; a client without one leaves the
  // focus where it is.
  if (fileWnd && fileWnd->m_hWnd) fileWnd->SetFocus();
}

void CViewWndDatabaseClient::OnShowThumbTips() {
  if (VXProperty* tips = DatabaseClientSetting(CAppSettings::ePrefThumbTips)) tips->SetBool(!tips->GetBool());
}

void CViewWndDatabaseClient::OnUpdateShowThumbTips(CCmdUI* pCmdUI) {
  const VXProperty* tips = DatabaseClientSetting(CAppSettings::ePrefThumbTips);
  pCmdUI->Enable(TRUE);
  // A setting that cannot be reached shows as unchecked, while the command stays enabled and does
  // nothing when chosen.
  pCmdUI->SetCheck(tips && tips->GetBool() ? 1 : 0);
}

void CViewWndDatabaseClient::OnShowProtectedFiles() {
  // The state is kept by the application and not by the area, so the areas of a split view toggle
  // and show the same one.
  if (COrvidaApp* app = DatabaseClientApp()) app->ShowProtectedFiles(!app->AreProtectedFilesShown());
}

void CViewWndDatabaseClient::OnUpdateShowProtectedFiles(CCmdUI* pCmdUI) {
  const COrvidaApp* app = DatabaseClientApp();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(app && app->AreProtectedFilesShown() ? 1 : 0);
}

void CViewWndDatabaseClient::OnRelationManage() {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowPreferences(kPreferencesRelationsPage);
}

void CViewWndDatabaseClient::OnUpdateRelationManage(CCmdUI* pCmdUI) {
  const CRKEngine5* engine = DatabaseClientEngine();
  // The command is disabled both without an engine and with a read-only database.
  pCmdUI->Enable(engine && !engine->IsReadOnly() ? TRUE : FALSE);
}

// ---- the searches

void CViewWndDatabaseClient::OnUpdateSearchSelection(CCmdUI* pCmdUI) {
  CViewWndClientBase* active = GetActiveClient();
  std::vector<UINT> fileIds;
  // Only the client's answer counts here, not the ids; SearchSelection fetches them afresh when
  // the command runs.
  pCmdUI->Enable(active && active->GetSelectedFileIds(fileIds) ? TRUE : FALSE);
}

void CViewWndDatabaseClient::ShowMessage(LPCWSTR pszID) {
  CRKResManager::Instance()->ShowTaskDialog(pszID, nullptr, CRKResManager::kButtonOK);
}

// A query's file window keeps its layout before another query opens.
bool CViewWndDatabaseClient::SearchSelection(std::vector<UINT>& fileIds) {
  CViewWndClientBase* active = GetActiveClient();
  VXFileWnd* fileWnd = active ? active->GetFileWnd() : nullptr;
  if (fileWnd && fileWnd->GetKind() == VXFileWnd::eKindQuery) fileWnd->OnStoreWorkspaceData();
  fileIds.clear();
  // A client that answers true with an empty list still counts as no selection, so callers that
  // get true can rely on at least one id.
  if (active && active->GetSelectedFileIds(fileIds) && !fileIds.empty()) return true;
  ShowMessage(u"VXR_MSG_QUERY_NOSELECTION");
  return false;
}

void CViewWndDatabaseClient::OpenSearchResult(bool bRan, const CRKQuery& query, int nKind) {
  CBitVector matches;
  // The result is read only after a run that succeeded; otherwise the matches stay empty.
  if (bRan) query.Result().GetMatches(matches);
  if (!bRan || matches.IsEmpty()) return ShowMessage(u"VXR_MSG_QUERY_EMPTY_RESULT");
  // The new tab is not yet selected when the active client is read, so the source is the client
  // the search started from, and closing the tab can lead back to it. The tab keeps its own copy
  // of the query, so the caller's local one may end.
  OpenResultTab(GetActiveClient(), query, nKind, true);
}

void CViewWndDatabaseClient::OnSearchDupes() {
  std::vector<UINT> fileIds;
  CRKEngine5* engine = DatabaseClientEngine();
  // The engine is tested first, so without one the command ends silently and no message about the
  // selection appears.
  if (!engine || !SearchSelection(fileIds)) return;
  CRKQuery query(engine->QueryManager());
  const CBitVector files(fileIds);
  CRKTaskQuery task;
  const bool ran = task.RunQueryCRC(&query, &files, this);
  CBitVector matches;
  if (ran) query.Result().GetMatches(matches);
  // After a failed run the matches are empty and nothing is found here. A hit means the result is
  // not empty, so this message and the one for an empty result never both appear.
  const bool selectedMatch =
      std::any_of(fileIds.begin(), fileIds.end(), [&](UINT id) { return matches.Test(id); });
  if (selectedMatch) ShowMessage(u"VXR_MSG_QUERY_DUPE");
  OpenSearchResult(ran, query, kKindDupes);
}

void CViewWndDatabaseClient::OnSearchVisualQueryRerun() {
  std::vector<UINT> fileIds;
  CRKEngine5* engine = DatabaseClientEngine();
  if (!engine || !SearchSelection(fileIds)) return;
  // The dialog object is never shown; it only carries the parameters, and LoadParams has to fill
  // them before the run reads them.
  CDlgSearchVisualQuery dialog(this);
  dialog.LoadParams();
  CRKQuery query(engine->QueryManager());
  const CBitVector files(fileIds);
  CRKTaskQuery task;
  const bool ran = task.RunVisualQuery(&query, dialog.GetParams(), &files, this);
  OpenSearchResult(ran, query, kKindVisual);
}
