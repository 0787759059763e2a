#pragma once
// The message table of one loaded language. Its records, its loader step
// and the message lookups come with the message table itself; until then a
// load leaves it empty.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"

class VXRESMGR_API VXRMMessageTable : public CObject {
 public:
  VXRMMessageTable() = default;
  ~VXRMMessageTable() override = default;

  void Clear() {}
};
