// VXNumber: parsing, formatting and the conversion to pixels.
#include "src/app/printing/VXNumber.h"

#include <string>

#include "base/VXLI.h"
#include "base/VXNLSLocale.h"

namespace {

bool NumberIsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u',' || c == u'-' || c == u'.'; }

struct NumberUnitName {
  const char16_t* upper;
  int unit;
};
constexpr NumberUnitName kNumberUnitNames[] = {
    {u"MM", VXNumber::eUnitMillimetre}, {u"CM", VXNumber::eUnitCentimetre}, {u"M", VXNumber::eUnitMetre},
    {u"IN", VXNumber::eUnitInch},       {u"PX", VXNumber::eUnitPixel},      {u"PT", VXNumber::eUnitPoint},
    {u"%", VXNumber::eUnitPercent},
};

// The unit text trimmed and in upper case gives the code: empty 0, a name of
// the table its unit, anything else 10.
int NumberUnitFromText(CString unit) {
  unit.Trim();
  if (unit.IsEmpty()) return VXNumber::eUnitNone;
  unit.MakeUpper();
  for (const NumberUnitName& name : kNumberUnitNames)
    if (unit == name.upper) return name.unit;
  return VXNumber::eUnitUnknown;
}

}  // namespace

bool VXNumber::Parse(const CString& text) {
  CString copy(text);
  copy.Trim();
  copy.TrimLeft(u'\t');
  const int length = copy.GetLength();
  int i = 0;
  while (i < length && NumberIsNumberChar(copy[i])) ++i;
  CString number = copy.Left(i), unit;
  for (; i < length; ++i) {
    const char16_t c = copy[i];
    if (c != u'\t' && c != u' ' && c != u'.') unit += c;
  }
  Unit = NumberUnitFromText(unit);
  number.Replace(u',', u'.');
  Value = VXLI::StringToDouble(number);
  return Unit != eUnitUnknown;
}

const char16_t* VXNumber::UnitSuffix(int unit) {
  switch (unit) {
    case eUnitMillimetre: return u" mm";
    case eUnitCentimetre: return u" cm";
    case eUnitMetre: return u" m";
    case eUnitPercent: return u" %";
    case eUnitInch: return u" in";
    case eUnitPixel: return u" px";
    case eUnitPoint: return u" pt";
    default: return u"";
  }
}

CString VXNumber::Format() const {
  // A locale object per call: it takes the user's number format when it is
  // made, and the user's locale may have changed since the last call.
  const VXNLSLocale locale;
  CString result = locale.Number(Value, LOCALE_USER_DEFAULT, 0, nullptr);
  result += UnitSuffix(Unit);
  return result;
}

bool VXNumber::ToPixels(VXNumber& out, UINT resolution) const {
  if (Unit == eUnitPixel) {
    out = VXNumber(Value, eUnitPixel);
    return true;
  }
  if (resolution == 0) return false;
  double perInch = 0.0;
  switch (Unit) {
    case eUnitMillimetre: perInch = 25.4; break;
    case eUnitCentimetre: perInch = 2.54; break;
    case eUnitMetre: perInch = 0.0254; break;
    case eUnitInch: perInch = 1.0; break;
    case eUnitPoint: perInch = 72.0; break;
    default: return false;  // none, unknown, percent
  }
  out = VXNumber(static_cast<double>(resolution) * Value / perInch, eUnitPixel);
  return true;
}
