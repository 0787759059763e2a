// CRKQueryScript (RKQueryScript.h): the file arguments, the duplicate and
// similarity searches on the owned engine query, and the chain of named
// filter definitions.
#include "src/app/atlclasses/RKQueryScript.h"

#include <algorithm>
#include <climits>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryVisual.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKQueryResult.h"

namespace {

// The match filter's mode and orientation for a VisualQueryType: shape and
// colour layout or dominant colours, each with or without favouring the
// original's orientation; a value outside the type favours it with the layout.
void QueryScriptVisualParams(VisualQueryType type, CRKQueryMatch::SParams& params) {
  const bool dominant = type == rkvqtDominantColors || type == rkvqtDominantColorsFavorSameOrientation;
  const bool plain = type == rkvqtShapeandColor || type == rkvqtDominantColors;
  params.Mode = dominant ? CRKQueryMatch::eModeDominantColor : CRKQueryMatch::eModeSimilar;
  params.Flags = plain ? 0u : static_cast<UINT>(CRKQueryMatch::eFlagOrientation);
}

// Between two definitions of a chain: an original whose group the
// definition left empty is no original of the next one, and the next one
// sees only the files this one matched.
void QueryScriptNarrowChain(const CRKQueryBase::CResultSet& result, CBitVector& originals, CBitVector& scope) {
  for (const auto& [original, entries] : result.Entries())
    if (original != 0 && entries.empty()) originals.Clear(original);
  CBitVector matches;
  result.GetMatches(matches);
  scope &= matches;
}

}  // namespace

CRKQueryScript::CRKQueryScript() {
  CRKEngine5* engine = RKGetEngine();
  m_query = std::make_unique<CRKQuery>(engine ? engine->QueryManager() : nullptr);
}

CRKQueryScript::~CRKQueryScript() = default;

HRESULT CRKQueryScript::ReadOriginals(IFiles* files, std::vector<UINT>& ids) const {
  CFilesScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(files, IID_IFiles, &object);
  if (FAILED(hr)) return hr;
  if (object->List().empty()) return ReportRefusal(kEmptyFilesRefusal);
  ids = object->List();
  return S_OK;
}

HRESULT CRKQueryScript::ReadScope(const VARIANT& scope, bool& scoped, CBitVector& ids) {
  scoped = false;
  VARIANT value;
  if (FAILED(VariantCopyInd(&value, &scope)) || value.vt != VT_DISPATCH || value.pdispVal == nullptr) return S_OK;
  // An object that is no Files collection is no scope; one that claims to
  // be one must be ours.
  void* asFiles = nullptr;
  if (FAILED(value.pdispVal->QueryInterface(IID_IFiles, &asFiles)) || asFiles == nullptr) return S_OK;
  static_cast<IFiles*>(asFiles)->Release();
  CFilesScript* files = nullptr;
  if (const HRESULT hr = RKGetScriptObject(value.pdispVal, IID_IFiles, &files); FAILED(hr)) return hr;
  ids = CBitVector(files->List());
  scoped = true;
  return S_OK;
}

void CRKQueryScript::StartSearch(ESearchKind kind, bool scoped) {
  m_kind = kind;
  m_query->Clear();
  m_query->ResetResults();
  // 3: the originals within the given scope; 5: the whole database.
  m_query->Flags() = scoped ? DWORD(3) : DWORD(CRKQuery::eDefaultFlags);
  m_query->EnableQuery(CRKQueryBase::eQueryMatch, true);
}

HRESULT CRKQueryScript::get_Result(IRKQueryResult** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKQueryResult* result = CRKQueryResult::Create(m_query->Result(), m_kind);
    if (result == nullptr) return E_FAIL;
    return RKHandOut(result, IID_IRKQueryResult, pVal);
  });
}

HRESULT CRKQueryScript::FindBinaryDuplicates(IFiles* OriginalFiles, VARIANT Scope, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result) || OriginalFiles == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    if (const HRESULT hr = ReadOriginals(OriginalFiles, ids); FAILED(hr)) return hr;
    CBitVector scope;
    bool scoped = false;
    if (const HRESULT hr = ReadScope(Scope, scoped, scope); FAILED(hr)) return hr;
    StartSearch(eKindBinaryDuplicates, scoped);
    auto* match = static_cast<CRKQueryMatch*>(m_query->GetQuery(CRKQueryBase::eQueryMatch));
    if (match == nullptr) return S_OK;
    CRKQueryMatch::SParams params = match->Params();
    params.Mode = CRKQueryMatch::eModeCheckSum;
    match->SetParams(params);
    const CBitVector originals(ids);
    *Result = m_query->Run(&originals, scoped ? &scope : nullptr) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CRKQueryScript::FindVisuallySimilarFiles(IFiles* OriginalFiles, VARIANT Scope, VisualQueryType Type,
                                                 VisualQueryShapeWeight /*ShapeWeight*/, ULONG MaxMatches,
                                                 VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result) || OriginalFiles == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    if (const HRESULT hr = ReadOriginals(OriginalFiles, ids); FAILED(hr)) return hr;
    CBitVector scope;
    bool scoped = false;
    if (const HRESULT hr = ReadScope(Scope, scoped, scope); FAILED(hr)) return hr;
    StartSearch(eKindVisuallySimilar, scoped);
    CRKQueryManager* manager = m_query->QueryManager();
    if (manager == nullptr) return S_OK;
    // A filter of its own with the defaults; the shape weight has no part in
    // the search (the edge weight stays 1).
    CRKQueryMatch filter(m_query.get());
    CRKQueryMatch::SParams params = filter.Params();
    params.MaxResults = static_cast<int>(std::min<ULONG>(MaxMatches, INT_MAX));
    QueryScriptVisualParams(Type, params);
    filter.SetParams(params);
    const CBitVector originals(ids);
    const bool ran = manager->RunVisualQuery(&filter, m_query->Result(), &originals, scoped ? &scope : nullptr);
    *Result = ran ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

bool CRKQueryScript::FilterNames(std::vector<CString>& names) const {
  CRKQueryManager* manager = m_query->QueryManager();
  CRKQueryStack stack;
  if (manager == nullptr || !manager->GetQueries(stack)) return false;
  for (const CRKQuery* definition : stack) names.push_back(definition->Name());
  return true;
}

HRESULT CRKQueryScript::GetFilters(VARIANT* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CString> names;
    FilterNames(names);
    return RKTextArray(names, Result);
  });
}

HRESULT CRKQueryScript::ClearFilters() {
  const CRKModuleState moduleState;
  m_filters.clear();
  return S_OK;
}

HRESULT CRKQueryScript::AddFilter(BSTR FilterName, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result) || FilterName == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    const CString name(std::u16string_view(FilterName, SysStringLen(FilterName)));
    std::vector<CString> names;
    FilterNames(names);
    // Names match exactly, with regard to case.
    if (std::find(names.begin(), names.end(), name) == names.end()) return S_OK;
    *Result = VARIANT_TRUE;
    if (std::find(m_filters.begin(), m_filters.end(), name) == m_filters.end()) m_filters.push_back(name);
    return S_OK;
  });
}

void CRKQueryScript::RunFilterChain(const std::vector<UINT>& files) {
  CRKQueryManager* manager = m_query->QueryManager();
  CRKQueryStack stack;
  if (manager == nullptr || !manager->GetQueries(stack)) return;
  // The first definition of each loaded name, in loading order; one that
  // filters nothing takes no part.
  std::vector<CRKQuery*> chain;
  for (const CString& name : m_filters) {
    const auto found =
        std::find_if(stack.begin(), stack.end(), [&](const CRKQuery* definition) { return definition->Name() == name; });
    if (found != stack.end() && (*found)->HasEnabled()) chain.push_back(*found);
  }
  CBitVector originals(files), scope(files);
  for (size_t i = 0; i < chain.size(); ++i) {
    CRKQuery& definition = *chain[i];
    // A cancelled or failed run ends the chain with the query's result empty.
    if (!definition.Run(&originals, &scope)) return;
    if (i + 1 == chain.size()) {
      m_query->Result() = definition.Result();
      return;
    }
    QueryScriptNarrowChain(definition.Result(), originals, scope);
  }
}

HRESULT CRKQueryScript::ApplyFilters(IFiles* OriginalFiles) {
  const CRKModuleState moduleState;
  if (OriginalFiles == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    if (const HRESULT hr = ReadOriginals(OriginalFiles, ids); FAILED(hr)) return hr;
    m_query->Clear();
    m_query->ResetResults();
    if (!m_filters.empty()) RunFilterChain(ids);
    return S_OK;
  });
}
