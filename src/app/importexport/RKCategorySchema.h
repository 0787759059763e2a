#pragma once
// The category schema file (".RKCSX"): the names and value encodings that
// the category export writes and the category import reads, kept in one
// place so that both sides agree.
//
// Document: UTF-8 with byte-order mark, the XML writer's pretty form (TAB
// indents, CR LF). Root "category_schema" (attributes xmlns:vxrm, vendor,
// version "1.0"), then "categories" with one "cat" per category, flat and
// tied together by "parent"; with the file assignments also "folders" and
// "files". Every element and attribute name the writer and the reader use is
// one of the constants below.
//
// Everything here is pure text work on any thread; nothing throws.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct RKCategorySchema {
  static constexpr const char16_t* kExtension = u".RKCSX";
  static constexpr const char16_t* kNamespace = u"https://schemas.orvida.org/category_schema.xsd";
  static constexpr const char16_t* kVendor = u"org.orvida";
  static constexpr const char16_t* kVersion = u"1.0";

  // The root's attribute text, values in single quotes as the writer puts them.
  static CString RootAttributes();

  // Separators and filter texts: blank, CR, LF and TAB as "{space}", "{cr}",
  // "{lf}" and "{tab}". Unescaping replaces each token in that order.
  static CString EscapeSeparator(const CString& text);
  static CString UnescapeSeparator(const CString& text);

  // "#rrggbb" in lower case from the red (lowest), green and blue bytes.
  static CString FormatColor(COLORREF color);
  // "enabled" (1), "inherit" (2), "enabledhidefw" (3); empty for other modes.
  static CString FormatColorCoding(DWORD mode);
  // 1, 2 or 3 for those texts, 0 for any other.
  static DWORD ParseColorCoding(const CString& text);
  // "0x" and lower-case hexadecimal digits without leading zeros.
  static CString FormatChecksum(DWORD checksum);
  // "XXXX-XXXX" (upper and lower 16 bits) is read as two hexadecimal
  // halves, any text without a dash as a decimal number.
  static DWORD ParseMediaSerial(const CString& text);
  // A range bound written as a whole number, cut toward zero.
  static __int64 WholeBound(double value);
  // Ids joined by ";" as the "files" element carries them.
  static CString JoinIds(const std::vector<UINT>& ids);

  // Whether the text holds a code unit XML 1.0 cannot carry (a C0 control
  // other than TAB, CR and LF, a lone surrogate, U+FFFE or U+FFFF).
  static bool HasUnwritableCharacters(const CString& text);
  // The text without those code units.
  static CString WithoutUnwritableCharacters(const CString& text);
};
