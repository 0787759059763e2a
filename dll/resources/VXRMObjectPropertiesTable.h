#pragma once
// The object-property templates of one load: the localised name,
// description, group and choices of each setting, by property number and by
// resource id (the setting's dotted key). The loader fills the table during
// a load; the resource manager turns its entries into property schemas
// (VXResManager::AddObjectPropertiesTemplate). Records are handed out as
// copies. No lock: filled on the loading thread, only read afterwards.
#include <map>
#include <vector>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMObjectPropertiesTable : public CObject {
 public:
  // One choice of a choice setting.
  struct SObjectPropertyChoice {
    enum EFlags : DWORD { FlagDefault = 1, FlagTextColor = 2, FlagBackColor = 4 };
    DWORD Flags = 0;
    // The data attribute as written.
    CString DataText;
    // The value the setting stores (0 when absent or not a number).
    LONG Data = 0;
    CString Text;
    CString Description;
    // Meaningful only with their flag.
    COLORREF TextColor{};
    COLORREF BackColor{};
  };
  // One localised setting.
  struct SObjectProperty {
    CString ResID;
    CString Name;
    CString Description;
    CString Group;
    std::vector<SObjectPropertyChoice> Choices;
  };

  VXRMObjectPropertiesTable();
  ~VXRMObjectPropertiesTable() override;

  // False, and nothing changes, for a number that is present; a resource id
  // that is present keeps its first number.
  bool Add(LONG nID, const SObjectProperty& property);
  void Clear();
  bool Exists(LONG nID) const;
  bool Exists(const CString& strResID) const;
  // A copy of the record; false and the out record untouched when absent.
  bool Get(LONG nID, SObjectProperty& property) const;
  bool Get(const CString& strResID, SObjectProperty& property) const;

 private:
  std::map<LONG, SObjectProperty> m_properties;
  std::map<CString, LONG> m_resIDs;
};
