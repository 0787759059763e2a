/*
 * Turns a tree of typed nodes into JSON text. Constructors and setters store numbers, dates and
 * colours as finished text, while strings are kept raw and escaped only on writing. The node's
 * type decides which store is written: m_value for strings and literals, m_elements for objects
 * and arrays, m_ids for id lists, m_written for ready JSON. Two recursive WriteTo methods walk the
 * tree, one through CRKWSJSONWriter to UTF-8 and one into a CString with its own tabs and
 * separators; a change to the layout or to a type belongs in both.
 */
#include "webservices/http/VXJSONNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/BitVector.h"
#include "base/RKJSONString.h"
#include "base/VXLI.h"
#include "webservices/http/RKWSJSONWriter.h"
#include "win32/TextConv.h"

namespace {

constexpr int kJSONNodeMaxIndent = 100;
constexpr const char16_t* kJSONNodeLineEnd = u"\r\n";
// What a reply puts around the pages written before it: its other members, closers and indent.
constexpr size_t kJSONNodeRoomAroundWritten = 4096;

CString JSONNodeName(LPCTSTR name) { return name ? CString(name) : CString(); }

// Each byte becomes one UTF-16 unit, which is right for ASCII only; other text has to go through a
// code page conversion.
CString JSONNodeWiden(const std::string& ascii) { return CString(std::u16string(ascii.begin(), ascii.end())); }

CString JSONNodeDouble(double value) { return JSONNodeWiden(CRKWSJSONWriter::DoubleText(value)); }

// A whole number in decimal, without the formatter: records hold several each.
template <typename T>
CString JSONNodeInteger(T value) {
  // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20 characters,
  // so to_chars cannot run out of room and its error code needs no check.
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero; the end pointer it returns bounds the text.
  return CString(std::u16string(text, written.ptr).c_str());
}

CString JSONNodeDate(const COleDateTime& value, VXJSONNode::EDateFormat format) {
  return JSONNodeWiden(CRKWSJSONWriter::DateText(value, format));
}

std::vector<UINT> JSONNodeBits(const CBitVector& bits) {
  std::vector<unsigned int> ids;
  bits.Convert(ids);
  return std::vector<UINT>(ids.begin(), ids.end());
}

// The text escaped at the end of out; most names and values need no escape
// and are appended as they are, without a copy made first.
void JSONNodeAppendEscaped(CString& out, const CString& text) {
  const std::u16string_view view = text.view();
  // The test must cover every character RKEscapeJSONString escapes, since text found plain skips
  // that call. "a/b" is appended as it stands; a text with a backslash takes the other way.
  const bool plain = std::none_of(view.begin(), view.end(),
                                  [](char16_t c) { return c < 0x20 || c == u'"' || c == u'\\'; });
  out += plain ? text : RKEscapeJSONString(text);
}

void JSONNodeTabs(CString& out, int level) {
  // The limit applies to the tabs, not to the nesting: level 120 gets 100 tabs and is still
  // written, and a negative level gets none.
  for (int i = std::clamp(level, 0, kJSONNodeMaxIndent); i > 0; --i) out.AppendChar(u'\t');
}

}  // namespace

VXJSONNode::VXJSONNode(LPCTSTR name, EType type) : m_type(type), m_name(JSONNodeName(name)) {}
// A null value gives an empty string, written as "" and not as null.
VXJSONNode::VXJSONNode(LPCTSTR name, LPCTSTR value)
    : m_type(TypeString), m_name(JSONNodeName(name)), m_value(value ? CString(value) : CString()) {}
VXJSONNode::VXJSONNode(LPCTSTR name, const CString& value)
    : m_type(TypeString), m_name(JSONNodeName(name)), m_value(value) {}
VXJSONNode::VXJSONNode(LPCTSTR name, const std::string& value)
    : m_type(TypeString), m_name(JSONNodeName(name)), m_value(CString(plat::FromCodePage(value, CP_ACP))) {}
// A null pointer is replaced first, because std::string must not be built from one.
VXJSONNode::VXJSONNode(LPCTSTR name, const char* value) : VXJSONNode(name, std::string(value ? value : "")) {}
VXJSONNode::VXJSONNode(LPCTSTR name, LONG value)
    : m_type(TypeLiteral), m_name(JSONNodeName(name)), m_value(JSONNodeInteger(value)) {}
// The type is fixed here because SetInt and its like store only the text; the same goes for the
// constructors below that call a setter.
VXJSONNode::VXJSONNode(LPCTSTR name, __int64 value) : VXJSONNode(name, TypeLiteral) { SetInt(value); }
VXJSONNode::VXJSONNode(LPCTSTR name, unsigned __int64 value) : VXJSONNode(name, TypeLiteral) { SetInt(value); }
VXJSONNode::VXJSONNode(LPCTSTR name, UINT value) : VXJSONNode(name, TypeLiteral) { SetOid(value); }
VXJSONNode::VXJSONNode(LPCTSTR name, double value) : VXJSONNode(name, TypeLiteral) { SetDouble(value); }
VXJSONNode::VXJSONNode(LPCTSTR name, bool value) : VXJSONNode(name, TypeLiteral) { SetBool(value); }
VXJSONNode::VXJSONNode(LPCTSTR name, const COleDateTime& value, EDateFormat format)
    : m_type(TypeString), m_name(JSONNodeName(name)), m_value(JSONNodeDate(value, format)) {}
VXJSONNode::VXJSONNode(LPCTSTR name, COLORREF color, EColorFormat format) : VXJSONNode(name, TypeString) {
  SetColor(color, format);
}
// The ids stay plain numbers in one vector instead of a child node each, which keeps long lists
// cheap.
VXJSONNode::VXJSONNode(LPCTSTR name, const std::vector<UINT>& ids)
    : m_type(TypeIdArray), m_name(JSONNodeName(name)), m_ids(ids) {}
VXJSONNode::VXJSONNode(LPCTSTR name, const CBitVector& ids)
    : m_type(TypeIdArray), m_name(JSONNodeName(name)), m_ids(JSONNodeBits(ids)) {}
VXJSONNode::VXJSONNode(LPCTSTR name, const std::vector<CString>& texts) : VXJSONNode(name, TypeArray) {
  SetStrings(texts);
}

VXJSONNode::~VXJSONNode() = default;

// Children and ids stay in the node. They are not written while the type is null, but Elements
// still returns them, and a later SetStrings appends behind them.
void VXJSONNode::SetNull() {
  m_type = TypeNull;
  m_value.Empty();
}
// This setter and those down to SetColor leave the type alone. On a node made without a type,
// SetInt(5) stores "5" but the node is still written as null; on a string node it comes out in
// quotes.
void VXJSONNode::SetInt(__int64 value) { m_value = JSONNodeInteger(value); }
void VXJSONNode::SetInt(unsigned __int64 value) { m_value = JSONNodeInteger(value); }
void VXJSONNode::SetOid(UINT id) { m_value = JSONNodeInteger(id); }
void VXJSONNode::SetDouble(double value) { m_value = JSONNodeDouble(value); }
void VXJSONNode::SetBool(bool value) { m_value = value ? u"true" : u"false"; }
void VXJSONNode::SetDate(const COleDateTime& value) { m_value = JSONNodeDate(value, DateOnly); }
void VXJSONNode::SetTime(const COleDateTime& value) { m_value = JSONNodeDate(value, TimeOnly); }
void VXJSONNode::SetDateTime(const COleDateTime& value) { m_value = JSONNodeDate(value, DateTime); }
void VXJSONNode::SetOids(const CBitVector& ids) { m_ids = JSONNodeBits(ids); }

void VXJSONNode::SetColor(COLORREF color, EColorFormat format) {
  const UINT c = static_cast<UINT>(color);
  // A COLORREF holds red in its lowest byte: 0x00FF8040 gives r 0x40, g 0x80 and b 0xFF, so
  // "#4080ff" or "rgba(64,128,255,0)". The fourth number is the top byte as it stands, 0 to 255,
  // not a fraction.
  const UINT r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
  if (format == ColorHex) m_value = VXLI::Format(u"#%02x%02x%02x", r, g, b);
  if (format == ColorRGBA) m_value = VXLI::Format(u"rgba(%d,%u,%u,%u)", static_cast<int>(r), g, b, a);
}

void VXJSONNode::SetStrings(const std::vector<CString>& texts) {
  m_type = TypeArray;
  // Earlier children are kept: calls with two and then three texts leave five elements.
  for (const CString& text : texts) m_elements.push_back(std::make_shared<VXJSONNode>(nullptr, text));
}

CString VXJSONNode::EscapeString(const CString& text) { return RKEscapeJSONString(text); }

CString VXJSONNode::AsString(int indent) const {
  CString out;
  // Only a root is written with NameIfAny. With a name, the result is a fragment such as "details"
  // : {...}, not a JSON document by itself.
  WriteTo(out, indent, NameIfAny);
  return out;
}

// Written straight to UTF-8: a reply of a thousand records built as UTF-16
// and converted went through two copies of every byte.
std::string VXJSONNode::AsStringUTF8() const {
  std::string out;
  // Room for a page written before and what surrounds it: grown as it was
  // written, the text of a page was copied twice more.
  const size_t written = WrittenBytes();
  // A tree without ready-written parts reserves nothing; one holding 200000 such bytes reserves
  // 204096.
  if (written > 0) out.reserve(written + kJSONNodeRoomAroundWritten);
  CRKWSJSONWriter writer(out);
  WriteTo(writer, NameIfAny);
  return out;
}

size_t VXJSONNode::WrittenBytes() const {
  size_t bytes = m_written.size();
  // A child hung in two places is counted twice, as it is also written twice. The walk, like both
  // writers, follows each pointer unchecked, so a child must not be null and a node must not end
  // up below itself.
  for (const Ptr& child : m_elements) bytes += child->WrittenBytes();
  return bytes;
}

VXJSONNode::Ptr VXJSONNode::Written(LPCTSTR name, std::string utf8, int writtenAt) {
  auto node = std::make_shared<VXJSONNode>(name, TypeWritten);
  // The text is neither checked nor escaped later, so it must be one complete JSON value without
  // its name, which the node carries.
  node->m_written = std::move(utf8);
  node->m_writtenAt = writtenAt;
  return node;
}

// The same layout as the UTF-16 writer below, member for member.
void VXJSONNode::WriteTo(CRKWSJSONWriter& out, ENameRule names) const {
  if (names == NameAlways || (names == NameIfAny && !m_name.IsEmpty())) out.Key(m_name.view());
  // The cast allows the label 5, a value EType has no name for; both writers treat it as a
  // literal.
  switch (static_cast<DWORD>(m_type)) {
    case TypeString: out.String(m_value.view()); break;
    case TypeLiteral:
    case 5: out.Literal(m_value.view()); break;
    case TypeObject:
      out.BeginObject();
      for (const Ptr& child : m_elements) child->WriteTo(out, NameAlways);
      out.End();
      break;
    case TypeArray:
      out.BeginArray();
      for (const Ptr& child : m_elements) {
        // The same condition as in WriteChildren; if the two differed, AsString and AsStringUTF8
        // would give different structures.
        if (child->m_type == TypeObject && !child->m_name.IsEmpty()) {
          out.BeginObject();
          child->WriteTo(out, NameAlways);
          out.End();
        } else {
          child->WriteTo(out, NameNever);
        }
      }
      out.End();
      break;
    case TypeIdArray: out.Ids(m_ids); break;
    case TypeWritten: out.Written(m_written, m_writtenAt); break;
    default: out.Null(); break;  // null, or an unknown type: a member must still have a value
  }
}

void VXJSONNode::WriteTo(CString& out, int indent, ENameRule names) const {
  // The tabs come before the name, so the caller must already have ended the previous line.
  JSONNodeTabs(out, indent);
  if (names == NameAlways || (names == NameIfAny && !m_name.IsEmpty())) {
    out += u"\"";
    JSONNodeAppendEscaped(out, m_name);
    out += u"\" : ";
  }
  switch (static_cast<DWORD>(m_type)) {
    case TypeNull: out += u"null"; break;
    case TypeString:
      out += u"\"";
      JSONNodeAppendEscaped(out, m_value);
      out += u"\"";
      break;
    case TypeLiteral:
    // Written without quotes or escapes, so the value must already be valid JSON. A literal node
    // whose value was never set would leave its name with nothing after the colon.
    case 5: out += m_value; break;
    case TypeObject:
      out += u"{";
      WriteChildren(out, indent, false);
      out += u"}";
      break;
    case TypeArray:
      out += u"[";
      WriteChildren(out, indent, true);
      out += u"]";
      break;
    case TypeIdArray:
      out += u"[";
      // Ids stay on one line without blanks, as in [3,7,12]; an empty list gives [].
      for (size_t i = 0; i < m_ids.size(); ++i) {
        if (i) out += u",";
        out += JSONNodeInteger(m_ids[i]);
      }
      out += u"]";
      break;
    case TypeWritten: {
      std::string moved;
      // Moves the lines from the depth they were written at to this node's: text written at 2 and
      // placed at 5 goes three tabs deeper. This is done on the UTF-8 bytes, before the
      // conversion.
      CRKWSJSONWriter::AppendReindented(moved, m_written, m_writtenAt, indent);
      out += CString(plat::FromUtf8(moved));
      break;
    }
    default: out += u"null"; break;  // an unknown type: a member must still have a value
  }
}

// Writes CR LF, the children at indent + 1 with their separators, and the
// closing line's tabs. In an array a name would not be valid JSON: a named
// object is wrapped in a nameless one, any other element loses its name.
void VXJSONNode::WriteChildren(CString& out, int indent, bool wrapNamedObjects) const {
  // Written even without children, so an empty object spans two lines, unlike an empty id list.
  out += kJSONNodeLineEnd;
  for (size_t i = 0; i < m_elements.size(); ++i) {
    const VXJSONNode& child = *m_elements[i];
    if (wrapNamedObjects && child.m_type == TypeObject && !child.m_name.IsEmpty()) {
      JSONNodeTabs(out, indent + 1);
      out += u"{";
      out += kJSONNodeLineEnd;
      // With the array at indent 0, the wrapper's braces stand at one tab and the named object at
      // two, giving { "a" : {...} } as the element.
      child.WriteTo(out, indent + 2, NameAlways);
      out += kJSONNodeLineEnd;
      JSONNodeTabs(out, indent + 1);
      out += u"}";
    } else {
      child.WriteTo(out, indent + 1, wrapNamedObjects ? NameNever : NameAlways);
    }
    // JSON allows no comma after the last element, so it is written only when another follows, and
    // before the line end.
    if (i + 1 < m_elements.size()) out += u",";
    out += kJSONNodeLineEnd;
  }
  // Lines up the bracket the caller adds next with the line on which this node began.
  JSONNodeTabs(out, indent);
}
