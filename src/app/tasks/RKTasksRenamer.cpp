// CRKTaskRenamer (RKTasksRenamer.h): the file records of a rename run and
// the two ways of starting one.
#include "src/app/tasks/RKTasksRenamer.h"

#include "base/BitVector.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "ui/Dialogs.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kTaskRenamerSuccess = 10001;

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
  TASKRENAMER_RUN(u"RunRenamer", [&] {
    if (m_bInteractive) {
      CBitVector set;
      for (UINT id : fileIds) set.Set(id);
      CBitVector buddies;
      if (m_pEngine->RelationManager().GetBuddyFiles(set, buddies) && buddies.Count() > 0 &&
          ShowMessage(u"VXR_MSG_RENAMER_BUDDY_FILE", pParent, CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
                      IDOK) == IDCANCEL)
        return false;
    }
    std::vector<CRenamer::SFileRec> files = TaskRenamerRecords(fileIds);
    FillFilePaths(files);
    // The renamer dialog comes with the renamer's dialogs.
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The renamer dialog is not available: nothing renamed", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  });
  return false;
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
    AskProjectCodes(preset, pParent);
    // The renamer's run comes with the renamer's dialogs.
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The renamer is not available: nothing renamed", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  });
}

// A script's task keeps the stored codes, as a cancelled prompt does; the
// prompt itself comes with the renamer's dialogs.
void CRKTaskRenamer::AskProjectCodes(CRenamer::SPreset& preset, CWnd* pParent) {
  (void)pParent;
  if (!m_bInteractive) return;
  for (const CRenamer::SOperation& operation : preset.operations) {
    if (operation.nType != CRenamer::SOperation::eTypeProjectCode) continue;
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The project-code prompt is not available: the stored codes are used", 1, __LINE__,
                      RK_SOURCE_FILE);
    return;
  }
}
