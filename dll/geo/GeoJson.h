#pragma once
// Inside the geocoding library: its JSON answers and texts read through the
// web layer's reader (members in document order), and the texts of values.
#include <string>

#include "web/JsonReader.h"
#include "win32/WinString.h"

namespace geojson {

using Kind = web::JsonValue::Kind;

// The UTF-16 text parsed as one JSON value, every member of an object kept
// (a repeated name too); false when it is none.
bool Parse(const CString& text, web::JsonValue& value);
// The first member of that name of an object, or null (also for a value
// that is no object).
const web::JsonValue* Member(const web::JsonValue& object, const char* name);
CString Text(const std::string& utf8);
// A string, or a number as its text ("%I64d", "%I64u", "%f"); false for
// any other kind.
bool Scalar(const web::JsonValue& value, CString& text);
// A number, or a string read as one in the invariant locale.
bool Number(const web::JsonValue& value, double& number);

}  // namespace geojson
