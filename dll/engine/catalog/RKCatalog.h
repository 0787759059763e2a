#pragma once
// The catalogue of the open database in memory: every file, folder and
// category record by id, mirrored one blob per record in the blob-store
// tables of the database. Opening loads every record; every lookup answers
// from memory. One re-entrant lock guards the maps, the header and the
// tables' calls; changing operations open their database transaction before
// taking it and end it after letting it go.
//
// Engine result codes: 10001 success, 10020 no such record, 10120 the id is
// taken, 10124 the name is taken under the parent, 10000 a size count was
// stopped, 10002 an unexpected failure (also a transaction that could not
// begin), 10003 an MFC exception.
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKBase.h"
#include "engine/RKEngineExport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupCache.h"
#include "engine/catalog/RKRecordPool.h"
#include "sq/RKBlobStore.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatalogIndex;
class CRKCatalogSlice;
class CRKEngine5;
class CRKMemFile;
class CTZLLogfile;

// The catalogue's folder records by id: a map, whose nodes stay where they
// are while they live, and beside it a table by id of the nodes looked up,
// so that a page's folders are found by an index instead of a walk down
// the map (folder ids are small dense numbers). Every erasure goes through
// the members below, which clear the erased ids' entries; the map's
// insertions and changes of a record in place leave the table right (an id
// it lacks is looked for in the map). Moving nodes out or swapping whole
// maps is not offered. Under the catalogue's lock.
class CRKFolderRecords : public std::map<UINT, CRKFolder5> {
 public:
  using Base = std::map<UINT, CRKFolder5>;
  CRKFolderRecords() = default;
  CRKFolderRecords(const CRKFolderRecords&) = delete;
  CRKFolderRecords& operator=(const CRKFolderRecords&) = delete;

  // The record of the id, null when there is none.
  CRKFolder5* Find(UINT oid);
  size_type erase(UINT oid);
  iterator erase(iterator at);
  iterator erase(const_iterator at);
  void clear() noexcept;
  void extract() = delete;
  void merge() = delete;
  void swap() = delete;

 private:
  std::vector<CRKFolder5*> m_byId;
};

class RKENGINE_API CRKCatalog : public CRKBase {
 public:
  enum : DWORD {
    eResultStopped = 10000,
    eResultSuccess = 10001,
    eResultUnexpected = 10002,
    eResultMFC = 10003,
    eResultNotFound = 10020,
    eResultAlreadyPresent = 10120,
    eResultNameTaken = 10124,
    eResultCycle = 15014,
  };
  // Event groups raised while opening (code 0 each).
  enum : UINT {
    eEventLoadFiles = 210,
    eEventLoadFolders = 220,
    eEventLoadGroups = 230,
    eEventProgress = 240,
    eEventLoadDone = 241,
  };
  // Orientation kinds of GetFilesForOrientation.
  enum : DWORD { eOrientPortrait = 1, eOrientLandscape = 2, eOrientSquare = 4 };
  // Flags of the special categories.
  enum : DWORD {
    eFlagsRoot = 0x60,
    eFlagBuilder = 0x400,
    eFlagsBuilder = 0x460,
    eFlagsKeywordRoot = 0x860,
  };

// The header record as stored: 278 bytes, little-endian, no padding.
#pragma pack(push, 1)
  struct SHeader {
    char Mark[4];
    WORD Version;
    UINT LastFolder;
    UINT LastFile;
    UINT LastGroup;
    UINT Reserved1;
    BYTE Reserved2[256];
  };
#pragma pack(pop)
  static constexpr size_t kHeaderSize = 278;
  static constexpr WORD kHeaderVersion = 0x0500;

  CRKCatalog();
  ~CRKCatalog() override;
  CRKCatalog(const CRKCatalog&) = delete;
  CRKCatalog& operator=(const CRKCatalog&) = delete;

  void SetEngine(CRKEngine5* engine);
  CRKEngine5* GetEngine() const { return m_engine; }

  UINT NumberOfFiles();
  UINT NumberOfFolders();
  UINT NumberOfGroups();
  CBitVector UsedFileFormats();
  UINT GetInteractiveGroup();
  UINT GetTagGroup();
  const CString& GroupSep() const { return m_groupSep; }
  CString& GroupSep() { return m_groupSep; }

  // The next id of the kind, stored in the header; 0 when the database
  // transaction cannot begin.
  UINT GenerateFolderOID();
  UINT GenerateFileOID();
  UINT GenerateGroupOID();

  DWORD LookupFile(UINT oid, CRKCatFile5& file);
  // Copies of the records of the ids the catalogue holds, in their order
  // (the others left out), under one taking of the lock: readers of many
  // records at once do not queue for it once per record.
  DWORD LookupFiles(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files);
  // The columns of the file records that filters over many files read: by
  // id, for every file the catalogue holds (held), its format, size, folder
  // and name (a stretch of names). Built by one walk of the records and kept
  // until a file record may have changed (any record handed out for change,
  // added, removed, loaded or taken back), so filters that follow one
  // another read arrays instead of the records.
  struct SFileColumns {
    CBitVector held;
    std::vector<UINT> format;
    std::vector<ULONGLONG> size;
    std::vector<UINT> folder;
    std::vector<UINT> nameStart;
    std::vector<UINT> nameLength;
    std::u16string names;
    std::u16string_view Name(UINT id) const {
      return std::u16string_view(names).substr(nameStart[id], nameLength[id]);
    }
  };
  std::shared_ptr<const SFileColumns> FileColumns();
  // The file columns where they are kept for the records as they are now,
  // else null: for a reader of a few files, which a build would cost more.
  std::shared_ptr<const SFileColumns> KeptFileColumns();
  // The location of every folder the catalogue holds, by id.
  void FolderLocations(std::unordered_map<UINT, std::u16string>& locations);
  // Sees records in place, without copying them.
  class RKENGINE_API CFileVisitor {
   public:
    virtual void Visit(size_t index, const CRKCatFile5& file) = 0;

   protected:
    ~CFileVisitor() = default;
  };
  // Shows the visitor the record of each id with the id's index (in no
  // set order) under one taking of the lock, so the visitor must not call
  // the catalogue; not found where the catalogue lacks one of the ids (the
  // visitor may have seen some of the others then).
  DWORD VisitFiles(const std::vector<UINT>& oids, CFileVisitor& visitor);
  // Sees a folder's record in place, without copying it.
  class RKENGINE_API CFolderVisitor {
   public:
    virtual void Visit(const CRKFolder5& folder) = 0;

   protected:
    ~CFolderVisitor() = default;
  };
  // Shows the visitor the folder's record under the lock, so the visitor
  // must not call the catalogue; not found for an unknown id (nothing seen).
  DWORD VisitFolder(UINT oid, CFolderVisitor& visitor);
  // Sees several folders' records in place, each with its index in the list.
  class RKENGINE_API CFolderListVisitor {
   public:
    virtual void Visit(size_t index, const CRKFolder5& folder) = 0;

   protected:
    ~CFolderListVisitor() = default;
  };
  // Shows the visitor the record of each listed folder in the list's order
  // under one taking of the lock, so the visitor must not call the
  // catalogue; an id the catalogue lacks is passed over (the others are
  // still seen) and makes the answer not found.
  DWORD VisitFolders(const std::vector<UINT>& oids, CFolderListVisitor& visitor);
  DWORD LookupFolder(UINT oid, CRKFolder5& folder);
  DWORD LookupGroup(UINT oid, CRKGroup5& group);
  // Sees a category's record in place, without copying it (names, files).
  class RKENGINE_API CGroupVisitor {
   public:
    virtual void Visit(const CRKGroup5& group) = 0;

   protected:
    ~CGroupVisitor() = default;
  };
  // Shows the visitor the category's record under the lock, as LookupGroup
  // would copy it, so the visitor must not call the catalogue; not found for
  // an unknown id (nothing seen).
  DWORD VisitGroup(UINT oid, CGroupVisitor& visitor);
  bool FileExists(UINT oid);
  // The file's pending states read in place (a paint asks for every cell),
  // false both for an unknown id.
  bool FilePending(UINT oid, bool& pending, bool& pendingMetadata);
  bool FolderExists(UINT oid);
  bool GroupExists(UINT oid);
  DWORD GetFileFolder(UINT fileId, UINT& folderId);
  DWORD GetFileURI(UINT fileId, CRKURI& uri);
  // Where each listed file lies, under one taking of the lock: its
  // location as GetFileURI gives it (found false where that finds none),
  // and its folder's location (one copy shared by the files of a folder,
  // null where none is found) and medium serial.
  struct SFileLocation {
    bool found = false;
    CRKURI location;
    UINT folderId = 0;
    std::shared_ptr<const CRKURI> folderLocation;
    DWORD folderSerial = 0;
  };
  void LocateFiles(const std::vector<UINT>& fileIds, std::vector<SFileLocation>& locations);
  // A page's records and where they lie, under one taking of the lock:
  // LookupFiles' records and, for each of them in the same order, the
  // location LocateFiles gives it.
  DWORD LookupPage(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files,
                   std::vector<SFileLocation>& locations);
  // The name that the file's location ends in, without building the
  // location: not found where GetFileURI finds none (no such file or folder).
  DWORD GetFileName(UINT fileId, CString& name);
  // Names compare ignoring case; a file of exactly that name comes first
  // (a folder on Linux may hold names that differ only in case), else the
  // one whose name is first by code units, as a path resolves; 0 when none
  // (or no such folder).
  UINT LookupFile(const CString& name, UINT folderId);
  UINT FolderLookupFile(const CRKFolder5& folder, const CString& name);
  // LookupFile's answer with a copy of its record, in one look-up; the
  // record is left as it was when the answer is 0.
  UINT LookupFile(const CString& name, UINT folderId, CRKCatFile5& file);
  bool HasFolderFile(UINT folderId, const CString& name);
  // What a rescan reads of a folder's files under the names its read gave
  // (no two alike), in one look-up for the folder: for each name, in order, the file
  // LookupFile gives when the folder holds one of exactly that name, with
  // its time on disk and pending mark; an empty entry for a name the folder
  // holds only in another case, or not at all, or for a folder that is not
  // there.
  struct SNamedFile {
    UINT oid = 0;
    DATE lastUpdated = 0;
    bool pending = false;
  };
  void FolderFilesExactly(UINT folderId, const std::vector<std::u16string_view>& names,
                          std::vector<SNamedFile>& found);
  // Every file of the folder whose name equals the name ignoring case, in
  // the order LookupFile prefers them; empty when none (or no such folder).
  std::vector<UINT> LookupFiles(const CString& name, UINT folderId);
  // The lowest id of a folder at that location (ignoring case) on that
  // medium; an empty medium id or serial matches any.
  UINT LookupFolder(const CRKURI& uri, const CString& mediaId, const CString& mediaSerial);
  // The catalogued folder that contains the location on the same medium,
  // only the given one when folderId is not 0; 0 when none.
  UINT FindParentFolder(const CRKURI& uri, const CString& mediaId, const CString& mediaSerial, UINT folderId = 0);
  UINT FindParentFolder(const CRKFolder5& folder, UINT folderId = 0);
  UINT GetFolderThumb(UINT folderId);
  // Files with the checksum; with a medium serial, only those on that
  // medium (texts compared exactly).
  DWORD LookupFile(DWORD crc, const CString& mediaId, const CString& mediaSerial, std::vector<UINT>& files);
  // With a serial number, only files whose folder's serial reads as it.
  DWORD LookupFile(DWORD crc, DWORD mediaSerial, std::vector<UINT>& files);

  DWORD GetFiles(CBitVector& files);
  DWORD GetFiles(std::vector<UINT>& files);
  // Every file's id with its effective date, in id order, read in one walk
  // under the lock (no record is copied).
  DWORD GetFileDates(std::vector<std::pair<UINT, COleDateTime>>& dates);
  DWORD GetFilesForFormat(const CBitVector& formats, CBitVector& files);
  DWORD GetFilesForExt(const std::vector<CString>& extensions, CBitVector& files);
  DWORD GetFilesForExt(const CString& extension, CBitVector& files);
  DWORD GetFilesForCRC(DWORD crc, ULONGLONG size, CBitVector& files, const CBitVector* scope = nullptr);
  // Portrait, landscape or nearly square (sides within 10 pixels); with
  // transforms, an odd number of enabled quarter turns swaps the sides.
  DWORD GetFilesForOrientation(DWORD kinds, CBitVector& files, bool useTransforms);
  DWORD GetFolders(std::vector<UINT>& folders);
  DWORD GetRootFolders(std::vector<UINT>& folders);
  DWORD GetFolders(std::vector<UINT>& folders, bool rootsOnly, LPCWSTR server, DWORD mediaSerial);
  DWORD GetFolders(std::vector<UINT>& folders, bool rootsOnly, LPCWSTR location, LPCWSTR mediaId);
  DWORD GetFolderFiles(UINT folderId, CBitVector& files, bool recursive);
  DWORD GetFolderFiles(UINT folderId, std::vector<UINT>& files, bool recursive);
  DWORD GetFolderChildren(UINT folderId, std::vector<UINT>& children, bool recursive);
  DWORD EnumFolders(const CRKURI& uri, std::vector<CRKFolder5>& folders);
  // Total size and count of the folder's files (in the subset when given);
  // a given event that is not signalled stops the count (10000), tested at
  // every thousandth file.
  DWORD CalculateFileSize(UINT folderId, bool recursive, ULONGLONG& size, UINT& count,
                          const CBitVector* subset = nullptr, CSyncObject* event = nullptr);

  // Creating and opening throw CRKException with the engine result code.
  void Create();
  void Open();
  void Close();
  void Reset();
  void Flush();

  // Adds a category under its parent (a parent of 1 means the top level).
  DWORD AddGroup(const CRKGroup5& group);
  // Replaces a stored category; stores nothing on a read-only database.
  DWORD UpdateGroup(const CRKGroup5& group);
  // Many new categories in one transaction of their own, on the thread that
  // begins it: each is refused as AddGroup refuses it (its name checked
  // against its siblings' names, read once a parent), its record stored
  // once; the parents it grew are stored once at the end and the id counter
  // with them. A refusal leaves the batch going; a failed store ends it.
  DWORD BeginGroupBatch();
  bool InGroupBatch();
  // As AddGroup for a category without an id: the id is given here.
  DWORD AddGroupToBatch(CRKGroup5& group);
  // keep: the parents and the counter stored and the batch's scope committed;
  // otherwise, or when that fails, rolled back with memory as before the
  // batch. The ids added and kept, in their order.
  DWORD EndGroupBatch(bool keep, std::vector<UINT>* added = nullptr);

  // ---- categories: the tree and its changes
  // A category's error state changed: group 10000, code 502, the id and the new state.
  static constexpr UINT kEventGroupError = 10000;
  static constexpr UINT kEventGroupErrorCode = 502;

  // The first category in id order whose full name (default separator) is
  // the text code unit by code unit; 0 when none.
  UINT LookupGroup(const CString& fullName);
  DWORD GetGroupSortInfo(UINT oid, int& sortSequence, CString& name);
  // The ancestors' names and the category's own, top first, joined by the
  // separator (the catalogue's when null); with skipAutomatic, ancestors
  // flagged data-driven automatic are left out. 15014 on a parent cycle.
  DWORD GetFullGroupName(UINT oid, CString& name, LPCWSTR separator = nullptr, bool skipAutomatic = false);
  DWORD GetGroups(CBitVector& groups);
  // Every top-level category in id order, each followed by its descendants.
  DWORD GetGroups(std::vector<UINT>& groups);
  DWORD GetTopLevelGroups(std::vector<UINT>& groups);
  // Appends the descendants depth first, each before its children; the list
  // is not cleared. 15014 when one would be appended a second time.
  DWORD GetGroupChildrenRecursive(UINT oid, std::vector<UINT>& children);
  DWORD GetGroupParentsRecursive(UINT oid, CBitVector& parents);
  DWORD GetGroupAliases(UINT oid, std::vector<UINT>& aliases);
  DWORD GetGroupReferrers(UINT oid, CRKGroup5::ERefType kind, std::vector<UINT>& referrers);
  // Whether b lies below a, or a or one of its descendants refers to b.
  DWORD GroupDependsOn(UINT a, UINT b, bool& depends);

  // Removes the category and its whole subtree; a subtree with a cycle is
  // left alone (15014). "@All" and the builder cannot be removed.
  DWORD RemoveGroup(UINT oid);
  // The child leaves the parent's list and becomes top-level.
  DWORD RemoveGroupChild(UINT parentId, UINT childId);
  // The new parent is checked first: absent 10020, the category itself or
  // one below it 15014, and nothing changes.
  DWORD MoveGroup(UINT oid, UINT newParent, LPCWSTR newName = nullptr);
  // Before or after a sibling (renumbering the siblings from 1), or with
  // sibling 0 the category's children back to name order.
  DWORD ReorderGroup(UINT oid, UINT sibling, bool before);
  DWORD SetGroupError(UINT oid, bool error);
  void SetIgnoreGroupError(bool ignore);

  // ---- categories and files: file sets, assignments, searches, the cache
  enum : DWORD { eResultBadPattern = 10125 };

  // The category's computed file set (not from the cache); an alias gives
  // its target's. 10020 when a record is absent.
  DWORD GetGroupFiles(UINT oid, CBitVector& files);
  DWORD GetGroupFiles(UINT oid, std::vector<UINT>& files);
  // The categories' file sets as Calculate gives them (through the cache),
  // one lock for all, each shared rather than copied: sets[i] belongs to
  // oids[i] (0 the root), null when it is absent or cannot be computed.
  DWORD GetGroupFilesShared(const std::vector<UINT>& oids, std::vector<std::shared_ptr<const CBitVector>>& sets);
  // The categories holding the file, ascending: evaluating, by their
  // computed sets (each without its sub-categories' files unless it has a
  // formula); otherwise by hand assignment. Data-driven ones only when
  // asked. A category in error is passed over.
  DWORD GetFileGroups(UINT fileId, std::vector<UINT>& groups, bool evaluate, bool dataDriven);
  // The categories holding any of the files.
  DWORD GetFileGroups(const std::vector<UINT>& fileIds, std::vector<UINT>& groups, bool evaluate, bool dataDriven);
  // The files of no top-level category's computed set, and those assigned
  // by hand to no ordinary category. 15014 when called from within either.
  DWORD GetUncategorizedFiles(CBitVector& files);
  DWORD GetUnassignedFiles(CBitVector& files);

  // Unless adding, the file first leaves every category; then it joins the
  // listed ones. A failed store is logged and the walk goes on; the result
  // is the first failed store's code.
  DWORD SetFileGroups(UINT fileId, const std::vector<UINT>& groupIds, bool add);
  // The target gets the source's hand assignments (in addition to its own
  // when keeping). Data-driven categories take part only when asked.
  DWORD CopyFileGroups(UINT sourceId, UINT targetId, bool keep, bool dataDriven, bool keywordDataDriven);
  // Takes the file out of the category and all below it (every category
  // for 0 or the root), storing each changed one; the one to keep is left
  // alone. The result is the first failed store's code, else 10001.
  DWORD RemoveImageFromGroups(UINT fileId, UINT groupId, UINT keepGroupId = 0);
  // The same for several files, in memory only: nothing is stored.
  DWORD RemoveImageFromGroups(const std::vector<UINT>& fileIds, UINT groupId);

  // The categories whose full name ("|" between the levels) the pattern
  // matches, ignoring case: below the start category (its children, or all
  // its descendants when recursive), or all in id order for 0. 10125 when
  // the pattern does not compile.
  DWORD FindGroupsRegEx(const CString& pattern, std::vector<UINT>& groups, bool recursive, UINT startId);
  // The union (or intersection) of the file sets of the categories the
  // pattern text names: "pattern[;filter]" matched against full names, or
  // "@ALL|level|level..." matched level by level against own names.
  // Flags: 1 hand-assigned files only, 2 files of no other category (of
  // those the filter names). 10125 for an empty text or a pattern that does
  // not compile. Categories set in the computing set are left out.
  DWORD RegExGroup(const CString& patternText, CBitVector& files, UINT leaveOutId, DWORD flags, bool intersect,
                   CBitVector& computing);
  DWORD RegExGroup(const CString& patternText, CBitVector& files, UINT leaveOutId, DWORD flags, bool intersect);

  // The category cache under the catalogue lock; nothing (false) while there is none.
  void GroupCacheInvalidate(UINT oid, bool formulas);
  bool GroupCacheGetOidItem(UINT oid, CRKGroupCache::SOidCacheItem& item);
  bool GroupCacheGetOids(UINT oid, std::vector<UINT>& files);
  bool GroupCacheGetOids(UINT oid, CBitVector& files);
  void GroupCacheSetOidItem(UINT oid, const CRKGroupCache::SOidCacheItem& item);
  // The cached set shared, null on a miss; the store hands its set back
  // shared (without a cache, shared on its own).
  std::shared_ptr<const CBitVector> GroupCacheGetOidsShared(UINT oid);
  // sets[i] for oids[i] as above, under one lock of the cache; oid 0 asks nothing.
  void GroupCacheGetOidsShared(const std::vector<UINT>& oids, std::vector<std::shared_ptr<const CBitVector>>& sets);
  std::shared_ptr<const CBitVector> GroupCacheSetOidItemShared(UINT oid, CRKGroupCache::SOidCacheItem&& item);
  // A set of no cache's, shared as the cache shares its own.
  static std::shared_ptr<const CBitVector> SharedFiles(CBitVector&& files);
  bool GroupCacheGetKeywordGroups(const CString& keyword, std::vector<UINT>& groups, bool knownKindsOnly);
  void GroupCacheInvalidateKWCache(bool refill);
  bool GroupCacheGetFileColors(UINT fileId, std::vector<CRKEngineColors::SColorData>& colors);
  bool GroupCacheSetFileColorItem(UINT fileId, const CRKGroupCache::SFileColorCacheItem& item);
  void GroupCacheInvalidateFileColorCache();

  // ---- files and folders: their records added, changed, moved, copied,
  // renamed and removed with memory and database kept in step, and found by
  // regular expression
  // Adds the record under its own id to the folder; 10020 when the folder is absent.
  DWORD AddFile(UINT folderId, const CRKCatFile5& file);
  // Replaces the record of the same id, its folder id included; the folders'
  // file lists stay as they are. A record naming no catalogued folder
  // changes nothing (10001).
  DWORD UpdateFile(const CRKCatFile5& file);
  // Out of its folder, every category and the catalogue.
  DWORD RemoveFile(UINT fileId);
  DWORD RenameFile(UINT fileId, const CString& name);
  // Into another folder, replacing a file of the same name there; with an
  // empty name the file keeps its own. 10020 when the file or the target
  // folder is absent. Commits only when every step was stored; on a failure
  // memory is put back as it was, as the database is rolled back.
  DWORD MoveFileW(UINT fileId, UINT targetFolderId, const CString& newName);
  // A copy in the target folder: over a file of the same name there (taking
  // its id), else under a new id. newFileId is 0 unless it succeeded. With
  // lastCacheUpdate the copy's first store holds that time, and the target
  // folder is left touched now as UpdateFile leaves it: what a copy stored
  // and then updated with the time would leave.
  DWORD CopyFileW(UINT fileId, UINT targetFolderId, UINT& newFileId, const CString& newName,
                  std::optional<DATE> lastCacheUpdate = std::nullopt);

  // 10120 when the id is taken.
  DWORD AddFolder(const CRKFolder5& folder);
  DWORD UpdateFolder(const CRKFolder5& folder, bool reconnect);
  // Last update := the given time as it stands (a record brought from
  // elsewhere keeps its own); 10020 when absent.
  DWORD SetFolderTime(UINT folderId, DATE lastUpdate);
  // With its files; with recursive also its sub-folders, else they become
  // top-level folders.
  DWORD RemoveFolder(UINT folderId, bool recursive);
  // A new location: the same folder in another case, a place not catalogued
  // (the folder moves in the tree, its sub-folders with it), or a catalogued
  // folder, into which it is merged.
  DWORD RenameFolder(UINT folderId, const CRKURI& location, const CString& mediaId, const CString& mediaSerial);
  DWORD RenameFolder(UINT folderId, const CRKURI& location, const CString& mediaId, DWORD mediaSerial);
  // Category formulas that name the old folder name the new one.
  DWORD MoveFolderReferences(UINT oldFolderId, UINT newFolderId);
  // Last update := the folder's last write on disk, else now (UTC both).
  void TouchFolder(CRKFolder5& folder);
  // The folders whose time a move kept to be read at their store (see the
  // slice below) take it from the disk now, before the caller changes them
  // on disk in a way that no step of the catalogue follows.
  void ReadDueFolderTimes();

  // ---- records that did not load at opening: each is logged and skipped,
  // its row kept for the diagnosis. The ids, ascending, of those not
  // removed or added again since; RemoveFile and RemoveFolder take such an
  // id out of the lists that name it and delete its row.
  std::vector<UINT> UnreadableFiles();
  std::vector<UINT> UnreadableFolders();

  // ---- folders for the engine
  // Links every parentless folder to the catalogued folder that holds it.
  DWORD ReconnectFolders() { return ConnectChildren(0); }
  // Puts the copies back in memory only, once the transaction that stored
  // their changes has rolled back; ids no longer catalogued are passed over.
  void RestoreFolderRecords(const std::vector<CRKFolder5>& records);

  // Patterns ignore case; 10125 (and an empty output) when one does not
  // compile, an empty one included. Folders match by their Windows path
  // without trailing backslash, files by name.
  DWORD FindFoldersRegEx(LPCWSTR pattern, std::vector<UINT>& folders, bool recursive, UINT folderId = 0);
  DWORD RegExFolder(LPCWSTR pattern, CBitVector& files, bool recursive);
  DWORD RegExFile(LPCWSTR pattern, CBitVector& files);

  // ---- category formulas
  // A lookup of the category by id throws CRKException from now on; 0 ends it.
  void FailGroupLookupForTesting(UINT oid) { m_failGroupLookup = oid; }

  SHeader HeaderForTesting();
  CRKGroupCache* GroupCacheForTesting() { return m_groupCache; }
  // Databases of at least this many bytes (kCountBesideBytes unless a test
  // sets it) have a table's records counted by the table's walk, not by a
  // reading of their own, and the file table read in two halves at once.
  static constexpr ULONGLONG kCountBesideBytes = 16ull << 20;
  static void SetCountBesideBytesForTesting(ULONGLONG bytes);

 protected:
  // A record handed out for change: the file columns are built again after it.
  CRKCatFile5* GetFile(UINT oid);
  // A record to read, for a caller that holds the lock; null when absent.
  const CRKCatFile5* FindFile(UINT oid) const;
  // A record erased (or all of them) leaves the records by id. Under the lock.
  void DropFileIndex();
  // Every change of a file record (or a record handed out for one) counts;
  // the file columns are kept for one count. Under the lock.
  ULONGLONG m_fileChanges = 0;
  // The records by id for FindFile: a walk down the map misses the cache at
  // every level, and a page of records held the lock for a hundred walks.
  // A record keeps its node while it is changed, so only an erasure drops
  // the table; an id added since it was built is looked for in the map.
  // Built again once the map has answered about a sixteenth of the records'
  // number of look-ups, so a build is paid for by the walks it saves. Under the lock.
  mutable std::vector<const CRKCatFile5*> m_fileIndex;
  mutable bool m_fileIndexHeld = false;
  mutable size_t m_fileIndexWalks = 0;
  ULONGLONG m_columnsAt = 0;
  std::shared_ptr<const SFileColumns> m_columns;
  // The ids of the file records, for the set of all files: files come and
  // go through MarkFile, whose ids are looked up again at the next use, so
  // that a set of all files costs a copy, not a walk of the records. A load,
  // a reset or a rollback lets it go; the next use builds it from the records.
  // Under the lock.
  CBitVector m_fileIds;
  std::vector<UINT> m_fileIdsMarked;
  bool m_fileIdsHeld = false;
  void DropFileIds();
  const CBitVector& FileIds();
  CRKFolder5* GetFolder(UINT oid);
  CRKGroup5* GetGroup(UINT oid);
  // LookupFiles, with LookupPage's locations when they are asked for.
  DWORD ReadPage(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files, std::vector<SFileLocation>* locations);
  bool IsUniqueFileOID(UINT oid);
  bool IsUniqueFolderOID(UINT oid);
  RKRecordMap<CRKCatFile5>& Files() { return m_files; }
  __int64 LastPersSelUpdate() const { return m_lastPersSelUpdate; }
  void SetDirty() { m_dirty = true; }
  void Notify(UINT group, UINT data1, UINT data2, LPCWSTR text);

  DWORD StoreHeader();
  DWORD StoreFile(UINT oid);
  DWORD StoreFolder(UINT oid);
  DWORD StoreGroup(UINT oid);
  DWORD LoadHeader();
  DWORD LoadFile(UINT oid, CRKCatFile5& file);
  DWORD LoadFolder(UINT oid, CRKFolder5& folder);
  DWORD LoadGroup(UINT oid, CRKGroup5& group);
  DWORD LoadFiles();
  DWORD LoadFolders();
  DWORD LoadGroups();
  // Attaches parentless folders to the catalogued folder that contains them
  // (only to the given one when not 0).
  DWORD ConnectChildren(UINT folderId);

  // ---- files and folders: the insertion steps; failures raise CRKException.
  void InternalAddFile(UINT fileId, UINT folderId, const CRKCatFile5& file);
  void InternalAddFolder(UINT folderId, const CRKFolder5& folder);

  // A folder met twice below the start (a tree that goes round) is logged
  // and not walked again.
  DWORD _RecurseFolder(UINT folderId, CBitVector& files);
  DWORD _RecurseFolderChildren(UINT folderId, std::vector<UINT>& children);
  // Sets the ids of all descendants; 15014 when one is already set.
  DWORD _RecurseGroup(UINT oid, CBitVector& groups);

 private:
  enum EStore { eStoreHeader = 0, eStoreFolders, eStoreFiles, eStoreGroups, eStoreFifth, eStoreSixth, eStoreCount };
  class CLoadCount;
  struct SLoadProgress;
  class CUpperFiles;
  // The folder table read ahead of its load step (RKCatalogStorage.cpp).
  class CFoldersAhead;
  struct SFoldersAheadDrop {
    void operator()(CFoldersAhead* ahead) const;
  };

  template <typename Begin, typename OnRecord, typename Finish>
  DWORD LoadTable(int slot, UINT startEvent, Begin begin, OnRecord onRecord, Finish finish);
  enum EIdKind { eIdFolder, eIdFile, eIdGroup };
  UINT GenerateOID(EIdKind kind, const char16_t* name, int line);
  void AttachStores(bool create);
  void NewHeader();
  // Each id counter at least the highest id loaded (or unreadable) of its kind; true when one rose.
  bool RaiseCounters();
  // The counter of the kind at least the id: an id a caller chose is never
  // given out again. The header row is not rewritten for it: while the row
  // of that id is there, opening raises the counter past it from the rows,
  // and a removal of a row past the stored counter stores the header first
  // (HeaderBeforeDelete).
  void RaiseCounter(EIdKind kind, UINT oid);
  // Before the row of the id is deleted from the slot's table: when a counter
  // of its kind rose past the header row in this opening and the row's
  // counter lies below the id, the header is stored in the same transaction,
  // so the id stays given out once the row is gone. A SQLite result.
  int HeaderBeforeDelete(int slot, UINT oid);
  void NoteUnreadable(std::set<UINT>& ids, UINT oid, const char16_t* table);
  // The caller holds the lock in a transaction.
  DWORD RemoveUnreadableHeld(EIdKind kind, UINT oid);
  DWORD AddSpecialGroup(UINT oid, int nameSetting, int descriptionSetting, DWORD flags, int sortSequence);
  DWORD ReadGroupRecord(CRKMemFile& file, CRKGroup5& group, UINT key);
  CRKSQLite* Connection() const;
  CTZLLogfile* Log() const;
  bool ReadOnly() const;
  void InvalidateGroupCache();
  void InvalidateKeywordCache();
  // The category's siblings (top-level ones without the root) sorted.
  std::vector<UINT> SortedGroups(std::vector<UINT> ids);
  // A category change under the protocol (RecordChange, committing); the
  // keyword index is marked stale afterwards when the body says so.
  template <typename Body>
  DWORD GroupChange(const char16_t* name, int line, Body body);
  // The folder's record for a reader that holds the lock (nothing marked
  // as reached for a change); null when absent.
  const CRKFolder5* FolderHeld(UINT oid);
  // The record by id for a caller that holds the lock; null when absent.
  CRKGroup5* GroupHeld(UINT oid) {
    auto it = m_groups.find(oid);
    return it == m_groups.end() ? nullptr : &it->second;
  }
  // ---- files and folders: a change under the protocol (cache invalidated,
  // transaction, lock, exceptions turned into results); the categories' one
  // too. The body gets the transaction, which commits at its end only when
  // asked to.
  template <typename Body>
  DWORD RecordChange(const char16_t* name, int line, bool commitAtEnd, Body body);
  // Merges the folder into the catalogued target; the caller holds the lock in a transaction.
  DWORD MergeFolderHeld(CRKFolder5& folder, CRKFolder5& target);
  struct SGroupSeen;
  DWORD AppendGroupChildren(UINT oid, std::vector<UINT>& children, SGroupSeen& seen);
  // ---- categories and files
  // A category's computation holds the catalogue lock for its whole run.
  friend class CRKGroup5;
  // Stores a category changed by an assignment; a failure is logged with "Cannot update group!".
  DWORD StoreAssignedGroup(UINT oid);
  // The set computed with the cache as a working copy with those flags
  // would compute it (the record itself when the flags change nothing).
  DWORD GroupCopyFiles(CRKGroup5& group, DWORD setFlags, DWORD clearFlags, CBitVector& files);
  DWORD RegExGroupFiles(CRKGroup5& group, DWORD flags, const CBitVector* filter, CBitVector& files);
  // All files without those the gathering adds, under the guard of the
  // unassigned and uncategorized sets; nothing on a failure.
  template <typename Gather>
  DWORD FilesOutsideGroups(CBitVector& files, int line, Gather gather);
  // The category and all below it, or every category for 0 and the root.
  DWORD GroupScope(UINT groupId, std::vector<UINT>& scope);

  CRKEngine5* m_engine = nullptr;
  CRKGroupCache* m_groupCache = nullptr;
  std::map<UINT, CRKGroup5> m_groups;
  RKRecordMap<CRKCatFile5> m_files;
  CRKFolderRecords m_folders;
  SHeader m_header;
  // A bit per id kind whose counter RaiseCounter moved past the header row (NewHeader clears them).
  unsigned m_countersAhead = 0;
  // An open batch of new categories (see BeginGroupBatch), and a count of
  // category rows written or taken back, which tells the batch that its
  // names of siblings may be stale.
  struct SGroupBatch;
  std::shared_ptr<SGroupBatch> m_groupBatch;
  ULONGLONG m_groupWrites = 0;
  CBitVector m_usedFormats;
  __int64 m_lastPersSelUpdate = 0;
  bool m_dirty = false;
  bool m_uncategorizedGuard = false;
  UINT m_builderGroup = 0;
  UINT m_tagGroup = 0;
  CString m_groupSep;
  CCriticalSection m_cs;
  LONG m_ignoreGroupErrors = 0;
  // ---- files and folders: the folders whose removal is under way (under the lock).
  std::set<UINT> m_removingFolders;
  // Ids whose stored records did not load at opening.
  std::set<UINT> m_unreadableFiles;
  std::set<UINT> m_unreadableFolders;
  // ---- category formulas
  UINT m_failGroupLookup = 0;
  CRKBlobStore m_stores[eStoreCount];

  // ---- rollbacks: the records as the database held them before the open
  // outermost transaction first wrote them (bytes as stored, none for a row
  // that was not there), put back in memory when that transaction rolls
  // back, so that memory holds what the file holds whichever change frame
  // around the catalogue's own ends without a commit. Each scope of the
  // transaction keeps its own frame of them, as they were when it began: a
  // scope undone alone puts back its frame's records, a scope released
  // hands them to the scope around it, where an older note of a record wins.
  // A folder the open slice keeps is noted as the slice would store it
  // before the scope's first change (its row lags behind until then), with
  // whether its time was due; put back, it stays kept.
  struct SKeptFolder {
    std::shared_ptr<CRKFolder5> record;
    bool due = false;
  };
  struct SRollbackFrame {
    std::map<UINT, std::optional<std::vector<BYTE>>> before[eStoreCount];
    std::map<UINT, SKeptFolder> kept;
  };
  // The bytes a store of the transaction wrote to a record's row, while no
  // scope since was undone: a scope that writes the row next notes them
  // without reading them back (a folder's row stored by a step and again by
  // the step around it).
  struct SWrittenRow {
    int slot = -1;
    UINT oid = 0;
    std::vector<BYTE> bytes;
  };
  static constexpr size_t kWrittenRows = 4;
  struct SRollbackJournal {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
    std::vector<SRollbackFrame> frames;  // [i]: the scope of level i + 1
    // The last few rows written, the oldest written over first.
    std::array<SWrittenRow, kWrittenRows> written;
    size_t nextWritten = 0;
    // The level of the open CJournalStep's frame; 0 while none is open.
    size_t stepLevel = 0;
  };
  // A step whose one write that can fail is its last (a failed write leaves
  // nothing written) needs no savepoint to take it back: it notes its records
  // in a frame of its own one level inside the open scope, as a savepoint's
  // scope would, and that frame is handed to the scope around when the step
  // is kept, or put back as an undone scope's when it is not. No scope of the
  // database begins while it is open. The catalogue's lock is held around it.
  class CJournalStep {
   public:
    explicit CJournalStep(CRKCatalog& catalog);
    ~CJournalStep();
    CJournalStep(const CJournalStep&) = delete;
    CJournalStep& operator=(const CJournalStep&) = delete;
    // The step's notes go to the scope around it.
    void Keep();

   private:
    void End(bool undone);
    CRKCatalog& m_catalog;
    DWORD m_thread = 0;
    ULONGLONG m_transaction = 0;
    size_t m_level = 0;  // 0 once ended
  };
  // Which writer's journal a write was noted in: none (0) outside a transaction.
  struct SJournalOf {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
  };
  // Notes the record's row before a write to it; writes outside a transaction are durable at once.
  // A caller that knows the table holds no row of the id says so, and nothing is read.
  SJournalOf JournalBefore(int slot, UINT oid, bool rowAbsent = false);
  // After the write JournalBefore noted: the row holds these bytes (stored true) or is not known
  // (false: any writer, with or without a journal, may say so).
  void JournalWritten(const SJournalOf& of, int slot, UINT oid, bool stored, const BYTE* bytes = nullptr,
                      size_t size = 0);
  // Deletes the row, noted first.
  int DeleteRecord(int slot, UINT oid);
  // The folder's record in memory becomes its row as the database holds it; false when it cannot be read.
  bool ReloadFolder(UINT oid);
  void WatchRollbacks(CRKSQLite* db);
  void OnRollback(DWORD thread, ULONGLONG transaction);
  void OnScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone);
  // The frames from the index on are handed to the one before it (the first kept).
  void FoldFrames(size_t into);
  // Memory takes the frame's records back, with the look-up tables and the sets computed from them.
  void RestoreFrame(const SRollbackFrame& frame);
  template <typename Map>
  void RestoreRecords(Map& records, const SRollbackFrame& frame, int slot);
  SRollbackJournal m_journal;
  CRKSQLite* m_rollbackDb = nullptr;
  ULONGLONG m_rollbackToken = 0;
  ULONGLONG m_scopeToken = 0;

  // ---- a scan's slice of new files (RKCatalogSlice.cpp), under the lock:
  // while one is open on its thread, AddFile keeps the folders it changed
  // and GenerateOID the header here, noted in the rollback journal, and the
  // slice's Write stores each once before the transaction commits; a
  // rollback drops them with the records the journal puts back. The
  // folder's time on disk is read once a transaction for an added file; a
  // moved file's rename changes it, so a move leaves it due and it is read
  // when the folder is stored (or when ReadDueFolderTimes asks), after the
  // last rename a step of the catalogue followed.
  friend class CRKCatalogSlice;
  struct SSliceWrites {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
    std::set<UINT> folders;
    bool header = false;
    std::map<UINT, std::pair<std::u16string, DATE>> folderTimes;
    // File ids handed out in the transaction and not yet stored: no row
    // holds them (the counter is above every row's id), so the journal
    // notes them without reading.
    std::set<UINT> freshFiles;
    // Kept folders whose time is read from the disk at their store.
    std::set<UINT> timesDue;
    // Each kept folder as the slice would store it after the last step that
    // kept or stored it: what a scope that changes it next notes.
    std::map<UINT, std::shared_ptr<CRKFolder5>> shadows;
    // Pictures no note holds any longer, whose buffers the next ones take.
    std::vector<std::shared_ptr<CRKFolder5>> spares;
    // Files arrive in the folders (a copy or a move): the time an added
    // file's folder has on disk changes with each, and is left due as a
    // move leaves it, not read once a transaction.
    bool diskChanges = false;
    // What is kept goes; the thread, transaction and kind stay.
    void Drop();
  };
  // True when the open slice may keep a write of the calling thread's open
  // transaction; what a transaction before it left is stored first.
  bool SliceKeeps();
  // The calling thread's open transaction when the open slice is that thread's; 0 otherwise.
  ULONGLONG SliceTransaction();
  // Whether SliceKeeps would answer true without storing anything first: the
  // open slice is the calling thread's and already keeps for its open transaction.
  bool SliceKeepsAlready();
  // StoreFolder, or kept by the open slice.
  DWORD StoreFolderForAdd(UINT oid);
  // What StoreFolderForAdd and TouchFolderForMove do while the slice keeps,
  // for a caller that knows it does.
  DWORD KeepFolder(UINT oid);
  void LeaveFolderTimeDue(UINT oid);
  // TouchFolder, the time on disk read once a transaction while a slice is open.
  void TouchFolderForAdd(UINT oid, CRKFolder5& folder);
  // TouchFolder, or left due while a slice is open; with StoreFolderForAdd.
  void TouchFolderForMove(UINT oid, CRKFolder5& folder);
  // Last update := now; a time the open slice left due is not read later over it.
  void TouchFolderNow(UINT oid, CRKFolder5& folder);
  // After a store of a kept folder: the slice's picture of it follows memory.
  void ShadowKeptFolder(UINT oid);
  // Last update := the folder's last write on disk; false when the disk does not answer.
  static bool TouchFolderFromDisk(CRKFolder5& folder);
  // Stores what the slice keeps; the first failure's code.
  DWORD StoreSliceWrites();
  SSliceWrites m_sliceWrites;

  // ---- look-up tables beside the folder and file maps (RKCatalogIndex.h),
  // under the lock. Inside a change frame every record reached for change
  // is marked (by GetFolder, GetFile, the stores and the map's own changes);
  // the tables are brought in step before each look-up that reads them and
  // when the outermost frame ends, so a change put back in memory (a store
  // that failed, a rollback) is put back in them too.
  void MarkFolder(UINT oid);
  void MarkFile(UINT oid);
  void SyncIndex();
  void BeginIndexFrame() { ++m_indexFrames; }
  void EndIndexFrame();
  // The parentless folders that ConnectChildren may connect, ascending.
  std::vector<UINT> ConnectCandidates(UINT folderId);
  // The ids of the listed files under the name's key in list order; all of
  // them when the given record is not the one indexed.
  std::vector<UINT> FolderFilesNamed(const CRKFolder5& folder, const CString& name);
  void FolderFilesNamed(const CRKFolder5& folder, const CString& name, std::vector<UINT>& ids);
  // FolderLookupFile's answer and its record, null when none.
  const CRKCatFile5* FolderFileNamed(const CRKFolder5& folder, const CString& name, UINT& id);
  // The candidates of the last name looked up, kept for their buffer.
  std::vector<UINT> m_namedIds;
  std::unique_ptr<CRKCatalogIndex> m_index;
  // Made by a file load read in two halves, taken by the folder load after it.
  std::unique_ptr<CFoldersAhead, SFoldersAheadDrop> m_foldersAhead;
  int m_indexFrames = 0;
};

static_assert(sizeof(CRKCatalog::SHeader) == CRKCatalog::kHeaderSize);

// The catalogue's writes of one slice of a scan's new files: while it is
// open on its thread, the folder records AddFile changes and the header's
// id counters are stored once a transaction, by Write, instead of once a
// file; so are the folder records a move of files changes (MoveFileW), their
// times read at the store, and so are those of a copy's adds and of any
// file update (UpdateFile), whose time of now is kept. Write runs inside
// the slice's transaction before it commits; a slice whose transaction
// rolls back leaves neither stored, and memory is put back by the rollback
// journal, as it is for a scope undone inside it. One slice is open at a time; one opened
// while another is keeps nothing. The slice's thread owns it.
class RKENGINE_API CRKCatalogSlice {
 public:
  // Null keeps nothing. filesArrive: the slice's files arrive in their
  // folders on disk (a copy or a move of files), so a folder's time is read
  // after the last of them, not once a transaction.
  explicit CRKCatalogSlice(CRKCatalog* catalog, bool filesArrive = false);
  // What is still kept is stored: inside a transaction that rolls back it
  // goes with it, after one that committed without Write it stays.
  ~CRKCatalogSlice();
  CRKCatalogSlice(const CRKCatalogSlice&) = delete;
  CRKCatalogSlice& operator=(const CRKCatalogSlice&) = delete;

  bool Active() const { return m_thread != 0; }
  // 10001, or the code of the first store that failed. The slice stays open
  // for the next transaction.
  DWORD Write();

 private:
  CRKCatalog* m_catalog = nullptr;
  DWORD m_thread = 0;
};
