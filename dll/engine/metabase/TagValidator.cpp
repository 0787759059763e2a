// The tag value validator: one check per data type, chosen by the tag.
#include "engine/metabase/TagValidator.h"

#include <vector>

#include "base/VXNLS.h"
#include "base/VXStringHelper.h"

namespace {

struct STagValidatorName {
  const char16_t* name;
  WORD id;
};
constexpr STagValidatorName kTagValidatorNames[] = {{u"ETDateTime", 1}};

// Unsigned real and rational numbers, beside the signed ones of STag::EType.
constexpr UINT kTagValidatorUnsignedReal = 201;
constexpr UINT kTagValidatorUnsignedRational = 221;

// Characters a number may hold: digits, tabs, spaces, "+", and "-" unless
// unsigned; the others are listed by the caller.
bool TagValidatorNumberChars(const CString& value, bool isUnsigned, const char16_t* more) {
  for (int i = 0; i < value.GetLength(); ++i) {
    const char16_t c = value[i];
    if ((c >= u'0' && c <= u'9') || c == u'\t' || c == u' ' || c == u'+') continue;
    if (c == u'-' && !isUnsigned) continue;
    bool listed = false;
    for (const char16_t* m = more; *m; ++m) listed = listed || c == *m;
    if (!listed) return false;
  }
  return true;
}

}  // namespace

CTagValidator::CTagValidator(VXMetabase* metabase) : m_metabase(metabase) {}
CTagValidator::CTagValidator(const CTagValidator& other) = default;
CTagValidator& CTagValidator::operator=(const CTagValidator& other) = default;
CTagValidator::~CTagValidator() = default;

WORD CTagValidator::GetValidatorID(LPCWSTR name) {
  if (!name) return 0;
  const CString wanted(name);
  for (const STagValidatorName& entry : kTagValidatorNames)
    if (wanted.CompareNoCase(entry.name) == 0) return entry.id;
  return 0;
}

bool CTagValidator::Validate(const CString& value, const VXMetabase::STag& tag) const {
  using T = VXMetabase::STag;
  try {
    switch (tag.dtype) {
      case T::eUndefined:
      case T::eBinary:
      case T::eDigits:
        return true;
      case T::eString:
      case T::eLangAlt:
        return ValidateString(value, tag);
      case T::eBool:
        return ValidateBool(value, tag);
      case T::eInteger:
        return ValidateInt(value, tag, false);
      case T::eUnsigned:
        return ValidateInt(value, tag, true);
      case T::eReal:
      case T::eRational:
        return ValidateFloat(value, tag, false);
      case kTagValidatorUnsignedReal:
      case kTagValidatorUnsignedRational:
        return ValidateFloat(value, tag, true);
      case T::eDate:
        return ValidateDate(value, tag);
      case T::eTime:
        return ValidateTime(value, tag);
      case T::eDateTime:
        return ValidateDateTime(value, tag);
      default:
        return false;
    }
  } catch (...) {
    return false;
  }
}

bool CTagValidator::ValidateString(const CString& value, const VXMetabase::STag& tag) const {
  if (tag.cnt <= 0) return true;
  if (!tag.IsRepeatable()) return value.GetLength() <= tag.cnt;
  CString separator = m_metabase ? m_metabase->SepChar() : CString();
  if (separator.IsEmpty()) separator = u";";
  std::vector<CString> parts;
  VXStringHelper::Split(value, separator, parts, true);
  for (const CString& part : parts)
    if (!part.IsEmpty() && part.GetLength() > tag.cnt) return false;
  return true;
}

bool CTagValidator::ValidateBool(const CString& value, const VXMetabase::STag& /*tag*/) const {
  CString text = value;
  text.Trim();
  text.MakeUpper();
  for (const char16_t* accepted : {u"T", u"F", u"1", u"0", u"Y", u"N"})
    if (text == accepted) return true;
  return false;
}

bool CTagValidator::ValidateInt(const CString& value, const VXMetabase::STag& /*tag*/, bool isUnsigned) const {
  return TagValidatorNumberChars(value, isUnsigned, u"");
}

bool CTagValidator::ValidateFloat(const CString& value, const VXMetabase::STag& /*tag*/, bool isUnsigned) const {
  return TagValidatorNumberChars(value, isUnsigned, u",.E");
}

bool CTagValidator::ValidateRational(const CString& value, const VXMetabase::STag& tag, bool isUnsigned) const {
  return ValidateFloat(value, tag, isUnsigned);
}

bool CTagValidator::ValidateDate(const CString& value, const VXMetabase::STag& /*tag*/) const {
  VXNLS::SDateTime parsed;
  return VXNLS::ParseFreeTextDate(value, parsed);
}

bool CTagValidator::ValidateTime(const CString& value, const VXMetabase::STag& /*tag*/) const {
  VXNLS::SDateTime parsed;
  return VXNLS::ParseFreeTextTime(value, parsed);
}

bool CTagValidator::ValidateDateTime(const CString& value, const VXMetabase::STag& /*tag*/) const {
  VXNLS::SDateTime parsed;
  return VXNLS::ParseFreeTextDateTime(value, parsed);
}
