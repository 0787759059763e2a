// The lexer of the Basic dialect (Language.md, "Source").
#include "lex/Lexer.h"

#include <algorithm>
#include <cmath>

#include "script/ScriptEngine.h"
#include "win32/OleAuto.h"

namespace plat::script {

// Turns Basic source into a list of tokens for the parser and, separately, into coloured spans for
// an editor. LexSource empties the caller's list and lets a LexerScan fill it: Run calls Step
// until the text is used up, and a step drops a blank or comment, pushes a token or stops the scan
// with a message and line. ColourSource walks the raw text itself and has no failure result, so a
// half-typed source still gets its colours. Both paths share the character tests, FoldName and the
// keyword list.
std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// Expects a word that FoldName has already lowered: "Dim" as written would not match. Words such
// as "debug", "randomize", "preserve" and "explicit" are absent, so the parser recognises them by
// place and they remain possible names.
bool IsKeyword(const std::u16string& w) {
  static const char16_t* const kWords[] = {
      u"and",     u"as",     u"byref", u"byval",  u"call",   u"case",     u"const", u"dim",     u"do",     u"each",
      u"else",    u"elseif", u"end",   u"eqv",    u"erase",  u"error",    u"exit",  u"false",   u"for",    u"function",
      u"goto",    u"if",     u"imp",   u"in",     u"is",     u"like",     u"loop",  u"mod",     u"next",   u"not",
      u"nothing", u"null",   u"empty", u"on",     u"option", u"optional", u"or",    u"private", u"public", u"redim",
      u"resume",  u"select", u"set",   u"static", u"step",   u"stop",     u"sub",   u"then",    u"to",     u"true",
      u"until",   u"wend",   u"while", u"with",   u"xor",    u"let",      u"new"};
  for (const char16_t* k : kWords)
    if (w == k) return true;
  return false;
}

namespace {

// Every code unit above 0x7F passes, so accented letters and both halves of a surrogate pair can
// stand in a name without a character table.
bool LexerIsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
}
bool LexerIsNamePart(char16_t c) { return LexerIsNameStart(c) || (c >= u'0' && c <= u'9'); }
bool LexerIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One pass over one source. The text is held by reference and must outlive the scan; the tokens go
// straight into the caller's vector.
class LexerScan {
 public:
  LexerScan(const std::u16string& s, std::vector<Token>* out) : m_s(s), m_out(out) {}

  bool Run(LexError* error) {
    while (m_i < m_s.size()) {
      if (!Step()) {
        *error = {m_line, m_error};
        return false;
      }
    }
    // A last line without a line break still gets its end of statement here. An empty source
    // yields kEof alone.
    PushEnd();
    Token eof;
    eof.kind = TokenKind::kEof;
    eof.line = m_line;
    m_out->push_back(eof);
    return true;
  }

 private:
  // Reads as NUL past the end, so look-ahead needs no bounds test and loops over digits or name
  // characters stop there.
  char16_t At(size_t i) const { return i < m_s.size() ? m_s[i] : u'\0'; }

  // An end of statement says whether a ":" made it (text ":") and whether a
  // line ends in it (real 1): a single-line If runs to the line's end, and a
  // label is a name with ":" at a line's start.
  void PushEnd(bool colon = false) {
    if (m_out->empty()) return;
    // Neighbouring ends merge into one token that collects both marks. For "Retry:" and a line
    // break the ":" makes the token with its text, and the break then sets real to 1 on the same
    // token, so the parser sees a label that also ends its line.
    if (m_out->back().kind != TokenKind::kEnd) {
      Token t;
      t.kind = TokenKind::kEnd;
      t.line = m_line;
      m_out->push_back(t);
    }
    if (colon)
      m_out->back().text = u":";
    else
      m_out->back().real = 1;
  }
  void Push(Token t) {
    t.line = m_line;
    t.spaceBefore = m_space;
    m_space = false;
    m_out->push_back(std::move(t));
  }
  void SkipComment() {
    while (m_i < m_s.size() && m_s[m_i] != u'\n' && m_s[m_i] != u'\r') ++m_i;
  }

  bool Step() {
    const char16_t c = m_s[m_i];
    // The byte order mark has to be caught here, since it lies above 0x7F and would otherwise
    // start a name.
    if (c == u' ' || c == u'\t' || c == 0xFEFF) {
      ++m_i;
      m_space = true;
      return true;
    }
    if (c == u'\r' || c == u'\n') {
      PushEnd();
      m_i += (c == u'\r' && At(m_i + 1) == u'\n') ? 2 : 1;
      ++m_line;
      return true;
    }
    // ":=" is left for Operator, or it would split into an end of statement and "=".
    if (c == u':' && At(m_i + 1) != u'=') {
      PushEnd(true);
      ++m_i;
      return true;
    }
    if (c == u'\'') {
      SkipComment();
      return true;
    }
    // Must come before the name test, as "_" may also start a name. "a _" continues the line,
    // while "a_" and " _x" are names.
    if (c == u'_' && m_space && !LexerIsNamePart(At(m_i + 1))) return Continuation();
    if (LexerIsNameStart(c)) return Name();
    if (LexerIsDigit(c) || (c == u'.' && LexerIsDigit(At(m_i + 1)))) return Number();
    if (c == u'&' && (At(m_i + 1) == u'H' || At(m_i + 1) == u'h' || At(m_i + 1) == u'O' || At(m_i + 1) == u'o'))
      return Radix();
    if (c == u'"') return Text();
    if (c == u'#') return Date();
    return Operator();
  }

  bool Continuation() {
    size_t j = m_i + 1;
    while (At(j) == u' ' || At(j) == u'\t') ++j;
    if (At(j) == u'\'') {
      m_i = j;
      SkipComment();
      j = m_i;
    }
    // Nothing but blanks and a comment may follow the "_". No end token is pushed, so the
    // statement goes on while the line count still advances.
    if (At(j) != u'\r' && At(j) != u'\n') {
      m_error = u"Expected: end of statement after the line continuation";
      return false;
    }
    m_i = j + ((At(j) == u'\r' && At(j + 1) == u'\n') ? 2 : 1);
    ++m_line;
    m_space = true;
    return true;
  }

  bool Name() {
    const size_t start = m_i;
    while (LexerIsNamePart(At(m_i))) ++m_i;
    Token t;
    t.kind = TokenKind::kName;
    t.text = m_s.substr(start, m_i - start);
    if (At(m_i) == u'$') ++m_i;  // Left$ is Left
    t.folded = FoldName(t.text);
    if (t.folded == u"rem") {
      SkipComment();
      return true;
    }
    Push(std::move(t));
    return true;
  }

  bool Number() {
    const size_t start = m_i;
    bool real = false;
    while (LexerIsDigit(At(m_i))) ++m_i;
    if (At(m_i) == u'.') {
      real = true;
      ++m_i;
      while (LexerIsDigit(At(m_i))) ++m_i;
    }
    // An exponent counts only with a digit behind it. "1e+5" is read whole as 100000, while "1e"
    // leaves the "e" unread and fails at the name test below.
    if ((At(m_i) == u'e' || At(m_i) == u'E') &&
        (LexerIsDigit(At(m_i + 1)) || ((At(m_i + 1) == u'+' || At(m_i + 1) == u'-') && LexerIsDigit(At(m_i + 2))))) {
      real = true;
      m_i += 2;
      while (LexerIsDigit(At(m_i))) ++m_i;
    }
    std::string digits;
    for (size_t k = start; k < m_i; ++k) digits += static_cast<char>(m_s[k]);
    Token t;
    t.real = std::strtod(digits.c_str(), nullptr);
    const char16_t suffix = At(m_i);
    if (suffix == u'#' || suffix == u'!') {
      real = true;
      ++m_i;
    } else if (suffix == u'&' || suffix == u'%') {
      ++m_i;
    }
    // kInteger promises a value that fits a Long, which the parser's cast relies on: 2147483647 is
    // an integer, 2147483648 becomes a real even with a "&" suffix.
    t.kind = (real || t.real > 2147483647.0) ? TokenKind::kReal : TokenKind::kInteger;
    t.text = m_s.substr(start, m_i - start);
    if (LexerIsNameStart(At(m_i))) {
      m_error = u"Expected: end of statement";
      return false;
    }
    Push(std::move(t));
    return true;
  }

  bool Radix() {
    const bool hex = At(m_i + 1) == u'H' || At(m_i + 1) == u'h';
    m_i += 2;
    const size_t start = m_i;
    unsigned long long value = 0;
    while (true) {
      const char16_t c = At(m_i);
      int d = -1;
      if (LexerIsDigit(c))
        d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      if (d < 0 || (!hex && d > 7)) break;
      value = value * (hex ? 16 : 8) + static_cast<unsigned>(d);
      // Tested after each digit, so the 64-bit value cannot wrap: at most 0xFFFFFFFF is multiplied
      // by 16 before the next test.
      if (value > 0xFFFFFFFFull) {
        m_error = u"Overflow";
        return false;
      }
      ++m_i;
    }
    if (m_i == start) {
      m_error = u"Expected: number";
      return false;
    }
    if (At(m_i) == u'&') ++m_i;
    Token t;
    t.kind = TokenKind::kInteger;
    // &HFFFFFFFF is -1, as a Long reads it.
    t.real = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    t.text = u"&";
    Push(std::move(t));
    return true;
  }

  bool Text() {
    ++m_i;
    std::u16string text;
    while (true) {
      if (m_i >= m_s.size() || m_s[m_i] == u'\r' || m_s[m_i] == u'\n') {
        m_error = u"Expected: \"";
        return false;
      }
      if (m_s[m_i] == u'"') {
        // A doubled quote stands for one quote inside the text; a single one closes it.
        if (At(m_i + 1) == u'"') {
          text += u'"';
          m_i += 2;
          continue;
        }
        ++m_i;
        break;
      }
      text += m_s[m_i++];
    }
    Token t;
    t.kind = TokenKind::kText;
    t.text = std::move(text);
    Push(std::move(t));
    return true;
  }

  bool Date() {
    const size_t end = m_s.find(u'#', m_i + 1);
    const size_t line = m_s.find_first_of(u"\r\n", m_i + 1);
    // Without a further line break, line is npos and greater than any found end, so one comparison
    // covers the last line too.
    if (end == std::u16string::npos || end > line) {
      m_error = u"Expected: #";
      return false;
    }
    const std::u16string inside = m_s.substr(m_i + 1, end - m_i - 1);
    DATE value = 0;
    if (FAILED(VarDateFromStr(inside.c_str(), 1033, 0, &value))) {
      m_error = u"Invalid date";
      return false;
    }
    m_i = end + 1;
    Token t;
    t.kind = TokenKind::kDate;
    t.real = value;
    t.text = inside;
    Push(std::move(t));
    return true;
  }

  bool Operator() {
    static const char16_t* const kTwo[] = {u"<>", u"<=", u">=", u":="};
    // Pairs are tried first, otherwise "<=" would come out as "<" and "=".
    for (const char16_t* two : kTwo) {
      if (m_s.compare(m_i, 2, two) == 0) {
        Token t;
        t.kind = TokenKind::kOperator;
        t.text = two;
        m_i += 2;
        Push(std::move(t));
        return true;
      }
    }
    const char16_t c = m_s[m_i];
    if (std::u16string_view(u"+-*/\\^&=<>(),.;!").find(c) == std::u16string_view::npos) {
      m_error = u"Invalid character";
      return false;
    }
    Token t;
    t.kind = TokenKind::kOperator;
    t.text = std::u16string(1, c);
    ++m_i;
    Push(std::move(t));
    return true;
  }

  const std::u16string& m_s;
  std::vector<Token>* m_out;
  size_t m_i = 0;
  LONG m_line = 1;
  bool m_space = false;
  std::u16string m_error;
};

}  // namespace

bool LexSource(const std::u16string& source, std::vector<Token>* tokens, LexError* error) {
  tokens->clear();
  LexerScan scan(source, tokens);
  return scan.Run(error);
}

// ---- colours of a source for an editor: comments, texts, numbers and
// the language's words, found as the lexer finds them.

namespace {

size_t LexerColourEnd(const std::u16string& s, size_t i, bool (*part)(char16_t)) {
  while (i < s.size() && part(s[i])) ++i;
  return i;
}

// Deliberately loose, as it only decides how far a colour runs: it takes in hex digits, radix
// letters and type suffixes without checking that they form a valid number.
bool LexerIsNumberPart(char16_t c) {
  return LexerIsDigit(c) || c == u'.' || c == u'&' || c == u'#' || c == u'!' || c == u'%' || (c >= u'a' && c <= u'f') ||
         (c >= u'A' && c <= u'F') || c == u'h' || c == u'H' || c == u'o' || c == u'O';
}

}  // namespace

// Spans are start and length in UTF-16 units, in text order and without overlap. Names that are no
// keywords get none.
std::vector<SourceColour> ColourSource(const std::u16string& s) {
  std::vector<SourceColour> out;
  const auto add = [&](size_t start, size_t end, SourceColour::Kind kind) {
    out.push_back({static_cast<LONG>(start), static_cast<LONG>(end - start), kind});
  };
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u'\'') {
      const size_t end = std::min(s.find(u'\n', i), s.size());
      add(i, end > i && s[end - 1] == u'\r' ? end - 1 : end, SourceColour::kComment);
      i = end;
    } else if (c == u'"') {
      size_t end = i + 1;
      // A doubled quote is stepped over as a pair. In "a""b" with its outer quotes, end moves 1,
      // 2, 4, 5, stops at the closing quote and is raised to 6, the whole length.
      while (end < s.size() && s[end] != u'\n' && (s[end] != u'"' || (end + 1 < s.size() && s[end + 1] == u'"')))
        end += s[end] == u'"' ? 2 : 1;
      end = std::min(end + 1, s.size());
      add(i, end, SourceColour::kText);
      i = end;
    } else if (LexerIsDigit(c) || (c == u'&' && i + 1 < s.size() && (s[i + 1] == u'H' || s[i + 1] == u'h' ||
                                                                    s[i + 1] == u'O' || s[i + 1] == u'o'))) {
      const size_t end = LexerColourEnd(s, i + 1, &LexerIsNumberPart);
      add(i, end, SourceColour::kNumber);
      i = end;
    } else if (LexerIsNameStart(c)) {
      const size_t end = LexerColourEnd(s, i, &LexerIsNamePart);
      const std::u16string folded = FoldName(std::u16string_view(s).substr(i, end - i));
      if (folded == u"rem") {
        const size_t lineEnd = std::min(s.find(u'\n', i), s.size());
        add(i, lineEnd > i && s[lineEnd - 1] == u'\r' ? lineEnd - 1 : lineEnd, SourceColour::kComment);
        i = lineEnd;
        continue;
      }
      if (IsKeyword(folded)) add(i, end, SourceColour::kKeyword);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace plat::script
