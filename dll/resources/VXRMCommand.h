#pragma once
// One command of the command table (a WM_COMMAND number with its caption,
// help, hot key and picture). Its fields and its loader step come with the
// command table itself; until then a load yields no commands.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"

class VXRESMGR_API VXRMCommand : public CObject {
 public:
  VXRMCommand() = default;
  VXRMCommand(const VXRMCommand&) = default;
  VXRMCommand& operator=(const VXRMCommand&) = default;
  ~VXRMCommand() override = default;
};
