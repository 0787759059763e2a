// The categories' id parser with its regular-expression forms: one pattern
// over every category's full name or description, or "@ALL|a|b|..." that
// matches one pattern per level of the tree from the top down. The other id
// parsers are in OrvidaWebServicesParsersOids.cpp.
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/WinString.h"

namespace {

constexpr DWORD kParsersCategoriesOk = 10001;
// The search's own failure: a level's pattern that does not compile.
constexpr DWORD kParsersCategoriesBadPattern = 1104;
constexpr const char16_t* kParsersCategoriesSyntax = u"Invalid number of parameters. Syntax: regexp={path,desc},regexp";

// 0: the name (a level) or the full name (one pattern); 1: the description.
enum ParsersCategoriesAttribute { kParsersCategoriesPath = 0, kParsersCategoriesDesc = 1 };

// One level-by-level search: the pieces from the top level down, each
// matched against the categories directly below the one matched above it.
class ParsersCategoriesLevels {
 public:
  ParsersCategoriesLevels(CRKEngine5& engine, int attribute, std::vector<CString> pieces, std::vector<UINT>& out)
      : m_engine(engine), m_attribute(attribute), m_pieces(std::move(pieces)), m_out(out) {}

  DWORD Run() {
    std::vector<UINT> top;
    m_engine.GetTopLevelGroups(top);
    return Level(0, top);
  }

 private:
  DWORD Level(size_t level, const std::vector<UINT>& candidates) {
    if (candidates.empty() || level >= m_pieces.size()) return kParsersCategoriesOk;
    VXRegExp pattern;
    if (pattern.SetPattern(m_pieces[level].GetString(), false) != VXRegExp::RePatternSet)
      return kParsersCategoriesBadPattern;
    for (const UINT candidate : candidates) {
      // A damaged tree may lead back up: a category on the path is not entered again.
      if (m_onPath.Test(candidate)) continue;
      CRKGroup5 record;
      const DWORD read = m_engine.Catalog().LookupGroup(candidate, record);
      if (read != kParsersCategoriesOk) return read;
      const CString& text = m_attribute == kParsersCategoriesDesc ? record.Description() : record.Name();
      if (pattern.Match(text.GetString()) != VXRegExp::ReMatch) continue;
      if (level + 1 == m_pieces.size()) {
        m_out.push_back(candidate);
        continue;
      }
      m_onPath.Set(candidate);
      const DWORD below = Level(level + 1, record.Children());
      m_onPath.Clear(candidate);
      if (below != kParsersCategoriesOk) return below;
    }
    return kParsersCategoriesOk;
  }

  CRKEngine5& m_engine;
  const int m_attribute;
  const std::vector<CString> m_pieces;
  std::vector<UINT>& m_out;
  CBitVector m_onPath;
};

// The text one pattern tests; false when the category cannot be read.
bool ParsersCategoriesText(CRKEngine5& engine, UINT category, int attribute, CString& text) {
  if (attribute == kParsersCategoriesPath) return engine.GetFullGroupName(category, text) == kParsersCategoriesOk;
  CRKGroup5 record;
  if (engine.GetGroup(category, &record) != kParsersCategoriesOk) return false;
  text = record.Description();
  return true;
}

}  // namespace

bool COrvidaWebServices::ParseCategoryOids(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  oids.clear();
  CRKEngine5& engine = *m_engine;
  const CRKWSRequestInfo::SValues* id = request->GetParam(u"id");
  const CRKWSRequestInfo::SValues* path = request->GetParam(u"path");
  if (id && !id->values.empty()) {
    if (id->HasValue(u"root"))
      engine.GetTopLevelGroups(oids);
    else if (!ParseIdValues(request, oids))
      return false;
  } else if (path && !path->values.empty()) {
    std::vector<UINT> categories;
    engine.GetGroups(categories);
    std::vector<CString> names(categories.size());
    for (size_t i = 0; i < categories.size(); ++i) engine.GetFullGroupName(categories[i], names[i]);
    for (const CString& wanted : path->values)
      for (size_t i = 0; i < categories.size(); ++i)
        if (names[i] == wanted) {
          oids.push_back(categories[i]);
          break;
        }
  } else if (request->HasParam(u"regexp")) {
    if (!ParseCategoryRegExp(request, oids)) return false;
  } else if (!id && !path) {
    engine.GetGroups(oids);
  }
  RestrictToSession(request, oids, CRKWSACL::SACLSet::eCategories);
  return true;
}

bool COrvidaWebServices::ParseCategoryRegExp(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  const CRKWSRequestInfo::SValues& regexp = *request->GetParam(u"regexp");
  if (regexp.values.size() != 2) {
    InvalidJSONParameter(request, u"regexp", kParsersCategoriesSyntax);
    return false;
  }
  const CString& attributeName = regexp.values[0];
  if (attributeName != u"path" && attributeName != u"desc") {
    InvalidJSONParameter(request, u"regexp", u"Invalid 'attribute'. Supported are: name, desc.");
    return false;
  }
  const int attribute = attributeName == u"desc" ? kParsersCategoriesDesc : kParsersCategoriesPath;
  std::vector<CString> pieces;
  VXStringHelper::Tokenize(regexp.values[1], pieces, u'|', u'\\', false, true);
  CString first = pieces.empty() ? CString() : pieces.front();
  if (pieces.size() >= 2 && first.MakeUpper() == u"@ALL") {
    pieces.erase(pieces.begin());
    if (ParsersCategoriesLevels(*m_engine, attribute, std::move(pieces), oids).Run() == kParsersCategoriesOk)
      return true;
    InvalidRegExpJSONParameter(request, u"regexp");
    return false;
  }
  VXRegExp pattern;
  if (pattern.SetPattern(regexp.values[1].GetString(), false) != VXRegExp::RePatternSet) {
    InvalidRegExpJSONParameter(request, u"regexp");
    return false;
  }
  std::vector<UINT> categories;
  m_engine->GetGroups(categories);
  CString text;
  for (const UINT category : categories)
    if (ParsersCategoriesText(*m_engine, category, attribute, text) &&
        pattern.Match(text.GetString()) == VXRegExp::ReMatch)
      oids.push_back(category);
  return true;
}
