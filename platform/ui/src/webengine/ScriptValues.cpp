// Values between the program and its pages (WebViewSite.h): VARIANTs as
// JSON values and back, as both directions of calls carry them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <limits>

#include "webengine/WebViewSite.h"

namespace plat::ui::web {
namespace {

// Carries values across the border between program and page: ScriptVariantOf turns parsed JSON
// into a VARIANT, and ScriptJsonOf writes a VARIANT as JSON text. Strings and finite doubles go
// through Qt's JSON writer, which does the quoting and escaping. Kinds without a counterpart
// become text, null or empty, so a round trip may change the type.
std::string ScriptJsonText(const QJsonValue& value) {
  // A value alone is written inside an array, whose brackets then go.
  const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2).toStdString();
}

}  // namespace

VARIANT ScriptVariantOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
      return VARIANT::Null();
    case QJsonValue::Bool:
      return VARIANT(value.toBool());
    case QJsonValue::String:
      return VARIANT(ScriptCString(value.toString()));
    case QJsonValue::Double: {
      const double number = value.toDouble();
      // The range is tested before the cast, which is undefined for a double that LONG cannot
      // hold. 3.0 becomes the integer 3; 2.5 stays a double.
      const bool whole = std::trunc(number) == number && number >= std::numeric_limits<LONG>::min() &&
                         number <= std::numeric_limits<LONG>::max();
      return whole ? VARIANT(static_cast<LONG>(number)) : VARIANT(number);
    }
    case QJsonValue::Array:
      // The program gets an array as its JSON text, such as the string "[1,2]".
      return VARIANT(ScriptCString(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))));
    case QJsonValue::Object:
      return VARIANT(ScriptCString(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))));
    default:
      // Undefined becomes an empty VARIANT, distinct from the Null above.
      return VARIANT();
  }
}

QString ScriptString(const CString& text) { return QString::fromUtf16(text.GetString(), text.GetLength()); }

CString ScriptCString(const QString& text) {
  return CString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
}

std::string ScriptJsonOf(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      return ScriptJsonText(QJsonValue(ScriptString(value.ToString())));
    case VT_I4:
      return std::to_string(value.lVal);
    case VT_R8:
      // JSON has no form for infinity or NaN.
      return std::isfinite(value.dblVal) ? ScriptJsonText(QJsonValue(value.dblVal)) : "null";
    case VT_BOOL:
      return value.boolVal ? "true" : "false";
    default:
      // Objects and empty values also end here.
      return "null";
  }
}

}  // namespace plat::ui::web
