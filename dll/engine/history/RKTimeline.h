#pragma once
// The calendar tree of the catalogue's files: year, half-year, quarter,
// month, week and day nodes by each file's effective date, kept in memory
// while a database is open and stored node by node in the table "timeline".
// The tree owns its nodes; the two maps only point into it. Day nodes hold
// the files.
//
// A file's move into or out of a day changes the tree at once, but the day's
// row is written once a transaction, just before its outermost scope commits
// (the connection's commit notice), however many files the transaction moved.
// Until then the changes are noted with the transaction: when it rolls back,
// the tree is put back as its rows are again (the rollback notice).
//
// The engine's opening reads the stored rows on a loader thread of its own
// and goes on; the engine hands the timeline out only once that load ended
// (CRKEngine5::Timeline waits for it), so no caller sees a tree half read.
// The loader holds the tree's lock while it reads and takes no other lock;
// Close (and so another Open) stops it and waits for its thread to end.
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXGroupBase.h"
#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatFile5;
class CRKEngine5;
class CRKFile;
class CRKSQLite;
class CRKTimeline;
class CSQLiteTransaction;

class RKENGINE_API CRKTimelineNode : public VXGroupBase {
 public:
  enum EType : int { eRoot = 0, ePeriod = 1, eYear = 2, eHalfYear = 3, eQuarter = 4, eMonth = 5, eWeek = 6, eDay = 7 };
  // Week nodes carry the month they lie in and the week counted from
  // Sunday or Monday (0-53); value holds their ISO week, which takes no
  // part in the order, so a week spanning two months has a node under each.
  struct RKENGINE_API SKey {
    int type = 0;
    int year = 0;
    int value = 0;
    int month = 0;
    int week = 0;
    // By type, year, then week for week nodes and value for the others, then month.
    bool operator<(const SKey& other) const;
  };
  // A date split into the parts the tree's levels use; dayofyear and
  // dayofweek (1 Sunday .. 7) are -1 for a date that is not valid.
  struct RKENGINE_API SDTParts {
    int zero = 0;
    int year = 0;
    int halfyear = 0;
    int quarter = 0;
    int month = 0;
    int week = 0;
    int isoweek = 0;
    int day = 0;
    int dayofyear = 0;
    int dayofweek = 0;
  };
  struct RKENGINE_API SData {
    SKey key;
    UINT reserved = 0;  // stored and loaded, not otherwise used
    int icon = -1;      // the user's icon; -1 none
    CString comment;
    CBitVector files;   // day nodes only
  };

  explicit CRKTimelineNode(CRKTimeline* timeline);
  CRKTimelineNode(const CRKTimelineNode& other);
  ~CRKTimelineNode() override;
  VXGroupBase* Clone() const override;
  // A new empty node of the same timeline.
  CRKTimelineNode* CreateInstance() const;
  // The timeline and the data only; id, names and children stay.
  CRKTimelineNode& operator=(const CRKTimelineNode& other);
  bool operator<(const CRKTimelineNode& other) const { return m_data.key < other.m_data.key; }
  void Set(const SKey& key) { m_data.key = key; }
  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }
  CRKTimeline* Timeline() const { return m_timeline; }
  // The display name by type, month and day names in the run time's
  // locale; empty for the root and periods.
  CString GetName() const;
  // Children in key order, under the timeline's lock; recursive: the whole subtree.
  void SortChildren(bool recursive);
  // out = the files of this node and all below it (under the lock).
  void Calculate(CBitVector& out) const;
  // The same without the lock: ORs this subtree's files into out.
  void InnerCalculate(CBitVector& out) const;
  // Takes a child out of the children without deleting it; false when it is not one.
  bool DetachChild(CRKTimelineNode* child);

  static void PartDT(const COleDateTime& date, bool sundayFirst, SDTParts& parts);

  // Version 2: id, name, description, type, year, value, month, the
  // reserved word, icon, comment, files, week. A version 1 record has no
  // week: a week node takes its value. Exceptions of the stream pass.
  bool Store(CRKFile* file) const;
  bool Load(CRKFile* file);

 private:
  CRKTimeline* m_timeline;
  SData m_data;
};

class RKENGINE_API CRKTimeline {
 public:
  struct RKENGINE_API SData {
    VXCriticalSection lock;  // the tree and both maps
    bool sundayFirst = true;  // weeks from Sunday ("%U"), else from Monday ("%W")
    int timelineId = 0;
    CRKEngine5* engine = nullptr;
    std::unique_ptr<CRKTimelineNode> root;  // type 0, id 0, never stored
    std::map<CRKTimelineNode::SKey, CRKTimelineNode*> nodesByKey;
    // Looked up for every node a view loads: hashed, not searched.
    std::unordered_map<int, CRKTimelineNode*> nodesById;
  };

  explicit CRKTimeline(CRKEngine5* engine);
  virtual ~CRKTimeline();
  CRKTimeline(const CRKTimeline&) = delete;
  CRKTimeline& operator=(const CRKTimeline&) = delete;

  // ---- life and storage
  // For a new database: empties the tree and makes the table "timeline";
  // an engine result code (10001 success), logged when it is not 10001.
  DWORD Create();
  // Empties the tree and the maps; the stored rows stay, and the rows of days
  // still held for a commit are not written.
  void Close();
  // Loads the stored timeline (only timeline 1 exists); with no rows on a
  // writable database it is rebuilt from the catalogue. 10001. Behind, the
  // stored rows are read on a loader thread and Open answers at once (a
  // rebuild still runs here, in the caller's transaction); a failure of that
  // load is logged as the load's own.
  DWORD Open(int timelineId, bool behind = false);
  // Returns once no load behind an opening runs: at once when none was
  // started or it ended, and on the loader's own thread.
  void WaitForLoad();
  // Replaces the stored rows and the tree by the catalogue's files; the
  // tag, start and length name other timelines, which this system has not.
  // A failed rebuild leaves the rows as they were and loads them again.
  virtual bool RebuildTimeLine(int timelineId, UINT tagId, UINT start, UINT length);

  // ---- nodes; each writes through to its row in the caller's transaction
  // (a day's files excepted, see above)
  // Stores a new node and adds it under parent (null: none); on 10001 the
  // tree owns it, otherwise the caller still does. 0 after an exception.
  DWORD AddNode(CRKTimelineNode* node, CRKTimelineNode* parent, bool raiseEvent);
  DWORD UpdateNode(const CRKTimelineNode* node, bool raiseEvent);
  // Deletes the row and, when in the tree, the node (it has no children).
  DWORD RemoveNode(int nodeId);

  // ---- the engine's file changes
  DWORD OnFileAdd(UINT fileId);
  // The same for a record just added, as the catalogue holds it: it is not looked up again.
  DWORD OnFileAdd(const CRKCatFile5& added);
  DWORD OnFileUpdate(UINT fileId, UINT updateKind);
  // The same for the record as the catalogue holds it: it is not looked up.
  DWORD OnFileUpdate(const CRKCatFile5& updated, UINT updateKind);
  DWORD OnFileRemove(UINT fileId);

  // ---- readers
  CRKTimelineNode* GetNode(const CRKTimelineNode::SKey& key);
  // 0 gives the root.
  CRKTimelineNode* GetNode(int nodeId);
  // The day node of the file's current date when it holds the file.
  CRKTimelineNode* GetFileNode(UINT fileId);
  // out = the files of the node and all below it; false for an unknown node.
  bool GetNodeFiles(int nodeId, CBitVector& out);
  // Appends the child ids in order, each followed by its descendants when
  // recursive; false for an unknown node.
  bool GetNodeChildren(int nodeId, std::vector<UINT>& out, bool recursive);
  // Drops files the catalogue no longer has from the day nodes; the number
  // of nodes repaired.
  int RunDiagnosis();

  // Runs on the loader thread before it reads the rows.
  void SetLoadHookForTesting(std::function<void()> hook);
  // A stop was asked of the running load.
  bool LoadStoppingForTesting();
  // The connection writes ahead of a log, where readers never wait for a
  // writer (false when it keeps a rollback journal).
  bool WritesAheadOfLog();
  // WritesAheadOfLog answers false from now on.
  void AssumeRollbackJournalForTesting() { m_assumedRollbackJournal = true; }
  // Callers waiting in WaitForLoad now.
  int LoadWaitersForTesting() const { return m_loadWaiters.load(); }

  CRKEngine5* Engine() const { return m_data.engine; }
  CRKTimelineNode* Root() const { return m_data.root.get(); }
  SData& Data() { return m_data; }

 protected:
  DWORD AddFile(UINT fileId, const COleDateTime& date, bool raiseEvent);
  DWORD AddFile(UINT fileId, const CRKTimelineNode::SDTParts& parts, bool raiseEvent);
  // Removes the node and every ancestor below the root that becomes empty.
  DWORD PruneNode(CRKTimelineNode* node);
  // The first node, depth first and each before its children, that holds
  // the file; null when none does.
  CRKTimelineNode* FileHolder(UINT fileId);
  // The day node of those parts, with the levels above it, each stored as it
  // is made (under the caller's transaction and lock); the nodes made are
  // appended to created. Null when a node cannot be stored, result then
  // saying why; the nodes made before it stay in the tree. A given
  // nodeScope is begun before the first node is stored.
  CRKTimelineNode* DayNode(const CRKTimelineNode::SDTParts& parts, bool raiseEvent,
                           std::vector<CRKTimelineNode*>& created, DWORD& result,
                           CSQLiteTransaction* nodeScope = nullptr);
  // The keys from the year down to the day of those parts, each the
  // parent of the next.
  static std::array<CRKTimelineNode::SKey, 6> DayPath(const CRKTimelineNode::SDTParts& parts);

 private:
  // OnFileUpdate with the record when the caller holds it (null: looked up).
  DWORD FileUpdated(UINT fileId, const CRKCatFile5* held, UINT updateKind);
  // The day node of these parts when it holds the file.
  CRKTimelineNode* DayHolding(const CRKTimelineNode::SDTParts& parts, UINT fileId);
  // One change of the open transaction, for its rollback: a file put into
  // or taken out of a node, a node stored or taken away (kept here).
  struct SUndo {
    enum EKind { eFileSet, eFileCleared, eNodeAdded, eNodeRemoved };
    SUndo(EKind kind, int nodeId, UINT fileId = 0, int parentId = 0, std::unique_ptr<CRKTimelineNode> removed = {})
        : kind(kind), nodeId(nodeId), fileId(fileId), parentId(parentId), removed(std::move(removed)) {}
    EKind kind = eFileSet;
    int nodeId = 0;
    UINT fileId = 0;
    int parentId = 0;
    std::unique_ptr<CRKTimelineNode> removed;
    int level = 0;  // of the transaction scope it was made in
  };
  // What the open write transaction changed (under the lock): the days whose
  // rows wait for its commit, and its changes in order.
  struct SHeld {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
    std::set<int> days;
    std::vector<SUndo> undo;
    int changing = 0;          // change members running (on the lock's thread)
    bool rolledBack = false;   // heard while one ran: undone when the last ends
    // The changes of an inner scope undone while one ran, [first, second): undone when the last ends.
    std::pair<size_t, size_t> scopeUndone{0, 0};
  };
  // Entered by every change member under the lock: a rollback heard while
  // one runs (its own statement failing) waits until the outermost ends, so
  // that no node it still uses goes from under it.
  class CChangeFrame {
   public:
    explicit CChangeFrame(CRKTimeline& timeline);
    ~CChangeFrame();
    CChangeFrame(const CChangeFrame&) = delete;
    CChangeFrame& operator=(const CChangeFrame&) = delete;

   private:
    CRKTimeline& m_timeline;
  };

  // Notes the change for the open transaction of the calling thread (a
  // change of another transaction ends what was noted for the one before);
  // false outside a transaction.
  bool NoteChange(SUndo change);
  // Marks the day's row to be written before the commit and raises its
  // update event; when the change was not noted (no transaction) the row is
  // written at once.
  DWORD HoldDay(CRKTimelineNode* day, bool noted);
  // What is noted belongs to the calling thread's open transaction.
  bool HeldHere();
  // Writes the rows of the days held for the calling thread's transaction
  // (nothing when what is held belongs to none of its).
  bool WriteHeldDays();
  void ListenToTransactions();
  void StopListening();
  // Puts the tree back as it was before the noted changes.
  void UndoHeld();
  void DropHeld();
  // The noted changes [from, to) are undone, newest first, and forgotten.
  void UndoChanges(size_t from, size_t to);
  void OnScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone);
  bool OnCommit(DWORD thread, ULONGLONG transaction);
  void OnRollback(DWORD thread, ULONGLONG transaction);
  // Reads the tree again from the rows as the caller's transaction has them;
  // the changes noted stay, for a rollback of that transaction.
  void ReloadRows();
  // A load behind an opening: its thread, its stop and its end (RKTimelineStorage.cpp).
  class CLoad;
  // Reads the stored rows into the emptied tree; the number of rows read.
  // With a stop (the load behind an opening) no progress is told, and the
  // walk ends once it is set.
  UINT LoadRows(int timelineId, const std::atomic<bool>* stop = nullptr);
  // Under the lock: the rows read, the children sorted, the load time counted.
  void LoadStored(int timelineId, const std::atomic<bool>* stop);
  void CountLoadTime(ULONGLONG start);
  // Some row of that timeline is stored (false when the table cannot be read).
  bool HasStoredRows(int timelineId);

  // The running load stopped and its thread ended.
  void StopLoad();
  // Sorts every file of the catalogue into the emptied tree, storing it, in
  // the caller's transaction: the rows adding each file in turn would leave,
  // each written once. False at the first node that is not stored.
  bool SortInAllFiles();
  bool InnerGetNodeChildren(const CRKTimelineNode* node, std::vector<UINT>& out, bool recursive);

  SData m_data;
  SHeld m_held;
  // The last load behind an opening, shared with the callers waiting for it:
  // an opening that replaces it never takes it from under them.
  std::shared_ptr<CLoad> m_load;
  VXCriticalSection m_loadLock;  // m_load and m_loadHook
  std::function<void()> m_loadHook;
  std::atomic<int> m_loadWaiters{0};
  bool m_assumedRollbackJournal = false;
  // A load behind an opening runs; cleared (release) once its tree is whole.
  std::atomic<bool> m_loading{false};
  // The transaction m_held is for, read by the notices without the lock.
  std::atomic<ULONGLONG> m_heldTransaction{0};
  CRKSQLite* m_notices = nullptr;  // the connection whose notices are heard
  ULONGLONG m_commitToken = 0;
  ULONGLONG m_rollbackToken = 0;
  ULONGLONG m_scopeToken = 0;
};
