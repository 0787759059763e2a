// Tone and colour corrections of the picture.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/ImagingOps.h"
#include "imaging/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

bool VXPIP::GrayScale() {
  const bool done = img::ConvertToGrey(m_nSession) == 1;
  if (!done) LogWarning(u"VXPIP::GrayScale failed with %s", __LINE__);
  FillImageInfo(false, nullptr, 0, true);
  return done;
}
