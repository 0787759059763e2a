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

  // ---- file operations, stacks and rescans (DatabaseFileOps.cpp)
  HRESULT Rescan(IFiles* Files, FileRescanMode Mode) override;
  HRESULT DeleteFile(IFile* File) override;
  HRESULT DeleteFiles(IFiles* Files) override;
  HRESULT CopyFile(IFile* File, IRKFolder* TargetFolder) override;
  HRESULT CopyFileToNamedFolder(IFile* File, BSTR TargetFolder) override;
  HRESULT CopyFiles(IFiles* Files, IRKFolder* TargetFolder) override;
  HRESULT CopyFilesToNamedFolder(IFiles* Files, BSTR TargetFolder) override;
  HRESULT MoveFile(IFile* File, IRKFolder* TargetFolder) override;
  HRESULT MoveFileToNamedFolder(IFile* File, BSTR TargetFolder) override;
  HRESULT MoveFiles(IFiles* Files, IRKFolder* TargetFolder) override;
  HRESULT MoveFilesToNamedFolder(IFiles* Files, BSTR TargetFolder) override;
  HRESULT RenameFile(IFile* File, BSTR NewName) override;
  HRESULT RemoveFile(IFile* File) override;
  HRESULT RemoveFiles(IFiles* Files) override;
  HRESULT CreateStack(IFiles* Files, VARIANT Top, IRKStack** Stack) override;
  HRESULT DeleteStack(IRKStack* Stack) override;
  // ---- selection dialogs and images: they wait for the dialogs and the
  // Image object.
  HRESULT SelectCategoriesDialog(ICategories*, ULONG, ICategories**) override { return E_NOTIMPL; }
  HRESULT SelectFoldersDialog(IRKFolders*, VARIANT, IRKFolders**) override { return E_NOTIMPL; }
  HRESULT SelectCollectionsDialog(ICollections*, VARIANT, ICollections**) override { return E_NOTIMPL; }
  HRESULT GetThumbnailImage(IFile*, IRKImage**) override { return E_NOTIMPL; }
  HRESULT GetCacheImage(IFile*, IRKImage**) override { return E_NOTIMPL; }
  HRESULT SelectVariablesDialog(VARIANT, BSTR*) override { return E_NOTIMPL; }
  HRESULT SelectTagsDialog(VARIANT_BOOL, VARIANT_BOOL, VARIANT*) override { return E_NOTIMPL; }
  // ---- folder members (DatabaseFolders.cpp)
  HRESULT RelocateFile(IFile* File, IRKFolder* Folder, VARIANT NewName, VARIANT_BOOL* Result) override;
  HRESULT RelocateFolder(IRKFolder* Folder, BSTR TargetFolder) override;
  HRESULT DeleteFolder(IRKFolder* Folder) override;
  HRESULT RemoveFolder(IRKFolder* Folder, VARIANT_BOOL KeepSubFolders) override;
  HRESULT CreateFolders(IRKFolder* ParentFolder, BSTR NewFolderName, IRKFolders** NewFolders) override;
  HRESULT AddFolder(BSTR FolderName, VARIANT_BOOL IncludeSubFolders) override;
  // ---- category members and transforms (DatabaseCategories.cpp): the
  // category changes run the category task made non-interactive, never on
  // the undo list. CreateCategories: names between ";" (none: E_INVALIDARG
  // without error information), each a path split at "|"; the categories
  // made come back, levels that exist are followed.
  HRESULT RemoveCategory(ICategory* Category) override;
  HRESULT CreateCategories(ICategory* ParentCategory, BSTR NewCategoryName, ICategories** NewCategories) override;
  HRESULT RefreshAllDataDrivenCategories() override;
  HRESULT ApplyTransforms(IFile* File, IRKImage* Image) override;
  // ---- attribute members (DatabaseAttributes.cpp): the sets, their global
  // items and searches. Data of a file set stays with its files: AttributeData
  // reads the items stored under no file (owner 0) only.
  HRESULT get_AttributeSets(IRKAttributeSets** Sets) override;
  HRESULT AttributeData(BSTR SetName, IRKAttributeItems** Items) override;
  HRESULT AttributeCreateSet(BSTR Name, AttributeSetClass Class, VARIANT_BOOL* Result) override;
  HRESULT AttributeRemoveSet(BSTR Name, VARIANT_BOOL* Result) override;
  HRESULT AttributeCreateItem(BSTR SetName, IRKAttributeItem** Item) override;
  HRESULT AttributeDeleteItem(IRKAttributeItem* Item, VARIANT_BOOL* Result) override;
  HRESULT AttributeFindItems(BSTR Expression, BSTR SetName, VARIANT AttributeName, VARIANT_BOOL IsRegExp,
                             IRKAttributeItems** Result) override;
  HRESULT AttributeTruncateSet(BSTR SetName, VARIANT_BOOL* Result) override;
  // ---- batch processor, renamer and versions (DatabaseRuns.cpp)
  // RunBatchProcessor: the image batch processor's stored preset of the
  // exact name on the files the engine can locate, in order; an output
  // folder given is made and replaces the preset's location for this run
  // only. The written files' names (POSIX) when every file was done; the
  // array type without array otherwise.
  HRESULT RunBatchProcessor(IFiles* Files, BSTR PresetName, VARIANT OutputFolder, VARIANT SkipExistingFiles,
                            VARIANT* OutputFileNames) override;
  HRESULT GetBatchProcessorPresets(VARIANT* Presets) override;
  HRESULT CreateManualVersion(IFile* Master, IFiles* Versions, BSTR RelationDefinitionName) override;
  HRESULT DeleteManualVersion(IFile* Master, IFiles* Versions, BSTR RelationDefinitionName) override;
  HRESULT GetRelationDefinitionNames(RKRelationDefinitionTypes Type, VARIANT* Names) override;
  // The first renamer preset of the name runs without a dialog; no preset
  // of that name opens the renamer dialog for the files.
  HRESULT RunRenamer(IFiles* Files, BSTR PresetName) override;
  HRESULT GetRenamerPresets(VARIANT* Presets) override;
  // ---- printing (DatabasePrint.cpp): one job on the print queue; the
  // templates of the user as "name|description|file".
  HRESULT PrintFiles(BSTR PrintTemplateFileName, IFiles* Files) override;
  HRESULT PrintFolders(BSTR PrintTemplateFileName, IRKFolders* Folders) override;
  HRESULT PrintCategories(BSTR PrintTemplateFileName, ICategories* Categories) override;
  HRESULT PrintCollections(BSTR PrintTemplateFileName, ICollections* Collections) override;
  HRESULT PrintGetTemplates(VARIANT* Templates) override;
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
