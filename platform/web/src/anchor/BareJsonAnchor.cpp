/*
 * Builds JSON texts with nlohmann's library, in two forms. BareJsonPage collects records:
 * BeginRecord starts one, the Add calls fill the innermost open array or object, and End returns
 * to the one around it. Finish wraps the records into the reply text and leaves the page empty for
 * new ones. BareJsonPairs turns a list of names and values into one indented object.
 */
#include "web/BareJsonAnchor.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace web {

struct BareJsonPage::Document {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  // The arrays and objects begun in the record and not ended, innermost
  // last: only the innermost grows, so the pointers to the others hold.
  std::vector<nlohmann::ordered_json*> open;

  // With nothing open this is the latest record, so BeginRecord must come before members are
  // added, also after Finish.
  nlohmann::ordered_json& Current() { return open.empty() ? files.back() : *open.back(); }
};

BareJsonPage::BareJsonPage() : m_document(std::make_unique<Document>()) {}

BareJsonPage::~BareJsonPage() = default;

void BareJsonPage::BeginRecord() {
  // Dropped before the array grows, since growing may move the records these pointers lead into.
  m_document->open.clear();
  m_document->files.push_back(nlohmann::ordered_json::object());
}

void BareJsonPage::BeginArray(const char* key) {
  nlohmann::ordered_json& member = m_document->Current()[key];
  member = nlohmann::ordered_json::array();
  m_document->open.push_back(&member);
}

void BareJsonPage::BeginObject(const char* key) {
  nlohmann::ordered_json& current = m_document->Current();
  // With a key the current value must be an object that gains a member; a null key appends to the
  // current value, which must be an array.
  if (key) {
    nlohmann::ordered_json& member = current[key];
    member = nlohmann::ordered_json::object();
    m_document->open.push_back(&member);
  } else {
    current.push_back(nlohmann::ordered_json::object());
    m_document->open.push_back(&current.back());
  }
}

void BareJsonPage::End() {
  // An End too many changes nothing: the record itself is not on the stack.
  if (!m_document->open.empty()) m_document->open.pop_back();
}

void BareJsonPage::Add(const char* key, uint64_t value) { m_document->Current()[key] = value; }

void BareJsonPage::Add(const char* key, const std::string& value) { m_document->Current()[key] = value; }

// The number keeps its sign: -5 is written as -5.
void BareJsonPage::AddSigned(const char* key, int64_t value) { m_document->Current()[key] = value; }

void BareJsonPage::AddBool(const char* key, bool value) { m_document->Current()[key] = value; }

void BareJsonPage::AddNumbers(const char* key, std::initializer_list<std::pair<const char*, double>> members) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, value] : members) object[name] = value;
  // Stored complete and never opened, so no End belongs to it.
  m_document->Current()[key] = std::move(object);
}

std::string BareJsonPage::Finish(uint64_t hiddenByStacks) {
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  m_document->open.clear();
  // The exchange leaves a fresh array behind; a page without records gives "files" as [].
  reply["files"] = std::exchange(m_document->files, nlohmann::ordered_json::array());
  reply["hiddenByStacks"] = hiddenByStacks;
  return reply.dump();
}

// By name (an ordered object looks each new name up one by one).
struct BareJsonPairs::Document {
  nlohmann::json object = nlohmann::json::object();
};

BareJsonPairs::BareJsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
    : m_document(std::make_unique<Document>()) {
  // A repeated name keeps its last value: b=1, a=2, b=3 dumps a as "2", then b as "3".
  for (const auto& [name, value] : pairs) m_document->object[name] = value;
}

BareJsonPairs::~BareJsonPairs() = default;

std::string BareJsonPairs::Dump() const { return m_document->object.dump(1, '\t'); }

}  // namespace web
