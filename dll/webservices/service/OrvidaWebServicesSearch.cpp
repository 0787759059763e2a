// GET /v1/search/filename, /v1/search/metadata and /v1/search/attributes:
// the files of a scope (the database, folders, categories, collections,
// timeline nodes, files or an ID list) whose names, metadata values or
// attribute values match, answered as file records by JSONFiles. The text
// query runner is in OrvidaWebServicesQuery.cpp, the rest of the object in
// OrvidaWebServices.cpp.
//
// Every search runs within the scope cut to the session's files, and its
// result is cut to that scope once more before it is answered: whatever an
// engine search finds outside it never reaches a reply.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/history/RKTimeline.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/WinString.h"

namespace {

// One pair of the operator table: the text a request gives in "op" and the engine operator it
// selects.
struct SearchOperatorName {
  const char16_t* name;  // compared exactly
  CRKQueryBase::ESearchOp op;
};

// "equals" and "=" are separate entries that select different engine operators, as are
// "not-equals" and "<>". The names are distinct and matched whole, so the order of the rows has no
// effect on the result.
constexpr SearchOperatorName kSearchOperators[] = {
    {u"equals", CRKQueryBase::eOpEquals},
    {u"contains", CRKQueryBase::eOpContains},
    {u"startswith", CRKQueryBase::eOpBeginsWith},
    {u"endswith", CRKQueryBase::eOpEndsWith},
    {u"not-equals", CRKQueryBase::eOpNotEquals},
    {u"not-contains", CRKQueryBase::eOpNotContains},
    {u"not-startswith", CRKQueryBase::eOpNotBeginsWith},
    {u"not-endswith", CRKQueryBase::eOpNotEndsWith},
    {u"regexp", CRKQueryBase::eOpRegExp},
    {u"not-regexp", CRKQueryBase::eOpNotRegExp},
    {u"<", CRKQueryBase::eOpLess},
    {u"<=", CRKQueryBase::eOpLessOrEqual},
    {u">", CRKQueryBase::eOpGreater},
    {u">=", CRKQueryBase::eOpGreaterOrEqual},
    {u"=", CRKQueryBase::eOpNumEquals},
    {u"<>", CRKQueryBase::eOpNumNotEquals},
    {u"between", CRKQueryBase::eOpBetween},
};

// The operator "op" names, contains without one; false for a name of no
// operator.
bool SearchOperatorOf(const CRKWSRequestInfo& request, CRKQueryBase::ESearchOp& op) {
  // Set before any early return, so op holds a defined value even when the function returns false.
  op = CRKQueryBase::eOpContains;
  if (!request.HasParam(u"op")) return true;
  CString name;
  request.GetParam(u"op", name);
  // The match is exact: "<=" finds its own row and not that of "<", while "Equals" with a capital
  // finds none and the caller refuses the request.
  const auto found = std::find_if(std::begin(kSearchOperators), std::end(kSearchOperators),
                                  [&](const SearchOperatorName& entry) { return name == entry.name; });
  if (found == std::end(kSearchOperators)) return false;
  op = found->op;
  return true;
}

// The first value of a parameter that is present; empty for one without values.
CString SearchFirstValue(const CRKWSRequestInfo& request, const char16_t* name) {
  CString value;
  request.GetParam(name, value);
  return value;
}

// Folds an absent parameter and one without values into the same empty list, so callers can test
// empty() without a null check. The list is static because the function returns a reference, which
// must outlive the call.
const std::vector<CString>& SearchValues(const CRKWSRequestInfo& request, const char16_t* name) {
  static const std::vector<CString> kNone;
  const CRKWSRequestInfo::SValues* values = request.GetParam(name);
  return values ? values->values : kNone;
}

}  // namespace

// A scope that does not parse ends the handler with true, before any search starts. The null
// argument means that no ready-made file set is given, as only the bit-vector scope reads one.
bool COrvidaWebServices::HandlerGET_SearchFN(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_SearchFN", __LINE__, RK_SOURCE_FILE);
  ESearchScope scope = eSearchScopeNone;
  if (!ParseSearchScope(request, scope, true)) return true;
  return SearchScope(request, eSearchFileName, scope, nullptr);
}

// Groups, tags and operator are read later, in SearchMetadataValues, so a request with both a bad
// scope and a bad operator is stopped by the scope.
bool COrvidaWebServices::HandlerGET_SearchMD(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_SearchMD", __LINE__, RK_SOURCE_FILE);
  ESearchScope scope = eSearchScopeNone;
  if (!ParseSearchScope(request, scope, true)) return true;
  return SearchScope(request, eSearchMetadata, scope, nullptr);
}

bool COrvidaWebServices::HandlerGET_SearchAttributes(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_SearchAttributes", __LINE__,
                                  RK_SOURCE_FILE);
  ESearchScope scope = eSearchScopeNone;
  if (!ParseSearchScope(request, scope, true)) return true;
  return SearchScope(request, eSearchAttributes, scope, nullptr);
}

// Resolves the scope to file ids, runs the search of the given mode and answers the files left.
// The steps run inside AnswerDataRequest's callback, which returns false as soon as one of them
// refuses the request.
bool COrvidaWebServices::SearchScope(CRKWSRequestInfo* request, ESearchMode mode, ESearchScope scope,
                                     const CBitVector* given) {
  return AnswerDataRequest(request, u"COrvidaWebServices::SearchScope", [&](const std::shared_ptr<VXJSONNode>& root) {
    std::vector<UINT> files;
    if (!SearchScopeFiles(request, scope, given, files)) return false;
    // Counts the values and does not look at their text, so an empty string held as a value passes
    // this test.
    if (SearchValues(*request, u"pattern").empty()) {
      InvalidJSONParameter(request, u"pattern", u"A search pattern must be specified.");
      return false;
    }
    const CString pattern = SearchFirstValue(*request, u"pattern");
    CBitVector result;
    // Any mode other than file name or attributes falls through to the metadata search.
    const bool searched = mode == eSearchFileName     ? SearchFileNames(request, pattern, files, result)
                          : mode == eSearchAttributes ? SearchAttributeValues(request, pattern, files, result)
                                                      : SearchMetadataValues(request, pattern, files, result);
    if (!searched) return false;
    // With a scope of 2, 9 and 11 and an engine result of 2, 5 and 9, files 2 and 9 remain. An
    // empty scope leaves nothing.
    result &= CBitVector(files);
    std::vector<UINT> found;
    result.Convert(found);
    std::shared_ptr<VXJSONNode> target = root;
    return JSONFiles(request, found, target, 0, 0, false);
  });
}

// Fills files with the sorted, unique ids of the scope. Container scopes collect into united, the
// other scopes write to files directly. False means an id list did not parse; an empty scope is a
// success and gives an empty result.
bool COrvidaWebServices::SearchScopeFiles(CRKWSRequestInfo* request, ESearchScope scope, const CBitVector* given,
                                          std::vector<UINT>& files) {
  files.clear();
  std::vector<UINT> ids;
  CBitVector united, own;
  switch (scope) {
    case eSearchScopeDatabase:
      GetSessionFiles(request, files);
      break;
    case eSearchScopeFolders:
      if (!ParseFolderOids(request, ids)) return false;
      // A folder whose files cannot be read is skipped and the others still count. The same holds
      // for categories, collections and timeline nodes below, so own is merged only after a
      // successful call.
      for (const UINT folder : ids)
        if (m_engine->GetFolderFiles(folder, own, false) == rk::kEngineSuccess) united |= own;
      break;
    case eSearchScopeCategories:
      if (!ParseCategoryOids(request, ids)) return false;
      for (const UINT category : ids)
        if (m_engine->GetGroupFiles(category, own) == rk::kEngineSuccess) united |= own;
      break;
    case eSearchScopeCollections:
      if (!ParseCollectionOids(request, ids)) return false;
      for (const UINT collection : ids)
        if (m_engine->CollectionManager().GetCollectionOids(static_cast<int>(collection), own, false)) united |= own;
      break;
    case eSearchScopeTimeline:
      if (!ParseTimelineOids(request, ids)) return false;
      // Read under the timeline's lock: a node may go while the request runs.
      if (CRKTimeline* timeline = m_engine->Timeline())
        for (const UINT node : ids)
          if (timeline->GetNodeFiles(static_cast<int>(node), own)) united |= own;
      break;
    case eSearchScopeFiles:
    case eSearchScopeIDList:
      if (!ParseFileOids(request, files, nullptr)) return false;
      break;
    // Without a given set the scope stays empty, and the search then finds nothing.
    case eSearchScopeBitVector:
      if (given) given->Convert(files);
      break;
    default:
      break;
  }
  // Skipped when united is empty, because the database, file and bit-vector scopes have already
  // put their ids into files.
  if (!united.IsEmpty()) united.Convert(files);
  RestrictToSession(request, files, CRKWSACL::SACLSet::eFiles);
  // Sorting has to come first, since unique drops only neighbouring duplicates: 7, 3, 7 becomes 3,
  // 7, 7 and then 3, 7.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return true;
}

// The local expression serves only to test the pattern; Query gets the text itself. The test
// precedes the check for an empty scope, so a malformed pattern is refused even when there are no
// files to search.
bool COrvidaWebServices::SearchFileNames(CRKWSRequestInfo* request, const CString& pattern,
                                         const std::vector<UINT>& scope, CBitVector& result) {
  VXRegExp expression;
  if (expression.SetPattern(pattern, false) != VXRegExp::RePatternSet || !expression.PatternValid()) {
    InvalidJSONParameter(request, u"filename", u"the regular expression is invalid.");
    return false;
  }
  return scope.empty() || Query(eQueryFileName, pattern, true, scope, result, 0, request);
}

bool COrvidaWebServices::SearchAttributeValues(CRKWSRequestInfo* request, const CString& pattern,
                                               const std::vector<UINT>& scope, CBitVector& result) {
  VXSimpleDB& attributes = m_engine->SimpleDB();
  // Zero stands for "not given" in both, and a lookup that returns 0 for a named set is treated as
  // an unknown set.
  UINT set = 0, attribute = 0;
  if (request->HasParam(u"set") && (set = attributes.GetDomainOid(SearchFirstValue(*request, u"set"))) == 0) {
    InvalidJSONParameter(request, u"set", u"Invalid attribute set specified.");
    return false;
  }
  if (request->HasParam(u"attribute")) {
    const VXSimpleDB::AttributePtr found = attributes.GetAttribute(SearchFirstValue(*request, u"attribute"));
    if (!found) {
      InvalidJSONParameter(request, u"attribute",
                           u"Invalid attribute specified. Use set.attribute syntax, e.g. Notes.Comment.");
      return false;
    }
    attribute = found->oid;
  }
  CRKQueryBase::ESearchOp op;
  if (!SearchOperatorOf(*request, op)) {
    InvalidJSONParameter(request, u"op", u"Invalid search operator specified.");
    return false;
  }
  // Passed to the engine for each operator but required only for "between": pattern 10 with
  // pattern2 20 goes through, pattern 10 alone is refused.
  const CString pattern2 = SearchFirstValue(*request, u"pattern2");
  if (op == CRKQueryBase::eOpBetween && pattern2.IsEmpty()) {
    InvalidJSONParameter(request, u"op", u"Missing pattern2.");
    return false;
  }
  CRKQueryManager* manager = m_engine->QueryManager();
  // All parameters have been checked by now, so an empty scope or a missing query manager counts
  // as a search without hits, and result stays as it came in.
  if (!scope.empty() && manager) {
    const CBitVector within(scope);
    manager->SearchAttributes(pattern, pattern2, op, result, set, attribute, &within);
  }
  return true;
}

// Works like the attribute search, but narrows by tag groups and tags. An id list that does not
// parse refuses the whole request instead of searching with the remaining ids.
bool COrvidaWebServices::SearchMetadataValues(CRKWSRequestInfo* request, const CString& pattern,
                                              const std::vector<UINT>& scope, CBitVector& result) {
  std::vector<UINT> groups, tags;
  if (request->HasParam(u"groups") && !ParseTagGroups(SearchValues(*request, u"groups"), groups)) {
    InvalidJSONParameter(request, u"groups", u"One or more group ids are invalid or don't exist.");
    return false;
  }
  if (request->HasParam(u"tags") && !ParseTags(SearchValues(*request, u"tags"), tags)) {
    InvalidJSONParameter(request, u"tags", u"One or more tag ids are invalid or don't exist.");
    return false;
  }
  CRKQueryBase::ESearchOp op;
  if (!SearchOperatorOf(*request, op)) {
    InvalidJSONParameter(request, u"op", u"Invalid search operator specified.");
    return false;
  }
  CRKQueryManager* manager = m_engine->QueryManager();
  if (!scope.empty() && manager) {
    const CBitVector within(scope);
    // An empty group or tag list is handed over as null, the same as when the parameter is absent.
    manager->SearchMetabase(pattern, op, result, groups.empty() ? nullptr : &groups, tags.empty() ? nullptr : &tags,
                            &within, nullptr, 0);
  }
  return true;
}
