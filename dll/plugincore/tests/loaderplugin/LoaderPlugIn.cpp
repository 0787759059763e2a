// A plug-in for the background loader's tests, whose loads behave by the
// file's extension:
//   .SLOW   reports progress (1, 2, ... up to 99) until the callback (or,
//           without one, AbortLoad) asks it to stop, then fails;
//   .EMPTY  succeeds without putting a picture into the image;
//   .THROW  throws;
//   .BUSY   ignores every abort and stays busy until a file of its path
//           plus ".release" exists, then writes an 8 x 8 picture into the
//           image (as a plug-in deep in a large raw file would, late).
#include <atomic>
#include <stdexcept>

#include "imaging/VXPIP.h"
#include "plugincore/tests/TestPlugInBase.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"

namespace {

class LoaderTestPlugIn : public VXPITestPlugInBase {
 public:
  SVXPIPlugInInfo* GetPlugInInfo() override {
    m_Info.ShortName = u"VXPILOADTEST";
    return &m_Info;
  }
  bool LoadFile(CString path, VXPIP* image, SLoadInfo*, bool) override {
    const CString release = path + u".release";
    path.MakeUpper();
    if (path.Right(5) == u".BUSY") {
      // Waits for the release file the test writes, polling because the
      // plug-in stands for one that hears no abort; the limit only bounds a
      // test that never releases it.
      const ULONGLONG giveUp = GetTickCount64() + 120000;
      while (GetFileAttributesW(release.GetString()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < giveUp)
        Sleep(1);  // paces the poll for the release file; not a wait of its own
      return image && image->Create(8, 8, 24, COLORREF(0x00FF00));
    }
    if (path.Right(6) == u".EMPTY") return true;
    if (path.Right(6) == u".THROW") throw std::runtime_error("the test plug-in throws");
    m_abort = false;
    SCBIData data;
    data.UserData = m_CallBackUserData;
    data.Kind = CBKProgress;
    // With a callback it is the callback that stops the load (AbortLoad
    // only comes first), so that an abort is always seen there.
    for (LONG percent = 1;; percent = percent < 99 ? percent + 1 : 99) {
      data.Value = percent;
      if (m_pfnCallBack ? !m_pfnCallBack(&data) : m_abort.load()) break;
      Sleep(1);
    }
    SetLastError(static_cast<EErrorClass>(7), u"aborted");
    return false;
  }
  void AbortLoad() override { m_abort = true; }

 private:
  std::atomic<bool> m_abort{false};
};

}  // namespace

VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new LoaderTestPlugIn; }
