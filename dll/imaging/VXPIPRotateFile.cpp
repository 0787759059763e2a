// Turning an image file on disc without loading it into the object.
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingRotate.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

bool VXPIP::RotateImageFile(const char16_t* file, ERotateType type, bool flag1, bool flag2, bool flag3,
                            CString* error) {
  if (type == eRotateNone) return true;
  if (error) error->Empty();
  try {
    // 1, 2 and 3 are the SDK's codes; any other value is its 0, which it refuses.
    const int code = type == eRotate90 || type == eRotate180 || type == eRotate270 ? int(type) : img::kRotateNone;
    CString text;
    if (img::RotateFile(CString(file ? file : u""), code, flag3, flag1, flag2, text) == 1) return true;
    if (error) *error = text;
    LogWarning(u"VXPIP::RotateImageFile failed with %s", text, __LINE__);
    return false;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
