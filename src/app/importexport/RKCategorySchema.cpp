// The names and encodings of the category schema file (RKCategorySchema.h).
#include "src/app/importexport/RKCategorySchema.h"

#include <cmath>
#include <cstdlib>

namespace {

struct SchemaToken {
  char16_t character;
  const char16_t* token;
};
// Escaping and unescaping share this table, so a new entry takes effect in both directions.
constexpr SchemaToken kSchemaTokens[] = {{u' ', u"{space}"}, {u'\r', u"{cr}"}, {u'\n', u"{lf}"}, {u'\t', u"{tab}"}};

bool SchemaIsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool SchemaIsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls keep(index, length) for every run that XML can carry: a valid
// surrogate pair has length 2, an allowed unit length 1; others are passed over.
template <typename Keep>
void SchemaWalkWritable(const CString& text, Keep&& keep) {
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    const char16_t c = text[i];
    // A high surrogate without its partner is dropped alone, and the next unit is judged by
    // itself: a lone high surrogate before "A" still keeps the "A". After a pair the extra step
    // stops its low half from being taken for a lone one.
    if (SchemaIsHighSurrogate(c)) {
      if (i + 1 < length && SchemaIsLowSurrogate(text[i + 1])) {
        keep(i, 2);
        ++i;
      }
      continue;
    }
    if (SchemaIsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') continue;
    keep(i, 1);
  }
}

}  // namespace

CString RKCategorySchema::RootAttributes() {
  CString attributes;
  attributes.Format(u"xmlns:vxrm='%s' vendor='%s' version='%s'", kNamespace, kVendor, kVersion);
  return attributes;
}

CString RKCategorySchema::EscapeSeparator(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    const char16_t* token = nullptr;
    for (const SchemaToken& entry : kSchemaTokens)
      if (entry.character == c) token = entry.token;
    if (token)
      out += token;
    else
      out += c;
  }
  return out;
}

CString RKCategorySchema::UnescapeSeparator(const CString& text) {
  CString out = text;
  for (const SchemaToken& entry : kSchemaTokens) {
    // Replace gets a zero-terminated string, so the single character needs the 0 after it.
    const char16_t character[2] = {entry.character, 0};
    out.Replace(entry.token, character);
  }
  return out;
}

CString RKCategorySchema::FormatColor(COLORREF color) {
  CString text;
  // COLORREF holds red in the lowest byte, the reverse of the text's order: 0x00FF8040 becomes
  // "#4080ff". The top byte is ignored.
  text.Format(u"#%02x%02x%02x", static_cast<unsigned>(color & 0xFF), static_cast<unsigned>((color >> 8) & 0xFF),
              static_cast<unsigned>((color >> 16) & 0xFF));
  return text;
}

CString RKCategorySchema::FormatColorCoding(DWORD mode) {
  switch (mode) {
    case 1:
      return u"enabled";
    case 2:
      return u"inherit";
    case 3:
      return u"enabledhidefw";
    default:
      return CString();
  }
}

DWORD RKCategorySchema::ParseColorCoding(const CString& text) {
  // Comparing with FormatColorCoding's own output keeps both directions on one set of texts. A
  // further mode needs this upper bound raised too. Mode 0 is not tried, and an empty text ends at
  // the 0 below.
  for (DWORD mode = 1; mode <= 3; ++mode)
    if (text == FormatColorCoding(mode)) return mode;
  return 0;
}

CString RKCategorySchema::FormatChecksum(DWORD checksum) {
  CString text;
  text.Format(u"0x%x", static_cast<unsigned>(checksum));
  return text;
}

DWORD RKCategorySchema::ParseMediaSerial(const CString& text) {
  // Only ASCII takes part in a number; any other unit stops it like a letter.
  std::string narrow;
  // Replacing a non-ASCII unit rather than leaving it out keeps digits on either side of it from
  // joining: "12é34" reads as 12, not 1234.
  for (int i = 0; i < text.GetLength(); ++i) narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  const size_t dash = narrow.find('-');
  // The number is read in 64 bits and cut to its low 32, so "4294967297" gives 1. A text without
  // leading digits gives 0.
  if (dash == std::string::npos) return static_cast<DWORD>(std::strtoull(narrow.c_str(), nullptr, 10));
  const unsigned long upper = std::strtoul(narrow.substr(0, dash).c_str(), nullptr, 16);
  const unsigned long lower = std::strtoul(narrow.substr(dash + 1).c_str(), nullptr, 16);
  // "1A2B-3C4D" gives 0x1A2B3C4D. The masks keep four hexadecimal digits of each half, so a longer
  // lower half cannot spill into the upper one.
  return static_cast<DWORD>(((upper & 0xFFFF) << 16) | (lower & 0xFFFF));
}

__int64 RKCategorySchema::WholeBound(double value) {
  // Converting NaN or an infinity to an integer is undefined in C++, so both give 0 before the
  // cast. A finite -2.7 gives -2.
  if (!std::isfinite(value)) return 0;
  return static_cast<__int64>(std::trunc(value));
}

CString RKCategorySchema::JoinIds(const std::vector<UINT>& ids) {
  CString text;
  for (size_t i = 0; i < ids.size(); ++i) {
    CString number;
    number.Format(u"%u", ids[i]);
    // The separator goes before each id but the first: 3 and 7 give "3;7", and an empty list gives
    // an empty text.
    if (i) text += u';';
    text += number;
  }
  return text;
}

bool RKCategorySchema::HasUnwritableCharacters(const CString& text) {
  int kept = 0;
  // A surrogate pair adds 2, so the sum is in the same UTF-16 units as GetLength and differs only
  // when something was passed over.
  SchemaWalkWritable(text, [&](int, int length) { kept += length; });
  return kept != text.GetLength();
}

CString RKCategorySchema::WithoutUnwritableCharacters(const CString& text) {
  CString out;
  // This uses the same walk as HasUnwritableCharacters, so a text for which that returns false
  // comes back unchanged.
  SchemaWalkWritable(text, [&](int index, int length) {
    for (int k = 0; k < length; ++k) out += text[index + k];
  });
  return out;
}
