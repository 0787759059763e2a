#pragma once
// The language's values over the automation VARIANT: its operators with
// their conversions, the conversions of its declared types, and its arrays.
// Text and numbers convert in the en-US forms, whatever the user's locale,
// so that a script gives the same results everywhere. Every failure throws
// RunError (6 overflow, 11 division by zero, 13 type mismatch, 9 subscript,
// 94 invalid use of Null); nothing is left to undefined behaviour.
#include <string>
#include <utility>
#include <vector>

#include "com/Connect.h"
#include "com/Dispatch.h"
#include "parse/Program.h"

namespace plat::script {

inline constexpr LCID kScriptLocale = 1033;

// The value a VT_BYREF variant points at (the variant itself otherwise).
const VARIANT& ValueOf(const VARIANT& v, VARIANT& scratch);

// Operators on values that are no objects (the runner takes an object's
// default value first).
void BinaryOp(Op op, const VARIANT& a, const VARIANT& b, VARIANT& out);
void UnaryOp(Op op, const VARIANT& a, VARIANT& out);
// -1, 0 or 1 for a < b, a = b, a > b; false when either is Null.
bool CompareValues(const VARIANT& a, const VARIANT& b, int* result);
bool LikeText(std::u16string_view text, std::u16string_view pattern);

// The value as a condition (If, While): error 13 when it is no number or
// boolean text, 94 for Null.
bool Truth(const VARIANT& v);
// Conversions of the built-ins and the declared types.
LONG ToLong(const VARIANT& v);
double ToDouble(const VARIANT& v);
std::u16string ToText(const VARIANT& v);
// The value converted to the kind (the kinds a declaration names).
void CoerceTo(VARIANT& v, VARTYPE vt);
// The empty value of a declared type: 0, "", False, Nothing, Empty.
VARIANT InitialValue(const TypeSpec& type);
bool IsNumericKind(VARTYPE vt);
bool IsObjectKind(const VARIANT& v);  // VT_DISPATCH or VT_UNKNOWN, arrays excepted
// A double as the language writes it: up to 15 significant digits.
std::u16string RealText(double value);

// An array of the language: up to 60 dimensions, each with its bounds, the
// elements in one block (the first index running fastest). It travels in a
// VT_DISPATCH variant, so that automation callers can enumerate it.
class ScriptArray final : public IDispatch {
 public:
  ScriptArray() = default;
  VARTYPE elementType = VT_VARIANT;
  bool objects = false;  // declared As Object or a class
  bool fixed = false;    // declared with bounds: ReDim refuses it
  std::vector<std::pair<LONG, LONG>> dims;
  std::vector<VARIANT> items;

  // The element of the indices: error 9 outside the bounds or for another count.
  VARIANT& At(const std::vector<LONG>& indices);
  // New bounds; with preserve only the last dimension may change, and the
  // elements that stay in it are kept.
  void Resize(const std::vector<std::pair<LONG, LONG>>& bounds, bool preserve);
  void Erase();
  ScriptArray* Clone() const;

  using IUnknown::QueryInterface;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

 private:
  ~ScriptArray() override = default;
};

// The array a value holds, or null.
ScriptArray* AsArray(const VARIANT& v);
// A variant holding a new array (one reference, the variant's).
VARIANT ArrayValue(ScriptArray* array);
// A safe array an automation member gave (of any kind the runtime holds, up
// to 60 dimensions) becomes the language's own array of its elements, so
// that UBound, indexing and For Each read it; safe arrays in its variants
// become arrays in turn. A safe-array kind with no array behind it becomes a
// dynamic array not yet dimensioned. Other values stay as they are.
void AdoptSafeArray(VARIANT& v);
// The other way, for an automation member: the language's array as a safe
// array of variants with the array's bounds, arrays in it in turn; an array
// not yet dimensioned is Empty, as members read an omitted list. Error 28
// for arrays nested deeper than 60.
VARIANT SafeArrayOf(const ScriptArray& array);
// Whether what a member left in a reference is still the array it was given
// (the same bounds, kinds and values, the same objects).
bool SafeArrayMatches(const VARIANT& given, const ScriptArray& array);
// The array takes the bounds and elements a member left in a reference
// (Empty: none), each converted to the array's element type: error 10 when
// the bounds of a fixed array would change, 13 for a value that is no array
// or an element that does not convert.
void TakeSafeArray(ScriptArray& array, const VARIANT& given);

}  // namespace plat::script
