// The filters on collections, categories and folders.
#include "engine/query/RKQueryCollections.h"

#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/query/RKQuery.h"

namespace {

// Version 2 added the invert flag at the end of the record. Load reads it only from version 2 on,
// so older records stay readable.
constexpr WORD kQueryColsRecordVersion = 2;
constexpr WORD kQueryPlacesRecordVersion = 1;  // categories and folders
// The value that the engine and group calls below are compared with; with another value the item
// or folder contributes no files.
constexpr DWORD kQueryPlacesSuccess = 10001;

// What the entries brought in, what they took out, and which of the two
// they used; the result the categories and the folders filters hand over.
CBitVector QueryPlacesResult(const CBitVector& scope, CBitVector&& included, const CBitVector& excluded,
                             bool sawInclusion, bool sawExclusion) {
  // With the scope {1,2,3,4}, included {2,3} and excluded {3} give {2}; excluded {3} alone gives
  // {1,2,4}; no usable entry gives an empty result. The flags decide, not the vectors, so an
  // inclusion that matched nothing does not fall back to the whole scope. The caller must have
  // limited included to the scope.
  CBitVector result;
  if (sawInclusion)
    result = std::move(included);
  else if (sawExclusion)
    result = scope;
  if (sawExclusion && !excluded.IsEmpty()) rk::SubtractFiles(result, excluded);
  return result;
}

}  // namespace

// ---- collections

CRKQueryCols::CRKQueryCols(CRKQuery* query) : CRKQueryBase(eQueryCols, query) {}

// The parameters are compared with the defaults just set, so equal ones keep the stamp of
// construction.
CRKQueryCols::CRKQueryCols(CRKQuery* query, const SParams& params) : CRKQueryCols(query) { SetParams(params); }

CRKQueryCols::CRKQueryCols(const CRKQueryCols& other) = default;

CRKQueryCols& CRKQueryCols::operator=(const CRKQueryCols& other) = default;

CRKQueryCols::~CRKQueryCols() = default;

void CRKQueryCols::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryCols::Clone() const { return new CRKQueryCols(*this); }

// The base call has already touched the stamp, so the defaults are assigned directly.
void CRKQueryCols::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryCols::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryCols::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  // Without an engine or a scope the run counts as done, and the result has no key at all, not
  // even 0.
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CRKCollectionManager& manager = engine->CollectionManager();
  const bool any = m_params.Mode == eModeAny;
  CBitVector result;
  // Intersecting needs a full start: from an empty vector the first &= would leave nothing. In the
  // any mode the vector starts empty and grows.
  if (m_params.Mode == eModeAll) result = *scope;
  for (const SItem& item : m_params.Items) {
    if (Canceled()) break;
    CBitVector files;
    // A collection that cannot be read is passed over, so in the all mode it does not empty the
    // result.
    if (!manager.GetCollectionOids(item.CollectionId, files)) continue;
    files &= *scope;
    // Items act in list order, and an exclusion takes files only from what has been gathered so
    // far. In the any mode, including {1,2}, excluding {2} and including {2,3} gives {1}, then
    // {1,2,3} at the end.
    if (!item.Include)
      rk::SubtractFiles(result, files);
    else if (any)
      result |= files;
    else
      result &= files;
  }
  // Tested before the inversion, so a half-gathered result is neither complemented nor handed
  // over; the set stays empty.
  if (Canceled()) {
    out.Touch();
    return false;
  }
  if (m_params.Invert) {
    // The complement within what the query runs over; a filter run outside
    // a query, or a query without a scope, takes the run's scope.
    const CBitVector* whole = Query() && Query()->Scope() ? Query()->Scope() : scope;
    // Works on a copy, since the scope belongs to the query or the caller. With {1,2,3,4,5} as the
    // whole and {2,4} as the result, {1,3,5} remains.
    CBitVector rest(*whole);
    rk::SubtractFiles(rest, result);
    result = std::move(rest);
  }
  out.Add(0, result);
  out.Touch();
  return true;
}

void CRKQueryCols::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryColsRecordVersion << m_params.Mode << static_cast<UINT>(m_params.Items.size());
  for (const SItem& item : m_params.Items) *file << item.CollectionId << item.Include;
  *file << static_cast<int>(m_params.Invert ? 1 : 0);
}

void CRKQueryCols::Load(CRKFile* file) {
  // LoadItems appends, so the old items must go first, and Invert must be back at false for a
  // version 1 record. Assigning directly rather than through SetParams keeps the stamp read from
  // the head.
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode;
  // An item takes at least 5 bytes: 4 for the id and 1 for the flag.
  LoadItems(*file, m_params.Items, [&](SItem& item) { *file >> item.CollectionId >> item.Include; }, 5);
  if (version >= 2) {
    int invert = 0;
    *file >> invert;
    m_params.Invert = invert != 0;
  }
}

// ---- categories

CRKQueryCats::CRKQueryCats(CRKQuery* query) : CRKQueryBase(eQueryCats, query) {}

CRKQueryCats::CRKQueryCats(CRKQuery* query, const SParams& params) : CRKQueryCats(query) { SetParams(params); }

CRKQueryCats::CRKQueryCats(const CRKQueryCats& other) = default;

CRKQueryCats& CRKQueryCats::operator=(const CRKQueryCats& other) = default;

CRKQueryCats::~CRKQueryCats() = default;

void CRKQueryCats::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryCats::Clone() const { return new CRKQueryCats(*this); }

void CRKQueryCats::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryCats::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryCats::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CRKCatalog& catalog = engine->Catalog();
  const bool any = m_params.Mode == eModeAny;
  // Inclusions and exclusions are gathered apart and joined at the end, so unlike with collections
  // an exclusion also removes files that a later item includes.
  CBitVector included;
  CBitVector excluded;
  if (m_params.Mode == eModeAll) included = *scope;
  bool sawInclusion = false;
  bool sawExclusion = false;
  for (const SItem& item : m_params.Items) {
    if (Canceled()) break;
    const bool evaluated = item.Kind == eKindEvaluated || item.Kind == eKindExcludeEvaluated;
    const bool include = item.Kind == eKindEvaluated || item.Kind == eKindCalculated;
    // An unknown kind, as a stored record may hold, is skipped without setting either flag.
    if (!include && item.Kind != eKindExcludeEvaluated && item.Kind != eKindExcludeCalculated) continue;
    CRKGroup5 group;
    if (engine->GetGroup(item.CategoryId, &group) != kQueryPlacesSuccess) continue;
    CBitVector working;
    const DWORD computed = evaluated ? group.Evaluate(catalog, working) : group.Calculate(catalog, working);
    // The item still counts after a failed computation and sets its flag below, unlike one whose
    // category was not found.
    if (computed != kQueryPlacesSuccess) working.Reset();
    if (include) {
      // Only inclusions need the limit to the scope; excluded files outside it have nothing to be
      // taken from.
      working &= *scope;
      if (any)
        included |= working;
      else
        included &= working;
      sawInclusion = true;
    } else {
      excluded |= working;
      sawExclusion = true;
    }
  }
  if (Canceled()) {
    out.Touch();
    return false;
  }
  out.Add(0, QueryPlacesResult(*scope, std::move(included), excluded, sawInclusion, sawExclusion));
  out.Touch();
  return true;
}

void CRKQueryCats::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryPlacesRecordVersion << m_params.Mode << static_cast<UINT>(m_params.Items.size());
  for (const SItem& item : m_params.Items) *file << item.CategoryId << item.Kind;
}

void CRKQueryCats::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version >> m_params.Mode;
  // The least size of an item is 8 bytes, 4 for the id and 4 for the kind.
  LoadItems(*file, m_params.Items, [&](SItem& item) { *file >> item.CategoryId >> item.Kind; }, 8);
}

// ---- folders

CRKQueryFolders::CRKQueryFolders(CRKQuery* query) : CRKQueryBase(eQueryFolders, query) {}

CRKQueryFolders::CRKQueryFolders(CRKQuery* query, const SParams& params) : CRKQueryFolders(query) {
  SetParams(params);
}

CRKQueryFolders::CRKQueryFolders(const CRKQueryFolders& other) = default;

CRKQueryFolders& CRKQueryFolders::operator=(const CRKQueryFolders& other) = default;

CRKQueryFolders::~CRKQueryFolders() = default;

void CRKQueryFolders::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryFolders::Clone() const { return new CRKQueryFolders(*this); }

void CRKQueryFolders::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryFolders::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryFolders::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  CBitVector included;
  CBitVector excluded;
  bool sawInclusion = false;
  bool sawExclusion = false;
  for (const SItem& item : m_params.Items) {
    if (Canceled()) break;
    std::vector<UINT> folders;
    switch (item.Kind) {
      case eKindServer:
        // The cast chooses the overload of GetTopFolders that takes a string; the medium case
        // passes a number and so gets the one with the serial.
        if (engine->GetTopFolders(folders, item.Location.GetString(), static_cast<LPCWSTR>(nullptr)) !=
            kQueryPlacesSuccess)
          folders.clear();
        break;
      case eKindMedium:
        if (engine->GetTopFolders(folders, item.Location.GetString(), static_cast<ULONG>(item.Serial)) !=
            kQueryPlacesSuccess)
          folders.clear();
        break;
      case eKindFolder:
        folders.push_back(item.FolderId);
        break;
      default:
        break;
    }
    // The four modes split into two independent questions, include or exclude and with or without
    // subfolders. A value outside the four acts as a plain inclusion of the single folder.
    const bool exclude = item.Mode == eModeExclude || item.Mode == eModeExcludeTree;
    const bool tree = item.Mode == eModeIncludeTree || item.Mode == eModeExcludeTree;
    for (UINT folder : folders) {
      CBitVector files;
      if (engine->GetFolderFiles(folder, files, tree) != kQueryPlacesSuccess) continue;
      if (exclude) {
        excluded |= files;
        sawExclusion = true;
      } else {
        included |= files;
        sawInclusion = true;
      }
    }
  }
  if (Canceled()) {
    out.Touch();
    return false;
  }
  // One intersection after the loop is enough, because folders are only ever united; there is no
  // mode that requires all of them.
  included &= *scope;
  out.Add(0, QueryPlacesResult(*scope, std::move(included), excluded, sawInclusion, sawExclusion));
  out.Touch();
  return true;
}

void CRKQueryFolders::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryPlacesRecordVersion << static_cast<UINT>(m_params.Items.size());
  for (const SItem& item : m_params.Items)
    *file << item.Kind << item.Mode << item.FolderId << item.Location << item.Serial;
}

void CRKQueryFolders::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  WORD version = 0;
  *file >> version;
  // Kind, mode, folder id and serial take 16 bytes, which leaves 4 of the 20 as the least for the
  // location. The order must match Store.
  LoadItems(*file, m_params.Items,
            [&](SItem& item) { *file >> item.Kind >> item.Mode >> item.FolderId >> item.Location >> item.Serial; },
            20);
}
