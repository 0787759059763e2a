#pragma once
// The engine: owner of the database connection, the log, the catalogue and
// the engine's own blob stores, and the place where its parts put their
// events. Its options are the properties of its handler base, by id.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/RKBase.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXPropertyHandler.h"
#include "engine/RKEngineExport.h"
#include "engine/RKStats.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKAnnoManager;
class CRKCatFile5;
class CRKCatalog;
class CRKCollectionManager;
class CRKFileTransform5;
class CRKFolder5;
class CRKGeoLocationManager;
class CRKGroup5;
class CRKEngineUpdateQueue;
class CRKRelationManager;
class VXDataGrouperManager;
class VXEvent;
class VXEventQueue;
class VXMDTemplateManager;
class VXMetabase;
class VXPlugInManager;
class VXSettingsStore;

class RKENGINE_API CRKEngine5 : public CRKBase, public VXPropertyHandler {
 public:
  // Texts of the special categories (container 3).
  enum : int {
    eOptAllDescription = 5000,
    eOptBuilderDescription = 5010,
    eOptBuilderName = 5011,
    eOptKeywordsDescription = 5020,
    eOptKeywordsName = 5021,
  };
  // The engine's blob stores by number.
  enum : int { eBlobFileTransforms = 5, eBlobStoreCount = 6 };
  // A file's transforms were stored or removed: group 10000, code 240, the file id.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventFileTransforms = 240;

  CRKEngine5();
  ~CRKEngine5() override;
  CRKEngine5(const CRKEngine5&) = delete;
  CRKEngine5& operator=(const CRKEngine5&) = delete;

  CTZLLogfile* Log() { return &m_log; }
  CRKSQLite& DB() { return m_db; }
  CRKCatalog& Catalog() { return *m_catalog; }

  // Not owned; null (no events) until set.
  void SetEventQueue(VXEventQueue* queue) { m_eventQueue = queue; }
  VXEventQueue* EventQueue() const { return m_eventQueue; }
  // An event of priority 100 on the queue; false when there is none. The
  // event record has no flag word, so the flags travel no further.
  bool EQAdd(UINT group, UINT code, UINT data1, UINT data2, LPCWSTR text1, LPCWSTR text2, DWORD flags);

  // The database cannot be written: the connection was opened read-only.
  bool IsReadOnly() const;
  // A text option; empty when the option is not a text or is null.
  CString GetTextOption(int id) const;

  DWORD GetFiles(CBitVector& files);
  // 10020 (and an emptied list) when the file has no stored transforms;
  // without a list only the presence is asked.
  DWORD GetFileTransforms(UINT fileId, CRKFileTransform5* transforms);
  // A null or empty list removes the file's transforms.
  DWORD SetFileTransforms(UINT fileId, const CRKFileTransform5* transforms, bool syncMetadata);

  // ---- categories: names, the tree and the category cache, through the catalogue
  DWORD GetFullGroupName(UINT oid, CString& name, LPCWSTR separator = nullptr, bool skipAutomatic = false);
  DWORD GetGroupParentsRecursive(UINT oid, CBitVector& parents);
  // Appends the descendants to the list (not cleared first).
  DWORD GetGroupChildrenRecursive(UINT oid, std::vector<UINT>& children);
  // The keyword categories of a keyword path (cleaned as category names are,
  // vertical bars kept): 10001 when there is one, else 10020.
  DWORD GetKeywordGroups(const CString& keyword, std::vector<UINT>& groups);
  // Id 0 without formulas: every cached category file set; with formulas,
  // those of the formula categories and their ancestors.
  void InvalidateGroupCache(UINT oid, bool formulas);
  void InvalidateGroupKWCache(bool refill);
  // The data-driven category manager; null while there is none, and then
  // the keyword index ignores case.
  VXDataGrouperManager* DataGrouperManager() const { return m_dataGrouperManager; }
  VXMetabase& Metabase() { return *m_metabase; }

  // ---- the plug-in manager (thumbnail blocks are decoded through it)
  // Not owned; null (no plug-in decoding) until set. The lists derived from
  // the formats' metadata options follow it.
  void SetPlugInManager(VXPlugInManager* manager) {
    m_plugInManager = manager;
    UpdateMDTHMExtensions();
  }
  VXPlugInManager* PlugInManager() const { return m_plugInManager; }

  // ---- metadata store: the options it reads, progress events, settings
  enum : int {
    eOptConfigFolder = 10,
    eOptLangID = 20,
    eOptUILangID = 30,
    eOptETPath = 140,
    eOptImportPathSeparators = 151,
    eOptValueSeparator = 164,
    eOptPathSeparator = 165,
  };
  // The progress callback of Create, Open and Close: 0 cancels.
  typedef int (*PFNPROGRESS)(VXEvent* event, DWORD_PTR userValue);
  // The callback's answer, on the thread that last created, opened or
  // closed a database; 0 without a callback and on every other thread.
  int SendEvent(VXEvent* event);
  // A list option's texts; empty when it is not a list or is null.
  std::vector<CString> GetTextListOption(int id) const;
  // The database's settings store "dbset", attached when a database opens.
  VXSettingsStore* Settings() const { return m_settings.get(); }
  void SetOpenerForTesting(PFNPROGRESS callback, DWORD_PTR userValue) { SetOpener(callback, userValue); }

  // ---- categories through the engine (RKEngineGroups.cpp)
  // Events of group 10000: a category was added, changed (second number the
  // change hint) or removed; the first number is the category id.
  enum : UINT { eEventGroupAdded = 500, eEventGroupChanged = 501, eEventGroupRemoved = 503 };
  // 10001 when the category exists; id 0 reads the root "@All". Without a
  // record only the presence is asked.
  DWORD GetGroup(UINT id, CRKGroup5* group) const;
  // Without keepId the record gets a new id, written back into it.
  DWORD AddGroup(CRKGroup5* group, bool keepId);
  // Stores a changed category and marks pending the data-driven categories
  // whose patterns match it. hint: 1 renamed, 2 files, 4 order, 256 alias,
  // 0x80 flags and formula, 0x82 files and flags.
  DWORD SetGroup(const CRKGroup5* group, UINT hint, DWORD flags);
  // With its subtree and its data-driven definition; 10000 when the
  // transaction cannot begin (nothing removed).
  DWORD RemoveGroup(UINT id);
  // All or nothing: ids already gone are passed over.
  DWORD RemoveGroups(const std::vector<UINT>& ids);
  DWORD GetGroupAliases(UINT id, std::vector<UINT>& aliases);
  // ---- assigning files to categories (RKEngineGroupFiles.cpp)
  // An alias assigns to its target. 10001 also when a single file was
  // assigned already (nothing stored then); 10000 when the transaction
  // cannot begin. withMetadata: the keyword of a keyword category is
  // written to the files' metadata too.
  DWORD AddGroupFiles(UINT group, UINT fileId, bool withMetadata, DWORD flags);
  DWORD AddGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags);
  DWORD AddGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags);
  // The category is stored (and its event raised) also when none was assigned.
  DWORD RemoveGroupFiles(UINT group, UINT fileId, bool withMetadata, DWORD flags);
  DWORD RemoveGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags);
  DWORD RemoveGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags);
  // True once the engine is closing down: long work stops at its next check.
  bool ShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
  void SetShuttingDownForTesting(bool on) { m_shuttingDown.store(on, std::memory_order_release); }
  CRKStats& Stats() { return m_stats; }

  // ---- relations
  CRKRelationManager& RelationManager() { return *m_relationManager; }

  // ---- the background update queue (its state; made with the engine)
  CRKEngineUpdateQueue& UpdateQueue() { return *m_updateQueue; }
  bool UpdateQueueBusy();

  // ---- file formats: metadata options and thumbnail companions (RKEngineFormats.cpp)
  // The metadata options of the extension's format (with its dot, any
  // case): the database's own (true), else the plug-in manager's (false).
  bool GetMDOptions(const CString& extension, SVXPIMetadataInfo::SOptions& options) const;
  // The extensions (with their dot) whose files come with a ".thm" thumbnail file, ascending.
  const std::vector<CString>& GetMDTHMExtensions() const { return m_mdTHMExtensions; }
  // The thumbnail list and the set of extensions scans leave out, anew from
  // the options of the plug-in manager and of the database.
  void UpdateMDTHMExtensions();
  // The database's options in place of a stored set (keys in upper case).
  void SetMDOptionsForTesting(const std::map<CString, SVXPIMetadataInfo::SOptions>& options) {
    m_mdOptions = options;
    UpdateMDTHMExtensions();
  }

  // ---- files through the engine (RKEngineFiles.cpp)
  // The catalogue's folder at the path (folder form) on its medium: the
  // volume's name and serial unless given; 0 when there is none.
  UINT GetFolderOid(const CString& path, LPCWSTR volume, ULONG serial) const;
  // The catalogue's file at the full path; 0 when there is none.
  UINT GetFile(const CString& fullPath, ULONG serial) const;

  // ---- a folder's files (RKEngineFolderFiles.cpp)
  // 10001 with the folder's files, with those of all its sub-folders when
  // recursive; the catalogue's code otherwise.
  DWORD GetFolderFiles(UINT folderId, std::vector<UINT>& files, bool recursive);
  DWORD GetFolderFiles(UINT folderId, CBitVector& files, bool recursive);

  // ---- update times of files (RKEngineUpdateTimes.cpp)
  // The file's last metadata import becomes now (UTC); files the catalogue
  // does not hold are passed over. The list form gives every file the same
  // time, in one transaction.
  void UpdateFileLastMDImport(UINT fileId);
  void UpdateFileLastMDImport(const std::vector<UINT>& fileIds);

  // ---- folders through the engine (RKEngineFolders.cpp)
  // Every folder of the catalogue.
  DWORD GetFolders(std::vector<UINT>& folders) const;
  // A copy of the folder's record; 10020 for an unknown id.
  DWORD GetFolder(UINT folder, CRKFolder5* out) const;
  // Whether the folder holds a file of that name (ignoring case).
  bool HasFolderFile(UINT folder, const CString& name) const;

  // ---- file records and pending marks (RKEngineFileRecords.cpp)
  // Events of group 10000: a file record changed (second number the update
  // kind), a file's pending state changed (second number 1 for metadata),
  // a folder's content changed (second number 8).
  enum : UINT { eEventFolderChanged = 101, eEventFileChanged = 201, eEventFilePending = 235 };
  // Update kinds: 1 core pending, 2 metadata pending, 4, 8 date-time, 16
  // touched, 32 last import, 0x40 date or flags, 128 write-back error, 256
  // last cache update.
  // Stores the record in a transaction, tells the collections and raises
  // the change events; 10000 when the transaction cannot begin.
  DWORD SetFile(const CRKCatFile5* file, bool withHistory, UINT updateType);
  // The file waits for core work (metadata false) or for a metadata
  // write-back; an unknown file is passed over.
  void SetFilePending(UINT fileId, bool metadata);
  void SetFilePending(const std::vector<UINT>& fileIds, bool metadata);
  void ResetFilePending(UINT fileId, bool metadata);
  void ResetFilePending(const std::vector<UINT>& fileIds, bool metadata);

  // ---- collections
  // The one collection manager, opened and closed with the database.
  CRKCollectionManager& CollectionManager() { return *m_collectionManager; }

  // ---- categories of files, every category (RKEngineFileGroups.cpp)
  // The categories holding the file, ascending: with evaluate by their
  // computed sets, otherwise by hand assignment; data-driven ones only when asked.
  DWORD GetFileGroups(UINT fileId, std::vector<UINT>& groups, bool evaluate, bool dataDriven);
  // The categories holding any of the files, ascending.
  DWORD GetFileGroups(const std::vector<UINT>& fileIds, std::vector<UINT>& groups, bool evaluate, bool dataDriven);
  DWORD GetGroups(CBitVector& groups);
  // Every top-level category followed by its descendants.
  DWORD GetGroups(std::vector<UINT>& groups);
  // The descendants as a set: cleared first, filled only on success.
  DWORD GetGroupChildrenRecursive(UINT oid, CBitVector& children);

  // ---- geo locations
  CRKGeoLocationManager& GeoLocationManager() { return *m_geoLocationManager; }

  // ---- colour label definitions (RKEngineLabelDefs.cpp)
  // One label: the text files carry in their label tag, its display colour
  // (0x00BBGGRR) and flags (1: the colour is used).
  struct RKENGINE_API SLabelDef {
    CString Name;
    COLORREF Color = COLORREF(0);
    DWORD Flags = 0;
    bool operator==(const SLabelDef&) const = default;
  };
  // The labels changed: group 10000, code 110.
  static constexpr UINT kEventLabelDefs = 110;
  // In display order; empty until a database is created or opened.
  const std::vector<SLabelDef>& XMPGetLabelDefs() const { return m_labelDefs; }
  // Replaces the list, stores it (not on a read-only database) and raises (10000, 110).
  void XMPSetLabelDefs(const std::vector<SLabelDef>& labels);
  void LoadLabelDefsForTesting() { LoadLabelDefs(); }
  void SetupDefaultLabelDefsForTesting() { SetupDefaultLabelDefs(); }
  void StoreLabelDefsForTesting() { StoreLabelDefs(); }

  // The engine's blob stores are attached by opening a database; until
  // that exists, tests attach them on the open connection.
  int AttachBlobStoresForTesting(bool create);
  void CloseBlobStores();

  // ---- annotations
  // The one annotation manager; its tables are created, opened and closed with the database.
  CRKAnnoManager& AnnoManager() { return *m_annoManager; }

  // ---- metadata templates
  // The one template manager, opened and closed with the database.
  VXMDTemplateManager& MDTemplateManager() { return *m_mdTemplateManager; }
  // The template ids the import applies (empty: none) to new files, updated
  // files, new read-only files and updated read-only files.
  enum EImportTemplate : int {
    eImportTemplateNew,
    eImportTemplateUpdate,
    eImportTemplateNewRO,
    eImportTemplateUpdateRO,
    eImportTemplateCount
  };
  CString GetImportTemplate(EImportTemplate kind) const;
  void SetImportTemplate(EImportTemplate kind, const CString& id);
  CString GetImportTemplateNew() const { return GetImportTemplate(eImportTemplateNew); }
  void SetImportTemplateNew(const CString& id) { SetImportTemplate(eImportTemplateNew, id); }
  CString GetImportTemplateUpdate() const { return GetImportTemplate(eImportTemplateUpdate); }
  void SetImportTemplateUpdate(const CString& id) { SetImportTemplate(eImportTemplateUpdate, id); }
  CString GetImportTemplateNewRO() const { return GetImportTemplate(eImportTemplateNewRO); }
  void SetImportTemplateNewRO(const CString& id) { SetImportTemplate(eImportTemplateNewRO, id); }
  CString GetImportTemplateUpdateRO() const { return GetImportTemplate(eImportTemplateUpdateRO); }
  void SetImportTemplateUpdateRO(const CString& id) { SetImportTemplate(eImportTemplateUpdateRO, id); }
  // The category with the full name (names joined by the catalogue's
  // separator); 0 when there is none.
  UINT GetGroup(const CString& fullName) const;

 protected:
  // ---- colour label definitions
  // From "xmp.labeldefs" of the database's settings; the 17 defaults when
  // nothing is stored or the stored value is damaged.
  void LoadLabelDefs();
  void StoreLabelDefs();
  void SetupDefaultLabelDefs();

 private:
  void SetupProperties();

  CTZLLogfile m_log;
  CRKSQLite m_db;
  VXEventQueue* m_eventQueue = nullptr;
  std::unique_ptr<CRKCatalog> m_catalog;
  // ---- categories
  std::unique_ptr<VXMetabase> m_metabase;
  VXDataGrouperManager* m_dataGrouperManager = nullptr;
  // ---- the plug-in manager
  VXPlugInManager* m_plugInManager = nullptr;
  CRKBlobStore m_blobStores[eBlobStoreCount];

  // ---- categories through the engine
  std::atomic<bool> m_shuttingDown{false};
  CRKStats m_stats;
  std::unique_ptr<VXDataGrouperManager> m_dataGrouperOwned;

  // ---- metadata store: progress events and settings
  // What Create, Open and Close record first: the caller's callback, its
  // value and the calling thread.
  void SetOpener(PFNPROGRESS callback, DWORD_PTR userValue);
  PFNPROGRESS m_progressCallback = nullptr;
  DWORD_PTR m_progressValue = 0;
  DWORD m_openerThread = 0;
  std::unique_ptr<VXSettingsStore> m_settings;

  // ---- relations
  std::unique_ptr<CRKRelationManager> m_relationManager;

  // ---- the background update queue
  std::unique_ptr<CRKEngineUpdateQueue> m_updateQueue;

  // ---- file formats
  std::map<CString, SVXPIMetadataInfo::SOptions> m_mdOptions;
  std::vector<CString> m_mdTHMExtensions;
  std::set<CString> m_mdExcludedExtensions;

  // ---- collections
  std::unique_ptr<CRKCollectionManager> m_collectionManager;

  // ---- geo locations
  std::unique_ptr<CRKGeoLocationManager> m_geoLocationManager;

  // ---- colour label definitions
  std::vector<SLabelDef> m_labelDefs;

  // ---- annotations
  std::unique_ptr<CRKAnnoManager> m_annoManager;

  // ---- metadata templates
  std::unique_ptr<VXMDTemplateManager> m_mdTemplateManager;
  // The import's template ids, set by the program and read by import workers.
  mutable VXCriticalSection m_importTemplateCS;
  CString m_importTemplates[eImportTemplateCount];
};
