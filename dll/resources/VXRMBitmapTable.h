#pragma once
// The bitmap and icon tables of one load. Their items, the pictures read
// from the files beside the resource file and the loader steps come with
// those tables themselves; until then a load leaves them empty.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"

class VXRESMGR_API VXRMBitmapTable : public CObject {
 public:
  VXRMBitmapTable() = default;
  VXRMBitmapTable(const VXRMBitmapTable&) = delete;
  VXRMBitmapTable& operator=(const VXRMBitmapTable&) = delete;
  ~VXRMBitmapTable() override = default;

  void Clear() {}
};

class VXRESMGR_API VXRMIconTable : public CObject {
 public:
  VXRMIconTable() = default;
  VXRMIconTable(const VXRMIconTable&) = delete;
  VXRMIconTable& operator=(const VXRMIconTable&) = delete;
  ~VXRMIconTable() override = default;

  void Clear() {}
};
