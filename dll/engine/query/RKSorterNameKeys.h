#pragma once
// The sort keys of file names, kept with the engine for the sorts that
// follow: each distinct name's key bytes are made once, and each key's rank
// among all the keys kept of its kind stands for it, so that a sort of many
// files compares small numbers instead of making and comparing long keys.
// A file's entry remembers the name its key was made of; a name that differs
// from it (a rename) is keyed afresh, so nothing has to report changes.
// Names read from an unchanging copy of the catalogue's are compared once
// while that copy lives.
// A key's bytes depend on the locale it collates with: each kind is kept per
// locale.
//
// Any thread: one lock guards the tables for the whole of a call. Error
// rule: Ranks answers false where a name has no key (the caller sorts
// another way); nothing throws but std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKSorterNameKeys {
 public:
  // What a key orders: the sort key id, its compare mode and the locale its bytes collate with.
  struct SKind {
    int key = 0;
    int mode = 0;
    std::string locale;
    bool operator==(const SKind&) const = default;
  };
  // The stored name of the file at a position of the list.
  using FName = std::function<std::u16string_view(size_t)>;
  // Appends the key bytes of a stored name; false where it has none.
  using FMakeKey = std::function<bool(std::u16string_view, std::string&)>;

  CRKSorterNameKeys();
  ~CRKSorterNameKeys();
  CRKSorterNameKeys(const CRKSorterNameKeys&) = delete;
  CRKSorterNameKeys& operator=(const CRKSorterNameKeys&) = delete;

  // A rank for each listed file's name, to order this list by: equal keys
  // share a rank, and ranks order as the keys' bytes do. Mostly the key's
  // rank among all kept of the kind; while names keyed since the last
  // ranking wait (a few among many), a list holding one is ranked among
  // its own names. The
  // names may come from an unchanging copy of the catalogue's (names): a
  // file whose name was compared while the same copy lived needs no look
  // at its name again; without one, every name is compared.
  bool Ranks(const SKind& kind, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
             const std::shared_ptr<const void>& names, std::vector<uint32_t>& ranks);
  // Ranks where most listed files' names are keyed already; false, nothing
  // made, where more than a quarter of a sample of them are not (a first
  // sort of many new names costs less in small lists than in one ranking of
  // all).
  bool RanksWhenKeyed(const SKind& kind, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
                      const std::shared_ptr<const void>& names, std::vector<uint32_t>& ranks);
  // The positions of the listed files in the order of their names' keys
  // (turned round where descending), ties in list order, from the ranks
  // Ranks gives: a list of a good share of the kept files by a walk along
  // all of them in key order (kept until a rank changes), testing each
  // against the list; a smaller one, or one naming a file twice, by a sort
  // of its ranks, so that a few files of a large catalogue cost only
  // themselves. False where a name has no key.
  bool Order(const SKind& kind, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
             const std::shared_ptr<const void>& names, bool descending, std::vector<uint32_t>& positions);
  // The listed files themselves in that order, ties in list order (the
  // same walk or sort, without a look-up of each file's position).
  bool OrderFiles(const SKind& kind, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
                  const std::shared_ptr<const void>& names, bool descending, std::vector<UINT>& ordered);
  // The members of a set (bits low first, a bit per id, as many bytes as
  // given, members of them set) in the order OrderFiles gives them listed by
  // id, without a look at any name: only where each member's name was
  // compared while the same unchanging copy of names lived (names, never
  // null), every kept key is ranked, and the set is a good share of the
  // kept files. False otherwise, ordered unspecified: the caller lists the
  // set and orders the list.
  bool OrderKnownSet(const SKind& kind, const BYTE* bits, size_t bytes, size_t members,
                     const std::shared_ptr<const void>& names, bool descending, std::vector<UINT>& ordered);
  // The ranks of the files by id (UINT32_MAX for none, see CurrentRanks),
  // and for each id the first id of the stretch of ids ending at it whose
  // ranks are all present and never fall (rising) or never rise (falling)
  // as the ids grow: a list of ids in ascending order within such a
  // stretch stands in the order of its names without a look at each.
  // An id without a rank has id + 1 there (a stretch of none).
  struct SRanksById {
    std::vector<uint32_t> ranks, risingFrom, fallingFrom;
  };
  // Every file's rank by file id, the ranks Ranks would give a list of the
  // kept files: UINT32_MAX for a file whose name was not compared while the
  // same unchanging copy of names (never null) lived, and past the array's
  // end no file has one. Keys waiting for their ranks are ranked first. A caller that
  // looks up many files reads them as one array and ranks a list holding a
  // file without one by Ranks instead. The array never changes: a change
  // of any rank, or another copy of names, makes a new one when next asked.
  // Null where names is null or the table is due to start afresh.
  std::shared_ptr<const SRanksById> CurrentRanks(const SKind& kind, const std::shared_ptr<const void>& names);
  // Everything kept forgotten, as when the database closes.
  void Clear();
  // How many keys were made since the engine began: a sort that re-uses them makes none.
  size_t KeysMadeForTesting() const;

 private:
  struct STable;
  STable& TableOf(const SKind& kind);
  // Order or OrderFiles: into positions where given, else into files.
  bool OrderOf(const SKind& kind, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
               const std::shared_ptr<const void>& names, bool descending, std::vector<uint32_t>* positions,
               std::vector<UINT>* files);
  // Ranks under the lock; kept says whether they are the table's own ranks
  // (which its order of files follows) rather than the list's among itself.
  bool RanksOf(STable& table, const std::vector<UINT>& ids, const FName& name, const FMakeKey& make,
               const std::shared_ptr<const void>& names, std::vector<uint32_t>& ranks, bool& kept);

  mutable std::mutex m_lock;
  std::vector<std::unique_ptr<STable>> m_tables;  // the one used last at the end
  size_t m_keysMade = 0;
};
