/*
 * Three filters accept files by where they belong. Each holds a list of items, and its Run turns
 * them into one bit vector that goes into the result set under the key 0. Parameters are plain
 * values: SetParams hands them to the base, which touches the stamp only when they differ from the
 * current ones. Run reaches the engine through the owning query and needs a scope; without either
 * it gives an empty result. Store and Load handle the base head first and the items after it, so
 * the item fields determine the stored record.
 */
#pragma once
// The filters on where a file belongs: its collections, its categories and
// its folders (single folders, whole media, servers and drives), each
// included or excluded.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

// Exclusions work on the running result, so the order of the items matters here.
class RKENGINE_API CRKQueryCols : public CRKQueryBase {
 public:
  // Any unites the included collections, all intersects them starting from the scope. Stored as an
  // int, so the values must stay.
  enum EMode : int { eModeAny = 0, eModeAll = 1 };
  struct RKENGINE_API SItem {
    int CollectionId = 0;
    bool Include = true;
    SItem() = default;
    SItem(int collectionId, bool include) : CollectionId(collectionId), Include(include) {}
    // AssignParams relies on these comparisons: a field left out here could change without
    // touching the stamp, and an outdated cached result would pass as current.
    bool operator==(const SItem& other) const {
      return CollectionId == other.CollectionId && Include == other.Include;
    }
  };
  struct RKENGINE_API SParams {
    int Mode = eModeAny;
    // Order is part of equality, so the same items in another order count as new parameters.
    std::vector<SItem> Items;
    bool Invert = false;  // the complement within the query's scope
    bool operator==(const SParams& other) const {
      return Mode == other.Mode && Items == other.Items && Invert == other.Invert;
    }
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryCols(CRKQuery* query);
  CRKQueryCols(CRKQuery* query, const SParams& params);
  CRKQueryCols(const CRKQueryCols& other);
  CRKQueryCols& operator=(const CRKQueryCols& other);
  ~CRKQueryCols() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

// The order of the items does not affect the result, since exclusions are subtracted after the
// last item.
class RKENGINE_API CRKQueryCats : public CRKQueryBase {
 public:
  // Applies to the inclusions only; exclusions are united in both modes.
  enum EMode : int { eModeAny = 0, eModeAll = 1 };
  // Evaluated: the assigned files and the formula's; calculated: the whole
  // file set with the sub-categories, through the category cache.
  enum EKind : int { eKindEvaluated = 1, eKindCalculated = 2, eKindExcludeEvaluated = 3, eKindExcludeCalculated = 4 };
  struct RKENGINE_API SItem {
    UINT CategoryId = 0;
    // Carries two choices in one number: how the files are computed and whether they are included
    // or excluded.
    int Kind = eKindEvaluated;
    SItem() = default;
    SItem(UINT categoryId, int kind) : CategoryId(categoryId), Kind(kind) {}
    bool operator==(const SItem& other) const { return CategoryId == other.CategoryId && Kind == other.Kind; }
  };
  struct RKENGINE_API SParams {
    int Mode = eModeAny;
    // With exclusions alone the filter accepts the rest of the scope; with no items it accepts
    // nothing.
    std::vector<SItem> Items;
    bool operator==(const SParams& other) const { return Mode == other.Mode && Items == other.Items; }
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryCats(CRKQuery* query);
  CRKQueryCats(CRKQuery* query, const SParams& params);
  CRKQueryCats(const CRKQueryCats& other);
  CRKQueryCats& operator=(const CRKQueryCats& other);
  ~CRKQueryCats() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

// Has no any or all mode: a file passes when at least one inclusion holds it and no exclusion
// does. With exclusions alone the whole scope is the start.
class RKENGINE_API CRKQueryFolders : public CRKQueryBase {
 public:
  // Server or drive: the top-level folders there; medium: those with the
  // medium's serial as well (0: any); folder: one folder by id.
  enum EKind : int { eKindServer = 0, eKindMedium = 1, eKindFolder = 2 };
  // Belongs to the single item, so one list can mix folders with and without their subfolders.
  enum EMode : int { eModeInclude = 1, eModeIncludeTree = 2, eModeExclude = 3, eModeExcludeTree = 4 };
  struct RKENGINE_API SItem {
    int Kind = eKindFolder;
    int Mode = eModeInclude;
    // Read only for eKindFolder; the other kinds find their folders through Location.
    UINT FolderId = 0;
    // Used for servers and media, ignored for a single folder, yet always compared and stored.
    CString Location;
    // Passed on only for eKindMedium.
    UINT Serial = 0;
    SItem() = default;
    // The defaults suit a single folder, which needs neither location nor serial.
    SItem(int kind, int mode, UINT folderId, const CString& location = CString(), UINT serial = 0)
        : Kind(kind), Mode(mode), FolderId(folderId), Location(location), Serial(serial) {}
    bool operator==(const SItem& other) const {
      return Kind == other.Kind && Mode == other.Mode && FolderId == other.FolderId && Location == other.Location &&
             Serial == other.Serial;
    }
  };
  struct RKENGINE_API SParams {
    std::vector<SItem> Items;
    bool operator==(const SParams& other) const { return Items == other.Items; }
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryFolders(CRKQuery* query);
  CRKQueryFolders(CRKQuery* query, const SParams& params);
  CRKQueryFolders(const CRKQueryFolders& other);
  CRKQueryFolders& operator=(const CRKQueryFolders& other);
  ~CRKQueryFolders() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
