// The formula of a category: set from its text (parsed, names resolved to
// ids, stored in written and in postfix order), rendered again from the
// written order, and evaluated from the postfix order with a stack of
// operand sets.
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/RKException.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "win32/Sync.h"

namespace {

using FormulaParser = CRKGroupParser;

// Types are bit patterns, so one mask test covers a whole class of token types. Evaluate tells
// operators from operands by these tests instead of listing the types.
bool FormulaIsOperator(int type) { return (type & FormulaParser::kOperatorMask) != 0; }
bool FormulaIsOperand(int type) { return (type & FormulaParser::kOperandMask) != 0; }

// The name a category operand gives: its text, or for the form Name[...]
// with an '@' in it the name in the square brackets.
bool FormulaNameIsBracketed(const FormulaParser::SToken& token) {
  // A prefixed token already holds the bare name in its text, so brackets in it belong to the name
  // and are left alone.
  return !(token.Flags & FormulaParser::eTokenPrefixed) && token.Text.Find(u'@') >= 0 && token.Text.Find(u'[') >= 0;
}

CString FormulaGroupName(const FormulaParser::SToken& token) {
  if (!FormulaNameIsBracketed(token)) return token.Text;
  CString name;
  CRKGroup5::ParseIndex(token.Text, name);
  return name;
}

void FormulaAppendQuoted(CString& text, const CString& operand) {
  text.AppendChar(u'"');
  text += operand;
  text.AppendChar(u'"');
}

}  // namespace

// The code goes to the log only when the catalogue has an engine with a log. Callers still return
// the code themselves, so nothing depends on the warning being written.
void CRKGroup5::WarnFormula(CRKCatalog& catalog, int code) const {
  if (CTZLLogfile* log = catalog.GetEngine() ? catalog.GetEngine()->Log() : nullptr)
    log->AddWarning(static_cast<DWORD>(code), 1, __LINE__, RK_SOURCE_FILE);
}

// Takes the text from the first '[' to the last ']', so inner brackets survive: "X[a[1]b]" gives
// "a[1]b". A missing ']' makes close -1, which is below any open position and is refused by the
// same test. On false the output keeps its old value.
bool CRKGroup5::ParseIndex(const CString& text, CString& index) {
  const int open = text.Find(u'[');
  if (open < 0) return false;
  const int close = text.ReverseFind(u']');
  if (close < open) return false;
  index = text.Mid(open + 1, close - open - 1);
  index.Trim();
  return true;
}

// Unlike the text form, this one stops at the first ']' after the '[', so "X[ 12 ][3]" gives 12.
// On false the output keeps its old value.
bool CRKGroup5::ParseIndex(const CString& text, LONG& index) {
  const int open = text.Find(u'[');
  if (open < 0) return false;
  const int close = text.Find(u']', open + 1);
  if (close < 0) return false;
  CString number = text.Mid(open + 1, close - open - 1);
  number.Trim();
  index = VXCharConvert::StringToLong(number.GetString());
  return true;
}

// Splits "path<id|serial>" into a location and a media pair in upper case. Without '<' the whole
// text is the location. With '<' but no '>' the location still ends before the '<' and both media
// strings stay empty.
void CRKGroup5::ParseFolderToken(const CString& text, CRKURI& location, CString& mediaId, CString& mediaSerial) {
  mediaId.Empty();
  mediaSerial.Empty();
  const int open = text.Find(u'<');
  if (open < 0) {
    location.Set(text, true);
    return;
  }
  location.Set(text.Left(open), true);
  const int close = text.Find(u'>', open + 1);
  if (close < 0) return;
  const CString group = text.Mid(open + 1, close - open - 1);
  // Typed with a vertical bar; rendered with a full stop, which the id may hold too.
  int split = group.Find(u'|');
  // The last full stop is the one that divides: "<ab.12.cd>" gives id "AB.12" and serial "CD". A
  // vertical bar takes precedence, so "<ab.12|c.d>" gives "AB.12" and "C.D".
  if (split < 0) split = group.ReverseFind(u'.');
  if (split < 0) {
    mediaId = group;
  } else {
    mediaId = group.Left(split);
    mediaSerial = group.Mid(split + 1);
  }
  mediaId.MakeUpper();
  mediaSerial.MakeUpper();
}

// Turns tokens into stored expressions in the same order, so it serves the written list and the
// postfix list alike. It returns at the first name that cannot be resolved, with the list only
// partly filled, which is why the caller must not pass the live formula. Errors carry position -1.
CRKGroupParser::SError CRKGroup5::ConvertTokenStream(CRKCatalog& catalog, const CRKGroupParser::STokenList& tokens,
                                                     SExprList& list) const {
  list.clear();
  for (const FormulaParser::SToken& token : tokens) {
    SExpr e;
    e.Type = token.Type;
    e.Flags = token.Flags;
    switch (token.Type) {
      case FormulaParser::eTokenGroup:
        if (FormulaNameIsBracketed(token)) ParseIndex(token.Text, e.Arg);
        // The id is stored, not the name, so the formula still refers to the same category after a
        // rename. Id 0 means not found.
        e.Id = catalog.LookupGroup(FormulaGroupName(token));
        if (e.Id == 0) return {FormulaParser::eErrorNoGroup, -1};
        break;
      case FormulaParser::eTokenFolder:
      case FormulaParser::eTokenFolderRecursive: {
        if (token.Flags & FormulaParser::eTokenPrefixed)
          e.Arg = token.Text;
        else
          ParseIndex(token.Text, e.Arg);
        CRKURI location;
        ParseFolderToken(e.Arg, location, e.MediaId, e.MediaSerial);
        e.Id = catalog.LookupFolder(location, e.MediaId, e.MediaSerial);
        if (e.Id == 0) return {FormulaParser::eErrorNoFolder, -1};
        break;
      }
      case FormulaParser::eTokenGroupPattern:
      case FormulaParser::eTokenFolderRegExp:
      case FormulaParser::eTokenFolderRegExpRecursive:
      case FormulaParser::eTokenFileRegExp:
        ParseIndex(token.Text, e.Arg);
        break;
      case FormulaParser::eTokenRating:
      case FormulaParser::eTokenLabel:
      case FormulaParser::eTokenCollection: {
        ParseIndex(token.Text, e.Arg);
        // Any code but success goes out unchanged as the error code of the whole conversion.
        const int code = ResolveCollectionOperand(catalog, e);
        if (code != eResultSuccess) return {code, -1};
        break;
      }
      case FormulaParser::eTokenAnd:
      case FormulaParser::eTokenOr:
      case FormulaParser::eTokenNot:
      case FormulaParser::eTokenUncategorized:
      case FormulaParser::eTokenUnassigned:
        break;
      case FormulaParser::eTokenOpen:
      case FormulaParser::eTokenClose:
      case FormulaParser::eTokenBlank:
        e.Text = token.Text;
        break;
      default:
        // This continues the token loop, so a token of another type skips the push_back below and
        // leaves no trace in the list.
        continue;
    }
    list.push_back(std::move(e));
  }
  return {FormulaParser::eParseSuccess, -1};
}

// Replaces the formula only after parsing, cycle checks and both conversions have succeeded. An
// earlier error mark is cleared first, so a category put in error by one formula gets a fresh
// start with the next. The root takes no formula: the text is ignored and success returned. An
// empty text removes the formula.
CRKGroupParser::SError CRKGroup5::SetExpression(CRKCatalog& catalog, const CString& text) {
  CTZLogfileMethodTracker tracker(catalog.GetEngine() ? catalog.GetEngine()->Log() : nullptr, 10,
                                  u"CRKGroup5::SetExpression", __LINE__, RK_SOURCE_FILE);
  if (m_inError) MarkError(catalog, false);
  if (m_oid == kRootId) return {FormulaParser::eParseSuccess, -1};
  if (text.IsEmpty()) {
    m_data.InfixExpr.clear();
    m_data.StackExpr.clear();
    return {FormulaParser::eParseSuccess, -1};
  }
  CRKGroupParser parser;
  FormulaParser::STokenList written;
  FormulaParser::SError result = parser.Parse(text, written);
  if (result.Code != FormulaParser::eParseSuccess) {
    WarnFormula(catalog, result.Code);
    return result;
  }
  // ConvertToStack rewrites the list it is given. The copy keeps the written order, with its
  // brackets and blanks, for Expression.
  FormulaParser::STokenList postfix = written;
  result = parser.ConvertToStack(postfix);
  if (result.Code != FormulaParser::eParseSuccess) {
    WarnFormula(catalog, result.Code);
    return result;
  }
  // Common exit for failures after parsing. The stored formula stays as it was in every case; with
  // inError the category is also marked, and Calculate then refuses it until the mark is cleared.
  auto fail = [&](int code, int position, bool inError) -> FormulaParser::SError {
    if (inError) MarkError(catalog, true);
    WarnFormula(catalog, code);
    return {code, position};
  };
  // The ancestors: a formula naming one would hold itself. A parent chain
  // that comes round again is a cycle of its own.
  std::unordered_set<UINT> ancestors;
  // Climbs until parent 0 or the root. If 5 has parent 7, 7 has parent 9 and 9 has parent 7, the
  // set takes 7 and 9 and then refuses the second 7, which ends the loop with a cycle error.
  for (UINT parent = m_data.Parent; parent != 0 && parent != kRootId;) {
    if (!ancestors.insert(parent).second) return fail(FormulaParser::eErrorCycle, -1, true);
    CRKGroup5 record;
    const DWORD found = catalog.LookupGroup(parent, record);
    if (found != eResultSuccess) return fail(static_cast<int>(found), -1, true);
    parent = record.Parent();
  }
  // The cycle checks run on the tokens before conversion because they still carry their positions,
  // which the converted errors do not.
  for (const FormulaParser::SToken& token : postfix) {
    if (token.Type != FormulaParser::eTokenGroup) continue;
    const UINT named = catalog.LookupGroup(FormulaGroupName(token));
    if (named == 0) return fail(FormulaParser::eErrorNoGroup, token.Position, true);
    if (named == m_oid || ancestors.count(named)) return fail(FormulaParser::eErrorCycle, token.Position, true);
    bool depends = false;
    // Catches the indirect case: the named category is neither this one nor an ancestor, but its
    // own set already needs this one. If the question cannot be answered, the formula is refused
    // without marking the category.
    if (catalog.GroupDependsOn(named, m_oid, depends) != eResultSuccess)
      return fail(FormulaParser::eErrorNoGroup, token.Position, false);
    if (depends) return fail(FormulaParser::eErrorCycle, token.Position, true);
  }
  // Both lists are built aside: a folder or category not found leaves the formula as it was.
  SExprList infix;
  SExprList stack;
  FormulaParser::SError converted = ConvertTokenStream(catalog, written, infix);
  // Each list resolves its names for itself; the postfix list is only tried once the written one
  // has succeeded.
  if (converted.Code == FormulaParser::eParseSuccess) converted = ConvertTokenStream(catalog, postfix, stack);
  if (converted.Code != FormulaParser::eParseSuccess) return fail(converted.Code, converted.Position, false);
  m_data.InfixExpr = std::move(infix);
  m_data.StackExpr = std::move(stack);
  m_data.ColorCodeSettings = 0;
  return result;
}

// Renders from the stored ids, so the text shows the present names of categories and folders.
// Spacing comes only from the stored blank tokens: the operators add none of their own.
CString CRKGroup5::Expression(CRKCatalog& catalog) const {
  CString text;
  for (const SExpr& e : m_data.InfixExpr) {
    const char16_t* keyword = FormulaParser::KeywordOf(e.Type, e.Flags);
    switch (e.Type) {
      case FormulaParser::eTokenGroup: {
        CString name;
        // An operand that no longer resolves ends the text here. The caller gets the part rendered
        // so far, with no error code.
        if (catalog.GetFullGroupName(e.Id, name) != eResultSuccess) return text;
        CString operand;
        if (keyword)
          operand.Format(u"%s[%s]", keyword, name);
        else
          operand = name;
        FormulaAppendQuoted(text, operand);
        break;
      }
      case FormulaParser::eTokenFolder:
      case FormulaParser::eTokenFolderRecursive: {
        CRKFolder5 folder;
        if (catalog.LookupFolder(e.Id, folder) != eResultSuccess) return text;
        const CString location(folder.URI().AsString());
        CString operand;
        // The full stop written here is what ParseFolderToken splits at from the right when the
        // text is parsed again.
        if (!e.MediaSerial.IsEmpty())
          operand.Format(u"%s[%s<%s.%s>]", keyword, location, e.MediaId, e.MediaSerial);
        else
          operand.Format(u"%s[%s]", keyword, location);
        FormulaAppendQuoted(text, operand);
        break;
      }
      case FormulaParser::eTokenUncategorized:
      case FormulaParser::eTokenUnassigned:
        FormulaAppendQuoted(text, keyword);
        break;
      case FormulaParser::eTokenAnd:
        text += u"AND";
        break;
      case FormulaParser::eTokenOr:
        text += u"OR";
        break;
      case FormulaParser::eTokenNot:
        text += u"NOT";
        break;
      case FormulaParser::eTokenOpen:
        text += u"(";
        break;
      case FormulaParser::eTokenClose:
        text += u")";
        break;
      case FormulaParser::eTokenBlank:
        text += e.Text;
        break;
      default:
        // Operands kept as plain text, such as patterns, come back as keyword[argument]. A type
        // without a keyword adds nothing.
        if (keyword) {
          CString operand;
          operand.Format(u"%s[%s]", keyword, e.Arg);
          FormulaAppendQuoted(text, operand);
        }
        break;
    }
  }
  return text;
}

// Gives the category's own files joined with its formula, without its sub-categories, which
// Calculate would add. It starts with an empty path, and on failure the result is emptied, so no
// partial set gets out.
DWORD CRKGroup5::Evaluate(CRKCatalog& catalog, CBitVector& files) {
  CSingleLock lock(&catalog.m_cs, TRUE);
  files.Reset();
  if (m_oid == kRootId) return catalog.GetFiles(files);
  files = m_data.Files;
  if (m_data.StackExpr.empty() && (m_data.Flags & eFlagNoChildFiles)) return eResultSuccess;
  CBitVector visited;
  CBitVector formula;
  const DWORD result = Evaluate(catalog, visited, formula);
  if (result != eResultSuccess) {
    files.Reset();
    return result;
  }
  files |= formula;
  return eResultSuccess;
}

// Computes the formula's set alone, leaving out the assigned files. The visited set is the path of
// the walk in progress and is handed on to category operands, so a category met again below is
// recognised. No formula gives an empty set and success.
DWORD CRKGroup5::Evaluate(CRKCatalog& catalog, CBitVector& visited, CBitVector& files) {
  files.Reset();
  if (m_data.StackExpr.empty()) return eResultSuccess;
  std::vector<SStackEntry> list;
  list.reserve(m_data.StackExpr.size());
  for (const SExpr& e : m_data.StackExpr) {
    if (e.Type == FormulaParser::eTokenBlank) continue;
    // A category that depends on this one would compute it again (checked
    // once per operand: the answer does not change during the evaluation).
    if (e.Type == eExprGroup) {
      bool depends = false;
      // A dependency that cannot be determined is treated like a cycle. The check runs before any
      // operand set is computed.
      if (catalog.GroupDependsOn(e.Id, m_oid, depends) != eResultSuccess || depends) {
        MarkError(catalog, true);
        return kResultCycle;
      }
    }
    SStackEntry entry;
    entry.Type = e.Type;
    entry.Flags = e.Flags;
    entry.Id = e.Id;
    entry.Arg = e.Arg;
    list.push_back(std::move(entry));
  }
  // Computes an operand's set when an operator first needs it and turns the entry into a computed
  // one. An entry that already holds the result of an earlier operator passes through untouched.
  auto fill = [&](SStackEntry& entry) -> bool {
    if (entry.Type == kStackComputed) return true;
    CBitVector set;
    if (FillVisited(catalog, entry, visited, nullptr, set) != eResultSuccess) return false;
    entry.FileSet = std::move(set);
    entry.Type = kStackComputed;
    return true;
  };
  if (list.size() == 1) {
    // A lone operand that cannot be computed is an error like any other operand's.
    if (!FormulaIsOperand(list.front().Type)) return eResultSuccess;
    if (!fill(list.front())) return FormulaParser::eErrorOperandFailed;
    files = std::move(list.front().FileSet);
    return eResultSuccess;
  }
  // Each operator takes the two sets before it, as they stand in the list.
  std::vector<SStackEntry> values;
  // For A={1,2,3}, B={2,3}, C={9} and the postfix order A B AND C OR, the AND leaves {2,3} in A's
  // place and drops B; C is pushed, and the OR leaves {2,3,9} as the only value.
  for (SStackEntry& entry : list) {
    if (!FormulaIsOperator(entry.Type)) {
      values.push_back(std::move(entry));
      continue;
    }
    if (values.size() < 2) return FormulaParser::eErrorOperandExpected;
    // The references point into values and hold only until it next changes size, so the pop comes
    // after the last use of both.
    SStackEntry& left = values[values.size() - 2];
    SStackEntry& right = values.back();
    if (!fill(left) || !fill(right)) return FormulaParser::eErrorOperandFailed;
    switch (entry.Type) {
      case FormulaParser::eTokenAnd:
        left.FileSet &= right.FileSet;
        break;
      case FormulaParser::eTokenOr:
        left.FileSet |= right.FileSet;
        break;
      default:
        // NOT is a difference between two sets, not a complement: {1,2,3} NOT {2} gives {1,3}. The
        // order of the operands therefore matters here.
        rk::SubtractFiles(left.FileSet, right.FileSet);
        break;
    }
    values.pop_back();
  }
  // Exactly one computed set must remain. Two operands with no operator between them leave two
  // values and end here, as does a list of nothing but blanks.
  if (values.size() != 1 || values.front().Type != kStackComputed) return FormulaParser::eErrorOperandExpected;
  files = std::move(values.front().FileSet);
  return eResultSuccess;
}

// Tests the full computed set, including formula and sub-categories, where HasFile looks only at
// assigned files. A computation that fails also answers false.
bool CRKGroup5::HasImage(CRKCatalog& catalog, UINT fileId) {
  CBitVector files;
  return Calculate(catalog, files, false) == eResultSuccess && files.Test(fileId);
}
