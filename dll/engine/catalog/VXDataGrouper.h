#pragma once
// Data-driven categories: a definition (SData) of levels (SLevel), each
// turning the values of one metadata tag into a level of sub-categories, and
// the computation that turns a definition into a tree of value nodes with
// their files (VXDataGrouperGroup). One worker thread per enabled level reads
// the level's values and builds a small tree; the level trees are then
// merged, each level nesting inside the one before. Writing the tree into
// the catalogue is a separate step.
//
// Stream forms (CRKFile, little-endian; a text is 0xFFFFFFFF, a dword length
// and the UTF-16 units; a list of texts a dword count and the texts):
//   definition: word version 2, dword level count, the levels, dword flags
//     (read only from version 2 on);
//   level: word version 3, dword tag, text langid, dword flags, int datatype,
//     int normalize, text othername, texts hiersep, texts normsep, int
//     substrstart, int substrlen, texts tokensep, dword count and per pair
//     texts pattern and format (replace), texts filter, dword count and per
//     range doubles lower and upper, int autogroupstart, int autogrouplen,
//     from version 2 texts fileext, from version 3 text variable and texts
//     catpattern.
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXGroupBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKGroup5;
class CSQLiteTransaction;
class CRKFile;
class CTZLLogfile;
class VXDataGrouperGroupDelegate;

// A node of a computed tree: the files placed at the node itself, what kind
// of node it is, and the definition level that made it (-1 for a root).
class RKENGINE_API VXDataGrouperGroup : public VXGroupBase {
 public:
  enum : UINT {
    eFlagOther = 2,      // collects the files without a value at its level
    eFlagAutoGroup = 4,  // gathers value nodes by a part of their value
  };

  VXDataGrouperGroup() = default;
  VXDataGrouperGroup(int id, const CString& name, int level, UINT flags = 0);
  // The base part (children cloned), then the files, flags and level.
  VXDataGrouperGroup(const VXDataGrouperGroup& other);
  VXDataGrouperGroup& operator=(const VXDataGrouperGroup& other);
  ~VXDataGrouperGroup() override;

  VXGroupBase* Clone() const override;

  // Clears the output, then collects the files of every node below and,
  // unless childrenOnly, the node's own.
  void Calculate(CBitVector& files, bool childrenOnly) const;
  // The same without clearing the output.
  void InnerCalculate(CBitVector& files, bool childrenOnly) const;

  void SetName(const CString& name) { m_strName = name; }
  CBitVector& Files() { return m_Files; }
  const CBitVector& Files() const { return m_Files; }
  UINT& Flags() { return m_nFlags; }
  UINT Flags() const { return m_nFlags; }
  int& Level() { return m_nLevel; }
  int Level() const { return m_nLevel; }
  // The child of exactly that name (case-sensitive), or null.
  VXDataGrouperGroup* FindChildByName(const CString& name) const;

 private:
  CBitVector m_Files;
  UINT m_nFlags = 0;
  int m_nLevel = -1;
};

class RKENGINE_API VXDataGrouper {
 public:
  // What the callback is told; its answer to eMsgProgress and eMsgWriting
  // decides whether the work goes on.
  enum ECallbackMsg : int {
    eMsgDone = 0,      // a = 1 on success, 0 on failure; the answer is ignored
    eMsgProgress = 1,  // about once a second while values are collected
    eMsgWriting = 2,   // at most every 3000 ms while categories are written
  };
  // Called from the worker threads as well as the caller's; the user value is
  // the caller's, as given.
  typedef bool (*PFNCALLBACK)(ECallbackMsg msg, ULONG_PTR userValue, UINT a, LONG b);

  // One level of a definition.
  struct RKENGINE_API SLevel {
    enum EFlags : DWORD {
      eEnabled = 1,
      eProcessHierarchies = 2,
      eTrimBlanks = 4,
      eAutoGroup = 8,
      eTokenize = 16,
      eReplaceCaseSensitive = 32,
      eFilterCaseSensitive = 64,
      eInvertFilter = 128,
      eInvertRangeFilter = 256,
      eSubString = 512,
      eOther = 1024,
      eUseRaw = 2048,    // the tag's raw value where it has one; numbers not reformatted
      eVariable = 4096,  // values from the variable template instead of the tag
    };
    enum EDataType : int { eAuto = 0, eText = 1, eInt = 2, eReal = 3 };
    // Normalisations.
    enum : int { eNormNone = 0, eNormLower = 1, eNormUpper = 2, eNormCapitalize = 3 };
    static constexpr DWORD kDefaultFlags = eTrimBlanks | eOther;
    static constexpr WORD kVersion = 3;

    SLevel();
    SLevel(const SLevel& other);
    SLevel(SLevel&& other) noexcept;
    SLevel& operator=(const SLevel& other);
    SLevel& operator=(SLevel&& other) noexcept;
    ~SLevel();

    void Clear();
    // False when the stream throws; Load first resets the level and leaves
    // the fields its record's version lacks at their defaults.
    bool Store(CRKFile& file) const;
    bool Load(CRKFile& file);

    // The names of the set named bits in table order, or "none" for flags 0.
    void Flags2String(std::vector<CString>& names) const;
    // ORs in the bit of every text that names a flag (trimmed, any case);
    // false when a text names none (the other bits are still set).
    bool ParseFlags(const std::vector<CString>& names, DWORD& out) const;
    // "auto" for a value outside the known ones.
    CString DataType2String() const;
    // 0 (auto) for an unknown name.
    EDataType ParseDataType(const CString& name) const;

    bool IsEnabled() const { return (flags & eEnabled) != 0; }

    UINT tag;
    CString variable;
    CString langid;
    DWORD flags;
    EDataType datatype;
    CString othername;
    int normalize;
    std::vector<CString> hiersep;
    std::vector<CString> normsep;
    int substrstart;
    int substrlen;
    std::vector<CString> tokensep;
    std::vector<std::pair<CString, CString>> replace;  // pattern, format
    std::vector<CString> filter;
    std::vector<std::pair<double, double>> range;  // lower, upper (both inside)
    int autogroupstart;
    int autogrouplen;
    std::vector<CString> fileext;
    std::vector<CString> catpattern;
  };

  // The definition of one data-driven category.
  struct RKENGINE_API SData {
    enum EFlags : DWORD {
      eKeywords = 1,        // the generated categories are keyword categories
      eEmptyObsolete = 2,   // obsolete generated categories are emptied, not removed
      eNoAutoRecalc = 4,    // not recalculated automatically
    };
    static constexpr WORD kVersion = 2;

    SData();
    SData(const SData& other);
    SData& operator=(const SData& other);
    ~SData();

    // Store stops at the first level that fails and still writes the flags;
    // Load is true only when at least one level was read and the last one
    // read succeeded.
    bool Store(CRKFile& file) const;
    bool Load(CRKFile& file);

    DWORD flags;
    std::vector<SLevel> levels;
  };

  explicit VXDataGrouper(CRKEngine5* engine);
  virtual ~VXDataGrouper();
  // A copy would share a result tree.
  VXDataGrouper(const VXDataGrouper&) = delete;
  VXDataGrouper& operator=(const VXDataGrouper&) = delete;

  // Applies the level's normalisation to every text (1 lower case, 2 upper
  // case, any other value capitalises each word; a word starts after a
  // character that begins an entry of the level's normsep).
  static void Normalize(std::vector<CString>& texts, const SLevel& level);

  // Computes Result from Data over the scope's files (null or empty: all).
  // False when cancelled, when a level cannot be computed, or on a failure;
  // the callback hears eMsgDone with the outcome in any case.
  bool Execute(PFNCALLBACK callback, ULONG_PTR userValue, const std::vector<UINT>* scope);
  // Running workers stop at their next check.
  void Cancel() { m_bCanceled.store(true); }
  bool Canceled() const { return m_bCanceled.load(); }
  // The next node id of this run (one atomic step; any thread).
  int NextGroupID() { return m_nNextGroupID.fetch_add(1); }
  // Null before the first run and after a run without enabled levels.
  VXDataGrouperGroup* Result() const { return m_pResult.get(); }
  SData& Data() { return m_Data; }
  const SData& Data() const { return m_Data; }
  CRKEngine5* Engine() const { return m_pEngine; }
  // Through the callback set by Execute; true without one, and when the
  // callback throws (logged).
  bool Callback(ECallbackMsg msg, UINT a, LONG b);
  const std::vector<UINT>& Scope() const { return m_Scope; }

  // ---- writing the result into the catalogue (VXDataGrouperUpdate.cpp)
  // Writes Result below the category: a category per value node, nested as
  // the tree; existing ones keep their ids, vanished values are removed or
  // emptied. True only when everything was written and committed, without
  // cancellation; the callback hears eMsgWriting at most every 3 s.
  bool UpdateGroup(UINT groupId, PFNCALLBACK callback, ULONG_PTR userValue);
  // A tree made by hand, as if computed for the scope (empty: all files).
  void SetResultForTesting(std::unique_ptr<VXDataGrouperGroup> result, std::vector<UINT> scope);

 protected:
  // The children of the category follow the children of the node, recursively.
  bool UpdateLevel(CSQLiteTransaction& transaction, CRKGroup5& group, const VXDataGrouperGroup& node);
  // True when open already or begun (within the milliseconds when not 0).
  bool OpenTransaction(CSQLiteTransaction& transaction, DWORD milliseconds);
  // ---- (end of the writing)

 protected:
  // Merges a level's tree into the result: every top node of the result is
  // merged with it (InnerMerge, Other nodes allowed).
  void Merge(std::unique_ptr<VXDataGrouperGroup>& result, const VXDataGrouperGroup& levelRoot);
  void InnerMerge(VXDataGrouperGroup& node, const VXDataGrouperGroup& levelRoot, bool noOther);
  // Clears the output and ORs in the files of the categories each pattern
  // finds (intersecting the categories' sets when intersect is false).
  bool FindFilesForGroupRegExp(const std::vector<CString>& patterns, CBitVector& files, bool flag);
  CTZLLogfile* Log() const;

 private:
  friend class VXDataGrouperGroupDelegate;
  typedef std::vector<std::unique_ptr<VXDataGrouperGroupDelegate>> WorkerList;

  // Runs the workers one after the other (only those that could not open
  // their transaction when onlyWithoutTransaction); stops starting them
  // once cancelled.
  void RunSequential(WorkerList& workers, bool onlyWithoutTransaction);
  void RunParallel(WorkerList& workers);
  // The merged tree of the workers' trees, with the first level's Other
  // node; false when the files it needs cannot be read.
  bool BuildResult(const WorkerList& workers);
  // A copy of the level tree's sub-tree whose every node keeps only the
  // files it shares with limit; null when nothing is left of it.
  std::unique_ptr<VXDataGrouperGroup> CloneLimited(const VXDataGrouperGroup& source, const CBitVector& limit);
  // Levels are compared by their place among the enabled levels, so that a
  // disabled level between two enabled ones does not part them.
  int LevelRank(int level) const;
  // The definition index of the first enabled level after the given one.
  int NextEnabledLevel(int level) const;

  SData m_Data;
  CRKEngine5* m_pEngine;
  std::unique_ptr<VXDataGrouperGroup> m_pResult;
  PFNCALLBACK m_pCallback = nullptr;
  ULONG_PTR m_nUserValue = 0;
  std::atomic<bool> m_bCanceled{false};
  std::atomic<ULONGLONG> m_nLastCallback{0};
  std::atomic<int> m_nNextGroupID{0};
  std::vector<UINT> m_Scope;
};
