#pragma once
// The two-way map between the string ids of the resource file and their
// numbers, one map per numbered kind of resource (commands, menus, bitmaps,
// help contexts ...). String ids compare exactly and case-sensitively, in
// ordinal UTF-16 order; numbers are signed 32-bit and need not be unique.
//
// Rules: the first definition of a string id wins (a later AddID of it
// changes nothing), and a number of 0 asks for the map's next automatic
// number. Lookups never fail: an unknown id gives 0, an unknown number "".
// No lock: a map is filled while one load runs and only read afterwards.
#include <map>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMIDMap : public CObject {
 public:
  // One entry of the map.
  struct SME {
    enum EType : DWORD { eResourceID = 0, eStockID = 1 };
    EType eType = eResourceID;
    LONG nID = 0;
    CString strDesc;
  };
  typedef std::map<CString, SME> ItemMap;

  VXRMIDMap();
  VXRMIDMap(const VXRMIDMap& other);
  VXRMIDMap& operator=(const VXRMIDMap& other);
  ~VXRMIDMap() override;

  // The entry's number: the present one when the id is known (nothing
  // changes), else nID or, for 0, the next automatic number.
  LONG AddID(const CString& strID, LONG nID, bool bStock, const char16_t* pszDesc);
  // Removes every entry; base and next number become 1.
  void Clear();
  // Base and next automatic number both become nBase.
  void SetBaseID(LONG nBase);
  // A present id gets the number, the type eResourceID and no description;
  // false for an unknown id.
  bool UpdateID(const CString& strID, LONG nID);
  // The number of the id (0 when unknown); pType, when given, gets the
  // entry's type (eResourceID when unknown).
  LONG MapStrID(const CString& strID, SME::EType* pType) const;
  // The first string id in ordinal order that carries the number; "" when none does.
  CString MapNumID(LONG nID) const;
  const ItemMap& Items() const { return m_items; }

 private:
  ItemMap m_items;
  LONG m_nBaseID = 1;
  LONG m_nNextID = 1;
};
