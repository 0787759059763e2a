// CApplication (Application.h): the members that drive the database view:
// go to a folder, category or collection, the file windows, the Result
// tabs and what the trees have focused and selected. Each reads or changes
// windows on the GUI thread; the objects it hands out are made on the
// caller's.
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FileWindow.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKQueryScript.h"
#include "src/app/dbview/ViewWndClientCollections.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tasks/RKTasksQuery.h"

namespace {

CMainFrame* ViewsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The focused tabbed area of the shown database view; null while the
// database view is not shown (no database open).
CViewWndDatabaseClient* ViewsArea() {
  CMainFrame* frame = ViewsFrame();
  CViewWndDatabase* view = frame ? frame->GetActiveDatabaseView() : nullptr;
  return view ? view->GetDatabaseClient() : nullptr;
}

// The client of a fixed tab of the area as its own class, once the user
// or a script has opened the tab; null before: a tab never opened has
// nothing focused or selected, and asking opens none.
template <class Client>
Client* ViewsOpenedClient(CViewWndDatabaseClient* area, int tab) {
  auto* client = area ? dynamic_cast<Client*>(area->GetClient(tab)) : nullptr;
  if (client == nullptr || !client->GetSafeHwnd() || !client->IsClientLoaded()) return nullptr;
  area->PrepareClient(client);
  return client;
}

// The file id of a Goto member's File argument: 0 for anything but an
// object; the object must be a File of ours.
HRESULT ViewsFileArgument(const VARIANT& file, UINT& fileId) {
  fileId = 0;
  if (file.vt != VT_DISPATCH) return S_OK;
  CFileScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(file.pdispVal, IID_IFile, &object);
  if (FAILED(hr)) return hr;
  fileId = object->FileId();
  return S_OK;
}

// The common steps of the Goto members: nothing without the view; the File
// argument and the item resolved (each must be of its kind); then the go-to.
template <class Item, class Id, class Go>
HRESULT ViewsGoto(IUnknown* item, REFIID iid, Id (Item::*itemId)() const, const VARIANT& file, Go&& go) {
  return RKOnGuiThread([&]() -> HRESULT {
    CViewWndDatabaseClient* area = ViewsArea();
    if (area == nullptr) return S_OK;
    UINT fileId = 0;
    if (const HRESULT hr = ViewsFileArgument(file, fileId); FAILED(hr)) return hr;
    Item* object = nullptr;
    if (const HRESULT hr = RKGetScriptObject(item, iid, &object); FAILED(hr)) return hr;
    go(*area, static_cast<UINT>((object->*itemId)()), fileId);
    return S_OK;
  });
}

// The Result tab opened for the query, its number into the instance id;
// E_FAIL when none could be opened (no database view).
HRESULT ViewsOpenResult(const CRKQuery& query, int kind, VARIANT_BOOL activate, LONG& instance) {
  const LONG opened = RKOnGuiThread([&]() -> LONG {
    CMainFrame* frame = ViewsFrame();
    if (frame == nullptr || frame->GetActiveDatabaseView() == nullptr) return 0;
    CViewWndClientResults* tab = frame->OpenResultTab(query, kind, activate == VARIANT_TRUE);
    return tab ? tab->GetNumber() : 0;
  });
  if (opened == 0) return E_FAIL;
  instance = opened;
  return S_OK;
}

// A script's search kind as the Result tab groups it: a duplicate or
// similarity search is shown as the menu's searches show theirs.
int ViewsResultKind(DWORD searchKind) {
  switch (searchKind) {
    case CRKQueryScript::eKindBinaryDuplicates: return CViewWndDatabaseClient::kKindDupes;
    case CRKQueryScript::eKindVisuallySimilar: return CViewWndDatabaseClient::kKindVisual;
    default: return 0;
  }
}

template <class T, class I>
HRESULT ViewsHandOutOrNull(T* object, REFIID iid, I** out) {
  if (object == nullptr) return E_OUTOFMEMORY;
  return RKHandOut(object, iid, out);
}

// The focused item of an opened tab's tree as an object: null (S_OK)
// without one; the object's creation failing is E_OUTOFMEMORY.
template <class Client, class I, class Read, class Make>
HRESULT ViewsFocused(int line, int tab, I** out, REFIID iid, Read&& read, Make&& make) {
  if (!RKIsWritableOut(out)) return RKReportInvalidArgument(CLSID_Application, IID_IApplication);
  *out = nullptr;
  return RKGuarded(CApplication::kSource, line, [&] {
    const UINT id = RKOnGuiThread([&]() -> UINT {
      Client* client = ViewsOpenedClient<Client>(ViewsArea(), tab);
      return client ? read(*client) : 0;
    });
    return id == 0 ? S_OK : ViewsHandOutOrNull(make(id), iid, out);
  });
}

// The selected items of an opened tab's tree, in the tree's order, as a
// collection object (empty for a tab never opened or no database view).
template <class Client, class I, class Read, class Make>
HRESULT ViewsSelected(int line, int tab, I** out, REFIID iid, Read&& read, Make&& make) {
  if (!RKIsWritableOut(out)) return RKReportInvalidArgument(CLSID_Application, IID_IApplication);
  *out = nullptr;
  return RKGuarded(CApplication::kSource, line, [&] {
    const std::vector<UINT> ids = RKOnGuiThread([&] {
      std::vector<UINT> selected;
      if (Client* client = ViewsOpenedClient<Client>(ViewsArea(), tab)) read(*client, selected);
      return selected;
    });
    return ViewsHandOutOrNull(make(ids), iid, out);
  });
}

}  // namespace

// ---- go to

HRESULT CApplication::GotoFolder(IRKFolder* Folder, VARIANT File) {
  const CRKModuleState moduleState;
  if (Folder == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    return ViewsGoto<CFolder>(Folder, IID_IRKFolder, &CFolder::FolderId, File,
                              [](CViewWndDatabaseClient& area, UINT id, UINT file) { area.GotoFolder(id, file); });
  });
}

HRESULT CApplication::GotoCategory(ICategory* Category, VARIANT File) {
  const CRKModuleState moduleState;
  if (Category == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    return ViewsGoto<CCategory>(Category, IID_ICategory, &CCategory::CategoryId, File,
                                [](CViewWndDatabaseClient& area, UINT id, UINT file) { area.GotoCategory(id, file); });
  });
}

HRESULT CApplication::GotoCollection(ICollection* Collection, VARIANT File) {
  const CRKModuleState moduleState;
  if (Collection == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    return ViewsGoto<CCollectionScript>(
        Collection, IID_ICollection, &CCollectionScript::CollectionId, File,
        [](CViewWndDatabaseClient& area, UINT id, UINT file) { area.GotoCollection(id, file); });
  });
}

// ---- file windows and Result tabs

// A result tab is named by its instance id (from 1); an instance missing or
// not a number is -1. The result pointer is checked and the member guarded
// like the others: a script's bad call is an error, never a crash.
HRESULT CApplication::GetFileWindow(FileWindowType Type, VARIANT Instance, IFileWindow** FileWindow) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(FileWindow)) return ReportInvalidArgument();
  *FileWindow = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    LONG instance = -1;
    if (FAILED(RKOptionalLong(Instance, -1, instance))) instance = -1;
    if (Type == rkfwtResult && instance < 1) return E_INVALIDARG;
    // No object (S_OK) for the unknown kind and a result tab not open.
    if (CFileWindow* made = CFileWindow::Create(Type, instance)) return RKHandOut(made, IID_IFileWindow, FileWindow);
    return S_OK;
  });
}


HRESULT CApplication::OpenResultWindow(IRKQuery* Query, VARIANT_BOOL Activate, LONG* InstanceID) {
  const CRKModuleState moduleState;
  if (Query == nullptr || InstanceID == nullptr) return ReportInvalidArgument();
  *InstanceID = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKQueryScript* query = nullptr;
    if (const HRESULT hr = RKGetScriptObject(Query, IID_IRKQuery, &query); FAILED(hr)) return hr;
    return ViewsOpenResult(query->Query(), ViewsResultKind(query->SearchKind()), Activate, *InstanceID);
  });
}

HRESULT CApplication::OpenResultWindowForFiles(IFiles* Files, BSTR Name, VARIANT_BOOL Activate, LONG* InstanceID) {
  const CRKModuleState moduleState;
  if (Files == nullptr || InstanceID == nullptr) return ReportInvalidArgument();
  *InstanceID = 0;
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    CFilesScript* files = nullptr;
    if (const HRESULT hr = RKGetScriptObject(Files, IID_IFiles, &files); FAILED(hr)) return hr;
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr || !engine->IsOpen()) return E_FAIL;
    CRKQuery query(engine->QueryManager());
    CRKTaskQuery task(false);
    const CString name = Name ? CString(std::u16string_view(Name, SysStringLen(Name))) : CString();
    if (!task.QueryFromFiles(files->List(), name, &query)) return E_FAIL;
    return ViewsOpenResult(query, 0, Activate, *InstanceID);
  });
}

// An unknown id, or no database view, changes nothing.
HRESULT CApplication::CloseResultWindow(LONG InstanceID) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    RKOnGuiThread([&] {
      if (CViewWndDatabaseClient* area = ViewsArea()) area->CloseResultTabByNumber(InstanceID);
    });
    return S_OK;
  });
}

// ---- what the trees have focused and selected

HRESULT CApplication::ActiveFolder(IRKFolder** pFolder) {
  const CRKModuleState moduleState;
  return ViewsFocused<CViewWndClientFolders>(
      __LINE__, CViewWndDatabaseClient::eTabFolders, pFolder, IID_IRKFolder,
      [](CViewWndClientFolders& folders) { return folders.GetSelectedFolderId(); },
      [](UINT id) { return CFolder::Create(id); });
}

HRESULT CApplication::SelectedFolders(IRKFolders** pFolders) {
  const CRKModuleState moduleState;
  return ViewsSelected<CViewWndClientFolders>(
      __LINE__, CViewWndDatabaseClient::eTabFolders, pFolders, IID_IRKFolders,
      [](CViewWndClientFolders& folders, std::vector<UINT>& ids) { folders.GetSelectedFolderIds(ids); },
      [](const std::vector<UINT>& ids) { return CFolders::Create(ids); });
}

HRESULT CApplication::ActiveCategory(ICategory** pCategory) {
  const CRKModuleState moduleState;
  return ViewsFocused<CViewWndClientGroups>(
      __LINE__, CViewWndDatabaseClient::eTabCategories, pCategory, IID_ICategory,
      [](CViewWndClientGroups& groups) { return groups.GetFocusedCategoryId(); },
      [](UINT id) { return CCategory::Create(id); });
}

HRESULT CApplication::SelectedCategories(ICategories** pCategories) {
  const CRKModuleState moduleState;
  return ViewsSelected<CViewWndClientGroups>(
      __LINE__, CViewWndDatabaseClient::eTabCategories, pCategories, IID_ICategories,
      [](CViewWndClientGroups& groups, std::vector<UINT>& ids) { groups.GetSelectedCategories(ids); },
      [](const std::vector<UINT>& ids) { return CCategories::Create(ids); });
}

HRESULT CApplication::ActiveCollection(ICollection** pCollection) {
  const CRKModuleState moduleState;
  return ViewsFocused<CViewWndClientCollections>(
      __LINE__, CViewWndDatabaseClient::eTabCollections, pCollection, IID_ICollection,
      [](CViewWndClientCollections& collections) { return collections.GetSelectedCollection(); },
      [](UINT id) { return CCollectionScript::Create(static_cast<int>(id)); });
}

HRESULT CApplication::SelectedCollections(ICollections** pCollections) {
  const CRKModuleState moduleState;
  return ViewsSelected<CViewWndClientCollections>(
      __LINE__, CViewWndDatabaseClient::eTabCollections, pCollections, IID_ICollections,
      [](CViewWndClientCollections& collections, std::vector<UINT>& ids) { collections.GetSelectedCollections(ids); },
      [](const std::vector<UINT>& ids) { return CCollectionsScript::Create(std::vector<int>(ids.begin(), ids.end())); });
}
