#pragma once
// Relations between catalogue files: a master (typically a camera RAW file)
// and its buddy files or versions, decided by relation definitions kept in
// "rel_def". The links live in "rel_rel", stacks in "rel_stack" and
// "rel_stack_elem".
//
// Stored form of a definition (the "data" blob): word version 1; Oid, Name,
// Comment, Type, MapType, Attributes, Verbs, Rules, Flags, TimeSpan,
// MasterPattern, VersionPattern, SearchScope, Depth, Color; the categories
// (count, then word 1, GroupOid, Mode each); the folders (count, then word 1,
// FolderOid, Path each); the replace masks (count, then word 1, Search,
// Replace, Flags each).
//
// The definitions list is read by other threads (detection, propagation,
// queries) while the user edits definitions: every change builds a new list
// and swaps it in under the manager's lock, and readers hold a snapshot.
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSortDefinition.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class VXEvent;
class VXMDTemplate;

enum ERelationType : int {
  eRelationAll = 0,  // as a filter: every type
  eRelationBuddy = 10,
  eRelationVersion = 20,
  eRelationStack = 30,
};

enum EVerb : UINT {
  eVerbThumbnail = 1,  // thumbnails, cache images, annotations, faces, viewer
  eVerbPrint = 2,
  eVerbWeb = 4,
  eVerbMail = 16,
};

struct RKENGINE_API SReplaceMask {
  CString Search;
  CString Replace;
  UINT Flags = 0;
  bool operator==(const SReplaceMask&) const = default;
};

struct RKENGINE_API SRelationFolder {
  UINT FolderOid = 0;  // 0 when given by path
  CString Path;
  bool operator==(const SRelationFolder&) const = default;
};

struct RKENGINE_API SRelationCategory {
  UINT GroupOid = 0;
  UINT Mode = 0;
  bool operator==(const SRelationCategory&) const = default;
};

struct RKENGINE_API SRelationDef {
  // Bits of Flags. The editing marks belong to the user interface and are never stored.
  enum : UINT {
    eFlagEnabled = 1,
    eFlagShowColor = 2,
    eFlagPropagate = 8,
    eFlagNew = 0x20,
    eFlagChanged = 0x40,
    eFlagDeleted = 0x80,
    eFlagEditMarks = 0xE0,
  };
  // Bits of SearchScope.
  enum : UINT {
    eScopeSubfolders = 1,
    eScopeParents = 2,
    eScopeOwnFolder = 4,
    eScopeFolders = 8,
    eScopeDatabase = 0x10,
  };

  UINT Oid = 0;
  int Seq = 0;
  CString Name;
  CString Comment;
  ERelationType Type = eRelationBuddy;
  int MapType = 10;
  UINT Attributes = 0;
  UINT Verbs = 0;
  std::vector<CString> Rules;
  UINT Flags = eFlagEnabled;
  int TimeSpan = 2;
  CString MasterPattern;
  std::vector<SReplaceMask> ReplaceMasks;
  CString VersionPattern;
  UINT SearchScope = 5;
  int Depth = 1;
  std::vector<SRelationFolder> Folders;
  std::vector<SRelationCategory> Categories;
  UINT Color = 0;  // 0x00BBGGRR

  void Reset() { *this = SRelationDef(); }
  void Store(CRKFile& file) const;
  // Resets the record first; a stream cut short throws the stream's exception.
  void Load(CRKFile& file);
  bool operator==(const SRelationDef&) const = default;
};

using SRelationDefList = std::vector<SRelationDef>;

// One link of a master: a linked file under a definition.
struct RKENGINE_API SRelationLink {
  UINT Oid = 0;  // the linked file; 0 for a file on disk the catalogue lacks
  CString Path;  // that file's full path; empty for catalogue files
  UINT Def = 0;
  ERelationType Type = eRelationBuddy;
  bool Manual = false;
  UINT Flags = 0;  // the "flags" column of rel_rel
  // Same file and type; paths compared without regard to case.
  bool operator==(const SRelationLink& o) const {
    return Oid == o.Oid && Type == o.Type && Path.CompareNoCase(o.Path) == 0;
  }
};

// A master's links by master id, each list in the order found; a list may be empty.
using SRelationLinkMap = std::map<UINT, std::vector<SRelationLink>>;

// A buddy file found on disk.
struct RKENGINE_API SBuddy {
  UINT Master = 0;       // the file whose buddy it is
  UINT Oid = 0;          // 0 when the catalogue does not hold it
  CRKURI Location;       // full path
  bool Sidecar = false;  // the master's XMP sidecar
  // By id when this entry has one, else by location ignoring case.
  bool operator==(const SBuddy& o) const;
};

// The folder listings of one file operation's buddy lookups, each folder
// read once and kept while the operation lasts. The operation reports each
// name it takes away or adds on disk, so that the lookups find what a fresh
// listing would.
class RKENGINE_API CRKBuddyListings {
 public:
  CRKBuddyListings();
  ~CRKBuddyListings();
  CRKBuddyListings(const CRKBuddyListings&) = delete;
  CRKBuddyListings& operator=(const CRKBuddyListings&) = delete;
  // The file at the path is gone.
  void Removed(const CString& path);
  // A file now lies at the path: the listings whose scope holds it list it.
  void Added(const CString& path);
  // Whether a file lies at the path (case ignored, as the file system's
  // mapping ignores it), from its folder's listing.
  bool Exists(const CString& path);

 private:
  friend class CRKRelationManager;
  struct SData;
  // The full paths of the files below the folder (with subfolders as a
  // folder load takes them) whose names the expression matches, as the
  // load would give them.
  std::vector<CString> Matching(const CString& folder, DWORD loadFlags, int depth, const CString& expression);
  // Whether the name matches the master pattern (case ignored), compiled
  // once for the operation.
  bool MasterMatches(const CString& pattern, const CString& name);
  // The catalogue's file at the path, as CRKEngine5::GetFile gives it, its
  // folder's id asked once for the operation (a folder not catalogued is
  // asked again: the operation may add it).
  UINT FileOid(CRKEngine5& engine, const CString& path);
  std::unique_ptr<SData> m_data;
};

class RKENGINE_API CRKRelationManager {
 public:
  // Events of group 10000, the definition id first.
  enum : UINT { eEventDefAdded = 800, eEventDefUpdated = 801, eEventDefDeleted = 802 };
  // The engine's text properties that name the default definitions.
  enum : int {
    eOptNameNEFBuddy = 5300,
    eOptNameCR2Buddy = 5310,
    eOptNameCRWBuddy = 5320,
    eOptNameORFBuddy = 5330,
    eOptNameNEFVersions = 5400,
  };

  explicit CRKRelationManager(CRKEngine5* engine);
  virtual ~CRKRelationManager();
  CRKRelationManager(const CRKRelationManager&) = delete;
  CRKRelationManager& operator=(const CRKRelationManager&) = delete;

  static CString GetFileNamePattern() { return u"{filename}"; }
  static CString GetNamePattern() { return u"{name}"; }
  static CString GetExtPattern() { return u"{ext}"; }
  // The user's mask text: pairs "search/replace" split at "/" (double quotes
  // protect a slash); an odd last part and pairs that are not both valid
  // regular expressions are dropped. True when a mask results.
  static bool ConvertReplace(const CString& text, std::vector<SReplaceMask>& masks);
  static bool ConvertReplace(const std::vector<SReplaceMask>& masks, CString& text);

  // The five built-in definitions; with store they replace the stored ones.
  bool SetupDefaults(SRelationDefList& defs, bool store);
  // The four tables and the defaults, for a new database.
  bool Create();
  void Open();
  void Close();

  // The new id is written into the record.
  bool AddDef(SRelationDef& def);
  bool UpdateDef(SRelationDef& def);
  // With all its links; stacks stay.
  bool DeleteDef(UINT id);
  // The definition points into the snapshot it was found in.
  bool GetDef(UINT id, std::shared_ptr<const SRelationDef>& def) const;
  // The loaded definitions in Seq, then Oid, order; never changes once taken.
  std::shared_ptr<const SRelationDefList> Defs() const;
  // Rule names separated by ";": definitions holding any (all = false) or every one of them.
  bool GetDefsForRules(const CString& rules, std::vector<UINT>& ids, bool all) const;
  bool GetPropagateDefsEXIFGPS(std::vector<UINT>& ids) const;
  // The orders of candidate files: by file name, by capture time, by GPSDateTime.
  const CRKSortDefinition& FileNameSort() const { return m_sortFileName; }
  const CRKSortDefinition& CaptureTimeSort() const { return m_sortCaptureTime; }
  // Its tag is the metadata store's: set once the store of the first opening
  // has loaded; this waits for that.
  const CRKSortDefinition& TagValueSort() const;

  // Called when the engine adds or copies a file; nothing to do (10001).
  DWORD OnFileAdd(UINT fileId, UINT flags);
  // Takes the file out of every link and stack; an engine result code.
  DWORD OnFileRemove(UINT fileId);

  // ---- the verb cache: which linked file stands in for a master
  // 0 when none does (the file itself is used); a version is no master.
  UINT GetVerbFile(UINT fileId, EVerb verb);
  // A copy of the input with each master replaced by its stand-in.
  void GetVerbFiles(const std::vector<UINT>& files, std::vector<UINT>& out, EVerb verb);

  // ---- stacks: the few operations file removal needs
  enum : UINT {
    eEventLinksChanged = 820,
    eEventStackDeleted = 831,
    eEventStackElementRemoved = 833,
    eEventStackTopChanged = 835
  };
  // Type 20: the version stack the file heads; other types: the stack of
  // that type the file is an element of.
  bool StackGetStack(UINT fileId, ERelationType type, UINT& stack);
  bool StackGetTop(UINT stack, UINT& top);

  // ---- queries and manual relations
  // Bits of GetFileStatus, over version links only.
  enum : UINT { eStatusMaster = 1, eStatusVersion = 2, eStatusManualMaster = 4, eStatusManualVersion = 8 };
  // The state of a master's version stack.
  enum EStackFlags : UINT { eStackExpanded = 0, eStackCollapsed = 1 };
  enum : UINT { eEventStackCreated = 830 };
  // True when the file takes part in a version link; status 0 otherwise.
  bool GetFileStatus(UINT fileId, UINT& status);
  // Of the given files, those that take part in a link or a stack of any
  // kind (into `related`, emptied first), in one statement: a file outside
  // them has no relation state, so a page of files asks once rather than a
  // few statements for each file. False when the statement failed.
  bool GetRelatedFiles(const std::vector<UINT>& files, CBitVector& related);
  // One file's stack and version state: what StackGetFileStatus (flags,
  // stack, colour), GetFileStatus, and for a master StackGetStack of its
  // version stack and StackIsExpanded of that stack give it one by one.
  struct RKENGINE_API SFileStates {
    ULONG StackFlags = 0;
    UINT Stack = 0;
    ULONG StackColor = 0;
    UINT VersionStatus = 0;
    UINT VersionStack = 0;  // a master's version stack, 0 without one
    bool VersionStackExpanded = false;
    bool operator==(const SFileStates&) const = default;
  };
  // SFileStates of each listed file, in their order, in one statement: a
  // page of files read at once instead of four or five statements a file.
  // False (and nothing given) when the statement failed.
  bool GetPageStates(const std::vector<UINT>& files, std::vector<SFileStates>& states);
  // The colour of the highest-Seq definition with flag 2 that links the file.
  bool GetDominantColor(UINT fileId, UINT& color);
  // A master's links through enabled definitions, by Seq, then linked file.
  bool GetRelationInfo(UINT master, std::vector<SRelationLink>& links, bool firstOnly, ERelationType type);
  // The masters of a linked file; each link's Oid is the master.
  bool GetLinkMasters(UINT linked, std::vector<SRelationLink>& links, UINT def = 0, ERelationType type = eRelationAll);
  // A master's links made by hand under every definition, enabled or not,
  // by definition, then linked file: what a re-detection without them takes.
  bool GetManualLinks(UINT master, std::vector<SRelationLink>& links);
  bool GetMasterDefs(UINT master, std::vector<UINT>& defs, ERelationType type,
                     const std::vector<UINT>* files = nullptr);
  // Versions through enabled definitions whose attributes share a bit with
  // the mask (0: any); 0x40001 without a definition list takes the
  // definitions that have propagation rules. The list form of the masters
  // lets exceptions pass.
  bool GetVersions(const std::vector<UINT>& masters, CBitVector& versions, UINT attributes,
                   const std::vector<UINT>* defs = nullptr);
  bool GetVersions(UINT master, CBitVector& versions, UINT attributes, const std::vector<UINT>* defs = nullptr);
  bool GetVersions(const std::vector<UINT>& masters, std::vector<UINT>& versions, UINT attributes,
                   const std::vector<UINT>* defs = nullptr);
  bool GetVersions(UINT master, std::vector<UINT>& versions, UINT attributes, const std::vector<UINT>* defs = nullptr);
  // Versions, their versions and so on, each file once (cycles end); the
  // given files only when included or when they are versions of one another.
  // Exceptions pass to the caller.
  bool GetVersionsChain(const std::vector<UINT>& files, std::vector<UINT>& chain, UINT attributes, bool include,
                        const std::vector<UINT>* defs = nullptr);
  bool GetVersionsChain(const std::vector<UINT>& files, CBitVector& chain, UINT attributes, bool include,
                        const std::vector<UINT>* defs = nullptr);
  bool GetVersionsChain(UINT file, std::vector<UINT>& chain, UINT attributes, bool include,
                        const std::vector<UINT>* defs = nullptr);
  bool GetVersionsChain(UINT file, CBitVector& chain, UINT attributes, bool include,
                        const std::vector<UINT>* defs = nullptr);
  // The given files that are versions and no masters, version masters, buddy
  // files; every definition counts.
  bool GetVersionFiles(const CBitVector& files, CBitVector& out);
  bool GetMasterFiles(const CBitVector& files, CBitVector& out);
  bool GetBuddyFiles(const CBitVector& files, CBitVector& out);
  // Every master; every linked file that is no master.
  bool GetMasters(CBitVector& out);
  bool GetLinks(CBitVector& out);
  bool GetMastersForDef(UINT def, CBitVector& out);
  bool GetLinksForDef(UINT def, CBitVector& out);
  // The masters the file stands in for with the verb, by definition Seq.
  bool GetVerbMasters(UINT fileId, std::vector<UINT>& masters, EVerb verb);

  // Writes (replaces) one link; a version link also writes the master's
  // version stack, expanded.
  bool SetRelationInfo(UINT master, const SRelationLink& link);
  // A master's links: with replace its old links go first (manual ones kept
  // when asked), and the linked files leave other masters' versions.
  bool SetRelationInfo(UINT master, const std::vector<SRelationLink>& links, bool replace, bool keepManual,
                       EStackFlags state);
  // A master's links of one definition (0: all); version stacks left without
  // links go too.
  bool DeleteRelations(UINT master, UINT def, bool keepManual);
  bool DeleteRelations(const std::vector<UINT>& masters, UINT def, bool keepManual);
  // Links made by hand; the definition need not be enabled, a file is never
  // its own master.
  bool CreateManualRelation(UINT master, UINT fileId, UINT def);
  bool CreateManualRelation(UINT master, const std::vector<UINT>& files, UINT def);
  // The master's version stack goes with its last link.
  bool DeleteManualRelation(UINT master, UINT fileId, UINT def);
  bool DeleteManualRelation(UINT master, const std::vector<UINT>& files, UINT def);

  // ---- stacks: lookups, changes and automatic stacking (RKRelationStacks.cpp)
  // Events of group 10000 besides 830, 831, 833 and 835 above.
  enum : UINT { eEventStackElementAdded = 832, eEventStackStateChanged = 834 };
  // Bits of StackGetFileStatus, regular stacks only.
  enum : ULONG {
    eStackStatusElement = 1,  // an element, not the top
    eStackStatusTop = 2,
    eStackStatusCollapsed = 4,
    eStackStatusColored = 8,
  };
  // What automatic stacking groups the files by.
  enum EAutoStackType : int {
    eAutoStackCaptureTime = 0,  // number: the largest span in seconds
    eAutoStackGPSTime = 1,
    eAutoStackGPSPosition = 2,  // number: the distance limit in metres
    eAutoStackDocumentID = 3,
    eAutoStackExpression = 4,
  };
  // Flags of automatic stacking.
  enum : ULONG {
    eAutoStackKeepStacked = 1,  // files already in a regular stack stay where they are
    eAutoStackTopFromRating = 2,
    eAutoStackCollapse = 4,
    eAutoStackSkipEmpty = 8,
    eAutoStackColor = 16,
  };

  // True when any flag is set; the first stack found counts.
  bool StackGetFileStatus(UINT fileId, ULONG& flags, UINT& stack, ULONG& color);
  bool StackIsExpanded(UINT stack, ERelationType type);
  bool StackIsTop(UINT fileId, ERelationType type);
  // A top counts.
  bool StackIsElement(UINT fileId);
  // Type 30: element rows of the files; type 20: the version stacks they
  // head. True when the count is not 0.
  bool StackIsStacked(const std::vector<UINT>& files, ERelationType type, UINT* count);
  bool StackIsStacked(const CBitVector& files, ERelationType type, UINT* count);
  // The top included.
  bool StackGetElements(UINT stack, std::vector<UINT>& files);
  bool StackGetElements(UINT stack, CBitVector& files);
  // byFile: the id is a file and the count that of its stack.
  bool StackGetElementCount(UINT id, UINT& count, bool byFile);
  // The files (of the list, or all) that are in a regular stack.
  bool StackGetStacks(CBitVector& out, const std::vector<UINT>* files);
  // The files that collapsed stacks hide; with a list only listed elements
  // (and with topsInList only those whose top is listed too) and the
  // versions of listed masters.
  bool StackGetStackedAndCollapsed(CBitVector& out, const std::vector<UINT>* files, bool topsInList);
  bool StackGetTops(CBitVector& out);
  // Element files that are the top of no stack.
  bool StackGetElems(CBitVector& out);
  // found: the stack exists; a stack without colour reads 0.
  bool StackGetColor(UINT stack, ERelationType type, ULONG& color, bool& found);

  // Type 20: the id given is the master and becomes the top; other types
  // start without a top. The id becomes the new stack's.
  bool StackCreate(UINT& stack, ERelationType type, ULONG state);
  bool StackDelete(UINT stack, ERelationType type);
  // A file already in the stack is passed over.
  bool StackCreateElement(UINT stack, UINT fileId);
  bool StackCreateElement(UINT stack, const std::vector<UINT>& files);
  // One regular stack of the files, headed by top (0: the first file).
  bool StackStackFiles(const std::vector<UINT>& files, UINT top, UINT* stack);
  // Regular stacks left with no element but their top go, all of them.
  bool StackUnstackFiles(const std::vector<UINT>& files);
  bool StackSetTop(UINT stack, ERelationType type, UINT top, ULONG source);
  // The element with the highest rating; the top stays when none has one.
  bool StackSetTopFromRating(UINT stack, UINT* top);
  bool StackExpand(UINT stack, ERelationType type, bool expand);
  // The stacks of the files (type 20: those the files head, made when missing).
  bool StackExpand(const std::vector<UINT>& files, ERelationType type, bool expand);
  // A stack that does not exist is made collapsed; its id replaces the given one.
  bool StackToggleState(UINT& stack, ERelationType type);
  bool StackSetColor(UINT stack, ERelationType type, ULONG color);
  bool StackRemoveColor(UINT stack, ERelationType type);
  // Stacks the files by the mode. The sort definition name is not used yet:
  // groups keep the order they were formed in. Grouping by an expression
  // (mode 4) is not available yet and, like an unknown mode, stacks nothing
  // and answers false.
  bool StackAutoStack(const std::vector<UINT>& files, EAutoStackType mode, double number, LPCWSTR expression,
                      ULONG flags, LPCWSTR sortDefinition, ULONG color);

 public:
  // ---- finding related files (RKRelationFind.cpp)
  // The progress callback of detection: 0 cancels. Events of group 5400.
  using PFNPROGRESS = int (*)(VXEvent* event, DWORD_PTR userValue);
  enum : UINT {
    eProgressGroup = 5400,
    eProgressStart = 100,
    eProgressStep = 101,
    eProgressEnd = 102,
  };
  // The main detection over the definitions (filter 0: every type). False
  // when cancelled, when the engine is closing, or when a master's scan was
  // cut short; the map then holds nothing to store.
  bool FindRelated(const std::vector<UINT>& files, const SRelationDefList& defs, SRelationLinkMap& links,
                   ERelationType filter, PFNPROGRESS callback, DWORD_PTR userValue);
  // "{name}" in a pattern text (and "{name}:N", the first N characters) by
  // the escaped value.
  static void RegExpReplace(CString& pattern, const CString& placeholder, const CString& value);
  // The folders whose detection the changed files call for, ascending.
  bool FindFoldersToUpdate(const std::vector<UINT>& files, std::vector<UINT>& folders);
  bool UpdateFolder(UINT folder, bool subfolders, bool keepManual, PFNPROGRESS callback, DWORD_PTR userValue);
  bool UpdateFolders(const CBitVector& folders, bool subfolders, bool keepManual, PFNPROGRESS callback,
                     DWORD_PTR userValue);
  bool UpdateFolders(const std::vector<UINT>& folders, bool subfolders, bool keepManual, PFNPROGRESS callback,
                     DWORD_PTR userValue);
  // Detects over the files and replaces their automatic links (of every
  // definition) by what was found; nothing changes unless the whole
  // detection ran.
  bool UpdateRelations(const CBitVector& files, bool keepManual, PFNPROGRESS callback, DWORD_PTR userValue);
  bool UpdateRelations(const std::vector<UINT>& files, bool keepManual, PFNPROGRESS callback, DWORD_PTR userValue);
  // Runs before each master's scan with the master and its definition.
  void SetMasterScanHookForTesting(std::function<void(UINT master, const SRelationDef& def)> hook) {
    m_masterScanHook = std::move(hook);
  }

  // ---- buddy files on disk (RKRelationBuddies.cpp)
  enum : UINT {
    eBuddySidecarIfSeparate = 1,  // the sidecar only when the format keeps its XMP there
    eBuddyRecursive = 2,          // the buddies of the buddies too
  };
  bool GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags);
  // The same from the operation's listings, read on first need.
  bool GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags, CRKBuddyListings& listings);

  // ---- versions a metadata template reaches (RKRelationFindTemplate.cpp)
  // The main detection over the enabled version definitions that propagate
  // what one of the template's items changes (tag values and locations need
  // propagation rules); then every linked file of every master, masters
  // ascending, links in their order, repeats kept.
  bool FindRelated(const std::vector<UINT>& files, const VXMDTemplate* tmpl, std::vector<UINT>& related,
                   PFNPROGRESS callback, DWORD_PTR userValue);

 protected:
  // The related files of one master under one definition; false, with the
  // files found so far, when the engine closes or the callback cancels.
  bool FindRelated(const CBitVector& scope, UINT master, const SRelationDef& def, std::vector<UINT>& found,
                   UINT& examined, PFNPROGRESS callback, DWORD_PTR userValue, int percent);
  // The scope's folders, and their paths when asked for; folderPaths, when
  // given, keeps the path of each folder asked for across calls.
  void GetSearchScope(UINT fileId, bool outward, const SRelationDef& def, CBitVector& scope,
                      std::vector<CString>* paths, std::map<UINT, CString>* folderPaths = nullptr);
  void IncludeFolder(UINT folder, bool outward, const SRelationDef& def, CBitVector& scope, int depth);
  bool FindExternalLinks(const CBitVector& scope, UINT master, const SRelationDef& def,
                         std::vector<SRelationLink>& links);
  bool IsLinkFileName(const CString& masterName, const SRelationDef& def, const CString& candidate);
  // The definition's version pattern filled from the master's file name
  // (name and extension, rewritten by the replace masks first).
  static CString FillVersionPattern(const CString& masterName, const SRelationDef& def);
  bool InnerGetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags, CRKBuddyListings* listings);

 private:
  // Gives the callback a progress event; its answer (1 without a callback).
  int Progress(PFNPROGRESS callback, DWORD_PTR userValue, UINT code, UINT data1, UINT data2);
  void RaiseBusy();
  bool InnerUpdateRelations(const std::vector<UINT>& files, bool keepManual, PFNPROGRESS callback,
                            DWORD_PTR userValue, SRelationLinkMap& links);
  std::function<void(UINT, const SRelationDef&)> m_masterScanHook;

 public:
  // ---- propagation from masters to versions (RKRelationPropagate.cpp)
  // Bits of a definition's Attributes: what its masters give their versions.
  enum : UINT {
    ePropagateCategories = 0x200,
    ePropagateBookmark = 0x400,
    ePropagateFlag = 0x800,
    ePropagateDot = 0x1000,
    ePropagatePins = 0x2000,
    ePropagateRating = 0x4000,
    ePropagateLabel = 0x8000,
    ePropagateAnnotations = 0x10000,
    ePropagateAttributes = 0x20000,
    ePropagateProtection = 0x40000,
  };
  // Bits of SRelationCategory::Mode.
  enum : UINT { eCategoryInclude = 1, eCategoryExclude = 2, eCategorySubtree = 4 };
  // One run: the category set is computed once for the versions that link
  // through the same definitions.
  // The set depends on the linking definitions and the filter alone, so
  // the versions a computation was made for are not part of the key.
  struct RKENGINE_API SPropagateState {
    std::vector<UINT> defs;
    CBitVector groups;
    bool computed = false;
    bool hasFilter = false;
    std::vector<UINT> filter;
  };
  // Gives the versions (and, recursively, their versions) of the masters
  // among the files what their definitions propagate, in one transaction:
  // categories, bookmark, flag, colour dot, pins, rating, label, annotations
  // and user attributes.
  // With targets, a dry run: only the versions that would receive values
  // are collected. allowed limits the versions that receive anything. With
  // writeBack (and no targets) the visited masters are written back through
  // the store afterwards, their metadata going on to their versions;
  // writeBackFlag leaves out a master without changes of its own.
  bool Propagate(const std::vector<UINT>& masters, bool writeBack, CBitVector* targets, const CBitVector* allowed,
                 bool writeBackFlag);
  bool Propagate(UINT master, bool writeBack, CBitVector* targets, const CBitVector* allowed, bool writeBackFlag);
  // The categories the master's versions (all, or those listed) are given
  // through its version definitions (all, or those listed); true when any.
  bool GetPropagationGroups(UINT master, CBitVector& groups, const std::vector<UINT>* defs = nullptr,
                            const std::vector<UINT>* versions = nullptr);

 protected:
  bool InnerPropagate(UINT master, CBitVector& visited, CBitVector* targets, const CBitVector* allowed,
                      SPropagateState& state, int depth);
  // Copies from the master to the link's version.
  bool Propagate(UINT master, const SRelationLink& link, SPropagateState& state);
  bool InnerGetPropagationGroups(UINT master, CBitVector& groups, SPropagateState* state,
                                 const std::vector<UINT>* defs, const std::vector<UINT>* versions);

 protected:
  bool StackGetStacksFromFiles(const std::vector<UINT>& files, std::vector<UINT>& stacks);

 private:
  // Within one transaction, the stacks that may have been left without an
  // element but their top since the last catalogue-wide look: once that look
  // has been taken, only these can be such a stack, so the next look needs
  // only them. Without one, every look covers the catalogue.
  struct SStackSweep {
    bool swept = false;
    std::vector<UINT> touched;
  };
  // The sweep's look at the listed stacks alone (each once).
  bool SweepStacks(std::vector<UINT> candidates, UINT spare);
  // StackUnstackFiles that never deletes the spared stack (0: none).
  bool UnstackFiles(const std::vector<UINT>& files, UINT spare, SStackSweep* sweep = nullptr);
  // StackStackFiles whose looks for stacks left without elements go through the sweep (may be null).
  bool StackFiles(const std::vector<UINT>& files, UINT top, UINT* stack, SStackSweep* sweep);
  // StackFiles of files none of which is in a stack, headed by the first, once the sweep has
  // looked over the catalogue: the same rows and events in the same order, through statements
  // the thread's handle keeps prepared. free: false when a file is in a stack, and nothing done.
  bool StackFreeFiles(const std::vector<UINT>& files, UINT& stack, SStackSweep& sweep, bool& free);
  // A group of automatic stacking: stacked, then topped, coloured, collapsed by the flags.
  // Sorted by the definition when there is one; its first file becomes the top.
  void AutoStackGroup(std::vector<UINT> group, ULONG flags, ULONG color, const CRKSortDefinition* sort,
                      SStackSweep& sweep);

 protected:
  // The listed masters whose version stack is collapsed.
  bool GetStackedMasters(const std::vector<UINT>& files, CBitVector& out);
  // Collapses the version stacks of the masters.
  bool StackMasters(const CBitVector& masters);
  bool Get(bool masters, UINT def, CBitVector& out);

  bool LoadDefs();
  bool InnerAddDef(SRelationDef& def);
  void InvalidateVerbCache();
  void UpdateVerbCache();
  // A regular stack whose top is no longer among its elements takes its
  // first element as top (none left: NULL); true when the top was replaced.
  bool StackFixTop(UINT stack);

 private:
  bool WriteDefRow(const char16_t* sql, const SRelationDef& def, UINT oid);
  // The "{defs} {attr}" part of the version queries.
  CString VersionsFilter(UINT attributes, bool anyMask, const std::vector<UINT>* defs) const;
  // The master's one version stack row: its state replaced, or the row made.
  bool WriteVersionStack(UINT master, UINT state);
  bool InsertLink(UINT master, const SRelationLink& link);
  // The links of the masters the clause names ("= ?1" with the master, or
  // "IN" the JSON array of ids bound to ?1 when a list is given), in a
  // transaction of the label.
  bool DeleteLinks(LPCWSTR masters, UINT master, const CString* list, UINT def, bool keepManual, LPCWSTR label);

  CRKEngine5* m_engine;
  mutable CCriticalSection m_cs;
  std::shared_ptr<const SRelationDefList> m_defs;
  // Under m_cs: per master, (linked file, verb mask) by definition Seq
  // descending, then link order.
  std::map<UINT, std::vector<std::pair<UINT, UINT>>> m_verbCache;
  bool m_verbCacheValid = false;
  // Filled by the first Open.
  CRKSortDefinition m_sortFileName;
  CRKSortDefinition m_sortCaptureTime;
  CRKSortDefinition m_sortTagValue;
};
