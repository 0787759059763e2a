#include "base/VXXML.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "base/TextUnits.h"
#include "base/VXLI.h"
#include "win32/Gdi.h"

namespace {

// XML 1.0 characters: tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD and the supplementary planes (a valid surrogate pair).
bool IsXmlUnit(char16_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

bool IsScanSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitInBase(char16_t c, int base) {
  int d = -1;
  if (c >= u'0' && c <= u'9') d = c - u'0';
  else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
  return d < base ? d : -1;
}

// One integer conversion as the run time's scan does it: leading white space
// skipped, an optional sign, for base 16 an optional "0x" prefix, then digits
// up to the first that does not belong (at most `width` characters after the
// white space when width is not 0). The value wraps at `bits` as the scan's
// accumulator does. False when no digit was read.
bool ScanInteger(const char16_t* s, size_t& pos, size_t length, int base, size_t width, int bits,
                 unsigned long long& out) {
  while (pos < length && IsScanSpace(s[pos])) ++pos;
  size_t left = width ? width : static_cast<size_t>(-1);
  bool negative = false;
  if (left && pos < length && (s[pos] == u'-' || s[pos] == u'+')) {
    negative = s[pos] == u'-';
    ++pos;
    --left;
  }
  if (base == 16 && left >= 2 && pos + 1 < length && s[pos] == u'0' && (s[pos + 1] == u'x' || s[pos + 1] == u'X')) {
    pos += 2;
    left -= 2;
  }
  const unsigned long long mask = bits == 64 ? ~0ULL : ((1ULL << bits) - 1);
  unsigned long long value = 0;
  bool any = false;
  for (; left && pos < length; ++pos, --left) {
    const int d = DigitInBase(s[pos], base);
    if (d < 0) break;
    value = (value * static_cast<unsigned>(base) + static_cast<unsigned>(d)) & mask;
    any = true;
  }
  if (!any) return false;
  if (negative) value = (~value + 1) & mask;
  out = value;
  return true;
}

// The scan's %f: white space, sign, digits with an optional point and an
// optional exponent, read in the "C" locale. False when no digit was read.
bool ScanFloat(const char16_t* s, size_t& pos, size_t length, float& out) {
  while (pos < length && IsScanSpace(s[pos])) ++pos;
  std::string number;
  size_t p = pos;
  if (p < length && (s[p] == u'-' || s[p] == u'+')) {
    if (s[p] == u'-') number += '-';
    ++p;
  }
  bool digits = false;
  while (p < length && s[p] >= u'0' && s[p] <= u'9') number += static_cast<char>(s[p++]), digits = true;
  if (p < length && s[p] == u'.') {
    number += '.';
    ++p;
    while (p < length && s[p] >= u'0' && s[p] <= u'9') number += static_cast<char>(s[p++]), digits = true;
  }
  if (!digits) return false;
  if (p < length && (s[p] == u'e' || s[p] == u'E')) {
    size_t q = p + 1;
    std::string exponent = "e";
    if (q < length && (s[q] == u'-' || s[q] == u'+')) exponent += static_cast<char>(s[q++]);
    bool expDigits = false;
    while (q < length && s[q] >= u'0' && s[q] <= u'9') exponent += static_cast<char>(s[q++]), expDigits = true;
    if (expDigits) {
      number += exponent;
      p = q;
    }
  }
  float value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range)
    value = number[0] == '-' ? -HUGE_VALF : HUGE_VALF;
  else if (result.ec != std::errc())
    return false;
  out = value;
  pos = p;
  return true;
}

// The integer scans of ParseInt: "%32lx" for texts holding "0x", else the
// decimal format of the overload (width 0 for none).
bool ParseIntText(const CString& text, size_t decimalWidth, int bits, unsigned long long& out) {
  out = 0;
  if (text.IsEmpty()) return true;
  const bool hex = text.Find(u"0x") >= 0;
  size_t pos = 0;
  const size_t length = static_cast<size_t>(text.GetLength());
  if (hex) return ScanInteger(text.GetString(), pos, length, 16, 32, bits, out);
  return ScanInteger(text.GetString(), pos, length, 10, decimalWidth, bits, out);
}

int Clamp255(LONG v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

COLORREF MakeColor(int r, int g, int b, int a) {
  return static_cast<COLORREF>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
                               static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(a) << 24);
}

bool IsNameStart(char32_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name without colon as XML 1.0 defines it.
bool IsNCName(std::u16string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (rklib::detail::IsHighSurrogate(s[i])) {
      if (i + 1 >= s.size() || !rklib::detail::IsLowSurrogate(s[i + 1])) return false;
      c = 0x10000 + ((static_cast<char32_t>(s[i]) - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00);
      ++i;
    } else if (rklib::detail::IsLowSurrogate(s[i])) {
      return false;
    }
    if (i == 0 ? !IsNameStart(c) : !IsNameChar(c)) return false;
  }
  return true;
}

// An element name with an optional prefix: nothing in it can change what an
// XPath built from it selects.
bool IsQName(const CString& name) {
  const std::u16string_view s = name.view();
  const size_t colon = s.find(u':');
  if (colon == std::u16string_view::npos) return IsNCName(s);
  return IsNCName(s.substr(0, colon)) && IsNCName(s.substr(colon + 1));
}

void CheckResult(HRESULT hr) {
  if (FAILED(hr)) throw _com_error(hr);
}

// The node as an element; null when it is not one.
IXMLDOMElementPtr AsElement(const IXMLDOMNodePtr& node) {
  IXMLDOMElementPtr element;
  if (!node) return element;
  const HRESULT hr = node->QueryInterface(&element);
  if (hr == E_NOINTERFACE) return IXMLDOMElementPtr();
  CheckResult(hr);
  return element;
}

// The typed value of the element's first child node as text; false when
// the element has no child node.
bool FirstChildValue(const IXMLDOMElementPtr& element, CString& value) {
  IXMLDOMNodeListPtr children;
  CheckResult(element->get_childNodes(&children));
  LONG length = 0;
  CheckResult(children->get_length(&length));
  if (length <= 0) return false;
  IXMLDOMNodePtr first;
  CheckResult(children->get_item(0, &first));
  if (!first) return false;
  _variant_t typed;
  CheckResult(first->get_nodeTypedValue(&typed));
  value = typed.ToString();
  return true;
}

void RequireElement(const IXMLDOMElementPtr& element) {
  if (!element) throw _com_error(E_POINTER);
}

}  // namespace

bool VXXML::GetChildNode(IXMLDOMElementPtr element, const CString& path, CString& value) {
  value.Empty();
  RequireElement(element);
  IXMLDOMNodePtr node;
  CheckResult(element->selectSingleNode(_bstr_t(path), &node));
  IXMLDOMElementPtr child = AsElement(node);
  if (!child) return false;
  return FirstChildValue(child, value);
}

bool VXXML::GetChildNodes(IXMLDOMElementPtr element, const CString& path, std::vector<CString>& values) {
  values.clear();
  RequireElement(element);
  IXMLDOMNodeListPtr list;
  CheckResult(element->selectNodes(_bstr_t(path), &list));
  LONG length = 0;
  CheckResult(list->get_length(&length));
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNodePtr node;
    CheckResult(list->nextNode(&node));
    if (!node) break;
    IXMLDOMElementPtr child = AsElement(node);
    CString value;
    if (child && FirstChildValue(child, value)) values.push_back(value);
  }
  return !values.empty();
}

CString VXXML::NodeTypedValue(IXMLDOMElementPtr element) {
  CString value;
  if (element) FirstChildValue(element, value);
  return value;
}

bool VXXML::HasAttribute(IXMLDOMElementPtr element, const CString& name) {
  RequireElement(element);
  _variant_t value;
  CheckResult(element->getAttribute(_bstr_t(name), &value));
  return value.vt != VT_NULL;
}

bool VXXML::HasAttribute(IXMLDOMElementPtr element, const CString& name, CString& value) {
  value.Empty();
  RequireElement(element);
  _variant_t attribute;
  CheckResult(element->getAttribute(_bstr_t(name), &attribute));
  if (attribute.vt == VT_NULL) return false;
  value = attribute.ToString();
  return true;
}

bool VXXML::LoadDocument(const CString& path, IXMLDOMDocument2Ptr& document, CString& error) {
  document = IXMLDOMDocument2Ptr();
  const HRESULT hr = IXMLDOMDocument::CreateInstance(&document);
  if (FAILED(hr) || !document) throw _com_error(FAILED(hr) ? hr : E_FAIL);
  document->Putasync(false);
  document->PutvalidateOnParse(true);
  document->PutresolveExternals(false);
  const bool loaded = document->load(_variant_t(path));
  IXMLDOMParseErrorPtr parse = document->GetparseError();
  const LONG code = parse ? parse->GeterrorCode() : 0;
  if (!loaded || code != 0) {
    error.Format(u"Error %ld at line %d: '%s'", code, parse ? parse->Getline() : 0,
                 parse ? parse->Getreason().GetString() : u"");
    return false;
  }
  document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
  return true;
}

IXMLDOMElementPtr VXXML::FindLangNode(IXMLDOMElementPtr element, const CString& childName, LPCWSTR language,
                                      const CString& fallbackLanguage, bool allowDefault) {
  RequireElement(element);
  if (!IsQName(childName)) throw _com_error(E_INVALIDARG, CString(u"Not an element name: ") + childName);
  // The children of that name, selected once; the language of each is
  // compared in code in the order of the attempts.
  IXMLDOMNodeListPtr list;
  CheckResult(element->selectNodes(_bstr_t(CString(u"child::") + childName), &list));
  LONG length = 0;
  CheckResult(list->get_length(&length));
  std::vector<std::pair<IXMLDOMElementPtr, CString>> candidates;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNodePtr node;
    CheckResult(list->get_item(i, &node));
    IXMLDOMElementPtr child = AsElement(node);
    CString lang;
    if (child && HasAttribute(child, u"xml:lang", lang)) candidates.emplace_back(child, lang);
  }
  auto find = [&](const CString& code) -> IXMLDOMElementPtr {
    for (const auto& [child, lang] : candidates)
      if (lang == code) return child;
    return IXMLDOMElementPtr();
  };

  const CString wanted(language);
  IXMLDOMElementPtr found = find(wanted);
  const int dash = wanted.Find(u'-');
  if (!found && dash > 0) found = find(wanted.Left(dash));
  if (!found && !fallbackLanguage.IsEmpty()) found = find(fallbackLanguage);
  if (!found && allowDefault) found = find(CString(u"x-default"));
  return found;
}

CString VXXML::EscapeString(const CString& text) {
  std::u16string out;
  const std::u16string& in = text.str();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    switch (c) {
      case u'&': out += u"&amp;"; continue;
      case u'<': out += u"&lt;"; continue;
      case u'>': out += u"&gt;"; continue;
      case u'"': out += u"&quot;"; continue;
      case u'\'': out += u"&#x0027;"; continue;
      default: break;
    }
    if (rklib::detail::IsHighSurrogate(c)) {
      if (i + 1 < in.size() && rklib::detail::IsLowSurrogate(in[i + 1])) {
        out += c;
        out += in[++i];
      } else {
        out += u'\uFFFD';
      }
    } else if (rklib::detail::IsLowSurrogate(c) || !IsXmlUnit(c)) {
      out += u'\uFFFD';
    } else {
      out += c;
    }
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}

bool VXXML::ParseBool(const CString& text, bool& value) {
  value = false;
  CString word(text);
  word.Trim();
  word.MakeUpper();
  for (const char16_t* yes : {u"1", u"TRUE", u"T", u"YES", u"Y"})
    if (word == yes) {
      value = true;
      return true;
    }
  for (const char16_t* no : {u"0", u"FALSE", u"F", u"NO", u"N"})
    if (word == no) return true;
  return false;
}

bool VXXML::ParseInt(const CString& text, int& value) {
  value = 0;
  unsigned long long v = 0;
  if (!ParseIntText(text, 0, 32, v)) return false;
  value = static_cast<int>(static_cast<uint32_t>(v));
  return true;
}

bool VXXML::ParseInt(const CString& text, unsigned int& value) {
  value = 0;
  unsigned long long v = 0;
  if (!ParseIntText(text, 32, 32, v)) return false;
  value = static_cast<unsigned int>(v);
  return true;
}

bool VXXML::ParseInt(const CString& text, __int64& value) {
  value = 0;
  unsigned long long v = 0;
  // The 64-bit hexadecimal scan has no width.
  if (text.IsEmpty()) return true;
  size_t pos = 0;
  const size_t length = static_cast<size_t>(text.GetLength());
  const int base = text.Find(u"0x") >= 0 ? 16 : 10;
  if (!ScanInteger(text.GetString(), pos, length, base, 0, 64, v)) return false;
  value = static_cast<__int64>(v);
  return true;
}

bool VXXML::ParseDouble(const CString& text, double& value, DWORD /*dwFlags*/) {
  value = 0.0;
  try {
    if (!text.IsEmpty()) value = VXLI::StringToDouble(text);
  } catch (...) {
    value = 0.0;
    return false;
  }
  return true;
}

bool VXXML::ParseColorRGBA(const CString& text, COLORREF& value) {
  value = static_cast<COLORREF>(0);
  CString copy(text);
  copy.Trim();
  copy.MakeUpper();
  if (copy.Find(u"RGB") < 0) {
    CString hex(text);
    if (hex.IsEmpty() || hex[0] != u'#') hex.Insert(0, u'#');
    while (hex.GetLength() < 7) hex += u'0';
    const CString digits = hex.Mid(hex.Find(u'#') + 1);
    if (digits.GetLength() != 6) return false;
    size_t pos = 0;
    unsigned long long v = 0;
    if (!ScanInteger(digits.GetString(), pos, 6, 16, 32, 32, v)) return false;
    value = MakeColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                      255);
    return true;
  }
  const int open = copy.Find(u'(');
  if (open < 0) return false;
  const bool withAlpha = copy.Find(u"RGBA") >= 0;
  const CString rest = copy.Mid(open + 1);
  const char16_t* s = rest.GetString();
  const size_t length = static_cast<size_t>(rest.GetLength());
  size_t pos = 0;
  LONG parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= length || s[pos] != u',') return false;
      ++pos;
    }
    unsigned long long v = 0;
    if (!ScanInteger(s, pos, length, 10, 0, 32, v)) return false;
    parts[i] = static_cast<LONG>(static_cast<uint32_t>(v));
  }
  int alpha = 255;
  if (withAlpha) {
    if (pos >= length || s[pos] != u',') return false;
    ++pos;
    float fraction = 0;
    if (!ScanFloat(s, pos, length, fraction)) return false;
    float scaled = fraction * 255;
    if (!(scaled >= 0)) scaled = 0;  // also NaN
    if (scaled > 255) scaled = 255;
    alpha = static_cast<int>(scaled);
  }
  value = MakeColor(Clamp255(parts[0]), Clamp255(parts[1]), Clamp255(parts[2]), alpha);
  return true;
}

bool VXXML::ParseColor(const CString& text, COLORREF& value) {
  const bool ok = ParseColorRGBA(text, value);
  value = static_cast<COLORREF>(value & 0x00FFFFFFu);
  return ok;
}

CString VXXML::FormatColorRGB(const COLORREF& color) {
  return VXLI::Format(u"rgb(%d,%d,%d)", static_cast<int>(GetRValue(color)), static_cast<int>(GetGValue(color)),
                      static_cast<int>(GetBValue(color)));
}

CString VXXML::FormatColorRGBA(const COLORREF& color, float alpha) {
  return VXLI::Format(u"rgba(%d,%d,%d,%0.1f)", static_cast<int>(GetRValue(color)), static_cast<int>(GetGValue(color)),
                      static_cast<int>(GetBValue(color)), alpha);
}
