#pragma once
// The IPTC of a picture or file as an SDK object: VXPIP moves it in and out
// (GetIPTC, SetIPTC, GetImageMetaData, MergeImageMetaData). The object owns
// its handle and destroys it when deleted, reassigned or destroyed.
#include "imaging/VXPIFExport.h"
#include "win32/Afx.h"
#include "win32/WinTypes.h"

class VXPIP;

class VXPIF_API VXPIPIPTC : public CObject {
 public:
  // No handle, then Assign(handle); 0 stands for none. The image is not owned.
  explicit VXPIPIPTC(VXPIP* image = nullptr, ULONG handle = 0);
  ~VXPIPIPTC() override;
  VXPIPIPTC(const VXPIPIPTC&) = delete;
  VXPIPIPTC& operator=(const VXPIPIPTC&) = delete;

  // Delete, then a new empty object; false when the SDK gives none.
  bool Create();
  void Delete();
  // Delete, then this object owns the handle.
  void Assign(ULONG handle);
  ULONG Handle() const { return m_nHandle; }

 protected:
  VXPIP* m_pImage = nullptr;
  ULONG m_nHandle = 0;
};
