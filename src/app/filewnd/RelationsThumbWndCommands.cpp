// CRelationsThumbWnd: the commands on the strip's current item (see
// RelationsThumbWnd.h). The first item is the set's master or the stack's
// top, as the hosts fill the strip.
#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dialogs/DlgRelationUnlink.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksRelations.h"

namespace {

// Null both when the application object is not a COrvidaApp and when it has no engine, so callers
// test the result before using it.
CRKEngine5* RelationsStripEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// False without an engine too, so the update handlers that ask here grey their commands instead of
// offering a change that has nowhere to go.
bool RelationsStripWritable() {
  const CRKEngine5* engine = RelationsStripEngine();
  return engine && !engine->IsReadOnly();
}

// The database client that goes to the file's folder with the file.
void RelationsStripGotoFolder(CRKEngine5& engine, UINT file) {
  const UINT folder = engine.GetFileFolder(file);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  // A file without a folder (0), or a gap in the chain from frame to view to client, ends the
  // command silently.
  if (folder != 0 && client) client->GotoFolder(folder, file);
}

// The commands here that need a task start it through this call, which gives each run the strip's
// log source. The operations capture the command's locals by reference, so they are valid only
// while that command is still running.
template <typename Task, typename Operation>
bool RelationsStripRun(Task* task, Operation&& operation, bool local) {
  return FileWndRunTask(task, CRelationsThumbWnd::kLogSource, std::forward<Operation>(operation), local);
}

}  // namespace

// Selected in the file window when it shows the file; else the database
// client goes to its folder. A host bound to no container does nothing.
void CRelationsThumbWnd::OnGoto() {
  const UINT file = CurrentFile();
  VXFileWndContainer* container = Container();
  CRKEngine5* engine = RelationsStripEngine();
  if (file == 0 || !container || !engine) return;
  CBitVector shown;
  container->GetVisibleFiles(shown, true);
  if (shown.Test(file)) {
    container->SelectFile(file, true, false, true, false);
    return;
  }
  RelationsStripGotoFolder(*engine, file);
}

// Goes to the file's folder in the database client, offering first to open its stack when that is
// collapsed. Unlike OnGoto it neither asks for the container nor tries the file window.
void CRelationsThumbWnd::OnStackGoto() {
  const UINT file = CurrentFile();
  CRKEngine5* engine = RelationsStripEngine();
  const SItem* item = GetItem(GetCurrentIndex());
  if (file == 0 || !engine || !item) return;
  CRKRelationManager& relations = engine->RelationManager();
  UINT stack = 0;
  // The order matters: StackGetStack fills in stack, which StackIsExpanded then reads. A file that
  // fails one of the tests skips the question and goes straight to its folder.
  if ((item->m_dwStackStatus & CRKRelationManager::eStackStatusElement) &&
      relations.StackGetStack(file, eRelationStack, stack) && !relations.StackIsExpanded(stack, eRelationStack)) {
    CRKResManager* resources = CRKResManager::Instance();
    const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_RELATIONS_STACK_GOTO_COLLAPSED", this,
                                                             CRKResManager::kButtonYes | CRKResManager::kButtonNo)
                                 : 0;
    // Without a resource manager the answer is 0, which counts as a refusal: the stack stays
    // collapsed and the view does not move.
    if (answer != IDYES) return;
    relations.StackExpand(stack, eRelationStack, true);
  }
  RelationsStripGotoFolder(*engine, file);
}

void CRelationsThumbWnd::OnSetTop() {
  const UINT file = CurrentFile();
  if (file == 0) return;
  RelationsStripRun(
      new CRKTaskRelations(true, nullptr), [&](CRKTaskRelations& task) { return task.StackSetTop(file); }, true);
  // The repaint is asked for whatever the task returned. The handle is tested first because
  // Invalidate needs an existing window.
  if (m_hWnd) Invalidate(FALSE);
}

void CRelationsThumbWnd::OnStackFind() {
  CRKEngine5* engine = RelationsStripEngine();
  UINT stack = 0;
  // The guard is the stack lookup, not the file id: when no stack is found for the current file,
  // no task is created.
  if (!engine || !engine->RelationManager().StackGetStack(CurrentFile(), eRelationStack, stack)) return;
  RelationsStripRun(
      new CRKTaskRelations(true, nullptr),
      [&](CRKTaskRelations& task) { return task.OpenStackInResultWindow(stack, 0); }, true);
}

void CRelationsThumbWnd::OnStackViewer() {
  CRKEngine5* engine = RelationsStripEngine();
  UINT stack = 0;
  if (!engine || !engine->RelationManager().StackGetStack(CurrentFile(), eRelationStack, stack)) return;
  RelationsStripRun(
      new CRKTaskRelations(true, nullptr), [&](CRKTaskRelations& task) { return task.OpenStackInViewer(stack, 0); },
      true);
}

// Rates the current item only, even when several are marked; OnUnstack is the command that takes
// the marked ones. It runs a rating task, not a relations task.
void CRelationsThumbWnd::OnReject() {
  const UINT file = CurrentFile();
  if (file == 0) return;
  RelationsStripRun(
      new CRKTaskMetabaseRating(true),
      [&](CRKTaskMetabaseRating& task) { return task.ToggleRating(std::vector<UINT>{file}, -1.0); }, false);
  if (m_hWnd) Invalidate(FALSE);
}

// The manual links of the current version to the strip's first file; the
// user chooses among several definitions.
void CRelationsThumbWnd::OnUnlink() {
  CRKEngine5* engine = RelationsStripEngine();
  const int index = GetCurrentIndex();
  const SItem* item = GetItem(index);
  const SItem* master = GetItem(0);
  // Item 0 is the other end of the link, so it cannot be unlinked from itself; an index below 1
  // stops here.
  if (!engine || !item || !master || index < 1) return;
  std::vector<SRelationLink> links;
  if (!engine->RelationManager().GetLinkMasters(item->m_dwFileID, links, 0, eRelationAll)) return;
  std::vector<UINT> defs;
  // Links of other types, to other masters or not made by hand are passed over. If definition 7
  // links the file to the master by hand and definition 9 does so automatically, defs is {7} and
  // no dialog opens.
  for (const SRelationLink& link : links)
    if (link.Type == eRelationVersion && link.Oid == master->m_dwFileID && link.Manual) defs.push_back(link.Def);
  if (defs.size() >= 2) {
    CDlgRelationUnlink dialog(defs, this);
    if (dialog.DoModal() != IDOK) return;
    // The choice replaces the whole list. An empty list, chosen here or found above, simply runs
    // no task in the loop below.
    defs = dialog.GetChosen();
  }
  const UINT masterFile = master->m_dwFileID, file = item->m_dwFileID;
  // Each definition gets a task of its own, so one that fails does not keep the next from being
  // tried.
  for (UINT def : defs)
    RelationsStripRun(
        new CRKTaskRelations(true, nullptr),
        [&](CRKTaskRelations& task) { return task.DeleteManualRelation(masterFile, file, def); }, true);
}

// Works on the marked items, not on the current one; with nothing marked no task is created.
void CRelationsThumbWnd::OnUnstack() {
  std::vector<UINT> ids;
  GetMarkedIds(ids);
  if (ids.empty()) return;
  RelationsStripRun(
      new CRKTaskRelations(true, nullptr), [&](CRKTaskRelations& task) { return task.UnstackFiles(ids, this); },
      false);
}

void CRelationsThumbWnd::OnPropagate() {
  const UINT file = CurrentFile();
  // The first item is refused as a source, with the same bound as in OnUpdatePropagate, which also
  // requires versions mode.
  if (file == 0 || GetCurrentIndex() < 1) return;
  RelationsStripRun(
      new CRKTaskRelations(true, nullptr),
      [&](CRKTaskRelations& task) { return task.PropagateToVersions(std::vector<UINT>{file}, 0, 0, this); }, false);
}

// Details switch the status row, the caption, the colour bar and the label
// tint together.
void CRelationsThumbWnd::OnShowDetails() {
  CProperties& properties = GetProperties();
  VXProperty* details = properties.VXPGetProperty(ePropSubclass2);
  if (!details) return;
  // The four dependent options are set to the new value, not flipped one by one, so they cannot
  // drift apart. With details off and the caption already on, the command turns all of them on.
  const bool on = !details->GetBool();
  details->SetBool(on);
  for (int id : {ePropStatusRow, ePropCaption, ePropColorBar, ePropLabelTint})
    if (VXProperty* property = properties.VXPGetProperty(id)) property->SetBool(on);
  Rebuild();
}

void CRelationsThumbWnd::OnShowVisualProxy() {
  VXProperty* proxy = GetProperties().VXPGetProperty(ePropCacheFlag);
  if (!proxy) return;
  proxy->SetBool(!proxy->GetBool());
  // Rebuild stores the flipped option as well as filling the strip again, so the setting and the
  // display change together.
  Rebuild();
}

// ---- update handlers

void CRelationsThumbWnd::OnUpdateCurrent(CCmdUI* pCmdUI) { pCmdUI->Enable(CurrentFile() != 0); }

void CRelationsThumbWnd::OnUpdateWritableCurrent(CCmdUI* pCmdUI) {
  pCmdUI->Enable(RelationsStripWritable() && CurrentFile() != 0);
}

void CRelationsThumbWnd::OnUpdateWritableTwo(CCmdUI* pCmdUI) {
  // Counts all items of the strip, marked or not: a set of one file leaves nothing to act on.
  pCmdUI->Enable(RelationsStripWritable() && GetItems().size() >= 2);
}

void CRelationsThumbWnd::OnUpdatePropagate(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nMode == eModeVersions && GetCurrentIndex() >= 1);
}

void CRelationsThumbWnd::OnUpdateShowDetails(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  // Reads the same property that OnShowDetails flips, so the check mark follows the switch and not
  // the rows it controls.
  pCmdUI->SetCheck(GetProperties().Bool(ePropSubclass2) ? 1 : 0);
}

void CRelationsThumbWnd::OnUpdateShowVisualProxy(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nMode == eModeVersions);
  pCmdUI->SetCheck(GetProperties().Bool(ePropCacheFlag) ? 1 : 0);
}
