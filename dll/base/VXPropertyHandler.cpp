#include "base/VXPropertyHandler.h"

#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/VXProperty.h"
#include "win32/Afx.h"
#include "win32/WinError.h"

namespace {

constexpr WORD kHandlerVersion = 1;
// A stored container at its smallest: version, number, a one-byte name, property count.
constexpr ULONGLONG kMinContainerBytes = 2 + 4 + 1 + 4;

}  // namespace

VXPropertyHandler::VXPropertyHandler() = default;

VXPropertyHandler::VXPropertyHandler(const VXPropertyHandler& other) { *this = other; }

VXPropertyHandler& VXPropertyHandler::operator=(const VXPropertyHandler& other) {
  if (this == &other) return *this;
  CContainerArray copies;
  try {
    for (const VXPropertyContainer* container : other.m_containers)
      copies.push_back(new VXPropertyContainer(*container));
  } catch (...) {
    for (VXPropertyContainer* container : copies) delete container;
    throw;
  }
  DeleteContainers();
  m_containers.swap(copies);
  m_templates = other.m_templates;
  return *this;
}

VXPropertyHandler::~VXPropertyHandler() { DeleteContainers(); }

void VXPropertyHandler::DeleteContainers() {
  for (VXPropertyContainer* container : m_containers) delete container;
  m_containers.clear();
}

bool VXPropertyHandler::Save(CRKFile* file) {
  try {
    if (!file) return false;
    *file << static_cast<unsigned short>(kHandlerVersion) << static_cast<unsigned int>(m_containers.size());
    for (const VXPropertyContainer* container : m_containers) container->Store(file);
    return true;
  } catch (const CException&) {
    return false;
  } catch (...) {
    return false;
  }
}

bool VXPropertyHandler::Load(CRKFile* file) {
  try {
    if (!file) return false;
    unsigned short version = 0;
    *file >> version;
    const unsigned int count = file->ReadCount(kMinContainerBytes);
    // Each stored container goes to the container with its number, whatever
    // the order they were saved in; a number the handler does not have is
    // read past, so the containers after it still load.
    for (unsigned int i = 0; i < count; ++i) {
      unsigned short containerVersion = 0;
      int id = 0;
      *file >> containerVersion >> id;
      if (VXPropertyContainer* container = VXPGetPropertyContainer(id)) {
        container->LoadBody(file, &m_templates);
      } else {
        VXPropertyContainer unknown(id);
        unknown.LoadBody(file, &m_templates);
      }
    }
    return true;
  } catch (const CException&) {
    return false;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<VXPropertySchema> VXPropertyHandler::AddTemplate(VXPropertySchema::EType type, int id, int container,
                                                                 LPCWSTR name, DWORD flags, DWORD options,
                                                                 LPCWSTR description, LPCWSTR group) {
  auto schema = std::make_shared<VXPropertySchema>(id, name, type, flags, options, description, group);
  m_templates.AddTemplate(schema);
  auto property = std::make_unique<VXProperty>(schema);
  VXPropertyContainer* target = VXPGetPropertyContainer(container);
  if (!target) {
    auto created = std::make_unique<VXPropertyContainer>(container);
    m_containers.push_back(created.get());
    target = created.release();
  }
  target->AddProperty(property.release());
  return schema;
}

std::shared_ptr<VXPropertySchema> VXPropertyHandler::AddInternalTemplate(VXPropertySchema::EType type, int id,
                                                                         int container, DWORD flags) {
  return AddTemplate(type, id, container, nullptr, flags | VXPropertySchema::FlagInternal, 0, nullptr, nullptr);
}

bool VXPropertyHandler::DeleteTemplate(int id, int container) {
  if (!m_templates.DeleteTemplate(id)) return false;
  VXPropertyContainer* target = VXPGetPropertyContainer(container);
  return target ? target->DeleteProperty(id) : true;
}

void VXPropertyHandler::VXPClear() {
  DeleteContainers();
  m_templates.Clear();
}

void VXPropertyHandler::VXPCopy(const CContainerArray& containers) {
  CContainerArray copies;
  try {
    for (const VXPropertyContainer* container : containers)
      if (container) copies.push_back(new VXPropertyContainer(*container));
  } catch (...) {
    for (VXPropertyContainer* container : copies) delete container;
    throw;
  }
  VXPClear();
  m_containers.swap(copies);
}

void VXPropertyHandler::VXPCopy(const VXPropertyContainer& container, int id) {
  auto copy = std::make_unique<VXPropertyContainer>(container);
  copy->ID() = id;
  for (auto it = m_containers.begin(); it != m_containers.end(); ++it) {
    if ((*it)->ID() == id) {
      delete *it;
      m_containers.erase(it);
      break;
    }
  }
  m_containers.push_back(copy.release());
}

VXProperty* VXPropertyHandler::VXPGetProperty(int id) {
  for (VXPropertyContainer* container : m_containers)
    if (VXProperty* property = container->GetProperty(id)) return property;
  return nullptr;
}

const VXProperty* VXPropertyHandler::VXPGetProperty(int id) const {
  for (const VXPropertyContainer* container : m_containers)
    if (const VXProperty* property = container->GetProperty(id)) return property;
  return nullptr;
}

VXProperty* VXPropertyHandler::VXPGetProperty(const CString& name) {
  for (VXPropertyContainer* container : m_containers)
    if (VXProperty* property = container->GetProperty(name)) return property;
  return nullptr;
}

const VXProperty* VXPropertyHandler::VXPGetProperty(const CString& name) const {
  for (const VXPropertyContainer* container : m_containers)
    if (const VXProperty* property = container->GetProperty(name)) return property;
  return nullptr;
}

VXPropertyContainer* VXPropertyHandler::VXPGetPropertyContainer(int id) {
  for (VXPropertyContainer* container : m_containers)
    if (container->ID() == id) return container;
  return nullptr;
}

const VXPropertyContainer* VXPropertyHandler::VXPGetPropertyContainer(int id) const {
  for (const VXPropertyContainer* container : m_containers)
    if (container->ID() == id) return container;
  return nullptr;
}
