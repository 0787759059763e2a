// CRKTaskRelations (RKTasksRelations.h): re-detection, manual relations,
// propagation and the versions query; the stack commands are in
// RKTasksStacks.cpp.
#include "src/app/tasks/RKTasksRelations.h"

#include <set>
#include <utility>

#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryRLI.h"
#include "gui/Locale.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksQuery.h"

// Carries out the relation commands by preparing file sets and handing them to the engine's
// relation manager. Folder and drive updates gather files and end in UpdateFiles, which notes the
// manual links before the detection replaces them, so that Undo can make them again. Both
// propagation entries end in InnerPropagate, which first learns which files would be touched, asks
// about those that cannot be changed and only then writes. The progress dialog in m_pProgress is
// shared by detection and propagation, and each closes it once its guarded body has ended.
// Interactive tasks get dialogs and questions; others run straight through.
#define TASKRELATIONS_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskRelations::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// The re-detection's stages run 0 to 200 (two stages of 100 each).
constexpr int kTaskRelationsUpdateRange = 200;
// The versions filter's mode: automatic versions lead to their masters too.
constexpr DWORD kTaskRelationsFindVersionsMode = 1;

// The union of the folders' files.
CBitVector TaskRelationsFolderFiles(CRKEngine5& engine, const std::vector<UINT>& folderIds, bool recursive) {
  // A file found through several folders counts once, since the set holds one bit for each id. A
  // folder whose files cannot be read adds nothing and does not stop the others.
  CBitVector all;
  for (UINT folder : folderIds) {
    CBitVector files;
    if (engine.GetFolderFiles(folder, files, recursive) == rk::kEngineSuccess) all |= files;
  }
  return all;
}

std::vector<UINT> TaskRelationsIds(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

}  // namespace

// The window has to go before its object is deleted. The handle test covers a dialog whose
// creation failed and which never had a window.
void CRKTaskRelations::SProgressCloser::operator()(CRKProgressDialog* pDialog) const {
  if (pDialog && pDialog->GetSafeHwnd()) pDialog->DestroyWindow();
  delete pDialog;
}

CRKTaskRelations::CRKTaskRelations(bool bInteractive, CWnd* pFileWnd)
    : CRKTaskBase(rktask::kIdRelations, u"VXR_TASKMAN_RELATIONS", bInteractive), m_pFileWnd(pFileWnd) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskRelations::~CRKTaskRelations() = default;

void CRKTaskRelations::CloseProgress() { m_pProgress.reset(); }

// ---- re-detection

void CRKTaskRelations::OpenUpdateProgress(CWnd* pParent) {
  // The dialog moves into m_pProgress only once its window exists. If creation fails, the local
  // pointer deletes it and the detection runs on without a dialog.
  std::unique_ptr<CRKProgressDialog, SProgressCloser> dialog(new CRKProgressDialog(pParent, true));
  dialog->EnableEstimate(true);
  dialog->SetPos(0);
  dialog->SetMainInstructionId(u"VXR_RELMAN_PROGRESSDLG_HEADLINE");
  dialog->ShowProgressBar(true, true);
  if (dialog->CreateModeless()) m_pProgress = std::move(dialog);
}

// UpdateFiles passes its own task pointer as dwValue, so the task must live until the detection
// returns. Without a dialog nobody can cancel, and the answer is 1 to go on.
int CRKTaskRelations::RKRelationUpdateProgress(VXEvent* pEvent, DWORD_PTR dwValue) {
  auto* task = reinterpret_cast<CRKTaskRelations*>(dwValue);
  CRKProgressDialog* dialog = task ? task->GetProgressDialog() : nullptr;
  if (!dialog) return 1;
  if (pEvent && pEvent->Minor() == CRKRelationManager::eProgressStart) {
    dialog->SetRange(0, kTaskRelationsUpdateRange);
    CString footer = CRKResManager::Instance()->GetString(u"VXR_RELMAN_PROGRESSDLG_FOOTER");
    footer.Replace(u"{0}", CLocale().FormatNumber(pEvent->Data1()));
    // With the estimate on the footer shows beside it.
    dialog->SetFooter(footer);
  } else if (pEvent && pEvent->Minor() == CRKRelationManager::eProgressStep) {
    // Data1 counts whole stages of 100 and Data2 is the position within the stage: 1 and 40 give
    // 140 on the range of 0 to 200.
    dialog->SetPos(static_cast<int>(pEvent->Data1() * 100 + pEvent->Data2()));
  }
  // Messages are pumped before the flag is read, so that a click on Cancel waiting in the queue
  // already ends the run at this step.
  dialog->PumpMessages();
  return dialog->m_bCancelled ? 0 : 1;
}

bool CRKTaskRelations::UpdateFiles(const CBitVector& files, bool bKeepManual, CWnd* pParent) {
  return UpdateFiles(TaskRelationsIds(files), bKeepManual, pParent);
}

bool CRKTaskRelations::UpdateFiles(const std::vector<UINT>& fileIds, bool bKeepManual, CWnd* pParent) {
  // The undo state of an earlier run goes before anything can fail; otherwise a failed run could
  // still offer the old links.
  m_bCanUndo = m_bCanRedo = false;
  m_manualLinks.clear();
  const bool result = TASKRELATIONS_RUN(u"UpdateFiles", [&] {
    if (!m_pEngine) return false;
    // The links must be read now: once UpdateRelations has replaced them, there is nothing left to
    // note.
    if (!bKeepManual) NoteManualLinks(fileIds);
    if (m_bInteractive) OpenUpdateProgress(pParent);
    const CRKBusyScope busy = Busy();
    const bool updated =
        m_bInteractive
            ? m_pEngine->RelationManager().UpdateRelations(fileIds, bKeepManual, &RKRelationUpdateProgress,
                                                           reinterpret_cast<DWORD_PTR>(this))
            : m_pEngine->RelationManager().UpdateRelations(fileIds, bKeepManual, nullptr, 0);
    // A failed or cancelled detection changes nothing; the caller hears so.
    if (!updated && Log()) Log()->AddWarning(u"The relations of the files were not updated", 1, __LINE__, RK_SOURCE_FILE);
    return updated;
  });
  // This stands outside the guarded body so that the dialog closes on every way out of it, an
  // exception included.
  CloseProgress();
  // Undo is offered only when the run succeeded and manual links were noted. A run with
  // bKeepManual notes none and so cannot be undone.
  m_bCanUndo = result && !m_manualLinks.empty();
  return result;
}

// The manual links the files take part in, as master or as linked file.
void CRKTaskRelations::NoteManualLinks(const std::vector<UINT>& fileIds) {
  CRKRelationManager& relations = m_pEngine->RelationManager();
  // A link between two of the files is found twice, once from each end. With file 5 as master of
  // file 8, both passes give {5, 8, def}, and the set keeps one, so that Undo makes the link only
  // once. The masters found can include automatic links, hence the test of Manual in the second
  // pass; links with a zero Oid are left out of both.
  std::set<SManualLink> links;
  for (UINT file : fileIds) {
    std::vector<SRelationLink> found;
    if (relations.GetManualLinks(file, found))
      for (const SRelationLink& link : found)
        if (link.Oid) links.insert(SManualLink{file, link.Oid, link.Def});
    found.clear();
    if (relations.GetLinkMasters(file, found))
      for (const SRelationLink& link : found)
        if (link.Manual && link.Oid) links.insert(SManualLink{link.Oid, file, link.Def});
  }
  m_manualLinks.assign(links.begin(), links.end());
}

bool CRKTaskRelations::UpdateFolders(const std::vector<UINT>& folderIds, UINT, bool bKeepManual, CWnd* pParent) {
  return TASKRELATIONS_RUN(u"UpdateFolders", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    // The progress dialog and the undo state are handled in UpdateFiles, whose own guard and busy
    // scope nest inside these.
    return UpdateFiles(TaskRelationsFolderFiles(*m_pEngine, folderIds, true), bKeepManual, pParent);
  });
}

bool CRKTaskRelations::UpdateDriveOrMedia(LPCWSTR lpszDriveOrMedium, ULONG nSelector, bool bKeepManual,
                                          CWnd* pParent) {
  return TASKRELATIONS_RUN(u"UpdateDriveOrMedia", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    std::vector<UINT> folders;
    if (m_pEngine->GetTopFolders(folders, lpszDriveOrMedium, nSelector) != rk::kEngineSuccess || folders.empty())
      return false;
    return UpdateFiles(TaskRelationsFolderFiles(*m_pEngine, folders, false), bKeepManual, pParent);
  });
}

// ---- manual relations

void CRKTaskRelations::NoteDisabledDefinition(UINT nDef) const {
  // The engine is used below without a test: callers come here only after it has made the
  // relation. A definition that cannot be read gives no note.
  if (!m_bInteractive) return;
  std::shared_ptr<const SRelationDef> def;
  if (m_pEngine->RelationManager().GetDef(nDef, def) && def && !(def->Flags & kDefAllowsManual))
    ShowMessage(u"VXR_MSG_RELATIONS_MANUAL_DISABLEDDEF", nullptr, CRKResManager::kButtonOK, IDOK);
}

bool CRKTaskRelations::CreateManualRelation(UINT nMaster, UINT nVersion, UINT nDef) {
  return TASKRELATIONS_RUN(u"CreateManualRelation", [&] {
    if (!m_pEngine || !m_pEngine->RelationManager().CreateManualRelation(nMaster, nVersion, nDef)) return false;
    NoteDisabledDefinition(nDef);
    return true;
  });
}

bool CRKTaskRelations::CreateManualRelation(UINT nMaster, const std::vector<UINT>& versions, UINT nDef,
                                            bool bCollapse) {
  return TASKRELATIONS_RUN(u"CreateManualRelation", [&] {
    if (!m_pEngine || !m_pEngine->RelationManager().CreateManualRelation(nMaster, versions, nDef)) return false;
    // The relation stands even when the stack cannot be collapsed; the
    // caller hears of that as a failure.
    const bool collapsed = !bCollapse || SetStackState({nMaster}, kTypeVersions, eStackCollapsed);
    // The note is due whether or not the collapse worked, because the relation exists by now.
    NoteDisabledDefinition(nDef);
    return collapsed;
  });
}

bool CRKTaskRelations::DeleteManualRelation(UINT nMaster, UINT nVersion, UINT nDef) {
  return TASKRELATIONS_RUN(u"DeleteManualRelation", [&] {
    return m_pEngine && m_pEngine->RelationManager().DeleteManualRelation(nMaster, nVersion, nDef);
  });
}

bool CRKTaskRelations::DeleteManualRelation(UINT nMaster, const std::vector<UINT>& versions, UINT nDef) {
  return TASKRELATIONS_RUN(u"DeleteManualRelation", [&] {
    return m_pEngine && m_pEngine->RelationManager().DeleteManualRelation(nMaster, versions, nDef);
  });
}

// ---- propagation

bool CRKTaskRelations::Propagate(const std::vector<UINT>& fileIds, bool bUnused, const CBitVector* pScope,
                                 CWnd* pParent) {
  return TASKRELATIONS_RUN(u"Propagate", [&] { return InnerPropagate(fileIds, bUnused, pScope, pParent); });
}

bool CRKTaskRelations::PropagateToVersions(const std::vector<UINT>& versions, UINT, UINT, CWnd* pParent) {
  return TASKRELATIONS_RUN(u"PropagateToVersions", [&] {
    if (!m_pEngine) return false;
    // A set, because several versions can share a master. Versions 12 and 13 of master 4 give the
    // one master 4 and the scope {12, 13}, so a third version of that master is left alone.
    std::set<UINT> masters;
    for (UINT file : versions) {
      std::vector<SRelationLink> links;
      // A file whose masters cannot be read is passed over; the others still count.
      if (!m_pEngine->RelationManager().GetLinkMasters(file, links, 0, eRelationVersion)) continue;
      for (const SRelationLink& link : links) masters.insert(link.Oid);
    }
    if (masters.empty()) return true;
    const CBitVector scope(versions);
    return InnerPropagate(std::vector<UINT>(masters.begin(), masters.end()), false, &scope, pParent);
  });
}

// The masters of the catalogue are fetched once and each file is tested against that set. Matches
// are appended, so the caller passes an empty vector.
bool CRKTaskRelations::MastersAmong(const std::vector<UINT>& fileIds, std::vector<UINT>& masters) {
  CBitVector all;
  if (!m_pEngine->RelationManager().GetMasters(all)) return false;
  for (UINT file : fileIds)
    if (all.Test(file)) masters.push_back(file);
  return true;
}

bool CRKTaskRelations::AcceptUnchangeable(const CBitVector& touched, CWnd* pParent) {
  for (UINT file : TaskRelationsIds(touched)) {
    // The first file that cannot be changed settles the matter for the whole set: the user gets
    // one question, and Yes covers any further such files. With no such file, or an empty set,
    // nothing is asked.
    if (m_pEngine->IsFileMutable(file)) continue;
    // A script is never asked: it does not write into files it cannot change.
    return ShowMessage(u"VXR_MSG_RELATIONS_PROPAGATE_ROOL", pParent,
                       CRKResManager::kButtonYes | CRKResManager::kButtonNo, IDNO) == IDYES;
  }
  return true;
}

bool CRKTaskRelations::OpenPropagateProgress(CWnd* pParent, size_t nMasters) {
  std::unique_ptr<CRKProgressDialog, SProgressCloser> dialog(new CRKProgressDialog(pParent, true));
  dialog->EnableEstimate(true);
  dialog->SetPos(0);
  // The range is the number of masters because PropagateEach takes one step for each: three
  // masters fill 0 to 3.
  dialog->SetRange(0, static_cast<int>(nMasters));
  dialog->SetMainInstructionId(u"VXR_RELMAN_PROGRESSDLG_PROP_HEADLINE");
  dialog->ShowProgressBar(true, false);
  if (!dialog->CreateModeless()) return false;
  dialog->ShowWindow(SW_SHOW);
  dialog->EnableWindow(TRUE);
  dialog->UpdateWindow();
  // The loop that follows keeps this thread busy, so messages are pumped here to let the dialog
  // appear before the first master is worked on.
  dialog->PumpMessages();
  m_pProgress = std::move(dialog);
  return true;
}

// Each master on its own, so that a cancel keeps the masters done; the
// result is false when any of them failed or the user cancelled.
bool CRKTaskRelations::PropagateEach(const std::vector<UINT>& masters, const CBitVector* pScope) {
  CRKRelationManager& relations = m_pEngine->RelationManager();
  CRKTaskTransaction transaction(m_pEngine, true,
                                 u"bool CRKTaskRelations::InnerPropagate(const std::vector<UINT>&, bool, "
                                 u"const CBitVector*, CWnd*)",
                                 __LINE__);
  if (!transaction.Begin()) return false;
  bool all = true;
  for (size_t i = 0; i < masters.size(); ++i) {
    // A failing master only turns the answer false; the loop goes on to the next one. The last
    // argument tells the relation manager whether a scope was given, which keeps an empty scope
    // apart from none.
    if (!relations.Propagate(masters[i], true, nullptr, pScope, pScope != nullptr)) all = false;
    // The hook runs before the cancel flag is read, so a cancel set inside it takes effect at this
    // same master.
    if (m_propagateStepHook) m_propagateStepHook(i + 1);
    if (m_pProgress) {
      m_pProgress->StepIt();
      // Cancel is looked at only between masters, so the one in hand is always finished. A cancel
      // noticed after the second of five leaves three untouched; one noticed after the last still
      // answers false.
      if (m_pProgress->m_bCancelled) {
        if (Log()) Log()->AddWarning(u"The propagation was cancelled; the masters done keep it", 1, __LINE__,
                                     RK_SOURCE_FILE);
        return false;
      }
    }
  }
  return all;
}

bool CRKTaskRelations::InnerPropagate(const std::vector<UINT>& fileIds, bool, const CBitVector* pScope,
                                      CWnd* pParent) {
  const bool result = TASKRELATIONS_RUN(u"InnerPropagate", [&] {
    m_bCanUndo = m_bCanRedo = false;
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_PROPAGATE");
    // The pause is a local like the busy scope, so it lasts through the questions and the writing
    // until the body returns.
    const CRKTaskQueuePause pause(m_pEngine, true);
    std::vector<UINT> masters;
    if (!MastersAmong(fileIds, masters)) return false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    CBitVector touched;
    // The call that fills the touched set has to come before those that pass null in its place,
    // since the user must be asked about unchangeable files before anything is written.
    if (!relations.Propagate(masters, true, &touched, pScope, pScope != nullptr)) return false;
    if (!AcceptUnchangeable(touched, pParent)) return false;
    // Without a user there is nobody to cancel, so all masters go to the relation manager in one
    // call instead of one by one.
    if (!m_bInteractive) return relations.Propagate(masters, true, nullptr, pScope, pScope != nullptr);
    // The answer is not needed: if the dialog could not be made, m_pProgress stays null and
    // PropagateEach runs without steps or cancel.
    OpenPropagateProgress(pParent, masters.size());
    return PropagateEach(masters, pScope);
  });
  CloseProgress();
  return result;
}

// ---- the versions query

bool CRKTaskRelations::RunQueryFindVersions(const CBitVector& files, CWnd* pParent) {
  return TASKRELATIONS_RUN(u"RunQueryFindVersions", [&] {
    if (!m_bInteractive || !m_pEngine || !m_pEngine->QueryManager()) return false;
    const CRKBusyScope busy = Busy();
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_QUERY");
    CRKQuery query(m_pEngine->QueryManager());
    query.SetOriginalsAndScope(&files, nullptr);
    auto* versions = dynamic_cast<CRKQueryVersions*>(query.GetQuery(CRKQueryBase::eQueryVersions));
    if (!versions) return false;
    query.EnableQuery(CRKQueryBase::eQueryVersions, true);
    CRKQueryVersions::SParams params;
    params.Flags = kTaskRelationsFindVersionsMode;
    params.RelationType = kTypeVersions;
    versions->SetParams(params);
    CRKTaskQuery runner(m_bInteractive);
    if (!runner.RunQuery(&query, &files, nullptr, pParent)) return false;
    // Finding nothing counts as success: the user gets a message, no tab opens and the answer is
    // true. False is left for a search that could not run.
    if (query.Result().CountMatches() == 0) {
      ShowMessage(u"VXR_MSG_QUERY_EMPTY_RESULT", pParent, CRKResManager::kButtonOK, IDOK);
      return true;
    }
    query.Name() = CRKResManager::Instance()->GetString(u"VXR_RELMAN_QUERY_FINDVERSIONS");
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->OpenResultTab(query, 0, true);
    return true;
  });
}

// The manual links a detection replaced are made again; the links it
// detected stay.
bool CRKTaskRelations::Undo() {
  return TASKRELATIONS_RUN(u"Undo", [&] {
    const CRKBusyScope busy = Busy();
    if (m_manualLinks.empty()) return true;
    if (!m_pEngine) return false;
    // In the loop the call stands to the left of the &&, so a link that cannot be made turns the
    // answer false without keeping the remaining links from being tried.
    bool restored = true;
    for (const SManualLink& link : m_manualLinks)
      restored = m_pEngine->RelationManager().CreateManualRelation(link.master, link.linked, link.def) && restored;
    // The list goes even when some links failed, so a second Undo finds it empty and answers true
    // without doing anything.
    m_manualLinks.clear();
    return restored;
  });
}
