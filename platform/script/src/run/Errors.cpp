// The texts of the run-time errors (Language.md, "Run-time errors").
#include "run/Errors.h"

namespace plat::script {

std::u16string ErrorText(LONG number) {
  switch (number) {
    case 3:
      return u"Return without GoSub";
    case kErrInvalidCall:
      return u"Invalid procedure call or argument";
    case kErrOverflow:
      return u"Overflow";
    case 7:
      return u"Out of memory";
    case kErrSubscript:
      return u"Subscript out of range";
    case 10:
      return u"This array is fixed or temporarily locked";
    case kErrDivisionByZero:
      return u"Division by zero";
    case kErrTypeMismatch:
      return u"Type mismatch";
    case kErrUserInterrupt:
      return u"User interrupt occurred";
    case kErrResumeWithoutError:
      return u"Resume without error";
    case kErrOutOfStack:
      return u"Out of stack space";
    case 35:
      return u"Sub or Function not defined";
    case kErrObjectNotSet:
      return u"Object variable or With block variable not set";
    case kErrForNotInitialised:
      return u"For loop not initialized";
    case kErrInvalidNull:
      return u"Invalid use of Null";
    case kErrObjectRequired:
      return u"Object required";
    case kErrCannotCreate:
      return u"Can't create object";
    case kErrNoMember:
      return u"Object doesn't support this property or method";
    case kErrAutomation:
      return u"Automation error";
    case kErrArgNotOptional:
      return u"Argument not optional";
    case kErrWrongArgs:
      return u"Wrong number of arguments or invalid property assignment";
    case kErrNotEnumerable:
      return u"Object not a collection";
    case 457:
      return u"This key is already associated with an element of this collection";
    default:
      return u"Application-defined or object-defined error";
  }
}

void RaiseError(LONG number) { throw RunError{number, ErrorText(number)}; }
void RaiseError(LONG number, std::u16string text) { throw RunError{number, std::move(text)}; }

}  // namespace plat::script
