#include "web/BareJsonAnchor.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace web {

struct BareJsonPage::Document {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
};

BareJsonPage::BareJsonPage() : m_document(std::make_unique<Document>()) {}

BareJsonPage::~BareJsonPage() = default;

void BareJsonPage::BeginRecord() { m_document->files.push_back(nlohmann::ordered_json::object()); }

void BareJsonPage::Add(const char* key, uint64_t value) { m_document->files.back()[key] = value; }

void BareJsonPage::Add(const char* key, const std::string& value) { m_document->files.back()[key] = value; }

void BareJsonPage::AddSigned(const char* key, int64_t value) { m_document->files.back()[key] = value; }

void BareJsonPage::AddBool(const char* key, bool value) { m_document->files.back()[key] = value; }

void BareJsonPage::AddNumbers(const char* key, std::initializer_list<std::pair<const char*, double>> members) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, value] : members) object[name] = value;
  m_document->files.back()[key] = std::move(object);
}

std::string BareJsonPage::Finish(uint64_t hiddenByStacks) {
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["files"] = std::exchange(m_document->files, nlohmann::ordered_json::array());
  reply["hiddenByStacks"] = hiddenByStacks;
  return reply.dump();
}

}  // namespace web
