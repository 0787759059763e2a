// CDatabase (Database.h): the members that run a stored preset of the batch
// processor or of the renamer, list those presets, make and dissolve manual
// version relations, and name the relation definitions.
//
// The batch processor runs on a copy of its preset: an output folder the
// script gives replaces the preset's own location for this run only, and
// the stored preset stays as it was.
//
// A run that left any file unwritten (or not skipped as asked) names no
// output at all, as a cancelled or stopped run does.
//
// Error rule: the method pattern under "atlclasses/Database". A preset name
// the import/export manager does not know (the empty one included) is the
// refusal [45001]. The version members and the renamer refuse a closed or
// read-only catalogue ([45010]) before anything changes, and a task that
// reports a failure gives "[code] 'text'" and E_FAIL: a relation never made,
// or a renaming that went wrong (a file of the preset's run left without its
// new name included), must not read as done. A bad definition name, a
// master that heads no manual versions and an empty Versions are
// E_INVALIDARG without error information.
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"

namespace {

// The import/export manager has no preset of the name.
constexpr DWORD kRunsNoPreset = 45001;
// What a task that answers only true or false failed with.
constexpr DWORD kRunsTaskFailed = rk::kEngineUnexpected;
constexpr DWORD kRunsEngineSuccess = 10001;
// The preset's own output location (keep the source folder, add a folder,
// add its path) gives way to the script's folder.
constexpr DWORD kRunsOutputLocationFlags = CRKBatchProcessor::SData::KeepFolder |
                                           CRKBatchProcessor::SData::AddFolder |
                                           CRKBatchProcessor::SData::AddFolderPath;
constexpr int kRunsOverwrite = 2;
constexpr int kRunsSkipExisting = 3;

COrvidaApp* RunsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString RunsString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

HRESULT RunsTaskFailed() {
  return RKReportEngineError(CLSID_Database, IID_IDatabase, RKEngineErrorText(kRunsTaskFailed));
}

HRESULT RunsFilesOf(IFiles* files, std::vector<UINT>& ids) {
  CFilesScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(files, IID_IFiles, &object);
  if (SUCCEEDED(hr)) ids = object->List();
  return hr;
}

std::vector<CString> RunsSorted(std::vector<CString> names) {
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  return names;
}

// The window a renamer's questions and dialog stand over: the one in front,
// else the main window.
CWnd* RunsParentWindow() {
  if (HWND front = ::GetForegroundWindow()) return CWnd::FromHandle(front);
  return AfxGetMainWnd();
}

// A file the renamer could not give its new name (or copy, or move): the run
// still went to its end, but the script must not read it as done. A file the
// catalogue does not have is left out, as the batch processor leaves it.
bool RunsRenameFailed(const CRenamer::SFileRec& file) {
  return file.nStatus > CRenamer::SFileRec::kStatusNoLocation && file.nStatus < CRenamer::SFileRec::kStatusBuddy;
}

// The first definition of the exact name when it is one of versions; 0 otherwise.
UINT RunsVersionDefinition(CRKEngine5& engine, const CString& name) {
  const std::shared_ptr<const SRelationDefList> defs = engine.RelationManager().Defs();
  if (!defs) return 0;
  for (const SRelationDef& def : *defs)
    if (def.Name.Compare(name) == 0) return def.Type == eRelationVersion ? def.Oid : 0;
  return 0;
}

// The master and the version list of a version member: E_INVALIDARG for
// no versions at all; an empty list (only the master) means nothing to do.
HRESULT RunsVersionArguments(IFile* master, IFiles* versions, UINT& masterId, std::vector<UINT>& list) {
  CFileScript* masterObject = nullptr;
  HRESULT hr = RKGetScriptObject(master, IID_IFile, &masterObject);
  if (FAILED(hr)) return hr;
  std::vector<UINT> ids;
  hr = RunsFilesOf(versions, ids);
  if (FAILED(hr)) return hr;
  if (ids.empty()) return E_INVALIDARG;
  masterId = masterObject->FileId();
  list.clear();
  for (UINT id : ids)
    if (id != masterId) list.push_back(id);
  return S_OK;
}

// The relations task with its interactive flag on, so that a definition
// that takes no manual relations is pointed out to the user; off the undo
// list as every script's change.
template <typename Operation>
bool RunsRelationsTask(Operation&& operation) {
  return RKOnGuiThread([&] {
    CRKTaskRelations task(true, nullptr);
    task.DetachFromHistory();
    return operation(task);
  });
}

// CreateManualVersion and DeleteManualVersion: a master is dissolved only
// when it heads manual versions.
HRESULT RunsVersionMember(IFile* master, IFiles* versions, BSTR definitionName, bool dissolve) {
  const CRKModuleState moduleState;
  if (master == nullptr || versions == nullptr) return RKReportInvalidArgument(CLSID_Database, IID_IDatabase);
  if (RKIsDatabaseReadOnly()) return RKReportReadOnly(CLSID_Database, IID_IDatabase);
  return RKGuarded(CDatabase::kSource, __LINE__, [&]() -> HRESULT {
    UINT masterId = 0;
    std::vector<UINT> list;
    const HRESULT hr = RunsVersionArguments(master, versions, masterId, list);
    if (FAILED(hr) || list.empty()) return hr;
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr) return E_INVALIDARG;
    UINT status = 0;
    if (dissolve && (!engine->RelationManager().GetFileStatus(masterId, status) ||
                     !(status & CRKRelationManager::eStatusManualMaster)))
      return E_INVALIDARG;
    const UINT def = RunsVersionDefinition(*engine, RunsString(definitionName));
    if (def == 0) return E_INVALIDARG;
    const bool done = RunsRelationsTask([&](CRKTaskRelations& task) {
      return dissolve ? task.DeleteManualRelation(masterId, list, def)
                      : task.CreateManualRelation(masterId, list, def, false);
    });
    return done ? S_OK : RunsTaskFailed();
  });
}

// A copy of the named preset of the image batch processor; null when there is none.
std::unique_ptr<CRKIEImageExport::SMyPreset> RunsBatchPreset(const CString& name) {
  COrvidaApp* app = RunsApp();
  CRKIEManager* manager = app ? app->GetIEManager() : nullptr;
  if (manager == nullptr || name.IsEmpty()) return nullptr;
  std::unique_ptr<CRKImportExport::SPreset> preset(manager->GetPreset(CRKIEImageExport::kModuleId, name));
  auto* own = dynamic_cast<CRKIEImageExport::SMyPreset*>(preset.get());
  if (own == nullptr) return nullptr;
  preset.release();
  return std::unique_ptr<CRKIEImageExport::SMyPreset>(own);
}

}  // namespace

HRESULT CDatabase::RunBatchProcessor(IFiles* Files, BSTR PresetName, VARIANT OutputFolder, VARIANT SkipExistingFiles,
                                     VARIANT* OutputFileNames) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(OutputFileNames)) return ReportInvalidArgument();
  VariantClear(OutputFileNames);
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    std::vector<UINT> ids;
    HRESULT hr = RunsFilesOf(Files, ids);
    if (FAILED(hr)) return hr;
    CString outputFolder;
    bool skipExisting = false;
    if (FAILED(hr = RKOptionalString(OutputFolder, CString(), outputFolder))) return hr;
    if (FAILED(hr = RKOptionalBool(SkipExistingFiles, skipExisting))) return hr;
    const CString presetName = RunsString(PresetName);
    std::unique_ptr<CRKIEImageExport::SMyPreset> preset = RKOnGuiThread([&] { return RunsBatchPreset(presetName); });
    if (!preset) return RKReportRefusal(CLSID_Database, IID_IDatabase, kRunsNoPreset);
    CRKBatchProcessor::SData options = preset->options;
    if (!outputFolder.IsEmpty()) {
      outputFolder = RKScriptFullPath(outputFolder);
      VXFileSystem::CreateDirectoryW(outputFolder);
      options.Flags &= ~kRunsOutputLocationFlags;
      options.FolderTemplate = outputFolder;
    }
    options.DuplicateMode = skipExisting ? kRunsSkipExisting : kRunsOverwrite;
    CRKEngine5* engine = RKGetEngine();
    std::vector<CRKBatchProcessor::SFileRec> items;
    for (UINT id : ids) {
      CRKURI location;
      if (engine == nullptr || engine->GetFileURI(id, location) != kRunsEngineSuccess) continue;
      CRKBatchProcessor::SFileRec item;
      item.FileId = id;
      item.SourcePath = CString(location.WindowsPath().c_str());
      items.push_back(item);
    }
    int result = CRKBatchProcessor::eResultFailed;
    if (!items.empty()) {
      result = RKOnGuiThread([&] {
        CRKBatchProcessor processor(engine, false);
        int counter = options.SequenceStart;
        return processor.Process(items, options, counter, nullptr, nullptr, 0);
      });
    }
    // A file the processor could not load or save leaves its run "done":
    // its name would stand for a file never written.
    const bool allWritten = std::all_of(items.begin(), items.end(), [](const CRKBatchProcessor::SFileRec& item) {
      return CRKBatchProcessor::IsWrittenStatus(item.Status) || item.Status == CRKBatchProcessor::eStatusSkipped;
    });
    std::vector<CString> names;
    if (result == CRKBatchProcessor::eResultDone && allWritten)
      for (const CRKBatchProcessor::SFileRec& item : items)
        names.emplace_back(plat::DisplayPath(std::u16string_view(item.OutputPath.GetString())).c_str());
    return RKTextArray(names, OutputFileNames);
  });
}

HRESULT CDatabase::GetBatchProcessorPresets(VARIANT* Presets) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Presets)) return ReportInvalidArgument();
  VariantClear(Presets);
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    // The manager is the user interface thread's.
    std::vector<CString> names = RKOnGuiThread([] {
      std::vector<CString> found;
      COrvidaApp* app = RunsApp();
      if (CRKIEManager* manager = app ? app->GetIEManager() : nullptr) {
        CRKIEManager::PresetList presets;
        manager->GetPresets(CRKIEImageExport::kModuleId, presets);
        for (const CRKImportExport::SPreset* preset : presets) found.push_back(preset->strName);
        CRKIEManager::DeletePresets(presets);
      }
      return found;
    });
    return RKTextArray(RunsSorted(std::move(names)), Presets);
  });
}

HRESULT CDatabase::CreateManualVersion(IFile* Master, IFiles* Versions, BSTR RelationDefinitionName) {
  return RunsVersionMember(Master, Versions, RelationDefinitionName, false);
}

HRESULT CDatabase::DeleteManualVersion(IFile* Master, IFiles* Versions, BSTR RelationDefinitionName) {
  return RunsVersionMember(Master, Versions, RelationDefinitionName, true);
}

HRESULT CDatabase::GetRelationDefinitionNames(RKRelationDefinitionTypes Type, VARIANT* Names) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Names)) return ReportInvalidArgument();
  VariantInit(Names);
  const HRESULT hr = RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    const int type = Type == erdBuddy ? eRelationBuddy : Type == erdVersion ? eRelationVersion : -1;
    std::vector<CString> names;
    CRKEngine5* engine = RKGetEngine();
    const std::shared_ptr<const SRelationDefList> defs = engine ? engine->RelationManager().Defs() : nullptr;
    if (defs)
      for (const SRelationDef& def : *defs)
        if (def.Type == type) names.push_back(def.Name);
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(names.size()));
    if (array == nullptr) return E_OUTOFMEMORY;
    for (LONG k = 0; k < LONG(names.size()); ++k) {
      VARIANT item(names[size_t(k)]);
      const HRESULT put = SafeArrayPutElement(array, &k, &item);
      if (FAILED(put)) {
        SafeArrayDestroy(array);
        return put;
      }
    }
    Names->AttachArray(array);
    return S_OK;
  });
  if (FAILED(hr)) {
    VariantClear(Names);
    VariantInit(Names);
  }
  return hr;
}

HRESULT CDatabase::RunRenamer(IFiles* Files, BSTR PresetName) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabase::RunRenamer", __LINE__, kSource);
  const CRKModuleState moduleState;
  if (Files == nullptr || PresetName == nullptr) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    std::vector<UINT> ids;
    const HRESULT hr = RunsFilesOf(Files, ids);
    if (FAILED(hr)) return hr;
    const CString name = RunsString(PresetName);
    const bool renamed = RKOnGuiThread([&] {
      CWnd* parent = RunsParentWindow();
      CString key;
      {
        CRenamer renamer(RKGetEngine(), parent);
        renamer.LoadGlobals();
        renamer.LoadPresets();
        for (const CRenamer::SPreset& preset : renamer.Presets())
          if (preset.strName.Compare(name) == 0) {
            key = preset.strID;
            break;
          }
      }
      auto task = std::make_unique<CRKTaskRenamer>(key.IsEmpty());
      bool ran = false;
      bool allRenamed = true;
      if (key.IsEmpty()) {
        ran = task->RunRenamer(ids, parent);
      } else {
        std::vector<CRenamer::SFileRec> files(ids.size());
        for (size_t k = 0; k < ids.size(); ++k) files[k].Reset(ids[k]);
        ran = task->RunRename(files, key, parent);
        allRenamed = std::none_of(files.begin(), files.end(), RunsRenameFailed);
      }
      // A run that went to its end can be undone, also the part of one
      // that renamed only some of the files.
      COrvidaApp* app = RunsApp();
      if (ran && app && app->GetTaskManager()) app->GetTaskManager()->Add(task.release());
      if (parent && parent->GetSafeHwnd()) parent->SetFocus();
      // A dialog closed without renaming is the user's answer, not a failure.
      return key.IsEmpty() || (ran && allRenamed);
    });
    return renamed ? S_OK : RunsTaskFailed();
  });
}

HRESULT CDatabase::GetRenamerPresets(VARIANT* Presets) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Presets)) return ReportInvalidArgument();
  VariantClear(Presets);
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    std::vector<CString> names = RKOnGuiThread([] {
      CRenamer renamer(RKGetEngine(), RunsParentWindow());
      renamer.LoadGlobals();
      renamer.LoadPresets();
      std::vector<CString> found;
      for (const CRenamer::SPreset& preset : renamer.Presets()) found.push_back(preset.strName);
      return found;
    });
    return RKTextArray(RunsSorted(std::move(names)), Presets);
  });
}
