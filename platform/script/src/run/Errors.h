#pragma once
// Run-time errors: numbers and texts as Language.md lists them. A failing
// operation throws a RunError; the runner hands it to the procedure's
// On Error or ends the run with it. Syntax errors of loading have numbers of
// their own (kSyntax...).
#include <string>

#include "win32/WinTypes.h"

namespace plat::script {

enum : LONG {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrSubscript = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrResumeWithoutError = 20,
  kErrOutOfStack = 28,
  kErrObjectNotSet = 91,
  kErrForNotInitialised = 92,
  kErrInvalidNull = 94,
  kErrObjectRequired = 424,
  kErrCannotCreate = 429,
  kErrAutomation = 440,
  kErrNoMember = 438,
  kErrArgNotOptional = 449,
  kErrWrongArgs = 450,
  kErrNotEnumerable = 451,
  kErrUserInterrupt = 18,
  // Syntax errors, found when a source loads.
  kSyntaxExpected = 10001,
  kSyntaxUnknownStatement = 10002,
  kSyntaxUndeclared = 10003,
  kSyntaxUnknownType = 10004,
  kSyntaxDuplicate = 10005,
  kSyntaxInvalidCharacter = 10006,
  kSyntaxUnknownProcedure = 10007,
  kSyntaxInvalid = 10008,
};

struct RunError {
  RunError(LONG n = 0, std::u16string t = {}, LONG l = 0, std::u16string f = {})
      : number(n), text(std::move(t)), line(l), file(std::move(f)) {}
  LONG number;
  std::u16string text;
  LONG line;  // set where the runner first sees it
  std::u16string file;
};

// The language's text for a run-time error number ("Application-defined
// or object-defined error" for one it does not name).
std::u16string ErrorText(LONG number);

[[noreturn]] void RaiseError(LONG number);
[[noreturn]] void RaiseError(LONG number, std::u16string text);

}  // namespace plat::script
