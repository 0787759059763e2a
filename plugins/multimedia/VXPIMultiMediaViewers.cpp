// The plug-in's viewer windows: code and text, web pages, RTF.
#include <memory>

#include "VXPIMultiMedia.h"
#include "VXPIStageWindowCode.h"
#include "VXPIStageWindowIE.h"
#include "VXPIStageWindowRTF.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"

VXPIStageWindow* VXPIMultiMedia::GetStageWindow(const UINT& formatId, DWORD style, CWnd* parent, UINT controlId) {
  CTZLogfileMethodTracker tracker(VXPIStageWindowHost::ViewerLog(), 10, u"VXPIMultiMedia::GetStageWindow", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    std::unique_ptr<VXPIStageWindow> viewer;
    switch (formatId) {
      case 6000:
      case 6200:
      case 6400:
      case 6500:
      case 6600:
      case 6700:
        viewer = std::make_unique<VXPIStageWindowIE>();
        break;
      case 6800:
      case 7000:
        viewer = std::make_unique<VXPIStageWindowCode>();
        break;
      case 6900:
        viewer = std::make_unique<VXPIStageWindowRTF>();
        break;
      default:
        return nullptr;
    }
    if (!viewer->VXPICreate(CString(), style, parent, controlId)) return nullptr;
    if (auto* code = dynamic_cast<VXPIStageWindowCode*>(viewer.get())) code->SetCodeFont(formatId == 7000);
    return viewer.release();
  } catch (...) {
    LogCurrentException(__LINE__);
    return nullptr;
  }
}
