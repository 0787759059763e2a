#pragma once
// The default image plug-in: every format the image layer reads, loaded
// through VXPIP. Built twice from the same sources, as the plug-ins
// VXPIIMGDEF (the configured formats that name no plug-in) and VXPIPIP
// (user-defined formats of class "image").
#include <atomic>

#include "plugincore/VXPIFileFormat.h"

class VXPIImgDef : public VXPIFileFormat {
 public:
  VXPIImgDef();
  ~VXPIImgDef() override;

  void Terminate() override;
  SVXPIPlugInInfo* GetPlugInInfo() override;
  void ReservedHook(DWORD value) override;

  bool OpenFile(CString path) override;
  bool ReservedQuery(DWORD value) override;
  bool CloseFile() override;
  // With a box and LowRes a thumbnail that fits the box, else the page in
  // full. Progress goes to the callback; its false or AbortLoad stops the
  // load. A failure sets error class 1 with the image's error text.
  bool LoadFile(CString path, VXPIP* image, SLoadInfo* options, bool quick) override;
  // What the image layer reads from memory, without a format hint.
  bool LoadData(const BYTE* data, UINT size, VXPIP* image, SLoadInfo* options) override;
  // From another thread, while a load runs.
  void AbortLoad() override;
  // No viewer windows.
  VXPIStageWindow* GetStageWindow(const UINT& formatId, DWORD style, CWnd* parent, UINT controlId) override;

 private:
  // The image's progress, forwarded; user is this plug-in.
  static bool ProgressFromImage(ULONG_PTR user, int phase, int percent);
  // Runs one load with the progress forwarded and the abort flag cleared first.
  template <typename Load>
  bool RunLoad(VXPIP* image, Load&& load);

  std::atomic<bool> m_bAbort{false};
  CString m_strOpenFile;
};
