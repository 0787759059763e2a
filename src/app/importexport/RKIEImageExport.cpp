// The image export module (see RKIEImageExport.h): its preset record, its
// run in steps and the batch processor's callback.
#include "src/app/importexport/RKIEImageExport.h"

#include <utility>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSorter.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpImageExportResult.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "win32/ScopeExit.h"

namespace {

using SFileRec = CRKBatchProcessor::SFileRec;

using ImageExportRunners = CRKBatchProcessor::Runners<CRKIEImageExport>;

// Exports the files of a scope as images through a batch processor, from choosing a preset to
// showing a result for every file. Run prepares the members and catches exceptions; RunExport does
// the work in order: collect and sort ids, split them into reachable and unreachable records,
// process the reachable ones, then merge both lists for the result dialog. The processor reports
// back through a static callback, which finds the running module by a token. The manager, the
// parent window and the remembered overwrite answer are members that hold for one run only.
CString ImageExportString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CRKEngine5* ImageExportEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// ---- the preset

CRKImportExport::SPreset* CRKIEImageExport::SMyPreset::Clone() const { return new SMyPreset(*this); }

// Self-assignment returns early; otherwise the base part is copied first, then the options.
void CRKIEImageExport::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  options = other.options;
}

// The order base, version word, options is the stored form and has to stay the same as in Load.
// The result is that of the options alone.
bool CRKIEImageExport::SMyPreset::Store(CRKFile* file) const {
  SPreset::Store(file);
  *file << kModuleVersion;
  return options.Store(file);
}

bool CRKIEImageExport::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  // The version is read only to move past it; its value does not influence how the options are
  // loaded.
  WORD version = 0;
  *file >> version;
  return options.Load(file);
}

// ---- the module

CRKIEImageExport::~CRKIEImageExport() = default;

bool CRKIEImageExport::GetInfo() {
  SetBuiltInInfo(EBuiltIn::eImageExport);
  return true;
}

// Returns a new object that the caller has to delete. The module id is set after Reset, so that
// Reset cannot undo it.
CRKImportExport::SPreset* CRKIEImageExport::CreatePreset() {
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->strModule = kModuleId;
  return preset;
}

std::unique_ptr<CRKBatchProcessor> CRKIEImageExport::MakeProcessor(bool interactive) {
  return std::make_unique<CRKBatchProcessor>(ImageExportEngine(), interactive);
}

// goToFileId is written only when the dialog was closed with OK and a jump to a file was asked
// for; on false it keeps its old value.
bool CRKIEImageExport::ShowResults(const std::vector<SFileRec>& records, UINT& goToFileId) {
  CDlgImpExpImageExportResult dialog(records, m_pParent);
  if (dialog.DoModal() != IDOK || !dialog.GoToFile()) return false;
  goToFileId = dialog.GoToFileId();
  return true;
}

bool CRKIEImageExport::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                           const SExecutionContext* context, LPCWSTR /*presetName*/) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKIEImageExport::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  m_pParent = parent;
  // Clears the run's state on every exit, so that no pointer to the manager or a window outlives
  // the call.
  const auto clear = plat::MakeScopeExit([this] {
    m_pManager = nullptr;
    m_pParent = nullptr;
    m_nOverwriteAnswer = eAnswerNone;
  });
  // Stands in for a missing navigation, so that the code below can write to it without a check.
  SNavigation ignored;
  if (!navigation) navigation = &ignored;
  navigation->kind = SNavigation::eNone;
  // Without a preset the user has to pick one, and without a parent window there is nobody to ask.
  if (!preset && !parent) return false;
  // Owns a preset chosen in the sheet; the plain pointer refers to it until the function returns.
  std::unique_ptr<SPreset> chosen;
  if (!preset) {
    // An interactive run without a preset: the user edits and chooses one
    // in the sheet, and the run takes it as stored then.
    if (!manager || !ChoosePreset(manager, context, chosen)) return false;
    preset = chosen.get();
  }
  auto* own = dynamic_cast<SMyPreset*>(preset);
  // The cast gives null for a preset of another module, which is refused here.
  if (!own || !manager) return false;
  bool result = false;
  try {
    result = RunExport(*own, context, navigation);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    // An exception skips the EndProgress inside RunExport, so the progress display is closed here.
    manager->EndProgress();
  }
  return result;
}

// The sheet hands back only a name; the preset itself is then fetched from the manager. False when
// the sheet was cancelled or no preset of that name was found.
bool CRKIEImageExport::ChoosePreset(CRKIEManager* manager, const SExecutionContext* context,
                                    std::unique_ptr<SPreset>& chosen) {
  std::vector<UINT> fileIds;
  if (context) manager->GetScopeFileIds(*context, fileIds);
  CString name;
  if (!ShowSheet(manager, context, fileIds, name)) return false;
  chosen.reset(manager->GetPreset(kModuleId, name));
  return chosen != nullptr;
}

bool CRKIEImageExport::ShowSheet(CRKIEManager* manager, const SExecutionContext* context,
                                 const std::vector<UINT>& fileIds, CString& presetName) {
  CPPImpExpImageExportPSheet sheet(manager, context, &fileIds, m_pParent);
  if (sheet.DoModal() != IDOK) return false;
  presetName = sheet.GetResultName();
  return true;
}

// Without a context the id list stays empty, and the remaining steps run with no records.
bool CRKIEImageExport::RunExport(SMyPreset& preset, const SExecutionContext* context, SNavigation* navigation) {
  std::vector<UINT> fileIds;
  if (context) m_pManager->GetScopeFileIds(*context, fileIds);
  m_pManager->BeginProgress(this, true, true, m_pParent == nullptr);
  SortFiles(preset.options, fileIds);

  std::unique_ptr<CRKBatchProcessor> processor = MakeProcessor(m_pParent != nullptr);
  std::vector<SFileRec> reachable, unreachable;
  std::vector<int> order;
  MakeRecords(fileIds, reachable, order, unreachable);

  m_nOverwriteAnswer = eAnswerNone;
  // The processor gets a number instead of a pointer to this object. The scope exit removes the
  // registration even if Process throws, so a token cannot lead to a finished run.
  const UINT token = ImageExportRunners::Register(this);
  const auto unregister = plat::MakeScopeExit([token] { ImageExportRunners::Remove(token); });
  int counter = preset.options.SequenceStart;
  const int processed =
      processor->Process(reachable, preset.options, counter, m_pParent, &CRKIEImageExport::OnBatchNotify, token);

  // The counter as it stands after Process becomes the preset's next start, and the preset is
  // saved. If it stands at 4, the next run with this preset begins at 4.
  if (counter > 0 && (preset.options.Flags & CRKBatchProcessor::SData::RememberSequence)) {
    preset.options.SequenceStart = counter;
    m_pManager->SavePreset(preset);
  }
  // A cancelled run counts as a success too; other results make the run answer false.
  const bool result = processed == CRKBatchProcessor::eResultDone || processed == CRKBatchProcessor::eResultCancelled;
  m_pManager->EndProgress();

  // Every file of the scope in its order: the processed ones, and those
  // the processor could not reach where they stood.
  std::vector<SFileRec> records;
  records.reserve(order.size());
  // For files 7, 8 and 9 with 8 offline, reachable holds 7 and 9, unreachable holds 8 and order is
  // 0, 1, 0, so the merge gives 7, 8, 9 again. This needs reachable to keep its size and sequence
  // during Process.
  size_t nextReachable = 0, nextUnreachable = 0;
  for (const int kind : order)
    records.push_back(kind == 0 ? reachable[nextReachable++] : unreachable[nextUnreachable++]);
  UINT goToFileId = 0;
  if (ShowResults(records, goToFileId)) *navigation = {SNavigation::eFile, goToFileId, 0};
  return result;
}

// Leaves the ids in the scope's order if no sort preset is named, there is no engine or the
// definition is not found.
void CRKIEImageExport::SortFiles(const CRKBatchProcessor::SData& options, std::vector<UINT>& fileIds) const {
  CRKEngine5* engine = ImageExportEngine();
  if (options.SortPreset.IsEmpty() || !engine) return;
  CRKSortDefinition definition;
  if (!engine->GetSortDefinition(options.SortPreset, definition)) return;
  CRKSorter(engine).SortFiles(fileIds, definition, 0, 0, false);
}

// Puts each id into exactly one of the two lists and notes in order which one, 0 for reachable and
// 1 for unreachable. Without an engine every file ends up unreachable.
void CRKIEImageExport::MakeRecords(const std::vector<UINT>& fileIds, std::vector<SFileRec>& reachable,
                                   std::vector<int>& order, std::vector<SFileRec>& unreachable) const {
  CRKEngine5* engine = ImageExportEngine();
  for (const UINT id : fileIds) {
    SFileRec record;
    record.FileId = id;
    CRKURI location;
    const bool located = engine && engine->GetFileURI(id, location) == rk::kEngineSuccess;
    // Set for offline files as well, so that their result entry can still show a path.
    if (located) record.SourcePath = CString(location.WindowsPath().c_str());
    if (located && engine->IsFileOnline(id)) {
      reachable.push_back(record);
      order.push_back(0);
      continue;
    }
    record.Status = CRKBatchProcessor::eStatusLoadFailed;
    record.Error =
        ImageExportString(located ? u"VXR_IMPEXP_IMAGEEXPORT_OFFLINE" : u"VXR_IMPEXP_IMAGEEXPORT_NOLOCATION");
    unreachable.push_back(record);
    order.push_back(1);
  }
}

// ---- the callback

bool CRKIEImageExport::OnBatchNotify(CRKBatchProcessor::SCallbackData* data) {
  if (!data) return false;
  // A token that is no longer registered finds no runner, and the callback then answers false.
  CRKIEImageExport* runner = ImageExportRunners::Find(data->User);
  return runner && runner->Notify(*data);
}

// A missing manager counts as not cancelled.
bool CRKIEImageExport::NotCancelled() { return !m_pManager || !m_pManager->IsCancelled(); }

// The meaning of the result depends on the notification: for an existing output file it says
// whether to overwrite it, for the others whether the run has not been cancelled.
bool CRKIEImageExport::Notify(CRKBatchProcessor::SCallbackData& data) {
  switch (data.Kind) {
    case CRKBatchProcessor::eNotifyEnd:
    case CRKBatchProcessor::eNotifyCancelled:
      if (m_pManager) {
        m_pManager->SetProgress(100);
        m_pManager->SetProgressText(CString());
      }
      break;
    case CRKBatchProcessor::eNotifyProgress:
      if (m_pManager) {
        m_pManager->SetProgress(static_cast<int>(data.Percent));
        if (data.File) m_pManager->SetProgressText(ShownPath(data.File->SourcePath));
      }
      break;
    case CRKBatchProcessor::eNotifyExists:
      // Returns directly, because the user's answer must not be replaced by the cancel state
      // below.
      return data.File && AskOverwrite(*data.File);
    case CRKBatchProcessor::eNotifyCancelling:
      if (m_pManager) m_pManager->SetProgressText(ImageExportString(u"VXR_IMPEXP_IMAGEEXPORT_ABORTING"));
      break;
    default:
      break;
  }
  return NotCancelled();
}

// A "to all" answer from earlier in the run is used without asking again. If the question cannot
// be shown, the answer is no and the existing file is kept.
bool CRKIEImageExport::AskOverwrite(const SFileRec& file) {
  if (m_nOverwriteAnswer == eAnswerYesToAll) return true;
  if (m_nOverwriteAnswer == eAnswerNoToAll) return false;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return false;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  params.m_nVerificationState = 0;
  params.SetParam(u"{0}", ShownPath(file.OutputPath));
  const int answer = resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_BATCH_EXPORT_OVERWRITEPROMPT", m_pParent,
                                               CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
  // The answer is remembered only if the box was ticked and Yes or No was pressed; closing the
  // dialog in another way means no for this file alone.
  if (params.m_nVerificationState == 1 && (answer == IDYES || answer == IDNO))
    m_nOverwriteAnswer = answer == IDYES ? eAnswerYesToAll : eAnswerNoToAll;
  return answer == IDYES;
}
