// The request record's parameters: typed reads, changes, splitting and the
// JSON body. The replies belong to the server's subclass.
#include "webservices/http/RKWSRequestInfo.h"

#include <cstdint>
#include <limits>
#include <new>
#include <string_view>

#include "base/VXCharConvert.h"
#include "base/VXLI.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"

namespace {

// Below 2^32, so an id that passes this limit fits the UINT it is later cast to.
constexpr __int64 kRequestInfoHighestOid = 0xFFFFEFFF;

bool RequestInfoIsSpace(char16_t ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

// Leading white space, one sign, digits as far as they go. A number beyond
// 64 bits saturates (reading on would overflow) and says so.
__int64 RequestInfoDecimal(std::u16string_view text, bool* overflow = nullptr) {
  // Parsing stops at the first character that is no digit and reports nothing about it: " 12abc"
  // gives 12, while "abc", "+-5" and an empty text give 0.
  size_t i = 0;
  while (i < text.size() && RequestInfoIsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Accumulated as a negative number, whose range holds the smallest 64-bit value.
  constexpr __int64 lowest = std::numeric_limits<__int64>::min();
  __int64 value = 0;
  bool over = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    // The bound is checked before the multiplication, since signed overflow is undefined. The
    // division rounds toward zero, which makes it exact: with value at -922337203685477580 a next
    // digit 8 still fits and gives the lowest value, a 9 does not.
    if (value < (lowest + digit) / 10) {
      over = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (!negative && value == lowest) over = true;  // one past the largest positive value
  if (overflow) *overflow = over;
  if (over) return negative ? lowest : std::numeric_limits<__int64>::max();
  // The negation cannot overflow: a positive number whose value reached lowest has already
  // returned above.
  return negative ? value : -value;
}

bool RequestInfoOid(CString text, __int64& id) {
  text.Trim();
  bool overflow = false;
  id = RequestInfoDecimal(text.view(), &overflow);
  return !overflow && id >= 1 && id <= kRequestInfoHighestOid;
}

// Adds the ids of one element, either a single id or a range such as "5-9", which gives 5, 6, 7, 8
// and 9. An empty element reads as 0 and is refused.
bool RequestInfoOids(const CString& element, std::vector<UINT>& oids) {
  const int dash = element.Find(u'-');
  __int64 first = 0, last = 0;
  // A dash in first place is a sign and not a range, so "-5" is read as one number and fails the
  // lower limit of 1.
  if (dash > 0) {
    if (!RequestInfoOid(element.Left(dash), first) || !RequestInfoOid(element.Mid(dash + 1), last)) return false;
  } else {
    if (!RequestInfoOid(element, first)) return false;
    last = first;
  }
  // A range that runs backward, such as "9-5", adds nothing and is no error.
  if (first > last) return true;
  // A range holds last - first + 1 ids, hence >= and not >. Checking before the loop keeps a huge
  // range from filling memory, and oids never grows past the limit, so the subtraction cannot
  // wrap.
  if (static_cast<unsigned __int64>(last - first) >= CRKWSRequestInfo::kMaxOidsPerCall - oids.size()) return false;
  for (__int64 id = first; id <= last; ++id) oids.push_back(static_cast<UINT>(id));
  return true;
}

CString RequestInfoAnsi(const std::string& bytes) { return CString(plat::FromCodePage(bytes, CP_ACP)); }

// The texts of a scalar; false for null, objects and arrays.
bool RequestInfoScalar(const web::JsonValue& value, CString& text) {
  using Kind = web::JsonValue::Kind;
  // On false the text is left as it was, so callers use it only after true.
  switch (value.GetKind()) {
    case Kind::String: VXCharConvert::UTF8ToUnicode(value.String(), text); return true;
    case Kind::Boolean: text = value.Boolean() ? u"true" : u"false"; return true;
    case Kind::Signed: text = VXLI::Format(u"%I64d", static_cast<__int64>(value.Signed())); return true;
    case Kind::Unsigned: text = VXLI::Format(u"%I64u", static_cast<unsigned __int64>(value.Unsigned())); return true;
    case Kind::Double: text = VXLI::Format(u"%f", value.Double()); return true;
    default: return false;
  }
}

}  // namespace

CRKWSRequestInfo::~CRKWSRequestInfo() = default;

// The limit on ids counts over all values together. On false, oids keeps the ids of the elements
// before the refused one.
bool CRKWSRequestInfo::SValues::GetOids(std::vector<UINT>& oids) const {
  oids.clear();
  for (const CString& element : values)
    if (!RequestInfoOids(element, oids)) return false;
  return true;
}

// Null means the name is unknown; a known name may still have an empty list of values.
const CRKWSRequestInfo::SValues* CRKWSRequestInfo::GetParam(const CString& name) const {
  auto found = m_params.find(name);
  return found == m_params.end() ? nullptr : &found->second;
}

// Gives the first value only. False, with value emptied, covers both an unknown name and one
// without values; the typed reads below build on this.
bool CRKWSRequestInfo::GetParam(const CString& name, CString& value) const {
  value.Empty();
  const SValues* values = GetParam(name);
  if (!values || values->values.empty()) return false;
  value = values->values.front();
  return true;
}

// True says that a value was present, not that it was a number: "abc" gives 0 and true, and a
// number too large is saturated.
bool CRKWSRequestInfo::GetParam(const CString& name, __int64& value) const {
  value = 0;
  CString text;
  if (!GetParam(name, text)) return false;
  value = RequestInfoDecimal(text.view());
  return true;
}

bool CRKWSRequestInfo::GetParam(const CString& name, bool& value) const {
  value = false;
  CString text;
  if (!GetParam(name, text)) return false;
  text.Trim();
  text.MakeLower();
  // Any other text is false, yet the call still returns true because the parameter was there.
  value = text == u"true" || text == u"1" || text == u"yes" || text == u"on";
  return true;
}

bool CRKWSRequestInfo::GetParam(const CString& name, UINT& value) const {
  value = 0;
  __int64 wide = 0;
  if (!GetParam(name, wide)) return false;
  value = wide < 0 ? 0 : static_cast<UINT>(wide);
  return true;
}

CString CRKWSRequestInfo::AuthToken() const {
  CString token;
  GetParam(u"auth_token", token);
  return token;
}

void CRKWSRequestInfo::SetParam(const CString& name, const CString& value, bool append) {
  SetParam(name, std::vector<CString>{value}, append);
}

void CRKWSRequestInfo::SetParam(const CString& name, const std::vector<CString>& values, bool append) {
  auto found = m_params.find(name);
  // For a new name, append makes no difference.
  if (found == m_params.end()) {
    m_params.emplace(name, SValues(values));
    return;
  }
  SValues& entry = found->second;
  if (append)
    entry.values.insert(entry.values.end(), values.begin(), values.end());
  else
    entry.values = values;
  entry.valueSet.insert(entry.values.begin(), entry.values.end());
}

// Splits each value at its commas and puts all pieces in one list. Empty pieces vanish, so a value
// of "," can leave the parameter known but without values.
bool CRKWSRequestInfo::TokenizeParam(const CString& name) {
  auto found = m_params.find(name);
  if (found == m_params.end()) return false;
  std::vector<CString> all;
  for (const CString& value : found->second.values) {
    std::vector<CString> pieces;
    Tokenize(value, pieces, u'\'');
    all.insert(all.end(), pieces.begin(), pieces.end());
  }
  found->second.values = std::move(all);
  return true;
}

// Commas inside quotes or braces do not split. With ' as the quote, a,{b,c},'d,e' gives a then
// {b,c} then d,e: braces stay in the piece, quotes are dropped. White space around a piece is
// kept.
bool CRKWSRequestInfo::Tokenize(const CString& text, std::vector<CString>& pieces, TCHAR quote) {
  try {
    pieces.clear();
    CString piece;
    int depth = 0;
    bool quoted = false;
    const std::u16string_view s = text.view();
    for (size_t i = 0; i < s.size(); ++i) {
      const char16_t ch = s[i];
      if (ch == u'{' || ch == u'}') {
        // A closing brace without an opening one leaves the depth at 0; a negative depth would
        // stop every later comma from splitting.
        depth = ch == u'{' ? depth + 1 : (depth > 0 ? depth - 1 : 0);
        piece.AppendChar(ch);
      } else if (ch == quote && i + 1 < s.size() && s[i + 1] == quote) {
        piece.AppendChar(ch);
        // The second quote of the pair is skipped, or it would be taken as a quote that opens or
        // closes: it''s gives it's.
        ++i;
      } else if (ch == quote) {
        quoted = !quoted;
      } else if (ch == u',' && !quoted && depth == 0) {
        if (!piece.IsEmpty()) pieces.push_back(piece);
        piece.Empty();
      } else {
        piece.AppendChar(ch);
      }
    }
    // The last piece has no comma after it. An unclosed quote or brace ends here too, with the
    // rest of the text in one piece.
    if (!piece.IsEmpty()) pieces.push_back(piece);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRKWSRequestInfo::JSONToParams() {
  if (!m_isJSON) return false;
  // An empty body is valid and names no parameters.
  if (m_body.empty()) return true;
  // Only an object body can name parameters.
  if (m_body.find('{') == std::string::npos || m_body.find('}') == std::string::npos) return false;
  try {
    web::JsonValue root;
    std::string error;
    if (!web::ParseJson(m_body, root, error) || root.GetKind() != web::JsonValue::Kind::Object) return false;
    for (const auto& [name, value] : root.Members()) {
      std::vector<CString> texts;
      CString text;
      // An array gives one parameter with several values; nulls, objects and inner arrays in it
      // are skipped, so [1,null,"a"] gives 1 and a. An empty array still makes the parameter,
      // without values.
      if (value.GetKind() == web::JsonValue::Kind::Array) {
        for (const web::JsonValue& element : value.Elements())
          if (RequestInfoScalar(element, text)) texts.push_back(text);
      } else if (RequestInfoScalar(value, text)) {
        texts.push_back(text);
      } else {
        continue;  // null or an object names no values
      }
      // Parameters of the query string or a form keep their values.
      m_params.emplace(RequestInfoAnsi(name), SValues(texts));
    }
    return true;
  } catch (const std::exception&) {
    // Parameters added before the exception stay in m_params.
    return false;
  }
}
