#pragma once
// The template list of one property handler: shared templates in insertion
// order, each id at most once when added through AddTemplate. Lookups by id
// are linear.
#include <memory>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXPropertySchema.h"
#include "win32/Afx.h"

class VXProperty;

class RKLIB_API VXPropertySchemaContainer : public CObject {
 public:
  typedef std::shared_ptr<VXPropertySchema> CSchemaPtr;
  typedef std::vector<CSchemaPtr> CSchemaArray;

  VXPropertySchemaContainer() = default;
  // Holds the same (shared) templates as the source.
  VXPropertySchemaContainer(const VXPropertySchemaContainer& other);
  VXPropertySchemaContainer& operator=(const VXPropertySchemaContainer& other);
  ~VXPropertySchemaContainer() override;

  // Appends the template unless one with its id is present; returns the
  // argument either way.
  CSchemaPtr AddTemplate(const CSchemaPtr& schema);
  // The first template with that id, or an empty pointer.
  CSchemaPtr GetTemplate(int id);
  std::shared_ptr<const VXPropertySchema> GetTemplate(int id) const;
  // Removes the first template with that id; the others keep their order.
  bool DeleteTemplate(int id);
  CSchemaPtr DetachTemplate(int id);
  // Appends one new property per template, in order; the caller owns them.
  void CreateProperties(std::vector<VXProperty*>& properties) const;

  void Clear() { m_templates.clear(); }
  int Size() const { return static_cast<int>(m_templates.size()); }
  CSchemaArray& Templates() { return m_templates; }
  const CSchemaArray& Templates() const { return m_templates; }

 private:
  CSchemaArray::const_iterator Find(int id) const;

  CSchemaArray m_templates;
};
