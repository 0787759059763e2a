// RKEscapeJSONString (RKJSONString.h).
#include "base/RKJSONString.h"

// One pass into a separate string, so the backslashes it adds are never escaped again.
CString RKEscapeJSONString(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      case u'\t': out += u"\\t"; break;
      case u'\b': out += u"\\b"; break;
      case u'\f': out += u"\\f"; break;
      default:
        if (c < 0x20)
          out.AppendFormat(u"\\u%04x", static_cast<unsigned>(c));
        else
          out.AppendChar(c);
        break;
    }
  }
  return out;
}
