// CRKTaskRenamer (RKTasksRenamer.h): the file records of a rename run and
// the two ways of starting one.
#include "src/app/tasks/RKTasksRenamer.h"

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/dialogs/DlgRenamer.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "ui/Dialogs.h"
#include "win32/ScopeExit.h"

namespace {

// Turns file ids into rename records and renames them, either through the renamer dialog or
// directly by a named preset. The preset way ends in RunRename, which fills in the paths, asks for
// project codes, runs the renamer and then notes in m_renamed what really changed on disk. Undo
// works from that list alone, taking the files back through the engine so that disk and catalogue
// move together. The list serves for one undo and is then dropped.
constexpr DWORD kTaskRenamerSuccess = 10001;
// The engine's file operations keep the catalogue's name case as given, as
// in the renamer's own run.
constexpr UINT kTaskRenamerFileOpFlags = 0x4000;

#define TASKRENAMER_RUN(name, ...) \
  RKTaskRun(Log(), u"CRKTaskRenamer::" name, RK_SOURCE_FILE, __LINE__, false, __VA_ARGS__)

std::vector<CRenamer::SFileRec> TaskRenamerRecords(const std::vector<UINT>& fileIds) {
  std::vector<CRenamer::SFileRec> files(fileIds.size());
  for (size_t k = 0; k < fileIds.size(); ++k) files[k].Reset(fileIds[k]);
  return files;
}

}  // namespace

CRKTaskRenamer::CRKTaskRenamer(bool bInteractive)
    : CRKTaskBase(rktask::kIdRenamer, u"VXR_TASKMAN_RENAME_FILES", bInteractive) {
  m_bCanUndo = m_bCanRedo = false;
}

CRKTaskRenamer::~CRKTaskRenamer() = default;

void CRKTaskRenamer::FillFilePaths(std::vector<CRenamer::SFileRec>& files) {
  for (CRenamer::SFileRec& file : files) {
    // The record is reset to its own id, so that leftovers of an earlier use are gone. A file
    // without a location is marked, not removed, which keeps the list's length and order.
    file.Reset(file.nFileId);
    CRKURI location;
    if (!m_pEngine || m_pEngine->GetFileURI(file.nFileId, location) != kTaskRenamerSuccess)
      file.nStatus = CRenamer::SFileRec::kStatusNoLocation;
    else
      file.strPath = CString(location.WindowsPath().c_str());
  }
}

bool CRKTaskRenamer::RunRenamer(const std::vector<UINT>& fileIds, CWnd* pParent) {
  m_bCanUndo = m_bCanRedo = false;
  m_renamed.clear();
  return TASKRENAMER_RUN(u"RunRenamer", [&] {
    if (m_bInteractive) {
      CBitVector set;
      for (UINT id : fileIds) set.Set(id);
      CBitVector buddies;
      // The tests run from left to right, so the question appears only when the lookup worked and
      // found buddy files. Cancel then ends the task before the renamer dialog opens.
      if (m_pEngine->RelationManager().GetBuddyFiles(set, buddies) && buddies.Count() > 0 &&
          ShowMessage(u"VXR_MSG_RENAMER_BUDDY_FILE", pParent, CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
                      IDOK) == IDCANCEL)
        return false;
    }
    std::vector<CRenamer::SFileRec> files = TaskRenamerRecords(fileIds);
    FillFilePaths(files);
    // Nothing is added to m_renamed on this way, so CanUndo stays false after the dialog.
    CDlgRenamer dialog(files, pParent);
    return dialog.DoModal() == IDOK;
  });
}

bool CRKTaskRenamer::RunPreset(const std::vector<UINT>& fileIds, const CString& strPreset, CWnd* pParent) {
  std::vector<CRenamer::SFileRec> files = TaskRenamerRecords(fileIds);
  return RunRename(files, strPreset, pParent);
}

bool CRKTaskRenamer::RunRename(std::vector<CRenamer::SFileRec>& files, const CString& strPreset, CWnd* pParent) {
  return TASKRENAMER_RUN(u"RunRename", [&] {
    const CRKBusyScope busy = Busy();
    m_bCanUndo = m_bCanRedo = false;
    FillFilePaths(files);
    CRenamer renamer(m_pEngine, pParent);
    renamer.LoadPresets();
    renamer.LoadGlobals();
    // The counters move on with each run, whatever becomes of this one.
    const auto store = plat::MakeScopeExit([&] { renamer.StoreGlobals(); });
    CRenamer::SPreset preset;
    if (!renamer.GetPreset(strPreset, preset)) return false;
    // The codes have to be asked for before the run, because the answers are written into this
    // local preset, which the run then uses.
    if (!AskProjectCodes(preset, pParent)) return false;
    m_renamed.clear();
    const bool ran = renamer.RunRename(preset, files, false, nullptr, 0, nullptr);
    // What changed is read from the disk, not from the run's answer: a record counts when it took
    // part, its path differs and the new file exists. If a run fails after renaming two of three
    // files, those two can still be undone.
    for (const CRenamer::SFileRec& file : files)
      if (file.TakesPart() && file.strNewName != file.strPath && VXFileSystem::FileExistsStatic(file.strNewName))
        m_renamed.push_back({file.nFileId, file.strPath, file.strNewName});
    m_bCanUndo = !m_renamed.empty();
    return ran;
  });
}

bool CRKTaskRenamer::Undo() {
  if (m_renamed.empty()) return true;
  const bool undone = TASKRENAMER_RUN(u"Undo", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    COrvidaFileOpUI ui(m_pEngine, 0, nullptr, false);
    CSQLiteTransaction transaction(&m_pEngine->DB(), false, u"CRKTaskRenamer::Undo", __LINE__);
    if (!transaction.BeginTrans()) return false;
    bool all = true;
    // Newest first, because a later rename may have taken a name that an earlier one freed. If b
    // became c and then a became b, b must go back to a before c can become b again.
    for (auto it = m_renamed.rbegin(); it != m_renamed.rend(); ++it) {
      // A file gone from its new place since: the catalogue alone would
      // take back a name the disk no longer has.
      if (!VXFileSystem::FileExistsStatic(it->newPath)) {
        all = false;
        continue;
      }
      // The folders decide the operation. With the old path C:\a\x.jpg, a file now at C:\a\y.jpg
      // is renamed to x.jpg, while one now at C:\b\y.jpg is moved to C:\a under the name x.jpg.
      const CString oldFolder = VXFileSystem::GetPathFromFileName(it->oldPath);
      const CString oldName = VXFileSystem::GetNameExtFromFileName(it->oldPath);
      const DWORD result =
          oldFolder == VXFileSystem::GetPathFromFileName(it->newPath)
              ? m_pEngine->FileOpRenameFile(it->fileId, oldName, &ui, 0, kTaskRenamerFileOpFlags, nullptr)
              : m_pEngine->FileOpMoveFiles({it->fileId}, oldFolder, &ui, 0, kTaskRenamerFileOpFlags,
                                           oldName.GetString(), nullptr);
      all = result == kTaskRenamerSuccess && all;
    }
    // The commit comes even when some files failed: those already put back have changed on disk,
    // and the catalogue must keep their old paths too.
    transaction.Commit();
    return all;
  });
  // The list goes whatever the result, so a second Undo returns true at once.
  m_renamed.clear();
  m_bCanUndo = false;
  return undone;
}

// A script's task keeps the stored codes. A cancelled prompt renames
// nothing: the names would carry a code the user did not want.
bool CRKTaskRenamer::AskProjectCodes(CRenamer::SPreset& preset, CWnd* pParent) {
  if (!m_bInteractive) return true;
  CRKResManager* resources = CRKResManager::Instance();
  const CString caption = resources ? resources->GetString(u"VXR_TASK_RENAMER_PROJECTCODECAPTION")
                                    : CString(u"VXR_TASK_RENAMER_PROJECTCODECAPTION");
  const CString prompt = resources ? resources->GetString(u"VXR_TASK_RENAMER_PROJECTCODEPROMPT")
                                   : CString(u"VXR_TASK_RENAMER_PROJECTCODEPROMPT");
  int asked = 0;
  for (CRenamer::SOperation& operation : preset.operations) {
    if (operation.nType != CRenamer::SOperation::eTypeProjectCode) continue;
    CString title = caption;
    // The first prompt has the plain caption; later ones are numbered from 2, as in "caption (2)",
    // to tell several project codes of one preset apart.
    if (++asked > 1) title.Format(u"%s (%d)", caption.GetString(), asked);
    CDlgRKTextinput dialog(title, prompt, operation.strText, 0, 0, pParent);
    dialog.SetInitialInfoText(operation.strText2);
    // Both -1 and Cancel end in false, but only -1, a dialog that could not be shown, is logged.
    const INT_PTR answer = dialog.DoModal();
    if (answer == -1)
      if (CTZLLogfile* log = Log())
        log->AddWarning(u"The project-code prompt could not be shown: nothing renamed", 1, __LINE__, RK_SOURCE_FILE);
    if (answer != IDOK) return false;
    // Codes confirmed before a later Cancel stay in the preset, but without effect, since
    // RunRename returns before using it.
    operation.strText = dialog.GetText();
  }
  return true;
}
