// The shared parameters of the data endpoints: the search scope, the
// tag-value members of file lists, tag keys and tag-group patterns. The rest
// of the object is in OrvidaWebServices.cpp.
#include <utility>
#include <vector>

#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

// One row of the table that maps the text of the scope parameter to its enum value.
struct TagParamsScopeName {
  const char16_t* name;  // upper case; the value is trimmed and upper-cased
  COrvidaWebServices::ESearchScope scope;
};

// A new scope needs a row here, in upper case, or TagParamsScopeOf will not find it.
// eSearchScopeNone has no row because it stands for "not recognised".
constexpr TagParamsScopeName kTagParamsScopes[] = {
    {u"DATABASE", COrvidaWebServices::eSearchScopeDatabase},
    {u"FOLDERS", COrvidaWebServices::eSearchScopeFolders},
    {u"CATEGORIES", COrvidaWebServices::eSearchScopeCategories},
    {u"COLLECTIONS", COrvidaWebServices::eSearchScopeCollections},
    {u"TIMELINE", COrvidaWebServices::eSearchScopeTimeline},
    {u"FILES", COrvidaWebServices::eSearchScopeFiles},
    {u"IDLIST", COrvidaWebServices::eSearchScopeIDList},
};

// The error text leaves the ID list out: clients of that scope know it.
constexpr const char16_t* kTagParamsScopeInvalid =
    u"The scope parameter is invalid. Supported are the following values: database, folders, categories, "
    u"collections, timeline, files.";

// A missing parameter and an unknown value both give eSearchScopeNone, so callers cannot tell them
// apart. Case and surrounding blanks do not matter: " Folders " is compared as "FOLDERS".
COrvidaWebServices::ESearchScope TagParamsScopeOf(const CRKWSRequestInfo& request) {
  CString value;
  if (!request.GetParam(u"scope", value)) return COrvidaWebServices::eSearchScopeNone;
  value.Trim();
  value.MakeUpper();
  for (const TagParamsScopeName& entry : kTagParamsScopes)
    if (value == entry.name) return entry.scope;
  return COrvidaWebServices::eSearchScopeNone;
}

}  // namespace

// Overwrites scope even on failure, when it becomes eSearchScopeNone. With sendError false nothing
// is sent, and the caller has to deal with the absence itself.
bool COrvidaWebServices::ParseSearchScope(CRKWSRequestInfo* request, ESearchScope& scope, bool sendError) {
  scope = TagParamsScopeOf(*request);
  if (scope != eSearchScopeNone) return true;
  if (sendError) InvalidJSONParameter(request, u"scope", kTagParamsScopeInvalid);
  return false;
}

// Collects the parameters whose names begin with "tag" or "rtag" in any case. The first value is
// the tag's key, and the rest of the name becomes the member name: "rtagRating" gives Name
// "Rating" with Raw set. One key that cannot be resolved fails the whole call, and params may then
// hold the entries parsed before it.
bool COrvidaWebServices::ParseTagParams(CRKWSRequestInfo* request, std::vector<STagParam>& params) {
  params.clear();
  for (const auto& [name, values] : request->Params()) {
    CString upper = name;
    upper.MakeUpper();
    const bool raw = upper.view().starts_with(u"RTAG");
    // "tags" is excluded by its full name only, so any other parameter beginning with "tag" that
    // has a value is taken for a tag parameter.
    if ((!raw && !upper.view().starts_with(u"TAG")) || upper == u"TAGS" || values.values.empty()) continue;
    VXMetabase::STag tag;
    if (!m_engine || !m_engine->Metabase().GetTag(values.values.front(), tag, false)) return false;
    STagParam param;
    // Cut from the name as sent, not from the upper-case copy, so the member keeps the client's
    // spelling.
    param.Name = name.Mid(raw ? 4 : 3);
    param.TagId = tag.oid;
    param.Raw = raw;
    params.push_back(param);
  }
  return true;
}

// The ids follow the order of the keys, and a repeated key gives a repeated id. An empty list
// succeeds with no ids, even without an engine.
bool COrvidaWebServices::ParseTags(const std::vector<CString>& keys, std::vector<UINT>& tagIds) {
  tagIds.clear();
  for (const CString& key : keys) {
    VXMetabase::STag tag;
    if (!m_engine || !m_engine->Metabase().GetTag(key, tag, false)) return false;
    tagIds.push_back(tag.oid);
  }
  return true;
}

// Every pattern must match at least one group name, or the call fails. A group that two patterns
// match is added twice.
bool COrvidaWebServices::ParseTagGroups(const std::vector<CString>& patterns, std::vector<UINT>& groupIds) {
  groupIds.clear();
  std::vector<std::pair<CString, UINT>> groups;
  // Without an engine the list stays empty, so any pattern fails at the matched test below.
  if (m_engine) m_engine->Metabase().GetGroupIds(groups);
  for (const CString& pattern : patterns) {
    VXRegExp expression;
    if (expression.SetPattern(pattern, false) != VXRegExp::RePatternSet || !expression.PatternValid()) return false;
    bool matched = false;
    for (const auto& [name, id] : groups) {
      // A match that runs away is an error result and counts as none.
      if (expression.Match(name) != VXRegExp::ReMatch) continue;
      groupIds.push_back(id);
      matched = true;
    }
    if (!matched) return false;
  }
  return true;
}
