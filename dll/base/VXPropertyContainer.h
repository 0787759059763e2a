#pragma once
// A numbered set of properties, owned, in insertion order, indexed by the
// template's id and by its name (case-sensitive). An index keeps the first
// property stored under a key. Used by one thread at a time.
#include <map>
#include <vector>

#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"

class CRKFile;
class VXProperty;
class VXPropertyHandler;
class VXPropertySchemaContainer;

class RKLIB_API VXPropertyContainer : public CObject {
 public:
  typedef std::vector<VXProperty*> CPropertyArray;

  explicit VXPropertyContainer(int id = -1);
  // A copy of every property (values copied, templates shared), in order.
  VXPropertyContainer(const VXPropertyContainer& other);
  VXPropertyContainer& operator=(const VXPropertyContainer& other);
  ~VXPropertyContainer() override;

  int& ID() { return m_id; }
  int ID() const { return m_id; }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  const CPropertyArray& Properties() const { return m_properties; }

  // The container owns the property from then on.
  VXProperty* AddProperty(VXProperty* property);
  // Clears, then one new property per template.
  void AddProperties(const VXPropertySchemaContainer* templates);
  VXProperty* GetProperty(int id);
  const VXProperty* GetProperty(int id) const;
  VXProperty* GetProperty(const CString& name);
  const VXProperty* GetProperty(const CString& name) const;
  bool DeleteProperty(int id);
  // The caller owns the returned property; null when none has the id.
  VXProperty* DetachProperty(int id);
  // The templates of the properties, each id once, in list order.
  void GetTemplates(VXPropertySchemaContainer& templates) const;
  // Properties with default values get them back; the others become null.
  void Reset();
  void Clear();

  // The container record: version word 1, number, name, property count, and
  // per property its template id and its record. Loading takes the templates
  // from the given list (or, without one, from the container's own
  // properties), skips stored ids without a template, and keeps the values
  // of properties the record does not hold. File errors and damaged data
  // throw CRKException.
  void Store(CRKFile* file) const;
  void Load(CRKFile* file, const VXPropertySchemaContainer* templates);

  // By name (case-sensitive).
  bool operator<(const VXPropertyContainer& other) const;

 private:
  friend class VXPropertyHandler;
  // The record after its version word and number.
  void LoadBody(CRKFile* file, const VXPropertySchemaContainer* templates);
  void Index(VXProperty* property);
  CPropertyArray::iterator FindInList(int id);

  int m_id;
  CString m_name;
  CPropertyArray m_properties;
  std::map<int, VXProperty*> m_byId;
  std::map<CString, VXProperty*> m_byName;
};
