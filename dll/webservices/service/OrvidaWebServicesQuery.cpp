// The text query runner: a search text split by the engine's tokenizer into
// terms and the operators OR, AND and NOT, each term looked up in file
// names, metadata values or attribute values, the hits merged into one set.
// The searches that call it are in OrvidaWebServicesSearch.cpp, the rest of
// the object in OrvidaWebServices.cpp.
//
// A pattern that runs away is an error result of the expression and counts
// as no match, so no client's pattern can hold a worker.
#include <vector>

#include "base/BitVector.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "win32/Paths.h"
#include "win32/WinString.h"

namespace {

using QueryToken = CRKQueryManager::SToken;

// The term as one quoted phrase: the engine's searches tokenize their text
// again, and a term must stay one term there, brackets and operator words
// inside it included.
CString QueryQuotedTerm(const CString& term) {
  CString quoted = term;
  quoted.Replace(u"\"", u"\"\"");
  return u"\"" + quoted + u"\"";
}

// One term's files: the hits of the scope's names, or of the engine's search.
class QueryTerm {
 public:
  QueryTerm(CRKEngine5& engine, const std::vector<UINT>& searchTags, bool regExp)
      : m_engine(engine), m_searchTags(searchTags), m_regExp(regExp) {}

  // False when the term is a regular expression that does not compile.
  bool Compile(const CString& term) {
    m_upper = term;
    m_upper.MakeUpper();
    if (!m_regExp) return true;
    return m_expression.SetPattern(term, false) == VXRegExp::RePatternSet && m_expression.PatternValid();
  }
  void FileNames(const std::vector<UINT>& scope, CBitVector& hits) const {
    CRKCatFile5 file;
    for (const UINT id : scope) {
      if (m_engine.GetFile(id, &file) != rk::kEngineSuccess) continue;
      // A term matches the name as the client sees it, and, for the
      // clients of earlier builds, the catalogue's own form of it.
      const CString& name = file.Properties().Name;
      if (NameMatches(rkws::ClientPath(name.view())) || (plat::HasNameEscapes(name.view()) && NameMatches(name)))
        hits.Set(id);
    }
  }
  void Metadata(const CString& term, const CBitVector* within, CBitVector& hits) const {
    if (CRKQueryManager* manager = m_engine.QueryManager())
      manager->SearchMetabase(QueryQuotedTerm(term), Operator(), hits, nullptr, &m_searchTags, within, nullptr, 0);
  }
  void Attributes(const CString& term, const CBitVector* within, CBitVector& hits) const {
    if (CRKQueryManager* manager = m_engine.QueryManager())
      manager->SearchAttributes(QueryQuotedTerm(term), CString(), Operator(), hits, 0, 0, within);
  }

 private:
  CRKQueryBase::ESearchOp Operator() const {
    return m_regExp ? CRKQueryBase::eOpRegExp : CRKQueryBase::eOpContains;
  }
  bool NameMatches(const CString& name) const {
    if (m_regExp) return m_expression.Match(name) == VXRegExp::ReMatch;
    CString upper = name;
    upper.MakeUpper();
    return upper.Find(m_upper) >= 0;
  }

  CRKEngine5& m_engine;
  const std::vector<UINT>& m_searchTags;
  bool m_regExp;
  CString m_upper;
  VXRegExp m_expression;
};

}  // namespace

bool COrvidaWebServices::Query(EQueryType type, const CString& text, bool regExp, const std::vector<UINT>& scope,
                               CBitVector& result, DWORD flags, CRKWSRequestInfo* request) {
  std::vector<QueryToken> tokens;
  CRKQueryManager::Tokenize(text, tokens, u'"', true);
  const CBitVector scopeSet(scope);
  QueryTerm term(*m_engine, m_mdSearchTags, regExp);
  int pending = QueryToken::eOr;
  bool first = true;
  for (const QueryToken& token : tokens) {
    // Brackets replace the operator too: a term right after one is dropped.
    if (token.Kind != QueryToken::eTerm) {
      pending = token.Kind;
      continue;
    }
    if (!term.Compile(token.Text)) {
      InvalidJSONParameter(request, u"search.*.pattern", u"Invalid regular expression.");
      return false;
    }
    CBitVector hits;
    // After AND or NOT only the files found so far need a look.
    const CBitVector* within = first || pending == QueryToken::eOr ? nullptr : &result;
    if (type == eQueryFileName)
      term.FileNames(scope, hits);
    else if (type == eQueryMetadata)
      term.Metadata(token.Text, within, hits);
    else
      term.Attributes(token.Text, within, hits);
    if (pending == QueryToken::eOr) {
      result |= hits;
    } else if (pending == QueryToken::eAnd) {
      result &= hits;
    } else if (pending == QueryToken::eNot) {
      if (first) result = scopeSet;
      rk::SubtractFiles(result, hits);
    } else {
      continue;
    }
    first = false;
  }
  if (flags & eQueryInvert) {
    CBitVector rest(scopeSet);
    rk::SubtractFiles(rest, result);
    result = rest;
  }
  return true;
}
