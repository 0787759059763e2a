// CRKSearchEngine (RKSearchEngine.h): the filters resolved to tag-group and
// tag ids with bound terms, the one call of the metadata search, and the
// object's file scope.
#include "src/app/atlclasses/RKSearchEngine.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKSearchEngineResult.h"

namespace {

constexpr const char16_t* kSearchEngineGroupTable = u"md_tag_group";
constexpr const char16_t* kSearchEngineTagTable = u"md_tag";

// The open database's engine; null while none is open.
CRKEngine5* SearchEngineOpenEngine() {
  CRKEngine5* engine = RKGetEngine();
  return engine != nullptr && engine->IsOpen() ? engine : nullptr;
}

CString SearchEngineText(BSTR text) {
  return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString();
}

// "SELECT DISTINCT oid FROM <table> WHERE (id LIKE '%' || ?1 || '%') OR ...":
// one numbered parameter per term, so a term is only ever compared. The
// terms' own '%' and '_' stay wildcards of the comparison.
CString SearchEngineFilterSql(const char16_t* table, size_t terms) {
  CString sql;
  sql.Format(u"SELECT DISTINCT oid FROM %s WHERE ", table);
  for (size_t i = 0; i < terms; ++i) {
    CString condition;
    condition.Format(u"%s(id LIKE '%%' || ?%lu || '%%')", i == 0 ? u"" : u" OR ", static_cast<ULONG>(i + 1));
    sql += condition;
  }
  return sql;
}

}  // namespace

bool CRKSearchEngine::FilterIds(const char16_t* table, const CString& filter, std::vector<UINT>& ids) {
  ids.clear();
  std::vector<CString> terms;
  VXStringHelper::Tokenize(filter, terms, u';', 0, false, false);
  // Only separators: no term, so no filter (rather than a statement without a condition).
  if (terms.empty()) return true;
  CRKEngine5* engine = SearchEngineOpenEngine();
  if (engine == nullptr) return false;
  CRKSQLite::CStatement statement(&engine->DB());
  int rc = statement.Prepare(SearchEngineFilterSql(table, terms.size()));
  for (size_t i = 0; rc == 0 && i < terms.size(); ++i) rc = statement.BindString(static_cast<int>(i) + 1, terms[i]);
  const bool fetched = rc == 0 && statement.ExecuteAndFetch(ids, 0) == 101;
  statement.Finalize();
  if (!fetched) ids.clear();
  return fetched;
}

bool CRKSearchEngine::RunQuery(const CString& pattern, const CString& groupFilter, const CString& tagFilter,
                               const CString& lang, LONG limit, std::vector<SRecord>& records) const {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKSearchEngine::RunQuery", __LINE__, kSource);
  records.clear();
  try {
    CRKEngine5* engine = SearchEngineOpenEngine();
    if (engine == nullptr || engine->QueryManager() == nullptr) return false;
    std::vector<UINT> groups, tags;
    ULONG flags = 0;
    bool filtered = true;
    if (groupFilter == kSearchScopeFilter) {
      // The store's own list of searched tags; the tag filter is not looked at.
      flags = CRKQueryManager::eSearchDefaultTags;
    } else if (groupFilter == kFileNameFilter) {
      tags.push_back(engine->Metabase().GetTagOid(mbslot::kFileName));
    } else {
      filtered = FilterIds(kSearchEngineGroupTable, groupFilter, groups) &&
                 FilterIds(kSearchEngineTagTable, tagFilter, tags);
    }
    // A filter whose statement failed would widen the search to every tag: nothing is searched.
    if (!filtered) return false;
    const bool found = engine->QueryManager()->SearchMetabase(
        pattern, CRKQueryBase::eOpContains, records, groups.empty() ? nullptr : &groups,
        tags.empty() ? nullptr : &tags, m_scopeSet ? &m_scope : nullptr, lang.GetString(), flags);
    if (!found) return false;
    // The metadata search takes an empty language for any; here it names
    // the values stored without one.
    if (lang.IsEmpty())
      records.erase(std::remove_if(records.begin(), records.end(),
                                   [](const SRecord& record) { return !record.Value.LangID().IsEmpty(); }),
                    records.end());
    if (limit > 0 && records.size() > static_cast<size_t>(limit)) records.resize(static_cast<size_t>(limit));
    return true;
  } catch (...) {
    RKLogMemberException(__LINE__, kSource);
    records.clear();
    return false;
  }
}

CRKSearchEngine::SArguments CRKSearchEngine::ReadArguments(BSTR pattern, const VARIANT& groupFilter,
                                                           const VARIANT& tagFilter, const VARIANT& lang,
                                                           const VARIANT& limit) {
  // A value that cannot be converted counts as omitted.
  SArguments arguments;
  arguments.pattern = SearchEngineText(pattern);
  RKOptionalString(groupFilter, CString(), arguments.groupFilter);
  RKOptionalString(tagFilter, CString(), arguments.tagFilter);
  RKOptionalString(lang, CString(), arguments.lang);
  RKOptionalLong(limit, 0, arguments.limit);
  return arguments;
}

HRESULT CRKSearchEngine::Query(BSTR Pattern, VARIANT GroupFilter, VARIANT TagFilter, VARIANT Lang, VARIANT Limit,
                               IRKSearchEngineResult** Results) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Results)) return ReportInvalidArgument();
  *Results = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const SArguments a = ReadArguments(Pattern, GroupFilter, TagFilter, Lang, Limit);
    CRKSearchEngineResult* result = CRKSearchEngineResult::Create();
    if (result == nullptr || FAILED(RKHandOut(result, IID_IRKSearchEngineResult, Results))) return S_OK;
    // The outcome is not reported: a failed search leaves the result empty.
    RunQuery(a.pattern, a.groupFilter, a.tagFilter, a.lang, a.limit, result->Records());
    return S_OK;
  });
}

HRESULT CRKSearchEngine::QueryFiles(BSTR Pattern, VARIANT Filter, VARIANT TagFilter, VARIANT Lang, VARIANT Limit,
                                    IFiles** ppFiles) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppFiles)) return ReportInvalidArgument();
  *ppFiles = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const SArguments a = ReadArguments(Pattern, Filter, TagFilter, Lang, Limit);
    CFilesScript* files = CFilesScript::Create({});
    if (files == nullptr) return E_FAIL;
    if (const HRESULT hr = RKHandOut(files, IID_IFiles, ppFiles); FAILED(hr)) return hr;
    std::vector<SRecord> records;
    RunQuery(a.pattern, a.groupFilter, a.tagFilter, a.lang, a.limit, records);
    // Each file once, ascending: the limit counts records, not files.
    CBitVector found;
    for (const SRecord& record : records) found.Set(record.File);
    std::vector<UINT> ids;
    found.Convert(ids);
    files->SetFiles(ids);
    return S_OK;
  });
}

HRESULT CRKSearchEngine::Tags(VARIANT* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = SearchEngineOpenEngine();
    const std::vector<UINT> listed = engine ? engine->Metabase().SearchScope() : std::vector<UINT>();
    std::vector<VARIANT> elements(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      // A definition that cannot be read leaves its element empty.
      ITagInfo* info = nullptr;
      if (SUCCEEDED(RKSearchEngineTagInfo(listed[i], &info)) && info != nullptr) elements[i].AttachDispatch(info);
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
    if (array == nullptr) return E_FAIL;
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
      if (FAILED(SafeArrayPutElement(array, &i, &elements[static_cast<size_t>(i)]))) {
        SafeArrayDestroy(array);
        return E_FAIL;
      }
    }
    Result->AttachArray(array);
    return S_OK;
  });
}

HRESULT CRKSearchEngine::SetScope(IFiles* pFiles) {
  const CRKModuleState moduleState;
  if (pFiles == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CFilesScript* files = nullptr;
    if (const HRESULT hr = RKGetScriptObject(pFiles, IID_IFiles, &files); FAILED(hr)) return hr;
    // A copy: changing the Files object afterwards changes no scope.
    m_scope = CBitVector(files->List());
    m_scopeSet = true;
    return S_OK;
  });
}

HRESULT CRKSearchEngine::GetScope(IFiles** ppFiles) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppFiles)) return ReportInvalidArgument();
  *ppFiles = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    if (!m_scopeSet) return S_OK;
    std::vector<UINT> ids;
    m_scope.Convert(ids);
    CFilesScript* files = CFilesScript::Create(ids);
    if (files == nullptr) return E_FAIL;
    return RKHandOut(files, IID_IFiles, ppFiles);
  });
}

HRESULT CRKSearchEngine::ClearScope() {
  const CRKModuleState moduleState;
  // Always S_OK: a failure is logged and swallowed.
  RKGuarded(kSource, __LINE__, [&] {
    m_scope.Clear();
    m_scopeSet = false;
    return S_OK;
  });
  return S_OK;
}
