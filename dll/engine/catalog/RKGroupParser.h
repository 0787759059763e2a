#pragma once
// The category formula language. A formula is a text of quoted operands (a
// category's full name, an '@' keyword with its argument in square
// brackets, or a prefix ending in '@' before a name or location) joined by
// AND, OR and NOT and grouped by brackets. Tokenize cuts the text into
// classified tokens, blanks included, and checks their order and the
// balance of brackets; ConvertToStack turns the list into postfix order.
// The three operators have one precedence and associate to the left, so
// "A" OR "B" AND "C" means ("A" OR "B") AND "C". The conversion keeps its
// own stack of open brackets: any depth of nesting converts.
#include <deque>
#include <vector>

#include "base/RKBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKGroupParser : public CRKBase {
 public:
  // Token kinds.
  enum : int {
    eTokenStart = 1,  // start or end of input, never stored
    eTokenGroup = 2,
    eTokenFolder = 4,
    eTokenFolderRecursive = 8,
    eTokenGroupPattern = 32,
    eTokenFolderRegExp = 64,
    eTokenFolderRegExpRecursive = 128,
    eTokenFileRegExp = 256,
    eTokenAnd = 512,
    eTokenOr = 1024,
    eTokenNot = 2048,  // the left operand without the right one
    eTokenOpen = 4096,
    eTokenClose = 8192,
    eTokenComputed = 0x4000,  // an intermediate result of an evaluation
    eTokenBlank = 0x8000,
    eTokenUncategorized = 0x10000,
    eTokenUnassigned = 0x20000,
    eTokenRating = 0x40000,
    eTokenLabel = 0x80000,
    eTokenCollection = 0x100000,
  };
  static constexpr int kOperandMask = 0x1F01FE;
  static constexpr int kOperatorMask = 0xE00;
  // Token flags.
  enum : int { eTokenNoRecurse = 1, eTokenDistinct = 2, eTokenPrefixed = 4 };

  // Result codes; 10001 is success.
  enum : int {
    eParseSuccess = 10001,
    eErrorOperandExpected = 15000,
    eErrorEmptyToken = 15001,
    eErrorShortToken = 15002,
    eErrorUnquoted = 15003,
    eErrorUnmatchedClose = 15004,
    eErrorUnmatchedOpen = 15005,
    eErrorUnknownKeyword = 15006,
    eErrorNoTokens = 15007,
    eErrorOperandAfterOperator = 15008,
    eErrorOperatorAfterOperand = 15009,
    eErrorNoGroup = 15010,
    eErrorNoFolder = 15011,
    eErrorOperandFailed = 15013,
    eErrorCycle = 15014,
    eErrorAdjacentOperands = 15015,
    eErrorNoCollection = 15016,
  };

  struct RKENGINE_API SToken {
    int Type = eTokenStart;
    CString Text;  // after classification: quotes and keyword '@' taken off
    int Flags = 0;
    int Position = 0;  // the character position just after the token
    bool operator==(const SToken& other) const;
  };
  using STokenList = std::vector<SToken>;

  struct SError {
    int Code = eParseSuccess;
    int Position = -1;
  };

  CRKGroupParser();
  CRKGroupParser(const CRKGroupParser& other);
  CRKGroupParser& operator=(const CRKGroupParser& other);
  ~CRKGroupParser() override;

  // Tokenize with the error state reset first.
  SError Parse(const CString& text, STokenList& tokens);
  // The tokens in written order, blanks included; true when no error.
  bool Tokenize(const CString& text, STokenList& tokens);
  // The list replaced by its postfix order (on success only).
  SError ConvertToStack(STokenList& tokens);
  // Takes no part in parsing.
  void Term() {}

  int ErrorCode() const { return m_code; }
  int ErrorPosition() const { return m_position; }

  // The keyword an operand of the kind and flags is written with (a
  // category's own name has none): the one the parser reads it by.
  static const char16_t* KeywordOf(int type, int flags);

 protected:
  // The next part after the pointer: one blank, one bracket, one quoted
  // string with its quotes, or a run up to the next of these.
  static const char16_t* NextPart(const char16_t* text, CString& part);
  bool MatchTokenType(SToken& token);
  bool CheckToken(const SToken& token);
  bool NextStackToken();
  // One expression of the grammar from the current token on.
  void Expression();
  // One factor: the blanks before it, then an operand with the blanks after
  // it (true), or an opening bracket that starts a level of its own (false).
  bool Factor();

 private:
  void SetError(int code);
  // Copies the blanks from the current token on to the output.
  void CopyBlanks();

  int m_code = eParseSuccess;
  int m_position = -1;
  std::deque<SToken> m_input;
  SToken m_current;
  STokenList m_output;
  // The open brackets of the expression being converted, innermost last,
  // each with the operator that waits for its next factor.
  struct SLevel {
    SToken op;
    bool waiting = false;
  };
  std::vector<SLevel> m_levels;
  int m_previousType = eTokenStart;
  int m_depth = 0;
  bool m_afterOperator = false;
};
