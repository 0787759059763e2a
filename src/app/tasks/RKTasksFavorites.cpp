// CRKTaskFavorites (RKTasksFavorites.h): favourite-set changes with their
// undo, a favourite run on files by its kind, and an application
// favourite's program started with the files.
#include "src/app/tasks/RKTasksFavorites.h"

#include <algorithm>
#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXFileSystemLink.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "src/launcher64/VXProcessLauncher.h"
#include "win32/ScopeExit.h"

#define TASKFAVORITES_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskFavorites::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

constexpr const char16_t* kTaskFavoritesLaunchPopup = u"VXR_INFOPOPUP_FAV_APPLAUNCH";
constexpr const char16_t* kTaskFavoritesLaunchError = u"VXR_MSG_FAVS_APP_ERROR";
constexpr UINT kTaskFavoritesPopupTime = 10000;
// The shell's quiet resolution: no window, any match, the link file left
// as it is, no link tracking.
constexpr DWORD kTaskFavoritesResolveQuietly = SLR_NO_UI | SLR_ANY_MATCH | SLR_NOUPDATE | SLR_NOTRACK;

CMainFrame* TaskFavoritesFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The launch's info popup, its text id its key, at the centre of the main
// window's client area.
void TaskFavoritesShowLaunchPopup(CMainFrame* frame, const CRKFavorite& favorite) {
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (!popups || !frame->m_hWnd) return;
  CRect client;
  frame->GetClientRect(&client);
  CPoint centre = client.CenterPoint();
  frame->ClientToScreen(&centre);
  CRKTaskDialogParams text;
  text.SetParam(u"{0}", favorite.Data().Name, true);
  popups->ShowPopup(centre, text.Substitute(CRKResManager::Instance()->GetString(kTaskFavoritesLaunchPopup), false),
                    kTaskFavoritesLaunchPopup, nullptr, false, false, kTaskFavoritesPopupTime);
}

using Favorites = std::vector<CRKFavorite>;

Favorites::iterator TaskFavoritesFind(Favorites& favorites, const CRKFavorite* pFavorite) {
  if (!pFavorite) return favorites.end();
  return std::find_if(favorites.begin(), favorites.end(),
                      [&](const CRKFavorite& f) { return f.Data().ID == pFavorite->Data().ID; });
}

// ---- the changes of the set operations (SSetChange)

bool TaskFavoritesInsert(Favorites& favorites, const CRKFavorite* pFavorite, const CRKFavorite* pReference,
                         bool bBefore) {
  auto at = TaskFavoritesFind(favorites, pReference);
  if (at != favorites.end() && !bBefore) ++at;
  favorites.insert(at, *pFavorite);
  return true;
}

bool TaskFavoritesErase(Favorites& favorites, const CRKFavorite* pFavorite, const CRKFavorite*, bool) {
  const auto at = TaskFavoritesFind(favorites, pFavorite);
  if (at == favorites.end()) return false;
  favorites.erase(at);
  return true;
}

bool TaskFavoritesReplace(Favorites& favorites, const CRKFavorite* pFavorite, const CRKFavorite*, bool) {
  const auto at = TaskFavoritesFind(favorites, pFavorite);
  if (at == favorites.end()) return false;
  *at = *pFavorite;
  return true;
}

bool TaskFavoritesSwap(Favorites& favorites, const CRKFavorite* pFavorite, const CRKFavorite*, bool bUp) {
  const auto at = TaskFavoritesFind(favorites, pFavorite);
  if (at == favorites.end()) return false;
  if (bUp && at != favorites.begin()) std::iter_swap(at, at - 1);
  if (!bUp && at + 1 != favorites.end()) std::iter_swap(at, at + 1);
  return true;
}

bool TaskFavoritesClear(Favorites& favorites, const CRKFavorite*, const CRKFavorite*, bool) {
  favorites.clear();
  return true;
}

// ---- ApplyFavorite, one runner per kind; each hands its task over as
// FileWndRunTask does (to the manager when it succeeded, else deleted)

struct STaskFavoritesRun {
  const std::vector<UINT>& files;
  bool primary;
  const CRKFavorite& favorite;
  CWnd* parent;
  CTZLLogfile* log;
};

bool TaskFavoritesApplyGroups(const STaskFavoritesRun& run) {
  const std::vector<UINT>& groups = run.favorite.Data().IDs;
  // The category task answers true for no categories, which did nothing.
  if (groups.empty()) return false;
  return FileWndRunTask(new CRKTaskGroup(true), RK_SOURCE_FILE, [&](CRKTaskGroup& task) {
    return run.primary ? task.Assign(groups, run.files, nullptr, 0) : task.UnAssign(groups, run.files, 0);
  });
}

// Stops at the first folder the files could not reach; the folders after
// it are not tried.
bool TaskFavoritesApplyFolders(const STaskFavoritesRun& run) {
  const std::vector<UINT>& folders = run.favorite.Data().IDs;
  for (UINT folder : folders) {
    DWORD code = rk::kEngineFailed;
    FileWndRunTask(new CRKTaskFile(true), RK_SOURCE_FILE, [&](CRKTaskFile& task) {
      code = run.primary ? task.CopyFilesToFolder(run.files, folder, run.parent, true)
                         : task.MoveFilesToFolder(run.files, folder, run.parent, true);
      return code;
    });
    if (code == rk::kEngineSuccess) continue;
    if (run.log)
      run.log->AddFormat(u"The favorite's files did not reach the folder %u: %lu.", 1, __LINE__, RK_SOURCE_FILE,
                         folder, static_cast<ULONG>(code));
    return false;
  }
  return !folders.empty();
}

// The script manager is still to come: no script is found until it lands.
bool TaskFavoritesApplyScript(const STaskFavoritesRun& run) {
  const std::vector<CString>& names = run.favorite.Data().Names;
  if (run.log)
    run.log->AddFormat(u"The favorite's script \"%s\" is not found.", 1, __LINE__, RK_SOURCE_FILE,
                       names.empty() ? CString() : names.front());
  return false;
}

bool TaskFavoritesApplyCollection(const STaskFavoritesRun& run) {
  const std::vector<UINT>& ids = run.favorite.Data().IDs;
  if (ids.empty()) return false;
  const int collection = static_cast<int>(ids.front());
  return FileWndRunTask(new CRKTaskCollection(true), RK_SOURCE_FILE, [&](CRKTaskCollection& task) {
    return run.primary ? task.AddFiles(collection, run.files) : task.RemoveFiles(collection, run.files);
  });
}

bool TaskFavoritesApplyApplication(const STaskFavoritesRun& run) {
  CRKTaskFavorites task(true);
  return task.LaunchApplication(run.favorite, run.files);
}

bool TaskFavoritesApplyTemplate(const STaskFavoritesRun& run) {
  const std::vector<CString>& names = run.favorite.Data().Names;
  if (names.empty()) return false;
  return FileWndRunTask(new CRKTaskMDTemplate, RK_SOURCE_FILE,
                        [&](CRKTaskMDTemplate& task) { return task.ApplyTemplate(names.front(), run.files); });
}

}  // namespace

CRKTaskFavorites::CRKTaskFavorites(bool bInteractive)
    : CRKTaskBase(rktask::kIdFavorites, u"VXR_TASKMAN_RELATIONS", bInteractive) {
  m_bCanUndo = true;
  m_bCanRedo = false;
}

CRKTaskFavorites::~CRKTaskFavorites() = default;

// The figure the manager's statistics count for this family's fields.
DWORD CRKTaskFavorites::GetMemorySize() const { return VXTask::GetMemorySize() + 1148; }

// ---- the set operations

bool CRKTaskFavorites::AddFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, const CRKFavorite* pReference,
                                   bool bBefore, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::AddFavorite", __LINE__, u"VXR_TASKMAN_FAVORITES_ADD", pSet, eUndoUpdate,
                         false, {TaskFavoritesInsert, &favorite, pReference, bBefore}, dwNotify);
}

bool CRKTaskFavorites::DeleteFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::DeleteFavorite", __LINE__, u"VXR_TASKMAN_FAVORITES_DELETE", pSet,
                         eUndoUpdate, false, {TaskFavoritesErase, &favorite}, dwNotify);
}

bool CRKTaskFavorites::UpdateFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::UpdateFavorite", __LINE__, u"VXR_TASKMAN_FAVORITES_UPDATE", pSet,
                         eUndoUpdate, false, {TaskFavoritesReplace, &favorite}, dwNotify);
}

bool CRKTaskFavorites::MoveFavorite(CRKFavoriteSet* pSet, const CRKFavorite& favorite, bool bUp, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::MoveFavorite", __LINE__, u"VXR_TASKMAN_FAVORITES_UPDATE", pSet,
                         eUndoUpdate, false, {TaskFavoritesSwap, &favorite, nullptr, bUp}, dwNotify);
}

bool CRKTaskFavorites::EmptyFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::EmptyFavoriteSet", __LINE__, u"VXR_TASKMAN_FAVORITES_SET_EMPTY", pSet,
                         eUndoUpdate, false, {TaskFavoritesClear}, dwNotify);
}

bool CRKTaskFavorites::DeleteFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::DeleteFavoriteSet", __LINE__, u"VXR_TASKMAN_FAVORITES_SET_DELETE", pSet,
                         eUndoAdd, false, {}, dwNotify);
}

bool CRKTaskFavorites::AddFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::AddFavoriteSet", __LINE__, u"VXR_TASKMAN_FAVORITES_SET_ADD", pSet,
                         eUndoDelete, false, {}, dwNotify);
}

bool CRKTaskFavorites::UpdateFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify) {
  return RunSetOperation(u"CRKTaskFavorites::UpdateFavoriteSet", __LINE__, u"VXR_TASKMAN_FAVORITES_SET_UPDATE", pSet,
                         eUndoUpdate, true, {}, dwNotify);
}

bool CRKTaskFavorites::RunSetOperation(const char16_t* lpszMethod, int nLine, const char16_t* lpszTitle,
                                       CRKFavoriteSet* pSet, EUndoKind nKind, bool bCopyStored,
                                       const SSetChange& step, DWORD dwNotify) {
  SetName(lpszTitle);
  m_bCanUndo = RKTaskRun(Log(), lpszMethod, RK_SOURCE_FILE, nLine, false, [&] {
    if (!m_pEngine || !pSet) return false;
    auto saved = std::make_unique<CRKFavoriteSet>(*pSet);
    if (bCopyStored && m_pEngine->GetFavoriteSet(pSet->Oid(), saved.get()) != rk::kEngineSuccess) return false;
    if (step.change && !step.change(pSet->Favorites(), step.pFavorite, step.pReference, step.bFlag)) return false;
    if (StoreSet(nKind, pSet, dwNotify) != rk::kEngineSuccess) return false;
    // An added set has its id only now; the copy made before it held the
    // caller's, which could name another set for Undo to delete.
    if (nKind == eUndoDelete) saved->Oid() = pSet->Oid();
    m_pSaved = std::move(saved);
    m_nUndoKind = nKind;
    return true;
  });
  if (!m_bCanUndo) m_pSaved.reset();
  return m_bCanUndo;
}

// The engine call whose undo the kind names.
DWORD CRKTaskFavorites::StoreSet(EUndoKind nKind, CRKFavoriteSet* pSet, DWORD dwNotify) {
  switch (nKind) {
    case eUndoUpdate:
      return m_pEngine->UpdateFavoriteSet(pSet, dwNotify);
    case eUndoAdd:
      return m_pEngine->DeleteFavoriteSet(pSet->Oid(), dwNotify);
    case eUndoDelete:
      return m_pEngine->AddFavoriteSet(pSet, dwNotify);
    default:
      return rk::kEngineFailed;
  }
}

bool CRKTaskFavorites::Undo() {
  // The copy serves one undo, whatever its outcome.
  std::unique_ptr<CRKFavoriteSet> saved = std::move(m_pSaved);
  return TASKFAVORITES_RUN(u"Undo", [&] {
    if (!saved || !m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    switch (m_nUndoKind) {
      case eUndoUpdate:
        return m_pEngine->UpdateFavoriteSet(saved.get(), 0) == rk::kEngineSuccess;
      case eUndoAdd:
        return m_pEngine->AddFavoriteSet(saved.get(), 0) == rk::kEngineSuccess;
      case eUndoDelete:
        return m_pEngine->DeleteFavoriteSet(saved->Oid(), 0) == rk::kEngineSuccess;
      default:
        return false;
    }
  });
}

// ---- running a favourite

bool CRKTaskFavorites::ProcessShortcut(const std::vector<UINT>& fileIds, CWnd*, CString*) {
  return TASKFAVORITES_RUN(u"ProcessShortcut", [&] {
    if (fileIds.empty()) return false;
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The favorite shortcut dialog is not available: no favorite runs.", 1, __LINE__,
                      RK_SOURCE_FILE);
    return false;
  });
}

bool CRKTaskFavorites::ApplyFavorite(const std::vector<UINT>& fileIds, bool bPrimaryAction,
                                     const CRKFavorite& favorite, CWnd* pParent) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  return RKTaskRun(log, u"CRKTaskFavorites::ProcessShortcut", RK_SOURCE_FILE, __LINE__, false, [&] {
    const STaskFavoritesRun run{fileIds, bPrimaryAction, favorite, pParent, log};
    switch (favorite.Data().Type) {
      case CRKFavorite::eTypeGroup:
        return TaskFavoritesApplyGroups(run);
      case CRKFavorite::eTypeFolder:
        return TaskFavoritesApplyFolders(run);
      case CRKFavorite::eTypeScript:
        return TaskFavoritesApplyScript(run);
      case CRKFavorite::eTypeCollection:
        return TaskFavoritesApplyCollection(run);
      case CRKFavorite::eTypeApplication:
        return TaskFavoritesApplyApplication(run);
      case CRKFavorite::eTypeMDTemplate:
        return TaskFavoritesApplyTemplate(run);
      default:
        return false;
    }
  });
}

bool CRKTaskFavorites::LaunchApplication(const CRKFavorite& favorite, const std::vector<UINT>& fileIds) {
  m_bCanUndo = false;
  return TASKFAVORITES_RUN(u"LaunchApplication", [&] {
    CMainFrame* frame = TaskFavoritesFrame();
    TaskFavoritesShowLaunchPopup(frame, favorite);
    auto closePopup = plat::MakeScopeExit([frame] {
      if (frame) frame->CloseInfoPopup();
    });
    const std::vector<CString>& names = favorite.Data().Names;
    const CString application = names.empty() ? CString() : names.front();
    const std::vector<CString> paths = application.IsEmpty() ? std::vector<CString>() : OnlinePaths(fileIds);
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    const CString launcherPath = app ? app->GetProgramFolder() + kDropLauncherProgram : CString(kDropLauncherProgram);
    if (CTZLLogfile* log = Log())
      log->AddFormat(u"Launching process launcher %s with: %s and %lu file names.", 5, __LINE__, RK_SOURCE_FILE,
                     launcherPath, application, static_cast<ULONG>(paths.size()));
    VXProcessLauncher launcher;
    const bool launched = !application.IsEmpty() && launcher.Launch(launcherPath, application, paths);
    if (!launched && m_bInteractive) ShowLaunchFailure(favorite, application);
    return launched;
  });
}

// The Windows paths of the files that are online, in the given order; a
// file that is offline or has no place is left out.
std::vector<CString> CRKTaskFavorites::OnlinePaths(const std::vector<UINT>& fileIds) const {
  std::vector<CRKEngine5::SFilePlace> places;
  if (m_pEngine) m_pEngine->GetFilePlaces(fileIds, places, true, false);
  std::vector<CString> paths;
  for (const CRKEngine5::SFilePlace& place : places)
    if (place.located == rk::kEngineSuccess && place.online) paths.emplace_back(place.location.WindowsPath().c_str());
  return paths;
}

// Names the shortcut's target when the application is a shortcut that
// resolves, else the favourite.
void CRKTaskFavorites::ShowLaunchFailure(const CRKFavorite& favorite, const CString& strApplication) const {
  CWnd* main = AfxGetMainWnd();
  VXFileSystemLink link(Log());
  const bool resolved = !strApplication.IsEmpty() &&
                        link.LoadAndResolve(strApplication, main, kTaskFavoritesResolveQuietly) &&
                        !link.Data().m_strPath.IsEmpty();
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", resolved ? ShownPath(link.Data().m_strPath) : favorite.Data().Name);
  params.SetParam(u"{1}", ShownPath(strApplication));
  ShowMessage(kTaskFavoritesLaunchError, main, CRKResManager::kButtonOK, IDOK, &params);
}
