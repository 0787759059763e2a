// CDatabase (Database.h): the print members. Each hands one job to the
// application's print queue through the print task and returns; the queue's
// worker renders it afterwards. The templates a script may choose are the
// user's, never the program's own.
//
// Error rule: the method pattern under "atlclasses/Database"; none of them
// looks at the read-only state. A template that is missing or does not load,
// or a job the queue refuses, is E_FAIL without error information.
#include <string_view>
#include <type_traits>
#include <vector>

#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintTemplateManager.h"
#include "src/app/tasks/RKTasksPrint.h"
#include "win32/Paths.h"

namespace {

CString PrintMemberString(BSTR text) {
  return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString();
}

// The source's ids into the record; E_POINTER for an object not of ours.
template <class Object, class Interface>
HRESULT PrintMemberIds(Interface* argument, REFIID iid, std::vector<UINT>& ids) {
  Object* object = nullptr;
  const HRESULT hr = RKGetScriptObject(argument, iid, &object);
  if (FAILED(hr)) return hr;
  if constexpr (std::is_same_v<Object, CFilesScript> || std::is_same_v<Object, CFolders>)
    ids = object->List();
  else
    ids.assign(object->Ids().begin(), object->Ids().end());
  return S_OK;
}

template <class Object, class Interface>
HRESULT PrintMemberJob(BSTR templateName, Interface* argument, REFIID iid, UINT sourceType, UINT mode) {
  const CRKModuleState moduleState;
  if (templateName == nullptr || argument == nullptr)
    return RKReportInvalidArgument(CLSID_Database, IID_IDatabase);
  return RKGuarded(CDatabase::kSource, __LINE__, [&]() -> HRESULT {
    VXPrintEngine::SFileSource source;
    source.SourceType = sourceType;
    source.Mode = mode;
    const HRESULT hr = PrintMemberIds<Object>(argument, iid, source.Ids);
    if (FAILED(hr)) return hr;
    const CString path = RKScriptFullPath(PrintMemberString(templateName));
    const bool queued = RKOnGuiThread([&] {
      CRKTaskPrint task(true, nullptr);
      task.DetachFromHistory();
      return task.AddPrintJob(path, &source);
    });
    return queued ? S_OK : E_FAIL;
  });
}

}  // namespace

HRESULT CDatabase::PrintFiles(BSTR PrintTemplateFileName, IFiles* Files) {
  return PrintMemberJob<CFilesScript>(PrintTemplateFileName, Files, IID_IFiles, VXPrintEngine::eSourceFiles, 0);
}

HRESULT CDatabase::PrintFolders(BSTR PrintTemplateFileName, IRKFolders* Folders) {
  return PrintMemberJob<CFolders>(PrintTemplateFileName, Folders, IID_IRKFolders, VXPrintEngine::eSourceFolders, 1);
}

HRESULT CDatabase::PrintCategories(BSTR PrintTemplateFileName, ICategories* Categories) {
  return PrintMemberJob<CCategories>(PrintTemplateFileName, Categories, IID_ICategories,
                                     VXPrintEngine::eSourceCategories, 1);
}

HRESULT CDatabase::PrintCollections(BSTR PrintTemplateFileName, ICollections* Collections) {
  return PrintMemberJob<CCollectionsScript>(PrintTemplateFileName, Collections, IID_ICollections,
                                            VXPrintEngine::eSourceCollections, 1);
}

HRESULT CDatabase::PrintGetTemplates(VARIANT* Templates) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Templates)) return ReportInvalidArgument();
  VariantClear(Templates);
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    const std::vector<CString> texts = RKOnGuiThread([] {
      VXPrintTemplateManager manager;
      manager.LoadTemplates(nullptr);
      std::vector<CString> found;
      for (const auto& [group, entries] : manager.GetTemplateGroups())
        for (const VXPrintTemplateManager::STemplateInfo& entry : entries) {
          if (entry.Kind != VXPrintTemplateManager::eKindUser) continue;
          // The file as a script on this system writes it, to hand it back to the print members.
          const CString file(plat::DisplayPath(std::u16string_view(entry.Path.GetString())).c_str());
          CString text;
          text.Format(u"%s|%s|%s", entry.Name.GetString(), entry.Description.GetString(), file.GetString());
          found.push_back(text);
        }
      return found;
    });
    return RKTextArray(texts, Templates);
  });
}
