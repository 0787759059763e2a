// The engine's metadata templates: the import's template settings, set by
// the program and read by import workers.
#include "engine/core/RKEngine5.h"

CString CRKEngine5::GetImportTemplate(EImportTemplate kind) const {
  VXCriticalSectionLock lock(&m_importTemplateCS);
  return m_importTemplates[kind];
}

void CRKEngine5::SetImportTemplate(EImportTemplate kind, const CString& id) {
  VXCriticalSectionLock lock(&m_importTemplateCS);
  m_importTemplates[kind] = id;
}
