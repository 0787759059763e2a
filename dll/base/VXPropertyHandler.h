#pragma once
// The base of every settings holder: a template list and numbered property
// containers, found by id or name, saved and loaded through one stream.
// Used by one thread at a time.
#include <memory>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "base/VXPropertySchemaContainer.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class VXProperty;

class RKLIB_API VXPropertyHandler {
 public:
  typedef std::vector<VXPropertyContainer*> CContainerArray;

  VXPropertyHandler();
  // The same (shared) templates and a copy of each container, in order.
  VXPropertyHandler(const VXPropertyHandler& other);
  VXPropertyHandler& operator=(const VXPropertyHandler& other);
  virtual ~VXPropertyHandler();

  // The handler record: version word 1, the container count and each
  // container's record. Loading matches every stored container to the
  // handler's container with its number (records of unknown numbers are read
  // past); containers the data does not hold keep their values. False when
  // the stream fails or the data is damaged.
  virtual bool Save(CRKFile* file);
  virtual bool Load(CRKFile* file);

  // A new template (kept in the template list unless its id is there
  // already) and a property made from it in the container with that number,
  // made and appended when there is none.
  virtual std::shared_ptr<VXPropertySchema> AddTemplate(VXPropertySchema::EType type, int id, int container,
                                                        LPCWSTR name, DWORD flags, DWORD options,
                                                        LPCWSTR description, LPCWSTR group);
  virtual std::shared_ptr<VXPropertySchema> AddInternalTemplate(VXPropertySchema::EType type, int id, int container,
                                                                DWORD flags);
  virtual bool DeleteTemplate(int id, int container);

  void VXPClear();
  // Replaces the containers with copies of the listed ones; no templates.
  void VXPCopy(const CContainerArray& containers);
  // A copy of the container numbered id replaces the first one with that number, at the end.
  void VXPCopy(const VXPropertyContainer& container, int id);

  // The first container (in list order) that has it; null when none.
  VXProperty* VXPGetProperty(int id);
  const VXProperty* VXPGetProperty(int id) const;
  VXProperty* VXPGetProperty(const CString& name);
  const VXProperty* VXPGetProperty(const CString& name) const;
  VXPropertyContainer* VXPGetPropertyContainer(int id);
  const VXPropertyContainer* VXPGetPropertyContainer(int id) const;
  CContainerArray& VXPGetPropertyContainers() { return m_containers; }
  const CContainerArray& VXPGetPropertyContainers() const { return m_containers; }
  VXPropertySchemaContainer* VXPGetSchemaContainer() { return &m_templates; }
  const VXPropertySchemaContainer* VXPGetSchemaContainer() const { return &m_templates; }

 private:
  void DeleteContainers();

  VXPropertySchemaContainer m_templates;
  CContainerArray m_containers;
};
