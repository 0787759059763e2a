// Text forms of property values, in the process-wide locale.
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "win32/Gdi.h"
#include "win32/Nls.h"
#include "win32/OleAuto.h"

namespace {

// A path through a pattern of file-name keys ("pr", "p0", "n", "e", ...):
// read left to right, the longest key that starts at a place is replaced by
// its part of the path; other characters stay. Replaced text is not read
// again, so a folder or file name never turns into further keys.
CString PathFromPattern(const CString& path, LPCWSTR pattern) {
  std::map<CString, CString> keys;
  VXStringHelper::TokenizeFileName(path, keys, false);
  const std::u16string_view text(pattern);
  CString out;
  for (size_t i = 0; i < text.size();) {
    const CString* value = nullptr;
    size_t length = 0;
    for (const auto& [key, part] : keys) {
      const size_t n = static_cast<size_t>(key.GetLength());
      if (n > length && text.substr(i, n) == std::u16string_view(key.GetString(), n)) {
        value = &part;
        length = n;
      }
    }
    if (value) {
      out += *value;
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

typedef VXPropertySchema::SStringChoiceItem SStringChoiceItem;

const VXNLSLocale& Formatter() { return VXNLS::Instance().Formatter(); }

template <typename... Args>
CString Printf(LPCWSTR format, const Args&... args) {
  CString text;
  text.Format(format, args...);
  return text;
}

// A real cut toward zero into the range of a signed 64-bit integer (NaN gives 0).
__int64 TruncToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<__int64>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<__int64>::min();
  return static_cast<__int64>(value);
}

ULONGLONG TruncToUInt64(double value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<ULONGLONG>::max();
  return static_cast<ULONGLONG>(value);
}

// One to two hexadecimal digits and nothing else.
bool ReadHexByte(const CString& text, int& value) {
  if (text.IsEmpty() || text.GetLength() > 2) return false;
  value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else
      return false;
    value = value * 16 + digit;
  }
  return true;
}

bool IsChoiceOf(const VXPropertySchema& schema, const SStringChoiceItem& item) {
  for (const auto& choice : schema.Properties().Choices)
    if (choice == item) return true;
  return false;
}

}  // namespace

// ---- formatting -------------------------------------------------------------------

CString VXProperty::ToString(const SPropertyData& element, LPCWSTR pattern, LPCWSTR option) const {
  if (IsNull() || !m_template) return CString();
  try {
    const VXNLSLocale& nls = Formatter();
    const CString sep = nls.DefListSep();
    CString opt(option);
    opt.Trim();
    opt.MakeLower();
    const bool hasPattern = pattern && *pattern;
    const DWORD options = m_template->Properties().Options;
    const SPropertyData::UValue& v = element.Value;

    // The time of a value with a zone is shown in the computer's zone, marked
    // with the offset in force at that instant.
    auto timeText = [&]() {
      if (!element.TimeZone.IsSet || element.DateTime.GetStatus() != COleDateTime::valid)
        return VXNLSLocale::Time(element.DateTime, 0, nullptr, LOCALE_USER_DEFAULT);
      int offset = 0;
      const COleDateTime local = LocalDateTime(element, &offset);
      return VXNLSLocale::Time(local, offset / 60, std::abs(offset % 60), false, 0, nullptr, LOCALE_USER_DEFAULT);
    };
    auto localValue = [&]() {
      if (!element.TimeZone.IsSet || element.DateTime.GetStatus() != COleDateTime::valid) return element.DateTime;
      return LocalDateTime(element, nullptr);
    };
    auto zoneHours = [&]() { return element.TimeZone.IsSet ? static_cast<int>(element.TimeZone.Hours) : 0; };
    auto zoneMinutes = [&]() { return element.TimeZone.IsSet ? static_cast<int>(element.TimeZone.Minutes) : 0; };
    auto joined = [&](const std::vector<CString>& parts) {
      CString text;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += sep;
        text += parts[i];
      }
      return text;
    };

    switch (Kind()) {
      case VXPropertySchema::TypeInteger: {
        const __int64 value = v.Int;
        if (!hasPattern && opt.IsEmpty()) {
          if (options & VXPropertySchema::OptionFileSize) return nls.FileSize(value, false);
          if (options & VXPropertySchema::OptionFileSizeWhole) return nls.FileSize(value, true);
        }
        if (opt == u"hex") return Printf(u"%I64X", value);
        if (opt == u"int" || opt == u"integer") return Printf(u"%I64d", value);
        if (opt == u"roman") return nls.RomanNumber(value < 0 ? 0 : static_cast<ULONGLONG>(value));
        return nls.Number(value);
      }
      case VXPropertySchema::TypeReal: {
        const double value = v.Real;
        if (opt == u"hex") return Printf(u"%I64X", TruncToInt64(value));
        if (opt == u"int" || opt == u"integer") return Printf(u"%I64d", TruncToInt64(value));
        if (opt == u"roman") return nls.RomanNumber(TruncToUInt64(value));
        return nls.Number(value);
      }
      case VXPropertySchema::TypeBool: {
        bool value = v.Bool != 0;
        if (opt == u"int") return CString(value ? u"1" : u"0");
        if (opt == u"negateint") return CString(value ? u"0" : u"1");
        if (opt == u"negate") value = !value;
        if (options & VXPropertySchema::OptionBoolTrueFalse) return nls.BoolTF(value, true);
        if (options & VXPropertySchema::OptionBoolYesNo) return nls.BoolYN(value, true);
        if (options & VXPropertySchema::OptionBoolOnOff) return nls.BoolOO(value, true);
        return nls.Bool01(value);
      }
      case VXPropertySchema::TypeString:
      case VXPropertySchema::TypeStringB:
      case VXPropertySchema::TypeStringC:
      case VXPropertySchema::TypeFileName:
        return element.String;
      case VXPropertySchema::TypePath:
        return hasPattern ? PathFromPattern(element.String, pattern) : element.String;
      case VXPropertySchema::TypeDate:
        if (hasPattern) return nls.DateTime(element.DateTime, CString(pattern), false, zoneHours(), zoneMinutes());
        return VXNLSLocale::Date(element.DateTime, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT);
      case VXPropertySchema::TypeTime:
        if (hasPattern) return nls.DateTime(localValue(), CString(pattern), false, zoneHours(), zoneMinutes());
        return timeText();
      case VXPropertySchema::TypeDateTime: {
        if (hasPattern) return nls.DateTime(localValue(), CString(pattern), false, zoneHours(), zoneMinutes());
        CString text = VXNLSLocale::Date(localValue(), DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT);
        text += u' ';
        text += timeText();
        return text;
      }
      case VXPropertySchema::TypeColor:
        return Printf(u"#%02X%02X%02X", GetRValue(v.Color), GetGValue(v.Color), GetBValue(v.Color));
      case VXPropertySchema::TypeCurrency:
        return nls.Currency(element.Currency, element.CurrencyID.GetString());
      case VXPropertySchema::TypePoint:
      case VXPropertySchema::TypeSize:
        return Printf(u"%d%s%d", v.Ints[0], sep.GetString(), v.Ints[1]);
      case VXPropertySchema::TypePointReal:
      case VXPropertySchema::TypeSizeReal:
        return Printf(u"%s%s%s", nls.Number(v.Floats[0]).GetString(), sep.GetString(),
                      nls.Number(v.Floats[1]).GetString());
      case VXPropertySchema::TypeRect: {
        std::vector<CString> parts;
        for (int i = 0; i < 4; ++i) parts.push_back(Printf(u"%d", v.Ints[i]));
        return joined(parts);
      }
      case VXPropertySchema::TypeRectReal: {
        std::vector<CString> parts;
        for (int i = 0; i < 4; ++i) parts.push_back(Printf(u"%s", nls.Number(v.Floats[i]).GetString()));
        return joined(parts);
      }
      case VXPropertySchema::TypeFont:
        return FontToString(element.Font);
      case VXPropertySchema::TypeStringChoice:
      case VXPropertySchema::TypeStringArray: {
        std::vector<CString> parts;
        for (const auto& item : element.Choices) parts.push_back(item.Text);
        return joined(parts);
      }
      case VXPropertySchema::TypeBlob:
        return CString(u"...");
      default:
        return CString();
    }
  } catch (const std::exception&) {
    return CString();
  }
}

CString VXProperty::ToString(LPCWSTR pattern, LPCWSTR option, int index) const {
  if (index >= 0) {
    const CChoiceArray& items = First().Choices;
    if (Kind() == VXPropertySchema::TypeStringArray && static_cast<size_t>(index) < items.size())
      return items[static_cast<size_t>(index)].Text;
    return CString();
  }
  const CString sep = Formatter().DefListSep();
  CString text;
  for (size_t i = 0; i < m_data.size(); ++i) {
    if (i) text += sep;
    text += ToString(m_data[i], pattern, option);
  }
  return text;
}

CString VXProperty::FontToString(const SFontDef& font) const {
  try {
    const VXNLSLocale& nls = Formatter();
    const VXNLSLocaleTerms& terms = nls.NLSTerms();
    const CString sep = nls.DefListSep();
    CString text = Printf(u"%s%s%d%s", font.FaceName.GetString(), sep.GetString(), static_cast<int>(font.Size),
                          terms.FontPoints.GetString());
    const struct {
      DWORD bit;
      const CString& term;
    } kStyles[] = {{SFontDef::StyleBold, terms.FontBold},
                   {SFontDef::StyleItalic, terms.FontItalic},
                   {SFontDef::StyleUnderline, terms.FontUnderline},
                   {SFontDef::StyleStrikeOut, terms.FontStrikeout}};
    for (const auto& style : kStyles) {
      if (font.Style & style.bit) {
        text += sep;
        text += style.term;
      }
    }
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

// ---- parsing --------------------------------------------------------------------

CString VXProperty::LimitString(LPCWSTR text) const {
  CString limited(text);
  if (m_template && m_template->HasMaximum()) {
    const __int64 maximum = m_template->Properties().MaxInt;
    if (limited.GetLength() > maximum) limited.Truncate(maximum < 0 ? 0 : static_cast<int>(maximum));
  }
  return limited;
}

namespace {

// A list of count numbers in the locale's list separator: each read by
// read(text, value), clamped to the limits, and stored only when every one
// fits the element type.
template <typename Element, typename Wide, typename Read, typename Fits>
bool ParseNumberList(const VXNLSLocale& nls, LPCWSTR text, int count, Element* values, const Wide* minimum,
                     const Wide* maximum, Read read, Fits fits) {
  CString trimmed(text);
  trimmed.Trim();
  std::vector<CString> parts;
  VXStringHelper::Split(trimmed, nls.DefListSep(), parts, false);
  if (static_cast<int>(parts.size()) != count) return false;
  std::vector<Element> got(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    Wide value{};
    if (!read(parts[i], value)) return false;
    if (minimum && value < *minimum) value = *minimum;
    if (maximum && value > *maximum) value = *maximum;
    if (!fits(value)) return false;
    got[i] = static_cast<Element>(value);
  }
  for (size_t i = 0; i < got.size(); ++i) values[i] = got[i];
  return true;
}

}  // namespace

bool VXProperty::ParseList(LPCWSTR text, int count, INT* values, const __int64* minimum,
                           const __int64* maximum) const {
  const VXNLSLocale& nls = Formatter();
  return ParseNumberList(
      nls, text, count, values, minimum, maximum,
      [&nls](const CString& part, __int64& value) {
        LONG error = S_OK;
        value = nls.ParseInt64(part, LOCALE_USER_DEFAULT, &error);
        return !FAILED(error);
      },
      [](__int64 value) {
        return value >= std::numeric_limits<INT>::min() && value <= std::numeric_limits<INT>::max();
      });
}

bool VXProperty::ParseList(LPCWSTR text, int count, FLOAT* values, const double* minimum,
                           const double* maximum) const {
  const VXNLSLocale& nls = Formatter();
  return ParseNumberList(
      nls, text, count, values, minimum, maximum,
      [&nls](const CString& part, double& value) {
        LONG error = S_OK;
        value = nls.ParseDouble(part, LOCALE_USER_DEFAULT, &error);
        return !FAILED(error) && !std::isnan(value);
      },
      [](double value) { return std::fabs(value) <= std::numeric_limits<FLOAT>::max(); });
}

void VXProperty::DoubleToCurrency(double value, COleCurrency& currency) {
  // The whole part and the fraction in ten-thousandths, each cut toward
  // zero, within the 64-bit range of the amount.
  constexpr double kMaxUnits = 922337203685477.0;
  CY cy{};
  if (std::isnan(value)) {
    cy.int64 = 0;
  } else if (value >= kMaxUnits + 1) {
    cy.int64 = std::numeric_limits<LONGLONG>::max();
  } else if (value <= -(kMaxUnits + 1)) {
    cy.int64 = std::numeric_limits<LONGLONG>::min();
  } else {
    const double whole = std::trunc(value);
    const LONGLONG units = static_cast<LONGLONG>(whole);
    const LONGLONG fraction = static_cast<LONGLONG>(std::trunc((value - whole) * 10000.0));
    LONGLONG amount = 0;
    if (__builtin_mul_overflow(units, LONGLONG(10000), &amount) || __builtin_add_overflow(amount, fraction, &amount))
      amount = value < 0 ? std::numeric_limits<LONGLONG>::min() : std::numeric_limits<LONGLONG>::max();
    cy.int64 = amount;
  }
  currency = cy;
}

bool VXProperty::ParseString(LPCWSTR text, SPropertyData* element, DWORD data) {
  // The element is the property's own first one; the setters below rebuild it.
  if (!m_template || !element || m_data.empty() || element != &m_data.front()) return false;
  const SPropertyData saved = *element;
  try {
    const VXNLSLocale& nls = Formatter();
    const CString sep = nls.DefListSep();
    const VXPropertySchema::SProperties& schema = m_template->Properties();
    const bool clampMax = m_template->HasMaximum() && !m_template->IsOptional();
    const bool clampMin = m_template->HasMinimum() && !m_template->IsOptional();
    const LPCWSTR input = text ? text : u"";

    switch (Kind()) {
      case VXPropertySchema::TypeInteger: {
        LONG error = S_OK;
        __int64 value = nls.ParseInt64(input, LOCALE_USER_DEFAULT, &error);
        if (FAILED(error)) return false;
        if (clampMax && value > schema.MaxInt) value = schema.MaxInt;
        if (clampMin && value < schema.MinInt) value = schema.MinInt;
        SetInt(value);
        return true;
      }
      case VXPropertySchema::TypeReal: {
        LONG error = S_OK;
        double value = nls.ParseDouble(input, LOCALE_USER_DEFAULT, &error);
        if (FAILED(error)) return false;
        if (clampMax && value > schema.MaxReal) value = schema.MaxReal;
        if (clampMin && value < schema.MinReal) value = schema.MinReal;
        SetReal(value);
        return true;
      }
      case VXPropertySchema::TypeBool: {
        bool recognised = false;
        const bool value = nls.ParseBool(input, LOCALE_USER_DEFAULT, &recognised);
        if (!recognised) return false;
        SetBool(value);
        return true;
      }
      case VXPropertySchema::TypeString:
      case VXPropertySchema::TypeStringB:
      case VXPropertySchema::TypeStringC:
        SetString(LimitString(input));
        return true;
      case VXPropertySchema::TypeFileName:
      case VXPropertySchema::TypePath:
        element->String = LimitString(input);
        return true;
      case VXPropertySchema::TypeDate:
      case VXPropertySchema::TypeTime:
      case VXPropertySchema::TypeDateTime: {
        const ULONG flags = Kind() == VXPropertySchema::TypeDate   ? VAR_DATEVALUEONLY
                            : Kind() == VXPropertySchema::TypeTime ? VAR_TIMEVALUEONLY
                                                                   : 0;
        DATE date = 0;
        if (FAILED(VarDateFromStr(input, LOCALE_USER_DEFAULT, flags, &date))) return false;
        SetDateTime(COleDateTime(date), nullptr);
        return true;
      }
      case VXPropertySchema::TypeColor: {
        const CString colour(input);
        int rgb[3] = {0, 0, 0};
        if (colour.Find(u';') >= 0) {
          std::vector<CString> parts;
          VXStringHelper::Split(colour, sep, parts, true);
          if (parts.size() != 3) return false;
          for (int i = 0; i < 3; ++i)
            if (!ReadHexByte(parts[static_cast<size_t>(i)], rgb[i])) return false;
        } else if (colour.GetLength() == 7 && colour[0] == u'#') {
          for (int i = 0; i < 3; ++i)
            if (!ReadHexByte(colour.Mid(1 + 2 * i, 2), rgb[i]) || colour.Mid(1 + 2 * i, 2).GetLength() != 2)
              return false;
        } else {
          return false;
        }
        SetColor(RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2])));
        return true;
      }
      case VXPropertySchema::TypeCurrency: {
        COleCurrency amount;
        if (!nls.ParseCurrency(input, amount, LOCALE_USER_DEFAULT)) return false;
        if (clampMax) {
          COleCurrency maximum;
          DoubleToCurrency(schema.MaxReal, maximum);
          if (amount > maximum) amount = maximum;
        }
        if (clampMin) {
          COleCurrency minimum;
          DoubleToCurrency(schema.MinReal, minimum);
          if (amount < minimum) amount = minimum;
        }
        element->Currency = amount;
        return true;
      }
      case VXPropertySchema::TypePoint:
      case VXPropertySchema::TypeSize:
      case VXPropertySchema::TypeRect:
        return ParseList(input, Kind() == VXPropertySchema::TypeRect ? 4 : 2, element->Value.Ints,
                         clampMin ? &schema.MinInt : nullptr, clampMax ? &schema.MaxInt : nullptr);
      case VXPropertySchema::TypePointReal:
      case VXPropertySchema::TypeSizeReal:
      case VXPropertySchema::TypeRectReal:
        return ParseList(input, Kind() == VXPropertySchema::TypeRectReal ? 4 : 2, element->Value.Floats,
                         clampMin ? &schema.MinReal : nullptr, clampMax ? &schema.MaxReal : nullptr);
      case VXPropertySchema::TypeStringChoice:
      case VXPropertySchema::TypeStringArray: {
        CString trimmed(input);
        trimmed.Trim();
        auto itemOf = [&](LPCWSTR itemText) {
          SStringChoiceItem item;
          item.Text = LimitString(itemText);
          item.Data = data;
          return item;
        };
        element->Choices.clear();
        if (!m_template->IsMultiSel()) {
          if (trimmed.IsEmpty()) return true;
          const SStringChoiceItem item = itemOf(trimmed);
          if (m_template->IsFreeChoice() || IsChoiceOf(*m_template, item)) SetStringChoice(item);
          return true;
        }
        std::vector<CString> parts;
        if (!VXStringHelper::Tokenize(trimmed, parts, sep, u'\\', false, false)) return false;
        for (CString& part : parts) {
          part.Trim();
          const SStringChoiceItem item = itemOf(part);
          if (IsChoiceOf(*m_template, item)) element->Choices.push_back(item);
        }
        return true;
      }
      default:
        return true;
    }
  } catch (const std::exception&) {
    if (!m_data.empty()) m_data.front() = saved;
    return false;
  }
}
