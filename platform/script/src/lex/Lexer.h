#pragma once
// The tokens of a source: names (keywords are names; the parser knows them),
// numbers, texts, dates, operators and ends of statement (a line end or ":").
// Comments ("'" and "Rem") and line continuations (" _" at a line's end) are
// dropped here. A character the language has no use for is a syntax error.
#include <string>
#include <vector>

#include "win32/WinTypes.h"

namespace plat::script {

enum class TokenKind { kName, kInteger, kReal, kText, kDate, kOperator, kEnd, kEof };

struct Token {
  TokenKind kind = TokenKind::kEof;
  std::u16string text;    // as written (a text without its quotes, an operator's characters)
  std::u16string folded;  // names: lower case
  double real = 0;        // kInteger, kReal, kDate (the date's DATE value)
  LONG line = 1;
  bool spaceBefore = false;
};

struct LexError {
  LONG line;
  std::u16string text;
};

// The tokens of the source text, ending with kEof; false with the error when
// the text holds something no token can be.
bool LexSource(const std::u16string& source, std::vector<Token>* tokens, LexError* error);

// A word of the language (its lower-case form), not a variable's name.
bool IsKeyword(const std::u16string& folded);

// Names compare without case: the lower-case form of an ASCII name (other
// letters keep their case, as they rarely appear in names).
std::u16string FoldName(std::u16string_view name);

}  // namespace plat::script
