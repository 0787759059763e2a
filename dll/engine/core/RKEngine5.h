#pragma once
// The engine: owner of the database connection, the log, the catalogue and
// the engine's own blob stores, and the place where its parts put their
// events. Its options are the properties of its handler base, by id.
#include <cstring>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/RKBase.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXCriticalSection.h"
#include "base/VXPropertyHandler.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/RKEngineExport.h"
#include "engine/core/RKStats.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKGroup5.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/Guid.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKFile;
struct SVXPIConfigFormat;
class CRKAnnoManager;
class CRKCatFile5;
class CRKCatalog;
class CRKCollectionManager;
class CRKFileTransform5;
class CRKFolder5;
class CRKGeoLocationManager;
class CRKGroup5;
class CRKEngineUpdateQueue;
class CRKEngineMachineConfig;
class CRKCacheManager;
class CRKQueryManager;
class CRKFileHistory;
class CRKSortDefinition;
class CRKSorterNameKeys;
class CRKFavorite;
class CRKFavoriteSet;
class CRKThumb;
class CRKTimeline;
class CRKURI;
class CThumbCache;
class VXFileSemaphore;
class VXFSFolder;
class VXFileSystem;
struct SRKFolderOnlineMemo;
// GetFilePlaces' kept folder answers, one set an engine.
std::shared_ptr<SRKFolderOnlineMemo> MakeFolderOnlineMemo();
class CRKRelationManager;
class VXDataGrouperManager;
class VXEvent;
class VXEventQueue;
class VXEventQueueListener;
class VXMDTemplateManager;
class VXMetabase;
class VXPlugInManager;
class VXSettingsStore;
class VXSimpleDB;
class VXThesaurus;
class CRKEngineFolderScanner;
class CRKEngineFolderSweeper;
class CRKEngineIdleDelegate;
class CRKEngineQueueMonitor;
class CRKVarParser;
class CRKVarParserContext;

class RKENGINE_API CRKEngine5 : public CRKBase, public VXPropertyHandler {
 public:
  // ---- query manager
  // Made with the engine and kept for its whole life.
  CRKQueryManager* QueryManager() const { return m_queryManager.get(); }

  // ---- attribute database
  // Made with the engine and kept for its whole life.
  VXSimpleDB& SimpleDB() { return *m_simpleDB; }

  // ---- timeline
  // Null until creating or opening a database makes it; then kept. Opening
  // loads its stored rows behind it: this waits until that load has ended,
  // so a caller never sees a tree half read.
  CRKTimeline* Timeline() const;
  // Makes the timeline when there is none, as creating or opening a database does.
  void CreateTimelineForTesting();

  // ---- the sort keys of file names, kept for the sorts that follow; emptied when the database closes
  CRKSorterNameKeys& SorterNameKeys() const;

  // ---- thesaurus
  // The live thesaurus: null until creating or opening a database makes it; then kept.
  // Its opening ends on the metadata store's loader; this waits for that.
  VXThesaurus* Thesaurus() const;
  // Makes the live thesaurus when there is none, as creating or opening a database does.
  VXThesaurus& CreateThesaurusForTesting();

  // Texts of the special categories (container 3).
  enum : int {
    eOptAllDescription = 5000,
    eOptBuilderDescription = 5010,
    eOptBuilderName = 5011,
    eOptKeywordsDescription = 5020,
    eOptKeywordsName = 5021,
  };
  // The engine's blob stores by id (EBlobStoreID): 1 the header, 3 the
  // thumbnails, 4 the thumbnail layout, 5 the file transforms, 6 to 8
  // and 12, 13 the sort arrays, 9 a table no reader uses yet, 10 the
  // visual-query data; 0, 2 and 11 are never attached.
  enum EBlobStoreID : int {
    eBlobHeader = 1,
    eBlobThumbs = 3,
    eBlobThumbLayout = 4,
    eBlobFileTransforms = 5,
    eBlobSortArray1 = 6,
    eBlobSortArray2 = 7,
    eBlobSortArray3 = 8,
    eBlobD10 = 9,
    eBlobVisualQuery = 10,
    eBlobSortArray4 = 12,
    eBlobSortArray5 = 13,
    eBlobStoreCount = 14
  };
  // A file's transforms were stored or removed: group 10000, code 240, the file id.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventFileTransforms = 240;

  // The programs' form: their log, plug-in manager and file system layer,
  // none of them owned (each may be null: the engine then keeps a log of
  // its own, decodes nothing through plug-ins and finds no folder online).
  CRKEngine5(CTZLLogfile* log, VXPlugInManager* plugInManager, VXFileSystem* fileSystem);
  CRKEngine5();
  ~CRKEngine5() override;
  CRKEngine5(const CRKEngine5&) = delete;
  CRKEngine5& operator=(const CRKEngine5&) = delete;

  CTZLLogfile* Log() { return &m_log; }
  CRKSQLite& DB() { return m_db; }
  CRKCatalog& Catalog() { return *m_catalog; }

  // The engine's own queue, running from construction; a caller's queue
  // (not owned) may take its place, null for none. The listeners joined
  // below move along, so that once it returns no thread of the engine
  // touches the queue named before, and its owner may let it go.
  void SetEventQueue(VXEventQueue* queue);
  VXEventQueue* EventQueue() const { return m_eventQueue.load(std::memory_order_acquire); }
  // For the engine's background threads: a joined listener is on whichever
  // queue the engine names until it leaves. Join answers whether a queue
  // took it now.
  bool JoinEventQueue(VXEventQueueListener* listener);
  void LeaveEventQueue(VXEventQueueListener* listener);
  // An event of priority 100 on the queue; false when there is none. The
  // flags (a caller's sender value) become the event's source id, by which
  // the window that made a change knows its own event.
  bool EQAdd(UINT group, UINT code, UINT data1, UINT data2, LPCWSTR text1, LPCWSTR text2, DWORD flags);
  // Events of one step without texts or source id, raised in their order as
  // EQAdd would raise each, made as one event whose id and data change in
  // turn: its time stamp (of the second) is taken once. False when there is no queue.
  struct SEventData {
    UINT group = 0;
    UINT code = 0;
    UINT data1 = 0;
    UINT data2 = 0;
  };
  bool EQAddEach(std::initializer_list<SEventData> events);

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
  // The metadata store, once its load (started by opening) and the work
  // waiting for it have ended: a caller never sees a store half loaded.
  VXMetabase& Metabase();
  // The store as it is, loading or not: for work that arranges its own wait
  // (VXMetabase::WhenLoaded) or reads only what Open set before the load.
  VXMetabase& LoadingMetabase() { return *m_metabase; }
  // Before work that takes the catalogue's write lock and needs the store
  // inside it (a scan, a file or folder operation): the store's load has
  // ended, and an update of the tool's tag list that a busy database kept
  // from the load is made now, outside any transaction.
  void AwaitMetabase();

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
    // Metadata groups kept in step when written (on unless set off).
    eOptWriteBackSync = 199,
    eOptImportPathSeparators = 151,
    eOptValueSeparator = 164,
    eOptPathSeparator = 165,
    // The preview cache folder (before an open the caller's, after it the database's).
    eOptCacheFolder = 1100,
    // The most workers of one kind the update queue runs (and so the most
    // metadata tool processes); 0, the default, stands for the processors
    // of the process's affinity mask. The program sets it each run, like
    // the tool's path: it is never stored with the database.
    eOptUpdateQueueWorkerLimit = 92,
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
  // Many new categories in one transaction on this thread: between Begin
  // and End each AddGroupToBatch gives, refuses and adds as AddGroup without
  // keepId does, the parents grown are stored once at the end. End keeps
  // them (keep) and raises their events after the commit; without keep, or
  // when the commit fails, nothing stays and no event is raised. Begin gives
  // 10000 when its transaction cannot begin.
  DWORD BeginGroupBatch();
  bool InGroupBatch();
  DWORD AddGroupToBatch(CRKGroup5* group);
  DWORD EndGroupBatch(bool keep);
  // Stores a changed category and marks pending the data-driven categories
  // whose patterns match it. hint: 1 renamed, 2 files, 4 order, 256 alias,
  // 0x80 flags and formula, 0x82 files and flags.
  DWORD SetGroup(const CRKGroup5* group, UINT hint, DWORD flags);
  // With its subtree and its data-driven definition; 10000 when the
  // transaction cannot begin (nothing removed).
  DWORD RemoveGroup(UINT id);
  // All or nothing: ids already gone are passed over.
  DWORD RemoveGroups(const std::vector<UINT>& ids);
  // The same for the children of a root made data-driven: they go from the
  // catalogue, the keywords they mirror stay in the files, from which the
  // root's refresh rebuilds them.
  DWORD RemoveGroupsKeepingKeywords(const std::vector<UINT>& ids);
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
  // The category's files become the set (an alias: its target's); with
  // withMetadata a keyword category's keyword follows in the files' metadata.
  DWORD SetGroupFiles(UINT group, const std::vector<UINT>& fileIds, bool withMetadata, DWORD flags);
  DWORD SetGroupFiles(UINT group, const CBitVector& files, bool withMetadata, DWORD flags);

  // ---- the category tree: names, renaming, moving, order, aliases (RKEngineGroupTree.cpp)
  // A category was moved: group 10000, code 504, the category and its new parent.
  enum : UINT { eEventGroupMoved = 504 };
  // The root "@All", the interactive builder category and the keywords root.
  UINT GetAllGroupOid() const { return 1; }
  UINT GetBuilderGroupOid() const;
  UINT GetKeywordsGroupOid() const;
  DWORD GetTopLevelGroups(std::vector<UINT>& groups);
  DWORD GetGroupFiles(UINT id, std::vector<UINT>& files);
  DWORD GetGroupFiles(UINT id, CBitVector& files);
  // The categories' sets through the category cache, shared instead of
  // copied and never changed under their holder: sets[i] is ids[i]'s, null
  // when the category is absent or cannot be computed.
  DWORD GetGroupFilesShared(const std::vector<UINT>& ids, std::vector<std::shared_ptr<const CBitVector>>& sets);
  DWORD GetGroupReferrers(UINT id, CRKGroup5::ERefType kind, std::vector<UINT>& referrers);
  // The categories whose full name the pattern matches (ignoring case): all
  // for parent 0, else the parent's children or, recursive, its descendants.
  // 10125 when the pattern does not compile.
  DWORD FindGroupsRegEx(LPCWSTR pattern, std::vector<UINT>& ids, UINT parent, bool recursive);
  // 10123 for an empty name or one holding a double quote, "@" or "|"; with
  // a parent (0 and 1: the top level) also 10124 when a sibling has exactly
  // that name, 10020 when a sibling or the parent cannot be read.
  DWORD IsValidGroupName(const std::u16string& name) const;
  DWORD IsValidGroupName(const std::u16string& name, UINT parent) const;
  // The top-level ancestor's id and name; the id itself (name untouched)
  // when it cannot be read, 0 when an ancestor cannot be read or the parents loop.
  UINT GetRootGroupName(UINT id, std::u16string& name) const;
  // The names from the top level down to the category.
  DWORD GetLevelGroupNames(UINT id, std::vector<std::u16string>& names) const;
  // The keywords of a keyword category and of everything below it follow
  // the new name (normalised as the keywords root's definition says); a
  // failed keyword step rolls everything back, memory included (10002).
  // 10000 when the transaction cannot begin.
  DWORD RenameGroup(UINT id, const CString& name);
  // A parent of 0 or 1 is the top level; null keeps the name.
  DWORD MoveGroup(UINT id, UINT parent, LPCWSTR name);
  // Next to the sibling (before it or after it); equal ids do nothing.
  DWORD ReorderGroup(UINT id, UINT sibling, bool before);
  // The category stands for the target (0: for itself again); 10160 when
  // the target is an alias or the category has aliases.
  DWORD SetGroupAlias(UINT id, UINT target);
  // Whether the category's file set depends on any listed category.
  DWORD GroupDependsOn(UINT id, const std::vector<UINT>& ids, bool& depends) const;
  DWORD GroupDependsOnCollection(UINT id, int collection, bool& depends);

  // ---- colours of categories and folders (RKEngineGroupColors.cpp)
  // Modes: 0 none, 2 the parent's, 3 not for files; others the record's own.
  DWORD GetKeywordColor(const CString& keyword, CRKEngineColors::SColorData& colors);
  DWORD GetFolderColorCodeSettings(UINT folder, UINT& mode, CRKEngineColors::SColorData& colors);
  DWORD GetGroupColorCodeSettings(UINT id, UINT& mode, CRKEngineColors::SColorData& colors, bool forFiles) const;
  // The colours the file's categories give it, in the collation order of
  // their full names; kept in the category cache until it is invalidated.
  DWORD GetGroupColors(UINT file, std::vector<CRKEngineColors::SColorData>& colors, bool forFiles,
                       bool distinct) const;
  // True once the engine is closing down: long work stops at its next check.
  bool ShuttingDown() const { return m_shuttingDown.load(std::memory_order_acquire); }
  void SetShuttingDownForTesting(bool on) { m_shuttingDown.store(on, std::memory_order_release); }
  CRKStats& Stats() { return m_stats; }

  // ---- relations
  CRKRelationManager& RelationManager() { return *m_relationManager; }

  // ---- the background update queue (its state; made with the engine)
  CRKEngineUpdateQueue& UpdateQueue() { return *m_updateQueue; }
  bool UpdateQueueBusy();
  // The engine's clock for its background work: GetTickCount64, unless a
  // test has set a tick of its own (0 gives the real clock back).
  ULONGLONG GetTickCount64() const;
  void SetTickCountForTesting(ULONGLONG tick) { m_tickForTesting.store(tick, std::memory_order_relaxed); }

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
  // The database's own formats, disabled formats, formats without alpha
  // channel and metadata options, kept in its settings; each Set stores and
  // then hands the setting to the plug-in manager (not when storing failed).
  bool GetUserFileFormats(std::vector<SVXPIConfigFormat>& formats);
  bool SetUserFileFormats(const std::vector<SVXPIConfigFormat>& formats);
  // 100000, 100001, ... per database; false (id untouched) when it cannot be committed.
  bool GetNextUserFileFormatID(unsigned& id);
  // The map is taken (keys in upper case) and the derived lists rebuilt even when storing fails.
  bool SetMDOptions(const std::map<CString, SVXPIMetadataInfo::SOptions>& options);
  // The options of every extension among the files, OR-ed, each extension asked once.
  void GetMDOptions(const std::vector<unsigned>& files, SVXPIMetadataInfo::SOptions& options) const;
  // Drops the extensions scans leave out, keeping the order; withDot: the
  // elements carry a leading dot.
  void MDRemoveExcludedExtensions(std::vector<CString>& extensions, bool withDot) const;
  bool SetDisabledFormats(const std::vector<unsigned>& formats);
  // False when nothing is stored: every format stays enabled.
  bool GetDisabledFormats(std::vector<unsigned>& formats);
  bool SetDisabledAlphaChannelFormats(const std::vector<unsigned>& formats);
  bool GetDisabledAlphaChannelFormats(std::vector<unsigned>& formats);
  bool LoadMDOptionsForTesting() { return LoadMDOptions(); }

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

  // ---- folders through the engine (RKEngineFolders.cpp: reading;
  // RKEngineFolderChanges.cpp: changes; RKEngineFolderRemoval.cpp: removal)
  // What changed in a folder: the second number of event 10000/101. SetFolder
  // reconnects folders to their parents for 0, 16, 128 and 256.
  enum EFolderUpdateHint : UINT {
    eFolderUpdateGeneral = 0,
    eFolderUpdateComment = 1,
    eFolderUpdateName = 2,
    eFolderUpdateFlags = 4,
    eFolderUpdateFiles = 8,
    eFolderUpdateChildren = 16,
    eFolderUpdateColor = 32,
    eFolderUpdateThumb = 64,
    eFolderUpdateTime = 128,
    eFolderUpdateParent = 256,
  };
  // Events of group 10000, the folder id first: added, renamed in place and
  // moved elsewhere (first text the former Windows path), removed.
  enum : UINT { eEventFolderAdded = 100, eEventFolderRenamed = 102, eEventFolderMoved = 103, eEventFolderRemoved = 105 };
  // Bit 0 of a folder's flag word: it waits for a scan.
  static constexpr DWORD kFolderFlagPending = 1;
  bool FolderExists(UINT folder) const;
  bool FileExists(UINT file) const;
  bool GroupExists(UINT group) const;
  UINT GetNumberOfFiles() const;
  // The file-format ids in use (a copy: the catalogue's set changes under other threads).
  CBitVector UsedFileFormats() const;
  // Every folder of the catalogue.
  DWORD GetFolders(std::vector<UINT>& folders) const;
  DWORD GetRootFolders(std::vector<UINT>& folders) const;
  // Folders without parent whose location's server part is the server
  // (ignoring case; any when null) and whose medium serial is the serial (any for 0).
  DWORD GetTopFolders(std::vector<UINT>& folders, LPCWSTR server, ULONG serial) const;
  // Folders without parent on the server of the path (any when null) whose
  // medium id is the given one (ignoring case; any when null).
  DWORD GetTopFolders(std::vector<UINT>& folders, LPCWSTR path, LPCWSTR mediumId) const;
  // A copy of the folder's record; 10020 for an unknown id.
  DWORD GetFolder(UINT folder, CRKFolder5* out) const;
  // Every folder below the folder, at any depth.
  DWORD GetFolderChildren(UINT folder, std::vector<UINT>& children) const;
  // The size and count of the folder's files (of those in only, when given);
  // 10000 when the stop event is found not signalled.
  DWORD CalculateFolderFileSize(UINT folder, bool recursive, __int64& bytes, __int64& files, const CBitVector* only,
                                CEvent* stop) const;
  // Folders whose Windows path the pattern matches (ignoring case), below the
  // folder (all its descendants with recursive) or all for 0; 10125 for a bad pattern.
  DWORD FindFoldersRegEx(LPCWSTR pattern, std::vector<UINT>& folders, UINT folder, bool recursive) const;
  // The flag word; 0 for an unknown folder.
  DWORD GetFolderFlags(UINT folder) const;
  // The root ancestor; 0 for an unknown folder, a folder without parent, a
  // parent missing on the way and a parent chain that goes round.
  UINT GetFolderTopLevelParent(UINT folder) const;
  // Whether the folder holds a file of that name (ignoring case).
  bool HasFolderFile(UINT folder, const CString& name) const;
  // Whether the folder is a child of the parent (at any depth with anyDepth).
  bool IsFolderChildOf(UINT folder, UINT parent, bool anyDepth) const;

  // Changes. Each refuses a read-only database with 10501 and gives 10000,
  // changing nothing, when its transaction cannot begin.
  // Stores the record; reconnects folders to their parents by the hint.
  DWORD SetFolder(const CRKFolder5* folder, UINT hint);
  // New flag word (old | set) & ~clear, stored only when it changed. Set
  // bit 0 puts the folder at the front of the pending-folder list and wakes
  // the folder scanner. 10001 also for an unknown folder (nothing done).
  DWORD SetFolderFlags(UINT folder, DWORD set, DWORD clear);
  // The folder's time from disk; stored (event hint 128) when it moved by
  // half a second or more.
  DWORD TouchFolder(UINT folder);
  // The folder's time as given (a record brought from elsewhere keeps its
  // own, where every other change stamps now); event hint 128.
  DWORD SetFolderLastUpdate(UINT folder, DATE lastUpdate);
  // Links every parentless folder to the catalogued folder holding it; 10001.
  DWORD ReconnectFolderChildren();
  // Reads the folder from disk and adds it: 10520 (and its id) when it is
  // catalogued already, 16000 (and id 0) when it cannot be read.
  DWORD AddFolder(const CString& path, UINT& folder);
  // A location already catalogued replaces the caller's record by the stored
  // one and stores it again (event 101); a new one gets a new id (event 100,
  // then 101 with hint 256 for each folder it took in as a child).
  DWORD AddFolder(CRKFolder5* folder);
  // With its files and their dependent data; keepChildren leaves the
  // sub-folders as root folders, else they go too. 10020 for an unknown folder.
  DWORD RemoveFolder(UINT folder, bool keepChildren);
  // A new location on the medium of that name and serial (event 102 when the
  // folder stays under its parent on its medium, else 103).
  DWORD MoveFolder(UINT folder, const CRKURI& newLocation, const std::u16string& newName, ULONG serial);

  // ---- the pending-folder list (RKEngineFolderChanges.cpp)
  // Front first: the next folder to scan.
  std::vector<UINT> PendingFolders() const;
  // The folder goes to the front of the list (out of its old place).
  void PushPendingFolder(UINT folder);
  // Signalled when a folder was put at the front; the folder scanner waits on it.
  CEvent& EvFolderScannerWakeUp() { return m_evFolderScannerWakeUp; }
  // The scan's progress callback as a running scan sets it (null for none).
  void SetScanProgressForTesting(PFNPROGRESS callback, DWORD_PTR value) {
    m_scanProgress = callback;
    m_scanProgressValue = value;
    m_scanProgressTick = 0;
  }

  // ---- scanning folders into the catalogue (RKEngineScanOptions.cpp, RKEngineScan.cpp, RKEngineScanFiles.cpp)
  // The scan options, one record per database under "folderscanner.config".
  struct RKENGINE_API SScanFolderOptions {
    // Bits of flags.
    enum : DWORD {
      eSkipHiddenFolders = 0x1,
      eSubFolders = 0x2,
      eNewCategories = 0x4,
      eUpdatedCategories = 0x8,
      eNewCollections = 0x10,
      eUpdatedCollections = 0x20,
      eRemoveOffline = 0x80,
      eBackground = 0x100,
      eWatchFolders = 0x200,
      eRemoveVanishedFolders = 0x400,
      eUpdateOnly = 0x800,
      eSkipHiddenFiles = 0x8000,
      eCheckDuplicates = 0x10000,
    };
    static constexpr DWORD kDefaultFlags = 0x8083;
    // Bits of readOnlyFlags.
    enum : DWORD { eReadOnlyNew = 1, eReadOnlyUpdated = 2 };

    SScanFolderOptions() { Reset(); }
    SScanFolderOptions(const SScanFolderOptions&) = default;
    SScanFolderOptions& operator=(const SScanFolderOptions&) = default;
    bool operator==(const SScanFolderOptions&) const = default;
    void Reset();
    // Version 2; Load also reads version 1 (no duplicate categories). A
    // stream cut short throws the stream's exception.
    bool Store(CRKFile* file) const;
    bool Load(CRKFile* file);

    DWORD flags = kDefaultFlags;
    std::vector<UINT> formats;  // format ids; empty: every format
    std::vector<UINT> newCategories;
    std::vector<UINT> updatedCategories;
    std::vector<int> collections;
    ULONGLONG maxChecksumSize = 0;  // 0: no limit
    DWORD readOnlyFlags = 0;
    std::vector<int> readOnlyCollections;
    CString newTemplate;
    CString updatedTemplate;
    CString newReadOnlyTemplate;
    CString updatedReadOnlyTemplate;
    std::vector<UINT> duplicateCategories;
  };
  // Progress events of the scans, to the scan's callback only (code 0).
  enum : UINT {
    eEventScanHeartbeat = 110,
    eEventScanReadStart = 120,
    eEventScanReadEnd = 121,
    eEventScanFolderRead = 122,
    eEventScanFileFound = 123,
    eEventScanTotal = 125,
    eEventScanDone = 126,
    eEventScanFile = 128,
    eEventScanFileRemoved = 129,
  };
  // Change flags of a file scan.
  enum : DWORD { eScanFileAdded = 1, eScanFileUpdate = 2, eScanFileSidecar = 4, eScanFileCacheImage = 8 };
  const SScanFolderOptions& GetScanFolderOptions() const { return m_scanOptions; }
  // Not on a read-only database.
  void SetScanFolderOptions(const SScanFolderOptions& options);
  // Folders by id (unknown ids are left out) or by path. Null options: the
  // engine's. 10001 also when a callback aborted the reading; 10010 cancelled.
  DWORD ScanFolders(const std::vector<UINT>& folders, bool force, CEvent* cancel, SScanFolderOptions* options,
                    PFNPROGRESS callback, DWORD_PTR userValue);
  DWORD ScanFolders(const std::vector<CString>& paths, bool force, CEvent* cancel, SScanFolderOptions* options,
                    PFNPROGRESS callback, DWORD_PTR userValue);
  // The file system layer's callback while a tree is read; the user value
  // is the scan's context.
  static bool ScanCallback(VXFSFolder::ECallbackMsg message, const CObject* item, LPCWSTR text, void* userValue);
  // Inside the cache manager's cache folder or its temporary folder.
  bool IsCacheFolder(const CString& path) const;
  DWORD ScanFiles(const std::vector<UINT>& files, bool force);
  DWORD ScanFiles(std::vector<CString> paths, bool force);
  // Flags: 1 recompute checksums, 2 last metadata import now.
  enum : DWORD { eAttrChecksum = 1, eAttrLastMDImport = 2 };
  DWORD UpdateFileAttributes(const std::vector<UINT>& files, DWORD flags);
  DWORD RemoveImageProperties(UINT fileId);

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

  // ---- files and thumbnails through the engine (RKEngineFileLookups.cpp,
  // RKEngineFileChanges.cpp, RKEngineFileCopies.cpp, RKEngineThumbs.cpp)
  // Events of group 10000 besides those above: a file was added (second
  // number its folder), renamed (texts: old and new name), moved (second
  // number the target folder), removed; a thumbnail changed or was removed.
  enum : UINT {
    eEventFileAdded = 200,
    eEventFileRenamed = 202,
    eEventFileMoved = 203,
    eEventFileRemoved = 205,
    eEventThumbChanged = 301,
    eEventThumbRemoved = 302,
  };
  // Flags of CopyFileW and CopyFileData: keep the replaced file's metadata
  // and attributes (0x40) or categories (0x80), a history event of the copy
  // (0x200), the copy joins the source's stack (0x400), copy collections
  // and categories onto a replaced file too (0x1000).
  enum : ULONG {
    eCopyKeepMetadata = 0x40,
    eCopyKeepGroups = 0x80,
    eCopyHistory = 0x200,
    eCopyStack = 0x400,
    eCopyCollections = 0x1000,
  };
  DWORD GetFiles(std::vector<UINT>& files) const;
  void GetFilesForExt(const CString& extension, CBitVector& files) const;
  void GetFilesForExt(const std::vector<CString>& extensions, CBitVector& files) const;
  // A copy of the record (without one only the presence is asked).
  DWORD GetFile(UINT fileId, CRKCatFile5* file) const;
  // Copies of the records of the ids, in their order; ids the catalogue
  // lacks are left out. One look-up for all, for readers of whole pages.
  DWORD GetFileRecords(const std::vector<UINT>& fileIds, std::vector<CRKCatFile5>& files) const;
  // The folder id comes wrapped: UINT and ULONG are one type here, and the
  // full-path form above takes a medium serial in that place.
  struct SInFolder {
    UINT Id = 0;
  };
  // The file of that name (ignoring case) in the folder; 0 when there is none.
  UINT GetFile(const CString& name, SInFolder folder) const;
  // The files with that checksum, on the medium with that serial unless 0.
  DWORD GetFile(DWORD checksum, ULONG serial, std::vector<UINT>& files) const;
  // 0 when the file is unknown.
  UINT GetFileFolder(UINT fileId) const;
  DWORD GetFileURI(UINT fileId, CRKURI& location) const;
  // 10020 for an unknown file.
  DWORD GetFileCRC(UINT fileId, DWORD& crc) const;
  // The plug-in manager's class and tag text of the file's extension; empty
  // for an unknown file or extension.
  CString GetPlugInFileClass(UINT fileId) const;
  CString GetPlugInFileTag(UINT fileId) const;
  // 10020 for an unknown file, 10000 when no format has the extension.
  DWORD GetFilePIMFormatID(UINT fileId, UINT& formatId, CString& formatClass) const;
  // The record's modification time from disk, stored as update kind 16;
  // with touchFolder(s) the folders are touched too (each once, after the files).
  DWORD TouchFile(UINT fileId, bool touchFolder);
  DWORD TouchFiles(const std::vector<UINT>& fileIds, bool touchFolders);
  // Into the record's folder: over a file of the same name there (taking
  // its id), else under a new id and GUID written into the record. 10510
  // when the folder is unknown.
  DWORD AddFile(CRKCatFile5* file);
  // With its thumbnail, history, annotations, attributes, transforms and
  // cache image; withMetadata also its metadata values; withCollections
  // also its collection memberships. An unknown file counts as removed.
  DWORD RemoveFile(UINT fileId, bool withMetadata, bool withCollections);
  // All or nothing; unknown ids are passed over.
  DWORD RemoveFiles(const std::vector<UINT>& fileIds, bool withMetadata);
  DWORD RenameFile(UINT fileId, const std::u16string& newName, bool withHistory);
  // Into the target folder, over a file of the new (or present) name there,
  // which is removed (with keepReplacedData its categories, attributes,
  // annotations and collections go to the moved file first).
  DWORD MoveFileW(UINT fileId, UINT targetFolder, UINT& outFile, LPCWSTR newName, bool keepReplacedData,
                  bool withHistory);
  // A copy with the source's data (see CopyFileData); a target folder of 0
  // is the source's. 10123 for a copy onto itself, 10000 for an unknown
  // source or a null name.
  DWORD CopyFileW(UINT fileId, UINT targetFolder, UINT& outFile, LPCWSTR newName, ULONG flags);
  // Thumbnail, history, transforms, cache image, collections, categories,
  // metadata, attributes and annotations of the source onto the target;
  // targetReplaced: the target took the place of a file (flags above).
  DWORD CopyFileData(UINT source, UINT target, bool targetReplaced, ULONG flags);
  DWORD CopyFileGroups(UINT source, const std::vector<UINT>& targets, bool option, bool withKeywords);
  // The thumbnail store (engine blob store 3), one record per file.
  DWORD AddThumb(UINT fileId, CRKThumb& thumb);
  DWORD SetThumb(const CRKThumb& thumb);
  DWORD RemoveThumb(UINT fileId);
  bool HasThumb(UINT fileId);
  DWORD GetThumb(UINT fileId, CRKThumb& thumb);
  // One record per file that has a thumbnail, in the store's order; 10000
  // when none has one.
  DWORD GetThumbs(const std::vector<UINT>& fileIds, std::vector<CRKThumb>& thumbs);
  // The source's thumbnail and visual-query data onto the target; a source
  // without thumbnail removes the target's.
  DWORD CopyThumb(UINT source, UINT target);
  // ---- update times of files (RKEngineUpdateTimes.cpp)
  // The file's last cache update becomes now (UTC), as the last import above.
  void UpdateFileLastCacheUpdate(UINT fileId);
  void UpdateFileLastCacheUpdate(const std::vector<UINT>& fileIds);
  // ---- file transforms (RKEngineFileTransforms.cpp)
  // A transform that is not switched off is stored for the file.
  bool HasEnabledFileTransforms(UINT fileId);
  // The source's transforms onto the target (none: the target's go).
  DWORD CopyFileTransforms(UINT source, UINT target);
  // ---- pending folders (RKEngineFileRecords.cpp)
  // Takes the first pending folder off the list; with localOnly folders on
  // network drives or missing roots stay. Folders without record stay.
  UINT GetNextPendingFolderForTesting(bool localOnly) { return GetNextPendingFolder(localOnly); }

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

  // ---- copying file data between files (RKEngineCopyAttributes.cpp)
  // What a paste of one file's data onto others copies; the programs keep
  // the last choice as a stream.
  struct RKENGINE_API SCopyAttributes {
    // Bits of Options (only the low 20 bits are used).
    enum : unsigned long long {
      ePropagate = 0x1,  // afterwards the targets' data goes to their related files
      eCategories = 0x100,
      eTransforms = 0x200,
      eAttributes = 0x400,
      eAnnotations = 0x800,
      eBookmark = 0x1000,
      eFlag = 0x2000,
      eDot = 0x4000,
      ePins = 0x8000,
      eRating = 0x10000,
      eLabel = 0x20000,
      eGPS = 0x40000,
      // All metadata: rating, label and GPS then travel with it, not one by one.
      eAllMetadata = 0x80000,
    };
    static constexpr WORD kVersion = 3;

    SCopyAttributes() { Clear(); }
    SCopyAttributes(const SCopyAttributes&) = default;
    SCopyAttributes(SCopyAttributes&&) = default;
    SCopyAttributes& operator=(const SCopyAttributes&) = default;
    SCopyAttributes& operator=(SCopyAttributes&&) = default;
    bool operator==(const SCopyAttributes&) const = default;
    // Categories only; the texts and lists emptied.
    void Clear();
    // Version 3: options, tag list, target arguments, selection. Always true.
    bool Store(CRKFile* file) const;
    // Versions 1 and 2 leave out the target arguments and the selection
    // (read as empty); a later version is read as 3. Always true; a stream
    // cut short throws the stream's exception.
    bool Load(CRKFile* file);

    // The caller's memory of the chosen metadata entries ("|"-separated ids); not read here.
    CString Selection;
    unsigned long long Options = 0;
    // Handed to the metadata copy after the tag list.
    std::vector<CString> TargetArguments;
    // The metadata tags to copy, as argument lines of the metadata tool; not
    // empty: a metadata copy.
    std::vector<CString> Tags;
  };
  // The source's data chosen by the record onto every target, in one
  // transaction, then (10000, 201) for each target. 10501 on a read-only
  // database; 10000 when the transaction cannot begin.
  DWORD CopyAttributes(UINT source, const std::vector<UINT>& targets, const SCopyAttributes& options);

  // ---- application variable contexts (RKEngineAppVarContexts.cpp)
  // The programs' contexts, prototypes the engine's parsers work on clones
  // of. Not owned; registered at start-up and revoked at shutdown, while no
  // engine worker builds a scope (the list has no lock). False when listed.
  bool AddAppVarContext(CRKVarParserContext* context);
  // The first occurrence leaves the list; the context is not deleted.
  void RevokeAppVarContext(CRKVarParserContext* context);
  const std::vector<CRKVarParserContext*>& AppVarContexts() const { return m_appVarContexts; }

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

  // ---- custom sort orders and sort definitions (RKEngineSortOrders.cpp)
  // A custom order: the file ids an owner's files were arranged in by hand,
  // in the owner kind's store (6 folders, 7 categories, 8 the caller's, 12
  // collections, 13 timeline nodes). 10020 when the owner has none; files
  // gone from the catalogue are left out.
  DWORD GetSortArray(EBlobStoreID store, UINT owner, std::vector<UINT>& out);
  // Stores the order and raises (10000, 700) with owner, store and the sender as flags.
  DWORD UpdateSortArray(EBlobStoreID store, UINT owner, const std::vector<UINT>& order, DWORD sender);
  // (10000, 701) with owner (0 for the whole store) and store.
  DWORD RemoveSortArray(EBlobStoreID store, UINT owner);
  DWORD RemoveSortArray(EBlobStoreID store);
  // Drops the orders of owners that are gone and the files that are gone.
  DWORD PurgeSortArrays();
  // A deep copy of the list, sorted by name, into out (its entries freed first).
  void GetSortDefinitions(std::vector<CRKSortDefinition*>& out) const;
  // The first of that exact name; out cleared when there is none.
  bool GetSortDefinition(const CString& name, CRKSortDefinition& out) const;
  bool GetDefaultSortDefinition(CRKSortDefinition& out) const;
  // Replaces and stores the list and raises (5200, 1) with the sender as
  // flags; a read-only database keeps its list, also in memory.
  void SetSortDefinitions(const std::vector<CRKSortDefinition*>& list, DWORD sender);
  void LoadSortDefsForTesting() { LoadSortDefs(); }

  // ---- favourite sets (RKEngineFavorites.cpp)
  // The sender of the engine's own calls, the only one that may add or
  // delete the two history sets.
  static constexpr DWORD kFavoriteEngineSender = 12345678;
  // Answers whether the favourite of the set stays.
  using PFNFAVORITEVALIDATE = bool (*)(const CRKFavoriteSet* set, const CRKFavorite* favorite, DWORD_PTR value);
  // Each change raises (10000, 750/751/752) with the set id and the sender;
  // a transaction that cannot begin does nothing and gives 10000.
  DWORD AddFavoriteSet(CRKFavoriteSet* set, DWORD sender);
  DWORD UpdateFavoriteSet(const CRKFavoriteSet* set, DWORD sender);
  // A history set stays (10001) unless the engine deletes it; 10020 for no set.
  DWORD DeleteFavoriteSet(UINT id, DWORD sender);
  DWORD GetFavoriteSets(std::vector<UINT>& ids);
  DWORD GetFavoriteSet(UINT id, CRKFavoriteSet* set);
  DWORD GetFolderLRUFavoriteSet(CRKFavoriteSet* set);
  DWORD GetGroupLRUFavoriteSet(CRKFavoriteSet* set);
  // Puts the folder or category first in its history of at most 50.
  DWORD UpdateFavoriteSetFolderLRU(UINT folder, DWORD sender);
  DWORD UpdateFavoriteSetGroupLRU(UINT category, DWORD sender);
  // Drops the favourites whose targets are gone (or that the callback
  // refuses) and finds the two history sets again.
  void ValidateFavoriteSets(PFNFAVORITEVALIDATE callback, DWORD_PTR value);
  void ValidateFavoriteSet(CRKFavoriteSet* set, PFNFAVORITEVALIDATE callback, DWORD_PTR value);
  // Removes the references to a target from every set (type 20 folders, 10 categories).
  void FavoriteRemoveElement(int type, UINT id, const std::vector<CString>* names);

  // ---- annotations
  // The one annotation manager; its tables are created, opened and closed with the database.
  CRKAnnoManager& AnnoManager() { return *m_annoManager; }

  // ---- engine object: start-up, panic, state queries and services (RKEngineObject.cpp)
  // The thumbnail layout, stored byte for byte as object 1 of "b4trkd5".
  // Only width and height are read (the box new thumbnails are made for);
  // the other words and the reserved bytes are kept as given.
#pragma pack(push, 1)
  struct RKENGINE_API SRKThumbInfoNew {
    DWORD code = 100;
    LONG width = 200;
    LONG height = 200;
    DWORD depth = 24;
    DWORD quality = 85;
    DWORD mode = 1;
    BYTE reserved[256] = {};

    // Back to the defaults above.
    void Clear();
  };
  // The database header, object 1 of "b4trkd1", stored as it lies here.
  struct RKENGINE_API SDBHeader {
    WORD Version = 0;
    GUID UniqueID = GUID_NULL;
    DATE Created = 0;
    DWORD Flags = 0;  // bit 0: a password is set
    char PasswordDigest[32] = {};
    DWORD Reserved = 0;
    BYTE Rest[36] = {};  // kept as read and written back
  };
#pragma pack(pop)
  struct RKENGINE_API SUserInfo {
    __int64 rowid = 0;
    CString name;
  };
  // Panic events: group 80 (code 1 the database file is damaged).
  static constexpr UINT kEventPanic = 80;

  // The configured tools and folders are in place (ExifTool, the engine's
  // configuration folder, the interface language).
  bool Startup();
  // Records a panic: the caller's callback (on the opener thread) or the
  // queue gets a copy at priority 99999; code 1 marks the database damaged.
  // While in panic only code 200 is handled again.
  void EnginePanic(const VXEvent& event);
  void ResetEnginePanic();
  bool IsEngineInPanic() const { return m_inPanic.load(std::memory_order_acquire); }
  bool IsDBDamaged() const { return m_dbDamaged.load(std::memory_order_acquire); }
  // Raises the event as given; false without a queue.
  bool EQAdd(VXEvent* event);

  bool IsOpen() const { return m_db.IsOpen(); }
  bool IsFolderOnline(UINT folderId);
  // Changed on disk after the record's last update.
  bool IsFolderModified(UINT folderId);
  bool IsFolderPending(UINT folderId);
  // A scan the caller started (not a background one) is reading the folder:
  // one of its folders, or one below them when it goes into sub-folders.
  bool IsFolderInRunningScan(UINT folderId);
  bool IsFileOnline(UINT fileId);
  // Online and not read-only on disk.
  bool IsFileMutable(UINT fileId);
  // For readers of whole pages: each listed file's GetFileURI and, as
  // asked, its IsFileOnline and IsFileMutable, with one look-up in the
  // catalogue for all and each folder asked once whether it is online.
  // A folder's answer is kept for later pages as long as the file system's
  // folder cache would give it, for the folder's location and medium then.
  struct SFilePlace {
    DWORD located = 0;  // GetFileURI's result
    CRKURI location;
    bool online = false;
    bool writable = false;
  };
  void GetFilePlaces(const std::vector<UINT>& fileIds, std::vector<SFilePlace>& places, bool online, bool writable);
  // GetFileRecords' records and, for each of them in the same order,
  // GetFilePlaces' place, read from the catalogue under one taking of its
  // lock; nothing on a failure.
  DWORD GetFilePage(const std::vector<UINT>& fileIds, std::vector<CRKCatFile5>& files, std::vector<SFilePlace>& places,
                    bool online, bool writable);
  // The plug-in manager's class and tag text of the location's extension,
  // as GetPlugInFileClass and GetPlugInFileTag give them for a file there.
  void GetPlugInFormatOf(const CRKURI& location, CString& formatClass, CString& tag) const;
  // Waiting for a core update, or with metadata for a metadata update.
  bool IsFilePending(UINT fileId, bool metadata);
  // Its core update could not read it, and the file is still as it was
  // then (CRKCatFile5::FailedAsOnDisk): reading it again would fail again.
  bool IsFileKnownUnreadable(UINT fileId);
  // Flags: 1 tolerate unchangeable files (at least one must be changeable),
  // 2 core pending, 4 metadata pending (only with background write-back),
  // 8 not online, 16 not mutable count as unchangeable.
  enum : DWORD {
    eModifyTolerate = 1,
    eModifyNotPending = 2,
    eModifyNotPendingMetadata = 4,
    eModifyOnline = 8,
    eModifyMutable = 16,
  };
  bool CanModifySet(DWORD flags, const std::vector<UINT>& files);
  bool CanModifySet(DWORD flags, const CBitVector& files);
  bool CanModifySet(DWORD flags, UINT fileId);
  // Not empty and free of double quote, at sign, backslash and vertical bar.
  static bool IsValidName(LPCWSTR name);
  bool UpdateQueueHasEntries();

  // The user interface's idle time in milliseconds (0 while a modal window is up).
  void SetApplicationUIIdleTime(DWORD milliseconds) { m_uiIdleTime.store(milliseconds, std::memory_order_relaxed); }
  DWORD GetApplicationUIIdleTime() const { return m_uiIdleTime.load(std::memory_order_relaxed); }
  // 0 and above: the query caches (when there is a query manager); above 0
  // also the thumbnail cache.
  void ReleaseMemory(int level);
  // Opens the cache manager on this database's folder below option 1100
  // (the temporary folder when that cannot be made).
  bool InitCacheManager();
  bool InitQueues();
  // Stores the layout; a failed write keeps the old one.
  bool SetThumbSpec(const SRKThumbInfoNew& layout);
  const SRKThumbInfoNew& ThumbSpec() const { return m_thumbLayout; }
  // Stores containers 2, 1, 0 and 4 (this computer's) in the database's
  // settings and restarts the background work that follows them.
  void OnPropertiesChanged();

  CTZLLogfile* LogFile() const { return &m_log; }
  VXFileSystem* FileSystem() const { return m_fileSystem; }
  CEvent& EvShuttingDown() { return m_evShuttingDown; }
  const COleDateTime& OpenTime() const { return m_openTime; }
  const SUserInfo& UserInfo() const { return m_userInfo; }
  // Set while this engine holds the database's semaphore: only then does
  // the file history write.
  bool IsWritable() const { return m_writable.load(std::memory_order_acquire); }
  void SetWritableForTesting(bool on) { m_writable.store(on, std::memory_order_release); }
  CRKBlobStore& BlobStore(EBlobStoreID id) { return m_blobStores[id]; }
  WORD DBVersion() const { return m_header.Version; }
  WORD DBLoadVersion() const { return m_dbLoadVersion; }
  // A copy: the header is packed, and a reference to its id would be
  // misaligned.
  GUID GetUniqueID() const {
    GUID id;
    std::memcpy(&id, reinterpret_cast<const BYTE*>(&m_header) + offsetof(decltype(m_header), UniqueID), sizeof(id));
    return id;
  }
  const CString& GetUniqueIDString() const { return m_uniqueIDString; }
  bool HasPassword() const { return (m_header.Flags & 1) != 0; }
  void SetUniqueIDStringForTesting(const CString& text) { m_uniqueIDString = text; }
  CRKFileHistory* FileHistory() const { return m_fileHistory.get(); }
  CThumbCache* ThumbCache() const { return m_thumbCache.get(); }
  CRKCacheManager* CacheManager() const { return m_cacheManager.get(); }
  const std::vector<CString>& PortabilityErrors() const { return m_portabilityErrors; }
  void SetPortabilityErrorsForTesting(std::vector<CString> errors) { m_portabilityErrors = std::move(errors); }
  // The file history on the open database (made when missing) and the
  // thumbnail cache, until opening a database makes them.
  DWORD OpenFileHistoryForTesting();
  void CreateThumbCacheForTesting();

  // ---- opening and closing a database, database information (RKEngineDatabase.cpp)
  // A database file's stored version (0 when unreadable) and this engine's.
  struct RKENGINE_API SDBInformation {
    WORD StoredVersion = 0;
    WORD EngineVersion = 0;
  };
  struct RKENGINE_API SStats {
    WORD DBVersion = 0;
    DWORD Files = 0;
    DWORD Folders = 0;
    DWORD Groups = 0;
    ULONGLONG TotalFileSize = 0;
    DWORD ThumbCacheSize = 0;
    DWORD ThumbCount = 0;
    DWORD Reserved = 0;
    ULONGLONG DBFileSize = 0;
    DWORD EventQueueLength = 0;
    DWORD DBIdleTime = 0;
    DWORD UIIdleTime = 0;
  };
  // The database version this engine writes; a newer one is refused.
  static constexpr WORD kDBVersion = 22276;
  // Progress events of Open and Close.
  enum : UINT { eEventOpenStart = 100, eEventOpenPhase = 101, eEventOpenDone = 102, eEventClosing = 103 };
  // Stops the background work and closes the managers, stores and the
  // connection in order, then unlocks the semaphore; 10001 or the failing
  // close's code. Also when no database is open.
  DWORD Close(PFNPROGRESS callback, DWORD_PTR userValue);
  // Makes the file the open database (RKEngineOpen.cpp): 10001, or the
  // failure's code with the database closed again (10504 newer, 10505
  // locked or not writable, 10506 must be upgraded but read-only, 10010 no
  // password given). The semaphore beside the file keeps a second writer out.
  DWORD Open(const CString& path, PFNPROGRESS callback, DWORD_PTR userValue, bool readOnly, bool deferBackground,
             bool skipPassword);
  // Starts the background work that Open deferred: the update queue is
  // enabled and its write-back workers woken; nothing without a database.
  // (The folder scanner and the idle delegate join here when they exist.)
  void StartBackgroundQueues();
  // Reads the version through the engine's own connection: false while a
  // database is open, or when the file holds no header.
  bool GetDBInformation(const CString& path, SDBInformation& information);
  // A new identity for the open, writable database; the old one stays when
  // it cannot be stored.
  bool ChangeGUID();
  // Removes a database that no engine holds (10505 while one does): the
  // file, its "-wal", "-shm", "-journal" and ".rksema" companions to the
  // recycle bin, and its cache folder for good when that folder is named by
  // the database's GUID. The GUID text is given back.
  static DWORD DeleteDatabase(const CString& path, CTZLLogfile* log, CString& guid);
  void GetStats(SStats& stats) const;
  // ---- users and password (RKEngineUsers.cpp)
  enum ELoginUserResult { eLoginOK = 0, eLoginNoUser = 1, eLoginWrongPassword = 2, eLoginNoTransaction = 3 };
  // The salted digest of a password in the database of that unique id text:
  // 32 lower-case hexadecimal digits.
  static CString PasswordDigest(const CString& uniqueID, const CString& password);
  // The header holds the password's digest (never for 256 characters or more).
  bool CheckPassword(const CString& password);
  // Empty removes the password. True when the changed header was stored; a
  // refused password or a failed write keeps the old header in force.
  bool SetPassword(const CString& password);
  // Id 0 or the current user's id gives the current user.
  bool GetUser(__int64 id, SUserInfo& user);
  bool GetUser(const CString& name, SUserInfo& user);
  bool GetChangeLogData(const CString& table, COleDateTime& time);
  ELoginUserResult LoginUserForTesting(const CString& name, const CString& password) {
    return LoginUser(name, password, false);
  }

  // ---- creating a database (RKEngineCreate.cpp)
  struct RKENGINE_API SCreateInfo {
    SRKThumbInfoNew ThumbInfo;
    CString Password;  // empty for none
  };
  // Creation progress: {105, 0} at the start, {106, step} with the
  // percentage as first number, {107, 0} at the end.
  enum : UINT { eEventCreateStart = 105, eEventCreateStep = 106, eEventCreateEnd = 107 };
  // A new, empty database in place of any file of that name; closed again
  // afterwards. 10001, 10200 when the old file is held by another engine
  // or cannot be deleted, else the failing step's code.
  DWORD Create(const CString& fileName, PFNPROGRESS callback, DWORD_PTR userValue, const SCreateInfo& info);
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

  // ---- file operations on disk and in the database (RKEngine5FileOp.h, RKEngine5FileOp.cpp)
  // The batch a file-operation interface is told about.
  enum EFileOpBatchType : int {
    eFileOpBatchNone = 0,
    eFileOpBatchRenameFile = 1,
    eFileOpBatchRenameFolder = 2,
    eFileOpBatchCopyFiles = 3,
    eFileOpBatchCopyFolder = 4,
    eFileOpBatchMoveFiles = 5,
    eFileOpBatchMoveFolder = 6,
    eFileOpBatchDeleteFiles = 7,
    eFileOpBatchDeleteFolder = 8,
    eFileOpBatchRemoveFolder = 9,
    eFileOpBatchRelocateFolder = 10,
  };
  // What a protocol entry records.
  enum EFileOpEntryType : int {
    eFileOpEntryNone = 0,
    eFileOpEntryFileRenamed = 1,
    eFileOpEntryFileDeleted = 2,
    eFileOpEntryFileMoved = 3,
    eFileOpEntryFileCopied = 4,
    eFileOpEntryFolderRenamed = 5,
    eFileOpEntryFolderDeleted = 6,
    eFileOpEntryFolderMoved = 7,
    eFileOpEntryFolderAdded = 9,
    eFileOpEntryBuddyDeleted = 10,
    eFileOpEntryBuddyCopied = 11,
    eFileOpEntryBuddyRenamed = 12,
    eFileOpEntryBuddyMoved = 13,
  };
  struct SFileOpProtocolEntry;
  class CRKEngine5FileOpProtocol;
  class CRKEngine5FileOpUI;
  // Results of the file operations beside the engine's usual ones.
  enum : DWORD {
    eFileOpDeleteFailed = 16003,
    eFileOpNameTaken = 16004,
    eFileOpRenameFailed = 16010,
    eFileOpBuddyNamesClash = 16012,
    eFileOpBuddyNotRenamed = 16013,
  };
  // Renames the file in its folder (newName with its extension), its buddies
  // and sidecar along. The interface is required.
  DWORD FileOpRenameFile(UINT file, const CString& newName, CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags,
                         CRKEngine5FileOpProtocol* protocol);
  // Deletes the files with their buddies to the recycle bin and removes them
  // from the catalogue. The interface is required.
  DWORD FileOpDeleteFile(const std::vector<UINT>& files, CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags,
                         CRKEngine5FileOpProtocol* protocol);
  // Copy or move the files with their buddies into the folder (a path);
  // newName, when given, names the file at the target. Without an interface
  // nothing is asked and an existing target is replaced.
  DWORD FileOpCopyFiles(const std::vector<UINT>& files, const CString& targetFolder, CRKEngine5FileOpUI* ui,
                        __int64 callerValue, UINT flags, LPCWSTR newName, CRKEngine5FileOpProtocol* protocol);
  DWORD FileOpMoveFiles(const std::vector<UINT>& files, const CString& targetFolder, CRKEngine5FileOpUI* ui,
                        __int64 callerValue, UINT flags, LPCWSTR newName, CRKEngine5FileOpProtocol* protocol);

  // ---- folder operations on disk and in the database (RKEngine5FolderOp.cpp)
  // Results beside the file operations' ones.
  enum : DWORD {
    eFolderOpNoName = 16000,  // a drive root or a folder without a name
    eFolderOpSameName = 16004,
    eFolderOpDeleteFailed = 16007,
    eFolderOpCreateFailed = 16009,
    eFolderOpRenameFailed = 16011,  // also: a folder of the new name exists
  };
  // Renames the folder in its parent on disk and in the catalogue; the
  // interface and flags are not used. 10000 when the transaction cannot begin
  // (nothing renamed).
  DWORD FileOpRenameFolder(UINT folder, const CString& newName, CRKEngine5FileOpUI* ui, __int64 callerValue,
                           UINT flags, CRKEngine5FileOpProtocol* protocol);
  // The folder with all its content to the recycle bin and out of the
  // catalogue; nothing is asked. 10000 when the transaction cannot begin.
  DWORD FileOpDeleteFolder(UINT folder, CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags,
                           CRKEngine5FileOpProtocol* protocol);
  // The folder with its catalogued files and sub-folders below the target
  // folder (by id, or by path when the id is 0). The interface is required.
  DWORD FileOpCopyFolder(UINT folder, UINT targetParent, LPCWSTR targetPath, CRKEngine5FileOpUI* ui,
                         __int64 callerValue, UINT flags, CRKEngine5FileOpProtocol* protocol);
  DWORD FileOpMoveFolder(UINT folder, UINT targetParent, LPCWSTR targetPath, CRKEngine5FileOpUI* ui,
                         __int64 callerValue, UINT flags, CRKEngine5FileOpProtocol* protocol);

  // ---- machine configuration (RKEngineMachineConfig.h, RKEngineMachineConfig.cpp)
  // The database's portable configuration into the object (an older copy
  // under this computer's name moves to the database's own key when the
  // database is writable); false when there is none or it cannot be read.
  bool GetPortableConfig(CRKEngineMachineConfig* config);
  // Stores the object as the database's portable configuration.
  void SetPortableConfig(const CRKEngineMachineConfig* config);

 protected:
  // ---- folder operations
  DWORD FileOpProcessFolders(bool copy, UINT folder, UINT targetParent, LPCWSTR targetPath, CRKEngine5FileOpUI* ui,
                             __int64 callerValue, UINT flags, CRKEngine5FileOpProtocol* protocol);
  // One level of the walk and, on success, its catalogued sub-folders below it.
  DWORD FileOpProcessFolder(bool copy, const VXFSFolder* folder, UINT folderId, const CString& targetParentPath,
                            CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags, int& done, int total,
                            CRKEngine5FileOpProtocol* protocol);

  // ---- machine configuration
  // Relocates the folders this computer's entries name (Open's step); false
  // when an entry failed. The texts of the failures are PortabilityErrors().
  bool ProcessMachineConfig();
  // Brings the store's tag tables up to date from the installed tool and
  // reopens the store; an update the database could not take is noted for
  // AwaitMetabase.
  void UpdateMetabaseTagTables(const CString& lang, const CString& uiLang);

 protected:
  // ---- file operations
  // The copy or move of files inside the caller's transaction; done counts
  // the files handled across calls, total all of them.
  DWORD FileOpProcessFiles(bool copy, const std::vector<UINT>& files, const CString& targetFolder,
                           CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags, int& done, int total,
                           LPCWSTR newName, CRKEngine5FileOpProtocol* protocol);
  // The folder (folder form) and the folders above it up to the nearest
  // catalogued one are added to the catalogue, each with a protocol entry;
  // the folder's id, 0 when it could not be added.
  UINT FileOpAddMissingFolders(const CString& folder, CRKEngine5FileOpProtocol* protocol);
 public:
  // ---- background threads of an open database (RKEngineBackground.cpp;
  // the threads in RKEngineFolderScanner.cpp, RKEngineFolderSweeper.cpp,
  // RKEngineQueueMonitor.cpp and RKEngineIdleDelegate.cpp)
  // Made by the first Open (the idle delegate with the engine) and kept;
  // null before.
  CRKEngineFolderScanner* FolderScanner() const { return m_folderScanner.get(); }
  CRKEngineFolderSweeper* FolderSweeper() const { return m_folderSweeper.get(); }
  CRKEngineQueueMonitor* QueueMonitor() const { return m_queueMonitor.get(); }
  CRKEngineIdleDelegate* IdleDelegate() const { return m_idleDelegate.get(); }
  // The engine's tick (GetTickCount64 above) when the open database had
  // been opened; the event-queue monitor holds back for 16 seconds after it.
  ULONGLONG OpenedTick() const { return m_openedTick.load(std::memory_order_acquire); }
  void SetOpenedTickForTesting(ULONGLONG tick) { m_openedTick.store(tick, std::memory_order_release); }

 protected:
  // ---- colour label definitions
  // From "xmp.labeldefs" of the database's settings; the 17 defaults when
  // nothing is stored or the stored value is damaged.
  void LoadLabelDefs();
  void StoreLabelDefs();
  void SetupDefaultLabelDefs();

  // ---- custom sort orders and sort definitions
  // From "sort.defs"; the 14 defaults, stored, when nothing could be read.
  void LoadSortDefs();

  // ---- files and thumbnails through the engine
  // The file's dependent data, in the caller's transaction.
  DWORD RemoveFileDependends(UINT fileId, bool withMetadata, bool withCollections);
  // What a mover already knows of a catalogued file before it moves: its
  // folder and, when known, its path as the catalogue gives it (the
  // history's title), so that MoveFileW asks for neither again.
  struct SMoveSource {
    UINT folder = 0;
    const CString* path = nullptr;
  };
  // MoveFileW, the source's folder and path taken from known when given.
  DWORD MoveFileFrom(UINT fileId, const SMoveSource* known, UINT targetFolder, UINT& outFile, LPCWSTR newName,
                     bool keepReplacedData, bool withHistory);
  // A history event of the file (buffered); nothing while there is no history.
  void AppendFileHistory(UINT fileId, int type, UINT secondId, LPCWSTR title);
  // Marks the data-driven categories pending, when there is a manager.
  void SetDataGroupsPending();
  // ---- pending folders
  UINT GetNextPendingFolder(bool localOnly);

  // ---- file formats
  bool LoadMDOptions();

  // ---- users and password
  // The name (the system's user name when empty) becomes the current user,
  // added to the user table when missing. The flag has no effect.
  ELoginUserResult LoginUser(const CString& name, const CString& password, bool unused);
  // The header as object 1 of "b4trkd1"; 10001 when stored.
  DWORD WriteHeader();

  // ---- folders through the engine
  // The folder's files and their dependent data, then with withChildren its
  // sub-folders' in order; the caller's transaction. Not the catalogue records.
  DWORD RemoveFolderDependands(UINT folder, bool withChildren);
  // The scan's progress callback with event {110, 0}, when one is set and
  // more than 5000 ms passed since its last call.
  void ScanProgressWhenDue();
  // A folder record from a snapshot read from disk: medium name (upper case)
  // and serial of its volume, location, parent when it has none (the
  // catalogued folder holding it), last update from disk, pending bit
  // cleared. Always true.
  bool SetFolderProps(const VXFSFolder& tree, CRKFolder5& folder) const;
  // The record that stands for the file of that name in the folder
  // (RKEngineFiles.cpp): the one of exactly that name, else one whose name
  // differs only in case (the file renamed in case), except one whose own
  // name is a second file on disk beside it; 0 when none. With a record
  // given, that file's record is copied into it when it can be read.
  UINT LookupDiskFile(UINT folderId, const CString& name, CRKCatFile5* found = nullptr) const;

  // ---- scanning folders into the catalogue
  DWORD AddOrUpdateFolder(const VXFSFolder& tree, bool force, CEvent* cancel, SScanFolderOptions* options,
                          CBitVector& changed, PFNPROGRESS callback, DWORD_PTR userValue);
  // Beside the tree that a scan has just read of the folder (null: none), a
  // child that tree lists as read on the child's medium needs no look at the disk.
  DWORD RemoveNonExistingSubFolders(UINT folderId, CBitVector& changed, const VXFSFolder* read);
  // Flags: 1 force an update, 2 leave the per-file relation work out,
  // eScanFileInCallersScope: the caller's open scope is undone whenever the
  // file fails, so the file's work joins it instead of a savepoint of its own.
  enum : DWORD { eScanFileInCallersScope = 4 };
  // AddFile; undoneByCaller: the caller's open scope is undone whenever this
  // fails, so the add joins it instead of opening a savepoint of its own;
  // knownNew: the caller found no record of the name inside that scope.
  DWORD AddFile(CRKCatFile5* file, bool undoneByCaller, bool knownNew = false);
  DWORD AddOrUpdateFile(const VXFSFile& file, UINT folderId, DWORD flags, SScanFolderOptions* options, UINT& fileId,
                        DWORD& changeFlags);
  DWORD AddOrUpdateFile(const CString& path, DWORD flags, SScanFolderOptions* options, UINT& fileId,
                        DWORD& changeFlags);
  // For each file of the tree read, in order, its id when AddOrUpdateFile
  // would find it current and do nothing, else 0 (that file is left to
  // AddOrUpdateFile): one look-up of the catalogue for the whole folder.
  void ScanCurrentFiles(const VXFSFolder& tree, UINT folderId, DWORD flags, const SScanFolderOptions& options,
                        std::vector<UINT>& current);
  // The medium of the path is on line with that serial, and its drive's
  // root folder is there now.
  bool ScanMediumPresent(const CString& path, DWORD serial);
  // The database's file and SQLite's files beside it (-wal, -shm, -journal)
  // are left out of the folder monitor's change work while it is open.
  void IgnoreDatabaseFileChanges(const CString& databasePath, bool ignore);
  // The stored options, or the defaults stored when there are none.
  void LoadScanFolderOptions();
  // The keyword category's standard definition, stored pending, when the
  // database holds none: at Create, where the metadata store is loaded
  // already, and at Open for a database made without it (waiting there for
  // the store's load, for the tag it names).
  void StoreKeywordGroupDefinition();
  SScanFolderOptions m_scanOptions;

  // ---- creating a database
  DWORD CreateFavorites();
  // The diagnosis makes the default favourite sets anew when they cannot be listed.
  friend class CRKEngine5Diagnosis;

 private:
  void SetupProperties();
  DWORD RemoveGroupsOf(const std::vector<UINT>& ids, bool keepKeywords);
  // ---- a copy's record, stored once with its last cache update
  // The time of now (UTC) the update times are set to.
  static DATE UpdateTimeNow();
  // What the copy's steps learn of it: the timeline holds the copy once its
  // last cache update was announced, so it need not be told of it again.
  struct SCopyStamp {
    bool timelineHolds = false;
  };
  // With a stamp the target's record holds its last cache update already
  // (CRKCatalog::CopyFileW stored it): the update is announced, not stored.
  DWORD CopyFileData(UINT source, UINT target, bool targetReplaced, ULONG flags, SCopyStamp* stamp);
  DWORD CopyFileTransforms(UINT source, UINT target, SCopyStamp* stamp);
  // SetFile's steps after the store: the collections and the timeline
  // (given the record as the catalogue holds it, the timeline does not look
  // it up), then the change events. True when the timeline holds the file.
  bool FileUpdated(const CRKCatFile5& file, UINT updateType, bool heldRecord);
  void RaiseFileUpdated(const CRKCatFile5& file, UINT updateType);
  // UpdateFileLastCacheUpdate for a record that holds the time: its announcing.
  bool AnnounceLastCacheUpdate(UINT fileId);

  CTZLLogfile m_ownLog;  // the engine's own, when the program gives none
  CTZLLogfile& m_log;
  CRKSQLite m_db;
  std::atomic<VXEventQueue*> m_eventQueue{nullptr};
  // The joined listeners, and the lock that keeps a move of the queue and a
  // join or leave apart.
  std::vector<VXEventQueueListener*> m_queueListeners;
  VXCriticalSection m_queueListenersLock;
  std::unique_ptr<CRKCatalog> m_catalog;
  // ---- categories
  std::unique_ptr<VXMetabase> m_metabase;
  VXDataGrouperManager* m_dataGrouperManager = nullptr;
  // ---- the plug-in manager
  VXPlugInManager* m_plugInManager = nullptr;

  // ---- categories through the engine
  std::atomic<bool> m_shuttingDown{false};
  CRKStats m_stats;
  std::unique_ptr<VXDataGrouperManager> m_dataGrouperOwned;

  // ---- metadata store: progress events and settings
  // What Create, Open and Close record first: the caller's callback, its
  // value and the calling thread.
  void SetOpener(PFNPROGRESS callback, DWORD_PTR userValue);
  // Read by SendEvent and EnginePanic on any thread.
  std::atomic<PFNPROGRESS> m_progressCallback{nullptr};
  std::atomic<DWORD_PTR> m_progressValue{0};
  std::atomic<DWORD> m_openerThread{0};
  std::unique_ptr<VXSettingsStore> m_settings;

  // ---- relations
  std::unique_ptr<CRKRelationManager> m_relationManager;

  // ---- the background update queue
  std::unique_ptr<CRKEngineUpdateQueue> m_updateQueue;
  std::atomic<ULONGLONG> m_tickForTesting{0};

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

  // ---- application variable contexts
  std::vector<CRKVarParserContext*> m_appVarContexts;

  // ---- engine object
  void BuildEngine();
  void SetupThumbCache();
  VXFileSystem* m_fileSystem = nullptr;
  // GetFilePlaces' kept folder answers (RKEngineObject.cpp), made with the engine.
  std::shared_ptr<SRKFolderOnlineMemo> m_folderOnline = MakeFolderOnlineMemo();
  std::unique_ptr<VXFileSemaphore> m_semaphore;
  std::atomic<bool> m_inPanic{false};
  std::atomic<bool> m_dbDamaged{false};
  std::atomic<bool> m_writable{false};
  // The tag tables' update at the store's load was not stored.
  std::atomic<bool> m_metabaseUpdateMissed{false};
  COleDateTime m_openTime;
  // The scan's progress callback, its value and the tick of its last event.
  PFNPROGRESS m_scanProgress = nullptr;
  DWORD_PTR m_scanProgressValue = 0;
  ULONGLONG m_scanProgressTick = 0;
  // The folders of the scans callers started that are running now, each
  // with whether its sub-folders are read.
  struct SRunningScan {
    CString folder;
    bool subFolders = false;
  };
  std::vector<SRunningScan> m_runningScans;
  mutable VXCriticalSection m_runningScansCS;
  std::atomic<DWORD> m_uiIdleTime{0};
  SUserInfo m_userInfo;
  std::unique_ptr<VXEventQueue> m_ownEventQueue;
  CEvent m_evShuttingDown{FALSE, TRUE};
  CRKBlobStore m_blobStores[eBlobStoreCount];
  std::unique_ptr<CRKFileHistory> m_fileHistory;
  std::unique_ptr<CRKCacheManager> m_cacheManager;
  SRKThumbInfoNew m_thumbLayout;
  SDBHeader m_header;
  WORD m_dbLoadVersion = 0;
  CString m_uniqueIDString;
  std::unique_ptr<CThumbCache> m_thumbCache;
  std::vector<UINT> m_pendingFolders;
  // ---- the pending-folder list: guards m_pendingFolders between the folder
  // scanner and the threads that mark folders.
  mutable VXCriticalSection m_pendingFoldersCS;
  CEvent m_evFolderScannerWakeUp{FALSE, TRUE};
  std::vector<CRKSortDefinition*> m_sortDefinitions;
  UINT m_folderLRUFavoriteSet = 0;
  UINT m_groupLRUFavoriteSet = 0;
  std::vector<CString> m_portabilityErrors;
  // ---- opening and closing a database
  bool ReadDBHeader();
  bool WriteDBHeader();
  // The tick at which the open database was opened, for the uptime line.
  ULONGLONG m_openTick = 0;
  // ---- annotations
  std::unique_ptr<CRKAnnoManager> m_annoManager;

  // ---- metadata templates
  std::unique_ptr<VXMDTemplateManager> m_mdTemplateManager;

  // ---- query manager
  std::unique_ptr<CRKQueryManager> m_queryManager;

  // ---- attribute database
  std::unique_ptr<VXSimpleDB> m_simpleDB;

  // ---- timeline
  std::unique_ptr<CRKTimeline> m_timeline;

  // ---- the sort keys of file names
  std::unique_ptr<CRKSorterNameKeys> m_sorterNameKeys;

  // ---- thesaurus
  std::unique_ptr<VXThesaurus> m_thesaurus;
  // The import's template ids, set by the program and read by import workers.
  mutable VXCriticalSection m_importTemplateCS;
  CString m_importTemplates[eImportTemplateCount];

  // ---- background threads of an open database
  friend class CRKEngineFolderScanner;
  // Kills the folder scanner, waits for it and starts it again when
  // option 50 is not 0; true when it runs.
  bool RestartFolderScanner();
  // Kills the idle delegate, waits for it and starts it again.
  void RestartIdleDelegate();
  // Creates the thread when missing and starts it.
  void StartQueueMonitor();
  void StartFolderSweeper();
  // Close's groups: 1 the idle delegate and the folder scanner, 2 the
  // event-queue monitor, 4 the folder sweeper; each within its time-out
  // (a thread that does not end is left).
  void StopBackgroundThreads(int group);
  std::unique_ptr<CRKEngineFolderScanner> m_folderScanner;
  std::unique_ptr<CRKEngineFolderSweeper> m_folderSweeper;
  std::unique_ptr<CRKEngineQueueMonitor> m_queueMonitor;
  std::unique_ptr<CRKEngineIdleDelegate> m_idleDelegate;
  std::atomic<ULONGLONG> m_openedTick{0};
};

// ---- application variable contexts
// For one parse job: clones of the engine's application contexts, attached
// to the parser and registered there for as long as the scope lives. Build
// the parser and the engine's own context first, end the scope before the parser.
class RKENGINE_API CRKAppVarContextList {
 public:
  explicit CRKAppVarContextList(CRKVarParser* parser);
  ~CRKAppVarContextList();
  CRKAppVarContextList(const CRKAppVarContextList&) = delete;
  CRKAppVarContextList& operator=(const CRKAppVarContextList&) = delete;

  const std::vector<CRKVarParserContext*>& Clones() const { return m_clones; }

 private:
  // Each clone leaves the parser and is deleted.
  void Release();

  CRKVarParser* m_parser = nullptr;
  std::vector<CRKVarParserContext*> m_clones;  // owned
};

static_assert(sizeof(CRKEngine5::SRKThumbInfoNew) == 280);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, width) == 4);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, height) == 8);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, depth) == 12);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, quality) == 16);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, mode) == 20);
static_assert(offsetof(CRKEngine5::SRKThumbInfoNew, reserved) == 24);
static_assert(sizeof(CRKEngine5::SDBHeader) == 102);
static_assert(offsetof(CRKEngine5::SDBHeader, Created) == 18);
static_assert(offsetof(CRKEngine5::SDBHeader, PasswordDigest) == 30);
static_assert(offsetof(CRKEngine5::SDBHeader, Rest) == 66);
