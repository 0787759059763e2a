#pragma once
// Orders the files of a list or a query result by a sort definition. Where
// every key of the definition has one, each file's key is computed once as
// bytes whose plain byte order is the key's order (texts as collation keys,
// names in logical order as keys of their runs, numbers and dates
// fixed-width), the values of all files read in one pass,
// then one sort over compact records; otherwise one sort record per file,
// built once, and a stable sort whose comparison walks the definition's keys
// and touches no store. Both give the same order, ties included. Also orders
// folders, categories and favourites by their names.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/RKEngineExport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorterNameKeys.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFavorite;
class CRKFavoriteSet;
class CRKSorterTagValues;
namespace plat {
class LogicalKeyMaker;
}

class RKENGINE_API CRKSorter {
 public:
  typedef CRKQueryBase::CResultSet::SResultEntry SResultEntry;

  // The sort record of one file.
  struct RKENGINE_API SSortCacheItem {
    const CRKSorter* Sorter = nullptr;
    CRKCatFile5 File;
    // The texts of the keys 50, 51, 400, 500, 601 and 1000, one per key of
    // the definition (by its position): each key compares its own value.
    std::vector<CString> KeyTexts;
    // The file name with its real characters where its stored Windows form
    // escapes some (empty when the two are one): names sort by what is shown.
    CString ShownName;
    CString BaseName;   // the file name (as shown) without extension
    CString Extension;  // with its dot
    double Score = 0.0;
    UINT FileId = 0;
    COleDateTime HistoryDate;  // date added or last updated (updated when both are asked)
    COleDateTime DateAdded;    // key 202 compares this, so that 202 and 203 each keep their own
    bool Bookmarked = false;
    UINT FlagValue = 0;  // 11 and 12 OR-ed in for the flag collections holding the file
    UINT DotValue = 0;   // 31, 32, 33 likewise
    UINT PinValue = 0;   // 51, 52, 53 likewise
    double Rating = 0.0;
    CString VersionText;
    CString StackText;
    // The key 1000 values read as numbers, one list per key of the definition.
    std::vector<std::vector<double>> KeyNumbers;

    SSortCacheItem();
    // Texts, numbers, flags and the date emptied; the file record stays.
    void Clear();
  };

  explicit CRKSorter(CRKEngine5* engine);
  CRKSorter(const CRKSorter&) = default;
  CRKSorter& operator=(const CRKSorter&) = default;
  virtual ~CRKSorter();

  // Sorts the ids in place; lists of fewer than two ids stay as they are.
  // With the definition's custom flag the stored order of the object (store
  // and object id, 0 and 0 for none) is applied instead of the keys. A file
  // the catalogue lacks stops the sort with its code, the ids untouched.
  DWORD SortFiles(std::vector<UINT>& files, const CRKSortDefinition& definition, UINT objectId, int storeId,
                  bool reverse);
  // The members of the set in the order SortFiles gives them listed by id
  // (as CBitVector::Convert lists them), into ordered; by one name key
  // whose names are all known current, without the list or a read a file.
  DWORD SortFileSet(const CBitVector& files, const CRKSortDefinition& definition, UINT objectId, int storeId,
                    bool reverse, std::vector<UINT>& ordered);
  // The same for result entries (score and file id).
  DWORD SortResultSet(std::vector<SResultEntry>& entries, const CRKSortDefinition& definition, UINT objectId,
                      int storeId, bool reverse);
  // Folder ids by their locations; a folder that cannot be read returns its
  // code, the ids untouched.
  DWORD SortFolders(std::vector<UINT>& folders, CRKSortDefinition::EOrder order, VXStringHelper::ECompareMode mode);
  // Category ids by their paths from the root, each level led by its manual
  // position unless ignored. A category that cannot be read returns its
  // code, a parent cycle 15014; the ids stay untouched then.
  DWORD SortGroups(std::vector<UINT>& groups, CRKSortDefinition::EOrder order, VXStringHelper::ECompareMode mode,
                   bool ignoreManualOrder);
  // Favourites by name, ascending.
  static void SortFavoriteSet(CRKFavoriteSet& set, VXStringHelper::ECompareMode mode);
  static void SortFavorites(std::vector<CRKFavorite>& favorites, VXStringHelper::ECompareMode mode);

  // Three-way comparison of two records under the key at that position of
  // the current definition (its order not applied): negative when a comes first.
  int CompareKey(size_t keyIndex, const SSortCacheItem& a, const SSortCacheItem& b) const;
  // Whether a orders before b under the definition's keys.
  bool KeyCompare(const SSortCacheItem& a, const SSortCacheItem& b) const;
  // The records of the last sort by comparison, in the order they were
  // loaded; empty after a sort by key bytes.
  const std::vector<SSortCacheItem>& Records() const { return m_records; }
  // Sorts by comparing records even where key bytes would do.
  void SetCompareRecordsForTesting(bool on) { m_compareRecords = on; }
  // For a load that orders many lists of the same files by one definition
  // (the groups of a tree): a rank for each id such that every list, put in
  // order by its files' ranks (the higher first where descending, ties in
  // list order) and then turned round where reverse asks, is in the order
  // SortResultSet gives it. False, nothing ranked, where the definition has
  // no such form (a custom order, keys beyond one name key and the score),
  // the catalogue lacks a file, or most names have no key made yet (each
  // list is sorted alone then, which makes them); with scoreKey the score is a key too, so
  // a list whose scores differ must be sorted alone.
  bool RanksForLists(const std::vector<UINT>& ids, const CRKSortDefinition& definition, std::vector<uint32_t>& ranks,
                     bool& descending, bool& scoreKey);
  // The same ranks as one array by file id, for a load of so many files
  // (n) whose lists hold files sorted by the same keys before: an id past
  // the array, or ranked UINT32_MAX, has no rank there (a list holding one
  // is ranked by RanksForLists); with the stretches of ids in name order. Null where RanksForLists would answer
  // false for the definition itself. The catalogue must hold every file
  // the caller ranks so (it checks that itself).
  std::shared_ptr<const CRKSorterNameKeys::SRanksById> CurrentRanksById(size_t n, const CRKSortDefinition& definition,
                                                                        bool& descending, bool& scoreKey);
  // A sorter kept for one load sorts its many groups by the same keys in
  // one locale: with keep, the name key's kind (and the user's locale) is
  // looked up by the first sort only.
  void KeepNameKind(bool keep) {
    m_keepRankKind = keep;
    m_rankKnown = false;
  }
  // The plan of a sort by kept ranks (RKSorter.cpp).
  struct SRankPlan;

 protected:
  // What a record needs loaded for the current definition.
  enum ELoad : int {
    eLoadFile = 0,
    eLoadFolderLocation,
    eLoadFolderName,
    eLoadDateAdded,
    eLoadDateUpdated,
    eLoadBookmark,
    eLoadFlag,
    eLoadDot,
    eLoadPin,
    eLoadCategories,
    eLoadAttributes,
    eLoadRating,
    eLoadLabel,
    eLoadVersion,
    eLoadStack,
    eLoadMetadata,
    eLoadCount
  };

  void SetupSortInfo(const CRKSortDefinition& definition);
  DWORD LoadItem(UINT fileId, SSortCacheItem& item);
  // Puts the entries into the custom order, completing it with the entries
  // it lacks (changed set then); an empty order becomes the order by name.
  DWORD SortCustom(std::vector<SResultEntry>& entries, std::vector<UINT>& order, bool& changed);

 private:
  DWORD LoadItemParts(UINT fileId, SSortCacheItem& item);
  // The texts of the attribute keys, from one read of the file's values.
  void LoadAttributeTexts(UINT fileId, SSortCacheItem& item);
  // The sort by key bytes: false, the entries untouched, where a key has no
  // byte form; else true with the result.
  bool SortByKeyBytes(std::vector<SResultEntry>& entries, bool reverse, DWORD& result);
  // Its quick form where the definition orders by one name key alone (the
  // scores all alike): the kept ranks of the names put in order directly.
  // False, the entries untouched, where the definition asks for more.
  bool SortByKeptRanks(std::vector<SResultEntry>& entries, bool reverse, DWORD& result);
  // The same for ids alone (SortFiles).
  bool SortFileIdsByKeptRanks(std::vector<UINT>& files, bool reverse, DWORD& result);
  // The set's form of it: false, ordered unspecified, where any member needs a look.
  bool SortFileSetByKeptRanks(const CBitVector& files, size_t members, bool reverse, std::vector<UINT>& ordered);
  // The plan for n files by the current definition; false where it has no quick form.
  bool PlanKeptRanks(size_t n, SRankPlan& plan);
  // Their common part: the files in order (byFiles) or their positions,
  // ties in list order, not turned round; the result 10001 or the code of a
  // file the catalogue lacks. A caller that planned already hands its plan.
  bool OrderByKeptRanks(const std::vector<UINT>& ids, bool byFiles, std::vector<UINT>& ordered,
                        std::vector<uint32_t>& positions, DWORD& result, const SRankPlan* planned = nullptr);

  CRKEngine5* m_engine;
  CRKSortDefinition m_definition;
  std::vector<SSortCacheItem> m_records;
  bool m_load[eLoadCount] = {};
  std::vector<UINT> m_tagIds;
  // The tag values of the files being loaded, read for many files at once;
  // null, or a file missing from it: read for the file alone.
  const CRKSorterTagValues* m_tagValues = nullptr;
  bool m_compareRecords = false;
  // With KeepNameKind: the keys and the plan of the last sort by kept
  // ranks, for the sorts that follow by the same keys.
  bool m_keepRankKind = false;
  bool m_rankKnown = false;
  std::vector<CRKSortDefinition::SSortKey> m_rankKeys;
  CRKSorterNameKeys::SKind m_rankKind;
  std::shared_ptr<plat::LogicalKeyMaker> m_rankLogical;
};
