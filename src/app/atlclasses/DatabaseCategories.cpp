// CDatabase (Database.h): the category members and the stored transforms:
// a category removed with its sub-categories, paths of categories made,
// the pending data-driven categories recalculated, and a file's stored
// transforms applied to an image object.
//
// The category changes run a fresh category task through RKRunScriptTask:
// it asks nothing, shows nothing and never reaches the undo list.
//
// Error rule: the method pattern; none of these members logs its entry. A
// null argument is the argument error, a closed or read-only database the
// [45010] refusal, a task's failure "[code] 'text'" of its own code, E_FAIL.
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "imaging/VXPIP.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/ImageScript.h"
#include "src/app/atlclasses/RKScriptHelper.h"
#include "src/app/atlclasses/RKScriptTask.h"
#include "src/app/tasks/RKTasksGroup.h"

namespace {

HRESULT DatabaseCategoriesResult(DWORD code) {
  if (code == rk::kEngineSuccess) return S_OK;
  return RKReportEngineError(CLSID_Database, IID_IDatabase, RKEngineErrorText(code));
}

}  // namespace

HRESULT CDatabase::RemoveCategory(ICategory* Category) {
  const CRKModuleState moduleState;
  if (Category == nullptr) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    CCategory* category = nullptr;
    const HRESULT hr = RKGetScriptObject(Category, IID_ICategory, &category);
    if (FAILED(hr)) return hr;
    const UINT id = category->CategoryId();
    return DatabaseCategoriesResult(RKRunScriptTask<CRKTaskGroup>([&](CRKTaskGroup& task) { return task.RemoveGroup(id); }));
  });
}

// Each name between semicolons is a path of names split at "|"; levels that
// exist below their parent are followed, only the categories made come back.
// A failing name ends the call: what was made before it stays.
HRESULT CDatabase::CreateCategories(ICategory* ParentCategory, BSTR NewCategoryName, ICategories** NewCategories) {
  const CRKModuleState moduleState;
  if (NewCategoryName == nullptr || !RKIsWritableOut(NewCategories)) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    UINT parent = 0;
    if (ParentCategory != nullptr) {
      CCategory* category = nullptr;
      const HRESULT hr = RKGetScriptObject(ParentCategory, IID_ICategory, &category);
      if (FAILED(hr)) return hr;
      parent = category->CategoryId();
    }
    std::vector<CString> paths;
    VXStringHelper::Split(CString(NewCategoryName, static_cast<int>(SysStringLen(NewCategoryName))), u";", paths,
                          false);
    if (paths.empty()) return E_INVALIDARG;
    std::vector<UINT> created;
    const DWORD code = RKRunScriptTask<CRKTaskGroup>(
        [&](CRKTaskGroup& task) { return task.AddGroups(parent, paths, &created, false); });
    if (code != rk::kEngineSuccess) return DatabaseCategoriesResult(code);
    CCategories* made = CCategories::Create(created);
    if (made == nullptr) return E_OUTOFMEMORY;
    return RKHandOut(made, IID_ICategories, NewCategories);
  });
}

HRESULT CDatabase::RefreshAllDataDrivenCategories() {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [] {
    CCategory::RefreshPendingDataDriven();
    return S_OK;
  });
}

// No stored transform, none enabled or an image without a picture leave the
// image as it is; the layer's own failure to apply them is no error either.
HRESULT CDatabase::ApplyTransforms(IFile* File, IRKImage* Image) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    CFileScript* file = nullptr;
    HRESULT hr = RKGetScriptObject(File, IID_IFile, &file);
    if (FAILED(hr)) return hr;
    CImageScript* image = nullptr;
    hr = RKGetScriptObject(Image, IID_IRKImage, &image);
    if (FAILED(hr)) return hr;
    CRKEngine5* engine = RKGetEngine();
    CRKFileTransform5 transforms;
    if (engine && engine->GetFileTransforms(file->FileId(), &transforms) == rk::kEngineSuccess &&
        transforms.HasEnabled() && image->Image().HasImage())
      transforms.Apply(image->Image());
    return S_OK;
  });
}
