// The geocoding library's JSON helpers over the web layer's reader.
#include "geo/GeoJson.h"

#include <string>

#include "base/VXCharConvert.h"
#include "base/VXLI.h"

namespace geojson {

// Turns UTF-16 text into a JSON value and reads single members and values out of it for the
// geocoders. Parse converts to UTF-8 for the web layer's reader, Member finds a value by name, and
// Text, Scalar and Number convert it. Failure is told by false or null; the parser's error text is
// dropped.
bool Parse(const CString& text, web::JsonValue& value) {
  std::string error;
  // Every member stays, so that the first of a repeated name is the one
  // the readers take.
  return web::ParseJson(VXCharConvert::ToUTF8(text), value, error, web::JsonRepeatedName::KeepsEveryMember);
}

const web::JsonValue* Member(const web::JsonValue& object, const char* name) {
  if (object.GetKind() != web::JsonValue::Kind::Object) return nullptr;
  // A linear search in document order, so with {"a":1,"a":2} the value 1 is found.
  for (const web::JsonValue::Member& m : object.Members())
    if (m.first == name) return &m.second;
  return nullptr;
}

CString Text(const std::string& utf8) {
  CString out;
  VXCharConvert::UTF8ToUnicode(utf8, out);
  return out;
}

bool Scalar(const web::JsonValue& value, CString& text) {
  using Kind = web::JsonValue::Kind;
  switch (value.GetKind()) {
    case Kind::String:
      text = Text(value.String());
      return true;
    case Kind::Signed:
      text = VXLI::Format(u"%I64d", static_cast<__int64>(value.Signed()));
      return true;
    case Kind::Unsigned:
      text = VXLI::Format(u"%I64u", static_cast<unsigned __int64>(value.Unsigned()));
      return true;
    case Kind::Double:
      // "%f" keeps six decimals: 0.1234567 becomes 0.123457.
      text = VXLI::Format(u"%f", value.Double());
      return true;
    default:
      // Objects, arrays, booleans and null end here, and the caller's text stays as it was.
      return false;
  }
}

bool Number(const web::JsonValue& value, double& number) {
  using Kind = web::JsonValue::Kind;
  switch (value.GetKind()) {
    case Kind::Signed:
      // Whole numbers beyond 2^53 may be rounded, as a double cannot hold each of them.
      number = static_cast<double>(value.Signed());
      return true;
    case Kind::Unsigned:
      number = static_cast<double>(value.Unsigned());
      return true;
    case Kind::Double:
      number = value.Double();
      return true;
    case Kind::String:
      number = VXLI::StringToDouble(Text(value.String()));
      return true;
    default:
      return false;
  }
}

}  // namespace geojson
