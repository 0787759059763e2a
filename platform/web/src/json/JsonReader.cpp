/*
 * Turns JSON text into a JsonValue tree without first building the library's own document.
 * ParseJson hands the text to nlohmann's SAX parser, whose events reach JsonTreeBuilder; values go
 * through Add, which hangs them in the innermost open container, while Open and Close move that
 * position. A name waits in m_key until its value arrives. An event that returns false stops the
 * parse, and the caller's value receives the tree only after a complete one.
 */
#include "web/JsonReader.h"

#include <nlohmann/json.hpp>

namespace web {

// Builds the tree from the parser's events with an explicit stack of the
// open containers, so that neither building nor the depth check recurses.
// Only the innermost open container grows, so the pointers to its
// ancestors stay valid.
class JsonTreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  JsonTreeBuilder(JsonValue& root, JsonRepeatedName repeated) : m_root(root), m_repeated(repeated) {}

  const std::string& Error() const { return m_error; }

  bool null() override { return Add(JsonValue()) != nullptr; }
  bool boolean(bool value) override {
    JsonValue* v = Add(JsonValue::Kind::Boolean);
    v->m_boolean = value;
    return true;
  }
  bool number_integer(number_integer_t value) override {
    Add(JsonValue::Kind::Signed)->m_signed = value;
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override {
    Add(JsonValue::Kind::Unsigned)->m_unsigned = value;
    return true;
  }
  bool number_float(number_float_t value, const string_t&) override {
    Add(JsonValue::Kind::Double)->m_double = value;
    return true;
  }
  bool string(string_t& value) override {
    Add(JsonValue::Kind::String)->m_text = std::move(value);
    return true;
  }
  bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) override { return Open(JsonValue::Kind::Object); }
  bool key(string_t& name) override {
    m_key = std::move(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(JsonValue::Kind::Array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override {
    return Fail(ex.what());
  }

 private:
  JsonValue* Add(JsonValue::Kind kind) {
    JsonValue value;
    value.m_kind = kind;
    return Add(std::move(value));
  }
  // With nothing open the value is the root; an array takes it at its end, an object under m_key.
  // The returned pointer serves the caller at once, to fill in the scalar or to push the
  // container.
  JsonValue* Add(JsonValue&& value) {
    if (m_open.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    JsonValue* parent = m_open.back();
    if (parent->m_kind == JsonValue::Kind::Array) {
      parent->m_elements.push_back(std::move(value));
      return &parent->m_elements.back();
    }
    // The earlier member is overwritten in place: {"a":1,"b":2,"a":3} ends as a=3, b=2. In the
    // other mode both members named "a" stay, in the order of the text.
    if (m_repeated == JsonRepeatedName::TakesLastValue) {
      for (auto& member : parent->m_members) {
        if (member.first == m_key) {
          member.second = std::move(value);
          return &member.second;
        }
      }
    }
    parent->m_members.emplace_back(std::move(m_key), std::move(value));
    return &parent->m_members.back().second;
  }
  bool Open(JsonValue::Kind kind) {
    // Checked before Add, so a container too deep never enters the tree.
    if (m_open.size() >= kMaxJsonDepth) return Fail("nesting deeper than the reader allows");
    // Add has to run before the push, since it takes the back of m_open as the parent.
    m_open.push_back(Add(kind));
    return true;
  }
  bool Close() {
    m_open.pop_back();
    return true;
  }
  bool Fail(const char* reason) {
    m_error = reason;
    return false;
  }

  JsonValue& m_root;
  const JsonRepeatedName m_repeated;
  std::vector<JsonValue*> m_open;
  std::string m_key;
  std::string m_error;
};

bool ParseJson(std::string_view text, JsonValue& value, std::string& error, JsonRepeatedName repeated) {
  value = JsonValue();
  error.clear();
  JsonValue parsed;
  JsonTreeBuilder builder(parsed, repeated);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (!ok) {
    error = builder.Error().empty() ? std::string("the text is not JSON") : builder.Error();
    return false;
  }
  value = std::move(parsed);
  return true;
}

}  // namespace web
