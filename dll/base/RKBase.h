#pragma once
// The empty common root, below CObject, of the library's and the engine's object classes.
#include "base/RKLibExport.h"
#include "win32/Afx.h"

class RKLIB_API CRKBase : public CObject {
 public:
  CRKBase() = default;
  CRKBase(const CRKBase&) : CObject() {}
  CRKBase& operator=(const CRKBase&) { return *this; }
  ~CRKBase() override;
};
