#include "base/VXPropertyContainer.h"

#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchemaContainer.h"
#include "win32/WinError.h"

namespace {

constexpr WORD kContainerVersion = 1;
// A stored property at its smallest: template id, then version, null flag and element count.
constexpr ULONGLONG kMinEntryBytes = 4 + 2 + 1 + 4;

}  // namespace

VXPropertyContainer::VXPropertyContainer(int id) : m_id(id) {}

VXPropertyContainer::VXPropertyContainer(const VXPropertyContainer& other) : CObject(), m_id(-1) { *this = other; }

VXPropertyContainer& VXPropertyContainer::operator=(const VXPropertyContainer& other) {
  if (this == &other) return *this;
  Clear();
  m_name = other.m_name;
  m_id = other.m_id;
  m_properties.reserve(other.m_properties.size());
  for (const VXProperty* property : other.m_properties) AddProperty(new VXProperty(*property));
  return *this;
}

VXPropertyContainer::~VXPropertyContainer() { Clear(); }

void VXPropertyContainer::Index(VXProperty* property) {
  if (!property->Template()) return;
  const VXPropertySchema::SProperties& p = property->Template()->Properties();
  m_byId.emplace(p.ID, property);
  m_byName.emplace(p.Name, property);
}

VXProperty* VXPropertyContainer::AddProperty(VXProperty* property) {
  if (!property) return nullptr;
  std::unique_ptr<VXProperty> owned(property);
  m_properties.push_back(property);
  owned.release();
  Index(property);
  return property;
}

void VXPropertyContainer::AddProperties(const VXPropertySchemaContainer* templates) {
  Clear();
  if (!templates) return;
  CPropertyArray created;
  templates->CreateProperties(created);
  for (VXProperty* property : created) AddProperty(property);
}

VXProperty* VXPropertyContainer::GetProperty(int id) {
  const auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

const VXProperty* VXPropertyContainer::GetProperty(int id) const {
  const auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

VXProperty* VXPropertyContainer::GetProperty(const CString& name) {
  const auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

const VXProperty* VXPropertyContainer::GetProperty(const CString& name) const {
  const auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

VXPropertyContainer::CPropertyArray::iterator VXPropertyContainer::FindInList(int id) {
  for (auto it = m_properties.begin(); it != m_properties.end(); ++it)
    if ((*it)->Template() && (*it)->Template()->ID() == id) return it;
  return m_properties.end();
}

bool VXPropertyContainer::DeleteProperty(int id) {
  VXProperty* property = DetachProperty(id);
  delete property;
  return property != nullptr;
}

VXProperty* VXPropertyContainer::DetachProperty(int id) {
  const auto it = FindInList(id);
  if (it == m_properties.end()) return nullptr;
  VXProperty* property = *it;
  // Only the index entries that point to this property: another property
  // with the same name or id may own them.
  const auto byName = m_byName.find(property->Template()->Properties().Name);
  if (byName != m_byName.end() && byName->second == property) m_byName.erase(byName);
  m_properties.erase(it);
  const auto byId = m_byId.find(id);
  if (byId != m_byId.end() && byId->second == property) m_byId.erase(byId);
  return property;
}

void VXPropertyContainer::GetTemplates(VXPropertySchemaContainer& templates) const {
  templates.Clear();
  for (const VXProperty* property : m_properties)
    if (property->Template()) templates.AddTemplate(property->Template());
}

void VXPropertyContainer::Reset() {
  for (VXProperty* property : m_properties) {
    if (property->Template() && property->Template()->HasDefault())
      property->Data() = property->Template()->Default();
    else
      property->SetNull(true);
  }
}

void VXPropertyContainer::Clear() {
  m_byId.clear();
  m_byName.clear();
  for (VXProperty* property : m_properties) delete property;
  m_properties.clear();
}

void VXPropertyContainer::Store(CRKFile* file) const {
  if (m_properties.size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  *file << static_cast<unsigned short>(kContainerVersion) << m_id << m_name
        << static_cast<unsigned int>(m_properties.size());
  for (const VXProperty* property : m_properties) {
    *file << (property->Template() ? property->Template()->ID() : -1);
    *file << *property;
  }
}

void VXPropertyContainer::Load(CRKFile* file, const VXPropertySchemaContainer* templates) {
  unsigned short version = 0;
  int id = 0;
  *file >> version >> id;
  m_id = id;
  LoadBody(file, templates);
}

void VXPropertyContainer::LoadBody(CRKFile* file, const VXPropertySchemaContainer* templates) {
  *file >> m_name;
  const unsigned int count = file->ReadCount(kMinEntryBytes);
  VXPropertySchemaContainer own;
  if (!templates) {
    GetTemplates(own);
    templates = &own;
  }
  for (unsigned int i = 0; i < count; ++i) {
    int templateId = 0;
    *file >> templateId;
    const std::shared_ptr<const VXPropertySchema> schema = templates->GetTemplate(templateId);
    if (!schema) {
      // An id no longer registered: read past its value.
      VXProperty dropped{std::shared_ptr<VXPropertySchema>()};
      *file >> dropped;
      continue;
    }
    if (VXProperty* existing = GetProperty(templateId)) {
      *file >> *existing;
      continue;
    }
    auto created = std::make_unique<VXProperty>(std::const_pointer_cast<VXPropertySchema>(schema));
    *file >> *created;
    AddProperty(created.release());
  }
}

bool VXPropertyContainer::operator<(const VXPropertyContainer& other) const {
  return m_name.Compare(other.m_name) < 0;
}
