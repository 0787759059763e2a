#pragma once
// The object-property templates of one load (the localised names and
// choices of the settings). The records, the loader step and the template
// calls come with the table itself; until then a load leaves it empty.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"

class VXRESMGR_API VXRMObjectPropertiesTable : public CObject {
 public:
  VXRMObjectPropertiesTable() = default;
  ~VXRMObjectPropertiesTable() override = default;

  void Clear() {}
};
