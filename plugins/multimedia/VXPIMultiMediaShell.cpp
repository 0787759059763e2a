// The pictures the image layer's codecs and the desktop make of a file.
#include "VXPIMultiMedia.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"

namespace {

CTZLLogfile* ShellLog() { return VXPlugInManager::Instance()->LogFile(); }

}  // namespace

bool VXPIMultiMedia::GetWICThumbnail(const CString& path, VXPIP* image, int wantedSize) {
  CTZLogfileMethodTracker tracker(ShellLog(), 10, u"VXPIMultiMedia::GetWICThumbnail", __LINE__, RK_SOURCE_FILE);
  try {
    const short side = static_cast<short>(std::min(wantedSize, 32767));
    bool loaded = image->LoadThumbnail(path, side, side, VXPIP::eResampleSmooth);
    if (!loaded) loaded = image->Load(path, 0);
    return loaded && image->Width() > 0 && image->Height() > 0;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIMultiMedia::LoadFromShell(const CString&, VXPIP*, int) { return false; }
