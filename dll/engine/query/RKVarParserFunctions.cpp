// The functions of a variable (its parameters after the value is known) and
// the number formats, comparisons and text parameters they use.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ShownNames.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXNLS.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "win32/Afx.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/Shlwapi.h"

namespace {

// Turns a variable's known value into output text by running the functions attached to it.
// AppendValue is the driver: it works through the functions in a fixed order, each on the text the
// one before left, so moving a block changes what existing patterns produce. NumComp, Between,
// StringComp and DateComp split their clauses at commas and join the branch texts they pick; when
// one returns false, AppendValue keeps the value it had. Variables still inside the text go back
// through InternalParse near the end, after escaping and before the last replacements.
constexpr int kVarFunctionsNumFormatPosition = 823;
constexpr const char16_t* kVarFunctionsSource = u"RKVarParser";
// Half a second, in days.
constexpr double kVarFunctionsHalfSecond = 5.787037037037037e-6;

// A decimal integer with an optional sign after white space; 0 when none.
int VarFunctionsInt(const CString& text) { return static_cast<int>(_wtol(text.GetString())); }

// A leading real number, a comma read as the decimal point; 0 when none.
double VarFunctionsReal(const CString& text) {
  // The comma is changed in a copy before the conversion, so "2,5" and "2.5" both read as 2.5.
  CString dotted = text;
  dotted.Replace(u',', u'.');
  return VXLI::StringToDouble(dotted);
}

CString VarFunctionsUpper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper;
}

// A comparison clause's third part when its test holds, else its fourth;
// either may be missing.
void VarFunctionsAppendBranch(CString& result, const std::vector<CString>& parts, bool test) {
  // Parts 0 and 1 hold the operator and operand, or the two bounds. With "gt,10,big,small" a value
  // of 12 appends "big" and 7 appends "small"; with "gt,10,big" a value of 7 appends nothing.
  if (test && parts.size() >= 3)
    result += parts[2];
  else if (!test && parts.size() >= 4)
    result += parts[3];
}

CString VarFunctionsLower(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower;
}

// The escape words of a replacement, inside the text.
CString VarFunctionsEscapeWords(const CString& text) {
  CString result = text;
  result.Replace(u"{cr}{lf}", u"\r\n");
  result.Replace(u"{lf}", u"\n");
  result.Replace(u"{cr}", u"\r");
  result.Replace(u"{t}", u"\t");
  return result;
}

// An escape word that is the whole text.
CString VarFunctionsEscapeWord(const CString& text) {
  if (text == u"{cr}{lf}") return u"\r\n";
  if (text == u"{lf}") return u"\n";
  if (text == u"{cr}") return u"\r";
  if (text == u"{t}") return u"\t";
  return text;
}

// Replaces every occurrence; an empty search text changes nothing.
void VarFunctionsReplace(CString& value, const CString& from, const CString& to) {
  // The guard comes first because an empty search text has no occurrence to replace.
  if (!from.IsEmpty()) value.Replace(from.GetString(), to.GetString());
}

// Line breaks become the markup's break, tabs go.
void VarFunctionsBreaks(CString& value, const char16_t* lineBreak) {
  // The pair has to go first: replaced singly, its two characters would give two breaks for one
  // line end.
  value.Replace(u"\r\n", lineBreak);
  value.Replace(u"\n", lineBreak);
  value.Replace(u"\r", lineBreak);
  value.Replace(u"\t", u"");
}

// The "%I64X" scan: white space, a sign, an optional 0x, hex digits.
__int64 VarFunctionsScanHex(const CString& text) {
  const int length = text.GetLength();
  int i = 0;
  while (i < length && iswspace(text[i])) ++i;
  bool negative = false;
  // Either sign is stepped over, but only a minus is remembered.
  if (i < length && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i + 1 < length && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  // Unsigned, so that more than 16 digits wrap and keep the low 64 bits, where signed overflow
  // would be undefined. "-1F" runs 1, then 1 * 16 + 15 = 31, and is returned as -31.
  unsigned __int64 value = 0;
  for (; i < length; ++i) {
    const char16_t c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<__int64>(negative ? 0 - value : value);
}

// The width digits and the ' ', '+' and '-' flags of a number format, in order.
void VarFunctionsWidthAndFlags(const CString& text, CString& width, CString& flags) {
  // "+08" gives width "08" and flags "+". Other characters are dropped, so only digits and these
  // flags reach the printf format that NumFormat builds.
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9')
      width.AppendChar(c);
    else if (c == u' ' || c == u'+' || c == u'-')
      flags.AppendChar(c);
  }
}

// An ISO 8601 date and time with the fraction of its seconds, which the
// platform's reader drops: the comparison's half second needs them.
COleDateTime VarFunctionsDate(const CString& text) {
  signed char hours = 0, minutes = 0;
  COleDateTime date = VXNLS::ParseDateTimeISO8601(text, hours, minutes);
  // An unreadable date goes back as it is; DateComp checks the status itself.
  if (date.GetStatus() != COleDateTime::valid) return date;
  const int length = text.GetLength();
  // The positions fit the extended form: in "2024-05-06T12:30:45.25" the colons stand at 13 and
  // 16, the fraction mark at 19 and its digits from 20. Text of any other shape keeps the whole
  // seconds.
  if (length > 20 && text[13] == u':' && text[16] == u':' && (text[19] == u'.' || text[19] == u',')) {
    double fraction = 0, scale = 0.1;
    // For ".25" this adds 2 * 0.1 and 5 * 0.01, and it stops at the first character that is no
    // digit, such as a zone letter. A DATE counts days, hence the division by 86400 below.
    for (int i = 20; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i, scale /= 10) fraction += (text[i] - u'0') * scale;
    date = COleDateTime(static_cast<DATE>(date) + fraction / 86400.0);
  }
  return date;
}

}  // namespace

// Text without the variable prefix comes back unchanged and skips the parser. AppendValue uses
// this for the postfix, which is expanded by itself and joined after the value is finished, so no
// other function alters it.
CString CRKVarParser::ParseTextParam(const CString& text) {
  if (text.Find(GetVarPrefix()) < 0) return text;
  CString expanded;
  InternalParse(text, expanded, false, false);
  return expanded;
}

// Appends to what out already holds and does not clear it. The functions work on a copy, v, which
// is added once at the end.
void CRKVarParser::AppendValue(CString& out, const CString& value, const SVarParams& params, bool xmlEscape) {
  if (params.Params.empty() && !xmlEscape && value.Find(GetVarPrefix()) < 0) {
    // No function to apply.
    out += value;
    return;
  }
  CString v = value;
  CString text;
  std::vector<CString> clauses;
  // An empty value ends here: only "default" can supply text, and no other function, prefix or
  // postfix is applied to it.
  if (v.IsEmpty()) {
    CString fallback;
    if (params.GetParamValue(u"default", fallback)) {
      if (fallback.Find(GetVarPrefix()) < 0) {
        out += fallback;
      } else {
        CString expanded;
        InternalParse(fallback, expanded, true, xmlEscape);
        out += expanded;
      }
    }
    return;
  }
  // Stands in for any value that is not empty, and does so first, so the functions below work on
  // the substitute.
  if (params.GetParamValue(u"hasvalue", text)) v = text;
  // The flag keeps a number that was already formatted from being formatted a second time.
  if (params.GetParamValue(u"numformat", text) && !params.IsNumFormatApplied()) v = NumFormat(params, v);

  if (params.GetParamValues(u"contains", clauses)) {
    CString accumulated;
    bool added = false;
    for (const CString& clause : clauses) {
      std::vector<CString> parts;
      SplitParams(clause, parts, u',', true);
      // The count is taken before the resize, which makes parts 0 to 3 readable. Without it, a
      // missing third part would look like an empty one and a failed test would blank the value.
      const size_t given = parts.size();
      parts.resize(std::max<size_t>(parts.size(), 4));
      const bool caseSensitive = parts[3].CompareNoCase(u"true") == 0;
      const bool found = caseSensitive ? v.Find(parts[0].GetString()) >= 0
                                       : VarFunctionsUpper(v).Find(VarFunctionsUpper(parts[0]).GetString()) >= 0;
      // The texts of several clauses are joined: "a,1" and "b,2" on "ab" give "12". v is replaced
      // only after the loop, so each clause tests the same value.
      if (found) {
        accumulated += parts[1];
        added = true;
      } else if (given > 2) {
        accumulated += parts[2];
        added = true;
      }
    }
    // If no clause supplied a text the value stays; the flag tells that apart from a clause that
    // supplied an empty one.
    if (added) v = accumulated;
  }
  // Clauses have the form used by "contains", but the whole value must match, and the value tested
  // is the one "contains" left.
  if (params.GetParamValues(u"is", clauses)) {
    CString accumulated;
    bool added = false;
    for (const CString& clause : clauses) {
      std::vector<CString> parts;
      SplitParams(clause, parts, u',', true);
      const size_t given = parts.size();
      parts.resize(std::max<size_t>(parts.size(), 4));
      const bool caseSensitive = parts[3].CompareNoCase(u"true") == 0;
      const bool equal = caseSensitive ? v == parts[0] : v.CompareNoCase(parts[0].GetString()) == 0;
      if (equal) {
        accumulated += parts[1];
        added = true;
      } else if (given > 2) {
        accumulated += parts[2];
        added = true;
      }
    }
    if (added) v = accumulated;
  }
  // Start counts from 0 and the count is optional: "2,3" on "abcdef" gives "cde", "2" gives
  // "cdef". A start at or past the end empties the value.
  if (params.GetParamValue(u"substr", text)) {
    const int comma = text.Find(u',');
    int start = VarFunctionsInt(comma >= 0 ? text.Left(comma) : text);
    if (start < 0) start = 0;
    if (start >= v.GetLength()) {
      v.Empty();
    } else if (comma >= 0) {
      int count = VarFunctionsInt(text.Mid(comma + 1));
      if (count < 0) count = 0;
      v = v.Mid(start, std::min(count, v.GetLength() - start));
    } else {
      v = v.Mid(start);
    }
  }
  // All that follows the first comma is a suffix, added only when something was cut. "3,..." turns
  // "abcdef" into "abc..." and leaves "abc" alone; the suffix is not counted in the limit.
  if (params.GetParamValue(u"limitstr", text)) {
    const int comma = text.Find(u',');
    const int n = VarFunctionsInt(comma >= 0 ? text.Left(comma) : text);
    if (v.GetLength() > n) {
      v = v.Left(std::max(n, 0));
      if (comma >= 0) v += text.Mid(comma + 1);
    }
  }
  // Counts from the right end: first the characters to skip, then how many to take before them.
  // "1,2" on "abcdef" starts at 6 - 2 - 1 = 3 and gives "de"; "1" alone drops the last character.
  if (params.GetParamValue(u"substrr", text)) {
    const int comma = text.Find(u',');
    const int skip = VarFunctionsInt(comma >= 0 ? text.Left(comma) : text);
    const int count = comma >= 0 ? VarFunctionsInt(text.Mid(comma + 1)) : 0;
    const int length = v.GetLength();
    if (skip < 0 || skip > length) {
      v.Empty();
    } else if (count > 0) {
      const int start = std::max(length - count - skip, 0);
      v = v.Mid(start, std::min(count, length - start));
    } else {
      v = v.Left(length - skip);
    }
  }
  if (params.GetParamValue(u"right", text)) {
    const int n = VarFunctionsInt(text);
    // Zero, a negative number or text that is no number empties the value; a count at or above its
    // length leaves it whole.
    if (n <= 0)
      v.Empty();
    else if (n < v.GetLength())
      v = v.Right(n);
  }
  // When both are given, lower case wins because it runs second.
  if (params.Has(u"to_upper")) v.MakeUpper();
  if (params.Has(u"to_lower")) v.MakeLower();
  if (params.GetParamValues(u"replace", clauses)) {
    for (const CString& clause : clauses) {
      // A clause is split at its first "==", and one without it is skipped. Clauses run in order
      // on each other's results: "a==b" followed by "b==c" turns "a" into "c".
      const int at = clause.Find(u"==");
      if (at < 0) continue;
      VarFunctionsReplace(v, VarFunctionsEscapeWords(clause.Left(at)), VarFunctionsEscapeWords(clause.Mid(at + 2)));
      Budget(v);
    }
  }
  // From here on the value is its own character count, so a following "numcomp" compares the
  // length.
  if (params.Has(u"length")) v.Format(u"%ld", static_cast<LONG>(v.GetLength()));

  CString result;
  // The four comparisons chain, each testing what the one before produced. A true return replaces
  // the value even with an empty result: "gt,10,big" on 7 leaves nothing.
  if (params.GetParamValues(u"numcomp", clauses) && NumComp(v, clauses, result)) v = result;
  if (params.GetParamValues(u"between", clauses) && Between(v, clauses, result)) v = result;
  if (params.GetParamValues(u"strcomp", clauses) && StringComp(v, clauses, result)) v = result;
  if (params.GetParamValues(u"datecomp", clauses) && DateComp(v, clauses, result)) v = result;

  CString prefix, escape, htmlEscape;
  const bool hasPrefix = params.GetParamValue(u"prefix", prefix);
  const bool hasEscape = params.GetParamValue(u"escape", escape);
  const bool hasHtmlEscape = params.GetParamValue(u"htmlescape", htmlEscape);
  if (xmlEscape) {
    // Markup is shown: a name shows its real characters.
    if (plat::HasNameEscapes(v.view())) v = CString(rklib::ShownNames(v.view()));
    // Escaping comes before the prefix and the break tags, so that markup in these is not escaped
    // itself. Here the prefix is joined before the breaks are made, so its own line ends are
    // converted as well.
    v = VXXML::EscapeString(v);
    if (hasPrefix) v = prefix + v;
    if (hasEscape && escape == u"true") VarFunctionsBreaks(v, u"<LineBreak/>");
  } else {
    // Without XML output, "escape" takes precedence over "htmlescape". The prefix is added last in
    // this branch, so its line ends stay as they are.
    if (hasEscape) {
      v = VXXML::EscapeString(v);
      if (escape == u"true") VarFunctionsBreaks(v, u"<LineBreak/>");
    } else if (hasHtmlEscape) {
      v = VXXML::EscapeString(v);
      if (htmlEscape == u"true") VarFunctionsBreaks(v, u"<br/>");
    }
    if (hasPrefix) v = prefix + v;
  }
  // Variables in the value, or brought in by a prefix or a branch text, are expanded only now; the
  // functions above saw their unexpanded text.
  if (v.Find(GetVarPrefix()) >= 0) InternalParse(v, v, true, xmlEscape);
  // Unlike "replace", this works on the expanded and escaped text, and an escape word counts only
  // when it fills a whole side of the "==".
  if (params.GetParamValues(u"pereplace", clauses)) {
    for (const CString& clause : clauses) {
      const int at = clause.Find(u"==");
      if (at < 0) continue;
      VarFunctionsReplace(v, VarFunctionsEscapeWord(clause.Left(at)), VarFunctionsEscapeWord(clause.Mid(at + 2)));
      Budget(v);
    }
  }
  out += v;
  if (params.GetParamValue(u"postfix", text)) out += ParseTextParam(text);
}

// The format reads "type,width,precision". A missing format, fewer than two parts or an unknown
// type gives an empty text.
CString CRKVarParser::NumFormat(const SVarParams& params, const CString& text) {
  CString result;
  try {
    CString numformat;
    if (!params.GetParamValue(u"numformat", numformat)) return result;
    std::vector<CString> parts;
    SplitParams(numformat, parts, u',', true);
    if (parts.size() < 2) return result;
    CString type = parts[0];
    type.MakeUpper();
    type.Trim();
    CString width, flags;
    VarFunctionsWidthAndFlags(parts[1], width, flags);
    if (type == u"INT" || type == u"HEX") {
      // Points and commas are taken out as group separators, so "1.234" is read as 1234.
      CString digits = text;
      digits.Replace(u".", u"");
      digits.Replace(u",", u"");
      // The type decides only how the input is read; the output is decimal in both cases. "INT,05"
      // on "42" prints "00042", and "HEX,1" on "FF" prints "255".
      const __int64 number = type == u"HEX" ? VarFunctionsScanHex(digits) : _wtoi64(digits.GetString());
      const CString format = CString(u"%") + flags + width + u"I64d";
      result.Format(format.GetString(), number);
    } else if (type == u"FLOAT") {
      const double number = VXLI::StringToDouble(text);
      CString format = u"%.0f";
      if (parts.size() >= 3) {
        CString precisionDigits, ignored;
        VarFunctionsWidthAndFlags(parts[2], precisionDigits, ignored);
        // Precision stops at 13 decimals. "FLOAT,8,2" builds "%8.2f", which prints 3.14159 as
        // "3.14" padded to eight characters.
        const int precision = std::min(std::abs(VarFunctionsInt(precisionDigits)), 13);
        format.Format(u"%s.%df", (CString(u"%") + flags + width).GetString(), precision);
      }
      result.Format(format.GetString(), number);
    }
  } catch (const CRKException& e) {
    // A failure is logged, if there is an engine to log to, and does not reach the caller, who
    // gets the result as it stands.
    if (m_engine) m_engine->LogFile()->AddError(&e, kVarFunctionsNumFormatPosition, kVarFunctionsSource);
  } catch (const CException& e) {
    if (m_engine) m_engine->LogFile()->AddError(&e, kVarFunctionsNumFormatPosition, kVarFunctionsSource);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddError(u"...", kVarFunctionsNumFormatPosition, kVarFunctionsSource);
  }
  return result;
}

CString CRKVarParser::NumFormat(const SVarParams& params, const VXMetabase::STagValue& value,
                                const VXMetabase::STag& tag) {
  (void)tag;
  // The raw text is preferred; the other value is formatted only when the raw one is empty.
  return NumFormat(params, value.raw.Value().IsEmpty() ? value.value.Value() : value.raw.Value());
}

bool CRKVarParser::NumComp(const CString& value, const std::vector<CString>& clauses, CString& result) {
  result.Empty();
  for (const CString& clause : clauses) {
    std::vector<CString> parts;
    SplitParams(clause, parts, u',', true);
    // One clause that is too short rejects the whole list: the caller keeps its value and texts
    // already gathered from earlier clauses are not used.
    if (parts.size() < 2) return false;
    // A fifth part "length" compares the number of characters in place of the number the text
    // holds.
    const double left = parts.size() >= 5 && parts[4].CompareNoCase(u"length") == 0
                            ? static_cast<double>(value.GetLength())
                            : VarFunctionsReal(value);
    const CString op = VarFunctionsLower(parts[0]);
    const double right = VarFunctionsReal(parts[1]);
    bool test = false;
    // An operator not listed here leaves the test false, so the clause yields its fourth part.
    if (op == u"eq")
      test = left == right;
    else if (op == u"ne")
      test = left != right;
    else if (op == u"lt")
      test = left < right;
    else if (op == u"lte")
      test = left <= right;
    else if (op == u"gt")
      test = left > right;
    else if (op == u"gte")
      test = left >= right;
    VarFunctionsAppendBranch(result, parts, test);
  }
  return true;
}

bool CRKVarParser::Between(const CString& value, const std::vector<CString>& clauses, CString& result) {
  result.Empty();
  for (const CString& clause : clauses) {
    std::vector<CString> parts;
    SplitParams(clause, parts, u',', true);
    if (parts.size() < 2) return false;
    const double number = parts.size() >= 5 && parts[4].CompareNoCase(u"length") == 0
                              ? static_cast<double>(value.GetLength())
                              : VarFunctionsReal(value);
    // Both bounds belong to the range: "1,5,in,out" on 5 gives "in". The lower bound must come
    // first, or no number fits.
    const bool inside = VarFunctionsReal(parts[0]) <= number && number <= VarFunctionsReal(parts[1]);
    VarFunctionsAppendBranch(result, parts, inside);
  }
  return true;
}

bool CRKVarParser::StringComp(const CString& value, const std::vector<CString>& clauses, CString& result) {
  result.Empty();
  for (const CString& clause : clauses) {
    std::vector<CString> parts;
    SplitParams(clause, parts, u',', true);
    if (parts.empty()) return false;
    // The mode is the fifth part, so a clause needs all three result texts before it can name one.
    // "logical" compares digit runs as numbers, putting "2" before "10"; an unknown mode compares
    // like "normal".
    const CString mode = parts.size() >= 5 ? VarFunctionsLower(parts[4]) : CString(u"normal");
    int order;
    if (mode == u"nocase")
      order = VarFunctionsUpper(value).Collate(VarFunctionsUpper(parts[0]).GetString());
    else if (mode == u"logical")
      order = StrCmpLogicalW(value.GetString(), parts[0].GetString());
    else if (mode == u"logicalnocase")
      order = StrCmpLogicalW(VarFunctionsUpper(value).GetString(), VarFunctionsUpper(parts[0]).GetString());
    else
      order = value.Collate(parts[0].GetString());
    // Parts 1, 2 and 3 are the texts for less, equal and greater. "m,before,same,after" on "a"
    // picks "before"; a part that is missing adds nothing.
    const size_t pick = order < 0 ? 1 : order == 0 ? 2 : 3;
    if (parts.size() > pick) result += parts[pick];
  }
  return true;
}

bool CRKVarParser::DateComp(const CString& value, const std::vector<CString>& clauses, CString& result) {
  result.Empty();
  for (const CString& clause : clauses) {
    std::vector<CString> parts;
    SplitParams(clause, parts, u',', true);
    if (parts.size() < 2) return false;
    const COleDateTime left = VarFunctionsDate(value);
    const COleDateTime right = VarFunctionsDate(parts[1]);
    // A date that cannot be read skips the clause without either branch. If this happens to all
    // clauses the result is empty, yet still replaces the value.
    if (left.GetStatus() != COleDateTime::valid || right.GetStatus() != COleDateTime::valid) continue;
    const double difference = static_cast<DATE>(left) - static_cast<DATE>(right);
    // Times less than half a second apart count as equal, and the ordered tests below respect
    // that: at 0.3 seconds apart "eq" and "lte" hold while "lt" fails, whichever date is earlier.
    const bool equal = std::fabs(difference) < kVarFunctionsHalfSecond;
    const CString op = VarFunctionsLower(parts[0]);
    bool test = false;
    if (op == u"eq")
      test = equal;
    else if (op == u"ne")
      test = !equal;
    else if (op == u"lt")
      test = !equal && difference < 0;
    else if (op == u"lte")
      test = equal || difference < 0;
    else if (op == u"gt")
      test = !equal && difference > 0;
    else if (op == u"gte")
      test = equal || difference > 0;
    VarFunctionsAppendBranch(result, parts, test);
  }
  return true;
}
