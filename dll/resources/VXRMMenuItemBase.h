#pragma once
// The base of the nodes of a menu tree. Menu items, separators and menus,
// and the loader step that builds them, come with the menu table itself;
// the resource manager owns the top-level nodes and deletes them through
// this base.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"

class VXRESMGR_API VXRMMenuItemBase : public CObject {
 public:
  VXRMMenuItemBase() = default;
  VXRMMenuItemBase(const VXRMMenuItemBase&) = delete;
  VXRMMenuItemBase& operator=(const VXRMMenuItemBase&) = delete;
  ~VXRMMenuItemBase() override = default;
};
