#pragma once
// The common base of the catalogue's records (files, folders, categories,
// thumbnails): the object id the catalogue gives each record. Ids of one
// record kind only grow; 0 means no record.
#include "base/RKBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKDBObject : public CRKBase {
 public:
  // The default construction (id 0) is the one arrays of records use.
  explicit CRKDBObject(UINT oid = 0);
  CRKDBObject(const CRKDBObject& other);
  CRKDBObject& operator=(const CRKDBObject& other);
  ~CRKDBObject() override;

  UINT Oid() const { return m_oid; }
  UINT& Oid() { return m_oid; }

 protected:
  UINT m_oid;
};
