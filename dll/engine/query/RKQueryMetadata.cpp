// The metadata text filter and the metadata-values filter: parameters,
// stored forms and runs through the query manager.
#include "engine/query/RKQueryMetadata.h"

#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"

namespace {

// Store writes this number ahead of the fields. Load needs it only at the end of the record: below
// 2 the record stops after the pattern and Flags stays 0.
constexpr WORD kQueryMetadataVersion = 2;
constexpr WORD kQueryMDValuesVersion = 1;

// A filter without a query yields null here, which both Run methods turn into a plain false.
CRKQueryManager* QueryMetadataManager(CRKQuery* query) { return query ? query->QueryManager() : nullptr; }

}  // namespace

// ---- CRKQueryMetadata

bool CRKQueryMetadata::SParams::operator==(const SParams& other) const {
  // Groups and Tags compare element by element in order, so {3, 5} and {5, 3} count as different
  // parameters.
  return Op == other.Op && ScopeKind == other.ScopeKind && Option == other.Option && Groups == other.Groups &&
         Tags == other.Tags && Pattern == other.Pattern && Flags == other.Flags;
}

CRKQueryMetadata::CRKQueryMetadata(CRKQuery* query) : CRKQueryBase(eQueryMetadata, query) {}

CRKQueryMetadata::CRKQueryMetadata(CRKQuery* query, const SParams& params) : CRKQueryMetadata(query) {
  SetParams(params);
}

CRKQueryMetadata::CRKQueryMetadata(const CRKQueryMetadata& other) = default;

CRKQueryMetadata& CRKQueryMetadata::operator=(const CRKQueryMetadata& other) {
  if (this == &other) return *this;
  CRKQueryBase::operator=(other);
  m_params = other.m_params;
  return *this;
}

CRKQueryMetadata::~CRKQueryMetadata() = default;

void CRKQueryMetadata::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

// The copy comes from new as a raw pointer, so whoever calls this takes over its deletion.
CRKQueryBase* CRKQueryMetadata::Clone() const { return new CRKQueryMetadata(*this); }

void CRKQueryMetadata::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

// The order of the writes is the record format, and Load repeats it step by step. Each list is
// preceded by its count. A new field belongs at the end, with a higher version, as was done for
// Flags.
void CRKQueryMetadata::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryMetadataVersion << m_params.Op << m_params.ScopeKind << m_params.Option;
  *file << static_cast<unsigned int>(m_params.Groups.size());
  for (UINT id : m_params.Groups) *file << static_cast<unsigned int>(id);
  *file << static_cast<unsigned int>(m_params.Tags.size());
  for (UINT id : m_params.Tags) *file << static_cast<unsigned int>(id);
  *file << m_params.Pattern << static_cast<unsigned int>(m_params.Flags);
}

void CRKQueryMetadata::Load(CRKFile* file) {
  CRKQueryBase::Load(file);
  // Without this reset, an object loaded a second time from a version 1 record would keep the
  // Flags of its earlier parameters.
  m_params = SParams();
  WORD version = 0;
  *file >> version >> m_params.Op >> m_params.ScopeKind >> m_params.Option;
  // A stored id takes four bytes, the element size given to ReadCount. The list must have its
  // final size before the loop, which reads into existing elements by reference.
  m_params.Groups.resize(file->ReadCount(4));
  for (UINT& id : m_params.Groups) *file >> id;
  m_params.Tags.resize(file->ReadCount(4));
  for (UINT& id : m_params.Tags) *file >> id;
  *file >> m_params.Pattern;
  if (version >= 2) {
    unsigned int flags = 0;
    *file >> flags;
    m_params.Flags = flags;
  }
}

bool CRKQueryMetadata::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryMetadata::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKQueryManager* manager = QueryMetadataManager(Query());
  CRKEngine5* engine = Engine();
  if (!manager || !engine) return false;
  try {
    CBitVector files;
    // At most one of the two lists is passed. With eScopeAllTags both pointers are null, and a
    // list left over from another scope kind has no effect.
    const bool found = manager->SearchMetabase(
        m_params.Pattern, static_cast<ESearchOp>(m_params.Op), files,
        m_params.ScopeKind == eScopeGroups ? &m_params.Groups : nullptr,
        m_params.ScopeKind == eScopeTags ? &m_params.Tags : nullptr, scope, engine->Metabase().LangID(),
        m_params.Flags);
    // A failed search is no empty result: the failure reaches the caller.
    if (!found) return false;
    out.Add(0, files);
    // A cancel noticed here returns false although the files are already in out, so callers must
    // go by the return value and not by the content.
    return !Canceled();
  } catch (...) {
    // The exception ends here: it is logged if there is a log file, and the caller sees the same
    // false as for a failed search.
    if (LogFile()) LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// ---- CRKQueryMDValues

bool CRKQueryMDValues::SParams::operator==(const SParams& other) const {
  return Mode == other.Mode && Tag == other.Tag && Negate == other.Negate && Values == other.Values;
}

// The id comes from the caller, unlike in CRKQueryMetadata, because one query holds several
// filters of this type.
CRKQueryMDValues::CRKQueryMDValues(CRKQuery* query, EQueryID id) : CRKQueryBase(id, query) {}

CRKQueryMDValues::CRKQueryMDValues(CRKQuery* query, EQueryID id, const SParams& params)
    : CRKQueryMDValues(query, id) {
  SetParams(params);
}

CRKQueryMDValues::CRKQueryMDValues(const CRKQueryMDValues& other) = default;

CRKQueryMDValues& CRKQueryMDValues::operator=(const CRKQueryMDValues& other) {
  if (this == &other) return *this;
  CRKQueryBase::operator=(other);
  m_params = other.m_params;
  return *this;
}

CRKQueryMDValues::~CRKQueryMDValues() = default;

void CRKQueryMDValues::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryMDValues::Clone() const { return new CRKQueryMDValues(*this); }

void CRKQueryMDValues::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

void CRKQueryMDValues::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  *file << kQueryMDValuesVersion << m_params.Mode << static_cast<unsigned int>(m_params.Tag) << m_params.Negate;
  *file << static_cast<unsigned int>(m_params.Values.size());
  for (const SMDQueryValue& value : m_params.Values)
    *file << static_cast<int>(value.Flags) << value.Value;
}

void CRKQueryMDValues::Load(CRKFile* file) {
  CRKQueryBase::Load(file);
  // The loop below only appends, so values from an earlier load would stay in front of the new
  // ones without this reset.
  m_params = SParams();
  WORD version = 0;
  unsigned int tag = 0;
  *file >> version >> m_params.Mode >> tag >> m_params.Negate;
  m_params.Tag = tag;
  // A value: its flag word and the length of its text at least.
  const unsigned int count = file->ReadCount(8);
  for (unsigned int i = 0; i < count; ++i) {
    int flags = 0;
    CString text;
    *file >> flags >> text;
    // The flags travel as a signed int and return to DWORD by a cast that keeps all 32 bits.
    m_params.Values.emplace_back(text, static_cast<DWORD>(flags));
  }
}

bool CRKQueryMDValues::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryMDValues::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  // This comes before Negate is looked at, so a negated filter without a tag also passes nothing
  // instead of everything.
  if (m_params.Tag == 0) return true;
  CRKQueryManager* manager = QueryMetadataManager(Query());
  CRKEngine5* engine = Engine();
  if (!manager || !engine) return false;
  // Query() cannot be null here, since a null query gives no manager and has returned above. The
  // scope itself may be null, which the negation below handles.
  const CBitVector* queryScope = Query()->Scope();
  CBitVector files;
  bool found = false;
  if (m_params.Mode == eModeNonEmpty) {
    found = manager->GetFilesForValues(m_params.Tag, {}, files, queryScope, CRKQueryManager::eGFVNonEmpty, false);
  } else {
    // Any mode other than eModeAll and eModeNonEmpty ends up as eGFVAny, so an unknown number from
    // a record behaves like eModeAny.
    found = manager->GetFilesForValues(m_params.Tag, m_params.Values, files, queryScope,
                                       m_params.Mode == eModeAll ? CRKQueryManager::eGFVAll
                                                                 : CRKQueryManager::eGFVAny,
                                       false);
  }
  // The return must precede the negation: the empty set of a failed search would otherwise turn
  // into the whole scope.
  if (!found) return false;
  // The complement is taken within the same scope the search used, or within the engine's files if
  // there is none. With scope {1, 2, 3, 4} and found files {2, 4}, the result is {1, 3}.
  if (m_params.Negate) {
    CBitVector rest;
    if (queryScope)
      rest = *queryScope;
    else
      engine->GetFiles(rest);
    for (UINT id = files.NextSet(0); id != 0xFFFFFFFF; id = files.NextSet(id + 1)) rest.Clear(id);
    files = rest;
  }
  out.Add(0, files);
  return !Canceled();
}
