/*
 * Turns the text of a category formula into classified tokens and those into postfix order.
 * Tokenize repeatedly cuts one part with NextPart, classifies it with MatchTokenType and checks it
 * against its predecessor with CheckToken. ConvertToStack then feeds the tokens through Expression
 * and Factor, which collect the result in a separate output list. Both steps share one error code
 * that only Parse resets, so a conversion on the same object after a failed Parse returns that
 * error and leaves its list alone.
 */
#include "engine/catalog/RKGroupParser.h"

#include <string>
#include <utility>

namespace {

bool GroupParserIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool GroupParserIsBracket(char16_t c) { return c == u'(' || c == u')'; }

bool GroupParserBeginsWith(const CString& text, const char16_t* keyword) {
  const int length = static_cast<int>(std::char_traits<char16_t>::length(keyword));
  return text.GetLength() >= length && text.Left(length).CompareNoCase(keyword) == 0;
}

// The '@' keywords and prefixes in the order they are tried: the first that
// matches decides. A keyword is tested as the beginning of the operand, a
// prefix as the operand's text up to and including its first '@'.
struct GroupParserKeyword {
  const char16_t* text;
  bool prefix;
  int type;
  int flags;
};

// Order matters where one keyword begins another: "@FolderRegExp" stands before "@Folder" and
// "@RFolderRegExp" before "@RFolder", or the shorter one would take the operand. KeywordOf reads
// the same table backwards, from kind and flags to text.
constexpr GroupParserKeyword kGroupParserKeywords[] = {
    {u"@Category", false, CRKGroupParser::eTokenGroupPattern, 0},
    {u"@CatNoRecurse", false, CRKGroupParser::eTokenGroupPattern, CRKGroupParser::eTokenNoRecurse},
    {u"@CatDistinct", false, CRKGroupParser::eTokenGroupPattern, CRKGroupParser::eTokenDistinct},
    {u"@FolderRegExp", false, CRKGroupParser::eTokenFolderRegExp, 0},
    {u"@RFolderRegExp", false, CRKGroupParser::eTokenFolderRegExpRecursive, 0},
    {u"@FileRegExp", false, CRKGroupParser::eTokenFileRegExp, 0},
    {u"@Folder", false, CRKGroupParser::eTokenFolder, 0},
    {u"@RFolder", false, CRKGroupParser::eTokenFolderRecursive, 0},
    {u"@UnCategorized", false, CRKGroupParser::eTokenUncategorized, 0},
    {u"@Unassigned", false, CRKGroupParser::eTokenUnassigned, 0},
    {u"Category@", true, CRKGroupParser::eTokenGroup, CRKGroupParser::eTokenPrefixed},
    {u"CatNoRecurse@", true, CRKGroupParser::eTokenGroup,
     CRKGroupParser::eTokenPrefixed | CRKGroupParser::eTokenNoRecurse},
    {u"CatDistinct@", true, CRKGroupParser::eTokenGroup,
     CRKGroupParser::eTokenPrefixed | CRKGroupParser::eTokenDistinct},
    {u"Folder@", true, CRKGroupParser::eTokenFolder, CRKGroupParser::eTokenPrefixed},
    {u"RFolder@", true, CRKGroupParser::eTokenFolderRecursive, CRKGroupParser::eTokenPrefixed},
    {u"@Rating", false, CRKGroupParser::eTokenRating, 0},
    {u"@Label", false, CRKGroupParser::eTokenLabel, 0},
    {u"@Collection", false, CRKGroupParser::eTokenCollection, 0},
};

// Each kind is a single bit, so one mask tests a whole class. Start, brackets, blanks and computed
// results lie outside both masks.
bool GroupParserIsOperand(int type) { return (type & CRKGroupParser::kOperandMask) != 0; }
bool GroupParserIsOperator(int type) { return (type & CRKGroupParser::kOperatorMask) != 0; }

}  // namespace

// Position counts too: the two operands of "A" OR "A" end at 3 and 10 and so are not equal.
bool CRKGroupParser::SToken::operator==(const SToken& other) const {
  return Type == other.Type && Text == other.Text && Flags == other.Flags && Position == other.Position;
}

CRKGroupParser::CRKGroupParser() = default;
CRKGroupParser::CRKGroupParser(const CRKGroupParser& other) = default;
CRKGroupParser& CRKGroupParser::operator=(const CRKGroupParser& other) = default;
CRKGroupParser::~CRKGroupParser() = default;

void CRKGroupParser::SetError(int code) {
  // The first error stands: later steps only run into its consequences.
  if (m_code == eParseSuccess) m_code = code;
}

CRKGroupParser::SError CRKGroupParser::Parse(const CString& text, STokenList& tokens) {
  m_code = eParseSuccess;
  m_position = -1;
  Tokenize(text, tokens);
  return {m_code, m_position};
}

// Inside quotes blanks and brackets are plain characters. A quote cannot be escaped: "a""b" gives
// two parts. A string left open runs to the end of the text and is refused by MatchTokenType.
const char16_t* CRKGroupParser::NextPart(const char16_t* text, CString& part) {
  part.Empty();
  bool quoted = false;
  for (; *text; ++text) {
    const char16_t c = *text;
    if (!quoted && (GroupParserIsBlank(c) || GroupParserIsBracket(c))) {
      // The delimiter is left for the next call, so AND( gives AND first and the bracket after it.
      if (!part.IsEmpty()) return text;
      part.AppendChar(c);
      return text + 1;
    }
    if (c == u'"') {
      if (!part.IsEmpty() && !quoted) return text;
      part.AppendChar(c);
      quoted = !quoted;
      if (!quoted) return text + 1;
      continue;
    }
    part.AppendChar(c);
  }
  return text;
}

// Classifies the part and rewrites its text in place. SetError is called on every path that
// returns false.
bool CRKGroupParser::MatchTokenType(SToken& token) {
  token.Type = eTokenStart;
  CString& text = token.Text;
  if (text.IsEmpty()) {
    SetError(eErrorEmptyToken);
    return false;
  }
  // Brackets and blanks first: they are most of the parts of a long formula.
  if (text == u"(") return token.Type = eTokenOpen, true;
  if (text == u")") return token.Type = eTokenClose, true;
  if (text == u" " || text == u"\t" || text == u"\r" || text == u"\n" || text == u"\r\n")
    return token.Type = eTokenBlank, true;
  static constexpr std::pair<const char16_t*, int> kOperators[] = {
      {u"AND", eTokenAnd}, {u"OR", eTokenOr}, {u"NOT", eTokenNot}};
  // The quotes are still on the text here, so only a bare word is an operator: "OR" in quotes has
  // four characters and goes on to be a category name.
  if (text.GetLength() <= 3)
    for (const auto& [word, type] : kOperators)
      if (text.CompareNoCase(word) == 0) {
        token.Type = type;
        text.MakeUpper();
        return true;
      }
  if (text.GetLength() < 2) {
    SetError(eErrorShortToken);
    return false;
  }
  if (text[0] != u'"' || text[text.GetLength() - 1] != u'"') {
    SetError(eErrorUnquoted);
    return false;
  }
  text = text.Mid(1, text.GetLength() - 2);
  if (text.IsEmpty()) {
    SetError(eErrorEmptyToken);
    return false;
  }
  const int at = text.Find(u'@');
  if (at < 0) return token.Type = eTokenGroup, true;
  // For "Folder@Docs" this is "Folder@", compared whole with the prefixes. For a text that begins
  // with '@' it is just "@", which matches no prefix.
  const CString upToAt = text.Left(at + 1);
  for (const GroupParserKeyword& keyword : kGroupParserKeywords) {
    if (keyword.prefix ? upToAt.CompareNoCase(keyword.text) != 0 : !GroupParserBeginsWith(text, keyword.text))
      continue;
    token.Type = keyword.type;
    token.Flags |= keyword.flags;
    // A prefix goes completely, "Folder@ Docs" leaving "Docs", while a keyword loses only its '@':
    // "@Category[x]" leaves "Category[x]".
    text = text.Mid(at + 1);
    text.TrimLeft(u" \t");
    return true;
  }
  // Any other name that begins with '@' ("@All") is a category's.
  if (at == 0) return token.Type = eTokenGroup, true;
  // Reached when the '@' follows a name that is no known prefix, as in "a@b".
  SetError(eErrorUnknownKeyword);
  return false;
}

const char16_t* CRKGroupParser::KeywordOf(int type, int flags) {
  // A category is written by its pattern keyword when a walk flag asks for one;
  // no recursion wins over distinct.
  int walk = flags & eTokenNoRecurse ? eTokenNoRecurse : flags & eTokenDistinct;
  if (type == eTokenGroup) {
    if (!walk) return nullptr;
    type = eTokenGroupPattern;
  } else if (type != eTokenGroupPattern) {
    // The table holds walk flags for category patterns only; left in place, they would keep any
    // other kind from matching.
    walk = 0;
  }
  for (const GroupParserKeyword& keyword : kGroupParserKeywords)
    if (!keyword.prefix && keyword.type == type && keyword.flags == walk) return keyword.text;
  return nullptr;
}

// Looks only at the token directly before. After a blank every kind passes, so Tokenize itself
// looks for adjacent operands, and an operator with no operand before it is left for Factor to
// refuse.
bool CRKGroupParser::CheckToken(const SToken& token) {
  if (token.Type == eTokenOpen) ++m_depth;
  // Tested at each closing bracket, because a final count alone would accept ) before (.
  if (token.Type == eTokenClose && --m_depth < 0) SetError(eErrorUnmatchedClose);
  const int type = token.Type;
  const int previous = m_previousType;
  if (previous == eTokenStart) {
    if (!GroupParserIsOperator(type) && type != eTokenOpen && !GroupParserIsOperand(type))
      SetError(eErrorOperandAfterOperator);
  } else if (GroupParserIsOperand(previous) || previous == eTokenClose) {
    if (type != eTokenClose && !GroupParserIsOperator(type) && type != eTokenBlank)
      SetError(eErrorOperatorAfterOperand);
  } else if (GroupParserIsOperator(previous) || previous == eTokenOpen) {
    if (type != eTokenOpen && !GroupParserIsOperand(type) && type != eTokenBlank)
      SetError(eErrorOperandAfterOperator);
  }
  m_previousType = type;
  return m_code == eParseSuccess;
}

bool CRKGroupParser::Tokenize(const CString& text, STokenList& tokens) {
  tokens.clear();
  m_depth = 0;
  m_afterOperator = false;
  m_previousType = eTokenStart;
  const char16_t* const begin = text.GetString();
  CString part;
  const char16_t* next = NextPart(begin, part);
  // NextPart gives an empty part only at the end of the text.
  while (!part.IsEmpty()) {
    SToken token;
    token.Text = part;
    // On failure here the position still stands at the end of the last accepted token, which is
    // where the refused part begins; it is -1 after Parse if that part is the first. A failure in
    // CheckToken reports the position just after the token.
    if (!MatchTokenType(token)) break;
    m_position = static_cast<int>(next - begin);
    if (!CheckToken(token)) break;
    if (GroupParserIsOperand(token.Type)) {
      // The nearest operand or opening bracket before this one: an operand
      // with no operator since is a second operand in a row.
      for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        if (GroupParserIsOperand(it->Type) || it->Type == eTokenOpen) {
          if (!m_afterOperator) SetError(eErrorAdjacentOperands);
          break;
        }
      if (m_code != eParseSuccess) break;
    }
    token.Position = m_position;
    // An opening bracket counts like an operator, since an operand may follow it. Blanks leave the
    // flag alone, so "A" "B" is still caught across the blank.
    if (GroupParserIsOperator(token.Type) || token.Type == eTokenOpen)
      m_afterOperator = true;
    else if (token.Type != eTokenBlank)
      m_afterOperator = false;
    tokens.push_back(std::move(token));
    if (!*next) break;
    next = NextPart(next, part);
  }
  if (m_code == eParseSuccess) {
    m_position = text.GetLength();
    if (m_depth > 0) SetError(eErrorUnmatchedOpen);
    if (m_depth < 0) SetError(eErrorUnmatchedClose);
  }
  return m_code == eParseSuccess;
}

// An empty input yields a start token, which is never in a list and so marks the end for the
// callers' loops.
bool CRKGroupParser::NextStackToken() {
  if (m_input.empty()) {
    m_current = SToken();
    m_current.Type = eTokenStart;
    return false;
  }
  m_current = std::move(m_input.front());
  m_input.pop_front();
  return true;
}

// Blanks stay in the postfix list: "A" AND "B" becomes A, blank, blank, B, AND. Whoever evaluates
// the list has to pass over them.
void CRKGroupParser::CopyBlanks() {
  while (m_current.Type == eTokenBlank) {
    m_output.push_back(m_current);
    NextStackToken();
  }
}

CRKGroupParser::SError CRKGroupParser::ConvertToStack(STokenList& tokens) {
  if (tokens.empty()) {
    SetError(eErrorNoTokens);
    return {m_code, m_position};
  }
  // The list itself stays as it is unless the conversion succeeds.
  m_input.assign(tokens.begin(), tokens.end());
  m_output.clear();
  NextStackToken();
  while (m_code == eParseSuccess && m_current.Type != eTokenStart) Expression();
  if (m_code == eParseSuccess) tokens.swap(m_output);
  m_output.clear();
  m_levels.clear();
  m_input.clear();
  return {m_code, m_position};
}

// False means either an opened bracket or an error; Expression tells them apart by the error code
// in its loop condition.
bool CRKGroupParser::Factor() {
  CopyBlanks();
  if (GroupParserIsOperand(m_current.Type)) {
    m_output.push_back(m_current);
    NextStackToken();
    CopyBlanks();
    return true;
  }
  if (m_current.Type == eTokenOpen) {
    NextStackToken();
    m_levels.emplace_back();
    return false;
  }
  SetError(eErrorOperandExpected);
  return false;
}

// A waiting operator is written before the next one is read, which gives equal precedence from the
// left: "A" OR "B" AND "C" becomes A B OR C AND. A bracket delays the outer operator: "A" OR ("B"
// AND "C") becomes A B C AND OR, blanks left out.
void CRKGroupParser::Expression() {
  // Each open bracket is a level of its own: the operator that waits for
  // the factor after it. A level ends when no operator follows its factor.
  m_levels.clear();
  m_levels.emplace_back();
  bool complete = Factor();
  while (m_code == eParseSuccess) {
    if (!complete) {
      // A bracket opened: its expression starts with a factor.
      complete = Factor();
      continue;
    }
    // Taken anew on each pass, because Factor may add a level and move the vector's elements. The
    // reference must not be used after that call.
    SLevel& level = m_levels.back();
    if (level.waiting) {
      m_output.push_back(std::move(level.op));
      level.waiting = false;
    }
    if (GroupParserIsOperator(m_current.Type)) {
      level.op = m_current;
      level.waiting = true;
      NextStackToken();
      complete = Factor();
      continue;
    }
    // The outermost level ends without a bracket; every inner one must stand at its closing
    // bracket.
    m_levels.pop_back();
    if (m_levels.empty()) return;
    if (m_current.Type != eTokenClose) {
      SetError(eErrorUnmatchedOpen);
      return;
    }
    // The bracketed expression is the factor of the level around it.
    NextStackToken();
    CopyBlanks();
  }
}
