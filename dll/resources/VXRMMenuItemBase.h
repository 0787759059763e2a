#pragma once
// The base of the nodes of a menu tree: items (a command), separators and
// menus, told apart by their kind. The resource manager owns the top-level
// nodes and deletes them through this base; a menu owns its children. The
// item and menu classes are in VXRMMenu.h.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMMenuItemBase : public CObject {
 public:
  enum EType : int { ePlain = 0, eItem = 1, eSeparator = 2, eMenu = 3 };

  VXRMMenuItemBase() = default;
  VXRMMenuItemBase(const VXRMMenuItemBase&) = delete;
  VXRMMenuItemBase& operator=(const VXRMMenuItemBase&) = delete;
  ~VXRMMenuItemBase() override = default;

  // Equal when the numbers are.
  bool operator==(const VXRMMenuItemBase& other) const { return m_nID == other.m_nID; }
  bool operator==(LONG nID) const { return m_nID == nID; }

  // The string id of a menu as written; empty for items and separators.
  CString& ResID() { return m_strResID; }
  const CString& ResID() const { return m_strResID; }
  // An item's command, a menu's number from the id maps, 0 for a separator.
  LONG& ID() { return m_nID; }
  LONG ID() const { return m_nID; }
  // The command an item sends; 0 for the other kinds.
  LONG& CommandID() { return m_nCommandID; }
  LONG CommandID() const { return m_nCommandID; }
  EType& Type() { return m_eType; }
  EType Type() const { return m_eType; }
  // The text with its "&" mnemonic mark.
  virtual CString& Text() { return m_strText; }
  virtual const CString& Text() const { return m_strText; }

 protected:
  explicit VXRMMenuItemBase(EType eType) : m_eType(eType) {}

 private:
  CString m_strResID;
  LONG m_nID = 0;
  LONG m_nCommandID = 0;
  EType m_eType = ePlain;
  CString m_strText;
};
