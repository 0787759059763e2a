// The text search over the metadata values (and the attribute values): the
// search text becomes tokens, the tokens a clause whose terms are bound
// parameters, and the clause one statement over md_tag_data.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace {

using ESearchOp = CRKQueryBase::ESearchOp;

bool QueryManagerSearchIsNegated(int op) { return op == 100 || op == 110 || op == 120 || op == 130 || op == 1010; }

bool QueryManagerSearchIsRegex(int op) { return op == 1000 || op == 1010; }

bool QueryManagerSearchIsLike(int op) {
  return op == 20 || op == 30 || op == 40 || op == 110 || op == 120 || op == 130;
}

// The term as typed: the LIKE escapes taken out again, for the comparisons
// that are not LIKE (equals, the numeric ones).
CString QueryManagerSearchUnescapeLike(const CString& term) {
  CString plain;
  const int length = term.GetLength();
  for (int i = 0; i < length; ++i) {
    const WCHAR c = term[i];
    if (c == u'~' && i + 1 < length) {
      const WCHAR next = term[i + 1];
      if (next == u'%' || next == u'_' || next == u'~') {
        plain += next;
        ++i;
        continue;
      }
    }
    plain += c;
  }
  return plain;
}

// "?n" for the value just appended.
CString QueryManagerSearchParameter(std::vector<CString>& values, const CString& value) {
  values.push_back(value);
  CString name;
  name.Format(u"?%lu", static_cast<ULONG>(values.size()));
  return name;
}

CString QueryManagerSearchIdList(const std::vector<UINT>& ids) {
  return CRKSQLite::OidListToCSVString(std::vector<unsigned int>(ids.begin(), ids.end()));
}

// A large scope made of few runs of ids as "$ BETWEEN a AND b" terms joined
// by OR ("$" stands for the column); empty when it has too many runs.
CString QueryManagerSearchScopeRanges(const CBitVector& scope) {
  constexpr size_t kMaxRanges = 32;
  std::vector<std::pair<UINT, UINT>> runs;
  for (UINT id = scope.NextSet(0); id != CBitVector::npos;) {
    UINT last = id;
    while (last + 1 < scope.Size() && scope.Test(last + 1)) ++last;
    if (runs.size() == kMaxRanges) return CString();
    runs.emplace_back(id, last);
    id = last + 1 < scope.Size() ? scope.NextSet(last + 1) : CBitVector::npos;
  }
  CString terms;
  for (const auto& [first, last] : runs) {
    CString term;
    term.Format(u"%s$ BETWEEN %lu AND %lu", terms.IsEmpty() ? u"" : u" OR ", static_cast<ULONG>(first),
                static_cast<ULONG>(last));
    terms += term;
  }
  return terms;
}

// Whether a term could match a name only through its real characters: one
// Windows refuses in a name (<>:"\|?* and controls), a dot or space where a
// name's end would be (before a space or at the term's end: a name's trailing
// one is kept escaped), U+FFFD (how a byte that is not UTF-8 is shown), or a
// private-use unit of the range escapes use. A regular expression can match
// anything.
bool QueryManagerSearchNeedsShownNames(const CString& term, int code) {
  if (QueryManagerSearchIsRegex(code)) return true;
  const std::u16string_view text = term.view();
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'\\' || c == u'|' || c == u'?' ||
        c == u'*' || c == u'\uFFFD' || (c >= 0xF000 && c <= 0xF7FF))
      return true;
    if ((c == u'.' || c == u' ') && (i + 1 == text.size() || text[i + 1] == u' ')) return true;
  }
  return false;
}

// The comparison of the numeric operators; null for the others.
const char16_t* QueryManagerSearchCompareOp(int code) {
  switch (code) {
    case 2000: return u"<";
    case 2010: return u"<=";
    case 2020: return u">";
    case 2030: return u">=";
    case 2040: return u"==";
    case 2050: return u"<>";
    default: return nullptr;
  }
}

// One term's comparison of the column with the parameter p (the operator table).
CString QueryManagerSearchTerm(int code, const CString& col, const CString& p) {
  CString term;
  if (QueryManagerSearchIsLike(code)) {
    // The pattern's wild cards are concatenated around the bound term.
    if (code == 20 || code == 110)
      term.Format(u"(%s LIKE '%%' || %s || '%%' ESCAPE '~')", col.GetString(), p.GetString());
    else if (code == 30 || code == 120)
      term.Format(u"(%s LIKE %s || '%%' ESCAPE '~')", col.GetString(), p.GetString());
    else
      term.Format(u"(%s LIKE '%%' || %s ESCAPE '~')", col.GetString(), p.GetString());
    return term;
  }
  if (QueryManagerSearchIsRegex(code)) {
    term.Format(u"(vxregexp(%s,%s))", p.GetString(), col.GetString());
    return term;
  }
  if (const char16_t* compare = QueryManagerSearchCompareOp(code))
    term.Format(u"(CAST(%s AS REAL) %s CAST(%s AS REAL) )", col.GetString(), compare, p.GetString());
  else
    term.Format(u"(%s = %s)", col.GetString(), p.GetString());
  return term;
}

// The range term of eOpBetween; a term that is no range matches nothing
// (never the text "1" that other unknown comparisons take).
CString QueryManagerSearchRangeTerm(const CString& text, const CString& col, std::vector<CString>& values) {
  double low = 0, high = 0;
  if (!CRKQueryManager::ParseSearchRange(text, low, high)) return CString(u"(0)");
  CString lowText, highText;
  lowText.Format(u"%.17g", low);
  highText.Format(u"%.17g", high);
  const CString a = QueryManagerSearchParameter(values, lowText);
  const CString b = QueryManagerSearchParameter(values, highText);
  CString term;
  term.Format(u"(CAST(%s AS REAL) BETWEEN CAST(%s AS REAL) AND CAST(%s AS REAL))", col.GetString(), a.GetString(),
              b.GetString());
  return term;
}

// Names are stored in their Windows form ("12:30" as "12\uF03A30"): where a
// term could match a name only by its real characters, the column's shown
// names are compared too, NULL (no match) for the rows without escapes. The
// parameter serves both halves; plain terms keep their statement as it was.
CString QueryManagerSearchClause(const std::vector<CRKQueryManager::SToken>& tokens, ESearchOp op,
                                 const CString& column, std::vector<CString>& values, bool namesInColumn) {
  using SToken = CRKQueryManager::SToken;
  CString clause;
  const int code = static_cast<int>(op);
  // The terms compared as LIKE patterns and expressions go as typed; the others without the LIKE escapes.
  const bool asTyped = QueryManagerSearchIsLike(code) || QueryManagerSearchIsRegex(code);
  const bool textCompare = asTyped || code == 10 || code == 100;
  for (const SToken& token : tokens) {
    switch (token.Kind) {
      case SToken::eOpen: clause += u" ( "; continue;
      case SToken::eClose: clause += u" ) "; continue;
      case SToken::eOr: clause += u" OR "; continue;
      case SToken::eAnd: clause += u" AND "; continue;
      case SToken::eNot: clause += u" NOT "; continue;
      case SToken::eTerm: break;
      default: continue;
    }
    if (code == CRKQueryBase::eOpBetween) {
      clause += QueryManagerSearchRangeTerm(QueryManagerSearchUnescapeLike(token.Text), column, values);
      continue;
    }
    const CString p =
        QueryManagerSearchParameter(values, asTyped ? token.Text : QueryManagerSearchUnescapeLike(token.Text));
    // An operator the search does not know compares with the text "1".
    if (!textCompare && !QueryManagerSearchCompareOp(code)) values.back() = u"1";
    CString term = QueryManagerSearchTerm(code, column, p);
    if (namesInColumn && textCompare && QueryManagerSearchNeedsShownNames(token.Text, code)) {
      const CString shown = QueryManagerSearchTerm(code, u"vxsql_ShownNames(" + column + u")", p);
      term = u"(" + term + u" OR IFNULL(" + shown + u",0))";
    }
    clause += term;
  }
  return clause;
}

}  // namespace

bool CRKQueryManager::ParseSearchNumber(const CString& text, double& value) {
  CString trimmed = text;
  trimmed.Trim();
  const std::string utf8 = plat::ToUtf8(std::u16string(trimmed.GetString()));
  if (utf8.empty()) return false;
  const char* first = utf8.data();
  const char* last = first + utf8.size();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

bool CRKQueryManager::ParseSearchRange(const CString& text, double& low, double& high) {
  int cut = text.Find(u"..");
  int width = 2;
  if (cut < 0) {
    cut = text.Find(u" - ");
    width = 3;
  }
  if (cut < 0) return false;
  return ParseSearchNumber(text.Left(cut), low) && ParseSearchNumber(text.Mid(cut + width), high) && low <= high;
}

bool CRKQueryManager::GetToken(const CString& word, SToken& token) {
  CString trimmed = word;
  trimmed.Trim();
  token.Text.Empty();
  if (trimmed == u"OR") {
    token.Kind = SToken::eOr;
  } else if (trimmed == u"AND") {
    token.Kind = SToken::eAnd;
  } else if (trimmed == u"NOT") {
    token.Kind = SToken::eNot;
  } else if (trimmed == u"(") {
    token.Kind = SToken::eOpen;
  } else if (trimmed == u")") {
    token.Kind = SToken::eClose;
  } else if (!trimmed.IsEmpty()) {
    token.Kind = SToken::eTerm;
    token.Text = word;
  } else {
    token.Kind = SToken::eNone;
  }
  return token.Kind != SToken::eNone;
}

void CRKQueryManager::AppendToken(std::vector<SToken>& tokens, const SToken& token, LPCWSTR separator) {
  // Adjacent words form one phrase.
  if (token.Kind == SToken::eTerm && !tokens.empty() && tokens.back().Kind == SToken::eTerm) {
    tokens.back().Text += separator;
    tokens.back().Text += token.Text;
    return;
  }
  tokens.push_back(token);
}

void CRKQueryManager::Tokenize(LPCWSTR text, std::vector<SToken>& tokens, WCHAR quote, bool regexMode) {
  tokens.clear();
  CString word;
  bool quoted = false;
  SToken token;
  auto endWord = [&] {
    if (GetToken(word, token)) AppendToken(tokens, token, u" ");
    word.Empty();
  };
  for (const WCHAR* p = text ? text : u""; *p;) {
    const WCHAR c = *p;
    if (c == quote) {
      int run = 0;
      while (*p == quote) {
        ++run;
        ++p;
      }
      for (int i = 0; i < run / 2; ++i) word += quote;
      if (run % 2 == 1) quoted = !quoted;
      continue;
    }
    ++p;
    if (c == u' ') {
      if (quoted)
        word += c;
      else
        endWord();
    } else if (c == u'(' || c == u')') {
      if (quoted) {
        word += c;
        continue;
      }
      if (!word.IsEmpty()) endWord();
      SToken bracket;
      bracket.Kind = c == u'(' ? SToken::eOpen : SToken::eClose;
      tokens.push_back(bracket);
      word.Empty();
    } else if (!regexMode && (c == u'%' || c == u'_' || c == u'~')) {
      // The terms are bound as they are: only LIKE's own characters are escaped.
      word += u'~';
      word += c;
    } else {
      word += c;
    }
  }
  if (!word.IsEmpty() && GetToken(word, token)) {
    if (token.Kind == SToken::eTerm && !tokens.empty() && tokens.back().Kind == SToken::eTerm) {
      tokens.back().Text += u" ";
      tokens.back().Text += token.Text;
    } else {
      tokens.push_back(token);
    }
  }
}

CString CRKQueryManager::TokensToClause(const std::vector<SToken>& tokens, ESearchOp op, const CString& column,
                                        std::vector<CString>& values) {
  return QueryManagerSearchClause(tokens, op, column, values, false);
}

CString CRKQueryManager::TokensToNameClause(const std::vector<SToken>& tokens, ESearchOp op, const CString& column,
                                            std::vector<CString>& values) {
  return QueryManagerSearchClause(tokens, op, column, values, true);
}

bool CRKQueryManager::SearchMetabase(const CString& pattern, ESearchOp op, CBitVector& files,
                                     const std::vector<UINT>* groups, const std::vector<UINT>* tags,
                                     const CBitVector* scope, LPCWSTR language, ULONG flags) {
  return InnerSearchMetabase(pattern, op, &files, nullptr, groups, tags, scope, language, flags);
}

bool CRKQueryManager::SearchMetabase(const CString& pattern, ESearchOp op, std::vector<SMBResult>& hits,
                                     const std::vector<UINT>* groups, const std::vector<UINT>* tags,
                                     const CBitVector* scope, LPCWSTR language, ULONG flags) {
  return InnerSearchMetabase(pattern, op, nullptr, &hits, groups, tags, scope, language, flags);
}

bool CRKQueryManager::InnerSearchMetabase(const CString& pattern, ESearchOp op, CBitVector* files,
                                          std::vector<SMBResult>* hits, const std::vector<UINT>* groups,
                                          const std::vector<UINT>* tags, const CBitVector* scope, LPCWSTR language,
                                          ULONG flags) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->Log();
  if (log->GetLogLevel() >= 10) {
    CString line;
    line.Format(u"InnerSearchMetabase: Pattern: '%s', op: %lu, groups: %lu, tags: %lu, scope: %lu, lang: '%s', "
                u"flags: %lu",
                pattern.GetString(), static_cast<ULONG>(op), static_cast<ULONG>(groups ? groups->size() : 0),
                static_cast<ULONG>(tags ? tags->size() : 0), static_cast<ULONG>(scope ? scope->Count() : 0),
                language ? language : u"", flags);
    log->AddInformal(line, 10, __LINE__, RK_SOURCE_FILE);
  }
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::InnerSearchMetabase", __LINE__, RK_SOURCE_FILE);
  CRKSQLite& db = m_engine->DB();
  try {
    if (files) files->Clear();
    if (hits) hits->clear();
    if (pattern.IsEmpty()) return true;
    const int code = static_cast<int>(op);
    std::vector<SToken> tokens;
    Tokenize(pattern, tokens, u'"', QueryManagerSearchIsRegex(code));
    if (tokens.empty()) return true;

    bool combines = false;
    for (const SToken& token : tokens)
      if (token.Kind == SToken::eAnd || token.Kind == SToken::eNot) combines = true;
    const bool wholeScope = scope && scope->Count() == m_engine->Catalog().NumberOfFiles();
    // One form for both halves, so that their union is a valid statement.
    const bool joined = (combines || code == 10) && files && (flags & eSearchJoinedValues);
    const bool withAttributes = files && (flags & eSearchAttributes);

    // Scope: nothing for none or all files; the ids as a list for a small
    // scope; a few ranges of ids for a large one made of few runs (the index
    // on the ids reads just those rows). Any other large scope is left out of
    // the statement: every matching row is read in one pass, and the scope is
    // applied to what it returns. Ids are the program's own numbers.
    CString scopeAnd, wScope, scope2, scopeAttr = u" WHERE ", scopeAttr2, wScopeAttr;
    bool scopeAfter = false;
    if (scope && !wholeScope) {
      const CString ranges =
          scope->Count() < 1000 ? CString() : QueryManagerSearchScopeRanges(*scope);
      if (scope->Count() < 1000) {
        const CString list = CRKSQLite::OidListToCSVString(*scope);
        scope2.Format(u"c.oid IN (%s) AND ", list.GetString());
        wScope.Format(u"WHERE c.oid IN (%s) ", list.GetString());
        scopeAttr2.Format(u"d.obj_oid IN (%s) AND ", list.GetString());
        wScopeAttr.Format(u" WHERE d.obj_oid IN (%s) ", list.GetString());
      } else if (!ranges.IsEmpty()) {
        CString column = ranges;
        column.Replace(u"$", u"c.oid");
        scope2.Format(u"(%s) AND ", column.GetString());
        wScope.Format(u"WHERE (%s) ", column.GetString());
        CString attribute = ranges;
        attribute.Replace(u"$", u"d.obj_oid");
        scopeAttr2.Format(u"(%s) AND ", attribute.GetString());
        wScopeAttr.Format(u" WHERE (%s) ", attribute.GetString());
      } else {
        scopeAfter = true;
      }
    }

    // Tags: the caller's list, else the default search tags, else the groups' tags.
    CString t, tg;
    const std::vector<UINT>* tagList = tags;
    if (!tagList && (flags & eSearchDefaultTags)) tagList = &m_engine->Metabase().SearchScope();
    CString d;
    if (tagList) {
      d.Format(u"c.tag_oid IN (%s)", QueryManagerSearchIdList(*tagList).GetString());
    } else if (groups) {
      d.Format(u"c.tag_oid IN (SELECT oid FROM md_tag WHERE group_oid IN (%s)) ",
               QueryManagerSearchIdList(*groups).GetString());
    }
    if (!d.IsEmpty()) {
      t = d + u" AND ";
      tg = u" AND " + d;
    }

    std::vector<CString> values;
    CString lang;
    if (language && *language)
      lang.Format(u"(IFNULL(c.lang,'') = %s) AND ", QueryManagerSearchParameter(values, language).GetString());

    CString sql;
    if (joined) {
      const CString c = TokensToNameClause(tokens, op, u"gval", values);
      sql.Format(u"SELECT DISTINCT c.oid, group_concat(c.tdata,' ') as gval FROM md_tag_data c INNER JOIN md_tag t "
                 u"ON t.oid = c.tag_oid %s %s GROUP BY c.oid HAVING (%s) ",
                 tg.GetString(), wScope.GetString(), c.GetString());
    } else if (files) {
      const CString c = TokensToNameClause(tokens, op, u"c.tdata", values);
      sql.Format(u"SELECT DISTINCT c.oid FROM md_tag_data c WHERE %s %s %s %s (%s) ", scopeAnd.GetString(),
                 scope2.GetString(), lang.GetString(), t.GetString(), c.GetString());
    } else {
      const CString c = TokensToNameClause(tokens, op, u"c.tdata", values);
      sql.Format(u"SELECT DISTINCT c.oid,c.tag_oid,c.tdata,c.lang FROM md_tag_data c WHERE %s %s %s %s (%s) ",
                 scopeAnd.GetString(), lang.GetString(), scope2.GetString(), t.GetString(), c.GetString());
    }
    if (withAttributes) {
      CString reference;
      reference.Format(u" CASE WHEN a.dtype = %d THEN (SELECT dr.val FROM vxsdb_data dr WHERE dr.attribute_oid = "
                       u"a.ref_attribute_oid AND dr.inst_oid = d.val) ELSE d.val END ",
                       static_cast<int>(VXSimpleDB::DataTypeReference));
      CString attribute;
      if (joined) {
        const CString ac = TokensToNameClause(tokens, op, u"gval", values);
        attribute.Format(u" UNION SELECT DISTINCT d.obj_oid, group_concat(%s,' ') AS gval FROM vxsdb_data d INNER "
                         u"JOIN vxsdb_attribute a ON a.oid = d.attribute_oid %s GROUP BY d.obj_oid HAVING (%s) ",
                         reference.GetString(), wScopeAttr.GetString(), ac.GetString());
      } else {
        const CString ac = TokensToClause(tokens, op, reference, values);
        attribute.Format(u" UNION SELECT DISTINCT d.obj_oid FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON a.oid = "
                         u"d.attribute_oid %s  %s (%s) ",
                         scopeAttr.GetString(), scopeAttr2.GetString(), ac.GetString());
      }
      sql += attribute;
    }
    if (hits) sql += u" ORDER BY c.oid ASC, c.tag_oid ASC ";

    bool ok = true;
    {
      // A read transaction: a search never waits behind a writer for the write lock.
      CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::InnerSearchMetabase", __LINE__);
      transaction.BeginTrans(false, true);
      CRKSQLite::CStatement statement(&db);
      int rc = statement.Prepare(sql);
      for (size_t i = 0; rc == 0 && i < values.size(); ++i)
        rc = statement.BindString(static_cast<int>(i) + 1, values[i]);
      if (rc != 0) {
        ok = false;
      } else if (files) {
        ok = statement.ExecuteAndFetch(*files, 0, true) == 101;
        if (ok && log->GetLogLevel() >= 10)
          log->AddFormat(u"  %lu results fetched (bv)", 10, __LINE__, RK_SOURCE_FILE,
                         static_cast<ULONG>(files->Count()));
      } else {
        int step = statement.Execute(true);
        for (; step == 100; step = statement.Step(true)) {
          SMBResult hit;
          hit.File = static_cast<UINT>(statement.GetInt(0));
          hit.Tag = static_cast<UINT>(statement.GetInt(1));
          hit.Value = VXLangString(statement.GetString(3), statement.GetString(2));
          hits->push_back(hit);
        }
        ok = step == 0 || step == 101;
        if (scopeAfter)
          hits->erase(std::remove_if(hits->begin(), hits->end(), [&](const SMBResult& hit) { return !scope->Test(hit.File); }),
                      hits->end());
        if (ok && log->GetLogLevel() >= 10)
          log->AddFormat(u"  %lu results fetched (vec)", 10, __LINE__, RK_SOURCE_FILE,
                         static_cast<ULONG>(hits->size()));
      }
      if (!ok) {
        CString line;
        line.Format(u"InnerSearchMetabase: the statement failed: %s", db.GetLastErrorMsg().GetString());
        log->AddError(line, __LINE__, RK_SOURCE_FILE);
      }
      statement.Finalize();
      if (transaction.IsOpen()) transaction.Commit();
    }
    if (!ok) return false;

    if (files && scope) {
      if (QueryManagerSearchIsNegated(code)) {
        CBitVector rest(*scope);
        for (UINT id = files->NextSet(0); id != 0xFFFFFFFF; id = files->NextSet(id + 1)) rest.Clear(id);
        *files = rest;
      } else {
        // The joined halves read no list scope: nothing outside it is a match.
        *files &= *scope;
      }
    }
    return true;
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}
