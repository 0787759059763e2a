// The built-in functions and constants (Language.md, "Built-in functions").
#include "builtins/Builtins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "run/Errors.h"
#include "run/Values.h"
#include "win32/OleAuto.h"
#include "win32/TimeZone.h"

namespace plat::script {

namespace {

// ---- argument helpers

VARIANT BiScalar(BuiltinCall& c, size_t i) {
  // ValueOf gets `scratch` to work with and returns a reference, so `scratch` has to stay alive
  // until ScalarOf has filled `out`.
  VARIANT scratch, out;
  const VARIANT& v = ValueOf(c.args[i], scratch);
  c.host.ScalarOf(v, out);
  return out;
}
std::u16string BiText(BuiltinCall& c, size_t i) { return ToText(BiScalar(c, i)); }
LONG BiLong(BuiltinCall& c, size_t i) { return ToLong(BiScalar(c, i)); }
double BiReal(BuiltinCall& c, size_t i) { return ToDouble(BiScalar(c, i)); }
// Looks at the argument itself, without the ScalarOf step that BiScalar adds.
bool BiNullArg(BuiltinCall& c, size_t i) {
  VARIANT scratch;
  return ValueOf(c.args[i], scratch).vt == VT_NULL;
}
void BiSetText(BuiltinCall& c, std::u16string text) { c.result = VARIANT(CString(std::move(text))); }
// A text longer than this is "Out of memory" (error 7) rather than a process that runs out of it.
constexpr LONG kBiMostText = 1 << 28;
// Guards the functions that build a text of a length the script chooses. The limit is 268,435,456
// characters, or 512 MiB in UTF-16, and that exact count still passes. The code below each
// RaiseError here relies on it not returning.
LONG BiLengthArg(BuiltinCall& c, size_t i) {
  const LONG n = BiLong(c, i);
  if (n < 0) RaiseError(kErrInvalidCall);
  if (n > kBiMostText) RaiseError(7, ErrorText(7));
  return n;
}
LONG BiLength(const std::u16string& s) { return static_cast<LONG>(s.size()); }

// ---- strings

void BiLen(BuiltinCall& c) {
  // Null goes in and Null comes out; it is tested before BiText would turn the argument into text.
  if (BiNullArg(c, 0)) {
    c.result = VARIANT::Null();
    return;
  }
  c.result = VARIANT(BiLength(BiText(c, 0)));
}
void BiLeft(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0);
  const LONG n = BiLong(c, 1);
  if (n < 0) RaiseError(kErrInvalidCall);
  // A count beyond the end takes the whole text: Left("abc", 5) uses min(5, 3) = 3.
  BiSetText(c, s.substr(0, static_cast<size_t>(std::min(n, BiLength(s)))));
}
void BiRight(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0);
  const LONG n = BiLong(c, 1);
  if (n < 0) RaiseError(kErrInvalidCall);
  // Limiting k to the length keeps the subtraction below from wrapping under zero: Right("abcde",
  // 2) starts at 5 - 2 = 3 and gives "de".
  const LONG k = std::min(n, BiLength(s));
  BiSetText(c, s.substr(s.size() - static_cast<size_t>(k)));
}
void BiMid(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0);
  const LONG start = BiLong(c, 1);
  if (start < 1) RaiseError(kErrInvalidCall);
  LONG n = c.Given(2) ? BiLong(c, 2) : BiLength(s);
  if (n < 0) RaiseError(kErrInvalidCall);
  // substr throws for a start beyond the end, so this case is answered first; Mid("abc", 5) is an
  // empty text and no error.
  if (start > BiLength(s)) {
    BiSetText(c, u"");
    return;
  }
  // Script positions count from 1: Mid("abcdef", 3, 2) becomes substr(2, 2), "cd". substr itself
  // cuts a count that runs past the end.
  BiSetText(c, s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}
// Only the number 1 asks for a comparison without case; a missing argument or another number
// compares exactly.
bool BiTextCompare(BuiltinCall& c, size_t i) { return c.Given(i) && BiLong(c, i) == 1; }
std::u16string BiFoldIf(std::u16string s, bool fold) {
  if (fold) s = CString(s).MakeLower().str();
  return s;
}
void BiInStr(BuiltinCall& c) {
  // InStr([start,] text, find [, compare])
  size_t base = 0;
  LONG start = 1;
  VARIANT scratch;
  if (c.args.size() >= 3 || (c.args.size() == 2 && IsNumericKind(ValueOf(c.args[0], scratch).vt) &&
                             ValueOf(c.args[0], scratch).vt != VT_EMPTY && c.args.size() > 2)) {
    start = BiLong(c, 0);
    base = 1;
  }
  if (start < 1) RaiseError(kErrInvalidCall);
  // `base` moves text, find and compare together. With three arguments the first is the start and
  // compare would be the fourth, so a comparison without case needs all four.
  const bool fold = BiTextCompare(c, base + 2);
  const std::u16string s = BiFoldIf(BiText(c, base), fold), f = BiFoldIf(BiText(c, base + 1), fold);
  // An empty text holds nothing; an empty search is found where it starts.
  if (s.empty() || static_cast<size_t>(start) > s.size()) {
    c.result = VARIANT(LONG(0));
    return;
  }
  if (f.empty()) {
    c.result = VARIANT(start);
    return;
  }
  // InStr(3, "banana", "an") searches from index 2, finds index 3 and answers 4. The result counts
  // from the beginning of the text, not from `start`; 0 means not found.
  const size_t at = s.find(f, static_cast<size_t>(start - 1));
  c.result = VARIANT(at == std::u16string::npos ? LONG(0) : static_cast<LONG>(at + 1));
}
void BiInStrRev(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0), f = BiText(c, 1);
  const LONG start = c.Given(2) ? BiLong(c, 2) : -1;
  // -1, also used for a missing start, means from the end of the text; 0 and lower numbers name no
  // position.
  if (start == 0 || start < -1) RaiseError(kErrInvalidCall);
  const size_t from = start == -1 ? std::u16string::npos : static_cast<size_t>(start - 1);
  if (f.empty()) {
    c.result = VARIANT(start == -1 ? BiLength(s) : std::min(start, BiLength(s)));
    return;
  }
  if (start != -1 && static_cast<size_t>(start) > s.size()) {
    c.result = VARIANT(LONG(0));
    return;
  }
  // `start` is where the match may end at the latest, while rfind wants where it may begin, hence
  // the length of `f` is taken off. InStrRev("banana", "an", 4) has from = 3, searches back from
  // index 4 - 2 = 2, finds index 1 and answers 2.
  size_t at = s.rfind(f, from == std::u16string::npos ? from : (from + 1 >= f.size() ? from + 1 - f.size() : 0));
  c.result = VARIANT(at == std::u16string::npos ? LONG(0) : static_cast<LONG>(at + 1));
}
void BiLCase(BuiltinCall& c) {
  if (BiNullArg(c, 0)) {
    c.result = VARIANT::Null();
    return;
  }
  BiSetText(c, CString(BiText(c, 0)).MakeLower().str());
}
void BiUCase(BuiltinCall& c) {
  if (BiNullArg(c, 0)) {
    c.result = VARIANT::Null();
    return;
  }
  BiSetText(c, CString(BiText(c, 0)).MakeUpper().str());
}
// Only spaces are taken off, here and in the two functions below; tabs and line ends stay.
void BiTrim(BuiltinCall& c) { BiSetText(c, CString(BiText(c, 0)).Trim(u' ').str()); }
void BiLTrim(BuiltinCall& c) { BiSetText(c, CString(BiText(c, 0)).TrimLeft(u' ').str()); }
void BiRTrim(BuiltinCall& c) {
  std::u16string s = BiText(c, 0);
  while (!s.empty() && s.back() == u' ') s.pop_back();
  BiSetText(c, std::move(s));
}
void BiSpace(BuiltinCall& c) {
  const LONG n = BiLengthArg(c, 0);
  BiSetText(c, std::u16string(static_cast<size_t>(n), u' '));
}
void BiString(BuiltinCall& c) {
  const LONG n = BiLengthArg(c, 0);
  VARIANT ch = BiScalar(c, 1);
  char16_t unit = 0;
  // A text gives its first character, so String(3, "xyz") is "xxx"; another value is taken as a
  // character code, so String(3, 65) is "AAA". Only the low 16 bits of the code count.
  if (ch.vt == VT_BSTR) {
    if (ch.Text().IsEmpty()) RaiseError(kErrInvalidCall);
    unit = ch.Text().GetAt(0);
  } else {
    unit = static_cast<char16_t>(ToLong(ch) & 0xFFFF);
  }
  BiSetText(c, std::u16string(static_cast<size_t>(n), unit));
}
void BiReplace(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0), f = BiText(c, 1), r = BiText(c, 2);
  // An empty search text would be found at `pos` again and again without moving on, so the loop
  // below would not end.
  if (f.empty()) {
    BiSetText(c, s);
    return;
  }
  std::u16string out;
  size_t pos = 0;
  // The search goes on behind each match in the source, and inserted text is not searched again:
  // Replace("aaa", "aa", "b") puts "b" for the first two characters, finds no more and adds the
  // rest, giving "ba".
  for (size_t at; (at = s.find(f, pos)) != std::u16string::npos; pos = at + f.size())
    out += s.substr(pos, at - pos) + r;
  BiSetText(c, out + s.substr(pos));
}
void BiStrComp(BuiltinCall& c) {
  const bool fold = BiTextCompare(c, 2);
  // Compares UTF-16 units by number, without language rules, and then reduces the result to -1, 0
  // or 1 because compare promises only a sign.
  const int r = BiFoldIf(BiText(c, 0), fold).compare(BiFoldIf(BiText(c, 1), fold));
  c.result = VARIANT(static_cast<LONG>(r < 0 ? -1 : (r > 0 ? 1 : 0)));
}
void BiStrReverse(BuiltinCall& c) {
  std::u16string s = BiText(c, 0);
  std::reverse(s.begin(), s.end());
  BiSetText(c, std::move(s));
}
void BiChr(BuiltinCall& c) {
  const LONG n = BiLong(c, 0);
  // Negative codes are accepted because a 16-bit Integer holds the upper half of the range that
  // way: -1 & 0xFFFF is 65535.
  if (n < -32768 || n > 65535) RaiseError(kErrInvalidCall);
  BiSetText(c, std::u16string(1, static_cast<char16_t>(n & 0xFFFF)));
}
void BiAsc(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0);
  if (s.empty()) RaiseError(kErrInvalidCall);
  // char16_t is unsigned, so the answer runs from 0 to 65535; the character made by Chr(-1) comes
  // back as 65535.
  c.result = VARIANT(static_cast<LONG>(s[0]));
}
void BiSplit(BuiltinCall& c) {
  const std::u16string s = BiText(c, 0);
  const std::u16string sep = c.Given(1) ? BiText(c, 1) : std::u16string(u" ");
  // Created after both arguments are read, so an error raised while reading them leaves no array
  // behind.
  auto* array = new ScriptArray;
  std::vector<VARIANT> parts;
  // An empty text gives an array without items, with bounds 0 to -1. An empty separator gives the
  // whole text as a single item, since searching for it would not move forward.
  if (!s.empty()) {
    size_t pos = 0;
    if (sep.empty()) {
      parts.emplace_back(CString(s));
    } else {
      // Neighbouring separators give empty items: Split("a,,b", ",") is "a", "", "b" with bounds 0
      // to 2. The piece after the last separator is added behind the loop, even when empty.
      for (size_t at; (at = s.find(sep, pos)) != std::u16string::npos; pos = at + sep.size())
        parts.emplace_back(CString(s.substr(pos, at - pos)));
      parts.emplace_back(CString(s.substr(pos)));
    }
  }
  array->dims = {{0, static_cast<LONG>(parts.size()) - 1}};
  array->items = std::move(parts);
  c.result = ArrayValue(array);
}
// Callers use the result without a null test, since anything but an array raises a type mismatch.
ScriptArray* BiArrayArg(BuiltinCall& c, size_t i) {
  VARIANT scratch;
  ScriptArray* a = AsArray(ValueOf(c.args[i], scratch));
  if (!a) RaiseError(kErrTypeMismatch);
  return a;
}
void BiJoin(BuiltinCall& c) {
  ScriptArray* a = BiArrayArg(c, 0);
  const std::u16string sep = c.Given(1) ? BiText(c, 1) : std::u16string(u" ");
  std::u16string out;
  for (size_t i = 0; i < a->items.size(); ++i) {
    if (i) out += sep;
    out += ToText(a->items[i]);
  }
  BiSetText(c, std::move(out));
}
void BiHex(BuiltinCall& c) {
  char buffer[16];
  // The cast shows a negative number in its 32-bit two's complement form: Hex(-1) is "FFFFFFFF".
  // Eight hex digits, or eleven octal ones in BiOct, fit the buffer with the terminating zero.
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(BiLong(c, 0)));
  BiSetText(c, std::u16string(buffer, buffer + std::char_traits<char>::length(buffer)));
}
void BiOct(BuiltinCall& c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%o", static_cast<unsigned>(BiLong(c, 0)));
  BiSetText(c, std::u16string(buffer, buffer + std::char_traits<char>::length(buffer)));
}

// ---- conversions

void BiConvert(BuiltinCall& c, VARTYPE vt) {
  VARIANT v = BiScalar(c, 0);
  if (v.vt == VT_NULL) RaiseError(kErrInvalidNull);
  CoerceTo(v, vt);
  c.result = std::move(v);
}
void BiCStr(BuiltinCall& c) { BiConvert(c, VT_BSTR); }
void BiCLng(BuiltinCall& c) { BiConvert(c, VT_I4); }
void BiCInt(BuiltinCall& c) { BiConvert(c, VT_I2); }
void BiCByte(BuiltinCall& c) { BiConvert(c, VT_UI1); }
void BiCDbl(BuiltinCall& c) { BiConvert(c, VT_R8); }
void BiCSng(BuiltinCall& c) { BiConvert(c, VT_R4); }
void BiCCur(BuiltinCall& c) { BiConvert(c, VT_CY); }
void BiCBool(BuiltinCall& c) { BiConvert(c, VT_BOOL); }
void BiCDate(BuiltinCall& c) { BiConvert(c, VT_DATE); }
void BiCVar(BuiltinCall& c) { c.result = BiScalar(c, 0); }
void BiVal(BuiltinCall& c) {
  // The leading number of the text, spaces left out; 0 when there is none.
  std::u16string s;
  for (char16_t ch : BiText(c, 0))
    if (ch != u' ' && ch != u'\t') s += ch;
  // Takes an optional sign, digits, and one point with more digits, and stops at the first other
  // character. Val("1 2.5 kg") is first packed to "12.5kg" and gives 12.5; an exponent is not
  // read, so "1e3" gives 1.
  size_t n = 0;
  if (n < s.size() && (s[n] == u'-' || s[n] == u'+')) ++n;
  while (n < s.size() && s[n] >= u'0' && s[n] <= u'9') ++n;
  if (n < s.size() && s[n] == u'.') {
    ++n;
    while (n < s.size() && s[n] >= u'0' && s[n] <= u'9') ++n;
  }
  // Only signs, digits and a point can be in this range, so narrowing to char loses nothing. A
  // sign alone makes strtod answer 0.
  std::string digits(s.begin(), s.begin() + static_cast<long>(n));
  c.result = VARIANT(digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr));
}
void BiStr(BuiltinCall& c) {
  const VARIANT v = BiScalar(c, 0);
  const std::u16string t = ToText(v);
  // The place of the sign is kept for numbers that are not negative: Str(5) is " 5" and Str(-5) is
  // "-5".
  BiSetText(c, (ToDouble(v) >= 0 ? u" " : u"") + t);
}
void BiRounding(BuiltinCall& c, bool toward) {
  const VARIANT v = BiScalar(c, 0);
  if (v.vt == VT_NULL) {
    c.result = VARIANT::Null();
    return;
  }
  // Whole-number kinds have nothing to cut off and keep their type; other values go through double
  // and come back as Double.
  if (v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_UI1) {
    c.result = v;
    return;
  }
  const double d = ToDouble(v);
  // The two differ below zero: for -2.5, Fix gives -2 and Int gives -3.
  c.result = VARIANT(toward ? std::trunc(d) : std::floor(d));
}
void BiInt(BuiltinCall& c) { BiRounding(c, false); }
void BiFix(BuiltinCall& c) { BiRounding(c, true); }

// ---- tests

void BiIsEmpty(BuiltinCall& c) {
  VARIANT scratch;
  c.result = VARIANT(ValueOf(c.args[0], scratch).vt == VT_EMPTY);
}
void BiIsNull(BuiltinCall& c) { c.result = VARIANT(BiNullArg(c, 0)); }
void BiIsNumeric(BuiltinCall& c) {
  VARIANT scratch;
  const VARIANT& v = ValueOf(c.args[0], scratch);
  double d = 0;
  bool r = false;
  // A text counts as numeric when the locale's number conversion accepts it. A date does not
  // count, although it is stored as a number.
  if (v.vt == VT_BSTR)
    r = SUCCEEDED(VarR8FromStr(v.Text().GetString(), kScriptLocale, 0, &d));
  else
    r = IsNumericKind(v.vt) && v.vt != VT_DATE;
  c.result = VARIANT(r);
}
void BiIsDate(BuiltinCall& c) {
  VARIANT scratch;
  const VARIANT& v = ValueOf(c.args[0], scratch);
  DATE d = 0;
  // A plain number is no date here; only a date value or a text that reads as one is.
  c.result = VARIANT(v.vt == VT_DATE ||
                     (v.vt == VT_BSTR && SUCCEEDED(VarDateFromStr(v.Text().GetString(), kScriptLocale, 0, &d))));
}
void BiIsArray(BuiltinCall& c) {
  VARIANT scratch;
  c.result = VARIANT(AsArray(ValueOf(c.args[0], scratch)) != nullptr);
}
void BiIsObject(BuiltinCall& c) {
  VARIANT scratch;
  c.result = VARIANT(IsObjectKind(ValueOf(c.args[0], scratch)));
}
void BiIsMissing(BuiltinCall& c) { c.result = VARIANT(!c.Given(0)); }
void BiVarType(BuiltinCall& c) {
  VARIANT scratch;
  const VARIANT& v = ValueOf(c.args[0], scratch);
  if (ScriptArray* a = AsArray(v)) {
    // The array bit is joined with the element type: an array of String gives 8192 + 8 = 8200, an
    // array of objects 8192 + 9 = 8201.
    c.result = VARIANT(static_cast<LONG>(VT_ARRAY | (a->objects ? static_cast<VARTYPE>(VT_DISPATCH) : a->elementType)));
    return;
  }
  c.result = VARIANT(static_cast<LONG>(v.vt));
}
void BiTypeName(BuiltinCall& c) {
  VARIANT scratch;
  const VARIANT& v = ValueOf(c.args[0], scratch);
  if (ScriptArray* a = AsArray(v)) {
    BiSetText(c, a->objects ? u"Object()"
                            : (a->elementType == VT_BSTR ? u"String()"
                                                         : (a->elementType == VT_I4 ? u"Long()" : u"Variant()")));
    return;
  }
  std::u16string name;
  switch (v.vt) {
    case VT_EMPTY:
      name = u"Empty";
      break;
    case VT_NULL:
      name = u"Null";
      break;
    case VT_I2:
      name = u"Integer";
      break;
    case VT_I4:
      name = u"Long";
      break;
    case VT_R4:
      name = u"Single";
      break;
    case VT_R8:
      name = u"Double";
      break;
    case VT_CY:
      name = u"Currency";
      break;
    case VT_DATE:
      name = u"Date";
      break;
    case VT_BSTR:
      name = u"String";
      break;
    case VT_BOOL:
      name = u"Boolean";
      break;
    case VT_ERROR:
      name = u"Error";
      break;
    case VT_UI1:
      name = u"Byte";
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      // punkVal and pdispVal share the same place in the VARIANT's union, so one null test serves
      // both kinds.
      if (v.punkVal == nullptr) {
        name = u"Nothing";
        break;
      }
      name = u"Object";
      if (v.vt == VT_DISPATCH) {
        // "Object" stays the answer when the object gives no type information or no name. The type
        // info reference and the BSTR belong to the caller, hence the Release and SysFreeString
        // below.
        ITypeInfo* info = nullptr;
        if (SUCCEEDED(v.pdispVal->GetTypeInfo(0, kScriptLocale, &info)) && info) {
          BSTR text = nullptr;
          if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &text, nullptr, nullptr, nullptr)) && text) {
            name.assign(text, SysStringLen(text));
            // The interface's name without its leading I names the class.
            if (name.size() > 1 && name[0] == u'I') name.erase(0, 1);
          }
          SysFreeString(text);
          info->Release();
        }
      }
      break;
    }
    default:
      name = u"Unknown";
      break;
  }
  BiSetText(c, std::move(name));
}
// The chosen argument is passed on as it stands, without BiScalar, so an object remains an object.
void BiIIf(BuiltinCall& c) { c.result = Truth(BiScalar(c, 0)) ? c.args[1] : c.args[2]; }

// ---- arrays

void BiArray(BuiltinCall& c) {
  auto* array = new ScriptArray;
  // Without arguments the bounds are 0 to -1, an empty array like the one Split gives for an empty
  // text.
  array->dims = {{0, static_cast<LONG>(c.args.size()) - 1}};
  for (VARIANT& v : c.args) {
    VARIANT scratch;
    array->items.push_back(ValueOf(v, scratch));
  }
  c.result = ArrayValue(array);
}
void BiBound(BuiltinCall& c, bool upper) {
  ScriptArray* a = BiArrayArg(c, 0);
  // Dimensions count from 1 in scripts and from 0 in `dims`: UBound(a, 2) reads dims[1]. Left out,
  // the first is meant.
  const LONG d = c.Given(1) ? BiLong(c, 1) : 1;
  if (d < 1 || static_cast<size_t>(d) > a->dims.size()) RaiseError(kErrSubscript);
  const auto& b = a->dims[static_cast<size_t>(d - 1)];
  c.result = VARIANT(upper ? b.second : b.first);
}
void BiUBound(BuiltinCall& c) { BiBound(c, true); }
void BiLBound(BuiltinCall& c) { BiBound(c, false); }

// ---- numbers

void BiMath(BuiltinCall& c, double (*f)(double), bool positive = false, bool nonNegative = false) {
  const double d = BiReal(c, 0);
  if ((positive && d <= 0) || (nonNegative && d < 0)) RaiseError(kErrInvalidCall);
  const double r = f(d);
  if (!std::isfinite(r)) RaiseError(kErrOverflow);
  c.result = VARIANT(r);
}
void BiAbs(BuiltinCall& c) {
  const VARIANT v = BiScalar(c, 0);
  if (v.vt == VT_NULL) {
    c.result = VARIANT::Null();
    return;
  }
  if (v.vt == VT_I4) {
    // The smallest Long, -2147483648, has no positive partner, and negating it would overflow.
    // Only a Long keeps its type here; the other numbers come back as Double.
    if (v.lVal == std::numeric_limits<LONG>::min()) RaiseError(kErrOverflow);
    c.result = VARIANT(static_cast<LONG>(v.lVal < 0 ? -v.lVal : v.lVal));
    return;
  }
  c.result = VARIANT(std::fabs(ToDouble(v)));
}
void BiSgn(BuiltinCall& c) {
  const double d = BiReal(c, 0);
  c.result = VARIANT(static_cast<LONG>(d > 0 ? 1 : (d < 0 ? -1 : 0)));
}
void BiSqr(BuiltinCall& c) {
  BiMath(
      c, [](double d) { return std::sqrt(d); }, false, true);
}
void BiExp(BuiltinCall& c) {
  BiMath(c, [](double d) { return std::exp(d); });
}
void BiLog(BuiltinCall& c) {
  BiMath(
      c, [](double d) { return std::log(d); }, true);
}
void BiSin(BuiltinCall& c) {
  BiMath(c, [](double d) { return std::sin(d); });
}
void BiCos(BuiltinCall& c) {
  BiMath(c, [](double d) { return std::cos(d); });
}
void BiTan(BuiltinCall& c) {
  BiMath(c, [](double d) { return std::tan(d); });
}
void BiAtn(BuiltinCall& c) {
  BiMath(c, [](double d) { return std::atan(d); });
}
void BiRound(BuiltinCall& c) {
  const double d = BiReal(c, 0);
  const LONG places = c.Given(1) ? BiLong(c, 1) : 0;
  if (places < 0 || places > 15) RaiseError(kErrInvalidCall);
  const double scale = std::pow(10.0, places);
  // A number too large for the scaling has no decimals left to round.
  const double scaled = d * scale;
  // nearbyint rounds halves to the even neighbour in the default rounding mode: Round(2.5) is 2,
  // Round(3.5) is 4, and Round(1.25, 1) goes through 12.5 and 12 to 1.2.
  c.result = VARIANT(std::isfinite(scaled) ? std::nearbyint(scaled) / scale : d);
}
void BiRnd(BuiltinCall& c) {
  // One generator for each thread, seeded once at the first call there, so threads share no state
  // and need no lock. The result can be 0 but stays below 1.
  thread_local std::mt19937 generator{std::random_device{}()};
  c.result = VARIANT(std::uniform_real_distribution<double>(0.0, 1.0)(generator));
}

// ---- dates

long long BiDaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February belong to the year before in this count.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within the year that begins in March. Adding -3 to the unsigned month wraps round to
  // month - 3, which is wanted: December gives 9, and 30 December (153 * 9 + 2) / 5 + 29 = 304.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}
// Day 0 of a DATE, 25569 days before 1970, so the value is -25569. Taking it off turns a count
// from 1970 into a DATE.
const long long kBiDayZero = BiDaysFromCivil(1899, 12, 30);

DATE BiSerial(LONG year, LONG month, LONG day) {
  // Months and days outside their ranges roll over, as DateSerial does.
  long long y = year, m = month - 1;
  // `m` counts from 0 here. Month 14 of 2024 gives m = 13, one year carried and m = 1, February
  // 2025. Month 0 gives m = -1, takes one year off and becomes 11, December 2023. The negative
  // branch is needed because C++ division rounds toward zero.
  y += m >= 0 ? m / 12 : -((11 - m) / 12);
  m = ((m % 12) + 12) % 12;
  if (y < 100 || y > 9999) RaiseError(kErrInvalidCall);
  // The day is simply added to the first of the month, so it needs no table of month lengths: day
  // 0 of March 2024 is 29 February. The year was checked after the months were carried, before the
  // days are added.
  return static_cast<DATE>(BiDaysFromCivil(y, static_cast<unsigned>(m + 1), 1) - kBiDayZero + (day - 1));
}
// A DATE is a double in C++, so the type has to be set by hand for the script to see a Date
// instead of a Double.
void BiSetDate(BuiltinCall& c, DATE d) {
  c.result = VARIANT(d);
  c.result.vt = VT_DATE;
  c.result.date = d;
}
// Shared by Year to Weekday: the argument is made a date first, so a text or number that converts
// will do, and a date outside the system's range is an invalid call.
SYSTEMTIME BiFields(BuiltinCall& c) {
  VARIANT v = BiScalar(c, 0);
  CoerceTo(v, VT_DATE);
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(v.date, &st)) RaiseError(kErrInvalidCall);
  return st;
}
void BiYear(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wYear)); }
void BiMonth(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wMonth)); }
void BiDay(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wDay)); }
void BiHour(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wHour)); }
void BiMinute(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wMinute)); }
void BiSecond(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wSecond)); }
// wDayOfWeek is 0 for Sunday, so the answer runs from 1 for Sunday to 7 for Saturday.
void BiWeekday(BuiltinCall& c) { c.result = VARIANT(static_cast<LONG>(BiFields(c).wDayOfWeek + 1)); }
void BiDateSerial(BuiltinCall& c) { BiSetDate(c, BiSerial(BiLong(c, 0), BiLong(c, 1), BiLong(c, 2))); }
void BiTimeSerial(BuiltinCall& c) {
  // Parts beyond their range roll over by themselves: TimeSerial(1, 90, 0) is 9000 seconds, half
  // past two. The double factors keep large arguments from overflowing a LONG.
  const double seconds = BiLong(c, 0) * 3600.0 + BiLong(c, 1) * 60.0 + BiLong(c, 2);
  BiSetDate(c, seconds / 86400.0);
}
// The whole part is the day and the fraction the time: six in the morning adds 21600 / 86400 =
// 0.25. Milliseconds are left out.
DATE BiNowValue() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return BiSerial(st.wYear, st.wMonth, st.wDay) + (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
}
void BiNow(BuiltinCall& c) { BiSetDate(c, BiNowValue()); }
void BiDate(BuiltinCall& c) { BiSetDate(c, std::floor(BiNowValue())); }
void BiTime(BuiltinCall& c) {
  // The clock is read once and both parts come from that reading, so midnight cannot fall between
  // them.
  const DATE d = BiNowValue();
  BiSetDate(c, d - std::floor(d));
}
void BiTimer(BuiltinCall& c) {
  const DATE d = BiNowValue();
  // Seconds since midnight, made from the fraction of the day.
  c.result = VARIANT((d - std::floor(d)) * 86400.0);
}
void BiDateValue(BuiltinCall& c) {
  VARIANT v = BiScalar(c, 0);
  CoerceTo(v, VT_DATE);
  // Cuts off the time of day and keeps the date.
  BiSetDate(c, std::floor(v.date));
}

// ---- the host

void BiCreateObject(BuiltinCall& c) { c.host.CreateObjectOf(BiText(c, 0), c.result); }
void BiMsgBox(BuiltinCall& c) {
  ScriptDialog d;
  d.kind = ScriptDialog::Kind::kMessage;
  d.prompt = CString(BiText(c, 0));
  d.buttons = c.Given(1) ? BiLong(c, 1) : 0;
  if (c.Given(2)) d.title = CString(BiText(c, 2));
  c.result = VARIANT(c.host.ShowScriptDialog(d).button);
}
void BiInputBox(BuiltinCall& c) {
  ScriptDialog d;
  d.kind = ScriptDialog::Kind::kInput;
  d.prompt = CString(BiText(c, 0));
  if (c.Given(1)) d.title = CString(BiText(c, 1));
  if (c.Given(2)) d.defaultText = CString(BiText(c, 2));
  // A cancelled box gives an empty text, so the script cannot tell it from an empty entry.
  c.result = VARIANT(c.host.ShowScriptDialog(d).text);
}
void BiDoEvents(BuiltinCall& c) {
  c.host.DoEventsNow();
  c.result = VARIANT(LONG(0));
}

// Each row has the name, the fewest and the most arguments (-1: no limit) and the function. The
// functions index the required arguments without a test and ask Given only for the others, so the
// lower number must match what the function reads. Names are in lower case because FindBuiltin
// compares them exactly; their order does not matter to its search.
const Builtin kBiTable[] = {
    {u"abs", 1, 1, BiAbs},
    {u"array", 0, -1, BiArray},
    {u"asc", 1, 1, BiAsc},
    {u"ascw", 1, 1, BiAsc},
    {u"atn", 1, 1, BiAtn},
    {u"cbool", 1, 1, BiCBool},
    {u"cbyte", 1, 1, BiCByte},
    {u"ccur", 1, 1, BiCCur},
    {u"cdate", 1, 1, BiCDate},
    {u"cdbl", 1, 1, BiCDbl},
    {u"chr", 1, 1, BiChr},
    {u"chrw", 1, 1, BiChr},
    {u"cint", 1, 1, BiCInt},
    {u"clng", 1, 1, BiCLng},
    {u"cos", 1, 1, BiCos},
    {u"createobject", 1, 2, BiCreateObject},
    {u"csng", 1, 1, BiCSng},
    {u"cstr", 1, 1, BiCStr},
    {u"cvar", 1, 1, BiCVar},
    {u"date", 0, 0, BiDate},
    {u"dateserial", 3, 3, BiDateSerial},
    {u"datevalue", 1, 1, BiDateValue},
    {u"day", 1, 1, BiDay},
    {u"doevents", 0, 0, BiDoEvents},
    {u"exp", 1, 1, BiExp},
    {u"fix", 1, 1, BiFix},
    {u"hex", 1, 1, BiHex},
    {u"hour", 1, 1, BiHour},
    {u"iif", 3, 3, BiIIf},
    {u"inputbox", 1, 3, BiInputBox},
    {u"instr", 2, 4, BiInStr},
    {u"instrrev", 2, 4, BiInStrRev},
    {u"int", 1, 1, BiInt},
    {u"isarray", 1, 1, BiIsArray},
    {u"isdate", 1, 1, BiIsDate},
    {u"isempty", 1, 1, BiIsEmpty},
    {u"ismissing", 1, 1, BiIsMissing},
    {u"isnull", 1, 1, BiIsNull},
    {u"isnumeric", 1, 1, BiIsNumeric},
    {u"isobject", 1, 1, BiIsObject},
    {u"join", 1, 2, BiJoin},
    {u"lbound", 1, 2, BiLBound},
    {u"lcase", 1, 1, BiLCase},
    {u"left", 2, 2, BiLeft},
    {u"len", 1, 1, BiLen},
    {u"log", 1, 1, BiLog},
    {u"ltrim", 1, 1, BiLTrim},
    {u"mid", 2, 3, BiMid},
    {u"minute", 1, 1, BiMinute},
    {u"month", 1, 1, BiMonth},
    {u"msgbox", 1, 3, BiMsgBox},
    {u"now", 0, 0, BiNow},
    {u"oct", 1, 1, BiOct},
    {u"replace", 3, 3, BiReplace},
    {u"right", 2, 2, BiRight},
    {u"rnd", 0, 1, BiRnd},
    {u"round", 1, 2, BiRound},
    {u"rtrim", 1, 1, BiRTrim},
    {u"second", 1, 1, BiSecond},
    {u"sgn", 1, 1, BiSgn},
    {u"sin", 1, 1, BiSin},
    {u"space", 1, 1, BiSpace},
    {u"split", 1, 2, BiSplit},
    {u"sqr", 1, 1, BiSqr},
    {u"str", 1, 1, BiStr},
    {u"strcomp", 2, 3, BiStrComp},
    {u"string", 2, 2, BiString},
    {u"strreverse", 1, 1, BiStrReverse},
    {u"tan", 1, 1, BiTan},
    {u"time", 0, 0, BiTime},
    {u"timer", 0, 0, BiTimer},
    {u"timeserial", 3, 3, BiTimeSerial},
    {u"trim", 1, 1, BiTrim},
    {u"typename", 1, 1, BiTypeName},
    {u"ubound", 1, 2, BiUBound},
    {u"ucase", 1, 1, BiUCase},
    {u"val", 1, 1, BiVal},
    {u"vartype", 1, 1, BiVarType},
    {u"weekday", 1, 1, BiWeekday},
    {u"year", 1, 1, BiYear},
};

// The value is `text` when that is set, and `number` is then not used; with a null `text` it is
// `number`.
struct BiConstant {
  const char16_t* name;
  LONG number;
  const char16_t* text;
};
// vbnullchar has no text here because a zero-terminated literal would read as empty;
// FindBuiltinConstant makes it by name. The cast of 0x80040000 gives the negative Long
// -2147221504.
const BiConstant kBiConstants[] = {
    {u"vbcrlf", 0, u"\r\n"},
    {u"vbcr", 0, u"\r"},
    {u"vblf", 0, u"\n"},
    {u"vbnewline", 0, u"\r\n"},
    {u"vbtab", 0, u"\t"},
    {u"vbnullstring", 0, u""},
    {u"vbnullchar", 0, nullptr},
    {u"vbokonly", 0, nullptr},
    {u"vbokcancel", 1, nullptr},
    {u"vbabortretryignore", 2, nullptr},
    {u"vbyesnocancel", 3, nullptr},
    {u"vbyesno", 4, nullptr},
    {u"vbretrycancel", 5, nullptr},
    {u"vbcritical", 16, nullptr},
    {u"vbquestion", 32, nullptr},
    {u"vbexclamation", 48, nullptr},
    {u"vbinformation", 64, nullptr},
    {u"vbok", 1, nullptr},
    {u"vbcancel", 2, nullptr},
    {u"vbabort", 3, nullptr},
    {u"vbretry", 4, nullptr},
    {u"vbignore", 5, nullptr},
    {u"vbyes", 6, nullptr},
    {u"vbno", 7, nullptr},
    {u"vbbinarycompare", 0, nullptr},
    {u"vbtextcompare", 1, nullptr},
    {u"vbempty", 0, nullptr},
    {u"vbnull", 1, nullptr},
    {u"vbinteger", 2, nullptr},
    {u"vblong", 3, nullptr},
    {u"vbsingle", 4, nullptr},
    {u"vbdouble", 5, nullptr},
    {u"vbcurrency", 6, nullptr},
    {u"vbdate", 7, nullptr},
    {u"vbstring", 8, nullptr},
    {u"vbobject", 9, nullptr},
    {u"vberror", 10, nullptr},
    {u"vbboolean", 11, nullptr},
    {u"vbvariant", 12, nullptr},
    {u"vbbyte", 17, nullptr},
    {u"vbarray", 8192, nullptr},
    {u"vbobjecterror", static_cast<LONG>(0x80040000), nullptr},
};

}  // namespace

// The name must already be in lower case. The result points into the static table, so it stays
// valid and is not freed; null means there is no such function.
const Builtin* FindBuiltin(std::u16string_view folded) {
  for (const Builtin& b : kBiTable)
    if (folded == b.name) return &b;
  return nullptr;
}

// `*value` is written only when the name is found, so on false the caller's value is as it was.
// The null character is built from a string with a given length, which keeps it one character
// long.
bool FindBuiltinConstant(std::u16string_view folded, VARIANT* value) {
  for (const BiConstant& k : kBiConstants) {
    if (folded != k.name) continue;
    if (k.text)
      *value = VARIANT(k.text);
    else if (folded == u"vbnullchar")
      *value = VARIANT(CString(std::u16string(1, u'\0')));
    else
      *value = VARIANT(k.number);
    return true;
  }
  return false;
}

}  // namespace plat::script
