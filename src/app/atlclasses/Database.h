#pragma once
// CDatabase: the scripts' way into the database the program has open
// (coclass Database, interface IDatabase, event source _IDatabaseEvents).
// The application keeps one object from the engine's start to shutdown
// (COrvidaApp::GetDatabaseObject) and hands it out through
// Application.Database; objects other programs make through the class object
// answer every member alike and never hear an event.
//
// Always: the object holds nothing of a database. Every member asks the
// application's engine at the call, so an object follows the database the
// user opens next and never keeps a pointer into one that was closed.
//
// Used on the thread that calls it; the engine's calls lock as they do.
//
// Error rule: the automation method pattern (RKScriptHelper.h) under
// "atlclasses/Database"; ReadOnly neither checks its pointer nor is guarded.
// A pattern that does not compile (or a match that runs away) is
// E_INVALIDARG without error information; an invalid category formula is
// no error of the member (S_OK, Result false, the parser's message). The
// members whose objects or work come with later classes of the model answer
// E_NOTIMPL; each names below what it waits for.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/RKEventProxies.h"
#include "win32/WinString.h"

class CRKEngine5;
struct SAppEvent;

class CDatabase : public CRKComClass<CDatabase, IDatabase, CLSID_Database, CProxy_IDatabaseEvents> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Database";

  // ---- the members of the database itself
  HRESULT get_FileName(BSTR* pVal) override;
  HRESULT get_ReadOnly(VARIANT_BOOL* ReadOnly) override;
  HRESULT GetMetadataShortCodes(BSTR LangID, VARIANT* ShortCodes) override;
  HRESULT GetMetadataTags(VARIANT GroupPattern, VARIANT TagPattern, VARIANT* Tags) override;
  HRESULT get_GUID(BSTR* pVal) override;
  HRESULT IsValidCategoryName(BSTR Name, VARIANT_BOOL* Result) override;
  HRESULT IsValidAttributeName(BSTR Name, VARIANT_BOOL* Result) override;
  HRESULT Files(IFiles** pFiles) override;
  HRESULT Folders(IRKFolders** pFolders) override;
  HRESULT RootFolders(IRKFolders** pFolders) override;
  HRESULT Categories(ICategories** pCategories) override;
  HRESULT Collections(ICollections** pCollections) override;
  HRESULT GetFile(ULONGLONG OID, IFile** pFile) override;
  HRESULT GetFiles(BSTR Name, VARIANT_BOOL IsRegExp, IFiles** pFiles) override;
  HRESULT CategoryFormula(BSTR Formula, IFiles** pFiles, BSTR* ErrorMessage, VARIANT_BOOL* Result) override;
  HRESULT get_MetadataLangID(BSTR* Lang) override;

  // ---- the events (DatabaseEvents.cpp)
  // The bridge of the engine's change events (a record of type 15) to the
  // sinks: each event fired with fresh argument objects made from its ids,
  // one of each for all sinks, let go once the last sink heard it. Called by
  // the main frame on the main thread while the database script is loaded;
  // never throws (an event that fails is logged and the next goes on).
  void OnAppEvent(const SAppEvent& event);

  // ---- file operations, stacks and rescans: they wait for the task
  // runners and the Stack object of the model.
  HRESULT Rescan(IFiles*, FileRescanMode) override { return E_NOTIMPL; }
  HRESULT DeleteFile(IFile*) override { return E_NOTIMPL; }
  HRESULT DeleteFiles(IFiles*) override { return E_NOTIMPL; }
  HRESULT CopyFile(IFile*, IRKFolder*) override { return E_NOTIMPL; }
  HRESULT CopyFileToNamedFolder(IFile*, BSTR) override { return E_NOTIMPL; }
  HRESULT CopyFiles(IFiles*, IRKFolder*) override { return E_NOTIMPL; }
  HRESULT CopyFilesToNamedFolder(IFiles*, BSTR) override { return E_NOTIMPL; }
  HRESULT MoveFile(IFile*, IRKFolder*) override { return E_NOTIMPL; }
  HRESULT MoveFileToNamedFolder(IFile*, BSTR) override { return E_NOTIMPL; }
  HRESULT MoveFiles(IFiles*, IRKFolder*) override { return E_NOTIMPL; }
  HRESULT MoveFilesToNamedFolder(IFiles*, BSTR) override { return E_NOTIMPL; }
  HRESULT RenameFile(IFile*, BSTR) override { return E_NOTIMPL; }
  HRESULT RemoveFile(IFile*) override { return E_NOTIMPL; }
  HRESULT RemoveFiles(IFiles*) override { return E_NOTIMPL; }
  HRESULT CreateStack(IFiles*, VARIANT, IRKStack**) override { return E_NOTIMPL; }
  HRESULT DeleteStack(IRKStack*) override { return E_NOTIMPL; }
  // ---- selection dialogs and images: they wait for the dialogs and the
  // Image object.
  HRESULT SelectCategoriesDialog(ICategories*, ULONG, ICategories**) override { return E_NOTIMPL; }
  HRESULT SelectFoldersDialog(IRKFolders*, VARIANT, IRKFolders**) override { return E_NOTIMPL; }
  HRESULT SelectCollectionsDialog(ICollections*, VARIANT, ICollections**) override { return E_NOTIMPL; }
  HRESULT GetThumbnailImage(IFile*, IRKImage**) override { return E_NOTIMPL; }
  HRESULT GetCacheImage(IFile*, IRKImage**) override { return E_NOTIMPL; }
  HRESULT SelectVariablesDialog(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT SelectTagsDialog(VARIANT_BOOL, VARIANT_BOOL, VARIANT*) override { return E_NOTIMPL; }
  // ---- folder members: they wait for the folder operations' runners.
  HRESULT RelocateFile(IFile*, IRKFolder*, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RelocateFolder(IRKFolder*, BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteFolder(IRKFolder*) override { return E_NOTIMPL; }
  HRESULT RemoveFolder(IRKFolder*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT CreateFolders(IRKFolder*, BSTR, IRKFolders**) override { return E_NOTIMPL; }
  HRESULT AddFolder(BSTR, VARIANT_BOOL) override { return E_NOTIMPL; }
  // ---- category members and transforms: they wait for the Category
  // objects and the Image object.
  HRESULT RemoveCategory(ICategory*) override { return E_NOTIMPL; }
  HRESULT CreateCategories(ICategory*, BSTR, ICategories**) override { return E_NOTIMPL; }
  HRESULT RefreshAllDataDrivenCategories() override { return E_NOTIMPL; }
  HRESULT ApplyTransforms(IFile*, IRKImage*) override { return E_NOTIMPL; }
  // ---- attribute members: they wait for the attribute objects.
  HRESULT get_AttributeSets(IRKAttributeSets**) override { return E_NOTIMPL; }
  HRESULT AttributeData(BSTR, IRKAttributeItems**) override { return E_NOTIMPL; }
  HRESULT AttributeCreateSet(BSTR, AttributeSetClass, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AttributeRemoveSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AttributeCreateItem(BSTR, IRKAttributeItem**) override { return E_NOTIMPL; }
  HRESULT AttributeDeleteItem(IRKAttributeItem*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AttributeFindItems(BSTR, BSTR, VARIANT, VARIANT_BOOL, IRKAttributeItems**) override { return E_NOTIMPL; }
  HRESULT AttributeTruncateSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // ---- batch processor, renamer and versions: they wait for their presets'
  // runners.
  HRESULT RunBatchProcessor(IFiles*, BSTR, VARIANT, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetBatchProcessorPresets(VARIANT*) override { return E_NOTIMPL; }
  HRESULT CreateManualVersion(IFile*, IFiles*, BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteManualVersion(IFile*, IFiles*, BSTR) override { return E_NOTIMPL; }
  HRESULT GetRelationDefinitionNames(RKRelationDefinitionTypes, VARIANT*) override { return E_NOTIMPL; }
  HRESULT RunRenamer(IFiles*, BSTR) override { return E_NOTIMPL; }
  HRESULT GetRenamerPresets(VARIANT*) override { return E_NOTIMPL; }
  // ---- printing: it waits for the print queue's members.
  HRESULT PrintFiles(BSTR, IFiles*) override { return E_NOTIMPL; }
  HRESULT PrintFolders(BSTR, IRKFolders*) override { return E_NOTIMPL; }
  HRESULT PrintCategories(BSTR, ICategories*) override { return E_NOTIMPL; }
  HRESULT PrintCollections(BSTR, ICollections*) override { return E_NOTIMPL; }
  HRESULT PrintGetTemplates(VARIANT*) override { return E_NOTIMPL; }
  // ----

 private:
  // The ids of the files whose name (or Windows path) matches, ascending;
  // E_INVALIDARG for a pattern that does not compile or a runaway match.
  static HRESULT MatchingFiles(CRKEngine5& engine, const CString& name, bool regExp, std::vector<UINT>& files);
  // Every folder (roots alone with rootsOnly), depth first, each before its
  // sub-folders, then in the sorter's order; false when a record cannot be read.
  static bool CollectFolders(CRKEngine5& engine, bool rootsOnly, std::vector<UINT>& folders);
  // Folders and RootFolders: a new Folders collection of CollectFolders' ids;
  // E_FAIL (nothing handed out) when a record cannot be read.
  HRESULT HandOutFolders(bool rootsOnly, IRKFolders** pFolders, int line);
};
