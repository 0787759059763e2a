// The smallest plug-in: it reports its calls through the callback, so that
// the tests see what the core does with it.
#include "plugincore/VXPIFileFormat.h"

namespace {

class TestPlugIn : public VXPIFileFormat {
 public:
  ~TestPlugIn() override {
    // Tells the core's tests that the object was deleted, after Terminate.
    Report(kDestroyed);
  }
  void Terminate() override { Report(kTerminated); }
  SVXPIPlugInInfo* GetPlugInInfo() override {
    m_Info.Value1 = 1;
    m_Info.Version = 0x0101;
    m_Info.ShortName = u"VXPITEST";
    m_Info.Name = u"Test plug-in";
    return &m_Info;
  }
  void ReservedHook(DWORD) override {}
  bool OpenFile(CString) override { return true; }
  bool ReservedQuery(DWORD) override { return true; }
  bool CloseFile() override { return true; }
  // Reports progress 50 and fails with the callback's answer as its error.
  bool LoadFile(CString path, VXPIP*, SLoadInfo*, bool) override {
    const bool goOn = Report(kProgress);
    SetLastError(static_cast<EErrorClass>(goOn ? 3 : 4), path);
    return false;
  }
  bool LoadData(const BYTE*, UINT, VXPIP*, SLoadInfo*) override { return false; }
  void AbortLoad() override {}
  VXPIStageWindow* GetStageWindow(const UINT&, DWORD, CWnd*, UINT) override { return nullptr; }

 private:
  static constexpr LONG kProgress = 50;
  static constexpr LONG kTerminated = 1000;
  static constexpr LONG kDestroyed = 1001;

  bool Report(LONG value) {
    if (!GetCallBack()) return true;
    SCBIData data;
    data.UserData = GetCallBackUserData();
    data.Kind = CBKProgress;
    data.Value = value;
    return GetCallBack()(&data);
  }
};

}  // namespace

VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new TestPlugIn; }
