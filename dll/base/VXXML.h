#pragma once
// What every XML reader of the system needs on top of the DOM: texts of child
// elements, attributes, the child in a wanted language, and the parsing of the
// values found there. Also the escaping and the colour texts of XML output.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/XmlDom.h"

class RKLIB_API VXXML {
 public:
  VXXML() {}
  ~VXXML() {}
  VXXML(const VXXML&) {}
  VXXML& operator=(const VXXML&) { return *this; }

  // The DOM helpers below raise `_com_error` when the DOM fails, and with
  // E_POINTER for a null element where they need one.

  // A new document of the file, as the system's readers load theirs: at
  // once, validated while parsed, no external references resolved, XPath
  // as its selection language. False when the file does not load or parse,
  // the error then "Error %ld at line %d: '%s'" (code, line, reason) and
  // the document keeps its parse error.
  static bool LoadDocument(const CString& path, IXMLDOMDocument2Ptr& document, CString& error);

  // The typed value of the first child node of the first element that the
  // XPath path selects below the element. False, with an empty value, when
  // there is no such element or it has no child node.
  static bool GetChildNode(IXMLDOMElementPtr element, const CString& path, CString& value);
  // The same for every selected element that has a child node, in document order.
  static bool GetChildNodes(IXMLDOMElementPtr element, const CString& path, std::vector<CString>& values);
  // The typed value of the element's first child node; empty without one or
  // for a null element.
  static CString NodeTypedValue(IXMLDOMElementPtr element);
  static bool HasAttribute(IXMLDOMElementPtr element, const CString& name);
  // The value is emptied first and filled when the attribute is present.
  static bool HasAttribute(IXMLDOMElementPtr element, const CString& name, CString& value);
  // The first child element of that name whose xml:lang equals, in this
  // order: the language; its part before the first "-" (when the "-" stands
  // after the first character); the fallback language (when not empty);
  // "x-default" (when allowed). Codes compare exactly, with case. Null when
  // none matches. The name must be an XML name (E_INVALIDARG otherwise); the
  // language codes are compared here and never become part of an XPath.
  static IXMLDOMElementPtr FindLangNode(IXMLDOMElementPtr element, const CString& childName, LPCWSTR language,
                                        const CString& fallbackLanguage, bool allowDefault);

  // "&", "<", ">", '"' and "'" as entities, the ampersand first. Characters
  // that XML 1.0 cannot hold at all (C0 controls other than tab, line feed
  // and carriage return; lone surrogates; U+FFFE and U+FFFF) become U+FFFD,
  // so that every text written reads back.
  static CString EscapeString(const CString& text);

  // "1", "TRUE", "T", "YES", "Y" and "0", "FALSE", "F", "NO", "N", trimmed,
  // in any case. The value is false unless the text says true.
  static bool ParseBool(const CString& text, bool& value);

  // Decimal, or hexadecimal when the text holds "0x" anywhere; an empty text
  // gives true and 0; reading stops at the first character that does not
  // belong to the number. LONG and ULONG are the 32-bit int and unsigned int.
  static bool ParseInt(const CString& text, int& value);
  static bool ParseInt(const CString& text, unsigned int& value);
  static bool ParseInt(const CString& text, __int64& value);

  // The "C" locale, a comma read as the decimal point; true unless the
  // conversion fails, with 0.0 for an empty text or one without a number.
  static bool ParseDouble(const CString& text, double& value, DWORD dwFlags = 0);

  // "#rrggbb" (with or without "#", short texts filled with zeros on the
  // right), "rgb(r,g,b)" or "rgba(r,g,b,a)" with a as a fraction. The alpha
  // goes into the highest byte (255 opaque).
  static bool ParseColorRGBA(const CString& text, COLORREF& value);
  // ParseColorRGBA with the alpha byte cleared.
  static bool ParseColor(const CString& text, COLORREF& value);

  // "rgb(r,g,b)" and "rgba(r,g,b,a)" with one decimal of the alpha fraction.
  static CString FormatColorRGB(const COLORREF& color);
  static CString FormatColorRGBA(const COLORREF& color, float alpha);
};
