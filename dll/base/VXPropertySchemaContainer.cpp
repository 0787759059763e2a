#include "base/VXPropertySchemaContainer.h"

#include <algorithm>

#include "base/VXProperty.h"

VXPropertySchemaContainer::VXPropertySchemaContainer(const VXPropertySchemaContainer& other)
    : CObject(), m_templates(other.m_templates) {}

VXPropertySchemaContainer& VXPropertySchemaContainer::operator=(const VXPropertySchemaContainer& other) {
  if (this != &other) m_templates = other.m_templates;
  return *this;
}

VXPropertySchemaContainer::~VXPropertySchemaContainer() = default;

VXPropertySchemaContainer::CSchemaArray::const_iterator VXPropertySchemaContainer::Find(int id) const {
  return std::find_if(m_templates.begin(), m_templates.end(),
                      [id](const CSchemaPtr& schema) { return schema && schema->ID() == id; });
}

VXPropertySchemaContainer::CSchemaPtr VXPropertySchemaContainer::AddTemplate(const CSchemaPtr& schema) {
  if (schema && Find(schema->ID()) == m_templates.end()) m_templates.push_back(schema);
  return schema;
}

VXPropertySchemaContainer::CSchemaPtr VXPropertySchemaContainer::GetTemplate(int id) {
  const auto it = Find(id);
  return it == m_templates.end() ? CSchemaPtr() : *it;
}

std::shared_ptr<const VXPropertySchema> VXPropertySchemaContainer::GetTemplate(int id) const {
  const auto it = Find(id);
  return it == m_templates.end() ? std::shared_ptr<const VXPropertySchema>() : *it;
}

bool VXPropertySchemaContainer::DeleteTemplate(int id) { return DetachTemplate(id) != nullptr; }

VXPropertySchemaContainer::CSchemaPtr VXPropertySchemaContainer::DetachTemplate(int id) {
  const auto it = Find(id);
  if (it == m_templates.end()) return CSchemaPtr();
  CSchemaPtr schema = *it;
  m_templates.erase(it);
  return schema;
}

void VXPropertySchemaContainer::CreateProperties(std::vector<VXProperty*>& properties) const {
  properties.reserve(properties.size() + m_templates.size());
  for (const CSchemaPtr& schema : m_templates) properties.push_back(new VXProperty(schema));
}
