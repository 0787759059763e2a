#pragma once
// The JSON reader of the web services: a UTF-8 text parsed into a read-only
// tree of plain values. Objects keep their members in document order, since
// callers walk members in the order the client wrote them; a repeated name
// keeps its first place and takes the last value, unless the caller asks for
// every member (readers whose first value of a name wins).
//
// Nesting deeper than kMaxJsonDepth is refused, so that a hostile body can
// neither exhaust the stack nor build a tree too deep to free.
//
// Error rule: ParseJson answers false with the parser's error text and
// leaves the value null; it never throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/Export.h"

namespace web {

inline constexpr size_t kMaxJsonDepth = 512;

class WEBP_API JsonValue {
 public:
  enum class Kind { Null, Boolean, Signed, Unsigned, Double, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;

  Kind GetKind() const { return m_kind; }
  bool IsNull() const { return m_kind == Kind::Null; }
  bool Boolean() const { return m_boolean; }
  int64_t Signed() const { return m_signed; }
  uint64_t Unsigned() const { return m_unsigned; }
  double Double() const { return m_double; }
  const std::string& String() const { return m_text; }  // UTF-8
  const std::vector<JsonValue>& Elements() const { return m_elements; }
  const std::vector<Member>& Members() const { return m_members; }

 private:
  friend class JsonTreeBuilder;

  Kind m_kind = Kind::Null;
  bool m_boolean = false;
  int64_t m_signed = 0;
  uint64_t m_unsigned = 0;
  double m_double = 0;
  std::string m_text;
  std::vector<JsonValue> m_elements;
  std::vector<Member> m_members;
};

// What an object keeps of a name that comes again.
enum class JsonRepeatedName {
  TakesLastValue,    // one member, in the name's first place
  KeepsEveryMember,  // each member where it stands, repeats included
};

// The whole text must be one JSON value (white space around it allowed).
WEBP_API bool ParseJson(std::string_view text, JsonValue& value, std::string& error,
                        JsonRepeatedName repeated = JsonRepeatedName::TakesLastValue);

}  // namespace web
