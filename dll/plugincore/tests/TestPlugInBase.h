#pragma once
// What the test plug-ins have in common: they keep no file, load nothing
// unless they say otherwise, and offer no viewers. Each names itself in
// GetPlugInInfo and overrides what its tests look at.
#include "plugincore/VXPIFileFormat.h"

class VXPITestPlugInBase : public VXPIFileFormat {
 public:
  void Terminate() override {}
  void ReservedHook(DWORD) override {}
  bool OpenFile(CString) override { return true; }
  bool ReservedQuery(DWORD) override { return false; }
  bool CloseFile() override { return true; }
  bool LoadFile(CString, VXPIP*, SLoadInfo*, bool) override { return false; }
  bool LoadData(const BYTE*, UINT, VXPIP*, SLoadInfo*) override { return false; }
  void AbortLoad() override {}
  VXPIStageWindow* GetStageWindow(const UINT&, DWORD, CWnd*, UINT) override { return nullptr; }
};
